/* Option cascade and scale items of the standard-part dialog: narrowing the data sheet's records
   level by level through the option menus, building option and scale items from the record left,
   range texts, snapping scale values to their step, refreshing ranges, visibility and
   sensitivity, and reading back the current field values.

   Range text: "min~max" or "min~default~max", each part an expression that may hold variable
   tokens ("<D>"), optionally "+step" after the last part (default step 0.01) and a trailing "*".
   A step of zero or below is refused. Snapped values are kept inside the range. */
#ifndef ORTZCOMINT_STD_CASCADE_H
#define ORTZCOMINT_STD_CASCADE_H

#include "ortzshare/sheet.h"

#pragma GCC visibility push(default)

/* Size of the working copy of a range part with its variables replaced. */
#define KQ_RANGE_TEXT_SIZE 250

#ifdef __cplusplus
extern "C" {
#endif

/* Rebuilds the cascade from `level` on, then the option and scale items of the record; when the
   level lies past the last cascade level only the main scale ranges are refreshed. 0. */
int zb_set_option(int dialog, sheet_table* sheet, int level);
/* One cascade step: 1 the next level's option was opened; 0 one record is left; -1 no record,
   no further column or too many conditions ("Data format error, too many search conditions"). */
int zb_set_option_once(int dialog, sheet_table* sheet, int level);
/* Fills option item n with the choices (null-terminated), preselecting the field's main
   parameter, and records it in the item map, the main parameter table and the main option cache. */
int zb_change_option(int dialog, int n, const char* field, char** choices);
/* Fills extra option item n, preselecting the value of the extra option cache (else entry 0),
   and records the choice in that cache. */
int zb_change_option_01(int dialog, int n, const char* field, char** choices);
/* Option items for the record's comma-list fields, scale items for its range fields. 0; -1 when
   the sheet has no fields. */
int zb_add_enum_range(int dialog, sheet_table* sheet);

/* Evaluates a range text. flag 0 takes variable values from the dialog's items, 1 from the
   dimension list. 0, or -1 (missing text, fewer than two parts, a part or the step that cannot be
   evaluated, a step of zero or below); outputs are 0 first and keep what was worked out. */
int kq_range_sperate_01(int dialog, const char* text, int flag, sheet_table* sheet, double* minimum,
                        double* default_value, double* maximum, double* step);
/* Replaces the variable tokens of text by current values into out (KQ_RANGE_TEXT_SIZE bytes).
   1 no token (copied), 0 all replaced, -1 a token without value ("Variable cannot be replaced")
   or a result that does not fit. */
int kq_replace_var_01(int dialog, int flag, const char* text, sheet_table* sheet, char* out);
/* Sets up scale item n (and its label item when a label is given); the value is kept in range. */
int kq_scale_setting(int dialog, int n, const char* label, double value, double minimum, double maximum,
                     double step);
int kq_refresh_range(int dialog, sheet_table* sheet, int first_slot);
int kq_refresh_extra_range(int dialog, sheet_table* sheet, int scale_item);
/* Snap the value of a scale item ("SCALE_n") after a drag or a typed change. -1 when the id has
   no number, the number is past the extra scales, or the slot's step is zero or below. */
int kq_scale_round_draged(int dialog, const char* item);
int kq_scale_round_changed(int dialog, const char* item);

int zb_hide_label(int dialog);
int zb_show_extra_opt_label(int dialog);
int zb_hide_extra_scale_label(int dialog);
/* Current values of the record's fields (list fields from their option items, range fields from
   their scales) as two string lists owned by the caller. -1 when a value cannot be read. */
int zb_read_value_list(int dialog, sheet_table* sheet, char*** names, char*** values);
int zb_std_grey_option_scale(int dialog, const char* field, int sensitive);
/* Reads the sheets named in the inter-part section into the inter-part lists, which the next
   variable replacement uses once. 0. */
int zb_read_interpart_sheet(sheet_table* sheet, char** names, char** values);
/* Cuts the text at its first "(". 0. */
int zb_remove_bracket(char* text);

#ifdef __cplusplus
}
#endif

#pragma GCC visibility pop

#endif
