/* The host tooling library's concept-design services, the standard-part information record they
   take, and two project settings of the tooling library (new-style template, the workflow's
   concurrent default task).

   Concept design places light stand-ins of standard parts: a point carrying the part's
   information as attributes, or a concept symbol inserted at the point. The environment (active
   or not, the entry record, the point set being edited, the symbols known per data sheet) is a
   session setting: tests and ortzhost set it through the QX_TOOLING_CD_set_ calls; an undo
   keeps it. Symbols are model objects (type QX_concept_symbol_type) of the point's part. */
#ifndef QX_CONCEPT_H
#define QX_CONCEPT_H

#include "qx/core_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QX_concept_symbol_type 158
#define TOOLING_STD_PART_INFO_PAIRS 13

/* What the library hands to the concept-design calls. Slots with an empty name are unused. The
   lists are null-terminated string arrays that stay the caller's (NULL: empty):
   dimension_list  the rows "name=value" of the part's dimensions;
   option_list     attribute titles and values, alternating;
   clone_names     per child part its source name and new name, and with the product-data
                   manager also its part number and item type (4 texts per child). */
typedef struct TOOLING_std_part_info_s {
    char names[TOOLING_STD_PART_INFO_PAIRS][QX_NAME_BUFSIZE];
    char values[TOOLING_STD_PART_INFO_PAIRS][QX_FSPEC_BUFSIZE];
    char** dimension_list;
    char** option_list;
    char** clone_names;
    char symbol_name[QX_NAME_BUFSIZE];
} TOOLING_std_part_info_t;

/* The entry record of the concept-design command that started the standard-part command:
   `entry` such as "TQMOLD_STANDARD_PART", and a dialog title (may be empty). *present is 0 when
   no concept-design command started it. */
typedef struct TOOLING_CD_entry_record_s {
    char entry[QX_NAME_BUFSIZE];
    char title[QX_NAME_BUFSIZE];
} TOOLING_CD_entry_record_t;
int TOOLING_CD_ask_entry_record(int* present, TOOLING_CD_entry_record_t* record);
/* Test side: NULL or "" entry = none; texts are cut to 132 characters. */
int QX_TOOLING_CD_set_entry_record(const char* entry, const char* title);

/* Whether the concept-design environment is active (editing existing concept points). */
int TOOLING_CD_is_environment_active(int* active);
int QX_TOOLING_CD_set_environment_active(int active);
/* The point set the environment edits (host memory, QX_free; NULL when empty). Points that are
   no longer alive are left out. */
int TOOLING_CD_ask_points(int* n, tag_t** points);
int QX_TOOLING_CD_set_points(int n, const tag_t* points);

/* The concept symbol of a data sheet (compared case-insensitively, either separator): *found is
   0 and name "" when the sheet has none. */
int TOOLING_CD_ask_symbol_name(const char* data_sheet, char name[QX_NAME_BUFSIZE], int* found);
int QX_TOOLING_CD_register_symbol(const char* data_sheet, const char* symbol_name);

/* Inserts a concept symbol at a point with an orientation (9 doubles, rows X, Y, Z). A symbol
   name that was never registered makes no symbol: *symbol is NULL_TAG and the answer 0. */
int TOOLING_CD_insert_symbol(tag_t point, const double matrix[9], const char* symbol_name, tag_t* symbol);
int TOOLING_CD_is_symbol(tag_t object, int* is_symbol);
/* The point, orientation and symbol name of a symbol. */
int TOOLING_CD_ask_symbol(tag_t symbol, tag_t* point, double matrix[9], char name[QX_NAME_BUFSIZE]);
/* Makes the symbols visible (recorded: TOOLING_CD_ask_symbols_shown counts the calls). */
int TOOLING_CD_show_symbols(void);
int TOOLING_CD_ask_symbols_shown(int* count);
/* Sets the symbol's expressions from the information's dimension rows ("name=value", split at
   the first "="; a row without "=" is passed over); existing names take the new value. */
int TOOLING_CD_update_symbol_expressions(tag_t symbol, const TOOLING_std_part_info_t* info);
/* The symbol's expressions as "name=value" rows in the order first set (host string array). */
int TOOLING_CD_ask_symbol_expressions(tag_t symbol, int* n, char*** rows);
/* Writes the information on an object as string attributes: every used pair (the pairs
   "PART_NUMBER" and "ITEM_TYPE" only with `pdm`), the option list's titles and values, and per
   child n "CHILD_ORIGINAL_NAME<n>", "CHILD_CURRENT_NAME<n>" (with `pdm` also
   "CHILD_CURRENT_PART_NUMBER<n>" and "CHILD_CURRENT_ITEM_TYPE<n>"). Values longer than 132
   characters are refused (QX_ERR_bad_argument) before anything is written. */
int TOOLING_CD_assign_info_attributes(tag_t object, const TOOLING_std_part_info_t* info, int pdm);

/* Whether the project was made from a new-style template (0 at the start). */
int TOOLING_is_new_style_template(int* is_new);
int QX_TOOLING_set_new_style_template(int is_new);

/* The workflow's concurrent default task: the part name it names, *has 0 when there is none. */
int TOOLING_WF_ask_concurrent_default_task(char part_name[QX_FSPEC_BUFSIZE], int* has);
int QX_TOOLING_WF_set_concurrent_default_task(const char* part_name);

#ifdef __cplusplus
}
#endif

#endif
