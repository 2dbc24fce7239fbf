// The hole report's preferences dialog.
#include "core/host_helpers.h"
#include "drawing/draft_dialog_common.h"
#include "drawing/draft_dialog_selection.h"
#include "drawing/draft_preference_held.h"
#include "drawing/hole_report_commands.h"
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

namespace {
// The decimals a report's numbers carry.
constexpr int kMinDecimals = 0;
// Counts outside 0 to 12 are clamped by KQ_HR_PREF_store before they are saved.
constexpr int kMaxDecimals = 12;
} // namespace

extern "C" {

// ------------------------------------------------------------------------------------------------
// Preferences
// ------------------------------------------------------------------------------------------------

void UI_KQ_HR_prefs(void) {
    Session session;
    // A session that failed to start opens nothing and notes nothing.
    if (session.status() != 0) return;
    if (CONTEXT_ask_work_part() == 0) {
        KQ_DR_ERROR_note(KQ_DR_ERR_NO_ACTIVE_PART);
        return;
    }
    int response = 0;
    // The dialog's response is not looked at here; only a nonzero code from building the dialog is
    // shown to the drafter.
    if (int rc = UI_KQ_HRP_create_prefs_dialog(&response)) KQ_DR_ERROR_note(rc);
}

int UI_KQ_HRP_create_prefs_dialog(int* response) {
    Session session;
    if (session.status() != 0) return 1;
    int application = 0;
    QX_APP_ask_application_code(&application);
    // The mold and die applications each have their own dialog file; any other application gets no
    // dialog and a 0 code, so the caller notes no error.
    const char* file = application == ortz::kMoldApp  ? "kq_dr_ui_hole_report_prefs.dlg"
                       : application == ortz::kDieApp ? "kq_dr_ui_hole_report_prefs_svx.dlg"
                                                      : nullptr;
    if (file == nullptr) return 0;
    constexpr int kCount = 7;
    // The table is static and kCount includes the end-of-table row. It ties the constructor, OK,
    // apply and the three widget callbacks to the dialog.
    static QX_STYLER_callback_info_t table[kCount] = {
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_CONSTRUCTOR_REASON, 0, KQ_HR_PREF_constructor_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_OK_REASON, 0, KQ_HR_PREF_ok_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_APPLY_REASON, 0, KQ_HR_PREF_apply_cb},
        {"OPT_CAT_ID", QX_STYLER_ACTIVATE_REASON, 0, KQ_HR_PREF_opt_cat_id_cb},
        {"OPT_HOLE_ID", QX_STYLER_ACTIVATE_REASON, 0, KQ_HR_PREF_opt_hole_id_cb},
        {"ACT_ED_DESC_DEF", QX_STYLER_ACTIVATE_REASON, 1, KQ_HR_PREF_act_ed_desc_def_cb},
        {QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr},
    };
    return ortz::draft::open_dialog(file, table, kCount, nullptr, response);
}

int KQ_HR_PREF_constructor_cb(int dialog_id, void*, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (session.status() != 0) return 1;
    KQ_HT_hole_prefs_t p{};
    int has = 0;
    // When the preferences cannot be read or none are kept yet, the widgets keep the values from
    // the dialog file and the dialog still opens.
    if (read_prefs(p, has) != 0 || !has) return 0;
    KQ_DR_UI_DLG_set_option_index(dialog_id, "OPT_CAT_ID", p.category_id_style);
    // The category count is filled from the hole count, because KQ_HR_PREF_store always saves the
    // two as equal.
    KQ_DR_UI_DLG_set_widgetint(dialog_id, "INT_CAT_DEC", p.hole_decimal_places);
    KQ_DR_UI_DLG_set_option_index(dialog_id, "OPT_CAT_SORT", p.category_sort);
    KQ_DR_UI_DLG_set_widgetreal(dialog_id, "REAL_DIA_TOL", p.diameter_tolerance);
    KQ_DR_UI_DLG_set_widgetreal(dialog_id, "REAL_DEP_TOL", p.depth_tolerance);
    KQ_DR_UI_DLG_set_option_index(dialog_id, "OPT_HOLE_ID", p.hole_id_style);
    KQ_DR_UI_DLG_set_option_index(dialog_id, "OPT_ENCLOSE", p.enclosure);
    KQ_DR_UI_DLG_set_widgetint(dialog_id, "INT_HOLE_DEC", p.hole_decimal_places);
    KQ_DR_UI_DLG_set_option_index(dialog_id, "OPT_HOLE_SORT", p.hole_sort);
    KQ_DR_UI_DLG_set_widgetstr(dialog_id, "STR_FIT_ATTR", p.fit_attribute_title);
    return 0;
}

int KQ_HR_PREF_store(int dialog_id) {
    KQ_HT_hole_prefs_t p{};
    // Each read runs only while the ones before it succeeded, so the first failing widget's code
    // is returned and nothing is saved. INT_CAT_DEC is never read because it is derived from
    // INT_HOLE_DEC.
    int rc = KQ_DR_UI_DLG_get_option_index(dialog_id, "OPT_CAT_ID", &p.category_id_style);
    if (rc == 0) rc = KQ_DR_UI_DLG_get_option_index(dialog_id, "OPT_CAT_SORT", &p.category_sort);
    if (rc == 0) rc = KQ_DR_UI_DLG_get_widgetreal(dialog_id, "REAL_DIA_TOL", &p.diameter_tolerance);
    if (rc == 0) rc = KQ_DR_UI_DLG_get_widgetreal(dialog_id, "REAL_DEP_TOL", &p.depth_tolerance);
    if (rc == 0) rc = KQ_DR_UI_DLG_get_option_index(dialog_id, "OPT_HOLE_ID", &p.hole_id_style);
    if (rc == 0) rc = KQ_DR_UI_DLG_get_option_index(dialog_id, "OPT_ENCLOSE", &p.enclosure);
    if (rc == 0) rc = KQ_DR_UI_DLG_get_widgetint(dialog_id, "INT_HOLE_DEC", &p.hole_decimal_places);
    if (rc == 0) rc = KQ_DR_UI_DLG_get_option_index(dialog_id, "OPT_HOLE_SORT", &p.hole_sort);
    if (rc == 0)
        rc = KQ_DR_UI_DLG_get_widgetstr(dialog_id, "STR_FIT_ATTR", p.fit_attribute_title,
                                        static_cast<int>(sizeof p.fit_attribute_title));
    if (rc != 0) return rc;
    // The numbers of a report carry 0 to 12 decimals: a count outside that is taken as its nearest
    // end, shown in the dialog, and the drafter is told.
    const int asked = p.hole_decimal_places;
    // For example, 15 becomes 12 and -3 becomes 0. The widget is then rewritten and the drafter
    // gets "Decimal places are from 0 to 12: 15 was taken as 12".
    p.hole_decimal_places = std::clamp(asked, kMinDecimals, kMaxDecimals);
    if (p.hole_decimal_places != asked) {
        KQ_DR_UI_DLG_set_widgetint(dialog_id, "INT_HOLE_DEC", p.hole_decimal_places);
        const std::string text =
            std::string(QX_MSG_translate("Decimal places are from")) + " " + std::to_string(kMinDecimals) +
            " " + QX_MSG_translate("to") + " " + std::to_string(kMaxDecimals) + ": " + std::to_string(asked) +
            " " + QX_MSG_translate("was taken as") + " " + std::to_string(p.hole_decimal_places);
        uc1601(text.c_str(), 1);
    }
    // The categories always show as many decimals as the holes.
    p.category_decimal_places = p.hole_decimal_places;
    KQ_DR_UI_DLG_set_widgetint(dialog_id, "INT_CAT_DEC", p.hole_decimal_places);
    // All ten values are saved in one call, and its code is what OK and apply note.
    return QX_KQ_set_hole_report_prefs(p.category_id_style, p.category_decimal_places, p.category_sort,
                                       p.diameter_tolerance, p.depth_tolerance, p.hole_id_style, p.enclosure,
                                       p.hole_decimal_places, p.hole_sort, p.fit_attribute_title);
}

int KQ_HR_PREF_ok_cb(int dialog_id, void*, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (session.status() != 0) return 1;
    // OK stores and then answers 1 even when the store failed; the failure is only noted.
    if (int rc = KQ_HR_PREF_store(dialog_id)) KQ_DR_ERROR_note(rc);
    return 1;
}

int KQ_HR_PREF_apply_cb(int dialog_id, void*, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (session.status() != 0) return 1;
    // Apply answers 0 where OK answers 1; in both callbacks a failed store is only noted.
    if (int rc = KQ_HR_PREF_store(dialog_id)) KQ_DR_ERROR_note(rc);
    return 0;
}

int KQ_HR_PREF_act_ed_desc_def_cb(int, void*, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (session.status() != 0) return 1;
    int application = 0;
    QX_APP_ask_application_code(&application);
    char path[ORTZSHARE_PATH_SIZE] = "";
    // When the sheet's path cannot be found for this application, the button does nothing and
    // gives no message.
    if (ORTZSHARE_ask_mold_fspec(application, "/drafting/hole_report/hole_description.xls", path) != 0)
        return 0;
    int kind = 0;
    // A failed existence query and a kind of 0 are treated alike, as a missing file.
    if (QX_FILE_ask_exists(path, &kind) != 0 || kind == 0) {
        QX_UI_set_status("hole_description.xls not found");
        return 0;
    }
    // The sheet is handed to the application's sheet editor; its code is not checked.
    ORTZSHARE_sheet_edit(application, path);
    return 0;
}
} // extern "C"
