/* Reference sets (type 64): named sets of a part's objects and instances, with an origin and an
   orientation. Names may repeat in a part; find them with QX_OBJ_cycle_by_name_and_type and
   cycle them with QX_OBJ_cycle_objs_in_part (type QX_reference_set_type). */
#ifndef QX_REFSETS_H
#define QX_REFSETS_H

#include "qx/core_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Creates a reference set in the work part. `matrix` (9, rows X Y Z) may be NULL (identity);
   members must belong to the work part. */
int QX_ASSEM_create_ref_set(const char* name, const double origin[3], const double matrix[9],
                            const tag_t* members, int n_members, tag_t* refset);
/* Members in the order they were added (host memory, QX_free). */
int QX_ASSEM_ask_ref_set_members(tag_t refset, int* n, tag_t** members);
/* Adds members (ones already in the set are passed over) / removes members. */
int QX_ASSEM_add_ref_set_members(tag_t refset, int n, const tag_t* members);
int QX_ASSEM_remove_ref_set_members(tag_t refset, int n, const tag_t* members);
/* *member is 1 when the object (or, for an occurrence, its prototype) is in the set. */
int QX_ASSEM_is_ref_set_member(tag_t refset, tag_t object, int* member);
int QX_ASSEM_ask_ref_set_data(tag_t refset, char name[QX_NAME_BUFSIZE], double origin[3], double matrix[9]);

#ifdef __cplusplus
}
#endif

#endif
