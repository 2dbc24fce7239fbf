// The expression pick dialogs: a geometric expression made from one or two picked objects, and an
// existing expression of a loaded part chosen by list or by a picked face.
#include "ortzcomint/std_expression_picks.h"

#include "core/diagnostics.h"
#include "core/host_helpers.h"
#include "core/host_session.h"
#include "ortzcomint/std_concept_design.h"
#include "ortzshare/dialog_items.h"
#include "ortzshare/module.h"
#include "ortzshare/services.h"
#include "ortzshare/strlist.h"
#include "qx/assemblies.h"
#include "qx/expressions.h"
#include "qx/geometric_expressions.h"
#include "qx/layers.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/ui.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// State shared between the dialog callbacks and the entry functions: the APPEND choices read by
// the OK callbacks, and the expression describe() last matched.
struct PickState {
    int geo_append = 0;
    int inter_append = 0;
    tag_t chosen = NULL_TAG;
};
// One static instance lives for the whole session, so each entry function resets the fields it
// returns.
PickState& picks() {
    static PickState state;
    return state;
}

// Returns 0 when the value cannot be asked, which reads the same as an item set to 0.
int option_of(int dialog, const char* item) {
    QX_STYLER_item_value_type_t v{};
    v.item_id = item;
    v.item_attr = QX_STYLER_VALUE;
    if (QX_STYLER_ask_value(dialog, &v) != 0) return 0;
    int value = v.value.integer;
    QX_STYLER_free_value(&v);
    return value;
}

// The owning part is asked of the prototype when the object is an occurrence; a failure gives
// NULL_TAG.
tag_t part_of_object(tag_t object) {
    tag_t prototype = QX_ASSEM_is_occurrence(object) ? QX_ASSEM_ask_prototype_of_occ(object) : object;
    tag_t part = NULL_TAG;
    if (QX_OBJ_ask_owning_part(prototype, &part) != 0) return NULL_TAG;
    return part;
}

int selection_of(int dialog) {
    int selection = 0;
    ORTZSHARE_ask_dialog_selection_pointer(dialog, &selection);
    return selection;
}

// ---- geometric dialog ----

struct GeoPair {
    // The one or two objects picked for the geometric expression; STEP chooses which slot a pick
    // fills.
    tag_t first = NULL_TAG, second = NULL_TAG;
};

// The selection list shows at most the object of the current step, so switching STEP shows the
// other slot's object.
void refresh_selection(int dialog, GeoPair* pair) {
    int selection = selection_of(dialog);
    QX_UI_clear_sel_list(selection, 0);
    tag_t slot = option_of(dialog, "STEP") == 0 ? pair->first : pair->second;
    if (slot != NULL_TAG) {
        unsigned int object = slot;
        QX_UI_add_to_sel_list(selection, 1, &object, 1);
    }
}

int geo_filter(unsigned int object, int*, void* data, int selection) {
    ortz::HostSession session;
    auto* pair = static_cast<GeoPair*>(data);
    // With nothing picked yet, every object passes.
    if (pair->first == NULL_TAG && pair->second == NULL_TAG) return 1;
    // An object already held in a slot passes only while it is in the current selection list, so
    // it can be deselected but not picked again for the other slot.
    if (object == pair->first || object == pair->second) {
        int n = 0;
        unsigned int* list = nullptr;
        QX_UI_ask_sel_object_list(selection, &n, &list);
        bool listed = std::find(list, list + std::max(n, 0), object) != list + std::max(n, 0);
        QX_free(list);
        if (!listed) return 0;
    }
    // Every later pick must lie in the same part as the first held object, so both objects of a
    // distance share one part.
    tag_t reference = pair->first != NULL_TAG ? pair->first : pair->second;
    return part_of_object(object) == part_of_object(reference) ? 1 : 0;
}

int geo_picked(int n_selected, unsigned int* selected, int n_deselected, unsigned int* deselected, void* data,
               int selection) {
    ortz::HostSession session;
    auto* pair = static_cast<GeoPair*>(data);
    int dialog = 0;
    QX_UI_ask_sel_dialog(selection, &dialog);
    int step = option_of(dialog, "STEP");
    // The slot and its partner are references into the pair, so the assignments below change the
    // dialog's data directly.
    tag_t& slot = step == 0 ? pair->first : pair->second;
    tag_t& other = step == 0 ? pair->second : pair->first;
    if (n_selected > 0) {
        // Only the first selected object is kept.
        slot = selected[0];
        // After filling a slot while the other is still empty, STEP moves to the other slot, so a
        // second pick fills it.
        if (other == NULL_TAG) ortz::set_item_choice(dialog, "STEP", step == 0 ? 1 : 0);
    }
    // Deselecting the slot's own object empties the slot.
    for (int i = 0; i < n_deselected; ++i)
        if (deselected[i] == slot) slot = NULL_TAG;
    refresh_selection(dialog, pair);
    return 0;
}

bool is_line(tag_t object) {
    int type = 0, subtype = 0;
    tag_t prototype = QX_ASSEM_is_occurrence(object) ? QX_ASSEM_ask_prototype_of_occ(object) : object;
    // Only the line type counts, checked on the prototype for occurrences.
    return QX_OBJ_ask_type_and_subtype(prototype, &type, &subtype) == 0 && type == QX_MODL_LINE_TYPE;
}

// ---- inter-part dialog ----

void put_sorted(int dialog, const char* item, std::vector<std::string> texts) {
    // The vector is taken by value, and sorting compares bytes as unsigned, so texts with
    // high-byte characters sort after plain ASCII.
    std::sort(texts.begin(), texts.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        });
    });
    // An empty list gets one blank entry so the item is never left without entries.
    if (texts.empty()) texts.push_back(" ");
    char** list = nullptr;
    for (const std::string& t : texts)
        zb_add_str_list(&list, t.c_str());
    ORTZSHARE_UI_put_item_entries(dialog, item, list);
    zb_free_str_list(&list);
}

std::vector<tag_t> expressions_of(tag_t part) {
    int n = 0;
    tag_t* exps = nullptr;
    std::vector<tag_t> out;
    if (part != NULL_TAG && QX_EXP_ask_part_expressions(part, &n, &exps) == 0 && exps != nullptr)
        out.assign(exps, exps + n);
    QX_free(exps);
    return out;
}

std::string definition(tag_t exp) {
    char* text = nullptr;
    std::string out;
    if (QX_EXP_ask_definition(exp, &text) == 0 && text != nullptr) out = text;
    QX_free(text);
    return out;
}

// Strips the last extension from the simple name: "plate.prt" gives "plate" and "a.b.prt" gives
// "a.b".
std::string part_stem(tag_t part) {
    char name[QX_FSPEC_BUFSIZE] = "";
    QX_PART_ask_simple_name(part, name);
    std::string s = name;
    std::size_t dot = s.rfind('.');
    return dot == std::string::npos ? s : s.substr(0, dot);
}

tag_t named_part(int dialog) {
    char text[257] = "";
    if (ORTZSHARE_UI_ask_item_text(dialog, "PARTNAME", text, sizeof text) != 0) return NULL_TAG;
    for (int i = 0, n = QX_PART_ask_num_parts(); i < n; ++i) {
        tag_t part = QX_PART_ask_nth_part(i);
        // The first loaded part whose stem equals the PARTNAME text wins; no match gives NULL_TAG.
        if (part_stem(part) == text) return part;
    }
    return NULL_TAG;
}

void describe(int dialog) {
    PickState& s = picks();
    // The previous choice is cleared first, so a text that matches no expression leaves chosen at
    // NULL_TAG.
    s.chosen = NULL_TAG;
    char entry[1024] = "";
    ORTZSHARE_UI_ask_item_text(dialog, "EXPNAME", entry, sizeof entry);
    // An expression is chosen when its whole definition equals the EXPNAME text; if several match,
    // the last one wins.
    for (tag_t exp : expressions_of(named_part(dialog)))
        if (definition(exp) == entry) s.chosen = exp;
    // The label is blanked first and stays blank unless an owner with a non-empty feature name is
    // found.
    ORTZSHARE_UI_set_item_label(dialog, "EXP_DESCRIPT", " ");
    tag_t owner = NULL_TAG;
    if (s.chosen == NULL_TAG || QX_EXP_ask_owner(s.chosen, &owner) != 0 || owner == NULL_TAG) return;
    char* name = nullptr;
    std::string text;
    if (QX_MODL_ask_feat_name(owner, &name) == 0 && name != nullptr) text = name;
    QX_free(name);
    if (text.empty()) return;
    char* descriptor = nullptr;
    // The descriptor is appended after " : " only when it is not empty, giving "FEATURE :
    // descriptor".
    if (QX_EXP_ask_descriptor(s.chosen, &descriptor) == 0 && descriptor != nullptr && descriptor[0] != '\0')
        text += std::string(" : ") + descriptor;
    QX_free(descriptor);
    ORTZSHARE_UI_set_item_label(dialog, "EXP_DESCRIPT", text.c_str());
}

void choose_first(int dialog) {
    ORTZSHARE_UI_select_item_index(dialog, "EXPNAME", 0);
    describe(dialog);
}

int fill_expressions(int dialog) {
    tag_t part = named_part(dialog);
    std::vector<tag_t> exps = expressions_of(part);
    // A part without expressions returns -1 and leaves the list as it was.
    if (exps.empty()) return -1;
    char raw[250] = "";
    ORTZSHARE_UI_ask_item_text(dialog, "FILTER", raw, sizeof raw);
    std::string filter;
    // Wildcard characters are dropped and the filter is cut to 149 characters, so "*len*" becomes
    // "len".
    for (char c : std::string(raw))
        if (c != '*' && c != '?') filter.push_back(c);
    if (filter.size() > 149) filter.resize(149);
    std::vector<std::string> kept;
    for (tag_t exp : exps) {
        std::string text = definition(exp);
        std::string name = text.substr(0, text.find('='));
        // The filter is a plain substring test on the name before '=': "len" keeps "p1_length=20"
        // and drops "width=5". A text without '=' is tested whole.
        if (filter.empty() || name.find(filter) != std::string::npos) kept.push_back(text);
    }
    put_sorted(dialog, "EXPNAME", kept);
    if (!kept.empty()) choose_first(dialog);
    return 0;
}

// Keeps exactly one face in the selection list and fills the expression list from it.
int face_picked(int n_selected, unsigned int* selected, int, unsigned int*, void*, int selection) {
    ortz::HostSession session;
    QX_UI_clear_sel_list(selection, 0);
    if (n_selected < 1) return 0;
    unsigned int face = selected[0];
    QX_UI_add_to_sel_list(selection, 1, &face, 1);
    int dialog = 0;
    QX_UI_ask_sel_dialog(selection, &dialog);
    tag_t part = part_of_object(face);
    // PARTNAME is switched to the face's part, so the lists and describe() work on that part.
    ORTZSHARE_UI_select_item_text(dialog, "PARTNAME", part_stem(part).c_str(), 0);
    // When FEATURE is 0, the list is the part's expressions narrowed by the filter; otherwise it
    // holds only the expressions of features that made the face.
    if (option_of(dialog, "FEATURE") == 0) {
        fill_expressions(dialog);
        return 0;
    }
    // Feature faces are compared with the face's prototype, so a face picked through an occurrence
    // still matches.
    tag_t prototype = QX_ASSEM_is_occurrence(face) ? QX_ASSEM_ask_prototype_of_occ(face) : face;
    std::vector<std::string> texts;
    int n = 0;
    tag_t* features = nullptr;
    QX_MODL_ask_features_of_part(part, &n, &features);
    for (int i = 0; i < n; ++i) {
        int n_faces = 0;
        tag_t* faces = nullptr;
        QX_MODL_ask_feat_faces(features[i], &n_faces, &faces);
        bool made = std::find(faces, faces + std::max(n_faces, 0), prototype) != faces + std::max(n_faces, 0);
        QX_free(faces);
        if (!made) continue;
        int n_exps = 0;
        tag_t* exps = nullptr;
        QX_EXP_ask_owner_expressions(features[i], &n_exps, &exps);
        for (int k = 0; k < n_exps; ++k)
            texts.push_back(definition(exps[k]));
        QX_free(exps);
    }
    QX_free(features);
    // The filter text is not applied to the feature list.
    put_sorted(dialog, "EXPNAME", texts);
    choose_first(dialog);
    return 0;
}

int geo_back(int, void*, QX_STYLER_item_value_type_p_t) {
    return 1;
}
int inter_nothing_open(int, void*, QX_STYLER_item_value_type_p_t) {
    return 0;
}

} // namespace

extern "C" {

// Opens the geometric dialog and, on answer 2, builds a distance between two picked objects or a
// length of a single one.
int kq_geo_expression(int* response, tag_t* expression, int* append) {
    // Five entries counting the end marker, matching the count passed to the create call.
    static QX_STYLER_callback_info_t table[] = {
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_CONSTRUCTOR_REASON, 0, GEO_cons_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_OK_REASON, 0, GEO_ok_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_BACK_REASON, 0, geo_back},
        {"STEP", QX_STYLER_ACTIVATE_REASON, 0, GEO_select_cb},
        {QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr}};
    GeoPair pair;
    int answer = 0;
    // The append flag is reset so a cancelled dialog reports 0.
    picks().geo_append = 0;
    int rc = QX_STYLER_create_dialog("kq_geo_expression.dlg", table, 5, &pair, &answer);
    if (rc != 0) {
        std::string text = ortz::fail_text(rc);
        QX_UI_set_status(text.c_str());
        ORTZSHARE_printf("%s\n", text.c_str());
        return rc;
    }
    if (response != nullptr) *response = answer;
    // The expression is set to NULL_TAG first, so any case that builds nothing returns NULL_TAG.
    if (answer == 2 && expression != nullptr) {
        *expression = NULL_TAG;
        tag_t exp = NULL_TAG;
        tag_t part = part_of_object(pair.first);
        // A distance needs both objects in one part; the expression is made in that part, set as
        // work part quietly with display off, and the previous work part is restored afterwards.
        if (pair.first != NULL_TAG && pair.second != NULL_TAG && part_of_object(pair.second) == part) {
            tag_t previous = NULL_TAG;
            QX_DISP_set_display(0);
            if (QX_ASSEM_set_work_part_quietly(part, &previous) == 0) {
                tag_t a = QX_ASSEM_is_occurrence(pair.first) ? QX_ASSEM_ask_prototype_of_occ(pair.first)
                                                             : pair.first;
                tag_t b = QX_ASSEM_is_occurrence(pair.second) ? QX_ASSEM_ask_prototype_of_occ(pair.second)
                                                              : pair.second;
                if (QX_EXP_create_distance(a, b, &exp) != 0) exp = NULL_TAG;
                if (previous != NULL_TAG) ASSY_set_work_part(previous);
            }
            QX_DISP_set_display(1);
        } else if (pair.first != NULL_TAG && pair.second == NULL_TAG) {
            tag_t previous = NULL_TAG;
            QX_DISP_set_display(0);
            if (QX_ASSEM_set_work_part_quietly(part, &previous) == 0) {
                tag_t a = QX_ASSEM_is_occurrence(pair.first) ? QX_ASSEM_ask_prototype_of_occ(pair.first)
                                                             : pair.first;
                if (QX_EXP_create_length(a, &exp) != 0) exp = NULL_TAG;
                if (previous != NULL_TAG) ASSY_set_work_part(previous);
            }
            QX_DISP_set_display(1);
        }
        *expression = exp;
    }
    // The append choice is reported whatever the answer was.
    if (append != nullptr) *append = picks().geo_append;
    return 0;
}

int GEO_cons_cb(int dialog, void* client, QX_STYLER_item_value_type_p_t) {
    ortz::HostSession session;
    int selection = 0;
    // A pick that cannot be set up leaves the dialog without selection; the console says which step failed.
    if (ORTZSHARE_ask_dialog_selection_pointer(dialog, &selection) != 0) {
        ortz::diagnostic_line("fail to ask sel_data");
        return 0;
    }
    // Three mask entries are enabled: two of body type and one of line type.
    QX_UI_mask_t mask[] = {{QX_MODL_BODY_TYPE, 2, 20}, {QX_MODL_BODY_TYPE, 3, 1}, {QX_MODL_LINE_TYPE, 0, 0}};
    if (QX_UI_set_sel_mask(selection, QX_UI_MASK_CLEAR_AND_ENABLE, 3, mask) != 0)
        ortz::diagnostic_line("fail1");
    // The pair passed as client data reaches geo_filter and geo_picked.
    if (QX_UI_set_sel_procs(selection, geo_filter, geo_picked, client) != 0) ortz::diagnostic_line("fail2");
    return 0;
}

int GEO_ok_cb(int dialog, void* client, QX_STYLER_item_value_type_p_t) {
    ortz::HostSession session;
    auto* pair = static_cast<GeoPair*>(client);
    // APPEND is read before the check, so it is recorded even when the dialog stays open.
    picks().geo_append = option_of(dialog, "APPEND");
    // Accepts with 1 when there are two objects, or one object that is a line; otherwise it
    // prompts and returns 0.
    if (pair->first != NULL_TAG && (pair->second != NULL_TAG || is_line(pair->first))) return 1;
    QX_UI_set_prompt("Select geometric expression objects");
    int step = option_of(dialog, "STEP");
    // If the current step already holds an object, STEP moves to the other slot, which is the one
    // still missing.
    if ((step == 0 ? pair->first : pair->second) != NULL_TAG)
        ortz::set_item_choice(dialog, "STEP", step == 0 ? 1 : 0);
    refresh_selection(dialog, pair);
    return 0;
}

int GEO_select_cb(int dialog, void* client, QX_STYLER_item_value_type_p_t) {
    ortz::HostSession session;
    refresh_selection(dialog, static_cast<GeoPair*>(client));
    return 0;
}

// Opens the inter-part dialog; any answer other than 3 or 4 is treated as 2 and returns the
// expression describe() chose.
int kq_interpart_exp(int* response, tag_t* expression, int* append) {
    static QX_STYLER_callback_info_t table[] = {
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_CONSTRUCTOR_REASON, 0, INTERPART_const_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_DESTRUCTOR_REASON, 0, inter_nothing_open},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_OK_REASON, 0, INTERPART_ok_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_BACK_REASON, 0, geo_back},
        {"PARTNAME", QX_STYLER_ACTIVATE_REASON, 0, INTERPART_partname_cb},
        {"FEATURE", QX_STYLER_VALUE_CHANGED_REASON, 0, inter_nothing_open},
        {"FILTER", QX_STYLER_ACTIVATE_REASON, 0, INTERPART_strfilter_cb},
        {"EXPNAME", QX_STYLER_ACTIVATE_REASON, 0, INTERPART_sclick_cb},
        {"EXPNAME", QX_STYLER_DOUBLE_CLICK_REASON, 0, INTERPART_dclick_cb},
        {QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr}};
    // The choice of an earlier run never comes back.
    picks().chosen = NULL_TAG;
    // The append flag is reset as well, so only this dialog's OK sets it.
    picks().inter_append = 0;
    int answer = 0;
    // Ten entries counting the end marker; no client data is passed, so the callbacks work through
    // picks().
    int rc = QX_STYLER_create_dialog("kq_interpart_exp.dlg", table, 10, nullptr, &answer);
    if (rc != 0) {
        std::string text = ortz::fail_text(rc);
        QX_UI_set_status(text.c_str());
        ortz::diagnostic_line(text); // a dialog that cannot open is also told on the console
        return rc;
    }
    // Answers 3 and 4 leave the expression and append outputs untouched.
    if (answer != 3 && answer != 4) {
        answer = 2;
        if (expression != nullptr) *expression = picks().chosen;
        if (append != nullptr) *append = picks().inter_append;
    }
    if (response != nullptr) *response = answer;
    return 0;
}

int INTERPART_const_cb(int dialog, void*, QX_STYLER_item_value_type_p_t) {
    ortz::HostSession session;
    std::vector<std::string> names;
    int loaded = QX_PART_ask_num_parts();
    // The message is shown when no part is loaded, and the list then gets only the blank entry.
    if (loaded == 0) uc1601("Please open the original part file", 1);
    for (int i = 0; i < loaded; ++i) {
        tag_t part = QX_PART_ask_nth_part(i);
        // Only parts that have at least one expression are offered.
        if (!expressions_of(part).empty()) names.push_back(part_stem(part));
    }
    put_sorted(dialog, "PARTNAME", names);
    // The first part is selected and its expressions are listed before any pick.
    ORTZSHARE_UI_select_item_index(dialog, "PARTNAME", 0);
    fill_expressions(dialog);
    int selection = 0;
    // A pick that cannot be set up leaves the dialog without selection; the console says which step failed.
    if (ORTZSHARE_ask_dialog_selection_pointer(dialog, &selection) != 0) {
        ortz::diagnostic_line("fail to ask sel_data");
        return 0;
    }
    QX_UI_mask_t faces{QX_MODL_BODY_TYPE, 2, 20};
    if (QX_UI_set_sel_mask(selection, QX_UI_MASK_CLEAR_AND_ENABLE, 1, &faces) != 0)
        ortz::diagnostic_line("fail1");
    // The filter accepts whatever kq_accept_cb returns; face_picked receives no client data.
    if (QX_UI_set_sel_procs(
            selection, [](unsigned int, int*, void*, int) { return kq_accept_cb(); }, face_picked, nullptr) !=
        0)
        ortz::diagnostic_line("fail2");
    return 0;
}

// Only records the APPEND choice; the expression was set by the last describe().
int INTERPART_ok_cb(int dialog, void*, QX_STYLER_item_value_type_p_t) {
    ortz::HostSession session;
    picks().inter_append = option_of(dialog, "APPEND");
    return 1;
}

int INTERPART_partname_cb(int dialog, void*, QX_STYLER_item_value_type_p_t) {
    ortz::HostSession session;
    fill_expressions(dialog);
    // The picked face is cleared, since it may belong to another part.
    QX_UI_clear_sel_list(selection_of(dialog), 0);
    return 0;
}

int INTERPART_strfilter_cb(int dialog, void*, QX_STYLER_item_value_type_p_t) {
    ortz::HostSession session;
    fill_expressions(dialog);
    return 0;
}

int INTERPART_sclick_cb(int dialog, void*, QX_STYLER_item_value_type_p_t) {
    ortz::HostSession session;
    describe(dialog);
    return 0;
}

// Same as a single click, but it returns 1 as the OK callback does.
int INTERPART_dclick_cb(int dialog, void*, QX_STYLER_item_value_type_p_t) {
    ortz::HostSession session;
    describe(dialog);
    return 1;
}

} // extern "C"
