/* Concept design from the standard-part dialog: light stand-ins of standard parts (a point with the
   part's information, or a concept symbol at it) placed or updated through the host tooling
   library, the names a cloned standard part will get, and the command of the concept-design
   process. The older build has none of this. */
#ifndef ORTZCOMINT_STD_CONCEPT_DESIGN_H
#define ORTZCOMINT_STD_CONCEPT_DESIGN_H

#include "ortzcomint/std_client_data.h"
#include "qx/concept.h"

#pragma GCC visibility push(default)

#ifdef __cplusplus
extern "C" {
#endif

/* The pre-check callback of the host's event loop that always goes on: 1. */
int kq_accept_cb(void);

#ifndef ORTZ_LEGACY_BUILD

/* The names the host's clone builder gives a copy of `source` (method 0 clone, 2 rename) in
   `folder` (under the product-data manager its own folder) with the name rule `rule` (the clone
   settings' name text, else the project name, else "proj"). With `show_dialog` the naming command
   runs first (inside the host's user function when `in_user_function` asks for it; skipped when
   that cannot be entered). *part_name, *part_number and *item_type are new host texts (QX_free;
   number and type "" outside the manager); *child_names a string list (zb_free_str_list) of
   source name and new name per other part, with part number and item type under the manager.
   0, or the host's code (the naming command's answer other than -2); no output then. */
int KQ_STD_ReadStandardPartNames(int application, int method, const char* source, const char* folder,
                                 const char* rule, int show_dialog, int in_user_function, char** part_name,
                                 char** part_number, char** item_type, char*** child_names);

/* The command of the concept-design process: runs "OKV::ToolingUI::UICompMoldProcess" in the
   host's event loop; without a root part "No active part" ("Concept Design"). */
void KQ_STANDARD_BATCHES_entry(void);

/* Appends the remembered occurrence to a host-memory int list. 0, or -1 (nothing remembered, a
   null argument, or no memory). */
int zb_std_add_occ_to_list(int* count, int** list);

/* Makes a layout or product node the work occurrence: the work occurrence or its nearest ancestor
   whose part carries ZB_PROD or ZB_LAYOUT, else the first occurrence of a part carrying ZB_LAYOUT
   in the root assembly. 0, or -1 when there is none. */
int zb_std_find_layout_occurrence(void);

/* Fills the information of the chosen part (pairs, dimension rows, option list, clone names,
   symbol name). 0; -1 when the model cannot be used (told to the user) or the clone names fail.
   Free with zb_std_free_part_info. */
int zb_std_build_part_info(int dialog, kq_std_client_data* client, TOOLING_std_part_info_t* info);

/* Takes the names that an object carries (CURRENT_NAME, with `pdm` PART_NUMBER and ITEM_TYPE,
   and the numbered child names) into the information. 0, or -1 for a null argument. */
int zb_std_read_child_names(tag_t object, TOOLING_std_part_info_t* info, int pdm);

/* Places a point with the information (and a concept symbol when the sheet has one) at the
   position ("WCS", "WCS_XY": the WCS, the latter at height 0, and the six MATRIX_VALUE
   attributes; anything else: the absolute origin). Answers the point, or NULL_TAG. */
tag_t zb_std_insert_concept_symbol(const char* position, int pdm, const TOOLING_std_part_info_t* info);

/* The concept-design road of Apply and OK. 0, or -1 when nothing could be placed or updated. */
int zb_std_concept_design_add(int dialog, kq_std_client_data* client);

#endif

#ifdef __cplusplus
}
#endif

#pragma GCC visibility pop

#endif
