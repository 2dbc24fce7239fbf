/* User-defined objects (type 201): objects of a class with integers, doubles, strings and links,
   and owned objects; classes with delete and update methods; the host update that carries out
   logged deletions and calls the methods.

   Links are kept grouped by link type (all type 1 links first, then type 2, 3 ...), each group in
   the order its links were added, whatever order they are added in. */
#ifndef QX_UDOBJ_H
#define QX_UDOBJ_H

#include "qx/core_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct QX_UDOBJ_link_s {
    int link_type;
    tag_t assoc_tag;
    int object_status;
} QX_UDOBJ_link_t;

/* All data of an object; arrays are host memory, freed with UDOBJ_free_udo_data. */
typedef struct QX_UDOBJ_all_data_s {
    unsigned int class_id;
    int num_ints;
    int* ints;
    int num_doubles;
    double* doubles;
    int num_strings;
    char** strings;
    int num_links;
    QX_UDOBJ_link_t* links;
} QX_UDOBJ_all_data_t;

/* A method: the object, and the link of the deleted (delete method) or changed (update method)
   object. Methods may call back into the host (create objects, log deletions ...). */
typedef void (*UDOBJ_method_t)(tag_t udo, QX_UDOBJ_link_t* link);
#define UDOBJ_DELETE_METHOD 1
#define UDOBJ_UPDATE_METHOD 2

/* Classes live for the session (an undo keeps them). Creating an existing name gives its id. */
int UDOBJ_create_class(const char* class_name, const char* display_name, unsigned int* class_id);
/* The id of a class name; 0 (and status 0) when the class is unknown. */
int UDOBJ_ask_class_id_of_name(const char* class_name, unsigned int* class_id);
int UDOBJ_register_method(unsigned int class_id, int method, UDOBJ_method_t fn);

/* A new object of a class in the work part. */
int UDOBJ_create_udo(unsigned int class_id, tag_t* udo);
/* Objects of a class in a part, in creation order: next after *udo (NULL_TAG starts and ends). */
int UDOBJ_cycle_udos_by_class(tag_t part, unsigned int class_id, tag_t* udo);

int UDOBJ_ask_udo_data(tag_t udo, QX_UDOBJ_all_data_t* data);
void UDOBJ_free_udo_data(QX_UDOBJ_all_data_t* data);

/* Integers: append; overwrite the first n in place (n must not exceed the count); replace all. */
int UDOBJ_add_integers(tag_t udo, int n, const int* ints);
int UDOBJ_edit_integers(tag_t udo, int n, const int* ints);
int UDOBJ_set_integers(tag_t udo, int n, const int* ints);
/* Doubles with the legacy unit code (any code is taken; the values are kept as given). */
int UDOBJ_add_doubles_legacy(tag_t udo, unsigned int unit_code, int n, const double* doubles);
int UDOBJ_edit_doubles_legacy(tag_t udo, unsigned int unit_code, int n, const double* doubles);
/* Strings: append; replace the one at index; remove all; remove the first equal one. */
int UDOBJ_add_strings(tag_t udo, int n, const char* const* strings);
int UDOBJ_set_string(tag_t udo, int index, const char* text);
int UDOBJ_remove_all_strings(tag_t udo);
int UDOBJ_remove_string(tag_t udo, const char* text);
/* Links: add (into the group of its type); point the link at `index` at another object (its type
   stays); remove the link at an index; remove the first link equal in type and object. */
int UDOBJ_add_links(tag_t udo, int n, const QX_UDOBJ_link_t* links);
int UDOBJ_edit_link(tag_t udo, int index, tag_t new_object);
int UDOBJ_remove_link_at(tag_t udo, int index);
int UDOBJ_delete_link(tag_t udo, const QX_UDOBJ_link_t* link);
/* Owned objects go with their owner when it is deleted. */
int UDOBJ_attach_owned_objects(tag_t udo, int n, const tag_t* objects);
int UDOBJ_detach_owned_object(tag_t udo, tag_t object);
int UDOBJ_ask_owned_objects(tag_t udo, int* n, tag_t** objects);

/* Deferred deletion and the host update. A logged object is deleted by the next UPDATE_do_update;
   for every object deleted (logged, deleted directly, or owned by a deleted object) each
   user-defined object linking it gets its class's delete method called with that link, after
   which the link is removed. Objects logged as changed get the update method of every object
   linking them. Methods may log further deletions and changes; the update runs until none is
   left. A call made while an update runs only logs. */
int UPDATE_log_entity_to_delete(tag_t object);
/* A table row or other host object given by the tag of its object. */
int UPDATE_log_object_to_delete(tag_t object);
int QX_UPDATE_log_changed_object(tag_t object);
int UPDATE_do_update(void);

#ifdef __cplusplus
}
#endif

#endif
