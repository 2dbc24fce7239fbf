/* Adding standard parts: the add loop that places copies of a library part (or edits the named
   one), and the Apply action of the standard-part dialog that runs it. */
#ifndef ORTZCOMINT_STD_ADD_H
#define ORTZCOMINT_STD_ADD_H

#include "ortzcomint/std_client_data.h"
#include "ortzshare/sheet.h"
#include "qx/taglist.h"

#pragma GCC visibility push(default)

#ifdef __cplusplus
extern "C" {
#endif

/* Places copies of the library file (empty: the part named in STD_NAME), one a pass, or edits the
   named part; every part occurrence added is appended to list. -1 when it cannot start (install
   type 3 or 4 outside the product-data manager, a data sheet without rows, an unusable name),
   otherwise 0, also when the loop ended on a failure. */
int zb_add_std_part(int dialog, kq_std_client_data* client, sheet_table* sheet, const char* file,
                    qx_list_p_t list);
/* The Apply action: commits the dimension being typed, checks the library model of a new part,
   clears the session's undo marks, runs the add loop, corrects reference sets, brings the name
   and the remembered occurrence up to date and re-derives the threads of an edited part. 0; -1
   when the library model of a new part is missing (nothing changed). */
int zb_standard(int dialog, kq_std_client_data* client);

#ifdef __cplusplus
}
#endif

#pragma GCC visibility pop

#endif
