/* Attributes on any object (parts, occurrences, bodies, faces, points, table cells, sections):
   a title and a typed value, kept in assignment order. Assigning a title again replaces its value
   and type. Titles compare exactly unless a call says otherwise. */
#ifndef QX_ATTRIBUTES_H
#define QX_ATTRIBUTES_H

#include "qx/core_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Attribute type codes. QX_ATTR_any reads (or deletes) whatever type is there; QX_ATTR_user names
   any user attribute of the title in a delete. */
#define QX_ATTR_integer 1
#define QX_ATTR_real 2
#define QX_ATTR_time 3
#define QX_ATTR_null 4
#define QX_ATTR_string 5
#define QX_ATTR_any 6
#define QX_ATTR_reference 7
#define QX_ATTR_user 100

/* A value read. `type` is the type found (0: no such attribute). `string` is host memory
   (QX_free) for string, time and reference values, else NULL. */
typedef struct QX_ATTR_value_s {
    int type;
    int integer;
    double real;
    char* string;
} QX_ATTR_value_t;

/* One attribute in a list: title, type and the value as text ("%d", "%g", the text, "" for null). */
typedef struct QX_ATTR_info_s {
    char title[QX_NAME_BUFSIZE];
    int type;
    char value[QX_NAME_BUFSIZE];
} QX_ATTR_info_t;

int QX_ATTR_assign_string(tag_t object, const char* title, const char* value);
int QX_ATTR_assign_integer(tag_t object, const char* title, int value);
int QX_ATTR_assign_real(tag_t object, const char* title, double value);
int QX_ATTR_assign_null(tag_t object, const char* title);
int QX_ATTR_assign_time(tag_t object, const char* title, const char* value);
int QX_ATTR_assign_reference(tag_t object, const char* title, const char* value);

/* Reads an attribute of the given type (QX_ATTR_any: any). A value of another type is missing
   (value->type 0), except that an integer read takes a string attribute whose whole text is an
   integer ("%d"). */
int QX_ATTR_read_value(tag_t object, const char* title, int type, QX_ATTR_value_t* value);
/* Type of the attribute of that title (0 when none); `type` filters as in QX_ATTR_read_value. */
int QX_ATTR_find_attribute(tag_t object, int type, const char* title, int* type_found);
/* As QX_ATTR_find_attribute with the title compared case-insensitively. */
int QX_ATTR_find_attribute_nocase(tag_t object, int type, const char* title, int* type_found);
/* Convenience reads into fixed buffers; *found is 0 when missing. */
int QX_ATTR_ask_string(tag_t object, const char* title, char value[QX_NAME_BUFSIZE], int* found);
int QX_ATTR_ask_integer(tag_t object, const char* title, int* value, int* found);
int QX_ATTR_ask_real(tag_t object, const char* title, double* value, int* found);

/* Deletes the attribute of that title when its type matches: QX_ATTR_user and QX_ATTR_any remove
   any type; QX_ATTR_string also removes time and reference texts. Missing is not an error. */
int QX_ATTR_delete(tag_t object, int type, const char* title);
/* Deletes every attribute of a type (QX_ATTR_user / QX_ATTR_any: all). */
int QX_ATTR_delete_all(tag_t object, int type);
int QX_ATTR_count_attributes(tag_t object, int type, int* count);
/* All attributes of an object in order (host memory: QX_free the array). */
int QX_ATTR_ask_attributes(tag_t object, int* n, QX_ATTR_info_t** list);

/* A string attribute of the loaded part of a file name (PART_ask_part_of_filename's forms). */
int QX_ATTR_read_string_of_part_name(const char* part_name, const char* title, char value[QX_NAME_BUFSIZE],
                                     int* found);
/* The part-level attributes of a part file, read without loading it (host memory: QX_free). */
int QX_ATTR_read_part_file_attributes(const char* file_spec, int* n, QX_ATTR_info_t** list);
/* Loaded parts carrying the title (any type), in load order: next after *part. */
int QX_ATTR_cycle_parts_by_title(const char* title, tag_t* part);

#ifdef __cplusplus
}
#endif

#endif
