// The distance from a point to a solid body, 0 inside it, found without measuring every face: the
// faces' boxes (kept for the last bodies asked) bound the distance from below, so only the faces
// that could be nearest are measured.
#pragma once

#include <TopoDS_Shape.hxx>
#include <gp_Pnt.hxx>

namespace qx::geom {

// False when the shape holds no solid or the kernel fails (the caller measures the usual way).
bool point_solid_distance(const TopoDS_Shape& shape, const gp_Pnt& point, double& distance, gp_Pnt& nearest);

} // namespace qx::geom
