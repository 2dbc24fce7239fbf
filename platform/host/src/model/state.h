// The host's model state, kept in stores: one copyable value per area of the host
// (objects, parts, expressions, geometry, drafting, ...).
//
// Every store is reached through qx::state<T>(), which makes it on first use and registers it, so
// that an undo mark can take a snapshot of all stores at once and undo puts them all back exactly,
// and a test can reset the whole host to a fresh session. A store type must be default
// constructible and copyable; a mark keeps a copy of the stores used after it. Reach a store through
// state<T>() again after any call that can set an undo mark (a library callback, a hook): a
// reference kept from before the mark would change the store behind the mark's back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <typeindex>
#include <vector>

namespace qx {

class StoreBase;
class Snapshot;

// The value a store had when one or more undo marks were set, kept from the store's first use after
// them. Every mark set while the store went unused shares one saved value.
struct SavedStore {
    std::unique_ptr<StoreBase> value; // empty while the store has not been used since the marks
};

class StoreBase {
public:
    StoreBase() = default;
    StoreBase(const StoreBase&) = delete;
    StoreBase& operator=(const StoreBase&) = delete;
    virtual ~StoreBase() = default;
    virtual std::unique_ptr<StoreBase> clone() const = 0;
    virtual void assign(const StoreBase& other) = 0;
    virtual void reset() = 0;

    // Called on every use of the store: the first use after an undo mark copies the value for the
    // marks that still wait for it, before anything can change it.
    void before_use() {
        if (open_) save_for_marks();
    }
    std::size_t index() const { return index_; }

private:
    friend Snapshot take_snapshot();
    friend void restore_snapshot(const Snapshot&);
    friend void reset_all_stores();
    friend StoreBase& register_store(std::type_index, std::unique_ptr<StoreBase> (*)());
    void save_for_marks();
    std::shared_ptr<SavedStore> open_; // the value the marks set since the last use wait for
    std::size_t index_ = 0;            // place in the registry
};

template <class T> class Store final : public StoreBase {
public:
    T value{};
    Store() = default;
    explicit Store(const T& copied) : value(copied) {}
    std::unique_ptr<StoreBase> clone() const override { return std::make_unique<Store<T>>(value); }
    void assign(const StoreBase& other) override { value = static_cast<const Store<T>&>(other).value; }
    void reset() override { value = T{}; }
};

// Registers a store on first use; returns the registered one afterwards.
StoreBase& register_store(std::type_index type, std::unique_ptr<StoreBase> (*make)());

template <class T> T& state() {
    static Store<T>* store = static_cast<Store<T>*>(&register_store(
        std::type_index(typeid(T)), [] { return std::unique_ptr<StoreBase>(new Store<T>()); }));
    store->before_use();
    return store->value;
}

// A store for reading only: not a use that makes the marks keep a copy. Whatever changes the store
// reaches it through state<T>().
template <class T> const T& peek_state() {
    static const Store<T>* store = static_cast<const Store<T>*>(&register_store(
        std::type_index(typeid(T)), [] { return std::unique_ptr<StoreBase>(new Store<T>()); }));
    return store->value;
}

// The state of every store as an undo mark keeps it. Taking one copies nothing: a store's value is
// copied on its first use after the mark (shared with every mark set while it went unused), so a
// mark costs what the work after it changes, not the size of the session.
class Snapshot {
public:
    Snapshot() = default;
    Snapshot(Snapshot&&) = default;
    Snapshot& operator=(Snapshot&&) = default;

private:
    friend Snapshot take_snapshot();
    friend void restore_snapshot(const Snapshot&);
    // One per store registered when the snapshot was taken, by registry place; null for a store kept
    // across undo.
    std::vector<std::shared_ptr<SavedStore>> saved_;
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
// Resets every store to a fresh session (tests and ortzhost call this between sessions); a snapshot
// taken before it is not to be restored after it.
void reset_all_stores();
// Grows with every restore and reset: what is worked out from the stores and kept beside them (an
// index) is worked out again when it changed.
std::uint64_t stores_epoch();

} // namespace qx
