// Registry of the host's model stores, and the undo marks' snapshots of them.
#include "model/state.h"

#include "model/objects.h"

#include <algorithm>

#include <map>
#include <set>

namespace qx {

namespace {
struct Registry {
    std::map<std::type_index, std::unique_ptr<StoreBase>> by_type;
    std::vector<StoreBase*> in_order; // by StoreBase::index_
};
Registry& registry() {
    static Registry stores;
    return stores;
}
std::set<std::type_index>& kept_types() {
    static std::set<std::type_index> kept;
    return kept;
}
// The kept stores by registry place (filled as they are registered or marked kept).
std::vector<bool>& kept_places() {
    static std::vector<bool> kept;
    return kept;
}
void mark_kept(std::type_index type) {
    auto& stores = registry();
    auto it = stores.by_type.find(type);
    if (it == stores.by_type.end()) return;
    auto& places = kept_places();
    if (places.size() <= it->second->index()) places.resize(it->second->index() + 1, false);
    places[it->second->index()] = true;
}
bool is_kept(std::size_t index) {
    const auto& places = kept_places();
    return index < places.size() && places[index];
}
// The object table's tag counter, read without counting as a use of the table.
std::uint64_t& epoch() {
    static std::uint64_t value = 1;
    return value;
}
Tag next_tag_now() {
    auto& stores = registry().by_type;
    auto it = stores.find(std::type_index(typeid(ObjectTable)));
    return it == stores.end() ? 1 : static_cast<const Store<ObjectTable>&>(*it->second).value.next_tag;
}
} // namespace

void keep_across_undo(std::type_index type) {
    kept_types().insert(type);
    mark_kept(type);
}

StoreBase& register_store(std::type_index type, std::unique_ptr<StoreBase> (*make)()) {
    auto& stores = registry();
    auto it = stores.by_type.find(type);
    if (it == stores.by_type.end()) {
        it = stores.by_type.emplace(type, make()).first;
        it->second->index_ = stores.in_order.size();
        stores.in_order.push_back(it->second.get());
        if (kept_types().count(type)) mark_kept(type);
    }
    return *it->second;
}

void StoreBase::save_for_marks() {
    // Only the store itself holding the saved value: every mark that waited for it is gone.
    if (open_.use_count() > 1) open_->value = save();
    open_.reset();
}

Snapshot take_snapshot() {
    Snapshot snapshot;
    const auto& stores = registry().in_order;
    snapshot.saved_.reserve(stores.size());
    for (StoreBase* store : stores) {
        if (is_kept(store->index())) {
            snapshot.saved_.emplace_back();
            continue;
        }
        if (!store->open_) store->open_ = std::make_shared<SavedStore>();
        snapshot.saved_.push_back(store->open_);
    }
    return snapshot;
}

std::uint64_t stores_epoch() {
    return epoch();
}

void restore_snapshot(const Snapshot& snapshot) {
    ++epoch();
    // Tags are never given out twice in a session, not even after an undo.
    const Tag high_water = next_tag_now();
    for (StoreBase* store : registry().in_order) {
        if (is_kept(store->index())) continue;
        if (store->index() >= snapshot.saved_.size()) {
            // Made after the mark: as fresh as it was then.
            store->before_use();
            store->reset();
            continue;
        }
        const std::shared_ptr<SavedStore>& saved = snapshot.saved_[store->index()];
        // No value saved: the store was not used since the mark and still has the mark's value.
        if (!saved || !saved->value) continue;
        store->before_use(); // marks set since its last use keep today's value
        store->restore(*saved->value);
    }
    if (next_tag_now() < high_water) object_table().next_tag = high_water;
}

// A fresh session: snapshots taken before it mean nothing afterwards.
void reset_all_stores() {
    ++epoch();
    for (StoreBase* store : registry().in_order) {
        store->open_.reset();
        store->reset();
    }
}

} // namespace qx
