/* The die application's reference sets down an insert group's tree, false-body attributes from a
   data-sheet section, and the profile type of an insert group. */
#ifndef ORTZCOMINT_DIE_REFSETS_H
#define ORTZCOMINT_DIE_REFSETS_H

#include "ortzshare/sheet.h"

#pragma GCC visibility push(default)

#ifndef QX_TAG_T_DEFINED
#define QX_TAG_T_DEFINED
typedef unsigned int tag_t;
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A resolved reference-set name holds at most 32 characters. */
#define SVX_REFSET_NAME_SIZE 33

/* Gives a part occurrence and everything below it the reference set `name`, creating the sets
   the tree lacks first. Works inside the occurrence's parent part (displayed when its units
   differ from the project's); work and displayed part come back. -1 for a null or non-part
   occurrence, 1 when it has no instance or parent, else SVX_STD_replace_assem_refset's result. */
int SVX_STD_change_refset(tag_t occurrence, const char* name);

/* Children first: puts the child components into the occurrence part's set `name`, creating the
   set when missing (a leaf part only gets an empty "FALSE"; "" and "Empty" are never created).
   The last host status (0 on success); -1 for a null occurrence or a missing part; -100 when a
   set would have to be made in a part whose units differ from the project's. */
int SVX_STD_add_child_to_refset(tag_t occurrence, const char* name);

/* The occurrence shows `name` when its part has that set, else the whole part, and its children
   the same with the name resolved so far. The sibling's status for the last occurrence; -1 for a
   null occurrence. */
int SVX_STD_replace_assem_refset(tag_t occurrence, const char* name);

/* 0 when the occurrence's part has a reference set of that name, -1 otherwise. */
int svx_has_refset(tag_t occurrence, const char* name);

/* False-body attributes from the section `section` of the sheet: each row "node::body", text
   gives the named solid body (of the part, or of the child part carrying the node attribute) the
   attribute "<SVX_FALSE_BODY_ATTR>_<n>" with the first free n. 0 when the section is absent; -1
   for a null part, a header in the last row or no row applied; else the last row's result. */
int SVX_INSERT_apply_flase_attr_section(const sheet_table* sheet, tag_t part, const char* section);

/* Profile type of an insert group from its "PROFILE_TYPE" row: 1 CIRCLE, 2 RECT, 3 RECT_FILLET,
   4 RECT_SEMICIRCLE, 5 N_TYPE, 6 N_FILLET_TYPE (any case); 0 otherwise. */
int SVX_DGN_ask_insert_group_type(const sheet_table* sheet);

#ifdef __cplusplus
}
#endif

#pragma GCC visibility pop

#endif
