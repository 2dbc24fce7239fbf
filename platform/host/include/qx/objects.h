/* Objects: type and subtype codes, names, status, owning part and persistent handles. */
#ifndef QX_OBJECTS_H
#define QX_OBJECTS_H

#include "qx/core_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Object types (and subtypes) of the core model. Types of other areas (bodies 70, drawings 62,
   views 60, notes 25, tables 165, groups 15 ...) are theirs. */
#define QX_part_type 2
#define QX_point_type 2 /* points share the code with parts in the library's masks */
#define QX_csys_type 45
#define QX_matrix_type 55
#define QX_component_type 63 /* part occurrences, subtype 1 */
#define QX_part_occurrence_subtype 1
#define QX_reference_set_type 64
#define QX_instance_type 183 /* instances (components as the parent part saves them) */
#define QX_udo_type 201      /* user-defined objects */

/* Status of an object: 0 deleted (or never made), 3 alive. */
#define QX_OBJ_DELETED 0
#define QX_OBJ_ALIVE 3

int QX_OBJ_ask_status(tag_t object);
int QX_OBJ_ask_type_and_subtype(tag_t object, int* type, int* subtype);
/* Name of an object ("" when unnamed), at most 132 characters. */
int QX_OBJ_ask_name(tag_t object, char name[QX_NAME_BUFSIZE]);
int QX_OBJ_set_name(tag_t object, const char* name);
/* The part that owns an object; for an occurrence the part whose assembly holds it. */
int QX_OBJ_ask_owning_part(tag_t object, tag_t* part);
int PART_ask_part_of_object(tag_t object, tag_t* part);

/* Cycling. Each call hands out the next object after *object (start and end with NULL_TAG).
   Objects come in creation order; deleted objects are skipped. */
int QX_OBJ_cycle_objs_in_part(tag_t part, int type, tag_t* object);
/* Objects of the work part named `name` (exact), any type. */
int QX_OBJ_cycle_by_name(const char* name, tag_t* object);
/* Objects of `part` named `name` (exact) of type `type` (-1: any type). */
int QX_OBJ_cycle_by_name_and_type(tag_t part, const char* name, int type, tag_t* object);
/* The first object of the work part with that name, NULL_TAG when none. */
int QX_OBJ_find_first_by_name(const char* name, tag_t* object);

/* Deletes an object now (a part cannot be deleted, close it). User-defined objects linked to it
   are told through the host update, see udobj.h. */
int QX_OBJ_delete_object(tag_t object);

/* Persistent handle of an object: a text that names it across saving and reopening its part.
   The text is host memory (QX_free). */
int QX_OBJ_ask_handle(tag_t object, char** handle);
/* The object of a handle; NULL_TAG when its part is not loaded or the object was deleted. */
int QX_OBJ_ask_tag_of_handle(const char* handle, tag_t* object);

#ifdef __cplusplus
}
#endif

#endif
