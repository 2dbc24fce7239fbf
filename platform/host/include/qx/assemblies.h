/* Assemblies: instances (components as their parent part keeps them), part occurrences and
   object occurrences, transforms, suppression, reference sets of components, the work
   occurrence, walks and the assembly options.

   Every loaded part that has instances has a root occurrence; under it one part occurrence per
   instance, in instance order, down the whole tree. An object occurrence is an object of a
   component's part seen through a part occurrence (QX_ASSEM_find_occurrence).

   Transforms are 4x4, row-major: x' = t[0][0]x + t[0][1]y + t[0][2]z + t[0][3]; the columns of
   the rotation are the component's X, Y and Z axes in its parent. */
#ifndef QX_ASSEMBLIES_H
#define QX_ASSEMBLIES_H

#include "qx/core_types.h"
#include "qx/parts.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Load options: load_options 1 = from the parent's folder, then as saved; 2 = as saved.
   load_components 0 leaves components unloaded; load_fully 0 loads them partially. */
typedef struct QX_ASSEM_options_s {
    int load_options;
    int load_components;
    int load_fully;
    int parts_list;
} QX_ASSEM_options_t;

int QX_ASSEM_ask_assem_options(QX_ASSEM_options_t* options);
int QX_ASSEM_set_assem_options(const QX_ASSEM_options_t* options);

/* Adds the part file `part_name` to `parent_part` as a component. `refset_name` "" (or NULL) is
   the whole part; a name the component part lacks is refused (QX_ERR_no_refset). The instance
   name "" takes the file's simple name. `csys_matrix` holds the X and Y axes (6 doubles);
   layer -1 keeps the component's own layers. The component part is loaded when needed; what
   failed to load is in *status (may be NULL). */
int QX_ASSEM_add_part_to_assembly(tag_t parent_part, const char* part_name, const char* refset_name,
                                  const char* instance_name, const double origin[3],
                                  const double csys_matrix[6], int layer, tag_t* instance,
                                  QX_PART_load_status_t* status);
/* Replaces the part of a component by another part file (loaded when needed). The instance and
   its occurrences stay; `instance_name` NULL or "" keeps the name; the reference set becomes
   `refset_name` ("" / NULL: whole part). */
int QX_ASSEM_substitute_component(tag_t instance, const char* part_name, const char* instance_name,
                                  const char* refset_name, int layer);
/* Removes an instance with every occurrence of it. */
int QX_ASSEM_remove_instance(tag_t instance);
/* Moves an instance to a new origin and axes (X and Y, 6 doubles). */
int QX_ASSEM_reposition_instance(tag_t instance, const double origin[3], const double csys_matrix[6]);
/* Origin and axes (X, Y, Z: 9 doubles) of an instance in its parent part. */
int QX_ASSEM_ask_instance_position(tag_t instance, double origin[3], double csys_matrix[9]);
/* Part file name, reference set, instance name, origin, axes (9) and absolute transform of a
   part occurrence or an instance. */
int QX_ASSEM_ask_component_data(tag_t component, char part_name[QX_FSPEC_BUFSIZE],
                                char refset_name[QX_NAME_BUFSIZE], char instance_name[QX_NAME_BUFSIZE],
                                double origin[3], double csys_matrix[9], double transform[4][4]);
/* Component name of a part occurrence or an instance (up to 256 characters). */
int QX_ASSEM_ask_component_name(tag_t component, char name[QX_FSPEC_BUFSIZE]);
/* Absolute transform of an occurrence (identity for a root occurrence). */
int QX_ASSEM_ask_transform_of_occ(tag_t occurrence, double transform[4][4]);

/* 1 when the object is a part or object occurrence, else 0. */
int QX_ASSEM_is_occurrence(tag_t object);
int QX_ASSEM_is_part_occurrence(tag_t object);
/* Prototype of an occurrence: the part of a part occurrence (NULL_TAG while not loaded), the
   object of an object occurrence; an object that is no occurrence is its own prototype. */
tag_t QX_ASSEM_ask_prototype_of_occ(tag_t occurrence);
/* The part occurrence an object occurrence is seen through (itself for a part occurrence). */
tag_t QX_ASSEM_ask_part_occurrence(tag_t occurrence);
tag_t QX_ASSEM_ask_inst_of_part_occ(tag_t part_occurrence);
tag_t QX_ASSEM_ask_parent_of_instance(tag_t instance);
/* The loaded part of an instance (NULL_TAG while not loaded). */
tag_t QX_ASSEM_ask_child_of_instance(tag_t instance);
/* The file name an instance references, loaded or not. */
int QX_ASSEM_ask_part_name_of_child(tag_t instance, char part_name[QX_FSPEC_BUFSIZE]);
/* The parent part occurrence of a part occurrence (NULL_TAG for a root occurrence). */
tag_t QX_ASSEM_ask_parent_component(tag_t part_occurrence);
/* Children of a part occurrence in order; count returned, array in host memory (QX_free). */
int QX_ASSEM_ask_part_occ_children(tag_t part_occurrence, tag_t** children);
/* Root occurrence of a part (NULL_TAG when it has no components). */
tag_t QX_ASSEM_ask_root_part_occ(tag_t part);
/* Instances of a part in order (host memory, QX_free). */
int QX_ASSEM_ask_instances(tag_t parent_part, int* n, tag_t** instances);
/* Occurrences of `part` in the tree of `context_part` (NULL_TAG: all trees in the session), in
   depth-first order; array in host memory (QX_free). */
int QX_ASSEM_ask_occs_of_part(tag_t context_part, tag_t part, int* n, tag_t** occurrences);
/* The first occurrence of `part` in the tree of `context_part` (NULL_TAG when none). */
tag_t QX_ASSEM_ask_first_occ_of_part(tag_t context_part, tag_t part);
/* The occurrence of `object` through `part_occurrence`: for an object of the occurrence's part
   its object occurrence, for an instance of that part the child part occurrence. NULL_TAG when
   the object does not belong to that part. */
tag_t QX_ASSEM_find_occurrence(tag_t part_occurrence, tag_t object);
/* 1 when `part` lies below `ancestor` in the assembly (at any depth), else 0. */
int QX_ASSEM_is_descendant(tag_t part, tag_t ancestor);
/* 1 when `occurrence` lies in the tree of the root occurrence `root_occurrence`, else 0. */
int QX_ASSEM_is_under(tag_t occurrence, tag_t root_occurrence);

/* Suppression of an instance (or of the instance of a part occurrence). The suppression
   expression is a text kept with the instance ("" = none); the model update of the parent part
   suppresses the component while its value is 0 and unsuppresses it otherwise. */
int QX_ASSEM_ask_suppress_state(tag_t component, int* suppressed);
int QX_ASSEM_set_suppress_state(tag_t component, int suppressed);
int QX_ASSEM_ask_suppress_exp(tag_t component, char** expression);
int QX_ASSEM_set_suppress_exp(tag_t component, const char* expression);

/* Reference set of a component ("" = whole part) and its replacement for several components
   (part occurrences or instances). "Entire Part" and "Empty" are always known. */
int QX_ASSEM_ask_ref_set_name(tag_t component, char refset_name[QX_NAME_BUFSIZE]);
int QX_ASSEM_replace_refset(int n, const tag_t* components, const char* refset_name);

/* The work occurrence; setting it makes its part the work part. */
tag_t QX_ASSEM_ask_work_occurrence(void);
int QX_ASSEM_set_work_occurrence(tag_t occurrence);

/* Depth-first walk from a part occurrence in child order, the start included (depth 0). The
   visitor returns 0 to go on, anything else stops the walk (and is returned). */
typedef int (*QX_ASSEM_visit_fn_t)(tag_t occurrence, int depth, void* data);
int QX_ASSEM_walk_occurrences(tag_t start, QX_ASSEM_visit_fn_t visit, void* data);

#ifdef __cplusplus
}
#endif

#endif
