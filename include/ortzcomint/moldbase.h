/* The mold-base command of the mold application: the dialog "zb_moldbase_ui.dlg", the choice of
   catalog, type and size (with the automatic fit to the layout), the option items and their
   cascade, the update of the mold base's expressions, adding, replacing or changing the mold base,
   the concept mold base, the re-link of standard parts whose formulas read the mold base, and the
   editing of the mold base's own components.

   Mold-base library ("/moldbase" of the application data tree)
   - "moldbase_reg.xs4", sheets "METRIC" and "ENGLISH": one record per catalog, the first field the
     catalog name, the second the sheet of the same workbook that holds the catalog's types.
   - A type sheet: one record per type. TYPE (the name), CAT_DAT (the type's data sheet), MODEL (the
     mold base's model part), BITMAP, BITMAP_1, MAP_FILE (sheet of the concept mold base), ACTION
     ("REFER", "RVM_CLONE", "RVM_REFER", else copy). Every further field becomes an expression of
     the mold base ("name=value"), and a field named like an attribute title of a part of the
     assembly switches that part's occurrences to "Empty" (value 0) or the whole part.
   - A type's data sheet: one record per size, the first field "index" (the size name), "mold_w"
     and "mold_l" for the fit to the layout; comma-list fields become option items. INDEX_MODE 0
     makes the records the sizes themselves; without it (index mode) each size has a detail table:
     the workbook's sheet named like the size, or the rows of its sheet "index" whose first cell is
     the size. STANDARD_LIST names the standard-part catalog of the mold base's components.

   Attributes on the mold-base part: ZB_MOLDBASE (the model), ZB_MOLDBASE_DIM ("catalog#type#size#"),
   ZB_STD_OPT_LAB and ZB_STD_OPT_DIM (the option labels and values, "*"-joined; longer than 132
   characters: the part's option user object instead). A concept mold base also carries
   CONCEPT_MOLDBASE "1" and the origin attributes of its template.

   Status: 0 success, -1 failure unless a function says otherwise. Lists are string lists
   (ortzshare/strlist.h) that the caller frees with zb_free_str_list. */
#ifndef ORTZCOMINT_MOLDBASE_H
#define ORTZCOMINT_MOLDBASE_H

#include "ortzcomint/std_client_data.h"
#include "ortzshare/sheet.h"
#include "qx/styler.h"

#pragma GCC visibility push(default)

#ifdef __cplusplus
extern "C" {
#endif

/* Width of the option label slots and of the saved labels and values. */
#define ZB_MB_LABEL_SIZE 80
#define ZB_MB_SLOT_COUNT 10
/* Longest expression text after the mold-base token is replaced, with the unit factor. */
#define KQ_MB_EXP_TEXT_SIZE 1024

/* ---- command and dialog ---- */

/* Command entry: the mold-base dialog on the catalogs of the project's unit. */
void KQ_MOLDBASE_entry(void);

/* Catalogs of the mold-base register of the project's unit and of the unit folder's catalog index
   file, appended to the record's lists. 0; -1 for a project unit other than mm or inch. */
int kq_moldbase_read_catalogs(kq_std_client_data* record);
/* Writes the layout size into TEXTWIN. 0 (also when there is no layout or an expression is
   missing); -1 when the mold base or layout cannot be made the work part; a host code. */
int kq_moldbase_show_layout_size(int dialog);
/* Turns the mold base about Z of its occurrence by angle degrees. The host's result; -1 without a
   mold base or a project top part. */
int kq_moldbase_rotate(double angle);

/* ---- catalog, type and size (dialog module state) ---- */

typedef struct kq_moldbase_layout_size_s {
    double width;
    double length;
    double up;
    double down;
} kq_moldbase_layout_size_t;

int kq_moldbase_choose_catalog(int dialog, int index);
int kq_moldbase_choose_type(int dialog, int index);
int kq_moldbase_choose_size(int dialog, int index);
/* spec receives the catalog's register specification (257 bytes; may be NULL). */
int kq_moldbase_set_catalog(int dialog, int index, char* spec);
/* 1 when the type's data sheet is the same text as before, 0 when it changed, -1 on failure. */
int kq_moldbase_set_type(int dialog, int index);
int kq_moldbase_set_size(int dialog, int index);
int kq_moldbase_read_detail_sheet(const char* size_name);
/* The rows of an index sheet that belong to a size as a new table: the field names without the
   first, then every row whose first cell is the size (or missing), without that cell. The table
   is released with kq_moldbase_free_sub_table. 0; -1 when no row matched (out untouched). */
int kq_moldbase_index_sub_table(const sheet_table* index_sheet, const char* size_name, sheet_table* out);
int kq_moldbase_fill_options(int dialog, sheet_table* table);
int kq_moldbase_refresh_dim_list(int dialog);
/* field "CATALOG", "TYPE" or "PARTLIST"; text receives the saved text (40 bytes). The saved
   text's index in the list, -1 when absent or nothing is saved. */
int kq_moldbase_ask_saved_choice(const char* field, char* text, char** list);
int kq_moldbase_save_choices(int dialog);
int kq_moldbase_ask_layout_size(kq_moldbase_layout_size_t* size);

/* ---- options, cascade and dimension update ---- */

int zb_mb_init_opt_lab(void);
int zb_mb_ask_label_id(int table, const char* name);
/* text: ZB_MB_LABEL_SIZE bytes. */
int zb_mb_ask_label(int table, int slot, char* text);
int zb_mb_put_label_list(int table, int slot, const char* text);
int zb_set_moldbase_option_cache(void);
int zb_mb_save_option_cache(int dialog);
int zb_mb_ask_option_cache(int slot, const char* field, char** list);
int zb_mb_change_option(int dialog, int slot, const char* field, char** list);
int zb_mb_hide_label(int dialog);
int zb_mb_add_enum_range(int dialog, sheet_table* table);
int zb_mb_set_option_once(int dialog, sheet_table* table, int level);
int zb_mb_set_option(int dialog, sheet_table* table, int level);
int zb_mb_read_value_list(int dialog, sheet_table* table, char*** names, char*** values);
/* -2 when the part cannot be made the work part. "supp_pock" is 0 while the expressions change and
   1 again on every way out. */
int zb_mb_std_change_dimension(int dialog, const char* part_name, sheet_table* table, char** names,
                               char** values);

/* ---- adding, replacing or changing the mold base ---- */

/* 0; -1 when the old mold base cannot be removed or the new one cannot be installed;
   KQ_MB_MODEL_MISSING when the type's model file, or for a new or replacing mold base one of the
   part files its assembly references, is not in the library (reported, nothing changed:
   the dialog stays open). */
#define KQ_MB_MODEL_MISSING (-2)
int kq_moldbase_add_or_replace(int dialog);
int kq_moldbase_install(int dialog, const char* model_spec);
int kq_moldbase_change_type(int dialog);
int kq_moldbase_set_node_refset(const char* title, const char* refset_name);
/* At most count_max records; arrays of that size. */
int kq_moldbase_collect_trimmed_ejectors(int count_max, double* catalog_length, double* trim_height,
                                         double* level, tag_t* ejector, tag_t* feature, int* count);
int kq_moldbase_blank_layout(int hide);
int zb_add_moldbase_part_debug(int dialog, const char* model, char** names, char** values);

/* ---- standard parts linked to the mold base, the concept mold base, removal ---- */

int KQ_STD_UpdateExpressionsLinkedToMoldBase(int count, tag_t* parts);
int kq_read_std_catalogs_both_units(kq_std_client_data* metric, kq_std_client_data* english);
int kq_read_std_catalogs_of_unit(const char* register_spec, const char* unit_folder,
                                 kq_std_client_data* record);
/* Replaces every token in text, in place, left to right; text holds KQ_MB_EXP_TEXT_SIZE bytes and
   the result is cut to fit. Answers text. */
char* kq_replace_moldbase_token(char* text, const char* token, const char* replacement);
/* 0, or the failure; KQ_MB_SIZE_REFUSED when the host refused the concept part's sizes (told by
   name, the dialog stays open). */
#define KQ_MB_SIZE_REFUSED (-3)
int kq_moldbase_add_concept(int dialog);
int kq_moldbase_read_type_record(const char* sheet_spec, const char* type, char*** names, char*** values);
void kq_moldbase_update_changed_expressions(tag_t part, char** names, char** values);
int kq_moldbase_remove(const char* part_name);

/* ---- the mold base's components ---- */

int kq_mb_std(sheet_table* table);
int kq_mb_std_prepare(kq_std_client_data* record, sheet_table* table);
int kq_mb_std_filter(tag_t object);

/* ---- the callbacks of "zb_moldbase_ui.dlg" ---- */

int MOLDBASEUI_constr_cb(int dialog, void* client_data, QX_STYLER_item_value_type_p_t value);
int MOLDBASEUI_dest_cb(int dialog, void* client_data, QX_STYLER_item_value_type_p_t value);
int MOLDBASEUI_ok_cb(int dialog, void* client_data, QX_STYLER_item_value_type_p_t value);
int MOLDBASEUI_apply_cb(int dialog, void* client_data, QX_STYLER_item_value_type_p_t value);
int MOLDBASEUI_cancel_cb(int dialog, void* client_data, QX_STYLER_item_value_type_p_t value);
int MOLDBASEUI_catalog_cb(int dialog, void* client_data, QX_STYLER_item_value_type_p_t value);
int MOLDBASEUI_type_cb(int dialog, void* client_data, QX_STYLER_item_value_type_p_t value);
int MOLDBASEUI_partlist_act_cb(int dialog, void* client_data, QX_STYLER_item_value_type_p_t value);
int MOLDBASEUI_butt_grp_act_cb(int dialog, void* client_data, QX_STYLER_item_value_type_p_t value);
int MOLDBASEUI_set_dim(int dialog, void* client_data, QX_STYLER_item_value_type_p_t value);
int MOLDBASEUI_dim_change(int dialog, void* client_data, QX_STYLER_item_value_type_p_t value);
int MOLDBASEUI_data_opt0_act_cb(int dialog, void* client_data, QX_STYLER_item_value_type_p_t value);

#ifdef __cplusplus
}
#endif

#pragma GCC visibility pop

#endif
