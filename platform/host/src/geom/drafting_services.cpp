// What drafting takes from the geometry: the solid bodies a view of a part shows, with their boxes,
// and the model points of objects that dimensions and ordinate origins hang on.
#include "geom/kernel.h"

#include "qx/assemblies.h"
#include "qx/memory.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepBndLib.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Vertex.hxx>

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
    return !body.consumed && !body.sheet && !body.wire && !body.shape.IsNull() && alive_object(tag) != nullptr;
}

// The solid bodies a part makes itself, in tag order.
std::vector<Tag> own_solids(Tag part) {
    ensure_built(part);
    std::vector<Tag> out;
    for (auto& [tag, body] : store().bodies)
        if (body.part == part && is_solid(body, tag)) out.push_back(tag);
    return out;
}

void add_occurrence_bodies(Tag occurrence, int depth, std::vector<GeomSeenBody>& out) {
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
        Xform placement = geom_occurrence_to_absolute(child);
        for (Tag body : own_solids(prototype)) {
            GeomSeenBody seen;
            seen.body = geom_occurrence_of_object(child, body);
            seen.occurrence = child;
            if (seen.body == kNullTag) continue;
            if (!shape_box(moved(store().bodies[body].shape, placement), seen.box)) continue;
            out.push_back(seen);
        }
        add_occurrence_bodies(child, depth + 1, out);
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

std::vector<GeomSeenBody> geom_solid_bodies_seen(Tag part) {
    std::vector<GeomSeenBody> out;
    for (Tag body : own_solids(part)) {
        GeomSeenBody seen;
        seen.body = body;
        if (shape_box(store().bodies[body].shape, seen.box)) out.push_back(seen);
    }
    Tag root = QX_ASSEM_ask_root_part_occ(part);
    if (root != kNullTag) add_occurrence_bodies(root, 0, out);
    return out;
}

bool geom_object_point(Tag object, Tag other, int association, int modifier, double point[3]) {
    TopoDS_Shape shape = placed_shape(object);
    if (shape.IsNull()) return false;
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
    default: return false;
    }
}

} // namespace qx
