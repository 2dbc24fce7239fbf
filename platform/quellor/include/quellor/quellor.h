/* Run-time text library of the hole report, loaded by name ("quellor") through the host loader.
   Its five text functions write the identifiers, numbers and rows of a report table; they work on
   the host's tabular notes and give the same texts as the host's own table builder. */
#ifndef QUELLOR_QUELLOR_H
#define QUELLOR_QUELLOR_H

#include "qx/kq_hole.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Version text of the library. */
const char* QUELLOR_ask_version(void);

/* 1. The identifier of hole `hole_number` (from 1) of a category of `hole_count` holes, into a
   133-byte buffer. `reserved` is 0. */
int UI_KQ_HR_get_hole_id_text(int reserved, int hole_number, int hole_count, const KQ_HT_hole_prefs_t* prefs,
                              char text[133]);
/* 2. A number with `decimals` decimal places, into a 133-byte buffer. */
int UI_KQ_HR_convert_double_to_string(double value, int decimals, char text[133]);
/* 3. Inserts an empty hole row at `row_index` of the table (tabular note); the rows from there on
   move down. `mode` is 1. */
int UI_KQ_HR_create_row_for_category(int row_index, int mode, tag_t table);
/* 4. The text of a category header cell for category `category` with `hole_count` holes: a new host
   string, freed by the caller with QX_free. `category2` and `drawing` are not used for the text. */
int UI_KQ_HR_get_cell_text(tag_t cell, int category, int category2, int hole_count,
                           const KQ_HT_hole_category_info_t* info, tag_t drawing,
                           const KQ_HT_hole_prefs_t* prefs, char** text);
/* 5. Inserts a category header row (its cells merged, the header text in it) at `row_index`; the
   rows from there on move down. */
int UI_KQ_HR_create_header_row_for_category(int row_index, int category, int category2, int hole_count,
                                            const KQ_HT_hole_category_info_t* info, tag_t drawing,
                                            const KQ_HT_hole_prefs_t* prefs, tag_t table, tag_t* row);

#ifdef __cplusplus
}
#endif

#endif
