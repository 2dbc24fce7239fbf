// The expression store: creation, edits, renames, deletes, and evaluation in dependency order.
#include "expr/store.h"

#include "model/parts.h"
#include "qx/expressions.h"
#include "qx/transcript.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace qx {

namespace {

char lower_char(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool same_text_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower_char(a[i]) != lower_char(b[i])) return false;
    return true;
}

// The file name of a specification (either separator), and that name without its extension.
std::string_view file_name_of(std::string_view spec) {
    size_t cut = spec.find_last_of("/\\:");
    return cut == std::string_view::npos ? spec : spec.substr(cut + 1);
}
std::string_view stem_of(std::string_view file) {
    size_t dot = file.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? file : file.substr(0, dot);
}

// Every change of a formula or name: cached values lapse and the part counts as modified.
void touch(Tag part, bool names_changed) {
    ++expression_store().generation;
    if (names_changed) ++expression_store().names_generation;
    // A part already modified is not written (nor copied for an undo mark) again.
    const PartRecord* now = loaded_part(part);
    if (now != nullptr && !now->modified) find_part(part)->modified = true;
}

// The part an expression's reference points to: its own part, or the loaded part named.
Tag part_of_reference(const ExpressionRecord& from, const expr::Reference& ref) {
    return ref.interpart ? expr_find_loaded_part(ref.part, from.part) : from.part;
}

// The expression a reference of a formula in `part` points to, or the code why there is none.
int resolve(Tag part, const expr::Reference& ref, Tag& target) {
    target = kNullTag;
    Tag in = ref.interpart ? expr_find_loaded_part(ref.part, part) : part;
    if (in == kNullTag) return QX_EXP_ERR_PART_NOT_LOADED;
    target = expr_find(in, ref.name);
    return target == kNullTag ? QX_EXP_ERR_UNDEFINED_NAME : 0;
}

// The store as an evaluation reads it: it writes only the memo and cache fields of the records
// (eval_*, cache_*, local_deps, deps_generation, all mutable), which hold what the formulas of the
// moment give. That is no change an undo mark keeps anything for: written before a mark they are as
// true of the mark's formulas, and a restored store tells its own apart (generations that never go
// back, evaluation numbers).
const ExpressionStore& evaluation_store() {
    return peek_state<ExpressionStore>();
}

// Evaluation of expressions in dependency order, without recursion over expressions (chains of
// any length), with a memo per evaluation and the store's cache across evaluations.
class Evaluation {
public:
    Evaluation() : epoch_(++last_epoch_) {}

    expr::RefValue value_of(Tag root) {
        const ExpressionStore& store = evaluation_store();
        std::vector<Frame> stack;
        if (const ExpressionRecord* done = settled(root, store)) return done->eval_value;
        push(stack, root, store);
        while (!stack.empty()) {
            Frame& frame = stack.back();
            bool descended = false;
            while (frame.next < frame.count) {
                size_t slot = frame.base + frame.next++;
                const ExpressionRecord* dep = deps_[slot];
                if (dep == nullptr) continue;
                if (dep->eval_epoch == epoch_) {
                    if (!dep->eval_done) {
                        // On the stack: the formulas go round in a circle.
                        rcs_[slot] = QX_EXP_ERR_CIRCULAR;
                        deps_[slot] = nullptr;
                        frame.tainted = true;
                    }
                    continue;
                }
                push(stack, dep->tag, store); // invalidates `frame`
                descended = true;
                break;
            }
            if (descended) continue;
            finish(stack.back(), store);
            deps_.resize(stack.back().base);
            rcs_.resize(stack.back().base);
            stack.pop_back();
        }
        const ExpressionRecord* done = settled(root, store);
        return done != nullptr ? done->eval_value : expr::RefValue{QX_EXP_ERR_NOT_EXPRESSION, 0};
    }

private:
    struct Frame {
        const ExpressionRecord* rec = nullptr;
        size_t base = 0; // of its reference slots in deps_ and rcs_
        size_t count = 0;
        size_t next = 0;
        bool cacheable = true;
        bool tainted = false;
    };
    // Evaluations are told apart by a number that only grows (records restored by an undo keep
    // older numbers, which never match again).
    static inline std::uint64_t last_epoch_ = 0;
    std::uint64_t epoch_;
    // Reference slots of the frames on the stack, one run per frame: the record each slot names
    // (null when it does not resolve) and why it does not resolve.
    std::vector<const ExpressionRecord*> deps_;
    std::vector<int> rcs_;
    std::vector<expr::RefValue> values_;

    // The record of an expression evaluated in this evaluation; nullptr otherwise.
    const ExpressionRecord* settled(Tag tag, const ExpressionStore& store) {
        auto it = store.expressions.find(tag);
        if (it == store.expressions.end()) return nullptr;
        const ExpressionRecord& rec = it->second;
        return rec.eval_epoch == epoch_ && rec.eval_done ? &rec : nullptr;
    }

    void settle(const ExpressionRecord& rec, expr::RefValue value, bool cacheable) {
        rec.eval_epoch = epoch_;
        rec.eval_done = true;
        rec.eval_value = value;
        rec.eval_cacheable = cacheable;
    }

    void push(std::vector<Frame>& stack, Tag tag, const ExpressionStore& store) {
        // Deleted expressions leave the store, so the store alone tells what is alive here.
        auto it = store.expressions.find(tag);
        if (it == store.expressions.end()) return;
        const ExpressionRecord& rec = it->second;
        if (rec.cache_generation == store.generation) {
            settle(rec, {rec.cache_rc, rec.cache_value}, true);
            return;
        }
        const expr::Formula& f = *rec.formula;
        if (rec.deps_generation != store.names_generation) {
            rec.local_deps.assign(f.refs.size(), kNullTag);
            for (size_t i = 0; i < f.refs.size(); ++i)
                if (!f.refs[i].interpart) rec.local_deps[i] = expr_find(rec.part, f.refs[i].name);
            rec.deps_generation = store.names_generation;
        }
        Frame frame;
        frame.rec = &rec;
        frame.base = deps_.size();
        frame.count = f.refs.size();
        deps_.resize(frame.base + frame.count, nullptr);
        rcs_.resize(frame.base + frame.count, 0);
        for (size_t i = 0; i < f.refs.size(); ++i) {
            size_t slot = frame.base + i;
            Tag dep = rec.local_deps[i];
            if (f.refs[i].interpart) {
                // Parts are loaded and closed outside this store: values across parts are not kept.
                frame.cacheable = false;
                rcs_[slot] = resolve(rec.part, f.refs[i], dep);
            } else if (dep == kNullTag) {
                rcs_[slot] = QX_EXP_ERR_UNDEFINED_NAME;
            }
            if (dep != kNullTag) {
                auto found = store.expressions.find(dep);
                if (found != store.expressions.end())
                    deps_[slot] = &found->second;
                else
                    rcs_[slot] = QX_EXP_ERR_UNDEFINED_NAME;
            }
        }
        rec.eval_epoch = epoch_;
        rec.eval_done = false;
        stack.push_back(frame);
    }

    void finish(const Frame& frame, const ExpressionStore& store) {
        const ExpressionRecord& rec = *frame.rec;
        values_.assign(frame.count, {});
        bool cacheable = frame.cacheable && !frame.tainted;
        for (size_t i = 0; i < frame.count; ++i) {
            size_t slot = frame.base + i;
            const ExpressionRecord* dep = deps_[slot];
            if (dep == nullptr) {
                values_[i] = {rcs_[slot], 0};
                continue;
            }
            values_[i] = dep->eval_value;
            cacheable = cacheable && dep->eval_cacheable;
        }
        expr::RefValue result;
        // A part named is not loaded: the value kept from when it was. A value worked out from
        // every part it names is kept for then.
        bool waits = false;
        for (size_t i = 0; i < frame.count; ++i)
            waits = waits ||
                    (deps_[frame.base + i] == nullptr && rcs_[frame.base + i] == QX_EXP_ERR_PART_NOT_LOADED);
        if (waits && rec.kept) {
            result = {0, rec.kept_value};
        } else {
            result.rc = expr::evaluate_formula(*rec.formula, values_, result.value);
            if (rec.interpart && !waits && result.rc == 0) {
                rec.kept = true;
                rec.kept_value = result.value;
            }
        }
        settle(rec, result, cacheable);
        if (cacheable) {
            rec.cache_value = result.value;
            rec.cache_rc = result.rc;
            rec.cache_generation = store.generation;
        }
    }
};

// Parses and checks a right side for expression `self` (0: a new one) in `part`: every reference
// resolves and none leads back to `self`.
int check_formula(Tag part, Tag self, const std::string& rhs, std::shared_ptr<const expr::Formula>& out) {
    auto formula = std::make_shared<expr::Formula>();
    if (int rc = expr::parse_formula(rhs, *formula)) return rc;
    std::vector<Tag> todo;
    for (const expr::Reference& ref : formula->refs) {
        Tag target = kNullTag;
        if (int rc = resolve(part, ref, target)) return rc;
        if (target == self) return QX_EXP_ERR_CIRCULAR;
        todo.push_back(target);
    }
    if (self != kNullTag) {
        std::unordered_set<Tag> seen(todo.begin(), todo.end());
        while (!todo.empty()) {
            Tag t = todo.back();
            todo.pop_back();
            const ExpressionRecord* rec = alive_expression(t);
            if (rec == nullptr) continue;
            for (const expr::Reference& ref : rec->formula->refs) {
                Tag next = kNullTag;
                if (resolve(rec->part, ref, next) != 0) continue;
                if (next == self) return QX_EXP_ERR_CIRCULAR;
                if (seen.insert(next).second) todo.push_back(next);
            }
        }
    }
    out = std::move(formula);
    return 0;
}

// True when reference `ref` of a formula in `from_part` names expression `rec`.
bool refers_to(Tag from_part, const expr::Reference& ref, const ExpressionRecord& rec) {
    if (ref.name != rec.name) return false;
    Tag in = ref.interpart ? expr_find_loaded_part(ref.part, from_part) : from_part;
    return in == rec.part;
}

} // namespace

namespace {

bool part_has_name(const PartRecord& record, std::string_view name) {
    std::string_view file = file_name_of(record.file_spec);
    return same_text_nocase(stem_of(file), name) || same_text_nocase(file, name) ||
           same_text_nocase(record.file_spec, name);
}

// Names found before, while the set of parts keeps its size: a hit is checked again (the part
// still loaded under that name) before it is answered, so an update of many parts that refer to
// one part looks it up once instead of walking every part for every reference.
struct LoadedPartNames {
    std::unordered_map<std::string, std::vector<Tag>> found; // every loaded part of a name
    size_t part_count = 0;
};

LoadedPartNames& loaded_part_names() {
    static LoadedPartNames names;
    return names;
}

} // namespace

namespace {
std::uint64_t& members_version() {
    static std::uint64_t version = 1;
    return version;
}
std::uint64_t& links_version() {
    static std::uint64_t version = 1;
    return version;
}

// The expressions of every part, sorted by tag (creation order), made again when an expression was
// made or deleted or the stores were restored.
struct PartExpressions {
    std::uint64_t version = 0, epoch = 0;
    std::unordered_map<Tag, std::vector<Tag>> of_part;
};
const PartExpressions& part_expressions() {
    static PartExpressions index;
    if (index.version != members_version() || index.epoch != stores_epoch()) {
        index.of_part.clear();
        for (const auto& [tag, rec] : peek_state<ExpressionStore>().expressions)
            index.of_part[rec.part].push_back(tag);
        for (auto& [part, tags] : index.of_part)
            std::sort(tags.begin(), tags.end());
        index.version = members_version();
        index.epoch = stores_epoch();
    }
    return index;
}
} // namespace

void note_expressions_added_or_removed() {
    ++members_version();
}
void note_interpart_references_changed() {
    ++links_version();
}

const InterpartIndex& interpart_index() {
    static InterpartIndex index;
    static std::uint64_t version = 0, epoch = 0;
    if (version != links_version() || epoch != stores_epoch()) {
        index = InterpartIndex{};
        for (const auto& [tag, rec] : peek_state<ExpressionStore>().expressions) {
            if (!rec.interpart) continue;
            index.formulas.push_back(rec.formula);
            for (const expr::Reference& ref : rec.formula->refs) {
                if (!ref.interpart) continue;
                index.by_part_name[ref.part].push_back(index.all.size());
                index.by_from_part[rec.part].push_back(index.all.size());
                index.all.push_back({rec.part, ref.part, ref.name});
            }
        }
        for (const auto& [part_name, places] : index.by_part_name) {
            InterpartIndex::Readers& readers = index.readers_by_part_name[part_name];
            std::map<std::string_view, std::vector<Tag>> names;
            for (std::size_t place : places) {
                readers.parts.push_back(index.all[place].from_part);
                names[index.all[place].name].push_back(index.all[place].from_part);
            }
            auto sorted = [](std::vector<Tag>& tags) {
                std::sort(tags.begin(), tags.end());
                tags.erase(std::unique(tags.begin(), tags.end()), tags.end());
            };
            sorted(readers.parts);
            for (auto& [name, parts] : names) {
                sorted(parts);
                readers.names.emplace_back(name, std::move(parts));
            }
        }
        version = links_version();
        epoch = stores_epoch();
    }
    return index;
}

Tag expr_find_loaded_part(std::string_view name, Tag from) {
    if (name.empty()) return kNullTag;
    LoadedPartNames& cache = loaded_part_names();
    if (cache.part_count != peek_state<PartStore>().parts.size()) {
        cache.found.clear();
        cache.part_count = peek_state<PartStore>().parts.size();
    }
    std::string key(name);
    auto it = cache.found.find(key);
    if (it != cache.found.end() && !std::all_of(it->second.begin(), it->second.end(), [&](Tag tag) {
            const PartRecord* record = loaded_part(tag);
            return record != nullptr && part_has_name(*record, name);
        })) {
        cache.found.erase(it);
        it = cache.found.end();
    }
    if (it == cache.found.end()) {
        std::vector<Tag> parts;
        for (const auto& [tag, record] : peek_state<PartStore>().parts)
            if (loaded_part(tag) != nullptr && part_has_name(record, name)) parts.push_back(tag);
        if (parts.empty()) return kNullTag;
        it = cache.found.emplace(std::move(key), std::move(parts)).first;
    }
    const std::vector<Tag>& parts = it->second;
    // Parts of one name in two folders (a copy of a project opened beside it): the one beside the
    // part that reads it.
    if (parts.size() > 1 && from != kNullTag)
        if (const PartRecord* reader = loaded_part(from))
            for (Tag tag : parts)
                if (same_part_folder(*loaded_part(tag), *reader)) return tag;
    return parts.front();
}

ExpressionRecord* find_expression(Tag exp) {
    if (alive_expression(exp) == nullptr) return nullptr;
    return &expression_store().expressions.find(exp)->second;
}

const ExpressionRecord* alive_expression(Tag exp) {
    const auto& all = peek_state<ExpressionStore>().expressions;
    auto it = all.find(exp);
    if (it == all.end() || alive_object(exp) == nullptr) return nullptr;
    return &it->second;
}

Tag expr_find(Tag part, std::string_view name) {
    const auto& names = peek_state<ExpressionStore>().names;
    auto it = names.find(part);
    if (it == names.end()) return kNullTag;
    auto found = it->second.find(std::string(name));
    return found == it->second.end() ? kNullTag : found->second;
}

std::vector<Tag> expr_of_part(Tag part) {
    const auto& index = part_expressions().of_part;
    auto it = index.find(part);
    std::vector<Tag> out = it == index.end() ? std::vector<Tag>{} : it->second;
    std::erase_if(out, [](Tag tag) { return alive_object(tag) == nullptr; });
    return out;
}

namespace {
// The objects of every part by handle, listed once for the owners read from part files: reading a
// part asks for the owner of each of its expressions, and a walk of the object table for each would
// grow with the square of the session. Objects made since are added to the list; it is made again
// after a restore of the stores, or when an object listed no longer has its handle (a part read
// again hands its objects' handles on) or went away from the table. Deleted objects stay listed
// (an undo can bring them back).
struct OwnerHandles {
    std::uint64_t epoch = 0;
    Tag next_tag = 0;
    std::size_t objects = 0;
    std::unordered_map<Tag, std::unordered_map<std::string, std::vector<Tag>>> by_part;
};

Tag object_of_part_handle(Tag part, const std::string& handle, Tag except) {
    static OwnerHandles kept;
    const ObjectTable& table = peek_state<ObjectTable>();
    auto add_from = [&](Tag first) {
        for (auto it = table.objects.lower_bound(first); it != table.objects.end(); ++it)
            if (!it->second.handle.empty())
                kept.by_part[it->second.part][it->second.handle].push_back(it->first);
        kept.next_tag = table.next_tag;
        kept.objects = table.objects.size();
    };
    auto list = [&] {
        kept.by_part.clear();
        kept.epoch = stores_epoch();
        add_from(0);
    };
    if (kept.epoch != stores_epoch() || table.next_tag < kept.next_tag || table.objects.size() < kept.objects)
        list();
    else if (table.next_tag != kept.next_tag || table.objects.size() != kept.objects)
        add_from(kept.next_tag);
    for (int pass = 0; pass < 2; ++pass) {
        auto of_part = kept.by_part.find(part);
        if (of_part == kept.by_part.end()) return kNullTag;
        auto it = of_part->second.find(handle);
        if (it == of_part->second.end()) return kNullTag;
        bool stale = false;
        for (Tag tag : it->second) {
            auto header = table.objects.find(tag);
            if (header == table.objects.end() || header->second.handle != handle ||
                header->second.part != part) {
                stale = true;
                continue;
            }
            if (header->second.status == kStatusAlive && tag != except) return tag;
        }
        if (!stale) return kNullTag;
        list();
    }
    return kNullTag;
}
} // namespace

Tag expr_owner(Tag exp) {
    const ExpressionRecord* rec = alive_expression(exp);
    if (rec == nullptr) return kNullTag;
    if (rec->owner == kNullTag && !rec->owner_handle.empty()) {
        // Owner as read from a part file: the object of that handle in the same part, once made.
        if (Tag owner = object_of_part_handle(rec->part, rec->owner_handle, exp)) {
            ExpressionRecord* found = find_expression(exp);
            found->owner = owner;
            found->owner_handle.clear();
            rec = found;
        }
    }
    return rec->owner != kNullTag && alive_object(rec->owner) != nullptr ? rec->owner : kNullTag;
}

std::vector<Tag> expr_of_owner(Tag owner) {
    std::vector<Tag> out;
    if (owner == kNullTag) return out;
    std::vector<Tag> tags;
    for (const auto& [tag, rec] : peek_state<ExpressionStore>().expressions)
        tags.push_back(tag);
    std::sort(tags.begin(), tags.end());
    for (Tag tag : tags)
        if (expr_owner(tag) == owner) out.push_back(tag);
    return out;
}

int expr_create(Tag part, const std::string& name, const std::string& rhs, Tag& out) {
    out = kNullTag;
    if (loaded_part(part) == nullptr) return QX_EXP_ERR_NO_PART;
    if (!name.empty() && !expr::valid_name(name)) return QX_EXP_ERR_BAD_NAME;
    if (!name.empty() && expr_find(part, name) != kNullTag) return QX_EXP_ERR_DUPLICATE_NAME;
    std::shared_ptr<const expr::Formula> formula;
    if (int rc = check_formula(part, kNullTag, rhs, formula)) return rc;
    ObjectHeader& header = new_object(kExpressionType, 0, part, name);
    ExpressionStore& store = expression_store();
    ExpressionRecord& rec = store.expressions[header.tag];
    rec.tag = header.tag;
    rec.part = part;
    rec.name = name;
    rec.rhs = rhs;
    set_formula(rec, std::move(formula));
    if (!name.empty()) store.names[part][name] = header.tag;
    note_expressions_added_or_removed();
    touch(part, true);
    out = header.tag;
    return 0;
}

int expr_edit(Tag exp, const std::string& rhs) {
    ExpressionRecord* rec = find_expression(exp);
    if (rec == nullptr) return QX_EXP_ERR_NOT_EXPRESSION;
    std::shared_ptr<const expr::Formula> formula;
    if (int rc = check_formula(rec->part, exp, rhs, formula)) return rc;
    rec->rhs = rhs;
    set_formula(*rec, std::move(formula));
    touch(rec->part, false);
    return 0;
}

int expr_rename(Tag exp, const std::string& new_name) {
    ExpressionRecord* rec = find_expression(exp);
    if (rec == nullptr) return QX_EXP_ERR_NOT_EXPRESSION;
    if (!expr::valid_name(new_name)) return QX_EXP_ERR_BAD_NAME;
    if (new_name == rec->name) return 0;
    if (expr_find(rec->part, new_name) != kNullTag) return QX_EXP_ERR_DUPLICATE_NAME;
    ExpressionStore& store = expression_store();
    // Rewrite every formula that names the expression, last occurrence first.
    if (!rec->name.empty()) {
        // Read through the table, then changed: only the formulas rewritten are kept for the marks.
        std::vector<std::pair<Tag, std::string>> rewritten;
        for (const auto& [tag, other] : std::as_const(store.expressions)) {
            if (alive_object(tag) == nullptr) continue;
            const expr::Formula& f = *other.formula;
            std::vector<const expr::Occurrence*> hits;
            for (const expr::Occurrence& occ : f.occurrences)
                if (refers_to(other.part, f.refs[occ.slot], *rec)) hits.push_back(&occ);
            if (hits.empty()) continue;
            std::sort(hits.begin(), hits.end(), [](const expr::Occurrence* a, const expr::Occurrence* b) {
                return a->offset > b->offset;
            });
            std::string text = other.rhs;
            for (const expr::Occurrence* occ : hits)
                text.replace(occ->offset, occ->length, new_name);
            rewritten.emplace_back(tag, std::move(text));
        }
        for (auto& [tag, text] : rewritten) {
            auto formula = std::make_shared<expr::Formula>();
            if (expr::parse_formula(text, *formula) != 0) continue; // cannot happen: same shape
            ExpressionRecord& other = store.expressions.find(tag)->second;
            other.rhs = std::move(text);
            set_formula(other, std::move(formula));
            if (other.part != rec->part) touch(other.part, false);
        }
        store.names[rec->part].erase(rec->name);
    }
    rec->name = new_name;
    store.names[rec->part][new_name] = exp;
    if (ObjectHeader* header = find_object(exp)) header->name = new_name;
    touch(rec->part, true);
    return 0;
}

int expr_delete(Tag exp, bool force) {
    ExpressionRecord* rec = find_expression(exp);
    if (rec == nullptr) return QX_EXP_ERR_NOT_EXPRESSION;
    ExpressionStore& store = expression_store();
    if (!force) {
        if (expr_owner(exp) != kNullTag) return QX_EXP_ERR_IN_USE;
        if (!rec->name.empty()) {
            for (const auto& [tag, other] : std::as_const(store.expressions)) {
                if (tag == exp || alive_object(tag) == nullptr) continue;
                for (const expr::Reference& ref : other.formula->refs)
                    if (refers_to(other.part, ref, *rec)) return QX_EXP_ERR_IN_USE;
            }
        }
    }
    if (!rec->name.empty()) {
        auto& names = store.names[rec->part];
        auto it = names.find(rec->name);
        if (it != names.end() && it->second == exp) names.erase(it);
    }
    Tag part = rec->part;
    if (rec->interpart) note_interpart_references_changed();
    store.expressions.erase(exp);
    note_expressions_added_or_removed();
    if (ObjectHeader* header = find_object(exp)) header->status = kStatusDeleted;
    touch(part, true);
    return 0;
}

void expr_delete_owned_by(Tag owner) {
    for (Tag tag : expr_of_owner(owner))
        expr_delete(tag, true);
}

void expr_forget_part(Tag part) {
    ExpressionStore& store = expression_store();
    store.expressions.erase_if([part](const auto& entry) {
        if (entry.second.part != part) return false;
        if (ObjectHeader* header = find_object(entry.first)) header->status = kStatusDeleted;
        return true;
    });
    note_expressions_added_or_removed();
    note_interpart_references_changed();
    store.names.erase(part);
    std::erase(store.waiting, part);
    store.read_values_at_update.erase(part);
    store.updated.erase(part);
    ++store.generation;
    ++store.names_generation;
}

int expr_set_owner(Tag exp, Tag owner) {
    ExpressionRecord* rec = find_expression(exp);
    if (rec == nullptr) return QX_EXP_ERR_NOT_EXPRESSION;
    if (owner != kNullTag && alive_object(owner) == nullptr) return QX_EXP_ERR_BAD_ARGUMENT;
    rec->owner = owner;
    rec->owner_handle.clear();
    return 0;
}

int expr_value(Tag exp, double& value) {
    const auto& all = peek_state<ExpressionStore>().expressions;
    if (all.find(exp) == all.end() || alive_object(exp) == nullptr) return QX_EXP_ERR_NOT_EXPRESSION;
    Evaluation evaluation;
    expr::RefValue v = evaluation.value_of(exp);
    if (v.rc == 0) value = v.value;
    return v.rc;
}

int expr_evaluate_text(Tag part, std::string_view rhs, double& value) {
    if (loaded_part(part) == nullptr) return QX_EXP_ERR_NO_PART;
    expr::Formula formula;
    if (int rc = expr::parse_formula(rhs, formula)) return rc;
    Evaluation evaluation;
    std::vector<expr::RefValue> values(formula.refs.size());
    for (size_t i = 0; i < values.size(); ++i) {
        Tag target = kNullTag;
        if (int rc = resolve(part, formula.refs[i], target)) {
            values[i] = {rc, 0};
            continue;
        }
        values[i] = evaluation.value_of(target);
    }
    double v = 0;
    if (int rc = expr::evaluate_formula(formula, values, v)) return rc;
    value = v;
    return 0;
}

int expr_update_part(Tag part) {
    const auto& index = part_expressions().of_part;
    auto it = index.find(part);
    return it == index.end() ? 0 : expr_update_tags(part, it->second);
}

const std::unordered_map<Tag, std::vector<Tag>>& expr_update_index() {
    return part_expressions().of_part;
}

int expr_update_tags(Tag part, const std::vector<Tag>& listed) {
    // Expressions deleted or moved since the list was made are passed over.
    std::vector<Tag> tags;
    const auto& all = peek_state<ExpressionStore>().expressions;
    for (Tag tag : listed) {
        auto it = all.find(tag);
        if (it != all.end() && it->second.part == part && !it->second.formula->is_text) tags.push_back(tag);
    }
    Evaluation evaluation;
    int first = 0;
    for (Tag tag : tags) {
        expr::RefValue v = evaluation.value_of(tag);
        if (v.rc != 0 && first == 0) first = v.rc;
    }
    return first;
}

std::vector<Tag> expr_parts_referenced_by(Tag part) {
    std::vector<Tag> out;
    for (const auto& [tag, rec] : peek_state<ExpressionStore>().expressions) {
        if (rec.part != part || !rec.interpart) continue;
        for (const expr::Reference& ref : rec.formula->refs) {
            if (!ref.interpart) continue;
            Tag p = expr_find_loaded_part(ref.part, part);
            if (p != kNullTag && p != part && std::find(out.begin(), out.end(), p) == out.end())
                out.push_back(p);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<Tag> expr_parts_referring_to(Tag part) {
    std::vector<Tag> out;
    for (const auto& [tag, rec] : peek_state<ExpressionStore>().expressions) {
        if (!rec.interpart || rec.part == part || std::find(out.begin(), out.end(), rec.part) != out.end())
            continue;
        for (const expr::Reference& ref : rec.formula->refs) {
            if (ref.interpart && part_of_reference(rec, ref) == part && loaded_part(rec.part) != nullptr) {
                out.push_back(rec.part);
                break;
            }
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

const char* expr_error_text(int code) {
    switch (code) {
    case QX_EXP_ERR_SYNTAX:
        return "Syntax error in expression";
    case QX_EXP_ERR_NOT_EXPRESSION:
        return "Object is not an expression";
    case QX_EXP_ERR_UNDEFINED_NAME:
        return "Expression refers to an undefined name";
    case QX_EXP_ERR_PART_NOT_LOADED:
        return "Expression refers to a part that is not loaded";
    case QX_EXP_ERR_TOKEN:
        return "Expression holds an unresolved token";
    case QX_EXP_ERR_TEXT_VALUE:
        return "String expression used as a number";
    case QX_EXP_ERR_MATH:
        return "Expression cannot be evaluated";
    case QX_EXP_ERR_BAD_NAME:
        return "Invalid expression name";
    case QX_EXP_ERR_DUPLICATE_NAME:
        return "Expression name already exists";
    case QX_EXP_ERR_IN_USE:
        return "Expression is in use";
    case QX_EXP_ERR_NO_PART:
        return "No part for the expression";
    case QX_EXP_ERR_BAD_ARGUMENT:
        return "Invalid argument";
    case QX_EXP_ERR_UPDATE_LOCKED:
        return "Model update is locked";
    case QX_EXP_ERR_CIRCULAR:
        return "Circular reference in expressions";
    default:
        return nullptr;
    }
}

void expr_tell_waiting_links(const std::vector<Tag>& parts) {
    for (Tag part : parts) {
        const PartRecord* record = loaded_part(part);
        if (record == nullptr) continue;
        std::string waiting;
        std::set<std::string> absent;
        for (Tag tag : expr_of_part(part)) {
            const ExpressionRecord* rec = alive_expression(tag);
            if (rec == nullptr || !rec->interpart || rec->name.empty()) continue;
            bool waits = false;
            for (const expr::Reference& ref : rec->formula->refs) {
                if (!ref.interpart || expr_find_loaded_part(ref.part) != kNullTag) continue;
                waits = true;
                absent.insert(std::string(ref.part));
            }
            if (!waits) continue;
            double value = 0;
            const bool kept = expr_value(tag, value) == 0;
            char text[64];
            std::snprintf(text, sizeof text, "%g", value);
            waiting += (waiting.empty() ? "" : ", ") + rec->name +
                       (kept ? std::string(" = ") + text : " (no value)");
        }
        if (waiting.empty()) continue;
        std::string names;
        for (const std::string& name : absent)
            names += (names.empty() ? "" : ", ") + name;
        transcript_add(TranscriptKind::Information, "Expressions",
                       std::string(file_name_of(record->file_spec)) + ": " + waiting + " wait for " + names +
                           ", which is not loaded: the last values are kept");
    }
}

} // namespace qx
