/* The standard-part dialog's data layer: the current data sheet, the catalog, classification and
   part-list menus, the chosen part's register row and data sheet, its image, the name entry, the
   comment label, the remembered cooling-hole parent, the standard-part parent and root
   occurrences, and the part-name / part-number caches of managed mode.

   Register sheet of a catalog: one record per line of the catalog's part list. A line that is a
   name between dashes ("----Pins----") is a classification header; the other lines are parts of
   the header above them. Columns of a part line: part-list entry, data folder, data file, model
   folder, model file and, with six or more columns, the installation keyword ("RVM_CLONE" 3,
   "RVM_REFER" 4, "REFER" 2, "PART_FAMILY" 5, case-insensitive; anything else 1). */
#ifndef ORTZCOMINT_STD_DATA_LAYER_H
#define ORTZCOMINT_STD_DATA_LAYER_H

#include "ortzcomint/std_client_data.h"
#include "ortzshare/sheet.h"

#pragma GCC visibility push(default)

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Current data sheet ---- */
/* Copies the current data sheet's record (rows stay the module's) into table. 0. */
int kq_ask_sheet_data(sheet_table* table);
/* The table becomes the current data sheet: its rows are taken over (the caller must not release
   them any more), its path copied. 0; -1 for a null table. */
int kq_set_sheet_data(sheet_table* table);
/* Releases the current data sheet: no rows, counts 0, current record -1, empty path. 0. */
int kq_free_std_sheet_data(void);

/* ---- Catalog, classification and part list ---- */
/* CAT gets the catalog names, the remembered catalog (else the first) selected and made the
   client's current catalog; without catalogs the single entry "None". 0. */
int zb_put_catalog(int dialog, kq_std_client_data* client);
/* *out = a new copy (host memory, QX_free) of entry n. 0, or -1 for a null list or no entry n. */
int zb_index_str_list(char** list, int n, char** out);
/* CLASS gets "All Standards" and every classification header of the register. 0; -1 without a
   record. */
int zb_put_class_list(int dialog, sheet_table* register_sheet);
/* PARTLIST gets the part lines of the selected classification. 0; -1 without a record. */
int zb_class_set_list(int dialog, sheet_table* register_sheet, int dump_part_mode);
/* Finds the register row of the selected PARTLIST entry, fills the client's paths and
   installation type and reads the data sheet into the current data sheet. 0; the dialog's status
   when PARTLIST cannot be read; -1 otherwise. */
int zb_ask_current_std_part(int dialog, sheet_table* register_sheet, kq_std_client_data* client);
/* Shows the first image value of the record values in PARTICON. 0; -1 when both lists are null. */
int zb_put_image(int dialog, kq_std_client_data* client, char** names, char** values);

/* ---- Name, highlight, comment ---- */
/* STD_NAME into name (257 bytes). 0 while STD_OPT is hidden; the chosen STD_OPT entry plus 1 when
   it is shown (1 another instance, 2 edit the loaded part); -1 when STD_NAME cannot be read. */
int zb_std_askname(int dialog, char* name);
/* Unhighlights the remembered standard-part occurrence; the mold application also forgets it. 0. */
int zb_remove_std_highlight(void);
/* COMMENT's label: the data sheet's comment and the catalog text of the current record. The
   status of the label change. */
int zb_set_comment_and_catalog(int dialog);

/* ---- Cooling-hole parent ---- */
/* Mode 0: object becomes the remembered parent when it carries "ZB_COOLING_HOLE" (the attribute
   lookup's status). Mode 1: name (257 bytes) = the remembered part's name; -1 when nothing is
   remembered or it no longer exists. */
int kq_cooling_hole_parent(int mode, tag_t object, char* name);

/* ---- Standard-part occurrences ---- */
tag_t zb_ask_std_parent_occ(tag_t occurrence);
tag_t zb_ask_std_parent_occ1(tag_t occurrence);
/* *list (a host tag list, qx/taglist.h; created when NULL) gets each parent passed. */
tag_t zb_ask_std_root_parent_occ(tag_t occurrence, void** list);

/* ---- Part names and numbers (managed mode; otherwise the input is answered) ---- */
/* name: 257 bytes. */
int KQ_STD_ask_part_name_from_part_number(const char* number, char* name);
int KQ_STD_ask_part_number_from_part_name_index(const char* name, int index, char* number);
int KQ_STD_free_part_number_name_list(void);
int KQ_STD_ask_part_name_from_part_number2(const char* number, char* name);
int KQ_STD_ask_part_number_from_part_name_index2(const char* name, int index, char* number);
int KQ_STD_free_part_number_name_list2(void);

/* ---- Dialog state kept for the other operations ---- */
/* Relative path of the current part's data sheet (text; "" clears). */
void kq_set_data_file_rel_path(const char* path);
void kq_ask_data_file_rel_path(char* path); /* 257 bytes */
void zb_std_free_cached_parent_list(void);

#ifdef __cplusplus
}

/* The two forms of the number lookup (the second with an occurrence) keep C++ linkage. number:
   257 bytes. */
int KQ_STD_ask_part_number_from_part_name(const char* name, char* number);
/* *out: a new text (host memory) or NULL for none. 0. */
int KQ_STD_ask_part_number_from_part_name(const char* name, tag_t occurrence, char** out);
int KQ_STD_ask_part_number_from_part_name2(const char* name, char* number);
int KQ_STD_ask_part_number_from_part_name2(const char* name, tag_t occurrence, char** out);

#endif

#pragma GCC visibility pop

#endif
