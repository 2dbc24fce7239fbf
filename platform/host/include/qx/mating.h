/* Mating conditions, the older interface of component positioning, and the positioning calls of
   the reuse library.

   A mating condition belongs to one instance (the mated component) and holds up to
   QX_ASSEM_MAX_CONSTRAINTS constraints. Each constraint ties a from object, seen through the mated
   component's part occurrence, to a to object seen through another part occurrence (0: an object
   of the assembly part itself, such as a linked face or a smart point). Applying a condition turns
   each constraint into a positioning constraint (qx/positioning.h) owned by the condition and
   solves the assembly part, so the component moves. Codes:
     mate types    3 MATE, 4 ALIGN, 6 DISTANCE (the offset expression is the gap or distance)
     object types  11 point, 2 face (informative; the geometry decides what is tied)
   Structure states of the check: 0 good, 1 no component, 2 invalid entity, 3 invalid occurrence,
   4 invalid from part, 5 invalid to part, 6 circular mating, 7 promoted object, 8 invalid offset.
   Solve status: 0 solved, 1 not solved, 2 no mating specified.

   Constraints that move an occurrence and belong to no mating condition are its direct
   constraints. QX_POSN_ask_active tells which of the two a session positions with (1 positioning
   constraints, 0 mating conditions); mating conditions are solved either way. Every call returns 0 or a host
   code. */
#ifndef QX_MATING_H
#define QX_MATING_H

#include "qx/core_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QX_ASSEM_MAX_CONSTRAINTS 64

enum QX_ASSEM_mate_type_e { QX_ASSEM_MATE = 3, QX_ASSEM_ALIGN = 4, QX_ASSEM_DISTANCE = 6 };
enum QX_ASSEM_object_type_e { QX_ASSEM_FACE_OBJECT = 2, QX_ASSEM_POINT_OBJECT = 11 };

typedef struct QX_ASSEM_mc_constraint_s {
    int mate_type;
    int from_type;
    int to_type;
    tag_t from;
    tag_t from_part_occ;
    tag_t to;
    tag_t to_part_occ; /* 0: the to object lies in the assembly part */
    tag_t offset;      /* an expression of the assembly part, or 0 */
    char name[QX_NAME_BUFSIZE];
} QX_ASSEM_mc_constraint_t;

typedef struct QX_ASSEM_mating_condition_s {
    tag_t mated_object; /* the instance */
    tag_t tag;          /* the condition object once applied, else 0 */
    int num_constraints;
    QX_ASSEM_mc_constraint_t constraints[QX_ASSEM_MAX_CONSTRAINTS];
} QX_ASSEM_mating_condition_t;

/* Empties a record. */
int QX_ASSEM_init_mc(QX_ASSEM_mating_condition_t* mc);
/* The mating condition of an instance (or of the instance of a part occurrence); *found 0 when it
   has none (the record is then initialised with the instance as mated object). */
int QX_ASSEM_ask_mc_data_of_instance(tag_t instance, QX_ASSEM_mating_condition_t* mc, int* found);
int QX_ASSEM_check_mc_structure(const QX_ASSEM_mating_condition_t* mc, int* structure_state);
/* Makes the record the instance's condition (replacing the one it had) and solves the assembly. */
int QX_ASSEM_solve_mc(QX_ASSEM_mating_condition_t* mc, int* solve_status);
/* The same as solve, for a record already solved (the host's final step). */
int QX_ASSEM_apply_mc_data(QX_ASSEM_mating_condition_t* mc);
/* Deletes the mating condition of an instance (or of a part occurrence's instance) with its
   constraints; *existed 0 when there was none. The component stays where it is. */
int QX_ASSEM_delete_mc_of_instance(tag_t instance, int* existed);

/* Direct constraints of a part occurrence (the constraints that move it and belong to no mating
   condition), in creation order; host memory (QX_free). */
int QX_POSN_ask_direct_constraints(tag_t occurrence, int* n, tag_t** constraints);
/* Deletes them; *n_deleted 0 when there was none. */
int QX_POSN_delete_direct_constraints(tag_t occurrence, int* n_deleted);
/* Gives a constraint a new offset text (an expression text of its assembly part). */
int QX_POSN_set_constraint_offset(tag_t constraint, const char* offset);

/* The reuse library's mating constraint: from object (an object occurrence of a component under
   `context`) to to object, with the positioner's type and alignment codes:
     type 1 alignment 2: mate      type 1 alignment 1: align      type 4 alignment 0: distance
   The two help points are not used here. The constraint is made and the assembly part of the
   context (its prototype; 0: the displayed part) solved. */
int TOOLING_REUSE_create_mating_constraint(tag_t context, tag_t from, tag_t to, const double point1[3],
                                           const double point2[3], int type, int alignment,
                                           tag_t* constraint);

#ifdef __cplusplus
}
#endif

#endif
