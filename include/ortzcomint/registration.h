/* Registration of modelled parts into the standard-part library.

   The wizard (dialog "kq_register_wizard.dlg") has three pages: page 1 names the entry (catalog,
   classification, part) and its four files (register workbook, data sheet, model part, bitmap)
   as logical library paths (see library_paths.h); page 2 chooses the part's expressions that
   become the entry's parameters; page 3 holds the data sheet's parent, position, attributes,
   expressions and inter-part rows. Finish creates the one level of the entry that is new.

   Library on disk, below the unit folder U ("<standard>\metric" or "<standard>\english"):
     U\<catalog>\<catalog list file>      "!\n! Standard part register file\n!\n\n" and one line
                                          "<name>     <register spec>::<name>"
     U\<catalog>\<catalog>.xls            register: sheet <catalog>, rows of five cells
                                          "------ <class> ------" | part, data folder, data file,
                                          model folder, model file
     U\<catalog>\data\*.xls               data sheets (sheet "Main_Sheet")
     U\<catalog>\model\*.prt, \bitmap\*.bmp

   The wizard never writes library cells itself: it leaves an instruction block in the table
   "Temporary_Format" of the workbook (sibling table writer) and starts the spreadsheet program on
   it, which carries the block out. Each block is mirrored into "<workbook>_of_reg.txt" while it
   is written.

   Names typed for a catalog, classification or part are refused (with a message) when they hold
   '/', '\', ':', '=', "..", a blank (catalogs), or begin with '-' or '!': they become folder
   names, header cells and catalog list lines.

   Status codes: 0 success; -1 failure; -100 a register workbook that is missing or held open by
   another program; the creations answer 1 for a name already used. */
#ifndef ORTZCOMINT_REGISTRATION_H
#define ORTZCOMINT_REGISTRATION_H

#include "ortzcomint/std_client_data.h"
#include "qx/styler.h"

#pragma GCC visibility push(default)

#ifdef __cplusplus
extern "C" {
#endif

#define REG_ERR_REGISTER_BUSY (-100)

/* Entry of the standard-part dialog's OPERATION "register": runs the wizard on the dialog's client
   data. -1 after "Failed to open register file." when the client data has no catalog name list;
   otherwise 0 when the wizard ran (a dialog that cannot be made is reported on the status line). */
int kq_standard_reg(kq_std_client_data* client);

/* Dialog callbacks of the wizard. */
int STD_REG_const_cb(int dialog, void* client, QX_STYLER_item_value_type_p_t value);
int STD_REG_dest_cb(int dialog, void* client, QX_STYLER_item_value_type_p_t value);
int STD_REG_back_cb(int dialog, void* client, QX_STYLER_item_value_type_p_t value);
int STD_REG_ok_cb(int dialog, void* client, QX_STYLER_item_value_type_p_t value);
int STD_REG_blo_nav_cb(int dialog, void* client, QX_STYLER_item_value_type_p_t value);
int STD_REG_catalog_option_cb(int dialog, void* client, QX_STYLER_item_value_type_p_t value);
int STD_REG_class_option_cb(int dialog, void* client, QX_STYLER_item_value_type_p_t value);
int STD_REG_part_option_cb(int dialog, void* client, QX_STYLER_item_value_type_p_t value);
int STD_REG_string_activate_cb(int dialog, void* client, QX_STYLER_item_value_type_p_t value);
int STD_REG_delete_option_cb(int dialog, void* client, QX_STYLER_item_value_type_p_t value);
int STD_REG_change_path(int dialog, void* client, QX_STYLER_item_value_type_p_t value);
int STD_REG_select_path(int dialog, void* client, QX_STYLER_item_value_type_p_t value);
int STD_REG_open_xls(int dialog, void* client, QX_STYLER_item_value_type_p_t value);
int STD_REG_modify_clone(int dialog, void* client, QX_STYLER_item_value_type_p_t value);
int STD_REG_bit_view_cb(int dialog, void* client, QX_STYLER_item_value_type_p_t value);
int STD_REG_refset_cb(int dialog, void* client, QX_STYLER_item_value_type_p_t value);
int STD_REG_click_expression_list(int dialog, void* client, QX_STYLER_item_value_type_p_t value);
int STD_REG_add_expression(int dialog, void* client, QX_STYLER_item_value_type_p_t value);
int STD_REG_expression_tool_cb(int dialog, void* client, QX_STYLER_item_value_type_p_t value);
int STD_REG_select_expression(int dialog, void* client, QX_STYLER_item_value_type_p_t value);
int STD_REG_remove_expression(int dialog, void* client, QX_STYLER_item_value_type_p_t value);
int STD_REG_modify_expression(int dialog, void* client, QX_STYLER_item_value_type_p_t value);
int STD_REG_delete_expression(int dialog, void* client, QX_STYLER_item_value_type_p_t value);
int STD_REG_toggle_rename_expression_cb(int dialog, void* client, QX_STYLER_item_value_type_p_t value);
int STD_REG_change_sect_value_cb(int dialog, void* client, QX_STYLER_item_value_type_p_t value);
int STD_REG_click_sect_list_cb(int dialog, void* client, QX_STYLER_item_value_type_p_t value);
int STD_REG_modify_sect_cb(int dialog, void* client, QX_STYLER_item_value_type_p_t value);
int STD_REG_delete_property_cb(int dialog, void* client, QX_STYLER_item_value_type_p_t value);
int STD_REG_toggle_rename_property_cb(int dialog, void* client, QX_STYLER_item_value_type_p_t value);
int STD_REG_attribute_name_cb(int dialog, void* client, QX_STYLER_item_value_type_p_t value);
int STD_REG_attribute_value_cb(int dialog, void* client, QX_STYLER_item_value_type_p_t value);

/* Parameter page list operations.
   zb_move_items: deletes the entries at `indices` from `from_item` and appends `texts` to
   `to_item`; -1 when a dialog call fails.
   zb_ask_parts_of_exp: splits "name=formula" in place at its first '=' (the formula keeps any
   further '='); name and value hold LIBRARY_PATH_BUFSIZE and 1025 bytes; -1 without '='.
   zb_check_similiar_exp: 1 and the index of the entry whose name (up to the first blank or '=')
   equals `name`; 0 and -1 when none; -1 when the list cannot be read.
   zb_add_new_exp_to_list: adds or replaces "name=value" in `list_item` (create 1: looks in
   `other_list_item` too and creates or edits the work part's expression); 0 done, 1 refused. */
int zb_move_items(int dialog, const char* from_item, const char* to_item, int count, char** texts,
                  int* indices);
int zb_ask_parts_of_exp(char* entry, char* name, char* value);
int zb_check_similiar_exp(int dialog, const char* list_item, const char* name, int* index);
int zb_add_new_exp_to_list(int dialog, const char* name_item, const char* value_item, const char* list_item,
                           const char* other_list_item, int create);
/* Adds or replaces an inter-part entry "title sheet cond1 cond2 ..." from a title and a value
   "sheet;cond1, cond2". 0. */
int zb_add_interpart_exp_to_list(int dialog, const char* name_item, const char* value_item,
                                 const char* list_item);

/* Bodies, reference sets and expression lists.
   zb_select_bodies: the host's class selection of solid bodies; 0, -1 when not confirmed.
   zb_set_reference_set: adds the bodies to the reference set of that name of the part owning
   them (created when missing); occurrences in `bodies` are replaced by their prototypes.
   zb_ask_expressions_of_part: the part's expressions as "name=formula" texts (a string list the
   caller frees). zb_sort_expressions: texts sorted by name, byte order. */
int zb_select_bodies(int scope, int* count, tag_t** bodies);
int zb_set_reference_set(tag_t* bodies, int count, const char* name);
int zb_extract_bodies(const char* name);
int zb_create_ref_set(const char* name);
int zb_ask_expressions_of_part(tag_t part, int* count, char*** list);
int zb_sort_expressions(int count, char** texts, char*** list);

/* Register and data-sheet instruction blocks (absolute workbook paths, ".xls", optional
   "::sheet"). rows: the data rows, five cells each (mode 0: header row then part row; mode 1:
   the part row). The wizard's current catalog, class and part names name the rows. */
int zb_reg_write_register_rows(const char* register_path, char*** rows, int mode);
int zb_reg_write_register_delete(const char* register_path, int level);
int zb_reg_write_data_sheet(const char* data_path);

#ifdef __cplusplus
}
#endif

#pragma GCC visibility pop

#endif
