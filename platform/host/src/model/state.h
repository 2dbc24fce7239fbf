// The host's model state, kept in stores: one copyable value per area of the host
// (objects, parts, expressions, geometry, drafting, ...).
//
// Every store is reached through qx::state<T>(), which makes it on first use and registers it, so
// that an undo mark can take a snapshot of all stores at once and undo puts them all back exactly,
// and a test can reset the whole host to a fresh session. A store type must be default
// constructible and copyable; a mark keeps a copy of the stores used after it. A store whose big
// tables are Journaled (model/journal.h) names them in a member journaled() returning a std::tuple
// of references to them: a mark then keeps a copy of the rest of the store and, of each table, what
// changes after the mark (an optional member after_restore(const T& before) is called after an undo
// put the store back, with the rest of the store as it was before the undo). Reach a store through
// state<T>() again after any call that can set an undo mark (a library callback, a hook): a
// reference kept from before the mark would change the store behind the mark's back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <tuple>
#include <typeindex>
#include <utility>
#include <vector>

namespace qx {

class StoreBase;
class Snapshot;

// What a store keeps for undo marks: a copy of it, or the marks of its journaled tables and a copy
// of the rest.
class SavedValue {
public:
    virtual ~SavedValue() = default;
};

// The value a store had when one or more undo marks were set, kept from the store's first use after
// them. Every mark set while the store went unused shares one saved value.
struct SavedStore {
    std::unique_ptr<SavedValue> value; // empty while the store has not been used since the marks
};

class StoreBase {
public:
    StoreBase() = default;
    StoreBase(const StoreBase&) = delete;
    StoreBase& operator=(const StoreBase&) = delete;
    virtual ~StoreBase() = default;
    // Keeps the value of now for the marks; puts a kept value back.
    virtual std::unique_ptr<SavedValue> save() = 0;
    virtual void restore(const SavedValue& saved) = 0;
    virtual void reset() = 0;

    // Called on every use of the store: the first use after an undo mark copies the value for the
    // marks that still wait for it, before anything can change it.
    void before_use() {
        if (open_) save_for_marks();
    }
    std::size_t index() const { return index_; }
    // Whether marks set since the store's last use still wait for its value (no copy made yet).
    bool waits_for_use() const { return open_ != nullptr; }

private:
    friend Snapshot take_snapshot();
    friend void restore_snapshot(const Snapshot&);
    friend void reset_all_stores();
    friend StoreBase& register_store(std::type_index, std::unique_ptr<StoreBase> (*)());
    void save_for_marks();
    std::shared_ptr<SavedStore> open_; // the value the marks set since the last use wait for
    std::size_t index_ = 0;            // place in the registry
};

template <class T>
concept JournaledStore = requires(T& value) {
    value.journaled();
};

namespace state_detail {
template <class Tables> struct MarksOf;
template <class... Table> struct MarksOf<std::tuple<Table&...>> {
    using type = std::tuple<typename Table::Mark...>;
};
// Exchanges the journaled tables of two values of a store, nothing kept.
template <class... Table> void swap_tables(std::tuple<Table&...> a, std::tuple<Table&...> b) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (swap_journaled(std::get<I>(a), std::get<I>(b)), ...);
    }
    (std::index_sequence_for<Table...>{});
}
template <class T> struct Copy final : SavedValue { T value; };
template <class T> struct Marked final : SavedValue {
    T rest; // its tables empty
    typename MarksOf<decltype(std::declval<T&>().journaled())>::type marks;
};
} // namespace state_detail

template <class T> class Store final : public StoreBase {
public:
    T value{};
    Store() = default;
    std::unique_ptr<SavedValue> save() override {
        if constexpr (JournaledStore<T>) {
            auto saved = std::make_unique<state_detail::Marked<T>>();
            auto tables = value.journaled();
            saved->marks =
                std::apply([](auto&... table) { return std::make_tuple(table.mark()...); }, tables);
            // The rest of the store is copied with its tables moved aside.
            T aside;
            state_detail::swap_tables(tables, aside.journaled());
            saved->rest = value;
            state_detail::swap_tables(tables, aside.journaled());
            return saved;
        } else {
            auto saved = std::make_unique<state_detail::Copy<T>>();
            saved->value = value;
            return saved;
        }
    }
    void restore(const SavedValue& kept) override {
        if constexpr (JournaledStore<T>) {
            const auto& saved = static_cast<const state_detail::Marked<T>&>(kept);
            auto tables = value.journaled();
            T aside;
            state_detail::swap_tables(tables, aside.journaled());
            if constexpr (requires(const T& before) { value.after_restore(before); }) {
                T before = value;
                value = saved.rest;
                value.after_restore(before);
            } else {
                value = saved.rest;
            }
            state_detail::swap_tables(tables, aside.journaled());
            [&]<std::size_t... I>(std::index_sequence<I...>) {
                (std::get<I>(tables).restore(std::get<I>(saved.marks)), ...);
            }
            (std::make_index_sequence<std::tuple_size_v<decltype(saved.marks)>>{});
        } else {
            value = static_cast<const state_detail::Copy<T>&>(kept).value;
        }
    }
    void reset() override {
        // A fresh session: the tables' logs go with their old contents.
        if constexpr (JournaledStore<T>) {
            T old;
            state_detail::swap_tables(value.journaled(), old.journaled());
        }
        value = T{};
    }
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

// Whether undo marks set since the store was last used through state<T>() still wait for its value:
// reads through peek_state<T>() leave it so, and copy nothing.
template <class T> bool store_waits_for_use() {
    static const Store<T>* store = static_cast<const Store<T>*>(&register_store(
        std::type_index(typeid(T)), [] { return std::unique_ptr<StoreBase>(new Store<T>()); }));
    return store->waits_for_use();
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
