/* Sibling services of the pocket command: attribute presence on an object or above a component,
   and whether a linked copy was made for a given tool component; the workpiece box kept by the
   workpiece's user-defined object. */
#ifndef ORTZSHARE_POCKET_H
#define ORTZSHARE_POCKET_H

#include "qx/core_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* 0 when the object carries an attribute titled `title` (any type); a part occurrence that carries
   none itself answers for its part. -1 otherwise (also for a null object or title). */
int zb_ask_attr(tag_t object, const char* title);

/* The nearest component above a part occurrence (its own part excluded) whose part carries
   `title`: 0 and *parent (may be NULL), or -1 when none does. */
int zb_ask_attr_parent(tag_t occurrence, const char* title, tag_t* parent);

/* 1 when the linked feature `copy` was made in the context of `tool_occurrence`: its context is
   that occurrence, or the same component seen from another level of the assembly (the same
   instance at each level up to the top of the shorter path). 0 otherwise. */
int zb_ask_target_occ(tag_t copy, tag_t tool_occurrence);

/* The workpiece box of the work part: the two corners (x, y, z minimum, then maximum) kept by its
   user-defined object of class "ZB_WORKPIECE_BOX" (six doubles). get: 0, or -1 when the work part
   has none. edit: writes them (making the object when there is none); 0, or the host's code. */
int zb_wp_udo_get_points(double box[6]);
int zb_wp_udo_edit(const double box[6]);

#ifdef __cplusplus
}
#endif

#endif
