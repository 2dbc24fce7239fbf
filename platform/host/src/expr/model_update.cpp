// The model update: the expression step, the update of dependent parts, lock and delay.
#include "expr/store.h"
#include "model/faults.h"
#include "model/hooks.h"
#include "model/parts.h"
#include "qx/expressions.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qx {

namespace {

// The expressions of every part while update_parts runs (null otherwise).
const std::unordered_map<Tag, std::vector<Tag>>*& update_index() {
    static const std::unordered_map<Tag, std::vector<Tag>>* index = nullptr;
    return index;
}

// Expressions are evaluated before every other update step.
constexpr int kExpressionStepOrder = -1000;

// Inside an update of many parts the expressions are listed once for all of them.
int update_expressions(Tag part) {
    if (const auto* index = update_index()) {
        auto it = index->find(part);
        return it == index->end() ? 0 : expr_update_tags(part, std::vector<Tag>(it->second));
    }
    return expr_update_part(part);
}

const Registrar expression_step([] {
    register_update_step({"expressions", kExpressionStepOrder, update_expressions});
    // A part whose expressions read another part's values rests on that part's file: saved
    // without it, its file would hold values the other part's file does not give.
    register_part_needs_fn([](std::vector<std::pair<Tag, Tag>>& needs) {
        for (const InterpartReference& ref : interpart_index().all) {
            const Tag read = expr_find_loaded_part(ref.part_name, ref.from_part);
            if (read != kNullTag && read != ref.from_part) needs.emplace_back(ref.from_part, read);
        }
    });
});

void mark_waiting(Tag part) {
    auto& waiting = expression_store().waiting;
    if (std::find(waiting.begin(), waiting.end(), part) == waiting.end()) waiting.push_back(part);
}

bool updates_wait() {
    const ExpressionStore& store = expression_store();
    return store.update_locked || store.session_delayed;
}

// Which loaded parts the inter-part expressions tie together, read once for one update: the parts
// that refer to a part, and the parts a part refers to (each list sorted, each part once).
struct PartLinks {
    std::unordered_map<Tag, std::vector<Tag>> referring_to, referenced_by;
    std::unordered_map<Tag, std::unordered_set<std::string_view>> names_read; // of a part, by other parts
    PartLinks() {
        // Many references name the same few parts: each name is looked up once.
        const InterpartIndex& index = interpart_index();
        for (const auto& [part_name, places] : index.by_part_name) {
            if (expr_find_loaded_part(part_name) == kNullTag) continue;
            for (std::size_t place : places) {
                const InterpartReference& ref = index.all[place];
                const Tag p = expr_find_loaded_part(part_name, ref.from_part);
                if (p == ref.from_part || loaded_part(ref.from_part) == nullptr) continue;
                referring_to[p].push_back(ref.from_part);
                referenced_by[ref.from_part].push_back(p);
                names_read[p].insert(ref.name);
            }
        }
        // Parts whose geometry copies another part's read that part as well.
        std::vector<std::pair<Tag, Tag>> geometry;
        append_part_links(geometry);
        for (auto [reader, source] : geometry) {
            referring_to[source].push_back(reader);
            referenced_by[reader].push_back(source);
        }
        for (auto* index : {&referring_to, &referenced_by})
            for (auto& [part, list] : *index) {
                std::sort(list.begin(), list.end());
                list.erase(std::unique(list.begin(), list.end()), list.end());
            }
    }
    const std::vector<Tag>& of(const std::unordered_map<Tag, std::vector<Tag>>& index, Tag part) const {
        static const std::vector<Tag> none;
        auto it = index.find(part);
        return it == index.end() ? none : it->second;
    }
};

// The same ties for one part only: the parts that read it, what they read, and whether it reads
// another part itself.
struct OnePartLinks {
    std::vector<Tag> readers;
    std::unordered_set<std::string_view> names_read;
    bool reads_others = false;
    explicit OnePartLinks(Tag part) {
        // Only the references that name a part as this one's name, and those of its own
        // expressions, are read: not every expression of the session. Each part that reads it is
        // asked once whether it is loaded, each name once whether a loaded part reads it.
        const InterpartIndex& index = interpart_index();
        for (const auto& [part_name, named] : index.readers_by_part_name) {
            if (expr_find_loaded_part(part_name) != part) continue;
            const std::size_t first = readers.size();
            for (Tag from : named.parts)
                if (from != part && loaded_part(from) != nullptr) readers.push_back(from);
            const auto begin = readers.begin() + std::ptrdiff_t(first), end = readers.end();
            for (const auto& [name, from_parts] : named.names)
                if (std::any_of(from_parts.begin(), from_parts.end(),
                                [&](Tag p) { return std::binary_search(begin, end, p); }))
                    names_read.insert(name);
        }
        std::sort(readers.begin(), readers.end());
        readers.erase(std::unique(readers.begin(), readers.end()), readers.end());
        if (auto own = index.by_from_part.find(part); own != index.by_from_part.end())
            for (std::size_t place : own->second) {
                const Tag p = expr_find_loaded_part(index.all[place].part_name, part);
                reads_others = reads_others || (p != kNullTag && p != part);
            }
    }
};

// The parts to update for a change of `seeds`: the seeds and every loaded part whose expressions
// refer to one of them, directly or through others; parts referred to come first.
std::vector<Tag> update_order(const std::vector<Tag>& seeds, const PartLinks& links) {
    std::vector<Tag> reach;
    std::unordered_set<Tag> in_reach;
    for (Tag seed : seeds)
        if (loaded_part(seed) != nullptr && in_reach.insert(seed).second) reach.push_back(seed);
    for (size_t i = 0; i < reach.size(); ++i)
        for (Tag dependent : links.of(links.referring_to, reach[i]))
            if (in_reach.insert(dependent).second) reach.push_back(dependent);

    // Depth-first over "refers to" within the reach: a part after the parts it refers to.
    std::vector<Tag> order;
    std::unordered_set<Tag> placed, entered;
    // Each entry: a part and how many of the parts it refers to are still to be visited (from the
    // last one back).
    struct Visit {
        Tag part;
        const std::vector<Tag>* next;
        size_t left;
    };
    std::vector<Visit> stack;
    for (Tag start : reach) {
        if (placed.count(start) != 0) continue;
        const std::vector<Tag>* first = &links.of(links.referenced_by, start);
        stack.push_back({start, first, first->size()});
        entered.insert(start);
        while (!stack.empty()) {
            Visit& top = stack.back();
            Tag part = top.part;
            if (top.left > 0) {
                Tag dep = (*top.next)[--top.left];
                // A part already entered (placed, or on the way: a cycle between parts) is passed.
                if (in_reach.count(dep) != 0 && entered.insert(dep).second) {
                    const std::vector<Tag>* next = &links.of(links.referenced_by, dep);
                    stack.push_back({dep, next, next->size()});
                }
                continue;
            }
            if (placed.insert(part).second) order.push_back(part);
            stack.pop_back();
        }
    }
    return order;
}

// What the other parts read of a part now: each name with its value, or its text for a text
// expression.
std::string values_read(Tag part, const std::unordered_set<std::string_view>& read) {
    std::vector<std::string_view> names(read.begin(), read.end());
    std::sort(names.begin(), names.end());
    std::string out;
    for (std::string_view name : names) {
        out += name;
        Tag exp = expr_find(part, name);
        const ExpressionRecord* rec = exp != kNullTag ? alive_expression(exp) : nullptr;
        if (rec == nullptr) {
            out += "\x1f?";
        } else if (rec->formula->is_text) {
            out += "\x1ft";
            out += rec->rhs;
        } else {
            double value = 0;
            int rc = expr_value(exp, value);
            char text[48];
            std::snprintf(text, sizeof text, "\x1f%d:%a", rc, value);
            out += text;
        }
        out += '\x1e';
    }
    return out;
}

int update_parts(const std::vector<Tag>& seeds) {
    int first = 0;
    std::optional<PartLinks> all_links; // made when more than the seed is to be updated
    // The expressions of every part, listed beside the store, when a second part is to be updated.
    struct Listed {
        const std::unordered_map<Tag, std::vector<Tag>>* before = update_index();
        ~Listed() { update_index() = before; }
    } listed;
    update_index() = nullptr;
    int run = 0;
    std::unordered_set<Tag> changed, done;
    auto update = [&](Tag part, const std::unordered_set<std::string_view>* names_read) {
        if (++run == 2) update_index() = &expr_update_index();
        int rc = run_update_steps(part);
        if (rc != 0 && first == 0) first = rc;
        done.insert(part);
        ExpressionStore& store = expression_store();
        auto& waiting = store.waiting;
        waiting.erase(std::remove(waiting.begin(), waiting.end(), part), waiting.end());
        store.updated.insert(part);
        if (names_read != nullptr && !names_read->empty()) {
            std::string now = values_read(part, *names_read);
            std::string& before = expression_store().read_values_at_update[part];
            if (before != now || rc != 0) changed.insert(part);
            before = std::move(now);
        }
    };

    // One seed that refers to no other part comes first whatever else is updated; when what the
    // parts that read it read did not change, and they were all updated before, they are done.
    if (seeds.size() == 1 && loaded_part(seeds[0]) != nullptr) {
        const Tag seed = seeds[0];
        const auto& waiting = expression_store().waiting;
        bool others_wait = std::any_of(waiting.begin(), waiting.end(), [&](Tag p) { return p != seed; });
        const OnePartLinks links(seed);
        if (!others_wait && !links.reads_others) {
            update(seed, &links.names_read);
            const auto& readers = links.readers;
            const auto& updated = expression_store().updated;
            if (changed.empty() &&
                std::all_of(readers.begin(), readers.end(), [&](Tag p) { return updated.count(p) != 0; }))
                return first;
        }
    }

    // A part reached only through what it reads is updated when a part it reads changed what it
    // reads in this update; the seeds, the parts waiting and the parts never updated always are.
    const PartLinks& links = all_links.emplace();
    std::unordered_set<Tag> must(seeds.begin(), seeds.end());
    for (Tag part : expression_store().waiting)
        must.insert(part);
    for (Tag part : update_order(seeds, links)) {
        if (done.count(part) != 0) continue;
        if (must.count(part) == 0 && expression_store().updated.count(part) != 0) {
            const std::vector<Tag>& reads = links.of(links.referenced_by, part);
            if (std::none_of(reads.begin(), reads.end(), [&](Tag p) { return changed.count(p) != 0; }))
                continue;
        }
        auto read = links.names_read.find(part);
        update(part, read != links.names_read.end() ? &read->second : nullptr);
    }
    return first;
}

// The parts left stale by an update (their linked geometry no longer copies its source) are
// updated in turn, sources first, until none is left. Each part is taken up once: a link that
// cannot be built (its source face gone) or a cycle of links does not make the update go round.
int update_stale(int first) {
    std::unordered_set<Tag> done;
    for (;;) {
        std::vector<Tag> stale;
        append_stale_parts(stale);
        stale.erase(std::remove_if(stale.begin(), stale.end(), [&](Tag p) { return done.count(p) != 0; }),
                    stale.end());
        if (stale.empty()) break;
        done.insert(stale.begin(), stale.end());
        int rc = update_parts(stale);
        if (rc != 0 && first == 0) first = rc;
    }
    return first;
}

int update_one(Tag part) {
    if (updates_wait()) {
        mark_waiting(part);
        return 0;
    }
    return update_parts({part});
}

} // namespace

int update_stale_linked_parts() {
    if (updates_wait()) return 0;
    return update_stale(0);
}

} // namespace qx

extern "C" {

int QX_MODL_update(void) {
    QX_CHECK_FAIL("QX_MODL_update");
    const qx::PartStore& parts = qx::peek_state<qx::PartStore>();
    qx::Tag part = parts.work_part != qx::kNullTag ? parts.work_part : parts.display_part;
    if (part == qx::kNullTag) return 0;
    return qx::update_one(part);
}

int QX_MODL_update_part(tag_t part) {
    QX_CHECK_FAIL("QX_MODL_update_part");
    if (qx::loaded_part(part) == nullptr) return QX_EXP_ERR_NO_PART;
    return qx::update_one(part);
}

int QX_MODL_set_update_lock(int locked) {
    QX_CHECK_FAIL("QX_MODL_set_update_lock");
    qx::expression_store().update_locked = locked != 0;
    return 0;
}

int QX_MODL_ask_update_lock(int* locked) {
    QX_CHECK_FAIL("QX_MODL_ask_update_lock");
    if (locked == nullptr) return QX_EXP_ERR_BAD_ARGUMENT;
    *locked = qx::expression_store().update_locked ? 1 : 0;
    return 0;
}

int QX_MODL_set_update_fail_option(int option) {
    QX_CHECK_FAIL("QX_MODL_set_update_fail_option");
    qx::expression_store().update_fail_option = option;
    return 0;
}

int QX_MODL_ask_update_fail_option(int* option) {
    QX_CHECK_FAIL("QX_MODL_ask_update_fail_option");
    if (option == nullptr) return QX_EXP_ERR_BAD_ARGUMENT;
    *option = qx::expression_store().update_fail_option;
    return 0;
}

int QX_MODL_set_session_update_delay(int delayed) {
    QX_CHECK_FAIL("QX_MODL_set_session_update_delay");
    qx::expression_store().session_delayed = delayed != 0;
    return 0;
}

int QX_MODL_ask_session_update_delay(int* delayed) {
    QX_CHECK_FAIL("QX_MODL_ask_session_update_delay");
    if (delayed == nullptr) return QX_EXP_ERR_BAD_ARGUMENT;
    *delayed = qx::expression_store().session_delayed ? 1 : 0;
    return 0;
}

int QX_MODL_log_part_for_update(tag_t part) {
    QX_CHECK_FAIL("QX_MODL_log_part_for_update");
    if (qx::loaded_part(part) == nullptr) return QX_EXP_ERR_NO_PART;
    qx::mark_waiting(part);
    return 0;
}

int QX_MODL_do_session_update(void) {
    QX_CHECK_FAIL("QX_MODL_do_session_update");
    if (qx::updates_wait()) return 0;
    std::vector<qx::Tag> seeds = qx::expression_store().waiting;
    return qx::update_parts(seeds);
}

int JAXI_UPDATE_do_interpart_update(int mark) {
    (void)mark; // the undo mark the update belongs to; the update itself is the same
    QX_CHECK_FAIL("JAXI_UPDATE_do_interpart_update");
    return qx::interpart_update_all();
}

} // extern "C"

int qx::interpart_update_all() {
    if (qx::updates_wait()) return 0;
    std::vector<qx::Tag> seeds = qx::expression_store().waiting;
    for (const auto& [tag, record] : qx::peek_state<qx::PartStore>().parts) {
        if (qx::loaded_part(tag) != nullptr && !qx::expr_parts_referenced_by(tag).empty() &&
            std::find(seeds.begin(), seeds.end(), tag) == seeds.end())
            seeds.push_back(tag);
    }
    // A real host's inter-part update also brings linked geometry up to its changed source, and
    // what hangs on it (smart points, mates) with it.
    qx::append_stale_parts(seeds);
    return qx::update_stale(qx::update_parts(seeds));
}
