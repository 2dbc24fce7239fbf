// Failure injection: every C call of the host begins with QX_CHECK_FAIL("its name"), which returns
// the armed host code from that call when a test made it fail.
#pragma once

#include "model/reset_hooks.h"

namespace qx {

// The armed failure code of this call, or 0 when it is to go through. Counts the call.
int injected_failure(const char* call);
// The same for a step inside a call that a test fails by its name alone (QX_TEST_fail_call): it
// is no call of its own and is not counted (QX_TEST_fail_nth_call never reaches it).
int named_failure(const char* call);

} // namespace qx

#define QX_CHECK_FAIL(call_name)                                                                             \
    do {                                                                                                     \
        if (int qx_injected_ = ::qx::injected_failure(call_name)) return qx_injected_;                       \
    } while (0)
