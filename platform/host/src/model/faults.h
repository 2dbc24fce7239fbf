// Failure injection: every C call of the host begins with QX_CHECK_FAIL("its name"), which returns
// the armed host code from that call when a test made it fail.
#pragma once

#include <functional>

namespace qx {

// The armed failure code of this call, or 0 when it is to go through. Counts the call.
int injected_failure(const char* call);

// Host state kept outside the model stores (settings, session counters, logs ...) registers a
// reset here; QX_TEST_reset_host runs every registered reset after resetting the stores.
void register_reset_hook(std::function<void()> reset);

} // namespace qx

#define QX_CHECK_FAIL(call_name)                                                                        \
    do {                                                                                                \
        if (int qx_injected_ = ::qx::injected_failure(call_name)) return qx_injected_;                 \
    } while (0)
