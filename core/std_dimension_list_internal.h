// The library's own operations beside those of ortzcomint/std_dimension_list.h: shared by the sources and the
// tests, never exported.
#pragma once

#include "ortzcomint/std_dimension_list.h"

extern "C" {
/* The value typed in DIM_CHANGE for the selected row, checked against the part's own sizes: a
   value outside the range of its scale or of its option's catalog sizes is refused (message,
   DIM_CHANGE back to the row's value, -1); a value inside the catalog's range that is none of its
   sizes is warned about (0). A formula of numbers and operators only is checked by its value and
   DIM_CHANGE then holds that value (one that does not evaluate is refused); a formula of names is
   checked by its value in the part being edited when it has one there. A value longer than a row
   holds is refused. Rows without a range are not checked (0). */
int zb_std_check_typed_dim(int dialog);

/* Sets the value of the row of a name in its place (a scale's new value): the row keeps its
   position and marker and the selection stays; a locked name changes nothing. A name without a
   row, and a "Hide..." value, go through zb_add_dim_list. -1 for no name or a row too long. */
int zb_set_dim_row(int dialog, const char* name, const char* value);
}
