// The pocket command: its entry and exit, the target, tool and selection lists of the host's
// pocket class, the selection set-ups of its pick steps, the searches of targets by box overlap and
// of tools by box overlap and then by their bodies, and the linked-state test of a tool body
// against a target.
#include "ortzcomint/pockets.h"
#include "placement/pockets_internal.h"

#include "core/host_helpers.h"
#include "core/host_session.h"
#include "core/tolerances.h"
#include "ortzcomint/std_concept_design.h"
#include "ortzshare/assembly.h"
#include "ortzshare/dialog_items.h"
#include "ortzshare/pocket.h"
#include "pocket_common.h"
#include "qx/command_class.h"
#include "qx/styler.h"
#include "qx/taglist.h"
#include "qx/ui.h"
#include "qx/undo.h"

#include <cstdio>

namespace {

using namespace ortz::pocket;

// Shared state of the pocket command: the target, tool and selected lists handed out by the
// ZB_POCKET_ask_* getters, the associativity mode (1 until ZB_POCKET_set_assoc changes it), the
// cached assembly walk with its flag, and the work part recorded at entry so the exit callback can
// put it back.
struct PocketListState {
    qx_list_p_t targets = nullptr;
    qx_list_p_t tools = nullptr;
    qx_list_p_t selected = nullptr;
    int assoc = 1;
    std::vector<tag_t> occurrences;
    bool cached = false;
    tag_t entry_work_part = NULL_TAG;
};

// A function-local static, so every callback and entry point of the command reads and writes the
// same lists; only the free functions empty it.
PocketListState& pocket_state() {
    static PocketListState state;
    return state;
}

// Creates the list on its first ask and keeps it in the state field passed by reference, so
// callers of the getters always receive a created list.
qx_list_p_t ensure_list(qx_list_p_t& list) {
    if (list == nullptr) QX_LIST_create(&list);
    return list;
}

// Adds the tag only when the list lacks it, so a body or tool found through several searches is
// listed once.
void put_once(qx_list_p_t list, tag_t tag) {
    if (!list_has(list, tag)) QX_LIST_put_item(list, tag);
}

// ---- boxes ----

struct BoxWalk {
    // Starts inside out (minimum at 100000, maximum at -100000) so the first grow_box takes the
    // first body's box whole; object_box reads any coordinate still beyond 99999 in size as no
    // body found.
    double box[6] = {100000, 100000, 100000, -100000, -100000, -100000};
    // Replaced by temporary_layer() on each visit; the starting value stands only if no occurrence
    // with a loaded part is visited.
    int temp_layer = 111;
};

// Box layout is minimum x, y, z then maximum x, y, z. Example: into {0,0,0,1,1,1} grown by
// {-1,0.5,0,2,0.5,3} becomes {-1,0,0,2,1,3}.
void grow_box(double into[6], const double box[6]) {
    for (int i = 0; i < 3; ++i) {
        into[i] = std::min(into[i], box[i]);
        into[i + 3] = std::max(into[i + 3], box[i + 3]);
    }
}

// Visitor for zb_assem_recursive: adds the box of each live solid body the occurrence's loaded
// part holds and shows, measured on that body's occurrence in this component when one is found, so
// the box stands in assembly space, else on the part body itself. Always answers 0.
int box_visit(tag_t occurrence, void* data) {
    auto* walk = static_cast<BoxWalk*>(data);
    tag_t part = QX_ASSEM_ask_prototype_of_occ(occurrence);
    if (part == NULL_TAG) return 0; // a component whose part is not loaded adds nothing to the box
    walk->temp_layer = temporary_layer();
    QX_OBJ_disp_props_t props{};
    // A body on a hidden layer still counts when the occurrence itself sits on the temporary
    // layer.
    bool on_temp_layer =
        QX_OBJ_ask_display_properties(occurrence, &props) == 0 && props.layer == walk->temp_layer;
    int n = 0;
    tag_t* bodies = nullptr;
    QX_MODL_ask_bodies_of_part(part, &n, &bodies);
    for (tag_t body : take_tags(n, bodies)) {
        // Occurrence bodies are skipped here; each component's own visit measures its bodies
        // through its part.
        if (!alive(body) || QX_ASSEM_is_occurrence(body) || !is_solid_body(body)) continue;
        BodyDisplay d = body_display(body);
        if (!d.ok || (!layer_shows(d.layer) && !on_temp_layer)) continue;
        tag_t placed = QX_ASSEM_find_occurrence(occurrence, body);
        double box[6];
        if (QX_MODL_ask_bounding_box(placed != NULL_TAG ? placed : body, box) == 0) grow_box(walk->box, box);
    }
    return 0;
}

// Bodies and body occurrences are measured directly; a part occurrence gets the union of the shown
// solid bodies of its whole subtree. False on a null object or a failed kernel ask; for a part
// occurrence the caller's box is written only on success.
bool object_box(tag_t object, double box[6]) {
    if (object == NULL_TAG) return false;
    if (!QX_ASSEM_is_part_occurrence(object)) return QX_MODL_ask_bounding_box(object, box) == 0;
    BoxWalk walk;
    zb_assem_recursive(object, box_visit, &walk);
    for (double v : walk.box)
        if (std::abs(v) > 99999) return false;
    std::copy(walk.box, walk.box + 6, box);
    return true;
}

// True only when the boxes overlap by more than kBoxTouch on each of the three axes, so boxes that
// just touch, or meet by less than the tolerance, count as apart. Example on x: a from 0 to 10 and
// b from 10 to 20 fail, since a's maximum 10 is below b's minimum 10 plus the tolerance.
bool boxes_overlap(const double a[6], const double b[6]) {
    constexpr double kTolerance = ortz::tol::kBoxTouch;
    for (int i = 0; i < 3; ++i) {
        if (!(a[i] <= b[i + 3] - kTolerance && a[i + 3] >= b[i] + kTolerance)) return false;
        if (!(b[i] <= a[i + 3] - kTolerance && b[i + 3] >= a[i] + kTolerance)) return false;
    }
    return true;
}

// ---- occurrence cache ----

int cache_visit(tag_t occurrence, void* data) {
    // Keeps each live occurrence in walk order and always answers 0.
    if (alive(occurrence)) static_cast<std::vector<tag_t>*>(data)->push_back(occurrence);
    return 0;
}

// Walks the displayed part's root occurrence once and reuses the list until
// ortzcom_pocket_free_occs_array clears it. With no displayed part or root the empty list is
// cached too, so the walk is not tried again before that free.
const std::vector<tag_t>& cached_occurrences() {
    PocketListState& s = pocket_state();
    if (!s.cached) {
        s.occurrences.clear();
        tag_t display = QX_PART_ask_display_part();
        tag_t root = display != NULL_TAG ? QX_ASSEM_ask_root_part_occ(display) : NULL_TAG;
        if (root != NULL_TAG) zb_assem_recursive(root, cache_visit, &s.occurrences);
        s.cached = true;
    }
    return s.occurrences;
}

// True when zb_ask_attr answers 0 for an attribute of that title on the occurrence.
bool has_title(tag_t occurrence, const char* title) {
    return zb_ask_attr(occurrence, title) == 0;
}

// The occurrence's own KQ_COMPONENT_NAME wins over its part's; an empty string when neither
// carries one.
std::string component_name(tag_t occurrence) {
    char text[QX_NAME_BUFSIZE] = "";
    int found = 0;
    tag_t part = QX_ASSEM_ask_prototype_of_occ(occurrence);
    if (QX_ATTR_ask_string(occurrence, "KQ_COMPONENT_NAME", text, &found) == 0 && found) return text;
    if (part != NULL_TAG && QX_ATTR_ask_string(part, "KQ_COMPONENT_NAME", text, &found) == 0 && found)
        return text;
    return "";
}

// Framework nodes of the mold and die applications that never take pockets; any other application
// code excludes nothing here.
bool excluded_node(tag_t occurrence, int app) {
    if (app == ortz::kMoldApp) {
        if (has_title(occurrence, "ZB_TOP")) return true;
        std::string name = component_name(occurrence);
        if (name == "MOLDBASE" || name == "MOLDBASE_A" || name == "MOLDBASE_B") return true;
        for (const char* t : {"ZB_OTHER", "ZB_VAR", "ZB_LAYOUT", "ZB_PROD"})
            if (has_title(occurrence, t)) return true;
    } else if (app == ortz::kDieApp) {
        for (const char* t : {"VQ_PROJECT", "VQ_PART", "SVX_VAR", "VQ_BLANK", "SVX_PROCESS", "SVX_NEST",
                              "SVX_DIE", "SVX_SIMU"})
            if (has_title(occurrence, t)) return true;
    }
    return false;
}

// Decides whether an occurrence may hold target bodies. Only the root may lack an instance; a
// component whose instance has no parent, or whose parent carries ZB_PROD, is refused. Its own
// ZB_STANDARD_PART of 0 refuses and 2 accepts; otherwise it is accepted when zb_ask_attr_parent
// answers nonzero for ZB_STANDARD_PART.
bool target_candidate(tag_t occurrence, tag_t root, int app) {
    if (excluded_node(occurrence, app)) return false;
    tag_t instance = QX_ASSEM_ask_inst_of_part_occ(occurrence);
    if (instance == NULL_TAG) {
        if (occurrence != root) return false;
    } else {
        tag_t parent = QX_ASSEM_ask_parent_of_instance(instance);
        if (parent == NULL_TAG || zb_ask_attr(parent, "ZB_PROD") == 0) return false;
    }
    int sp = 0;
    bool own = occ_int_attr(occurrence, "ZB_STANDARD_PART", &sp);
    if (own && sp == 0) return false;
    if (own && sp == 2) return true;
    tag_t above = NULL_TAG;
    if (zb_ask_attr_parent(occurrence, "ZB_STANDARD_PART", &above) != 0) return true;
    // Past here only an own value of 3 can pass: the part holding its instance carries
    // ZB_POCKET_TARGET, or its parent component has ZB_STANDARD_PART 2.
    if (!own || sp != 3) return false;
    tag_t holder = instance != NULL_TAG ? QX_ASSEM_ask_parent_of_instance(instance) : NULL_TAG;
    if (holder != NULL_TAG && zb_ask_attr(holder, "ZB_POCKET_TARGET") == 0) return true;
    int container = 0;
    tag_t parent_occ = QX_ASSEM_ask_parent_component(occurrence);
    return parent_occ != NULL_TAG && occ_int_attr(parent_occ, "ZB_STANDARD_PART", &container) &&
           container == 2;
}

// Bodies of a kept occurrence that a tool may cut: the solid bodies the component shows (its
// reference set's; all of the displayed part's own), never a pocketing body of the part (one of
// its "FALSE" set, as the target pick refuses it).
std::vector<tag_t> target_bodies_of(tag_t occurrence, tag_t root) {
    // Empty when the occurrence has no loaded part or its bodies cannot be asked. The root's
    // bodies are listed as they are and takes_pockets is given no occurrence for them; another
    // component's bodies are listed as their occurrences in it, and one with no such occurrence is
    // dropped.
    std::vector<tag_t> out;
    tag_t part = QX_ASSEM_ask_prototype_of_occ(occurrence);
    int n = 0;
    tag_t* bodies = nullptr;
    if (part == NULL_TAG || QX_MODL_ask_bodies_of_part(part, &n, &bodies) != 0) {
        QX_free(bodies);
        return out;
    }
    for (tag_t body : take_tags(n, bodies)) {
        if (QX_ASSEM_is_occurrence(body) || !is_solid_body(body)) continue;
        if (!takes_pockets(occurrence != root ? occurrence : NULL_TAG, body)) continue;
        BodyDisplay d = body_display(body);
        if (!d.ok || d.blanked || !layer_shows(d.layer)) continue;
        tag_t object = occurrence == root ? body : QX_ASSEM_find_occurrence(occurrence, body);
        if (object != NULL_TAG) out.push_back(object);
    }
    return out;
}

// Walks up from the component itself to the first one carrying ZB_STANDARD_PART_ROOT: a value of 1
// answers that one, any other value the starting component; with none found the starting component
// stands. Example: a part inside a set that carries ZB_STANDARD_PART_ROOT 1 lifts to the set.
tag_t lift_to_root(tag_t component) {
    for (tag_t up = component; up != NULL_TAG; up = QX_ASSEM_ask_parent_component(up)) {
        int root = 0;
        if (occ_int_attr(up, "ZB_STANDARD_PART_ROOT", &root)) return root == 1 ? up : component;
    }
    return component;
}

// The standard-part component zb_pocket_std_part_of finds, kept as it is when its ZB_STANDARD_PART
// is 2 and otherwise lifted by lift_to_root; null when the object lies in no standard part.
tag_t tool_part_of(tag_t object) {
    tag_t component = zb_pocket_std_part_of(object);
    if (component == NULL_TAG) return NULL_TAG;
    int sp = 0;
    if (occ_int_attr(component, "ZB_STANDARD_PART", &sp) && sp == 2) return component;
    return lift_to_root(component);
}

// Copies the selection's objects out of the host's array and frees it; ok tells whether the ask
// succeeded, and the result is empty on failure or on an empty pick.
std::vector<tag_t> selection_objects(int selection, bool* ok) {
    int n = 0;
    unsigned int* objects = nullptr;
    *ok = QX_UI_ask_sel_object_list(selection, &n, &objects) == 0;
    std::vector<tag_t> out;
    if (objects != nullptr && n > 0) out.assign(objects, objects + n);
    QX_free(objects);
    return out;
}

// 0 for a list never created.
int list_count(qx_list_p_t list) {
    int n = 0;
    if (list != nullptr) QX_LIST_ask_count(list, &n);
    return n;
}

// Remove is offered while either list holds anything; the next step (navigation index 1) only once
// both targets and tools are listed.
void update_navigation(int dialog) {
    int targets = list_count(ZB_POCKET_ask_target_list()), tools = list_count(ZB_POCKET_ask_tool_list());
    ORTZSHARE_UI_set_item_sensitive(dialog, "REMOVE_POCKET", -1, targets > 0 || tools > 0);
    ORTZSHARE_UI_set_item_sensitive(dialog, QX_STYLER_NAV_INDEX, 1, targets > 0 && tools > 0);
}

// The format receives the count of the selection's current objects, not of the pocket list; text
// longer than the 133-byte buffer is cut off by snprintf.
void show_count(const char* format, int selection) {
    bool ok = false;
    int n = static_cast<int>(selection_objects(selection, &ok).size());
    char text[133];
    std::snprintf(text, sizeof text, format, n);
    QX_UI_set_status(text);
}

// The selection type can be switched only while the tool pick is empty, and remove follows this
// pick rather than the lists; the next step still needs both lists filled.
void tool_step_sensitivity(int dialog, int selection) {
    bool ok = false;
    bool any = !selection_objects(selection, &ok).empty();
    ORTZSHARE_UI_set_item_sensitive(dialog, "SELECTION_TYPE", -1, !any);
    ORTZSHARE_UI_set_item_sensitive(dialog, "REMOVE_POCKET", -1, any);
    int targets = list_count(ZB_POCKET_ask_target_list()), tools = list_count(ZB_POCKET_ask_tool_list());
    ORTZSHARE_UI_set_item_sensitive(dialog, QX_STYLER_NAV_INDEX, 1, targets > 0 && tools > 0);
}

// Answers 0 when the host leaves the dialog unset, since the variable starts at 0.
int dialog_of(int selection) {
    int dialog = 0;
    QX_UI_ask_sel_dialog(selection, &dialog);
    return dialog;
}

// Sets the prompt, then clears the mask and enables only the given types, then installs filter and
// callback. Answers 1 only when every step succeeded, and 0 at the first failure with the later
// steps not taken.
int set_up_selection(int dialog, const char* prompt, std::vector<QX_UI_mask_t> mask,
                     QX_UI_sel_filter_f filter, QX_UI_sel_cb_f callback) {
    QX_UI_set_prompt(prompt);
    int selection = 0;
    if (ORTZSHARE_ask_dialog_selection_pointer(dialog, &selection) != 0) return 0;
    if (QX_UI_set_sel_mask(selection, QX_UI_MASK_CLEAR, 0, nullptr) != 0) return 0;
    if (QX_UI_set_sel_mask(selection, QX_UI_MASK_ENABLE, static_cast<int>(mask.size()), mask.data()) != 0)
        return 0;
    return QX_UI_set_sel_procs(selection, filter, callback, nullptr) == 0 ? 1 : 0;
}

// A pocket list follows the picks of its selection: picked objects join it, unpicked ones leave.
void follow_selection(qx_list_p_t list, int n_selected, const unsigned int* selected, int n_deselected,
                      const unsigned int* deselected) {
    for (int i = 0; i < n_selected; ++i)
        QX_LIST_put_item(list, selected[i]);
    for (int i = 0; i < n_deselected; ++i)
        QX_LIST_delete_item(list, deselected[i]);
}

} // namespace

extern "C" {

// ---- the command ----

#ifndef ORTZ_LEGACY_BUILD
void KQ_POCKET_entry(void) {
    // With no work part the command shows a message and ends; otherwise the work part is recorded
    // for kq_pocket_exit_cb, and the dialog runs between the two RTENV_set_env calls.
    PocketListState& s = pocket_state();
    s.entry_work_part = CONTEXT_ask_work_part();
    if (s.entry_work_part == NULL_TAG) {
        const char* lines[] = {"No Work Part"};
        QX_UI_information_dialog("Pocket", 1, lines);
        return;
    }
    RTENV_set_env(5);
    UIFW_set_command_class("OKV::ToolingUI::UICompPocket");
    TQUI_enter_global_da2(UI_APP_event_loop, UIFW_launch_named_command, kq_accept_cb, kq_pocket_exit_cb);
    RTENV_set_env(0);
}
#endif

// Exit callback: puts back the work part recorded at entry, closes a host session left open and
// deletes every undo mark; always answers 1.
int kq_pocket_exit_cb(void) {
    tag_t work = pocket_state().entry_work_part;
    restore_work_part(work);
    if (QX_SESSION_is_open()) QX_SESSION_close();
    UNDO_TQ_delete_all_marks();
    return 1;
}

// ---- lists ----

qx_list_p_t ZB_POCKET_ask_target_list(void) {
    // Each getter creates its list on its first ask.
    return ensure_list(pocket_state().targets);
}
qx_list_p_t ZB_POCKET_ask_tool_list(void) {
    return ensure_list(pocket_state().tools);
}
qx_list_p_t ZB_POCKET_ask_select_list(void) {
    return ensure_list(pocket_state().selected);
}

// which 0 deletes all three lists, 1 only targets, 2 only tools; the selected list goes only with
// 0. The answer is the code of the last delete done; any other value deletes nothing and answers
// 0.
int ZB_POCKET_free_target_tool_list(int which) {
    PocketListState& s = pocket_state();
    int rc = 0;
    if (which == 0 || which == 1) rc = QX_LIST_delete(&s.targets);
    if (which == 0 || which == 2) rc = QX_LIST_delete(&s.tools);
    if (which == 0) rc = QX_LIST_delete(&s.selected);
    return rc;
}

// Frees the cached walk and its memory so the next search walks the assembly again; returns at
// once when nothing is cached or held.
void ortzcom_pocket_free_occs_array(void) {
    PocketListState& s = pocket_state();
    if (!s.cached && s.occurrences.empty()) return;
    s.occurrences.clear();
    s.occurrences.shrink_to_fit();
    s.cached = false;
}

// boxes[i] is left as the caller had it for an object whose box cannot be found; nothing is done
// for a null array, and nothing when n is 0 or less.
void ortzcom_pocket_ask_occs_box(const tag_t* tags, int n, double (*boxes)[6]) {
    if (boxes == nullptr || tags == nullptr) return;
    for (int i = 0; i < n; ++i) {
        double box[6];
        if (object_box(tags[i], box)) std::copy(box, box + 6, boxes[i]);
    }
}

// Stored as given, with no range test; ZB_POCKET_ask_assoc answers it back.
int ZB_POCKET_set_assoc(int mode) {
    pocket_state().assoc = mode;
    return 0;
}

int ZB_POCKET_ask_assoc(void) {
    return pocket_state().assoc;
}

// ---- selection set-ups ----

int zb_set_target_selection(int dialog) {
    // Target pick: bodies only, passed through zb_pocket_target_filter, with the target list
    // following each change.
    return set_up_selection(dialog, "Select target bodies/SHIFT+Click to deselect",
                            {{QX_MODL_BODY_TYPE, 0, QX_UI_DETAIL_ANY}}, zb_pocket_target_filter,
                            zb_pocket_target_changed);
}

// Tool body pick: any body, with no filter; the tool list follows the pick.
int zb_set_tool_solid_selection(int dialog) {
    return set_up_selection(dialog, "Select tool bodies/SHIFT+Click to deselect",
                            {{QX_MODL_BODY_TYPE, 0, QX_UI_DETAIL_ANY}}, nullptr, zb_pocket_tool_body_changed);
}

// Tool part pick: components and bodies, kept to those inside a standard part;
// zb_pocket_tool_part_changed swaps each pick for its tool part.
int zb_set_std_selection(int dialog) {
    return set_up_selection(
        dialog, "Select tool parts/SHIFT+Click to deselect",
        {{QX_component_type, 0, QX_UI_DETAIL_ANY}, {QX_MODL_BODY_TYPE, 0, QX_UI_DETAIL_ANY}},
        zb_pocket_tool_part_filter, zb_pocket_tool_part_changed);
}

// Answers the integer of the SELECTION_TYPE choice, freeing the styler value after reading it; 0
// when the value cannot be asked.
int ZB_POCKET_is_part_method(int dialog) {
    QX_STYLER_item_value_type_t v{};
    v.item_id = "SELECTION_TYPE";
    v.item_attr = QX_STYLER_VALUE;
    if (QX_STYLER_ask_value(dialog, &v) != 0) return 0;
    int choice = v.value.integer;
    QX_STYLER_free_value(&v);
    return choice;
}

// Answers 1 to accept, 0 to refuse, and 0 when the host session does not open. A body that is no
// occurrence is accepted as it is. An occurrence is refused when it has no part occurrence of its
// own, its component carries ZB_SHRINKAGE, the pick cannot be read, or its body is in the part's
// FALSE set. An object already picked stays accepted; otherwise a body whose prototype another
// pick shares is refused. Example: a plate placed twice offers its body in each occurrence, and
// once one is picked the other is refused.
int zb_pocket_target_filter(unsigned int object, int* /*type*/, void* /*user_data*/, int selection) {
    ortz::HostSession session;
    if (!session.ok()) return 0;
    if (!QX_ASSEM_is_occurrence(object)) return 1;
    tag_t component = QX_ASSEM_ask_part_occurrence(object);
    if (component == NULL_TAG || component == object) return 0;
    if (zb_ask_attr(component, "ZB_SHRINKAGE") == 0) return 0;
    bool ok = false;
    std::vector<tag_t> picked = selection_objects(selection, &ok);
    if (!ok) return 0;
    tag_t prototype = QX_ASSEM_ask_prototype_of_occ(object);
    if (ORTZSHARE_is_object_in_refset(prototype, "FALSE")) return 0;
    if (std::find(picked.begin(), picked.end(), object) != picked.end()) return 1;
    for (tag_t other : picked) {
        tag_t other_proto = QX_ASSEM_is_occurrence(other) ? QX_ASSEM_ask_prototype_of_occ(other) : other;
        if (other_proto == prototype) return 0;
    }
    return 1;
}

// The target list follows the pick, the status shows the pick's count, and remove and next are set
// from both lists.
int zb_pocket_target_changed(int n_selected, unsigned int* selected, int n_deselected,
                             unsigned int* deselected, void* /*user_data*/, int selection) {
    ortz::HostSession session;
    if (!session.ok()) return 0;
    follow_selection(ZB_POCKET_ask_target_list(), n_selected, selected, n_deselected, deselected);
    show_count("%d target bodies selected", selection);
    update_navigation(dialog_of(selection));
    return 0;
}

// As the target change, for the tool list, but its buttons follow tool_step_sensitivity.
int zb_pocket_tool_body_changed(int n_selected, unsigned int* selected, int n_deselected,
                                unsigned int* deselected, void* /*user_data*/, int selection) {
    ortz::HostSession session;
    if (!session.ok()) return 0;
    follow_selection(ZB_POCKET_ask_tool_list(), n_selected, selected, n_deselected, deselected);
    show_count("%d tool bodies selected", selection);
    tool_step_sensitivity(dialog_of(selection), selection);
    return 0;
}

// Accepts only occurrences that lie inside a standard-part component.
int zb_pocket_tool_part_filter(unsigned int object, int* /*type*/, void* /*user_data*/, int /*selection*/) {
    ortz::HostSession session;
    if (!session.ok()) return 0;
    return QX_ASSEM_is_occurrence(object) && zb_pocket_std_part_of(object) != NULL_TAG ? 1 : 0;
}

// Each picked object is taken out of the selection and its tool part put in instead, then added to
// the tool and selected lists; a pick with no tool part is just dropped. An unpick is mapped the
// same way, or kept as the object itself when it has none, and leaves the selection, the tool list
// and, when there, the selected list.
int zb_pocket_tool_part_changed(int n_selected, unsigned int* selected, int n_deselected,
                                unsigned int* deselected, void* /*user_data*/, int selection) {
    ortz::HostSession session;
    if (!session.ok()) return 0;
    qx_list_p_t tools = ZB_POCKET_ask_tool_list(), chosen = ZB_POCKET_ask_select_list();
    for (int i = 0; i < n_selected; ++i) {
        unsigned int object = selected[i];
        QX_UI_remove_from_sel_list(selection, 1, &object, 0);
        tag_t tool = tool_part_of(object);
        if (tool == NULL_TAG) continue;
        unsigned int t = tool;
        QX_UI_add_to_sel_list(selection, 1, &t, 1);
        QX_LIST_put_item(tools, tool);
        QX_LIST_put_item(chosen, tool);
    }
    for (int i = 0; i < n_deselected; ++i) {
        tag_t tool = tool_part_of(deselected[i]);
        if (tool == NULL_TAG) tool = deselected[i];
        unsigned int t = tool;
        QX_UI_remove_from_sel_list(selection, 1, &t, 1);
        QX_LIST_delete_item(tools, tool);
        if (list_has(chosen, tool)) QX_LIST_delete_item(chosen, tool);
    }
    show_count("%d tool parts selected", selection);
    tool_step_sensitivity(dialog_of(selection), selection);
    return 0;
}

// Climbs from the object's part occurrence to the first component whose ZB_STANDARD_PART is 0, 1
// or 3, passing components that lack it or hold another value; null for a non-occurrence, or once
// the climb reaches a component with no instance.
tag_t zb_pocket_std_part_of(tag_t object) {
    if (object == NULL_TAG || !QX_ASSEM_is_occurrence(object)) return NULL_TAG;
    tag_t component = QX_ASSEM_is_part_occurrence(object) ? object : QX_ASSEM_ask_part_occurrence(object);
    while (component != NULL_TAG) {
        int sp = -1;
        if (occ_int_attr(component, "ZB_STANDARD_PART", &sp) && (sp == 0 || sp == 1 || sp == 3))
            return component;
        if (QX_ASSEM_ask_inst_of_part_occ(component) == NULL_TAG) return NULL_TAG;
        component = QX_ASSEM_ask_parent_component(component);
    }
    return NULL_TAG;
}

// ---- searches and tests ----

#ifdef ORTZ_LEGACY_BUILD
int zb_is_intersection(tag_t a, tag_t b) {
    // Answers -1 when either box cannot be found, 1 when the boxes share any point (touching
    // counts, with no tolerance) and 0 otherwise. A part occurrence b showing a named reference
    // set other than none, in any letter case, is switched while its box is measured and switched
    // back to that set afterwards.
    double box_a[6], box_b[6];
    if (!object_box(a, box_a)) return -1;
    char shown[QX_NAME_BUFSIZE] = "";
    bool switched = false;
    if (b != NULL_TAG && QX_ASSEM_is_part_occurrence(b) && ORTZSHARE_ask_current_refset(b, shown) == 0) {
        std::string name = shown;
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        switched = !name.empty() && name != "none" &&
                   ORTZSHARE_assem_replace_refset(application_code(0), b, "") == 0;
    }
    bool got = object_box(b, box_b);
    if (switched) ORTZSHARE_assem_replace_refset(application_code(0), b, shown);
    if (!got) return -1;
    for (int i = 0; i < 3; ++i)
        if (box_a[i] > box_b[i + 3] || box_a[i + 3] < box_b[i]) return 0;
    return 1;
}
#else
// With boxes_given nonzero the caller's boxes are compared as they are; otherwise both are
// measured into them first. -1 on a missing buffer or a failed box, else 1 or 0 by boxes_overlap
// with its tolerance.
int zb_is_intersection(int boxes_given, tag_t a, tag_t b, double box_a[6], double box_b[6]) {
    if (box_a == nullptr || box_b == nullptr) return -1;
    if (!boxes_given) {
        if (!object_box(a, box_a) || !object_box(b, box_b)) return -1;
    }
    return boxes_overlap(box_a, box_b) ? 1 : 0;
}
#endif

// Fills the target list with the pocketable bodies of each kept occurrence whose box meets a
// tool's box. Of several occurrences of one part only the last in walk order is kept, and each
// must pass target_candidate. -1 with no tools, else 0; a tool whose box cannot be found is
// skipped.
int ZB_POCKET_find_target_bodies(int n, const tag_t* tools) {
    if (n <= 0 || tools == nullptr) return -1;
    const std::vector<tag_t>& occs = cached_occurrences();
    tag_t display = QX_PART_ask_display_part();
    tag_t root = display != NULL_TAG ? QX_ASSEM_ask_root_part_occ(display) : NULL_TAG;
    int app = application_code(0);
    struct Kept {
        tag_t occurrence;
        bool has_box;
        double box[6];
    };
    std::vector<Kept> kept;
    for (std::size_t i = 0; i < occs.size(); ++i) {
        tag_t occ = occs[i];
        tag_t part = QX_ASSEM_ask_prototype_of_occ(occ);
        bool later = false;
        // Example: a plate part at walk positions 3 and 7 is kept at 7 only, since position 3
        // finds the same part later.
        for (std::size_t j = i + 1; j < occs.size() && !later; ++j)
            later = QX_ASSEM_ask_prototype_of_occ(occs[j]) == part;
        if (later || !target_candidate(occ, root, app)) continue;
        Kept k{occ, false, {}};
        k.has_box = object_box(occ, k.box);
        kept.push_back(k);
    }
    qx_list_p_t targets = ZB_POCKET_ask_target_list();
    for (int t = 0; t < n; ++t) {
        double tool_box[6];
        if (!object_box(tools[t], tool_box)) continue;
        for (const Kept& k : kept) {
            if (!k.has_box || !boxes_overlap(k.box, tool_box)) continue;
            for (tag_t body : target_bodies_of(k.occurrence, root))
                put_once(targets, body);
        }
    }
    return 0;
}

// Answers 1 when some solid body in the FALSE reference set of an occurrence in the tool's
// subtree, visited breadth first, already pockets the target, clashes hard with it, or cannot be
// compared with it; 0 otherwise, and for a null tool or a dead target. An occurrence with no
// loaded part, or whose set cannot be asked, is passed over.
int ortz_pocket_tool_meets(tag_t tool_occurrence, tag_t target_body) {
    if (tool_occurrence == NULL_TAG || !alive(target_body)) return 0;
    // A target that is an occurrence is compared as its prototype body placed by its part
    // occurrence; a part's own body goes with no placing occurrence.
    tag_t target = target_body, target_occ = NULL_TAG;
    if (QX_ASSEM_is_occurrence(target_body)) {
        target_occ = QX_ASSEM_ask_part_occurrence(target_body);
        target = QX_ASSEM_ask_prototype_of_occ(target_body);
    }
    for (tag_t occurrence : subtree_breadth_first(tool_occurrence)) {
        if (QX_ASSEM_ask_prototype_of_occ(occurrence) == NULL_TAG) continue;
        int n = 0;
        tag_t* members = nullptr;
        if (ORTZSHARE_ask_objects_in_refset(occurrence, "FALSE", &n, &members) != 0) {
            QX_free(members);
            continue;
        }
        for (tag_t member : take_tags(n, members)) {
            tag_t body = QX_ASSEM_is_occurrence(member) ? QX_ASSEM_ask_prototype_of_occ(member) : member;
            if (!alive(body) || !is_solid_body(body)) continue;
            // A pocket it has cut there already: the tool is one, whether its pocket is as the tool
            // now stands or no longer fits it (the cut tells which).
            if (ortz_pocket_is_linked(body, occurrence, target_body, nullptr) != 0) return 1;
            tag_t bodies[2] = {body, target};
            tag_t placed[2] = {occurrence, target_occ};
            int n_pairs = 0;
            QX_CLEAR_pair_t* pairs = nullptr;
            int rc = QX_CLEAR_analyse(2, bodies, placed, 0.0, 0, nullptr, &n_pairs, &pairs);
            bool hard = false;
            for (int i = 0; i < n_pairs && pairs != nullptr; ++i)
                hard = hard || pairs[i].result == QX_CLEAR_HARD;
            QX_free(pairs);
            // A body the kernel cannot compare is left to the cut, which tells what it finds.
            if (rc != 0 || hard) return 1;
        }
    }
    return 0;
}

// Fills the tool list with occurrences whose ZB_STANDARD_PART is other than 2, unblanked and on a
// shown layer, whose box meets a target's box and whose bodies meet the target by
// ortz_pocket_tool_meets. Targets whose box cannot be found are skipped; it answers 0 in every
// case.
int ZB_POCKET_find_tool_bodies(int n, const tag_t* targets) {
    if (n <= 0 || targets == nullptr) return 0;
    struct Candidate {
        tag_t occurrence;
        bool has_box;
        double box[6];
    };
    std::vector<Candidate> candidates;
    for (tag_t occ : cached_occurrences()) {
        int sp = 0;
        if (!occ_int_attr(occ, "ZB_STANDARD_PART", &sp) || sp == 2) continue;
        QX_OBJ_disp_props_t props{};
        if (QX_OBJ_ask_display_properties(occ, &props) != 0 || props.blank_status ||
            !layer_shows(props.layer))
            continue;
        Candidate c{occ, false, {}};
        c.has_box = object_box(occ, c.box);
        candidates.push_back(c);
    }
    qx_list_p_t tools = ZB_POCKET_ask_tool_list();
    for (int t = 0; t < n; ++t) {
        double target_box[6];
        if (!object_box(targets[t], target_box)) continue;
        // The box test first, then the bodies: a tool whose box reaches into the target's box
        // but whose bodies stand clear of its material cuts nothing there.
        for (const Candidate& c : candidates)
            if (c.has_box && boxes_overlap(c.box, target_box) && !list_has(tools, c.occurrence) &&
                ortz_pocket_tool_meets(c.occurrence, targets[t]))
                put_once(tools, c.occurrence);
    }
    return 0;
}

// Finds the copies of the tool body in the target's part placed for the tool occurrence, then
// reads their Subtract children, each name taken up to its last '(' so Subtract(12) reads
// Subtract. Answers 2 when a Subtract takes from the target body before any Subtract that does
// not; 1 when copies exist and no Subtract is seen; 0 with no copies, a null tool body, no target
// part, or a Subtract not on the target coming before any on it. copy gets the last copy found, or
// null.
int ortz_pocket_is_linked(tag_t tool_body, tag_t tool_occurrence, tag_t target_body, tag_t* copy) {
    if (copy != nullptr) *copy = NULL_TAG;
    if (tool_body == NULL_TAG) return 0;
    tag_t target =
        QX_ASSEM_is_occurrence(target_body) ? QX_ASSEM_ask_prototype_of_occ(target_body) : target_body;
    tag_t target_part = NULL_TAG;
    if (target == NULL_TAG || QX_MODL_ask_owning_part(target, &target_part) != 0 || target_part == NULL_TAG)
        return 0;
    if (QX_ASSEM_is_occurrence(tool_body)) tool_body = QX_ASSEM_ask_prototype_of_occ(tool_body);
    std::vector<tag_t> collected;
    for (tag_t c : copies_of_body(tool_body, {target_part})) {
        tag_t part = NULL_TAG;
        if (QX_MODL_ask_owning_part(c, &part) != 0 || part != target_part) continue;
        // Only copies that zb_ask_target_occ ties to this tool occurrence count.
        if (zb_ask_target_occ(c, tool_occurrence)) collected.push_back(c);
    }
    if (collected.empty()) return 0;
    bool linked = true, subtracted = false;
    for (tag_t c : collected) {
        int n = 0;
        tag_t* children = nullptr;
        QX_MODL_ask_feat_children(c, &n, &children);
        for (tag_t child : take_tags(n, children)) {
            std::string name = feature_name(child);
            std::size_t paren = name.rfind('(');
            if (paren != std::string::npos) name.resize(paren);
            if (name != "Subtract" && name != "SUBTRACT") continue;
            int n_parents = 0;
            tag_t* parents = nullptr;
            QX_MODL_ask_feat_parents(child, &n_parents, &parents);
            bool on_target = false;
            for (tag_t parent : take_tags(n_parents, parents)) {
                tag_t body = NULL_TAG;
                if (parent != c && QX_MODL_ask_feat_body(parent, &body) == 0 && body == target)
                    on_target = true;
            }
            if (on_target) {
                subtracted = true;
                break;
            }
            linked = false;
        }
        if (subtracted) break;
    }
    if (copy != nullptr) *copy = collected.back();
    if (subtracted && linked) return 2;
    return linked ? 1 : 0;
}

} // extern "C"
