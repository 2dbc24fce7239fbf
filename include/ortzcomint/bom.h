/* Bill of materials: the command entry that starts the host's bill-of-materials command class,
   its pre-check and exit callbacks, and the parts-list services the class calls back (columns
   and cells in the exchange record, hiding and showing members, the hidden-member filter,
   highlighting, the occurrence-name filter and the component list dialog). */
#ifndef ORTZCOMINT_BOM_H
#define ORTZCOMINT_BOM_H

#include "qx/core_types.h"
#include "qx/styler.h"

#pragma GCC visibility push(default)

#ifdef __cplusplus
extern "C" {
#endif

/* Room for key columns in dataTrans. */
#define ZB_BOM_MAX_KEY_COLUMNS 26

/* Exchange record of parts-list columns, key columns, rows and cells. The caller owns it and frees
   what it holds (zb_bom_free_data_trans does so). Memory: titles and key attributes are string
   lists (zb_free_str_list); attribute names, cells and row part names are host strings in host
   arrays (QX_free); key columns and row part counts are host arrays. */
typedef struct dataTrans_s {
    int col_count;        /* number of fields of the parts list */
    char** titles;        /* string list: one title per column, " " for an empty one */
    char** attr_names;    /* col_count strings: the attribute of each column ("" for kind 2) */
    int row_count;        /* number of members of the parts list */
    char*** cells;        /* [column][row] cell texts */
    tag_t plist;          /* set by the caller before the rows are read */
    int key_count;        /* number of key columns */
    char** key_attrs;     /* string list: attribute of each key column, in column order */
    int* key_cols;        /* room for ZB_BOM_MAX_KEY_COLUMNS 0-based column indices */
    char*** row_parts;    /* per row: the part file names that make up the row */
    int* row_part_counts; /* per row: how many names row_parts holds */
} dataTrans;

/* ---- command ---- */
void KQ_BOM_entry(void);
/* 1 to run the command class, 0 to stop (the session is then closed here). */
int kq_bom_precheck_cb(void);
/* Closes the session the pre-check left open; answers 1. */
int kq_command_exit_cb(void);
/* Electrode application: checks and updates the electrode attributes of the session's parts. */
void kq_bom_update_electrode_attributes(void);

/* ---- component list dialog ("kq_bom_component_list.dlg") ----
   mode 1 pick, 0 view. `picked` (133 bytes) gets the name of the picked row; it is "" when the
   dialog was not ended with OK (Cancel, close box). Answers the status of the dialog creation. */
int kq_bom_component_list(int mode, int count, char** part_names, int* response, char* picked);
int BOM_LST_const_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int BOM_LST_ok_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int BOM_LST_list_active_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);

/* ---- parts-list services ---- */
/* Columns: 0; 1 no parts list or its field count unavailable; else the failing field request's
   status (the columns read before it are kept). */
int zb_get_plist_field_info(tag_t plist, dataTrans* data);
/* Rows and cells of data->plist: 0, -1 when the list has no table note, else a host status. */
int zb_get_tabnot_cell_text(tag_t plist, dataTrans* data);
/* Hide: 0, -1 no loaded part of that name, else the status of the attribute write. A sub-assembly
   node asks how to hide it; dismissing the question changes nothing (answers 1). */
int zb_bom_attribute_assign(const char* part_name);
/* Show: 0, -1 no loaded part of that name. */
int zb_bom_attribute_delete(const char* part_name);
/* Appends the hidden parts whose keys qualify to *hidden (string list); marks non-qualifying
   parts of the parts list with "PLIST_IGNORE_MEMBER" = "0" (a user's "1" is never lowered). */
#ifdef ORTZ_LEGACY_BUILD
/* The older build: the hidden parts go to the record editor's hidden-part list (names without
   folder and extension); -1 when the session holds no part. */
int zb_bom_filter_unqualified_component(dataTrans* data);
#else
int zb_bom_filter_unqualified_component(dataTrans* data, char*** hidden);
#endif
int zb_bom_ask_parent_ignore(tag_t occurrence);
int zb_complist_set_part_highlight(const char* part_name);
int zb_bom_filter_instance(const char* component_name, tag_t occurrence);

/* Frees what a dataTrans holds and clears it. */
void zb_bom_free_data_trans(dataTrans* data);

#ifdef __cplusplus
}
#endif

#pragma GCC visibility pop

#endif
