/* The standard-part data engine: expression locks and values kept in user-defined objects,
   dialog-item operations, and expression tokens, substitution, unit factor, evaluation and
   project variables. */
#ifndef ORTZCOMINT_STD_ENGINE_H
#define ORTZCOMINT_STD_ENGINE_H

#pragma GCC visibility push(default)

#ifndef QX_TAG_T_DEFINED
#define QX_TAG_T_DEFINED
typedef unsigned int tag_t;
#endif

#ifdef __cplusplus
#include <string>
extern "C" {
#endif

/* ---- Expression locks and stored values ----
   A part stands for its prototype when an occurrence is given. */

/* The part's lock object, created when missing (the work or displayed part is switched while it
   is made). 0 for a null part, application type 3, or when the part cannot be made current. */
tag_t zb_std_ask_lock_udo(tag_t part);
/* True when the name (one leading "*" removed) is a string of the part's lock object. Asking never
   creates the lock object. False for a null part or a part shown only through "Empty". */
int zb_is_exp_locked(tag_t part, const char* name);
/* -1 for a null part or no lock object; 0 when already locked; else the host's status of adding. */
int zb_lock_exp(tag_t part, const char* name);
/* -1 for a null part, no lock object or one without strings; "*" removes every name; else the
   first string equal to the name. The host's status. */
int zb_unlock_exp(tag_t part, const char* name);
/* Removes one leading "*" in place; 0. */
int zb_remove_exp_lock_symbol(char* name);
/* Index (from 0) of the index-2 string storing the name, its value (1024 bytes) in value. -1 when
   the name is empty after trimming, value or part is null, the part is shown only through
   "Empty", it has no index-2 object or no string matches; the host's code when it cannot be read. */
int zb_std_ask_exp_from_udo(tag_t part, const char* name, char* value);
/* Strings 1 and 2 of the part's index-10 object (NULL part: the work part) as new texts (QX_free;
   NULL when missing). -1 for an "Empty" part or without the object; else 0 or the host's code. */
int ZB_STD_ask_opt_label_dim_from_udo(tag_t part, char** labels, char** values);
/* Writes labels as string 1 and values as string 2 of the part's index-10 object. */
int ZB_STD_set_opt_label_dim_to_udo(tag_t part, const char* labels, const char* values);
/* True for an occurrence using the reference set "Empty", or a part with at least one occurrence,
   all of them using "Empty". False for a null tag. */
int zb_std_is_empty_refset_part(tag_t part);

/* ---- Dialog-item operations ---- */
int KQ_UI_set_item_visible(int dialog, const char* item, int visible);
int KQ_UI_set_item_sensitive(int dialog, const char* item, int subitem, int sensitive);
/* Puts the entries (string list) into an option item and selects entry 0; then the label item
   ("OPTL_" and the item's number) gets the label when one is given. -1 for an empty list. */
int zb_change_option_items(int dialog, const char* item, const char* label, char** entries);
int zb_change_option_items1(int dialog, const char* item, const char* label, char** entries, int index);
/* The selected entry's text into text (133 bytes); empty when the item cannot be read. */
int zb_ask_option_string(int dialog, const char* item, char* text);
int zb_set_option_string(int dialog, const char* item, const char* text, int flag);
/* The scale's value as "%f" with trailing zeros removed, one digit kept (12.5, 12.0); text 133
   bytes; -1 when it cannot be read. */
int zb_ask_scale_string(int dialog, const char* item, char* text);
/* TOGGLE_10's value, -1 when it cannot be read. */
int kq_ask_bitmap_option(int dialog);
/* Shows an image in PARTICON and then STDBITMAP; -1 when the file does not exist. */
int zb_put_bitmap(int dialog, const char* image);
/* Shows an image in an item; path (257 bytes) holds the path shown afterwards. */
int zb_put_bitmap1(int dialog, const char* item, char* path);
/* Asks for a component name (part_name: 257 bytes): 0 a free name, 1 "Add Named Part", 2 "Edit
   Named Part", -1 abandoned or no project. */
int zb_ask_std_part_name(const char* file_name, char* part_name);

/* ---- Expression tokens and evaluation ---- */
/* Tokens of a text in order of appearance appended to *list; their number, -1 for an empty text. */
int zb_ask_var_in_str(const char* text, char*** list);
/* Unit factor text (new host memory text, QX_free): "25.4", "(1/25.4)" or "". 0. */
int KQ_ask_unit_factor(tag_t referenced, tag_t receiving, char** factor);
/* Node part lookup in the tree below a component; part_name 257 bytes. */
int zb_attr_part_in_tree_comp(tag_t component, const char* title, char* part_name);
int zb_attr_part_sequence(const char* title, char* part_name);
int zb_ask_tqmgr_decode_name1(const char* encoded, char* number, char* revision);
/* The formula evaluated in the work part through a temporary expression. 0 and the value, or -1. */
int kq_expression_calculate(const char* formula, double* value);
/* Creates "name=value" in the work part after the right-side check; -1 when refused. */
int SVX_MODL_create_exp(const char* assignment);
int kq_range_sperate(const char* text, double* minimum, double* maximum, double* step);
int kq_supp_pocket(const char* part_name, int flag);
/* The remembered standard-part occurrence of the dialog (the one being edited). */
tag_t kq_ask_std_occ_save(void);
void kq_set_std_occ_save(tag_t occurrence);

#ifdef __cplusplus
}

int zb_unlock_exp(tag_t part, const std::string& name);
int zb_remove_exp_lock_symbol(std::string& name);

int zb_replace_exp_name(const std::string& text, bool simple_names, std::string& result);
int zb_replace_exp_name(const std::string& text, std::string& result);
int zb_replace_exp_name1(const std::string& text, std::string& result);
std::string zb_replace_exp_val(const std::string& text, char** names, char** values);
std::string zb_std_replace_var_values(tag_t part, const std::string& text, char** names, char** values);
int zb_split_exp(const std::string& text, std::string& name, std::string& value);
int zb_std_get_var_value(const std::string& text, std::string& value);

#endif

#pragma GCC visibility pop

#endif
