// The host's model state, kept in stores: one copyable value per area of the host
// (objects, parts, expressions, geometry, drafting, ...).
//
// Every store is reached through qx::state<T>(), which makes it on first use and registers it, so
// that an undo mark can take a snapshot of all stores at once and undo puts them all back exactly,
// and a test can reset the whole host to a fresh session. A store type must be default
// constructible and copyable; the copy is the snapshot.
#pragma once

#include <cstdint>
#include <memory>
#include <typeindex>
#include <vector>

namespace qx {

class StoreBase {
public:
    virtual ~StoreBase() = default;
    virtual std::unique_ptr<StoreBase> clone() const = 0;
    virtual void assign(const StoreBase& other) = 0;
    virtual void reset() = 0;
};

template <class T> class Store final : public StoreBase {
public:
    T value{};
    std::unique_ptr<StoreBase> clone() const override { return std::make_unique<Store<T>>(*this); }
    void assign(const StoreBase& other) override { value = static_cast<const Store<T>&>(other).value; }
    void reset() override { value = T{}; }
};

// Registers a store on first use; returns the registered one afterwards.
StoreBase& register_store(std::type_index type, std::unique_ptr<StoreBase> (*make)());

template <class T> T& state() {
    static Store<T>* store = static_cast<Store<T>*>(
        &register_store(std::type_index(typeid(T)), [] { return std::unique_ptr<StoreBase>(new Store<T>()); }));
    return store->value;
}

// A copy of every store, as an undo mark keeps it.
class Snapshot {
public:
    Snapshot() = default;
    Snapshot(Snapshot&&) = default;
    Snapshot& operator=(Snapshot&&) = default;

private:
    friend Snapshot take_snapshot();
    friend void restore_snapshot(const Snapshot&);
    std::vector<std::pair<std::type_index, std::unique_ptr<StoreBase>>> stores_;
};

// Marks a store as session-level: an undo leaves it as it is (classes, settings, the user's
// transcript ...). A reset still clears it.
void keep_across_undo(std::type_index type);
template <class T> void keep_across_undo() {
    state<T>();
    keep_across_undo(std::type_index(typeid(T)));
}

Snapshot take_snapshot();
// Puts every store back as the snapshot has it; stores registered after the snapshot are reset.
// The tag counter only grows: tags given out after the snapshot are not given out again.
void restore_snapshot(const Snapshot& snapshot);
// Resets every store to a fresh session (tests and ortzhost call this between sessions).
void reset_all_stores();

} // namespace qx
