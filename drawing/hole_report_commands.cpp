// The hole report's commands: the entry that prepares the preferences and default descriptions and
// runs a command by name, the create command with its origin dialog (choose or define the ordinate
// origin, the view and the quadrant; OK makes a report, UPDATE brings every report of the part up
// to date), the preferences dialog, the description editor, and the add/delete hole dialog whose
// delete button removes notes, report tables and ordinate origins of the sibling's report objects.
#include "drawing/draft_preference_held.h"
#include "drawing/draft_dialog_common.h"
#include "drawing/draft_dialog_selection.h"
#include "ortzcomint/hole_report.h"

#include "drawing/hole_report_udo.h"
#include "ortzcomint/drafting.h"
#include "ortzcomint/host_session.h"
#include "ortzcomint/text_copy.h"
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

namespace ortz::hr::commands {

using Session = ortz::HostSession;

constexpr int kOriginStep = 0;
constexpr int kViewStep = 1;
// The dimension preference that is off while a report is made.
constexpr int kDimensionSettingOff = 14;

std::string name_of(tag_t object) {
    char name[QX_NAME_BUFSIZE] = "";
    QX_OBJ_ask_name(object, name);
    return name;
}

std::string view_name_of(tag_t view) {
    char name[133] = "";
    QX_VIEW_ask_name(view, name);
    return name;
}

void set_texts(int dialog_id, const char* item, std::vector<std::string>& texts, bool option_menu) {
    std::vector<char*> raw;
    for (std::string& t : texts)
        raw.push_back(t.data());
    if (option_menu)
        KQ_DR_UI_DLG_set_items_for_opt_menu(dialog_id, item, static_cast<int>(raw.size()), raw.data());
    else
        KQ_DR_UI_DLG_set_sel_list_values(dialog_id, item, static_cast<int>(raw.size()), raw.data());
}

// Texts handed out as single host blocks in a host block (the dialog-item list reads).
void free_block_texts(int count, char** texts) {
    if (texts == nullptr) return;
    for (int i = 0; i < count; ++i)
        QX_free(texts[i]);
    QX_free(texts);
}

// Every view the origin dialog's view list names is shown without its highlight.
void unhighlight_listed_views(int dialog_id) {
    int count = 0;
    char** names = nullptr;
    if (KQ_DR_UI_DLG_get_list_values(dialog_id, "LST_VIEW", &count, &names) == 0) {
        for (int i = 0; i < count; ++i) {
            tag_t view = 0;
            if (names[i] != nullptr && QX_VIEW_ask_tag_of_name(names[i], &view) == 0 && view != 0)
                QX_DISP_set_highlight(view, 0);
        }
        free_block_texts(count, names);
    }
}

int step_of(int dialog_id) {
    return KQ_DR_UI_DLG_get_radiostr(dialog_id, "RAD_SEL_STEPS");
}

void set_ok_and_view_step(int dialog_id, bool sensitive) {
    KQ_DR_UI_DLG_set_sensitivity_nav(dialog_id, QX_STYLER_NAV_INDEX, 0, sensitive);
    KQ_DR_UI_DLG_set_sensitivity_nav(dialog_id, "RAD_SEL_STEPS", 1, sensitive);
}

void clear_picks(KQ_HR_ORG_state_t* state) {
    state->first_object = 0;
    state->second_object = 0;
}

void clear_selection(int dialog_id) {
    int selection = 0;
    if (ortz::draft::dialog_selection(dialog_id, &selection) == 0) QX_UI_clear_sel_list(selection, 1);
}

// A point of a curve at t in [0, 1].
int curve_point(tag_t curve, double t, double point[3]) {
    double tangent[3], normal[3], radius = 0;
    return QX_MODL_ask_curve_props(curve, t, point, tangent, normal, &radius);
}

bool is_arc(tag_t object) {
    int type = 0, subtype = 0;
    if (QX_OBJ_ask_type_and_subtype(object, &type, &subtype) != 0) return false;
    if (type == 5) return true;
    int edge_type = 0;
    return type == 70 && QX_MODL_ask_edge_type(object, &edge_type) == 0 && edge_type == QX_MODL_CIRCULAR_EDGE;
}

// Shows the taken point in the state's view, in drawing coordinates.
void show_point(const KQ_HR_ORG_state_t* state, const double model[3]) {
    double sheet[2] = {model[0], model[1]};
    if (state->view != 0) QX_VIEW_map_model_to_drawing(state->view, model, sheet);
    int part_units = 0;
    QX_PART_ask_units(CONTEXT_ask_work_part(), &part_units);
    tag_t drawing = 0;
    QX_DRAW_info_t info{};
    if (QX_DRAW_ask_current_drawing(&drawing) == 0 && QX_DRAW_ask_drawing_info(drawing, &info) == 0) {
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

int read_prefs(KQ_HT_hole_prefs_t& p, int& has) {
    has = 0;
    return QX_KQ_ask_hole_report_prefs(&has, &p.category_id_style, &p.category_decimal_places,
                                       &p.category_sort, &p.diameter_tolerance, &p.depth_tolerance,
                                       &p.hole_id_style, &p.enclosure, &p.hole_decimal_places, &p.hole_sort,
                                       p.fit_attribute_title);
}

} // namespace ortz::hr::commands

using namespace ortz::hr::commands;

extern "C" {

// ------------------------------------------------------------------------------------------------
// Create command and origin dialog
// ------------------------------------------------------------------------------------------------

void UI_KQ_HR_create(void) {
    int status = 0;
    const tag_t work = CONTEXT_ask_work_part();
    if (work == 0) status = KQ_DR_ERR_NO_ACTIVE_PART;
    if (status == 0) {
        int units = 0;
        int ints[QX_DRF_PREF_INTS] = {};
        double doubles[QX_DRF_PREF_DOUBLES] = {};
        status = QX_PART_ask_units(work, &units);
        if (status == 0) status = QX_DRF_ask_preferences(0, QX_DRF_PREF_UNITS_FORMAT, ints, doubles);
        if (status == 0) {
            const int value = units == QX_PART_UNITS_MM ? 1 : 3;
            ints[0] = value;
            ints[9] = value;
            status = QX_DRF_set_preferences(0, QX_DRF_PREF_UNITS_FORMAT, ints, doubles);
        }
    }
    if (status == 0) {
        int module = 0;
        status = QX_APP_ask_current_module(&module);
        if (status == 0 && module != 1 && module != 48) status = KQ_DR_ERR_NOT_DRAFTING;
    }
    tag_t drawing = 0;
    QX_DRAW_ask_current_drawing(&drawing);
    if (drawing == 0) status = KQ_DR_ERR_NOT_DRAFTING;
    int state = 0;
    QX_DRAW_ask_display_state(&state);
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
    if (QX_DRAW_ask_display_state(&state) != 0 || state != 2) return 0;
    QX_UI_set_cursor_view(0);
    int application = 0;
    QX_APP_ask_application_code(&application);
    const char* file = application == 1   ? "kq_dr_ui_hole_report_org.dlg"
                       : application == 2 ? "kq_dr_ui_hole_report_org_svx.dlg"
                                          : nullptr;
    if (file == nullptr) return 0;
#ifdef ORTZ_LEGACY_BUILD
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
    KQ_HR_ORG_state_t state_record{};
    int response = 0;
    return ortz::draft::open_dialog(file, table, kCount, &state_record, &response, false);
}

int KQ_HR_ORG_constructor_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (session.status() != 0) return 1;
    auto* state = static_cast<KQ_HR_ORG_state_t*>(client_data);
    int rc = KQ_DR_UI_DLG_set_visibility(dialog_id, "SW_BEG_VIEW", false);
    if (rc == 0) rc = KQ_DR_UI_DLG_set_visibility_nav(dialog_id, "OPT_DRAW", -1, false);
    if (rc == 0) set_ok_and_view_step(dialog_id, false);
    if (rc == 0) rc = KQ_HR_ORG_fill_origins(dialog_id);

    if (rc == 0) rc = KQ_HR_fill_drawing_option(dialog_id);
    if (rc == 0) rc = KQ_HR_fill_view_list(dialog_id);
    if (rc == 0) KQ_HR_ORG_set_selection(dialog_id, state);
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
    if (drawing != 0 && QX_KQ_get_all_ord_origins_in_dwg(drawing, &count, &origins, &raw) == 0) {
        for (int i = 0; i < count; ++i)
            names.emplace_back(raw[i] != nullptr ? raw[i] : "");
        QX_free(origins);
        QX_free_string_array(count, raw);
    }
    set_texts(dialog_id, "LST_ORDS", names, false);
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
    set_texts(dialog_id, "OPT_DRAW", names, true);
    ortz::draft::choose_current_drawing(dialog_id, "OPT_DRAW");
    return 0;
}

int KQ_HR_fill_view_list(int dialog_id) {
    std::vector<std::string> names;
    if (int rc = ortz::draft::current_drawing_view_names(&names)) return rc;
    set_texts(dialog_id, "LST_VIEW", names, false);
    return 0;
}

int KQ_HR_open_chosen_drawing(int dialog_id) {
    char name[64] = "";
    KQ_DR_UI_DLG_get_optionstr(dialog_id, "OPT_DRAW", name, sizeof name);
    int rc = name[0] != '\0' ? uc6494(name) : 0;
    if (rc == 0) {
        KQ_HR_ORG_fill_origins(dialog_id);
        KQ_HR_fill_view_list(dialog_id);
    }
    return rc;
}

int KQ_HR_ORG_set_selection(int dialog_id, KQ_HR_ORG_state_t* state) {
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
    if (step == kViewStep) return t == 60 && subtype != 10 ? 1 : 0;
    if (step != kOriginStep) return 1;
    if (t == 26 && subtype == 18) return 1;
    unsigned int cursor_view = 0;
    double at[3];
    QX_UI_ask_sel_cursor_pos(selection, &cursor_view, at);
    int view_type = 0, view_subtype = 0;
    if (cursor_view != 0 && QX_VIEW_ask_type(cursor_view, &view_type, &view_subtype) == 0 && view_type == 2)
        return 0;
    if (t == 60) return 0;
    if (t == 3 || t == 5 || t == 6 || t == 9 || t == 70) {
        int kind = 0;
        KQ_DR_UI_DLG_get_option_index(dialog_id, "OPT_PT", &kind);
        if (kind == 0) {
            double start[3], end[3], tolerance = 0;
            if (curve_point(object, 0, start) != 0 || curve_point(object, 1, end) != 0) return 1;
            QX_MODL_ask_distance_tolerance(&tolerance);
            const double d = std::sqrt((start[0] - end[0]) * (start[0] - end[0]) +
                                       (start[1] - end[1]) * (start[1] - end[1]) +
                                       (start[2] - end[2]) * (start[2] - end[2]));
            return d <= tolerance ? 0 : 1;
        }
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
        unsigned int refused = object;
        QX_UI_remove_from_sel_list(selection, 1, &refused, 1);
        uc1601("The selected edge is not in the part of the drawing's views.", 1);
        return 0;
    }
    const bool pairing = kind == 1 && (state->first_object == 0 || state->second_object == 0) && type != 26;
    if (!pairing) {
        QX_UI_clear_sel_list(selection, 0);
        unsigned int only = object;
        QX_UI_add_to_sel_list(selection, 1, &only, 1);
        clear_picks(state);
    }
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
    if (cursor_view != 0) state->view = cursor_view;
    double point[3] = {0, 0, 0};
    bool taken = false;
    if (kind == 0) {
        double t = 0, near_point[3];
        if (QX_MODL_ask_curve_parm(object, cursor, &t, near_point) == 0) {
            state->point_index = t >= 0.5 + 1e-10 ? 2 : 1;
            taken = curve_point(object, state->point_index == 2 ? 1.0 : 0.0, point) == 0;
        }
        state->origin_kind = 1;
        state->first_object = object;
    } else if (kind == 1) {
        state->origin_kind = 4;
        state->point_index = 1;
        if (state->first_object == 0)
            state->first_object = object;
        else
            state->second_object = object;
        if (state->first_object != 0 && state->second_object != 0) {
            int n = 0;
            double* points = nullptr;
            if (QX_MODL_intersect_objects(state->first_object, state->second_object, &n, &points) == 0 &&
                n > 0) {
                std::copy(points, points + 3, point);
                taken = true;
            }
            QX_free(points);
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
        double axis[3], radius = 0;
        state->origin_kind = 2;
        state->point_index = 1;
        taken = QX_MODL_ask_arc_data(object, point, axis, &radius) == 0;
        state->first_object = object;
    }
    if (taken) show_point(state, point);
    if (kind != 1 || (state->first_object != 0 && state->second_object != 0))
        set_ok_and_view_step(dialog_id, true);
    return 0;
}

int KQ_HR_ORG_unpick_origin_object(int dialog_id, int selection, KQ_HR_ORG_state_t* state, tag_t object) {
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
    state->view = view;
    KQ_DR_UI_DLG_deselect_list_item(dialog_id, "LST_VIEW", -1);
    return KQ_DR_UI_DLG_select_list_entry(dialog_id, "LST_VIEW", view_name_of(view).c_str());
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
    if (step == kViewStep) {
        int rc = KQ_HR_ORG_make_origin(dialog_id, state);
        if (rc == 0) {
            clear_picks(state);
            KQ_HR_ORG_show_step(dialog_id, kViewStep);
        } else {
            KQ_DR_ERROR_note(rc);
        }
    } else if (step == kOriginStep) {
        KQ_HR_ORG_show_step(dialog_id, kOriginStep);
    }
    KQ_HR_ORG_fill_origins(dialog_id);
    return 0;
}

int KQ_HR_ORG_opt_pt_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (session.status() != 0) return 1;
    clear_selection(dialog_id);
    set_ok_and_view_step(dialog_id, false);
    clear_picks(static_cast<KQ_HR_ORG_state_t*>(client_data));
    QX_DISP_refresh();
    return 0;
}

int KQ_HR_ORG_opt_draw_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value) {
    Session session;
    if (session.status() != 0) return 1;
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
            for (int i = 0; i < count && origin == 0; ++i)
                if (names[i] != nullptr && std::strcmp(names[i], text) == 0) origin = origins[i];
            QX_free(origins);
            QX_free_string_array(count, names);
        }
        if (origin == 0) QX_OBJ_cycle_by_name(text, &origin);
    }
    QX_free(text);
    int selection = 0;
    if (origin != 0 && ortz::draft::dialog_selection(dialog_id, &selection) == 0)
        KQ_HR_ORG_pick_origin_object(dialog_id, selection, static_cast<KQ_HR_ORG_state_t*>(client_data),
                                     origin);
    return 0;
}

int KQ_HR_ORG_lst_view_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (session.status() != 0) return 1;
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
    if (state->view == 0) {
        uc1601("Select a view", 1);
        return 0;
    }
    int step = step_of(dialog_id);
    if (step == kOriginStep) {
        if (int rc = KQ_HR_ORG_make_origin(dialog_id, state)) {
            KQ_DR_ERROR_note(rc);
            return 1;
        }
        step = kViewStep;
        KQ_DR_UI_DLG_set_list_value(dialog_id, "RAD_SEL_STEPS", kViewStep);
    }
    KQ_HR_ORG_show_step(dialog_id, step);

    tag_t face = 0;
    int status = KQ_HR_get_top_planar_face(0, &face);
    if (status == 0 && face != 0) {
        tag_t body = 0, part = 0;
        int load = 1;
        if (QX_MODL_ask_face_body(face, &body) == 0 && QX_MODL_ask_owning_part(body, &part) == 0 &&
            QX_PART_ask_load_state(part, &load) == 0 && load != 1) {
            const tag_t work = CONTEXT_ask_work_part();
            PART_set_displayed_part(part);
            PART_set_displayed_part(work);
        }
    }
    if (face == 0 && status == 0) status = KQ_DR_ERR_NO_HOLES;
    if (status == -1) status = KQ_DR_ERR_NO_HOLES;
    if (status == 0) {
        int quadrant = 0;
        KQ_DR_UI_DLG_get_option_index(dialog_id, "OPT_QUAD", &quadrant);
        // The dimension preferences with one setting off while the report is made.
        const ortz::draft::DraftingPreferenceHeld dimensions(
            QX_DRF_PREF_DIMENSIONS, ortz::draft::DraftingPreferenceHeld::Field::Integer, kDimensionSettingOff, 0);
        tag_t table = 0;
        status = KQ_HR_create_hole_report(dialog_id, quadrant, state->origin, state->view, 1, &face, &table);
    }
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
    while (UDOBJ_cycle_udos_by_class(CONTEXT_ask_work_part(), class_id, &udo) == 0 && udo != 0)
        tables.push_back(udo);
    int status = 0;
    for (tag_t table : tables) {
        int rc = HOLE_REPORT_update_table(table, view, origin, quadrant);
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
    int origin_status = step < 0 ? 1 : 0;
    const bool picked = state->first_object != 0;
    if (step == kOriginStep) origin_status = KQ_HR_ORG_make_origin(dialog_id, state);
    unsigned int class_id = 0;
    HOLE_REPORT_ask_table_udo_class_id(&class_id);
    if (class_id == 0) return 0;
    int status = HOLE_REPORT_update_all_tables(state->view, state->origin, quadrant);
    if (picked) {
        int selection = 0;
        if (ortz::draft::dialog_selection(dialog_id, &selection) == 0)
            KQ_HR_ORG_unpick_origin_object(dialog_id, selection, state, state->first_object);
    }
    int rc = UPDATE_do_update();
    if (status == 0) status = rc;
    if (origin_status == 0) KQ_HR_ORG_fill_origins(dialog_id);
    if (status != 0) KQ_DR_ERROR_note(status);
    return 0;
}
#endif

// ------------------------------------------------------------------------------------------------
// Preferences
// ------------------------------------------------------------------------------------------------

void UI_KQ_HR_prefs(void) {
    Session session;
    if (session.status() != 0) return;
    if (CONTEXT_ask_work_part() == 0) {
        KQ_DR_ERROR_note(KQ_DR_ERR_NO_ACTIVE_PART);
        return;
    }
    int response = 0;
    if (int rc = UI_KQ_HRP_create_prefs_dialog(&response)) KQ_DR_ERROR_note(rc);
}

int UI_KQ_HRP_create_prefs_dialog(int* response) {
    Session session;
    if (session.status() != 0) return 1;
    int application = 0;
    QX_APP_ask_application_code(&application);
    const char* file = application == 1   ? "kq_dr_ui_hole_report_prefs.dlg"
                       : application == 2 ? "kq_dr_ui_hole_report_prefs_svx.dlg"
                                          : nullptr;
    if (file == nullptr) return 0;
    constexpr int kCount = 7;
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
    if (read_prefs(p, has) != 0 || !has) return 0;
    KQ_DR_UI_DLG_set_option_index(dialog_id, "OPT_CAT_ID", p.category_id_style);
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
    // The categories always show as many decimals as the holes.
    p.category_decimal_places = p.hole_decimal_places;
    KQ_DR_UI_DLG_set_widgetint(dialog_id, "INT_CAT_DEC", p.hole_decimal_places);
    return QX_KQ_set_hole_report_prefs(p.category_id_style, p.category_decimal_places, p.category_sort,
                                       p.diameter_tolerance, p.depth_tolerance, p.hole_id_style, p.enclosure,
                                       p.hole_decimal_places, p.hole_sort, p.fit_attribute_title);
}

int KQ_HR_PREF_ok_cb(int dialog_id, void*, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (session.status() != 0) return 1;
    if (int rc = KQ_HR_PREF_store(dialog_id)) KQ_DR_ERROR_note(rc);
    return 1;
}

int KQ_HR_PREF_apply_cb(int dialog_id, void*, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (session.status() != 0) return 1;
    if (int rc = KQ_HR_PREF_store(dialog_id)) KQ_DR_ERROR_note(rc);
    return 0;
}

int KQ_HR_PREF_act_ed_desc_def_cb(int, void*, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (session.status() != 0) return 1;
    int application = 0;
    QX_APP_ask_application_code(&application);
    char path[ORTZSHARE_PATH_SIZE] = "";
    if (ORTZSHARE_ask_mold_fspec(application, "/drafting/hole_report/hole_description.xls", path) != 0)
        return 0;
    int kind = 0;
    if (QX_FILE_ask_exists(path, &kind) != 0 || kind == 0) {
        QX_UI_set_status("hole_description.xls not found");
        return 0;
    }
    ORTZSHARE_sheet_edit(application, path);
    return 0;
}

// ------------------------------------------------------------------------------------------------
// The command entry and the menu operations
// ------------------------------------------------------------------------------------------------

int kq_hr_init_hole_report_prefs(void) {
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
    if (has) return 0;
    return QX_KQ_set_hole_report_prefs(p.category_id_style, p.category_decimal_places, p.category_sort,
                                       p.diameter_tolerance, p.depth_tolerance, p.hole_id_style, p.enclosure,
                                       p.hole_decimal_places, p.hole_sort, p.fit_attribute_title);
}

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

int kq_hr_load_default_hole_descriptions(void) {
    int application = 0;
    QX_APP_ask_application_code(&application);
    const char* variable = application == 1 ? "CAVORA_DIR" : application == 2 ? "STAMVEX_DIR" : nullptr;
    if (variable == nullptr) return 0;
    char* tree = nullptr;
    int status = QX_ENV_translate_variable(variable, &tree);
    const bool translated = status == 0 && tree != nullptr && tree[0] != '\0'; // the host's text
    if (!translated) return status;
    char path[ORTZSHARE_PATH_SIZE] = "";
    if (int rc = ORTZSHARE_ask_mold_fspec(application, "/drafting/hole_report/hole_description.xls", path))
        return rc;
    if (path[0] == '\0') return 0;
    int kind = 0;
    if (QX_FILE_ask_exists(path, &kind) == 0 && kind == 0) return 0;
    int count = 0;
    char** first = nullptr;
    char** second = nullptr;
    // The reader leaves the row of field names out already: every row it gives is a description.
    status = KQ_DR_ask_spreadsheet_info(path, &count, &first, &second);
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

#ifndef ORTZ_LEGACY_BUILD
void KQ_HOLE_REPORT_startup(void) {
    HOLE_REPORT_init_table_udo_class();
    HOLE_REPORT_init_hole_udo_class();
    HOLE_REPORT_init_note_udo_class();
}
#endif

void KQ_HOLE_REPORT_entry(const char* command) {
    int application = 0;
    QX_APP_ask_application_code(&application);
    const char* help = nullptr;
    const char* prefix = nullptr;
    if (application == 1) {
        help = "MOLD_hole_report";
        prefix = "KQ_";
    } else if (application == 2) {
        help = "SVXKZ_hole_report";
        prefix = "SVX_";
    } else {
        return; // no session was opened for another application
    }
    Session session;
    if (session.status() != 0) return;
    HELP_push_context(help);
    kq_hr_init_hole_report_prefs();
    kq_hr_load_default_hole_descriptions();
    const std::string name = command != nullptr ? command : "";
    const std::string p = prefix;
    if (name == p + "DR_HR_CREATE") {
#ifndef ORTZ_LEGACY_BUILD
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

} // extern "C"

#ifndef ORTZ_LEGACY_BUILD
namespace ortz::hr::commands {

// Holes picked in the add/delete hole dialog, with the view each was picked in, until Apply or OK
// takes them into the reports of that view.
struct HolePick {
    tag_t object = 0;
    tag_t view = 0;
};

std::map<int, std::vector<HolePick>>& hole_picks() {
    static std::map<int, std::vector<HolePick>> picks;
    return picks;
}

// A hole wall (a hollow face) or one of its circular edges.
int hole_pick_filter_cb(tag_t object, int type[3], void*, int) {
    if (type == nullptr || type[0] != QX_MODL_BODY_TYPE) return 0;
    int flag = 0;
    if (type[1] == 2) return hole_report_check_is_hollow(object, &flag) == 0 && flag ? 1 : 0;
    if (type[1] == 3) return hole_report_check_is_circle(object, &flag) == 0 && flag ? 1 : 0;
    return 0;
}

int hole_pick_sel_cb(int n_selected, tag_t* selected, int n_deselected, tag_t* deselected, void*, int selection) {
    int dialog_id = 0;
    QX_UI_ask_sel_dialog(selection, &dialog_id);
    unsigned int view = 0;
    double cursor[3] = {0, 0, 0};
    QX_UI_ask_sel_cursor_pos(selection, &view, cursor);
    std::vector<HolePick>& picks = hole_picks()[dialog_id];
    auto held = [&picks](tag_t object) {
        return std::find_if(picks.begin(), picks.end(), [object](const HolePick& p) { return p.object == object; });
    };
    for (int i = 0; i < n_selected; ++i)
        if (held(selected[i]) == picks.end()) picks.push_back({selected[i], view});
    for (int i = 0; i < n_deselected; ++i) {
        auto it = held(deselected[i]);
        if (it != picks.end()) picks.erase(it);
    }
    return 0;
}

int start_hole_picking(int dialog_id) {
    hole_picks().erase(dialog_id);
    static const QX_UI_mask_t mask[] = {{QX_MODL_BODY_TYPE, 2, QX_UI_DETAIL_SOLID_FACE}, {QX_MODL_BODY_TYPE, 3, 1}};
    int selection = 0;
    if (int rc = ortz::draft::dialog_selection(dialog_id, &selection)) return rc;
    if (int rc = QX_UI_set_sel_mask(selection, QX_UI_MASK_CLEAR_AND_ENABLE, 2, mask)) return rc;
    return QX_UI_set_sel_procs(selection, hole_pick_filter_cb, hole_pick_sel_cb, nullptr);
}

// Takes the dialog's picked holes into every report of the work part shown in the view they were
// picked in; says so when none of them was missing from such a report.
int add_picked_holes_of_dialog(int dialog_id) {
    std::vector<HolePick> picks;
    auto it = hole_picks().find(dialog_id);
    if (it != hole_picks().end()) {
        picks = std::move(it->second);
        hole_picks().erase(it);
    }
    int selection = 0;
    if (ortz::draft::dialog_selection(dialog_id, &selection) == 0) QX_UI_clear_sel_list(selection, 1);
    if (picks.empty()) return 0;
    if (int rc = HOLE_REPORT_init_table_udo_class()) return rc;
    if (int rc = HOLE_REPORT_init_hole_udo_class()) return rc;
    unsigned int class_id = 0;
    HOLE_REPORT_ask_table_udo_class_id(&class_id);
    std::vector<tag_t> tables;
    tag_t udo = 0;
    while (class_id != 0 && UDOBJ_cycle_udos_by_class(CONTEXT_ask_work_part(), class_id, &udo) == 0 && udo != 0)
        tables.push_back(udo);
    int mark = 0;
    UNDO_TQ_set_mark(QX_UNDO_visible, "", &mark);
    int status = 0, added = 0;
    for (tag_t table : tables) {
        ortz::hr::UdoData t(table);
        if (!t.ok()) continue;
        const tag_t view = t.link(t.integer(1) + 1);
        std::vector<tag_t> objects;
        for (const HolePick& p : picks)
            if (p.view == 0 || p.view == view) objects.push_back(p.object);
        if (objects.empty()) continue;
        int count = 0;
        int rc = ortz::hr::add_picked_holes(table, objects, &count);
        added += count;
        if (status == 0) status = rc;
    }
    if (status == 0 && added == 0)
        uc1601("The selected holes are listed already or belong to no report of their view.", 1);
    return status;
}

int add_holes_and_close_cb(int dialog_id, void*, QX_STYLER_item_value_type_p_t) {
    if (ORTZSHARE_callback_session_open() != 0) return 1;
    if (int rc = add_picked_holes_of_dialog(dialog_id)) KQ_DR_ERROR_note(rc);
    ORTZSHARE_callback_session_close();
    return 1;
}

} // namespace ortz::hr::commands
#endif

extern "C" {

void UI_KQ_HR_edit_desc_l(void) {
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
    if (ORTZSHARE_callback_session_open() != 0) return;
    if (CONTEXT_ask_work_part() == 0) {
        KQ_DR_ERROR_note(KQ_DR_ERR_NO_ACTIVE_PART);
    } else {
        int response = 0;
        if (int rc = UI_KQ_HRP_create_prefs_dialog(&response)) KQ_DR_ERROR_note(rc);
    }
    ORTZSHARE_callback_session_close();
}

void UI_KQ_HR_add_delete_hole(void) {
    if (ORTZSHARE_callback_session_open() != 0) return;
    int module = 0;
    if (CONTEXT_ask_work_part() == 0) {
        KQ_DR_ERROR_note(KQ_DR_ERR_NO_ACTIVE_PART);
    } else if (int rc = QX_APP_ask_current_module(&module)) {
        KQ_DR_ERROR_note(rc);
    } else if (module != 1) {
        KQ_DR_ERROR_note(KQ_DR_ERR_NOT_DRAFTING);
    } else {
        int response = 0;
        if (int failed = UI_KQ_HRN_create_add_delete_hole_dialog(&response)) KQ_DR_ERROR_note(failed);
    }
    ORTZSHARE_callback_session_close();
}

int UI_KQ_HRN_create_add_delete_hole_dialog(int* response) {
    if (ORTZSHARE_callback_session_open() != 0) return 1;
    constexpr int kCount = 8;
    static QX_STYLER_callback_info_t table[kCount] = {
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_CONSTRUCTOR_REASON, 0, KQ_HR_AD_constructor_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_DESTRUCTOR_REASON, 0, KQ_HR_AD_destructor_cb},
#ifdef ORTZ_LEGACY_BUILD
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_OK_REASON, 0, KQ_HR_AD_ok_cb},
#else
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_OK_REASON, 0, ortz::hr::commands::add_holes_and_close_cb},
#endif
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_APPLY_REASON, 0, KQ_HR_AD_apply_cb},
        {"HOLE_TYPE", QX_STYLER_ACTIVATE_REASON, 0, KQ_HR_AD_feature_type_cb},
        {"SELECT_FACES", QX_STYLER_ACTIVATE_REASON, 0, KQ_HR_AD_select_step_cb},
        {"DELETE_HOLES", QX_STYLER_ACTIVATE_REASON, 1, KQ_HR_AD_delete_holes_cb},
        {QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr},
    };
    const int rc = ortz::draft::open_dialog("kq_dr_ui_hole_report_add_delete_hole.dlg", table, kCount, nullptr,
                                            response);
    ORTZSHARE_callback_session_close();
    return rc;
}

int kq_hr_set_parameter_labels(int dialog_id, int hole_type) {
    static const char* const labels[3][5] = {
        {"Diameter", "Depth", "Tip Angle", nullptr, nullptr},
        {"C-Bore Diameter", "C-Bore Depth", "Hole Diameter", "Hole Depth", "Tip Angle"},
        {"C-Sink Diameter", "C-Sink Depth", "Hole Diameter", "Hole Depth", "Tip Angle"},
    };
    static const char* const items[5] = {"FIRST_PARAMERTR", "SECOND_PARAMERTR", "THIRD_PARAMERTR",
                                         "FOURTH_PARAMERTR", "FIFTH_PARAMERTR"};
    if (hole_type < 0 || hole_type > 2) return 0;
    int status = 0;
    for (int i = 0; i < 5; ++i) {
        if (labels[hole_type][i] != nullptr) {
            int rc = KQ_DR_UI_DLG_set_label(dialog_id, items[i], labels[hole_type][i]);
            if (status == 0) status = rc;
        }
    }
    for (int i = 3; i < 5; ++i) {
        int rc = KQ_DR_UI_DLG_set_visibility(dialog_id, items[i], hole_type != 0);
        if (status == 0) status = rc;
    }
    return status;
}

int KQ_HR_AD_constructor_cb(int dialog_id, void*, QX_STYLER_item_value_type_p_t) {
    if (ORTZSHARE_callback_session_open() != 0) return 1;
    kq_hr_set_parameter_labels(dialog_id, 0);
#ifndef ORTZ_LEGACY_BUILD
    ortz::hr::commands::start_hole_picking(dialog_id);
#endif
    ORTZSHARE_callback_session_close();
    return 0;
}

int KQ_HR_AD_apply_cb(int dialog_id, void*, QX_STYLER_item_value_type_p_t) {
    if (ORTZSHARE_callback_session_open() != 0) return 1;
#ifndef ORTZ_LEGACY_BUILD
    if (int rc = ortz::hr::commands::add_picked_holes_of_dialog(dialog_id)) KQ_DR_ERROR_note(rc);
#else
    (void)dialog_id;
#endif
    ORTZSHARE_callback_session_close();
    return 0;
}

int KQ_HR_AD_destructor_cb(int, void*, QX_STYLER_item_value_type_p_t) {
    Session session;
    return 0;
}

int KQ_HR_AD_feature_type_cb(int dialog_id, void*, QX_STYLER_item_value_type_p_t) {
    if (ORTZSHARE_callback_session_open() != 0) return 1;
    int hole_type = 0;
    if (KQ_DR_UI_DLG_get_option_index(dialog_id, "HOLE_TYPE", &hole_type) == 0)
        kq_hr_set_parameter_labels(dialog_id, hole_type);
    ORTZSHARE_callback_session_close();
    return 0;
}

int KQ_HR_AD_delete_holes_cb(int, void*, QX_STYLER_item_value_type_p_t) {
    if (ORTZSHARE_callback_session_open() != 0) return 1;
    if (int rc = kq_hr_delete_hole_report_objects()) KQ_DR_ERROR_note(rc);
    ORTZSHARE_callback_session_close();
    return 0;
}

bool hole_table_check_in_udo_data(tag_t object, const QX_UDOBJ_all_data_t* data) {
    for (int i = 0; i < data->num_links; ++i)
        if (data->links[i].assoc_tag == object) return true;
    return false;
}

bool hole_table_check_in_array(tag_t object, int count, const tag_t* array) {
    return array != nullptr && std::find(array, array + count, object) != array + count;
}

} // extern "C"

namespace ortz::hr::commands {

// One object of the sibling's report class as it stood before the user chose what to delete.
struct ReportObject {
    tag_t udo = 0;
    std::vector<QX_UDOBJ_link_t> links;
    std::vector<tag_t> owned;
};

int init_delete_selection(int selection, void*) {
    static const QX_UI_mask_t mask[] = {{25, 1, 0}, {165, 0, 0}, {26, 18, 0}};
    return QX_UI_set_sel_mask(selection, QX_UI_MASK_CLEAR_AND_ENABLE, 3, mask) == 0 ? 1 : 0;
}

bool alive_object(tag_t object) {
    return object != 0 && QX_OBJ_ask_status(object) == QX_OBJ_ALIVE;
}

void delete_if_alive(tag_t object) {
    if (alive_object(object)) QX_OBJ_delete_object(object);
}

bool is_tabular_note(tag_t object) {
    int type = 0, subtype = 0;
    return QX_OBJ_ask_type_and_subtype(object, &type, &subtype) == 0 && type == 25 && subtype == 4;
}

// Any note: a plain note or a report's tabular note.
bool is_note(tag_t object) {
    int type = 0, subtype = 0;
    return QX_OBJ_ask_type_and_subtype(object, &type, &subtype) == 0 && type == 25;
}

int delete_chosen(std::vector<ReportObject>& reports, const std::vector<tag_t>& chosen) {
    for (tag_t object : chosen) {
        int type = 0, subtype = 0;
        QX_OBJ_ask_type_and_subtype(object, &type, &subtype);
        if (type == 26 && subtype == 18) {
            for (ReportObject& r : reports) {
                bool links_it =
                    std::any_of(r.links.begin(), r.links.end(),
                                [object](const QX_UDOBJ_link_t& l) { return l.assoc_tag == object; });
                if (!links_it) continue;
                if (!r.links.empty()) delete_if_alive(r.links[0].assoc_tag);
                for (tag_t o : r.owned)
                    delete_if_alive(o);
                break;
            }
        } else if (type == 165) {
            tag_t note = 0;
            QX_TABNOT_ask_tabular_note_of_section(object, &note);
            for (ReportObject& r : reports) {
                if (std::find(r.owned.begin(), r.owned.end(), object) == r.owned.end() &&
                    std::find(r.owned.begin(), r.owned.end(), note) == r.owned.end())
                    continue;
                for (tag_t o : r.owned)
                    delete_if_alive(o);
                break;
            }
        } else {
            delete_if_alive(object);
        }
    }
    // A report with no note left loses its tables; the others get their objects back.
    for (ReportObject& r : reports) {
        bool has_note = std::any_of(r.owned.begin(), r.owned.end(),
                                    [](tag_t o) { return alive_object(o) && is_note(o); });
        if (!has_note) {
            for (tag_t o : r.owned)
                if (alive_object(o) && is_tabular_note(o)) QX_OBJ_delete_object(o);
        }
        if (r.links.empty() || !alive_object(r.links[0].assoc_tag) || !alive_object(r.udo)) continue;
        QX_UDOBJ_all_data_t now{};
        if (int rc = UDOBJ_ask_udo_data(r.udo, &now)) return rc;
        std::vector<QX_UDOBJ_link_t> missing;
        for (const QX_UDOBJ_link_t& l : r.links)
            if (alive_object(l.assoc_tag) && !hole_table_check_in_udo_data(l.assoc_tag, &now))
                missing.push_back(l);
        UDOBJ_free_udo_data(&now);
        if (!missing.empty()) {
            if (int rc = UDOBJ_add_links(r.udo, static_cast<int>(missing.size()), missing.data())) return rc;
        }
        std::vector<tag_t> live;
        for (tag_t o : r.owned)
            if (alive_object(o)) live.push_back(o);
        if (!live.empty()) {
            if (int rc = UDOBJ_attach_owned_objects(r.udo, static_cast<int>(live.size()), live.data()))
                return rc;
        }
    }
    return 0;
}

} // namespace ortz::hr::commands

extern "C" int kq_hr_delete_hole_report_objects(void) {
    const tag_t work = CONTEXT_ask_work_part();
    const unsigned int class_id = HOLE_REPORT_UDO_ask_class_id();
    int mark = 0;
    if (int rc = UNDO_TQ_set_mark(QX_UNDO_invisible, "", &mark)) return rc;
    // Every failure puts back what was detached.
    auto fail = [mark](int rc) {
        UNDO_TQ_undo_to_mark(mark, "");
        UNDO_TQ_delete_mark(mark, "");
        return rc;
    };
    std::vector<ReportObject> reports;
    tag_t udo = 0;
    while (class_id != 0 && UDOBJ_cycle_udos_by_class(work, class_id, &udo) == 0 && udo != 0) {
        ReportObject r;
        r.udo = udo;
        QX_UDOBJ_all_data_t data{};
        if (int rc = UDOBJ_ask_udo_data(udo, &data)) return fail(rc);
        r.links.assign(data.links, data.links + data.num_links);
        UDOBJ_free_udo_data(&data);
        int n = 0;
        tag_t* owned = nullptr;
        if (int rc = UDOBJ_ask_owned_objects(udo, &n, &owned)) return fail(rc);
        if (owned != nullptr) r.owned.assign(owned, owned + n);
        QX_free(owned);
        reports.push_back(std::move(r));
    }
    for (const ReportObject& r : reports) {
        for (tag_t o : r.owned) {
            if (int rc = UDOBJ_detach_owned_object(r.udo, o)) return fail(rc);
        }
    }
    int response = 0, count = 0;
    unsigned int* objects = nullptr;
    int rc = QX_UI_select_with_class_dialog("Select notes,report table or originate to be deleted.", "Delete",
                                            0, init_delete_selection, nullptr, &response, &count, &objects);
    std::vector<tag_t> chosen;
    if (objects != nullptr) chosen.assign(objects, objects + count);
    QX_free(objects);
    if (rc != 0) return fail(rc);
    if (response != QX_UI_OK) return fail(0);
    if (int failed = delete_chosen(reports, chosen)) return fail(failed);
    UNDO_TQ_delete_mark(mark, "");
    // A deleted report table hands its association objects to the update: carried out now, so
    // that no later update meets a report without its table.
    return chosen.empty() ? 0 : UPDATE_do_update();
}
