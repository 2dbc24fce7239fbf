// What drafting takes from the geometry: the solid bodies a view of a part shows, with their boxes,
// the model points of objects that dimensions and ordinate origins hang on, the curves where a
// section cuts a body, and the extent of bodies seen from a view.
#include "geom/kernel.h"
#include "geom/kernel_guard.h"

#include "qx/assemblies.h"
#include "qx/memory.h"
#include "qx/objects.h"
#include "qx/refsets.h"

#include <algorithm>

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Section.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepGProp.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <GeomConvert.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Vertex.hxx>
#include <gp_Ax3.hxx>
#include <gp_Lin.hxx>
#include <gp_Pln.hxx>

namespace qx {

using namespace qx::geom;

namespace {

bool shape_box(const TopoDS_Shape& shape, double box[6]) {
    if (shape.IsNull()) return false;
    Bnd_Box b;
    BRepBndLib::AddOptimal(shape, b, false, false);
    if (b.IsVoid()) return false;
    b.Get(box[0], box[1], box[2], box[3], box[4], box[5]);
    return true;
}

bool is_solid(const Body& body, Tag tag) {
    return !body.consumed && !body.sheet && !body.wire && !body.shape.IsNull() &&
           alive_object(tag) != nullptr;
}

// The solid bodies a part makes itself, in tag order.
std::vector<Tag> own_solids(Tag part) {
    ensure_built(part);
    std::vector<Tag> out;
    for (auto& [tag, body] : store().bodies)
        if (body.part == part && is_solid(body, tag)) out.push_back(tag);
    return out;
}

// What an occurrence shows of its part: the members of the reference set it names ("" and
// "Entire Part" the whole part, "Empty" nothing). Bodies and child instances are members.
struct ShownSet {
    bool all = true;
    std::vector<Tag> members;
    bool shows(Tag object) const {
        return all || std::find(members.begin(), members.end(), object) != members.end();
    }
};

ShownSet shown_set(Tag occurrence, Tag prototype) {
    ShownSet set;
    char name[QX_NAME_BUFSIZE] = "";
    if (QX_ASSEM_ask_ref_set_name(occurrence, name) != 0 || name[0] == '\0' ||
        std::string(name) == "Entire Part")
        return set;
    set.all = false;
    if (std::string(name) == "Empty") return set;
    tag_t refset = kNullTag;
    bool found = false;
    // Names may repeat in a part: every set of the name counts.
    while (QX_OBJ_cycle_by_name_and_type(prototype, name, QX_reference_set_type, &refset) == 0 &&
           refset != kNullTag) {
        found = true;
        int n = 0;
        tag_t* members = nullptr;
        if (QX_ASSEM_ask_ref_set_members(refset, &n, &members) == 0)
            set.members.insert(set.members.end(), members, members + (members != nullptr && n > 0 ? n : 0));
        QX_free(members);
    }
    // A set the part does not hold (a part changed since) shows the whole part.
    if (!found) set.all = true;
    return set;
}

void add_occurrence_bodies(Tag occurrence, int depth, bool boxed, bool shown_only,
                           std::vector<GeomSeenBody>& out) {
    if (depth > 32) return;
    tag_t* children = nullptr;
    int n = QX_ASSEM_ask_part_occ_children(occurrence, &children);
    std::vector<Tag> kids(children, children + (children != nullptr && n > 0 ? n : 0));
    QX_free(children);
    for (Tag child : kids) {
        int suppressed = 0;
        if (QX_ASSEM_ask_suppress_state(child, &suppressed) == 0 && suppressed != 0) continue;
        Tag prototype = QX_ASSEM_ask_prototype_of_occ(child);
        if (prototype == kNullTag) continue;
        ShownSet shown = shown_only ? shown_set(child, prototype) : ShownSet{};
        Xform placement = geom_occurrence_to_absolute(child);
        for (Tag body : own_solids(prototype)) {
            if (!shown.shows(body)) continue;
            GeomSeenBody seen;
            seen.body = geom_occurrence_of_object(child, body);
            seen.occurrence = child;
            if (seen.body == kNullTag) continue;
            if (boxed && !shape_box(moved(store().bodies[body].shape, placement), seen.box)) continue;
            out.push_back(seen);
        }
        if (!shown.all) {
            // Only the child components the set holds (by their instances) show below it.
            std::vector<GeomSeenBody> below;
            add_occurrence_bodies(child, depth + 1, boxed, shown_only, below);
            for (const GeomSeenBody& b : below) {
                Tag top = b.occurrence;
                while (top != kNullTag && QX_ASSEM_ask_parent_component(top) != child)
                    top = QX_ASSEM_ask_parent_component(top);
                if (top != kNullTag && shown.shows(QX_ASSEM_ask_inst_of_part_occ(top))) out.push_back(b);
            }
            continue;
        }
        add_occurrence_bodies(child, depth + 1, boxed, shown_only, out);
    }
}

// The object's shape in absolute coordinates.
TopoDS_Shape placed_shape(Tag object) {
    TopoDS_Shape shape = shape_of(object);
    if (shape.IsNull()) return shape;
    Xform x = part_to_absolute(owning_part(object));
    return x == xform_identity() ? shape : moved(shape, x);
}

} // namespace

std::vector<GeomSeenBody> geom_solid_bodies_seen(Tag part, bool boxed, bool shown_only) try {
    std::vector<GeomSeenBody> out;
    for (Tag body : own_solids(part)) {
        GeomSeenBody seen;
        seen.body = body;
        if (!boxed || shape_box(store().bodies[body].shape, seen.box)) out.push_back(seen);
    }
    Tag root = QX_ASSEM_ask_root_part_occ(part);
    if (root != kNullTag) add_occurrence_bodies(root, 0, boxed, shown_only, out);
    return out;
} catch (...) {
    return kernel_failure(__func__, std::vector<GeomSeenBody>{});
}

bool geom_object_point(Tag object, Tag other, int association, int modifier, double point[3]) try {
    TopoDS_Shape shape = placed_shape(object);
    if (shape.IsNull()) return false;
    if (shape.ShapeType() == TopAbs_FACE && association == 2) {
        // The centre of a circular face: the middle of a cylinder's or cone's axis within the
        // face, the centre of a sphere, or the centre of the circle bounding a planar disc.
        BRepAdaptor_Surface s(TopoDS::Face(shape));
        GProp_GProps props;
        BRepGProp::SurfaceProperties(shape, props);
        gp_Pnt mid = props.CentreOfMass();
        gp_Ax1 axis;
        switch (s.GetType()) {
        case GeomAbs_Cylinder:
            axis = s.Cylinder().Axis();
            break;
        case GeomAbs_Cone:
            axis = s.Cone().Axis();
            break;
        case GeomAbs_Sphere:
            from_pnt(s.Sphere().Location(), point);
            return true;
        case GeomAbs_Plane: {
            for (TopExp_Explorer e(shape, TopAbs_EDGE); e.More(); e.Next()) {
                BRepAdaptor_Curve c(TopoDS::Edge(e.Current()));
                if (c.GetType() == GeomAbs_Circle) {
                    from_pnt(c.Circle().Location(), point);
                    return true;
                }
            }
            return false;
        }
        default:
            return false;
        }
        gp_Vec along(axis.Direction());
        from_pnt(axis.Location().Translated(along * gp_Vec(axis.Location(), mid).Dot(along)), point);
        return true;
    }
    if (shape.ShapeType() == TopAbs_VERTEX) {
        if (association != 1 && association != 2) return false;
        from_pnt(BRep_Tool::Pnt(TopoDS::Vertex(shape)), point);
        return true;
    }
    switch (association) {
    case 1: { // an end point of a curve or edge
        if (shape.ShapeType() != TopAbs_EDGE) return false;
        BRepAdaptor_Curve c(TopoDS::Edge(shape));
        from_pnt(c.Value(modifier == 2 ? c.LastParameter() : c.FirstParameter()), point);
        return true;
    }
    case 2: { // the centre of an arc or circular edge
        if (shape.ShapeType() != TopAbs_EDGE) return false;
        BRepAdaptor_Curve c(TopoDS::Edge(shape));
        if (c.GetType() != GeomAbs_Circle) return false;
        from_pnt(c.Circle().Location(), point);
        return true;
    }
    case 4: { // where two curves meet
        TopoDS_Shape second = placed_shape(other);
        if (second.IsNull()) return false;
        BRepExtrema_DistShapeShape dist(shape, second);
        if (!dist.IsDone() || dist.NbSolution() < 1 || dist.Value() > 1e-6) return false;
        from_pnt(dist.PointOnShape1(1), point);
        return true;
    }
    default:
        return false;
    }
} catch (...) {
    return kernel_failure(__func__, false);
}

bool geom_object_centre(Tag object, double point[3]) try {
    TopoDS_Shape shape = placed_shape(object);
    if (shape.IsNull()) return false;
    GProp_GProps props;
    switch (shape.ShapeType()) {
    case TopAbs_VERTEX:
        from_pnt(BRep_Tool::Pnt(TopoDS::Vertex(shape)), point);
        return true;
    case TopAbs_EDGE:
    case TopAbs_WIRE:
        BRepGProp::LinearProperties(shape, props);
        break;
    case TopAbs_FACE:
    case TopAbs_SHELL:
        BRepGProp::SurfaceProperties(shape, props);
        break;
    default:
        if (TopExp_Explorer(shape, TopAbs_SOLID).More())
            BRepGProp::VolumeProperties(shape, props);
        else
            BRepGProp::SurfaceProperties(shape, props);
    }
    if (props.Mass() <= 0) return false;
    from_pnt(props.CentreOfMass(), point);
    return true;
} catch (...) {
    return kernel_failure(__func__, false);
}

namespace geom {

std::vector<double> spline_data(const Handle(Geom_BSplineCurve) & spline) {
    std::vector<double> d{static_cast<double>(spline->Degree()), spline->IsRational() ? 1.0 : 0.0,
                          static_cast<double>(spline->NbPoles()), static_cast<double>(spline->NbKnots())};
    for (int i = 1; i <= spline->NbPoles(); ++i) {
        gp_Pnt p = spline->Pole(i);
        d.insert(d.end(), {p.X(), p.Y(), p.Z()});
    }
    for (int i = 1; i <= spline->NbPoles(); ++i)
        d.push_back(spline->Weight(i));
    for (int i = 1; i <= spline->NbKnots(); ++i)
        d.push_back(spline->Knot(i));
    for (int i = 1; i <= spline->NbKnots(); ++i)
        d.push_back(spline->Multiplicity(i));
    return d;
}

TopoDS_Shape spline_edge(const std::vector<double>& d) {
    if (d.size() < 4) return {};
    int degree = static_cast<int>(d[0]), poles = static_cast<int>(d[2]), knots = static_cast<int>(d[3]);
    if (degree < 1 || poles < 2 || knots < 2 ||
        d.size() != 4 + 4 * static_cast<size_t>(poles) + 2 * static_cast<size_t>(knots))
        return {};
    TColgp_Array1OfPnt p(1, poles);
    TColStd_Array1OfReal w(1, poles), k(1, knots);
    TColStd_Array1OfInteger m(1, knots);
    size_t at = 4;
    for (int i = 1; i <= poles; ++i, at += 3)
        p.SetValue(i, gp_Pnt(d[at], d[at + 1], d[at + 2]));
    for (int i = 1; i <= poles; ++i)
        w.SetValue(i, d[at++]);
    for (int i = 1; i <= knots; ++i)
        k.SetValue(i, d[at++]);
    for (int i = 1; i <= knots; ++i)
        m.SetValue(i, static_cast<int>(d[at++]));
    try {
        Handle(Geom_BSplineCurve) spline =
            d[1] != 0 ? new Geom_BSplineCurve(p, w, k, m, degree) : new Geom_BSplineCurve(p, k, m, degree);
        return BRepBuilderAPI_MakeEdge(spline).Edge();
    } catch (const Standard_Failure&) {
        return {};
    }
}

} // namespace geom

namespace {

// A curve of the part made from an edge of a section: lines and circles keep their kind and data
// (so that they answer the curve calls and are written to the part file as such), anything else
// becomes a spline curve holding its B-spline data.
Tag curve_of_section_edge(Tag part, const TopoDS_Edge& edge) {
    BRepAdaptor_Curve c(edge);
    double t0 = c.FirstParameter(), t1 = c.LastParameter();
    int kind = 0;
    std::vector<double> data;
    if (c.GetType() == GeomAbs_Line) {
        double a[3], b[3];
        from_pnt(c.Value(t0), a);
        from_pnt(c.Value(t1), b);
        if (c.Value(t0).Distance(c.Value(t1)) < 1e-9) return kNullTag;
        kind = kLineType;
        data = {a[0], a[1], a[2], b[0], b[1], b[2]};
    } else if (c.GetType() == GeomAbs_Circle) {
        gp_Ax2 ax = c.Circle().Position();
        kind = kArcType;
        double centre[3], x[3], y[3], z[3];
        from_pnt(ax.Location(), centre);
        from_xyz(ax.XDirection().XYZ(), x);
        from_xyz(ax.YDirection().XYZ(), y);
        from_xyz(ax.Direction().XYZ(), z);
        constexpr double kDegrees = 180.0 / 3.14159265358979323846;
        data.assign(centre, centre + 3);
        data.insert(data.end(), {x[0], x[1], x[2], y[0], y[1], y[2], z[0], z[1], z[2]});
        data.insert(data.end(), {c.Circle().Radius(), t0 * kDegrees, t1 * kDegrees});
    } else {
        Handle(Geom_BSplineCurve) spline;
        try {
            spline = GeomConvert::CurveToBSplineCurve(
                new Geom_TrimmedCurve(BRep_Tool::Curve(edge, t0, t1), t0, t1));
        } catch (const Standard_Failure&) {
            return kNullTag;
        }
        if (spline.IsNull()) return kNullTag;
        kind = kSplineType;
        data = spline_data(spline);
    }
    ObjectHeader& header = new_object(kind, 0, part);
    CurveRec& rec = store().curves[header.tag];
    rec.tag = header.tag;
    rec.part = part;
    rec.kind = kind;
    rec.data = std::move(data);
    rec.shape = edge;
    return header.tag;
}

} // namespace

std::vector<Tag> geom_section_curves(Tag part, Tag body, const GeomCut& cut) try {
    std::vector<Tag> out;
    TopoDS_Shape shape = shape_of(body);
    gp_Dir normal, hinge;
    if (shape.IsNull() || !to_dir(cut.normal, normal) || !to_dir(cut.hinge, hinge)) return out;
    if (normal.IsParallel(hinge, 1e-9)) return out;
    // The cut is a face in the cutting plane: as wide along the hinge as the cut reaches and
    // beyond the body everywhere else.
    // Only a bound of the body is needed here: the quick box from its geometry's own bounds.
    double box[6];
    Bnd_Box loose;
    BRepBndLib::Add(shape, loose, false);
    if (loose.IsVoid()) return out;
    loose.Get(box[0], box[1], box[2], box[3], box[4], box[5]);
    gp_Pnt origin = to_pnt(cut.origin);
    double reach =
        gp_Pnt(box[0], box[1], box[2]).Distance(gp_Pnt(box[3], box[4], box[5])) +
        origin.Distance(gp_Pnt((box[0] + box[3]) / 2, (box[1] + box[4]) / 2, (box[2] + box[5]) / 2)) + 1;
    double lo = std::max(cut.from, -reach), hi = std::min(cut.to, reach);
    if (!(hi > lo)) return out;
    gp_Dir x = normal.Crossed(hinge).Crossed(normal);
    TopoDS_Face plane =
        BRepBuilderAPI_MakeFace(gp_Pln(gp_Ax3(origin, normal, x)), lo, hi, -reach, reach).Face();
    TopoDS_Shape section;
    try {
        BRepAlgoAPI_Section op(shape, plane, Standard_False);
        op.SetRunParallel(false);
        op.ComputePCurveOn1(Standard_False);
        op.Approximation(Standard_False);
        op.Build();
        if (!op.IsDone() || op.HasErrors()) return out;
        section = op.Shape();
    } catch (const Standard_Failure&) {
        return out;
    }
    for (TopExp_Explorer e(section, TopAbs_EDGE); e.More(); e.Next()) {
        Tag curve = curve_of_section_edge(part, TopoDS::Edge(e.Current()));
        if (curve != kNullTag) out.push_back(curve);
    }
    return out;
} catch (...) {
    return kernel_failure(__func__, std::vector<Tag>{});
}

bool geom_cut_along_turned_solid(Tag body, const GeomCut& cut) try {
    TopoDS_Shape shape = shape_of(body);
    gp_Dir normal, hinge;
    if (shape.IsNull() || !to_dir(cut.normal, normal) || !to_dir(cut.hinge, hinge)) return false;
    constexpr double kAngle = 1e-6, kDistance = 1e-4;
    // The axis: that of the first turned face; every other turned face shares it.
    bool have = false;
    gp_Ax1 axis;
    std::vector<gp_Dir> planes;
    for (TopExp_Explorer e(shape, TopAbs_FACE); e.More(); e.Next()) {
        BRepAdaptor_Surface s(TopoDS::Face(e.Current()));
        gp_Ax1 a;
        switch (s.GetType()) {
        case GeomAbs_Plane:
            planes.push_back(s.Plane().Axis().Direction());
            continue;
        case GeomAbs_Cylinder:
            a = s.Cylinder().Axis();
            break;
        case GeomAbs_Cone:
            a = s.Cone().Axis();
            break;
        case GeomAbs_Torus:
            a = s.Torus().Axis();
            break;
        case GeomAbs_Sphere:
            // A sphere is turned about any axis through its centre.
            if (have && gp_Lin(axis).Distance(s.Sphere().Location()) > kDistance) return false;
            continue;
        default:
            return false;
        }
        if (!have) {
            axis = a;
            have = true;
        } else if (!axis.Direction().IsParallel(a.Direction(), kAngle) ||
                   gp_Lin(axis).Distance(a.Location()) > kDistance) {
            // (either way along the axis: a head turned the other way round is on it too)
            return false;
        }
    }
    if (!have) return false;
    // A flat face along the axis (a plate's side, a key's flat) makes it no turned part.
    const gp_Pnt origin = to_pnt(cut.origin);
    for (const gp_Dir& n : planes) {
        if (n.IsNormal(axis.Direction(), kAngle)) return false;
    }
    // Lengthwise: the axis lies in the cutting plane, within the part of it the cut reaches.
    if (!normal.IsNormal(axis.Direction(), kAngle)) return false;
    if (std::abs(gp_Vec(origin, axis.Location()).Dot(gp_Vec(normal))) > kDistance) return false;
    GProp_GProps props;
    BRepGProp::VolumeProperties(shape, props);
    const gp_Pnt centre = props.CentreOfMass();
    const double at = gp_Vec(origin, centre).Dot(gp_Vec(hinge));
    if (at < cut.from - kDistance || at > cut.to + kDistance) return false;
    // Solid on its axis: a bush or a sleeve is cut as a hollow part is, hatched.
    BRepClass3d_SolidClassifier inside(shape, centre, kDistance);
    return inside.State() == TopAbs_IN;
} catch (...) {
    return kernel_failure(__func__, false);
}

} // namespace qx
