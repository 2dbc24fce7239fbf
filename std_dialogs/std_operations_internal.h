// The library's own operations beside those of ortzcomint/std_operations.h: shared by the sources and the
// tests, never exported.
#pragma once

#include "ortzcomint/std_operations.h"

extern "C" {
/* Runs OPERATION entry `entry` (0 register sheet, 1 data sheet, 2 reposition, 3 flip, 4 register,
   5 remove, 6 design document) and clears the menu's selection. 0. */
int zb_std_run_operation(int dialog, kq_std_client_data* client, int entry);
/* Opens a part's design document, the data sheet's DESIGN_DOCUMENT text up to its first ",": an
   address ("scheme://...") as it stands, a file that exists by that name, else a name beginning
   "." beside the data sheet `data_sheet_path` or any other name in the application data tree.
   The host's browser opens it. 0; -1 when the file is not found or cannot be opened (the user is
   told which). */
int zb_std_open_design_document(const char* text, const char* data_sheet_path);
}
