// Reset hooks of the state kept outside the model stores.
#include "model/reset_hooks.h"

#include <vector>

namespace qx {

namespace {
std::vector<std::function<void()>>& hooks() {
    static std::vector<std::function<void()>> list;
    return list;
}
} // namespace

void register_reset_hook(std::function<void()> hook) {
    hooks().push_back(std::move(hook));
}

void run_reset_hooks() {
    for (auto& hook : hooks())
        hook();
}

} // namespace qx
