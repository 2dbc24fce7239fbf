/* Paths, files and lists of the standard-part library.

   Every file of the library is stored under a logical library path and turned into an absolute
   path only when it is opened:

     logical   "/standard/metric/demo/demo_reg.xs4::PINS"   '/'-separated, relative to the folder
               that holds "standard" (a leading '/' or none), lower case when made by
               zb_set_standard_path, workbooks with ".xs4", an optional "::" and sheet name
     absolute  "C:\app\standard\metric\demo\demo_reg.xls::PINS"   '\'-separated, ".xls"

   Register folder: the folder of "standard_reg.xs4" in the application data tree's "/standard".
   Library root: the folder that holds it, lower case, ending with a separator. Unit folder: the
   register folder followed by "\english" (project unit 2) or "\metric" (1).

   Path buffers are the caller's and hold LIBRARY_PATH_BUFSIZE bytes (256 characters and the
   terminator); input and output may be the same buffer where said. A result that would not fit
   is never cut into another path: the conversions then hand back an empty text. String lists
   are the sibling's (ortzshare/strlist.h); lists handed back belong to the caller. */
#ifndef ORTZCOMINT_LIBRARY_PATHS_H
#define ORTZCOMINT_LIBRARY_PATHS_H

#include "ortzshare/ktdb.h"

#pragma GCC visibility push(default)

#ifdef __cplusplus
extern "C" {
#else
#include <stdbool.h>
#endif

#define LIBRARY_PATH_BUFSIZE 257
/* Longest text of a table-writer cell. */
#define LIBRARY_CELL_TEXT_MAX 135
/* KTDB_group_record: a text longer than a cell holds. */
#define LIBRARY_ERR_CELL_TOO_LONG (-2)

/* The register folder (keep 1, case kept) or the library root (keep 0, lower case, ending with
   a separator). 0; -1 when the register workbook is not found (folder unchanged). */
int zb_ask_default_path(int keep, char* folder);
/* Logical to absolute; `logical` is cut at its "::" in the sheet form. Same buffer allowed. */
void zb_ask_standard_path(char* logical, char* absolute);
/* Absolute to logical. A path below the library root (the drive not compared) becomes "/" and
   the names below the root; any other path stays as it is, lower case. Same buffer allowed. */
void zb_set_standard_path(char* absolute, char* logical);
/* Replaces the first occurrence of the old extension (a '.' is added when missing; at most 9
   characters with it) by the new one. 0; -1 for an extension too long or a result too long
   (the path unchanged). */
int zb_change_extention_name(char* path, const char* old_extension, const char* new_extension);
/* "file::sheet" into file and sheet (sheet "" without "::"). 0. */
int zb_split_excel_filename(const char* name, char* file, char* sheet);
/* A relative path ("../x/y.xs4": one folder up per "..") below the folder of a logical base path;
   mode 1 answers the logical form, else the absolute. 0; -1 for an empty input or a path that
   begins with "." without ".." (message shown, result empty). */
int zb_get_absolute_path(const char* relative, const char* base, int mode, char* result);
/* Where a file lies: 1 in the unit folder and "interchangeable"; 0 in the unit folder and in the
   catalog's folder; 2 elsewhere below "/standard"; 3 anywhere else; -1 for an empty path. */
int kq_check_file_directory_position(const char* path, int path_is_logical, const char* catalog);
/* The catalog folder of the logical path an item shows (lower case). 0; -1 when the text is not
   below the unit folder. */
int kq_decode_catalog_name(int dialog, const char* item, char* catalog);
/* The bare file name of a library path, and the path with the extension of kind (0 ".prt",
   1 and 3 ".xs4", 2 ".bmp"). 0; -1 for an empty name (message shown). */
int kq_get_file_name(char* path, char* name, int kind);
/* File box in the folder of a library file with a pattern; answers the box's response. */
int zb_select_path(char* logical, const char* pattern, char* file);
/* The displayed part's file name without folder. 0; -1 without a displayed part; host status. */
int zb_ask_display_part_name(char* name);
/* 0 with *absent 1 when the file does not exist; otherwise asks "… exists, overwrite or not?"
   and answers the button (1 Yes, 2 No, 0 dismissed) with *absent 0. */
int kq_check_file_exist(const char* file, int* absent);
/* Copies a workbook template of the data tree onto the target (its "::sheet" dropped, ".xs4" made
   ".xls"), asking before an existing target is replaced. 0; -1 when the template is missing or
   the target is kept (No or dismissed); else the copy's status. */
int zb_create_excel_file(const char* template_name, const char* target);
/* Starts the spreadsheet program on a workbook (flag: wait for it; *status its process status).
   0; -1 when the program is not registered or the command line would not fit; else the host's
   code when the start failed. */
int KQ_sheet_edit1(char* workbook, bool flag, int* status);
/* Starts the paint program on a bitmap. 0; -1 when the system root is not registered. */
int KQ_edit_bitmap(const char* bitmap);
/* A row of count text cells ("^" and "" empty), allocated with KTDB_Alloc_Field_Value. 0; -1 when
   memory runs out; LIBRARY_ERR_CELL_TOO_LONG (nothing allocated) for a text over 135 characters. */
int KTDB_group_record(int count, char** strings, sKTDB_Field_Value** values);

/* 1 for a NULL or empty text, else 0. */
int zb_is_nullstr(const char* text);
/* Removes blanks and tabs at both ends, in place. */
void zb_alltrim_space_string(char* text);
/* Index of the first entry that, trimmed at both ends, equals the text; -1 when none or no list. */
int zb_ask_str_in_list(char** list, const char* text);
/* Removes every entry equal to the text from the array in place; the index of the last match,
   -1 when none, 0 for a NULL list. */
int zb_remove_str_in_list(char** list, const char* text);
/* Rebuilds the list without the entry at the index (outside the list: unchanged). 0. */
int zb_remove_str_in_list1(char*** list, int index);
/* Rebuilds the list without every entry equal to the text; the index of the last match in the
   old list, -1 when none, 0 for a NULL list. */
int zb_remove_str_in_list2(char*** list, const char* text);
/* Splits an inter-part entry at blanks: first token, second token, the rest joined by ",".
   Outputs hold LIBRARY_PATH_BUFSIZE bytes. 0; -1 when the entry holds no blank. */
int zb_ask_parts_of_interpart_exp(char* entry, char* first, char* second, char* rest);

#ifdef __cplusplus
}
#endif

#pragma GCC visibility pop

#endif
