/* Extra (alteration) sheets of a standard part's data sheet, the parameter and range variables
   they create, and the bitmaps and catalog texts they choose.

   An extra sheet has exactly five columns: the driving option, the driven dimension, a condition
   cell ("name=value", or "none"/"hide"/empty), a catalog text (column named with the catalog
   number at its end: CAT3 writes catalog text slot 3; 1 to 14) and an image (column "BITMAP" for
   the main image, any other name for the sub image). Its parameter section (INTER_PARAMETERS)
   names inter sheets: first cell the sheet, second cell "PARAM=..." naming the parameter whose
   value selects a record; every further column of that record becomes a dimension.

   Condition cells by the field type of their value: a plain value (a fixed dimension), a comma
   list (an extra option), a range "min~max" or "min~default~max" with "+step" (an extra scale
   and a range variable), a formula with name tokens (a computed dimension and a parameter
   variable when it has tokens). Dimensions are rows of the dialog's dimension list LIST_DIM.

   Module state (the remembered data-sheet path, the image names, the extra-option names of 15
   sheets and 50 parameter and 50 range variables) lives here; the dialog layer clears the
   variables by setting their counts to 0. Variables beyond 50 are refused. */
#ifndef ORTZCOMINT_STD_EXTRA_SHEETS_H
#define ORTZCOMINT_STD_EXTRA_SHEETS_H

#include "ortzcomint/std_client_data.h"
#include "ortzshare/sheet.h"

#pragma GCC visibility push(default)

#ifdef __cplusplus
extern "C" {
#endif

/* The remembered data-sheet path (255 characters; path of kq_ask_keep_list: 256 bytes). */
void kq_set_keep_list(const char* path);
void kq_ask_keep_list(char* path);
/* The main image name (271 characters). */
void kq_set_save_bitmap_name(const char* name);

/* Parameter and range variable counts (0 to 50; a count beyond the entries set is cut). */
void kq_set_PAR_var_count(int count);
int kq_ask_PAR_var_count(void);
void kq_set_Range_var_count(int count);
int kq_ask_Range_var_count(void);

/* Rows of section `keyword`: first cells (cut to 149 characters) into *names, second cells into
 *values ("Empty" when missing); string lists. The number of rows (-1 without the section). */
int sheet_ask_keyword_list1(const sheet_table* sheet, int keyword, char*** names, char*** values);

/* Recomputes every parameter variable into the dimension list; 0, or -1 when a token cannot be
   replaced or a formula does not evaluate. */
int zb_cal_par_var(int dialog);
/* The same for the variables of that name (replacement results not looked at). */
int zb_handle_par_var(int dialog, const char* name);
/* Clamps each range variable's dimension to its range. A range that does not evaluate leaves its
   dimension alone. 0. */
int zb_cal_range_var(int dialog);
/* *value: the dimension list's value of the name (host memory, QX_free). -1 when there is no row. */
int zb_get_expval_from_dimlist(int dialog, const char* name, char** value);

/* Evaluates every extra sheet for the dialog (mode 0 applies the condition cells, mode 1 does not).
   0, or -1 when the data sheet has no extra sheet. */
int zb_std_extra_data_sheet(int dialog, const sheet_table* sheet, int mode);
/* An extra option changed: the sheet of that option is applied again. Opens and closes a host
   programming session (1 when it cannot be opened). 0, or -1 when no extra sheet has the option. */
int zb_std_extra_opt_cb(int dialog, const sheet_table* sheet, const char* option, const char* value);
/* The extra sheet of an option read into *extra (release it with sheet_release_memo); kind 0 the
   driving option, 1 the driven dimension, 2 a parameter; index its position in the section. */
int zb_get_extra_sheet(const sheet_table* sheet, const char* option, sheet_table* extra, int* kind,
                       int* index);
int zb_handle_extra_sheet(int dialog, sheet_table* extra, const char* option, int kind, const char* value,
                          int index);
int zb_extra_handle_condition(int dialog, sheet_table* extra, char** cells, int count, int index,
                              int restore);
int zb_extra_data_option(int dialog, const char* name, char** choices);
int zb_extra_handle_inter_sheet(int dialog, sheet_table* extra, const char* name, const char* value);
int zb_del_rubbish_dim(int dialog, sheet_table* extra);
int zb_del_inter_sheet_para(int dialog, sheet_table* extra);
/* The catalog number at the end of a column name (1 to 14). 0, or -1 when it has none. */
int zb_get_cat_num(const char* name, int* number);
/* Shows the chosen main (which 0) or sub image while the dialog's bitmap option is on. 0. */
int zb_put_main_sub_bitmap(int dialog, int which, const kq_std_client_data* client);

#ifdef __cplusplus
}
#endif

#pragma GCC visibility pop

#endif
