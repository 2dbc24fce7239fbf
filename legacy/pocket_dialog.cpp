// The older build's classic pocket dialog "svx_pocket_ui.dlg": three design steps (target bodies,
// tools, pocket) on the pocket lists, tools picked as standard-part components or as bodies, the
// targets and tools shown alone on a temporary layer, the tools' reference set switched, a check
// for standard parts not pocketed yet, and the removal of pockets. Cutting, searching and
// removing are the pocket operations; this file drives them.
#include "core/host_helpers.h"
#include "core/std_names.h"
#include "core/tolerances.h"
#include "legacy/legacy_internal.h"
#include "ortzcomint/legacy.h"
#include "ortzcomint/pockets.h"
#include "ortzshare/assembly.h"
#include "ortzshare/dialog_items.h"
#include "ortzshare/module.h"
#include "ortzshare/pocket.h"
#include "placement/pocket_common.h"
#include "placement/pockets_internal.h"
#include "project_tools/bom_internal.h"
#include "qx/environment.h"
#include "qx/layers.h"
#include "qx/styler.h"
#include "qx/taglist.h"
#include "qx/ui.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace legacy_pocket {

using namespace ortz::pocket;

// Steps 0 and 1 and the pocket check set this type before they refill the selection list. Step 2
// switches to kPickNothing only after it has added the targets and tools to the list.
constexpr int kPickAnything = 32; // selection type while picking
constexpr int kPickNothing = 0;   // selection type of the pocket step
// Object types that pd_isolate_on cycles through, besides points, when it blanks objects on the
// temporary layer.
constexpr int kDatumPlaneType = 196, kDatumAxisType = 197;

// An object moved to the temporary layer, with the layer it came from, so that pd_isolate_off can
// put it back there.
struct MovedObject {
    tag_t object;
    int layer;
};

// Module state of the dialog. The layer states are those of the part whose layers were changed
// (the displayed part), every layer of it.
struct DialogState {
    // -1 while no dialog is up. The constructor callback stores the id, the destructor resets it,
    // and ZB_POCKET_ask_dialog_id reports it.
    int dialog = -1;
    // The default temporary layer. The constructor replaces it with the KQ_Pocket_Temporary_Layer
    // default when that lies in 1..QX_LAYER_MAX.
    int temp_layer = 111;
    // Makes a second pd_isolate_on or pd_isolate_off in a row do nothing, and is what
    // ZB_POCKET_ask_isolated answers.
    bool isolated = false;
    // pd_isolate_off makes this part the work part again before restoring layers, so the states go
    // back to the part they were read from.
    tag_t layers_part = NULL_TAG;
    // Stays 1 when the work layer cannot be asked.
    int saved_work_layer = 1;
    // Each slot is filled with QX_LAYER_SELECTABLE before it is asked, so a layer whose query
    // leaves the value untouched comes back selectable.
    std::vector<int> saved_states;  // layer i + 1
    std::vector<MovedObject> moved; // targets and tools moved to the temporary layer
    std::vector<tag_t> blanked;     // points and datums the isolation blanked
    std::vector<tag_t> unpocketed;  // found by the pocket check
};

// A function-local static, so every callback and exported function shares one state, created on
// first use.
DialogState& pd_state() {
    static DialogState s;
    return s;
}

// A snapshot of the module's target list as a vector. After a find or a free, call it again to see
// the new contents.
std::vector<tag_t> pd_targets() {
    return list_tags(ZB_POCKET_ask_target_list());
}
std::vector<tag_t> pd_tools() {
    return list_tags(ZB_POCKET_ask_tool_list());
}

// Returns -1 when the value cannot be asked. Callers turn -1 into their own default: 0 for
// KEEP_ASSOC, step 0 for DESIGN_STEP.
int pd_ask_int(int dialog, const char* item) {
    QX_STYLER_item_value_type_t v{};
    v.item_id = item;
    v.item_attr = QX_STYLER_VALUE;
    if (QX_STYLER_ask_value(dialog, &v) != 0) return -1;
    int n = v.value.integer;
    QX_STYLER_free_value(&v);
    return n;
}

// A toggle's value, or a choice's entry.
void pd_set_int(int dialog, const char* item, int n, bool choice) {
    QX_STYLER_item_value_type_t v{};
    v.item_id = item;
    v.item_attr = QX_STYLER_VALUE;
    // A choice selects its entry by subitem index as well as by value; a toggle passes index 0.
    v.subitem_index = choice ? n : 0;
    v.value.integer = n;
    QX_STYLER_set_value(dialog, &v);
}

// The subitem defaults to -1; in this file only the navigation-button calls pass 1.
void pd_sensitive(int dialog, const char* item, bool on, int subitem = -1) {
    ORTZSHARE_UI_set_item_sensitive(dialog, item, subitem, on ? 1 : 0);
}

int pd_selection_of(int dialog) {
    int selection = 0;
    ORTZSHARE_ask_dialog_selection_pointer(dialog, &selection);
    return selection;
}

void pd_clear_selection(int dialog) {
    QX_UI_clear_sel_list(pd_selection_of(dialog), 1);
}

// Converts the tags to the host's unsigned pick ids. An empty list makes no host call.
void pd_add_to_selection(int dialog, const std::vector<tag_t>& objects) {
    if (objects.empty()) return;
    std::vector<unsigned int> picks(objects.begin(), objects.end());
    QX_UI_add_to_sel_list(pd_selection_of(dialog), static_cast<int>(picks.size()), picks.data(), 1);
}

// 133 bytes hold a 132-character status line plus the terminator; the count is narrowed to int for
// "%d".
void pd_count_status(const char* format, std::size_t n) {
    char text[133];
    std::snprintf(text, sizeof text, format, static_cast<int>(n));
    QX_UI_set_status(text);
}

// True when ZB_POCKET_is_part_method answers 0, in which case tools are standard-part components.
// Any other answer means tools are bodies.
bool pd_tool_parts(int dialog) {
    return ZB_POCKET_is_part_method(dialog) == 0;
}

// Only the type is returned; the subtype is dropped, and 0 stays when the query fails.
int pd_object_type(tag_t object) {
    int type = 0, subtype = 0;
    QX_OBJ_ask_type_and_subtype(object, &type, &subtype);
    return type;
}

// Sets the dialog up for step 0 (targets), step 1 (tools) or any other value (pocket). It refills
// the selection list from the module's lists, so moving between steps shows what was already
// picked.
void pocket_show_step(int dialog, int step) {
    const int selection = pd_selection_of(dialog);
    if (step == 0) {
        QX_UI_set_sel_type(selection, kPickAnything);
        QX_UI_clear_sel_list(selection, 1);
        pd_sensitive(dialog, "SELECTION_TYPE", false);
        pd_sensitive(dialog, "REFERENCE_SET_RADIO", false);
        QX_UI_set_status("");
        std::vector<tag_t> t = pd_targets();
        // The target count appears only when there are targets; an empty step 0 shows a blank
        // status.
        if (!t.empty()) {
            pd_add_to_selection(dialog, t);
            pd_count_status("%d target bodies selected", t.size());
        }
        zb_set_target_selection(dialog);
    } else if (step == 1) {
        QX_UI_set_sel_type(selection, kPickAnything);
        QX_UI_clear_sel_list(selection, 1);
        pd_sensitive(dialog, "SELECTION_TYPE", true);
        pd_sensitive(dialog, "REFERENCE_SET_RADIO", true);
        QX_UI_set_status("");
        std::vector<tag_t> t = pd_tools();
        const bool parts = pd_tool_parts(dialog);
        // Once tools exist, the selection type is locked. REMOVE_POCKET is enabled only when the
        // tools are parts.
        if (!t.empty()) {
            pd_sensitive(dialog, "SELECTION_TYPE", false);
            if (parts) pd_sensitive(dialog, "REMOVE_POCKET", true);
        }
        // Unlike step 0, step 1 shows its count even when it is zero.
        pd_add_to_selection(dialog, t);
        if (parts) {
            pd_count_status("%d tool parts selected", t.size());
            zb_set_std_selection(dialog);
        } else {
            pd_count_status("%d tool bodies selected", t.size());
            zb_set_tool_solid_selection(dialog);
        }
    } else {
        QX_UI_clear_sel_list(selection, 1);
        pd_sensitive(dialog, "SELECTION_TYPE", false);
        pd_sensitive(dialog, "REFERENCE_SET_RADIO", false);
        if (pd_tool_parts(dialog)) {
            std::vector<tag_t> t = pd_targets(), u = pd_tools();
            // With tool parts, a missing side is searched from the other one. For example, three
            // tools and no targets search targets from those three tools. If both sides are empty,
            // nothing is searched.
            if (t.empty() && !u.empty()) ZB_POCKET_find_target_bodies(static_cast<int>(u.size()), u.data());
            if (u.empty() && !t.empty()) ZB_POCKET_find_tool_bodies(static_cast<int>(t.size()), t.data());
            // Both lists are asked again because the searches changed them; t and u still hold the
            // lists from before the search.
            if (!pd_targets().empty() && !pd_tools().empty())
                pd_sensitive(dialog, QX_STYLER_NAV_INDEX, true, 1);
        }
        pd_add_to_selection(dialog, pd_targets());
        pd_add_to_selection(dialog, pd_tools());
        QX_UI_set_prompt("\n");
        QX_UI_set_status("\n");
        // The step takes no picks only after its list has been filled.
        QX_UI_set_sel_type(selection, kPickNothing);
    }
}

// Called after cuts, after removals and when the dialog closes, so the next run starts from empty
// lists.
void pd_free_lists() {
    ZB_POCKET_free_target_tool_list(0);
    ortzcom_pocket_free_occs_array();
}

// Cuts every target with the chosen tools that overlap it, or, with none chosen, with the
// standard parts found for that target alone. The status of the last cut.
int pocket_run_cuts(int dialog) {
    // An unreadable toggle (-1) counts as 0.
    int keep = pd_ask_int(dialog, "KEEP_ASSOC");
    ZB_POCKET_set_assoc(keep < 0 ? 0 : keep);
    // The picks are copied before the loop, which reuses the module's tool list for each
    // per-target search. Inside the loop, pd_tools returns search results, not the user's tools.
    const std::vector<tag_t> chosen_targets = pd_targets(), chosen_tools = pd_tools();
    const bool parts = pd_tool_parts(dialog);
    ZB_POCKET_free_target_tool_list(2);
    int rc = 0;
    for (tag_t target : chosen_targets) {
        std::vector<tag_t> cutting;
        // found is true when no tools were chosen; each target is then searched on its own.
        bool found = chosen_tools.empty();
        if (!found) {
            for (tag_t tool : chosen_tools)
                if (zb_is_intersection(target, tool) == 1) cutting.push_back(tool);
        } else {
            ZB_POCKET_find_tool_bodies(1, &target);
            cutting = pd_tools();
            ZB_POCKET_free_target_tool_list(2);
        }
        // A target with no overlapping or found tool is skipped and leaves rc unchanged. For
        // example, with targets A and B and a tool T1 that overlaps only A, A is cut and B is
        // skipped, so rc is A's status.
        if (cutting.empty()) continue;
        // The standard parts a search finds are components, cut as tool parts.
        if (parts || found)
            rc = zb_std_target_sub(target, static_cast<int>(cutting.size()), cutting.data());
        else
            rc = zb_solid_sub(target, static_cast<int>(cutting.size()), cutting.data());
    }
    // After any run, the selection, the status and both lists are cleared, so a second OK or Apply
    // finds nothing chosen.
    pd_clear_selection(dialog);
    QX_UI_set_status("");
    pd_free_lists();
    return rc;
}

// ---- showing the targets and tools alone ----

void pd_isolate_on() {
    DialogState& s = pd_state();
    // Isolating twice would save the already-hidden layer states and lose the real ones.
    if (s.isolated) return;
    const tag_t work_part = CONTEXT_ask_work_part(), work_occ = QX_ASSEM_ask_work_occurrence();
    const tag_t display = QX_PART_ask_display_part();
    // The displayed part becomes the work part, so the layer calls that follow act on the
    // displayed part.
    if (display != NULL_TAG && work_part != display) ASSY_set_work_part(display);
    s.layers_part = CONTEXT_ask_work_part();
    s.saved_states.assign(QX_LAYER_MAX, QX_LAYER_SELECTABLE);
    for (int layer = 1; layer <= QX_LAYER_MAX; ++layer)
        QX_LAYER_ask_status(layer, &s.saved_states[static_cast<std::size_t>(layer - 1)]);
    s.moved.clear();
    std::vector<tag_t> objects = pd_targets();
    for (tag_t t : pd_tools())
        objects.push_back(t);
    for (tag_t object : objects) {
        QX_OBJ_disp_props_t props{};
        // An object whose display properties cannot be read stays where it is. Only successful
        // moves are recorded, so only those are moved back.
        if (QX_OBJ_ask_display_properties(object, &props) != 0) continue;
        if (QX_OBJ_set_layer(object, s.temp_layer) == 0) s.moved.push_back({object, props.layer});
    }
    s.saved_work_layer = 1;
    QX_LAYER_ask_work_layer(&s.saved_work_layer);
    // The temporary layer becomes the work layer before every other layer is made invisible,
    // leaving only the moved objects in view.
    QX_LAYER_set_status(s.temp_layer, QX_LAYER_WORK);
    for (int layer = 1; layer <= QX_LAYER_MAX; ++layer)
        if (layer != s.temp_layer) QX_LAYER_set_status(layer, QX_LAYER_INVISIBLE);
    // Points and datums on the temporary layer would hide nothing and clutter the view.
    s.blanked.clear();
    for (int type : {QX_point_type, kDatumPlaneType, kDatumAxisType}) {
        tag_t object = NULL_TAG;
        // The cycle starts from NULL_TAG and ends when it fails or returns NULL_TAG again.
        while (QX_OBJ_cycle_objs_in_part(s.layers_part, type, &object) == 0 && object != NULL_TAG) {
            // The part itself can come up in the cycle and is never blanked.
            if (object == s.layers_part) continue;
            QX_OBJ_disp_props_t props{};
            // Only objects on the temporary layer that are not blanked already are blanked and
            // recorded. pd_isolate_off therefore unblanks only these, not objects that were
            // blanked before.
            if (QX_OBJ_ask_display_properties(object, &props) != 0 || props.layer != s.temp_layer ||
                props.blank_status)
                continue;
            if (QX_OBJ_set_blank_status(object, 1) == 0) s.blanked.push_back(object);
        }
    }
    // The work occurrence is restored when it changed; otherwise the work part taken at entry is
    // restored.
    if (work_occ != NULL_TAG && QX_ASSEM_ask_work_occurrence() != work_occ)
        QX_ASSEM_set_work_occurrence(work_occ);
    else
        restore_work_part(work_part);
    s.isolated = true;
}

// Everything pd_isolate_on changed goes back: each object's layer, the work layer, every layer's
// state and the blank state of the points and datums it blanked.
void pd_isolate_off() {
    DialogState& s = pd_state();
    if (!s.isolated) return;
    const tag_t work_part = CONTEXT_ask_work_part(), work_occ = QX_ASSEM_ask_work_occurrence();
    // The work part is switched only when the saved part still exists and is not the work part
    // already.
    const bool switched = alive(s.layers_part) && work_part != s.layers_part;
    if (switched) ASSY_set_work_part(s.layers_part);
    for (const MovedObject& m : s.moved)
        if (alive(m.object)) QX_OBJ_set_layer(m.object, m.layer);
    // The saved work layer becomes work first. The temporary layer then goes invisible unless it
    // was the saved work layer itself.
    QX_LAYER_set_status(s.saved_work_layer, QX_LAYER_WORK);
    if (s.temp_layer != s.saved_work_layer) QX_LAYER_set_status(s.temp_layer, QX_LAYER_INVISIBLE);
    // The loop is bounded by the saved states as well. It skips the saved work layer and any layer
    // saved as WORK, since the work layer was set just above.
    for (int layer = 1; layer <= QX_LAYER_MAX && layer <= static_cast<int>(s.saved_states.size()); ++layer) {
        const int status = s.saved_states[static_cast<std::size_t>(layer - 1)];
        if (layer != s.saved_work_layer && status != QX_LAYER_WORK) QX_LAYER_set_status(layer, status);
    }
    for (tag_t object : s.blanked)
        if (alive(object)) QX_OBJ_set_blank_status(object, 0);
    // The work context is touched again only when this function switched it.
    if (switched) {
        if (work_occ != NULL_TAG)
            QX_ASSEM_set_work_occurrence(work_occ);
        else
            restore_work_part(work_part);
    }
    // Clearing the lists and the flag lets the next pd_isolate_on save fresh states.
    s.moved.clear();
    s.blanked.clear();
    s.saved_states.clear();
    s.isolated = false;
}

// Shows the targets and tools alone (on) or everything as it was (off).
void pocket_isolate(bool on) {
    if (on)
        pd_isolate_on();
    else
        pd_isolate_off();
}

// ---- the pocket check ----

struct Collect {
    // Filled by the zb_assem_recursive callbacks below, which receive it through their void*
    // argument.
    std::vector<tag_t> parts;
};

// Collects an occurrence whose ZB_STANDARD_PART is 0, or is 1 with ZB_STANDARD_PART_ROOT also 1.
// An occurrence with sp 1 and root 0 or missing, or with no attribute at all, is skipped. The
// callback always returns 0.
int pd_collect_standard_part(tag_t occurrence, void* data) {
    int sp = -1, root = 0;
    if (!occ_int_attr(occurrence, "ZB_STANDARD_PART", &sp)) return 0;
    if (sp == 0 || (sp == 1 && occ_int_attr(occurrence, "ZB_STANDARD_PART_ROOT", &root) && root == 1))
        static_cast<Collect*>(data)->parts.push_back(occurrence);
    return 0;
}

int pd_collect_occurrence(tag_t occurrence, void* data) {
    static_cast<Collect*>(data)->parts.push_back(occurrence);
    return 0;
}

// Gives NULL_TAG when there is no prototype or no owning part.
tag_t pd_part_of(tag_t object) {
    tag_t prototype = QX_ASSEM_is_occurrence(object) ? QX_ASSEM_ask_prototype_of_occ(object) : object;
    tag_t part = NULL_TAG;
    if (prototype != NULL_TAG) QX_MODL_ask_owning_part(prototype, &part);
    return part;
}

// Targets the standard part meets, its own bodies aside (a part cannot pocket itself): their
// boxes overlap, and its pocket bodies share material with them or have cut them already (a
// target whose box only is reached takes no pocket of it). The target list is left empty.
int pd_overlapping_targets(tag_t part, const std::vector<tag_t>& subtree) {
    // The prototypes of every occurrence in the standard part's own subtree; a target owned by one
    // of them is not counted.
    std::vector<tag_t> own;
    for (tag_t occurrence : subtree)
        own.push_back(QX_ASSEM_ask_prototype_of_occ(occurrence));
    // The target list is freed before the search, so it starts empty, and freed again afterwards.
    ZB_POCKET_free_target_tool_list(1);
    ZB_POCKET_find_target_bodies(1, &part);
    int n = 0;
    // For example, three targets found with one of them owned by the part's own subtree leave at
    // most two. Of those, only the ones whose boxes overlap and that the tool meets are counted.
    for (tag_t target : pd_targets())
        if (std::find(own.begin(), own.end(), pd_part_of(target)) == own.end() &&
            zb_is_intersection(target, part) == 1 && ortz_pocket_tool_meets(part, target))
            ++n;
    ZB_POCKET_free_target_tool_list(1);
    return n;
}

// Subtracts (booleans) using one of the copies.
int pd_cuts_using(const std::vector<tag_t>& copies) {
    // Counts the META and SUBTRACT feature children of all copies together. pd_is_pocketed
    // compares that count with the number of targets.
    int n = 0;
    for (tag_t copy : copies) {
        int count = 0;
        tag_t* children = nullptr;
        QX_MODL_ask_feat_children(copy, &count, &children);
        for (tag_t child : take_tags(count, children)) {
            const std::string type = feature_type(child);
            if (type == "META" || type == "SUBTRACT") ++n;
        }
    }
    return n;
}

// The occurrence of a copy's part that the displayed assembly holds, when it holds one only: where
// the copy was placed for (none when that cannot be told).
tag_t pd_copy_context(tag_t copy) {
    // Gives NULL_TAG when the copy's part is unknown, there is no displayed part, or the copy lies
    // in the displayed part itself.
    tag_t part = NULL_TAG, display = QX_PART_ask_display_part();
    if (QX_MODL_ask_owning_part(copy, &part) != 0 || part == NULL_TAG || display == NULL_TAG ||
        part == display)
        return NULL_TAG;
    int n = 0;
    tag_t* occurrences = nullptr;
    // A failed query frees whatever array came back and gives no context.
    if (QX_ASSEM_ask_occs_of_part(display, part, &n, &occurrences) != 0) {
        QX_free(occurrences);
        return NULL_TAG;
    }
    std::vector<tag_t> found = take_tags(n, occurrences);
    // Two or more occurrences of the part leave the context ambiguous, so none is given.
    return found.size() == 1 ? found.front() : NULL_TAG;
}

// Every target the standard part overlaps holds its pockets, and each pocket still fits its tool:
// a pocket cut before the tool moved, changed its shape (cut loose) or its die clearances leaves
// the part to be pocketed again, as the cut then takes the old pocket away and cuts it anew.
bool pd_is_pocketed(tag_t part) {
    // The subtree includes the standard part's own occurrence, so a part without children is still
    // checked.
    Collect subtree;
    zb_assem_recursive(part, pd_collect_occurrence, &subtree);
    // -1 means the target count is not known yet. It is computed once, at the first occurrence
    // that has bodies, because computing it runs a target search.
    int overlaps = -1;
    for (tag_t occurrence : subtree.parts) {
        int n = 0;
        tag_t* members = nullptr;
        // Only the bodies of the occurrence's "FALSE" reference set are examined; occurrences
        // whose set cannot be read are passed over.
        if (ORTZSHARE_ask_objects_in_refset(occurrence, "FALSE", &n, &members) != 0) {
            QX_free(members);
            continue;
        }
        std::vector<tag_t> bodies;
        for (tag_t m : take_tags(n, members))
            if (pd_object_type(m) == QX_MODL_BODY_TYPE) bodies.push_back(m);
        if (bodies.empty()) continue;
        std::vector<tag_t> copies;
        for (tag_t body : bodies)
            for (tag_t copy : copies_of_body(body, {}))
                if (zb_ask_target_occ(copy, occurrence)) {
                    // A single copy whose pocket no longer fits its tool marks the whole part
                    // unpocketed, and the remaining occurrences are not looked at.
                    if (!ortz_pocket_stale_reason(copy, body, occurrence, pd_copy_context(copy)).empty())
                        return false;
                    copies.push_back(copy);
                }
        if (overlaps < 0) overlaps = pd_overlapping_targets(part, subtree.parts);
        // A part that meets no target has no pocket to be cut: nothing is left to do for it.
        if (overlaps == 0) return true;
        // With two overlapped targets, copies carrying one subtract are not enough, and the search
        // moves to the next occurrence; two or more make the part pocketed.
        if (pd_cuts_using(copies) >= overlaps) return true;
    }
    // Also reached when no occurrence holds bodies in its reference set.
    return false;
}

// A standard part whose pockets are linked to it but do not show its present shape yet: edited
// after they were cut, they follow it only when their parts are next opened.
bool pd_pockets_wait_for_open(tag_t part) {
    // The subtree is walked and read the same way as in pd_is_pocketed.
    Collect subtree;
    zb_assem_recursive(part, pd_collect_occurrence, &subtree);
    for (tag_t occurrence : subtree.parts) {
        int n = 0;
        tag_t* members = nullptr;
        if (ORTZSHARE_ask_objects_in_refset(occurrence, "FALSE", &n, &members) != 0) {
            QX_free(members);
            continue;
        }
        for (tag_t m : take_tags(n, members)) {
            if (pd_object_type(m) != QX_MODL_BODY_TYPE) continue;
            // The volume is taken on the prototype body, and the prototype also gives the tool's
            // part for the unit factor.
            tag_t body = QX_ASSEM_is_occurrence(m) ? QX_ASSEM_ask_prototype_of_occ(m) : m;
            double now = 0;
            // Bodies whose volume cannot be measured are passed over.
            if (QX_MODL_ask_body_volume(body, &now) != 0) continue;
            tag_t tool_part = NULL_TAG;
            QX_MODL_ask_owning_part(body, &tool_part);
            for (tag_t copy : copies_of_body(body, {})) {
                LinkInfo l = link_info(copy);
                tag_t copy_body = NULL_TAG, copy_part = NULL_TAG;
                double was = 0;
                // Copies are skipped when their link cannot be read or is broken, when they are
                // placed for another occurrence, or when their body cannot be measured.
                if (!l.ok || l.broken || !zb_ask_target_occ(copy, occurrence) ||
                    QX_MODL_ask_feat_body(copy, &copy_body) != 0 ||
                    QX_MODL_ask_body_volume(copy_body, &was) != 0)
                    continue;
                // The copy measures in its part's units, the tool in its own.
                QX_MODL_ask_owning_part(copy, &copy_part);
                // Volume scales with the cube of the length factor: with k = 2, a tool volume of 3
                // compares as 24.
                const double k = length_factor(tool_part, copy_part);
                const double tool = now * k * k * k;
                // The tolerance is relative to the larger of the two volumes, so it holds for
                // small and large parts alike.
                if (std::fabs(was - tool) >
                    ortz::tol::kVolumeRelative * std::max(std::fabs(was), std::fabs(tool)))
                    return true;
            }
        }
    }
    return false;
}

} // namespace legacy_pocket

using namespace legacy_pocket;
using ortz::bom::SessionGuard;

extern "C" {

int ZB_POCKET_ask_dialog_id(void) {
    return pd_state().dialog;
}

int ZB_POCKET_ask_isolated(void) {
    return pd_state().isolated ? 1 : 0;
}

// *n is set even when parts is null. *parts is left null for an empty list and is otherwise a new
// block from QX_allocate_memory; -1 means the allocation failed. The contents are those of the
// last pocket check.
int ZB_POCKET_ask_unpocketed(int* n, tag_t** parts) {
    const std::vector<tag_t>& found = pd_state().unpocketed;
    if (n != nullptr) *n = static_cast<int>(found.size());
    if (parts != nullptr) {
        *parts = nullptr;
        if (!found.empty()) {
            int error = 0;
            *parts = static_cast<tag_t*>(QX_allocate_memory(sizeof(tag_t) * found.size(), &error));
            if (*parts == nullptr) return -1;
            std::memcpy(*parts, found.data(), sizeof(tag_t) * found.size());
        }
    }
    return 0;
}

// A failed session start returns 1 before the dialog id is stored.
int POCKET_const_cb(int dialog_id, void*, QX_STYLER_item_value_type_p_t) {
    SessionGuard session;
    if (!session.ok()) return 1;
    DialogState& s = pd_state();
    s.dialog = dialog_id;
    pd_sensitive(dialog_id, QX_STYLER_NAV_INDEX, false, 1);
    pd_sensitive(dialog_id, "SELECTION_TYPE", false);
    pd_sensitive(dialog_id, "REMOVE_POCKET", false);
    pd_sensitive(dialog_id, "REFERENCE_SET_RADIO", false);
    int layer = s.temp_layer;
    // A default outside 1..QX_LAYER_MAX keeps the current temporary layer.
    if (QX_DEFAULTS_ask_integer("KQ_Pocket_Temporary_Layer", &layer) == 0 && layer >= 1 &&
        layer <= QX_LAYER_MAX)
        s.temp_layer = layer;
    int keep = 0;
    // If the logical default cannot be read, associativity stays off.
    if (QX_DEFAULTS_ask_logical("KQ_Pocket_AllowNonAssociative", &keep) != 0) keep = 0;
    pd_set_int(dialog_id, "KEEP_ASSOC", keep ? 1 : 0, false);
    pd_set_int(dialog_id, "DESIGN_STEP", 0, true);
    zb_set_target_selection(dialog_id);
    return 0;
}

// A failed session start returns 1 before anything is undone.
int POCKET_destr_cb(int dialog_id, void*, QX_STYLER_item_value_type_p_t) {
    SessionGuard session;
    if (!session.ok()) return 1;
    // Isolation is undone first, while the saved layer state and moved objects are still held.
    pocket_isolate(false);
    pd_state().dialog = -1;
    // Highlights are removed before pd_free_lists, which empties the lists that name the objects.
    for (tag_t t : pd_targets())
        if (alive(t)) QX_DISP_set_highlight(t, 0);
    for (tag_t t : pd_tools())
        if (alive(t)) QX_DISP_set_highlight(t, 0);
    pd_free_lists();
    pd_clear_selection(dialog_id);
    QX_UI_set_status("");
    return 0;
}

// With both lists filled, OK cuts and returns 1. Otherwise it advances the step 0 to 1 and 1 to 2,
// while step 2 or an unreadable step goes back to 0, and it returns 0.
int POCKET_ok_cb(int dialog_id, void*, QX_STYLER_item_value_type_p_t) {
    SessionGuard session;
    if (!session.ok()) return 1;
    if (!pd_targets().empty() && !pd_tools().empty()) {
        pocket_run_cuts(dialog_id);
        return 1;
    }
    int step = pd_ask_int(dialog_id, "DESIGN_STEP");
    step = step < 0 || step >= 2 ? 0 : step + 1;
    pd_set_int(dialog_id, "DESIGN_STEP", step, true);
    pocket_show_step(dialog_id, step);
    return 0;
}

// Apply cuts even with empty lists; pocket_run_cuts then cuts nothing. It leaves the navigation
// button and REMOVE_POCKET disabled and the selection type open.
int POCKET_apply_cb(int dialog_id, void*, QX_STYLER_item_value_type_p_t) {
    SessionGuard session;
    if (!session.ok()) return 1;
    pocket_run_cuts(dialog_id);
    pd_sensitive(dialog_id, QX_STYLER_NAV_INDEX, false, 1);
    pd_sensitive(dialog_id, "REMOVE_POCKET", false);
    pd_sensitive(dialog_id, "SELECTION_TYPE", true);
    return 0;
}

// The guard is opened, but 1 is returned whether or not the session started.
int POCKET_cancel_cb(int, void*, QX_STYLER_item_value_type_p_t) {
    SessionGuard session;
    return 1;
}

int POCKET_design_step_cb(int dialog_id, void*, QX_STYLER_item_value_type_p_t) {
    SessionGuard session;
    if (!session.ok()) return 1;
    // An unreadable step (-1) shows step 0.
    const int step = pd_ask_int(dialog_id, "DESIGN_STEP");
    pocket_show_step(dialog_id, step < 0 ? 0 : step);
    return 0;
}

int POCKET_selection_type_cb(int dialog_id, void*, QX_STYLER_item_value_type_p_t) {
    SessionGuard session;
    if (!session.ok()) return 1;
    QX_UI_set_status("\n");
    // Value 1 picks tool bodies; 0, or a value that cannot be read, picks standard parts.
    if (pd_ask_int(dialog_id, "SELECTION_TYPE") == 1)
        zb_set_tool_solid_selection(dialog_id);
    else
        zb_set_std_selection(dialog_id);
    return 0;
}

int POCKET_refset_radio_cb(int dialog_id, void*, QX_STYLER_item_value_type_p_t) {
    SessionGuard session;
    if (!session.ok()) return 1;
    const int choice = pd_ask_int(dialog_id, "REFERENCE_SET_RADIO");
    // 0 asks for "FALSE", 1 for "TRUE" and any other value for an empty name.
    const char* wanted = choice == 0 ? "FALSE" : choice == 1 ? "TRUE" : "";
    for (tag_t tool : pd_tools()) {
        // Only live part occurrences are switched, and only when their current reference set
        // differs, so repeated clicks cost nothing.
        if (!alive(tool) || !QX_ASSEM_is_part_occurrence(tool)) continue;
        char shown[QX_NAME_BUFSIZE] = "";
        if (ORTZSHARE_ask_current_refset(tool, shown) != 0) continue;
        if (std::strcmp(shown, wanted) != 0)
            ORTZSHARE_assem_replace_refset(application_code(0), tool, wanted);
    }
    return 0;
}

int POCKET_show_target_tool_cb(int dialog_id, void*, QX_STYLER_item_value_type_p_t) {
    SessionGuard session;
    if (!session.ok()) return 1;
    // The selection is cleared before objects change layer.
    pd_clear_selection(dialog_id);
    pocket_isolate(pd_ask_int(dialog_id, "SHOW_TARGET_TOOL") == 1);
    return 0;
}

int POCKET_remove_pocket_cb(int dialog_id, void*, QX_STYLER_item_value_type_p_t value) {
    SessionGuard session;
    if (!session.ok()) return 1;
    // The pressed entry comes from the callback value; without one, the item's value is asked.
    // Entry 1 only ends isolation, entry 0 removes pockets, and any other entry does nothing.
    int action = value != nullptr ? value->subitem_index : -1;
    if (action < 0) action = pd_ask_int(dialog_id, "REMOVE_POCKET");
    if (action == 1) {
        pocket_isolate(false);
        return 0;
    }
    if (action != 0) return 0;
    const std::vector<tag_t> chosen = pd_tools();
    // With body tools chosen, each tool's pocket is removed. With tool parts, or with no tools
    // chosen, zb_remove_pocket(0) is called instead.
    if (!pd_tool_parts(dialog_id) && !chosen.empty()) {
        for (tag_t tool : chosen)
            remove_solid_pocket(tool);
    } else {
        zb_remove_pocket(0);
    }
    pd_clear_selection(dialog_id);
    pd_free_lists();
    pd_sensitive(dialog_id, "REMOVE_POCKET", false);
    QX_UI_set_status("");
    return 0;
}

int POCKET_check_cb(int dialog_id, void*, QX_STYLER_item_value_type_p_t) {
    SessionGuard session;
    if (!session.ok()) return 1;
    DialogState& s = pd_state();
    const int selection = pd_selection_of(dialog_id);
    QX_UI_set_sel_type(selection, kPickAnything);
    QX_UI_clear_sel_list(selection, 1);
    // The selection type is set to 0, the standard-part type in POCKET_selection_type_cb, because
    // the parts found are components.
    pd_set_int(dialog_id, "SELECTION_TYPE", 0, true);
    Collect standard;
    const tag_t display = QX_PART_ask_display_part();
    const tag_t root = display != NULL_TAG ? QX_ASSEM_ask_root_part_occ(display) : NULL_TAG;
    // Without a displayed part or root occurrence nothing is collected, and the check reports that
    // no part is unpocketed.
    if (root != NULL_TAG) zb_assem_recursive(root, pd_collect_standard_part, &standard);
    // The result is kept for ZB_POCKET_ask_unpocketed until the next check.
    s.unpocketed.clear();
    for (tag_t part : standard.parts)
        if (!pd_is_pocketed(part)) s.unpocketed.push_back(part);
    // 132 characters plus the terminator; used only for the count line.
    char text[133] = "";
    if (s.unpocketed.empty()) {
        // Every part is pocketed; pockets that still show a part's former size are named, with
        // when they follow it.
        std::string waiting;
        // The slower open-pending test runs only when every part is pocketed.
        for (tag_t part : standard.parts)
            if (pd_pockets_wait_for_open(part))
                waiting += (waiting.empty() ? "" : ", ") +
                           ortz::part_simple_stem(
                               QX_ASSEM_is_occurrence(part) ? QX_ASSEM_ask_prototype_of_occ(part) : part);
        if (waiting.empty()) {
            uc1601("No standard part is unpocketed", 1);
        } else {
            std::string line =
                "No standard part is unpocketed, but the pockets of " + waiting +
                " still show their former size: they follow the present size when the parts are "
                "next opened. Remove them and cut them again to see it now.";
            uc1601(line.c_str(), 1);
        }
    } else {
        std::snprintf(text, sizeof text,
                      s.unpocketed.size() == 1 ? "%d component found." : "%d components found.",
                      static_cast<int>(s.unpocketed.size()));
        pd_clear_selection(dialog_id);
        // The tool list is refilled with the unpocketed parts, so step 1 shows them as the chosen
        // tools.
        ZB_POCKET_free_target_tool_list(2);
        qx_list_p_t list = ZB_POCKET_ask_tool_list();
        for (tag_t part : s.unpocketed)
            QX_LIST_put_item(list, part);
        pd_add_to_selection(dialog_id, s.unpocketed);
        pd_set_int(dialog_id, "DESIGN_STEP", 1, true);
        pocket_show_step(dialog_id, 1);
        // The count is set after pocket_show_step, which blanks the status.
        QX_UI_set_status(text);
    }
    pd_sensitive(dialog_id, "REMOVE_POCKET", false);
    return 0;
}

void KQ_POCKET_entry(void) {
    // The sibling's module start-up opens the host session that the entry closes at its end.
    int application = 0;
    QX_APP_ask_application_code(&application);
    // Only application codes 1 to 3 open the dialog. A failed module start returns before the help
    // context is pushed.
    if (application < 1 || application > 3 || ORTZSHARE_module_start(application) != 0) return;
    HELP_push_context(application == ortz::kDieApp ? "SVXKZ_pocket" : "MOLD_pocket");
    const tag_t work_part = CONTEXT_ask_work_part();
    // Without a work part, the help context is popped and the session is closed here, matching the
    // ending after the dialog.
    if (work_part == NULL_TAG) {
        uc1601("No Work Part", 1);
        HELP_pop_context();
        QX_SESSION_close();
        return;
    }
    // Static so the table outlives this call while the dialog is up; the end marker counts among
    // the 12 entries passed below.
    static QX_STYLER_callback_info_t callbacks[] = {
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_CONSTRUCTOR_REASON, 0, POCKET_const_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_DESTRUCTOR_REASON, 0, POCKET_destr_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_OK_REASON, 0, POCKET_ok_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_APPLY_REASON, 0, POCKET_apply_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_CANCEL_REASON, 0, POCKET_cancel_cb},
        {"DESIGN_STEP", QX_STYLER_ACTIVATE_REASON, 1, POCKET_design_step_cb},
        {"SELECTION_TYPE", QX_STYLER_VALUE_CHANGED_REASON, 0, POCKET_selection_type_cb},
        {"REFERENCE_SET_RADIO", QX_STYLER_VALUE_CHANGED_REASON, 0, POCKET_refset_radio_cb},
        {"SHOW_TARGET_TOOL", QX_STYLER_VALUE_CHANGED_REASON, 0, POCKET_show_target_tool_cb},
        {"POCKET_CHECK", QX_STYLER_VALUE_CHANGED_REASON, 0, POCKET_check_cb},
        {"REMOVE_POCKET", QX_STYLER_ACTIVATE_REASON, 0, POCKET_remove_pocket_cb},
        {QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr},
    };
    int response = 0;
    const int rc = QX_STYLER_create_dialog("svx_pocket_ui.dlg", callbacks, 12, nullptr, &response);
    // A failed dialog start is shown as a status message; the cleanup below runs either way.
    if (rc != 0) {
        const std::string message = ortz::fail_text(rc);
        QX_UI_set_status(message.c_str());
    }
    HELP_pop_context();
    // The work part from before the dialog comes back, whatever the callbacks switched.
    restore_work_part(work_part);
    QX_SESSION_close();
}

} // extern "C"
