// Geometric tests of hole faces and edges: circles, hollow walls, face and view directions, centres
// and radii, the end from which a stepped hole is reported, and ring faces.
#include "core/tolerances.h"
#include "ortzcomint/hole_report.h"

#include "drawing/hole_report_internal.h"
#include "drawing/hole_report_topology.h"
#include "qx/attributes.h"
#include "qx/objects.h"
#include "qx/view.h"

#include <algorithm>
#include <cmath>

using namespace ortz::hr;

namespace {

// Subtypes matched against QX_OBJ_ask_type_and_subtype for objects of QX_MODL_BODY_TYPE:
// hole_report_ask_center_and_radius reads the first as a face and the second as an edge.
constexpr int kFaceSubtype = 2;
constexpr int kEdgeSubtype = 3;

// The unit vector of v in place; a zero vector stays zero.
void unit(double v[3]) {
    ortz::unit3(v, v, ortz::tol::kNonZero);
}

// The circle test of a small circle round the edge point: exactly one point where it meets the face.
bool circle_meets_face_once(tag_t face, const double centre[3], const double frame[9], double radius,
                            double tol, double point[3]) {
    tag_t circle = 0;
    // A full circle (the host takes degrees).
    if (QX_CURVE_create_arc(centre, frame, radius, 0.0, 360.0, &circle) != 0) return false;
    int n = 0;
    double* points = nullptr;
    // Only a circle crossing the face at exactly one point counts. A failed intersection, no
    // crossing or several crossings all give false, and the point is copied only in the single
    // case.
    int rc = QX_MODL_intersect_curve_face(circle, face, tol, &n, &points);
    bool one = rc == 0 && n == 1;
    if (one) std::copy(points, points + 3, point);
    // Once the circle exists, the host's point array and the temporary circle are released on both
    // outcomes, so probing leaves no curve behind.
    QX_free(points);
    QX_CURVE_delete(circle);
    return one;
}

} // namespace

extern "C" {

// A circular edge passes at once and a linear one fails at once. Any other curve passes only when
// its radius of curvature, sampled at parameters 0, 0.1, ..., 0.9, stays within the host's
// distance tolerance of the first sample. With a tolerance of 0.001, samples 5.0000, 5.0004 and
// 4.9998 pass, while one sample of 5.002 ends the test with the flag 0. A failed host query
// returns its code with the flag still 0.
int hole_report_check_is_circle(tag_t edge, int* flag) {
    *flag = 0;
    int type = 0;
    if (int rc = edge_curve_type(edge, type)) return rc;
    if (type == QX_MODL_CIRCULAR_EDGE) {
        *flag = 1;
        return 0;
    }
    if (type == QX_MODL_LINEAR_EDGE) return 0;
    double tol = 0;
    if (int rc = QX_MODL_ask_distance_tolerance(&tol)) return rc;
    double first = 0;
    for (int i = 0; i < 10; ++i) {
        double point[3], tangent[3], normal[3], radius = 0;
        if (int rc = QX_MODL_ask_curve_props(edge, i / 10.0, point, tangent, normal, &radius)) return rc;
        if (i == 0) {
            first = radius;
        } else if (std::fabs(radius - first) > tol) {
            return 0;
        }
    }
    *flag = 1;
    return 0;
}

// The edge must border exactly two faces, else 1 is returned with both outputs 0. The face across
// from `face` is the one not equal to it (faces[0] when neither matches). `used` is set only when
// that face's integer attribute HOLE_REPORT_IS_USED reads non-zero. The attribute read's status is
// returned, so a failed read reaches the caller as an error.
int hole_report_check_is_face_used(tag_t face, tag_t edge, tag_t* other_face, int* used) {
    *other_face = 0;
    *used = 0;
    std::vector<tag_t> faces;
    if (edge_faces(edge, faces) != 0 || faces.size() != 2) return 1;
    *other_face = faces[0] == face ? faces[1] : faces[0];
    QX_ATTR_value_t value{};
    int rc = QX_ATTR_read_value(*other_face, "HOLE_REPORT_IS_USED", QX_ATTR_integer, &value);
    if (rc == 0 && value.type == QX_ATTR_integer && value.integer != 0) *used = 1;
    QX_free(value.string);
    return rc;
}

// Finds a point on the face for probing. It first tries circles round the middle of the longest
// edge in loops of type 1 or 3, and failing those takes the face point nearest the middle of two
// edge points. Returns 1 when those loops hold no edge and -1 when the face has no edges at all.
int hole_report_ask_keep_point(tag_t face, double point[3]) {
    std::vector<Loop> loops;
    if (int rc = face_loops(face, loops)) return rc;
    tag_t longest = 0;
    double longest_length = -1;
    for (const Loop& loop : loops) {
        if (loop.type != 1 && loop.type != 3) continue;
        for (tag_t edge : loop.edges) {
            double length = 0;
            if (int rc = QX_MODL_ask_curve_length(edge, 0.0, 1.0, &length)) return rc;
            // Only a strictly longer edge replaces the kept one, so of equal edges the first met
            // is kept.
            if (length > longest_length) longest = edge, longest_length = length;
        }
    }
    if (longest == 0) return 1;
    double tol = 0;
    if (int rc = QX_MODL_ask_distance_tolerance(&tol)) return rc;
    double centre[3], tangent[3], normal[3], curvature = 0;
    if (int rc = QX_MODL_ask_curve_props(longest, 0.5, centre, tangent, normal, &curvature)) return rc;
    // The circles lie across the edge: a frame about its tangent (none at a degenerate point).
    double frame[9];
    if (ortz::frame_about3(tangent, frame)) {
        // Radii grow in ten steps of 5.1 times the distance tolerance: with a tolerance of 0.001
        // they run 0.0051, 0.0102, ... up to 0.051, and the first circle that meets the face once
        // supplies the point.
        for (int i = 1; i <= 10; ++i)
            if (circle_meets_face_once(face, centre, frame, i * 5.1 * tol, tol, point)) return 0;
    }
    // No circle met the face once: the face point nearest the middle of two edge points.
    std::vector<tag_t> edges;
    if (int rc = face_edges(face, edges)) return rc;
    if (edges.empty()) return -1;
    double a[3], b[3], tmp[3];
    int n_vertices = 0;
    if (int rc = QX_MODL_ask_edge_verts(edges[0], a, tmp, &n_vertices)) return rc;
    // The second point is the second edge's first vertex. For a face with a single edge it is that
    // edge's middle at parameter 0.5, so the two points differ.
    if (edges.size() == 1) {
        double t[3], nn[3], r = 0;
        if (int rc = QX_MODL_ask_curve_props(edges[0], 0.5, b, t, nn, &r)) return rc;
    } else if (int rc = QX_MODL_ask_edge_verts(edges[1], b, tmp, &n_vertices)) {
        return rc;
    }
    double middle[3] = {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2}, uv[2];
    // The middle may lie off the face; QX_MODL_ask_face_parm gives the face point for it, and its
    // status is the function's result.
    return QX_MODL_ask_face_parm(face, middle, uv, point);
}

// The result is the part of the vector from `point` to the face's anchor point that lies across
// the axis. It points from the point toward the axis and its length is the distance to it; it is
// not made unit. With the axis along z through the origin and point (3, 0, 5): v = (-3, 0, -5),
// along = -5, and the vector is (-3, 0, 0).
int hole_report_ask_pt_normal_of_cylindar(tag_t face, const double point[3], double vector[3]) {
    FaceData data;
    if (int rc = face_data(face, data)) return rc;
    double axis[3] = {data.dir[0], data.dir[1], data.dir[2]};
    unit(axis);
    double v[3] = {data.point[0] - point[0], data.point[1] - point[1], data.point[2] - point[2]};
    double along = dot3(v, axis);
    for (int i = 0; i < 3; ++i)
        vector[i] = v[i] - along * axis[i];
    return 0;
}

int hole_report_ask_dist_from_point_to_object(const double point[3], tag_t object, double* distance) {
    // With no first object, the host measures from the given point to `object`.
    return QX_MODL_ask_minimum_dist(0, object, point, nullptr, distance, nullptr, nullptr);
}

// Steps from the keep point one distance tolerance toward the axis (the direction from
// hole_report_ask_pt_normal_of_cylindar) and measures from there to the face's body. The flag is 1
// only when that distance is at least kSizeTol, so the axis side of the face reads as empty space.
// A failed keep point, direction or body query returns its code with the flag 0.
int hole_report_check_is_hollow(tag_t face, int* flag) {
    *flag = 0;
    double keep[3];
    if (int rc = hole_report_ask_keep_point(face, keep)) return rc;
    double tol = 0, direction[3];
    if (int rc = QX_MODL_ask_distance_tolerance(&tol)) return rc;
    if (int rc = hole_report_ask_pt_normal_of_cylindar(face, keep, direction)) return rc;
    unit(direction);
    double stepped[3] = {keep[0] + tol * direction[0], keep[1] + tol * direction[1],
                         keep[2] + tol * direction[2]};
    tag_t body = 0;
    if (int rc = QX_MODL_ask_face_body(face, &body)) return rc;
    double distance = 0;
    if (int rc = hole_report_ask_dist_from_point_to_object(stepped, body, &distance)) return rc;
    *flag = distance >= kSizeTol ? 1 : 0;
    return 0;
}

// The direction is the third row of the view's matrix; view 0 gives -1 without a host call.
int hole_report_ask_view_dir(tag_t view, double direction[3]) {
    if (view == 0) return -1;
    double matrix[9];
    if (int rc = QX_VIEW_ask_matrix(view, matrix)) return rc;
    std::copy(matrix + 6, matrix + 9, direction);
    return 0;
}

int hole_report_ask_face_dir(tag_t face, double direction[3]) {
    FaceData data;
    if (int rc = face_data(face, data)) return rc;
    // The face's direction as face_data gives it, not made unit.
    std::copy(data.dir, data.dir + 3, direction);
    return 0;
}

// Writes nothing and returns 0 when the object is not of body type or is neither a face nor an
// edge, so callers must preset centre and radius. Cylindrical, spherical and parametric faces give
// their radius, toroidal faces their second radius, each with the face's anchor point as centre;
// other faces give -1. An edge must be circular (else -1) and gives its arc centre and radius.
int hole_report_ask_center_and_radius(tag_t object, double centre[3], double* radius) {
    int type = 0, subtype = 0;
    if (int rc = QX_OBJ_ask_type_and_subtype(object, &type, &subtype)) return rc;
    if (type != QX_MODL_BODY_TYPE) return 0;
    if (subtype == kFaceSubtype) {
        FaceData data;
        if (int rc = face_data(object, data)) return rc;
        switch (data.type) {
        case QX_MODL_CYLINDRICAL_FACE:
        case QX_MODL_SPHERICAL_FACE:
        case QX_MODL_PARAMETRIC_FACE:
            *radius = data.radius;
            break;
        case QX_MODL_TOROIDAL_FACE:
            *radius = data.radius2;
            break;
        default:
            return -1;
        }
        std::copy(data.point, data.point + 3, centre);
        return 0;
    }
    if (subtype == kEdgeSubtype) {
        int edge_type = 0;
        if (int rc = edge_curve_type(object, edge_type)) return rc;
        if (edge_type != QX_MODL_CIRCULAR_EDGE) return -1;
        double axis[3];
        return QX_MODL_ask_arc_data(object, centre, axis, radius);
    }
    return 0;
}

int kq_hr_ask_face_radius(tag_t face, double* radius) {
    FaceData data;
    if (int rc = face_data(face, data)) return rc;
    *radius = data.type == QX_MODL_TOROIDAL_FACE ? data.radius2 : data.radius;
    return 0;
}

// Only a conical face whose every edge is circular is measured; any other face gives 1 with the
// radius unchanged. The largest arc radius is returned, 0 for a cone without edges.
int kq_hr_ask_cone_max_edge_radius(tag_t face, double* radius) {
    int type = 0;
    if (face_type(face, type) != 0 || type != QX_MODL_CONICAL_FACE) return 1;
    std::vector<tag_t> edges;
    if (int rc = face_edges(face, edges)) return rc;
    double largest = 0;
    for (tag_t edge : edges) {
        int edge_type = 0;
        if (edge_curve_type(edge, edge_type) != 0 || edge_type != QX_MODL_CIRCULAR_EDGE) return 1;
        double centre[3], axis[3], r = 0;
        if (int rc = QX_MODL_ask_arc_data(edge, centre, axis, &r)) return rc;
        largest = std::max(largest, r);
    }
    *radius = largest;
    return 0;
}

// A face counts as a ring when it has exactly two edges, both circular, whose arc centres lie
// within kPointTol2, compared against the squared distance. The radii are not compared, so two
// concentric circles of any sizes pass.
bool KQ_HR_is_ringlike_face(tag_t face) {
    std::vector<tag_t> edges;
    if (face_edges(face, edges) != 0 || edges.size() != 2) return false;
    double centres[2][3];
    for (int i = 0; i < 2; ++i) {
        int type = 0;
        if (edge_curve_type(edges[i], type) != 0 || type != QX_MODL_CIRCULAR_EDGE) return false;
        double axis[3], r = 0;
        if (QX_MODL_ask_arc_data(edges[i], centres[i], axis, &r) != 0) return false;
    }
    double d[3] = {centres[0][0] - centres[1][0], centres[0][1] - centres[1][1],
                   centres[0][2] - centres[1][2]};
    return dot3(d, d) <= kPointTol2;
}

} // extern "C"

namespace {

// Where a counterbore opens whose inner hole has the wall `wall`, entered from `start`: the edge,
// the counterbore's wall and the face it opens on; all 0 when `wall` is no counterbore's inner hole.
struct CounterboreMouth {
    tag_t edge = 0;
    tag_t wall = 0;
    tag_t face = 0;
};

// The step is found through the first single-edge loop of the wall, other than a type-2 loop,
// whose far face is not `start`. That step must be a plane with exactly two single-edge loops. The
// counterbore is the face across its other loop and must be a hollow cylinder wider than the
// hollow wall. The mouth is the first single-edge loop of the counterbore whose far face is a
// plane other than the step and whose edge passes hole_report_check_is_circle.
CounterboreMouth counterbore_mouth(tag_t wall, tag_t start) {
    std::vector<Loop> loops;
    if (face_loops(wall, loops) != 0) return {};
    // The step below the counterbore: across the wall's other single-edge loop, a planar ring.
    tag_t step = 0;
    for (const Loop& loop : loops) {
        if (loop.type == 2 || loop.edges.size() != 1) continue;
        tag_t across = face_across(loop.edges[0], wall);
        if (across != 0 && across != start) {
            step = across;
            break;
        }
    }
    int type = 0;
    std::vector<Loop> step_loops;
    if (step == 0 || face_type(step, type) != 0 || type != QX_MODL_PLANAR_FACE ||
        face_loops(step, step_loops) != 0 || step_loops.size() != 2 || step_loops[0].edges.size() != 1 ||
        step_loops[1].edges.size() != 1)
        return {};
    tag_t counterbore = face_across(step_loops[0].edges[0], step);
    // The step's first loop may be the one it shares with the wall; then the other loop leads to
    // the counterbore.
    if (counterbore == wall) counterbore = face_across(step_loops[1].edges[0], step);
    int hollow = 0, wall_hollow = 0;
    double radius = 0, wall_radius = 0;
    if (counterbore == 0 || counterbore == wall || face_type(counterbore, type) != 0 ||
        type != QX_MODL_CYLINDRICAL_FACE || hole_report_check_is_hollow(counterbore, &hollow) != 0 ||
        !hollow || hole_report_check_is_hollow(wall, &wall_hollow) != 0 || !wall_hollow ||
        kq_hr_ask_face_radius(counterbore, &radius) != 0 || kq_hr_ask_face_radius(wall, &wall_radius) != 0 ||
        radius <= wall_radius)
        return {};
    // Its mouth: the counterbore's other circular edge, on a plane of the plate.
    std::vector<Loop> bore_loops;
    if (face_loops(counterbore, bore_loops) != 0) return {};
    for (const Loop& loop : bore_loops) {
        if (loop.edges.size() != 1) continue;
        const tag_t edge = loop.edges[0];
        const tag_t face = face_across(edge, counterbore);
        int circle = 0;
        if (face == 0 || face == step || face_type(face, type) != 0 || type != QX_MODL_PLANAR_FACE ||
            hole_report_check_is_circle(edge, &circle) != 0 || !circle)
            continue;
        return {edge, counterbore, face};
    }
    return {};
}

} // namespace

namespace ortz::hr {

// When hole_report_is_valid_face accepts the wall from `face`, the hole is reported from `edge` as
// given. Otherwise the counterbore's mouth edge is used and `wall` is moved to the counterbore's
// wall. That does not happen when no mouth is found, or when the counterbore's wall (the face
// across the mouth edge from the plate face) already carries HOLE_REPORT_IS_USED; then 0 is
// returned and `wall` stays.
tag_t hole_start_edge(tag_t edge, tag_t face, tag_t& wall) {
    if (hole_report_is_valid_face(wall, face)) return edge;
    const CounterboreMouth mouth = counterbore_mouth(wall, face);
    tag_t across = 0;
    int used = 0;
    if (mouth.edge == 0 || hole_report_check_is_face_used(mouth.face, mouth.edge, &across, &used) != 0 ||
        used)
        return 0;
    wall = mouth.wall;
    return mouth.edge;
}

} // namespace ortz::hr

extern "C" {

// True means the wall is where its hole opens as seen from `start`; false marks a wall lying below
// a countersink or inside a counterbore. Any reading the code cannot complete ends in true,
// including a wall with at most one loop or with no qualifying neighbour.
bool hole_report_is_valid_face(tag_t wall, tag_t start) {
    std::vector<Loop> loops;
    if (face_loops(wall, loops) != 0 || loops.size() <= 1) return true;

    // The neighbour across a single-edge loop of the wall that is neither the wall nor the start.
    tag_t neighbour = 0;
    for (const Loop& loop : loops) {
        if (loop.type == 2 || loop.edges.size() != 1) continue;
        tag_t across = face_across(loop.edges[0], wall);
        if (across != 0 && across != start) {
            neighbour = across;
            break;
        }
    }
    if (neighbour == 0) return true;

    double wall_radius = 0;
    // A radius or type that cannot be read stays 0.
    kq_hr_ask_face_radius(wall, &wall_radius);
    int n_type = 0;
    face_type(neighbour, n_type);
    if (n_type == QX_MODL_CONICAL_FACE) {
        std::vector<tag_t> edges;
        double cone_radius = 0;
        // A conical neighbour that does not have exactly one edge, and whose widest circle exceeds
        // the wall's radius by more than kSizeTol, opens above the wall.
        if (face_edges(neighbour, edges) == 0 && edges.size() != 1 &&
            kq_hr_ask_cone_max_edge_radius(neighbour, &cone_radius) == 0 &&
            cone_radius - wall_radius > kSizeTol) {
            return false; // the hole below a countersink
        }
    }

    std::vector<Loop> n_loops;
    if (loop_count(neighbour) != 2 || face_loops(neighbour, n_loops) != 0 || n_loops.size() != 2) return true;
    auto two_faced = [](tag_t edge) {
        std::vector<tag_t> faces;
        return edge_faces(edge, faces) == 0 && faces.size() == 2;
    };
    // In the simple case the neighbour is a ring of two single-edge loops, each edge between
    // exactly two faces. The face beyond it is then tested as a wider hollow cylinder round the
    // hollow wall, as at a counterbore's step.
    bool simple = n_loops[0].edges.size() == 1 && n_loops[1].edges.size() == 1 &&
                  two_faced(n_loops[0].edges[0]) && two_faced(n_loops[1].edges[0]);
    if (simple) {
        tag_t far = face_across(n_loops[0].edges[0], neighbour);
        if (far == wall) far = face_across(n_loops[1].edges[0], neighbour);
        if (far == 0 || far == wall) return true;
        int f_type = 0, f_hollow = 0, w_hollow = 0;
        double f_radius = 0;
        if (face_type(far, f_type) == 0 && f_type == QX_MODL_CYLINDRICAL_FACE &&
            hole_report_check_is_hollow(far, &f_hollow) == 0 && f_hollow &&
            hole_report_check_is_hollow(wall, &w_hollow) == 0 && w_hollow &&
            kq_hr_ask_face_radius(far, &f_radius) == 0 && wall_radius < f_radius) {
            return false; // the inner hole of a counterbore
        }
        return true;
    }

    // Otherwise the neighbour's type-2 loop (loops[1] when neither loop is of type 2) leads to the
    // inner cylinder, and the edges of its other loop lead to the faces around it.
    const Loop& hole_loop = n_loops[0].type == 2 ? n_loops[0] : n_loops[1];
    const Loop& other_loop = n_loops[0].type == 2 ? n_loops[1] : n_loops[0];
    if (hole_loop.edges.size() != 1) return true;
    tag_t inner = face_across(hole_loop.edges[0], neighbour);
    int e_type = 0;
    FaceData inner_data;
    if (inner == 0 || face_type(inner, e_type) != 0 || e_type != QX_MODL_CYLINDRICAL_FACE ||
        face_data(inner, inner_data) != 0) {
        return true;
    }
    for (tag_t edge : other_loop.edges) {
        tag_t across = face_across(edge, neighbour);
        int a_type = 0, hollow = 0;
        FaceData data;
        if (across == 0 || face_type(across, a_type) != 0 || a_type != QX_MODL_CYLINDRICAL_FACE) continue;
        if (hole_report_check_is_hollow(across, &hollow) != 0 || !hollow || face_data(across, data) != 0)
            continue;
        // The wall is refused only when it is that inner cylinder and some hollow cylinder round
        // the neighbour runs parallel to it.
        if (parallel(data.dir, inner_data.dir, kSizeTol) && inner == wall) return false;
    }
    return true;
}

} // extern "C"
