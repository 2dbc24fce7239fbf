// Smart-point toolkit: handle attributes, face and edge queries, coordinate mapping, smart points
// and datum points.
#include "ortzcomint/smart_points.h"
#ifdef ORTZ_LEGACY_BUILD
#include "ortzcomint/legacy.h"
#endif

#include "placement_common.h"
#include "smart_common.h"

#include "core/text_copy.h"
#include "core/tolerances.h"
#include "ortzshare/custdef.h"
#include "ortzshare/module.h"
#include "qx/attributes.h"
#include "qx/csys.h"
#include "qx/layers.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/smart_objects.h"
#include "qx/ui.h"
#include "qx/undo.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace ortz::placement;

namespace ortz::placement {

// Ten significant digits, with values below kPrintedZero in magnitude written as 0; 12.5 gives
// "12.5" and 1/3 gives "0.3333333333".
std::string number_text(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.10g", std::abs(value) < ortz::tol::kPrintedZero ? 0.0 : value);
    return text;
}

void show_message(const std::string& text) {
    // The text is translated before it is shown.
    uc1601(QX_MSG_translate(text.c_str()), 1);
}

// Goes through the prototype, so an occurrence yields its component part; NULL_TAG when there is
// no prototype or the query fails.
tag_t owning_part_of(tag_t object) {
    tag_t part = NULL_TAG;
    tag_t proto = zb_std_ask_proto_of_obj(object);
    if (proto == NULL_TAG || QX_MODL_ask_owning_part(proto, &part) != 0) return NULL_TAG;
    return part;
}

tag_t part_occurrence_of(tag_t object) {
    return QX_ASSEM_is_occurrence(object) ? QX_ASSEM_ask_part_occurrence(object) : NULL_TAG;
}

// False for NULL_TAG or when the position cannot be read.
bool point_of(tag_t point, double out[3]) {
    return point != NULL_TAG && QX_CURVE_ask_point(point, out) == 0;
}

// The id stays 0 when the toolkit sets no mark; drop_mark and undo_and_drop then do nothing.
int mark(const char* name) {
    int id = 0;
    UNDO_TQ_set_mark(QX_UNDO_visible, name, &id);
    return id;
}

// Deleting the mark keeps every change made since it.
void drop_mark(int id, const char* name) {
    if (id != 0) UNDO_TQ_delete_mark(id, name);
}

// Rolls back every change made since the mark, then deletes the mark.
void undo_and_drop(int id, const char* name) {
    if (id == 0) return;
    UNDO_TQ_undo_to_mark(id, name);
    UNDO_TQ_delete_mark(id, name);
}

// Read per wizard type; 190 is used when the read fails or the value lies outside 1..256.
int linked_layer() {
    int layer = 190;
    if (ORTZSHARE_get_customer_default(KVLSHARE_get_wizard_type(), "KQ_SMLinkedFaceLayer", 0,
                                       ORTZSHARE_CD_INT, &layer) != 0 ||
        layer < 1 || layer > 256)
        layer = 190;
    return layer;
}

// The coordinates go in as number texts, so the point holds fixed numbers and follows no geometry.
int point_of_scalars(const double at[3], tag_t* out) {
    std::string x = number_text(at[0]), y = number_text(at[1]), z = number_text(at[2]);
    return QX_SO_create_point_3_scalars(x.c_str(), y.c_str(), z.c_str(), out);
}

bool face_parameters(tag_t face, double un, double vn, double uv[2]) {
    double r[4];
    if (QX_MODL_ask_face_uv_minmax(face, r) != 0) return false;
    uv[0] = r[0] + un * (r[1] - r[0]);
    uv[1] = r[2] + vn * (r[3] - r[2]);
    return true;
}

// The WCS made the absolute system; its helper matrix and coordinate system are deleted again
// (the WCS keeps the position it was given), so nothing stays behind in the part.
void make_wcs_absolute() {
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, origin[3] = {0, 0, 0};
    tag_t matrix = NULL_TAG, csys = NULL_TAG;
    if (QX_CSYS_create_matrix(identity, &matrix) == 0 && QX_CSYS_create_temp_csys(origin, matrix, &csys) == 0)
        QX_CSYS_set_wcs(csys);
    // Each object is deleted only when it was made, also when a later step failed.
    if (csys != NULL_TAG) QX_OBJ_delete_object(csys);
    if (matrix != NULL_TAG) QX_OBJ_delete_object(matrix);
}

// Switches to the display part when it differs from the work part; the WCS is reset in either
// case.
void set_wcs_absolute() {
    WorkPart work;
    tag_t display = QX_PART_ask_display_part();
    if (display != NULL_TAG && display != CONTEXT_ask_work_part()) work.set_work(display);
    make_wcs_absolute();
}

} // namespace ortz::placement

#ifdef ORTZ_LEGACY_BUILD
// Display is off while the WCS is reset and is switched on afterwards whatever it was before; the
// work part is not changed here.
extern "C" void kq_std_set_wcs_absolute(void) {
    QX_DISP_set_display(0);
    ortz::placement::make_wcs_absolute();
    QX_DISP_set_display(1);
}
#endif

namespace {

// Texts kq_so_get_attr_char writes for a missing attribute and for a failed read;
// kq_so_ask_handle_tag treats both as no handle.
constexpr const char* kNone = "KQ_SO_NONE";
constexpr const char* kError = "KQ_SO_ERROR";

// Makes `part` the work part (display off) for fn; the work part and display come back.
template <class F> int in_part(tag_t part, F fn) {
    WorkPart work;
    int display = 1;
    QX_DISP_ask_display(&display);
    // The switch happens only for another, non-null part; otherwise `fn` runs in the current work
    // part with the display left as it is.
    if (part != NULL_TAG && part != CONTEXT_ask_work_part()) {
        QX_DISP_set_display(0);
        // When the switch fails, its code is returned and `fn` is not called.
        if (int rc = work.set_work(part)) {
            QX_DISP_set_display(display);
            return rc;
        }
    }
    int rc = fn();
    // Restored also when no switch was made.
    work.restore();
    QX_DISP_set_display(display);
    return rc;
}

// Because `part` is made the work part, work coordinates here are that part's coordinates.
int map_in(tag_t part, int from, int to, const double in[3], double out[3]) {
    if (in == nullptr || out == nullptr) return -1;
    return in_part(part, [&] { return QX_CSYS_map_point(from, in, to, out); });
}

// Option 1 leaves the host's setting alone and counts as success; any other option is set on the
// point.
int set_update_option(tag_t point, int option) {
    return option == 1 ? 0 : QX_SO_set_update_option(point, option);
}

// Points built on `point` keep where they are: each takes the definition of a point of three
// scalars at its present place.
void keep_dependents(tag_t point) {
    int n = 0;
    tag_t* deps = nullptr;
    // When the dependents cannot be queried, nothing is changed and the caller's deletion goes
    // ahead.
    if (QX_SO_ask_dependent_points(point, &n, &deps) != 0) return;
    for (int i = 0; i < n; ++i) {
        double at[3];
        tag_t part = owning_part_of(deps[i]);
        if (!point_of(deps[i], at)) continue;
        // Each dependent is rebuilt in its own part, and the temporary fixed point is deleted once
        // its definition has been taken over.
        in_part(part, [&] {
            tag_t fixed = NULL_TAG;
            if (point_of_scalars(at, &fixed) != 0) return -1;
            QX_SO_replace_point_with(deps[i], fixed);
            return QX_CURVE_delete(fixed);
        });
    }
    QX_free(deps);
}

// A datum point of three scalars at an absolute position, in the work part.
int scalars_at_absolute(const double absolute[3], tag_t* out) {
    double local[3];
    // A mapping error is returned before any point is made.
    if (int rc = QX_CSYS_map_point(QX_CSYS_ROOT_COORDS, absolute, QX_CSYS_WORK_COORDS, local)) return rc;
    return point_of_scalars(local, out);
}

} // namespace

// ---- handles and attributes ----

extern "C" void kq_so_display_message(int status) {
    // The failure text is shown directly, without the translation show_message adds.
    const std::string text = ortz::fail_text(status);
    uc1601(text.c_str(), 1);
}

extern "C" int kq_so_set_attr_char(tag_t object, const char* title, const char* text) {
    // A null text is stored as an empty string; an error is shown and returned.
    int rc = QX_ATTR_assign_string(object, title, text != nullptr ? text : "");
    if (rc != 0) kq_so_display_message(rc);
    return rc;
}

extern "C" int kq_so_get_attr_char(tag_t object, const char* title, char** out) {
    if (out == nullptr) return -1;
    *out = static_cast<char*>(QX_allocate_memory(QX_NAME_BUFSIZE, nullptr));
    if (*out == nullptr) return -1;
    char value[QX_NAME_BUFSIZE] = "";
    int found = 0;
    int rc = QX_ATTR_ask_string(object, title, value, &found);
    // The result is 0 even when the read fails: the buffer then holds kError, and kNone for a
    // missing attribute.
    if (rc != 0) {
        kq_so_display_message(rc);
        ortz::copy_text(*out, QX_NAME_BUFSIZE, kError);
    } else {
        ortz::copy_text(*out, QX_NAME_BUFSIZE, found ? value : kNone);
    }
    return 0;
}

extern "C" int kq_so_has_attribute(tag_t object, const char* title) {
    int type = 0;
    // 1 only when the search succeeds and reports a nonzero type for a string attribute.
    return QX_ATTR_find_attribute(object, QX_ATTR_string, title, &type) == 0 && type != 0 ? 1 : 0;
}

// Stores the target's handle text as a string attribute `title` on `object`; a NULL_TAG for either
// gives -1.
extern "C" int kq_so_save_one_handle(tag_t object, tag_t target, const char* title) {
    if (object == NULL_TAG || target == NULL_TAG) return -1;
    char* handle = nullptr;
    if (int rc = QX_OBJ_ask_handle(target, &handle)) return rc;
    std::string text = take_text(handle);
    return kq_so_set_attr_char(object, title, text.c_str());
}

extern "C" int kq_so_save_handles_obj(tag_t from_point, tag_t datum_point, tag_t mated_point) {
    // When the datum handle cannot be saved, the mated handle is not tried.
    if (int rc = kq_so_save_one_handle(from_point, datum_point, "KQ_SO_DATUM_POINT_HANDLE")) return rc;
    return kq_so_save_one_handle(from_point, mated_point, "KQ_SO_MATED_POINT_HANDLE");
}

extern "C" tag_t kq_so_ask_handle_tag(tag_t object, const char* title) {
    char* text = nullptr;
    if (object == NULL_TAG || kq_so_get_attr_char(object, title, &text) != 0) return NULL_TAG;
    std::string handle = take_text(text);
    // kq_so_get_attr_char returns 0 even after a failed read, so the kError text is what marks
    // that case here.
    if (handle == kNone || handle == kError) return NULL_TAG;
    tag_t found = NULL_TAG;
    if (QX_OBJ_ask_tag_of_handle(handle.c_str(), &found) != 0) return NULL_TAG;
    return found;
}

// ---- geometry queries ----

extern "C" tag_t zb_std_ask_proto_of_obj(tag_t object) {
    // An occurrence yields its prototype; any other tag, NULL_TAG included, comes back unchanged.
    if (object == NULL_TAG) return NULL_TAG;
    return QX_ASSEM_is_occurrence(object) ? QX_ASSEM_ask_prototype_of_occ(object) : object;
}

// The feature's first face, or else its linked curve; the result is 0 even when neither exists and
// `*out` stays NULL_TAG.
extern "C" int kq_so_ask_feat_object(tag_t feature, tag_t* out) {
    if (out == nullptr) return -1;
    *out = NULL_TAG;
    int n = 0;
    tag_t* faces = nullptr;
    if (QX_MODL_ask_feat_faces(feature, &n, &faces) == 0 && n > 0) *out = faces[0];
    QX_free(faces);
    if (*out == NULL_TAG) QX_MODL_ask_linked_curve(feature, out);
    return 0;
}

extern "C" tag_t zb_so_ask_linked_face_face(tag_t feature) {
    tag_t face = NULL_TAG;
    int n = 0;
    tag_t* faces = nullptr;
    if (QX_MODL_ask_feat_faces(feature, &n, &faces) == 0 && n > 0) face = faces[0];
    QX_free(faces);
    // The first face as a prototype; NULL_TAG when the feature has no faces.
    return zb_std_ask_proto_of_obj(face);
}

// `u` and `v` are normalised (0..1 across the face's range); the normal is made unit length, and
// -1 results when it is shorter than kNoDirection.
extern "C" int kq_so_ask_face_dir(tag_t face, double normal[3], double u, double v) {
    double uv[2], point[3], n[3];
    if (normal == nullptr || !face_parameters(face, u, v, uv)) return -1;
    if (int rc = QX_MODL_ask_face_props(face, uv, point, n)) return rc;
    return unit3(n, normal, ortz::tol::kNoDirection) ? 0 : -1;
}

extern "C" int kq_so_ask_face_point(tag_t face, double u, double v, double point[3]) {
    double uv[2], n[3];
    if (point == nullptr || !face_parameters(face, u, v, uv)) return -1;
    return QX_MODL_ask_face_props(face, uv, point, n);
}

// The point is the one QX_MODL_ask_face_data reports for the face; the other outputs are
// discarded, and the two wrappers below return the same point.
extern "C" int zb_face_center(tag_t face, double point[3]) {
    int type = 0, sense = 0;
    double direction[3], box[6], r1 = 0, r2 = 0;
    if (point == nullptr) return -1;
    return QX_MODL_ask_face_data(face, &type, point, direction, box, &r1, &r2, &sense);
}
extern "C" int kq_so_ask_face_center(tag_t face, double point[3]) {
    return zb_face_center(face, point);
}
extern "C" int hole_report_ask_point_on_cylinder_axis(tag_t face, double point[3]) {
    return zb_face_center(face, point);
}

// a (0,0,0) and b (0,3,4) give (0,0.6,0.8); points closer than 0.001 return 1.
extern "C" int kq_so_ask_norm_vect(const double a[3], const double b[3], double out[3]) {
    double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    return unit3(d, out, 0.001) ? 0 : 1;
}

extern "C" int kq_so_get_edge_parms(tag_t edge, double start[3], double end[3], double dir[3],
                                    double* length) {
    int type = 0, n = 0;
    // Anything but a linear edge shows a message and returns -1.
    if (QX_MODL_ask_edge_type(edge, &type) != 0 || type != QX_MODL_LINEAR_EDGE) {
        show_message("Select linear edge.");
        return -1;
    }
    double p1[3], p2[3];
    if (int rc = QX_MODL_ask_edge_verts(edge, p1, p2, &n)) return rc;
    double d[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
    if (start != nullptr) copy3(p1, start);
    if (end != nullptr) copy3(p2, end);
    if (length != nullptr) *length = norm3(d);
    // Each output is optional; `start`, `end` and `length` are already written when a direction
    // shorter than kPosition returns -1.
    if (dir != nullptr && !unit3(d, dir, ortz::tol::kPosition)) return -1;
    return 0;
}

extern "C" int kq_so_check_parallel_edges(tag_t edge1, tag_t edge2) {
    double d1[3], d2[3], c[3];
    // A failed query counts as not parallel.
    if (kq_so_get_edge_parms(edge1, nullptr, nullptr, d1, nullptr) != 0 ||
        kq_so_get_edge_parms(edge2, nullptr, nullptr, d2, nullptr) != 0)
        return 0;
    cross3(d1, d2, c);
    // For unit directions |d1 × d2| is the sine of their angle, so about 0.057° or less counts as
    // parallel, and opposite directions count too.
    return norm3(c) < 0.001 ? 1 : 0;
}

extern "C" int kq_so_is_associate_edge(tag_t edge, tag_t face) {
    int n = 0;
    tag_t* edges = nullptr;
    // Edges are compared by tag; a failed query gives 0.
    if (QX_MODL_ask_face_edges(face, &n, &edges) != 0) return 0;
    int found = 0;
    for (int i = 0; i < n && !found; ++i)
        found = edges[i] == edge;
    QX_free(edges);
    return found;
}

// (a − min)/(max − min), unclamped; a 5 over 0..20 gives 0.25, and a range narrower than kNonZero
// gives -1.
extern "C" int zb_so_normalizeData(double a, double minimum, double maximum, double* out) {
    if (out == nullptr || std::abs(maximum - minimum) < ortz::tol::kNonZero) return -1;
    *out = (a - minimum) / (maximum - minimum);
    return 0;
}

extern "C" int kq_so_eval_point_parm(tag_t curve, const double point[3], double* out) {
    double t = 0, on[3];
    if (out == nullptr || QX_MODL_ask_curve_parm(curve, point, &t, on) != 0) return -1;
    // The host's parameter already runs over 0..1 of the curve's limits.
    return zb_so_normalizeData(t, 0.0, 1.0, out);
}

extern "C" int kq_so_map_point_on_proto_face(double point[3], tag_t face, double out[3]) {
    if (face == NULL_TAG || point == nullptr || out == nullptr) return -1;
    double absolute[3];
    // `point` is overwritten with its root coordinates.
    if (int rc = QX_CSYS_map_point(QX_CSYS_WORK_COORDS, point, QX_CSYS_ROOT_COORDS, absolute)) return rc;
    copy3(absolute, point);
    double uv[2], on[3], n[3];
    if (int rc = QX_MODL_ask_face_parm(face, point, uv, on)) return rc;
    // The parameters are found on the face as given and evaluated on its prototype.
    return QX_MODL_ask_face_props(zb_std_ask_proto_of_obj(face), uv, out, n);
}

// Each mapping runs with `part` as the work part through map_in.
extern "C" int kq_so_map_point_to_root(tag_t part, const double in[3], double out[3]) {
    return map_in(part, QX_CSYS_WORK_COORDS, QX_CSYS_ROOT_COORDS, in, out);
}
extern "C" int kq_so_map_root_point(tag_t part, const double in[3], double out[3]) {
    return map_in(part, QX_CSYS_ROOT_COORDS, QX_CSYS_WORK_COORDS, in, out);
}
extern "C" int kq_so_map_root_wcs_point(tag_t part, const double in[3], double out[3]) {
    return map_in(part, QX_CSYS_ROOT_WCS_COORDS, QX_CSYS_WORK_COORDS, in, out);
}
extern "C" int kq_so_map_point_root_wcs(tag_t part, const double in[3], double out[3]) {
    return map_in(part, QX_CSYS_WORK_COORDS, QX_CSYS_ROOT_WCS_COORDS, in, out);
}

// ---- smart points ----

extern "C" int kq_so_create_point_by_UV(tag_t face, const double uv[2], tag_t* out) {
    if (out == nullptr || uv == nullptr) return -1;
    *out = NULL_TAG;
    tag_t proto = zb_std_ask_proto_of_obj(face);
    // The point is made on the prototype face inside the face's owning part.
    return in_part(owning_part_of(face), [&] {
        int id = mark("Create Smart Point");
        // The host keeps the normalised parameters: the point stays where it is on the face
        // (the centre the centre) when the face changes size.
        std::string u = number_text(uv[0]), v = number_text(uv[1]);
        int rc = QX_SO_create_point_on_face(proto, u.c_str(), v.c_str(), out);
        // The update runs only on success; the mark is deleted in both cases, not undone.
        if (rc == 0) ZB_MODL_update(id, "Failed to create smart point");
        drop_mark(id, "Create Smart Point");
        return rc;
    });
}

extern "C" int kq_so_create_smart_pos_on_face(const double position[3], tag_t face, tag_t* out) {
    if (out == nullptr || position == nullptr) return -1;
    *out = NULL_TAG;
    // Position becomes face parameters, then normalised ones; with u over 0..20, v over 0..10 and
    // parameters (5,5), the point is made at (0.25,0.5).
    double uv[2], on[3], r[4];
    if (QX_MODL_ask_face_parm(face, position, uv, on) != 0 || QX_MODL_ask_face_uv_minmax(face, r) != 0)
        return -1;
    double n[2];
    if (zb_so_normalizeData(uv[0], r[0], r[1], &n[0]) != 0 ||
        zb_so_normalizeData(uv[1], r[2], r[3], &n[1]) != 0)
        return -1;
    if (kq_so_create_point_by_UV(face, n, out) != 0 || *out == NULL_TAG) return -1;
    return 0;
}

extern "C" int zb_so_create_pt_on_edge(tag_t edge, const double position[3], tag_t* out) {
    if (out == nullptr) return -1;
    *out = NULL_TAG;
    double t = 0;
    // The parameter comes from the edge as given; the point is then made on the prototype edge in
    // its owning part.
    if (kq_so_eval_point_parm(edge, position, &t) != 0) return -1;
    tag_t proto = zb_std_ask_proto_of_obj(edge);
    return in_part(owning_part_of(edge), [&] {
        std::string text = number_text(t);
        // Any toolkit error becomes -1.
        return QX_SO_create_point_on_curve(proto, text.c_str(), out) == 0 ? 0 : -1;
    });
}

extern "C" int zb_so_create_pt_at_cir_center(tag_t edge, tag_t* out) {
    if (out == nullptr) return -1;
    *out = NULL_TAG;
    if (edge == NULL_TAG) return -1;
    tag_t proto = zb_std_ask_proto_of_obj(edge);
    return in_part(owning_part_of(edge),
                   [&] { return QX_SO_create_point_arc_centre(proto, out) == 0 ? 0 : -1; });
}

extern "C" int zb_so_create_pt_at_intersect(const tag_t edges[2], tag_t* out) {
    if (out == nullptr) return -1;
    *out = NULL_TAG;
    if (edges == nullptr || edges[0] == NULL_TAG || edges[1] == NULL_TAG) return -1;
    // Both edges must be seen through the same occurrence, or both through none.
    if (part_occurrence_of(edges[0]) != part_occurrence_of(edges[1])) {
        show_message("Two edges are not in one component.");
        return -1;
    }
    tag_t a = zb_std_ask_proto_of_obj(edges[0]), b = zb_std_ask_proto_of_obj(edges[1]);
    return in_part(owning_part_of(edges[0]),
                   [&] { return QX_SO_create_point_curve_intersection(a, b, nullptr, out) == 0 ? 0 : -1; });
}

extern "C" int kq_so_create_point_offset_dir(tag_t part, int update_option, tag_t point,
                                             const double vector[3], tag_t* out) {
    if (out == nullptr || vector == nullptr) return -1;
    *out = NULL_TAG;
    // For a vector shorter than kNoDirection the direction stays +X with that short length as
    // distance; (0,3,4) gives direction (0,0.6,0.8) and distance "5".
    double dir[3] = {1, 0, 0};
    double length = norm3(vector);
    if (length > ortz::tol::kNoDirection) unit3(vector, dir, ortz::tol::kNoDirection);
    return in_part(part, [&] {
        std::string distance = number_text(length);
        if (QX_SO_create_point_offset(point, dir, distance.c_str(), out) != 0) return -1;
        // The update option's result is not part of the return value.
        set_update_option(*out, update_option);
        return 0;
    });
}

extern "C" int kq_so_create_point_offset(tag_t part, int update_option, tag_t from, tag_t to, tag_t* out) {
    double a[3], b[3];
    if (out != nullptr) *out = NULL_TAG;
    if (!point_of(from, a) || !point_of(to, b)) return -1;
    // The vector to `to`'s present place; the new point starts on `to` but is built on `from`.
    double v[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    return kq_so_create_point_offset_dir(part, update_option, from, v, out);
}

extern "C" int kq_so_create_line(tag_t part, int update_option, tag_t edge, tag_t* start, tag_t* line) {
    // Outputs are cleared before the checks; `*start` keeps its point when a later step fails.
    if (start != nullptr) *start = NULL_TAG;
    if (line != nullptr) *line = NULL_TAG;
    if (edge == NULL_TAG || start == nullptr || line == nullptr) return -1;
    double p[3], t[3], n[3], r = 0;
    // Only the tangent at parameter 0 is used from the curve's properties.
    if (QX_MODL_ask_curve_props(edge, 0.0, p, t, n, &r) != 0) return -1;
    return in_part(part, [&] {
        if (QX_SO_create_point_on_curve(edge, "0", start) != 0) return -1;
        set_update_option(*start, update_option);
        double back[3] = {-t[0], -t[1], -t[2]};
        tag_t ahead = NULL_TAG, behind = NULL_TAG;
        // Offset points 10000 ahead of and behind `*start` along that tangent; the line between
        // them runs 20000 through the curve's start.
        if (QX_SO_create_point_offset(*start, t, "10000", &ahead) != 0 ||
            QX_SO_create_point_offset(*start, back, "10000", &behind) != 0)
            return -1;
        // The line is kept with its points: it follows the edge when its part changes.
        return QX_SO_create_line(behind, ahead, line) == 0 ? 0 : -1;
    });
}

extern "C" int kq_so_create_from_object(tag_t std_occurrence, tag_t* from_point, tag_t* mate_occurrence) {
    if (from_point == nullptr || mate_occurrence == nullptr) return -1;
    *from_point = NULL_TAG;
    *mate_occurrence = NULL_TAG;
    tag_t proto = zb_std_ask_proto_of_obj(std_occurrence);
    if (proto == NULL_TAG) return -1;
    int n = 0;
    tag_t* occs = nullptr;
    // With no occurrence of the prototype in the work part, -1 is returned and no point is made.
    if (QX_ASSEM_ask_occs_of_part(CONTEXT_ask_work_part(), proto, &n, &occs) != 0 || n == 0) {
        QX_free(occs);
        return -1;
    }
    *mate_occurrence = occs[n - 1];
    QX_free(occs);
    // The from point is a point of three zero scalars in the prototype part.
    return in_part(proto,
                   [&] { return QX_SO_create_point_3_scalars("0", "0", "0", from_point) == 0 ? 0 : -1; });
}

extern "C" int kq_so_create_sel_point(int method, const tag_t* objects, const double position[3], tag_t* out,
                                      tag_t* occurrence) {
    if (out == nullptr || occurrence == nullptr) return -1;
    *out = NULL_TAG;
    *occurrence = NULL_TAG;
    int rc = -1;
    // Method 1 returns 1 with no point; 2 hands back a selected object whose prototype has a smart
    // feature; 3, 4 and 8 make a point on an edge; 5 at an intersection; 6 at an arc centre; any
    // other method gives -1.
    switch (method) {
    case 1:
        return 1;
    case 2: {
        tag_t feature = NULL_TAG;
        if (objects == nullptr || QX_SO_ask_feature(zb_std_ask_proto_of_obj(objects[0]), &feature) != 0 ||
            feature == NULL_TAG)
            return 1;
        *out = objects[0];
        *occurrence = part_occurrence_of(objects[0]);
        return 0;
    }
    case 3:
    case 4:
    case 8:
        rc = objects != nullptr ? zb_so_create_pt_on_edge(objects[0], position, out) : -1;
        break;
    case 5:
        rc = zb_so_create_pt_at_intersect(objects, out);
        break;
    case 6:
        rc = objects != nullptr ? zb_so_create_pt_at_cir_center(objects[0], out) : -1;
        break;
    default:
        return -1;
    }
    // The occurrence is that of the first selected object.
    if (rc == 0) *occurrence = part_occurrence_of(objects[0]);
    return rc;
}

// The helper objects of a smart point (its scalars and offsets) are sizes of the point's own
// feature here and go with it; points it is built on are the user's and stay.
extern "C" int kq_so_delete_so_point(tag_t point) {
    if (point == NULL_TAG) return 0;
    // Points that depend on this one are turned into fixed points at their present place before it
    // is deleted.
    keep_dependents(point);
    return QX_CURVE_delete(point);
}
extern "C" int delete_reference_point(tag_t point) {
    return kq_so_delete_so_point(point);
}

// ---- datum points ----

namespace {

// Whether the end points of two curves touch (within ortz::tol::kSamePoint).
bool ends_touch(tag_t a, tag_t b) {
    double a1[3], a2[3], b1[3], b2[3];
    int na = 0, nb = 0;
    if (QX_MODL_ask_edge_verts(a, a1, a2, &na) != 0 || QX_MODL_ask_edge_verts(b, b1, b2, &nb) != 0)
        return false;
    // All four pairs of end points are compared; a failed vertex query counts as not touching.
    for (const double* p : {a1, a2})
        for (const double* q : {b1, b2}) {
            double d[3] = {p[0] - q[0], p[1] - q[1], p[2] - q[2]};
            if (norm3(d) <= ortz::tol::kSamePoint) return true;
        }
    return false;
}

tag_t linked_curve_or_self(tag_t edge) {
    if (edge == NULL_TAG) return NULL_TAG;
    // An occurrence edge is swapped for its linked curve in the work part, made when needed.
    return QX_ASSEM_is_occurrence(edge) ? kq_so_ask_linked_curve(edge) : edge;
}

int datum_on_face(tag_t face, int method, const tag_t* edges, double curve_parameter, tag_t* out) {
    switch (method) {
    case KQ_SO_REF_CIRCLE: {
        // kq_so_ask_linked_curve gives NULL_TAG for an edge that is no occurrence, so this method
        // needs an occurrence edge.
        tag_t curve = edges != nullptr ? kq_so_ask_linked_curve(edges[0]) : NULL_TAG;
        if (curve == NULL_TAG) return -1;
        return QX_SO_create_point_arc_centre(curve, out);
    }
    case KQ_SO_REF_FACE_CENTRE: {
        const double middle[2] = {0.5, 0.5};
        return kq_so_create_point_by_UV(face, middle, out);
    }
    case KQ_SO_REF_ON_CURVE: {
        tag_t curve = edges != nullptr ? kq_so_ask_linked_curve(edges[0]) : NULL_TAG;
        if (curve == NULL_TAG) return -1;
        std::string t = number_text(curve_parameter);
        return QX_SO_create_point_on_curve(curve, t.c_str(), out);
    }
    case KQ_SO_REF_TWO_EDGES: {
        tag_t a = edges != nullptr ? linked_curve_or_self(edges[0]) : NULL_TAG;
        tag_t b = edges != nullptr ? linked_curve_or_self(edges[1]) : NULL_TAG;
        if (a == NULL_TAG || b == NULL_TAG) return -1;
        // Touching curves are intersected directly; otherwise each gets a long construction line
        // through its start along its tangent, so edges that only meet when extended still give a
        // point.
        if (ends_touch(a, b)) return QX_SO_create_point_curve_intersection(a, b, nullptr, out);
        tag_t start_a = NULL_TAG, line_a = NULL_TAG, start_b = NULL_TAG, line_b = NULL_TAG;
        tag_t work = CONTEXT_ask_work_part();
        if (kq_so_create_line(work, 1, a, &start_a, &line_a) != 0 ||
            kq_so_create_line(work, 1, b, &start_b, &line_b) != 0 ||
            QX_SO_create_point_curve_intersection(line_a, line_b, nullptr, out) != 0 || *out == NULL_TAG) {
            show_message("Failed to create a smart point at the selected position.");
            return -1;
        }
        return 0;
    }
    default:
        return -1; // no way to make it: reported, not a success without a point
    }
}

} // namespace

extern "C" int kq_so_create_datum_point_on_face(tag_t face, int method, const tag_t edges[2],
                                                double curve_parameter, tag_t* out) {
    if (out == nullptr) return -1;
    *out = NULL_TAG;
    int id = mark("Create Datum Point");
    // The returned code and a made point must both be present for success.
    int rc = datum_on_face(face, method, edges, curve_parameter, out);
    if (rc != 0 || *out == NULL_TAG) {
        // What was made on the way (linked curves, construction lines) goes with the mark.
        undo_and_drop(id, "Create Datum Point");
        *out = NULL_TAG;
        return -1;
    }
    return 0;
}

extern "C" int kq_so_create_datum_point_by_edge(sKQ_SO_Position_t* record) {
    if (record == nullptr) return -1;
    int id = mark("Create Datum Point");
    if (record->datum_point == NULL_TAG) {
        show_message("Lose original reference point");
        drop_mark(id, "Create Datum Point");
        return -1;
    }
    // The old point is deleted before the new one is made; a failure undoes back to the mark.
    kq_so_delete_so_point(record->datum_point);
    tag_t made = NULL_TAG;
    int rc = 0;
    switch (record->reference_method) {
    case KQ_SO_REF_CIRCLE: {
        double centre[3], axis[3], radius = 0;
        // Circle centre, point on the curve at `curve_parameter` or the first intersection point,
        // each taken in absolute coordinates and made a fixed point in the work part.
        rc = QX_MODL_ask_arc_data(record->edges[0], centre, axis, &radius);
        if (rc == 0) rc = scalars_at_absolute(centre, &made);
        break;
    }
    case KQ_SO_REF_ON_CURVE: {
        double at[3], t[3], n[3], r = 0;
        rc = QX_MODL_ask_curve_props(record->edges[0], record->curve_parameter, at, t, n, &r);
        if (rc == 0) rc = scalars_at_absolute(at, &made);
        break;
    }
    case KQ_SO_REF_TWO_EDGES: {
        int n = 0;
        double* points = nullptr;
        rc = QX_MODL_intersect_objects(record->edges[0], record->edges[1], &n, &points);
        if (rc != 0 || n == 0) {
            QX_free(points);
            show_message("The two edges selected don't intersect each other.\nPlease reslect edge(s).");
            rc = -1;
            break;
        }
        // Only the first intersection point is used.
        rc = scalars_at_absolute(points, &made);
        QX_free(points);
        break;
    }
    default:
        break;
    }
    if (rc != 0) {
        // The old point comes back with the mark: the reference is not lost.
        undo_and_drop(id, "Create Datum Point");
        return -1;
    }
    // The record keeps its old tag when no point was made.
    if (made != NULL_TAG) record->datum_point = made;
    ZB_MODL_update(id, "Failed to create smart datum point by selected edge(s)");
    drop_mark(id, "Create Datum Point");
    return 0;
}
