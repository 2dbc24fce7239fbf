// Small helpers between the host's plain numbers and the kernel's types, and the keyed shapes that
// carry face names through the booleans of a build.
#pragma once

#include "geom/geom_store.h"

#include <BRepAlgoAPI_BooleanOperation.hxx>
#include <Geom_BSplineCurve.hxx>
#include <NCollection_DataMap.hxx>
#include <TopTools_ShapeMapHasher.hxx>
#include <gp_Ax2.hxx>
#include <gp_Dir.hxx>
#include <gp_Pnt.hxx>
#include <gp_Trsf.hxx>
#include <gp_Vec.hxx>

#include <string>
#include <vector>

namespace qx::geom {

inline gp_Pnt to_pnt(const double* p) {
    return gp_Pnt(p[0], p[1], p[2]);
}
inline gp_Vec to_vec(const double* v) {
    return gp_Vec(v[0], v[1], v[2]);
}
inline void from_pnt(const gp_Pnt& p, double* out) {
    out[0] = p.X();
    out[1] = p.Y();
    out[2] = p.Z();
}
inline void from_xyz(const gp_XYZ& p, double* out) {
    out[0] = p.X();
    out[1] = p.Y();
    out[2] = p.Z();
}
// A direction from three doubles; false when the vector is (nearly) zero.
bool to_dir(const double* v, gp_Dir& out);
gp_Trsf to_trsf(const Xform& x);
// The shape moved by a transform (a new location; the geometry is shared).
TopoDS_Shape moved(const TopoDS_Shape& shape, const Xform& x);
// A copy of the shape's geometry where the transform puts it (the shape itself for no move): what a
// linked body holds. A copy is cut and measured as fast as a body made in place, where a moved
// shape makes the kernel compose its location at every face, edge and vertex it visits.
TopoDS_Shape copied(const TopoDS_Shape& shape, const Xform& x);

// A B-spline curve as the numbers a spline curve record keeps: degree, rational (0/1), number of
// poles, number of knots, then the poles (x, y, z each), their weights, the knots and their
// multiplicities. spline_edge makes the edge again; empty when the numbers do not make one.
std::vector<double> spline_data(const Handle(Geom_BSplineCurve) & spline);
TopoDS_Shape spline_edge(const std::vector<double>& data);

// Names of the faces of a shape under construction.
using KeyMap = NCollection_DataMap<TopoDS_Shape, FaceKeyed, TopTools_ShapeMapHasher>;
struct Keyed {
    TopoDS_Shape shape;
    KeyMap keys;
};

// Every face of `shape` named "<serial>:<index>" in the kernel's face order.
Keyed keyed_by_index(const TopoDS_Shape& shape, int serial);
// The faces of `shape` named after the faces of a source shape in the same order (a moved copy):
// "<serial>@<source key>", with the source face as the origin.
Keyed keyed_as_copy(const TopoDS_Shape& shape, int serial, Tag source_body,
                    const std::vector<std::string>& source_keys);
// Carries names through a boolean: faces the operation kept or modified keep their names.
KeyMap keys_after(BRepAlgoAPI_BooleanOperation& op, const std::vector<const Keyed*>& inputs,
                  const TopoDS_Shape& result);

// Faces of a present body in the kernel's order, and their keys.
std::vector<std::string> face_keys_of(const Body& body);

// Absolute placement of a part: identity for a root part, else the placement of its first
// occurrence.
Xform part_to_absolute(Tag part);

// The feature that made a face, from its key ("<serial>:..." or "<serial>@...").
int serial_of_key(const std::string& key);

} // namespace qx::geom
