// Building a part: every feature in order from its definition, then naming the faces and edges of
// the bodies so that their tags stay what they were wherever the same feature made them again.
//
// Runs of holes (and their instances) on one body are cut in one boolean, and so are runs of
// subtracts of one target (a plate's pockets): the kernel's general fuse finds the few faces each
// tool meets, so a plate with many holes or pockets builds in time that grows with their number,
// not with its square.
#include "geom/kernel.h"
#include "geom/reshape.h"
#include "model/hooks.h"

#include "qx/modeling.h"
#include "qx/testing.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepAlgoAPI_Section.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepGProp.hxx>
#include <BRepLib.hxx>
#include <BRepOffsetAPI_MakeOffsetShape.hxx>
#include <BRepOffset_MakeOffset.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <GC_MakeSegment.hxx>
#include <GProp_GProps.hxx>
#include <Geom_Plane.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Solid.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax1.hxx>
#include <gp_Circ.hxx>
#include <gp_Cylinder.hxx>
#include <gp_Lin.hxx>
#include <gp_Pln.hxx>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <unordered_map>

namespace qx::geom {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct CutBatch {
    Tag target = kNullTag;
    std::vector<Keyed> tools;
    std::vector<Tag> features;
};

// Subtracts of one target waiting to be cut together (each with its own tool bodies).
struct SubtractRun {
    Tag target = kNullTag;
    std::vector<Tag> features;
    std::set<Tag> tools;
};

struct BuildContext {
    Tag part = kNullTag;
    std::map<Tag, Keyed> live;     // body -> its shape so far
    std::map<Tag, Keyed> consumed; // tools of booleans, as they were when consumed
    CutBatch batch;
    SubtractRun subtracts;
    int first_error = 0;
};

void fail(Feature& f, int code, BuildContext& ctx) {
    f.error = code;
    f.active = false;
    if (ctx.first_error == 0) ctx.first_error = code;
}

int eval_sizes(Feature& f) {
    f.values.clear();
    for (auto& [name, text] : f.exprs) {
        if (text.empty()) continue;
        double v = 0.0;
        // A size the feature owns an expression for takes that expression (and its text).
        auto owned = f.owned.find(name);
        std::string rhs;
        int found = owned == f.owned.end() ? 1 : geom_size_expr_value(f.part, f.tag, owned->second, rhs, v);
        if (found == 2) return QX_MODL_ERR_BAD_EXPRESSION;
        if (found == 0)
            text = rhs;
        else if (!geom_eval_size(f.part, text, v))
            return QX_MODL_ERR_BAD_EXPRESSION;
        f.values[name] = v;
    }
    return 0;
}

double value_or(const Feature& f, const char* name, double fallback) {
    auto it = f.values.find(name);
    return it == f.values.end() ? fallback : it->second;
}

const double* vec_or_null(const Feature& f, const char* name, size_t size) {
    auto it = f.vecs.find(name);
    if (it == f.vecs.end() || it->second.size() < size) return nullptr;
    return it->second.data();
}

// The point a feature keeps under `name`, or places by positioning dimensions (its sizes
// "<name>_x", "<name>_y" and "<name>_z"); false when it keeps none (a damaged part file).
bool stored_point(const Feature& f, const char* name, gp_Pnt& out) {
    const std::string stem = name;
    const auto x = f.values.find(stem + "_x"), y = f.values.find(stem + "_y"), z = f.values.find(stem + "_z");
    if (x != f.values.end() && y != f.values.end() && z != f.values.end()) {
        out = gp_Pnt(x->second, y->second, z->second);
        return true;
    }
    const double* p = vec_or_null(f, name, 3);
    if (p == nullptr) return false;
    out = to_pnt(p);
    return true;
}

Tag ref0(const Feature& f, const char* name) {
    auto it = f.refs.find(name);
    return it == f.refs.end() || it->second.empty() ? kNullTag : it->second.front();
}

bool has_solid(const TopoDS_Shape& shape) {
    return !shape.IsNull() && TopExp_Explorer(shape, TopAbs_SOLID).More();
}

// Whether a cut took material away: some face of a tool (or a piece of one) bounds the result.
bool cuts_material(BRepAlgoAPI_BooleanOperation& op, const TopTools_ListOfShape& tools) {
    TopTools_IndexedMapOfShape result_faces;
    TopExp::MapShapes(op.Shape(), TopAbs_FACE, result_faces);
    for (const TopoDS_Shape& tool : tools) {
        for (TopExp_Explorer face(tool, TopAbs_FACE); face.More(); face.Next()) {
            if (result_faces.Contains(face.Current())) return true;
            for (const TopoDS_Shape& image : op.Modified(face.Current()))
                if (result_faces.Contains(image)) return true;
        }
    }
    return false;
}

// Whether two faces that meet may lie in one surface: two planes in one plane, two cylinders of one
// axis and radius; any two of another one kind, or of two kinds not both plain, are taken as such.
bool cut_same_surface_maybe(const TopoDS_Face& a, const TopoDS_Face& b) {
    BRepAdaptor_Surface sa(a, false), sb(b, false);
    const GeomAbs_SurfaceType ta = sa.GetType(), tb = sb.GetType();
    auto elementary = [](GeomAbs_SurfaceType t) {
        return t == GeomAbs_Plane || t == GeomAbs_Cylinder || t == GeomAbs_Cone || t == GeomAbs_Sphere ||
               t == GeomAbs_Torus;
    };
    if (ta != tb) return !elementary(ta) || !elementary(tb);
    constexpr double kNear = 1e-5, kParallel = 1e-6;
    if (ta == GeomAbs_Plane) {
        const gp_Pln pa = sa.Plane(), pb = sb.Plane();
        return pa.Axis().Direction().IsParallel(pb.Axis().Direction(), kParallel) &&
               pa.Distance(pb.Location()) < kNear;
    }
    if (ta == GeomAbs_Cylinder) {
        const gp_Cylinder ca = sa.Cylinder(), cb = sb.Cylinder();
        return ca.Axis().Direction().IsParallel(cb.Axis().Direction(), kParallel) &&
               gp_Lin(ca.Axis()).Distance(cb.Location()) < kNear &&
               std::abs(ca.Radius() - cb.Radius()) < kNear;
    }
    return true;
}

// Whether two edges that meet may lie in one curve: two lines in one line, two circles of one centre,
// axis and radius; any two of another one kind, or of two kinds not both plain, are taken as such.
bool cut_same_curve_maybe(const TopoDS_Edge& a, const TopoDS_Edge& b) {
    BRepAdaptor_Curve ca(a), cb(b);
    const GeomAbs_CurveType ta = ca.GetType(), tb = cb.GetType();
    auto plain = [](GeomAbs_CurveType t) { return t == GeomAbs_Line || t == GeomAbs_Circle; };
    if (ta != tb) return !plain(ta) || !plain(tb);
    constexpr double kNear = 1e-5, kParallel = 1e-6;
    if (ta == GeomAbs_Line) {
        const gp_Lin la = ca.Line(), lb = cb.Line();
        return la.Direction().IsParallel(lb.Direction(), kParallel) && la.Distance(lb.Location()) < kNear;
    }
    if (ta == GeomAbs_Circle) {
        const gp_Circ ra = ca.Circle(), rb = cb.Circle();
        return ra.Axis().Direction().IsParallel(rb.Axis().Direction(), kParallel) &&
               ra.Location().Distance(rb.Location()) < kNear && std::abs(ra.Radius() - rb.Radius()) < kNear;
    }
    return true;
}

// Whether a cut's result may hold faces of one surface that meet, or edges of one curve that meet:
// what the kernel's unifying makes one. Most cuts (pockets, holes, clearances) leave none, and
// searching them out costs the kernel as much as a tenth of the cut.
bool cut_may_unify(const TopoDS_Shape& shape) {
    TopTools_IndexedDataMapOfShapeListOfShape faces_of_edge, edges_of_vertex;
    TopExp::MapShapesAndAncestors(shape, TopAbs_EDGE, TopAbs_FACE, faces_of_edge);
    for (int i = 1; i <= faces_of_edge.Extent(); ++i) {
        std::vector<TopoDS_Face> faces;
        for (const TopoDS_Shape& face : faces_of_edge(i))
            if (std::none_of(faces.begin(), faces.end(),
                             [&](const TopoDS_Face& f) { return f.IsSame(face); }))
                faces.push_back(TopoDS::Face(face));
        for (std::size_t a = 0; a < faces.size(); ++a)
            for (std::size_t b = a + 1; b < faces.size(); ++b)
                if (cut_same_surface_maybe(faces[a], faces[b])) return true;
    }
    TopExp::MapShapesAndAncestors(shape, TopAbs_VERTEX, TopAbs_EDGE, edges_of_vertex);
    for (int i = 1; i <= edges_of_vertex.Extent(); ++i) {
        std::vector<TopoDS_Edge> edges;
        for (const TopoDS_Shape& edge : edges_of_vertex(i))
            if (!BRep_Tool::Degenerated(TopoDS::Edge(edge)) &&
                std::none_of(edges.begin(), edges.end(),
                             [&](const TopoDS_Edge& e) { return e.IsSame(edge); }))
                edges.push_back(TopoDS::Edge(edge));
        for (std::size_t a = 0; a < edges.size(); ++a)
            for (std::size_t b = a + 1; b < edges.size(); ++b)
                if (cut_same_curve_maybe(edges[a], edges[b])) return true;
    }
    return false;
}

// A cut's result as the kernel leaves it: a tool face lying in a face of the target leaves that face
// whole, not split along the tool's edge into pieces. A result with nothing to make one is kept.
void simplify_cut(BRepAlgoAPI_BooleanOperation& op) {
    try {
        if (cut_may_unify(op.Shape())) op.SimplifyResult();
    } catch (const Standard_Failure&) {
        try {
            op.SimplifyResult();
        } catch (const Standard_Failure&) {
        }
    }
}

// Keys of a keyed shape in the kernel's face order.
std::vector<std::string> keys_in_order(const Keyed& k) {
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(k.shape, TopAbs_FACE, faces);
    std::vector<std::string> keys(faces.Extent());
    for (int i = 1; i <= faces.Extent(); ++i)
        if (k.keys.IsBound(faces(i))) keys[i - 1] = k.keys.Find(faces(i)).key;
    return keys;
}

// ---- stored data a feature is built from ---------------------------------------------------

struct StoredVec {
    const char* name;
    size_t size; // 0: any non-empty multiple of `step`
    size_t step;
    bool required;
};

// What each kind of feature reads from its stored vectors when it is built.
std::vector<StoredVec> stored_vecs(FeatureKind kind) {
    switch (kind) {
    case FeatureKind::Block:
        return {{"corner", 3, 0, true}, {"orientation", 9, 0, false}};
    case FeatureKind::Cylinder:
    case FeatureKind::Cone:
        return {{"origin", 3, 0, true}, {"direction", 3, 0, true}};
    case FeatureKind::Sphere:
        return {{"centre", 3, 0, true}};
    case FeatureKind::Hole:
        return {{"position", 3, 0, true}, {"direction", 3, 0, true}};
    case FeatureKind::Extrude:
        return {{"direction", 3, 0, true}, {"profile", 0, 10, true}};
    case FeatureKind::DatumPoint:
        return {{"point", 3, 0, true}};
    case FeatureKind::SmartPoint:
        return {{"direction", 3, 0, false}, {"help", 3, 0, false}};
    case FeatureKind::Instance:
        return {{"offset", 3, 0, false}};
    case FeatureKind::Thread:
        return {{"axis", 3, 0, false}};
    case FeatureKind::SolidPiece:
        return {{"piece", 1, 0, false}};
    case FeatureKind::LinkedBody:
    case FeatureKind::LinkedFace:
    case FeatureKind::LinkedCurve:
    case FeatureKind::LinkedRegion:
        return {{"transform", 12, 0, false}};
    default:
        return {};
    }
}

// ---- primitives -----------------------------------------------------------------------------

int build_primitive(Feature& f, TopoDS_Shape& out) {
    switch (f.kind) {
    case FeatureKind::Block: {
        double x = value_or(f, "x", 0), y = value_or(f, "y", 0), z = value_or(f, "z", 0);
        if (x <= 0 || y <= 0 || z <= 0) return QX_MODL_ERR_BAD_SIZE;
        gp_Pnt corner;
        if (!stored_point(f, "corner", corner)) return QX_MODL_ERR_BAD_ARGUMENT;
        const double* m = vec_or_null(f, "orientation", 9);
        gp_Dir xd(1, 0, 0), zd(0, 0, 1);
        if (m != nullptr && (!to_dir(m, xd) || !to_dir(m + 6, zd))) return QX_MODL_ERR_BAD_ARGUMENT;
        gp_Ax2 ax(corner, zd, xd);
        out = BRepPrimAPI_MakeBox(ax, x, y, z).Shape();
        return 0;
    }
    case FeatureKind::Cylinder: {
        double h = value_or(f, "height", 0), d = value_or(f, "diameter", 0);
        if (h <= 0 || d <= 0) return QX_MODL_ERR_BAD_SIZE;
        gp_Dir dir;
        gp_Pnt origin;
        if (!to_dir(vec_or_null(f, "direction", 3), dir) || !stored_point(f, "origin", origin))
            return QX_MODL_ERR_BAD_ARGUMENT;
        out = BRepPrimAPI_MakeCylinder(gp_Ax2(origin, dir), d / 2, h).Shape();
        return 0;
    }
    case FeatureKind::Cone: {
        double d1 = value_or(f, "base_diameter", 0), d2 = value_or(f, "top_diameter", 0),
               h = value_or(f, "height", 0);
        if (h <= 0 || d1 < 0 || d2 < 0 || (d1 == 0 && d2 == 0) || std::abs(d1 - d2) < 1e-9)
            return QX_MODL_ERR_BAD_SIZE;
        gp_Dir dir;
        gp_Pnt origin;
        if (!to_dir(vec_or_null(f, "direction", 3), dir) || !stored_point(f, "origin", origin))
            return QX_MODL_ERR_BAD_ARGUMENT;
        out = BRepPrimAPI_MakeCone(gp_Ax2(origin, dir), d1 / 2, d2 / 2, h).Shape();
        return 0;
    }
    case FeatureKind::Sphere: {
        double d = value_or(f, "diameter", 0);
        if (d <= 0) return QX_MODL_ERR_BAD_SIZE;
        gp_Pnt centre;
        if (!stored_point(f, "centre", centre)) return QX_MODL_ERR_BAD_ARGUMENT;
        out = BRepPrimAPI_MakeSphere(centre, d / 2).Shape();
        return 0;
    }
    case FeatureKind::Extrude: {
        double dist = value_or(f, "distance", 0);
        if (dist == 0) return QX_MODL_ERR_BAD_SIZE;
        gp_Dir dir;
        if (!to_dir(vec_or_null(f, "direction", 3), dir)) return QX_MODL_ERR_BAD_ARGUMENT;
        const std::vector<double>& prof = f.vecs["profile"];
        if (prof.empty() || prof.size() % 10 != 0) return QX_MODL_ERR_BAD_ARGUMENT;
        BRepBuilderAPI_MakeWire wire;
        for (size_t i = 0; i < prof.size(); i += 10) {
            const double* s = &prof[i];
            gp_Pnt a = to_pnt(s + 1), m = to_pnt(s + 4), b = to_pnt(s + 7);
            if (a.Distance(b) < 1e-9) return QX_MODL_ERR_BAD_ARGUMENT;
            if (static_cast<int>(s[0]) == QX_MODL_ARC_SEGMENT) {
                GC_MakeArcOfCircle arc(a, m, b);
                if (!arc.IsDone()) return QX_MODL_ERR_BAD_ARGUMENT;
                wire.Add(BRepBuilderAPI_MakeEdge(arc.Value()).Edge());
            } else {
                wire.Add(BRepBuilderAPI_MakeEdge(a, b).Edge());
            }
            if (!wire.IsDone()) return QX_MODL_ERR_BAD_ARGUMENT;
        }
        if (!wire.Wire().Closed()) return QX_MODL_ERR_BAD_ARGUMENT;
        BRepBuilderAPI_MakeFace face(wire.Wire(), true);
        if (!face.IsDone()) return QX_MODL_ERR_BAD_ARGUMENT;
        // Along a direction in the profile's own plane the prism would be a solid without volume.
        Handle(Geom_Plane) plane = Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(face.Face()));
        if (plane.IsNull() || std::abs(plane->Axis().Direction().Dot(dir)) < 1e-9)
            return QX_MODL_ERR_BAD_ARGUMENT;
        out = BRepPrimAPI_MakePrism(face.Face(), gp_Vec(dir) * dist).Shape();
        return 0;
    }
    default:
        return QX_MODL_ERR_BUILD_FAILED;
    }
}

// ---- holes --------------------------------------------------------------------------------------

// How far the hole's tool starts above its placement face, so that it cuts cleanly through it.
constexpr double kHoleLeadIn = 1.0;

int hole_tool(const Feature& hole, const gp_Pnt& pos, const gp_Dir& dir, const TopoDS_Shape& target,
              TopoDS_Shape& out) {
    auto fl = hole.flags.find("kind");
    int kind = fl == hole.flags.end() ? QX_MODL_SIMPLE_HOLE : fl->second;
    auto th = hole.flags.find("through");
    bool through = th != hole.flags.end() && th->second != 0;
    double r = value_or(hole, "diameter", 0) / 2;
    if (r <= 0) return QX_MODL_ERR_BAD_SIZE;
    double depth = 0;
    if (through) {
        Bnd_Box box;
        BRepBndLib::Add(target, box);
        if (box.IsVoid()) return QX_MODL_ERR_NO_GEOMETRY;
        double x0, y0, z0, x1, y1, z1;
        box.Get(x0, y0, z0, x1, y1, z1);
        double far = -1e300;
        for (int c = 0; c < 8; ++c) {
            gp_Pnt p(c & 1 ? x1 : x0, c & 2 ? y1 : y0, c & 4 ? z1 : z0);
            far = std::max(far, gp_Vec(pos, p).Dot(gp_Vec(dir)));
        }
        depth = far + 1.0;
        if (depth <= 0) return QX_MODL_ERR_BOOLEAN_EMPTY;
    } else {
        depth = value_or(hole, "depth", 0);
        if (depth <= 0) return QX_MODL_ERR_BAD_SIZE;
    }
    const double up = kHoleLeadIn;
    std::vector<std::pair<double, double>> pts; // (radius, depth)
    pts.emplace_back(0.0, -up);
    if (kind == QX_MODL_COUNTERBORE_HOLE) {
        double R = value_or(hole, "counter_diameter", 0) / 2, cd = value_or(hole, "counter_depth", 0);
        if (R <= r || cd <= 0 || cd >= depth) return QX_MODL_ERR_BAD_SIZE;
        pts.emplace_back(R, -up);
        pts.emplace_back(R, cd);
        pts.emplace_back(r, cd);
    } else if (kind == QX_MODL_COUNTERSINK_HOLE) {
        double R = value_or(hole, "counter_diameter", 0) / 2, a = value_or(hole, "countersink_angle", 0);
        if (R <= r || a <= 0 || a >= 180) return QX_MODL_ERR_BAD_SIZE;
        double t = std::tan(a * kPi / 360.0);
        double sink = (R - r) / t;
        if (sink >= depth) return QX_MODL_ERR_BAD_SIZE;
        pts.emplace_back(R + up * t, -up);
        pts.emplace_back(r, sink);
    } else {
        pts.emplace_back(r, -up);
    }
    pts.emplace_back(r, depth);
    double tip = through ? 0.0 : value_or(hole, "tip_angle", 0);
    if (tip < 0 || tip >= 180) return QX_MODL_ERR_BAD_SIZE;
    if (tip > 0)
        pts.emplace_back(0.0, depth + r / std::tan(tip * kPi / 360.0));
    else
        pts.emplace_back(0.0, depth);

    gp_Ax2 frame(pos, dir);
    gp_Vec xv(frame.XDirection()), zv(dir);
    BRepBuilderAPI_MakePolygon poly;
    for (auto& [rr, z] : pts)
        poly.Add(pos.Translated(xv * rr + zv * z));
    poly.Close();
    if (!poly.IsDone()) return QX_MODL_ERR_BUILD_FAILED;
    BRepBuilderAPI_MakeFace face(poly.Wire(), true);
    if (!face.IsDone()) return QX_MODL_ERR_BUILD_FAILED;
    BRepPrimAPI_MakeRevol revol(face.Face(), gp_Ax1(pos, dir), 2 * kPi);
    if (!revol.IsDone()) return QX_MODL_ERR_BUILD_FAILED;
    out = revol.Shape();
    return 0;
}

// The hole feature an instance copies, with the offset of the copy.
Feature* master_hole(Feature& f, gp_Vec& offset) {
    offset = gp_Vec(0, 0, 0);
    Feature* cur = &f;
    for (int guard = 0; guard < 64 && cur != nullptr; ++guard) {
        if (cur->kind == FeatureKind::Hole) return cur;
        if (cur->kind != FeatureKind::Instance) return nullptr;
        if (const double* o = vec_or_null(*cur, "offset", 3)) offset += to_vec(o);
        cur = find_feature(ref0(*cur, "master"));
    }
    return nullptr;
}

// The symbolic thread an instance copies, with the offset of the copy (none for a hole copy).
Feature* master_thread(Feature& f, gp_Vec& offset) {
    offset = gp_Vec(0, 0, 0);
    Feature* cur = &f;
    for (int guard = 0; guard < 64 && cur != nullptr; ++guard) {
        if (cur->kind == FeatureKind::Thread) return cur;
        if (cur->kind != FeatureKind::Instance) return nullptr;
        if (const double* o = vec_or_null(*cur, "offset", 3)) offset += to_vec(o);
        cur = find_feature(ref0(*cur, "master"));
    }
    return nullptr;
}

// The wall a thread copy lies on: the cylinder of the thread face's radius on the same body whose
// axis is the thread face's moved by the offset; none when no hole copy is there.
Tag thread_copy_wall(Feature& thread, const gp_Vec& offset) {
    FaceRec* wall = find_face(ref0(thread, "face"));
    if (wall == nullptr) return kNullTag;
    BRepAdaptor_Surface surface(wall->face);
    if (surface.GetType() != GeomAbs_Cylinder) return kNullTag;
    const gp_Cylinder cylinder = surface.Cylinder();
    const gp_Ax1 axis = cylinder.Axis().Translated(offset);
    const gp_Lin line(axis);
    auto body = store().bodies.find(wall->body);
    if (body == store().bodies.end()) return kNullTag;
    for (Tag face : body->second.faces) {
        FaceRec* rec = find_face(face);
        if (rec == nullptr) continue;
        BRepAdaptor_Surface other(rec->face);
        if (other.GetType() != GeomAbs_Cylinder) continue;
        const gp_Cylinder c = other.Cylinder();
        if (std::fabs(c.Radius() - cylinder.Radius()) <= 1e-7 && c.Axis().IsParallel(axis, 1e-9) &&
            line.Distance(c.Location()) <= 1e-7)
            return face;
    }
    return kNullTag;
}

void flush_batch(BuildContext& ctx) {
    CutBatch batch = std::move(ctx.batch);
    ctx.batch = CutBatch{};
    if (batch.features.empty()) return;
    auto it = ctx.live.find(batch.target);
    if (it == ctx.live.end()) {
        for (Tag t : batch.features)
            fail(store().features[t], QX_MODL_ERR_NOT_A_BODY, ctx);
        return;
    }
    TopTools_ListOfShape args, tools;
    args.Append(it->second.shape);
    for (Keyed& k : batch.tools)
        tools.Append(k.shape);
    BRepAlgoAPI_Cut op;
    op.SetArguments(args);
    op.SetTools(tools);
    op.SetRunParallel(false);
    Keyed result;
    try {
        op.Build();
        if (op.IsDone() && !op.HasErrors() && has_solid(op.Shape())) {
            std::vector<const Keyed*> inputs{&it->second};
            for (Keyed& k : batch.tools)
                inputs.push_back(&k);
            result.shape = op.Shape();
            result.keys = keys_after(op, inputs, result.shape);
        }
    } catch (const Standard_Failure&) {
        result.shape.Nullify();
    }
    if (result.shape.IsNull()) {
        for (Tag t : batch.features)
            fail(store().features[t], QX_MODL_ERR_BUILD_FAILED, ctx);
        return;
    }
    it->second = std::move(result);
    for (Tag t : batch.features) {
        Feature& f = store().features[t];
        f.active = true;
        f.body = batch.target;
    }
}

void add_hole(Feature& f, BuildContext& ctx) {
    gp_Vec offset;
    Feature* master = master_hole(f, offset);
    if (master == nullptr || (master != &f && master->error != 0)) {
        fail(f, QX_MODL_ERR_NOT_A_FEATURE, ctx);
        return;
    }
    Tag target = ref0(*master, "target");
    if (ctx.batch.target != target) flush_batch(ctx);
    auto it = ctx.live.find(target);
    if (it == ctx.live.end()) {
        fail(f, QX_MODL_ERR_NOT_A_BODY, ctx);
        return;
    }
    gp_Dir dir;
    gp_Pnt pos;
    if (!to_dir(vec_or_null(*master, "direction", 3), dir) || !stored_point(*master, "position", pos)) {
        fail(f, QX_MODL_ERR_BAD_ARGUMENT, ctx);
        return;
    }
    pos.Translate(offset);
    TopoDS_Shape tool;
    if (int rc = hole_tool(*master, pos, dir, it->second.shape, tool)) {
        fail(f, rc, ctx);
        return;
    }
    ctx.batch.target = target;
    ctx.batch.tools.push_back(keyed_by_index(tool, f.serial));
    ctx.batch.features.push_back(f.tag);
}

// ---- booleans, links, offsets ----------------------------------------------------------------------

void add_boolean(Feature& f, BuildContext& ctx) {
    Tag target = ref0(f, "target");
    auto tit = ctx.live.find(target);
    if (tit == ctx.live.end()) {
        fail(f, QX_MODL_ERR_NOT_A_BODY, ctx);
        return;
    }
    TopTools_ListOfShape args, tools;
    args.Append(tit->second.shape);
    std::vector<Tag> tool_tags = f.refs["tools"];
    std::vector<const Keyed*> inputs{&tit->second};
    for (Tag t : tool_tags) {
        auto it = ctx.live.find(t);
        if (it == ctx.live.end() || t == target) {
            fail(f, QX_MODL_ERR_NOT_A_BODY, ctx);
            return;
        }
        tools.Append(it->second.shape);
        inputs.push_back(&it->second);
    }
    bool cut = f.kind == FeatureKind::Subtract;
    if (cut) {
        // Tools that miss the target leave nothing to subtract: the subtract fails, as the kernel's
        // boolean of a real host reports it.
        Bnd_Box target_box;
        BRepBndLib::Add(tit->second.shape, target_box);
        bool meets = false;
        for (const TopoDS_Shape& tool : tools) {
            Bnd_Box tool_box;
            BRepBndLib::Add(tool, tool_box);
            meets = meets || !target_box.IsOut(tool_box);
        }
        if (!meets) {
            fail(f, QX_MODL_ERR_BOOLEAN_EMPTY, ctx);
            return;
        }
    }
    std::unique_ptr<BRepAlgoAPI_BooleanOperation> op;
    if (cut)
        op = std::make_unique<BRepAlgoAPI_Cut>();
    else
        op = std::make_unique<BRepAlgoAPI_Fuse>();
    op->SetArguments(args);
    op->SetTools(tools);
    op->SetRunParallel(false);
    try {
        op->Build();
        // A unite leaves no seams: faces of the united bodies that lie in one surface become one
        // face, as a real kernel's unite makes them (blocks built side by side are one block).
        if (!cut && op->IsDone() && !op->HasErrors()) op->SimplifyResult();
    } catch (const Standard_Failure&) {
    }
    if (!op->IsDone() || op->HasErrors()) {
        fail(f, QX_MODL_ERR_BUILD_FAILED, ctx);
        return;
    }
    if (!has_solid(op->Shape())) {
        fail(f, QX_MODL_ERR_BOOLEAN_EMPTY, ctx);
        return;
    }
    if (cut && !cuts_material(*op, tools)) {
        // Every face of the tools fell outside the material (a tool in a void of the target, or
        // one that only touches it): the kernel reports that the tool does not intersect.
        fail(f, QX_MODL_ERR_BOOLEAN_EMPTY, ctx);
        return;
    }
    // Nor does a subtract: a tool face lying in a face of the target (a screw's clearance ending on
    // a pocket's floor) leaves that face whole, not split along the tool's edge into pieces.
    if (cut) simplify_cut(*op);
    Keyed result;
    result.shape = op->Shape();
    result.keys = keys_after(*op, inputs, result.shape);
    for (Tag t : tool_tags) {
        ctx.consumed[t] = std::move(ctx.live[t]);
        ctx.live.erase(t);
    }
    ctx.live[target] = std::move(result);
    f.body = target;
    f.active = true;
}

// The run of subtracts waiting for the kernel, cut in one boolean with all their tools: the kernel's
// general fuse finds the few faces each tool meets, where one cut after another copies and searches
// the whole target again for every tool. When the run's cut fails, or one of its subtracts would
// take nothing away, the subtracts are cut one after another instead, so that each fails by itself
// as it would alone (the volumes and the names of the faces are the same either way: a face split
// by several tools keeps its name in each piece, and the pieces are told apart by place).
void flush_subtracts(BuildContext& ctx) {
    SubtractRun run = std::move(ctx.subtracts);
    ctx.subtracts = SubtractRun{};
    if (run.features.empty()) return;
    auto one_by_one = [&] {
        for (Tag t : run.features) {
            Feature& f = store().features[t];
            try {
                add_boolean(f, ctx);
            } catch (const Standard_Failure&) {
                fail(f, QX_MODL_ERR_BUILD_FAILED, ctx);
            }
        }
    };
    auto tit = ctx.live.find(run.target);
    if (run.features.size() == 1 || tit == ctx.live.end()) return one_by_one();
    Bnd_Box target_box;
    BRepBndLib::Add(tit->second.shape, target_box);
    TopTools_ListOfShape args, tools;
    args.Append(tit->second.shape);
    std::vector<const Keyed*> inputs{&tit->second};
    std::vector<TopTools_ListOfShape> tools_of(run.features.size());
    for (std::size_t i = 0; i < run.features.size(); ++i) {
        bool meets = false;
        for (Tag t : store().features[run.features[i]].refs["tools"]) {
            const Keyed& tool = ctx.live.at(t);
            tools.Append(tool.shape);
            tools_of[i].Append(tool.shape);
            inputs.push_back(&tool);
            Bnd_Box tool_box;
            BRepBndLib::Add(tool.shape, tool_box);
            meets = meets || !target_box.IsOut(tool_box);
        }
        if (!meets) return one_by_one();
    }
    BRepAlgoAPI_Cut op;
    op.SetArguments(args);
    op.SetTools(tools);
    op.SetRunParallel(false);
    try {
        op.Build();
    } catch (const Standard_Failure&) {
        return one_by_one();
    }
    if (!op.IsDone() || op.HasErrors() || !has_solid(op.Shape())) return one_by_one();
    for (const TopTools_ListOfShape& mine : tools_of)
        if (!cuts_material(op, mine)) return one_by_one();
    // As one subtract alone: a tool face lying in a face of the target leaves that face whole.
    simplify_cut(op);
    Keyed result;
    result.shape = op.Shape();
    result.keys = keys_after(op, inputs, result.shape);
    for (Tag t : run.features) {
        Feature& f = store().features[t];
        for (Tag tool : f.refs["tools"]) {
            ctx.consumed[tool] = std::move(ctx.live[tool]);
            ctx.live.erase(tool);
        }
        f.body = run.target;
        f.active = true;
    }
    ctx.live[run.target] = std::move(result);
}

// A subtract joins the run of its target; one whose tools cannot be cut with the run's (a tool
// missing, the target itself, or a tool of the run already) ends the run first.
void add_subtract(Feature& f, BuildContext& ctx) {
    Tag target = ref0(f, "target");
    if (ctx.subtracts.target != target) flush_subtracts(ctx);
    const std::vector<Tag>& tools = f.refs["tools"];
    bool joins = ctx.live.count(target) > 0 && !tools.empty();
    for (Tag t : tools)
        joins =
            joins && t != target && ctx.live.count(t) > 0 && std::count(tools.begin(), tools.end(), t) == 1;
    if (!joins) {
        flush_subtracts(ctx);
        return add_boolean(f, ctx);
    }
    for (Tag t : tools)
        if (ctx.subtracts.tools.count(t) > 0) flush_subtracts(ctx);
    ctx.subtracts.target = target;
    ctx.subtracts.features.push_back(f.tag);
    ctx.subtracts.tools.insert(tools.begin(), tools.end());
}

// Whether a feature may be built while subtracts wait: only a linked body that does not copy the
// run's target or one of its tools (the copies the subtracts then cut away).
bool builds_beside_subtracts(Feature& f, const BuildContext& ctx) {
    if (f.kind == FeatureKind::Subtract) return true;
    if (f.kind != FeatureKind::LinkedBody) return false;
    Tag source = ref0(f, "source");
    return source != ctx.subtracts.target && ctx.subtracts.tools.count(source) == 0;
}

// A relative datum plane on its planar face: origin and normal.
bool datum_plane_on(const Feature& f, const TopoDS_Face& face, gp_Pnt& origin, gp_Dir& n) {
    BRepAdaptor_Surface s(face);
    if (s.GetType() != GeomAbs_Plane) return false;
    gp_Pln pln = s.Plane();
    n = pln.Axis().Direction();
    if (face.Orientation() == TopAbs_REVERSED) n.Reverse();
    // Origin: the plane point nearest the face's centre.
    Bnd_Box box;
    BRepBndLib::Add(face, box);
    gp_Pnt centre =
        box.IsVoid() ? pln.Location() : gp_Pnt((box.CornerMin().XYZ() + box.CornerMax().XYZ()) / 2);
    double h = gp_Vec(pln.Location(), centre).Dot(gp_Vec(n));
    origin = centre.Translated(gp_Vec(n) * (-h));
    double angle = value_or(f, "angle", 0) * kPi / 180.0;
    if (angle != 0) n.Rotate(gp_Ax1(origin, pln.XAxis().Direction()), angle);
    origin.Translate(gp_Vec(n) * value_or(f, "offset", 0));
    return true;
}

// The plane of a datum as this build has it so far: its face as the body now stands (datum planes
// themselves are placed after the bodies, too late for a feature that cuts by them).
bool datum_plane_now(Tag datum, BuildContext& ctx, gp_Pln& plane) {
    Feature* d = find_feature(datum);
    if (d == nullptr || d->kind != FeatureKind::DatumPlane) return false;
    Tag face_tag = ref0(*d, "face");
    auto rec = store().faces.find(face_tag);
    if (rec == store().faces.end()) return false;
    TopoDS_Face face;
    if (auto it = ctx.live.find(rec->second.body); it != ctx.live.end())
        for (KeyMap::Iterator k(it->second.keys); k.More(); k.Next())
            if (k.Value().key == rec->second.key) face = TopoDS::Face(k.Key());
    if (face.IsNull() && rec->second.present) face = rec->second.face;
    gp_Pnt origin;
    gp_Dir n;
    if (face.IsNull() || !datum_plane_on(*d, face, origin, n)) return false;
    plane = gp_Pln(origin, n);
    return true;
}

// Cuts away what lies on one side of the tool sheet's plane: a slab on that side, wider and deeper
// than the body, is subtracted.
void add_trim_body(Feature& f, BuildContext& ctx) {
    Tag target = ref0(f, "target");
    auto tit = ctx.live.find(target);
    if (tit == ctx.live.end()) return fail(f, QX_MODL_ERR_NOT_A_BODY, ctx);
    gp_Pln plane;
    bool found = false;
    TopoDS_Shape sheet;
    if (Tag datum = ref0(f, "datum"); datum != kNullTag) {
        if (!datum_plane_now(datum, ctx, plane)) return fail(f, QX_MODL_ERR_NOT_A_FACE, ctx);
        found = true;
    } else {
        auto sit = ctx.live.find(ref0(f, "tool"));
        if (sit == ctx.live.end()) return fail(f, QX_MODL_ERR_NOT_A_BODY, ctx);
        sheet = sit->second.shape;
    }
    for (TopExp_Explorer e(sheet, TopAbs_FACE); !sheet.IsNull() && e.More(); e.Next()) {
        BRepAdaptor_Surface s(TopoDS::Face(e.Current()));
        if (s.GetType() != GeomAbs_Plane) return fail(f, QX_MODL_ERR_BUILD_FAILED, ctx);
        gp_Pln p = s.Plane();
        if (e.Current().Orientation() == TopAbs_REVERSED) p.SetAxis(p.Axis().Reversed());
        if (!found) {
            plane = p;
            found = true;
        } else if (!p.Axis().Direction().IsEqual(plane.Axis().Direction(), 1e-9) ||
                   plane.Distance(p.Location()) > 1e-6) {
            return fail(f, QX_MODL_ERR_BUILD_FAILED, ctx);
        }
    }
    if (!found) return fail(f, QX_MODL_ERR_NOT_A_BODY, ctx);
    gp_Dir away = plane.Axis().Direction();
    if (f.flags["reverse"] != 0) away.Reverse();
    Bnd_Box box;
    BRepBndLib::Add(tit->second.shape, box);
    if (box.IsVoid()) return fail(f, QX_MODL_ERR_NOT_A_BODY, ctx);
    gp_Pnt centre((box.CornerMin().XYZ() + box.CornerMax().XYZ()) / 2);
    double reach = std::sqrt(box.SquareExtent()) + 1.0;
    double h = gp_Vec(plane.Location(), centre).Dot(gp_Vec(away));
    gp_Pnt origin = centre.Translated(gp_Vec(away) * (-h));
    gp_Pln slab_plane(origin, away);
    TopoDS_Face face = BRepBuilderAPI_MakeFace(slab_plane, -reach, reach, -reach, reach).Face();
    BRepPrimAPI_MakePrism prism(face, gp_Vec(away) * (2 * reach + std::fabs(h)));
    if (!prism.IsDone()) return fail(f, QX_MODL_ERR_BUILD_FAILED, ctx);
    Keyed tool = keyed_by_index(prism.Shape(), f.serial);
    BRepAlgoAPI_Cut op;
    TopTools_ListOfShape args, tools;
    args.Append(tit->second.shape);
    tools.Append(tool.shape);
    op.SetArguments(args);
    op.SetTools(tools);
    op.SetRunParallel(false);
    try {
        op.Build();
        if (op.IsDone() && !op.HasErrors()) op.SimplifyResult();
    } catch (const Standard_Failure&) {
    }
    if (!op.IsDone() || op.HasErrors()) return fail(f, QX_MODL_ERR_BUILD_FAILED, ctx);
    if (!has_solid(op.Shape())) return fail(f, QX_MODL_ERR_BOOLEAN_EMPTY, ctx);
    Keyed result;
    result.shape = op.Shape();
    result.keys = keys_after(op, {&tit->second, &tool}, result.shape);
    ctx.live[target] = std::move(result);
    f.body = target;
    f.active = true;
}

// The transform of a linked feature: from its context occurrence when it has one alive, else the
// one it keeps.
Xform link_transform(Feature& f) {
    Tag context = ref0(f, "context");
    if (context != kNullTag && geom_find_occurrence(context)) {
        Xform x =
            xform_compose(xform_inverse(part_to_absolute(f.part)), geom_occurrence_to_absolute(context));
        f.vecs["transform"].assign(x.begin(), x.end());
        return x;
    }
    const double* t = vec_or_null(f, "transform", 12);
    if (t == nullptr) return xform_identity();
    Xform x{};
    std::copy(t, t + 12, x.begin());
    return x;
}

// The source of a link as built now: its keyed shape (before the link's transform).
bool link_source(Tag source, BuildContext& ctx, Keyed& out) {
    auto it = ctx.live.find(source);
    if (it != ctx.live.end()) {
        out = it->second;
        return true;
    }
    Body* sb = find_any_body(source);
    if (sb == nullptr) return false;
    if (sb->part != ctx.part) ensure_built(sb->part);
    if (sb->shape.IsNull()) return false;
    out.shape = sb->shape;
    std::vector<std::string> keys = face_keys_of(*sb);
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(sb->shape, TopAbs_FACE, faces);
    for (int i = 1; i <= faces.Extent(); ++i) {
        FaceKeyed k;
        k.key = keys[i - 1];
        out.keys.Bind(faces(i), k);
    }
    return true;
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line))
        out.push_back(line);
    return out;
}

// A linked feature whose link is broken or fixed at its time stamp: the shape it keeps. False when
// the link is live.
bool add_frozen(Feature& f, BuildContext& ctx, Tag source) {
    auto fix = f.flags.find("fix");
    if (!f.broken && (fix == f.flags.end() || fix->second == 0)) return false;
    if (f.frozen.IsNull()) {
        fail(f, QX_MODL_ERR_NO_GEOMETRY, ctx);
        return true;
    }
    ctx.live[f.body] = keyed_as_copy(f.frozen, f.serial, source, split_lines(f.texts["frozen_keys"]));
    f.active = true;
    return true;
}

void add_linked_body(Feature& f, BuildContext& ctx) {
    Tag source = ref0(f, "source");
    if (add_frozen(f, ctx, source)) return;
    Keyed src;
    if (!link_source(source, ctx, src)) {
        fail(f, QX_MODL_ERR_NO_OBJECT, ctx);
        return;
    }
    Xform x = link_transform(f);
    ctx.live[f.body] = keyed_as_copy(copied(src.shape, x), f.serial, source, keys_in_order(src));
    f.linked_from = src.shape;
    f.active = true;
}

// A face with the orientation it has in `shape` (names are kept per face whatever its orientation).
TopoDS_Face face_as_in(const TopoDS_Shape& shape, const TopoDS_Shape& face) {
    for (TopExp_Explorer e(shape, TopAbs_FACE); e.More(); e.Next())
        if (e.Current().IsSame(face)) return TopoDS::Face(e.Current());
    return TopoDS::Face(face);
}

// Moves a face that is not planar (a cylinder, cone, torus, sphere or spline) along its outward
// normal by d: the kernel offsets that face alone, its neighbours are extended or trimmed to meet
// it. Names follow the faces through the operation's history. 0 or a host code; the kernel's
// refusal (a bore closing up, a face that cannot be offset) is the host's offset refusal.
// False when moving the face by d would shrink a cylinder, sphere or cone to nothing: the radius
// on the side of the face's outward normal must stay positive (a bore of radius 5 offset by 6 into
// the material is no surface, though the kernel answers a cylinder of radius 1 for it).
bool offset_keeps_radius(const TopoDS_Face& face, double d) {
    BRepAdaptor_Surface s(face);
    double u = (s.FirstUParameter() + s.LastUParameter()) / 2,
           v = (s.FirstVParameter() + s.LastVParameter()) / 2;
    gp_Pnt p;
    gp_Vec du, dv;
    s.D1(u, v, p, du, dv);
    gp_Vec n = du.Crossed(dv);
    if (n.Magnitude() < 1e-12) return true;
    n.Normalize();
    if (face.Orientation() == TopAbs_REVERSED) n.Reverse();
    gp_Pnt centre;
    double radius = 0;
    switch (s.GetType()) {
    case GeomAbs_Cylinder: {
        gp_Ax1 axis = s.Cylinder().Axis();
        gp_Vec along(axis.Direction());
        centre = axis.Location().Translated(along * gp_Vec(axis.Location(), p).Dot(along));
        radius = s.Cylinder().Radius();
        break;
    }
    case GeomAbs_Sphere:
        centre = s.Sphere().Location();
        radius = s.Sphere().Radius();
        break;
    case GeomAbs_Cone: {
        gp_Ax1 axis = s.Cone().Axis();
        gp_Vec along(axis.Direction());
        centre = axis.Location().Translated(along * gp_Vec(axis.Location(), p).Dot(along));
        radius = centre.Distance(p);
        break;
    }
    default:
        return true;
    }
    gp_Vec radial(centre, p);
    if (radial.Magnitude() < 1e-12) return true;
    // A convex face (normal away from the axis) grows with d, a concave one shrinks.
    double after = radial.Dot(n) > 0 ? radius + d : radius - d;
    return after > 1e-6;
}

int offset_curved_face(Keyed& body, const TopoDS_Face& face, double d) {
    if (!offset_keeps_radius(face, d)) return QX_MODL_ERR_OFFSET_REFUSED;
    TopoDS_Shape result;
    BRepOffset_MakeOffset offset;
    try {
        offset.Initialize(body.shape, 0.0, 1e-7, BRepOffset_Skin, Standard_False, Standard_False,
                          GeomAbs_Intersection);
        offset.SetOffsetOnFace(face, d);
        offset.MakeOffsetShape();
        if (!offset.IsDone() || offset.Error() != BRepOffset_NoError) return QX_MODL_ERR_OFFSET_REFUSED;
        result = offset.Shape();
        // The kernel hands back the closed skin of the solid: the solid is made again from it.
        if (!has_solid(result)) {
            BRepBuilderAPI_MakeSolid solid;
            for (TopExp_Explorer e(result, TopAbs_SHELL); e.More(); e.Next())
                solid.Add(TopoDS::Shell(e.Current()));
            if (!solid.IsDone()) return QX_MODL_ERR_OFFSET_REFUSED;
            TopoDS_Solid made = solid.Solid();
            BRepLib::OrientClosedSolid(made);
            result = made;
        }
    } catch (const Standard_Failure&) {
        return QX_MODL_ERR_OFFSET_REFUSED;
    }
    if (!has_solid(result) || !BRepCheck_Analyzer(result).IsValid()) return QX_MODL_ERR_OFFSET_REFUSED;
    TopTools_IndexedMapOfShape result_faces;
    TopExp::MapShapes(result, TopAbs_FACE, result_faces);
    KeyMap keys;
    for (KeyMap::Iterator it(body.keys); it.More(); it.Next()) {
        // The offset face is what the kernel generated from the face; its neighbours are modified.
        TopTools_ListOfShape modified = offset.Generated(it.Key());
        if (modified.IsEmpty()) modified = offset.Modified(it.Key());
        if (modified.IsEmpty()) {
            if (result_faces.Contains(it.Key()) && !keys.IsBound(it.Key())) keys.Bind(it.Key(), it.Value());
            continue;
        }
        for (TopTools_ListOfShape::Iterator m(modified); m.More(); m.Next())
            if (result_faces.Contains(m.Value()) && !keys.IsBound(m.Value()))
                keys.Bind(m.Value(), it.Value());
    }
    body.shape = result;
    body.keys = std::move(keys);
    return 0;
}

// Moves one face of a keyed shape along its outward normal by d. 0 or a host code.
int offset_one_face(Keyed& body, const std::string& key, double d, int serial) {
    TopoDS_Face face;
    FaceKeyed name;
    for (KeyMap::Iterator it(body.keys); it.More(); it.Next()) {
        if (it.Value().key == key) {
            face = TopoDS::Face(it.Key());
            name = it.Value();
            break;
        }
    }
    if (face.IsNull()) return QX_MODL_ERR_NOT_A_FACE;
    face = face_as_in(body.shape, face);
    BRepAdaptor_Surface surface(face);
    if (surface.GetType() != GeomAbs_Plane) return offset_curved_face(body, face, d);
    gp_Dir n = surface.Plane().Axis().Direction();
    if (face.Orientation() == TopAbs_REVERSED) n.Reverse();
    BRepPrimAPI_MakePrism prism(face, gp_Vec(n) * d);
    if (!prism.IsDone()) return QX_MODL_ERR_OFFSET_REFUSED;
    Keyed tool = keyed_by_index(prism.Shape(), serial);
    // The far face of the prism is where the offset face now lies: it keeps the face's name.
    tool.keys.Bind(prism.LastShape(), name);
    std::unique_ptr<BRepAlgoAPI_BooleanOperation> op;
    if (d > 0)
        op = std::make_unique<BRepAlgoAPI_Fuse>();
    else
        op = std::make_unique<BRepAlgoAPI_Cut>();
    TopTools_ListOfShape args, tools;
    args.Append(body.shape);
    tools.Append(tool.shape);
    op->SetArguments(args);
    op->SetTools(tools);
    op->SetRunParallel(false);
    try {
        op->Build();
        if (op->IsDone() && !op->HasErrors()) op->SimplifyResult();
    } catch (const Standard_Failure&) {
    }
    if (!op->IsDone() || op->HasErrors() || !has_solid(op->Shape())) return QX_MODL_ERR_OFFSET_REFUSED;
    Keyed result;
    result.shape = op->Shape();
    result.keys = keys_after(*op, {&body, &tool}, result.shape);
    // Decided from the face and the result, not from the body's extent: the result must be a valid
    // solid, the moved face must still bound material (an offset deeper than the face's own
    // material leaves it in the air: a thin arm offset through its thickness is gone), and the cut
    // must not split the body.
    if (!BRepCheck_Analyzer(result.shape).IsValid()) return QX_MODL_ERR_OFFSET_REFUSED;
    bool kept = false;
    for (KeyMap::Iterator it(result.keys); it.More() && !kept; it.Next())
        kept = it.Value().key == name.key;
    if (!kept) {
        // The moved face may have joined a neighbour already moved into the same plane (a wall
        // made of several faces): it bounds material as that face does.
        TopTools_IndexedMapOfShape result_faces;
        TopExp::MapShapes(result.shape, TopAbs_FACE, result_faces);
        kept = result_faces.Contains(prism.LastShape());
        for (TopTools_ListOfShape::Iterator m(op->Modified(prism.LastShape())); m.More() && !kept; m.Next())
            kept = result_faces.Contains(m.Value());
    }
    if (!kept) return QX_MODL_ERR_OFFSET_REFUSED;
    auto solids = [](const TopoDS_Shape& shape) {
        int count = 0;
        for (TopExp_Explorer e(shape, TopAbs_SOLID); e.More(); e.Next())
            ++count;
        return count;
    };
    if (d < 0 && solids(result.shape) > solids(body.shape)) return QX_MODL_ERR_OFFSET_REFUSED;
    body = std::move(result);
    return 0;
}

void add_offset(Feature& f, BuildContext& ctx) {
    auto tit = ctx.live.find(f.body);
    if (tit == ctx.live.end()) {
        fail(f, QX_MODL_ERR_NOT_A_BODY, ctx);
        return;
    }
    double d = value_or(f, "distance", 0);
    std::vector<std::string> keys;
    for (Tag face : f.refs["faces"]) {
        auto it = store().faces.find(face);
        if (it == store().faces.end()) {
            fail(f, QX_MODL_ERR_NOT_A_FACE, ctx);
            return;
        }
        keys.push_back(it->second.key);
    }
    if (d != 0) {
        Keyed work = tit->second;
        std::set<std::string> present;
        for (KeyMap::Iterator it(work.keys); it.More(); it.Next())
            present.insert(it.Value().key);
        for (const std::string& key : keys) {
            if (present.count(key) == 0) {
                fail(f, QX_MODL_ERR_NOT_A_FACE, ctx);
                return;
            }
        }
        for (const std::string& key : keys) {
            int rc = offset_one_face(work, key, d, f.serial);
            // Faces of one surface move together: a face that an earlier face's move took in is
            // already where it is to be.
            if (rc == QX_MODL_ERR_NOT_A_FACE) continue;
            if (rc != 0) {
                fail(f, rc, ctx);
                return;
            }
        }
        tit->second = std::move(work);
    }
    f.active = true;
}

TopoDS_Face current_face(Tag face, BuildContext& ctx);

// A sheet of faces of a source body, moved into this part. `faces` are face tags of the source.
void add_linked_sheet(Feature& f, BuildContext& ctx, const std::vector<Tag>& faces) {
    Tag source_body = kNullTag;
    if (!faces.empty()) {
        auto fr = store().faces.find(faces.front());
        if (fr != store().faces.end()) source_body = fr->second.body;
    }
    if (add_frozen(f, ctx, source_body)) return;
    BRep_Builder builder;
    TopoDS_Compound sheet;
    builder.MakeCompound(sheet);
    std::vector<std::string> keys;
    auto rev = f.flags.find("reverse");
    bool reverse = rev != f.flags.end() && rev->second != 0;
    for (Tag t : faces) {
        TopoDS_Shape face = current_face(t, ctx);
        if (face.IsNull()) {
            fail(f, QX_MODL_ERR_NOT_A_FACE, ctx);
            return;
        }
        const FaceRec& rec = store().faces[t];
        source_body = rec.body;
        if (reverse) face.Reverse();
        builder.Add(sheet, face);
        keys.push_back(rec.key);
    }
    Xform x = link_transform(f);
    TopoDS_Shape shape = moved(sheet, x);
    // Compound order is the order faces were added; the kernel's face map follows it.
    ctx.live[f.body] = keyed_as_copy(shape, f.serial, source_body, keys);
    // The source body as copied, so that the inter-part update sees when it changes.
    f.linked_from = TopoDS_Shape();
    if (auto live = ctx.live.find(source_body); live != ctx.live.end() && live->first != f.body)
        f.linked_from = live->second.shape;
    else if (Body* sb = find_any_body(source_body))
        f.linked_from = sb->shape;
    f.active = true;
}

// Faces of a body reached from a seed across shared edges without entering a boundary face.
std::vector<Tag> region_faces(Tag seed, const std::vector<Tag>& boundary) {
    std::vector<Tag> out;
    FaceRec* start = find_face(seed);
    if (start == nullptr) return out;
    Body* body = find_any_body(start->body);
    if (body == nullptr) return out;
    TopTools_IndexedDataMapOfShapeListOfShape edge_faces;
    TopExp::MapShapesAndAncestors(body->shape, TopAbs_EDGE, TopAbs_FACE, edge_faces);
    NCollection_DataMap<TopoDS_Shape, Tag, TopTools_ShapeMapHasher> tag_of;
    for (Tag t : body->faces)
        if (FaceRec* r = find_face(t)) tag_of.Bind(r->face, t);
    std::set<Tag> stop(boundary.begin(), boundary.end());
    std::set<Tag> seen{seed};
    std::vector<Tag> todo{seed};
    while (!todo.empty()) {
        Tag t = todo.back();
        todo.pop_back();
        out.push_back(t);
        FaceRec* r = find_face(t);
        for (TopExp_Explorer e(r->face, TopAbs_EDGE); e.More(); e.Next()) {
            int index = edge_faces.FindIndex(e.Current());
            if (index == 0) continue;
            for (TopTools_ListOfShape::Iterator n(edge_faces(index)); n.More(); n.Next()) {
                if (!tag_of.IsBound(n.Value())) continue;
                Tag next = tag_of.Find(n.Value());
                if (seen.count(next) || stop.count(next)) continue;
                seen.insert(next);
                todo.push_back(next);
            }
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// A face as this build has it so far: from the body being built when the face is of this part,
// else as its own part was built.
TopoDS_Face current_face(Tag face, BuildContext& ctx) {
    auto it = store().faces.find(face);
    if (it == store().faces.end()) return {};
    auto live = ctx.live.find(it->second.body);
    if (live != ctx.live.end()) {
        for (KeyMap::Iterator k(live->second.keys); k.More(); k.Next())
            if (k.Value().key == it->second.key) return face_as_in(live->second.shape, k.Key());
        return {};
    }
    Tag part = owning_part(face);
    if (part != ctx.part) ensure_built(part);
    FaceRec* rec = find_face(face);
    return rec == nullptr ? TopoDS_Face() : rec->face;
}

void add_offset_surface(Feature& f, BuildContext& ctx) {
    TopoDS_Face face = current_face(ref0(f, "face"), ctx);
    if (face.IsNull()) return fail(f, QX_MODL_ERR_NOT_A_FACE, ctx);
    double d = value_or(f, "distance", 0);
    TopoDS_Shape sheet;
    if (d == 0) {
        sheet = face;
    } else {
        // The host's sense is the face normal out of the material; the kernel's sense of a lone
        // face is its own. Offset, and take the other side when the sheet went the wrong way.
        BRepAdaptor_Surface s(face);
        double u = (s.FirstUParameter() + s.LastUParameter()) / 2,
               v = (s.FirstVParameter() + s.LastVParameter()) / 2;
        gp_Pnt p;
        gp_Vec du, dv;
        s.D1(u, v, p, du, dv);
        gp_Vec n = du.Crossed(dv);
        if (n.Magnitude() < 1e-12) return fail(f, QX_MODL_ERR_OFFSET_REFUSED, ctx);
        n.Normalize();
        if (face.Orientation() == TopAbs_REVERSED) n.Reverse();
        gp_Pnt wanted = p.Translated(n * d);
        for (double sense : {1.0, -1.0}) {
            BRepOffsetAPI_MakeOffsetShape offset;
            offset.PerformByJoin(face, sense * d, 1e-7);
            if (!offset.IsDone()) continue;
            BRepExtrema_DistShapeShape check(offset.Shape(), BRepBuilderAPI_MakeVertex(wanted).Vertex());
            if (check.IsDone() && check.NbSolution() > 0 && check.Value() < 1e-6) {
                sheet = offset.Shape();
                break;
            }
        }
        if (sheet.IsNull()) return fail(f, QX_MODL_ERR_OFFSET_REFUSED, ctx);
    }
    if (!TopExp_Explorer(sheet, TopAbs_FACE).More()) return fail(f, QX_MODL_ERR_OFFSET_REFUSED, ctx);
    ctx.live[f.body] = keyed_by_index(sheet, f.serial);
    f.active = true;
}

void add_intersect(Feature& f, BuildContext& ctx) {
    auto a = ctx.live.find(ref0(f, "sheet"));
    auto b = ctx.live.find(ref0(f, "body"));
    if (a == ctx.live.end() || b == ctx.live.end()) {
        fail(f, QX_MODL_ERR_NOT_A_BODY, ctx);
        return;
    }
    BRepAlgoAPI_Section section(a->second.shape, b->second.shape, false);
    section.Approximation(true);
    try {
        section.Build();
    } catch (const Standard_Failure&) {
    }
    if (!section.IsDone() || section.HasErrors()) {
        fail(f, QX_MODL_ERR_BUILD_FAILED, ctx);
        return;
    }
    if (!TopExp_Explorer(section.Shape(), TopAbs_EDGE).More()) {
        fail(f, QX_MODL_ERR_BOOLEAN_EMPTY, ctx);
        return;
    }
    Keyed k;
    k.shape = section.Shape();
    ctx.live[f.body] = std::move(k);
    f.active = true;
}

// ---- points and datums (after the bodies are named) ---------------------------------------------

TopoDS_Shape curve_shape(Tag t) {
    if (EdgeRec* e = find_edge(t)) return e->edge;
    if (CurveRec* c = find_curve(t)) return c->shape;
    return {};
}

bool curve_adaptor(Tag t, BRepAdaptor_Curve& out) {
    TopoDS_Shape s = curve_shape(t);
    if (s.IsNull() || s.ShapeType() != TopAbs_EDGE) return false;
    out.Initialize(TopoDS::Edge(s));
    return true;
}

void set_point(Tag point, const gp_Pnt& p) {
    CurveRec* c = find_curve(point);
    if (c == nullptr) return;
    c->data = {p.X(), p.Y(), p.Z()};
    c->shape = BRepBuilderAPI_MakeVertex(p).Vertex();
}

int compute_smart_point(Feature& f, gp_Pnt& p) {
    int method = f.flags["method"];
    switch (method) {
    case 1: { // on a face at (u, v)
        FaceRec* face = find_face(ref0(f, "face"));
        if (face == nullptr) return QX_MODL_ERR_NOT_A_FACE;
        BRepAdaptor_Surface s(face->face);
        double u = value_or(f, "u", 0), v = value_or(f, "v", 0);
        auto normalised = f.flags.find("normalised");
        if (normalised != f.flags.end() && normalised->second != 0) {
            // Over the face's own ranges as it is now (points of older files keep raw parameters).
            const double* r = face_uv_bounds(*face);
            u = r[0] + u * (r[1] - r[0]);
            v = r[2] + v * (r[3] - r[2]);
        }
        p = s.Value(u, v);
        return 0;
    }
    case 2:
        p = gp_Pnt(value_or(f, "x", 0), value_or(f, "y", 0), value_or(f, "z", 0));
        return 0;
    case 3: { // arc centre
        BRepAdaptor_Curve c;
        if (!curve_adaptor(ref0(f, "curve"), c)) return QX_MODL_ERR_NOT_A_CURVE;
        if (c.GetType() != GeomAbs_Circle) return QX_MODL_ERR_NOT_A_CURVE;
        p = c.Circle().Location();
        return 0;
    }
    case 4: { // on a curve at t in [0, 1]
        BRepAdaptor_Curve c;
        if (!curve_adaptor(ref0(f, "curve"), c)) return QX_MODL_ERR_NOT_A_CURVE;
        double t = value_or(f, "t", 0);
        p = c.Value(c.FirstParameter() + t * (c.LastParameter() - c.FirstParameter()));
        return 0;
    }
    case 5: { // offset from a point
        CurveRec* base = find_curve(ref0(f, "point"));
        const double* dir = vec_or_null(f, "direction", 3);
        gp_Dir d;
        if (base == nullptr || base->data.size() < 3 || !to_dir(dir, d)) return QX_MODL_ERR_BAD_ARGUMENT;
        p = to_pnt(base->data.data()).Translated(gp_Vec(d) * value_or(f, "distance", 0));
        return 0;
    }
    case 6: { // where two curves meet
        auto it = f.refs.find("curves");
        if (it == f.refs.end() || it->second.size() != 2) return QX_MODL_ERR_BAD_ARGUMENT;
        TopoDS_Shape a = curve_shape(it->second[0]), b = curve_shape(it->second[1]);
        if (a.IsNull() || b.IsNull()) return QX_MODL_ERR_NOT_A_CURVE;
        BRepExtrema_DistShapeShape dist(a, b);
        if (!dist.IsDone() || dist.NbSolution() == 0 || dist.Value() > 1e-6) return QX_MODL_ERR_BOOLEAN_EMPTY;
        const double* help = vec_or_null(f, "help", 3);
        double best = 1e300;
        for (int i = 1; i <= dist.NbSolution(); ++i) {
            gp_Pnt q = dist.PointOnShape1(i);
            double d = help == nullptr ? 0.0 : q.Distance(to_pnt(help));
            if (d < best) {
                best = d;
                p = q;
            }
            if (help == nullptr) break;
        }
        return 0;
    }
    default:
        return QX_MODL_ERR_BAD_ARGUMENT;
    }
}

void build_late(Feature& f, BuildContext& ctx) {
    switch (f.kind) {
    case FeatureKind::Thread: {
        FaceRec* face = find_face(ref0(f, "face"));
        if (face == nullptr) return fail(f, QX_MODL_ERR_NOT_A_FACE, ctx);
        if (BRepAdaptor_Surface(face->face).GetType() != GeomAbs_Cylinder)
            return fail(f, QX_MODL_ERR_NOT_A_FACE, ctx);
        f.active = true;
        return;
    }
    case FeatureKind::DatumPoint:
    case FeatureKind::SmartPoint: {
        gp_Pnt p;
        if (f.kind == FeatureKind::SmartPoint && f.flags["method"] == 7) {
            // A line through two points of the part, kept with them.
            auto points = f.refs.find("points");
            CurveRec* a = points != f.refs.end() && points->second.size() == 2 ? find_curve(points->second[0])
                                                                               : nullptr;
            CurveRec* b = points != f.refs.end() && points->second.size() == 2 ? find_curve(points->second[1])
                                                                               : nullptr;
            CurveRec* out = find_curve(ref0(f, "result"));
            if (a == nullptr || b == nullptr || out == nullptr || a->data.size() < 3 || b->data.size() < 3)
                return fail(f, QX_MODL_ERR_NOT_A_CURVE, ctx);
            gp_Pnt pa = to_pnt(a->data.data()), pb = to_pnt(b->data.data());
            if (pa.Distance(pb) < 1e-9) return fail(f, QX_MODL_ERR_BAD_ARGUMENT, ctx);
            out->kind = kLineType;
            out->data = {pa.X(), pa.Y(), pa.Z(), pb.X(), pb.Y(), pb.Z()};
            out->shape = BRepBuilderAPI_MakeEdge(pa, pb).Edge();
            f.result = out->data;
            f.active = true;
            return;
        }
        if (f.kind == FeatureKind::DatumPoint) {
            if (!stored_point(f, "point", p)) return fail(f, QX_MODL_ERR_BAD_ARGUMENT, ctx);
        } else if (int rc = compute_smart_point(f, p)) {
            return fail(f, rc, ctx);
        }
        f.result = {p.X(), p.Y(), p.Z()};
        set_point(ref0(f, "result"), p);
        f.active = true;
        return;
    }
    case FeatureKind::DatumPlane: {
        FaceRec* face = find_face(ref0(f, "face"));
        if (face == nullptr) return fail(f, QX_MODL_ERR_NOT_A_FACE, ctx);
        gp_Pnt origin;
        gp_Dir n;
        if (!datum_plane_on(f, face->face, origin, n)) return fail(f, QX_MODL_ERR_NOT_A_FACE, ctx);
        f.result = {origin.X(), origin.Y(), origin.Z(), n.X(), n.Y(), n.Z()};
        if (CurveRec* c = find_curve(ref0(f, "result"))) c->data = f.result;
        f.active = true;
        return;
    }
    case FeatureKind::LinkedCurve: {
        Tag edge = ref0(f, "edge");
        Tag part = owning_part(edge);
        if (part != ctx.part) ensure_built(part);
        EdgeRec* rec = find_edge(edge);
        CurveRec* out = find_curve(ref0(f, "result"));
        if (rec == nullptr || out == nullptr) return fail(f, QX_MODL_ERR_NOT_AN_EDGE, ctx);
        Xform x = link_transform(f);
        out->shape = moved(rec->edge, x);
        if (Body* sb = find_any_body(rec->body)) f.linked_from = sb->shape;
        BRepAdaptor_Curve c(TopoDS::Edge(out->shape));
        gp_Pnt a = c.Value(c.FirstParameter()), b = c.Value(c.LastParameter());
        out->data = {a.X(), a.Y(), a.Z(), b.X(), b.Y(), b.Z()};
        f.active = true;
        return;
    }
    case FeatureKind::SolidPiece: {
        // Stands while its subtraction still leaves the body in as many solids.
        Feature* cut = find_feature(ref0(f, "subtract"));
        Body* body = find_body(f.body);
        if (cut == nullptr || !cut->active || body == nullptr || body->shape.IsNull()) return;
        int solids = 0;
        for (TopExp_Explorer e(body->shape, TopAbs_SOLID); e.More(); e.Next())
            ++solids;
        const double* piece = vec_or_null(f, "piece", 1);
        f.active = piece != nullptr && solids > static_cast<int>(*piece);
        return;
    }
    default:
        return;
    }
}

bool is_late(FeatureKind kind) {
    return kind == FeatureKind::Thread || kind == FeatureKind::DatumPoint ||
           kind == FeatureKind::SmartPoint || kind == FeatureKind::DatumPlane ||
           kind == FeatureKind::LinkedCurve || kind == FeatureKind::SolidPiece;
}

// ---- naming ---------------------------------------------------------------------------------------

// A sort key of a shape's place: the centre of its box, rounded so that noise does not reorder.
std::array<long long, 3> place_of(const TopoDS_Shape& shape) {
    Bnd_Box box;
    BRepBndLib::Add(shape, box);
    if (box.IsVoid()) return {0, 0, 0};
    gp_XYZ c = (box.CornerMin().XYZ() + box.CornerMax().XYZ()) / 2;
    return {std::llround(c.X() * 1e4), std::llround(c.Y() * 1e4), std::llround(c.Z() * 1e4)};
}

// The size of a face (its area) or an edge (its length), rounded so that noise does not reorder.
long long piece_size(const TopoDS_Shape& shape) {
    GProp_GProps props;
    if (shape.ShapeType() == TopAbs_FACE)
        BRepGProp::SurfaceProperties(shape, props);
    else
        BRepGProp::LinearProperties(shape, props);
    return std::llround(props.Mass() * 1e4);
}

// Makes keys unique. Several faces (edges) of one key are the pieces of one that a later feature
// split: the largest piece keeps the key, so that a reference made before the split (and saved)
// names the same face in every build, whatever the other pieces are and wherever they lie; the
// others get "#n" in place order. Pieces of one size go by place.
void dedupe(std::vector<std::string>& keys, const std::vector<TopoDS_Shape>& shapes) {
    std::unordered_map<std::string, std::vector<size_t>> groups;
    for (size_t i = 0; i < keys.size(); ++i)
        groups[keys[i]].push_back(i);
    for (auto& [key, members] : groups) {
        if (members.size() < 2) continue;
        std::vector<std::pair<std::array<long long, 3>, size_t>> order;
        for (size_t i : members)
            order.emplace_back(place_of(shapes[i]), i);
        std::sort(order.begin(), order.end());
        std::size_t largest = 0;
        long long largest_size = piece_size(shapes[order[0].second]);
        for (std::size_t n = 1; n < order.size(); ++n)
            if (long long size = piece_size(shapes[order[n].second]); size > largest_size) {
                largest = n;
                largest_size = size;
            }
        std::rotate(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(largest),
                    order.begin() + static_cast<std::ptrdiff_t>(largest) + 1);
        for (size_t n = 1; n < order.size(); ++n)
            keys[order[n].second] = key + "#" + std::to_string(n);
    }
}

void set_status(Tag tag, int status) {
    if (ObjectHeader* h = find_object(tag)) h->status = status;
}

void name_body(Body& body, const Keyed& k, const std::map<int, Tag>& feature_by_serial) {
    GeomStore& st = store();
    for (Tag t : body.faces) {
        st.faces[t].present = false;
        set_status(t, kStatusDeleted);
    }
    for (Tag t : body.edges) {
        st.edges[t].present = false;
        set_status(t, kStatusDeleted);
    }
    body.faces.clear();
    body.edges.clear();
    body.shape = k.shape;
    if (k.shape.IsNull()) return;
    int own_serial = 0;
    if (auto it = st.features.find(body.feature); it != st.features.end()) own_serial = it->second.serial;

    TopTools_IndexedMapOfShape fmap;
    TopExp::MapShapes(k.shape, TopAbs_FACE, fmap);
    std::vector<std::string> keys(fmap.Extent());
    std::vector<FaceKeyed> named(fmap.Extent());
    std::vector<TopoDS_Shape> shapes(fmap.Extent());
    for (int i = 1; i <= fmap.Extent(); ++i) {
        shapes[i - 1] = fmap(i);
        if (k.keys.IsBound(fmap(i))) {
            named[i - 1] = k.keys.Find(fmap(i));
        } else {
            named[i - 1].key = std::to_string(own_serial) + ":x";
        }
        keys[i - 1] = named[i - 1].key;
    }
    dedupe(keys, shapes);
    NCollection_DataMap<TopoDS_Shape, std::string, TopTools_ShapeMapHasher> key_of_face;
    for (size_t i = 0; i < keys.size(); ++i) {
        Tag& tag = body.face_tags[keys[i]];
        bool fresh = tag == kNullTag;
        if (fresh) tag = new_object(kBodyType, kFaceSubtype, body.part).tag;
        set_status(tag, kStatusAlive);
        FaceRec& rec = st.faces[tag];
        rec.tag = tag;
        rec.body = body.tag;
        rec.key = keys[i];
        rec.face = TopoDS::Face(shapes[i]);
        rec.present = true;
        auto fs = feature_by_serial.find(serial_of_key(keys[i]));
        rec.feature = fs == feature_by_serial.end() ? kNullTag : fs->second;
        body.faces.push_back(tag);
        key_of_face.Bind(shapes[i], keys[i]);
        if (fresh && named[i].origin_body != kNullTag) {
            auto ob = st.bodies.find(named[i].origin_body);
            if (ob != st.bodies.end()) {
                auto of = ob->second.face_tags.find(named[i].origin_key);
                if (of != ob->second.face_tags.end()) geom_attr_copy_all(of->second, tag);
            }
        }
    }

    TopTools_IndexedDataMapOfShapeListOfShape emap;
    TopExp::MapShapesAndAncestors(k.shape, TopAbs_EDGE, TopAbs_FACE, emap);
    std::vector<std::string> ekeys;
    std::vector<TopoDS_Shape> edges;
    std::vector<std::vector<TopoDS_Shape>> edge_faces;
    for (int i = 1; i <= emap.Extent(); ++i) {
        const TopoDS_Edge& e = TopoDS::Edge(emap.FindKey(i));
        if (BRep_Tool::Degenerated(e)) continue;
        std::set<std::string> adjacent;
        std::vector<TopoDS_Shape> faces;
        for (TopTools_ListOfShape::Iterator it(emap(i)); it.More(); it.Next()) {
            bool seen = false;
            for (const TopoDS_Shape& f : faces)
                seen = seen || f.IsSame(it.Value());
            if (!seen) faces.push_back(it.Value());
            if (key_of_face.IsBound(it.Value())) adjacent.insert(key_of_face.Find(it.Value()));
        }
        // The seam of a closed face is no edge to the host.
        if (faces.size() == 1 && BRep_Tool::IsClosed(e, TopoDS::Face(faces.front()))) continue;
        std::string key = "e";
        for (const std::string& a : adjacent)
            key += "|" + a;
        ekeys.push_back(key);
        edges.push_back(e);
        edge_faces.push_back(std::move(faces));
    }
    dedupe(ekeys, edges);
    NCollection_DataMap<TopoDS_Shape, Tag, TopTools_ShapeMapHasher> tag_of_edge;
    NCollection_DataMap<TopoDS_Shape, Tag, TopTools_ShapeMapHasher> tag_of_face;
    for (size_t i = 0; i < shapes.size(); ++i)
        tag_of_face.Bind(shapes[i], body.faces[i]);
    for (size_t i = 0; i < ekeys.size(); ++i) {
        Tag& tag = body.edge_tags[ekeys[i]];
        if (tag == kNullTag) tag = new_object(kBodyType, kEdgeSubtype, body.part).tag;
        set_status(tag, kStatusAlive);
        EdgeRec& rec = st.edges[tag];
        rec.tag = tag;
        rec.body = body.tag;
        rec.key = ekeys[i];
        rec.edge = TopoDS::Edge(edges[i]);
        rec.present = true;
        rec.faces.clear();
        for (const TopoDS_Shape& f : edge_faces[i])
            if (tag_of_face.IsBound(f)) rec.faces.push_back(tag_of_face.Find(f));
        body.edges.push_back(tag);
        tag_of_edge.Bind(edges[i], tag);
    }

    // Loops of every face.
    for (size_t i = 0; i < shapes.size(); ++i) {
        FaceRec& rec = st.faces[body.faces[i]];
        rec.loops.clear();
        const TopoDS_Face& face = rec.face;
        TopoDS_Wire outer = BRepTools::OuterWire(face);
        for (TopExp_Explorer w(face, TopAbs_WIRE); w.More(); w.Next()) {
            std::vector<std::vector<Tag>> chains(1);
            bool had_seam = false;
            bool starts_after_seam = false;
            bool first = true;
            bool ends_with_seam = false;
            for (TopExp_Explorer e(w.Current(), TopAbs_EDGE); e.More(); e.Next()) {
                const TopoDS_Edge& edge = TopoDS::Edge(e.Current());
                if (BRep_Tool::Degenerated(edge)) continue;
                if (BRep_Tool::IsClosed(edge, face)) {
                    had_seam = true;
                    ends_with_seam = true;
                    if (first) starts_after_seam = true;
                    if (!chains.back().empty()) chains.emplace_back();
                    first = false;
                    continue;
                }
                first = false;
                ends_with_seam = false;
                if (!tag_of_edge.IsBound(edge)) continue;
                Tag t = tag_of_edge.Find(edge);
                if (std::find(chains.back().begin(), chains.back().end(), t) == chains.back().end())
                    chains.back().push_back(t);
            }
            if (chains.back().empty()) chains.pop_back();
            // A wire that began inside a chain: its last chain continues its first.
            if (had_seam && !starts_after_seam && !ends_with_seam && chains.size() > 1) {
                chains.front().insert(chains.front().begin(), chains.back().begin(), chains.back().end());
                chains.pop_back();
            }
            for (auto& chain : chains) {
                int type = had_seam ? 3 : (w.Current().IsSame(outer) ? 1 : 2);
                rec.loops.emplace_back(type, std::move(chain));
            }
        }
    }
}

std::set<Tag>& parts_being_built() {
    static std::set<Tag> building;
    return building;
}

} // namespace

int check_feature(Feature& f) {
    if (int rc = eval_sizes(f)) return rc;
    switch (f.kind) {
    case FeatureKind::Block:
    case FeatureKind::Cylinder:
    case FeatureKind::Cone:
    case FeatureKind::Sphere:
    case FeatureKind::Extrude: {
        TopoDS_Shape shape;
        try {
            return build_primitive(f, shape);
        } catch (const Standard_Failure&) {
            return QX_MODL_ERR_BUILD_FAILED;
        }
    }
    case FeatureKind::Hole: {
        Feature trial = f;
        if (trial.flags["through"] != 0) {
            trial.flags["through"] = 0;
            trial.values["depth"] = 1e6;
            trial.values["tip_angle"] = 0;
        }
        gp_Dir dir;
        gp_Pnt position;
        if (!to_dir(vec_or_null(trial, "direction", 3), dir) || !stored_point(trial, "position", position))
            return QX_MODL_ERR_BAD_ARGUMENT;
        TopoDS_Shape tool;
        try {
            return hole_tool(trial, position, dir, TopoDS_Shape(), tool);
        } catch (const Standard_Failure&) {
            return QX_MODL_ERR_BUILD_FAILED;
        }
    }
    case FeatureKind::OffsetFace:
        return 0;
    default:
        return 0;
    }
}

int rebuild_part(Tag part) {
    if (parts_being_built().count(part)) return 0; // a link cycle: use what is there
    parts_being_built().insert(part);
    // However the build ends (the kernel may throw where nothing here expects it), the part is no
    // longer being built: a part left marked would never be built again.
    struct BuildingMark {
        Tag part;
        ~BuildingMark() { parts_being_built().erase(part); }
    } building{part};
    GeomStore& st = store();
    PartGeom& pg = st.parts[part];
    pg.dirty = false;
    ++pg.builds;
    BuildContext ctx;
    ctx.part = part;
    std::map<int, Tag> feature_by_serial;
    std::vector<Tag> order = pg.features;
    // Only features appended since the last build, which built the same features before them: go
    // on from its state instead of building every feature again.
    std::size_t first = 0;
    if (pg.append_only && pg.built_state != nullptr && pg.built.size() <= order.size() &&
        std::equal(pg.built.begin(), pg.built.end(), order.begin())) {
        ctx = *std::static_pointer_cast<const BuildContext>(pg.built_state);
        first = pg.built.size();
    }
    pg.append_only = false;
    for (Tag t : order)
        feature_by_serial[st.features[t].serial] = t;
    for (std::size_t index = first; index < order.size(); ++index) {
        Tag t = order[index];
        Feature& f = st.features[t];
        own_sizes(f);
        f.error = 0;
        f.active = false;
        bool suppressed = f.suppressed;
        if (!f.suppress_expr.empty()) {
            double v = 0;
            if (geom_eval_size(part, f.suppress_expr, v)) suppressed = v == 0;
        }
        if (suppressed) continue;
        if (int rc = eval_sizes(f)) {
            fail(f, rc, ctx);
            continue;
        }
        if (is_late(f.kind)) continue;
        gp_Vec thread_offset;
        if (f.kind == FeatureKind::Instance && master_thread(f, thread_offset) != nullptr) continue;
        bool hole = f.kind == FeatureKind::Hole || f.kind == FeatureKind::Instance;
        if (!builds_beside_subtracts(f, ctx)) flush_subtracts(ctx);
        if (!hole) flush_batch(ctx);
        try {
            switch (f.kind) {
            case FeatureKind::Block:
            case FeatureKind::Cylinder:
            case FeatureKind::Cone:
            case FeatureKind::Sphere:
            case FeatureKind::Extrude: {
                TopoDS_Shape shape;
                if (int rc = build_primitive(f, shape)) {
                    fail(f, rc, ctx);
                    break;
                }
                ctx.live[f.body] = keyed_by_index(shape, f.serial);
                f.active = true;
                break;
            }
            case FeatureKind::Hole:
            case FeatureKind::Instance:
                add_hole(f, ctx);
                break;
            case FeatureKind::Subtract:
                add_subtract(f, ctx);
                break;
            case FeatureKind::Unite:
                add_boolean(f, ctx);
                break;
            case FeatureKind::LinkedBody:
                add_linked_body(f, ctx);
                break;
            case FeatureKind::OffsetFace:
                add_offset(f, ctx);
                break;
            case FeatureKind::LinkedFace:
                add_linked_sheet(f, ctx, {ref0(f, "face")});
                break;
            case FeatureKind::LinkedRegion: {
                Tag seed = ref0(f, "seed");
                Tag source_part = owning_part(seed);
                if (source_part != part) ensure_built(source_part);
                add_linked_sheet(f, ctx, region_faces(seed, f.refs["boundary"]));
                break;
            }
            case FeatureKind::Intersect:
                add_intersect(f, ctx);
                break;
            case FeatureKind::OffsetSurface:
                add_offset_surface(f, ctx);
                break;
            case FeatureKind::TrimBody:
                add_trim_body(f, ctx);
                break;
            default:
                break;
            }
        } catch (const Standard_Failure&) {
            fail(f, QX_MODL_ERR_BUILD_FAILED, ctx);
        }
    }
    flush_subtracts(ctx);
    flush_batch(ctx);
    pg.built_state = std::make_shared<const BuildContext>(ctx);
    pg.built = order;

    // Name the bodies: tools consumed by booleans first, so that the faces cut from them can take
    // over their attributes.
    std::vector<Tag> bodies;
    for (auto& [tag, body] : st.bodies)
        if (body.part == part && alive_object(tag) != nullptr) bodies.push_back(tag);
    std::stable_sort(bodies.begin(), bodies.end(),
                     [&](Tag a, Tag b) { return ctx.consumed.count(a) > ctx.consumed.count(b); });
    std::unordered_set<Tag> watched;
    watched_objects(watched);
    for (Tag t : bodies) {
        Body& body = st.bodies[t];
        body.consumed = ctx.consumed.count(t) > 0;
        const Keyed* k = nullptr;
        if (body.consumed)
            k = &ctx.consumed[t];
        else if (auto it = ctx.live.find(t); it != ctx.live.end())
            k = &it->second;
        static const Keyed empty;
        std::vector<Tag> before = body.faces;
        before.insert(before.end(), body.edges.begin(), body.edges.end());
        // Every face and edge the body ever named: one an earlier build no longer made may be made
        // again now.
        std::vector<Tag> named;
        if (!watched.empty()) {
            for (const auto& [key, tag] : body.face_tags)
                named.push_back(tag);
            for (const auto& [key, tag] : body.edge_tags)
                named.push_back(tag);
        }
        const ShapesBefore shapes_before = shapes_of_watched(named, watched);
        try {
            name_body(body, k == nullptr ? empty : *k, feature_by_serial);
        } catch (const Standard_Failure&) {
            name_body(body, empty, feature_by_serial);
        }
        // Faces and edges this build no longer makes are gone for what links to them.
        for (Tag gone : before)
            if (alive_object(gone) == nullptr) object_gone(gone);
        tell_reshaped(shapes_before);
    }

    for (Tag t : order) {
        Feature& f = st.features[t];
        if (!is_late(f.kind) || f.error != 0) continue;
        bool suppressed = f.suppressed;
        if (!f.suppress_expr.empty()) {
            double v = 0;
            if (geom_eval_size(part, f.suppress_expr, v)) suppressed = v == 0;
        }
        if (suppressed) continue;
        try {
            build_late(f, ctx);
        } catch (const Standard_Failure&) {
            fail(f, QX_MODL_ERR_BUILD_FAILED, ctx);
        }
    }

    // Which faces each feature made: by the serial in the face's name; a boolean also owns the
    // faces its tools left in the target.
    pg.feature_faces.clear();
    for (Tag t : bodies) {
        Body& body = st.bodies[t];
        if (body.consumed) continue;
        for (Tag face : body.faces) {
            Tag made_by = st.faces[face].feature;
            if (made_by != kNullTag) pg.feature_faces[made_by].push_back(face);
        }
    }
    for (Tag t : order) {
        Feature& f = st.features[t];
        if ((f.kind != FeatureKind::Subtract && f.kind != FeatureKind::Unite) || !f.active) continue;
        std::vector<Tag>& mine = pg.feature_faces[t];
        for (Tag tool : f.refs["tools"]) {
            auto bt = st.bodies.find(tool);
            if (bt == st.bodies.end()) continue;
            auto ff = pg.feature_faces.find(bt->second.feature);
            if (ff == pg.feature_faces.end()) continue;
            for (Tag face : ff->second)
                if (st.faces[face].body == f.body) mine.push_back(face);
        }
    }
    // Copies of symbolic threads, on the walls of the hole copies.
    for (Tag t : order) {
        Feature& f = st.features[t];
        gp_Vec offset;
        Feature* thread =
            f.kind == FeatureKind::Instance && f.error == 0 ? master_thread(f, offset) : nullptr;
        if (thread == nullptr || f.suppressed) continue;
        const Tag wall = thread_copy_wall(*thread, offset);
        if (wall == kNullTag) {
            fail(f, QX_MODL_ERR_NOT_A_FACE, ctx);
            continue;
        }
        pg.feature_faces[t] = {wall};
        f.active = true;
    }
    return ctx.first_error;
}

int ensure_built(Tag part) {
    resolve_pending_part_refs();
    auto it = store().parts.find(part);
    if (it == store().parts.end() || !it->second.dirty) return 0;
    return rebuild_part(part);
}

bool linked_copy_of_other_part(Feature& f, TopoDS_Shape& shape, std::string& source_keys) {
    if (f.kind != FeatureKind::LinkedBody) return false;
    Body* source = find_any_body(ref0(f, "source"));
    if (source == nullptr || source->part == f.part || alive_object(source->tag) == nullptr) return false;
    ensure_built(source->part);
    source = find_any_body(ref0(f, "source"));
    if (source == nullptr || source->shape.IsNull()) return false;
    shape = copied(source->shape, link_transform(f));
    source_keys.clear();
    for (const std::string& key : face_keys_of(*source))
        source_keys += key + "\n";
    return true;
}

bool feature_data_complete(const Feature& f, std::string& fault) {
    for (const auto& [name, values] : f.vecs)
        for (double v : values)
            if (!std::isfinite(v)) {
                fault = "\"" + name + "\" holds a number that is not finite";
                return false;
            }
    for (const StoredVec& need : stored_vecs(f.kind)) {
        auto it = f.vecs.find(need.name);
        if (it == f.vecs.end()) {
            if (!need.required) continue;
            fault = std::string("no \"") + need.name + "\"";
            return false;
        }
        const size_t n = it->second.size();
        const bool fits = need.size != 0 ? n == need.size : n != 0 && n % need.step == 0;
        if (!fits) {
            fault = std::string("\"") + need.name + "\" has " + std::to_string(n) + " numbers";
            return false;
        }
    }
    return true;
}

} // namespace qx::geom

extern "C" int QX_TEST_ask_part_builds(tag_t part) {
    auto it = qx::geom::store().parts.find(part);
    return it == qx::geom::store().parts.end() ? 0 : it->second.builds;
}
