/* Hole reports: the geometric tests of hole faces and edges, the recognition of one hole from the
   circular edge where it opens onto a plate face, the user-defined objects that keep a report
   associative, the run-time text functions, ordinates and notes, and the creation of a report.

   Every call answers 0 or a host code unless said otherwise. Face type codes are the host's
   (16 cylinder, 17 cone, 22 plane), edge types 3001 line, 3002 circle, loop types 1 outer, 2 hole,
   3 other. Sizes compare with an absolute tolerance of 1e-10, positions by a squared distance of
   1e-20; millimetres and inches convert with 25.4 and its inverse. */
#ifndef ORTZCOMINT_HOLE_REPORT_H
#define ORTZCOMINT_HOLE_REPORT_H

#include "qx/core_types.h"
#include "qx/kq_hole.h"
#include "qx/modeling.h"

#ifdef __cplusplus
extern "C" {
#else
#include <stdbool.h>
#endif

/* ------------------------------------------------------------------------------------------------
   Hole face and edge tests
   ------------------------------------------------------------------------------------------------ */

/* *flag 1 when the edge is a circle: a circular edge is, a linear one is not; any other edge is
   when its radius of curvature at t = 0.0, 0.1 ... 0.9 stays within the modelling tolerance. */
int hole_report_check_is_circle(tag_t edge, int* flag);
/* The face across `edge` from `face`, and whether it carries a non-zero "HOLE_REPORT_IS_USED".
   1 when the edge does not have exactly two faces. */
int hole_report_check_is_face_used(tag_t face, tag_t edge, tag_t* other_face, int* used);
/* A point on the face near the middle of its longest outer (or other) edge. 1 when the face has no
   such edge, -1 when the fallback finds no edge. */
int hole_report_ask_keep_point(tag_t face, double point[3]);
/* The part, perpendicular to the face's axis, of the vector from `point` to the axis point. */
int hole_report_ask_pt_normal_of_cylindar(tag_t face, const double point[3], double vector[3]);
int hole_report_ask_dist_from_point_to_object(const double point[3], tag_t object, double* distance);
/* *flag 1 when the material lies outside the face: the wall of a hole, not of a boss. */
int hole_report_check_is_hollow(tag_t face, int* flag);
/* The third row of the view's orientation matrix; -1 for no view. */
int hole_report_ask_view_dir(tag_t view, double direction[3]);
/* The axis of a cylinder or cone, the normal of a plane. */
int hole_report_ask_face_dir(tag_t face, double direction[3]);
/* Faces: cylinders, spheres and type 23 their point and radius, tori their point and minor radius;
   edges: circles their centre and radius. -1 for other faces and edges; other objects leave the
   outputs alone and answer 0. */
int hole_report_ask_center_and_radius(tag_t object, double centre[3], double* radius);
/* False when the wall face belongs to a stepped hole that is reported from its other end. */
bool hole_report_is_valid_face(tag_t wall_face, tag_t start_face);
/* Exactly two edges, both circular, with coinciding centres. */
bool KQ_HR_is_ringlike_face(tag_t face);
/* Radius of the face's surface (a torus: its minor radius). */
int kq_hr_ask_face_radius(tag_t face, double* radius);
/* Larger radius of a cone's one or two circular edges; 1 when not a cone or an edge is no arc. */
int kq_hr_ask_cone_max_edge_radius(tag_t face, double* radius);

#ifdef __cplusplus
}
#endif

#endif
