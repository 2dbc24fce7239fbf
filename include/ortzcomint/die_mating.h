/* Mating from a data sheet: the rows of the sheet's "MATING" section (keyword 1113) constrain an
   inserted component, one constraint a row.

   A row's non-empty cells, in column order: a free label, the type ("MATE", "ALIGN",
   "DISTANCE"), the from reference, the to reference and, for DISTANCE, the distance expression.
   A reference is "<NODE>::FACE": the node is an assembly-node title (its part is the part that
   carries it; "THIS", "PARENT", SVX_DIE and VQ_DIE have their own meanings) and the face is the
   name of a face of one of the node part's components. Each text is cut to 39 characters. A row
   with fewer than three texts, and a DISTANCE row without its distance, is skipped.

   With the host's positioning constraints active each row becomes a positioning constraint (the
   type must then be written in capitals); otherwise it joins the component's mating condition.
   A to face that lies outside the work part is linked into it first (its body on layer 249).
   The distance is a new expression p0, p1, ... of the work part, its node tokens replaced by
   quoted part names and every reference to the work part itself removed. */
#ifndef ORTZCOMINT_DIE_MATING_H
#define ORTZCOMINT_DIE_MATING_H

#include "ortzshare/sheet.h"

#pragma GCC visibility push(default)

#ifndef QX_TAG_T_DEFINED
#define QX_TAG_T_DEFINED
typedef unsigned int tag_t;
#endif

#define SVX_MATE_TEXTS 5
#define SVX_MATE_TEXT_SIZE 40

#ifdef __cplusplus
extern "C" {
#endif

/* 0 when the sheet has no mating section, 1 otherwise (rows that fail are skipped). */
int SVX_DGN_mate_part01(sheet_table* sheet, tag_t instance, tag_t part);
/* One row (texts of a row, SVX_MATE_TEXTS slots) through the mating condition or through a
   positioning constraint: 0 applied or its from face not found, -1 when it cannot be applied. */
int svx_mate_row_by_condition(char texts[SVX_MATE_TEXTS][SVX_MATE_TEXT_SIZE], tag_t instance, tag_t part);
int svx_mate_row_by_constraint(char texts[SVX_MATE_TEXTS][SVX_MATE_TEXT_SIZE], tag_t instance, tag_t part);

/* The first face named `face_name` (whole, with case) of the solid bodies of the part's child
   components, seen through the child: 1 with the face occurrence and the part occurrence (the
   first occurrence of the face's part in the work part, else the face occurrence's own), or 0. */
int svx_find_named_face(tag_t part, const char* face_name, tag_t* face_occurrence, tag_t* part_occurrence);
/* The occurrence of `part` depth-first under `occurrence` (itself first): 1 with it, else 0. */
int svx_find_occ_of_prototype(tag_t occurrence, tag_t part, tag_t* result);
/* 1 when no child component of the work part is an occurrence of the part. */
int svx_is_outside_work_part(tag_t part);
/* The name of the part that a component or object occurrence belongs to (name: 133 bytes): 1, or
   0 with an empty name. */
int svx_ask_part_name_of_object(tag_t object, char* name);
/* "name/revision" with the revision decoded from the work part's file name (name: 133 bytes);
   unchanged outside a managed session. */
int svx_append_work_part_revision(char* name);

#ifdef __cplusplus
}
#endif

#pragma GCC visibility pop

#endif
