// The assembly drawing command: its entry, the run of the five-page dialog under one undo mark with
// one state record, the dialog's constructor, page switch, OK, Apply and Cancel, the selection
// callbacks shared by the pages, and the callbacks that forward each item to its page.
#include "core/host_helpers.h"
#include "core/host_session.h"
#include "drawing/draft_dialog_common.h"
#include "drawing/draft_dialog_selection.h"
#include "drawing/draft_pages.h"
#include "ortzcomint/drafting.h"

#include "qx/assemblies.h"
#include "qx/drafting.h"
#include "qx/layers.h"
#include "qx/libneeds_bom_draft.h"
#include "qx/memory.h"
#include "qx/parts.h"
#include "qx/session.h"
#include "qx/styler.h"
#include "qx/ui.h"
#include "qx/undo.h"
#include "qx/view.h"

#include <string>
#include <vector>

namespace {

constexpr const char* kUndoMarkName = "Create Mold Drawing";
constexpr const char* kDrawingPrompt = "Specify Drawing Information/Choose Apply";

// The failure with which the constructor ended the dialog, so that the command fails with it
// (a dialog closed by its constructor did nothing the user asked for).
int s_constructor_status = 0;

using Session = ortz::HostSession;

// Every dialog callback gets the draw record as client data, because it is passed to open_dialog.
// The selection callbacks get it as user data, through QX_UI_set_sel_procs in the constructor. The
// cast is valid only for pointers from those two sources.
KQ_DR_draw_p_t record_of(void* client_data) {
    return static_cast<KQ_DR_draw_p_t>(client_data);
}

using ortz::application_code;

// Zero means success, and KQ_DR_ALREADY_REPORTED means the callee has already shown its failure.
// Skipping both keeps the user from seeing one failure twice, so a handler that notes its own
// error should return that code.
void report(int status) {
    if (status != 0 && status != KQ_DR_ALREADY_REPORTED) KQ_DR_ERROR_note(status);
}

// Sets both navigation entries, indices 0 and 1, to the same sensitivity. It stops at the first
// failure, so if entry 0 fails, entry 1 keeps its old state and the error is returned.
int set_navigation(int dialog_id, bool sensitive) {
    if (int rc = KQ_DR_UI_DLG_set_sensitivity_nav(dialog_id, QX_STYLER_NAV_INDEX, 0, sensitive)) return rc;
    return KQ_DR_UI_DLG_set_sensitivity_nav(dialog_id, QX_STYLER_NAV_INDEX, 1, sensitive);
}

// Removes the highlight of every listed component: all occurrences of its part, or the entry itself.
void unhighlight_components(const KQ_DR_draw_t& draw) {
    // The null check on the tag array runs on each pass, so a record with a count but no array
    // unhighlights nothing.
    for (int i = 0; i < draw.component_count && draw.component_tags != nullptr; ++i) {
        tag_t component = draw.component_tags[i];
        int n = 0;
        tag_t* occurrences = nullptr;
        // For an occurrence, the prototype part is looked up and every occurrence of that part is
        // unhighlighted. This clears a highlight set on any sibling occurrence, not only on the
        // listed one.
        if (QX_ASSEM_is_occurrence(component) &&
            QX_ASSEM_ask_occs_of_part(NULL_TAG, QX_ASSEM_ask_prototype_of_occ(component), &n, &occurrences) ==
                0 &&
            n > 0) {
            for (int k = 0; k < n; ++k)
                QX_DISP_set_highlight(occurrences[k], 0);
        } else {
            // This path covers entries that are not occurrences, and occurrences whose part lookup
            // failed or found none.
            QX_DISP_set_highlight(component, 0);
        }
        // The occurrence array is freed on each pass, so the next component's lookup starts from a
        // fresh array.
        QX_free(occurrences);
    }
}

// The constructor's mask is the union of the four page masks below, 1 + 1 + 1 + 7 = 10 triples.
// The count passed with it must stay 10, and a triple added to a page mask should be added here
// too.
const QX_UI_mask_t kConstructorMask[] = {{63, 0, 0}, {25, 1, 0}, {3, -1, 0},  {5, -1, 0},  {6, -1, 0},
                                         {9, -1, 0}, {70, 3, 1}, {199, 0, 0}, {60, -1, 0}, {25, 3, 0}};
// Mask for the title page. set_mask is called with count 1 for it.
const QX_UI_mask_t kTitleMask[] = {{25, 1, 0}};
const QX_UI_mask_t kComponentMask[] = {{63, 0, 0}};
const QX_UI_mask_t kViewMask[] = {{60, -1, 0}};
// Mask for the symbol page. set_mask is called with count 7 for it, which must match this array's
// length.
const QX_UI_mask_t kSymbolMask[] = {{3, -1, 0}, {5, -1, 0},  {6, -1, 0}, {9, -1, 0},
                                    {70, 3, 1}, {199, 0, 0}, {25, 3, 0}};

// The dialog's selection handle is looked up fresh on each call. The mask then replaces what was
// enabled before, because of the clear-and-enable mode.
int set_mask(int dialog_id, int n, const QX_UI_mask_t* triples) {
    int selection = 0;
    if (int rc = ortz::draft::dialog_selection(dialog_id, &selection)) return rc;
    return QX_UI_set_sel_mask(selection, QX_UI_MASK_CLEAR_AND_ENABLE, n, triples);
}

// Finds the page that a selection event belongs to: the selection gives its dialog, and the
// dialog's item-type property gives the current page. Either lookup failing gives -1, which every
// caller treats like a page with no selection handling.
int page_of_selection(int selection) {
    int dialog_id = 0, page = -1;
    if (QX_UI_ask_sel_dialog(selection, &dialog_id) != 0) return -1;
    if (KQ_DR_UI_DLG_get_property_item_type(dialog_id, QX_STYLER_DIALOG_INDEX, &page) != 0) return -1;
    return page;
}

// The selection callback for all pages, routed by the current page. Page 0 and the -1 lookup
// failure do nothing.
int kq_dr_main_sel_cb(int n_selected, unsigned int* selected, int n_deselected, unsigned int* deselected,
                      void* user_data, int selection) {
    Session session;
    // Without a session, the selection is ignored rather than failed.
    if (!session.ok()) return 0;
    KQ_DR_draw_p_t draw = record_of(user_data);
    int status = 0;
    switch (page_of_selection(selection)) {
    case 1:
        status = KQ_DR_UI_note_sel_cb(n_selected, selected, n_deselected, deselected, draw, selection);
        break;
    case 2:
        status = KQ_DR_UI_comp_sel_cb(n_selected, selected, n_deselected, deselected, draw, selection);
        break;
    case 3:
        status = KQ_DR_UI_view_sel_cb(n_selected, selected, n_deselected, deselected, draw, selection);
        break;
    case 4:
        status = KQ_DR_UI_id_sel_cb(n_selected, selected, n_deselected, deselected, draw, selection);
        break;
    default:
        break;
    }
    // A page's failure is shown to the user and not returned. The callback always returns 0.
    report(status);
    return 0;
}

// The filter callback for all pages, routed the same way as the selection callback. It opens no
// session, and page 0 or a failed lookup give 0.
int kq_dr_main_filter_cb(unsigned int object, int type[3], void* user_data, int selection) {
    KQ_DR_draw_p_t draw = record_of(user_data);
    switch (page_of_selection(selection)) {
    case 1:
        return KQ_DR_UI_note_filter_cb(object, type, draw, selection);
    case 2:
        return KQ_DR_UI_comp_filter_cb(object, type, draw, selection);
    case 3:
        return KQ_DR_UI_view_filter_cb(object, type, draw, selection);
    case 4:
        return KQ_DR_UI_id_filter_cb(object, type, draw, selection);
    default:
        return 0;
    }
}

// The views of the current drawing that show nothing (no visible object); none when the drawing
// has no views at all.
std::vector<std::string> views_showing_nothing() {
    // Starts empty, so a missing current drawing or a failed view query gives no names. In that
    // case the caller reports the drawing as created.
    std::vector<std::string> names;
    tag_t drawing = NULL_TAG;
    if (QX_DRAW_ask_current_drawing(&drawing) != 0 || drawing == NULL_TAG) return names;
    int n = 0;
    tag_t* views = nullptr;
    if (QX_DRAW_ask_views(drawing, &n, &views) != 0) return names;
    for (int i = 0; i < n; ++i) {
        int shown = 0, hidden = 0;
        tag_t* visible = nullptr;
        tag_t* invisible = nullptr;
        // A view whose object query fails is skipped, so it is never listed as blank.
        if (QX_VIEW_ask_visible_objects(views[i], &shown, &visible, &hidden, &invisible) != 0) continue;
        // Only the counts are used, so both object arrays are freed at once.
        QX_free(visible);
        QX_free(invisible);
        // A view with at least one visible object is not blank. Hidden objects alone still count
        // as blank.
        if (shown > 0) continue;
        char name[QX_NAME_BUFSIZE] = "";
        QX_VIEW_ask_name(views[i], name);
        names.emplace_back(name);
    }
    QX_free(views);
    return names;
}

// Refresh of the views page after the drawing changed.
int kq_dr_main_refresh_views(int dialog_id, KQ_DR_draw_p_t draw, bool new_drawing) {
    // An existing drawing reads its template again before the views page is rebuilt. A new drawing
    // skips this step.
    if (!new_drawing) {
        if (int rc = KQ_DR_UI_retrieve_template(false, false, dialog_id, draw)) return rc;
    }
    // The views page is rebuilt in both cases. Its status is the result, and the blank-view check
    // runs only after it succeeds.
    int rc = KQ_DR_VIEW_constructor_cb(dialog_id, draw);
    if (rc == 0 && new_drawing) {
        // A view that shows no component is told, with what to set; the drawing is called created
        // only when something was drawn in its views.
        const std::vector<std::string> blank = views_showing_nothing();
        // Example: blank views TOP and FRONT build "These views show no component: TOP FRONT.
        // Choose the component types…". That text goes to uc1601 instead of the status line.
        if (blank.empty()) {
            QX_UI_set_status(QX_MSG_translate("Drawing Created"));
        } else {
            std::string message = "These views show no component:";
            for (const std::string& name : blank)
                message += " " + name;
            message += ". Choose the component types or the tool sides they show on the views page.";
            uc1601(message.c_str(), 1);
        }
    }
    return rc;
}

using PageHandler = int (*)(int, KQ_DR_draw_p_t);
using SymbolHandler = int (*)(int, KQ_DR_id_symbol_t*);

// Names the extra step forward runs after its handler succeeds. "WhenSelected" runs the refresh
// only if the record has a drawing selected.
enum class After { Nothing, RefreshExisting, RefreshExistingWhenSelected, RefreshNew, ViewList };

// The forwarding rule: session, handler, report, the row's extra step on success.
int forward(int dialog_id, void* client_data, PageHandler handler, After after = After::Nothing) {
    // Without a session, the callback returns 1 and the handler is never called.
    Session session;
    if (!session.ok()) return 1;
    KQ_DR_draw_p_t draw = record_of(client_data);
    int status = handler(dialog_id, draw);
    // The extra step runs only after the handler returns 0. Its status then replaces the
    // handler's, so a failed refresh is what gets reported.
    if (status == 0) {
        switch (after) {
        case After::RefreshExisting:
            status = kq_dr_main_refresh_views(dialog_id, draw, false);
            break;
        case After::RefreshExistingWhenSelected:
            if (draw->drawing_selected) status = kq_dr_main_refresh_views(dialog_id, draw, false);
            break;
        case After::RefreshNew:
            status = kq_dr_main_refresh_views(dialog_id, draw, true);
            break;
        case After::ViewList:
            status = KQ_DR_VIEW_lst_act_cb(dialog_id, draw);
            break;
        case After::Nothing:
            break;
        }
    }
    report(status);
    // Returns 0 whether or not the work failed, because failures are reported here and not handed
    // back to the dialog.
    return 0;
}

int forward_symbol(int dialog_id, void* client_data, SymbolHandler handler) {
    Session session;
    if (!session.ok()) return 1;
    // Symbol handlers see only the record's id_symbol part, not the whole draw record.
    report(handler(dialog_id, &record_of(client_data)->id_symbol));
    return 0;
}

int kq_dr_main_apply_page(int dialog_id, KQ_DR_draw_p_t draw) {
    int page = 0;
    // The page comes from the dialog's item-type property, as in page_of_selection. A failed read
    // returns its code, and no page action runs.
    if (int rc = KQ_DR_UI_DLG_get_property_item_type(dialog_id, QX_STYLER_DIALOG_INDEX, &page)) return rc;
    switch (page) {
    case 0: {
        // OK on an existing drawing makes no new one: its views are read again, and the status
        // line says "Drawing Created" only when a drawing was made.
        const tag_t before = draw->current_drawing;
        int rc = KQ_DR_DRAW_temp_list_cb(dialog_id, draw);
        // Example: before is NULL_TAG and the template action leaves tag T, so made is true and
        // the refresh runs as for a new drawing. If before and after are both T, the refresh
        // rereads that drawing's template instead.
        const bool made = draw->current_drawing != NULL_TAG && draw->current_drawing != before;
        return rc != 0 ? rc : kq_dr_main_refresh_views(dialog_id, draw, made);
    }
    case 1:
        return KQ_DR_DRW_act_select_str_cb(dialog_id, draw);
    case 2:
        return KQ_DR_ATT_act_assign_attrib_cb(dialog_id, draw);
    case 3:
        return KQ_DR_VIEW_lst_double_click_cb(dialog_id, draw);
    // Page 4 and any other value have no OK or Apply action.
    default:
        return 0;
    }
}

bool nothing_selected(int dialog_id, const char* item) {
    char* text = nullptr;
    int index = 0;
    // The read's status is ignored: a failed read that leaves text null also counts as nothing
    // selected.
    KQ_DR_UI_DLG_get_sel_singl_lst_value(dialog_id, item, false, &index, &text);
    bool none = text == nullptr || text[0] == '\0';
    QX_free(text);
    return none;
}

} // namespace

extern "C" {

void KQ_DRAFT_entry(void) {
    // The command runs only in the mold and die applications and does nothing in any other.
    const int application = application_code();
    if (application != ortz::kMoldApp && application != ortz::kDieApp) return;
    Session session;
    if (!session.ok()) return;
    // The help context is pushed before the work-part check and popped on both branches, so the
    // push and pop stay paired.
    HELP_push_context("MOLD_draft");
    if (CONTEXT_ask_work_part() == NULL_TAG) {
        KQ_DR_ERROR_note(KQ_DR_ERR_NO_ACTIVE_PART);
    } else {
        // Any failure from the whole command is shown once, here, unless it was already reported.
        report(KQ_DR_perform_mold_draw_action(KQ_DR_ASSEMBLY_DRAWING));
    }
    HELP_pop_context();
}

int KQ_DR_perform_mold_draw_action(KQ_DR_dialog_type_e dialog_type) {
    int response = QX_STYLER_RESPONSE_OK;
    KQ_DR_draw_t draw;
    // The record is initialized before any other step, so kq_dr_draw_free below always gets an
    // initialized record, even when the undo mark fails.
    kq_dr_draw_init(&draw);
    draw.dialog_type = dialog_type;

    // The display state and cursor view are saved before the dialog, because the page switches
    // change both. They are restored below whatever the outcome.
    int display_state = 1, cursor_view = 0;
    QX_DRAW_ask_display_state(&display_state);
    QX_UI_ask_cursor_view(&cursor_view);

    int mark = 0;
    // Everything the command does, including the work-part change, falls under this one visible
    // mark. On success the mark stays, so the user can undo the whole command as one step.
    int status = UNDO_TQ_set_mark(QX_UNDO_visible, kUndoMarkName, &mark);
    if (status == 0) {
        const tag_t display = QX_PART_ask_display_part();
        // The display part becomes the work part before the dialog opens, since the pages query
        // the work part.
        if (CONTEXT_ask_work_part() != display) status = ASSY_set_work_part(display);
    }
    if (status == 0) {
        int n = 0;
        tag_t* parents = nullptr;
        int* statuses = nullptr;
        // The load's results are not checked: both arrays are freed and the dialog opens whatever
        // happened.
        QX_ZELK_load_parents(CONTEXT_ask_work_part(), 2, &n, &parents, &statuses);
        QX_free(parents);
        QX_free(statuses);
#ifdef ORTZ_LEGACY_BUILD
        // The older build keeps the lettering and symbol preferences the part had before the
        // dialog: a template read during it does not change them for good.
        int lettering[QX_DRF_LEGACY_PREF_INTS] = {}, symbols[QX_DRF_LEGACY_PREF_INTS] = {};
        double lettering_reals[QX_DRF_LEGACY_PREF_DOUBLES] = {},
               symbol_reals[QX_DRF_LEGACY_PREF_DOUBLES] = {};
        // Both preference groups must be read for the restore to run. If either read fails, saved
        // is false and whatever the dialog set is kept.
        const bool saved = QX_DRF_ask_legacy_preferences(1, lettering, lettering_reals) == 0 &&
                           QX_DRF_ask_legacy_preferences(2, symbols, symbol_reals) == 0;
        status = KQ_DR_UI_create_main_dialog(&response, &draw);
        // The preferences are restored only after a successful dialog. On failure the undo below
        // rolls the part back anyway.
        if (status == 0 && saved) {
            QX_DRF_set_legacy_preferences(1, lettering, lettering_reals);
            QX_DRF_set_legacy_preferences(2, symbols, symbol_reals);
        }
#else
        status = KQ_DR_UI_create_main_dialog(&response, &draw);
#endif
    }

    int now = display_state;
    // The display state is set back only when it differs from the saved one, which avoids a
    // needless redraw.
    if (QX_DRAW_ask_display_state(&now) == 0 && now != display_state)
        QX_DRAW_set_display_state(display_state);
    QX_UI_set_cursor_view(cursor_view);
    // The record is freed before the undo. The rollback below uses only the mark.
    kq_dr_draw_free(&draw);
    // A failed command rolls the part back to the mark and deletes the mark, so it leaves nothing
    // to undo. A mark of 0 means no mark was set, and nothing is rolled back.
    if (status != 0 && mark != 0) {
        UNDO_TQ_undo_to_mark(mark, kUndoMarkName);
        UNDO_TQ_delete_mark(mark, kUndoMarkName);
    }
    return status;
}

int KQ_DR_UI_create_main_dialog(int* response, KQ_DR_draw_p_t draw) {
    Session session;
    if (!session.ok()) return 1;
    const int application = application_code();
    const char* dialog_file = nullptr;
    // The die and mold applications get their own dialog file and help context. The context pushed
    // here is popped after the dialog closes.
    if (application == ortz::kDieApp) {
        HELP_push_context("SVXKZ_draft");
        dialog_file = "kq_dr_ui_main_svx.dlg";
    } else if (application == ortz::kMoldApp) {
        HELP_push_context("MOLD_draft");
        dialog_file = "kq_dr_ui_main.dlg";
    } else {
        // Any other application opens no dialog and returns 0. It only clears highlights when
        // *response is 2 or 3.
        if (response != nullptr && (*response == 2 || *response == 3) && draw != nullptr)
            unhighlight_components(*draw);
        return 0;
    }
#ifdef ORTZ_LEGACY_BUILD
    // The older build has no reference cache of parametric texts.
    OKV::Annot::ParametricText::ReferenceCache* cache = nullptr;
#else
    // Parametric-text references are cached for the dialog's lifetime. Caching ends after the
    // dialog closes, and only if it is still enabled.
    auto* cache = OKV::Annot::ParametricText::Manager::GetReferenceCache(CONTEXT_ask_work_part());
    if (cache != nullptr) cache->BeginCaching();
#endif

    // A static table, built once and shared by every run of the dialog. Its size is
    // KQ_DR_MAIN_CALLBACK_COUNT, which must cover every entry through the end marker.
    static QX_STYLER_callback_info_t table[KQ_DR_MAIN_CALLBACK_COUNT] = {
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_CONSTRUCTOR_REASON, 0, KQ_DR_MAIN_constructor_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_OK_REASON, 1, KQ_DR_MAIN_ok_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_APPLY_REASON, 1, KQ_DR_MAIN_apply_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_CANCEL_REASON, 1, KQ_DR_MAIN_cancel_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_SWITCH_REASON, 0, KQ_DR_MAIN_switch_cb},
        {"RAD_DRAW_TYPE", QX_STYLER_VALUE_CHANGED_REASON, 1, KQ_DR_MAIN_rad_draw_type_cb},
        {"ACT_NEW_FILE", QX_STYLER_ACTIVATE_REASON, 1, KQ_DR_MAIN_act_new_file_cb},
        {"ACT_OPEN_FILE", QX_STYLER_ACTIVATE_REASON, 1, KQ_DR_MAIN_act_open_file_cb},
        {"OPT_LIST", QX_STYLER_ACTIVATE_REASON, 0, KQ_DR_MAIN_list_cb},
        {"NAME", QX_STYLER_ACTIVATE_REASON, 1, KQ_DR_MAIN_name_cb},
        {"RAD_TEMP_UNITS", QX_STYLER_VALUE_CHANGED_REASON, 0, KQ_DR_MAIN_rad_temp_cb},
        {"TEMP_LIST", QX_STYLER_DOUBLE_CLICK_REASON, 1, KQ_DR_MAIN_temp_list_cb},
        {"ACT_DEL_DRAW", QX_STYLER_ACTIVATE_REASON, 0, KQ_DR_MAIN_act_del_draw_cb},
        {"LST_AVL_STR", QX_STYLER_ACTIVATE_REASON, 0, KQ_DR_MAIN_act_avail_str_cb},
        {"WDE_SELECT_STR", QX_STYLER_ACTIVATE_REASON, 0, KQ_DR_MAIN_act_select_str_cb},
        {"ACT_ED_PART_ATTR", QX_STYLER_ACTIVATE_REASON, 1, KQ_DR_MAIN_act_edit_part_attr_cb},
        {"ACT_ANN_EDITOR", QX_STYLER_ACTIVATE_REASON, 1, KQ_DR_MAIN_act_ann_editor_cb},
        {"STR_FILT_COMP", QX_STYLER_ACTIVATE_REASON, 0, KQ_DR_MAIN_filt_comp_cb},
        {"MLT_ALL_COMP", QX_STYLER_ACTIVATE_REASON, 0, KQ_DR_MAIN_mlt_all_comp_cb},
        {"TGL_DEPEND", QX_STYLER_VALUE_CHANGED_REASON, 0, KQ_DR_MAIN_dependent_cb},
        {"OPT_FILT_NAME", QX_STYLER_ACTIVATE_REASON, 0, KQ_DR_MAIN_opt_filt_name_cb},
        {"OPT_FILT_VALUE", QX_STYLER_ACTIVATE_REASON, 0, KQ_DR_MAIN_opt_filt_value_cb},
        {"LST_SEL_COMP", QX_STYLER_ACTIVATE_REASON, 0, KQ_DR_MAIN_sel_comp_cb},
        {"ACT_ASSIGN_ATTRIB", QX_STYLER_ACTIVATE_REASON, 0, KQ_DR_MAIN_act_assign_attrib_cb},
        {"LST_NAME", QX_STYLER_ACTIVATE_REASON, 1, KQ_DR_MAIN_lst_act_cb},
        {"LST_NAME", QX_STYLER_DOUBLE_CLICK_REASON, 1, KQ_DR_MAIN_lst_double_click_cb},
        {"REAL_SCALE", QX_STYLER_ACTIVATE_REASON, 1, KQ_DR_MAIN_scale_act_cb},
        {"MLT_VIS_TYPE", QX_STYLER_DOUBLE_CLICK_REASON, 1, KQ_DR_MAIN_vis_type_dbl_click_cb},
        {"ACT_MOV_VW_LAY", QX_STYLER_ACTIVATE_REASON, 1, KQ_DR_MAIN_act_mov_view_layout_cb},
        {"ACT_UPDATE_VIEWS", QX_STYLER_ACTIVATE_REASON, 1, KQ_DR_MAIN_act_update_views_cb},
        {"ACT_REM_VIEW", QX_STYLER_ACTIVATE_REASON, 0, KQ_DR_MAIN_act_rem_view_cb},
        {"ACT_PART_LIST", QX_STYLER_ACTIVATE_REASON, 1, KQ_DR_MAIN_act_part_list_cb},
        {"RAD_ITEM_NO", QX_STYLER_VALUE_CHANGED_REASON, 0, KQ_DR_MAIN_rad_item_no_cb},
        {"OPT_ID_TYPE", QX_STYLER_ACTIVATE_REASON, 0, KQ_DR_MAIN_symbol_type_cb},
        {"ACT_AUTO_CREATE", QX_STYLER_ACTIVATE_REASON, 0, KQ_DR_MAIN_act_auto_create_cb},
        {"TGL_AUTO_PLACE", QX_STYLER_VALUE_CHANGED_REASON, 1, KQ_DR_MAIN_auto_place_cb},
        {"ACT_CRE_SYMBOL", QX_STYLER_ACTIVATE_REASON, 1, KQ_DR_MAIN_act_create_sym_cb},
        {"ACT_DELETE_ID", QX_STYLER_ACTIVATE_REASON, 1, KQ_DR_MAIN_act_delete_id_cb},
        {QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr},
    };
    // Cleared before each run, so a constructor failure from an earlier run cannot fail this one.
    s_constructor_status = 0;
    int status =
        ortz::draft::open_dialog(dialog_file, table, KQ_DR_MAIN_CALLBACK_COUNT, draw, response, false);
    if (cache != nullptr && cache->IsCachingEnabled()) cache->EndCaching();
    HELP_pop_context();
    // When the dialog was closed with OK or Cancel, highlights are cleared and the call returns 0.
    // The open status and any constructor status are ignored in that case.
    if (response != nullptr &&
        (*response == QX_STYLER_RESPONSE_OK || *response == QX_STYLER_RESPONSE_CANCEL)) {
        if (draw != nullptr) unhighlight_components(*draw);
        return 0;
    }
    // An open that reports success after the constructor ended the dialog still fails, with the
    // constructor's code. The command then undoes to its mark.
    if (status == 0 && s_constructor_status != 0) status = s_constructor_status;
    return status;
}

int KQ_DR_MAIN_constructor_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (!session.ok()) return 1;
    KQ_DR_draw_p_t draw = record_of(client_data);
    KQ_DR_UI_DLG_set_title(dialog_id, QX_MSG_translate(application_code() == ortz::kDieApp
                                                           ? "Create/Edit Progressive Die Drawing"
                                                           : "Assembly Drawing"));
    // The page set-ups run in order and stop at the first failure, so a later page is never set up
    // on top of a broken earlier one.
    int status = KQ_DR_DRAW_constructor_cb(dialog_id, draw);
    if (status == 0) status = KQ_DR_ATT_constructor_cb(dialog_id, draw);
    // The views page is filled at start only when the record already has a drawing selected. It
    // uses the existing-drawing refresh, which rereads the template.
    if (status == 0 && draw->drawing_selected) status = kq_dr_main_refresh_views(dialog_id, draw, false);
    if (status == 0) status = KQ_DR_ID_constructor_cb(dialog_id, &draw->id_symbol);
    if (status == 0) status = KQ_DR_UI_DLG_set_visibility(dialog_id, "PAGE_BEG_TITLE", false);
    if (status == 0) status = KQ_DR_UI_DLG_set_visibility(dialog_id, "PAGE_BEG_BALLOON", false);
    if (status == 0) status = ortz::set_dialog_prompt(dialog_id, kDrawingPrompt);
    if (status == 0) {
        int selection = 0;
        // The selection set-up has its own status. A failure there is reported but does not end
        // the dialog.
        int rc = ortz::draft::dialog_selection(dialog_id, &selection);
        // All pages' masks are enabled at start. Each page switch later narrows them to that
        // page's mask.
        if (rc == 0) rc = QX_UI_set_sel_mask(selection, QX_UI_MASK_CLEAR_AND_ENABLE, 10, kConstructorMask);
        // The draw record is registered as user data here. This is what makes record_of valid
        // inside the selection and filter callbacks.
        if (rc == 0) rc = QX_UI_set_sel_procs(selection, kq_dr_main_filter_cb, kq_dr_main_sel_cb, draw);
        report(rc);
    }
    // A page that cannot be set up ends the dialog; the command reports the failure and undoes.
    s_constructor_status = status;
    // On failure the constructor returns 1 and its code is kept in s_constructor_status, so
    // create_main_dialog can return it.
    return status != 0 ? 1 : 0;
}

int KQ_DR_MAIN_switch_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value) {
    Session session;
    if (!session.ok()) return 1;
    KQ_DR_draw_p_t draw = record_of(client_data);
    // A null value is treated as page 0.
    const int page = value != nullptr ? value->value.integer : 0;
    int status = 0;
    // Before leaving a page, the current drawing is put in display state 2. Page 2 then sets state
    // 1 on entry.
    if (draw->current_drawing != NULL_TAG)
        status = KQ_DR_set_display_state(2, nullptr, draw->current_drawing);
    draw->page = page;
    // Highlights from the page being left are cleared on every switch, including a switch to the
    // same page.
    unhighlight_components(*draw);
    // Navigation is enabled first. Pages 1, 3 and 4 then disable it again under their own rules.
    if (status == 0) status = set_navigation(dialog_id, true);
    // The attribute page's state is cleaned up whenever the new page is not 2.
    if (status == 0 && page != 2) status = KQ_DR_ATT_clean_up(dialog_id, draw);
    // The cursor view is set to 1 for every page except 4. Pages 2 and 3 set it back to 0 below,
    // so it stays 1 only on pages 0 and 1.
    if (status == 0 && page != 4) status = QX_UI_set_cursor_view(1);
    if (status == 0) {
        switch (page) {
        case 0:
            status = ortz::set_dialog_prompt(dialog_id, kDrawingPrompt);
            // Returning to page 0 runs the drawing page's constructor again, so its lists reflect
            // changes made on other pages.
            if (status == 0) status = KQ_DR_DRAW_constructor_cb(dialog_id, draw);
            break;
        case 1:
            status = ortz::set_dialog_prompt(dialog_id, "Select note/Choose title for editing");
            // The title page follows the views page's choice of "LST_NAME".
            if (status == 0 && nothing_selected(dialog_id, "LST_NAME"))
                status = set_navigation(dialog_id, false);
            break;
        case 2:
            status = ortz::set_dialog_prompt(dialog_id, "Select/Choose components");
            if (status == 0) status = QX_UI_set_cursor_view(0);
            if (status == 0) status = KQ_DR_set_display_state(1, nullptr, draw->current_drawing);
            if (status == 0) status = KQ_DR_ATT_constructor_cb(dialog_id, draw);
            break;
        case 3:
            status = ortz::set_dialog_prompt(dialog_id, "Choose View to create");
            if (status == 0) status = QX_UI_set_cursor_view(0);
            if (status == 0 && nothing_selected(dialog_id, "LST_NAME"))
                status = set_navigation(dialog_id, false);
            break;
        case 4:
            status = ortz::set_dialog_prompt(dialog_id, "Select Edge(s)/Curve(s) for creation");
            if (status == 0) status = QX_UI_set_cursor_view(0);
            // Page 4 always starts with navigation disabled, whatever the lists hold.
            if (status == 0) status = set_navigation(dialog_id, false);
            if (status == 0) status = KQ_DR_ID_constructor_cb(dialog_id, &draw->id_symbol);
            break;
        default:
            break;
        }
    }
    // Each page's mask is set only after its set-up succeeded. Page 0 sets no mask and keeps
    // whatever mask was active before.
    if (status == 0) {
        switch (page) {
        case 1:
            status = set_mask(dialog_id, 1, kTitleMask);
            break;
        case 2:
            status = set_mask(dialog_id, 1, kComponentMask);
            break;
        case 3:
            status = set_mask(dialog_id, 1, kViewMask);
            break;
        case 4:
            status = set_mask(dialog_id, 7, kSymbolMask);
            break;
        default:
            break;
        }
    }
    // Switch failures are reported and the callback returns 0, so the switch itself is never
    // refused.
    report(status);
    return 0;
}

int KQ_DR_MAIN_ok_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (!session.ok()) return 1;
    int status = kq_dr_main_apply_page(dialog_id, record_of(client_data));
    // A failure the page has already shown returns 0, unlike every other outcome of OK.
    if (status == KQ_DR_ALREADY_REPORTED) return 0;
    report(status);
    // Any other status is reported and the callback returns 1, the same value cancel_cb returns.
    return 1;
}

int KQ_DR_MAIN_apply_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (!session.ok()) return 1;
    // Apply runs the same page action as OK but always returns 0, whatever the outcome.
    report(kq_dr_main_apply_page(dialog_id, record_of(client_data)));
    return 0;
}

int KQ_DR_MAIN_cancel_cb(int, void* client_data, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (!session.ok()) return 1;
    unhighlight_components(*record_of(client_data));
    return 1;
}

int KQ_DR_MAIN_rad_draw_type_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (!session.ok()) return 1;
    int index = 0;
    // The handler runs only if the option index could be read.
    int status = KQ_DR_UI_DLG_get_option_index(dialog_id, "RAD_DRAW_TYPE", &index);
    if (status == 0) status = KQ_DR_DRAW_rad_draw_type_cb(dialog_id, record_of(client_data));
    report(status);
    return 0;
}

int KQ_DR_MAIN_act_new_file_cb(int d, void* c, QX_STYLER_item_value_type_p_t) {
    return forward(d, c, KQ_DR_DRAW_act_new_file_cb);
}
int KQ_DR_MAIN_act_open_file_cb(int d, void* c, QX_STYLER_item_value_type_p_t) {
    return forward(d, c, KQ_DR_DRAW_act_open_file_cb, After::RefreshExistingWhenSelected);
}
int KQ_DR_MAIN_list_cb(int d, void* c, QX_STYLER_item_value_type_p_t) {
    return forward(d, c, KQ_DR_DRAW_list_cb, After::RefreshExisting);
}
int KQ_DR_MAIN_name_cb(int d, void* c, QX_STYLER_item_value_type_p_t) {
    return forward(d, c, KQ_DR_DRAW_name_cb, After::RefreshNew);
}
int KQ_DR_MAIN_rad_temp_cb(int d, void* c, QX_STYLER_item_value_type_p_t) {
    return forward(d, c, KQ_DR_DRAW_rad_temp_cb);
}
int KQ_DR_MAIN_temp_list_cb(int d, void* c, QX_STYLER_item_value_type_p_t) {
    return forward(d, c, KQ_DR_DRAW_temp_list_cb, After::RefreshNew);
}
int KQ_DR_MAIN_act_del_draw_cb(int d, void* c, QX_STYLER_item_value_type_p_t) {
    return forward(d, c, KQ_DR_DRAW_act_del_draw_cb);
}
int KQ_DR_MAIN_act_avail_str_cb(int d, void* c, QX_STYLER_item_value_type_p_t) {
    return forward(d, c, KQ_DR_DRW_act_avail_str_cb);
}
int KQ_DR_MAIN_act_select_str_cb(int d, void* c, QX_STYLER_item_value_type_p_t) {
    return forward(d, c, KQ_DR_DRW_act_select_str_cb);
}

int KQ_DR_MAIN_act_edit_part_attr_cb(int, void*, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (!session.ok()) return 1;
    const unsigned int part = CONTEXT_ask_work_part();
    // Opens the properties dialog for the work part alone.
    report(QX_KQ_ui_create_properties_dialog(1, &part, nullptr));
    return 0;
}

int KQ_DR_MAIN_act_ann_editor_cb(int dialog_id, void*, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (!session.ok()) return 1;
    char text[QX_FSPEC_BUFSIZE] = "";
    // The text in "WDE_SELECT_STR" is handed to the editor as its only line, and the first
    // returned line is written back to it. Edits to any further lines are dropped.
    int status = KQ_DR_UI_DLG_get_widgetstr(dialog_id, "WDE_SELECT_STR", text, sizeof text);
    if (status == 0) {
        const char* line = text;
        int n_out = 0;
        char** lines = nullptr;
        status = QX_KQ_ui_create_annotation_editor(QX_MSG_translate("Enter Text or Select Text for Editing"),
                                                   1, 1, &line, &n_out, &lines);
        if (status == 0 && n_out > 0 && lines != nullptr) {
            status = KQ_DR_UI_DLG_set_widgetstr(dialog_id, "WDE_SELECT_STR", lines[0]);
        }
        // The returned lines are freed whenever an array came back, including when the editor or
        // the write-back failed.
        if (lines != nullptr) QX_free_string_array(n_out, lines);
    }
    report(status);
    return 0;
}

int KQ_DR_MAIN_filt_comp_cb(int d, void* c, QX_STYLER_item_value_type_p_t) {
    return forward(d, c, KQ_DR_ATT_filt_comp_cb);
}
// Changing the value filter runs the same component filtering as the filter action.
int KQ_DR_MAIN_opt_filt_value_cb(int d, void* c, QX_STYLER_item_value_type_p_t v) {
    return KQ_DR_MAIN_filt_comp_cb(d, c, v);
}
int KQ_DR_MAIN_mlt_all_comp_cb(int d, void* c, QX_STYLER_item_value_type_p_t) {
    return forward(d, c, KQ_DR_ATT_mlt_all_comp_cb);
}
int KQ_DR_MAIN_sel_comp_cb(int d, void* c, QX_STYLER_item_value_type_p_t) {
    return forward(d, c, KQ_DR_ATT_sel_comp_cb);
}
// The dependent toggle and the component apply both repeat the component selection handler.
int KQ_DR_MAIN_dependent_cb(int d, void* c, QX_STYLER_item_value_type_p_t v) {
    return KQ_DR_MAIN_sel_comp_cb(d, c, v);
}
int KQ_DR_COMP_apply_cb(int d, void* c, QX_STYLER_item_value_type_p_t v) {
    return KQ_DR_MAIN_sel_comp_cb(d, c, v);
}
int KQ_DR_MAIN_opt_filt_name_cb(int d, void* c, QX_STYLER_item_value_type_p_t) {
    return forward(d, c, KQ_DR_ATT_opt_filt_name_cb);
}
int KQ_DR_MAIN_act_assign_attrib_cb(int d, void* c, QX_STYLER_item_value_type_p_t) {
    return forward(d, c, KQ_DR_ATT_act_assign_attrib_cb);
}
int KQ_DR_MAIN_lst_act_cb(int d, void* c, QX_STYLER_item_value_type_p_t) {
    return forward(d, c, KQ_DR_VIEW_lst_act_cb);
}
int KQ_DR_MAIN_lst_double_click_cb(int d, void* c, QX_STYLER_item_value_type_p_t) {
    return forward(d, c, KQ_DR_VIEW_lst_double_click_cb);
}
// Activating the scale field reuses the view list's double-click action.
int KQ_DR_MAIN_scale_act_cb(int d, void* c, QX_STYLER_item_value_type_p_t v) {
    return KQ_DR_MAIN_lst_double_click_cb(d, c, v);
}
// Both this item and the item-number radio go to KQ_HR_AD_select_step_cb with their raw value,
// without a session or any report from this file.
int KQ_DR_MAIN_vis_type_dbl_click_cb(int d, void* c, QX_STYLER_item_value_type_p_t v) {
    return KQ_HR_AD_select_step_cb(d, c, v);
}
int KQ_DR_MAIN_act_mov_view_layout_cb(int d, void* c, QX_STYLER_item_value_type_p_t) {
    // After the views are arranged by hand, the view list action runs again, but only if the
    // arrangement succeeded.
    return forward(d, c, KQ_DR_VIEW_manual_arrange_views, After::ViewList);
}
int KQ_DR_MAIN_act_update_views_cb(int d, void* c, QX_STYLER_item_value_type_p_t) {
    return forward(d, c, KQ_DR_VIEW_act_update_views_cb);
}
int KQ_DR_MAIN_act_rem_view_cb(int d, void* c, QX_STYLER_item_value_type_p_t) {
    return forward(d, c, KQ_DR_VIEW_remove_view);
}
int KQ_DR_MAIN_act_part_list_cb(int d, void* c, QX_STYLER_item_value_type_p_t) {
    return forward(d, c, KQ_DR_ID_act_part_list_cb);
}
int KQ_DR_MAIN_rad_item_no_cb(int d, void* c, QX_STYLER_item_value_type_p_t v) {
    return KQ_HR_AD_select_step_cb(d, c, v);
}
int KQ_DR_MAIN_symbol_type_cb(int d, void* c, QX_STYLER_item_value_type_p_t) {
    return forward_symbol(d, c, KQ_DR_ID_symbol_type_cb);
}
int KQ_DR_MAIN_auto_place_cb(int d, void* c, QX_STYLER_item_value_type_p_t) {
    return forward_symbol(d, c, KQ_DR_ID_auto_place_cb);
}
int KQ_DR_MAIN_act_create_sym_cb(int d, void* c, QX_STYLER_item_value_type_p_t) {
    return forward_symbol(d, c, KQ_DR_ID_act_create_sym_cb);
}
int KQ_DR_MAIN_act_delete_id_cb(int d, void* c, QX_STYLER_item_value_type_p_t) {
    return forward_symbol(d, c, KQ_DR_ID_act_delete_id_cb);
}

int KQ_DR_MAIN_act_auto_create_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (!session.ok()) return 1;
    // Automatic symbol creation uses the id_symbol part of the record, like the other symbol
    // callbacks. It reports its failure and returns 0.
    report(kq_dr_id_auto_create(dialog_id, &record_of(client_data)->id_symbol));
    return 0;
}

} // extern "C"
