// Point to solid distance with the faces' boxes as lower bounds, and inside or outside told by the
// outward normal of the nearest face (or by the solid classifier where the nearest point is on an
// edge or a vertex).
#include "geom/point_solid_distance.h"

#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepLProp_SLProps.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <Bnd_Box.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>

#include <algorithm>
#include <cmath>
#include <deque>
#include <utility>
#include <vector>

namespace qx::geom {

namespace {

struct FaceBoxes {
    TopoDS_Shape shape;
    std::vector<std::pair<TopoDS_Face, Bnd_Box>> faces;
};

double box_distance(const Bnd_Box& box, const gp_Pnt& p) {
    if (box.IsVoid()) return 0;
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    double dx = std::max({x0 - p.X(), 0.0, p.X() - x1}), dy = std::max({y0 - p.Y(), 0.0, p.Y() - y1});
    double dz = std::max({z0 - p.Z(), 0.0, p.Z() - z1});
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The boxes of the last few bodies asked (a body's shape changes when it is rebuilt).
const FaceBoxes& boxes_of(const TopoDS_Shape& shape) {
    static std::deque<FaceBoxes> cache;
    for (const FaceBoxes& f : cache)
        if (f.shape.IsEqual(shape)) return f;
    if (cache.size() >= 8) cache.pop_front();
    FaceBoxes made;
    made.shape = shape;
    for (TopExp_Explorer e(shape, TopAbs_FACE); e.More(); e.Next()) {
        Bnd_Box box;
        BRepBndLib::Add(e.Current(), box, false);
        made.faces.emplace_back(TopoDS::Face(e.Current()), box);
    }
    cache.push_back(std::move(made));
    return cache.back();
}

} // namespace

bool point_solid_distance(const TopoDS_Shape& shape, const gp_Pnt& point, double& distance, gp_Pnt& nearest) {
    if (!TopExp_Explorer(shape, TopAbs_SOLID).More()) return false;
    try {
        const FaceBoxes& boxes = boxes_of(shape);
        TopoDS_Shape vertex = BRepBuilderAPI_MakeVertex(point).Vertex();
        double best = -1;
        size_t best_face = 0;
        BRepExtrema_SupportType support = BRepExtrema_IsVertex;
        double u = 0, v = 0;
        std::vector<char> seen(boxes.faces.size(), 0);
        auto measure = [&](size_t i) {
            if (seen[i]) return;
            seen[i] = 1;
            BRepExtrema_DistShapeShape d(vertex, boxes.faces[i].first);
            if (!d.IsDone() || d.NbSolution() == 0) return;
            if (best < 0 || d.Value() < best) {
                best = d.Value();
                best_face = i;
                nearest = d.PointOnShape2(1);
                support = d.SupportTypeShape2(1);
                if (support == BRepExtrema_IsInFace) d.ParOnFaceS2(1, u, v);
            }
        };
        // Faces in the order of their boxes' distance, until no box can hold a nearer point.
        std::vector<std::pair<double, size_t>> order;
        for (size_t i = 0; i < boxes.faces.size(); ++i) order.emplace_back(box_distance(boxes.faces[i].second, point), i);
        std::sort(order.begin(), order.end());
        for (const auto& [bound, i] : order) {
            if (best >= 0 && bound > best) break;
            measure(i);
        }
        if (best < 0) return false;
        bool inside = false;
        if (best > 1e-9) {
            if (support == BRepExtrema_IsInFace) {
                const TopoDS_Face& face = boxes.faces[best_face].first;
                BRepAdaptor_Surface surface(face);
                BRepLProp_SLProps props(surface, u, v, 1, 1e-9);
                if (!props.IsNormalDefined()) return false;
                gp_Dir normal = props.Normal();
                if (face.Orientation() == TopAbs_REVERSED) normal.Reverse();
                gp_Vec out(nearest, point);
                inside = out.Dot(gp_Vec(normal)) < 0;
            } else {
                BRepClass3d_SolidClassifier classifier(shape, point, 1e-6);
                inside = classifier.State() == TopAbs_IN;
            }
        }
        if (inside) {
            distance = 0;
            nearest = point;
        } else {
            distance = best;
        }
        return true;
    } catch (const Standard_Failure&) {
        return false;
    }
}

} // namespace qx::geom
