/* Editing a placed standard part from the standard-part dialog: the SUBCOMPONENT list of the
   edited part, its parent in PARENT, its reference set in REFSET and the occurrence-tree lists. */
#ifndef ORTZCOMINT_STD_EDIT_PART_H
#define ORTZCOMINT_STD_EDIT_PART_H

#include "ortzcomint/std_client_data.h"
#include "qx/core_types.h"
#include "qx/taglist.h"

#pragma GCC visibility push(default)

#ifdef __cplusplus
extern "C" {
#endif

/* SUBCOMPONENT gets the occurrence's part name, "..\<parent>" for its standard-part parent and
   the names of its child parts (each once); STD_NAME shows the part name. -1 for none. */
int zb_std_add_to_subcomp_item(int dialog, tag_t occurrence);
/* Selects (adding when missing) the parent part of the object's instance in PARENT and makes it
   the placement parent. -1 without instance or parent. */
int zb_std_add_parent_to_parent_list(int dialog, tag_t object);
/* REFSET follows the occurrence's reference set ("TRUE" 0, "FALSE" 1, "None" 2); -1 otherwise. */
int zb_set_std_refset(int dialog, tag_t occurrence);
/* Appends one occurrence of every distinct part below the occurrence, breadth first; the list is
   created when null. -1 for a null occurrence or list pointer. */
int zb_std_ask_part_occ_child_list(tag_t occurrence, qx_list_p_t* list);
/* 1 and *match (may be NULL) = the first item of the list whose part is the object's part. */
int zb_std_is_part_occ_in_proto_list(tag_t object, qx_list_p_t list, tag_t* match);

/* Sets the dialog's selection up for picking a placed standard part: list emptied, components
   and solid bodies selectable, zb_std_pick_filter and zb_std_pick_callback with the client data.
   0, or the host's code. */
int zb_set_sel(int dialog, kq_std_client_data* client);
/* Selection filter: 1 accepts an object inside a standard part (and the client's pick_filter, when
   set, answers 0 for its standard-part occurrence), 0 rejects it. */
int zb_std_pick_filter(unsigned int object, int* type, void* client_data, int selection);
/* Selection callback: the first picked object's standard part becomes the part the dialog edits
   (the die application asks level by level whether to edit a standard part above it). 0. */
int zb_std_pick_callback(int n_selected, unsigned int* selected, int n_deselected, unsigned int* deselected,
                         void* client_data, int selection);

/* 0 when the remembered catalog is an entry of the dialog's CAT list, -1 otherwise. */
int zb_check_standard_in_library(void);
/* Switches the dialog to edit the client's edited_occurrence: 0, or -1 when there is none or it is
   not in the open library. */
int zb_std_restore_component(int dialog, kq_std_client_data* client);
/* Switches the dialog to the chosen SUBCOMPONENT entry (the parent or a child part). */
int zb_std_change_subcomp(int dialog, kq_std_client_data* client);

#ifdef __cplusplus
}
#endif

#pragma GCC visibility pop

#endif
