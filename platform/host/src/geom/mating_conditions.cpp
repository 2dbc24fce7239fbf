// Mating conditions of instances, kept as groups of positioning constraints, the direct
// constraints of an occurrence, and the reuse library's mating constraint.
#include "qx/mating.h"

#include "geom/api_util.h"
#include "geom/kernel_guard.h"
#include "geom/mating_store.h"

#include "model/hooks.h"

#include "model/faults.h"
#include "model/objects.h"
#include "model/state.h"
#include "qx/assemblies.h"
#include "qx/expressions.h"
#include "qx/memory.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/positioning.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <vector>

using namespace qx;
using namespace qx::geom;

namespace {

// The object type given to every condition object this file creates.
constexpr int kMatingConditionType = 161;

// One instance's condition: the constraints as the caller gave them, and the positioning
// constraints made from them.
struct McRec {
    Tag tag = kNullTag;
    std::vector<QX_ASSEM_mc_constraint_t> constraints;
    std::vector<Tag> made; // the positioning constraints made from them
};

// A condition read from a part file, waiting for its objects.
struct PendingMc {
    // mc may be null when the file gave no condition id; resolving then makes a new object.
    Tag mc = kNullTag;
    std::string data; // the file's JSON text
};

// One condition per instance, keyed by the instance tag. Conditions read from a file stay in
// pending until their objects can be found.
struct MatingStore {
    std::map<Tag, McRec> by_instance;
    std::vector<PendingMc> pending;
};

MatingStore& mating() {
    return state<MatingStore>();
}

// A part occurrence stands for its instance; any other tag is passed through as it is.
Tag instance_of(Tag component) {
    if (QX_ASSEM_is_part_occurrence(component)) return QX_ASSEM_ask_inst_of_part_occ(component);
    return component;
}

// An instance here is any live object that has a parent part.
bool is_instance(Tag tag) {
    const ObjectHeader* h = alive_object(tag);
    return h != nullptr && QX_ASSEM_ask_parent_of_instance(tag) != kNullTag;
}

// Pending conditions are resolved first, so a condition read from a file is found as soon as its
// objects exist. A record whose condition object has been deleted counts as none.
McRec* find_mc(Tag instance) {
    resolve_pending_mating_conditions();
    auto it = mating().by_instance.find(instance);
    if (it == mating().by_instance.end() || alive_object(it->second.tag) == nullptr) return nullptr;
    return &it->second;
}

// Every positioning constraint owned by a live condition, used to tell them apart from constraints
// made directly.
std::set<Tag> condition_constraints() {
    resolve_pending_mating_conditions();
    std::set<Tag> all;
    for (auto& [instance, mc] : mating().by_instance)
        if (alive_object(mc.tag) != nullptr) all.insert(mc.made.begin(), mc.made.end());
    return all;
}

void drop_made(McRec& mc) {
    // Delete results are not checked; the list is cleared whatever they are.
    for (Tag c : mc.made)
        QX_POSN_delete_constraint(c);
    mc.made.clear();
}

// The occurrence of the mated instance that holds a part occurrence (itself or an ancestor).
Tag mated_occurrence(Tag part_occ, Tag instance) {
    // Walks from the part occurrence up through its parents until it meets an occurrence of the
    // instance.
    for (Tag occ = part_occ; occ != kNullTag; occ = QX_ASSEM_ask_parent_component(occ))
        if (QX_ASSEM_ask_inst_of_part_occ(occ) == instance) return occ;
    return kNullTag;
}

// Codes: 0 well formed, 1 mated object is not an instance, 2 a dead from or to object, 3
// from_part_occ not a part occurrence, 4 from not held under the mated instance, 5 a given
// to_part_occ that is not a part occurrence, 6 from and to in the same occurrence, 8 an offset
// with no value. The first failing constraint decides.
int structure_of(const QX_ASSEM_mating_condition_t& mc) {
    if (!is_instance(mc.mated_object)) return 1;
    for (int i = 0; i < mc.num_constraints; ++i) {
        const QX_ASSEM_mc_constraint_t& c = mc.constraints[i];
        if (alive_object(c.from) == nullptr || alive_object(c.to) == nullptr) return 2;
        if (!QX_ASSEM_is_part_occurrence(c.from_part_occ)) return 3;
        if (mated_occurrence(c.from_part_occ, mc.mated_object) == kNullTag) return 4;
        if (c.to_part_occ != kNullTag && !QX_ASSEM_is_part_occurrence(c.to_part_occ)) return 5;
        if (c.to_part_occ == c.from_part_occ) return 6;
        if (c.offset != kNullTag) {
            double v = 0;
            if (QX_EXP_ask_value(c.offset, &v) != 0) return 8;
        }
    }
    return 0;
}

// The offset expression is passed on by name; none, or a name that cannot be read, gives an empty
// text.
std::string offset_text(tag_t offset) {
    if (offset == kNullTag) return "";
    char* name = nullptr;
    if (QX_EXP_ask_name(offset, &name) != 0) return "";
    std::string text = name != nullptr ? name : "";
    QX_free(name);
    return text;
}

int make_posn(const QX_ASSEM_mc_constraint_t& c, Tag instance, Tag* made);

// Makes the record the instance's condition and solves its parent part.
int store_and_solve(QX_ASSEM_mating_condition_t* mc, int* solve_status) {
    // Code 1 maps to QX_POSN_ERR_NO_COMPONENT, 8 to QX_POSN_ERR_INVALID_OFFSET and every other
    // nonzero code to QX_POSN_ERR_INVALID_ENTITY.
    int state_code = structure_of(*mc);
    if (state_code == 1) return QX_POSN_ERR_NO_COMPONENT;
    if (state_code != 0) return state_code == 8 ? QX_POSN_ERR_INVALID_OFFSET : QX_POSN_ERR_INVALID_ENTITY;
    Tag parent = QX_ASSEM_ask_parent_of_instance(mc->mated_object);
    // The lookup makes an empty record for a new instance; a record whose condition object is dead
    // is reset.
    McRec& rec = mating().by_instance[mc->mated_object];
    if (alive_object(rec.tag) == nullptr) rec = McRec{};
    // The old positioning constraints are deleted before the new ones are made. If one fails,
    // those made in this call are deleted too, and the instance is left with none.
    drop_made(rec);
    std::vector<Tag> made;
    for (int i = 0; i < mc->num_constraints; ++i) {
        const QX_ASSEM_mc_constraint_t& c = mc->constraints[i];
        tag_t posn = kNullTag;
        std::string offset = offset_text(c.offset);
        int rc = make_posn(c, mc->mated_object, &posn);
        if (rc != 0) {
            for (Tag t : made)
                QX_POSN_delete_constraint(t);
            return rc;
        }
        made.push_back(posn);
    }
    // The condition object is made only the first time, owned by the instance's parent part; later
    // calls keep its tag.
    if (rec.tag == kNullTag) rec.tag = new_object(kMatingConditionType, 0, parent).tag;
    rec.constraints.assign(mc->constraints, mc->constraints + mc->num_constraints);
    rec.made = made;
    mc->tag = rec.tag;
    // Mating conditions are solved whether or not positioning constraints are in use.
    int status = QX_POSN_NOTHING_TO_SOLVE, was_active = 1;
    QX_POSN_ask_active(&was_active);
    QX_POSN_set_active(1);
    int rc = QX_POSN_solve(parent, &status);
    QX_POSN_set_active(was_active);
    if (rc != 0) return rc;
    // Example: no constraints gives 2 even if the solve ran; a not-solved result gives 1; anything
    // else 0.
    if (solve_status != nullptr)
        *solve_status = mc->num_constraints == 0 ? 2 : status == QX_POSN_NOT_SOLVED ? 1 : 0;
    return 0;
}

// While a part is read, a file id names one of its objects: kept as that object's handle, which
// stays valid after the read.
nlohmann::json resolve_now(const nlohmann::json& ref) {
    // Only a nonzero unsigned file id is resolved: to its object's handle, or to 0 when no object
    // has that id. Every other value, including 0, is kept.
    if (ref.is_number_unsigned() && file_u32(ref) != 0) {
        Tag tag = tag_of_file_id(file_u32(ref));
        return tag != kNullTag ? nlohmann::json(object_handle(tag)) : nlohmann::json(0);
    }
    return ref;
}

// The positioning constraint of one constraint of a condition (the component moves by the
// occurrence of the mated instance that holds the from object).
int make_posn(const QX_ASSEM_mc_constraint_t& c, Tag instance, Tag* made) {
    // The moving component is the occurrence of the instance above the from object's part
    // occurrence.
    Tag moving = mated_occurrence(c.from_part_occ, instance);
    // A from object that is not an occurrence is looked for under its part occurrence; when none
    // is found the object itself is used.
    Tag from = QX_ASSEM_is_occurrence(c.from) ? c.from : QX_ASSEM_find_occurrence(c.from_part_occ, c.from);
    if (from == kNullTag) from = c.from;
    std::string offset = offset_text(c.offset);
    return QX_POSN_create_constraint(c.mate_type, moving, from, c.to_part_occ, c.to,
                                     offset.empty() ? nullptr : offset.c_str(), made);
}

// Conditions are kept with the assembly part that holds the mated instance.
void save_conditions(Tag part, nlohmann::json& out) {
    // Only conditions of instances whose parent is this part are written here; others go with
    // their own assembly.
    nlohmann::json items = nlohmann::json::array();
    for (auto& [instance, rec] : mating().by_instance) {
        if (alive_object(rec.tag) == nullptr || alive_object(instance) == nullptr ||
            QX_ASSEM_ask_parent_of_instance(instance) != part)
            continue;
        nlohmann::json constraints = nlohmann::json::array();
        for (const QX_ASSEM_mc_constraint_t& c : rec.constraints)
            constraints.push_back(
                {{"mate", c.mate_type},
                 {"from_type", c.from_type},
                 {"to_type", c.to_type},
                 {"from", object_ref(c.from)},
                 {"from_occ", c.from_part_occ != kNullTag ? object_ref(c.from_part_occ) : nlohmann::json(0)},
                 {"to", object_ref(c.to)},
                 {"to_occ", c.to_part_occ != kNullTag ? object_ref(c.to_part_occ) : nlohmann::json(0)},
                 {"offset", c.offset != kNullTag ? object_ref(c.offset) : nlohmann::json(0)},
                 {"name", std::string(c.name)}});
        // Null occurrences and offsets are written as 0, which loading reads as "none" and not as
        // a missing object.
        items.push_back({{"condition", file_id_of(rec.tag)},
                         {"instance", object_ref(instance)},
                         {"constraints", constraints}});
    }
    // Conditions read but not made again (their components not loaded) are written back as read.
    for (const PendingMc& p : mating().pending) {
        // A pending condition is written back only if its object is alive, lives in this part and
        // has a file id.
        const ObjectHeader* h = alive_object(p.mc);
        if (h == nullptr || h->part != part || file_id_of(p.mc) == 0) continue;
        nlohmann::json item = nlohmann::json::parse(p.data, nullptr, false);
        if (!item.is_object()) continue;
        item["condition"] = file_id_of(p.mc);
        // An object of this part by its file id again, as it was written.
        auto own = [&](nlohmann::json& ref) {
            if (!ref.is_string()) return;
            const Tag t = object_of_handle(ref.get<std::string>());
            if (t != kNullTag && find_object(t)->part == part && file_id_of(t) != 0) ref = file_id_of(t);
        };
        if (item.contains("instance")) own(item["instance"]);
        if (item.contains("constraints") && item["constraints"].is_array())
            for (nlohmann::json& c : item["constraints"])
                for (const char* key : {"from", "from_occ", "to", "to_occ", "offset"})
                    if (c.is_object() && c.contains(key)) own(c[key]);
        items.push_back(std::move(item));
    }
    // When there is nothing to write, out is left as it was.
    if (!items.empty()) out = items;
}

int load_conditions(Tag, const nlohmann::json& in) {
    // A part with no such section loads nothing.
    if (in.is_null()) return 0;
    if (!in.is_array()) return QX_ERR_bad_part_file;
    for (const nlohmann::json& item : in) {
        // Every item needs an instance and constraints; any item without them fails the load.
        if (!item.is_object() || !item.contains("instance") || !item.contains("constraints"))
            return QX_ERR_bad_part_file;
        // The condition's own object is looked up by file id, or left null when the id is missing
        // or not an unsigned number.
        Tag mc = item.contains("condition") && item["condition"].is_number_unsigned()
                     ? tag_of_file_id(file_u32(item["condition"]))
                     : kNullTag;
        // References are kept as read: the objects of other parts are looked up by handle later.
        nlohmann::json kept = item;
        kept["instance"] = resolve_now(item["instance"]);
        for (nlohmann::json& c : kept["constraints"])
            for (const char* key : {"from", "from_occ", "to", "to_occ", "offset"})
                if (c.contains(key)) c[key] = resolve_now(c[key]);
        // Kept as JSON text and made into a condition later, when find_mc or a caller resolves
        // pending conditions.
        mating().pending.push_back({mc, kept.dump()});
    }
    return 0;
}

// Registered at static start-up so every part save and load carries its conditions.
const Registrar mating_section([] {
    register_part_file_section({"mating_conditions", 900, &save_conditions, &load_conditions});
});

} // namespace

namespace qx::geom {

void resolve_pending_mating_conditions() {
    MatingStore& store = mating();
    if (store.pending.empty()) return;
    std::vector<PendingMc> waiting;
    std::vector<PendingMc> pending;
    // The store's list is emptied while this runs; those still waiting go back at the end, after
    // anything added meanwhile.
    pending.swap(store.pending);
    for (PendingMc& p : pending) {
        nlohmann::json item = nlohmann::json::parse(p.data, nullptr, false);
        Tag instance = saved_object_of_ref(item["instance"]);
        // A condition is made only when its instance and every object it names can be found.
        bool complete = instance != kNullTag && item["constraints"].is_array();
        std::vector<QX_ASSEM_mc_constraint_t> constraints;
        for (const nlohmann::json& c : complete ? item["constraints"] : nlohmann::json::array()) {
            QX_ASSEM_mc_constraint_t k{};
            k.mate_type = c.value("mate", 0);
            k.from_type = c.value("from_type", 0);
            k.to_type = c.value("to_type", 0);
            k.from = saved_object_of_ref(c["from"]);
            k.from_part_occ = saved_object_of_ref(c["from_occ"]);
            k.to = saved_object_of_ref(c["to"]);
            k.to_part_occ = saved_object_of_ref(c["to_occ"]);
            k.offset = saved_object_of_ref(c["offset"]);
            std::string name = c.value("name", "");
            std::snprintf(k.name, sizeof k.name, "%s", name.c_str());
            // A to_occ or offset saved as 0 means none and is not needed; any other saved value
            // must resolve. Example: "to_occ": 0 passes with a null tag, while an unresolved
            // handle keeps the whole condition waiting.
            bool needs_to_occ = !(c["to_occ"].is_number() && c["to_occ"].get<long>() == 0);
            bool needs_offset = !(c["offset"].is_number() && c["offset"].get<long>() == 0);
            if (k.from == kNullTag || k.from_part_occ == kNullTag || k.to == kNullTag ||
                (needs_to_occ && k.to_part_occ == kNullTag) || (needs_offset && k.offset == kNullTag))
                complete = false;
            constraints.push_back(k);
        }
        if (!complete) {
            waiting.push_back(p);
            continue;
        }
        McRec rec;
        // The object read from the file is reused when it is alive; otherwise a new one is made in
        // the instance's parent part.
        rec.tag = p.mc != kNullTag && alive_object(p.mc) != nullptr
                      ? p.mc
                      : new_object(kMatingConditionType, 0, QX_ASSEM_ask_parent_of_instance(instance)).tag;
        rec.constraints = constraints;
        for (const QX_ASSEM_mc_constraint_t& c : constraints) {
            Tag made = kNullTag;
            // A constraint whose positioning constraint cannot be made is still kept in the
            // condition, but owns no made constraint.
            if (make_posn(c, instance, &made) == 0) rec.made.push_back(made);
        }
        // Any record the instance already had is replaced.
        store.by_instance[instance] = rec;
    }
    store.pending.insert(store.pending.end(), waiting.begin(), waiting.end());
}

std::set<Tag> mating_condition_constraints() {
    return condition_constraints();
}

} // namespace qx::geom

extern "C" {

int QX_ASSEM_init_mc(QX_ASSEM_mating_condition_t* mc) try {
    QX_CHECK_FAIL("QX_ASSEM_init_mc");
    if (mc == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    // Zeroing gives no mated object, no tag and no constraints.
    std::memset(mc, 0, sizeof *mc);
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_ASSEM_ask_mc_data_of_instance(tag_t instance, QX_ASSEM_mating_condition_t* mc, int* found) try {
    QX_CHECK_FAIL("QX_ASSEM_ask_mc_data_of_instance");
    if (mc == nullptr || found == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    // Outputs are cleared first, so a failed or empty lookup never leaves the caller's old data.
    std::memset(mc, 0, sizeof *mc);
    *found = 0;
    // Either an instance or a part occurrence of one may be given.
    Tag inst = instance_of(instance);
    if (!is_instance(inst)) return QX_POSN_ERR_INVALID_OCC;
    mc->mated_object = inst;
    McRec* rec = find_mc(inst);
    if (rec == nullptr) return 0;
    *found = 1;
    mc->tag = rec->tag;
    // At most QX_ASSEM_MAX_CONSTRAINTS are copied, so the fixed array in mc is never overrun.
    mc->num_constraints =
        static_cast<int>(std::min<std::size_t>(rec->constraints.size(), QX_ASSEM_MAX_CONSTRAINTS));
    std::copy(rec->constraints.begin(), rec->constraints.begin() + mc->num_constraints, mc->constraints);
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_ASSEM_check_mc_structure(const QX_ASSEM_mating_condition_t* mc, int* structure_state) try {
    QX_CHECK_FAIL("QX_ASSEM_check_mc_structure");
    if (mc == nullptr || structure_state == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    // The count is checked before any constraint is read.
    if (mc->num_constraints < 0 || mc->num_constraints > QX_ASSEM_MAX_CONSTRAINTS)
        return QX_MODL_ERR_BAD_ARGUMENT;
    *structure_state = structure_of(*mc);
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_ASSEM_solve_mc(QX_ASSEM_mating_condition_t* mc, int* solve_status) try {
    QX_CHECK_FAIL("QX_ASSEM_solve_mc");
    if (mc == nullptr || solve_status == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    if (mc->num_constraints < 0 || mc->num_constraints > QX_ASSEM_MAX_CONSTRAINTS)
        return QX_MODL_ERR_BAD_ARGUMENT;
    *solve_status = 1;
    return store_and_solve(mc, solve_status);
} catch (...) {
    return kernel_failure(__func__);
}

int QX_ASSEM_apply_mc_data(QX_ASSEM_mating_condition_t* mc) try {
    QX_CHECK_FAIL("QX_ASSEM_apply_mc_data");
    if (mc == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    if (mc->num_constraints < 0 || mc->num_constraints > QX_ASSEM_MAX_CONSTRAINTS)
        return QX_MODL_ERR_BAD_ARGUMENT;
    // Same as solving, but the solve status is not reported.
    return store_and_solve(mc, nullptr);
} catch (...) {
    return kernel_failure(__func__);
}

int QX_ASSEM_delete_mc_of_instance(tag_t instance, int* existed) try {
    QX_CHECK_FAIL("QX_ASSEM_delete_mc_of_instance");
    if (existed == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    *existed = 0;
    Tag inst = instance_of(instance);
    // find_mc resolves pending conditions first, so one only read from a file can be deleted too.
    McRec* rec = find_mc(inst);
    if (rec == nullptr) return 0;
    // Its positioning constraints go first, then the condition object, then the record.
    drop_made(*rec);
    delete_object(rec->tag);
    mating().by_instance.erase(inst);
    *existed = 1;
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_POSN_ask_direct_constraints(tag_t occurrence, int* n, tag_t** constraints) try {
    QX_CHECK_FAIL("QX_POSN_ask_direct_constraints");
    if (n == nullptr || constraints == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    int count = 0;
    tag_t* all = nullptr;
    if (int rc = QX_POSN_ask_occ_constraints(occurrence, &count, &all)) return rc;
    // Constraints owned by mating conditions are left out; of the rest, only those where this
    // occurrence is the one that moves are kept.
    std::set<Tag> owned = condition_constraints();
    std::vector<Tag> list;
    for (int i = 0; i < count; ++i) {
        if (owned.count(all[i])) continue;
        tag_t moving = kNullTag;
        // A constraint that cannot be read fails the call: a list with one left out would pass
        // for the whole.
        if (int rc = QX_POSN_ask_constraint(all[i], nullptr, &moving, nullptr, nullptr, nullptr, nullptr)) {
            QX_free(all);
            return rc;
        }
        if (moving == occurrence) list.push_back(all[i]);
    }
    QX_free(all);
    return out_tags(list, n, constraints);
} catch (...) {
    return kernel_failure(__func__);
}

int QX_POSN_delete_direct_constraints(tag_t occurrence, int* n_deleted) try {
    QX_CHECK_FAIL("QX_POSN_delete_direct_constraints");
    if (n_deleted == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    *n_deleted = 0;
    int n = 0;
    tag_t* list = nullptr;
    if (int rc = QX_POSN_ask_direct_constraints(occurrence, &n, &list)) return rc;
    // Only successful deletes are counted; a failure is skipped and the rest are still tried.
    for (int i = 0; i < n; ++i)
        if (QX_POSN_delete_constraint(list[i]) == 0) ++*n_deleted;
    QX_free(list);
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int TOOLING_REUSE_create_mating_constraint(tag_t context, tag_t from, tag_t to, const double point1[3],
                                           const double point2[3], int type, int alignment,
                                           tag_t* constraint) try {
    QX_CHECK_FAIL("TOOLING_REUSE_create_mating_constraint");
    (void)point1;
    (void)point2;
    if (constraint == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    *constraint = kNullTag;
    int posn_type = 0;
    // Only three pairs are accepted: type 1 with alignment 2 mates, type 1 with alignment 1
    // aligns, type 4 with alignment 0 keeps a distance; any other pair gives QX_POSN_ERR_BAD_TYPE.
    if (type == 1 && alignment == 2)
        posn_type = QX_POSN_MATE;
    else if (type == 1 && alignment == 1)
        posn_type = QX_POSN_ALIGN;
    else if (type == 4 && alignment == 0)
        posn_type = QX_POSN_DISTANCE;
    else
        return QX_POSN_ERR_BAD_TYPE;
    if (!QX_ASSEM_is_occurrence(from)) return QX_POSN_ERR_INVALID_ENTITY;
    // The moving component is the one of the context's part that holds the from object.
    tag_t assembly =
        context != kNullTag ? QX_ASSEM_ask_prototype_of_occ(context) : QX_PART_ask_display_part();
    tag_t moving = QX_ASSEM_ask_part_occurrence(from);
    // Example: from lies in a bolt inside a subassembly of the assembly. The walk starts at the
    // bolt's occurrence, whose instance's parent is the subassembly, and steps up to the
    // subassembly's occurrence, whose instance's parent is the assembly: that one moves.
    while (moving != kNullTag &&
           QX_ASSEM_ask_parent_of_instance(QX_ASSEM_ask_inst_of_part_occ(moving)) != assembly)
        moving = QX_ASSEM_ask_parent_component(moving);
    if (moving == kNullTag) return QX_POSN_ERR_NO_COMPONENT;
    // A to that is not an occurrence has no fixed component.
    tag_t fixed = QX_ASSEM_is_occurrence(to) ? QX_ASSEM_ask_part_occurrence(to) : kNullTag;
    tag_t made = kNullTag;
    if (int rc = QX_POSN_create_constraint(posn_type, moving, from, fixed, to, nullptr, &made)) return rc;
    tag_t inst = QX_ASSEM_ask_inst_of_part_occ(moving);
    int status = 0;
    // The solve's result is not checked; the new constraint is returned either way.
    QX_POSN_solve(QX_ASSEM_ask_parent_of_instance(inst), &status);
    *constraint = made;
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

} // extern "C"
