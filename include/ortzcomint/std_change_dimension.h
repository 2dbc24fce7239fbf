/* The sheet-driven update of a standard part: its expressions and attributes brought in line
   with the dimensions chosen, by the data sheet's update steps in one fixed order. */
#ifndef ORTZCOMINT_STD_CHANGE_DIMENSION_H
#define ORTZCOMINT_STD_CHANGE_DIMENSION_H

#include "ortzshare/sheet.h"

#pragma GCC visibility push(default)

#ifndef QX_TAG_T_DEFINED
#define QX_TAG_T_DEFINED
typedef unsigned int tag_t;
#endif

#ifdef __cplusplus
#include <string>
#include <vector>
extern "C" {
#endif

/* Updates the loaded part `part_name` (without ".prt") from its data sheet and the chosen
   dimensions (parallel string lists). In order: point-pattern layers, false-body attributes (die
   application), the child rule with KQ_UPDATE NO, the pairs as one batch under the undo mark
   "Update expressions" (deleted again whatever the batch returned), formula rows, rounding under a
   second mark "Update expressions", inter-table values (they may replace entries of `values`),
   rule attributes, the child rule with YES, the inter-part update, die formula rows, attributes
   and the catalog attribute.
   A part of other units than the work part is edited as the displayed part and, on success, the
   dialog's choices are saved on it; the displayed part of the start comes back (with none
   displayed at the start the part stays displayed). Otherwise the part is edited as the work part
   and the work part of the start comes back. On a failure both come back.
   0 on success and when the sheet or a list is missing; -1 when the part is not loaded, when the
   formula rows fail, when the rounding fails ("Failed to update round expressions\n"; undone to
   the second mark while KQ_StandardAutoUndo is 1, else the mark stays) or when the part is
   already being updated further up (related parts that lead back to it); -2 when the part cannot
   be made the work part. */
int zb_std_change_dimension(int dialog, const char* part_name, sheet_table* sheet, char** names,
                            char** values);

/* For a list whose first name is "PATTERN": point Vn of the work part goes to layer 1 when the pair
   "POINTPATTERN_<n>_ON_OFF" has the value "ON", to layer 60 for any other value; points without a
   pair stay. 0; -1 for an empty list or another first name. */
int zb_update_point_pattern_layer(char** names, char** values);

/* Only for a sheet with an extra-sheet section: writes the catalog attribute "CATALOG" of the work
   part, joined with "-" from the attribute section's CATALOG value (catalog text slot 0, left out
   when "Empty" or "\"\"") and the catalog texts 1 to 14 (empty ones and "None" left out), "Empty"
   when nothing is left, its variable tokens replaced from the dialog's dimension list and cut to
   132 characters. 0 when nothing is written, else the replacement's status (0 or 1); -1 when a
   variable cannot be replaced (nothing written). */
int zb_std_put_cat_attr(int dialog, sheet_table* sheet);

#ifdef __cplusplus
}

/* The same with the lists as vectors; `values` takes the inter-table step's replacements. */
int zb_std_change_dimension(int dialog, const std::string& part_name, sheet_table* sheet,
                            const std::vector<std::string>& names, std::vector<std::string>& values);
int zb_update_point_pattern_layer(const std::vector<std::string>& names,
                                  const std::vector<std::string>& values);

#endif

#pragma GCC visibility pop

#endif
