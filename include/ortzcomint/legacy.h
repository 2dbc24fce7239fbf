/* The older build's classic dialogs (libortzcomint_legacy only): the bill-of-materials record
   editor "kq_bom_record_edit.dlg" with its record actions and key-field dialog, the classic
   stock-size dialog "kq_bom_stock_size1[_svx].dlg", the long-expression splitter of the die
   application's expression updates, and the small exported entries of that build. */
#ifndef ORTZCOMINT_LEGACY_H
#define ORTZCOMINT_LEGACY_H

#include "ortzcomint/bom.h"
#include "ortzcomint/stock_size.h"
#include "qx/core_types.h"
#include "qx/styler.h"

#pragma GCC visibility push(default)

#ifdef __cplusplus
extern "C" {
#endif

/* Size of the strings of the string-array operations. */
#define ZB_STRING_ARRAY_SIZE 265

/* Client data of the record editor: the parts-list exchange record, then the recorded edits
   (row and column of each accepted field edit, host arrays grown by one per edit). */
typedef struct bomRecordData_s {
    dataTrans data;
    int* edit_rows;
    int* edit_cols;
} bomRecordData;

/* ---- string arrays: n (or n x m) empty strings of 265 bytes; the free calls set the pointer to
   null and do nothing for a null one. All answer 0; the allocating calls answer -1 when the memory
   runs out, with nothing left allocated and the pointer null. ---- */
int zb_malloc_string_2(char*** array, int n);
int zb_free_string_2(char*** array, int n);
int zb_malloc_string_3(char**** table, int n, int m);
int zb_free_string_3(char**** table, int n, int m);

/* ---- record editor ---- */
/* The bill-of-materials command of the older build: opens the record editor on the parts list of
   the displayed assembly (or of the project top), after making one when the request creates it. */
void KQ_BOM_entry(void);
/* Opens the record editor on a parts list; *response gets the dialog's response. Answers the
   status of the dialog creation. */
int bomRecordEdit(tag_t plist, int* response);
int BOMRECORD_const_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int BOMRECORD_destruct_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int BOMRECORD_ok_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int BOMRECORD_apply_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int BOMRECORD_back_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int BOMRECORD_activate_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int BOMRECORD_double_click_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int BOMRECORD_str_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int BOMRECORD_blo_3_act_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int BOMRECORD_show_comp_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
/* The record editor's graphic selection: every component accepted; a change picks its record. */
int bomrecord_accept_cb(unsigned int object, int type[3], void* user_data, int selection);
int bomrecord_select_comp_cb(int n_selected, unsigned int* selected, int n_deselected,
                             unsigned int* deselected, void* user_data, int selection);

/* ---- key-field dialog "kq_bom_keyfield_value.dlg" ----
   labels and values are string lists (a value " " means none, at most 14 labels are shown); on
   response 2 *collected gets the typed values (a string list, " " for an empty field; the caller
   frees it with zb_free_str_list). Answers the creation status. */
int kq_bom_keyfield_value(char** labels, char** values, char*** collected, int* response);
int BOMKEY_const_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int BOMKEY_ok_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);

/* Reads a string attribute of an object (the work part for 0), at most 131 characters. With
   format "%s" the whole text goes to `text`; any other format lists conversions ("%d", "%f",
   "%s") of the text's blank- or comma-separated pieces into ints, doubles and `texts` (each
   `text_size` bytes), in order. 0 found, -1 missing or not a string. */
int zb_ask_occ_attr(tag_t object, const char* title, const char* format, char* text, int text_size, int* ints,
                    int n_ints, double* doubles, int n_doubles);
/* Gives a component the next item number of an assembly ("KQ_ITEM_NO", counter "KQ_ALL_NO"). */
int zb_ass_attr_to_comp(const char* assembly_name, tag_t component);
/* 1 when the component's part has neither child components nor an unsuppressed feature. */
int zb_filter_no_feat_comp(tag_t component);

/* ---- classic stock-size dialog ---- */
/* Opens the dialog on the record's bodies (a host array: picking other bodies frees it and puts
   the picked ones in its place); *response gets the dialog's response and *result 1 when a size
   text was stored, else 0. Answers the creation status (0 for applications other
   than 1, 2 and 4, which open nothing). */
int StockSize(StockStru* stock, int* response, int* result);
int STOCK_const_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int STOCK_ok_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int STOCK_apply_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int STOCK_cancel_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int STOCK_rad_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int STOCK_rad1_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int STOCK_rad2_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int STOCK_action_4_act_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
/* Makes an absolute coordinate system the WCS (its helper objects are deleted again). */
void kq_std_set_wcs_absolute(void);

/* ---- long expressions ---- */
/* For an expression text ("name=formula") longer than 132 characters: the formula is cut into
   groups of terms, each stored as a temporary expression "z<n>''tmp" of the work part, and the
   text "name=" plus the temporaries joined by "+"/"-" is handed back (malloc'd, the caller frees
   it). NULL for a shorter text, and when a temporary cannot be made (none is left behind). */
char* svx_split_long_expression(const char* expression_text);
/* Removes the temporaries that the expression `name` of the work part was split into (only
   those this splitter made); the expression keeps its value. 0. */
int svx_delete_temp_exps(const char* name);
/* The next free temporary name of the work part into `name` (at least 32 bytes). 0, -1 without a
   work part. */
int svx_next_temp_exp_name(char* name);

/* ---- small entries ---- */
void pm(int status);
int pf(void);
void ORTZCOM_int_entry_test(void);

/* ---- classic pocket dialog "svx_pocket_ui.dlg" ----
   Walks the user through three steps (target bodies, tools, pocket) on the pocket lists of
   ortzcomint/pockets.h; can show the targets and tools alone on the temporary layer
   (KQ_Pocket_Temporary_Layer, 111) and put every layer, object layer and blank state back, switch
   the tools' reference set, find standard parts that are not pocketed yet and remove pockets. */
/* The pocket command of the older build (applications 1, 2 and 3): the dialog on the work part;
   without one the message "No Work Part". */
void KQ_POCKET_entry(void);
/* The open dialog's identifier, -1 when none is open. */
int ZB_POCKET_ask_dialog_id(void);
int POCKET_const_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int POCKET_destr_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int POCKET_ok_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int POCKET_apply_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int POCKET_cancel_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int POCKET_design_step_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int POCKET_selection_type_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int POCKET_refset_radio_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int POCKET_show_target_tool_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int POCKET_check_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int POCKET_remove_pocket_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);

#ifdef __cplusplus
}
#endif

#pragma GCC visibility pop

#endif
