// The hole report's create command and its origin dialog: choose or define the ordinate origin, the
// view and the quadrant; OK makes a report, UPDATE brings every report of the part up to date.
#include "core/host_helpers.h"
#include "core/tolerances.h"
#include "drawing/draft_dialog_common.h"
#include "drawing/draft_dialog_selection.h"
#include "drawing/draft_preference_held.h"
#include "drawing/hole_report_commands.h"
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

extern "C" {

// ------------------------------------------------------------------------------------------------
// Create command and origin dialog
// ------------------------------------------------------------------------------------------------

void UI_KQ_HR_create(void) {
    int status = 0;
    const tag_t work = CONTEXT_ask_work_part();
    // Without a work part, every later step is skipped and this code is reported at the end.
    if (work == 0) status = KQ_DR_ERR_NO_ACTIVE_PART;
    if (status == 0) {
        int units = 0;
        int ints[QX_DRF_PREF_INTS] = {};
        double doubles[QX_DRF_PREF_DOUBLES] = {};
        status = QX_PART_ask_units(work, &units);
        if (status == 0) status = QX_DRF_ask_preferences(0, QX_DRF_PREF_UNITS_FORMAT, ints, doubles);
        if (status == 0) {
            // Millimetre parts get 1 in units-format entries 0 and 9, and any other unit gets 3.
            // These preferences are written before the module check, so they change even when the
            // command then refuses to run.
            const int value = units == QX_PART_UNITS_MM ? 1 : 3;
            ints[0] = value;
            ints[9] = value;
            status = QX_DRF_set_preferences(0, QX_DRF_PREF_UNITS_FORMAT, ints, doubles);
        }
    }
    if (status == 0) {
        int module = 0;
        status = QX_APP_ask_current_module(&module);
        // Only modules 1 and 48 go on; any other module is reported as not drafting.
        if (status == 0 && module != 1 && module != 48) status = KQ_DR_ERR_NOT_DRAFTING;
    }
    tag_t drawing = 0;
    QX_DRAW_ask_current_drawing(&drawing);
    // With everything else in order but no current drawing, the user gets the no-drawing message
    // instead of an error code.
    if (status == 0 && drawing == 0) {
        // In Drafting without a drawing: the drawing is what is missing, not the application.
        ortz::draft::tell_no_drawing("Hole Report");
        return;
    }
    // With no drawing after an earlier failure, that failure's code is replaced by the
    // not-drafting code.
    if (drawing == 0) status = KQ_DR_ERR_NOT_DRAFTING;
    int state = 0;
    QX_DRAW_ask_display_state(&state);
    // The display state is switched to 2 only when nothing has failed. When it is already 2, a
    // failure falls through to the report at the end, so each failure is reported exactly once.
    if (state != 2) {
        if (status != 0) {
            KQ_DR_ERROR_note(status);
            return;
        }
        status = QX_DRAW_set_display_state(2);
    }
    if (status == 0) status = UI_KQ_HR_create_org_view_dlg();
    if (status != 0) KQ_DR_ERROR_note(status);
}

int UI_KQ_HR_create_org_view_dlg(void) {
    Session session;
    if (session.status() != 0) return session.status();
    int state = 0;
    // Without display state 2, the dialog is not opened and 0 is returned, so nothing is reported.
    if (QX_DRAW_ask_display_state(&state) != 0 || state != 2) return 0;
    QX_UI_set_cursor_view(0);
    int application = 0;
    QX_APP_ask_application_code(&application);
    const char* file = application == ortz::kMoldApp  ? "kq_dr_ui_hole_report_org.dlg"
                       : application == ortz::kDieApp ? "kq_dr_ui_hole_report_org_svx.dlg"
                                                      : nullptr;
    // Applications other than the two known ones get no dialog and no message.
    if (file == nullptr) return 0;
#ifdef ORTZ_LEGACY_BUILD
    // kCount counts the table's rows including the end marker: nine callbacks plus the marker
    // here, or ten plus the marker when UPDATE is built in.
    constexpr int kCount = 10;
#else
    constexpr int kCount = 11;
#endif
    static QX_STYLER_callback_info_t table[kCount] = {
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_CONSTRUCTOR_REASON, 1, KQ_HR_ORG_constructor_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_DESTRUCTOR_REASON, 0, KQ_HR_ORG_destructor_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_OK_REASON, 1, KQ_HR_ORG_ok_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_BACK_REASON, 1, KQ_HR_ORG_back_cb},
        {"RAD_SEL_STEPS", QX_STYLER_VALUE_CHANGED_REASON, 1, KQ_HR_ORG_rad_sel_steps_cb},
        {"OPT_PT", QX_STYLER_ACTIVATE_REASON, 0, KQ_HR_ORG_opt_pt_cb},
        {"LST_ORDS", QX_STYLER_ACTIVATE_REASON, 1, KQ_HR_ORG_lst_ords_cb},
        {"OPT_DRAW", QX_STYLER_ACTIVATE_REASON, 1, KQ_HR_ORG_opt_draw_cb},
        {"LST_VIEW", QX_STYLER_ACTIVATE_REASON, 1, KQ_HR_ORG_lst_view_cb},
#ifndef ORTZ_LEGACY_BUILD
        {"UPDATE", QX_STYLER_ACTIVATE_REASON, 0, KQ_HR_ORG_update_cb},
#endif
        {QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr},
    };
    // This record is the client data that every callback of the dialog receives. The selection
    // procedures get the same pointer through KQ_HR_ORG_set_selection.
    KQ_HR_ORG_state_t state_record{};
    int response = 0;
    return ortz::draft::open_dialog(file, table, kCount, &state_record, &response, false);
}

int KQ_HR_ORG_constructor_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (session.status() != 0) return 1;
    auto* state = static_cast<KQ_HR_ORG_state_t*>(client_data);
    // The dialog opens on the origin step. The view-step group and OPT_DRAW's navigation are
    // hidden, and OK and the view step stay disabled until an origin is picked.
    int rc = KQ_DR_UI_DLG_set_visibility(dialog_id, "SW_BEG_VIEW", false);
    if (rc == 0) rc = KQ_DR_UI_DLG_set_visibility_nav(dialog_id, "OPT_DRAW", -1, false);
    if (rc == 0) set_ok_and_view_step(dialog_id, false);
    if (rc == 0) rc = KQ_HR_ORG_fill_origins(dialog_id);

    if (rc == 0) rc = KQ_HR_fill_drawing_option(dialog_id);
    if (rc == 0) rc = KQ_HR_fill_view_list(dialog_id);
    if (rc == 0) KQ_HR_ORG_set_selection(dialog_id, state);
    // The first failing fill stops the steps after it, but 0 is returned regardless.
    return 0;
}

int KQ_HR_ORG_destructor_cb(int dialog_id, void*, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (session.status() != 0) return 1;
    unhighlight_listed_views(dialog_id);
    return 0;
}

int KQ_HR_ORG_fill_origins(int dialog_id) {
    tag_t drawing = 0;
    QX_DRAW_ask_current_drawing(&drawing);
    std::vector<std::string> names;
    int count = 0;
    tag_t* origins = nullptr;
    char** raw = nullptr;
    // Names come from the current drawing's ordinate origins, so with no current drawing the list
    // is emptied.
    if (drawing != 0 && QX_KQ_get_all_ord_origins_in_dwg(drawing, &count, &origins, &raw) == 0) {
        for (int i = 0; i < count; ++i)
            names.emplace_back(raw[i] != nullptr ? raw[i] : "");
        QX_free(origins);
        QX_free_string_array(count, raw);
    }
    ortz::draft::set_list_texts(dialog_id, "LST_ORDS", names, false);
    // The suggested name is "ORDINATE1" when the drawing has no origin; otherwise it is derived
    // from the last listed name.
    char next[KQ_DR_NAME_BUFSIZE] = "ORDINATE1";
    if (!names.empty()) {
        char last[KQ_DR_NAME_BUFSIZE] = "";
        ortz::copy_text(last, names.back());
        KQ_DR_increment_number_in_drawing_name(last, next);
    }
    return KQ_DR_UI_DLG_set_widgetstr(dialog_id, "WIDE_ORD_NAME", next);
}

int KQ_HR_fill_drawing_option(int dialog_id) {
    std::vector<std::string> names;
    if (int rc = ortz::draft::drawing_names(CONTEXT_ask_work_part(), &names)) return rc;
    ortz::draft::set_list_texts(dialog_id, "OPT_DRAW", names, true);
    ortz::draft::choose_current_drawing(dialog_id, "OPT_DRAW");
    return 0;
}

int KQ_HR_fill_view_list(int dialog_id) {
    std::vector<std::string> names;
    if (int rc = ortz::draft::current_drawing_view_names(&names)) return rc;
    ortz::draft::set_list_texts(dialog_id, "LST_VIEW", names, false);
    return 0;
}

int KQ_HR_open_chosen_drawing(int dialog_id) {
    char name[64] = "";
    KQ_DR_UI_DLG_get_optionstr(dialog_id, "OPT_DRAW", name, sizeof name);
    // An empty choice keeps the current drawing. On success, both lists are refilled because they
    // describe whichever drawing is current.
    int rc = name[0] != '\0' ? uc6494(name) : 0;
    if (rc == 0) {
        KQ_HR_ORG_fill_origins(dialog_id);
        KQ_HR_fill_view_list(dialog_id);
    }
    return rc;
}

int KQ_HR_ORG_set_selection(int dialog_id, KQ_HR_ORG_state_t* state) {
    // The seven entries replace any earlier mask, and the same state record reaches both the
    // filter and the selection callback.
    static const QX_UI_mask_t mask[] = {{3, -1, 0}, {5, -1, 0},  {6, -1, 0}, {9, -1, 0},
                                        {70, 3, 1}, {26, 18, 0}, {60, -1, 0}};
    int selection = 0;
    if (int rc = ortz::draft::dialog_selection(dialog_id, &selection)) return rc;
    if (int rc = QX_UI_set_sel_mask(selection, QX_UI_MASK_CLEAR_AND_ENABLE, 7, mask)) return rc;
    return QX_UI_set_sel_procs(selection, KQ_HR_ORG_filter_cb, KQ_HR_ORG_sel_cb, state);
}

int KQ_HR_ORG_filter_cb(tag_t object, int type[3], void* state_data, int selection) {
    (void)state_data;
    int dialog_id = 0;
    QX_UI_ask_sel_dialog(selection, &dialog_id);
    const int step = step_of(dialog_id);
    const int t = type != nullptr ? type[0] : 0, subtype = type != nullptr ? type[1] : 0;
    // In the view step, only objects of type 60 with a subtype other than 10 pass. Steps other
    // than origin and view filter nothing.
    if (step == kViewStep) return t == 60 && subtype != 10 ? 1 : 0;
    if (step != kOriginStep) return 1;
    // Objects of type 26, subtype 18 pass in the origin step before any other test, even when the
    // cursor is in a view refused below.
    if (t == 26 && subtype == 18) return 1;
    unsigned int cursor_view = 0;
    double at[3];
    QX_UI_ask_sel_cursor_pos(selection, &cursor_view, at);
    int view_type = 0, view_subtype = 0;
    // In the origin step, picks made with the cursor in a view of type 2 are refused, and so is
    // type 60 itself.
    if (cursor_view != 0 && QX_VIEW_ask_type(cursor_view, &view_type, &view_subtype) == 0 && view_type == 2)
        return 0;
    if (t == 60) return 0;
    if (t == 3 || t == 5 || t == 6 || t == 9 || t == 70) {
        int kind = 0;
        KQ_DR_UI_DLG_get_option_index(dialog_id, "OPT_PT", &kind);
        // For the end-point kind, a curve whose start and end lie within the modelling distance
        // tolerance, such as a full circle, is refused. A curve whose ends cannot be read passes.
        if (kind == 0) {
            double start[3], end[3], tolerance = 0;
            if (curve_point(object, 0, start) != 0 || curve_point(object, 1, end) != 0) return 1;
            QX_MODL_ask_distance_tolerance(&tolerance);
            const double d = std::sqrt((start[0] - end[0]) * (start[0] - end[0]) +
                                       (start[1] - end[1]) * (start[1] - end[1]) +
                                       (start[2] - end[2]) * (start[2] - end[2]));
            return d <= tolerance ? 0 : 1;
        }
        // For kind 2 only arcs pass; kind 1 accepts every listed type.
        if (kind == 2) return is_arc(object) ? 1 : 0;
        return 1;
    }
    return 1;
}

int KQ_HR_ORG_sel_cb(int n_selected, tag_t* selected, int n_deselected, tag_t* deselected, void* state_data,
                     int selection) {
    auto* state = static_cast<KQ_HR_ORG_state_t*>(state_data);
    int dialog_id = 0;
    QX_UI_ask_sel_dialog(selection, &dialog_id);
    const int step = step_of(dialog_id);
    // In each step, selections are handled before deselections.
    if (step == kOriginStep) {
        for (int i = 0; i < n_selected; ++i)
            KQ_HR_ORG_pick_origin_object(dialog_id, selection, state, selected[i]);
        for (int i = 0; i < n_deselected; ++i)
            KQ_HR_ORG_unpick_origin_object(dialog_id, selection, state, deselected[i]);
    } else if (step == kViewStep) {
        for (int i = 0; i < n_selected; ++i)
            KQ_HR_ORG_pick_view(dialog_id, state, selected[i]);
        for (int i = 0; i < n_deselected; ++i)
            KQ_HR_ORG_unpick_view(dialog_id, state);
    }
    return 0;
}

int KQ_HR_ORG_pick_origin_object(int dialog_id, int selection, KQ_HR_ORG_state_t* state, tag_t object) {
    QX_DISP_refresh();
    int kind = 0;
    KQ_DR_UI_DLG_get_option_index(dialog_id, "OPT_PT", &kind);
    int type = 0, subtype = 0;
    QX_OBJ_ask_type_and_subtype(object, &type, &subtype);
    // A solid edge gives an origin only in the part the drawing's views show: an edge of another
    // part has no place on this sheet.
    tag_t owner = 0;
    if (type == 70 && (QX_OBJ_ask_owning_part(object, &owner) != 0 || owner != CONTEXT_ask_work_part())) {
        // The edge is taken back out of the selection list, and the state is left as it was.
        unsigned int refused = object;
        QX_UI_remove_from_sel_list(selection, 1, &refused, 1);
        uc1601("The selected edge is not in the part of the drawing's views.", 1);
        return 0;
    }
    // For the intersection kind, while one of the two objects is still missing and the pick is not
    // type 26, the list keeps earlier picks. In every other case, the list is cut down to this
    // object and earlier picks in state are cleared.
    const bool pairing = kind == 1 && (state->first_object == 0 || state->second_object == 0) && type != 26;
    if (!pairing) {
        QX_UI_clear_sel_list(selection, 0);
        unsigned int only = object;
        QX_UI_add_to_sel_list(selection, 1, &only, 1);
        clear_picks(state);
    }
    // An existing origin is used as it stands: its name is selected in LST_ORDS, and OK and the
    // view step open at once.
    if (type == 26 && subtype == 18) {
        state->origin = object;
        KQ_DR_UI_DLG_deselect_list_item(dialog_id, "LST_ORDS", -1);
        KQ_DR_UI_DLG_select_list_entry(dialog_id, "LST_ORDS", name_of(object).c_str());
        set_ok_and_view_step(dialog_id, true);
        return 0;
    }
    unsigned int cursor_view = 0;
    double cursor[3] = {0, 0, 0};
    QX_UI_ask_sel_cursor_pos(selection, &cursor_view, cursor);
    // An origin is measured in a view of the report's own drawing.
    if (cursor_view != 0 && !ortz::draft::view_on_current_drawing(cursor_view)) {
        unsigned int refused = object;
        QX_UI_remove_from_sel_list(selection, 1, &refused, 1);
        uc1601("The origin was picked in a view that is not on the current drawing: pick it in one of "
               "its views.",
               1);
        return 0;
    }
    // A pick made inside a view records that view as the report's view, so OK can go on without a
    // separate view pick.
    if (cursor_view != 0) state->view = cursor_view;
    double point[3] = {0, 0, 0};
    bool taken = false;
    if (kind == 0) {
        double t = 0, near_point[3];
        if (QX_MODL_ask_curve_parm(object, cursor, &t, near_point) == 0) {
            // The end is chosen by the curve parameter at the cursor. A parameter of 0.7 gives
            // index 2 and the point at 1.0; 0.5, or anything up to 0.5 plus the tolerance, gives
            // index 1 and the point at 0.0.
            state->point_index = t >= 0.5 + ortz::tol::kValue ? 2 : 1;
            taken = curve_point(object, state->point_index == 2 ? 1.0 : 0.0, point) == 0;
        }
        // origin_kind and point_index later become the association type and modifier passed to
        // KQ_HR_create_ordinate_origin.
        state->origin_kind = 1;
        state->first_object = object;
    } else if (kind == 1) {
        state->origin_kind = 4;
        state->point_index = 1;
        // The first pick fills the first slot and the next pick fills the second.
        if (state->first_object == 0)
            state->first_object = object;
        else
            state->second_object = object;
        if (state->first_object != 0 && state->second_object != 0) {
            int n = 0;
            double* points = nullptr;
            if (QX_MODL_intersect_objects(state->first_object, state->second_object, &n, &points) == 0 &&
                n > 0) {
                // When the objects meet more than once, only the first intersection point is used.
                std::copy(points, points + 3, point);
                taken = true;
            }
            QX_free(points);
            // When the two objects do not meet, both picks and the whole selection list are
            // dropped, so the pair starts again.
            if (!taken) {
                const char* lines[] = {"Ordinate could not be created from selected objects."};
                QX_UI_message_buttons_t buttons{{"OK", nullptr, nullptr}, {1, 0, 0}};
                int response = 0;
                QX_UI_message_dialog("Intersection Point", QX_UI_MESSAGE_WARNING, 1, lines, &buttons,
                                     &response);
                QX_UI_clear_sel_list(selection, 1);
                clear_picks(state);
                return 0;
            }
        }
    } else if (kind == 2 && is_arc(object)) {
        // For kind 2, an object that is not an arc changes nothing in state.
        double axis[3], radius = 0;
        state->origin_kind = 2;
        state->point_index = 1;
        taken = QX_MODL_ask_arc_data(object, point, axis, &radius) == 0;
        state->first_object = object;
    }
    if (taken) show_point(state, point);
    // OK and the view step open once the origin is fully defined, which for the intersection kind
    // means both objects are picked.
    if (kind != 1 || (state->first_object != 0 && state->second_object != 0))
        set_ok_and_view_step(dialog_id, true);
    return 0;
}

int KQ_HR_ORG_unpick_origin_object(int dialog_id, int selection, KQ_HR_ORG_state_t* state, tag_t object) {
    // Any deselection resets the whole origin step: the list, every pick, and OK with the view
    // step.
    QX_UI_clear_sel_list(selection, 1);
    int type = 0, subtype = 0;
    QX_OBJ_ask_type_and_subtype(object, &type, &subtype);
    if (type == 26 && subtype == 18) {
        state->origin = 0;
        KQ_DR_UI_DLG_deselect_list_item(dialog_id, "LST_ORDS", -1);
    }
    clear_picks(state);
    set_ok_and_view_step(dialog_id, false);
    return 0;
}

int KQ_HR_ORG_pick_view(int dialog_id, KQ_HR_ORG_state_t* state, tag_t view) {
    // A refused view leaves any earlier chosen view in place.
    if (!ortz::draft::view_on_current_drawing(view)) {
        uc1601("The view is not on the current drawing: choose one of its views.", 1);
        return 0;
    }
    state->view = view;
    KQ_DR_UI_DLG_deselect_list_item(dialog_id, "LST_VIEW", -1);
    return KQ_DR_UI_DLG_select_list_entry(dialog_id, "LST_VIEW", ortz::draft::view_name(view).c_str());
}

int KQ_HR_ORG_unpick_view(int dialog_id, KQ_HR_ORG_state_t* state) {
    state->view = 0;
    return KQ_DR_UI_DLG_deselect_list_item(dialog_id, "LST_VIEW", -1);
}

int KQ_HR_ORG_show_step(int dialog_id, int step) {
    const bool origin_step = step == kOriginStep;
    KQ_DR_UI_DLG_set_visibility(dialog_id, "SW_BEG_ORD", origin_step);
    KQ_DR_UI_DLG_set_visibility(dialog_id, "SW_BEG_VIEW", !origin_step);
    return QX_UI_set_prompt(origin_step ? "Define new ordinate origin or select existing origin"
                                        : "Select parent view");
}

// A picked defining object comes first: a new origin is made with the typed name and given
// margins. state->origin takes the new tag even when creation failed, leaving it 0. An existing
// origin only gets margins. With neither, nothing is made and 0 is returned. The selection is
// cleared in every case.
int KQ_HR_ORG_make_origin(int dialog_id, KQ_HR_ORG_state_t* state) {
    int status = 0;
    if (state->first_object != 0) {
        char name[QX_NAME_BUFSIZE] = "";
        KQ_DR_UI_DLG_get_widgetstr(dialog_id, "WIDE_ORD_NAME", name, sizeof name);
        const tag_t objects[2] = {state->first_object, state->second_object};
        tag_t made = 0;
        status = KQ_HR_create_ordinate_origin(objects, state->view, state->origin_kind, state->point_index,
                                              name, &made);
        if (status == 0 && made != 0) {
            tag_t x = 0, y = 0;
            status = KQ_HR_create_ordinate_margin(made, state->view, &x, &y);
        }
        state->origin = made;
    } else if (state->origin != 0) {
        tag_t x = 0, y = 0;
        status = KQ_HR_create_ordinate_margin(state->origin, state->view, &x, &y);
    }
    clear_selection(dialog_id);
    return status;
}

int KQ_HR_ORG_rad_sel_steps_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (session.status() != 0) return 1;
    auto* state = static_cast<KQ_HR_ORG_state_t*>(client_data);
    const int step = step_of(dialog_id);
    // The radio button has already changed when this runs, so reading the view step means the user
    // just left the origin step, and the origin is made now.
    if (step == kViewStep) {
        int rc = KQ_HR_ORG_make_origin(dialog_id, state);
        if (rc == 0) {
            clear_picks(state);
            KQ_HR_ORG_show_step(dialog_id, kViewStep);
        } else {
            // On failure, the error is reported and the view step's widgets are not shown.
            KQ_DR_ERROR_note(rc);
        }
    } else if (step == kOriginStep) {
        KQ_HR_ORG_show_step(dialog_id, kOriginStep);
    }
    // The list is refilled in every case, so a just-made origin appears and the suggested name
    // moves on.
    KQ_HR_ORG_fill_origins(dialog_id);
    return 0;
}

int KQ_HR_ORG_opt_pt_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (session.status() != 0) return 1;
    // Changing how the origin is defined discards everything picked under the previous kind.
    clear_selection(dialog_id);
    set_ok_and_view_step(dialog_id, false);
    clear_picks(static_cast<KQ_HR_ORG_state_t*>(client_data));
    QX_DISP_refresh();
    return 0;
}

int KQ_HR_ORG_opt_draw_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value) {
    Session session;
    if (session.status() != 0) return 1;
    // The lists are refilled for the chosen drawing before the same reset as a change of origin
    // kind.
    KQ_HR_open_chosen_drawing(dialog_id);
    return KQ_HR_ORG_opt_pt_cb(dialog_id, client_data, value);
}

int KQ_HR_ORG_lst_ords_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (session.status() != 0) return 1;
    char* text = nullptr;
    int index = -1;
    KQ_DR_UI_DLG_get_sel_singl_lst_value(dialog_id, "LST_ORDS", false, &index, &text);
    tag_t origin = 0;
    if (text != nullptr) {
        tag_t drawing = 0;
        QX_DRAW_ask_current_drawing(&drawing);
        int count = 0;
        tag_t* origins = nullptr;
        char** names = nullptr;
        if (drawing != 0 && QX_KQ_get_all_ord_origins_in_dwg(drawing, &count, &origins, &names) == 0) {
            // The chosen name is first matched among the current drawing's origins; only when none
            // matches is it looked up by name with QX_OBJ_cycle_by_name.
            for (int i = 0; i < count && origin == 0; ++i)
                if (names[i] != nullptr && std::strcmp(names[i], text) == 0) origin = origins[i];
            QX_free(origins);
            QX_free_string_array(count, names);
        }
        if (origin == 0) QX_OBJ_cycle_by_name(text, &origin);
    }
    QX_free(text);
    int selection = 0;
    // A listed origin takes the same path as a graphic pick, so state and widgets change the same
    // way.
    if (origin != 0 && ortz::draft::dialog_selection(dialog_id, &selection) == 0)
        KQ_HR_ORG_pick_origin_object(dialog_id, selection, static_cast<KQ_HR_ORG_state_t*>(client_data),
                                     origin);
    return 0;
}

int KQ_HR_ORG_lst_view_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (session.status() != 0) return 1;
    // The previous highlight is removed before the chosen view is highlighted, so only one listed
    // view stays lit.
    unhighlight_listed_views(dialog_id);
    char* text = nullptr;
    int index = -1;
    KQ_DR_UI_DLG_get_sel_singl_lst_value(dialog_id, "LST_VIEW", false, &index, &text);
    tag_t view = 0;
    if (text != nullptr) QX_VIEW_ask_tag_of_name(text, &view);
    QX_free(text);
    if (view != 0) {
        QX_DISP_set_highlight(view, 1);
        KQ_HR_ORG_pick_view(dialog_id, static_cast<KQ_HR_ORG_state_t*>(client_data), view);
    }
    return 0;
}

int KQ_HR_ORG_ok_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (session.status() != 0) return 1;
    auto* state = static_cast<KQ_HR_ORG_state_t*>(client_data);
    // Checked before anything is made, so no origin is created without a view.
    if (state->view == 0) {
        uc1601("Select a view", 1);
        return 0;
    }
    int step = step_of(dialog_id);
    // OK on the origin step first makes the origin; if that fails, it stops with 1 and the dialog
    // stays on the origin step.
    if (step == kOriginStep) {
        if (int rc = KQ_HR_ORG_make_origin(dialog_id, state)) {
            KQ_DR_ERROR_note(rc);
            return 1;
        }
        step = kViewStep;
        KQ_DR_UI_DLG_set_list_value(dialog_id, "RAD_SEL_STEPS", kViewStep);
        // The view step shown (and prompted) only when OK moved the dialog onto it: on it already,
        // its prompt stands.
        KQ_HR_ORG_show_step(dialog_id, step);
    }

    tag_t face = 0;
    // The top planar face is searched for before the report is made; its tag is passed on to
    // KQ_HR_create_hole_report.
    int status = KQ_HR_get_top_planar_face(0, &face);
    if (status == 0 && face != 0) {
        tag_t body = 0, part = 0;
        int load = 1;
        // When the face's part is not in load state 1, that part is briefly made the displayed
        // part, and then the work part is displayed again.
        if (QX_MODL_ask_face_body(face, &body) == 0 && QX_MODL_ask_owning_part(body, &part) == 0 &&
            QX_PART_ask_load_state(part, &load) == 0 && load != 1) {
            const tag_t work = CONTEXT_ask_work_part();
            PART_set_displayed_part(part);
            PART_set_displayed_part(work);
        }
    }
    // Both a missing face and a -1 from the search are reported as no holes.
    if (face == 0 && status == 0) status = KQ_DR_ERR_NO_HOLES;
    if (status == -1) status = KQ_DR_ERR_NO_HOLES;
    if (status == 0) {
        int quadrant = 0;
        KQ_DR_UI_DLG_get_option_index(dialog_id, "OPT_QUAD", &quadrant);
        // The dimension preferences with one setting off while the report is made.
        const ortz::draft::DraftingPreferenceHeld dimensions(
            QX_DRF_PREF_DIMENSIONS, ortz::draft::DraftingPreferenceHeld::Field::Integer, kDimensionSettingOff,
            0);
        tag_t table = 0;
        // The preference object held above lasts until the end of this block, so only this call
        // runs under the changed setting.
        status = KQ_HR_create_hole_report(dialog_id, quadrant, state->origin, state->view, 1, &face, &table);
    }
    // A cancelled placement is not reported; 1 is returned in every case once a view is chosen.
    if (status != 0 && status != KQ_HR_PLACEMENT_CANCELLED) KQ_DR_ERROR_note(status);
    return 1;
}

#ifndef ORTZ_LEGACY_BUILD
int HOLE_REPORT_update_all_tables(tag_t view, tag_t origin, int quadrant) {
    unsigned int class_id = 0;
    HOLE_REPORT_ask_table_udo_class_id(&class_id);
    if (class_id == 0) return 0;
    std::vector<tag_t> tables;
    tag_t udo = 0;
    // All tables are gathered before any is updated, so the updates run over a fixed list.
    while (UDOBJ_cycle_udos_by_class(CONTEXT_ask_work_part(), class_id, &udo) == 0 && udo != 0)
        tables.push_back(udo);
    int status = 0;
    for (tag_t table : tables) {
        int rc = HOLE_REPORT_update_table(table, view, origin, quadrant);
        // Every table is updated even after a failure; only the first failure's code is kept.
        if (status == 0) status = rc;
    }
    return status;
}

int KQ_HR_ORG_update_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (session.status() != 0) return 1;
    auto* state = static_cast<KQ_HR_ORG_state_t*>(client_data);
    int quadrant = 0;
    KQ_DR_UI_DLG_get_option_index(dialog_id, "OPT_QUAD", &quadrant);
    const int step = step_of(dialog_id);
    // origin_status starts at 1 only when the step cannot be read (a negative step), which later
    // stops the origin list from being refilled.
    int origin_status = step < 0 ? 1 : 0;
    // Taken before the origin is made, so the pick can be undone after the tables are updated.
    const bool picked = state->first_object != 0;
    if (step == kOriginStep) origin_status = KQ_HR_ORG_make_origin(dialog_id, state);
    unsigned int class_id = 0;
    HOLE_REPORT_ask_table_udo_class_id(&class_id);
    // Without the table class, nothing is made current or reported, though an origin may already
    // have been made on the origin step.
    if (class_id == 0) return 0;
    int status = HOLE_REPORT_update_all_tables(state->view, state->origin, quadrant);
    // Undoing the pick clears the selection list and the picks, and disables OK and the view step.
    if (picked) {
        int selection = 0;
        if (ortz::draft::dialog_selection(dialog_id, &selection) == 0)
            KQ_HR_ORG_unpick_origin_object(dialog_id, selection, state, state->first_object);
    }
    int rc = UPDATE_do_update();
    // The update's failure is kept only when every table updated cleanly, so the first error is
    // the one reported.
    if (status == 0) status = rc;
    if (origin_status == 0) KQ_HR_ORG_fill_origins(dialog_id);
    if (status != 0) KQ_DR_ERROR_note(status);
    return 0;
}
#endif
} // extern "C"
