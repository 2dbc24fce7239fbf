// Where a curve (an edge, line or arc) crosses a face: the curve against the face's surface, the
// points kept that lie on the face within the tolerance (told by the face's kept classifier).
// Tangent stretches give no point.
#include "geom/api_util.h"
#include "geom/kernel.h"
#include "geom/kernel_guard.h"

#include "model/faults.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepTopAdaptor_FClass2d.hxx>
#include <BRep_Tool.hxx>
#include <GeomAPI_IntCS.hxx>
#include <Geom_Surface.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gp_Pnt2d.hxx>

#include <cmath>
#include <vector>

using namespace qx;
using namespace qx::geom;

namespace {

// The object's shape in absolute coordinates (empty when it has none).
TopoDS_Shape placed_shape(Tag object) {
    TopoDS_Shape shape = shape_of(object);
    if (shape.IsNull()) return shape;
    Xform x = part_to_absolute(owning_part(object));
    return x == xform_identity() ? shape : moved(shape, x);
}

// A parameter of a closed direction moved by whole periods to the first period from `low`
// (a little below it, so a point on the seam stays where the face begins).
double into_range(double t, bool periodic, double period, double low) {
    if (!periodic || period <= 0) return t;
    double start = low - 1e-9 * period;
    return t - std::floor((t - start) / period) * period;
}

} // namespace

int QX_MODL_intersect_curve_face(tag_t curve, tag_t face, double tolerance, int* n, double** points) try {
    QX_CHECK_FAIL("QX_MODL_intersect_curve_face");
    if (n == nullptr || points == nullptr || tolerance <= 0) return QX_MODL_ERR_BAD_ARGUMENT;
    *n = 0;
    *points = nullptr;
    if (alive_object(curve) == nullptr || alive_object(face) == nullptr) return QX_MODL_ERR_NO_OBJECT;
    ensure_built(owning_part(face));
    if (find_face(face) == nullptr) return QX_MODL_ERR_NOT_A_FACE;
    TopoDS_Shape curve_shape = placed_shape(curve), face_shape = placed_shape(face);
    if (curve_shape.IsNull() || face_shape.IsNull()) return QX_MODL_ERR_NO_GEOMETRY;
    TopExp_Explorer edges(curve_shape, TopAbs_EDGE), faces(face_shape, TopAbs_FACE);
    if (!edges.More() || !faces.More()) return QX_MODL_ERR_NO_GEOMETRY;
    const TopoDS_Edge edge = TopoDS::Edge(edges.Current());
    const TopoDS_Face f = TopoDS::Face(faces.Current());
    std::vector<double> out;
    try {
        double first = 0, last = 0;
        Handle(Geom_Curve) c = BRep_Tool::Curve(edge, first, last);
        Handle(Geom_Surface) s = BRep_Tool::Surface(f);
        if (c.IsNull() || s.IsNull()) return QX_MODL_ERR_NO_GEOMETRY;
        Handle(Geom_TrimmedCurve) trimmed = new Geom_TrimmedCurve(c, first, last);
        GeomAPI_IntCS inter(trimmed, s);
        if (!inter.IsDone()) return QX_MODL_ERR_BUILD_FAILED;
        // The crossing points lie on the surface, so their own parameters place them on the face
        // (taken into the face's ranges on a closed surface) without projecting them again.
        FaceRec& rec = *find_face(face);
        const double* range = face_uv_bounds(rec);
        // The face's boundary as the classifier takes it, kept with the face (its parameters do
        // not change when the face is placed).
        const BRepTopAdaptor_FClass2d& boundary = face_boundary(rec, tolerance);
        for (int i = 1; i <= inter.NbPoints(); ++i) {
            gp_Pnt p = inter.Point(i);
            double u = 0, v = 0, w = 0;
            inter.Parameters(i, u, v, w);
            u = into_range(u, s->IsUPeriodic(), s->IsUPeriodic() ? s->UPeriod() : 0, range[0]);
            v = into_range(v, s->IsVPeriodic(), s->IsVPeriodic() ? s->VPeriod() : 0, range[2]);
            TopAbs_State state = boundary.Perform(gp_Pnt2d(u, v), Standard_False);
            if (state != TopAbs_IN && state != TopAbs_ON) continue;
            out.push_back(p.X());
            out.push_back(p.Y());
            out.push_back(p.Z());
        }
    } catch (const Standard_Failure&) {
        return QX_MODL_ERR_BUILD_FAILED;
    }
    // The points are handed out in the curve's part, like every point of the modelling calls.
    Xform back = xform_inverse(part_to_absolute(owning_part(curve)));
    for (std::size_t i = 0; i + 2 < out.size(); i += 3)
        xform_point(back, &out[i], &out[i]);
    return out_doubles(out, n, points);
} catch (...) {
    return kernel_failure(__func__);
}
