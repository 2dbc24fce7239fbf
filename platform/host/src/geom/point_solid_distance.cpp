// Point to solid distance with the faces' boxes as lower bounds, and inside or outside told by the
// outward normal of the nearest face (or by the solid classifier where the nearest point is on an
// edge or a vertex). The boxes are kept in a small tree per body, so a query visits the faces near
// the point and not every face of the body.
#include "geom/point_solid_distance.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepLProp_SLProps.hxx>
#include <BRepTools.hxx>
#include <BRepTopAdaptor_FClass2d.hxx>
#include <BRep_Tool.hxx>
#include <BndLib_Add3dCurve.hxx>
#include <Bnd_Box.hxx>
#include <Extrema_ExtPC.hxx>
#include <Extrema_ExtPS.hxx>
#include <Precision.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <memory>
#include <queue>
#include <utility>
#include <vector>

namespace qx::geom {

namespace {

// An axis-aligned box as min x, y, z, max x, y, z; `open` when it bounds nothing (a face whose box
// the kernel cannot make), which puts no lower bound on the distance.
struct Box {
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    bool open = false;

    void add(const Box& b) {
        open = open || b.open;
        for (int k = 0; k < 3; ++k)
            lo[k] = std::min(lo[k], b.lo[k]), hi[k] = std::max(hi[k], b.hi[k]);
    }
    double distance2(const gp_Pnt& p) const {
        if (open) return 0;
        const double c[3] = {p.X(), p.Y(), p.Z()};
        double s = 0;
        for (int k = 0; k < 3; ++k) {
            double d = std::max({lo[k] - c[k], 0.0, c[k] - hi[k]});
            s += d * d;
        }
        return s;
    }
    double distance(const gp_Pnt& p) const { return std::sqrt(distance2(p)); }
};

// A node covers the faces order[first, first + count) when it is a leaf, else its two children.
struct Node {
    Box box;
    int first = 0, count = 0;
    int left = -1, right = -1;
};

// What measuring a point against one face needs, made the first time the face is measured: its
// surface within its parameter ranges, its boundary for the classifier, its edges and vertices.
struct FaceParts {
    Handle(BRepAdaptor_Surface) surface;
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0, tol_u = 0, tol_v = 0, tolerance = 0;
    std::unique_ptr<BRepTopAdaptor_FClass2d> boundary;
    std::vector<Handle(BRepAdaptor_Curve)> edges;
    std::vector<Box> edge_boxes; // a box holding each edge (a lower bound of its distance)
    std::vector<gp_Pnt> vertices;
};

struct FaceTree {
    TopoDS_Shape shape;
    std::vector<TopoDS_Face> faces;
    std::vector<std::unique_ptr<FaceParts>> parts;
    std::vector<Box> boxes;
    std::vector<int> order;
    std::vector<Node> nodes;
};

constexpr int kLeafSize = 4;

int build_node(FaceTree& t, int first, int count) {
    Node node;
    node.box = t.boxes[static_cast<size_t>(t.order[static_cast<size_t>(first)])];
    double clo[3], chi[3];
    for (int k = 0; k < 3; ++k)
        clo[k] = HUGE_VAL, chi[k] = -HUGE_VAL;
    for (int i = first; i < first + count; ++i) {
        const Box& b = t.boxes[static_cast<size_t>(t.order[static_cast<size_t>(i)])];
        node.box.add(b);
        for (int k = 0; k < 3; ++k) {
            double c = (b.lo[k] + b.hi[k]) / 2;
            clo[k] = std::min(clo[k], c), chi[k] = std::max(chi[k], c);
        }
    }
    int index = static_cast<int>(t.nodes.size());
    t.nodes.push_back(node);
    if (count <= kLeafSize) {
        t.nodes[static_cast<size_t>(index)].first = first;
        t.nodes[static_cast<size_t>(index)].count = count;
        return index;
    }
    // Split at the median of the box centres along their widest spread.
    int axis = 0;
    for (int k = 1; k < 3; ++k)
        if (chi[k] - clo[k] > chi[axis] - clo[axis]) axis = k;
    int half = count / 2;
    auto begin = t.order.begin() + first;
    std::nth_element(begin, begin + half, begin + count, [&](int a, int b) {
        const Box& ba = t.boxes[static_cast<size_t>(a)];
        const Box& bb = t.boxes[static_cast<size_t>(b)];
        return ba.lo[axis] + ba.hi[axis] < bb.lo[axis] + bb.hi[axis];
    });
    int left = build_node(t, first, half);
    int right = build_node(t, first + half, count - half);
    t.nodes[static_cast<size_t>(index)].left = left;
    t.nodes[static_cast<size_t>(index)].right = right;
    return index;
}

FaceParts& parts_of(FaceTree& tree, size_t i) {
    std::unique_ptr<FaceParts>& made = tree.parts[i];
    if (made) return *made;
    const TopoDS_Face& face = tree.faces[i];
    made = std::make_unique<FaceParts>();
    FaceParts& p = *made;
    // As the kernel's point and face extrema take them.
    p.surface = new BRepAdaptor_Surface(face, Standard_False);
    p.tolerance = BRep_Tool::Tolerance(face);
    double tol = std::min(p.tolerance, Precision::Confusion());
    p.tol_u = std::max(p.surface->UResolution(tol), Precision::PConfusion());
    p.tol_v = std::max(p.surface->VResolution(tol), Precision::PConfusion());
    BRepTools::UVBounds(face, p.u0, p.u1, p.v0, p.v1);
    p.boundary = std::make_unique<BRepTopAdaptor_FClass2d>(face, p.tolerance);
    TopTools_IndexedMapOfShape edges, vertices;
    TopExp::MapShapes(face, TopAbs_EDGE, edges);
    TopExp::MapShapes(face, TopAbs_VERTEX, vertices);
    for (int k = 1; k <= edges.Extent(); ++k) {
        const TopoDS_Edge& edge = TopoDS::Edge(edges(k));
        if (BRep_Tool::Degenerated(edge) || !BRep_Tool::IsGeometric(edge)) continue;
        p.edges.push_back(new BRepAdaptor_Curve(edge));
        Bnd_Box bnd;
        BndLib_Add3dCurve::Add(*p.edges.back(), Precision::Confusion(), bnd);
        Box box;
        if (bnd.IsVoid())
            box.open = true;
        else
            bnd.Get(box.lo[0], box.lo[1], box.lo[2], box.hi[0], box.hi[1], box.hi[2]);
        p.edge_boxes.push_back(box);
    }
    for (int k = 1; k <= vertices.Extent(); ++k)
        p.vertices.push_back(BRep_Tool::Pnt(TopoDS::Vertex(vertices(k))));
    return p;
}

// The nearest point of a face: the surface's nearest points that lie on the face, the nearest
// points inside its edges, and its vertices. `in_face` when it lies inside the face (u, v then
// its parameters), not on its boundary. False when nothing could be measured.
bool nearest_on_face(FaceTree& tree, size_t i, const gp_Pnt& point, double& distance, gp_Pnt& nearest,
                     bool& in_face, double& u, double& v) {
    FaceParts& p = parts_of(tree, i);
    double best2 = -1;
    auto take = [&](double d2, const gp_Pnt& q) {
        if (best2 >= 0 && d2 >= best2) return false;
        best2 = d2;
        nearest = q;
        return true;
    };
    for (const gp_Pnt& q : p.vertices)
        if (take(point.SquareDistance(q), q)) in_face = false;
    for (size_t k = 0; k < p.edges.size(); ++k) {
        // An edge whose box is no nearer than the nearest point found cannot give a nearer one
        // (a face with many holes has many edges, nearly all of them far from the point).
        if (best2 >= 0 && p.edge_boxes[k].distance2(point) >= best2) continue;
        const Handle(BRepAdaptor_Curve)& c = p.edges[k];
        Extrema_ExtPC ext(point, *c, c->FirstParameter(), c->LastParameter());
        if (!ext.IsDone()) continue;
        for (int k = 1; k <= ext.NbExt(); ++k)
            if (ext.IsMin(k) && take(ext.SquareDistance(k), ext.Point(k).Value())) in_face = false;
    }
    // A nearest point inside the face counts only where it is nearer than the boundary: on a tie
    // the point is on the boundary, where the solid is told by the classifier.
    Extrema_ExtPS ext(point, *p.surface, p.u0, p.u1, p.v0, p.v1, p.tol_u, p.tol_v, Extrema_ExtFlag_MIN);
    if (ext.IsDone()) {
        for (int k = 1; k <= ext.NbExt(); ++k) {
            double d2 = ext.SquareDistance(k);
            if (best2 >= 0 && d2 >= best2) continue;
            double pu = 0, pv = 0;
            ext.Point(k).Parameter(pu, pv);
            TopAbs_State state = p.boundary->Perform(gp_Pnt2d(pu, pv));
            if (state != TopAbs_IN && state != TopAbs_ON) continue;
            take(d2, ext.Point(k).Value());
            in_face = true;
            u = pu;
            v = pv;
        }
    }
    if (best2 < 0) return false;
    distance = std::sqrt(best2);
    return true;
}

// The trees of the last few bodies asked (a body's shape changes when it is rebuilt; shapes are
// never modified, so an equal shape has the same faces).
FaceTree& tree_of(const TopoDS_Shape& shape) {
    static std::deque<FaceTree> cache;
    for (FaceTree& t : cache)
        if (t.shape.IsEqual(shape)) return t;
    if (cache.size() >= 8) cache.pop_front();
    FaceTree made;
    made.shape = shape;
    for (TopExp_Explorer e(shape, TopAbs_FACE); e.More(); e.Next()) {
        Bnd_Box bnd;
        BRepBndLib::Add(e.Current(), bnd, false);
        Box box;
        if (bnd.IsVoid())
            box.open = true;
        else
            bnd.Get(box.lo[0], box.lo[1], box.lo[2], box.hi[0], box.hi[1], box.hi[2]);
        made.faces.push_back(TopoDS::Face(e.Current()));
        made.boxes.push_back(box);
    }
    made.parts.resize(made.faces.size());
    made.order.resize(made.faces.size());
    for (size_t i = 0; i < made.order.size(); ++i)
        made.order[i] = static_cast<int>(i);
    if (!made.faces.empty()) build_node(made, 0, static_cast<int>(made.faces.size()));
    cache.push_back(std::move(made));
    return cache.back();
}

} // namespace

bool point_solid_distance(const TopoDS_Shape& shape, const gp_Pnt& point, double& distance, gp_Pnt& nearest) {
    if (!TopExp_Explorer(shape, TopAbs_SOLID).More()) return false;
    try {
        FaceTree& tree = tree_of(shape);
        if (tree.nodes.empty()) return false;
        double best = -1;
        int best_face = 0;
        bool in_face = false;
        double u = 0, v = 0;
        auto measure = [&](int i) {
            double d = 0, fu = 0, fv = 0;
            bool inside_face = false;
            gp_Pnt q;
            if (!nearest_on_face(tree, static_cast<size_t>(i), point, d, q, inside_face, fu, fv)) return;
            if (best < 0 || d < best) {
                best = d;
                best_face = i;
                nearest = q;
                in_face = inside_face;
                u = fu;
                v = fv;
            }
        };
        // Nodes and faces in the order of their boxes' distance, until no box can hold a nearer point
        // than the nearest found: a face enters the queue when its leaf is reached, so faces are
        // measured nearest box first whatever leaf they sit in. An entry is a node (index >= 0) or a
        // face (-1 - index).
        using Entry = std::pair<double, int>;
        std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
        open.emplace(tree.nodes[0].box.distance(point), 0);
        while (!open.empty()) {
            auto [bound, index] = open.top();
            open.pop();
            if (best >= 0 && bound > best) break;
            if (index < 0) {
                measure(-1 - index);
                continue;
            }
            const Node& node = tree.nodes[static_cast<size_t>(index)];
            if (node.left < 0) {
                for (int k = node.first; k < node.first + node.count; ++k) {
                    int face = tree.order[static_cast<size_t>(k)];
                    open.emplace(tree.boxes[static_cast<size_t>(face)].distance(point), -1 - face);
                }
                continue;
            }
            for (int child : {node.left, node.right})
                open.emplace(tree.nodes[static_cast<size_t>(child)].box.distance(point), child);
        }
        if (best < 0) return false;
        bool inside = false;
        if (best > 1e-9) {
            if (in_face) {
                const TopoDS_Face& face = tree.faces[static_cast<size_t>(best_face)];
                // The face's kept surface (measuring it made it): its normal needs no ranges.
                const BRepAdaptor_Surface& surface = *parts_of(tree, static_cast<size_t>(best_face)).surface;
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
