// Bodies seen from a view: their exact extent in the view's frame, and the visible and hidden
// edges of the kernel's hidden-line pass, as circles, arcs and polylines of the frame.
#include "geom/kernel.h"
#include "geom/kernel_guard.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <Bnd_Box.hxx>
#include <GCPnts_QuasiUniformDeflection.hxx>
#include <HLRAlgo_Projector.hxx>
#include <HLRBRep_Algo.hxx>
#include <HLRBRep_HLRToShape.hxx>
#include <HLRBRep_PolyAlgo.hxx>
#include <HLRBRep_PolyHLRToShape.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Ax2.hxx>
#include <gp_Pln.hxx>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <limits>
#include <map>

namespace qx {

using namespace qx::geom;

namespace {

constexpr double kDegrees = 180.0 / 3.14159265358979323846;

// The bodies in one compound (absolute coordinates), skipping those without geometry.
bool compound_of(const std::vector<Tag>& bodies, TopoDS_Compound& out) {
    BRep_Builder builder;
    builder.MakeCompound(out);
    bool any = false;
    for (Tag body : bodies) {
        TopoDS_Shape shape = shape_of(body);
        if (shape.IsNull()) continue;
        builder.Add(out, shape);
        any = true;
    }
    return any;
}

// A section view shows what lies behind its cuts: each cut takes away the material on the viewer's
// side of its plane (against the cut's normal) within its reach along the hinge. False when the
// kernel fails (the bodies are then shown whole).
// `extent`: the shapes whose box sets the cuts' reach (all of the view's bodies when one is cut on
// its own, so that every body meets the same cut); null: `all`'s.
bool cut_away(TopoDS_Compound& all, const std::vector<GeomCut>& cuts, const TopoDS_Shape* extent = nullptr) {
    if (cuts.empty()) return true;
    Bnd_Box box;
    BRepBndLib::Add(extent != nullptr ? *extent : all, box, false);
    if (box.IsVoid()) return true;
    double b[6];
    box.Get(b[0], b[1], b[2], b[3], b[4], b[5]);
    TopoDS_Shape kept = all;
    try {
        for (const GeomCut& cut : cuts) {
            gp_Dir normal, hinge;
            if (!to_dir(cut.normal, normal) || !to_dir(cut.hinge, hinge) || normal.IsParallel(hinge, 1e-9))
                continue;
            gp_Pnt origin = to_pnt(cut.origin);
            const double reach =
                gp_Pnt(b[0], b[1], b[2]).Distance(gp_Pnt(b[3], b[4], b[5])) +
                origin.Distance(gp_Pnt((b[0] + b[3]) / 2, (b[1] + b[4]) / 2, (b[2] + b[5]) / 2)) + 1;
            const double lo = std::max(cut.from, -reach), hi = std::min(cut.to, reach);
            if (!(hi > lo)) continue;
            gp_Dir x = normal.Crossed(hinge).Crossed(normal);
            gp_Ax2 at(origin, normal, x);
            gp_Vec y(at.YDirection());
            gp_Pnt corner = origin.Translated(gp_Vec(x) * lo - y * reach - gp_Vec(normal) * reach);
            TopoDS_Shape tool =
                BRepPrimAPI_MakeBox(gp_Ax2(corner, normal, x), hi - lo, 2 * reach, reach).Shape();
            BRepAlgoAPI_Cut op(kept, tool);
            if (!op.IsDone() || op.HasErrors()) return false;
            kept = op.Shape();
        }
    } catch (const Standard_Failure&) {
        return false;
    }
    BRep_Builder builder;
    builder.MakeCompound(all);
    builder.Add(all, kept);
    return true;
}

// Where the cuts of a stepped or offset section meet, the material kept behind one cut ends in a
// face across the hinge, between the two cutting planes: a face the cuts made inside the body, not
// one of its own. A drafter draws the cut faces of all the segments as one section, so the edges
// of such faces are not drawn. They are found from the B-rep: each planar face of the kept shape
// square to the hinge at a meeting of two cuts whose inside lies inside the whole body.
std::vector<TopoDS_Edge> step_edges(const TopoDS_Shape& whole, const TopoDS_Shape& kept,
                                    const std::vector<GeomCut>& cuts) {
    std::vector<TopoDS_Edge> out;
    gp_Dir hinge;
    if (cuts.size() < 2 || !to_dir(cuts.front().hinge, hinge)) return out;
    std::vector<double> steps;
    for (const GeomCut& cut : cuts) {
        const double at = gp_Vec(gp_Pnt(0, 0, 0), to_pnt(cut.origin)).Dot(gp_Vec(hinge));
        for (double end : {cut.from, cut.to})
            if (std::isfinite(end)) steps.push_back(at + end);
    }
    if (steps.empty()) return out;
    constexpr double kAngle = 1e-6, kDistance = 1e-5;
    for (TopExp_Explorer e(kept, TopAbs_FACE); e.More(); e.Next()) {
        const TopoDS_Face face = TopoDS::Face(e.Current());
        BRepAdaptor_Surface surface(face);
        if (surface.GetType() != GeomAbs_Plane) continue;
        const gp_Pln plane = surface.Plane();
        if (!plane.Axis().Direction().IsParallel(hinge, kAngle)) continue;
        const double at = gp_Vec(gp_Pnt(0, 0, 0), plane.Location()).Dot(gp_Vec(hinge));
        if (std::none_of(steps.begin(), steps.end(), [at](double s) { return std::abs(s - at) < kDistance; }))
            continue;
        // A point inside the face, sought on a grid of its parameters.
        double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
        BRepTools::UVBounds(face, u0, u1, v0, v1);
        bool found = false;
        gp_Pnt inside;
        for (int i = 1; i < 8 && !found; ++i) {
            for (int j = 1; j < 8 && !found; ++j) {
                const gp_Pnt2d uv(u0 + (u1 - u0) * i / 8, v0 + (v1 - v0) * j / 8);
                BRepClass_FaceClassifier in(face, uv, kDistance);
                if (in.State() != TopAbs_IN) continue;
                inside = surface.Value(uv.X(), uv.Y());
                found = true;
            }
        }
        if (!found) continue;
        // A face of the body itself lies on the whole body's boundary; a face the cuts made, inside it.
        BRepClass3d_SolidClassifier body(whole, inside, kDistance);
        if (body.State() != TopAbs_IN) continue;
        for (TopExp_Explorer edge(face, TopAbs_EDGE); edge.More(); edge.Next())
            out.push_back(TopoDS::Edge(edge.Current()));
    }
    return out;
}

// The edges given, each as points of the view's frame (x, y), sampled finely enough to tell a
// drawn curve lying along one of them.
std::vector<std::vector<std::array<double, 2>>> edges_in_frame(const std::vector<TopoDS_Edge>& edges,
                                                               const gp_Ax2& frame) {
    std::vector<std::vector<std::array<double, 2>>> out;
    gp_Trsf into;
    into.SetTransformation(gp_Ax3(frame));
    for (const TopoDS_Edge& edge : edges) {
        BRepAdaptor_Curve c(edge);
        const int steps = c.GetType() == GeomAbs_Line ? 1 : 64;
        std::vector<std::array<double, 2>> points;
        for (int i = 0; i <= steps; ++i) {
            const gp_Pnt p =
                c.Value(c.FirstParameter() + (c.LastParameter() - c.FirstParameter()) * i / steps)
                    .Transformed(into);
            points.push_back({p.X(), p.Y()});
        }
        out.push_back(std::move(points));
    }
    return out;
}

double to_polyline(const std::array<double, 2>& p, const std::vector<std::array<double, 2>>& line) {
    double best = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const auto& a = line[i];
        const auto& b = line[i + 1];
        const double dx = b[0] - a[0], dy = b[1] - a[1], len = dx * dx + dy * dy;
        const double t =
            len > 0 ? std::clamp(((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / len, 0.0, 1.0) : 0.0;
        best = std::min(best, std::hypot(p[0] - a[0] - t * dx, p[1] - a[1] - t * dy));
    }
    return best;
}

// A curve of the pass that runs along one of the step edges seen in the frame (every point of it
// on that edge's stroke, within `tolerance`).
bool along_step(const GeomViewCurve& curve, const std::vector<std::vector<std::array<double, 2>>>& steps,
                double tolerance) {
    std::vector<std::array<double, 2>> points = curve.points;
    if (curve.arc) {
        constexpr int kSteps = 32;
        points.clear();
        for (int i = 0; i <= kSteps; ++i) {
            const double a = (curve.start + (curve.end - curve.start) * i / kSteps) / kDegrees;
            points.push_back(
                {curve.centre[0] + curve.radius * std::cos(a), curve.centre[1] + curve.radius * std::sin(a)});
        }
    }
    if (points.empty()) return false;
    for (const auto& step : steps) {
        if (step.size() < 2) continue;
        if (std::all_of(points.begin(), points.end(),
                        [&](const std::array<double, 2>& p) { return to_polyline(p, step) <= tolerance; }))
            return true;
    }
    return false;
}

// The view's frame as a kernel coordinate system: X the first row, Z the third (towards the viewer).
bool frame_of(const double rows[9], gp_Ax2& frame) {
    gp_Dir x, z;
    if (!to_dir(rows, x) || !to_dir(rows + 6, z) || x.IsParallel(z, 1e-9)) return false;
    frame = gp_Ax2(gp_Pnt(0, 0, 0), z, x);
    return true;
}

// One edge of the pass (lying in the frame's plane, z = 0) as a view curve.
void add_edge(const TopoDS_Edge& edge, Tag body, bool visible, double deflection,
              std::vector<GeomViewCurve>& out) {
    BRepAdaptor_Curve c(edge);
    GeomViewCurve curve;
    curve.body = body;
    curve.visible = visible;
    double t0 = c.FirstParameter(), t1 = c.LastParameter();
    if (c.GetType() == GeomAbs_Circle) {
        gp_Circ circle = c.Circle();
        gp_Ax2 at = circle.Position();
        curve.arc = true;
        curve.centre[0] = at.Location().X();
        curve.centre[1] = at.Location().Y();
        curve.radius = circle.Radius();
        // Angles counter-clockwise from the frame's X axis, whichever way the circle turns.
        double base = std::atan2(at.XDirection().Y(), at.XDirection().X());
        bool turns_left = at.Direction().Z() > 0;
        double a = base + (turns_left ? t0 : -t1), b = base + (turns_left ? t1 : -t0);
        curve.start = a * kDegrees;
        curve.end = b * kDegrees;
        out.push_back(curve);
        return;
    }
    if (c.GetType() == GeomAbs_Line) {
        gp_Pnt a = c.Value(t0), b = c.Value(t1);
        curve.points = {{a.X(), a.Y()}, {b.X(), b.Y()}};
    } else {
        GCPnts_QuasiUniformDeflection points(c, deflection);
        if (!points.IsDone() || points.NbPoints() < 2) return;
        for (int i = 1; i <= points.NbPoints(); ++i)
            curve.points.push_back({points.Value(i).X(), points.Value(i).Y()});
    }
    out.push_back(curve);
}

void add_edges(const TopoDS_Shape& compound, Tag body, bool visible, double deflection,
               std::vector<GeomViewCurve>& out) {
    if (compound.IsNull()) return;
    for (TopExp_Explorer e(compound, TopAbs_EDGE); e.More(); e.Next())
        add_edge(TopoDS::Edge(e.Current()), body, visible, deflection, out);
}

// The pass hands back edges in the projector's frame; the projector's frame is the view's. Each
// body's edges are asked for apart, so that every curve knows its body: visible ones first.
template <typename ToShape>
void collect(ToShape& to, const std::vector<std::pair<Tag, TopoDS_Shape>>& bodies, double deflection,
             std::vector<GeomViewCurve>& out) {
    for (const auto& [body, shape] : bodies) {
        add_edges(to.VCompound(shape), body, true, deflection, out);
        add_edges(to.OutLineVCompound(shape), body, true, deflection, out);
    }
    for (const auto& [body, shape] : bodies) {
        add_edges(to.HCompound(shape), body, false, deflection, out);
        add_edges(to.OutLineHCompound(shape), body, false, deflection, out);
    }
}

} // namespace

bool geom_extent_in_frame(const std::vector<Tag>& bodies, const double rows[9], double extent[4],
                          const std::vector<GeomCut>& cuts) try {
    TopoDS_Compound all;
    gp_Ax2 frame;
    if (!compound_of(bodies, all) || !frame_of(rows, frame)) return false;
    cut_away(all, cuts);
    // The bodies turned into the frame (the geometry is shared), boxed tight on the geometry.
    gp_Trsf into;
    into.SetTransformation(gp_Ax3(frame));
    TopoDS_Shape turned = all.Moved(TopLoc_Location(into));
    Bnd_Box box;
    BRepBndLib::AddOptimal(turned, box, false, false);
    if (box.IsVoid()) return false;
    double z0, z1;
    box.Get(extent[0], extent[1], z0, extent[2], extent[3], z1);
    return true;
} catch (...) {
    return kernel_failure(__func__, false);
}

namespace {

// What one hidden-line pass was asked: the bodies' shapes as they stood (each held, so that the
// geometry it names stays alive and no later shape can take its place), their placements by value
// (an occurrence's shape is placed anew at every ask), the frame, the deflection and the cuts.
// Kernel shapes are never changed in place: a body whose geometry changes gets a new shape, so an
// equal question has the same answer.
struct ViewPassQuestion {
    std::vector<std::pair<Tag, TopoDS_Shape>> bodies;
    std::vector<std::array<double, 12>> placements;
    std::array<double, 9> rows{};
    double deflection = 0;
    bool exact = true;
    std::vector<std::array<double, 11>> cuts;

    bool operator==(const ViewPassQuestion& o) const {
        if (bodies.size() != o.bodies.size() || placements != o.placements || rows != o.rows ||
            deflection != o.deflection || exact != o.exact || cuts != o.cuts)
            return false;
        for (size_t i = 0; i < bodies.size(); ++i)
            if (bodies[i].first != o.bodies[i].first ||
                bodies[i].second.TShape() != o.bodies[i].second.TShape() ||
                bodies[i].second.Orientation() != o.bodies[i].second.Orientation())
                return false;
        return true;
    }
};

ViewPassQuestion view_pass_question(const std::vector<Tag>& bodies, const double rows[9], double deflection,
                                    bool exact, const std::vector<GeomCut>& cuts) {
    ViewPassQuestion q;
    for (Tag body : bodies) {
        TopoDS_Shape shape = shape_of(body);
        gp_Trsf t = shape.Location().Transformation();
        std::array<double, 12> placement{};
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 4; ++c)
                placement[(r - 1) * 4 + (c - 1)] = t.Value(r, c);
        q.bodies.emplace_back(body, shape);
        q.placements.push_back(placement);
    }
    std::copy(rows, rows + 9, q.rows.begin());
    q.deflection = deflection;
    q.exact = exact;
    for (const GeomCut& cut : cuts)
        q.cuts.push_back({cut.origin[0], cut.origin[1], cut.origin[2], cut.normal[0], cut.normal[1],
                          cut.normal[2], cut.hinge[0], cut.hinge[1], cut.hinge[2], cut.from, cut.to});
    return q;
}

// The last passes' answers: a drawing's update asks again for views whose bodies did not change
// (each view after every edit of the part, every sheet picture), and the exact pass is the
// slowest call of drafting.
struct ViewPassAnswer {
    ViewPassQuestion question;
    std::vector<GeomViewCurve> curves;
};
constexpr size_t kViewPassesKept = 48;
std::deque<ViewPassAnswer>& view_passes() {
    static std::deque<ViewPassAnswer> kept;
    return kept;
}

std::vector<GeomViewCurve> compute_view_curves(const std::vector<Tag>& bodies, const double rows[9],
                                               double deflection, bool exact,
                                               const std::vector<GeomCut>& cuts);

} // namespace

std::vector<GeomViewCurve> geom_view_curves(const std::vector<Tag>& bodies, const double rows[9],
                                            double deflection, bool exact,
                                            const std::vector<GeomCut>& cuts) try {
    ViewPassQuestion question = view_pass_question(bodies, rows, deflection, exact, cuts);
    auto& kept = view_passes();
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if (!(it->question == question)) continue;
        std::vector<GeomViewCurve> curves = it->curves;
        if (it != kept.begin()) {
            ViewPassAnswer again = std::move(*it);
            kept.erase(it);
            kept.push_front(std::move(again));
        }
        return curves;
    }
    std::vector<GeomViewCurve> curves = compute_view_curves(bodies, rows, deflection, exact, cuts);
    kept.push_front({std::move(question), curves});
    if (kept.size() > kViewPassesKept) kept.pop_back();
    return curves;
} catch (...) {
    return kernel_failure(__func__, std::vector<GeomViewCurve>{});
}

namespace {

std::vector<GeomViewCurve> compute_view_curves(const std::vector<Tag>& bodies, const double rows[9],
                                               double deflection, bool exact,
                                               const std::vector<GeomCut>& cuts) {
    std::vector<GeomViewCurve> out;
    TopoDS_Compound all;
    gp_Ax2 frame;
    if (!compound_of(bodies, all) || !frame_of(rows, frame)) return out;
    // Each body cut on its own (the same cuts as the whole), so that the pass can tell the edges of
    // one body from another's; a cut the kernel cannot make shows every body whole.
    std::vector<std::pair<Tag, TopoDS_Shape>> shown;
    bool whole = false;
    std::map<Tag, std::vector<TopoDS_Edge>> steps; // the edges where a body's cuts meet
    for (Tag body : bodies) {
        TopoDS_Shape shape = shape_of(body);
        if (shape.IsNull()) continue;
        TopoDS_Compound one;
        BRep_Builder builder;
        builder.MakeCompound(one);
        builder.Add(one, shape);
        if (!whole && !cut_away(one, cuts, &all)) whole = true;
        if (!whole) {
            std::vector<TopoDS_Edge> met = step_edges(shape, one, cuts);
            if (!met.empty()) steps[body] = std::move(met);
        }
        shown.emplace_back(body, one);
    }
    if (whole) {
        steps.clear();
        for (auto& [body, shape] : shown)
            shape = shape_of(body);
    }
    shown.erase(std::remove_if(shown.begin(), shown.end(),
                               [](const auto& s) { return !TopExp_Explorer(s.second, TopAbs_EDGE).More(); }),
                shown.end());
    HLRAlgo_Projector projector(frame);
    try {
        if (exact) {
            Handle(HLRBRep_Algo) algo = new HLRBRep_Algo();
            for (const auto& s : shown)
                algo->Add(s.second);
            algo->Projector(projector);
            algo->Update();
            algo->Hide();
            HLRBRep_HLRToShape to(algo);
            collect(to, shown, deflection, out);
        } else {
            Handle(HLRBRep_PolyAlgo) algo = new HLRBRep_PolyAlgo();
            for (const auto& s : shown) {
                BRepMesh_IncrementalMesh mesh(s.second, deflection, false, 0.5, false);
                algo->Load(s.second);
            }
            algo->Projector(projector);
            algo->Update();
            HLRBRep_PolyHLRToShape to;
            to.Update(algo);
            collect(to, shown, deflection, out);
        }
    } catch (const Standard_Failure&) {
        out.clear();
    }
    if (steps.empty()) return out;
    // Bounds of the view's bodies give the tolerance: a stroke along a step edge lies on it within
    // the pass's own accuracy.
    Bnd_Box box;
    BRepBndLib::Add(all, box, false);
    double b[6] = {0, 0, 0, 0, 0, 0};
    if (!box.IsVoid()) box.Get(b[0], b[1], b[2], b[3], b[4], b[5]);
    const double tolerance = std::max(1e-6 * gp_Pnt(b[0], b[1], b[2]).Distance(gp_Pnt(b[3], b[4], b[5])),
                                      exact ? 1e-5 : deflection);
    std::map<Tag, std::vector<std::vector<std::array<double, 2>>>> seen;
    for (const auto& [body, edges] : steps)
        seen[body] = edges_in_frame(edges, frame);
    out.erase(std::remove_if(out.begin(), out.end(),
                             [&](const GeomViewCurve& c) {
                                 auto it = seen.find(c.body);
                                 return it != seen.end() && along_step(c, it->second, tolerance);
                             }),
              out.end());
    return out;
}

} // namespace

} // namespace qx
