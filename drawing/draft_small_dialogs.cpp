// Small classic dialogs of the drawing commands: the recommended view scale, the component types of
// the component drawing, the views of a component drawing template, and the edit section line
// dialog that adds, deletes or moves segments of an existing section view's line.
#include "core/diagnostics.h"
#include "core/host_helpers.h"
#include "core/host_session.h"
#include "core/text_copy.h"
#include "drawing/draft_dialog_common.h"
#include "drawing/draft_dialog_selection.h"
#include "drawing/drafting_internal.h"
#include "ortzcomint/drafting.h"

#include "qx/draw.h"
#include "qx/layers.h"
#include "qx/memory.h"
#include "qx/objects.h"
#include "qx/session.h"
#include "qx/styler.h"
#include "qx/ui.h"
#include "qx/view.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace ortz::draft::small_dialogs {

using Session = ortz::HostSession;

using ortz::application_code;

// The dialog file of the application: the mold file, its die twin, none for other codes.
const char* dialog_file_of_application(const char* mold, const char* die) {
    // An application code of 1 selects the first file and 2 the second; any other code, for
    // example 3, yields nullptr, and every caller below then returns 0 without opening a dialog.
    const int code = application_code();
    return code == 1 ? mold : code == 2 ? die : nullptr;
}

// An empty list gives nullptr, which callers treat as a count of 0. Otherwise `raw` holds pointers
// borrowed from `texts` and is discarded on return, so `texts` must stay alive for the whole host
// call.
char** host_array(const std::vector<std::string>& texts) {
    if (texts.empty()) return nullptr;
    std::vector<const char*> raw;
    for (const std::string& t : texts)
        raw.push_back(t.c_str());
    return qx::host_string_array(raw.data(), static_cast<int>(raw.size()));
}

// Returns the host status unchanged; callers treat any nonzero value as failure and stop filling
// the dialog.
int set_entries(int dialog_id, const char* item, int count, char** texts) {
    return KQ_DR_UI_DLG_set_sel_list_values(dialog_id, item, count, texts);
}

// Passes index -1 rather than the position of a single entry; it is called only after the list has
// been filled.
int select_all(int dialog_id, const char* item) {
    return KQ_DR_UI_DLG_set_list_value(dialog_id, item, -1);
}

// ---- edit section line ---------------------------------------------------------------------------

int segment_mode(int dialog_id) {
    // If the option index cannot be read, mode stays 0. A failed read therefore behaves like the
    // first radio choice, the add mode in the selection callbacks.
    int mode = 0;
    KQ_DR_UI_DLG_get_option_index(dialog_id, "RAD_SEGMENT", &mode);
    return mode;
}

} // namespace ortz::draft::small_dialogs

using namespace ortz::draft::small_dialogs;

extern "C" {

// ------------------------------------------------------------------------------------------------
// Scale
// ------------------------------------------------------------------------------------------------

int KQ_DR_UI_create_scale_dlg(KQ_DR_scale_t* scale, int* response) {
    Session session;
    // Every callback and dialog entry point below checks the host session first; most of them
    // return 1 when it is not available.
    if (!session.ok()) return 1;
    const char* file = dialog_file_of_application("kq_dr_ui_scale.dlg", "kq_dr_ui_scale_svx.dlg");
    // Without a dialog file for this application the function returns 0 and `*response` is left as
    // it was.
    if (file == nullptr) return 0;
    constexpr int kCount = 4;
    // The table is static and kCount counts the end-of-table entry, so the count and the
    // initializer must change together.
    static QX_STYLER_callback_info_t table[kCount] = {
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_CONSTRUCTOR_REASON, 0, KQ_DR_SCALE_constructor_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_OK_REASON, 0, KQ_DR_SCALE_ok_cb},
        {"REAL_RECOM", QX_STYLER_ACTIVATE_REASON, 0, KQ_DR_SCALE_recommend_cb},
        {QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr},
    };
    // The answer goes through a local copy, so `*response` is written only when opening the dialog
    // returns 0. An answer of 9 is reported as 2, and any other answer passes through unchanged.
    int answer = *response;
    int rc = ortz::draft::open_dialog(file, table, kCount, scale, &answer);
    if (rc == 0) *response = answer == 9 ? 2 : answer;
    return rc;
}

int KQ_DR_SCALE_constructor_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (!session.ok()) return 1;
    auto* scale = static_cast<KQ_DR_scale_t*>(client_data);
    // The recommended scale is put into REAL_RECOM only when there is no message or the status
    // message was set without error. The callback returns 0 in every case.
    int rc = scale->message != nullptr ? QX_UI_set_status(scale->message) : 0;
    if (rc == 0) KQ_DR_UI_DLG_set_widgetreal(dialog_id, "REAL_RECOM", scale->recommended_scale);
    return 0;
}

int KQ_DR_SCALE_ok_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (!session.ok()) return 1;
    auto* scale = static_cast<KQ_DR_scale_t*>(client_data);
    double value = 0;
    // A value that cannot be read keeps the dialog open rather than handing back the old one.
    if (KQ_DR_UI_DLG_get_widgetreal(dialog_id, "REAL_RECOM", &value) != 0 || !(value > 0)) return 0;
    scale->recommended_scale = value;
    // Returning 1 is the path that accepts the value.
    return 1;
}

int KQ_DR_SCALE_recommend_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value) {
    // Activating REAL_RECOM stores the value by the same rules as OK and returns the same status.
    return KQ_DR_SCALE_ok_cb(dialog_id, client_data, value);
}

// ------------------------------------------------------------------------------------------------
// Component types
// ------------------------------------------------------------------------------------------------

int KQ_DR_UI_create_type_sel_dlg(int* response, KQ_DR_comp_draw_t* comp) {
    Session session;
    if (!session.ok()) return 1;
    const char* file = dialog_file_of_application("kq_dr_ui_type_sel.dlg", "kq_dr_ui_type_sel_svx.dlg");
    if (file == nullptr) return 0;
    constexpr int kCount = 7;
    static QX_STYLER_callback_info_t table[kCount] = {
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_CONSTRUCTOR_REASON, 0, KQ_DR_TYPE_constructor_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_OK_REASON, 0, KQ_DR_TYPE_ok_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_BACK_REASON, 0, KQ_DR_TYPE_back_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_CANCEL_REASON, 0, KQ_DR_TYPE_cancel_cb},
        {"MLST_TYPES", QX_STYLER_ACTIVATE_REASON, 0, KQ_DR_TYPE_mlst_types_act_cb},
        {"MLST_TYPES", QX_STYLER_DOUBLE_CLICK_REASON, 0, KQ_DR_TYPE_mlst_types_double_click_cb},
        {QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr},
    };
    // `response` goes straight to the host here, with no remapping of the answer.
    return ortz::draft::open_dialog(file, table, kCount, comp, response);
}

int KQ_DR_TYPE_constructor_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (!session.ok()) return 1;
    auto* comp = static_cast<KQ_DR_comp_draw_t*>(client_data);
    // Types are loaded into `view_info` from the definition file each time the dialog is
    // constructed. If loading or filling the list fails, the list is left as it is and 0 is still
    // returned.
    if (KQ_DR_UI_get_comp_types_from_def_file(&comp->view_info) != 0) return 0;
    if (set_entries(dialog_id, "MLST_TYPES", comp->view_info.type_count, comp->view_info.component_types) !=
        0)
        return 0;
    // Each non-null type text is passed to the list-entry selection call by its text, so null
    // slots in the array are skipped.
    for (int i = 0; i < comp->view_info.type_count; ++i) {
        if (comp->view_info.component_types[i] != nullptr)
            KQ_DR_UI_DLG_select_list_entry(dialog_id, "MLST_TYPES", comp->view_info.component_types[i]);
    }
    return 0;
}

int KQ_DR_TYPE_ok_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (!session.ok()) return 1;
    auto* comp = static_cast<KQ_DR_comp_draw_t*>(client_data);
    // The previous choice is freed and reset to null/0 before reading the list. A later empty
    // result then leaves `vis_types` consistent instead of pointing to freed memory.
    if (comp->view_info.vis_types != nullptr)
        QX_free_string_array(comp->view_info.vis_type_count, comp->view_info.vis_types);
    comp->view_info.vis_types = nullptr;
    comp->view_info.vis_type_count = 0;
    const std::vector<std::string> chosen = ortz::draft::list_texts(dialog_id, "MLST_TYPES", true);
    comp->view_info.vis_types = host_array(chosen);
    // When nothing is chosen, host_array returns nullptr and the count becomes 0 instead of the
    // vector size.
    comp->view_info.vis_type_count =
        comp->view_info.vis_types != nullptr ? static_cast<int>(chosen.size()) : 0;
    // The console gets the number of types chosen, for whoever follows the visibility settings.
    ortz::diagnostic_line("sel type count = " + std::to_string(comp->view_info.vis_type_count));
    return 1;
}

// ------------------------------------------------------------------------------------------------
// Views of a component drawing template
// ------------------------------------------------------------------------------------------------

int KQ_DR_UI_create_view_sel_dlg(int* response, KQ_DR_view_sel_t* selection) {
    Session session;
    if (!session.ok()) return 0;
    const char* file = dialog_file_of_application("kq_dr_ui_view_sel.dlg", "kq_dr_ui_view_sel_svx.dlg");
    if (file == nullptr) return 0;
    constexpr int kCount = 4;
    static QX_STYLER_callback_info_t table[kCount] = {
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_CONSTRUCTOR_REASON, 0, KQ_DR_VW_SEL_constructor_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_OK_REASON, 0, KQ_DR_VW_SEL_ok_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_BACK_REASON, 0, KQ_DR_VW_SEL_back_cb},
        {QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr},
    };
    return ortz::draft::open_dialog(file, table, kCount, selection, response);
}

int KQ_DR_VW_SEL_constructor_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (!session.ok()) return 1;
    auto* selection = static_cast<KQ_DR_view_sel_t*>(client_data);
    char path[KQ_DR_FILE_BUFSIZE] = "";
    // The template name is resolved under "component_drawing". If that fails, the list stays empty
    // and the dialog still opens.
    if (KQ_DR_get_full_path_name(selection->template_file, "component_drawing", path) != 0) return 0;
    int count = 0;
    char** names = nullptr;
    // Entries are selected only when both the name query and the list fill succeed. The names are
    // freed afterwards either way, because set_entries does not take them over.
    if (KQ_DR_ask_view_names_in_template(path, &count, &names) == 0 &&
        set_entries(dialog_id, "MLIST_VIEWS", count, names) == 0) {
        select_all(dialog_id, "MLIST_VIEWS");
    }
    if (names != nullptr) QX_free_string_array(count, names);
    return 0;
}

int KQ_DR_VW_SEL_ok_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (!session.ok()) return 1;
    auto* selection = static_cast<KQ_DR_view_sel_t*>(client_data);
    // Uses the same free-then-reset pattern as the component type OK callback, so pressing OK
    // twice replaces the earlier choice.
    if (selection->chosen_names != nullptr)
        QX_free_string_array(selection->chosen_count, selection->chosen_names);
    selection->chosen_names = nullptr;
    selection->chosen_count = 0;
    const std::vector<std::string> chosen = ortz::draft::list_texts(dialog_id, "MLIST_VIEWS", true);
    selection->chosen_names = host_array(chosen);
    selection->chosen_count = selection->chosen_names != nullptr ? static_cast<int>(chosen.size()) : 0;
    return 1;
}

// ------------------------------------------------------------------------------------------------
// Edit section line
// ------------------------------------------------------------------------------------------------

int kq_dr_esl_find_segment(int kind, tag_t line, tag_t object, bool* found, int* segment) {
    (void)kind;
    *found = false;
    *segment = -1;
    tag_t parent = 0;
    double direction[3];
    int count = 0;
    QX_DRAW_sxline_sxsegs_t* segments = nullptr;
    // The outputs are reset before the query, so on a failed query callers see "not found" with
    // segment -1.
    if (int rc = QX_DRAW_ask_section_line(line, &parent, direction, &count, &segments)) return rc;
    // The loop stops at the first segment whose point references `object`. For example, a match at
    // index 2 gives segment 2. An object of 0 never matches, so untagged points cannot be found.
    for (int i = 0; i < count && !*found; ++i) {
        if (segments[i].point != nullptr && segments[i].point->object == object && object != 0) {
            *found = true;
            *segment = i;
        }
    }
    // The segment array is freed once the search is done, whether or not a match was found.
    QX_DRAW_free_sxsegs(count, segments);
    return 0;
}

int kq_dr_esl_add_segment(tag_t section_view, tag_t line, tag_t object, const double position[3]) {
    QX_DRAW_sxline_point_t point{};
    // With an object, the new segment point is tied to that object within the section view (kind
    // 1). Without one it is a kind-5 point at the given x and y, and `position[2]` is not used.
    if (object != 0) {
        point.object = object;
        point.view = section_view;
        point.point_kind = 1;
        point.association = 1;
    } else {
        point.point_kind = 5;
        point.x = position[0];
        point.y = position[1];
    }
    return QX_DRAW_add_sxseg(line, 2, &point);
}

int kq_dr_esl_move_segment(int kind, tag_t line, int selection, const double position[3]) {
    int n = 0;
    unsigned int* objects = nullptr;
    // Only the first selected object is used, and the host list is freed before the search.
    if (int rc = QX_UI_ask_sel_object_list(selection, &n, &objects)) return rc;
    const tag_t first = n > 0 && objects != nullptr ? objects[0] : 0;
    QX_free(objects);
    bool found = false;
    int segment = -1;
    // If nothing is selected, rc stays 0 and no segment is moved. The move also needs the object
    // to already define a segment of the line.
    int rc = first != 0 ? kq_dr_esl_find_segment(kind, line, first, &found, &segment) : 0;
    if (rc == 0 && found) {
        QX_DRAW_sxline_point_t point{};
        point.point_kind = 5;
        point.x = position[0];
        point.y = position[1];
        rc = QX_DRAW_move_sxseg(line, segment, &point);
    }
    // After the list query succeeds, the selection is cleared whatever the outcome, so the next
    // pick starts empty.
    QX_UI_clear_sel_list(selection, 1);
    return rc;
}

int kq_dr_esl_filter(unsigned int object, int type[3], void* user_data, int selection) {
    (void)type;
    auto* rec = static_cast<kq_dr_ed_sect_line_rec*>(user_data);
    int dialog_id = 0;
    // If the dialog or the segment search cannot be queried, the result is 0.
    if (QX_UI_ask_sel_dialog(selection, &dialog_id) != 0) return 0;
    bool found = false;
    int segment = -1;
    if (kq_dr_esl_find_segment(rec->line_kind, rec->section_line, object, &found, &segment) != 0) return 0;
    // In mode 0 (add), the result is 1 only for objects that do not yet define a segment. In the
    // other modes it is 1 only for objects that already do. For example, in delete mode an object
    // on segment 3 gives 1.
    return segment_mode(dialog_id) == 0 ? (found ? 0 : 1) : (found ? 1 : 0);
}

int kq_dr_esl_select(int n_selected, unsigned int* selected, int, unsigned int*, void* user_data,
                     int selection) {
    // An empty pick does nothing and does not clear the list.
    if (n_selected < 1) return 0;
    auto* rec = static_cast<kq_dr_ed_sect_line_rec*>(user_data);
    int dialog_id = 0;
    // The status of this query is ignored; dialog_id stays 0 if it fails.
    QX_UI_ask_sel_dialog(selection, &dialog_id);
    const int mode = segment_mode(dialog_id);
    int rc = 0;
    if (mode == 0) {
        unsigned int cursor_view = 0;
        double at[3];
        QX_UI_ask_sel_cursor_pos(selection, &cursor_view, at);
        // A segment is added only when the cursor is in the parent view recorded by the dialog
        // constructor. A pick in any other view is dropped, though the selection is still cleared.
        if (cursor_view == rec->parent_view)
            rc = kq_dr_esl_add_segment(rec->section_view, rec->section_line, selected[0], at);
    } else if (mode == 1) {
        bool found = false;
        int segment = -1;
        rc = kq_dr_esl_find_segment(rec->line_kind, rec->section_line, selected[0], &found, &segment);
        if (rc == 0 && found) rc = QX_DRAW_delete_sxseg(rec->section_line, segment);
    } else {
        KQ_DR_UI_DLG_set_sensitivity(dialog_id, "ACT_PT_CONST", true);
        QX_UI_set_prompt("Choose Point Constructor");
        return 0;
    }
    QX_UI_clear_sel_list(selection, 1);
    // Errors are reported through the error note rather than returned; the callback always returns
    // 0.
    if (rc != 0) KQ_DR_ERROR_note(rc);
    return 0;
}

int KQ_DR_create_ed_sect_line_dlg(tag_t section_view, int* response) {
    int type = 0, subtype = 0;
    // A view that is not a section view, or whose type cannot be read, returns 0 without opening
    // the dialog.
    if (QX_VIEW_ask_type(section_view, &type, &subtype) != 0 || type != QX_VIEW_SECTION) return 0;
    Session session;
    if (!session.ok()) return 1;
    kq_dr_ed_sect_line_rec rec{};
    rec.section_view = section_view;
    // The cursor view and the view-update suppression are saved and overridden before the dialog
    // opens, and restored after it closes whatever the dialog status.
    int cursor = 0, suppress = 0;
    QX_UI_ask_cursor_view(&cursor);
    QX_UI_set_cursor_view(0);
    QX_DRAW_ask_suppress_view_update(&suppress);
    QX_DRAW_set_suppress_view_update(1);
    // The current drawing is remembered so it can be reopened if editing switched to another
    // drawing.
    tag_t remembered = 0;
    QX_DRAW_ask_current_drawing(&remembered);
    set_to_core_view();
    const char* file = dialog_file_of_application("kq_dr_ed_sect_line.dlg", "kq_dr_ed_sect_line_svx.dlg");
    int status = 0;
    if (file != nullptr) {
        constexpr int kCount = 6;
        static QX_STYLER_callback_info_t table[kCount] = {
            {QX_STYLER_DIALOG_INDEX, QX_STYLER_CONSTRUCTOR_REASON, 0, KQ_DR_ESL_constructor_cb},
            {QX_STYLER_DIALOG_INDEX, QX_STYLER_OK_REASON, 0, KQ_DR_ESL_ok_cb},
            {QX_STYLER_DIALOG_INDEX, QX_STYLER_BACK_REASON, 0, KQ_DR_ESL_back_cb},
            {"RAD_SEGMENT", QX_STYLER_VALUE_CHANGED_REASON, 0, KQ_DR_ESL_segment_cb},
            {"ACT_PT_CONST", QX_STYLER_ACTIVATE_REASON, 1, KQ_DR_ESL_pt_const_cb},
            {QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr},
        };
        // `rec` is on this function's stack and is handed both to the dialog and, through the
        // constructor, to the selection procedures. It stays valid because the dialog call returns
        // before `rec` goes out of scope.
        status = QX_STYLER_create_dialog(file, table, kCount, &rec, response);
    }
    QX_UI_set_cursor_view(cursor);
    // Display is switched off while the view updates run and is switched back on at the end in
    // every case.
    QX_DISP_set_display(0);
    QX_DRAW_set_suppress_view_update(suppress);
    // With the automatic view update off the views are brought up to date here.
    if (status == 0 && suppress != 0) {
        tag_t now = 0;
        QX_DRAW_ask_current_drawing(&now);
        if (remembered != 0 && now != remembered) {
            status = QX_DRAW_open_drawing(remembered);
            if (status == 0) QX_DISP_regenerate_display();
        }
        // The parent view is updated only if the constructor found one. Any failure stops the
        // later steps and becomes the returned status.
        if (status == 0 && rec.parent_view != 0) status = QX_DRAW_update_one_view(now, rec.parent_view);
        if (status == 0) status = QX_DRAW_update_one_view(now, section_view);
    }
    QX_DISP_set_display(1);
    return status;
}

int KQ_DR_ESL_constructor_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (!session.ok()) return 1;
    auto* rec = static_cast<kq_dr_ed_sect_line_rec*>(client_data);
    // The section line and its kind come from the section view. The parent view then comes from
    // the line query and is used later by the add filter and the final update.
    int rc = QX_DRAW_ask_section_line_of_view(rec->section_view, &rec->section_line, &rec->line_kind);
    double direction[3];
    int count = 0;
    QX_DRAW_sxline_sxsegs_t* segments = nullptr;
    if (rc == 0)
        rc = QX_DRAW_ask_section_line(rec->section_line, &rec->parent_view, direction, &count, &segments);
    // query_value records the segment count; it is 0 if either query failed.
    rec->query_value = count;
    QX_DISP_set_display(1);
    if (rc == 0) rc = QX_DRAW_regenerate_view(rec->section_view);
    if (rc == 0 && rec->parent_view != 0) rc = QX_DRAW_regenerate_view(rec->parent_view);
    // The line is highlighted only after both views regenerated without error.
    if (rc == 0) QX_DISP_set_highlight(rec->section_line, 1);
    static const QX_UI_mask_t mask[] = {{3, -1, 0}, {5, -1, 0}, {6, -1, 0},
                                        {9, -1, 0}, {70, 3, 1}, {200, -1, 0}};
    int selection = 0;
    if (ortz::draft::dialog_selection(dialog_id, &selection) == 0) {
        // All six mask entries are passed, and `rec` becomes the user data that the filter and
        // select procedures cast back.
        QX_UI_set_sel_mask(selection, QX_UI_MASK_CLEAR_AND_ENABLE, 6, mask);
        QX_UI_set_sel_procs(selection, kq_dr_esl_filter, kq_dr_esl_select, rec);
    }
    // Freed with the count returned by the query, which stays 0 if that query failed.
    QX_DRAW_free_sxsegs(count, segments);
    return 0;
}

int KQ_DR_ESL_segment_cb(int dialog_id, void*, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (!session.ok()) return 1;
    const int mode = segment_mode(dialog_id);
    static const char* const prompts[3] = {"Select segment to add", "Select segment to delete",
                                           "Select segment to move"};
    // Only modes 0 to 2 have prompts; any other index leaves the dialog unchanged.
    if (mode < 0 || mode > 2) return 0;
    // ACT_PT_CONST is enabled only for add mode here. kq_dr_esl_select enables it separately after
    // an object is picked in move mode.
    KQ_DR_UI_DLG_set_sensitivity(dialog_id, "ACT_PT_CONST", mode == 0);
    QX_UI_set_prompt(prompts[mode]);
    return 0;
}

int KQ_DR_ESL_pt_const_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (!session.ok()) return 1;
    auto* rec = static_cast<kq_dr_ed_sect_line_rec*>(client_data);
    int selection = 0;
    if (ortz::draft::dialog_selection(dialog_id, &selection) != 0) return 0;
    const int mode = segment_mode(dialog_id);
    double previous[3] = {0, 0, 0};
    // Positions are picked repeatedly until the pick call returns anything other than 5.
    for (;;) {
        double position[3] = {0, 0, 0};
        if (uc1616(QX_MSG_translate("Pick Position"), position) != 5) break;
        int rc = 0;
        if (mode == 0) {
            // In add mode, a pick within 0.01 of the previous one on every axis ends the loop. For
            // example, after (10, 20, 0) a pick at (10.005, 20, 0) stops it. Because `previous`
            // starts at the origin, a first pick at the origin also stops it.
            if (std::fabs(position[0] - previous[0]) <= 0.01 &&
                std::fabs(position[1] - previous[1]) <= 0.01 && std::fabs(position[2] - previous[2]) <= 0.01)
                break;
            rc = kq_dr_esl_add_segment(rec->section_view, rec->section_line, 0, position);
            for (int i = 0; i < 3; ++i)
                previous[i] = position[i];
        } else if (mode == 2) {
            // Move mode uses the object left in the selection list, reports any error itself and
            // ends after one position.
            rc = kq_dr_esl_move_segment(rec->line_kind, rec->section_line, selection, position);
            if (rc != 0) KQ_DR_ERROR_note(rc);
            break;
        }
        // In delete mode, picks are taken without any action until the pick call stops; in add
        // mode, the first failed add ends the loop.
        if (rc != 0) {
            KQ_DR_ERROR_note(rc);
            break;
        }
    }
    return 0;
}

} // extern "C"
