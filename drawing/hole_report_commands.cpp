// The hole report's command entry, which prepares the preferences and default descriptions and runs a
// command by name, the menu operations, and the small helpers the command's dialogs share.
#include "drawing/hole_report_commands.h"
#include "core/host_helpers.h"
#include "drawing/draft_dialog_common.h"
#include "drawing/draft_dialog_selection.h"
#include "drawing/draft_preference_held.h"
#include "drawing/hole_report_internal.h"
#include "ortzcomint/hole_report.h"

#include "core/host_session.h"
#include "core/text_copy.h"
#include "drawing/hole_report_udo.h"
#include "ortzcomint/drafting.h"
#include "ortzshare/datafile.h"
#include "ortzshare/files.h"
#include "ortzshare/services.h"
#include "qx/draw.h"
#include "qx/drf.h"
#include "qx/environment.h"
#include "qx/files.h"
#include "qx/layers.h"
#include "qx/memory.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/positioning.h"
#include "qx/session.h"
#include "qx/styler.h"
#include "qx/tabnote.h"
#include "qx/ui.h"
#include "qx/undo.h"
#include "qx/view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace ortz::hr::commands;

namespace ortz::hr::commands {

// The name is read into a buffer that starts empty and the ask's status is ignored, so the caller
// gets whatever name the host wrote, or an empty string if it wrote none.
std::string name_of(tag_t object) {
    char name[QX_NAME_BUFSIZE] = "";
    QX_OBJ_ask_name(object, name);
    return name;
}

using ortz::draft::view_name;

// Texts handed out as single host blocks in a host block (the dialog-item list reads).
void free_block_texts(int count, char** texts) {
    // A null block is a no-op; otherwise each of the count entries is freed first and then the
    // block that held them, so count must match what the reader handed out.
    if (texts == nullptr) return;
    for (int i = 0; i < count; ++i)
        QX_free(texts[i]);
    QX_free(texts);
}

// Every view the origin dialog's view list names is shown without its highlight.
void unhighlight_listed_views(int dialog_id) {
    // The names are freed only when the list read succeeded; on failure there is nothing to free
    // and no view is touched.
    int count = 0;
    char** names = nullptr;
    if (KQ_DR_UI_DLG_get_list_values(dialog_id, "LST_VIEW", &count, &names) == 0) {
        for (int i = 0; i < count; ++i) {
            tag_t view = 0;
            // Null entries, names the host cannot resolve and a zero tag are skipped, so one stale
            // name does not stop the rest from being unhighlighted.
            if (names[i] != nullptr && QX_VIEW_ask_tag_of_name(names[i], &view) == 0 && view != 0)
                QX_DISP_set_highlight(view, 0);
        }
        free_block_texts(count, names);
    }
}

// Gives the index of the selected step on the step radio.
int step_of(int dialog_id) {
    return KQ_DR_UI_DLG_get_radiostr(dialog_id, "RAD_SEL_STEPS");
}

// The navigation OK item and the second entry of the step radio are always switched together, so
// the view step is offered only when OK is.
void set_ok_and_view_step(int dialog_id, bool sensitive) {
    KQ_DR_UI_DLG_set_sensitivity_nav(dialog_id, QX_STYLER_NAV_INDEX, 0, sensitive);
    KQ_DR_UI_DLG_set_sensitivity_nav(dialog_id, "RAD_SEL_STEPS", 1, sensitive);
}

// Forgets both picked objects, so the next pick starts a fresh pair.
void clear_picks(KQ_HR_ORG_state_t* state) {
    state->first_object = 0;
    state->second_object = 0;
}

// The selection list is cleared only when the dialog's selection can be found.
void clear_selection(int dialog_id) {
    int selection = 0;
    if (ortz::draft::dialog_selection(dialog_id, &selection) == 0) QX_UI_clear_sel_list(selection, 1);
}

// A point of a curve at t in [0, 1].
int curve_point(tag_t curve, double t, double point[3]) {
    // Only the point is kept; tangent, normal and radius are asked for because the host call fills
    // them all.
    double tangent[3], normal[3], radius = 0;
    return QX_MODL_ask_curve_props(curve, t, point, tangent, normal, &radius);
}

// Objects of type 5 pass outright, those of type 70 only when the host reports a circular edge; a
// failed type query counts as not an arc.
bool is_arc(tag_t object) {
    int type = 0, subtype = 0;
    if (QX_OBJ_ask_type_and_subtype(object, &type, &subtype) != 0) return false;
    if (type == 5) return true;
    int edge_type = 0;
    return type == 70 && QX_MODL_ask_edge_type(object, &edge_type) == 0 && edge_type == QX_MODL_CIRCULAR_EDGE;
}

// Shows the taken point in the state's view, in drawing coordinates.
void show_point(const KQ_HR_ORG_state_t* state, const double model[3]) {
    // Without a view the model x and y are shown as they are; with one they are mapped onto the
    // sheet first.
    double sheet[2] = {model[0], model[1]};
    if (state->view != 0) QX_VIEW_map_model_to_drawing(state->view, model, sheet);
    int part_units = 0;
    QX_PART_ask_units(CONTEXT_ask_work_part(), &part_units);
    tag_t drawing = 0;
    QX_DRAW_info_t info{};
    if (QX_DRAW_ask_current_drawing(&drawing) == 0 && QX_DRAW_ask_drawing_info(drawing, &info) == 0) {
        // The part is coded 2 for inches and 1 otherwise; when the drawing's code differs the
        // point is scaled, e.g. an inch part on a drawing coded 1 gets f = 1/25.4, so 50.8 becomes
        // 2.
        const int part_code = part_units == QX_PART_UNITS_INCH ? 2 : 1;
        if (info.units != part_code) {
            const double f = part_code == 1 ? 25.4 : 1 / 25.4;
            sheet[0] *= f;
            sheet[1] *= f;
        }
    }
    const double at[3] = {sheet[0], sheet[1], 0};
    QX_TEMP_display_point(at, 4);
}

// The flag is cleared first so a failed ask never leaves a stale value; the host fills the fields
// of p and sets the flag when it already holds report preferences.
int read_prefs(KQ_HT_hole_prefs_t& p, int& has) {
    has = 0;
    return QX_KQ_ask_hole_report_prefs(&has, &p.category_id_style, &p.category_decimal_places,
                                       &p.category_sort, &p.diameter_tolerance, &p.depth_tolerance,
                                       &p.hole_id_style, &p.enclosure, &p.hole_decimal_places, &p.hole_sort,
                                       p.fit_attribute_title);
}
} // namespace ortz::hr::commands

extern "C" {

// ------------------------------------------------------------------------------------------------
// The command entry and the menu operations
// ------------------------------------------------------------------------------------------------

int kq_hr_init_hole_report_prefs(void) {
    // The defaults are set here, but the read goes into a copy so that it cannot overwrite them
    // before they are written.
    KQ_HT_hole_prefs_t p{};
    p.category_id_style = 0;
    p.category_decimal_places = 3;
    p.category_sort = 0;
    p.diameter_tolerance = 0.001;
    p.depth_tolerance = 0.001;
    p.hole_id_style = 2;
    p.enclosure = 0;
    p.hole_decimal_places = 3;
    p.hole_sort = 0;
    ortz::copy_text(p.fit_attribute_title, "_FIT_");
    KQ_HT_hole_prefs_t held = p;
    int has = 0;
    if (int rc = read_prefs(held, has)) return rc;
    // Preferences the host already holds are kept; the defaults are written only when it has none,
    // and a failed read returns its code without writing.
    if (has) return 0;
    return QX_KQ_set_hole_report_prefs(p.category_id_style, p.category_decimal_places, p.category_sort,
                                       p.diameter_tolerance, p.depth_tolerance, p.hole_id_style, p.enclosure,
                                       p.hole_decimal_places, p.hole_sort, p.fit_attribute_title);
}

// An unknown or null name gives an empty string; the main and sub hole diameters share one
// variable, as do the two depths.
const char* kq_hr_description_variable(const char* name) {
    static const struct {
        const char* name;
        const char* variable;
    } table[] = {{"Main Diameter", "<O>"},      {"Main Depth", "DP"},
                 {"Thread Length", "Thread_L"}, {"Tap Hole Diameter", "Tap_Hole_Dia"},
                 {"Sub Hole Diameter", "<O>"},  {"Sub Hole Depth", "DP"}};
    for (const auto& row : table)
        if (name != nullptr && std::strcmp(row.name, name) == 0) return row.variable;
    return "";
}

// Only the two applications named below have a description sheet; any other returns 0 without
// loading.
int kq_hr_load_default_hole_descriptions(void) {
    int application = 0;
    QX_APP_ask_application_code(&application);
    const char* variable = application == ortz::kMoldApp  ? "CAVORA_DIR"
                           : application == ortz::kDieApp ? "STAMVEX_DIR"
                                                          : nullptr;
    if (variable == nullptr) return 0;
    char* tree = nullptr;
    int status = QX_ENV_translate_variable(variable, &tree);
    const bool translated = status == 0 && tree != nullptr && tree[0] != '\0'; // the host's text
    // An untranslated or empty variable ends here with the translate status, which is 0 when the
    // variable is merely empty.
    if (!translated) return status;
    char path[ORTZSHARE_PATH_SIZE] = "";
    if (int rc = ORTZSHARE_ask_mold_fspec(application, "/drafting/hole_report/hole_description.xls", path))
        return rc;
    // An empty path ends without loading and without error.
    if (path[0] == '\0') return 0;
    int kind = 0;
    if (QX_FILE_ask_exists(path, &kind) == 0 && kind == 0) return 0;
    int count = 0;
    char** first = nullptr;
    char** second = nullptr;
    // The reader starts at the sheet's first data row, the one after the field names ("NO", "NAME"):
    // its first row is a description already ("1", "Hole ID"), not a row of names to pass over.
    // Every row it gives is handed on, the i-th (from 0) as the host's default description i.
    status = KQ_DR_ask_spreadsheet_info(path, &count, &first, &second);
    // The loop stops at the first description the host refuses and that status is returned, but
    // both lists are still freed below, each entry and then its block.
    for (int i = 0; i < count && status == 0; ++i) {
        const char* name = second != nullptr && second[i] != nullptr ? second[i] : "";
        status = QX_KQ_set_ith_def_hole_desc(i, name, kq_hr_description_variable(name));
    }
    for (char** texts : {first, second}) {
        if (texts == nullptr) continue;
        for (int i = 0; i < count; ++i)
            QX_free(texts[i]);
        QX_free(texts);
    }
    return status;
}

// Registers the association classes once the module is loaded, so objects in parts opened later
// find their update and delete methods.
void KQ_HOLE_REPORT_startup(void) {
#ifndef ORTZ_LEGACY_BUILD
    HOLE_REPORT_init_table_udo_class();
    HOLE_REPORT_init_hole_udo_class();
    HOLE_REPORT_init_note_udo_class();
#else
    // This build's reports keep no association objects; their notices tell the drafter of each change
    // of the holes they list, in any part opened in the session.
    HOLE_REPORT_init_notice_class();
#endif
}

// The command name is matched as prefix plus suffix, e.g. "KQ_DR_HR_CREATE" in the mold
// application; an unknown name only prepares preferences and descriptions.
void KQ_HOLE_REPORT_entry(const char* command) {
    int application = 0;
    QX_APP_ask_application_code(&application);
    const char* help = nullptr;
    const char* prefix = nullptr;
    if (application == ortz::kMoldApp) {
        help = "MOLD_hole_report";
        prefix = "KQ_";
    } else if (application == ortz::kDieApp) {
        help = "SVXKZ_hole_report";
        prefix = "SVX_";
    } else {
        return; // no session was opened for another application
    }
    Session session;
    if (session.status() != 0) return;
    // Every branch falls through to the pop below, so the help context pushed here is always
    // removed.
    HELP_push_context(help);
    kq_hr_init_hole_report_prefs();
    kq_hr_load_default_hole_descriptions();
    const std::string name = command != nullptr ? command : "";
    const std::string p = prefix;
    if (name == p + "DR_HR_CREATE") {
#ifndef ORTZ_LEGACY_BUILD
        // The classes are registered again before creating a report; a registration whose id the
        // session still knows is kept as it is.
        HOLE_REPORT_init_table_udo_class();
        HOLE_REPORT_init_hole_udo_class();
#endif
        UI_KQ_HR_create();
    } else if (name == p + "DR_HR_AUTO_NOTE") {
#ifndef ORTZ_LEGACY_BUILD
        HOLE_REPORT_init_note_udo_class();
#endif
        UI_KQ_HR_note();
    } else if (name == p + "DR_HR_EDIT_DESC") {
        UI_KQ_HR_edit_desc_l();
    } else if (name == p + "DR_HR_PREFS") {
        UI_KQ_HR_prefs_l();
    }
    HELP_pop_context();
}

void UI_KQ_HR_edit_desc_l(void) {
    // Editing descriptions from the menu requires a work part; the second variant below opens the
    // same dialog without that check.
    if (CONTEXT_ask_work_part() == 0) {
        KQ_DR_ERROR_note(KQ_DR_ERR_NO_ACTIVE_PART);
        return;
    }
    if (int rc = QX_KQ_create_choose_attr_dlg()) KQ_DR_ERROR_note(rc);
}

void UI_KQ_HR_edit_desc_2(void) {
    if (int rc = QX_KQ_create_choose_attr_dlg()) KQ_DR_ERROR_note(rc);
}

void UI_KQ_HR_prefs_l(void) {
    // If the callback session cannot be opened nothing is shown and no close follows; once opened
    // it is closed after either branch.
    if (ORTZSHARE_callback_session_open() != 0) return;
    if (CONTEXT_ask_work_part() == 0) {
        KQ_DR_ERROR_note(KQ_DR_ERR_NO_ACTIVE_PART);
    } else {
        int response = 0;
        if (int rc = UI_KQ_HRP_create_prefs_dialog(&response)) KQ_DR_ERROR_note(rc);
    }
    ORTZSHARE_callback_session_close();
}

} // extern "C"
