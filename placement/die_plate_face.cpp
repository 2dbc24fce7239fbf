// The die application's plate face dialog and the die project's default options.
#include "ortzcomint/die_plate_face.h"

#include "core/diagnostics.h"
#include "core/host_session.h"
#include "core/std_names.h"
#include "core/text_copy.h"
#include "ortzcomint/std_engine.h"
#include "ortzshare/dialog_items.h"
#include "ortzshare/libneeds_engine.h"
#include "ortzshare/strlist.h"
#include "placement_common.h"
#include "pocket_common.h"
#include "qx/expressions.h"
#include "qx/layers.h"
#include "qx/ui.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace ortz::pocket;

// Attribute titles of the die set parts whose TOP and BOTTOM faces are offered in the list.
const char* const kDieSetTitles[] = {"TCP", "TSB", "TP", "DS", "PB", "BCP"};
// Attribute titles looked up in the tree of the chosen sub die frame.
const char* const kSubFrameTitles[] = {"TBP2", "TBP", "PP", "BP", "SP", "DP", "BBP", "BBP2"};
// The most sub die frames listed in SUB_DIEFRAME.
constexpr int kMaxSubFrames = 30;

// The client data of every callback is the tag_t* that SVX_STD_sel_face hands to the dialog, so
// all callbacks write the chosen face into the same variable.
tag_t* chosen_of(void* client) {
    return static_cast<tag_t*>(client);
}

// The face shown as chosen is highlighted; letting it go puts its display back.
void let_go(tag_t face) {
    if (face != NULL_TAG) QX_DISP_set_highlight(face, 0);
}

// A loaded part by its simple name (without extension).
tag_t loaded_part_of_stem(const std::string& name) {
    // "/dies/TP.prt" is reduced to "TP". Only the last extension is removed, and the first loaded
    // part with that simple stem is returned.
    if (name.empty()) return NULL_TAG;
    std::string stem = name;
    std::size_t slash = stem.find_last_of("/\\");
    if (slash != std::string::npos) stem = stem.substr(slash + 1);
    std::size_t dot = stem.rfind('.');
    if (dot != std::string::npos) stem.resize(dot);
    for (int i = 0, n = QX_PART_ask_num_parts(); i < n; ++i) {
        tag_t part = QX_PART_ask_nth_part(i);
        if (ortz::part_simple_stem(part) == stem) return part;
    }
    return NULL_TAG;
}

// The first occurrence of a part: under the displayed assembly, or the root occurrence of a part
// that is no component.
tag_t first_occurrence(tag_t part) {
    if (part == NULL_TAG) return NULL_TAG;
    tag_t occ = QX_ASSEM_ask_first_occ_of_part(NULL_TAG, part);
    return occ != NULL_TAG ? occ : QX_ASSEM_ask_root_part_occ(part);
}

// Takes a part or an occurrence. Answers true when the instance is suppressed, when its state
// cannot be asked, or when its suppress expression evaluates, in the parent, to less than 0.01 in
// size ("0" suppresses, "1" does not).
bool svx_selface_is_suppressed(tag_t part) {
    tag_t occ = QX_ASSEM_is_occurrence(part) ? part : QX_ASSEM_ask_first_occ_of_part(NULL_TAG, part);
    if (occ == NULL_TAG) return false;
    tag_t instance = QX_ASSEM_ask_inst_of_part_occ(occ);
    if (instance == NULL_TAG) return false;
    int suppressed = 0;
    if (QX_ASSEM_ask_suppress_state(instance, &suppressed) != 0 || suppressed) return true;
    char* expression = nullptr;
    bool small = false;
    if (QX_ASSEM_ask_suppress_exp(instance, &expression) == 0 && expression != nullptr &&
        expression[0] != '\0') {
        double v = 0;
        tag_t parent = QX_ASSEM_ask_parent_of_instance(instance);
        small = QX_EXP_evaluate_text(parent, expression, &v) == 0 && std::abs(v) < 0.01;
    }
    QX_free(expression);
    return small;
}

// Adds "<stem>:TOP" and "<stem>:BOTTOM" unless the part is missing or suppressed. The filter "All"
// keeps both, any other filter keeps entries containing it case-sensitively, and an empty filter
// keeps both.
void add_entries(tag_t part, const std::string& pattern, std::vector<std::string>& entries) {
    if (part == NULL_TAG || svx_selface_is_suppressed(part)) return;
    std::string name = ortz::part_simple_stem(part);
    for (const char* side : {"TOP", "BOTTOM"}) {
        std::string entry = name + ":" + side;
        if (pattern == "All" || entry.find(pattern) != std::string::npos) entries.push_back(entry);
    }
}

// Rebuilds FACE_LIST from the die set parts first and then from the parts under the chosen sub die
// frame.
void svx_selface_fill_faces(int dialog) {
    char pattern[133] = "";
    zb_ask_option_string(dialog, "FILTER", pattern);
    std::vector<std::string> entries;
    for (const char* title : kDieSetTitles) {
        char found[257] = "";
        if (zb_ask_attr_part(title, found, nullptr) == 0)
            add_entries(loaded_part_of_stem(found), pattern, entries);
    }
    char frame_name[133] = "";
    zb_ask_option_string(dialog, "SUB_DIEFRAME", frame_name);
    tag_t frame = loaded_part_of_stem(frame_name);
    tag_t frame_occ = first_occurrence(frame);
    if (frame_occ != NULL_TAG)
        for (const char* title : kSubFrameTitles) {
            char found[257] = "";
            if (zb_attr_part_in_tree_comp(frame_occ, title, found) == 0)
                add_entries(loaded_part_of_stem(found), pattern, entries);
        }
    // When nothing matches, the list keeps its previous items.
    if (entries.empty()) return;
    char** list = nullptr;
    for (const std::string& e : entries)
        zb_add_str_list(&list, e.c_str());
    zb_change_option_items(dialog, "FACE_LIST", "", list);
    zb_free_str_list(&list);
    // Index -1 leaves no entry selected after refilling.
    ORTZSHARE_UI_select_item_index(dialog, "FACE_LIST", -1);
}

// A face picked in the graphics window replaces the chosen face; the old one is let go and the
// pick is taken out of the selection list.
int face_picked(int n_selected, unsigned int* selected, int, unsigned int*, void* client, int selection) {
    ortz::HostSession session;
    if (!session.ok() || n_selected < 1 || client == nullptr) return 0;
    tag_t* chosen = chosen_of(client);
    let_go(*chosen);
    *chosen = selected[0];
    unsigned int first = selected[0];
    QX_UI_remove_from_sel_list(selection, 1, &first, 0);
    return 0;
}

// The face of a list entry "<part>:<side>": "<side>_0" first, then "<side>".
tag_t face_of_entry(const std::string& entry) {
    // The entry "TP:TOP" looks for an object named "TOP_0" in the part TP, then "TOP".
    std::size_t colon = entry.find(':');
    if (colon == std::string::npos) return NULL_TAG;
    tag_t part = loaded_part_of_stem(entry.substr(0, colon));
    if (part == NULL_TAG) return NULL_TAG;
    std::string side = entry.substr(colon + 1);
    for (const std::string& name : {side + "_0", side}) {
        tag_t object = NULL_TAG;
        while (QX_OBJ_cycle_by_name_and_type(part, name.c_str(), QX_MODL_BODY_TYPE, &object) == 0 &&
               object != NULL_TAG) {
            int type = 0, subtype = 0;
            // Only an object of the type and subtype that the dialog's selection mask enables is
            // taken; other objects of that name are passed over.
            if (QX_OBJ_ask_type_and_subtype(object, &type, &subtype) == 0 && subtype == 2) return object;
        }
    }
    return NULL_TAG;
}

bool choose_listed(int dialog, tag_t* chosen) {
    int selection = 0;
    // The graphics selection is cleared first, so a list choice is not joined by an earlier pick.
    if (ORTZSHARE_ask_dialog_selection_pointer(dialog, &selection) == 0) QX_UI_clear_sel_list(selection, 0);
    char text[133] = "";
    if (SVX_STD_get_list(dialog, "FACE_LIST", text) < 0) return false;
    tag_t face = face_of_entry(text);
    if (face == NULL_TAG) return false;
    let_go(*chosen);
    QX_DISP_set_highlight(face, 1);
    *chosen = face;
    return true;
}

} // namespace

extern "C" {

// Opens the plate face dialog. *face is cleared first and ends as the chosen face, or 0 when none
// is left chosen; the dialog's answer goes to *response.
int SVX_STD_sel_face(tag_t* face, int* response) {
    if (face == nullptr) return -1;
    *face = NULL_TAG;
    static QX_STYLER_callback_info_t table[] = {
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_CONSTRUCTOR_REASON, 0, SVX_SELFACE_constr_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_DESTRUCTOR_REASON, 0, SVX_SELFACE_destr_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_OK_REASON, 0, SVX_SELFACE_ok_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_BACK_REASON, 0, SVX_SELFACE_back_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_CANCEL_REASON, 0, SVX_SELFACE_cancel_cb},
        {"SUB_DIEFRAME", QX_STYLER_ACTIVATE_REASON, 1, SVX_SELFACE_die_frame_change_cb},
        {"FILTER", QX_STYLER_ACTIVATE_REASON, 0, SVX_SELFACE_die_frame_change_cb},
        {"FACE_LIST", QX_STYLER_ACTIVATE_REASON, 1, SVX_SELFACE_single_click_cb},
        {"FACE_LIST", QX_STYLER_DOUBLE_CLICK_REASON, 1, SVX_SELFACE_double_click_cb},
        {QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr}};
    int answer = 0;
    int rc = QX_STYLER_create_dialog("svx_sel_face.dlg", table, 9, face, &answer);
    if (response != nullptr) *response = answer;
    if (rc != 0) {
        std::string text = ortz::placement::fail_text(rc);
        QX_UI_set_status(text.c_str());
        ortz::diagnostic_line(text); // a dialog that cannot open is also told on the console
    }
    // A face chosen as a prototype is turned into its occurrence under the first occurrence of its
    // owning part, when both are found.
    if (*face != NULL_TAG && !QX_ASSEM_is_occurrence(*face)) {
        tag_t part = NULL_TAG;
        QX_MODL_ask_owning_part(*face, &part);
        tag_t occ = part != NULL_TAG ? QX_ASSEM_ask_first_occ_of_part(NULL_TAG, part) : NULL_TAG;
        if (occ != NULL_TAG) {
            tag_t seen = QX_ASSEM_find_occurrence(occ, *face);
            if (seen != NULL_TAG) *face = seen;
        }
    }
    return rc;
}

// Answers the selected index of the list item, or -1 when nothing is selected or the value cannot
// be asked. text must hold 133 bytes and gets the item text.
int SVX_STD_get_list(int dialog, const char* item, char* text) {
    QX_STYLER_item_value_type_t v{};
    v.item_id = item;
    v.item_attr = QX_STYLER_VALUE;
    v.indicator = QX_STYLER_SELECTED_INDEX;
    if (QX_STYLER_ask_value(dialog, &v) != 0) return -1;
    int index = v.value.integer;
    QX_STYLER_free_value(&v);
    if (index < 0) return -1;
    if (text != nullptr) {
        char entry[133] = "";
        if (ORTZSHARE_UI_ask_item_text(dialog, item, entry, sizeof entry) == 0)
            ortz::copy_text(text, 133, entry);
    }
    return index;
}

// Fills the five values in kNames order from the SVX_VAR part's expressions of those names. Every
// value starts at 0 and values that cannot be read stay 0. The answer is 0 when at least one value
// was read.
int SVX_read_default_options_from_part(double values[5]) {
    static const char* const kNames[] = {"SHUT_HEIGHT", "MACHINE_STROKE", "PUNCH_PENETRATION",
                                         "PUNCH_DIE_CLEARANCE", "STRIP_LIFT_HEIGHT"};
    if (values == nullptr) return -1;
    for (int i = 0; i < 5; ++i)
        values[i] = 0;
    char file[257] = "";
    if (zb_ask_attr_part("SVX_VAR", file, nullptr) != 0) return -1;
    tag_t var_part = loaded_part_of_stem(file);
    std::string name = ortz::part_simple_stem(var_part);
    // The name goes into the quotes of "\"name\"::NAME", so a name with a quote is refused.
    if (name.empty() || name.find('"') != std::string::npos) return -1;
    tag_t work = CONTEXT_ask_work_part();
    bool switched = false;
    // The temporary expression must be made in another part than the one read, so when the
    // variable part is the work part the display part becomes the work part.
    if (work == var_part) {
        switched = ASSY_set_work_part(QX_PART_ask_display_part()) == 0;
        if (!switched) return -1;
    }
    tag_t in = CONTEXT_ask_work_part();
    int got = 0;
    tag_t existing = NULL_TAG;
    // A user expression of the temporary name is never overwritten or deleted.
    if (QX_EXP_ask_tag_of_name(in, "svx_temperory_fomula", &existing) == 0 && existing != NULL_TAG) {
        if (switched) restore_work_part(work);
        return -1;
    }
    for (int i = 0; i < 5; ++i) {
        // For a part named VAR, the first assignment is svx_temperory_fomula="VAR"::SHUT_HEIGHT.
        // Each one is evaluated, deleted and followed by an update before the next name is tried.
        std::string assignment = "svx_temperory_fomula=\"" + name + "\"::" + kNames[i];
        if (assignment.size() > 256) continue;
        tag_t temp = NULL_TAG;
        if (QX_EXP_create_in_part(in, assignment.c_str(), &temp) != 0 || temp == NULL_TAG) continue;
        double v = 0;
        if (QX_EXP_ask_value(temp, &v) == 0) {
            values[i] = v;
            ++got;
        }
        QX_EXP_delete(temp);
        QX_MODL_update();
    }
    // The work part is given back: the reader is a query.
    if (switched) restore_work_part(work);
    return got > 0 ? 0 : -1;
}

// Enables selection of faces only and routes picks to face_picked. It then lists the sub die
// frames and fills the face list.
int SVX_SELFACE_constr_cb(int dialog, void* client, QX_STYLER_item_value_type_p_t) {
    ortz::HostSession session;
    if (!session.ok()) return 0;
    int selection = 0;
    if (ORTZSHARE_ask_dialog_selection_pointer(dialog, &selection) == 0) {
        QX_UI_mask_t faces{QX_MODL_BODY_TYPE, 2, QX_UI_DETAIL_ANY};
        QX_UI_set_sel_mask(selection, QX_UI_MASK_CLEAR_AND_ENABLE, 1, &faces);
        QX_UI_set_sel_procs(selection, nullptr, face_picked, client);
    }
    char** frames = nullptr;
    char base[257] = "";
    if (zb_attr_part_sequence("SVX_DB", base) == 0) {
        tag_t occ = first_occurrence(loaded_part_of_stem(base));
        tag_t* children = nullptr;
        int n = occ != NULL_TAG ? QX_ASSEM_ask_part_occ_children(occ, &children) : 0;
        int listed = 0;
        // Sub die frames are the children of the SVX_DB part's first occurrence that carry an
        // integer attribute SUB; the list stops at kMaxSubFrames.
        for (tag_t child : take_tags(n, children)) {
            int sub = 0;
            if (listed < kMaxSubFrames && occ_int_attr(child, "SUB", &sub)) {
                zb_add_str_list(&frames,
                                ortz::part_simple_stem(QX_ASSEM_ask_prototype_of_occ(child)).c_str());
                ++listed;
            }
        }
    }
    if (frames != nullptr) zb_change_option_items1(dialog, "SUB_DIEFRAME", "", frames, 0);
    zb_free_str_list(&frames);
    svx_selface_fill_faces(dialog);
    return 0;
}

int SVX_SELFACE_destr_cb(int, void* client, QX_STYLER_item_value_type_p_t) {
    ortz::HostSession session;
    if (session.ok() && client != nullptr) let_go(*chosen_of(client));
    return 0;
}

// A face still in the graphics selection list is taken as the chosen face; otherwise the face
// chosen from the list is kept.
int SVX_SELFACE_ok_cb(int dialog, void* client, QX_STYLER_item_value_type_p_t) {
    ortz::HostSession session;
    if (!session.ok() || client == nullptr) return 1;
    int selection = 0;
    if (ORTZSHARE_ask_dialog_selection_pointer(dialog, &selection) == 0) {
        int n = 0;
        unsigned int* objects = nullptr;
        if (QX_UI_ask_sel_object_list(selection, &n, &objects) == 0 && n > 0) *chosen_of(client) = objects[0];
        QX_free(objects);
    }
    return 1;
}

// Back lets the highlight go but leaves the chosen face set; Cancel also clears it.
int SVX_SELFACE_back_cb(int, void* client, QX_STYLER_item_value_type_p_t) {
    ortz::HostSession session;
    if (session.ok() && client != nullptr) let_go(*chosen_of(client));
    return 1;
}

int SVX_SELFACE_cancel_cb(int, void* client, QX_STYLER_item_value_type_p_t) {
    ortz::HostSession session;
    if (session.ok() && client != nullptr) {
        let_go(*chosen_of(client));
        *chosen_of(client) = NULL_TAG;
    }
    return 1;
}

int SVX_SELFACE_die_frame_change_cb(int dialog, void*, QX_STYLER_item_value_type_p_t) {
    ortz::HostSession session;
    if (session.ok()) svx_selface_fill_faces(dialog);
    return 0;
}

// Kept with the same effect as the frame change callback, refilling the face list.
int SVX_SELFACE_filter_cb(int dialog, void* client, QX_STYLER_item_value_type_p_t value) {
    return SVX_SELFACE_die_frame_change_cb(dialog, client, value);
}

int SVX_SELFACE_single_click_cb(int dialog, void* client, QX_STYLER_item_value_type_p_t) {
    ortz::HostSession session;
    if (session.ok() && client != nullptr) choose_listed(dialog, chosen_of(client));
    return 0;
}

// A double click makes the list choice as a single click does, and lets go of the earlier face
// when the choice changed.
int SVX_SELFACE_double_click_cb(int dialog, void* client, QX_STYLER_item_value_type_p_t) {
    ortz::HostSession session;
    if (!session.ok() || client == nullptr) return 1;
    tag_t before = *chosen_of(client);
    choose_listed(dialog, chosen_of(client));
    if (before != *chosen_of(client)) let_go(before);
    return 1;
}

} // extern "C"
