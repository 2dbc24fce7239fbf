// Measurement: boxes, minimum distances, containment, intersections and the clearance analysis.
// All of it in absolute coordinates: an object is placed where its part sits in the assembly.
#include "geom/api_util.h"
#include "geom/kernel.h"
#include "geom/kernel_guard.h"
#include "geom/point_solid_distance.h"

#include "model/faults.h"
#include "model/parts.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Common.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepGProp.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <BndLib_Add3dCurve.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <IntCurvesFace_ShapeIntersector.hxx>
#include <Precision.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Ax3.hxx>
#include <gp_Lin.hxx>

#include <algorithm>
#include <optional>
#include <set>

using namespace qx;
using namespace qx::geom;

namespace {

// The prototype of an object seen through a component occurrence; any other object itself.
Tag prototype_object(Tag object) {
    // When geom_object_occurrence reports the object as seen through an occurrence, the prototype
    // it gives is returned; otherwise the object stands for itself, so callers may pass either
    // kind.
    Tag prototype = kNullTag, occurrence = kNullTag;
    return geom_object_occurrence(object, &prototype, &occurrence) ? prototype : object;
}

// The object's shape placed in absolute coordinates; empty when it has none.
TopoDS_Shape absolute_shape(Tag object) {
    // An empty shape is returned unchanged, so callers can report that there is no geometry.
    TopoDS_Shape shape = shape_of(object);
    if (shape.IsNull()) return shape;
    // The placement comes from the owning part. An identity placement skips the move, so a part at
    // the origin gives back the shape shape_of returned.
    Xform x = part_to_absolute(owning_part(object));
    if (x == xform_identity()) return shape;
    return moved(shape, x);
}

// The kernel bounds a cylindrical or conical face by its edges: its optimal box is the union of
// the edges' optimal boxes. Taken here directly, without the kernel's further walks over the
// shape (for the edges outside faces and the vertices outside edges, which a face has none of).
// False when the shape is not such a face.
bool edge_bounded_face_box(const TopoDS_Shape& shape, Bnd_Box& out) {
    // Only a face can qualify. Solids, edges and compounds fall through to the kernel's general
    // walk in box_of.
    if (shape.ShapeType() != TopAbs_FACE) return false;
    const TopoDS_Face& face = TopoDS::Face(shape);
    TopLoc_Location location;
    // A face with no underlying surface cannot be typed, so it is left to the general walk.
    if (BRep_Tool::Surface(face, location).IsNull()) return false;
    // The false argument keeps the adaptor from restricting itself to the face's parameter bounds.
    // Only the surface type is read here.
    GeomAbs_SurfaceType type = BRepAdaptor_Surface(face, Standard_False).GetType();
    if (type != GeomAbs_Cylinder && type != GeomAbs_Cone) return false;
    Bnd_Box all;
    bool any = false;
    // any records that the face has edges at all, even when some carry no 3D curve. Non-geometric
    // edges add nothing to the box.
    for (TopExp_Explorer e(face, TopAbs_EDGE); e.More(); e.Next()) {
        const TopoDS_Edge& edge = TopoDS::Edge(e.Current());
        any = true;
        if (!BRep_Tool::IsGeometric(edge)) continue;
        Bnd_Box one;
        // A zero tolerance keeps the box at the curve's tight extent, not enlarged.
        BndLib_Add3dCurve::AddOptimal(BRepAdaptor_Curve(edge), 0.0, one);
        all.Add(one);
    }
    // A face with no edges, or with only non-geometric ones, leaves the box void. Returning false
    // then hands the face to the kernel's own walk.
    if (!any || all.IsVoid()) return false;
    out = all;
    return true;
}

// Fills box as xmin, ymin, zmin, xmax, ymax, zmax, which is Bnd_Box::Get order. Other shapes use
// AddOptimal with neither triangulation nor shape tolerance (the two false arguments). A void box,
// as from an empty compound, gives false.
bool box_of(const TopoDS_Shape& shape, double box[6]) {
    Bnd_Box b;
    if (!edge_bounded_face_box(shape, b)) BRepBndLib::AddOptimal(shape, b, false, false);
    if (b.IsVoid()) return false;
    b.Get(box[0], box[1], box[2], box[3], box[4], box[5]);
    return true;
}

// The bodies of a part and of all its components, each placed by `placement`.
void collect_assembly(Tag part, const Xform& placement, BRep_Builder& builder, TopoDS_Compound& out,
                      int& count, int depth) {
    // Nesting deeper than 32 levels is not descended. This also stops a part that lists itself
    // among its components from recursing without end.
    if (depth > 32) return;
    // The part is built before store().bodies is read, so that its bodies have shapes.
    ensure_built(part);
    for (auto& [tag, body] : store().bodies) {
        // Consumed bodies, bodies without a shape and objects that are no longer alive are
        // skipped. count therefore grows only for bodies that add geometry.
        if (body.part != part || body.consumed || body.shape.IsNull() || alive_object(tag) == nullptr)
            continue;
        builder.Add(out, moved(body.shape, placement));
        ++count;
    }
    // Each component's placement is composed with its parent's, so bodies several levels down land
    // where the whole chain places them.
    for (const GeomComponent& c : geom_components_of(part))
        collect_assembly(c.part, xform_compose(placement, c.placement), builder, out, count, depth + 1);
}

// A bare point becomes a vertex, so it can be measured with the same shape algorithms as objects.
TopoDS_Shape point_shape(const double* p) {
    return BRepBuilderAPI_MakeVertex(to_pnt(p)).Vertex();
}

} // namespace

extern "C" {

// Checks run in order: missing output, dead object, then no shape or a void box. Any exception
// reaches kernel_failure through the function-try-block.
int QX_MODL_ask_bounding_box(tag_t object, double box[6]) try {
    QX_CHECK_FAIL("QX_MODL_ask_bounding_box");
    if (box == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    if (alive_object(object) == nullptr) return QX_MODL_ERR_NO_OBJECT;
    TopoDS_Shape shape = absolute_shape(object);
    if (shape.IsNull() || !box_of(shape, box)) return QX_MODL_ERR_NO_GEOMETRY;
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

// Bounds the occurrence's part and all its subcomponents, placed by the occurrence's absolute
// transform. count == 0 separates an occurrence with no bodies from a box that failed.
int QX_MODL_ask_component_box(tag_t occurrence, double box[6]) try {
    QX_CHECK_FAIL("QX_MODL_ask_component_box");
    if (box == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    std::optional<GeomOccurrence> occ = geom_find_occurrence(occurrence);
    if (!occ) return QX_MODL_ERR_NO_OBJECT;
    BRep_Builder builder;
    TopoDS_Compound all;
    builder.MakeCompound(all);
    int count = 0;
    collect_assembly(occ->part, geom_occurrence_to_absolute(occurrence), builder, all, count, 0);
    if (count == 0 || !box_of(all, box)) return QX_MODL_ERR_NO_GEOMETRY;
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

// Same walk as the component box, but rooted at a part and placed by that part's own absolute
// placement.
int QX_MODL_ask_assembly_box(tag_t part, double box[6]) try {
    QX_CHECK_FAIL("QX_MODL_ask_assembly_box");
    if (box == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    if (find_part(part) == nullptr) return QX_MODL_ERR_NO_OBJECT;
    BRep_Builder builder;
    TopoDS_Compound all;
    builder.MakeCompound(all);
    int count = 0;
    collect_assembly(part, part_to_absolute(part), builder, all, count, 0);
    if (count == 0 || !box_of(all, box)) return QX_MODL_ERR_NO_GEOMETRY;
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_ask_box_in_csys(int n, const tag_t* objects, const double origin[3], const double orientation[9],
                            double box[6]) try {
    QX_CHECK_FAIL("QX_MODL_ask_box_in_csys");
    if (n < 1 || objects == nullptr || origin == nullptr || orientation == nullptr || box == nullptr)
        return QX_MODL_ERR_BAD_ARGUMENT;
    // orientation is read as three rows of three. Only row one (X, entries 0..2) and row three (Z,
    // entries 6..8) are used; the middle row is ignored.
    gp_Dir x, z;
    if (!to_dir(orientation, x) || !to_dir(orientation + 6, z)) return QX_MODL_ERR_BAD_ARGUMENT;
    // X and Z must be perpendicular to within 1e-6 in their dot product. For example, X = (1,0,0)
    // and Z = (0.001,0,1) give about 0.001 and are refused.
    if (std::abs(gp_Vec(x).Dot(gp_Vec(z))) > 1e-6) return QX_MODL_ERR_BAD_ARGUMENT;
    gp_Trsf to_frame;
    // SetTransformation with an Ax3 maps absolute coordinates into the frame. For example, origin
    // (10,0,0) with default axes takes a point at x = 12 to x = 2.
    to_frame.SetTransformation(gp_Ax3(to_pnt(origin), z, x));
    if (n == 1) {
        // One object: its shape moved into the frame, with no compound around it.
        if (alive_object(objects[0]) == nullptr) return QX_MODL_ERR_NO_OBJECT;
        TopoDS_Shape shape = absolute_shape(objects[0]);
        if (shape.IsNull()) return QX_MODL_ERR_NO_GEOMETRY;
        // The box is taken after the move, in frame coordinates, so it is the frame-aligned
        // optimal box rather than a transformed absolute box.
        if (!box_of(shape.Moved(TopLoc_Location(to_frame)), box)) return QX_MODL_ERR_NO_GEOMETRY;
        return 0;
    }
    BRep_Builder builder;
    TopoDS_Compound all;
    builder.MakeCompound(all);
    // One dead or shapeless object fails the whole call; no partial box is given.
    for (int i = 0; i < n; ++i) {
        if (alive_object(objects[i]) == nullptr) return QX_MODL_ERR_NO_OBJECT;
        TopoDS_Shape shape = absolute_shape(objects[i]);
        if (shape.IsNull()) return QX_MODL_ERR_NO_GEOMETRY;
        builder.Add(all, shape.Moved(TopLoc_Location(to_frame)));
    }
    if (!box_of(all, box)) return QX_MODL_ERR_NO_GEOMETRY;
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_ask_minimum_dist(tag_t object1, tag_t object2, const double point1[3], const double point2[3],
                             double* distance, double nearest1[3], double nearest2[3]) try {
    QX_CHECK_FAIL("QX_MODL_ask_minimum_dist");
    if (distance == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    TopoDS_Shape a, b;
    // A null tag means the matching point stands for that side, and the point is read only in that
    // case.
    if (object1 == kNullTag) {
        if (point1 == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
        a = point_shape(point1);
    } else {
        if (alive_object(object1) == nullptr) return QX_MODL_ERR_NO_OBJECT;
        a = absolute_shape(object1);
    }
    if (object2 == kNullTag) {
        if (point2 == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
        b = point_shape(point2);
    } else {
        if (alive_object(object2) == nullptr) return QX_MODL_ERR_NO_OBJECT;
        b = absolute_shape(object2);
    }
    if (a.IsNull() || b.IsNull()) return QX_MODL_ERR_NO_GEOMETRY;
    // A point and a solid body: 0 inside it, else the distance to its nearest face.
    auto point_to_solid = [&](const double point[3], tag_t object, const TopoDS_Shape& shape) {
        if (point == nullptr || find_any_body(object) == nullptr) return false;
        gp_Pnt nearest;
        if (!point_solid_distance(shape, to_pnt(point), *distance, nearest)) return false;
        double q[3];
        from_pnt(nearest, q);
        // When object1 is null the point was the first argument, so nearest1 is the point itself
        // and nearest2 the point found on the body. Otherwise the roles swap, keeping the outputs
        // in argument order.
        if (object1 == kNullTag) {
            if (nearest1 != nullptr) std::copy(point, point + 3, nearest1);
            if (nearest2 != nullptr) std::copy(q, q + 3, nearest2);
        } else {
            if (nearest1 != nullptr) std::copy(q, q + 3, nearest1);
            if (nearest2 != nullptr) std::copy(point, point + 3, nearest2);
        }
        return true;
    };
    if (object1 == kNullTag && object2 != kNullTag && point_to_solid(point1, object2, b)) return 0;
    if (object2 == kNullTag && object1 != kNullTag && point_to_solid(point2, object1, a)) return 0;
    // Only the first solution is reported. When several pairs tie, the kernel's ordering decides
    // which one that is.
    BRepExtrema_DistShapeShape dist(a, b);
    if (!dist.IsDone() || dist.NbSolution() == 0) return QX_MODL_ERR_BUILD_FAILED;
    *distance = dist.Value();
    if (nearest1 != nullptr) from_pnt(dist.PointOnShape1(1), nearest1);
    if (nearest2 != nullptr) from_pnt(dist.PointOnShape2(1), nearest2);
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_ask_point_containment(const double point[3], tag_t body, int* result) try {
    QX_CHECK_FAIL("QX_MODL_ask_point_containment");
    if (point == nullptr || result == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    if (alive_object(body) == nullptr) return QX_MODL_ERR_NO_OBJECT;
    // A body of a component seen through its occurrence is asked where the component places it.
    Tag proto = prototype_object(body);
    // The prototype's part is built so its body record exists. The shape still comes from body, so
    // a component occurrence is tested where it is placed.
    ensure_built(owning_part(proto));
    if (find_any_body(proto) == nullptr) return QX_MODL_ERR_NOT_A_BODY;
    TopoDS_Shape shape = absolute_shape(body);
    if (shape.IsNull()) return QX_MODL_ERR_NO_GEOMETRY;
    // With a 1e-6 tolerance, a point within about that distance of the boundary classifies as ON.
    BRepClass3d_SolidClassifier classifier(shape, to_pnt(point), 1e-6);
    // Result codes are 1 for inside and 3 for on the boundary. Outside and any other classifier
    // state give 2.
    switch (classifier.State()) {
    case TopAbs_IN:
        *result = 1;
        break;
    case TopAbs_ON:
        *result = 3;
        break;
    default:
        *result = 2;
        break;
    }
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_intersect_line_face(const double origin[3], const double direction[3], tag_t face, int* n,
                                double** points) try {
    QX_CHECK_FAIL("QX_MODL_intersect_line_face");
    if (n == nullptr || points == nullptr || origin == nullptr || direction == nullptr)
        return QX_MODL_ERR_BAD_ARGUMENT;
    *n = 0;
    *points = nullptr;
    // Outputs were already cleared, so every error return below leaves an empty list.
    if (alive_object(face) == nullptr) return QX_MODL_ERR_NO_OBJECT;
    Tag proto = prototype_object(face);
    ensure_built(owning_part(proto));
    // The face record is looked up for the prototype, while the shape below is placed for the
    // object as passed.
    if (find_face(proto) == nullptr) return QX_MODL_ERR_NOT_A_FACE;
    gp_Dir d;
    if (!to_dir(direction, d)) return QX_MODL_ERR_BAD_ARGUMENT;
    TopoDS_Shape shape = absolute_shape(face);
    IntCurvesFace_ShapeIntersector inter;
    // 1e-3 is the intersector's tolerance on the face.
    inter.Load(shape, 1e-3);
    // The line runs unbounded both ways, so hits behind origin count too. WParameter is the signed
    // position along d.
    inter.Perform(gp_Lin(to_pnt(origin), d), -Precision::Infinite(), Precision::Infinite());
    if (!inter.IsDone()) return QX_MODL_ERR_BUILD_FAILED;
    std::vector<std::pair<double, gp_Pnt>> hits;
    for (int i = 1; i <= inter.NbPnt(); ++i)
        hits.emplace_back(inter.WParameter(i), inter.Pnt(i));
    // Forward hits nearest first, then backward hits nearest first.
    std::sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) {
        // Parameters 5, -1, 2, -3 sort to 2, 5, -1, -3: forward hits first by distance, then
        // backward hits by distance. A hit at w = 0 counts as forward.
        bool fa = a.first >= 0, fb = b.first >= 0;
        if (fa != fb) return fa;
        return std::abs(a.first) < std::abs(b.first);
    });
    std::vector<double> out;
    for (auto& [w, p] : hits) {
        out.push_back(p.X());
        out.push_back(p.Y());
        out.push_back(p.Z());
    }
    return out_doubles(out, n, points);
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_intersect_objects(tag_t object1, tag_t object2, int* n, double** points) try {
    QX_CHECK_FAIL("QX_MODL_intersect_objects");
    if (n == nullptr || points == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    *n = 0;
    *points = nullptr;
    if (alive_object(object1) == nullptr || alive_object(object2) == nullptr) return QX_MODL_ERR_NO_OBJECT;
    // Both shapes are placed in absolute coordinates, so objects in different parts meet where the
    // assembly puts them.
    TopoDS_Shape a = absolute_shape(object1), b = absolute_shape(object2);
    if (a.IsNull() || b.IsNull()) return QX_MODL_ERR_NO_GEOMETRY;
    // The kernel throws on some curve pairs (parallel circles); that is a failed intersection.
    std::optional<BRepExtrema_DistShapeShape> computed;
    try {
        computed.emplace(a, b);
    } catch (const Standard_Failure&) {
        return QX_MODL_ERR_BUILD_FAILED;
    }
    BRepExtrema_DistShapeShape& dist = *computed;
    if (!dist.IsDone()) return QX_MODL_ERR_BUILD_FAILED;
    std::vector<double> out;
    std::vector<gp_Pnt> seen;
    // Only a distance of 1e-6 or less counts as meeting. Shapes that are apart give an empty list
    // and status 0, not an error.
    if (dist.NbSolution() > 0 && dist.Value() <= 1e-6) {
        // Points are taken on the first shape. A point within 1e-6 of one already kept is dropped,
        // so a contact reported through several sub-shape pairs appears once.
        for (int i = 1; i <= dist.NbSolution(); ++i) {
            gp_Pnt p = dist.PointOnShape1(i);
            bool again = false;
            for (const gp_Pnt& q : seen)
                again = again || q.Distance(p) < 1e-6;
            if (again) continue;
            seen.push_back(p);
            out.push_back(p.X());
            out.push_back(p.Y());
            out.push_back(p.Z());
        }
    }
    return out_doubles(out, n, points);
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_intersect_sheet_body(tag_t sheet, tag_t body, tag_t* feature) try {
    QX_CHECK_FAIL("QX_MODL_intersect_sheet_body");
    if (feature == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    // The call needs a work part holding both bodies; otherwise it returns a code and adds
    // nothing.
    Tag part = work_part();
    if (part == kNullTag) return QX_MODL_ERR_NO_WORK_PART;
    ensure_built(part);
    Body* s = find_body(sheet);
    Body* b = find_body(body);
    if (s == nullptr || b == nullptr) return QX_MODL_ERR_NOT_A_BODY;
    if (s->part != part || b->part != part) return QX_MODL_ERR_WRONG_PART;
    // The feature is recorded with its sheet and body references and a wire result body. The
    // rebuild below computes the geometry.
    Feature& f = add_feature(part, FeatureKind::Intersect);
    f.refs["sheet"] = {sheet};
    f.refs["body"] = {body};
    Body& result = add_body(part, f.tag, false);
    result.wire = true;
    f.body = result.tag;
    // The tag is kept, and the feature is found again after the rebuild rather than through f.
    Tag tag = f.tag;
    rebuild_part(part);
    Feature* made = find_feature(tag);
    // A failed feature is discarded and the part rebuilt again, returning the part to its shape
    // before the call. The feature's error is returned, or BUILD_FAILED when the feature is gone
    // after the rebuild.
    if (made == nullptr || made->error != 0) {
        int rc = made == nullptr ? QX_MODL_ERR_BUILD_FAILED : made->error;
        discard_feature(tag);
        rebuild_part(part);
        return rc;
    }
    *feature = tag;
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_CLEAR_analyse(int n_bodies, const tag_t* bodies, const tag_t* occurrences, double clearance_zone,
                     int n_excluded, const tag_t* excluded_pairs, int* n_pairs, QX_CLEAR_pair_t** pairs) try {
    QX_CHECK_FAIL("QX_CLEAR_analyse");
    // Negative counts, a missing array for a nonzero count, or a negative zone are refused.
    // n_bodies == 0 passes and finds no pairs.
    if (n_pairs == nullptr || pairs == nullptr || n_bodies < 0 || (n_bodies > 0 && bodies == nullptr) ||
        n_excluded < 0 || (n_excluded > 0 && excluded_pairs == nullptr) || clearance_zone < 0)
        return QX_MODL_ERR_BAD_ARGUMENT;
    *n_pairs = 0;
    *pairs = nullptr;
    std::vector<TopoDS_Shape> shapes(n_bodies);
    std::vector<std::array<double, 6>> boxes(n_bodies);
    for (int i = 0; i < n_bodies; ++i) {
        if (alive_object(bodies[i]) == nullptr) return QX_MODL_ERR_NO_OBJECT;
        // Each body's part is built before its shape is read.
        ensure_built(owning_part(bodies[i]));
        if (find_any_body(bodies[i]) == nullptr) return QX_MODL_ERR_NOT_A_BODY;
        // occurrences may be null for none at all. A non-null entry places the prototype body by
        // that occurrence's absolute transform instead of its part's placement.
        Tag occ = occurrences == nullptr ? kNullTag : occurrences[i];
        if (occ != kNullTag) {
            if (!geom_find_occurrence(occ)) return QX_MODL_ERR_NO_OBJECT;
            shapes[i] = moved(shape_of(bodies[i]), geom_occurrence_to_absolute(occ));
        } else {
            shapes[i] = absolute_shape(bodies[i]);
        }
        if (shapes[i].IsNull() || !box_of(shapes[i], boxes[i].data())) return QX_MODL_ERR_NO_GEOMETRY;
    }
    // excluded_pairs holds 2 * n_excluded tags. Each pair is stored both ways, so the lookup with
    // body i before body j matches whatever order the caller gave.
    std::set<std::pair<Tag, Tag>> excluded;
    for (int i = 0; i < n_excluded; ++i) {
        excluded.insert({excluded_pairs[2 * i], excluded_pairs[2 * i + 1]});
        excluded.insert({excluded_pairs[2 * i + 1], excluded_pairs[2 * i]});
    }
    std::vector<QX_CLEAR_pair_t> found;
    for (int i = 0; i < n_bodies; ++i) {
        for (int j = i + 1; j < n_bodies; ++j) {
            // The exclusion is by body tag, so it applies wherever the same tags appear.
            if (excluded.count({bodies[i], bodies[j]})) continue;
            // Boxes further apart than the zone cannot interfere.
            bool apart = false;
            // On any axis, the boxes are apart when one's minimum exceeds the other's maximum plus
            // the zone plus 1e-9. For example, with zone 2, box i spanning x 10..12 and box j
            // spanning 0..7.5, 10 > 9.5, so the pair is skipped without a kernel call.
            for (int k = 0; k < 3; ++k)
                apart = apart || boxes[i][k] > boxes[j][k + 3] + clearance_zone + 1e-9 ||
                        boxes[j][k] > boxes[i][k + 3] + clearance_zone + 1e-9;
            if (apart) continue;
            QX_CLEAR_pair_t pair{};
            pair.body1 = bodies[i];
            pair.body2 = bodies[j];
            pair.result = QX_CLEAR_NONE;
            try {
                // A common volume above 1e-6 marks a hard clash and is reported as the volume.
                // Faces that merely touch give no such volume.
                BRepAlgoAPI_Common common(shapes[i], shapes[j]);
                if (common.IsDone() && !common.HasErrors()) {
                    GProp_GProps props;
                    BRepGProp::VolumeProperties(common.Shape(), props);
                    if (props.Mass() > 1e-6) {
                        pair.result = QX_CLEAR_HARD;
                        pair.volume = props.Mass();
                    }
                }
                // The nearest points are filled for every computed pair. The distance and the
                // lighter results are set only when no hard clash was found.
                BRepExtrema_DistShapeShape dist(shapes[i], shapes[j]);
                if (dist.IsDone() && dist.NbSolution() > 0) {
                    from_pnt(dist.PointOnShape1(1), pair.point1);
                    from_pnt(dist.PointOnShape2(1), pair.point2);
                    if (pair.result != QX_CLEAR_HARD) {
                        pair.distance = dist.Value();
                        // Distance 1e-6 or less is touching; less than the zone is soft; anything
                        // else stays none. For example, with zone 2, a distance of 1.5 gives SOFT
                        // and 2.0 gives nothing.
                        if (dist.Value() <= 1e-6)
                            pair.result = QX_CLEAR_TOUCHING;
                        else if (dist.Value() < clearance_zone)
                            pair.result = QX_CLEAR_SOFT;
                    }
                }
            } catch (const Standard_Failure&) {
                // A kernel exception on any one pair ends the whole analysis with no pairs
                // returned.
                return QX_MODL_ERR_BUILD_FAILED;
            }
            // Only pairs whose result was raised from NONE are kept.
            if (pair.result > QX_CLEAR_NONE) found.push_back(pair);
        }
    }
    // With no pairs, n_pairs stays 0 and pairs stays null, and nothing is allocated.
    if (found.empty()) return 0;
    int error = 0;
    // The array handed to the caller is allocated by QX_allocate_memory and sized in bytes as an
    // unsigned count.
    auto* out = static_cast<QX_CLEAR_pair_t*>(
        QX_allocate_memory(static_cast<unsigned>(found.size() * sizeof(QX_CLEAR_pair_t)), &error));
    if (out == nullptr) return QX_MODL_ERR_NO_MEMORY;
    std::copy(found.begin(), found.end(), out);
    *n_pairs = static_cast<int>(found.size());
    *pairs = out;
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

} // extern "C"
