/* Clean-up of unused part files: finds the part files of a project folder that the project
   assembly no longer uses, and the dialog that deletes them, moves them into the folder's
   "Recycle Bin", restores them from there or empties it.

   Part names are file names without folder and ".prt". A part file counts as used when the
   project's top part or any part below it references it, loaded or not (the children of parts
   that are not loaded are read from their files), or names it in its "DRAWING_PART" attribute.

   Settings (customer defaults of application codes 1 and 2): KQ_Remove_Suppressed_Files (logical:
   1 never lists a part file that is loaded in the session) and KQ_File_Delete_Exclude_Attr
   (comma-separated attribute titles: a part file carrying any of them is never listed). */
#ifndef ORTZCOMINT_CLEAR_PART_H
#define ORTZCOMINT_CLEAR_PART_H

#include "qx/styler.h"

#pragma GCC visibility push(default)

#ifdef __cplusplus
extern "C" {
#endif

/* The recycle folder inside a project folder. */
#define SVX_CLEARPART_RECYCLE_BIN "Recycle Bin"

#ifdef ORTZ_LEGACY_BUILD
/* Computes the unused part names of the project and opens the clean-up dialog on them. 0, or -1
   when refused (product-data manager, no part to start from). */
int SVX_clear_unused_parts_entry(void);
/* Opens "svx_clear_part.dlg" on a project folder and the list of unused names (*unused, a
   string list the dialog may replace; handed back through the pointer). Answers the dialog
   creation's status; a failed creation shows the host's fail message on the status line. */
int SVX_CLEARPART_open_dialog(const char* project_folder, char*** unused);
#else
/* Appends the unused part names of the project to *unused (a string list the caller frees). 0,
   or -1 when refused (product-data manager, no part to start from). */
int SVX_clear_unused_parts_entry(char*** unused);
#endif
/* Command entry of both applications' menus. */
void KQ_DELETE_entry(void);

/* Part names of the part files of a folder, in the scan's order (*list: a new string list, null
   when there are none). Answers 0. */
int SVX_CLEARPART_ask_parts_from_dir(const char* folder, char*** list);
/* Deletes the part file of every name of the list from the folder; failed deletions are passed
   over. -1 for a null list, else 0. */
int SVX_CLEARPART_delete_part_list(const char* folder, char** list);

/* Callbacks of "svx_clear_part.dlg" (its OK, cancel and destructor callbacks are the shared
   ones). A callback finds nothing to work on until SVX_CLEARPART_open_dialog has set the
   project folder, and then changes nothing. */
int CLEARPART_constr_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int CLEARPART_destr_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int CLEARPART_ok_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int CLEARPART_cancel_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int CLEARPART_switch_recycle_bin_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int CLEARPART_unused_list_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int CLEARPART_select_all_items(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int CLEARPART_clear_operation_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
/* The dialog's callback table: 9 entries, the end marker included. */
extern QX_STYLER_callback_info_t SVX_CLEARPART_callbacks[9];

#ifdef __cplusplus
}
#endif

#pragma GCC visibility pop

#endif
