// The position dialog of a standard part: the reference (datum) point from edges, the face
// centre or a constructed point; D1 and D2 typed or dragged with snapping; association and its
// break; the plane view kept in the last-settings file.
#include "core/host_helpers.h"
#include "core/host_session.h"
#include "core/text_files.h"
#include "core/tolerances.h"
#include "ortzcomint/smart_position.h"
#include "placement/smart_position_internal.h"

#include "dialog_values.h"
#include "placement_common.h"
#include "smart_common.h"

#include "ortzshare/custdef.h"
#include "ortzshare/dialog_items.h"
#include "ortzshare/module.h"
#include "ortzshare/services.h"
#include "qx/attributes.h"
#include "qx/csys.h"
#include "qx/environment.h"
#include "qx/files.h"
#include "qx/layers.h"
#include "qx/mating.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/positioning.h"
#include "qx/ui.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace ortz::placement;

namespace {

// Prompt for the state with no edge held; it is shown again after every reset, new reference or
// broken association.
constexpr const char* kP1 = "Select edge(s) to get the reference position, select point method or create "
                            "association(Select the first edge).";
// Prompt after the first linear edge is held, while a second is awaited.
constexpr const char* kP2 =
    "Select edge(s) to get the reference position. Select second edge or deselect edge.";
// Prompt once an association stands, either made by the user or rebuilt by the constructor.
constexpr const char* kP3 = "Select edge, Drag to reposition standard part or break association";
// Selection-type codes passed to QX_UI_set_sel_type: kSelecting while edges are being picked,
// kChosen after reset_selection has cleared the list.
constexpr int kSelecting = 132;
constexpr int kChosen = 4;

// Module state of the dialog.
int g_top_view = 0;
// Digits shown in the drag labels, read from DECI_PLACE; the X and Y labels use one digit more.
int g_decimals = 3;
// Snap step along the WCS X axis, read from X_INC when a drag starts and never below 0.001 after
// that read.
double g_x_increment = 0;
double g_y_increment = 0;
// Edges now held in the selection, from 0 to 2. A circular edge counts as 1 and a pair of linear
// edges as 2.
int g_edge_count = 0;
// Slots for the two linear edges. A deselected edge empties its own slot, and a new edge fills
// whichever slot is empty.
tag_t g_edge_pair[2] = {NULL_TAG, NULL_TAG};
// Kept between calls so the point constructor reopens with the method last chosen. POS_sel_point
// reads it after the call.
int g_point_method = 0;
// Part units; 1 is the default and also the fallback when they cannot be read. It chooses the drag
// circle radius and the default snap steps.
int g_units = 1;

// The client data of every callback is the record handed to QX_STYLER_create_dialog in
// zb_position_ui.
sKQ_SO_Position_t* record_of(void* data) {
    return static_cast<sKQ_SO_Position_t*>(data);
}

// Subitem -1 applies the sensitivity to the whole item.
void sensitive(int dialog, const char* item, bool on) {
    ORTZSHARE_UI_set_item_sensitive(dialog, item, -1, on ? 1 : 0);
}

// The text is translated before it becomes the dialog prompt.
void prompt(int dialog, const char* text) {
    QX_STYLER_item_value_type_t value{};
    value.item_id = QX_STYLER_DIALOG_INDEX;
    value.item_attr = QX_STYLER_PROMPT;
    value.subitem_index = -1;
    value.value.string = const_cast<char*>(QX_MSG_translate(text));
    QX_STYLER_set_value(dialog, &value);
}

// Answers 0 when the dialog has no selection pointer to give.
int selection_of(int dialog) {
    int selection = 0;
    ORTZSHARE_ask_dialog_selection_pointer(dialog, &selection);
    return selection;
}

// Clears every earlier mask and enables only this one entry. The filter and the selection callback
// both receive the record as user data.
void install_edge_selection(int dialog, sKQ_SO_Position_t* record, int type) {
    int selection = selection_of(dialog);
    const QX_UI_mask_t edges[1] = {{QX_MODL_BODY_TYPE, 3, 1}};
    QX_UI_set_sel_mask(selection, QX_UI_MASK_CLEAR_AND_ENABLE, 1, edges);
    QX_UI_set_sel_type(selection, type);
    QX_UI_set_sel_procs(selection, pos_edge_filter_cb, pos_edge_sel_cb, record);
}

// Touches only the module's edge counters; the host's selection list is cleared separately by
// reset_selection.
void reset_edges() {
    g_edge_count = 0;
    g_edge_pair[0] = g_edge_pair[1] = NULL_TAG;
}

void reset_selection(int dialog) {
    int selection = selection_of(dialog);
    QX_UI_clear_sel_list(selection, 1);
    QX_UI_set_sel_type(selection, kChosen);
    reset_edges();
    prompt(dialog, kP1);
}

void show_dims(int dialog, const sKQ_SO_Position_t& record) {
    set_item_real(dialog, "DIM1", record.dimensions[0]);
    set_item_real(dialog, "DIM2", record.dimensions[1]);
}

// point_of gives work coordinates. False when the point cannot be read or mapped, so callers skip
// drawing or moving.
bool absolute_of(tag_t point, double out[3]) {
    double local[3];
    return point_of(point, local) &&
           QX_CSYS_map_point(QX_CSYS_WORK_COORDS, local, QX_CSYS_ROOT_COORDS, out) == 0;
}

// The first row of the WCS matrix is the X axis and the second row is the Y axis, both in absolute
// coordinates.
void wcs_axes(double x[3], double y[3]) {
    double origin[3], m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    QX_CSYS_ask_wcs_info(origin, m);
    copy3(m, x);
    copy3(m + 3, y);
}

// The datum point, the mated point and the two dimension arrows.
void pos_show_dimensions(const sKQ_SO_Position_t& record) {
    // Every call redraws from scratch: the old marks are erased and a protected label set is
    // started.
    QX_KQ_DSS_TEMP_erase_temp_display();
    QX_KQ_DSS_TEMP_new_label();
    QX_KQ_DSS_TEMP_set_protect_status(1);
    double datum[3], mated[3], x[3], y[3];
    // Without a datum nothing more is drawn; without a mated point only the reference mark
    // remains.
    if (!absolute_of(record.datum_point, datum)) return;
    QX_TEMP_display_label(datum, "Reference Point", 1);
    QX_TEMP_display_point(datum, 1);
    if (!absolute_of(record.mated_point, mated)) return;
    wcs_axes(x, y);
    // The offset is split onto the WCS X and Y axes, and its Z part is dropped. With the WCS
    // absolute, datum (0,0,0) and mated (10,5,2) give along_x 10 and along_y 5, so the arrows run
    // to (10,0,0) and (0,5,0).
    double d[3] = {mated[0] - datum[0], mated[1] - datum[1], mated[2] - datum[2]};
    double along_x = dot3(d, x), along_y = dot3(d, y);
    double vx[3] = {x[0] * along_x, x[1] * along_x, x[2] * along_x},
           vy[3] = {y[0] * along_y, y[1] * along_y, y[2] * along_y};
    double tip_x[3] = {datum[0] + vx[0], datum[1] + vx[1], datum[2] + vx[2]};
    double tip_y[3] = {datum[0] + vy[0], datum[1] + vy[1], datum[2] + vy[2]};
    QX_TEMP_display_line(datum, tip_x, 1);
    QX_TEMP_display_line(datum, tip_y, 1);
    // Coincident points draw only the two zero-length arrows and no dimension legs.
    if (norm3(d) < ortz::tol::kSamePoint) return;
    const double* vectors[2] = {vx, vy};
    const char* labels[2] = {"D1", "D2"};
    for (int i = 0; i < 2; ++i) {
        const double* v = vectors[i];
        // The leg opposite each arrow starts at mated minus that arrow; (10,5,2) minus (10,0,0)
        // gives (0,5,2). A component below kPosition gets its lines but no D1 or D2 label.
        double start[3] = {mated[0] - v[0], mated[1] - v[1], mated[2] - v[2]};
        QX_TEMP_display_line(start, mated, 1);
        QX_TEMP_display_line(start, datum, 1);
        if (norm3(v) >= ortz::tol::kPosition) {
            double middle[3] = {(start[0] + mated[0]) / 2, (start[1] + mated[1]) / 2,
                                (start[2] + mated[2]) / 2};
            QX_TEMP_display_label(middle, labels[i], 1);
        }
    }
}

// The one place the part is moved: to the datum point plus D1 and D2 along their directions.
int pos_set_offsets(int dialog, sKQ_SO_Position_t& record, double d1, double d2) {
    // A negative value flips its direction so the record keeps only non-negative dimensions: D1 =
    // -4 along +X becomes 4 along -X. Values between -kPosition and 0 are kept unflipped.
    double dims[2] = {d1, d2};
    for (int i = 0; i < 2; ++i) {
        if (dims[i] < -ortz::tol::kPosition) {
            dims[i] = -dims[i];
            for (double& c : record.directions[i])
                c = -c;
        }
        record.dimensions[i] = dims[i];
    }
    // The datum as the model stands now: a plate changed since the points were last built moves
    // it, and the part is measured from where it is after that rebuild, not from where it was.
    QX_MODL_update();
    // The datum must be readable after the update, or the part stays where it is and -1 is
    // returned.
    double datum[3];
    if (!absolute_of(record.datum_point, datum)) return -1;
    double target[3], local[3];
    // Target = datum + D1·dir1 + D2·dir2 in absolute coordinates, then mapped to work coordinates,
    // the frame point_of_scalars takes.
    for (int k = 0; k < 3; ++k)
        target[k] = datum[k] + dims[0] * record.directions[0][k] + dims[1] * record.directions[1][k];
    QX_CSYS_map_point(QX_CSYS_ROOT_COORDS, target, QX_CSYS_WORK_COORDS, local);
    // The fields show the flipped values even when the mate below fails.
    show_dims(dialog, record);
    // The temporary point only carries the position into the mate call and is deleted on both
    // success and failure.
    tag_t temporary = NULL_TAG;
    int rc = point_of_scalars(local, &temporary);
    if (rc == 0)
        rc = kq_so_create_point_mate_offset_point(record.datum_point, temporary, record.from_point,
                                                  record.mate_occurrence, record.update_option,
                                                  &record.mated_point);
    if (temporary != NULL_TAG) kq_so_delete_so_point(temporary);
    if (rc != 0) {
        show_message("Failed to create mate condition between the standard part and the selected plane.");
        return -1;
    }
    // Saved on the from point so POS_const_cb can find the mated point again when the dialog
    // reopens.
    kq_so_save_one_handle(record.from_point, record.mated_point, "KQ_SO_MATED_POINT_HANDLE");
    return 0;
}

// Directions and dimensions are read back from the two points and then reapplied through
// pos_set_offsets, so the mate is rebuilt on the datum as it stands now. The DIM fields are
// enabled even when that reapply fails; its code is returned.
int pos_remeasure(int dialog, sKQ_SO_Position_t& record) {
    if (kq_so_ask_offset_values(record.datum_point, record.mated_point, record.directions,
                                record.dimensions) != 0) {
        show_message("Failed to ask offset values.");
        return -1;
    }
    int rc = pos_set_offsets(dialog, record, record.dimensions[0], record.dimensions[1]);
    sensitive(dialog, "DIM1", true);
    sensitive(dialog, "DIM2", true);
    show_dims(dialog, record);
    return rc;
}

// Mates the part to its current mated point. On success the occurrence is marked "1" in
// ZB_SMART_POSITION, the mark POS_const_cb reads to restore the association, and the three point
// handles are stored.
int pos_create_assoc(int dialog, sKQ_SO_Position_t& record) {
    (void)dialog;
    if (kq_so_create_point_mate_offset_point(record.datum_point, record.mated_point, record.from_point,
                                             record.mate_occurrence, record.update_option,
                                             &record.mated_point) != 0) {
        show_message("Failed to create mate condition between standard part and selected plane.");
        return -1;
    }
    record.associated = 1;
    pos_show_dimensions(record);
    kq_so_set_attr_char(record.std_occurrence, "ZB_SMART_POSITION", "1");
    kq_so_save_handles_obj(record.from_point, record.datum_point, record.mated_point);
    return 0;
}

// With a linked face the datum is built on that face from reference_method, edges and
// curve_parameter. Otherwise the edge-based call works on the whole record. A failure shows a
// message and skips the remeasure.
int pos_create_reference_point(int dialog, sKQ_SO_Position_t& record) {
    int rc = 0;
    if (record.linked_face != NULL_TAG) {
        // The new point first: a failure keeps the old reference.
        tag_t made = NULL_TAG;
        rc = kq_so_create_datum_point_on_face(record.linked_face, record.reference_method, record.edges,
                                              record.curve_parameter, &made);
        if (rc == 0) {
            kq_so_delete_so_point(record.datum_point);
            record.datum_point = made;
        }
    } else {
        rc = kq_so_create_datum_point_by_edge(&record);
    }
    if (rc != 0) {
        show_message("Failed to create a reference point.");
        return rc;
    }
    // Option 1 is used for datums from edges or the face; POS_sel_point uses 2 for a point taken
    // from a picked object.
    record.update_option = 1;
    return pos_remeasure(dialog, record);
}

// The fixed sequence after any new datum: remeasure, associate, clear the selection, then set the
// buttons for the associated state. The results of remeasure and association are not checked here.
void after_new_reference(int dialog, sKQ_SO_Position_t& record) {
    pos_remeasure(dialog, record);
    pos_create_assoc(dialog, record);
    QX_UI_clear_sel_list(selection_of(dialog), 1);
    QX_UI_set_sel_type(selection_of(dialog), kSelecting);
    prompt(dialog, kP1);
    reset_edges();
    sensitive(dialog, "CREAT_ASSOC", false);
    sensitive(dialog, "BREAK_ASSOC", true);
    sensitive(dialog, "DRAG", true);
}

// Deletes the mating conditions of the standard part's instance. When none existed, the direct
// positioning constraints are deleted instead, with the three points shown during the delete and
// blanked again after it.
void break_association(int dialog, sKQ_SO_Position_t& record) {
    tag_t instance = QX_ASSEM_ask_inst_of_part_occ(record.std_occurrence);
    int existed = 0;
    // A failure is only reported; the record and the dialog are still reset below.
    if (int rc = QX_ASSEM_delete_mc_of_instance(instance, &existed)) {
        (void)rc;
        show_message("Failed to break association between standard part and attached face.");
    }
    if (!existed) {
        int n = 0;
        tag_t* direct = nullptr;
        // Only the count is used here, and the returned array is freed at once.
        QX_POSN_ask_direct_constraints(record.std_occurrence, &n, &direct);
        QX_free(direct);
        if (n > 0) {
            for (tag_t p : {record.datum_point, record.mated_point, record.from_point})
                if (p != NULL_TAG) QX_OBJ_set_blank_status(p, 0);
            QX_POSN_delete_direct_constraints(record.std_occurrence, &n);
            for (tag_t p : {record.datum_point, record.mated_point, record.from_point})
                if (p != NULL_TAG) QX_OBJ_set_blank_status(p, 1);
        }
    }
    // Back to the two-edge method with zero dimensions and directions. Removing the attribute
    // keeps a reopened dialog from restoring the association.
    record.associated = 0;
    record.reference_method = KQ_SO_REF_TWO_EDGES;
    record.edges[0] = record.edges[1] = NULL_TAG;
    record.curve_parameter = 0;
    std::memset(record.dimensions, 0, sizeof record.dimensions);
    std::memset(record.directions, 0, sizeof record.directions);
    QX_ATTR_delete(record.std_occurrence, QX_ATTR_any, "ZB_SMART_POSITION");
    QX_KQ_DSS_TEMP_erase_temp_display();
    sensitive(dialog, "CREAT_ASSOC", true);
    sensitive(dialog, "FACE_CEN", true);
    sensitive(dialog, "NEW_POS", true);
    for (const char* item : {"DIM1", "DIM2", "BREAK_ASSOC", "DRAG"})
        sensitive(dialog, item, false);
    // Edge picking is reinstated, and the datum stays visible as a plain point mark.
    install_edge_selection(dialog, &record, kSelecting);
    double datum[3];
    if (absolute_of(record.datum_point, datum)) {
        QX_KQ_DSS_TEMP_set_protect_status(1);
        QX_TEMP_display_point(datum, 1);
    }
    prompt(dialog, kP1);
}

// Leaves datum_point as NULL_TAG; both callers store their new point right after this.
void reselect(int dialog, sKQ_SO_Position_t& record) {
    if (record.associated) break_association(dialog, record);
    kq_so_delete_so_point(record.datum_point);
    record.datum_point = NULL_TAG;
    for (const char* item : {"CREAT_ASSOC", "BREAK_ASSOC", "DRAG"})
        sensitive(dialog, item, false);
    sensitive(dialog, "FACE_CEN", true);
    sensitive(dialog, "NEW_POS", true);
    install_edge_selection(dialog, &record, kSelecting);
}

// Two tests: the face parameters must lie inside the face's u and v ranges widened by kParameter,
// and the projected point must lie within kSamePoint of the given position. A point off the
// surface that projects inside the ranges fails the second test.
bool pos_point_on_face(tag_t face, const double position[3]) {
    double uv[2], on[3], r[4];
    bool on_face = QX_MODL_ask_face_parm(face, position, uv, on) == 0 &&
                   QX_MODL_ask_face_uv_minmax(face, r) == 0 && uv[0] >= r[0] - ortz::tol::kParameter &&
                   uv[0] <= r[1] + ortz::tol::kParameter && uv[1] >= r[2] - ortz::tol::kParameter &&
                   uv[1] <= r[3] + ortz::tol::kParameter;
    if (on_face) {
        double d[3] = {on[0] - position[0], on[1] - position[1], on[2] - position[2]};
        on_face = norm3(d) <= ortz::tol::kSamePoint;
    }
    if (!on_face) show_message("The selected point is not on the attached face.");
    return on_face;
}

// ---- the plane view in the last-settings file ----

std::string plane_view_file() {
    // Empty when TQII_TMP_DIR is unset or the join fails. The readers then treat the file as
    // missing, and the writer returns -1.
    char* folder = nullptr;
    QX_ENV_translate_variable("TQII_TMP_DIR", &folder);
    std::string dir = folder != nullptr ? folder : ""; // the host's text
    char spec[QX_FILE_SPEC_BUFSIZE] = "";
    if (dir.empty() || QX_FILE_join_spec(dir.c_str(), "kq_std_ui_temp.txt", QX_FILE_TYPE_OTHER, spec) != 0)
        return "";
    return spec;
}

// The lines of the last-settings file, whole (never cut, so that a rewrite keeps them); empty
// for a file that is missing or refused (not a plain file, too large, a line too long).
std::vector<std::string> read_lines(const std::string& path, ortz::TextFileStatus* status = nullptr,
                                    ortz::TextLimits limits = {}) {
    std::vector<std::string> lines;
    // The 1 MiB cap replaces whatever max_bytes the caller passed; the other limits come through
    // unchanged.
    limits.max_bytes = std::size_t(1) << 20;
    const ortz::TextFileStatus st =
        path.empty() ? ortz::TextFileStatus::missing : ortz::read_text_lines(path, lines, nullptr, limits);
    if (status != nullptr) *status = st;
    return lines;
}

// Every line whose key contains StdPlaneView is replaced, including a line without '=' that
// contains it, since substr(0, npos) takes the whole line. With no match the line is appended.
// "A=1" and "StdPlaneView=0" with TOP_VIEW 1 become "A=1\nStdPlaneView=1\n".
int pos_write_plane_view(int dialog) {
    std::string path = plane_view_file();
    if (path.empty()) return -1;
    int view = 0;
    ask_item_int(dialog, "TOP_VIEW", &view);
    // The file is shared with the standard-part dialog: its other lines are kept. A file that
    // is there but cannot be read whole is left as it is.
    ortz::TextFileStatus read = ortz::TextFileStatus::ok;
    std::vector<std::string> lines = read_lines(path, &read);
    if (read != ortz::TextFileStatus::ok && read != ortz::TextFileStatus::missing) return -1;
    char mine[64];
    std::snprintf(mine, sizeof mine, "StdPlaneView=%d", view);
    bool replaced = false;
    for (std::string& line : lines) {
        std::size_t eq = line.find('=');
        if (line.substr(0, eq).find("StdPlaneView") != std::string::npos) {
            line = mine;
            replaced = true;
        }
    }
    if (!replaced) lines.push_back(mine);
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return ortz::write_text_file(path, text) == ortz::TextFileStatus::ok ? 0 : -1;
}

// A file that is missing or refused answers -1 and leaves TOP_VIEW as the constructor set it. Any
// nonzero value reads as 1, and the last matching line wins.
int pos_read_plane_view(int dialog) {
    std::string path = plane_view_file();
    // Lines of up to 250 characters, as the file's readers take them.
    ortz::TextFileStatus read = ortz::TextFileStatus::ok;
    ortz::TextLimits limits;
    limits.max_line = 250;
    limits.cut_long_lines = true;
    const std::vector<std::string> lines = read_lines(path, &read, limits);
    if (read != ortz::TextFileStatus::ok) return -1;
    for (const std::string& line : lines) {
        std::size_t eq = line.find('=');
        // Lines with no '=' or nothing after it are skipped.
        if (eq == std::string::npos || eq + 1 >= line.size()) continue;
        if (line.substr(0, eq).find("StdPlaneView") != std::string::npos)
            set_item_int(dialog, "TOP_VIEW", std::atoi(line.c_str() + eq + 1) != 0 ? 1 : 0);
    }
    return 0;
}

// ---- drag ----

struct DragState {
    sKQ_SO_Position_t* record;
    double datum[3];
};

// The offset from the datum is split into WCS X, Y and normal parts, and only X and Y are snapped,
// so the point keeps the height of the cursor. With step 0.5, X part 1.3 snaps to 1.5 and Y part
// -0.7 to -0.5.
void snapped(const double datum[3], const double at[3], double offset[2], double position[3]) {
    double x[3], y[3], n[3];
    wcs_axes(x, y);
    cross3(x, y, n);
    double d[3] = {at[0] - datum[0], at[1] - datum[1], at[2] - datum[2]};
    offset[0] = kq_so_snap_offset(dot3(d, x), g_x_increment);
    offset[1] = kq_so_snap_offset(dot3(d, y), g_y_increment);
    double z = dot3(d, n);
    for (int k = 0; k < 3; ++k)
        position[k] = datum[k] + offset[0] * x[k] + offset[1] * y[k] + z * n[k];
}

// Draws W and H, the unsigned snapped offsets, at the datum, and the snapped position's WCS X and
// Y there. Rectangle legs are drawn for an axis only when its offset reaches half a step, which
// after snapping means a nonzero step.
void pos_drag_motion_cb(double screen_pos[3], unsigned int, void* data) {
    DragState* state = static_cast<DragState*>(data);
    double offset[2], position[3], x[3], y[3], n[3];
    snapped(state->datum, screen_pos, offset, position);
    char format[64], text[128];
    // The format is built first so the precision follows g_decimals; with 3 it becomes " W =
    // %10.3f\n H = %10.3f".
    std::snprintf(format, sizeof format, " W = %%10.%df\n H = %%10.%df", g_decimals, g_decimals);
    std::snprintf(text, sizeof text, format, std::abs(offset[0]), std::abs(offset[1]));
    QX_TEMP_display_label(state->datum, text, 1);
    double wcs[3];
    QX_CSYS_map_point(QX_CSYS_ROOT_COORDS, position, QX_CSYS_ROOT_WCS_COORDS, wcs);
    std::snprintf(format, sizeof format, "\n X = %%10.%df\n Y = %%10.%df", g_decimals + 1, g_decimals + 1);
    std::snprintf(text, sizeof text, format, wcs[0], wcs[1]);
    QX_TEMP_display_label(position, text, 1);
    wcs_axes(x, y);
    cross3(x, y, n);
    const double increments[2] = {g_x_increment, g_y_increment};
    const double* axes[2] = {x, y};
    for (int i = 0; i < 2; ++i) {
        if (std::abs(offset[i]) < increments[i] / 2) continue;
        double corner[3];
        for (int k = 0; k < 3; ++k)
            corner[k] = state->datum[k] + offset[i] * axes[i][k];
        QX_TEMP_display_line(state->datum, corner, 1);
        QX_TEMP_display_line(corner, position, 1);
    }
    // Marker radius 3.0 when g_units is 1, otherwise 0.11811.
    QX_TEMP_display_circle(position, n, g_units == 1 ? 3.0 : 0.11811, 1);
}

// The current value stands if the field cannot be read.
void read_increment(int dialog, const char* item, double& increment) {
    double v = increment;
    ORTZSHARE_UI_ask_item_double(dialog, item, &v);
    // A drag cannot snap to nothing.
    if (v < 0.001) {
        v = 0.001;
        set_item_real(dialog, item, v);
    }
    increment = v;
}

// The drag starts at the mated point. The screen position is asked again while the response stays
// 0, up to 100 times, and only a picked position moves the part.
void pos_drag(int dialog, sKQ_SO_Position_t& record) {
    QX_KQ_DSS_TEMP_erase_temp_display();
    read_increment(dialog, "X_INC", g_x_increment);
    read_increment(dialog, "Y_INC", g_y_increment);
    DragState state{&record, {0, 0, 0}};
    double start[3];
    if (!absolute_of(record.datum_point, state.datum) || !absolute_of(record.mated_point, start)) return;
    double at[3];
    unsigned int view = 0;
    int response = 0;
    for (int tries = 0; tries < 100; ++tries) {
        QX_UI_drag_screen_position("Drag and click at new position.", start, pos_drag_motion_cb, &state, at,
                                   &view, &response);
        if (response != 0) break;
    }
    if (response != QX_UI_POS_PICKED) return;
    double offset[2], position[3], local_datum[3], local_new[3];
    snapped(state.datum, at, offset, position);
    // The snapped position goes back through kq_so_get_offset_values in work coordinates, so the
    // dimensions come out non-negative with signed directions before pos_set_offsets moves the
    // part.
    point_of(record.datum_point, local_datum);
    QX_CSYS_map_point(QX_CSYS_ROOT_COORDS, position, QX_CSYS_WORK_COORDS, local_new);
    kq_so_get_offset_values(local_datum, local_new, record.directions, record.dimensions);
    pos_set_offsets(dialog, record, record.dimensions[0], record.dimensions[1]);
    pos_show_dimensions(record);
}

// True when the handle titled `title` on the object still yields a tag.
bool resolves(tag_t object, const char* title) {
    return kq_so_ask_handle_tag(object, title) != NULL_TAG;
}

} // namespace

// Magnitudes below kPosition give 0, and a step of 0 or less returns the offset unsnapped. With
// step 0.5, 1.3 gives q 2.6, whole 3, result 1.5; -0.7 gives q 1.4, whole 1, result -0.5.
double kq_so_snap_offset(double offset, double increment) {
    if (std::abs(offset) < ortz::tol::kPosition || increment <= 0)
        return std::abs(offset) < ortz::tol::kPosition ? 0.0 : offset;
    // The nearest step on either side of the datum: a fraction above one half goes away from
    // zero, one of exactly a half stays towards it (so +2.5 and -2.5 snap to 2 and -2).
    const double q = std::abs(offset) / increment;
    double whole = std::trunc(q);
    if (q - whole > 0.5) whole += 1;
    return std::copysign(whole * increment, offset);
}

// Both points come in work coordinates and are mapped to absolute, then to WCS coordinates. Their
// difference's X and Y parts give the dimensions, and the WCS axes signed by those parts give the
// directions. The Z part is ignored.
extern "C" int kq_so_get_offset_values(const double datum[3], const double target[3], double directions[2][3],
                                       double dimensions[2]) {
    if (datum == nullptr || target == nullptr || directions == nullptr || dimensions == nullptr) return -1;
    double a[3], b[3], wa[3], wb[3];
    if (QX_CSYS_map_point(QX_CSYS_WORK_COORDS, datum, QX_CSYS_ROOT_COORDS, a) != 0 ||
        QX_CSYS_map_point(QX_CSYS_WORK_COORDS, target, QX_CSYS_ROOT_COORDS, b) != 0 ||
        QX_CSYS_map_point(QX_CSYS_ROOT_COORDS, a, QX_CSYS_ROOT_WCS_COORDS, wa) != 0 ||
        QX_CSYS_map_point(QX_CSYS_ROOT_COORDS, b, QX_CSYS_ROOT_WCS_COORDS, wb) != 0)
        return -1;
    double d[3] = {wb[0] - wa[0], wb[1] - wa[1], wb[2] - wa[2]};
    bool zero = norm3(d) < ortz::tol::kPosition;
    // Coincident points seed the difference with (1,1,0) so the directions come out as +X and +Y;
    // the dimensions are zeroed below.
    if (zero) d[0] = 1, d[1] = 1, d[2] = 0;
    double axes[2][3];
    wcs_axes(axes[0], axes[1]);
    for (int i = 0; i < 2; ++i) {
        // A part below kPosition keeps the positive axis and a zero dimension. A difference of
        // (-3,4) gives -X with 3 and +Y with 4.
        double sign = std::abs(d[i]) >= ortz::tol::kPosition ? (d[i] < 0 ? -1.0 : 1.0) : 1.0;
        for (int k = 0; k < 3; ++k)
            directions[i][k] = axes[i][k] * sign;
        dimensions[i] = std::abs(d[i]) >= ortz::tol::kPosition ? std::abs(d[i]) : 0.0;
    }
    if (zero) dimensions[0] = dimensions[1] = 0;
    return 0;
}

// -1 when either point cannot be read.
extern "C" int kq_so_ask_offset_values(tag_t datum_point, tag_t mated_point, double directions[2][3],
                                       double dimensions[2]) {
    double a[3], b[3];
    if (!point_of(datum_point, a) || !point_of(mated_point, b)) return -1;
    return kq_so_get_offset_values(a, b, directions, dimensions);
}

// Restores the dialog from the ZB_SMART_POSITION mark. "1" restores the stored association, and
// "KQ_SO_NONE" or "KQ_SO_ERROR" are rewritten to "0" and then get a fresh association. Any other
// value opens unassociated.
extern "C" int POS_const_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    ortz::HostSession session;
    if (!session.ok()) return 0;
    sKQ_SO_Position_t* record = record_of(client_data);
    if (record == nullptr) return 0;
    g_units = 1;
    // A units read that fails falls back to 1.
    if (QX_PART_ask_units(CONTEXT_ask_work_part(), &g_units) != 0) g_units = 1;
    reset_edges();
    char* state = nullptr;
    kq_so_get_attr_char(record->std_occurrence, "ZB_SMART_POSITION", &state);
    std::string before = take_text(state);
    bool missing = before == "KQ_SO_NONE" || before == "KQ_SO_ERROR";
    if (missing) kq_so_set_attr_char(record->std_occurrence, "ZB_SMART_POSITION", "0");

    ORTZSHARE_UI_set_item_visible(dialog_id, "RESELECT", 0);
    ORTZSHARE_UI_set_item_visible(dialog_id, "FACE_CEN", record->linked_face != NULL_TAG ? 1 : 0);
    set_item_int(dialog_id, "TOP_VIEW", g_top_view);

    // Default steps come only for the mold and die applications, optionally overridden by customer
    // defaults. Elsewhere they are 0, which read_increment raises to 0.001 when a drag starts.
    int app = KVLSHARE_get_wizard_type();
    double x_inc = 0, y_inc = 0;
    if (app == ortz::kMoldApp || app == ortz::kDieApp) {
        x_inc = y_inc = g_units == 1 ? 0.5 : 0.02;
        ORTZSHARE_get_customer_default(app, "KQ_StandardPositionXIncrement", 0, ORTZSHARE_CD_DOUBLE, &x_inc);
        ORTZSHARE_get_customer_default(app, "KQ_StandardPositionYIncrement", 0, ORTZSHARE_CD_DOUBLE, &y_inc);
    }
    set_item_real(dialog_id, "X_INC", x_inc);
    set_item_real(dialog_id, "Y_INC", y_inc);

    // Any handle that no longer resolves is saved again. These are the face prototype, the face's
    // part occurrence (the root of the work part when the face is not an occurrence), the from
    // point, and the mated point on the from point.
    tag_t occ = record->std_occurrence;
    if (record->linked_face != NULL_TAG) {
        if (!resolves(occ, "KQ_SO_ASSOC_FACE_HANDLE"))
            kq_so_save_one_handle(occ, zb_std_ask_proto_of_obj(record->linked_face),
                                  "KQ_SO_ASSOC_FACE_HANDLE");
        if (!resolves(occ, "KQ_SO_FACE_PART_HANDLE")) {
            tag_t face_part = QX_ASSEM_is_occurrence(record->linked_face)
                                  ? QX_ASSEM_ask_part_occurrence(record->linked_face)
                                  : QX_ASSEM_ask_root_part_occ(CONTEXT_ask_work_part());
            kq_so_save_one_handle(occ, face_part, "KQ_SO_FACE_PART_HANDLE");
        }
    }
    if (!resolves(occ, "KQ_SO_FROM_POINT_HANDLE"))
        kq_so_save_one_handle(occ, record->from_point, "KQ_SO_FROM_POINT_HANDLE");
    if (!resolves(record->from_point, "KQ_SO_MATED_POINT_HANDLE"))
        kq_so_save_one_handle(record->from_point, record->mated_point, "KQ_SO_MATED_POINT_HANDLE");

    // The stored datum is used when its handle resolves. The model is updated before measuring.
    if (before == "1") {
        tag_t datum = kq_so_ask_handle_tag(record->from_point, "KQ_SO_DATUM_POINT_HANDLE");
        if (datum != NULL_TAG) record->datum_point = datum;
        record->associated = 1;
        prompt(dialog_id, kP1);
        sensitive(dialog_id, "CREAT_ASSOC", false);
        // The view flag is passed inverted: TOP_VIEW 1 passes 0.
        kq_so_change_face_view(record->linked_face, g_top_view == 1 ? 0 : 1);
        sensitive(dialog_id, "DIM1", true);
        sensitive(dialog_id, "DIM2", true);
        // Measured on the points as the model stands now (after a plate changed, say).
        QX_MODL_update();
        kq_so_ask_offset_values(record->datum_point, record->mated_point, record->directions,
                                record->dimensions);
        show_dims(dialog_id, *record);
        pos_show_dimensions(*record);
    } else if (!missing) {
        for (const char* item : {"DIM1", "DIM2", "BREAK_ASSOC"})
            sensitive(dialog_id, item, false);
        sensitive(dialog_id, "DRAG", record->associated != 0);
        prompt(dialog_id, kP1);
    } else {
        pos_remeasure(dialog_id, *record);
        pos_create_assoc(dialog_id, *record);
        prompt(dialog_id, kP3);
        sensitive(dialog_id, "CREAT_ASSOC", false);
    }
    // Edge picking is always installed, and the saved plane view then overrides the TOP_VIEW value
    // set above.
    install_edge_selection(dialog_id, record, kSelecting);
    pos_read_plane_view(dialog_id);
    return 0;
}

// Closes the dialog (answers 1) in every case once the session is open. Changed DIM values larger
// than kPosition move the part and recheck cooling. A failed move returns before the handles, the
// mark and the plane view are saved.
extern "C" int POS_ok_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    ortz::HostSession session;
    if (!session.ok()) return 0;
    sKQ_SO_Position_t* record = record_of(client_data);
    if (record == nullptr) return 1;
    if (record->associated) {
        double d1 = record->dimensions[0], d2 = record->dimensions[1];
        ask_item_real(dialog_id, "DIM1", &d1);
        ask_item_real(dialog_id, "DIM2", &d2);
        if (std::abs(d1 - record->dimensions[0]) > ortz::tol::kPosition ||
            std::abs(d2 - record->dimensions[1]) > ortz::tol::kPosition) {
            if (pos_set_offsets(dialog_id, *record, d1, d2) != 0) return 1;
            pos_show_dimensions(*record);
            kq_std_recheck_cooling(record->std_occurrence, 1);
        }
        if (kq_so_save_handles_obj(record->from_point, record->datum_point, record->mated_point) == 0)
            kq_so_set_attr_char(record->std_occurrence, "ZB_SMART_POSITION", "1");
        QX_KQ_DSS_TEMP_erase_temp_display();
        pos_write_plane_view(dialog_id);
    } else {
        reset_edges();
        QX_KQ_DSS_TEMP_erase_temp_display();
    }
    return 1;
}

// Serves both Back and Cancel. The protect status is lowered so the temporary marks can go, and
// the plane view is saved even on cancel.
extern "C" int POS_cancel_cb(int dialog_id, void*, QX_STYLER_item_value_type_p_t) {
    ortz::HostSession session;
    if (!session.ok()) return 0;
    reset_edges();
    QX_KQ_DSS_TEMP_erase_temp_display();
    QX_KQ_DSS_TEMP_set_protect_status(0);
    pos_write_plane_view(dialog_id);
    return 1;
}

// The face-centre point is made first, so a failure changes nothing. An associated part is broken
// and its datum deleted through reselect; otherwise the old datum is simply deleted.
extern "C" int POS_face_center_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    ortz::HostSession session;
    if (!session.ok()) return 0;
    sKQ_SO_Position_t* record = record_of(client_data);
    if (record == nullptr || record->linked_face == NULL_TAG) return 0;
    tag_t made = NULL_TAG;
    if (kq_so_create_datum_point_on_face(record->linked_face, KQ_SO_REF_FACE_CENTRE, nullptr, 0, &made) != 0)
        return 0;
    if (record->associated)
        reselect(dialog_id, *record);
    else
        kq_so_delete_so_point(record->datum_point);
    record->reference_method = KQ_SO_REF_FACE_CENTRE;
    record->datum_point = made;
    record->update_option = 1;
    after_new_reference(dialog_id, *record);
    return 0;
}

// A picked object gives an offset point from it with update option 2. A bare position on a face
// must lie on that face.
extern "C" int POS_sel_point(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    ortz::HostSession session;
    if (!session.ok()) return 0;
    sKQ_SO_Position_t* record = record_of(client_data);
    if (record == nullptr) return 0;
    unsigned int object = 0;
    double at[3] = {0, 0, 0};
    int response = 0;
    if (QX_UI_point_construct("Select point", &g_point_method, &object, at, &response) != 0 ||
        response != QX_UI_POINT_OK)
        return 0;
    // Method 5 returns its position in work coordinates, so it is mapped to absolute before use.
    if (g_point_method == 5) {
        double mapped[3];
        QX_CSYS_map_point(QX_CSYS_WORK_COORDS, at, QX_CSYS_ROOT_COORDS, mapped);
        copy3(mapped, at);
    }
    tag_t made = NULL_TAG;
    int option = 1;
    if (record->linked_face != NULL_TAG) {
        if (object != 0) {
            const double zero[3] = {0, 0, 0};
            kq_so_create_point_offset_dir(CONTEXT_ask_work_part(), 2, object, zero, &made);
            option = 2;
        } else {
            if (!pos_point_on_face(record->linked_face, at)) return 0;
            if (kq_so_create_smart_pos_on_face(at, record->linked_face, &made) != 0) {
                show_message("Failed to create a smart point at the selected position.");
                return -1;
            }
        }
    } else {
        // Without a face, the position takes the old datum's WCS Z, keeping the reference at the
        // same height. Old datum at z 20 with a pick at (5,6,0) gives (5,6,20).
        double old[3], old_wcs[3], wcs[3];
        if (point_of(record->datum_point, old)) {
            QX_CSYS_map_point(QX_CSYS_WORK_COORDS, old, QX_CSYS_ROOT_WCS_COORDS, old_wcs);
            QX_CSYS_map_point(QX_CSYS_WORK_COORDS, at, QX_CSYS_ROOT_WCS_COORDS, wcs);
            wcs[2] = old_wcs[2];
            QX_CSYS_map_point(QX_CSYS_ROOT_WCS_COORDS, wcs, QX_CSYS_WORK_COORDS, at);
        }
        if (object != 0) {
            const double zero[3] = {0, 0, 0};
            kq_so_create_point_offset_dir(CONTEXT_ask_work_part(), 2, object, zero, &made);
            option = 2;
        } else {
            point_of_scalars(at, &made);
        }
    }
    // A point that was not made leaves the datum and the association as they were.
    if (made == NULL_TAG) return 0;
    if (record->associated)
        reselect(dialog_id, *record);
    else
        kq_so_delete_so_point(record->datum_point);
    record->datum_point = made;
    record->update_option = option;
    after_new_reference(dialog_id, *record);
    return 0;
}

extern "C" int POS_reselect_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    ortz::HostSession session;
    if (!session.ok()) return 0;
    if (sKQ_SO_Position_t* record = record_of(client_data)) reselect(dialog_id, *record);
    return 0;
}

// Needs a datum. The buttons change only when the association is made.
extern "C" int POS_creat_assoc_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    ortz::HostSession session;
    if (!session.ok()) return 0;
    sKQ_SO_Position_t* record = record_of(client_data);
    if (record == nullptr || record->datum_point == NULL_TAG) return 0;
    pos_remeasure(dialog_id, *record);
    if (pos_create_assoc(dialog_id, *record) == 0) {
        sensitive(dialog_id, "BREAK_ASSOC", true);
        sensitive(dialog_id, "DRAG", true);
        sensitive(dialog_id, "CREAT_ASSOC", false);
        prompt(dialog_id, kP3);
    }
    return 0;
}

extern "C" int POS_break_assoc_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    ortz::HostSession session;
    if (!session.ok()) return 0;
    if (sKQ_SO_Position_t* record = record_of(client_data)) break_association(dialog_id, *record);
    return 0;
}

// Applies the typed D1 and D2. Cooling is rechecked even when the move fails.
extern "C" int POS_dim_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    ortz::HostSession session;
    if (!session.ok()) return 0;
    sKQ_SO_Position_t* record = record_of(client_data);
    if (record == nullptr) return 0;
    double d1 = record->dimensions[0], d2 = record->dimensions[1];
    ask_item_real(dialog_id, "DIM1", &d1);
    ask_item_real(dialog_id, "DIM2", &d2);
    if (pos_set_offsets(dialog_id, *record, d1, d2) == 0) pos_show_dimensions(*record);
    kq_std_recheck_cooling(record->std_occurrence, 1);
    return 0;
}

// Reads the decimals at the start of the drag. The protect status is off during the drag and on
// again after it.
extern "C" int POS_drag_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    ortz::HostSession session;
    if (!session.ok()) return 0;
    sKQ_SO_Position_t* record = record_of(client_data);
    if (record == nullptr) return 0;
    ORTZSHARE_UI_ask_item_int(dialog_id, "DECI_PLACE", &g_decimals);
    QX_KQ_DSS_TEMP_set_protect_status(0);
    pos_drag(dialog_id, *record);
    QX_DISP_refresh();
    kq_std_recheck_cooling(record->std_occurrence, 1);
    QX_KQ_DSS_TEMP_set_protect_status(1);
    return 0;
}

extern "C" int POS_decimal_place_cb(int dialog_id, void*, QX_STYLER_item_value_type_p_t) {
    ortz::HostSession session;
    if (!session.ok()) return 0;
    ORTZSHARE_UI_ask_item_int(dialog_id, "DECI_PLACE", &g_decimals);
    return 0;
}

// The WCS is set to absolute first. g_top_view is what zb_position_ui hands back to its caller.
extern "C" int POS_change_view_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    ortz::HostSession session;
    if (!session.ok()) return 0;
    sKQ_SO_Position_t* record = record_of(client_data);
    set_wcs_absolute();
    int view = 0;
    ask_item_int(dialog_id, "TOP_VIEW", &view);
    tag_t face = record != nullptr ? record->linked_face : NULL_TAG;
    kq_so_change_face_view(face, view == 1 ? 0 : 1);
    g_top_view = view == 1 ? 1 : 0;
    return 0;
}

// With no record or no linked face, every edge is accepted. Otherwise the face's body must be a
// linked feature, or the edge is rejected. Its source face is found in the saved face-part
// occurrence, falling back to the source itself.
extern "C" int pos_edge_filter_cb(unsigned int object, int[3], void* user_data, int) {
    sKQ_SO_Position_t* record = record_of(user_data);
    if (record == nullptr || record->linked_face == NULL_TAG) return 1;
    tag_t body = NULL_TAG, feature = NULL_TAG, source = NULL_TAG, context = NULL_TAG;
    double transform[16];
    int broken = 0;
    if (QX_MODL_ask_face_body(record->linked_face, &body) != 0 ||
        QX_MODL_ask_body_feature(body, &feature) != 0 ||
        QX_MODL_ask_link_source(feature, &source, &context, transform, &broken) != 0)
        return 0;
    tag_t face_part = kq_so_ask_handle_tag(record->std_occurrence, "KQ_SO_FACE_PART_HANDLE");
    tag_t face = face_part != NULL_TAG ? QX_ASSEM_find_occurrence(face_part, source) : NULL_TAG;
    if (face == NULL_TAG) face = source;
    return kq_so_is_associate_edge(object, face);
}

// Deselections are handled first; then only the first selected edge is considered. One circular
// edge sets the datum at once, while linear edges set it when a non-parallel pair is held. Answers
// -1 when two edges are already held.
extern "C" int pos_edge_sel_cb(int n_selected, unsigned int* selected, int n_deselected,
                               unsigned int* deselected, void* user_data, int selection) {
    sKQ_SO_Position_t* record = record_of(user_data);
    int dialog = 0;
    QX_UI_ask_sel_dialog(selection, &dialog);
    if (record == nullptr) return 0;
    for (int i = 0; i < n_deselected; ++i) {
        if (g_edge_count > 0) --g_edge_count;
        for (tag_t& slot : g_edge_pair)
            if (slot == deselected[i]) slot = NULL_TAG;
        if (g_edge_count == 0) {
            sensitive(dialog, "FACE_CEN", true);
            sensitive(dialog, "NEW_POS", true);
            prompt(dialog, kP1);
        }
    }
    if (n_selected < 1) return 0;
    unsigned int e = selected[0];
    if (g_edge_count == 2) return -1;
    auto drop = [&](const char* message) {
        if (message != nullptr) show_message(message);
        QX_UI_remove_from_sel_list(selection, 1, &e, 1);
    };
    // With one edge held under the circle method, a further edge is removed without a message.
    if (g_edge_count == 1 && record->reference_method == KQ_SO_REF_CIRCLE) {
        drop(nullptr);
        return 0;
    }
    int type = 0;
    QX_MODL_ask_edge_type(e, &type);
    if (type == QX_MODL_LINEAR_EDGE) {
        record->reference_method = KQ_SO_REF_TWO_EDGES;
    } else if (g_edge_count == 1) {
        drop("Select linear edge.");
        return 0;
    } else if (type != QX_MODL_CIRCULAR_EDGE) {
        drop("Select linear or circular edge.");
        return 0;
    } else {
        record->reference_method = KQ_SO_REF_CIRCLE;
    }
    int rc = 0;
    if (record->reference_method == KQ_SO_REF_CIRCLE) {
        record->edges[0] = e;
        record->edges[1] = NULL_TAG;
        g_edge_count = 1;
        rc = pos_create_reference_point(dialog, *record);
    } else {
        // The edge already held is checked against the new one, and the new edge goes into the
        // empty slot.
        tag_t held = g_edge_pair[0] != NULL_TAG ? g_edge_pair[0] : g_edge_pair[1];
        if (held != NULL_TAG) {
            if (kq_so_check_parallel_edges(held, e)) {
                drop("Directions of two dimensions cannot be parallel.");
                return 0;
            }
            (g_edge_pair[0] == NULL_TAG ? g_edge_pair[0] : g_edge_pair[1]) = e;
        } else {
            g_edge_pair[0] = e;
        }
        // The prompt and the selection type change only on the first edge.
        if (g_edge_count++ == 0) {
            prompt(dialog, kP2);
            QX_UI_set_sel_type(selection, kSelecting);
        }
        if (g_edge_count == 2) {
            record->edges[0] = g_edge_pair[0];
            record->edges[1] = g_edge_pair[1];
            rc = pos_create_reference_point(dialog, *record);
        }
    }
    // A failed reference point clears the whole selection and the counters.
    if (rc != 0) {
        reset_selection(dialog);
        return 0;
    }
    // A complete pick (two linear edges, or one circular edge) is associated, and the selection is
    // reset for the next pick.
    if (g_edge_count == 2 || (g_edge_count == 1 && record->reference_method == KQ_SO_REF_CIRCLE)) {
        pos_create_assoc(dialog, *record);
        reset_selection(dialog);
    }
    return 0;
}

// top_view is read in before the dialog opens and written back after it closes, carrying the last
// TOP_VIEW choice.
extern "C" int zb_position_ui(sKQ_SO_Position_t* record, int* response, int* top_view) {
    if (top_view != nullptr) g_top_view = *top_view;
    static QX_STYLER_callback_info_t table[] = {
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_CONSTRUCTOR_REASON, 0, POS_const_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_OK_REASON, 0, POS_ok_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_BACK_REASON, 0, POS_cancel_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_CANCEL_REASON, 0, POS_cancel_cb},
        {"FACE_CEN", QX_STYLER_ACTIVATE_REASON, 0, POS_face_center_cb},
        {"NEW_POS", QX_STYLER_ACTIVATE_REASON, 1, POS_sel_point},
        {"RESELECT", QX_STYLER_ACTIVATE_REASON, 1, POS_reselect_cb},
        {"CREAT_ASSOC", QX_STYLER_ACTIVATE_REASON, 1, POS_creat_assoc_cb},
        {"BREAK_ASSOC", QX_STYLER_ACTIVATE_REASON, 0, POS_break_assoc_cb},
        {"DIM1", QX_STYLER_ACTIVATE_REASON, 0, POS_dim_cb},
        {"DIM2", QX_STYLER_ACTIVATE_REASON, 0, POS_dim_cb},
        {"DRAG", QX_STYLER_ACTIVATE_REASON, 1, POS_drag_cb},
        {"DECI_PLACE", QX_STYLER_ACTIVATE_REASON, 0, POS_decimal_place_cb},
        {"TOP_VIEW", QX_STYLER_VALUE_CHANGED_REASON, 0, POS_change_view_cb},
        {QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr}};
    int answer = 0;
    // 15 counts the 14 callbacks plus the end-of-table entry.
    int rc = QX_STYLER_create_dialog("zb_position_ui.dlg", table, 15, record, &answer);
    // A failure to create the dialog is shown in the status line, and its code is returned.
    if (rc != 0) QX_UI_set_status(fail_text(rc).c_str());
    if (response != nullptr) *response = answer;
    if (top_view != nullptr) *top_view = g_top_view;
    return rc;
}
