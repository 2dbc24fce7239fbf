// Reset hooks: state that lives outside the model stores (it must survive an undo) but must still
// start afresh with a new session registers a hook here; QX_TEST_reset_host() runs them all.
#pragma once

#include <functional>

namespace qx {

void register_reset_hook(std::function<void()> hook);
void run_reset_hooks();

} // namespace qx
