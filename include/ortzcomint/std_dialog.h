/* The standard-part dialog: its callbacks (the tables of "zb_standard_ui.dlg" and
   "svx_standard_ui.dlg"), the module state they share, and the last-settings file
   "kq_std_ui_temp.txt".

   Last-settings file: lines "key=value" (a line beginning "!!!!!!" is a header). Readers cut lines
   at 249 characters, find a key anywhere in a line and take the value between the first "=" and
   the next one. The dialog's destructor writes, in order: the plane-view header and a carried
   StdPlaneView line (only when the old file had one and no StdCatItem line), the catalog-sequence
   header, "StdCatalogSequence=<CAT entries joined by ,>", the interface header, StdCatItem,
   StdClaItem, StdPrtListItem, StdInstanceNewComponent, StdRenameDlg,
   StdPlanePositionAsscociative, ConceptDesign, StdReferenceSet and StandardCatalogUnit. */
#ifndef ORTZCOMINT_STD_DIALOG_H
#define ORTZCOMINT_STD_DIALOG_H

#include "qx/styler.h"

#pragma GCC visibility push(default)

#ifndef QX_TAG_T_DEFINED
#define QX_TAG_T_DEFINED
typedef unsigned int tag_t;
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Module state ---- */
void kq_set_dialog_id(int dialog);
int kq_ask_dialog_id(void);
/* Host tag list of the standard-part occurrences picked for editing (qx/taglist.h; NULL none). */
void kq_set_part_list(void* list);
void* kq_ask_part_list(void);
/* Plane-view option: -1 until first set in a session. */
void kq_set_view_opt(int option);
int kq_ask_view_opt(void);
void SVX_STD_set_need_to_repos(void);
int SVX_STD_get_need_to_repos(void);
void SVX_STD_set_need_to_repos_2_zero(void);

/* ---- Last-settings file ---- */
/* TOG_INT_NEW, DISP_RENAME_DLG, PLANE_POSITION_ASSOCIATIVE, REFSET and MIXED_UNIT from the file;
   a key line without a value is skipped. 0, or -1 when the file cannot be opened. */
int zb_std_read_last_toggles(int dialog);
/* The first StdPlaneView value into *value (left when the key is missing). 0 or -1. */
int zb_std_read_last_plane_view(int* value);
/* Writes the file from the dialog. 0; -1 when PARTLIST has no selection or the file cannot be
   written (the old file is then left as it was). */
int zb_std_write_last_settings(int dialog);

/* ---- Operations other callbacks use ---- */
int zb_std_concept_design_controls(int dialog);
int zb_std_operation_sensitivity(int dialog, void* client_data);
int zb_std_show_expression_page(int dialog, int show);
int zb_std_fill_expression_list(int dialog);
/* Links an expression picked in another part into DIM_CHANGE: '"part"::name' (after the present
   text and "+" when appending), commits it to the selected dimension and locks that dimension on
   the remembered part. 0; -1 when the owning part cannot be read, or the host's code when the
   expression's text cannot. */
int zb_std_link_expression(int dialog, tag_t expression, int append);
/* Locks the name of the selected LIST_DIM row on the remembered part: the row shows "*name", the
   name's option or scale item is made insensitive and LOCK_EXP reads "Unlock". 0; -1 when there
   is no row or the lock is refused (nothing changed). */
int zb_std_lock_selected_dim(int dialog);

/* ---- Callbacks ---- */
#define ORTZ_STD_CB(name) int name(int dialog, void* client_data, QX_STYLER_item_value_type_p_t value)
ORTZ_STD_CB(STD_constr_cb);
ORTZ_STD_CB(STD_dest_cb);
ORTZ_STD_CB(STD_ok_cb);
ORTZ_STD_CB(STD_apply_cb);
ORTZ_STD_CB(STD_cancel_cb);
ORTZ_STD_CB(STD_switch_cb);
ORTZ_STD_CB(STD_catalog);
ORTZ_STD_CB(STD_change_catalog_unit_cb);
ORTZ_STD_CB(STD_class_cb);
ORTZ_STD_CB(STD_partlist_act_cb);
ORTZ_STD_CB(STD_parent_cb);
ORTZ_STD_CB(STD_position_method_cb);
ORTZ_STD_CB(STD_edit_subcomp_cb);
ORTZ_STD_CB(STD_name);
ORTZ_STD_CB(STD_butt_grp_act_cb);
ORTZ_STD_CB(STD_refset_cb);
ORTZ_STD_CB(STD_data_opt0_act_cb);
ORTZ_STD_CB(STD_scale_changed);
ORTZ_STD_CB(STD_scale_draged);
ORTZ_STD_CB(STD_leftarrow);
ORTZ_STD_CB(STD_rightarrow);
ORTZ_STD_CB(STD_set_dim);
ORTZ_STD_CB(STD_dim_change);
ORTZ_STD_CB(STD_lockexp);
ORTZ_STD_CB(STD_unlockexp);
ORTZ_STD_CB(STD_geolink_act_cb);
ORTZ_STD_CB(STD_interlink_act_cb);
ORTZ_STD_CB(STD_operation);
ORTZ_STD_CB(STD_enable_exp_edit_cb);
ORTZ_STD_CB(STD_filter_changed_cb);
ORTZ_STD_CB(STD_exp_list_double_click_cb);
ORTZ_STD_CB(STD_exp_symbol_cb);
ORTZ_STD_CB(STD_bmp_dir_change);
ORTZ_STD_CB(STD_bmp_change);
#undef ORTZ_STD_CB

#ifdef __cplusplus
}

/* Deletes the direct assembly constraints of a part occurrence (those that move it and belong to
   no mating condition) through the host's journalled update, under an invisible mark of its own:
   a failing delete puts the model back as it was. 0 (also when there is none), or the host's code. */
int DeleteStandardPartAssemblyConstraints(tag_t occurrence);
#endif

#pragma GCC visibility pop

#endif
