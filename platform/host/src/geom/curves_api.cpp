// Points, lines and arcs; smart points that follow their parents; datum points and planes.
#include "geom/api_util.h"
#include "geom/kernel.h"
#include "geom/kernel_guard.h"

#include "model/faults.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <gp_Circ.hxx>

#include <cmath>

using namespace qx;
using namespace qx::geom;

namespace {

// Registers a new object of the given kind in the part and creates its curve record under the same
// tag. `feature` is kNullTag for plain curves, or the feature whose build supplies the geometry.
// Callers fill in `data` and `shape` themselves.
CurveRec& add_curve(Tag part, int kind, Tag feature) {
    ObjectHeader& header = new_object(kind, 0, part);
    CurveRec& c = store().curves[header.tag];
    c.tag = header.tag;
    c.part = part;
    c.kind = kind;
    c.feature = feature;
    return c;
}

// Builds the part with the new feature and keeps it when it built; otherwise takes it back out.
int keep_curve_if_built(Tag feature, Tag part) {
    Feature* f = find_feature(feature);
    // A feature that fails its own check is removed before any rebuild. The part has not yet been
    // built with it, so nothing needs to be undone.
    if (int rc = check_feature(*f)) {
        discard_feature(feature);
        return rc;
    }
    rebuild_part(part);
    // The feature is looked up afresh after the rebuild rather than through the earlier pointer. A
    // feature that can no longer be found counts as success.
    f = find_feature(feature);
    if (f != nullptr && f->error != 0) {
        int rc = f->error;
        // Discarding is followed by a second rebuild, so the part's built state no longer reflects
        // the failed feature. The build error is what the caller gets back.
        discard_feature(feature);
        rebuild_part(part);
        return rc;
    }
    return 0;
}

// A smart point: a SMART_POINT feature with its result point.
int create_smart_point(int method, const std::map<std::string, std::vector<Tag>>& refs,
                       const std::map<std::string, std::string>& exprs,
                       const std::map<std::string, std::vector<double>>& vecs, tag_t* point,
                       const std::map<std::string, int>& flags = {}, int result_kind = kPointType) {
    // Every check runs before add_feature. A bad argument, missing work part, empty expression or
    // dead reference therefore leaves the part untouched.
    if (point == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    Tag part = work_part();
    if (part == kNullTag) return QX_MODL_ERR_NO_WORK_PART;
    for (auto& [name, text] : exprs)
        if (text.empty()) return QX_MODL_ERR_BAD_EXPRESSION;
    for (auto& [name, tags] : refs)
        for (Tag t : tags)
            if (alive_object(t) == nullptr) return QX_MODL_ERR_NO_OBJECT;
    Feature& f = add_feature(part, FeatureKind::SmartPoint);
    f.flags = flags;
    // The caller's flags are copied first and then "method" is written over them. A "method" key
    // passed in `flags` never survives.
    f.flags["method"] = method;
    f.refs = refs;
    f.exprs = exprs;
    f.vecs = vecs;
    Tag feature = f.tag;
    // The result object lives in the same part and is tied to the feature. It is listed under
    // "result", a key that QX_SO_ask_parents does not read, so it is never reported as its own
    // parent.
    Tag result = add_curve(part, result_kind, feature).tag;
    f.refs["result"] = {result};
    // On failure the feature (and its result reference) is taken out by keep_curve_if_built, and
    // `*point` is left unwritten.
    if (int rc = keep_curve_if_built(feature, part)) return rc;
    *point = result;
    return 0;
}

// Gives null for unknown tags and for plain curves, whose `feature` is kNullTag. Callers use null
// to tell "not a smart object" from "no object" through alive_object.
Feature* feature_of_point(Tag point) {
    CurveRec* c = find_curve(point);
    if (c == nullptr || c->feature == kNullTag) return nullptr;
    return find_feature(c->feature);
}

} // namespace

extern "C" {

int QX_CURVE_create_point(const double point[3], tag_t* point_tag) try {
    QX_CHECK_FAIL("QX_CURVE_create_point");
    Tag part = work_part();
    // The work part is tested before the arguments. With no work part, a null argument still
    // yields QX_MODL_ERR_NO_WORK_PART.
    if (part == kNullTag) return QX_MODL_ERR_NO_WORK_PART;
    if (point == nullptr || point_tag == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    if (!all_finite(point, 3)) return QX_MODL_ERR_BAD_ARGUMENT;
    TopoDS_Vertex vertex = BRepBuilderAPI_MakeVertex(to_pnt(point)).Vertex();
    CurveRec& c = add_curve(part, kPointType, kNullTag);
    // The three coordinates kept in `data` are what QX_CURVE_ask_point reads back for a plain
    // point.
    c.data.assign(point, point + 3);
    c.shape = vertex;
    *point_tag = c.tag;
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_CURVE_create_line(const double start[3], const double end[3], tag_t* line) try {
    QX_CHECK_FAIL("QX_CURVE_create_line");
    Tag part = work_part();
    if (part == kNullTag) return QX_MODL_ERR_NO_WORK_PART;
    if (start == nullptr || end == nullptr || line == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    if (!all_finite(start, 3) || !all_finite(end, 3)) return QX_MODL_ERR_BAD_ARGUMENT;
    // Endpoints closer than 1e-9 are refused as a size error before any edge is built. For
    // example, (0,0,0) to (0,0,5e-10) is rejected.
    if (to_pnt(start).Distance(to_pnt(end)) < 1e-9) return QX_MODL_ERR_BAD_SIZE;
    TopoDS_Edge edge = BRepBuilderAPI_MakeEdge(to_pnt(start), to_pnt(end)).Edge();
    CurveRec& c = add_curve(part, kLineType, kNullTag);
    // `data` holds six values: the start point followed by the end point.
    c.data = {start[0], start[1], start[2], end[0], end[1], end[2]};
    c.shape = edge;
    *line = c.tag;
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_CURVE_create_arc(const double centre[3], const double orientation[9], double radius,
                        double start_angle, double end_angle, tag_t* arc) try {
    QX_CHECK_FAIL("QX_CURVE_create_arc");
    Tag part = work_part();
    if (part == kNullTag) return QX_MODL_ERR_NO_WORK_PART;
    if (centre == nullptr || orientation == nullptr || arc == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    if (!all_finite(centre, 3) || !all_finite(orientation, 9) || !std::isfinite(radius))
        return QX_MODL_ERR_BAD_ARGUMENT;
    gp_Dir x, z;
    // Only values 0–2 (x direction) and 6–8 (z direction) of `orientation` are used. Values 3–5
    // are checked for finiteness but otherwise ignored.
    if (!to_dir(orientation, x) || !to_dir(orientation + 6, z)) return QX_MODL_ERR_BAD_ARGUMENT;
    // Angles are in degrees, and the span must be positive and at most 360 (with 1e-9 slack). So
    // 0→360 is accepted, while 10→10 and 0→361 are rejected. The negated comparisons also reject
    // NaN angles, since any comparison with NaN is false.
    if (!(radius > 0) || !(end_angle > start_angle) || end_angle - start_angle > 360.0 + 1e-9)
        return QX_MODL_ERR_BAD_SIZE;
    gp_Circ circle(gp_Ax2(to_pnt(centre), z, x), radius);
    TopoDS_Edge edge =
        BRepBuilderAPI_MakeEdge(circle, start_angle * kRadiansPerDegree, end_angle * kRadiansPerDegree)
            .Edge();
    CurveRec& c = add_curve(part, kArcType, kNullTag);
    c.shape = edge;
    c.data.assign(centre, centre + 3);
    c.data.insert(c.data.end(), orientation, orientation + 9);
    // `data` holds fifteen values: centre (3), orientation (9), then radius, start angle and end
    // angle.
    c.data.insert(c.data.end(), {radius, start_angle, end_angle});
    *arc = c.tag;
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_CURVE_ask_point(tag_t point, double coordinates[3]) try {
    QX_CHECK_FAIL("QX_CURVE_ask_point");
    if (coordinates == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    // A point of a component seen through its occurrence: where the occurrence places it.
    Tag prototype = kNullTag, occurrence = kNullTag;
    // For an occurrence, the prototype's own coordinates are fetched through a recursive call.
    // They are then mapped by the occurrence's transform into absolute coordinates.
    if (geom_object_occurrence(point, &prototype, &occurrence)) {
        double own[3];
        if (int rc = QX_CURVE_ask_point(prototype, own)) return rc;
        xform_point(geom_occurrence_to_absolute(occurrence), own, coordinates);
        return 0;
    }
    CurveRec* c = find_curve(point);
    if (c == nullptr || c->kind != kPointType)
        return alive_object(point) ? QX_MODL_ERR_NOT_A_CURVE : QX_MODL_ERR_NO_OBJECT;
    // A smart point's coordinates come from its feature's build, so the part is built before
    // reading. A plain point keeps the values set at creation.
    if (c->feature != kNullTag) ensure_built(c->part);
    if (c->data.size() < 3) return QX_MODL_ERR_NO_GEOMETRY;
    copy3(c->data.data(), coordinates);
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_CURVE_delete(tag_t curve) try {
    QX_CHECK_FAIL("QX_CURVE_delete");
    CurveRec* c = find_curve(curve);
    if (c == nullptr) return alive_object(curve) ? QX_MODL_ERR_NOT_A_CURVE : QX_MODL_ERR_NO_OBJECT;
    // A curve produced by a feature is removed by deleting that feature. Plain curves are marked
    // deleted in their header and erased from the curve map.
    if (c->feature != kNullTag) return QX_MODL_delete_features(1, &c->feature);
    if (ObjectHeader* h = find_object(curve)) h->status = kStatusDeleted;
    store().curves.erase(curve);
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_SO_create_point_on_face(tag_t face, const char* u, const char* v, tag_t* point) try {
    QX_CHECK_FAIL("QX_SO_create_point_on_face");
    if (!valid_text(u) || !valid_text(v)) return QX_MODL_ERR_BAD_EXPRESSION;
    // The parameters run from 0 to 1 over the face's ranges: a point keeps its place on the face
    // (the centre stays the centre) when the face changes size.
    return create_smart_point(1, {{"face", {face}}}, {{"u", u}, {"v", v}}, {}, point, {{"normalised", 1}});
} catch (...) {
    return kernel_failure(__func__);
}

int QX_SO_create_point_3_scalars(const char* x, const char* y, const char* z, tag_t* point) try {
    QX_CHECK_FAIL("QX_SO_create_point_3_scalars");
    if (!valid_text(x) || !valid_text(y) || !valid_text(z)) return QX_MODL_ERR_BAD_EXPRESSION;
    return create_smart_point(2, {}, {{"x", x}, {"y", y}, {"z", z}}, {}, point);
} catch (...) {
    return kernel_failure(__func__);
}

int QX_SO_create_point_arc_centre(tag_t curve, tag_t* point) try {
    QX_CHECK_FAIL("QX_SO_create_point_arc_centre");
    return create_smart_point(3, {{"curve", {curve}}}, {}, {}, point);
} catch (...) {
    return kernel_failure(__func__);
}

int QX_SO_create_point_on_curve(tag_t curve, const char* t, tag_t* point) try {
    QX_CHECK_FAIL("QX_SO_create_point_on_curve");
    if (!valid_text(t)) return QX_MODL_ERR_BAD_EXPRESSION;
    return create_smart_point(4, {{"curve", {curve}}}, {{"t", t}}, {}, point);
} catch (...) {
    return kernel_failure(__func__);
}

int QX_SO_create_point_offset(tag_t base_point, const double direction[3], const char* distance,
                              tag_t* point) try {
    QX_CHECK_FAIL("QX_SO_create_point_offset");
    if (direction == nullptr || !all_finite(direction, 3)) return QX_MODL_ERR_BAD_ARGUMENT;
    if (!valid_text(distance)) return QX_MODL_ERR_BAD_EXPRESSION;
    // The direction is stored as a fixed vector, while the distance stays an expression and can
    // later be replaced.
    return create_smart_point(5, {{"point", {base_point}}}, {{"distance", distance}},
                              {{"direction", {direction[0], direction[1], direction[2]}}}, point);
} catch (...) {
    return kernel_failure(__func__);
}

int QX_SO_create_point_curve_intersection(tag_t curve1, tag_t curve2, const double help_point[3],
                                          tag_t* point) try {
    QX_CHECK_FAIL("QX_SO_create_point_curve_intersection");
    std::map<std::string, std::vector<double>> vecs;
    if (!all_finite(help_point, 3)) return QX_MODL_ERR_BAD_ARGUMENT;
    // The help point is optional and is stored under "help" only when one is given.
    if (help_point != nullptr) vecs["help"] = {help_point[0], help_point[1], help_point[2]};
    return create_smart_point(6, {{"curves", {curve1, curve2}}}, {}, vecs, point);
} catch (...) {
    return kernel_failure(__func__);
}

int QX_SO_create_line(tag_t start, tag_t end, tag_t* line) try {
    QX_CHECK_FAIL("QX_SO_create_line");
    // Both ends must already be point curves, plain or smart. Any other curve gives NOT_A_CURVE,
    // and a dead tag gives NO_OBJECT.
    for (Tag t : {start, end}) {
        CurveRec* c = find_curve(t);
        if (c == nullptr || c->kind != kPointType)
            return alive_object(t) ? QX_MODL_ERR_NOT_A_CURVE : QX_MODL_ERR_NO_OBJECT;
    }
    if (start == end) return QX_MODL_ERR_BAD_ARGUMENT;
    // A smart line reuses the smart-point path with method 7, but its result object is made with
    // kLineType.
    return create_smart_point(7, {{"points", {start, end}}}, {}, {}, line, {}, kLineType);
} catch (...) {
    return kernel_failure(__func__);
}

int QX_SO_ask_parents(tag_t point, int* n, tag_t** parents) try {
    QX_CHECK_FAIL("QX_SO_ask_parents");
    Feature* f = feature_of_point(point);
    if (f == nullptr) {
        // The outputs are set to an empty list before the error is returned, so the caller never
        // reads unset values.
        out_tags({}, n, parents);
        return alive_object(point) ? QX_MODL_ERR_NOT_A_CURVE : QX_MODL_ERR_NO_OBJECT;
    }
    std::vector<Tag> list;
    // Parents are gathered in this fixed key order. With method 6, for example, the list is the
    // two curves in the order they were given.
    for (const char* name : {"face", "curve", "curves", "point", "points"}) {
        auto it = f->refs.find(name);
        if (it != f->refs.end()) list.insert(list.end(), it->second.begin(), it->second.end());
    }
    return out_tags(list, n, parents);
} catch (...) {
    return kernel_failure(__func__);
}

int QX_SO_replace_parms(tag_t point, int n, const char* const* parameters) try {
    QX_CHECK_FAIL("QX_SO_replace_parms");
    Feature* f = feature_of_point(point);
    if (f == nullptr) return alive_object(point) ? QX_MODL_ERR_NOT_A_CURVE : QX_MODL_ERR_NO_OBJECT;
    static const std::map<int, std::vector<std::string>> names = {
        {1, {"u", "v"}}, {2, {"x", "y", "z"}}, {3, {}}, {4, {"t"}}, {5, {"distance"}}, {6, {}}, {7, {}}};
    // Each method maps to the exact names it accepts. Method 2 needs three expressions, while
    // methods 3, 6 and 7 take none. A method missing from the table makes `at` throw, which the
    // outer catch reports through kernel_failure.
    const std::vector<std::string>& wanted = names.at(f->flags["method"]);
    if (n != static_cast<int>(wanted.size()) || (n > 0 && parameters == nullptr))
        return QX_MODL_ERR_BAD_ARGUMENT;
    // All expressions are evaluated in the feature's part before any is stored, so one bad text
    // leaves every value unchanged.
    for (int i = 0; i < n; ++i) {
        double v = 0;
        if (!valid_text(parameters[i]) || !geom_eval_size(f->part, parameters[i], v))
            return QX_MODL_ERR_BAD_EXPRESSION;
    }
    for (int i = 0; i < n; ++i) {
        // If storing fails partway, earlier names keep their new text. The part is still marked
        // dirty so that it rebuilds from what was stored.
        if (!set_size(*f, wanted[i], parameters[i])) {
            mark_dirty(f->part);
            return QX_MODL_ERR_BAD_EXPRESSION;
        }
    }
    // Nothing is rebuilt here. The new values take effect the next time the part is built through
    // ensure_built.
    mark_dirty(f->part);
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_SO_ask_feature(tag_t object, tag_t* feature) try {
    QX_CHECK_FAIL("QX_SO_ask_feature");
    if (feature == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    *feature = kNullTag;
    CurveRec* c = find_curve(object);
    if (c == nullptr) return alive_object(object) ? QX_MODL_ERR_NOT_A_CURVE : QX_MODL_ERR_NO_OBJECT;
    *feature = c->feature;
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_create_datum_point(const double point[3], tag_t* feature) try {
    QX_CHECK_FAIL("QX_MODL_create_datum_point");
    Tag part = work_part();
    if (part == kNullTag) return QX_MODL_ERR_NO_WORK_PART;
    if (point == nullptr || feature == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    if (!all_finite(point, 3)) return QX_MODL_ERR_BAD_ARGUMENT;
    Feature& f = add_feature(part, FeatureKind::DatumPoint);
    // The feature keeps the coordinates under "point". The caller receives the feature tag, not
    // the point object listed under "result".
    f.vecs["point"].assign(point, point + 3);
    Tag tag = f.tag;
    f.refs["result"] = {add_curve(part, kPointType, tag).tag};
    if (int rc = keep_curve_if_built(tag, part)) return rc;
    *feature = tag;
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_create_relative_datum_plane(tag_t face, const char* offset, const char* angle,
                                        tag_t* feature) try {
    QX_CHECK_FAIL("QX_MODL_create_relative_datum_plane");
    Tag part = work_part();
    if (part == kNullTag) return QX_MODL_ERR_NO_WORK_PART;
    if (feature == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    if (!valid_text(offset) || !valid_text(angle)) return QX_MODL_ERR_BAD_EXPRESSION;
    if (alive_object(face) == nullptr) return QX_MODL_ERR_NO_OBJECT;
    // The face's part is built first so that its face record is present for find_face. The face
    // must also belong to the work part where the plane is added.
    ensure_built(owning_part(face));
    if (find_face(face) == nullptr) return QX_MODL_ERR_NOT_A_FACE;
    if (owning_part(face) != part) return QX_MODL_ERR_WRONG_PART;
    Feature& f = add_feature(part, FeatureKind::DatumPlane);
    f.refs["face"] = {face};
    f.exprs["offset"] = offset;
    f.exprs["angle"] = angle;
    Tag tag = f.tag;
    f.refs["result"] = {add_curve(part, kDatumPlaneType, tag).tag};
    if (int rc = keep_curve_if_built(tag, part)) return rc;
    *feature = tag;
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_ask_datum_plane(tag_t feature, double origin[3], double normal[3]) try {
    QX_CHECK_FAIL("QX_MODL_ask_datum_plane");
    Feature* f = find_feature(feature);
    if (f == nullptr || f->kind != FeatureKind::DatumPlane) return QX_MODL_ERR_NOT_A_FEATURE;
    ensure_built(f->part);
    // The built result holds the origin in values 0–2 and the normal in 3–5. Fewer than six values
    // means the build produced no plane.
    if (f->result.size() < 6) return QX_MODL_ERR_NO_GEOMETRY;
    copy3(f->result.data(), origin);
    copy3(f->result.data() + 3, normal);
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

} // extern "C"
