/* The clearance page of the die standard-part dialog ("svx_standard_ui.dlg", page 2): one toggle
   and value per plate of the configuration sheet "/configuration/clearance_dialog_configure.xls"
   of the die data tree (columns: toggle item, label, plate key; at most 10 rows), filled by hand,
   from a picked face or from a clearance data sheet (row 1 plate keys, row 2 values). Apply
   writes the ticked rows as the face attribute SVX_POCKET_CLEARANCE ("key::value;...", see
   ortzcomint/die_clearance.h) on the selected faces of "FALSE" reference-set bodies.

   Units: a clearance is a length of the part whose face carries it. The value items show lengths
   in the units of the part of the face last picked (the work part's before a pick; the label
   "CLEARANCE_STD_PART_NAME" names the part and its units); a data sheet's values are converted
   into them, and Apply converts them into each selected face's part's units. A data sheet holds
   millimetres, unless it is a sheet named "INCH" (a workbook may hold sheets "MM" and "INCH"; the
   one of the units shown is read first). */
#ifndef ORTZCOMINT_STD_CLEARANCE_PAGE_H
#define ORTZCOMINT_STD_CLEARANCE_PAGE_H

#include "qx/styler.h"

#pragma GCC visibility push(default)

#ifndef QX_TAG_T_DEFINED
#define QX_TAG_T_DEFINED
typedef unsigned int tag_t;
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* One configuration row. */
typedef struct svx_clear_config_row {
    char item_id[33];
    char label[80];
    char plate_key[33];
} svx_clear_config_row;

#define SVX_CLEAR_MAX_ROWS 10

int SVX_CLEAR_constr(int dialog);
/* Writes the clearance text on the selected faces. 0. A text longer than 132 characters is
   refused with a message and nothing is written. */
int SVX_CLEAR_apply(int dialog);
int SVX_CLEAR_destr(void);

/* Reads the configuration sheet into the module's rows; their number (0 when it cannot be read). */
int svx_clear_read_config(void);
/* The page's reading of a face's clearance text: the same entries as the pocket command's parser
   (svx_pocket_parse_clearance) into three parallel string lists. 0, or -1 without text or lists. */
int svx_clear_parse(const char* text, char*** keys, char*** exps, char*** values);
/* Index (from 0) of the first row whose key equals key ignoring case; -1 when none. */
int svx_clear_find_key(const char* key);
/* Shows a face's clearance on the page. */
int svx_clear_show_face(int dialog, tag_t face);
/* Loads a clearance data sheet into the page (path, optionally "::" and a sheet name), its values
   in the units shown; -1 when it cannot be read or has fewer than 2 rows. */
int svx_clear_load_data_file(int dialog, const char* path);

/* Callbacks of the page (each opens and closes a host session and answers 0). */
int STD_CLEAR_edit_dialog_config_file_cb(int dialog, void* client, QX_STYLER_item_value_type_p_t value);
int STD_CLEAR_edit_clearance_data_file_cb(int dialog, void* client, QX_STYLER_item_value_type_p_t value);
int STD_CLEAR_select_clearance_data_file_cb(int dialog, void* client, QX_STYLER_item_value_type_p_t value);
int STD_CLEAR_checked_cb(int dialog, void* client, QX_STYLER_item_value_type_p_t value);
int STD_CLEAR_highlight_same_faces_cb(int dialog, void* client, QX_STYLER_item_value_type_p_t value);

#ifdef __cplusplus
}
#endif

#pragma GCC visibility pop

#endif
