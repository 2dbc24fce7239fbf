/* Rules of the host's rule language from the data sheet: the rule-attribute section becomes plain
   rules and the child-rule section one child rule, both under "root:" in the work part.

   A row's non-empty cells are name, type and formula (at most ten cells are read). Types: "LIST"
   (wrapped in braces unless the formula holds "{"), "STRING" (a quoted text), "STRING LIST"
   (child rule only: a brace list of quoted texts unless the formula holds "{"), "CHILD_RULE"
   (child rule only: the name and class of the child rule), any other type as written. Texts put
   between quotes have their quotes and backslashes escaped, so a cell can only ever give a text.

   The first "<name>" token of a formula is replaced by the current record's field of that name
   (else the field "#name"); a missing field shows "Cannot find variable in QN_CHILD_RULE" and
   ends the operation. */
#ifndef ORTZCOMINT_STD_RULES_H
#define ORTZCOMINT_STD_RULES_H

#include "ortzshare/sheet.h"

#pragma GCC visibility push(default)

#ifdef __cplusplus
extern "C" {
#endif

/* One rule per row of the rule-attribute section, then the model update. 0 (also without the
   section or when a variable is missing). */
int zb_std_qn_attributes(sheet_table* sheet);
/* The child rule of the child-rule section with "KQ_UPDATE" = "YES" (update true) or "NO".
   0 without the section; the status of a failed field lookup, of the rule initialisation, of the
   rule's creation ("Fail to create QN child rule" shown), else of the model update. */
int zb_std_qn_create_child_rule(sheet_table* sheet, int update);

#ifdef __cplusplus
}
#endif

#pragma GCC visibility pop

#endif
