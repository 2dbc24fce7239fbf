/* Positioning of components: mating conditions and constraints that move occurrences, and the
   temporary display objects drawn while positioning.

   A constraint ties an object of a moving occurrence (a face, edge or point of its part) to an
   object of a fixed one (0: the object lies in the assembly part itself). Solving moves the
   moving occurrences, as little as it takes:
     MATE      planar faces opposed and touching; cylinders on one axis; points on each other
     ALIGN     planar faces facing the same way in one plane; cylinders on one axis
     DISTANCE  planar faces opposed at the offset (a gap, positive apart); points at the offset
     FIX       the occurrence stays where it is (other constraints move their other side)
   Offsets are expression texts of the assembly part. Every call returns 0 or a host code. */
#ifndef QX_POSITIONING_H
#define QX_POSITIONING_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifndef QX_TAG_T_DEFINED
#define QX_TAG_T_DEFINED
typedef uint32_t tag_t; /* an object of the host; 0 = none */
#endif

enum QX_POSN_type_e { QX_POSN_MATE = 3, QX_POSN_ALIGN = 4, QX_POSN_DISTANCE = 6, QX_POSN_FIX = 20 };

enum QX_POSN_error_e {
    QX_POSN_ERR_NO_COMPONENT = 640001,   /* the moving occurrence is missing */
    QX_POSN_ERR_INVALID_ENTITY = 640002, /* an object that cannot be positioned on (or none) */
    QX_POSN_ERR_INVALID_OCC = 640003,    /* an occurrence tag that is no occurrence */
    QX_POSN_ERR_INVALID_OFFSET = 640008, /* the offset does not evaluate */
    QX_POSN_ERR_NOT_A_CONSTRAINT = 640010,
    QX_POSN_ERR_BAD_TYPE = 640011
};

/* Solve status. */
enum QX_POSN_status_e { QX_POSN_SOLVED = 1, QX_POSN_NOTHING_TO_SOLVE = 2, QX_POSN_NOT_SOLVED = 3 };

/* Whether constraints are solved at all (on by default). While off, QX_POSN_solve moves nothing. */
int QX_POSN_set_active(int active);
int QX_POSN_ask_active(int* active);

int QX_POSN_create_constraint(int type, tag_t moving_occ, tag_t moving_object, tag_t fixed_occ,
                              tag_t fixed_object, const char* offset, tag_t* constraint);
int QX_POSN_create_fix(tag_t occurrence, tag_t* constraint);
/* The constraint's data; *offset is a host text freed with QX_free (NULL when not wanted). */
int QX_POSN_ask_constraint(tag_t constraint, int* type, tag_t* moving_occ, tag_t* moving_object,
                           tag_t* fixed_occ, tag_t* fixed_object, char** offset);
/* Constraints that move or hold an occurrence, in creation order. */
int QX_POSN_ask_occ_constraints(tag_t occurrence, int* n, tag_t** constraints);
int QX_POSN_delete_constraint(tag_t constraint);
/* Deletes every constraint of an occurrence; *n_deleted 0 means there was none. */
int QX_POSN_delete_occ_constraints(tag_t occurrence, int* n_deleted);
/* Suppression: a suppressed constraint stays with its assembly part (and in its file) but is not
   solved: it neither moves nor holds an occurrence. New constraints are unsuppressed. */
int QX_POSN_ask_suppressed(tag_t constraint, int* suppressed);
int QX_POSN_set_suppressed(tag_t constraint, int suppressed);
/* The constraints displayed directly on a part occurrence: those with the occurrence itself on a
   side, and those of an assembly part higher up whose side is the occurrence of the same
   component in that part's own tree (the same instances on the way up to that part). A
   constraint on an occurrence below this one is not displayed on it. In creation order. */
int QX_POSN_ask_displayed_constraints(tag_t occurrence, int* n, tag_t** constraints);
/* The half-space code of a distance constraint's geometry reference (0 the first, the moving
   component's object; 1 the second): the side of that plane on which the moving component lies,
   1 the side the plane's normal points to, 2 the other side, 0 not given (new constraints). With
   the second's code the distance lies on that side of the fixed plane (without it, on the side the
   moving plane lies on when solved); with the first's the moving plane faces the fixed plane
   (code 2: the component behind its face) or away from it (1); without it, as a mate. Kept with the
   constraint in its assembly part's file. */
int QX_POSN_set_half_space(tag_t constraint, int geometry, int code);
int QX_POSN_ask_half_space(tag_t constraint, int geometry, int* code);
/* Solves the constraints of the occurrences of an assembly part; *status as QX_POSN_status_e. */
int QX_POSN_solve(tag_t assembly_part, int* status);

/* Learned mating conditions: constraints a part brings along, given by an object of the part (a
   planar or cylindrical face, or a point), a type and an offset text; kept with the part (saved in
   its file). The conversion turns them into the part's remembered constraints (the learned ones
   are then gone); recalling them on a component occurrence makes one constraint each that moves
   the occurrence, with its fixed side open (0) until QX_POSN_set_fixed_side gives it one. Open
   constraints are listed with the occurrence but not solved. */
int QX_POSN_add_learned_mating(tag_t part, int type, tag_t object, const char* offset);
int QX_POSN_ask_learned_matings(tag_t part, int* n);
int QX_POSN_convert_learned_matings(tag_t part, int* n_converted);
int QX_POSN_ask_remembered_constraints(tag_t part, int* n);
int QX_POSN_recall_remembered_constraints(tag_t occurrence, int* n, tag_t** constraints);
int QX_POSN_set_fixed_side(tag_t constraint, tag_t fixed_occ, tag_t fixed_object);

/* Temporary display (recorded, never part of the model). Points are absolute. */
int QX_TEMP_display_point(const double point[3], int colour);
int QX_TEMP_display_line(const double start[3], const double end[3], int colour);
int QX_TEMP_display_box(const double min_corner[3], const double max_corner[3], const double orientation[9]);
int QX_TEMP_display_cylinder(const double base[3], const double direction[3], double diameter, double length);
int QX_TEMP_display_cone(const double base[3], const double direction[3], double base_diameter,
                         double top_diameter, double length);
int QX_TEMP_display_label(const double point[3], const char* text, int colour);
/* A circle around `centre` in the plane normal to `normal`. */
int QX_TEMP_display_circle(const double centre[3], const double normal[3], double radius, int colour);
/* Erases every temporary display object. */
int QX_TEMP_erase(void);

/* The mold application's temporary display: erase what it showed, begin a new label for what
   follows, protect the label from being erased (1) or not (0). Recorded like the calls above. */
int QX_KQ_DSS_TEMP_erase_temp_display(void);
int QX_KQ_DSS_TEMP_new_label(void);
int QX_KQ_DSS_TEMP_set_protect_status(int protect);
/* A temporary box (corners absolute, rows X, Y, Z of the orientation its edges) and a temporary
   cylinder standing on `base` along the orientation's Z. */
int KQDES_BOM_create_temporary_box(const double min_corner[3], const double max_corner[3],
                                   const double orientation[9]);
int KQDES_BOM_create_temporary_cylinder(const double base[3], double diameter, double length,
                                        const double orientation[9]);

#ifdef __cplusplus
}
#endif

#endif
