/* Inter-part update: related parts named in a data sheet's inter-part section follow the part
   being updated. Each row names the related part by an assembly-node attribute, its own data
   sheet ("./..." next to the current sheet, else a data file of the application) and conditions
   "COLUMN op variable" that choose a record of that sheet from the current part's values. */
#ifndef ORTZCOMINT_STD_INTERPART_UPDATE_H
#define ORTZCOMINT_STD_INTERPART_UPDATE_H

#include "ortzshare/sheet.h"

#pragma GCC visibility push(default)

#ifdef __cplusplus
#include <string>
#include <vector>
extern "C" {
#endif

/* Updates every related part of the sheet's inter-part section from the record its conditions
   choose: its expressions (undone on failure while KQ_StandardAutoUndo is 1), formula rows and
   attributes, then the whole sheet-driven update of the related part with its own sheet, and the
   option choices saved on it. A related part that is not loaded, suppressed or outside the root
   part is passed over. A related part already being updated further up (the sheets lead back to
   it) is not updated again: the message "Related parts lead back to <%s.prt>; it is not updated
   again" names it. Work occurrence and displayed part are the same after each row as before it.
   The names and values (string lists of the current part) are only read. Always 0. */
int zb_std_inter_part(int dialog, sheet_table* sheet, char** names, char** values);

#ifdef __cplusplus
}

int zb_std_inter_part(int dialog, sheet_table* sheet, const std::vector<std::string>& names,
                      const std::vector<std::string>& values);
#endif

#pragma GCC visibility pop

#endif
