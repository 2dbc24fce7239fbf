/* The OPERATION menu of the standard-part dialog and the registration of a part into the library. */
#ifndef ORTZCOMINT_STD_OPERATIONS_H
#define ORTZCOMINT_STD_OPERATIONS_H

#include "ortzcomint/std_client_data.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Registers a part into the library through the registration wizard. -1 with "Failed to open
   register file." when the record has no catalogs; -1 as well while the wizard is not part of
   this library (the user is told so). */
int kq_standard_reg(kq_std_client_data* client);
/* Runs OPERATION entry `entry` (0 register sheet, 1 data sheet, 2 reposition, 3 flip, 4 register,
   5 remove, 6 design document) and clears the menu's selection. 0. */
int zb_std_run_operation(int dialog, kq_std_client_data* client, int entry);

#ifdef __cplusplus
}
#endif

#endif
