// Removing pockets: the linked copies of tool bodies and the subtracts that use them, for a tool
// component (the pocket command and the standard-part dialog's Remove), for the targets of the
// pocket command, and for one tool body.
#include "ortzcomint/pockets.h"
#include "placement/pockets_internal.h"

#include "ortzshare/pocket.h"
#include "pocket_common.h"
#include "qx/concept.h"
#include "qx/layers.h"
#include "qx/tooling.h"
#include "qx/undo.h"

#include <cstdio>
#include <set>

namespace {

using namespace ortz::pocket;

// A copy of the cavity or core block in the parting part stays whatever is removed.
bool protected_block(tag_t copy_body, tag_t copy_part) {
    char name[QX_NAME_BUFSIZE] = "";
    QX_OBJ_ask_name(copy_body, name);
    bool block = std::strcmp(name, "ZB_CAVITY_BLOCK") == 0 || std::strcmp(name, "ZB_CORE_BLOCK") == 0;
    return block && zb_ask_attr(copy_part, "ZB_SHRINKAGE") == 0;
}

// Deletes the copies with the subtracts using them; a subtract that also cuts copies of other
// tools is made again with those. All or nothing. 0, or -1 when the model was put back.
int delete_copies(const std::set<tag_t>& links) {
    std::set<tag_t> subtracts;
    for (tag_t copy : links) {
        int n_children = 0;
        tag_t* children = nullptr;
        if (QX_MODL_ask_feat_children(copy, &n_children, &children) != 0) {
            QX_free(children);
            return -1;
        }
        for (tag_t child : take_tags(n_children, children)) {
            std::string type = feature_type(child);
            if (type.empty()) return -1;
            if (type == "SUBTRACT") subtracts.insert(child);
        }
    }
    struct Recut {
        tag_t target = NULL_TAG;
        std::vector<tag_t> tools;
    };
    std::vector<Recut> recuts;
    for (tag_t subtract : subtracts) {
        // Its parents: the feature of the target body, and the copies it cuts. What cannot be
        // told leaves every pocket as it is.
        Recut r;
        int n = 0;
        tag_t* parents = nullptr;
        if (QX_MODL_ask_feat_parents(subtract, &n, &parents) != 0) {
            QX_free(parents);
            return -1;
        }
        for (tag_t parent : take_tags(n, parents)) {
            if (links.count(parent)) continue;
            tag_t body = NULL_TAG;
            std::string type = feature_type(parent);
            if (type.empty() || QX_MODL_ask_feat_body(parent, &body) != 0) return -1;
            if (body == NULL_TAG) continue;
            if (type == "LINKED_BODY") {
                // A linked copy whose source is gone (its part closed) cuts nothing.
                LinkInfo l = link_info(parent);
                if (!l.ok) return -1;
                if (l.broken || (l.source != NULL_TAG && alive(l.source))) r.tools.push_back(body);
            } else if (r.target == NULL_TAG) {
                r.target = body;
            }
        }
        if (r.target != NULL_TAG && !r.tools.empty()) recuts.push_back(r);
    }
    int mark = 0;
    bool marked = UNDO_TQ_set_mark(QX_UNDO_invisible, "", &mark) == 0;
    std::vector<tag_t> doomed(links.begin(), links.end());
    doomed.insert(doomed.end(), subtracts.begin(), subtracts.end());
    bool done = QX_MODL_delete_features(static_cast<int>(doomed.size()), doomed.data()) == 0;
    tag_t work = CONTEXT_ask_work_part();
    for (const Recut& r : recuts) {
        if (!done) break;
        tag_t target_part = NULL_TAG, feature = NULL_TAG;
        QX_MODL_ask_owning_part(r.target, &target_part);
        if (target_part != CONTEXT_ask_work_part()) done = ASSY_set_work_part(target_part) == 0;
        // The copies are bodies of their own again once the part is rebuilt.
        if (done) QX_MODL_update();
        done = done && QX_MODL_create_subtract(r.target, static_cast<int>(r.tools.size()), r.tools.data(),
                                               &feature) == 0;
    }
    if (!done && marked) back_to_mark(mark);
    if (marked) drop_mark(mark);
    restore_work_part(work);
    return done ? 0 : -1;
}

// Whether a linked copy cuts a pocket (a subtract uses it).
bool cuts_pocket(tag_t copy) {
    int n = 0;
    tag_t* children = nullptr;
    if (QX_MODL_ask_feat_children(copy, &n, &children) != 0) {
        QX_free(children);
        return false;
    }
    bool cuts = false;
    for (tag_t child : take_tags(n, children))
        cuts = cuts || feature_type(child) == "SUBTRACT";
    return cuts;
}

// The pockets standard parts cut into a target: its part's linked bodies whose source part carries
// ZB_STANDARD_PART 1 or 3, and the pockets whose tool's part file is gone (their source can never
// be read again: nothing tells what part it was, and the pocket can only go).
void standard_part_copies_in(tag_t target, std::set<tag_t>& links) {
    if (!alive(target)) return;
    tag_t body = QX_ASSEM_is_occurrence(target) ? QX_ASSEM_ask_prototype_of_occ(target) : target;
    tag_t part = NULL_TAG;
    if (QX_MODL_ask_owning_part(body, &part) != 0 || part == NULL_TAG) return;
    int n = 0;
    tag_t* features = nullptr;
    if (QX_MODL_ask_features_of_part(part, &n, &features) != 0) {
        QX_free(features);
        return;
    }
    for (tag_t f : take_tags(n, features)) {
        if (feature_name(f).find("LINKED_BODY") == std::string::npos) continue;
        LinkInfo l = link_info(f);
        if (l.ok && l.source == NULL_TAG) {
            char waited[QX_FSPEC_BUFSIZE] = "";
            int there = 0;
            tag_t copy_body = NULL_TAG;
            QX_MODL_ask_feat_body(f, &copy_body);
            if (QX_MODL_ask_link_wait(f, waited, &there) == 0 && there == 2 && cuts_pocket(f) &&
                !protected_block(copy_body, part))
                links.insert(f);
            continue;
        }
        tag_t source_part = NULL_TAG;
        if (!l.ok || l.source == NULL_TAG || QX_MODL_ask_owning_part(l.source, &source_part) != 0) continue;
        char value[QX_NAME_BUFSIZE] = "";
        int found = 0;
        if (QX_ATTR_ask_string(source_part, "ZB_STANDARD_PART", value, &found) != 0 || !found) {
            int v = 0;
            if (!int_attr(source_part, "ZB_STANDARD_PART", &v)) continue;
            std::snprintf(value, sizeof value, "%d", v);
        }
        if (std::strcmp(value, "1") != 0 && std::strcmp(value, "3") != 0) continue;
        tag_t copy_body = NULL_TAG;
        QX_MODL_ask_feat_body(f, &copy_body);
        if (protected_block(copy_body, part)) continue;
        links.insert(f);
    }
}

} // namespace

int ortz_pocket_remove_tool_pockets(tag_t tool_occurrence, int n_target_occurrences,
                                    const tag_t* target_occurrences) {
    tag_t part = QX_ASSEM_ask_prototype_of_occ(tool_occurrence);
    if (part == NULL_TAG) return 1;
    int new_style = 0;
    TOOLING_is_new_style_template(&new_style);
    int workpiece = 0;
    if (new_style && ((int_attr(part, "ZB_WORKPIECE", &workpiece) && workpiece == 1) ||
                      (int_attr(tool_occurrence, "ZB_WORKPIECE", &workpiece) && workpiece == 1)))
        return 1;
    std::vector<tag_t> target_parts;
    for (int i = 0; i < n_target_occurrences && target_occurrences != nullptr; ++i) {
        tag_t t = target_occurrences[i];
        tag_t p = QX_ASSEM_is_part_occurrence(t) ? QX_ASSEM_ask_prototype_of_occ(t) : NULL_TAG;
        if (p == NULL_TAG && alive(t))
            QX_MODL_ask_owning_part(QX_ASSEM_is_occurrence(t) ? QX_ASSEM_ask_prototype_of_occ(t) : t, &p);
        if (p != NULL_TAG) target_parts.push_back(p);
    }
    std::vector<tag_t> occurrences = subtree_breadth_first(tool_occurrence);
    std::set<tag_t> links;
    for (tag_t occ : occurrences) {
        int n = 0;
        tag_t* bodies = nullptr;
        QX_MODL_ask_bodies_of_part(QX_ASSEM_ask_prototype_of_occ(occ), &n, &bodies);
        for (tag_t body : take_tags(n, bodies)) {
            if (!is_solid_body(body)) continue;
            for (tag_t copy : copies_of_body(body, target_parts)) {
                tag_t copy_body = NULL_TAG, copy_part = NULL_TAG;
                QX_MODL_ask_feat_body(copy, &copy_body);
                QX_MODL_ask_owning_part(copy, &copy_part);
                if (protected_block(copy_body, copy_part)) continue;
                if (copy_part == part || QX_ASSEM_is_descendant(copy_part, part)) continue;
                if (!target_parts.empty() &&
                    std::find(target_parts.begin(), target_parts.end(), copy_part) == target_parts.end())
                    continue;
                if (!zb_ask_target_occ(copy, occ)) continue;
                links.insert(copy);
            }
        }
    }
    if (links.empty()) return 1;
    return delete_copies(links);
}

extern "C" {

int zb_remove_pocket(int mode) {
    std::vector<tag_t> tools = list_tags(ZB_POCKET_ask_tool_list());
    std::vector<tag_t> targets = list_tags(ZB_POCKET_ask_target_list());
    if (tools.empty() && targets.empty()) return 0;
    if (tools.empty()) {
        std::set<tag_t> links;
        for (tag_t target : targets)
            standard_part_copies_in(target, links);
        // Nothing found to remove (or the removal put back) is no success.
        if (links.empty()) return -1;
        return delete_copies(links) == 0 ? 0 : -1;
    }
    std::vector<tag_t> target_occs;
    for (tag_t t : targets)
        if (alive(t)) target_occs.push_back(QX_ASSEM_is_occurrence(t) ? QX_ASSEM_ask_part_occurrence(t) : t);
    std::vector<tag_t> instances;
    for (tag_t tool : tools) {
        tag_t instance = QX_ASSEM_ask_inst_of_part_occ(tool);
        if (instance == NULL_TAG ||
            std::find(instances.begin(), instances.end(), instance) != instances.end())
            continue;
        if (instances.size() >= 700) break;
        instances.push_back(instance);
        QX_DISP_set_highlight(tool, 0);
        int mark = 0;
        UNDO_TQ_set_mark(QX_UNDO_visible, "Pocket", &mark);
        ortz_pocket_remove_tool_pockets(tool, static_cast<int>(target_occs.size()), target_occs.data());
        if (mode != 1) continue;
        int sp = 0;
        if (occ_int_attr(tool, "ZB_STANDARD_PART", &sp) && sp != 1) continue;
        tag_t part = QX_ASSEM_ask_prototype_of_occ(tool);
        if (QX_ASSEM_remove_instance(instance) != 0) continue;
        int left = 0;
        tag_t* occs = nullptr;
        QX_ASSEM_ask_occs_of_part(NULL_TAG, part, &left, &occs);
        QX_free(occs);
        if (left == 0) QX_PART_close(part, 1);
    }
    return static_cast<int>(tools.size());
}

int remove_solid_pocket(tag_t tool_body) {
    if (!alive(tool_body)) return 0;
    tag_t source = NULL_TAG, body = tool_body;
    if (QX_ASSEM_is_occurrence(tool_body)) {
        source = QX_ASSEM_ask_part_occurrence(tool_body);
        body = QX_ASSEM_ask_prototype_of_occ(tool_body);
    } else {
        tag_t part = NULL_TAG;
        QX_MODL_ask_owning_part(tool_body, &part);
        source = QX_ASSEM_ask_first_occ_of_part(NULL_TAG, part);
        if (source == NULL_TAG) source = QX_ASSEM_ask_root_part_occ(part);
    }
    if (!is_solid_body(body)) return 0;
    std::set<tag_t> links;
    for (tag_t copy : copies_of_body(body, {})) {
        LinkInfo l = link_info(copy);
        if (!l.ok) continue;
        tag_t copy_body = NULL_TAG, copy_part = NULL_TAG;
        QX_MODL_ask_feat_body(copy, &copy_body);
        QX_MODL_ask_owning_part(copy, &copy_part);
        if (protected_block(copy_body, copy_part)) continue;
        if (source != NULL_TAG && l.context != NULL_TAG && !zb_ask_target_occ(copy, source)) continue;
        links.insert(copy);
    }
    if (links.empty()) return 0;
    return delete_copies(links);
}

} // extern "C"
