/* The expression pick dialogs of the standard-part dialog's dimension field: "kq_geo_expression.dlg"
   makes a distance (two picks) or length (one line) expression, "kq_interpart_exp.dlg" chooses an
   existing expression of any loaded part by list or by picking a face. Both hand back their
   APPEND choice. */
#ifndef ORTZCOMINT_STD_EXPRESSION_PICKS_H
#define ORTZCOMINT_STD_EXPRESSION_PICKS_H

#include "qx/core_types.h"
#include "qx/styler.h"

#pragma GCC visibility push(default)

#ifdef __cplusplus
extern "C" {
#endif

/* Runs the geometric dialog: *response the dialog's response; with 2, *expression the expression
   made (0 when none); *append the APPEND choice. The host's dialog-creation status. */
int kq_geo_expression(int* response, tag_t* expression, int* append);
/* Runs the inter-part dialog: unless the response is 3 or 4 it becomes 2 and *expression and
 *append get the chosen expression (0 none) and the APPEND choice. The creation status. */
int kq_interpart_exp(int* response, tag_t* expression, int* append);

int GEO_cons_cb(int dialog, void* client, QX_STYLER_item_value_type_p_t value);
int GEO_ok_cb(int dialog, void* client, QX_STYLER_item_value_type_p_t value);
int GEO_select_cb(int dialog, void* client, QX_STYLER_item_value_type_p_t value);
int INTERPART_const_cb(int dialog, void* client, QX_STYLER_item_value_type_p_t value);
int INTERPART_ok_cb(int dialog, void* client, QX_STYLER_item_value_type_p_t value);
int INTERPART_partname_cb(int dialog, void* client, QX_STYLER_item_value_type_p_t value);
int INTERPART_strfilter_cb(int dialog, void* client, QX_STYLER_item_value_type_p_t value);
int INTERPART_sclick_cb(int dialog, void* client, QX_STYLER_item_value_type_p_t value);
int INTERPART_dclick_cb(int dialog, void* client, QX_STYLER_item_value_type_p_t value);

#ifdef __cplusplus
}
#endif

#pragma GCC visibility pop

#endif
