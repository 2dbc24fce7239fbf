// A table of a store (a map or set) that keeps, for the undo marks set on it, what changes after
// them instead of a copy of the whole table: an undo mark costs what the work after it changes, not
// the size of the session.
//
// Every way to change the table goes through a member that first keeps the entry it is about to
// change, as it is, once per entry between two marks: operator[], the non-const find and at, insert,
// emplace, try_emplace, erase, erase_if, clear, assignment, and the non-const begin (which keeps
// every entry: iterating a table to change it costs a copy of it, as before). Reading goes through
// the const members and keeps nothing; reach a table through a const reference (peek_state, or
// std::as_const) when you only read it. A pointer or reference into the table must be got again
// after any call that can set an undo mark, as for any store.
//
// The changes are kept in one log per table, in the order they were made. A mark is a place in the
// log; putting the table back to a mark undoes the changes logged since, newest first, and logs
// that undo as changes too, so that a mark set later (and not yet released) can still be put back
// afterwards. The log keeps only what the oldest live mark needs and nothing while no mark lives.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qx {

namespace journal_detail {
template <class Table, class = void> struct Entry {
    using type = typename Table::key_type; // a set: the key is the entry
};
template <class Table> struct Entry<Table, std::void_t<typename Table::mapped_type>> {
    using type = std::pair<typename Table::key_type, typename Table::mapped_type>;
};
} // namespace journal_detail

template <class Table> class Journaled {
public:
    using key_type = typename Table::key_type;
    using value_type = typename Table::value_type;
    using size_type = typename Table::size_type;
    using iterator = typename Table::iterator;
    using const_iterator = typename Table::const_iterator;

private:
    using Kept = typename journal_detail::Entry<Table>::type;
    static const key_type& key_of(const value_type& entry) {
        if constexpr (std::is_same_v<Kept, key_type>)
            return entry;
        else
            return entry.first;
    }
    struct Change {
        key_type key;
        std::optional<Kept> before; // empty: the key was not in the table
    };
    struct Log {
        std::deque<Change> changes;
        std::uint64_t first = 0;                 // place of changes.front()
        std::map<std::uint64_t, int> live;       // places of the live marks, how many at each
        std::unordered_set<key_type> kept_since; // keys kept since the newest mark
        std::uint64_t end() const { return first + changes.size(); }
        void release(std::uint64_t at) {
            auto it = live.find(at);
            if (it != live.end() && --it->second == 0) live.erase(it);
            if (live.empty()) {
                first = end();
                changes.clear();
                kept_since.clear();
                return;
            }
            while (first < live.begin()->first) {
                changes.pop_front();
                ++first;
            }
        }
    };
    struct Place {
        std::shared_ptr<Log> log;
        std::uint64_t at = 0;
        Place(std::shared_ptr<Log> l, std::uint64_t a) : log(std::move(l)), at(a) {}
        Place(const Place&) = delete;
        Place& operator=(const Place&) = delete;
        ~Place() { log->release(at); }
    };

public:
    // The table as it was when the mark was set; valid while it lives.
    class Mark {
    public:
        Mark() = default;

    private:
        friend class Journaled;
        std::shared_ptr<const Place> place_;
    };

    Journaled() = default;
    Journaled(const Journaled& other) : table_(other.table_) {}
    Journaled(Journaled&& other) noexcept : table_(std::move(other.table_)) {}
    Journaled& operator=(const Journaled& other) {
        if (this != &other) {
            keep_all();
            for (const value_type& entry : other.table_)
                keep(key_of(entry));
            table_ = other.table_;
        }
        return *this;
    }
    Journaled& operator=(Journaled&& other) {
        if (this != &other) {
            keep_all();
            for (const value_type& entry : other.table_)
                keep(key_of(entry));
            table_ = std::move(other.table_);
        }
        return *this;
    }

    // Reading.
    const_iterator begin() const { return table_.begin(); }
    const_iterator end() const { return table_.end(); }
    const_iterator cbegin() const { return table_.begin(); }
    const_iterator cend() const { return table_.end(); }
    size_type size() const { return table_.size(); }
    bool empty() const { return table_.empty(); }
    size_type count(const key_type& key) const { return table_.count(key); }
    bool contains(const key_type& key) const { return table_.find(key) != table_.end(); }
    const_iterator find(const key_type& key) const { return table_.find(key); }
    template <class K = key_type> const auto& at(const K& key) const { return table_.at(key); }
    const_iterator lower_bound(const key_type& key) const { return table_.lower_bound(key); }
    const_iterator upper_bound(const key_type& key) const { return table_.upper_bound(key); }
    const Table& table() const { return table_; }

    // Changing: each keeps what it changes first.
    iterator begin() {
        keep_all();
        return table_.begin();
    }
    iterator end() { return table_.end(); }
    iterator find(const key_type& key) {
        auto it = table_.find(key);
        if (it != table_.end()) keep(key);
        return it;
    }
    template <class K = key_type> auto& at(const K& key) {
        auto& value = table_.at(key);
        keep(key);
        return value;
    }
    template <class K = key_type> auto& operator[](const K& key) {
        keep(key);
        return table_[key];
    }
    // An entry already there stays as it is: nothing to keep.
    auto insert(const value_type& entry) {
        if (table_.find(key_of(entry)) == table_.end()) keep(key_of(entry));
        return table_.insert(entry);
    }
    template <class... Args> auto emplace(Args&&... args) {
        value_type entry(std::forward<Args>(args)...);
        if (table_.find(key_of(entry)) == table_.end()) keep(key_of(entry));
        return table_.insert(std::move(entry));
    }
    template <class... Args> auto try_emplace(const key_type& key, Args&&... args) {
        if (table_.find(key) == table_.end()) keep(key);
        return table_.try_emplace(key, std::forward<Args>(args)...);
    }
    size_type erase(const key_type& key) {
        if (table_.find(key) == table_.end()) return 0;
        keep(key);
        return table_.erase(key);
    }
    iterator erase(const_iterator it) {
        keep(key_of(*it));
        return table_.erase(it);
    }
    template <class Pred> size_type erase_if(Pred pred) {
        size_type removed = 0;
        for (auto it = table_.begin(); it != table_.end();) {
            if (pred(*it)) {
                keep(key_of(*it));
                it = table_.erase(it);
                ++removed;
            } else {
                ++it;
            }
        }
        return removed;
    }
    void clear() {
        keep_all();
        table_.clear();
    }

    // Undo marks (the store machinery's).
    Mark mark() {
        if (!log_) log_ = std::make_shared<Log>();
        log_->kept_since.clear();
        const std::uint64_t at = log_->end();
        ++log_->live[at];
        Mark mark;
        mark.place_ = std::make_shared<const Place>(log_, at);
        return mark;
    }
    // Puts the table back as it was at the mark. A mark of another log (set before the table was
    // swapped away) changes nothing.
    void restore(const Mark& mark) {
        if (!mark.place_ || mark.place_->log != log_) return;
        const Log& log = *log_;
        // The value each key changed since had at the mark: its oldest change since.
        std::unordered_map<key_type, std::size_t> oldest;
        for (std::uint64_t at = log.end(); at > mark.place_->at; --at)
            oldest[log.changes[at - 1 - log.first].key] = at - 1 - log.first;
        std::vector<Change> back;
        back.reserve(oldest.size());
        for (const auto& [key, place] : oldest)
            back.push_back(log.changes[place]);
        for (Change& change : back) {
            keep(change.key);
            table_.erase(change.key);
            if (change.before) table_.insert(value_type(std::move(*change.before)));
        }
    }
    // Exchanges the contents and logs of two tables without keeping anything (the store machinery
    // moves a store's tables aside while it copies the rest of the store).
    friend void swap_journaled(Journaled& a, Journaled& b) noexcept {
        std::swap(a.table_, b.table_);
        std::swap(a.log_, b.log_);
    }

private:
    void keep(const key_type& key) {
        if (!log_ || log_->live.empty() || !log_->kept_since.insert(key).second) return;
        Change change{key, std::nullopt};
        if (auto it = table_.find(key); it != table_.end()) change.before.emplace(*it);
        log_->changes.push_back(std::move(change));
    }
    void keep_all() {
        if (!log_ || log_->live.empty()) return;
        for (const value_type& entry : table_)
            keep(key_of(entry));
    }

    Table table_;
    std::shared_ptr<Log> log_; // made by the first mark
};

} // namespace qx
