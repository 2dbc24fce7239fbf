/* Hole-report services of the mold application: the report preferences, the default hole
   descriptions, the interactive table builder, the choose-attribute dialog, and the loader of the
   run-time library whose text functions the report uses. */
#ifndef QX_KQ_HOLE_H
#define QX_KQ_HOLE_H

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifndef QX_TAG_T_DEFINED
#define QX_TAG_T_DEFINED
typedef unsigned int tag_t;
#endif

#ifdef __cplusplus
extern "C" {
#endif

#ifndef KQ_HT_HOLE_RECORDS_DEFINED
#define KQ_HT_HOLE_RECORDS_DEFINED
/* Hole report preferences, in this order. Identifier styles: category 0 letters (A, B, ... Z,
   AA ...), 1 numbers; hole 0 "1", 1 "01" (padded to the count's width), 2 "1/3". Enclosure 0 none,
   1 "(...)", 2 "[...]". Sorts: 0 ascending, other descending. */
typedef struct KQ_HT_hole_prefs_s {
    int category_id_style;
    int category_decimal_places;
    int category_sort;
    double diameter_tolerance;
    double depth_tolerance;
    int hole_id_style;
    int enclosure;
    int hole_decimal_places;
    int hole_sort;
    char fit_attribute_title[133];
} KQ_HT_hole_prefs_t;

/* One category of like holes: six sizes, then the type text. */
typedef struct KQ_HT_hole_category_info_s {
    double main_diameter;
    double main_depth;
    double thread_length;
    double tap_hole_diameter;
    double sub_hole_diameter;
    double sub_hole_depth;
    char type[133];
} KQ_HT_hole_category_info_t;
#endif

/* Preferences: `has` tells whether the host holds any (0 before the first set). Texts up to 132
   characters (longer ones are cut). */
int QX_KQ_ask_hole_report_prefs(int* has, int* category_id_style, int* category_decimal_places,
                                int* category_sort, double* diameter_tolerance, double* depth_tolerance,
                                int* hole_id_style, int* enclosure, int* hole_decimal_places, int* hole_sort,
                                char fit_title[133]);
int QX_KQ_set_hole_report_prefs(int category_id_style, int category_decimal_places, int category_sort,
                                double diameter_tolerance, double depth_tolerance, int hole_id_style,
                                int enclosure, int hole_decimal_places, int hole_sort, const char* fit_title);
/* The same preferences as one record (host defaults when none are held). */
int KQ_HT_ask_prefs(KQ_HT_hole_prefs_t* prefs);

/* Default hole descriptions: an ordered list of (name, variable text). Setting index i replaces
   it, or appends when i is the count; asking beyond the list fails. Without any description set,
   the host's list is "Hole ID", "Main Diameter" ("<O>"), "Main Depth" ("DP"), "Type". */
int QX_KQ_set_ith_def_hole_desc(int index, const char* name, const char* variable);
int QX_KQ_ask_num_hole_desc(int* count);
int QX_KQ_ask_ith_hole_desc(int index, char name[133], char variable[133]);

/* Choose-attribute dialog of the hole descriptions (answered by the user; 0, or the host code of
   a failure). */
int QX_KQ_create_choose_attr_dlg(void);

/* Builds a hole report table from n hole rows: categories of equal type text and sizes (in first
   appearance order), each a merged header row followed by its hole rows (id, X, Y, fit). The user
   places it (a scripted position); when the user abandons, the table stays unplaced at
   (-1e6, -1e6). Also makes the host's internal record of the table, objects of the classes
   "HOLE_REPORT_INTERNAL_TABLE_UDO" (link 0 the table, links 1..c the categories; 9 ints, the 8th
   the category count; 2 doubles; 1 string), "HOLE_REPORT_INTERNAL_CATEGORY_UDO" (link 0 header row,
   links 1..m hole records; 6 doubles: main diameter, main depth, thread length, sub diameter, sub
   depth, tap diameter; the type text; 2 ints: number and hole count) and
   "HOLE_REPORT_INTERNAL_HOLE_UDO" (link 0 the row; 3 position doubles). */
int QX_KQ_ui_create_hole_report(const char* template_path, int n, const double* main_diameters,
                                const double* main_depths, const double* thread_lengths,
                                const double* tap_hole_diameters, const double* sub_hole_diameters,
                                const double* sub_hole_depths, const double* positions /* n x 3 */,
                                const char* const* types, const char* const* fits, tag_t* table);

/* The texts of the report's cells, as the table builder writes them (the run-time text library
   uses the same): a hole identifier (hole number of a category, from 1, and the category's hole
   count; style and enclosure from the preferences), a number with decimal places, and a category
   header: one token per default hole description in order, separated by blanks ("Hole ID" the
   category identifier, a size description its variable text then the size with the category
   decimal places, "Type" the type text). The header text is a host string (QX_free). */
int QX_KQ_HR_hole_id_text(int hole_number, int hole_count, const KQ_HT_hole_prefs_t* prefs, char text[133]);
int QX_KQ_HR_number_text(double value, int decimals, char text[133]);
int QX_KQ_HR_category_header_text(int category, int hole_count, const KQ_HT_hole_category_info_t* info,
                                  const KQ_HT_hole_prefs_t* prefs, char** text);

/* Run-time libraries loaded by name: "quellor" is libquellor.so beside the host library (or in
   its sibling folder of the build tree). Only plain names (letters, digits, '_') are taken. */
int LDR_load_image(const char* name, int flags, void** handle);
int LDR_find_symbol_tol(void* handle, const char* symbol, void** address);
int LDR_unload_image(void* handle, int flags);

#ifdef __cplusplus
}
#endif

#endif
