// Failure injection: every C call of the host begins with QX_CHECK_FAIL("its name"), which returns
// the armed host code from that call when a test made it fail.
#pragma once

#include "model/reset_hooks.h"

namespace qx {

// The armed failure code of this call, or 0 when it is to go through. Counts the call.
int injected_failure(const char* call);

} // namespace qx

#define QX_CHECK_FAIL(call_name)                                                                             \
    do {                                                                                                     \
        if (int qx_injected_ = ::qx::injected_failure(call_name)) return qx_injected_;                       \
    } while (0)
