// The host's body, face, edge and curve queries.
#include "geom/api_util.h"
#include "geom/kernel.h"
#include "geom/kernel_guard.h"
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>

#include "model/faults.h"
#include "model/parts.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <BRepLProp_CLProps.hxx>
#include <BRepTools.hxx>
#include <BRepTopAdaptor_FClass2d.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <Extrema_ExtPC.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_Surface.hxx>
#include <TopExp.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Vertex.hxx>

#include <algorithm>
#include <cmath>

using namespace qx;
using namespace qx::geom;

namespace {

// Objects of a component seen through a part occurrence: the prototype's record, its shape placed
// by the occurrence and the objects it refers to (body, faces, edges) taken through the same
// occurrence. The records live until the next query of the same kind.
std::vector<Tag> seen_through(Tag occurrence, const std::vector<Tag>& prototypes) {
    // Maps each prototype tag to its tag through the occurrence, keeping order and count.
    std::vector<Tag> out;
    out.reserve(prototypes.size());
    for (Tag t : prototypes)
        out.push_back(geom_occurrence_of_object(occurrence, t));
    return out;
}

// Declared ahead because face_occurrence and face_of call each other.
int face_of(tag_t tag, FaceRec*& out);

// Copies the prototype's record into one static record and replaces its tag. The body is taken
// through the occurrence, the face is moved by the occurrence's absolute placement, and each
// loop's edges are mapped while the loop types are kept.
int face_occurrence(Tag tag, Tag prototype, Tag occurrence, FaceRec*& out) {
    FaceRec* proto = nullptr;
    if (int rc = face_of(prototype, proto)) return rc;
    static FaceRec seen;
    seen = *proto;
    seen.tag = tag;
    seen.body = geom_occurrence_of_object(occurrence, proto->body);
    // TopoDS::Face casts the moved shape back, since moving a face leaves its shape type
    // unchanged.
    seen.face = TopoDS::Face(moved(proto->face, geom_occurrence_to_absolute(occurrence)));
    for (auto& loop : seen.loops)
        loop.second = seen_through(occurrence, loop.second);
    out = &seen;
    return 0;
}

// A face of the built model: looks the tag up after building its part. Codes as the loop query
// documents them.
int face_of(tag_t tag, FaceRec*& out) {
    out = nullptr;
    Tag prototype = kNullTag, occurrence = kNullTag;
    if (geom_object_occurrence(tag, &prototype, &occurrence))
        return face_occurrence(tag, prototype, occurrence, out);
    // One look-up of the header and of the record (a build adds records and changes statuses but
    // never removes either, so both stay valid across it).
    const ObjectHeader* header = alive_object(tag);
    auto& faces = store().faces;
    auto it = faces.find(tag);
    // A tag that is neither alive nor a known face is rejected before any build. Otherwise the
    // part is built, with kNullTag passed when there is no header yet.
    if (header == nullptr && it == faces.end()) return QX_MODL_ERR_NO_OBJECT;
    ensure_built(header == nullptr ? kNullTag : header->part);
    // A header that was missing before the build is looked up again. One that existed but is no
    // longer alive fails.
    if (header == nullptr) {
        header = alive_object(tag);
    } else if (header->status != kStatusAlive) {
        header = nullptr;
    }
    if (header == nullptr) return QX_MODL_ERR_NO_OBJECT;
    // The record is searched again only if it was missing before the build. An alive tag with no
    // face record is not a face, and a record marked not present or holding no shape has no
    // geometry.
    if (it == faces.end()) it = faces.find(tag);
    if (it == faces.end()) return QX_MODL_ERR_NOT_A_FACE;
    if (!it->second.present || it->second.face.IsNull()) return QX_MODL_ERR_NO_GEOMETRY;
    out = &it->second;
    return 0;
}

int edge_of(tag_t tag, EdgeRec*& out) {
    out = nullptr;
    Tag prototype = kNullTag, occurrence = kNullTag;
    // Seen through a component: the prototype's record is copied into one static record. Its tag,
    // body, placed edge and adjacent faces are then taken through the occurrence.
    if (geom_object_occurrence(tag, &prototype, &occurrence)) {
        EdgeRec* proto = nullptr;
        if (int rc = edge_of(prototype, proto)) return rc;
        static EdgeRec seen;
        seen = *proto;
        seen.tag = tag;
        seen.body = geom_occurrence_of_object(occurrence, proto->body);
        seen.edge = TopoDS::Edge(moved(proto->edge, geom_occurrence_to_absolute(occurrence)));
        seen.faces = seen_through(occurrence, proto->faces);
        out = &seen;
        return 0;
    }
    // Unlike face_of, the header must exist before the build. After it, a dead object, a missing
    // record or a record marked not present all give NOT_AN_EDGE. A present record may still hold
    // a null edge, which QX_MODL_ask_edge_type tests.
    const ObjectHeader* header = alive_object(tag);
    if (header == nullptr) return QX_MODL_ERR_NO_OBJECT;
    ensure_built(header->part);
    // The header and the record stay valid across a build (see face_of).
    auto it = store().edges.find(tag);
    if (header->status != kStatusAlive || it == store().edges.end() || !it->second.present)
        return QX_MODL_ERR_NOT_AN_EDGE;
    out = &it->second;
    return 0;
}

int body_of(tag_t tag, Body*& out) {
    out = nullptr;
    Tag prototype = kNullTag, occurrence = kNullTag;
    // Same pattern for bodies: one static copy of the prototype's body, with its shape placed by
    // the occurrence and its face and edge lists mapped through it.
    if (geom_object_occurrence(tag, &prototype, &occurrence)) {
        Body* proto = nullptr;
        if (int rc = body_of(prototype, proto)) return rc;
        static Body seen;
        seen = *proto;
        seen.tag = tag;
        seen.shape = moved(proto->shape, geom_occurrence_to_absolute(occurrence));
        seen.faces = seen_through(occurrence, proto->faces);
        seen.edges = seen_through(occurrence, proto->edges);
        out = &seen;
        return 0;
    }
    if (alive_object(tag) == nullptr) return QX_MODL_ERR_NO_OBJECT;
    ensure_built(owning_part(tag));
    // After the build, a live tag that find_any_body does not resolve is reported as not a body.
    out = find_any_body(tag);
    return out == nullptr ? QX_MODL_ERR_NOT_A_BODY : 0;
}

// An edge, line or arc as a curve of the kernel.
int curve_of(tag_t tag, BRepAdaptor_Curve& out) {
    TopoDS_Shape shape = shape_of(tag); // empty for a dead object
    // NO_OBJECT only when there is no shape and the object is dead. A live object without a shape,
    // or one whose shape is not an edge, is not a curve.
    if (shape.IsNull() && alive_object(tag) == nullptr) return QX_MODL_ERR_NO_OBJECT;
    if (shape.IsNull() || shape.ShapeType() != TopAbs_EDGE) return QX_MODL_ERR_NOT_A_CURVE;
    out.Initialize(TopoDS::Edge(shape));
    return 0;
}

// The colour an object was given itself: through the calls here, or a non-zero colour through the
// host's object display calls (a colour 0 there reads as none, the display store's default).
bool own_colour(Tag object, int& colour) {
    GeomDisplay d;
    // No display entry means no own colour. Colour 0 counts as own only if one of the set calls
    // here recorded the object in coloured; otherwise callers fall back to the body's colour.
    if (!geom_display_of(object, d)) return false;
    if (d.colour == 0 && store().coloured.count(object) == 0) return false;
    colour = d.colour;
    return true;
}

int face_type_of(GeomAbs_SurfaceType type) {
    // Only the seven analytic kinds have their own code. Every other surface type, such as
    // B-spline, Bezier or offset, reads as parametric.
    switch (type) {
    case GeomAbs_Plane:
        return QX_MODL_PLANAR_FACE;
    case GeomAbs_Cylinder:
        return QX_MODL_CYLINDRICAL_FACE;
    case GeomAbs_Cone:
        return QX_MODL_CONICAL_FACE;
    case GeomAbs_Sphere:
        return QX_MODL_SPHERICAL_FACE;
    case GeomAbs_Torus:
        return QX_MODL_TOROIDAL_FACE;
    case GeomAbs_SurfaceOfRevolution:
        return QX_MODL_REVOLVED_FACE;
    case GeomAbs_SurfaceOfExtrusion:
        return QX_MODL_EXTRUDED_FACE;
    default:
        return QX_MODL_PARAMETRIC_FACE;
    }
}

// The host's code of the record's surface type, computed once per face.
int face_type_of(FaceRec& f) {
    // typed holds the face the cached type was computed for. A replaced face fails IsEqual, which
    // compares shape, location and orientation, and is typed again. The adaptor is not restricted
    // to the face, since the type does not depend on the face's bounds.
    if (f.typed.IsNull() || !f.typed.IsEqual(f.face)) {
        f.surface_type = face_type_of(BRepAdaptor_Surface(f.face, Standard_False).GetType());
        f.typed = f.face;
    }
    return f.surface_type;
}

int edge_type_of(const BRepAdaptor_Curve& c) {
    // Lines and the four conics have their own codes. B-spline, Bezier, offset and other curves
    // all read as spline.
    switch (c.GetType()) {
    case GeomAbs_Line:
        return QX_MODL_LINEAR_EDGE;
    case GeomAbs_Circle:
        return QX_MODL_CIRCULAR_EDGE;
    case GeomAbs_Ellipse:
        return QX_MODL_ELLIPTICAL_EDGE;
    case GeomAbs_Parabola:
        return QX_MODL_PARABOLIC_EDGE;
    case GeomAbs_Hyperbola:
        return QX_MODL_HYPERBOLIC_EDGE;
    default:
        return QX_MODL_SPLINE_EDGE;
    }
}

// The host's code of the record's curve type, computed once per edge.
int edge_type_of(EdgeRec& e) {
    // Cached against the edge it was computed for, as face_type_of does for faces.
    if (e.typed.IsNull() || !e.typed.IsEqual(e.edge)) {
        e.curve_type = edge_type_of(BRepAdaptor_Curve(e.edge));
        e.typed = e.edge;
    }
    return e.curve_type;
}

void face_box(const TopoDS_Shape& shape, double box[6]) {
    Bnd_Box b;
    // Computes an optimal box from the geometry, without triangulation or enlargement by
    // tolerances. An empty shape gives a void box, reported as six zeros. The order is xmin, ymin,
    // zmin, xmax, ymax, zmax.
    BRepBndLib::AddOptimal(shape, b, false, false);
    if (b.IsVoid()) {
        std::fill(box, box + 6, 0.0);
        return;
    }
    b.Get(box[0], box[1], box[2], box[3], box[4], box[5]);
}

} // namespace

namespace qx::geom {

const double* face_uv_bounds(FaceRec& face) {
    // Cached per face in the order umin, umax, vmin, vmax. The pointer returned points into the
    // record, so for a face seen through a component it lasts only until the next such query.
    if (face.ranged.IsNull() || !face.ranged.IsEqual(face.face)) {
        BRepTools::UVBounds(face.face, face.uv_bounds[0], face.uv_bounds[1], face.uv_bounds[2],
                            face.uv_bounds[3]);
        face.ranged = face.face;
    }
    return face.uv_bounds;
}

const BRepTopAdaptor_FClass2d& face_boundary(FaceRec& face, double tolerance) {
    // The classifier is rebuilt when it is absent, when the face has changed, or when the
    // tolerance differs from the cached one by an exact comparison.
    if (!face.boundary || face.bounded.IsNull() || !face.bounded.IsEqual(face.face) ||
        face.boundary_tolerance != tolerance) {
        face.boundary = std::make_shared<const BRepTopAdaptor_FClass2d>(face.face, tolerance);
        face.bounded = face.face;
        face.boundary_tolerance = tolerance;
    }
    return *face.boundary;
}

} // namespace qx::geom

extern "C" {

int QX_MODL_ask_bodies_of_part(tag_t part, int* n, tag_t** bodies) try {
    QX_CHECK_FAIL("QX_MODL_ask_bodies_of_part");
    // An unknown part still sets an empty list before returning its code.
    if (find_part(part) == nullptr) {
        out_tags({}, n, bodies);
        return QX_MODL_ERR_NO_OBJECT;
    }
    ensure_built(part);
    std::vector<Tag> list;
    // Lists bodies of this part that are not consumed, have a shape and are alive, in the store's
    // iteration order.
    for (auto& [tag, body] : store().bodies)
        if (body.part == part && !body.consumed && !body.shape.IsNull() && alive_object(tag) != nullptr)
            list.push_back(tag);
    return out_tags(list, n, bodies);
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_ask_body_type(tag_t body, int* type) try {
    QX_CHECK_FAIL("QX_MODL_ask_body_type");
    Body* b = nullptr;
    // Looks the body up before checking the output pointer, so a bad tag reports its own code even
    // when type is null. A wire flag is tested before a sheet flag.
    if (int rc = body_of(body, b)) return rc;
    if (type == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    *type = b->wire ? QX_MODL_WIRE_BODY : b->sheet ? QX_MODL_SHEET_BODY : QX_MODL_SOLID_BODY;
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_ask_body_volume(tag_t body, double* volume) try {
    QX_CHECK_FAIL("QX_MODL_ask_body_volume");
    Body* b = nullptr;
    if (int rc = body_of(body, b)) return rc;
    if (volume == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    // Only solids have a volume. The volume is cached against the shape it was measured for and
    // recomputed when the shape changes. With default density, the mass of the volume properties
    // is the volume.
    if (b->sheet || b->wire) return QX_MODL_ERR_NOT_A_BODY;
    if (b->shape.IsNull()) return QX_MODL_ERR_NO_GEOMETRY;
    if (b->measured.IsNull() || !b->measured.IsEqual(b->shape)) {
        GProp_GProps props;
        BRepGProp::VolumeProperties(b->shape, props);
        b->volume = props.Mass();
        b->measured = b->shape;
    }
    *volume = b->volume;
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_ask_body_feature(tag_t body, tag_t* feature) try {
    QX_CHECK_FAIL("QX_MODL_ask_body_feature");
    Body* b = nullptr;
    if (int rc = body_of(body, b)) return rc;
    if (feature == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    *feature = b->feature;
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_ask_body_faces(tag_t body, int* n, tag_t** faces) try {
    QX_CHECK_FAIL("QX_MODL_ask_body_faces");
    Body* b = nullptr;
    // On failure the outputs are set to an empty list before the code is returned, as in the other
    // list queries.
    if (int rc = body_of(body, b)) {
        out_tags({}, n, faces);
        return rc;
    }
    return out_tags(b->faces, n, faces);
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_ask_body_edges(tag_t body, int* n, tag_t** edges) try {
    QX_CHECK_FAIL("QX_MODL_ask_body_edges");
    Body* b = nullptr;
    if (int rc = body_of(body, b)) {
        out_tags({}, n, edges);
        return rc;
    }
    return out_tags(b->edges, n, edges);
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_ask_face_edges(tag_t face, int* n, tag_t** edges) try {
    QX_CHECK_FAIL("QX_MODL_ask_face_edges");
    FaceRec* f = nullptr;
    if (int rc = face_of(face, f)) {
        out_tags({}, n, edges);
        return rc;
    }
    std::vector<Tag> list;
    // Concatenates the edges of all loops in loop order, with no removal of duplicates, so an edge
    // in two loops is listed twice.
    for (auto& [type, loop] : f->loops)
        list.insert(list.end(), loop.begin(), loop.end());
    return out_tags(list, n, edges);
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_ask_edge_faces(tag_t edge, int* n, tag_t** faces) try {
    QX_CHECK_FAIL("QX_MODL_ask_edge_faces");
    EdgeRec* e = nullptr;
    if (int rc = edge_of(edge, e)) {
        out_tags({}, n, faces);
        return rc;
    }
    // The adjacent faces as stored; for an edge seen through a component they were mapped through
    // the occurrence by edge_of.
    return out_tags(e->faces, n, faces);
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_ask_face_body(tag_t face, tag_t* body) try {
    QX_CHECK_FAIL("QX_MODL_ask_face_body");
    FaceRec* f = nullptr;
    if (int rc = face_of(face, f)) return rc;
    if (body == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    *body = f->body;
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_ask_edge_body(tag_t edge, tag_t* body) try {
    QX_CHECK_FAIL("QX_MODL_ask_edge_body");
    EdgeRec* e = nullptr;
    if (int rc = edge_of(edge, e)) return rc;
    if (body == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    *body = e->body;
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_ask_owning_part(tag_t object, tag_t* part) try {
    QX_CHECK_FAIL("QX_MODL_ask_owning_part");
    if (part == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    *part = kNullTag;
    if (alive_object(object) == nullptr) return QX_MODL_ERR_NO_OBJECT;
    *part = owning_part(object);
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_ask_face_loops(tag_t face, int* n_loops, QX_MODL_loop_t** loops) try {
    QX_CHECK_FAIL("QX_MODL_ask_face_loops");
    if (n_loops == nullptr || loops == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    *n_loops = 0;
    *loops = nullptr;
    FaceRec* f = nullptr;
    if (int rc = face_of(face, f)) return rc;
    // A face without loops succeeds with 0 loops and a null array, and nothing is allocated.
    if (f->loops.empty()) return 0;
    int error = 0;
    auto* out = static_cast<QX_MODL_loop_t*>(
        QX_allocate_memory(static_cast<unsigned>(f->loops.size() * sizeof(QX_MODL_loop_t)), &error));
    if (out == nullptr) return QX_MODL_ERR_NO_MEMORY;
    for (size_t i = 0; i < f->loops.size(); ++i) {
        out[i].type = f->loops[i].first;
        int n = 0;
        // Each loop gets its own edge array from out_tags. If one allocation fails, the arrays of
        // loops 0 to i-1 and the loop array are freed.
        if (out_tags(f->loops[i].second, &n, &out[i].edges) != 0) {
            QX_MODL_free_face_loops(static_cast<int>(i), out);
            return QX_MODL_ERR_NO_MEMORY;
        }
        out[i].n_edges = n;
    }
    *n_loops = static_cast<int>(f->loops.size());
    *loops = out;
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

void QX_MODL_free_face_loops(int n_loops, QX_MODL_loop_t* loops) {
    if (loops == nullptr) return;
    // Frees the edge arrays of the first n_loops entries and then the array itself.
    for (int i = 0; i < n_loops; ++i)
        QX_free(loops[i].edges);
    QX_free(loops);
}

int QX_MODL_ask_face_type(tag_t face, int* type) try {
    QX_CHECK_FAIL("QX_MODL_ask_face_type");
    FaceRec* f = nullptr;
    if (int rc = face_of(face, f)) return rc;
    if (type == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    *type = face_type_of(*f);
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_ask_face_data(tag_t face, int* type, double point[3], double direction[3], double box[6],
                          double* radius, double* radius2, int* normal_sense) try {
    QX_CHECK_FAIL("QX_MODL_ask_face_data");
    FaceRec* f = nullptr;
    if (int rc = face_of(face, f)) return rc;
    // The surface alone (its parameter range is not needed), and the box computed once per face.
    BRepAdaptor_Surface s(f->face, Standard_False);
    if (f->boxed.IsNull() || !f->boxed.IsEqual(f->face)) {
        face_box(f->face, f->box);
        f->boxed = f->face;
    }
    const double* b = f->box;
    // Every case starts from the centre of the face's box. Types not handled below keep that
    // point, direction (0,0,1) and radii 0.
    gp_Pnt centre((b[0] + b[3]) / 2, (b[1] + b[4]) / 2, (b[2] + b[5]) / 2);
    gp_Pnt p = centre;
    gp_Dir d(0, 0, 1);
    double r = 0, r2 = 0;
    switch (s.GetType()) {
    // The normal is flipped for a reversed face, and the point is the box centre projected onto
    // the plane. For example, with the plane z = 5, normal (0,0,1) and centre (1,2,8), h = 3 and
    // the point is (1,2,5).
    case GeomAbs_Plane: {
        gp_Pln pln = s.Plane();
        d = pln.Axis().Direction();
        if (f->face.Orientation() == TopAbs_REVERSED) d.Reverse();
        double h = gp_Vec(pln.Location(), centre).Dot(gp_Vec(d));
        p = centre.Translated(gp_Vec(d) * (-h));
        break;
    }
    // The point is the axis point nearest the box centre; the direction is the axis, unflipped.
    case GeomAbs_Cylinder: {
        gp_Cylinder c = s.Cylinder();
        d = c.Axis().Direction();
        gp_Pnt o = c.Location();
        p = o.Translated(gp_Vec(d) * gp_Vec(o, centre).Dot(gp_Vec(d)));
        r = c.Radius();
        break;
    }
    // The radius is the cone's radius at the axial offset t of the box centre, and radius2 is the
    // semi-angle in radians. For example, a reference radius of 10, a 45° semi-angle and t = 2
    // give r = 12.
    case GeomAbs_Cone: {
        gp_Cone c = s.Cone();
        d = c.Axis().Direction();
        gp_Pnt o = c.Location();
        double t = gp_Vec(o, centre).Dot(gp_Vec(d));
        p = o.Translated(gp_Vec(d) * t);
        r = c.RefRadius() + t * std::tan(c.SemiAngle());
        r2 = c.SemiAngle();
        break;
    }
    case GeomAbs_Sphere: {
        gp_Sphere sp = s.Sphere();
        p = sp.Location();
        d = sp.Position().Direction();
        r = sp.Radius();
        break;
    }
    case GeomAbs_Torus: {
        gp_Torus t = s.Torus();
        p = t.Location();
        d = t.Axis().Direction();
        r = t.MajorRadius();
        r2 = t.MinorRadius();
        break;
    }
    default:
        break;
    }
    // The type comes from the adaptor here, not from the cached surface_type.
    if (type != nullptr) *type = face_type_of(s.GetType());
    if (point != nullptr) from_pnt(p, point);
    if (direction != nullptr) from_xyz(d.XYZ(), direction);
    if (box != nullptr) std::copy(b, b + 6, box);
    if (radius != nullptr) *radius = r;
    if (radius2 != nullptr) *radius2 = r2;
    // -1 for a reversed face, else 1; only the plane case flips the direction itself.
    if (normal_sense != nullptr) *normal_sense = f->face.Orientation() == TopAbs_REVERSED ? -1 : 1;
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_ask_face_props(tag_t face, const double uv[2], double point[3], double normal[3]) try {
    QX_CHECK_FAIL("QX_MODL_ask_face_props");
    FaceRec* f = nullptr;
    if (int rc = face_of(face, f)) return rc;
    if (uv == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    // D1 gives the point and both first derivatives at uv, whose cross product is the normal. A
    // near-zero product, as at a degenerate point, is left unnormalised. A reversed face flips the
    // normal. uv is not checked against the face's bounds.
    BRepAdaptor_Surface s(f->face);
    gp_Pnt p;
    gp_Vec du, dv;
    s.D1(uv[0], uv[1], p, du, dv);
    gp_Vec n = du.Crossed(dv);
    if (n.Magnitude() > 1e-12) n.Normalize();
    if (f->face.Orientation() == TopAbs_REVERSED) n.Reverse();
    if (point != nullptr) from_pnt(p, point);
    if (normal != nullptr) from_xyz(n.XYZ(), normal);
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_ask_face_parm(tag_t face, const double point[3], double uv[2], double face_point[3]) try {
    QX_CHECK_FAIL("QX_MODL_ask_face_parm");
    FaceRec* f = nullptr;
    if (int rc = face_of(face, f)) return rc;
    if (point == nullptr || uv == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    // Projects onto the underlying surface, not the trimmed face, so the nearest point may lie
    // outside the face's boundary. No solution gives NO_GEOMETRY.
    GeomAPI_ProjectPointOnSurf proj(to_pnt(point), BRep_Tool::Surface(f->face));
    if (proj.NbPoints() == 0) return QX_MODL_ERR_NO_GEOMETRY;
    double u = 0, v = 0;
    proj.LowerDistanceParameters(u, v);
    uv[0] = u;
    uv[1] = v;
    if (face_point != nullptr) from_pnt(proj.NearestPoint(), face_point);
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_ask_face_uv_minmax(tag_t face, double uv_minmax[4]) try {
    QX_CHECK_FAIL("QX_MODL_ask_face_uv_minmax");
    FaceRec* f = nullptr;
    if (int rc = face_of(face, f)) return rc;
    if (uv_minmax == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    // Order umin, umax, vmin, vmax, from the per-face cache.
    std::copy(face_uv_bounds(*f), face_uv_bounds(*f) + 4, uv_minmax);
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_ask_edge_type(tag_t edge, int* type) try {
    QX_CHECK_FAIL("QX_MODL_ask_edge_type");
    // An edge of a body of this part: its record's type. Anything else (an edge seen through a
    // component, a line or arc) is measured as a curve.
    const ObjectHeader* header = alive_object(edge);
    // A body edge that is not an occurrence uses the cached type of its record. If the look-up
    // fails or the edge has no shape, it falls through to measuring the object as a curve.
    if (header != nullptr && header->type == kBodyType && header->subtype == kEdgeSubtype &&
        !geom_object_occurrence(edge, nullptr, nullptr)) {
        EdgeRec* e = nullptr;
        if (edge_of(edge, e) == 0 && !e->edge.IsNull()) {
            if (type == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
            *type = edge_type_of(*e);
            return 0;
        }
    }
    BRepAdaptor_Curve c;
    if (int rc = curve_of(edge, c)) return rc;
    if (type == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    *type = edge_type_of(c);
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_ask_edge_verts(tag_t edge, double p1[3], double p2[3], int* n_vertices) try {
    QX_CHECK_FAIL("QX_MODL_ask_edge_verts");
    BRepAdaptor_Curve c;
    if (int rc = curve_of(edge, c)) return rc;
    // The ends at the ends of the parameter range; ends closer than 1e-7, as on a full circle,
    // count as one vertex.
    gp_Pnt a = c.Value(c.FirstParameter()), b = c.Value(c.LastParameter());
    if (p1 != nullptr) from_pnt(a, p1);
    if (p2 != nullptr) from_pnt(b, p2);
    if (n_vertices != nullptr) *n_vertices = a.Distance(b) < 1e-7 ? 1 : 2;
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_ask_arc_data(tag_t curve, double centre[3], double axis[3], double* radius) try {
    QX_CHECK_FAIL("QX_MODL_ask_arc_data");
    BRepAdaptor_Curve c;
    if (int rc = curve_of(curve, c)) return rc;
    // Only circles qualify; a line or ellipse gives NOT_A_CURVE.
    if (c.GetType() != GeomAbs_Circle) return QX_MODL_ERR_NOT_A_CURVE;
    gp_Circ circ = c.Circle();
    if (centre != nullptr) from_pnt(circ.Location(), centre);
    if (axis != nullptr) from_xyz(circ.Axis().Direction().XYZ(), axis);
    if (radius != nullptr) *radius = circ.Radius();
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_ask_curve_props(tag_t curve, double t, double point[3], double tangent[3], double normal[3],
                            double* radius_of_curvature) try {
    QX_CHECK_FAIL("QX_MODL_ask_curve_props");
    BRepAdaptor_Curve c;
    if (int rc = curve_of(curve, c)) return rc;
    // t is a fraction of the parameter range, 0 to 1 with 1e-9 slack, mapped linearly. For
    // example, the range [2,6] with t = 0.25 gives u = 3.
    if (!(t >= -1e-9 && t <= 1 + 1e-9)) return QX_MODL_ERR_BAD_ARGUMENT;
    double u = c.FirstParameter() + t * (c.LastParameter() - c.FirstParameter());
    BRepLProp_CLProps props(c, u, 2, 1e-9);
    gp_Pnt p = props.Value();
    gp_Dir tan(1, 0, 0);
    if (props.IsTangentDefined()) props.Tangent(tan);
    // Derivatives up to second order are needed for curvature. An undefined tangent reads as
    // (1,0,0). A curvature of at most 1e-12 counts as straight, giving a zero normal and radius 0.
    // Otherwise the radius is 1/k, so k = 0.1 gives 10.
    double k = props.Curvature();
    gp_Dir nrm(0, 0, 0 + 1);
    bool curved = k > 1e-12;
    if (curved) props.Normal(nrm);
    if (point != nullptr) from_pnt(p, point);
    if (tangent != nullptr) from_xyz(tan.XYZ(), tangent);
    if (normal != nullptr) {
        if (curved)
            from_xyz(nrm.XYZ(), normal);
        else
            normal[0] = normal[1] = normal[2] = 0.0;
    }
    if (radius_of_curvature != nullptr) *radius_of_curvature = curved ? 1.0 / k : 0.0;
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_ask_curve_parm(tag_t curve, const double point[3], double* t, double curve_point[3]) try {
    QX_CHECK_FAIL("QX_MODL_ask_curve_parm");
    BRepAdaptor_Curve c;
    if (int rc = curve_of(curve, c)) return rc;
    if (point == nullptr || t == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    gp_Pnt p = to_pnt(point);
    double u0 = c.FirstParameter(), u1 = c.LastParameter();
    // The ends are candidates too: the nearest point may be an end rather than an extremum.
    double best_u = u0, best_d = p.Distance(c.Value(u0));
    if (p.Distance(c.Value(u1)) < best_d) {
        best_u = u1;
        best_d = p.Distance(c.Value(u1));
    }
    // Extrema may include maxima, so only a distance smaller than the best so far replaces it. If
    // the search is not done, only the ends are used.
    Extrema_ExtPC ext(p, c);
    if (ext.IsDone()) {
        for (int i = 1; i <= ext.NbExt(); ++i) {
            double d = std::sqrt(ext.SquareDistance(i));
            if (d < best_d) {
                best_d = d;
                best_u = ext.Point(i).Parameter();
            }
        }
    }
    *t = u1 > u0 ? (best_u - u0) / (u1 - u0) : 0.0;
    if (curve_point != nullptr) from_pnt(c.Value(best_u), curve_point);
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_ask_curve_length(tag_t curve, double t0, double t1, double* length) try {
    QX_CHECK_FAIL("QX_MODL_ask_curve_length");
    BRepAdaptor_Curve c;
    if (int rc = curve_of(curve, c)) return rc;
    if (length == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    double u0 = c.FirstParameter(), u1 = c.LastParameter();
    // Both fractions are clamped to [0,1] and ordered. For example, t0 = 0.8 and t1 = -0.5 measure
    // the stretch from 0 to 0.8 of the range.
    double a = u0 + std::clamp(std::min(t0, t1), 0.0, 1.0) * (u1 - u0);
    double b = u0 + std::clamp(std::max(t0, t1), 0.0, 1.0) * (u1 - u0);
    *length = GCPnts_AbscissaPoint::Length(c, a, b);
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_ask_curve_closed(tag_t curve, int* closed) try {
    QX_CHECK_FAIL("QX_MODL_ask_curve_closed");
    BRepAdaptor_Curve c;
    if (int rc = curve_of(curve, c)) return rc;
    if (closed == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    *closed = c.Value(c.FirstParameter()).Distance(c.Value(c.LastParameter())) < 1e-7 ? 1 : 0;
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_ask_body_display(tag_t body, int* colour, int* layer, int* blanked) try {
    QX_CHECK_FAIL("QX_MODL_ask_body_display");
    Body* b = nullptr;
    if (int rc = body_of(body, b)) return rc;
    GeomDisplay d{b->colour, b->layer, b->blank};
    Tag prototype = kNullTag;
    // Seen through a component: colour and layer come from the prototype by a recursive call.
    // Blanking starts from the copied record and is replaced by the occurrence's own display
    // entry. A colour the occurrence was given itself replaces the prototype's.
    if (geom_object_occurrence(body, &prototype, nullptr)) {
        // Seen through a component: the prototype's state, with a colour of its own if it has one.
        int own = 0;
        if (int rc = QX_MODL_ask_body_display(prototype, &d.colour, &d.layer, nullptr)) return rc;
        d.blank = b->blank;
        GeomDisplay mine;
        if (geom_display_of(body, mine)) d.blank = mine.blank;
        if (own_colour(body, own)) d.colour = own;
    } else {
        // Reads the display store's state for the body into d over the record's values.
        geom_display_of(body, d); // the host's object display calls keep the body's state
    }
    if (colour != nullptr) *colour = d.colour;
    if (layer != nullptr) *layer = d.layer;
    if (blanked != nullptr) *blanked = d.blank ? 1 : 0;
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_set_body_display(tag_t body, int colour, int layer, int blanked) try {
    QX_CHECK_FAIL("QX_MODL_set_body_display");
    Body* b = nullptr;
    if (int rc = body_of(body, b)) return rc;
    // Colour must be 0 to 216 and layer 1 to 256; the body is looked up first, so a bad tag
    // reports its code before the range check.
    if (colour < 0 || colour > 216 || layer < 1 || layer > 256) return QX_MODL_ERR_BAD_ARGUMENT;
    // body_of returns the stored record for a body of this part but a static copy for one seen
    // through a component. Only the stored record takes the values; the display store gets them in
    // both cases.
    if (find_any_body(body) == b) {
        b->colour = colour;
        b->layer = layer;
        b->blank = blanked != 0;
    }
    geom_set_display(body, GeomDisplay{colour, layer, blanked != 0});
    // Recording the body makes colour 0 count as its own colour in own_colour.
    store().coloured.insert(body);
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_ask_face_color(tag_t face, int* colour) try {
    QX_CHECK_FAIL("QX_MODL_ask_face_color");
    if (colour == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    FaceRec* f = nullptr;
    if (int rc = face_of(face, f)) return rc;
    Tag body = f->body;
    Tag prototype = kNullTag;
    // The lookup order is the face's own colour, then its prototype's own colour for a face seen
    // through a component, then the display colour of the face's body.
    if (own_colour(face, *colour)) return 0;
    if (geom_object_occurrence(face, &prototype, nullptr) && own_colour(prototype, *colour)) return 0;
    int layer = 0, blanked = 0;
    return QX_MODL_ask_body_display(body, colour, &layer, &blanked);
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_set_face_color(tag_t face, int colour) try {
    QX_CHECK_FAIL("QX_MODL_set_face_color");
    FaceRec* f = nullptr;
    if (int rc = face_of(face, f)) return rc;
    if (colour < 0 || colour > 216) return QX_MODL_ERR_BAD_ARGUMENT;
    GeomDisplay d;
    // Keeps the face's other display state and changes only its colour. Being recorded in coloured
    // makes colour 0 read as the face's own colour rather than a fallback to the body.
    geom_display_of(face, d);
    d.colour = colour;
    geom_set_display(face, d);
    store().coloured.insert(face);
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

} // extern "C"
