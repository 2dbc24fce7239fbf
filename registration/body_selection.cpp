// Picking bodies into named reference sets of their parts, and a part's expressions as sorted
// "name=formula" texts.
#include "wizard.h"

#include "core/part_guard.h"

#include "ortzshare/strlist.h"
#include "qx/assemblies.h"
#include "qx/expressions.h"
#include "qx/layers.h"
#include "qx/memory.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/refsets.h"
#include "qx/ui.h"

#include <algorithm>
#include <map>

namespace {

// Object type that find_refset searches for.
constexpr int kReferenceSetType = 64;

// Selection mask callback: returns 1 when the mask was set and 0 otherwise.
int solid_mask(int selection, void*) {
    QX_UI_mask_t solid{70, 0, 0};
    return QX_UI_set_sel_mask(selection, 3, 1, &solid) == 0 ? 1 : 0;
}

tag_t find_refset(tag_t part, const char* name) {
    // The cycle starts from 0 and the first matching object is returned; callers treat 0 as not
    // found.
    tag_t object = 0;
    QX_OBJ_cycle_by_name_and_type(part, name, kReferenceSetType, &object);
    return object;
}

// Adds bodies of the work part to its reference set of that name, made when missing.
int add_to_refset(const char* name, const std::vector<tag_t>& bodies) {
    tag_t refset = find_refset(CONTEXT_ask_work_part(), name);
    if (refset != 0)
        return QX_ASSEM_add_ref_set_members(refset, static_cast<int>(bodies.size()), bodies.data());
    // A new set is made with a zero origin and a null matrix argument.
    const double origin[3] = {0, 0, 0};
    return QX_ASSEM_create_ref_set(name, origin, nullptr, bodies.data(), static_cast<int>(bodies.size()),
                                   &refset);
}

// The part that owns an object: of an occurrence the prototype of its part occurrence.
tag_t owning_part(tag_t object) {
    tag_t part = 0;
    QX_OBJ_ask_owning_part(object, &part);
    return part;
}

} // namespace

extern "C" {

// After OK the objects array belongs to the caller, who frees it with QX_free; highlights are
// cleared only when the dialog call returned 0, but the picks are returned either way.
int zb_select_bodies(int scope, int* count, tag_t** bodies) {
    if (count == nullptr || bodies == nullptr) return -1;
    *count = 0;
    *bodies = nullptr;
    int response = 0, n = 0;
    unsigned int* objects = nullptr;
    int rc = QX_UI_select_with_class_dialog("Select solid body or sheet body.", "Select Objects", scope,
                                            solid_mask, nullptr, &response, &n, &objects);
    // Any response other than OK frees the array and returns -1 with empty outputs.
    if (response != QX_UI_OK) {
        QX_free(objects);
        return -1;
    }
    if (rc == 0)
        for (int i = 0; i < n; ++i)
            QX_DISP_set_highlight(objects[i], 0);
    *count = n;
    *bodies = objects;
    return 0;
}

// Returns the result of the last add, or -1 when no body had an owning part.
int zb_set_reference_set(tag_t* bodies, int count, const char* name) {
    if (bodies == nullptr || count <= 0 || name == nullptr) return -1;
    tag_t work = CONTEXT_ask_work_part();
    // In an assembly each body goes to the set of its own part, which is made the work part in
    // turn; otherwise all bodies go to the work part's set in one call.
    if (QX_ASSEM_ask_root_part_occ(work) != 0) {
        ortz::PartGuard guard{ortz::PartGuard::work, ortz::PartGuard::null_too};
        int rc = -1;
        for (int i = 0; i < count; ++i) {
            tag_t part = 0;
            if (QX_ASSEM_is_occurrence(bodies[i])) {
                // The owning part comes from the occurrence itself, before it becomes a prototype.
                part = QX_ASSEM_ask_prototype_of_occ(QX_ASSEM_ask_part_occurrence(bodies[i]));
                // The caller's array is changed in place: each occurrence is replaced by its
                // prototype.
                bodies[i] = QX_ASSEM_ask_prototype_of_occ(bodies[i]);
            } else {
                part = owning_part(bodies[i]);
            }
            if (part == 0) continue;
            ASSY_set_work_part(part);
            rc = add_to_refset(name, {bodies[i]});
        }
        return rc;
    }
    return add_to_refset(name, std::vector<tag_t>(bodies, bodies + count));
}

int zb_extract_bodies(const char* name) {
    tag_t refset = find_refset(CONTEXT_ask_work_part(), name);
    int n_members = 0;
    tag_t* members = nullptr;
    // Members of an existing set are highlighted during the pick and unhighlighted afterwards,
    // whatever the outcome.
    if (refset != 0) QX_ASSEM_ask_ref_set_members(refset, &n_members, &members);
    for (int i = 0; i < n_members; ++i)
        QX_DISP_set_highlight(members[i], 1);
    int count = 0;
    tag_t* bodies = nullptr;
    int rc = zb_select_bodies(4, &count, &bodies);
    // A cancelled pick returns -1, and an OK with no bodies returns 0 without any change.
    if (rc == 0 && count > 0) rc = zb_set_reference_set(bodies, count, name);
    QX_free(bodies);
    for (int i = 0; i < n_members; ++i)
        QX_DISP_set_highlight(members[i], 0);
    QX_free(members);
    return rc;
}

int zb_create_ref_set(const char* name) {
    tag_t work = CONTEXT_ask_work_part();
    int n = 0;
    tag_t* instances = nullptr;
    QX_ASSEM_ask_instances(work, &n, &instances);
    QX_free(instances);
    // With at most one instance the work part's own set is filled; otherwise each picked body goes
    // to the set of its own part.
    if (n <= 1) {
        zb_extract_bodies(name);
        return 0;
    }
    ortz::PartGuard guard{ortz::PartGuard::work, ortz::PartGuard::null_too};
    int count = 0;
    tag_t* bodies = nullptr;
    if (zb_select_bodies(3, &count, &bodies) == 0 && count > 0) {
        for (int i = 0; i < count; ++i) {
            tag_t body = bodies[i];
            tag_t part = 0;
            if (QX_ASSEM_is_occurrence(body)) {
                part = QX_ASSEM_ask_prototype_of_occ(QX_ASSEM_ask_part_occurrence(body));
                body = QX_ASSEM_ask_prototype_of_occ(body);
            } else {
                part = owning_part(body);
            }
            if (part == 0) continue;
            ASSY_set_work_part(part);
            add_to_refset(name, {body});
        }
    }
    // Always returns 0; the results of the adds are not checked.
    QX_free(bodies);
    return 0;
}

int zb_ask_expressions_of_part(tag_t part, int* count, char*** list) {
    if (count == nullptr || list == nullptr) return -1;
    *count = 0;
    *list = nullptr;
    int n = 0;
    tag_t* exps = nullptr;
    // No expressions and a failed query both give -1 with empty outputs.
    if (QX_EXP_ask_part_expressions(part, &n, &exps) != 0 || n == 0) {
        QX_free(exps);
        return -1;
    }
    char** texts = nullptr;
    for (int i = 0; i < n; ++i) {
        char* text = nullptr;
        // A failed definition frees the list built so far and returns that code with empty
        // outputs.
        if (int rc = QX_EXP_ask_definition(exps[i], &text)) {
            QX_free(exps);
            zb_free_str_list(&texts);
            return rc;
        }
        zb_add_str_list(&texts, text);
        QX_free(text);
    }
    QX_free(exps);
    *count = n;
    *list = texts;
    return 0;
}

// Keeps one text per name, the first in input order, sorted by name: "b=2", "a=1", "b=3" gives
// "a=1", "b=2".
int zb_sort_expressions(int count, char** texts, char*** list) {
    if (list == nullptr) return -1;
    *list = nullptr;
    std::vector<std::pair<std::string, std::string>> split;
    for (int i = 0; i < count; ++i) {
        char* name = nullptr;
        char* rhs = nullptr;
        // Null texts and texts that cannot be dissected are skipped.
        if (texts[i] != nullptr && QX_EXP_dissect_string(texts[i], &name, &rhs) == 0)
            split.emplace_back(name != nullptr ? name : "", rhs != nullptr ? rhs : "");
        QX_free(name);
        QX_free(rhs);
    }
    // stable_sort keeps the input order among equal names, so the duplicate check below keeps the
    // first one.
    std::stable_sort(split.begin(), split.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < split.size(); ++i) {
        if (i > 0 && split[i].first == split[i - 1].first) continue;
        zb_add_str_list(list, (split[i].first + "=" + split[i].second).c_str());
    }
    return 0;
}

} // extern "C"
