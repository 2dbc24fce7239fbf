/* Checking a data sheet by placing its part once for every record and for every combination of
   the record's list elements and range ends: the debug add loop that places one combination, and
   the stepper that walks the records behind the small pause dialog "kq_std_debug.dlg". */
#ifndef ORTZCOMINT_STD_DEBUG_H
#define ORTZCOMINT_STD_DEBUG_H

#include "ortzcomint/std_client_data.h"
#include "ortzshare/sheet.h"
#include "qx/styler.h"
#include "qx/taglist.h"

#pragma GCC visibility push(default)

#ifdef __cplusplus
extern "C" {
#endif

/* Places the part named in STD_NAME (name modes 1 and 2) or the file itself (name mode 0), without
   installing a copy, updated with the given names and values (null-terminated arrays, taken in
   pairs until either ends); edits the named part in name mode 2. Every occurrence added is appended
   to list (may be NULL). client may be NULL. -1 when the data sheet has no rows or the name cannot
   be read, otherwise 0, also when the loop ended on a failure. */
int zb_add_std_part_debug(int dialog, kq_std_client_data* client, sheet_table* sheet, const char* file,
                          qx_list_p_t list, char** names, char** values);

/* Walks the records of the data sheet and places file once per combination of list elements and
   range ends through zb_add_std_part_debug, pausing in "kq_std_debug.dlg" as its mode says. The run
   ends when the pause dialog is closed with its close box (or cannot be made). 0. */
int zb_add_std_part_debug_ui(int dialog, kq_std_client_data* client, sheet_table* sheet, const char* file,
                             qx_list_p_t list);
/* The same walk for a mold base: each combination goes to zb_add_moldbase_part_debug with the
   mold-base dialog and the model part file. 0. */
int zb_add_moldbase_part_debug_ui(int dialog, const char* file, sheet_table* sheet);

/* Callbacks of "kq_std_debug.dlg" (its back callback is the shared CHANGE_back_cb). */
int CHANGE_const_cb(int dialog, void* client_data, QX_STYLER_item_value_type_p_t value);
int CHANGE_deconst_cb(int dialog, void* client_data, QX_STYLER_item_value_type_p_t value);
int CHANGE_step_cb(int dialog, void* client_data, QX_STYLER_item_value_type_p_t value);

#ifdef __cplusplus
}
#endif

#pragma GCC visibility pop

#endif
