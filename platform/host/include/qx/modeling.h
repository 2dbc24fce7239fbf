/* Modelling and geometry: parametric features, bodies and their topology, curves and points,
   measurement, linked bodies and pockets.

   Features are made in the work part. Their sizes are expression texts of the part, evaluated when
   the part is built; geometry is built on the first query after a change and by the model update.
   Faces and edges keep their tags across a rebuild as long as the feature that made them makes
   them again, so attributes and handles on faces survive an update.

   Every call returns 0 or a host error code. Arrays handed out are host memory freed with QX_free
   (string arrays with QX_free_string_array); texts handed out are freed with QX_free.
   Points and vectors are in the coordinates of the part that owns the object, unless a call says
   absolute. Matrices: 3x3 orientation as 9 doubles, rows X, Y, Z; 4x4 transforms row-major, the
   translation in elements 3, 7 and 11. */
#ifndef QX_MODELING_H
#define QX_MODELING_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifndef QX_TAG_T_DEFINED
#define QX_TAG_T_DEFINED
typedef uint32_t tag_t; /* an object of the host; 0 = none */
#endif

/* Host codes of this area. */
enum QX_MODL_error_e {
    QX_MODL_ERR_NO_OBJECT = 875027,  /* the tag names no live object */
    QX_MODL_ERR_NOT_A_FACE = 875028, /* the object is not a face */
    QX_MODL_ERR_NO_MEMORY = 875029,
    QX_MODL_ERR_NO_GEOMETRY = 875288,    /* the object has no geometry (not built, empty) */
    QX_MODL_ERR_NO_WORK_PART = 630001,   /* no work part to make the feature in */
    QX_MODL_ERR_BAD_ARGUMENT = 630002,   /* a null pointer or a count out of range */
    QX_MODL_ERR_BAD_EXPRESSION = 630003, /* a size does not evaluate */
    QX_MODL_ERR_BAD_SIZE = 630004,       /* a size out of range (zero or negative length ...) */
    QX_MODL_ERR_NOT_A_BODY = 630005,
    QX_MODL_ERR_NOT_AN_EDGE = 630006,
    QX_MODL_ERR_NOT_A_FEATURE = 630007,
    QX_MODL_ERR_NOT_A_CURVE = 630008,
    QX_MODL_ERR_BUILD_FAILED = 670028,   /* the kernel could not build the feature */
    QX_MODL_ERR_BOOLEAN_EMPTY = 660018,  /* a boolean left nothing or tools miss the target */
    QX_MODL_ERR_OFFSET_REFUSED = 670030, /* an offset of this face is not possible */
    QX_MODL_ERR_WRONG_PART = 630009,     /* objects of different parts where one part is needed */
    QX_MODL_ERR_NOT_LINKED = 630010,     /* the feature is not a linked feature */
    QX_MODL_ERR_KERNEL = 670031          /* the modeling kernel failed on the input (the error log
                                            holds what it said); the model is as it was */
};

/* Object codes of geometry objects (type, subtype). Box zones are type 206. */
enum QX_MODL_object_e {
    QX_MODL_POINT_TYPE = 2,
    QX_MODL_LINE_TYPE = 3,
    QX_MODL_ARC_TYPE = 5,
    QX_MODL_BODY_TYPE = 70, /* subtypes below */
    QX_MODL_DATUM_PLANE_TYPE = 197,
    QX_MODL_FEATURE_TYPE = 205
};

/* Subtypes of QX_MODL_BODY_TYPE. */
enum QX_MODL_body_subtype_e { QX_MODL_BODY_SUBTYPE = 0, QX_MODL_FACE_SUBTYPE = 2, QX_MODL_EDGE_SUBTYPE = 3 };

/* Body types. */
enum QX_MODL_body_type_e { QX_MODL_SOLID_BODY = 5601, QX_MODL_SHEET_BODY = 5602, QX_MODL_WIRE_BODY = 5603 };

/* Face types. */
enum QX_MODL_face_type_e {
    QX_MODL_CYLINDRICAL_FACE = 16,
    QX_MODL_CONICAL_FACE = 17,
    QX_MODL_SPHERICAL_FACE = 18,
    QX_MODL_TOROIDAL_FACE = 19,
    QX_MODL_REVOLVED_FACE = 20,
    QX_MODL_EXTRUDED_FACE = 21,
    QX_MODL_PLANAR_FACE = 22,
    QX_MODL_PARAMETRIC_FACE = 23
};

/* Edge and curve types. */
enum QX_MODL_edge_type_e {
    QX_MODL_LINEAR_EDGE = 3001,
    QX_MODL_CIRCULAR_EDGE = 3002,
    QX_MODL_ELLIPTICAL_EDGE = 3003,
    QX_MODL_PARABOLIC_EDGE = 3004,
    QX_MODL_HYPERBOLIC_EDGE = 3005,
    QX_MODL_SPLINE_EDGE = 3007
};

/* ---- features ------------------------------------------------------------------------------ */

/* A block with one corner at `corner`, its edges along the rows of `orientation` (NULL: the part's
   axes) with the three lengths. A new body. */
int QX_MODL_create_block(const double corner[3], const double orientation[9], const char* const lengths[3],
                         tag_t* feature);
/* A cylinder standing on `origin` along `direction`. A new body. */
int QX_MODL_create_cylinder(const double origin[3], const double direction[3], const char* height,
                            const char* diameter, tag_t* feature);
/* A cone (frustum) from `origin` along `direction`: base diameter, top diameter (may be "0"), height. */
int QX_MODL_create_cone(const double origin[3], const double direction[3], const char* base_diameter,
                        const char* top_diameter, const char* height, tag_t* feature);
int QX_MODL_create_sphere(const double centre[3], const char* diameter, tag_t* feature);

/* Hole kinds. */
enum QX_MODL_hole_kind_e {
    QX_MODL_SIMPLE_HOLE = 1,
    QX_MODL_COUNTERBORE_HOLE = 2,
    QX_MODL_COUNTERSINK_HOLE = 3
};

/* A hole into a target body. `position` is the centre on the placement face, `direction` points
   into the material. Blind holes end in a drill point of `tip_angle` degrees ("0" flat); through
   holes go through the whole body. Counterbore: `counter_diameter`, `counter_depth`; countersink:
   `counter_diameter`, `countersink_angle` (included angle). Unused sizes may be NULL. */
typedef struct QX_MODL_hole_s {
    tag_t target;
    int kind;
    int through;
    double position[3];
    double direction[3];
    const char* diameter;
    const char* depth;
    const char* tip_angle;
    const char* counter_diameter;
    const char* counter_depth;
    const char* countersink_angle;
} QX_MODL_hole_t;
int QX_MODL_create_hole(const QX_MODL_hole_t* hole, tag_t* feature);
/* As QX_MODL_create_hole, the centre placed by positioning dimensions: three expression texts of
   the part (x, y, z), held by expressions the feature owns and evaluated at every build, so that
   the hole moves when the expressions they read change (`hole->position` is not read). */
int QX_MODL_create_positioned_hole(const QX_MODL_hole_t* hole, const char* const position[3], tag_t* feature);

/* Copies of a feature (a hole or another instance's master) moved by each offset: one INSTANCE
   feature per offset, children of the master. */
int QX_MODL_create_instances(tag_t master, int n_offsets, const double* offsets, tag_t** instances);

/* A closed profile of lines and three-point arcs, in order, each segment starting where the one
   before ended. Extruded along `direction` by `distance`. A new body. */
enum QX_MODL_segment_kind_e { QX_MODL_LINE_SEGMENT = 1, QX_MODL_ARC_SEGMENT = 2 };
typedef struct QX_MODL_segment_s {
    int kind;
    double start[3];
    double through[3]; /* arcs: a point on the arc between start and end */
    double end[3];
} QX_MODL_segment_t;
int QX_MODL_create_extrude(int n_segments, const QX_MODL_segment_t* segments, const double direction[3],
                           const char* distance, tag_t* feature);

/* Booleans on a target body of the work part. The tools are consumed (they are no longer bodies of
   the part) and come back when the feature is deleted. The target keeps its tag. */
int QX_MODL_create_subtract(tag_t target, int n_tools, const tag_t* tools, tag_t* feature);
int QX_MODL_create_unite(tag_t target, int n_tools, const tag_t* tools, tag_t* feature);

/* Offsets faces of one body by `distance` along their outward normals (outward positive): planar
   faces move as a slab added or cut, cylinders, cones, spheres and other curved faces are offset by
   the kernel with their neighbours extended or trimmed. Refused with QX_MODL_ERR_OFFSET_REFUSED when
   the kernel refuses or reports the result invalid, when a curved face would shrink to nothing (a
   bore closing up), or when an inward offset goes through the face's own material: the moved face
   would no longer bound material (a 10 mm arm offset by -20), or the body would fall apart. */
int QX_MODL_create_offset_face(int n_faces, const tag_t* faces, const char* distance, tag_t* feature);

/* Trims a solid body of the work part by a planar sheet body or a datum plane of the work part
   (the datum's feature or its plane object): the body keeps the material behind the plane (taken
   as far as the body reaches) and loses what lies on the side the sheet's or datum's normal points
   to; with `reverse` 1 it keeps that side instead. The
   body keeps its tag; the sheet stays a body of the part. A TRIM_SHT feature, rebuilt when the
   sheet or the body changes; suppressed, the body is whole again. Refused with
   QX_MODL_ERR_NOT_A_BODY (no such solid or sheet), QX_MODL_ERR_BUILD_FAILED (a sheet that is not
   planar) or QX_MODL_ERR_BOOLEAN_EMPTY (nothing would be left). */
int QX_MODL_create_trim_body(tag_t target, tag_t tool, int reverse, tag_t* feature);
/* Gives a feature a name of its own (the feature list and QX_MODL_ask_feat_name show it); "" gives
   back the name of its type and time stamp. */
int QX_MODL_set_feat_name(tag_t feature, const char* name);

/* ---- feature queries ----------------------------------------------------------------------- */

/* The features of a part in order. */
int QX_MODL_ask_features_of_part(tag_t part, int* n, tag_t** features);
/* The next feature of the part after `*feature` (0 starts); *feature = 0 after the last. */
int QX_MODL_cycle_features(tag_t part, tag_t* feature);
/* "BLOCK", "CYLINDER", "CONE", "SPHERE", "SIMPLE HOLE", "COUNTERBORE HOLE", "COUNTERSINK HOLE",
   "EXTRUDED", "SUBTRACT", "UNITE", "LINKED_BODY", "OFFSET", "SYMBOLIC_THREAD", "DATUM_POINT",
   "DATUM_PLANE", "SMART_POINT", "SM_LINKED_FACE", "SM_LINKED_CURVE", "LINKED_REGION", "INSTANCE",
   "OFFSET_SURFACE", "INTERSECT", "TRIM_SHT". */
int QX_MODL_ask_feat_type(tag_t feature, char** type);
/* "<TYPE>(<time stamp>)", as the feature list shows it, or the name the feature was given. */
int QX_MODL_ask_feat_name(tag_t feature, char** name);
int QX_MODL_ask_feat_timestamp(tag_t feature, int* timestamp);
int QX_MODL_ask_feat_body(tag_t feature, tag_t* body);
/* The faces the feature made, as the last build left them. */
int QX_MODL_ask_feat_faces(tag_t feature, int* n, tag_t** faces);
/* The first face of an INSTANCE feature (0 when it made none). */
int QX_MODL_ask_instance_first_face(tag_t instance, tag_t* face);
/* Features built on this one (booleans using its body, instances, threads on its faces ...). */
int QX_MODL_ask_feat_children(tag_t feature, int* n, tag_t** children);
int QX_MODL_ask_feat_parents(tag_t feature, int* n, tag_t** parents);
/* The feature's sizes as "name=expression" texts, in name order. Every non-empty size is held by
   an expression of the part that the feature owns ("p<n>", made with the feature, listed by
   QX_EXP_ask_owner_expressions, deleted with the feature): editing that expression through the
   expression calls changes the size at the next update, and the text here follows it. */
int QX_MODL_ask_feat_exps(tag_t feature, int* n, char*** expressions);
/* Gives size `name` a new expression text (the owned expression is edited); the part is rebuilt
   on the next query. */
int QX_MODL_edit_feat_exp(tag_t feature, const char* name, const char* expression);
int QX_MODL_ask_suppress_feature(tag_t feature, int* suppressed);
int QX_MODL_suppress_feature(tag_t feature, int suppressed);
/* The suppression expression: while it evaluates to 0 the feature is suppressed, any other value
   keeps it ("" none), as with the suppression expression of a component. */
int QX_MODL_set_suppress_exp(tag_t feature, const char* expression);
int QX_MODL_ask_suppress_exp(tag_t feature, char** expression);
/* Deletes the features with every feature that depends on them, and the bodies they made. */
int QX_MODL_delete_features(int n, const tag_t* features);
/* Builds the work part now (what the model update does after the expressions). */
int QX_MODL_update(void);
/* The feature's last build failure (0 none). */
int QX_MODL_ask_feat_error(tag_t feature, int* error);

/* ---- symbolic threads ---------------------------------------------------------------------- */

typedef struct QX_MODL_symb_thread_data_s {
    tag_t cyl_face;   /* the threaded cylindrical face */
    tag_t start_face; /* the planar face the thread starts at (0: the face's own end) */
    double axis_direction[3];
    int include_instances; /* 1: the thread applies to the instances of the hole too */
    int rotation;          /* 1 right hand, 2 left hand */
    int length_flag;       /* 0 given length, 1 full face */
    int tapered;
    int num_starts;
    char* length; /* expression texts */
    char* form;   /* "Metric", "Unified" ... */
    char* method; /* "CUT", "ROLLED" ... */
    char* callout;
    char* major_dia;
    char* minor_dia;
    char* tapped_dia;
    char* pitch;
    char* angle;
} QX_MODL_symb_thread_data_t;

/* Records a thread on a cylindrical face (the geometry does not change). NULL texts count as "". */
int QX_MODL_create_symb_thread(const QX_MODL_symb_thread_data_t* data, tag_t* feature);
/* Fills `data` from the feature; its texts are host copies freed by QX_MODL_free_symb_thread_data. */
int QX_MODL_ask_symb_thread_parms(tag_t feature, QX_MODL_symb_thread_data_t* data);
int QX_MODL_edit_symb_thread(tag_t feature, const QX_MODL_symb_thread_data_t* data);
void QX_MODL_free_symb_thread_data(QX_MODL_symb_thread_data_t* data);
/* The thread feature on a face (0 when none); for a face of a component occurrence, the thread on
   its prototype face. */
int QX_MODL_ask_face_thread(tag_t face, tag_t* feature);

/* ---- bodies and topology ------------------------------------------------------------------- */

int QX_MODL_ask_bodies_of_part(tag_t part, int* n, tag_t** bodies);
int QX_MODL_ask_body_type(tag_t body, int* type);
int QX_MODL_ask_body_feature(tag_t body, tag_t* feature); /* the feature that made it */
int QX_MODL_ask_body_faces(tag_t body, int* n, tag_t** faces);
int QX_MODL_ask_body_edges(tag_t body, int* n, tag_t** edges);
int QX_MODL_ask_face_edges(tag_t face, int* n, tag_t** edges);
int QX_MODL_ask_edge_faces(tag_t edge, int* n, tag_t** faces);
int QX_MODL_ask_face_body(tag_t face, tag_t* body);
int QX_MODL_ask_edge_body(tag_t edge, tag_t* body);
/* Owning part of a body, face, edge, feature, curve or point. */
int QX_MODL_ask_owning_part(tag_t object, tag_t* part);

/* Loops of a face: type 1 peripheral, 2 hole, 3 other (a loop of a closed face such as a cylinder
   wall). Freed with QX_MODL_free_face_loops. Errors: QX_MODL_ERR_NO_OBJECT, _NOT_A_FACE,
   _NO_GEOMETRY. */
typedef struct QX_MODL_loop_s {
    int type;
    int n_edges;
    tag_t* edges;
} QX_MODL_loop_t;
int QX_MODL_ask_face_loops(tag_t face, int* n_loops, QX_MODL_loop_t** loops);
void QX_MODL_free_face_loops(int n_loops, QX_MODL_loop_t* loops);
/* The number of loops of a face (the same count QX_MODL_ask_face_loops gives), without the loops. */
int QX_MODL_ask_face_loop_count(tag_t face, int* count);

int QX_MODL_ask_face_type(tag_t face, int* type);
/* Face data: a point (plane: a point of the face's plane nearest its centre; cylinder, cone: a
   point on the axis; sphere, torus: the centre), a direction (plane normal or axis), the face's
   box (6 doubles), radius (cone: radius at the point; torus: major), second radius (torus: minor;
   cone: half angle in radians), and the sense of the face normal (1 out of the material side as
   the surface runs, -1 reversed). */
int QX_MODL_ask_face_data(tag_t face, int* type, double point[3], double direction[3], double box[6],
                          double* radius, double* radius2, int* normal_sense);
/* Point and outward normal (out of the material) at (u, v). */
int QX_MODL_ask_face_props(tag_t face, const double uv[2], double point[3], double normal[3]);
/* (u, v) of the face point nearest `point`, and that point. */
int QX_MODL_ask_face_parm(tag_t face, const double point[3], double uv[2], double face_point[3]);
/* Parameter ranges: u min, u max, v min, v max. */
int QX_MODL_ask_face_uv_minmax(tag_t face, double uv_minmax[4]);

int QX_MODL_ask_edge_type(tag_t edge, int* type);
/* End points (*n_vertices 1 for a closed edge: both points the same, 2 otherwise). */
int QX_MODL_ask_edge_verts(tag_t edge, double p1[3], double p2[3], int* n_vertices);
/* Centre, axis and radius of a circular edge or arc. */
int QX_MODL_ask_arc_data(tag_t curve, double centre[3], double axis[3], double* radius);
/* Curve properties of an edge, line or arc at t in [0, 1] over its range: point, unit tangent,
   unit principal normal (0 when straight), radius of curvature (0 when straight). */
int QX_MODL_ask_curve_props(tag_t curve, double t, double point[3], double tangent[3], double normal[3],
                            double* radius_of_curvature);
/* Parameter t in [0, 1] of the curve point nearest `point`, and that point. */
int QX_MODL_ask_curve_parm(tag_t curve, const double point[3], double* t, double curve_point[3]);
/* Arc length between t0 and t1 (in [0, 1]). */
int QX_MODL_ask_curve_length(tag_t curve, double t0, double t1, double* length);
int QX_MODL_ask_curve_closed(tag_t curve, int* closed);

/* Display state of a body: colour (0..216), layer (1..256), blanked. The same state as the object
   display calls (QX_OBJ_set_color ...) read and write; a body occurrence shows its prototype's
   state until it is given its own. */
int QX_MODL_ask_body_display(tag_t body, int* colour, int* layer, int* blanked);
int QX_MODL_set_body_display(tag_t body, int colour, int layer, int blanked);
/* Colour of a face: its own (set here, or a colour other than 0 set with QX_OBJ_set_color), else
   its body's. Faces of component occurrences take their prototype face's colour until they get
   their own. */
int QX_MODL_ask_face_color(tag_t face, int* colour);
int QX_MODL_set_face_color(tag_t face, int colour);

/* ---- curves, points, datums, smart points -------------------------------------------------- */

int QX_CURVE_create_point(const double point[3], tag_t* point_tag);
int QX_CURVE_create_line(const double start[3], const double end[3], tag_t* line);
/* An arc in the plane of `orientation` (rows X, Y, Z) around `centre`, angles in degrees from X. */
int QX_CURVE_create_arc(const double centre[3], const double orientation[9], double radius,
                        double start_angle, double end_angle, tag_t* arc);
int QX_CURVE_ask_point(tag_t point, double coordinates[3]);
int QX_CURVE_delete(tag_t curve);

/* Smart points: recomputed from their parents on every build. */
int QX_SO_create_point_on_face(tag_t face, const char* u, const char* v, tag_t* point);
int QX_SO_create_point_3_scalars(const char* x, const char* y, const char* z, tag_t* point);
int QX_SO_create_point_arc_centre(tag_t curve, tag_t* point);
int QX_SO_create_point_on_curve(tag_t curve, const char* t, tag_t* point);
/* base point + distance along a direction */
int QX_SO_create_point_offset(tag_t base_point, const double direction[3], const char* distance,
                              tag_t* point);
/* The point where two curves meet (nearest the help point, NULL: the first). */
int QX_SO_create_point_curve_intersection(tag_t curve1, tag_t curve2, const double help_point[3],
                                          tag_t* point);
/* Parents of a smart point (faces, curves, points), and new parameters for it: the point keeps its
   tag and moves. `n` texts in the order of the creating call. */
int QX_SO_ask_parents(tag_t point, int* n, tag_t** parents);
int QX_SO_replace_parms(tag_t point, int n, const char* const* parameters);
/* The feature that computes a smart point or datum. */
int QX_SO_ask_feature(tag_t object, tag_t* feature);

/* A datum point feature at a fixed position; a datum plane relative to a planar face, moved along
   its normal by `offset` and turned about the face's X by `angle` (degrees). */
int QX_MODL_create_datum_point(const double point[3], tag_t* feature);
int QX_MODL_create_relative_datum_plane(tag_t face, const char* offset, const char* angle, tag_t* feature);
/* The datum plane's origin and normal. */
int QX_MODL_ask_datum_plane(tag_t feature, double origin[3], double normal[3]);

/* ---- linked geometry ----------------------------------------------------------------------- */

/* A body of the work part that copies `source` (a body of another part) moved by `transform`
   (NULL: the assembly-context transform of `context`, an occurrence of the source's part; both
   NULL/0: identity). With fix_at_timestamp the copy keeps the source as it is now. The faces of
   the copy carry the attributes of the source faces. */
int QX_MODL_create_linked_body(tag_t source, tag_t context, const double transform[16], int fix_at_timestamp,
                               tag_t* feature);
/* Source body, context occurrence and transform of a linked feature (body, face, curve). */
int QX_MODL_ask_link_source(tag_t feature, tag_t* source, tag_t* context, double transform[16], int* broken);
/* The part file (QX_FSPEC_BUFSIZE) a linked feature's source still waits for (not loaded, or gone): `file` ""
 *and there 0 when it waits for none; else *there 1 when the file is there, 2 when it is not. */
int QX_MODL_ask_link_wait(tag_t feature, char file[257], int* there);
/* Breaks the link: the copy keeps its present shape. */
int QX_MODL_break_link(tag_t feature);
/* Points the link at another source and transform (NULL: keep); with update 1 rebuilds at once. */
int QX_MODL_repoint_link(tag_t feature, tag_t source, tag_t context, const double transform[16], int update);
/* The linked features copying a body (any part loaded), and of those the ones made in the context
   of `context` (0: any). */
int QX_MODL_ask_linked_copies(tag_t source, tag_t context, int* n, tag_t** features);
/* The features using a body: booleans that take it as a tool or target, links copying it. */
int QX_MODL_ask_body_users(tag_t body, int* n, tag_t** features);

/* A sheet body copying a face of another (or the same) part, moved by the context's transform. */
int QX_MODL_create_linked_face(tag_t face, tag_t context, int reverse_normal, tag_t* feature);
/* A line or arc copying an edge. The curve is the feature's body-less result: ask it with
   QX_MODL_ask_linked_curve. */
int QX_MODL_create_linked_curve(tag_t edge, tag_t context, tag_t* feature);
int QX_MODL_ask_linked_curve(tag_t feature, tag_t* curve);
/* A sheet of the faces reached from `seed` across edges without crossing a boundary face. */
int QX_MODL_create_linked_region(tag_t seed, int n_boundary, const tag_t* boundary, tag_t context,
                                 tag_t* feature);
/* A sheet copying every face of a sheet body of the work part with its normals reversed (the
   reverse-normal feature of a sheet). */
int QX_MODL_create_reverse_normal(tag_t body, tag_t* feature);

/* A sheet body offset from a face by `distance` (along the face normal, out of the material
   positive); an OFFSET_SURFACE feature with the one expression "distance". */
int QX_MODL_create_offset_surface(tag_t face, const char* distance, tag_t* feature);

/* ---- pockets ------------------------------------------------------------------------------- */

/* Cuts tool bodies (of component parts, placed by their occurrences) into target bodies of the work
   part: for each target, a linked copy of every tool in its occurrence's context and one subtract.
   The subtract features are returned, one per target. The faces the tools make in a target carry
   the tool faces' attributes. */
int QX_MODL_create_pocket(int n_targets, const tag_t* targets, int n_tools, const tag_t* tools,
                          const tag_t* tool_contexts, tag_t** subtracts);
/* Removes the pockets a tool body made in the work part: every subtract using a linked copy of
   it, and the copies. *n_removed counts the subtracts. */
int QX_MODL_remove_pocket(tag_t tool, tag_t context, int* n_removed);

/* ---- measurement --------------------------------------------------------------------------- */

/* Axis-aligned box (x min, y min, z min, x max, y max, z max) of a body, face, edge, curve or
   feature, in absolute coordinates (the owning part placed at the origin). */
int QX_MODL_ask_bounding_box(tag_t object, double box[6]);
/* Volume of a solid body (an occurrence: its prototype's), computed from its B-rep, in the cube of
   its part's units. QX_MODL_ERR_NOT_A_BODY for anything else. */
int QX_MODL_ask_body_volume(tag_t body, double* volume);
/* Box of an occurrence's bodies (its whole part) in absolute coordinates. */
int QX_MODL_ask_component_box(tag_t occurrence, double box[6]);
/* Box of a part's bodies and of all its components, in absolute coordinates. */
int QX_MODL_ask_assembly_box(tag_t part, double box[6]);
/* Box of the solid bodies of a root occurrence's assembly (the part's own and every unsuppressed
   component's), in the root part's coordinates, as centre, half extents along the axes and the
   axes (rows X, Y, Z: the root part's). QX_MODL_ERR_NO_GEOMETRY when there are no solid bodies. */
int QX_MODL_ask_assembly_box_of_occ(tag_t root_occurrence, double centre[3], double extent[3],
                                    double axes[9]);

/* Box zones: the box around a part's solid bodies (its own and its components') cut into
   nx x ny x nz equal zones, named `prefix` followed by their number from 1 (x fastest, then y,
   then z). The options are kept with the zones (1, 0, 0: zones fitted to the bodies' box, as made
   here for every option). Zones are temporary objects (not saved with the part) and are deleted
   with QX_OBJ_delete_object. QX_MODL_ERR_NO_GEOMETRY when the part has no solid body. */
int QX_MODL_create_box_zones(tag_t part, const char* prefix, int nx, int ny, int nz, int option1, int option2,
                             int option3, int* n_zones, tag_t** zones);
/* Centre, half extents and axes (rows X, Y, Z) of a box zone. */
int QX_MODL_ask_zone_box(tag_t zone, double centre[3], double extent[3], double axes[9]);
/* The alive box zones of a part in creation order. */
int QX_MODL_ask_zones_of_part(tag_t part, int* n, tag_t** zones);

/* Box of objects in a frame: extents along the rows of `orientation` from `origin`, as
   (x min, y min, z min, x max, y max, z max) in the frame's coordinates. */
int QX_MODL_ask_box_in_csys(int n, const tag_t* objects, const double origin[3], const double orientation[9],
                            double box[6]);
/* Minimum distance between two objects (bodies, faces, edges, curves, points); the nearest points.
   An object may be 0 with `point1`/`point2` given: then that point is the object. */
int QX_MODL_ask_minimum_dist(tag_t object1, tag_t object2, const double point1[3], const double point2[3],
                             double* distance, double nearest1[3], double nearest2[3]);
/* The modelling distance tolerance, in the units of the work part (0.0254 mm, 0.001 inch). */
int QX_MODL_ask_distance_tolerance(double* tolerance);
/* 1 inside, 2 outside, 3 on the boundary. */
int QX_MODL_ask_point_containment(const double point[3], tag_t body, int* result);
/* Points where the line through `origin` along `direction` meets a face, nearest `origin` first,
   forward hits (along the direction) before backward ones. */
int QX_MODL_intersect_line_face(const double origin[3], const double direction[3], tag_t face, int* n,
                                double** points);
/* Points where two objects meet (curve-curve, curve-face, circle-face, edge-body): 3 doubles each. */
int QX_MODL_intersect_objects(tag_t object1, tag_t object2, int* n, double** points);
/* Points where a curve (edge, line, arc) crosses a face: the curve against the face's surface,
   keeping the points on the face within `tolerance`; tangent stretches give none. The points are
   in the coordinates of the curve's part. */
int QX_MODL_intersect_curve_face(tag_t curve, tag_t face, double tolerance, int* n, double** points);
/* The curves where a sheet meets a body, kept as an INTERSECT feature whose box is asked with
   QX_MODL_ask_bounding_box. QX_MODL_ERR_BOOLEAN_EMPTY when they do not meet. */
int QX_MODL_intersect_sheet_body(tag_t sheet, tag_t body, tag_t* feature);

/* Clearance analysis between bodies. Pairs are checked in the order given (each with each).
   Result per pair: 1 no interference (apart by more than the clearance zone), 2 soft (within the
   zone, not touching), 3 touching, 4 hard (the bodies share volume). */
enum QX_CLEAR_result_e { QX_CLEAR_NONE = 1, QX_CLEAR_SOFT = 2, QX_CLEAR_TOUCHING = 3, QX_CLEAR_HARD = 4 };
typedef struct QX_CLEAR_pair_s {
    tag_t body1;
    tag_t body2;
    int result;
    double distance;  /* minimum distance (0 when touching or hard) */
    double volume;    /* shared volume of a hard interference */
    double point1[3]; /* nearest points, absolute */
    double point2[3];
} QX_CLEAR_pair_t;
/* Checks every pair of the bodies (occurrence tags allowed: their bodies placed); excluded pairs
   are skipped (`n_excluded` pairs of tags, NULL none). Only pairs with result > 1 are returned. */
int QX_CLEAR_analyse(int n_bodies, const tag_t* bodies, const tag_t* occurrences, double clearance_zone,
                     int n_excluded, const tag_t* excluded_pairs, int* n_pairs, QX_CLEAR_pair_t** pairs);

/* ---- older calls of the mold application --------------------------------------------------- */

/* *valid 1 when the tag is a live solid body of a part, or a face or edge of one; 0 for anything
   else (sheets, consumed tools, deleted objects). */
int QX_KQ_is_valid_solid_tag(tag_t object, int* valid);

/* Subtracts tool bodies from a target body of `part` (made the work part for the call) with one
   SUBTRACT feature. The two keep flags must be 0 (target and tools are consumed as by
   QX_MODL_create_subtract). Returns 0 or the failure code (QX_MODL_ERR_BOOLEAN_EMPTY,
   QX_MODL_ERR_BUILD_FAILED ...); the result features are host memory (one here), and
   *unparameterized is 1 when the result lost its feature parameters (never for this feature). */
int JAXI_FEATURE_create_subtract_feature(tag_t part, tag_t target, int n_tools, const tag_t* tools,
                                         int keep_target, int keep_tools, int* unparameterized,
                                         int* n_results, tag_t** results);
/* Moves features of a part (kept in their order among themselves) right after (kind 1) or right
   before (kind 2) `reference` in the part's feature order and rebuilds the part. Refused with
   QX_MODL_ERR_BAD_ARGUMENT when a feature would come before one whose result it uses. Time stamps
   are those of creation and do not change. */
enum QX_FEATURE_reorder_e { QX_FEATURE_REORDER_AFTER = 1, QX_FEATURE_REORDER_BEFORE = 2 };
int JAXI_FEATURE_reorder_feature(tag_t reference, int n_features, const tag_t* features, int kind);

/* An offset sheet of a face in the work part (as QX_MODL_create_offset_surface, the distance
   written as a number in the feature's one expression); *sheet is the new sheet body. The
   tolerance must be positive. */
int qx5450(tag_t face, double distance, double tolerance, tag_t* sheet);
/* Edits a symbolic thread of the work part as QX_MODL_edit_symb_thread (QX_MODL_ERR_WRONG_PART
   for a thread of another part); with update_now the part is built at once. */
int TOOLING_modl_edit_symblic_thread(tag_t feature, const QX_MODL_symb_thread_data_t* data, int update_now);

/* Box of bodies oriented by `orientation` (rows X, Y, Z): its minimum and maximum corners in
   absolute coordinates. */
int KQDES_ask_entities_boudary_box_with_refcys(int n, const tag_t* bodies, const double orientation[9],
                                               double min_corner[3], double max_corner[3]);

/* Initial stock of bodies in an orientation, grown by `allowance` on every side and shown as a
   temporary box or cylinder. *size_text (a host text, the old one freed) gives the sizes with
   `precision` decimals, or as whole numbers rounded up for precision 0: "X X Y X Z" for a block,
   "D X L" for a cylinder. Block: *point is the box's minimum corner (absolute). Cylinder along
   the orientation's Z: the diameter is the larger side of the box across Z for cylinder type 1,
   its diagonal for any other; *point is the base point (middle of the box's bottom, absolute).
   `reserved` is not used. */
enum QX_STOCK_cylinder_type_e { QX_STOCK_CYLINDER_BY_SIDE = 1, QX_STOCK_CYLINDER_BY_DIAGONAL = 2 };
int KQDES_BOM_stock_init_block(int precision, double allowance, int n, const tag_t* bodies,
                               const double orientation[9], int reserved, double point[3], char** size_text);
int KQDES_BOM_stock_init_cylinder(int cylinder_type, int precision, double allowance, int n,
                                  const tag_t* bodies, const double orientation[9], int reserved,
                                  double point[3], char** size_text);

#ifdef __cplusplus
}
#endif

#endif
