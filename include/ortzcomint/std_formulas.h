/* Formula rows (the data sheet's expression section) and inter-table values (a record of a second
   spreadsheet chosen by conditions on the part's current values). */
#ifndef ORTZCOMINT_STD_FORMULAS_H
#define ORTZCOMINT_STD_FORMULAS_H

#include "ortzshare/sheet.h"

#pragma GCC visibility push(default)

#ifdef __cplusplus
#include <string>
#include <vector>

/* Applies the expression section's rows, their node and name tokens resolved against the lists,
   as one batch under the undo mark "Update expressions". 0; -1 when the batch failed: the message
   "Failed to update %s expressions" (part name) is shown and, when the customer default
   KQ_StandardAutoUndo is 1 (or not set), the part is taken back to the mark.
   zb_expression_update1 writes the node tokens of names with their default names and sets the
   batch with the die application's update that follows "part::name" names. */
int zb_expression_update(const std::string& part_name, const sheet_table* sheet,
                         const std::vector<std::string>& names, const std::vector<std::string>& values);
int zb_expression_update1(const std::string& part_name, const sheet_table* sheet,
                          const std::vector<std::string>& names, const std::vector<std::string>& values);
int zb_expression_update(const char* part_name, const sheet_table* sheet, char** names, char** values);
int zb_expression_update1(const char* part_name, const sheet_table* sheet, char** names, char** values);

/* For each row of the inter-table section: the target "EXP=COLUMN", the second sheet ("./..."
   next to the data sheet, else a data file of the application) and conditions "COLUMN op var".
   The conditions so far are searched from all of them down to the first one; the first search
   that finds a record sets EXP in the work part and the list entry of EXP. A row whose variable
   is locked in the work part is left alone. Then the model is updated when the sheet has the
   section. Always 0. The array form copies the values back into the caller's array (same count). */
int zb_std_inter_table_value(const sheet_table* sheet, const std::vector<std::string>& names,
                             std::vector<std::string>& values);
int zb_std_inter_table_value(const sheet_table* sheet, char** names, char** values);
#endif

#pragma GCC visibility pop

#endif
