/* The parts of a parts-list row. A row gathers the members whose key fields agree, so one row can
   stand for several parts. */
#ifndef QX_PLIST_ROWS_H
#define QX_PLIST_ROWS_H

#ifndef QX_TAG_T_DEFINED
#define QX_TAG_T_DEFINED
typedef unsigned int tag_t;
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The part names (file names without folder and extension, as QX_PLIST_ask_part_names gives them)
   of the parts of the members of row `row` (0-based), each once, in the
   order of the members; a host string array (QX_free_string_array with *count). */
int QX_PLIST_ask_row_part_names(tag_t plist, int row, int* count, char*** part_names);

#ifdef __cplusplus
}
#endif

#endif
