/* Constraints a part remembers for its later use as a component, and the older learned mating
   conditions that can be converted into remembered constraints.

   A remembered constraint keeps its type (QX_POSN_MATE, QX_POSN_ALIGN, QX_POSN_DISTANCE), an
   object of the part, the fixed side (an occurrence and object of the assembly; 0 and an object
   of the assembly part itself) and an offset expression text. The journalled
   "Assemblies.Component" interface recalls them on a component (qx/journal_tooling.h). */
#ifndef QX_REMEMBERED_CONSTRAINTS_H
#define QX_REMEMBERED_CONSTRAINTS_H

#include "qx/core_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Remembers a constraint in a part; `object` must be an object of that part. */
int QX_ASSEM_remember_constraint(tag_t part, int type, tag_t object, tag_t fixed_occ, tag_t fixed_object,
                                 const char* offset);
int QX_ASSEM_ask_remembered_count(tag_t part, int* count);
/* Adds a learned mating condition to a part (the same data as a remembered constraint). */
int QX_ASSEM_add_learned_mating(tag_t part, int type, tag_t object, tag_t fixed_occ, tag_t fixed_object,
                                const char* offset);
int QX_ASSEM_ask_learned_count(tag_t part, int* count);
/* Converts every learned mating condition of a part into a remembered constraint; the learned
   ones are gone afterwards. *n_converted (may be NULL) gets their number. */
int QX_ASSEM_convert_learned_mating(tag_t part, int* n_converted);

#ifdef __cplusplus
}
#endif

#endif
