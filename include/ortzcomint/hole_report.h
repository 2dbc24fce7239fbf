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
#include "qx/taglist.h"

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

/* ------------------------------------------------------------------------------------------------
   Hole recognition
   ------------------------------------------------------------------------------------------------ */

#define KQ_HR_TYPE_BUFSIZE 257
#define KQ_HR_FIT_BUFSIZE 133

/* One recognised hole. The face array is host memory (QX_free), owned by whoever owns the record.
   After get_brep_hole_info the diameters and depths are in the drawing's units, the position in
   the work part's (its third coordinate unconverted). */
typedef struct KQ_DR_HR_hole_info_s {
    tag_t start_edge;                  /* the circular edge where the hole opens onto the face */
    int face_count;
    tag_t* faces;                      /* in chain order from the start edge */
    char type[KQ_HR_TYPE_BUFSIZE];     /* "THROUGH HOLE", "HOLE", "COUNTERBORE", "COUNTERSINK", "THREAD",
                                          a thread callout; "" when the edge starts no hole */
    double main_diameter;
    double main_depth;
    double thread_length;              /* threaded holes only */
    double tap_hole_diameter;          /* threaded holes only */
    double sub_hole_diameter;
    double sub_hole_depth;
    double position[3];
    char fit[KQ_HR_FIT_BUFSIZE];       /* fit values of the faces, comma separated */
} KQ_DR_HR_hole_info_t;

/* Recognises the hole that starts at `edge` into records[*index]. 0 and *index advanced; -1 when
   the edge starts no hole; another value is a host code. On every failure *index stays and the
   record's face array is freed. The older build converts to the current drawing, reads the
   diameter tolerance from the host's preferences and makes no fit text. */
#ifdef ORTZ_LEGACY_BUILD
int get_brep_hole_info(tag_t edge, int* index, KQ_DR_HR_hole_info_t* records);
#else
int get_brep_hole_info(tag_t edge, tag_t drawing, const KQ_HT_hole_prefs_t* prefs, int* index,
                       KQ_DR_HR_hole_info_t* records);
#endif
/* The face chain and the type text of records[index]. -1 for no edge or a negative index; 1 when
   the chain is empty; else the status of the last face-type query. */
int identify_brep_hole_type(tag_t edge, int index, KQ_DR_HR_hole_info_t* records);
/* 0 when the chain goes on through *face (with *next_edge, 0 when the face ends it). */
int get_next_hole_face(tag_t edge, tag_t previous_face, tag_t* face, tag_t* next_edge);
/* The edge opposite `edge` on a cylinder split into several faces; 1 when none is found. */
int get_corresponding_cir_edge(tag_t edge, tag_t face, tag_t* other_edge);
int KQ_HR_hole_report_initialize_array(KQ_DR_HR_hole_info_t* record);
int save_list_to_array(qx_list_p_t list, int* count, tag_t** array);
/* Appends the values of the faces' string attribute `title`, comma separated, to `text`
   (KQ_HR_FIT_BUFSIZE bytes; what does not fit is left out). */
int KQ_HR_get_hole_fit_string(const tag_t* faces, int count, const char* title, char* text);
/* The unsuppressed "SYMBOLIC_THREAD" feature on the face (its prototype), 0 when none. */
int KQ_HR_ask_face_thread_feat(tag_t face, tag_t* feature);
/* Fills a thread record from a thread feature: its face and flags, the callout, and the length,
   major and tapped diameters as "%f" texts of their values; kq_hr_free_thread_data frees them. */
int kq_hr_ask_thread_data(tag_t feature, QX_MODL_symb_thread_data_t* data);
void kq_hr_free_thread_data(QX_MODL_symb_thread_data_t* data);
/* Marks the first plain hole lying on the thread's face as threaded: 0 when one took it, 1 when
   none did. */
#ifdef ORTZ_LEGACY_BUILD
int KQ_HR_set_thread_type(int count, KQ_DR_HR_hole_info_t* records, double major_diameter,
                          const QX_MODL_symb_thread_data_t* thread, tag_t face);
#else
int KQ_HR_set_thread_type(int count, KQ_DR_HR_hole_info_t* records, tag_t drawing, double major_diameter,
                          const QX_MODL_symb_thread_data_t* thread, tag_t face);
#endif
int kq_hr_remove_characters(char* text, const char* characters);

/* Measuring steps of the recognition. */
int kq_hr_measure_main_diameter(tag_t edge, int index, KQ_DR_HR_hole_info_t* records);
int kq_hr_measure_main_depth(tag_t edge, int index, KQ_DR_HR_hole_info_t* records);
int kq_hr_measure_sub_hole(tag_t edge, int index, KQ_DR_HR_hole_info_t* records);
int kq_hr_ask_cone_edge_arc(tag_t cone, double* radius, double centre[3]);
int kq_hr_ask_edge_centre_distance(tag_t edge1, tag_t edge2, double* distance);
bool kq_hr_edges_share_face(tag_t edge1, tag_t edge2);
bool kq_hr_edge_has_face(tag_t edge, tag_t face);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#include <vector>
/* Faces of the same body coaxial with `face` (itself included): same type, equal radius, axes on
   one line. */
int kq_hr_ask_coaxial_faces(tag_t face, std::vector<tag_t>& faces);
/* The first of `edges` (other than `edge`) whose distance from `edge` is the largest; 1 when no
   other edge is given. */
int kq_hr_ask_farthest_edge(tag_t edge, const std::vector<tag_t>& edges, tag_t* farthest);
#endif

#endif
