// The sibling stand-in's session state.
#include "util/share_store.h"

#include "model/state.h"

namespace ortzshare {

ShareStore& share_store() { return qx::state<ShareStore>(); }

std::optional<std::string> customer_default(int application, const std::string& key) {
    const auto& defaults = share_store().customer_defaults;
    auto it = defaults.find({application, key});
    if (it == defaults.end()) it = defaults.find({0, key});
    if (it == defaults.end()) return std::nullopt;
    return it->second;
}

void set_customer_default(int application, const std::string& key, const std::string& value) {
    share_store().customer_defaults[{application, key}] = value;
}

void show_information(const std::string& text) { share_store().shown.push_back(text); }

} // namespace ortzshare
