// The expression store: every expression of every part, with its parsed formula, and the
// operations the C interface, the journalled layer, the model update and the part file share.
#pragma once

#include "expr/formula.h"
#include "model/journal.h"
#include "model/objects.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qx {

// Object type of an expression.
constexpr int kExpressionType = 84;

struct ExpressionRecord {
    Tag tag = kNullTag;
    Tag part = kNullTag;
    Tag owner = kNullTag;                         // feature or other object the expression belongs to
    std::string owner_handle;                     // owner as read from a part file, until the owner is found
    std::string name;                             // empty: a nameless (trial) expression
    std::string rhs;                              // as written, comment included
    std::string descriptor;                       // what the expression is for, as its owner describes it
    std::shared_ptr<const expr::Formula> formula; // never null; set with set_formula
    bool interpart = false;                       // the formula refers to another part
    // The value a formula that refers to another part had when every part it names was last there
    // (read from the part file, or worked out since): while a part it names is not loaded, the
    // expression keeps it. Worked out beside the record as the cache is.
    mutable double kept_value = 0;
    mutable bool kept = false;
    // What an evaluation works out and keeps beside the record: no change of the expression, so an
    // evaluation writes it through a record read only (an undo mark keeps nothing for it).
    // Value as last evaluated, valid while cache_generation equals the store's generation.
    mutable double cache_value = 0;
    mutable int cache_rc = 0;
    mutable std::uint64_t cache_generation = 0;
    // The expressions the same-part references name (per reference slot, 0 for none or for a
    // reference to another part), valid while deps_generation equals the store's names_generation.
    mutable std::vector<Tag> local_deps;
    mutable std::uint64_t deps_generation = 0;
    // Scratch of the evaluation running now (see the evaluation in store.cpp).
    mutable std::uint64_t eval_epoch = 0;
    mutable bool eval_done = false;
    mutable bool eval_cacheable = false;
    mutable expr::RefValue eval_value;
};

struct ExpressionStore {
    Journaled<std::unordered_map<Tag, ExpressionRecord>> expressions;     // listings sort by tag
    Journaled<std::map<Tag, std::unordered_map<std::string, Tag>>> names; // per part: name -> expression
    // Grow with every change of any formula or name, and of the names of a part; never go back,
    // not even with an undo (what was worked out at a later number must not pass for the present).
    std::uint64_t generation = 1;
    std::uint64_t names_generation = 1;
    // Model update state.
    bool update_locked = false;
    bool session_delayed = false;
    int update_fail_option = 0;
    std::vector<Tag> waiting; // parts waiting for the update, in the order they came
    // Per part, the values its expressions that other parts read had at its last update; a part
    // that refers to it is updated again only when they changed (or when it is updated itself).
    Journaled<std::map<Tag, std::string>> read_values_at_update;
    Journaled<std::set<Tag>> updated; // parts updated at least once

    auto journaled() { return std::tie(expressions, names, read_values_at_update, updated); }
    void after_restore(const ExpressionStore& before) {
        generation = std::max(generation, before.generation) + 1;
        names_generation = std::max(names_generation, before.names_generation) + 1;
    }
};

inline ExpressionStore& expression_store() {
    return state<ExpressionStore>();
}

// What the indexes kept beside the store are made from changed: which expressions there are (one
// made, read from a file or deleted), or which of them refer to other parts and how. A restore or
// reset of the stores counts as both (stores_epoch).
void note_expressions_added_or_removed();
void note_interpart_references_changed();

inline void set_formula(ExpressionRecord& rec, std::shared_ptr<const expr::Formula> formula) {
    if (rec.interpart) note_interpart_references_changed();
    rec.interpart = false;
    for (const expr::Reference& ref : formula->refs)
        rec.interpart = rec.interpart || ref.interpart;
    rec.formula = std::move(formula);
    rec.deps_generation = 0;
    if (rec.interpart) note_interpart_references_changed();
}

// The loaded part whose file name (no folder, no extension) equals `name` without regard to case
// (the full file name or file specification also match); 0 when none. Of parts of that name in
// several folders, the one in the folder of `from` (the part that reads it) when there is one.
Tag expr_find_loaded_part(std::string_view name, Tag from = kNullTag);

// The record of an alive expression, to change it; nullptr otherwise.
ExpressionRecord* find_expression(Tag exp);
// The same for reading only (no change an undo mark keeps anything for).
const ExpressionRecord* alive_expression(Tag exp);
// The expression of that name in a part; 0 when none.
Tag expr_find(Tag part, std::string_view name);
// The expressions of a part in creation order.
std::vector<Tag> expr_of_part(Tag part);

// Every reference to another part, listed once for as long as no expression that refers to another
// part is made, changed or deleted: the part whose expression refers, the part's name as written
// and the expression name read there (both views into the formulas the index keeps).
struct InterpartReference {
    Tag from_part = kNullTag;
    std::string_view part_name, name;
};
struct InterpartIndex {
    std::vector<InterpartReference> all;
    // By the part name as written: the places in `all`.
    std::unordered_map<std::string_view, std::vector<std::size_t>> by_part_name;
    // By the part that refers: the places in `all`.
    std::unordered_map<Tag, std::vector<std::size_t>> by_from_part;
    // By the part name as written: the parts that refer to it, each once (sorted), and each name
    // read there with the parts that read it (sorted).
    struct Readers {
        std::vector<Tag> parts;
        std::vector<std::pair<std::string_view, std::vector<Tag>>> names;
    };
    std::unordered_map<std::string_view, Readers> readers_by_part_name;
    std::vector<std::shared_ptr<const expr::Formula>> formulas; // the views' owners
};
const InterpartIndex& interpart_index();
// The expressions of an owner in creation order.
std::vector<Tag> expr_of_owner(Tag owner);
// The owner of an expression (0 when none or no longer alive).
Tag expr_owner(Tag exp);

// Creates an expression; `name` empty makes a nameless one. 0 or a host code.
int expr_create(Tag part, const std::string& name, const std::string& rhs, Tag& out);
// Replaces the right side after the checks. 0 or a host code.
int expr_edit(Tag exp, const std::string& rhs);
int expr_rename(Tag exp, const std::string& new_name);
// Deletes; `force` skips the in-use checks (an owner deleting its own expressions).
int expr_delete(Tag exp, bool force);
// Deletes every expression of an owner (a feature that goes away).
void expr_delete_owned_by(Tag owner);
// Forgets every expression of a part (the part is closed); other parts' references to it no
// longer resolve.
void expr_forget_part(Tag part);
// Attaches an expression to an owner object (0 detaches).
int expr_set_owner(Tag exp, Tag owner);

// The number value now. 0 or a host code.
int expr_value(Tag exp, double& value);
// Evaluates a right side in a part without creating anything.
int expr_evaluate_text(Tag part, std::string_view rhs, double& value);
// Re-evaluates every expression of a part in dependency order: the expression update step.
int expr_update_part(Tag part);
// The same for many parts: the expressions of every part (by tag), kept listed beside the store,
// and the update of one part from such a list (its text expressions passed over).
const std::unordered_map<Tag, std::vector<Tag>>& expr_update_index();
int expr_update_tags(Tag part, const std::vector<Tag>& tags);
// The parts (by their loaded tag) that the expressions of `part` refer to, and the loaded parts
// whose expressions refer to `part`.
std::vector<Tag> expr_parts_referenced_by(Tag part);
std::vector<Tag> expr_parts_referring_to(Tag part);

// Tells the user (one information line per part) which expressions of the parts read other parts
// that are not loaded: they keep their last values until those parts are there.
void expr_tell_waiting_links(const std::vector<Tag>& parts);

// The message of an expression code; nullptr for a code that is not one of ours.
const char* expr_error_text(int code);

// The inter-part update (JAXI_UPDATE_do_interpart_update without being a call of the host's
// interface): every part waiting or reading another, and what links geometry of a changed part,
// brought up to date with the smart points and mates on them; 0 or the first failure.
int interpart_update_all();

} // namespace qx
