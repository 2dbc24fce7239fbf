/* The dimension list of the standard-part and mold-base dialogs: LIST_DIM holds one row
   "name = value" per expression the part will receive; a name shown with a leading "*" is locked
   in the lock owner (the remembered standard-part occurrence). Hidden names ("#"), image values
   (".xbm", ".bmp") and "Hide" values are never listed.

   Items that follow the list: DIM_LAB (the selected name and " ="), DIM_CHANGE (the value being
   edited), DIM_VALUE (the evaluated value, "%g"), LOCK_EXP ("Lock"/"lock" or "Unlock"/"unlocked"),
   UNLOCK_ALL, and the main scales SCALE_0..SCALE_9 of fields that have a row. */
#ifndef ORTZCOMINT_STD_DIMENSION_LIST_H
#define ORTZCOMINT_STD_DIMENSION_LIST_H

#include "ortzshare/sheet.h"

#pragma GCC visibility push(default)

/* Longest row of the list. */
#define ZB_DIM_ROW_SIZE 1024

#ifdef __cplusplus
#include <string>
#include <vector>
extern "C" {
#endif

/* Fills the list from parallel string lists, selects row 0 and sets the items from the first
   pair of the lists (also when that pair is not listed); 0, also for null lists. */
int zb_put_dim_list(int dialog, char** names, char** values);
/* Follows a new selection: DIM_LAB, DIM_CHANGE (with the focus), LOCK_EXP, DIM_VALUE; 0. */
int zb_select_dim(int dialog);
/* Commits DIM_CHANGE into the selected row, its scale item and the main parameter table. -1 when
   the table reaches an empty slot before the name, else 0. */
int zb_change_dim(int dialog);
/* Replaces the selected row by "name = value" and updates the matching scale item; 0. */
int zb_change_dim1(int dialog, const char* name, const char* value);
/* Replaces and selects the row of exactly that name (a marked row needs the marked name); -1
   when no row has it. */
int zb_change_dim2(int dialog, const char* name, const char* value);
/* The rows as parallel string lists appended to *names and *values (names without marker, rows
   with an empty name or value skipped); 0. */
int zb_ask_dim(int dialog, char*** names, char*** values);
/* Adds or replaces the row of a "name=value" text: a locked name changes nothing, a "Hide..."
   value only removes the row. -1 when the text does not split. */
int zb_add_dim_list(int dialog, const char* text);
/* Removes the (last) row of the name, then highlights; -1 when there is none. */
int zb_delete_dim_list(int dialog, const char* name);
/* Selects and shows row 0 and puts its name and value into DIM_CHANGE; -1 for an empty list. */
int zb_highlight_dim(int dialog);
/* Rebuilds the list from the part being edited: values from its expressions or stored values;
   rows of names the part has neither as expression nor as stored value are dropped. 0. */
int zb_restore_edit_dimensions1(int dialog);
/* The same, then the comment and catalog label are refreshed; 0. */
int zb_restore_edit_dimensions(int dialog);
/* Removes the row of the text's name and the rows the extra sheet ties to that row's value; -1
   when the text does not split. */
int zb_del_extra_dim_list(int dialog, sheet_table* sheet, const char* text);
/* Removes the rows of the extra scales' fields; 0. */
int zb_del_extra_data_dim_list(int dialog);

#ifdef __cplusplus
}

int zb_put_dim_list(int dialog, const std::vector<std::string>& names,
                    const std::vector<std::string>& values);
int zb_ask_dim(int dialog, std::vector<std::string>& names, std::vector<std::string>& values);
#endif

#pragma GCC visibility pop

#endif
