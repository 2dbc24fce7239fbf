/* Option and scale caches of the standard-part dialog: which data-sheet field each option menu
   (OPT_0..OPT_14) and scale (SCALE_0..SCALE_9) shows, the values chosen, the scales' ranges, the
   main parameter table and the catalog texts. Fixed module tables that live as long as the
   library is loaded.

   Text slots hold 80 bytes (79 characters and the terminator; catalog texts 150). Longer texts
   are cut. Names compare byte for byte. Slot numbers start at 0; a call given a slot outside its
   table writes nothing and returns -1. Output texts are copied into caller buffers of the slot
   size (80 bytes, catalog texts 150). */
#ifndef ORTZCOMINT_STD_OPTION_CACHE_H
#define ORTZCOMINT_STD_OPTION_CACHE_H

#pragma GCC visibility push(default)

#define ZB_CACHE_TEXT_SIZE 80
#define ZB_CATALOG_TEXT_SIZE 150
#define ZB_MAIN_PARA_MAX 50
#define ZB_OPTION_MAX 15
#define ZB_SCALE_MAX 10
#define ZB_CATALOG_TEXT_MAX 15

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Main parameter table: field name -> last chosen value (scales as "%f") ---- */
int zb_init_main_para(void);
/* Replaces the value of an existing name, else fills the first free slot. A 51st name shows
   "Too many parameters\n" and returns -1 (table unchanged). */
int zb_put_main_para(const char* name, const char* value);
/* *index = 0 first; 0 and the position of the first choice equal to the name's value, else -1. */
int zb_get_main_para_opt(const char* name, char** choices, int* index);
/* *value = 0 first; 0 and the value read as a number when the name is listed, else -1. */
int zb_get_main_para_scale(const char* name, double* value);
int kq_put_main_para_value(int slot, const char* value);
int kq_get_main_para_name(int slot, char* name);

/* ---- Item maps: the field each option item (flag 0) or scale item (flag 1) shows ---- */
int zb_init_opt_lab(void);
/* The item number showing the field, -1 when none. */
int zb_ask_label_id(int flag, const char* name);
/* Stores the name at the slot (negative: the first free one) and clears every later slot.
   Returns the slot; the table size (15 or 10) when none was free, then nothing is stored. */
int zb_put_label_list(int flag, int slot, const char* name);

/* ---- Main option cache ---- */
/* Stores label and value at the slot (negative: first free), count = slot + 1, later slots
   cleared; returns the slot. Slot 15 or more, or none free: nothing stored, count 15. */
int zb_put_main_opt_label_list(int slot, const char* name, const char* value);
int kq_put_OPT_main_lab(int slot, const char* text);
int kq_get_OPT_main_lab(int slot, char* text);
int kq_ask_OPT_main_count(void);

/* ---- Main scale cache ---- */
/* As the main option cache, with the range text and value, step, minimum, maximum. */
int zb_put_main_scale_label_list(int slot, const char* name, const char* range, double value, double step,
                                 double minimum, double maximum);
int kq_set_SCALE_main_count(int count);
int kq_ask_SCALE_main_count(void);
int kq_get_SCALE_main_lab(int slot, char* text);
int kq_get_SCALE_main_val(int slot, double* value);

/* ---- Extra option cache (options added by the extra sheets) ---- */
/* Replaces the value of a cached name, else appends at the count. -1 when the cache is full. */
int zb_put_option_cache(const char* name, const char* value);
/* *slot = the name's slot or -1 (result -1); result: position of the first choice equal to the
   cached value, -1 when none is. */
int zb_get_option_cache(const char* name, char** choices, int* slot);
int kq_put_OPT_extra_lab(int slot, const char* text);
int kq_get_OPT_extra_lab(int slot, char* text);
int kq_put_OPT_extra_val(int slot, const char* text);
int kq_get_OPT_extra_val(int slot, char* text);
int kq_set_OPT_extra_count(int count);
int kq_ask_OPT_extra_count(void);

/* ---- Extra scale cache ---- */
/* Replaces numbers and range text of a cached name, else appends; -1 when the cache is full. */
int zb_put_scale_cache(const char* name, double value, double step, double minimum, double maximum,
                       const char* range);
/* *value = 0 first; the name's slot and its value, else -1. */
int zb_get_scale_cache(const char* name, double* value);
int kq_set_SCALE_extra_count(int count);
int kq_ask_SCALE_extra_count(void);

/* ---- Catalog texts: slot 0 the data sheet's CATALOG value, 1..14 the extra sheets' ---- */
int kq_put_CAT_val(int slot, const char* text);
int kq_get_CAT_val(int slot, char* text);

/* ---- Clearing; each returns 0 ---- */
int zb_init_main_cache(void);        /* main option and scale caches and counts */
int zb_init_extra_cache(void);       /* extra option and scale caches and counts */
int zb_init_main_scale_cache(void);  /* main scale cache and count */
int zb_init_extra_scale_cache(void); /* extra scale cache and count */

#ifdef __cplusplus
}
#endif

#pragma GCC visibility pop

#endif
