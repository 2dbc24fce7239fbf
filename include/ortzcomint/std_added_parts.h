/* Jobs done on standard parts as they are added: the reference set chosen in the dialog and the
   reference sets the components join, the symbolic threads of linked bodies, the drawing parts of
   library sub-components, part-family members, and the mating conditions a component brings. */
#ifndef ORTZCOMINT_STD_ADDED_PARTS_H
#define ORTZCOMINT_STD_ADDED_PARTS_H

#include "ortzcomint/std_client_data.h"
#include "qx/core_types.h"

#pragma GCC visibility push(default)

#ifdef __cplusplus
extern "C" {
#endif

/* The name of the dialog's REFSET choice (0 "TRUE", 1 "FALSE", 2 ""); other choices leave `name`
   alone. `name` holds QX_NAME_BUFSIZE bytes. The status of reading the choice. */
int zb_ask_std_refset(int dialog, char* name);
/* Puts the occurrence into the work part's "TRUE" set when the work part is displayed and has a
   root occurrence. 0. */
int zb_std_add_occ_to_true_refset(tag_t occurrence);
/* Puts the occurrence into the set of that name of its parent standard part: 0 when it is (or
   already was) a member, 1 when its instance has no parent, -1 otherwise. */
int zb_std_add_occ_to_parent_refset(tag_t occurrence, const char* refset_name);
/* Walk callback: appends the objects of the component's "FALSE" set (seen in the component) to
   the collection, each once. 0. */
int zb_std_collect_refset_occurrences(tag_t component, void* data);

/* Re-derives the symbolic threads on the linked copies of the part's "FALSE" bodies. */
void zb_std_fix_symbolic_threads(tag_t part_or_occurrence);
/* The symbolic-thread features among the feature's children (at most 50). */
void zb_std_ask_thread_features(tag_t feature, int* count, tag_t features[50]);

/* The drawing part of a library part: its DRAWING_PART value taken by its simple name in the
   library file's folder. 0 and the path (QX_FILE_SPEC_BUFSIZE bytes) when that file exists, -1
   otherwise, 1 under the product-data manager. */
int zb_std_find_drawing_part(const char* library_file, tag_t part, char* path);
/* Installs the drawing parts of the sub-components of a newly installed part and puts the
   installed sub-components into them. */
void zb_std_install_drawing_parts(const char* library_file, tag_t new_part, int application, int method);

/* Adds the chosen member of a part-family template under the parent part's occurrence. 0;
 *instance is NULL_TAG when nothing was added. */
int zb_std_add_family_member(const char* template_file, tag_t parent, const double origin[3],
                             const double axes[6], tag_t* instance);

/* Unsuppresses the suppressed positioning constraints displayed directly on each child part
   occurrence of the occurrence. 0, or the code of a host error (logged). */
int zb_std_unsuppress_child_constraints(tag_t occurrence);
/* True when the general mating command is to follow: the component's part has no learned mating
   conditions, or the simple mating dialog ended by OK without keeping, or by Apply keeping. */
bool zb_std_learned_mating(tag_t occurrence);
/* Converts (after asking) the learned mating conditions of the component's part and appends the
   constraints recalled for it to the list. */
void zb_std_convert_remembered_constraints(tag_t occurrence, int* n, tag_t** constraints);

/* Chooses the catalog length of an ejector pin that reaches the core surface below the picked
   origin and applies it to the OPT_n item of CATALOG_LENGTH. *found = 1 when a length was chosen
   and applied; `length` (10 bytes) gets its text. 0 or an error code. */
int zb_std_recommend_pin_length(int dialog, const double origin[3], int part_units, int* found, char* length,
                                kq_std_client_data* client);
/* A main option OPT_n changed: the cascade and everything that follows it. -1 for an item name
   without a number. */
int zb_std_change_option(int dialog, kq_std_client_data* client, const char* item);

#ifdef __cplusplus
}
#endif

#pragma GCC visibility pop

#endif
