// Point to solid distance with the faces' boxes as lower bounds, and inside or outside told by the
// outward normal of the nearest face (or by the solid classifier where the nearest point is on an
// edge or a vertex). The boxes are kept in a small tree per body, so a query visits the faces near
// the point and not every face of the body.
#include "geom/point_solid_distance.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepLProp_SLProps.hxx>
#include <Bnd_Box.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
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
        for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], b.lo[k]), hi[k] = std::max(hi[k], b.hi[k]);
    }
    double distance(const gp_Pnt& p) const {
        if (open) return 0;
        const double c[3] = {p.X(), p.Y(), p.Z()};
        double s = 0;
        for (int k = 0; k < 3; ++k) {
            double d = std::max({lo[k] - c[k], 0.0, c[k] - hi[k]});
            s += d * d;
        }
        return std::sqrt(s);
    }
};

// A node covers the faces order[first, first + count) when it is a leaf, else its two children.
struct Node {
    Box box;
    int first = 0, count = 0;
    int left = -1, right = -1;
};

struct FaceTree {
    TopoDS_Shape shape;
    std::vector<TopoDS_Face> faces;
    std::vector<Box> boxes;
    std::vector<int> order;
    std::vector<Node> nodes;
};

constexpr int kLeafSize = 4;

int build_node(FaceTree& t, int first, int count) {
    Node node;
    node.box = t.boxes[static_cast<size_t>(t.order[static_cast<size_t>(first)])];
    double clo[3], chi[3];
    for (int k = 0; k < 3; ++k) clo[k] = HUGE_VAL, chi[k] = -HUGE_VAL;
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

// The trees of the last few bodies asked (a body's shape changes when it is rebuilt; shapes are
// never modified, so an equal shape has the same faces).
const FaceTree& tree_of(const TopoDS_Shape& shape) {
    static std::deque<FaceTree> cache;
    for (const FaceTree& t : cache)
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
    made.order.resize(made.faces.size());
    for (size_t i = 0; i < made.order.size(); ++i) made.order[i] = static_cast<int>(i);
    if (!made.faces.empty()) build_node(made, 0, static_cast<int>(made.faces.size()));
    cache.push_back(std::move(made));
    return cache.back();
}

} // namespace

bool point_solid_distance(const TopoDS_Shape& shape, const gp_Pnt& point, double& distance, gp_Pnt& nearest) {
    if (!TopExp_Explorer(shape, TopAbs_SOLID).More()) return false;
    try {
        const FaceTree& tree = tree_of(shape);
        if (tree.nodes.empty()) return false;
        TopoDS_Shape vertex = BRepBuilderAPI_MakeVertex(point).Vertex();
        double best = -1;
        int best_face = 0;
        BRepExtrema_SupportType support = BRepExtrema_IsVertex;
        double u = 0, v = 0;
        auto measure = [&](int i) {
            BRepExtrema_DistShapeShape d(vertex, tree.faces[static_cast<size_t>(i)]);
            if (!d.IsDone() || d.NbSolution() == 0) return;
            if (best < 0 || d.Value() < best) {
                best = d.Value();
                best_face = i;
                nearest = d.PointOnShape2(1);
                support = d.SupportTypeShape2(1);
                if (support == BRepExtrema_IsInFace) d.ParOnFaceS2(1, u, v);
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
            if (support == BRepExtrema_IsInFace) {
                const TopoDS_Face& face = tree.faces[static_cast<size_t>(best_face)];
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
