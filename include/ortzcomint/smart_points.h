/* Smart points, linked faces and point mates: the toolkit of the associative ("smart") position of
   a standard part, and the record that carries one position.

   Coordinates: the host's point mapping knows absolute (1), work-part (2) and WCS (3)
   coordinates. Face parameters (u, v) given to these operations are normalised: 0..1 over the
   face's parameter ranges, so (0.5, 0.5) is the middle of a face.

   Smart objects are made with update option 1 unless stated; points offset from a picked point
   object use option 2. Linked faces and curves of the work part are recognised by their names
   "SM_LINKED_FACE" and "SM_LINKED_CURVE" and are reused; their bodies and curves go on the layer
   of the customer default KQ_SMLinkedFaceLayer (190 when it cannot be read).

   Handles: an object reference that must survive closing the assembly is written as the object's
   persistent handle in a string attribute. Undo marks "Create Smart Point", "Create Linked Face"
   and "Create Linked Curve" are removed after the change (it joins the user's last step);
   "Create Datum Point" stays when a datum point is made on a face and is taken back, by undoing
   to it, when one cannot be made.

   Every operation returns 0 on success and -1 or the host's code on failure, unless its comment
   says otherwise. */
#ifndef ORTZCOMINT_SMART_POINTS_H
#define ORTZCOMINT_SMART_POINTS_H

#pragma GCC visibility push(default)

#ifndef QX_TAG_T_DEFINED
#define QX_TAG_T_DEFINED
typedef unsigned int tag_t;
#endif

/* How the datum point of a position is made. */
enum { KQ_SO_REF_TWO_EDGES = 0, KQ_SO_REF_CIRCLE = 1, KQ_SO_REF_FACE_CENTRE = 2, KQ_SO_REF_ON_CURVE = 3 };

/* One smart position: the record the position dialog works on (the caller owns it). */
typedef struct sKQ_SO_Position_s {
    tag_t linked_face;     /* the face, in the work part, that follows the face the part sits on */
    tag_t mated_point;     /* the smart point, in the work part, the from point is mated to */
    tag_t from_point;      /* (0, 0, 0) of the standard part, in its prototype */
    tag_t mate_occurrence; /* the part occurrence in which the from point is mated */
    tag_t std_occurrence;  /* the positioned standard part */
    char associated;       /* 1 while the part is mated to the mated point */
    int update_option;     /* of the datum point: 1 from face parameters, edges or scalars, 2 offset */
    int reference_method;  /* KQ_SO_REF_... */
    tag_t datum_point;     /* the reference point D1 and D2 are measured from */
    tag_t edges[2];
    double curve_parameter;  /* normalised, for KQ_SO_REF_ON_CURVE */
    double dimensions[2];    /* D1, D2; never negative */
    double directions[2][3]; /* unit directions of D1 and D2 (signed WCS axes) */
} sKQ_SO_Position_t, *sKQ_SO_Position_p_t;

#ifdef __cplusplus
extern "C" {
#endif

/* ---- handles and attributes ---- */
int kq_so_save_one_handle(tag_t object, tag_t target, const char* title);
/* "KQ_SO_DATUM_POINT_HANDLE", then "KQ_SO_MATED_POINT_HANDLE" on the from point. */
int kq_so_save_handles_obj(tag_t from_point, tag_t datum_point, tag_t mated_point);
/* The object named by the handle under title; 0 when none. */
tag_t kq_so_ask_handle_tag(tag_t object, const char* title);
int kq_so_set_attr_char(tag_t object, const char* title, const char* text);
/* *out: a 133-byte host block (QX_free) with the text, "KQ_SO_NONE" or "KQ_SO_ERROR"; 0. */
int kq_so_get_attr_char(tag_t object, const char* title, char** out);
int kq_so_has_attribute(tag_t object, const char* title);
void kq_so_display_message(int status);

/* ---- geometry queries ---- */
tag_t zb_std_ask_proto_of_obj(tag_t object);
tag_t zb_so_ask_linked_face_face(tag_t feature);
int kq_so_ask_feat_object(tag_t feature, tag_t* out);
int kq_so_ask_face_dir(tag_t face, double normal[3], double u, double v);
int kq_so_ask_face_point(tag_t face, double u, double v, double point[3]);
/* The point of the face's data: on a cylinder's axis, a plane's point nearest its centre. */
int zb_face_center(tag_t face, double point[3]);
int kq_so_ask_face_center(tag_t face, double point[3]);
int hole_report_ask_point_on_cylinder_axis(tag_t face, double point[3]);
/* Unit vector from a to b; 1 (out untouched) when they are less than 0.001 apart. */
int kq_so_ask_norm_vect(const double a[3], const double b[3], double out[3]);
/* A linear edge's ends, unit direction and length; "Select linear edge." and -1 for others. */
int kq_so_get_edge_parms(tag_t edge, double start[3], double end[3], double dir[3], double* length);
int kq_so_check_parallel_edges(tag_t edge1, tag_t edge2);
int kq_so_is_associate_edge(tag_t edge, tag_t face);
int kq_so_eval_point_parm(tag_t curve, const double point[3], double* out);
int zb_so_normalizeData(double a, double minimum, double maximum, double* out);
int kq_so_map_point_on_proto_face(double point[3], tag_t face, double out[3]);
/* With part as the work part: work part -> absolute, absolute -> work part, WCS -> work part,
   work part -> WCS. */
int kq_so_map_point_to_root(tag_t part, const double in[3], double out[3]);
int kq_so_map_root_point(tag_t part, const double in[3], double out[3]);
int kq_so_map_root_wcs_point(tag_t part, const double in[3], double out[3]);
int kq_so_map_point_root_wcs(tag_t part, const double in[3], double out[3]);

/* ---- smart points ---- */
int kq_so_create_point_by_UV(tag_t face, const double uv[2], tag_t* out);
int kq_so_create_smart_pos_on_face(const double position[3], tag_t face, tag_t* out);
int zb_so_create_pt_on_edge(tag_t edge, const double position[3], tag_t* out);
int zb_so_create_pt_at_cir_center(tag_t edge, tag_t* out);
int zb_so_create_pt_at_intersect(const tag_t edges[2], tag_t* out);
int kq_so_create_point_offset_dir(tag_t part, int update_option, tag_t point, const double vector[3],
                                  tag_t* out);
int kq_so_create_point_offset(tag_t part, int update_option, tag_t from, tag_t to, tag_t* out);
int kq_so_create_line(tag_t part, int update_option, tag_t edge, tag_t* start, tag_t* line);
int kq_so_create_from_object(tag_t std_occurrence, tag_t* from_point, tag_t* mate_occurrence);
/* Method 1: no point, 1; 2: the first object when it is a smart point, else 1; 3, 4, 8: on an
   edge; 5: at two edges' intersection; 6: at a circle's centre; others -1. */
int kq_so_create_sel_point(int method, const tag_t* objects, const double position[3], tag_t* out,
                           tag_t* occurrence);
/* Deletes the smart point's live parent points (last first) and the point; points built on it
   keep their place. The status of the point's deletion; 0 for point 0. */
int kq_so_delete_so_point(tag_t point);
int delete_reference_point(tag_t point);

/* ---- datum points ---- */
int kq_so_create_datum_point_on_face(tag_t face, int method, const tag_t edges[2], double curve_parameter,
                                     tag_t* out);
int kq_so_create_datum_point_by_edge(sKQ_SO_Position_t* record);

/* ---- linked geometry ---- */
tag_t zb_create_linked_face_in_parent_part(tag_t face);
tag_t kq_so_ask_linked_curve(tag_t edge);
int kq_so_project_pt_to_face(tag_t point, tag_t point_occurrence, tag_t face, tag_t* out);

/* ---- point mates ---- */
int zb_set_mate(tag_t from_object, tag_t from_occurrence, tag_t to_object, tag_t to_occurrence,
                const char* offset, int from_type, int to_type, int mate_type);
void check_mc(int structure_state, int solve_status);
int kq_so_zb_create_point_mate(tag_t from_point, tag_t mate_occurrence, tag_t to_point, tag_t to_occurrence,
                               const char* offset);
int kq_so_create_point_constraint(tag_t from_point, tag_t mate_occurrence, tag_t to_point);
int kq_so_create_point_mate_offset_point(tag_t datum_point, tag_t target_point, tag_t from_point,
                                         tag_t mate_occurrence, int update_option, tag_t* mated_point);

/* ---- display and coordinate systems ---- */
void kq_so_display_temporary_point(const double position[3]);
tag_t kq_so_create_3pt_wcs(const double p[3], const double q[3], const double r[3], const double origin[3]);
int kq_so_change_face_view(tag_t face, int flag);

/* The host's point constructor ("Select point"): 1 for any response but OK, a failure status
   unchanged, else 0 with the point copied to out. */
int kq_so_pick_point(double out[3]);

#ifdef __cplusplus
}
#endif

#pragma GCC visibility pop

#endif
