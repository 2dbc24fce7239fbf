// Registry of the host's model stores.
#include "model/state.h"

#include "model/objects.h"

#include <algorithm>

#include <map>
#include <set>

namespace qx {

namespace {
std::map<std::type_index, std::unique_ptr<StoreBase>>& registry() {
    static std::map<std::type_index, std::unique_ptr<StoreBase>> stores;
    return stores;
}
std::set<std::type_index>& kept_types() {
    static std::set<std::type_index> kept;
    return kept;
}
} // namespace

void keep_across_undo(std::type_index type) { kept_types().insert(type); }

StoreBase& register_store(std::type_index type, std::unique_ptr<StoreBase> (*make)()) {
    auto& stores = registry();
    auto it = stores.find(type);
    if (it == stores.end()) it = stores.emplace(type, make()).first;
    return *it->second;
}

Snapshot take_snapshot() {
    Snapshot snapshot;
    for (auto& [type, store] : registry()) snapshot.stores_.emplace_back(type, store->clone());
    return snapshot;
}

void restore_snapshot(const Snapshot& snapshot) {
    // Tags are never given out twice in a session, not even after an undo.
    const Tag high_water = object_table().next_tag;
    for (auto& [type, store] : registry()) {
        if (kept_types().count(type)) continue;
        bool found = false;
        for (auto& [saved_type, saved] : snapshot.stores_) {
            if (saved_type == type) {
                store->assign(*saved);
                found = true;
                break;
            }
        }
        if (!found) store->reset();
    }
    object_table().next_tag = std::max(object_table().next_tag, high_water);
}

void reset_all_stores() {
    for (auto& [type, store] : registry()) store->reset();
}

} // namespace qx
