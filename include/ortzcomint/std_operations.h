/* The OPERATION menu of the standard-part dialog and the registration of a part into the library. */
#ifndef ORTZCOMINT_STD_OPERATIONS_H
#define ORTZCOMINT_STD_OPERATIONS_H

#include "ortzcomint/std_client_data.h"

#pragma GCC visibility push(default)

#ifdef __cplusplus
extern "C" {
#endif

/* Registers a part into the library through the registration wizard (ortzcomint/registration.h
   holds the whole contract): -1 with "Failed to open register file." when the record has no
   catalogs; otherwise 0 when the wizard ran. */
int kq_standard_reg(kq_std_client_data* client);

#ifdef __cplusplus
}
#endif

#pragma GCC visibility pop

#endif
