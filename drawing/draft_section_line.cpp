// The section line dialog: the user confirms or picks the parent view, may infer the section
// direction from a hinge line, and gives the segments of the section line (cut, arrow and bend
// positions) on objects of the parent view or as screen positions. Also the factor between part
// and drawing units, the view of the current drawing by name, and the drawing of the core view.
#include "core/host_helpers.h"
#include "core/host_session.h"
#include "core/text_edit.h"
#include "core/vec3.h"
#include "drawing/draft_dialog_common.h"
#include "drawing/draft_dialog_selection.h"
#include "ortzcomint/drafting.h"

#include "qx/drafting.h"
#include "qx/layers.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/positioning.h"
#include "qx/session.h"
#include "qx/styler.h"
#include "qx/ui.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Views of this subtype are refused as parent views in step 0 of the selection filter.
constexpr int kSheetViewSubtype = 10;
// Largest difference in each coordinate at which a picked position still counts as the last one
// again, ending position input.
constexpr double kSamePosition = 0.01;
// A tangent or in-plane perpendicular shorter than this counts as zero length.
constexpr double kUnitTolerance = 0.001;
// Length of the temporary cone that shows the section direction at the parent view's reference
// point.
constexpr double kConeLength = 10.0;
constexpr double kConeDiameter = 4.0;
// Shown to the user when the record already holds KQ_DR_SECT_MAX_SEGMENTS segments.
constexpr const char* kTooManySegments = "A section line holds at most 100 segments.";

// Applied with clear-and-enable when the dialog's selection is installed.
const QX_UI_mask_t kMask[] = {{3, -1, 0}, {5, -1, 0}, {6, -1, 0}, {9, -1, 0}, {70, 3, 1}, {60, -1, 0}};

using Session = ortz::HostSession;

// Both the dialog's client data and the selection's user data are the kq_dr_sect_line_rec made on
// the stack in KQ_DR_create_sect_line_dlg.
kq_dr_sect_line_rec* record_of(void* data) {
    return static_cast<kq_dr_sect_line_rec*>(data);
}

using ortz::application_code;

using ortz::upper;

using ortz::draft::view_name;

// Gives an empty vector for a null drawing or a failed query. The host array is freed in either
// case.
std::vector<tag_t> views_of(tag_t drawing) {
    int n = 0;
    tag_t* views = nullptr;
    std::vector<tag_t> out;
    if (drawing != NULL_TAG && QX_DRAW_ask_views(drawing, &n, &views) == 0) out.assign(views, views + n);
    QX_free(views);
    return out;
}

// Stays NULL_TAG when there is no current drawing or the query fails.
tag_t current_drawing() {
    tag_t drawing = NULL_TAG;
    QX_DRAW_ask_current_drawing(&drawing);
    return drawing;
}

// Expects an upper-cased name. It matches the core-side names of both applications, so views of
// either are found.
bool is_core_name(const std::string& upper_name) {
    return upper_name.find("CORE") != std::string::npos || upper_name.find("BOTTOMHALF") != std::string::npos;
}
bool is_cavity_name(const std::string& upper_name) {
    return upper_name.find("CAVITY") != std::string::npos || upper_name.find("TOPHALF") != std::string::npos;
}

int clear_selection(int dialog_id) {
    int selection = 0;
    if (int rc = ortz::draft::dialog_selection(dialog_id, &selection)) return rc;
    return QX_UI_clear_sel_list(selection, 1);
}

// Visibility of a whole item, entries included.
int show_item(int dialog_id, const char* item, bool shown) {
    return KQ_DR_UI_DLG_set_visibility_nav(dialog_id, item, -1, shown);
}

int set_ok(int dialog_id, bool sensitive) {
    return KQ_DR_UI_DLG_set_sensitivity_nav(dialog_id, QX_STYLER_NAV_INDEX, 0, sensitive);
}

int ask_step(int dialog_id, int* step) {
    return KQ_DR_UI_DLG_get_option_index(dialog_id, "RAD_CHOICES", step);
}

// Maps the RAD_SECT_SEG radio index to a segment kind: 0 (cut) gives 2, 1 (arrow) gives 1, 2
// (bend) gives 3. A failed read leaves index 0 and so gives cut.
int segment_kind(int dialog_id) {
    int index = 0;
    KQ_DR_UI_DLG_get_option_index(dialog_id, "RAD_SECT_SEG", &index);
    switch (index) {
    case 1:
        return 1; // arrow
    case 2:
        return 3; // bend
    default:
        return 2; // cut
    }
}

// Bounded by both segment_count and the array size. segment_count itself is left for the caller to
// reset.
void delete_markers(kq_dr_sect_line_rec* rec) {
    for (int i = 0; i < rec->segment_count && i < KQ_DR_SECT_MAX_SEGMENTS; ++i) {
        if (rec->markers[i] != NULL_TAG) QX_DRF_delete_object(rec->markers[i]);
        rec->markers[i] = NULL_TAG;
    }
}

int show_cone(tag_t view, const double direction[3]) {
    double point[3] = {0, 0, 0};
    if (int rc = QX_DRAW_ask_drawing_ref_pt(view, point)) return rc;
    return QX_TEMP_display_cone(point, direction, kConeDiameter, 0.0, kConeLength);
}

// A temporary line of colour 4 through the position (drawing coordinates), across the direction.
int kq_dr_sect_marker(tag_t view, const double position[3], const double direction[3], tag_t* marker) {
    // Half length is 25 in millimetre parts and 1 in any other, and the query falls back to
    // millimetres when it fails. A direction whose x component exceeds 0.01 gives a vertical line,
    // any other a horizontal one. Example: direction (1,0,0) at (100,50) in a millimetre part
    // gives a line from (100,25) to (100,75).
    int units = QX_PART_UNITS_MM;
    QX_PART_ask_units(CONTEXT_ask_work_part(), &units);
    const double half = units == QX_PART_UNITS_MM ? 25.0 : 1.0;
    double start[3] = {position[0], position[1], 0}, end[3] = {position[0], position[1], 0};
    if (std::fabs(direction[0]) > 0.01) {
        start[1] -= half;
        end[1] += half;
    } else {
        start[0] -= half;
        end[0] += half;
    }
    return QX_DRF_create_temp_marker(view, start, end, marker);
}

// Once the record is full the user is told, and the caller stops adding.
bool room_for_segment(const kq_dr_sect_line_rec* rec) {
    if (rec->segment_count < KQ_DR_SECT_MAX_SEGMENTS) return true;
    uc1601(QX_MSG_translate(kTooManySegments), 1);
    return false;
}

// The five segment controls are shown or hidden together, and ACT_REV_VEC is always left
// insensitive; step 1 of change_step makes it sensitive again afterwards.
int set_segment_controls(int dialog_id, bool shown) {
    for (const char* item : {"RAD_SECT_SEG", "ACT_PT_SUB", "ACT_REM_LAST", "ACT_REM_ALL", "ACT_REV_VEC"}) {
        if (int rc = show_item(dialog_id, item, shown)) return rc;
    }
    return KQ_DR_UI_DLG_set_sensitivity(dialog_id, "ACT_REV_VEC", false);
}

// Whatever `shown` is, the dummy-view toggle is reset off and the drawing list hidden.
// KQ_DR_SECT_tgl_dmy_view_cb shows the list again when the toggle goes on.
int set_view_list_controls(int dialog_id, bool shown) {
    if (int rc = show_item(dialog_id, "LST_VIEWS_IN_DWG", shown)) return rc;
    if (int rc = show_item(dialog_id, "TGL_DMY_VIEW", shown)) return rc;
    if (int rc = KQ_DR_UI_DLG_set_toggle_value(dialog_id, "TGL_DMY_VIEW", false)) return rc;
    return show_item(dialog_id, "OPT_DWG_LIST", false);
}

// The char pointers point into `names`, so `names` must stay unchanged until the list has been
// set.
int kq_dr_sect_fill_views(int dialog_id) {
    std::vector<std::string> names;
    for (tag_t view : views_of(current_drawing()))
        names.push_back(view_name(view));
    std::vector<char*> texts;
    for (std::string& n : names)
        texts.push_back(n.data());
    return KQ_DR_UI_DLG_set_sel_list_values(dialog_id, "LST_VIEWS_IN_DWG", static_cast<int>(texts.size()),
                                            texts.data());
}

int kq_dr_sect_fill_drawings(int dialog_id) {
    std::vector<std::string> names;
    if (int rc = ortz::draft::drawing_names(NULL_TAG, &names)) return rc;
    std::vector<char*> texts;
    for (std::string& s : names)
        texts.push_back(s.data());
    if (int rc = KQ_DR_UI_DLG_set_items_for_opt_menu(dialog_id, "OPT_DWG_LIST",
                                                     static_cast<int>(texts.size()), texts.data())) {
        return rc;
    }
    // When the display state query gives 2, the option menu is set to the drawing name uc6492
    // writes. Otherwise no entry is chosen here.
    int state = 0;
    QX_DRAW_ask_display_state(&state);
    if (state == 2) {
        char name[31] = "";
        uc6492(name);
        return KQ_DR_UI_DLG_set_option_str(dialog_id, "OPT_DWG_LIST", name);
    }
    return 0;
}

// A picked view (step 0 selection) selects its list entry and becomes the parent. With NULL_TAG
// (list activation) the list text is upper-cased and looked up among the current drawing's views,
// and an empty text does nothing. Either way the parent then becomes the only selected object,
// step 1 is enabled and OK made sensitive.
int kq_dr_sect_set_parent(int dialog_id, tag_t view, kq_dr_sect_line_rec* rec) {
    if (view != NULL_TAG) {
        if (int rc = KQ_DR_UI_DLG_select_list_entry(dialog_id, "LST_VIEWS_IN_DWG", view_name(view).c_str()))
            return rc;
        rec->parent_view = view;
    } else {
        char text[QX_NAME_BUFSIZE] = "";
        if (int rc = KQ_DR_UI_DLG_get_widgetstr(dialog_id, "LST_VIEWS_IN_DWG", text, sizeof text)) return rc;
        if (text[0] == '\0') return 0;
        // When no view name contains the text, parent_view keeps its previous value.
        if (int rc = KQ_DR_get_view_tag_from_view_name(upper(text).c_str(), &rec->parent_view)) return rc;
    }
    QX_UI_set_cursor_view(0);
    int selection = 0;
    if (int rc = ortz::draft::dialog_selection(dialog_id, &selection)) return rc;
    QX_UI_clear_sel_list(selection, 1);
    if (rec->parent_view != NULL_TAG) {
        if (int rc = QX_UI_add_to_sel_list(selection, 1, &rec->parent_view, 1)) return rc;
    }
    if (int rc = KQ_DR_UI_DLG_set_sensitivity_nav(dialog_id, "RAD_CHOICES", 1, true)) return rc;
    return set_ok(dialog_id, true);
}

// Uses the first selected edge or line whose curve properties can be read, and its tangent at
// parameter 0 gives the direction. Objects of other types are skipped. A failed query stops with
// its status, and a zero tangent stops with no direction set.
int kq_dr_sect_set_hinge(int dialog_id, tag_t cursor_view, int selection, kq_dr_sect_line_rec* rec) {
    QX_DISP_refresh();
    int n = 0;
    tag_t* objects = nullptr;
    if (int rc = QX_UI_ask_sel_object_list(selection, &n, &objects)) return rc;
    int status = 0;
    for (int i = 0; i < n; ++i) {
        int type = 0, subtype = 0;
        if (QX_OBJ_ask_type_and_subtype(objects[i], &type, &subtype) != 0) continue;
        if (!((type == QX_MODL_BODY_TYPE && subtype == QX_MODL_EDGE_SUBTYPE) || type == QX_MODL_LINE_TYPE))
            continue;
        double point[3], tangent[3], normal[3], radius = 0;
        if ((status = QX_MODL_ask_curve_props(objects[i], 0.0, point, tangent, normal, &radius)) != 0) break;
        const double length = ortz::norm3(tangent);
        if (length < kUnitTolerance) break;
        const double t[3] = {tangent[0] / length, tangent[1] / length, tangent[2] / length};
        // Perpendicular to the hinge: across it in the XY plane, else across it and X.
        double d[3] = {-t[1], t[0], 0.0};
        // Example: tangent (0,0,1) gives (0,0,0) in the XY plane, so d becomes (0,1,0). Tangent
        // (1,0,0) gives (0,1,0) directly.
        if (std::hypot(d[0], d[1]) < kUnitTolerance) d[0] = 0, d[1] = t[2], d[2] = -t[1];
        const double dl = ortz::norm3(d);
        for (int k = 0; k < 3; ++k)
            rec->direction[k] = dl > 0 ? d[k] / dl : 0.0;
        if ((status = show_cone(cursor_view, rec->direction)) != 0) break;
        // Step 2 of RAD_CHOICES opens only once a direction has been inferred.
        status = KQ_DR_UI_DLG_set_sensitivity_nav(dialog_id, "RAD_CHOICES", 2, true);
        break;
    }
    QX_free(objects);
    // The selection is cleared only when every earlier step succeeded.
    if (status == 0) status = QX_UI_clear_sel_list(selection, 1);
    return status;
}

int kq_dr_sect_add_object_segment(int dialog_id, tag_t cursor_view, int n_selected, const tag_t* selected,
                                  const double cursor[3], int selection, kq_dr_sect_line_rec* rec) {
    // Picks outside the parent view, or without an object, are ignored and leave the selection as
    // it is.
    if (cursor_view != rec->parent_view || n_selected < 1 || selected == nullptr) return 0;
    if (!room_for_segment(rec)) return QX_UI_clear_sel_list(selection, 1);
    double on_sheet[2] = {0, 0};
    // The host maps into the sheet's own units: no further conversion.
    if (int rc = QX_VIEW_map_model_to_drawing(rec->parent_view, cursor, on_sheet)) return rc;
    const double position[3] = {on_sheet[0], on_sheet[1], 0};
    const int i = rec->segment_count;
    if (int rc = kq_dr_sect_marker(rec->parent_view, position, rec->direction, &rec->markers[i])) return rc;
    // An object segment keeps the picked object and a zero point. The mapped position only places
    // its marker.
    rec->segment_objects[i] = selected[0];
    rec->segment_kinds[i] = segment_kind(dialog_id);
    rec->points[i][0] = rec->points[i][1] = rec->points[i][2] = 0.0;
    ++rec->segment_count;
    return QX_UI_clear_sel_list(selection, 1);
}

// Step 0 accepts drafting views other than the sheet subtype, step 1 accepts edges and lines, and
// step 2 accepts anything but views. Any other step, or a failure to read the dialog or the step,
// accepts everything.
int kq_dr_sect_filter(unsigned int object, int type[3], void* user_data, int selection) {
    (void)object;
    (void)user_data;
    int dialog_id = 0, step = -1;
    if (QX_UI_ask_sel_dialog(selection, &dialog_id) != 0 || ask_step(dialog_id, &step) != 0) return 1;
    switch (step) {
    case 0:
        return type[0] == QX_DRAFT_VIEW_TYPE && type[1] != kSheetViewSubtype ? 1 : 0;
    case 1:
        return (type[0] == QX_MODL_BODY_TYPE && type[1] == QX_MODL_EDGE_SUBTYPE) ||
                       type[0] == QX_MODL_LINE_TYPE
                   ? 1
                   : 0;
    case 2:
        return type[0] != QX_DRAFT_VIEW_TYPE ? 1 : 0;
    default:
        return 1;
    }
}

// Dispatches the selection by the dialog's current step. After any step that succeeds, OK is made
// sensitive, even when a step 2 pick was ignored. Errors are noted, and the answer is always 0.
int kq_dr_sect_select(int n_selected, unsigned int* selected, int, unsigned int*, void* user_data,
                      int selection) {
    Session session;
    if (!session.ok()) return 0;
    kq_dr_sect_line_rec* rec = record_of(user_data);
    int dialog_id = 0, step = -1;
    unsigned int cursor_view = 0;
    double cursor[3] = {0, 0, 0};
    int status = QX_UI_ask_sel_dialog(selection, &dialog_id);
    if (status == 0) status = QX_UI_ask_sel_cursor_pos(selection, &cursor_view, cursor);
    if (status == 0) status = ask_step(dialog_id, &step);
    if (status == 0) {
        switch (step) {
        case 0:
            status = kq_dr_sect_set_parent(dialog_id, cursor_view, rec);
            break;
        case 1:
            status = kq_dr_sect_set_hinge(dialog_id, cursor_view, selection, rec);
            break;
        case 2:
            status = kq_dr_sect_add_object_segment(dialog_id, cursor_view, n_selected, selected, cursor,
                                                   selection, rec);
            break;
        default:
            break;
        }
    }
    if (status == 0) status = set_ok(dialog_id, true);
    if (status != 0) KQ_DR_ERROR_note(status);
    return 0;
}

// Must run before the user selects, so it is done in the constructor. The record is the user data
// both procs receive.
int install_selection(int dialog_id, kq_dr_sect_line_rec* rec) {
    int selection = 0;
    if (int rc = ortz::draft::dialog_selection(dialog_id, &selection)) return rc;
    if (int rc = QX_UI_set_sel_mask(selection, QX_UI_MASK_CLEAR_AND_ENABLE, sizeof kMask / sizeof kMask[0],
                                    kMask)) {
        return rc;
    }
    return QX_UI_set_sel_procs(selection, kq_dr_sect_filter, kq_dr_sect_select, rec);
}

// After setting the controls for the new step, OK is made insensitive and the selection cleared.
// All markers and segments are then dropped even when an earlier call failed, so any change of
// step discards the section line given so far.
int change_step(int dialog_id, kq_dr_sect_line_rec* rec) {
    int step = 0;
    int status = ask_step(dialog_id, &step);
    if (status == 0) {
        switch (step) {
        case 0:
            status = set_view_list_controls(dialog_id, true);
            if (status == 0) status = set_segment_controls(dialog_id, false);
            if (status == 0) status = KQ_DR_UI_DLG_set_sensitivity_nav(dialog_id, "RAD_CHOICES", 1, false);
            if (status == 0) status = KQ_DR_UI_DLG_set_sensitivity_nav(dialog_id, "RAD_CHOICES", 2, false);
            if (status == 0) status = QX_UI_set_cursor_view(0);
            if (status == 0) status = ortz::set_dialog_prompt(dialog_id, "Select parent view");
            break;
        case 1:
            status = set_view_list_controls(dialog_id, false);
            if (status == 0) status = set_segment_controls(dialog_id, false);
            if (status == 0) status = show_item(dialog_id, "ACT_PT_SUB", true);
            if (status == 0) status = show_item(dialog_id, "ACT_REV_VEC", true);
            if (status == 0) status = KQ_DR_UI_DLG_set_sensitivity(dialog_id, "ACT_REV_VEC", true);
            if (status == 0)
                status = ortz::set_dialog_prompt(dialog_id,
                                                 "Define Hinge Line - Select an object to infer a vector");
            break;
        case 2:
            status = set_view_list_controls(dialog_id, false);
            if (status == 0) status = set_segment_controls(dialog_id, true);
            if (status == 0) status = ortz::set_dialog_prompt(dialog_id, "Define cut position");
            break;
        default:
            break;
        }
    }
    if (status == 0) status = set_ok(dialog_id, false);
    if (status == 0) status = clear_selection(dialog_id);
    delete_markers(rec);
    rec->segment_count = 0;
    return status;
}

// The dialog callbacks' frame: session, the action, failures shown, the dialog stays open.
template <typename Action> int stay_open(Action action) {
    Session session;
    if (!session.ok()) return 1;
    int status = action();
    if (status != 0) KQ_DR_ERROR_note(status);
    return 0;
}

} // namespace

extern "C" {

// The ratio counts inch units as 1 and millimetre units as 25.4, the part being the displayed
// part, not the view's own. Example: a millimetre sheet with an inch part gives 25.4 / 1 = 25.4,
// and an inch sheet with a millimetre part gives 1 / 25.4. Any failed query gives 1.
double KQ_DR_UI_part_to_drawing_factor(tag_t view) {
    if (view == NULL_TAG) return 1.0;
    tag_t drawing = NULL_TAG;
    if (QX_DRAW_ask_drawing_of_view(view, &drawing) != 0 || drawing == NULL_TAG) return 1.0;
    QX_DRAW_info_t info{};
    if (QX_DRAW_ask_drawing_info(drawing, &info) != 0) return 1.0;
    int part_units = QX_PART_UNITS_MM;
    QX_PART_ask_units(QX_PART_ask_display_part(), &part_units);
    // Sheet units per part unit: 25.4 millimetres to the inch.
    const double d = info.units == QX_PART_UNITS_INCH ? 1.0 : 25.4;
    const double p = part_units == QX_PART_UNITS_INCH ? 1.0 : 25.4;
    return d / p;
}

// Takes the first view of the current drawing whose name contains the pattern, matched
// case-sensitively. When none matches, *view is left as it was and the answer is still 0.
int KQ_DR_get_view_tag_from_view_name(const char* pattern, tag_t* view) {
    if (pattern == nullptr || view == nullptr) return QX_ERR_bad_argument;
    for (tag_t v : views_of(current_drawing())) {
        if (view_name(v).find(pattern) != std::string::npos) {
            *view = v;
            return 0;
        }
    }
    return 0;
}

// Does nothing when the current drawing already has a core-side view. Otherwise it opens the first
// drawing in the list that holds one and regenerates the display; a failed open still ends the
// search.
void set_to_core_view(void) {
    for (tag_t v : views_of(current_drawing())) {
        if (is_core_name(upper(view_name(v)))) return;
    }
    int n = 0;
    tag_t* drawings = nullptr;
    if (QX_DRAW_ask_drawings(NULL_TAG, &n, &drawings) != 0) return;
    for (int i = 0; i < n; ++i) {
        bool found = false;
        for (tag_t v : views_of(drawings[i]))
            found = found || is_core_name(upper(view_name(v)));
        if (found) {
            if (QX_DRAW_open_drawing(drawings[i]) == 0) QX_DISP_regenerate_display();
            break;
        }
    }
    QX_free(drawings);
}

int KQ_DR_create_sect_line_dlg(tag_t* parent_view, double direction[3], int* response, tag_t* drawing,
                               int* count, QX_DRAW_sxline_sxsegs_t** segments) {
    if (parent_view == nullptr || direction == nullptr || response == nullptr || drawing == nullptr ||
        count == nullptr || segments == nullptr) {
        return QX_ERR_bad_argument;
    }
    Session session;
    if (!session.ok()) return 1;
    *count = 0;
    *segments = nullptr;
    tag_t parent = *parent_view;
    const tag_t current = current_drawing();
    tag_t parent_drawing = NULL_TAG;
    if (parent != NULL_TAG) QX_DRAW_ask_drawing_of_view(parent, &parent_drawing);
    // When there is no parent, or it lies on another drawing, the current drawing is searched for
    // a view whose upper-cased name contains the parent's. Failing that it falls back to the last
    // core-side view, then the last cavity-side view, and answers -1 when none exists.
    if (parent == NULL_TAG || parent_drawing != current) {
        const std::string wanted = parent != NULL_TAG ? upper(view_name(parent)) : std::string();
        tag_t core = NULL_TAG, cavity = NULL_TAG, named = NULL_TAG;
        for (tag_t v : views_of(current)) {
            const std::string name = upper(view_name(v));
            if (!wanted.empty() && name.find(wanted) != std::string::npos) {
                // A view of this drawing bearing the parent's name: the dialog works with it.
                named = v;
                break;
            }
            if (is_core_name(name)) {
                core = v;
            } else if (is_cavity_name(name)) {
                cavity = v;
            }
        }
        parent = named != NULL_TAG ? named : core != NULL_TAG ? core : cavity;
        if (parent == NULL_TAG) return -1;
    }

    kq_dr_sect_line_rec rec{};
    rec.parent_view = parent;
    std::copy(direction, direction + 3, rec.direction);
    rec.drawing = *drawing;

    // The cursor view is saved, reset to 0 for the dialog and set back before returning.
    int cursor = 0;
    QX_UI_ask_cursor_view(&cursor);
    QX_UI_set_cursor_view(0);
    static QX_STYLER_callback_info_t table[KQ_DR_SECT_CALLBACK_COUNT] = {
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_CONSTRUCTOR_REASON, 0, KQ_DR_SECT_constructor_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_OK_REASON, 0, KQ_DR_SECT_ok_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_BACK_REASON, 0, KQ_DR_SECT_back_cb},
        {"RAD_CHOICES", QX_STYLER_VALUE_CHANGED_REASON, 0, KQ_DR_SECT_sect_choices_cb},
        {"LST_VIEWS_IN_DWG", QX_STYLER_ACTIVATE_REASON, 0, KQ_DR_SECT_lst_views_in_dwg_cb},
        {"TGL_DMY_VIEW", QX_STYLER_VALUE_CHANGED_REASON, 0, KQ_DR_SECT_tgl_dmy_view_cb},
        {"OPT_DWG_LIST", QX_STYLER_ACTIVATE_REASON, 0, KQ_DR_SECT_dwg_list_cb},
        {"RAD_SECT_SEG", QX_STYLER_VALUE_CHANGED_REASON, 0, KQ_DR_SECT_rad_sect_seg_cb},
        {"ACT_PT_SUB", QX_STYLER_ACTIVATE_REASON, 1, KQ_DR_SECT_pt_sub_func_cb},
        {"ACT_REV_VEC", QX_STYLER_ACTIVATE_REASON, 0, KQ_DR_SECT_rev_vec_cb},
        {"ACT_REM_LAST", QX_STYLER_ACTIVATE_REASON, 0, KQ_DR_SECT_rem_last_cb},
        {"ACT_REM_ALL", QX_STYLER_ACTIVATE_REASON, 0, KQ_DR_SECT_rem_all_cb},
        {QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr}};
    int status = 0;
    *response = 0;
    const int application = application_code();
    // Under any other application no dialog opens, and the answer is 0 with response 0 and no
    // segments.
    if (application == ortz::kMoldApp || application == ortz::kDieApp) {
        status = QX_STYLER_create_dialog(application == ortz::kMoldApp ? "kq_dr_ui_sect_line.dlg"
                                                                       : "kq_dr_ui_sect_line_svx.dlg",
                                         table, KQ_DR_SECT_CALLBACK_COUNT, &rec, response);
    }
    // One host-allocated segment is built per recorded segment, each with its own point. Object
    // segments point at the object, associated with the parent view. Position segments carry only
    // x and y of the picked position, so z is dropped.
    if (status == 0 && rec.segment_count > 0) {
        int error = 0;
        auto* out = static_cast<QX_DRAW_sxline_sxsegs_t*>(QX_allocate_memory(
            static_cast<unsigned>(sizeof(QX_DRAW_sxline_sxsegs_t) * rec.segment_count), &error));
        if (out == nullptr) status = error != 0 ? error : QX_ERR_NO_MEMORY;
        for (int i = 0; status == 0 && i < rec.segment_count; ++i) {
            auto* point = static_cast<QX_DRAW_sxline_point_t*>(
                QX_allocate_memory(sizeof(QX_DRAW_sxline_point_t), &error));
            if (point == nullptr) {
                status = error != 0 ? error : QX_ERR_NO_MEMORY;
                // The segments built so far, counted by i, go to QX_DRAW_free_sxsegs with the
                // array, and no segments are returned.
                QX_DRAW_free_sxsegs(i, out);
                out = nullptr;
                break;
            }
            *point = QX_DRAW_sxline_point_t{};
            if (rec.segment_objects[i] != NULL_TAG) {
                point->point_kind = 1;
                point->object = rec.segment_objects[i];
                point->view = rec.parent_view;
                point->association = 1;
            } else {
                point->point_kind = 5;
                point->x = rec.points[i][0];
                point->y = rec.points[i][1];
            }
            out[i].segment_kind = rec.segment_kinds[i];
            out[i].point = point;
            out[i].reserved = nullptr;
        }
        if (status == 0) {
            *segments = out;
            *count = rec.segment_count;
        }
    }
    // Parent, direction and drawing are written back even when the dialog failed or was cancelled.
    // The temporary markers are deleted in every case.
    if (rec.parent_view != NULL_TAG) *parent_view = rec.parent_view;
    std::copy(rec.direction, rec.direction + 3, direction);
    *drawing = rec.drawing;
    delete_markers(&rec);
    QX_UI_set_cursor_view(cursor);
    return status;
}

// With a known parent view, the dialog starts at step 2 with the segment controls and shows the
// direction cone. Without one, it moves to step 0 through change_step. Either way OK starts
// insensitive until something is given.
int KQ_DR_SECT_constructor_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    return stay_open([&] {
        kq_dr_sect_line_rec* rec = record_of(client_data);
        int status = KQ_DR_UI_DLG_set_option_index(dialog_id, "RAD_CHOICES", 2);
        if (status == 0) status = set_view_list_controls(dialog_id, false);
        if (status == 0) status = set_segment_controls(dialog_id, true);
        if (status == 0) status = kq_dr_sect_fill_views(dialog_id);
        if (status == 0) status = kq_dr_sect_fill_drawings(dialog_id);
        if (status == 0) status = install_selection(dialog_id, rec);
        if (status != 0) return status;
        if (rec->parent_view != NULL_TAG) {
            status = show_cone(rec->parent_view, rec->direction);
            if (status == 0) status = ortz::set_dialog_prompt(dialog_id, "Define cut position");
            if (status == 0) status = set_ok(dialog_id, false);
            return status;
        }
        status = KQ_DR_UI_DLG_set_option_index(dialog_id, "RAD_CHOICES", 0);
        if (status == 0) status = change_step(dialog_id, rec);
        if (status == 0) status = set_ok(dialog_id, false);
        return status;
    });
}

// Advances RAD_CHOICES by one step through change_step, which discards any segments. From step 2
// on it answers 1 instead, leaving the record as the user made it.
int KQ_DR_SECT_ok_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (!session.ok()) return 1;
    int step = 0;
    int status = ask_step(dialog_id, &step);
    if (status == 0 && step >= 2) return 1;
    if (status == 0) status = KQ_DR_UI_DLG_set_option_index(dialog_id, "RAD_CHOICES", step + 1);
    if (status == 0) status = change_step(dialog_id, record_of(client_data));
    if (status != 0) KQ_DR_ERROR_note(status);
    return 0;
}

// Any change of the radio discards the segments given so far, through change_step.
int KQ_DR_SECT_sect_choices_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    return stay_open([&] { return change_step(dialog_id, record_of(client_data)); });
}

int KQ_DR_SECT_lst_views_in_dwg_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    return stay_open([&] { return kq_dr_sect_set_parent(dialog_id, NULL_TAG, record_of(client_data)); });
}

// Only shows or hides the drawing list; the record is unchanged.
int KQ_DR_SECT_tgl_dmy_view_cb(int dialog_id, void*, QX_STYLER_item_value_type_p_t) {
    return stay_open([&] {
        bool on = false;
        if (int rc = KQ_DR_UI_DLG_get_toggle_value(dialog_id, "TGL_DMY_VIEW", &on)) return rc;
        return show_item(dialog_id, "OPT_DWG_LIST", on);
    });
}

// An index outside 0 to 2 leaves the prompt as it is.
int KQ_DR_SECT_rad_sect_seg_cb(int dialog_id, void*, QX_STYLER_item_value_type_p_t) {
    return stay_open([&] {
        int index = 0;
        if (int rc = KQ_DR_UI_DLG_get_option_index(dialog_id, "RAD_SECT_SEG", &index)) return rc;
        static const char* const kPrompts[] = {"Define cut position", "Define arrow position",
                                               "Define bend position"};
        return index >= 0 && index < 3 ? ortz::set_dialog_prompt(dialog_id, kPrompts[index]) : 0;
    });
}

// Opens the chosen drawing through uc6494, records whichever drawing is then current and refills
// the view list from it.
int KQ_DR_SECT_dwg_list_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    return stay_open([&] {
        char name[QX_NAME_BUFSIZE] = "";
        if (int rc = KQ_DR_UI_DLG_get_optionstr(dialog_id, "OPT_DWG_LIST", name, sizeof name)) return rc;
        if (name[0] == '\0') return 0;
        if (int rc = uc6494(name)) return rc;
        record_of(client_data)->drawing = current_drawing();
        return kq_dr_sect_fill_views(dialog_id);
    });
}

// Picks positions until the pick answers something other than 5, the same position comes again, or
// the record is full. Each position adds a marker and a position segment of the kind currently
// chosen. OK becomes sensitive once any segment exists.
int KQ_DR_SECT_pt_sub_func_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    return stay_open([&] {
        kq_dr_sect_line_rec* rec = record_of(client_data);
        for (;;) {
            double position[3] = {0, 0, 0};
            if (uc1616(QX_MSG_translate("Pick Position"), position) != 5) break;
            // The same position again ends the input; only a position segment has a point to compare.
            const int last = rec->segment_count - 1;
            if (last >= 0 && rec->segment_objects[last] == NULL_TAG &&
                std::fabs(position[0] - rec->points[last][0]) <= kSamePosition &&
                std::fabs(position[1] - rec->points[last][1]) <= kSamePosition &&
                std::fabs(position[2] - rec->points[last][2]) <= kSamePosition) {
                break;
            }
            if (!room_for_segment(rec)) break;
            const int i = rec->segment_count;
            if (int rc = kq_dr_sect_marker(rec->parent_view, position, rec->direction, &rec->markers[i]))
                return rc;
            rec->segment_objects[i] = NULL_TAG;
            rec->segment_kinds[i] = segment_kind(dialog_id);
            std::copy(position, position + 3, rec->points[i]);
            ++rec->segment_count;
        }
        return rec->segment_count > 0 ? set_ok(dialog_id, true) : 0;
    });
}

// Negating the direction flips the section side. The display is refreshed before the cone is drawn
// again at the parent view.
int KQ_DR_SECT_rev_vec_cb(int, void* client_data, QX_STYLER_item_value_type_p_t) {
    return stay_open([&] {
        kq_dr_sect_line_rec* rec = record_of(client_data);
        for (double& d : rec->direction)
            d = -d;
        QX_DISP_refresh();
        return rec->parent_view != NULL_TAG ? show_cone(rec->parent_view, rec->direction) : 0;
    });
}

// Removes only the last segment, and only when it has a marker. Its kind and point stay in the
// arrays beyond segment_count, to be overwritten by the next segment.
int KQ_DR_SECT_rem_last_cb(int, void* client_data, QX_STYLER_item_value_type_p_t) {
    return stay_open([&] {
        kq_dr_sect_line_rec* rec = record_of(client_data);
        const int last = rec->segment_count - 1;
        if (last < 0 || rec->markers[last] == NULL_TAG) return 0;
        int rc = QX_DRF_delete_object(rec->markers[last]);
        rec->markers[last] = NULL_TAG;
        rec->segment_objects[last] = NULL_TAG;
        --rec->segment_count;
        return rc;
    });
}

int KQ_DR_SECT_rem_all_cb(int, void* client_data, QX_STYLER_item_value_type_p_t) {
    return stay_open([&] {
        kq_dr_sect_line_rec* rec = record_of(client_data);
        delete_markers(rec);
        rec->segment_count = 0;
        return 0;
    });
}

} // extern "C"
