// Telling apart a face or edge made again as it was from one made elsewhere or of another shape: by
// its measure (area or length) and its centre of mass.
#include "geom/reshape.h"

#include "geom/geom_store.h"
#include "geom/kernel_guard.h"
#include "model/hooks.h"
#include "model/state.h"

#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS.hxx>

#include <algorithm>
#include <cmath>

namespace qx::geom {

namespace {

// The shape a face or edge has now (`last`: or had when a build last made it, if it is gone since).
TopoDS_Shape shape_of_tag(Tag tag, bool last) {
    const GeomStore& st = peek_state<GeomStore>();
    TopoDS_Shape shape;
    if (auto f = st.faces.find(tag); f != st.faces.end()) {
        if (f->second.present || last) shape = f->second.face;
    } else if (auto e = st.edges.find(tag); e != st.edges.end()) {
        if (e->second.present || last) shape = e->second.edge;
    }
    return shape;
}

GProp_GProps measured(const TopoDS_Shape& shape) {
    GProp_GProps props;
    if (shape.ShapeType() == TopAbs_FACE)
        BRepGProp::SurfaceProperties(shape, props);
    else
        BRepGProp::LinearProperties(shape, props);
    return props;
}

// The same measure and centre, within what rebuilding the same shape can give.
bool same_shape_and_place(const TopoDS_Shape& a, const TopoDS_Shape& b) {
    if (a.IsSame(b)) return true;
    if (a.ShapeType() != b.ShapeType()) return false;
    const GProp_GProps pa = measured(a), pb = measured(b);
    const double ma = pa.Mass(), mb = pb.Mass();
    if (std::abs(ma - mb) > 1e-7 * std::max(1.0, std::max(std::abs(ma), std::abs(mb)))) return false;
    return pa.CentreOfMass().Distance(pb.CentreOfMass()) <= 1e-6;
}

} // namespace

ShapesBefore shapes_of_watched(const std::vector<Tag>& tags, const std::unordered_set<Tag>& watched) {
    ShapesBefore out;
    if (watched.empty()) return out;
    for (Tag t : tags) {
        if (watched.count(t) == 0) continue;
        // One gone since a build made it (its pocket held out of the model a while) is compared
        // with where it last stood: back elsewhere, it changed for what links to it. A face not yet
        // made since its part was read has nothing to compare with.
        TopoDS_Shape shape = shape_of_tag(t, true);
        if (!shape.IsNull()) out.emplace_back(t, shape);
    }
    return out;
}

void tell_reshaped(const ShapesBefore& before) {
    for (const auto& [tag, old] : before)
        try {
            const TopoDS_Shape now = shape_of_tag(tag, false);
            if (now.IsNull()) continue; // gone: told as such
            if (!same_shape_and_place(old, now)) object_reshaped(tag);
        } catch (const Standard_Failure&) {
            kernel_failure("reshaped faces and edges");
        }
}

namespace {

const Registrar build_part_of_registrar([] { set_build_part_of_fn(build_part_of_topology); });

} // namespace

} // namespace qx::geom
