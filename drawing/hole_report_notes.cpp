// Automatic hole notes of a hole report: one note "<category>-<hole>" next to every hole row, in a
// member view, tied to a note object so that they are made again when the report changes; and the
// quadrant edit that rewrites the signs of the X and Y cells.
#include "core/host_helpers.h"
#include "core/host_session.h"
#include "drawing/draft_dialog_common.h"
#include "drawing/draft_dialog_selection.h"
#include "drawing/draft_preference_held.h"
#include "ortzcomint/hole_report.h"

#include "core/text_copy.h"
#include "drawing/hole_report_view_units.h"
#include "ortzcomint/drafting.h"
#include "ortzshare/assembly.h"
#include "qx/attributes.h"
#include "qx/draw.h"
#include "qx/drf.h"
#include "qx/layers.h"
#include "qx/memory.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/session.h"
#include "qx/styler.h"
#include "qx/tabnote.h"
#include "qx/ui.h"
#include "qx/view.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace ortz::hr;

namespace {

std::string cell_text(tag_t cell) {
    char* text = nullptr;
    std::string out;
    if (QX_KQ_tabnote_ask_cell_text(cell, &text) == 0 && text != nullptr) out = text;
    QX_free(text);
    return out;
}

// Makes one note per hole row of the section's table. The report's view and section and the two
// unit codes are stored on a new note object first, when with_object is set; an error there is
// returned before the table lookup status is checked. A missing table gives zero rows, so the loop
// is skipped and no note is made.
int create_notes(const KQ_HR_note_t* record, int part_units, int drawing_units, bool with_object) {
    if (record == nullptr) return 0;
    tag_t table = 0;
    int status = KQ_HR_ask_table_of_section(record->section, &table);

    tag_t note_object = 0;
    if (with_object) {
        unsigned int class_id = 0;
        HOLE_REPORT_init_note_udo_class();
        HOLE_REPORT_ask_note_udo_class_id(&class_id);
        int rc = UDOBJ_create_udo(class_id, &note_object);
        QX_UDOBJ_link_t links[2] = {{1, record->view, 0}, {1, record->section, 0}};
        if (rc == 0) rc = UDOBJ_add_links(note_object, 2, links);
        // Stored in this order: part units first, then drawing units.
        int units[2] = {part_units, drawing_units};
        if (rc == 0) rc = UDOBJ_add_integers(note_object, 2, units);
        if (rc != 0) return rc;
    }
    if (status != 0) return status;

    // The drafting lettering preferences with the first field set to 7 while the notes are made.
    const ortz::draft::DraftingPreferenceHeld lettering(
        QX_DRF_PREF_LETTERING, ortz::draft::DraftingPreferenceHeld::Field::Integer, 0, 7);
    int rows = 0;
    if (record->section != 0 && table != 0) status = QX_TABNOT_ask_nm_rows(table, &rows);
    // Category and diameter carry over from a merged header cell to the hole rows below it until
    // the next header replaces them.
    std::string category_id;
    double diameter = 0;
    for (int r = 0; r < rows && status == 0; ++r) {
        tag_t row = 0;
        if ((status = QX_TABNOT_ask_nth_row(table, r, &row)) != 0) break;
        int cells = 0;
        if ((status = QX_KQ_tabnote_ask_nm_cells(row, &cells)) != 0) break;
        double position[3] = {0, 0, 0};
        std::string text;
        for (int j = 0; j < cells && status == 0; ++j) {
            tag_t cell = 0;
            if ((status = QX_KQ_tabnote_ask_ith_cell(row, j, &cell)) != 0) break;
            std::string value = cell_text(cell);
            // Empty cells and the title and column heading cells are skipped, so they never set
            // the hole text or a coordinate.
            if (value.empty() || value.find("HOLE REPORT") != std::string::npos ||
                value.find("HOLE No.") != std::string::npos) {
                continue;
            }
            bool merged = false;
            QX_KQ_is_cell_merged(cell, &merged);
            // A merged cell is a category header. Its identifier becomes the prefix for the rows
            // that follow. When part and drawing units differ, its diameter is scaled by 25.4 if
            // part_units is 1 and by 1/25.4 otherwise, so 0.5 becomes 12.7 in the first case.
            if (merged) {
                char id[133] = "";
                status = KQ_HR_ACN_parse_category_header(cell, value.c_str(), id, &diameter);
                category_id = id;
                if (part_units != drawing_units) diameter *= part_units == 1 ? 25.4 : 0.03937007874015748;
                continue;
            }
            // Rows with fewer than two cells are never treated as hole rows.
            if (cells < 2) continue;
            if (j == 0) {
                // With category "A" and hole cell "3", the note text is "A-3".
                text = category_id + "-" + value;
            } else if (j == 1 || j == 2) {
                // Cells 1 and 2 give X and Y. A POSITIVE attribute, written by
                // KQ_HR_edit_hole_report, restores the sign the value had before a quadrant edit.
                // For example, a shown "-12.500" with POSITIVE 1 becomes 12.5.
                double v = std::atof(value.c_str());
                int positive = 0, found = 0;
                QX_ATTR_ask_integer(cell, "POSITIVE", &positive, &found);
                if (found) v = positive ? std::fabs(v) : -std::fabs(v);
                position[j - 1] = v;
            }
        }
        if (status != 0) break;
        bool origin_found = false;
        // The diameter and both report tags go to get_note_origin together with the position read
        // from the cells. The same array is then used as the note position.
        status = get_note_origin(diameter, record->section, record->view, position, &origin_found);
        if (status != 0) break;
        // Without an ordinate origin the user is warned once and the loop stops with status 0.
        // Notes already made for earlier rows stay.
        if (!origin_found) {
            const char* lines[] = {"Ordinate origin not found !"};
            QX_UI_message_buttons_t buttons{{"ok", nullptr, nullptr}, {1, 0, 0}};
            int response = 0;
            QX_UI_message_dialog("Warning", QX_UI_MESSAGE_WARNING, 1, lines, &buttons, &response);
            break;
        }
        // Only hole rows get a note: headings and category headers carry no hole text.
        if (cells > 2 && !text.empty()) {
            // The note text is cut to 256 characters.
            std::string cut = text.substr(0, 256);
            const char* line = cut.c_str();
            tag_t note = 0;
            status = QX_DRF_create_note(1, &line, position, 0, &note);
            // When a note object exists, each new note is linked to it so it belongs with the
            // report.
            if (status == 0 && note_object != 0) {
                QX_UDOBJ_link_t link{4, note, 0};
                status = UDOBJ_add_links(note_object, 1, &link);
            }
        }
    }
    return status;
}

} // namespace

extern "C" {

// A result of -1 from the section lookup is turned into success. The caller then sees whatever tag
// was stored, and create_notes makes no notes when that tag is 0.
int KQ_HR_ask_table_of_section(tag_t section, tag_t* tabular_note) {
    int rc = get_tabnote_tag_from_section(section, tabular_note);
    return rc == -1 ? 0 : rc;
}

// Fills identifier and diameter from a category header cell. The identifier is emptied first, so
// it stays empty when the text has too few blank-separated tokens. The diameter is left untouched
// when neither source gives one.
int KQ_HR_ACN_parse_category_header(tag_t cell, const char* text, char identifier[133], double* diameter) {
    identifier[0] = '\0';
    int id_position = 0, diameter_position = 0;
    int status = description_positions(id_position, diameter_position);
    double attribute = 0;
    int found = 0;
    // A MAJOR_DIAMETER attribute on the cell takes precedence. The diameter parsed from the text
    // is used only when that attribute is absent.
    QX_ATTR_ask_real(cell, "MAJOR_DIAMETER", &attribute, &found);
    if (found) *diameter = attribute;
    // Only the first 256 characters of the text are split into tokens. The token positions come
    // from description_positions.
    std::vector<std::string> tokens = blank_tokens(std::string(text != nullptr ? text : "").substr(0, 256));
    if (id_position < static_cast<int>(tokens.size())) ortz::copy_text(identifier, 133, tokens[id_position]);
    double read = 0;
    if (diameter_position < static_cast<int>(tokens.size()) &&
        number_from_first_digit(tokens[diameter_position], read) && !found) {
        *diameter = read;
    }
    // The status of description_positions is returned even though parsing goes on after it fails.
    return status;
}

#ifdef ORTZ_LEGACY_BUILD
// The legacy entry point asks for the units itself. The work part's inch units are mapped to 2,
// anything else to 1. The drawing units default to 1 when the drawing cannot be read. No note
// object is made.
int KQ_HR_ACN_create_notes(const KQ_HR_note_t* record) {
    int part_units = 0;
    QX_PART_ask_units(CONTEXT_ask_work_part(), &part_units);
    tag_t drawing = 0;
    QX_DRAW_info_t info{};
    int drawing_units = 1;
    if (QX_DRAW_ask_current_drawing(&drawing) == 0 && QX_DRAW_ask_drawing_info(drawing, &info) == 0)
        drawing_units = info.units;
    return create_notes(record, part_units == QX_PART_UNITS_INCH ? 2 : 1, drawing_units, false);
}
#else
// This entry point takes the unit codes from its caller and always makes a note object to hold the
// links.
int KQ_HR_ACN_create_notes(const KQ_HR_note_t* record, int part_units, int drawing_units) {
    return create_notes(record, part_units, drawing_units, true);
}
#endif

// Rewrites the X and Y cells of a hole report table for a quadrant. Quadrant 1 negates X, 2
// negates both, 3 negates Y, and 4 makes both absolute. Quadrant 0 returns 1 with nothing changed.
// Any other value changes no text but still writes POSITIVE.
int KQ_HR_edit_hole_report(int quadrant, tag_t tabular_note) {
    if (quadrant == 0) return 1;
    int units = 0;
    // The unit and drawing queries only gate the edit: any failure returns its code before a cell
    // is touched.
    if (int rc = QX_PART_ask_units(CONTEXT_ask_work_part(), &units)) return rc;
    tag_t drawing = 0;
    if (int rc = QX_DRAW_ask_current_drawing(&drawing)) return rc;
    QX_DRAW_info_t info{};
    if (int rc = QX_DRAW_ask_drawing_info(drawing, &info)) return rc;
    int rows = 0, status = 0;
    if (int rc = QX_TABNOT_ask_nm_rows(tabular_note, &rows)) return rc;
    // The loop starts at row 2, so the first two rows are never edited.
    for (int r = 2; r < rows; ++r) {
        tag_t row = 0;
        int cells = 0;
        if ((status = QX_TABNOT_ask_nth_row(tabular_note, r, &row)) != 0) return status;
        if ((status = QX_KQ_tabnote_ask_nm_cells(row, &cells)) != 0) return status;
        if (cells < 2) continue;
        for (int j = 1; j <= 2 && j < cells; ++j) {
            tag_t cell = 0;
            if ((status = QX_KQ_tabnote_ask_ith_cell(row, j, &cell)) != 0) return status;
            std::string value = cell_text(cell);
            bool merged = false;
            QX_KQ_is_cell_merged(cell, &merged);
            // Empty and merged cells, such as category headers, keep their text and get no
            // POSITIVE attribute.
            if (value.empty() || merged) continue;
            double v = std::atof(value.c_str());
            char positive[16];
            // POSITIVE records the sign of the text as it is now, before the rewrite. Each later
            // call overwrites it with the sign shown at that time.
            std::snprintf(positive, sizeof positive, "%d", v > 0 ? 1 : 0);
            if ((status = zb_attr_assign(cell, "POSITIVE", positive)) != 0) return status;
            bool flip_x = quadrant == 1 || quadrant == 2, flip_y = quadrant == 2 || quadrant == 3;
            double now = v;
            if (quadrant == 4) {
                now = std::fabs(v);
            } else if ((j == 1 && flip_x) || (j == 2 && flip_y)) {
                now = -v;
            } else {
                continue;
            }
            char text[64];
            // Rewritten values always get three decimals; quadrant 2 turns "12.5" into "-12.500".
            // Cells the quadrant does not flip keep their text.
            std::snprintf(text, sizeof text, "%.3f", now);
            if ((status = QX_TABNOT_set_cell_text(cell, text)) != 0) return status;
        }
    }
    return status;
}

} // extern "C"

// ------------------------------------------------------------------------------------------------
// The automatic-note command and its dialog
// ------------------------------------------------------------------------------------------------

namespace {

// The count includes the end-of-table entry of the callback table.
constexpr int kNoteCallbackCount = 6;
// The two mask entries match the object types accepted by KQ_HR_ACN_filter_cb.
const QX_UI_mask_t kNoteMask[] = {{60, -1, 0}, {165, 0, 0}};

// The option index last seen in OPT_DRAW. KQ_HR_ACN_opt_draw_cb uses it to ignore picking the same
// drawing again.
int g_last_drawing_index = 0;

using SessionScope = ortz::HostSession;

// Sets both navigation buttons, at indexes 0 and 1, on or off together.
void set_ok_apply(int dialog_id, bool sensitive) {
    KQ_DR_UI_DLG_set_sensitivity_nav(dialog_id, QX_STYLER_NAV_INDEX, 0, sensitive);
    KQ_DR_UI_DLG_set_sensitivity_nav(dialog_id, QX_STYLER_NAV_INDEX, 1, sensitive);
}

using ortz::draft::view_name;

// The drawings of the work part in OPT_DRAW, the current one chosen while the drawing shows.
int fill_drawing_option(int dialog_id) {
    std::vector<std::string> names;
    if (int rc = ortz::draft::drawing_names(CONTEXT_ask_work_part(), &names)) return rc;
    // The char pointers point into names, which must live until the menu items have been set.
    std::vector<char*> texts;
    for (std::string& n : names)
        texts.push_back(n.data());
    if (int rc = KQ_DR_UI_DLG_set_items_for_opt_menu(dialog_id, "OPT_DRAW", static_cast<int>(texts.size()),
                                                     texts.data()))
        return rc;
    ortz::draft::choose_current_drawing(dialog_id, "OPT_DRAW");
    return 0;
}

// The views of the current drawing in LST_VIEWS.
int fill_view_list(int dialog_id) {
    std::vector<std::string> names;
    if (int rc = ortz::draft::current_drawing_view_names(&names)) return rc;
    std::vector<char*> texts;
    for (std::string& n : names)
        texts.push_back(n.data());
    return KQ_DR_UI_DLG_set_sel_list_values(dialog_id, "LST_VIEWS", static_cast<int>(texts.size()),
                                            texts.data());
}

// Keeps the dialog's selection list in step with record->view. The old view is removed before the
// new one is added, and a view of 0 only clears.
void replace_view(int selection, KQ_HR_note_t* record, tag_t view) {
    if (record->view != 0) {
        unsigned int previous = record->view;
        QX_UI_remove_from_sel_list(selection, 1, &previous, 1);
    }
    record->view = view;
    if (view != 0) {
        unsigned int added = view;
        QX_UI_add_to_sel_list(selection, 1, &added, 1);
    }
}

// Part units become 2 for inch and 1 otherwise. Drawing units are 2 only when the drawing reports
// 2 and fall back to 1 when it cannot be read. Any error is shown to the user and also returned.
int make_notes(int dialog_id, KQ_HR_note_t* record) {
    int part_units = 0;
    QX_PART_ask_units(CONTEXT_ask_work_part(), &part_units);
    tag_t drawing = 0;
    QX_DRAW_info_t info{};
    int drawing_units = 1;
    if (QX_DRAW_ask_current_drawing(&drawing) == 0 && QX_DRAW_ask_drawing_info(drawing, &info) == 0)
        drawing_units = info.units == 2 ? 2 : 1;
    (void)dialog_id;
#ifdef ORTZ_LEGACY_BUILD
    (void)part_units;
    (void)drawing_units;
    int rc = KQ_HR_ACN_create_notes(record);
#else
    int rc = KQ_HR_ACN_create_notes(record, part_units == QX_PART_UNITS_INCH ? 2 : 1, drawing_units);
#endif
    if (rc != 0) KQ_DR_ERROR_note(rc);
    return rc;
}

} // namespace

extern "C" {

// The checks set the message shown. Without a work part the status is KQ_DR_ERR_NO_ACTIVE_PART,
// and outside the two drafting modules it is KQ_DR_ERR_NOT_DRAFTING. When there is no drawing, the
// not-drafting error is shown unless status is 0.
void UI_KQ_HR_note(void) {
    SessionScope session;
    if (session.status() != 0) return;
    int status = KQ_DR_ERR_NO_ACTIVE_PART;
    int module = 0;
    QX_APP_ask_current_module(&module);
    if (CONTEXT_ask_work_part() != 0)
        status = (module == QX_APP_DRAFTING || module == QX_APP_DRAFTING_SHEETS) ? 0 : KQ_DR_ERR_NOT_DRAFTING;
    tag_t drawing = 0;
    QX_DRAW_ask_current_drawing(&drawing);
    if (drawing == 0 && status == 0) {
        // In Drafting on a part without a drawing: the drawing is what is missing.
        ortz::draft::tell_no_drawing("Hole Report Note");
    } else if (drawing == 0) {
        KQ_DR_ERROR_note(KQ_DR_ERR_NOT_DRAFTING);
    } else if (status != 0) {
        KQ_DR_ERROR_note(status);
    } else {
        int response = 0;
        if (int rc = UI_KQ_HRN_create_note_dialog(&response)) KQ_DR_ERROR_note(rc);
    }
}

int UI_KQ_HRN_create_note_dialog(int* response) {
    SessionScope session;
    if (session.status() != 0) return session.status();
    int application = 0;
    QX_APP_ask_application_code(&application);
    // Only the two named applications have a dialog file. For any other one this returns 0 with no
    // dialog and response unchanged.
    const char* file = application == ortz::kMoldApp  ? "kq_dr_ui_hole_report_note.dlg"
                       : application == ortz::kDieApp ? "kq_dr_ui_hole_report_note_svx.dlg"
                                                      : nullptr;
    if (file == nullptr) return 0;
    static QX_STYLER_callback_info_t table[kNoteCallbackCount] = {
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_CONSTRUCTOR_REASON, 0, KQ_HR_ACN_constructor_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_OK_REASON, 0, KQ_HR_ACN_ok_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_APPLY_REASON, 0, KQ_HR_ACN_apply_cb},
        {"LST_VIEWS", QX_STYLER_ACTIVATE_REASON, 0, KQ_HR_ACN_lst_views_cb},
        {"OPT_DRAW", QX_STYLER_ACTIVATE_REASON, 0, KQ_HR_ACN_opt_draw_cb},
        {QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr},
    };
    // The record is local and is passed to every callback as client data. The callbacks may use it
    // only until open_dialog returns.
    KQ_HR_note_t record{};
    return ortz::draft::open_dialog(file, table, kNoteCallbackCount, &record, response, false);
}

int KQ_HR_ACN_constructor_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    SessionScope session;
    if (session.status() != 0) return 1;
    // OK and Apply start disabled, but only when both the drawing menu and the view list were
    // filled.
    if (fill_drawing_option(dialog_id) == 0 && fill_view_list(dialog_id) == 0) set_ok_apply(dialog_id, false);
    int selection = 0;
    if (ortz::draft::dialog_selection(dialog_id, &selection) == 0) {
        // Selection is limited to the two masked types. Filter and selection callbacks get the
        // same record as the dialog callbacks.
        QX_UI_set_sel_mask(selection, QX_UI_MASK_CLEAR_AND_ENABLE, 2, kNoteMask);
        QX_UI_set_sel_procs(selection, KQ_HR_ACN_filter_cb, KQ_HR_ACN_sel_cb, client_data);
    }
    KQ_DR_UI_DLG_get_option_index(dialog_id, "OPT_DRAW", &g_last_drawing_index);
    return 0;
}

// The type argument is ignored. Type 165 is accepted only when the HOLE REPORT lookup succeeds and
// reports QX_ATTR_null. Type 60 is accepted for any subtype but 10, and every other type is
// rejected.
int KQ_HR_ACN_filter_cb(tag_t object, int type[3], void*, int) {
    int t = 0, subtype = 0;
    if (QX_OBJ_ask_type_and_subtype(object, &t, &subtype) != 0) return 0;
    (void)type;
    if (t == 165) {
        int found = 0;
        return QX_ATTR_find_attribute(object, QX_ATTR_any, "HOLE REPORT", &found) == 0 &&
                       found == QX_ATTR_null
                   ? 1
                   : 0;
    }
    if (t == 60) return subtype != 10 ? 1 : 0;
    return 0;
}

int KQ_HR_ACN_sel_cb(int n_selected, tag_t* selected, int n_deselected, tag_t* deselected, void* note_record,
                     int selection) {
    auto* record = static_cast<KQ_HR_note_t*>(note_record);
    int dialog_id = 0;
    QX_UI_ask_sel_dialog(selection, &dialog_id);
    // A type 165 object becomes the section. A type 60 object replaces the view, dropping the
    // previous view from the selection and marking the new one in LST_VIEWS.
    for (int i = 0; i < n_selected; ++i) {
        int type = 0, subtype = 0;
        // A failed type query returns at once, leaving the buttons as they were.
        if (QX_OBJ_ask_type_and_subtype(selected[i], &type, &subtype) != 0) return 0;
        if (type == 165) {
            record->section = selected[i];
        } else if (type == 60) {
            if (record->view != 0 && record->view != selected[i]) {
                unsigned int previous = record->view;
                QX_UI_remove_from_sel_list(selection, 1, &previous, 1);
            }
            record->view = selected[i];
            std::string name = view_name(selected[i]);
            if (!name.empty()) KQ_DR_UI_DLG_select_list_entry(dialog_id, "LST_VIEWS", name.c_str());
        }
    }
    // Deselections are handled only when nothing was newly selected. Losing the section clears it,
    // disables the buttons and returns at once.
    if (n_selected == 0) {
        for (int i = 0; i < n_deselected; ++i) {
            int type = 0, subtype = 0;
            if (QX_OBJ_ask_type_and_subtype(deselected[i], &type, &subtype) != 0) return 0;
            if (type == 165) {
                record->section = 0;
                set_ok_apply(dialog_id, false);
                return 0;
            }
            if (type == 60) {
                std::string name = view_name(deselected[i]);
                record->view = 0;
                if (!name.empty()) KQ_DR_UI_DLG_deselect_list_entry(dialog_id, "LST_VIEWS", name.c_str());
            }
        }
    }
    // OK and Apply are on only when both a section and a view are set.
    set_ok_apply(dialog_id, record->section != 0 && record->view != 0);
    return 0;
}

int KQ_HR_ACN_lst_views_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    SessionScope session;
    if (session.status() != 0) return 1;
    auto* record = static_cast<KQ_HR_note_t*>(client_data);
    char* text = nullptr;
    int index = -1;
    KQ_DR_UI_DLG_get_sel_singl_lst_value(dialog_id, "LST_VIEWS", false, &index, &text);
    tag_t view = 0;
    // The list entry is looked up by name. If no view is found, the record and selection stay as
    // they were.
    if (text != nullptr) QX_OBJ_cycle_by_name(text, &view);
    QX_free(text);
    int selection = 0;
    if (view != 0 && ortz::draft::dialog_selection(dialog_id, &selection) == 0)
        replace_view(selection, record, view);
    set_ok_apply(dialog_id, record->section != 0 && record->view != 0);
    return 0;
}

int KQ_HR_ACN_opt_draw_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    SessionScope session;
    if (session.status() != 0) return 1;
    auto* record = static_cast<KQ_HR_note_t*>(client_data);
    int index = 0;
    KQ_DR_UI_DLG_get_option_index(dialog_id, "OPT_DRAW", &index);
    // Picking the drawing already chosen changes nothing.
    if (index == g_last_drawing_index) return 0;
    // A new drawing drops the section, after removing its highlight, and the view, and disables OK
    // and Apply until both are picked again.
    if (record->section != 0) QX_DISP_set_highlight(record->section, 0);
    record->section = 0;
    int selection = 0;
    if (ortz::draft::dialog_selection(dialog_id, &selection) == 0) replace_view(selection, record, 0);
    set_ok_apply(dialog_id, false);
    g_last_drawing_index = index;
    char name[64] = "";
    KQ_DR_UI_DLG_get_optionstr(dialog_id, "OPT_DRAW", name, sizeof name);
    // The view list is refilled only when the name is empty or uc6494 returns 0.
    if (name[0] == '\0' || uc6494(name) == 0) fill_view_list(dialog_id);
    return 0;
}

// The result of make_notes is not passed on. OK always returns 1, while Apply returns 0; that
// return value is the only difference between them.
int KQ_HR_ACN_ok_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    SessionScope session;
    if (session.status() != 0) return 1;
    make_notes(dialog_id, static_cast<KQ_HR_note_t*>(client_data));
    return 1;
}

int KQ_HR_ACN_apply_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    SessionScope session;
    if (session.status() != 0) return 1;
    make_notes(dialog_id, static_cast<KQ_HR_note_t*>(client_data));
    return 0;
}

} // extern "C"
