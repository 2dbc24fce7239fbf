/* Filling the standard-part dialog from the catalog's register sheet and the chosen part's data
   sheet: menus, proposed name, PARENT and POSITION menus, option cascade, scales, dimension list,
   images, catalog texts, extra sheets and comment. */
#ifndef ORTZCOMINT_STD_DIALOG_FILL_H
#define ORTZCOMINT_STD_DIALOG_FILL_H

#include "ortzcomint/std_client_data.h"
#include "ortzshare/sheet.h"

#pragma GCC visibility push(default)

#ifdef __cplusplus
extern "C" {
#endif

/* Full reset and fill when the dialog opens; restore 1 copies the saved choices of the edited part
   into the caches first. 0. */
int zb_standard_init(int dialog, int restore, kq_std_client_data* client);
/* CLASS, PARTLIST and everything that depends on the part. 0. */
int zb_put_part_list(int dialog, int restore, kq_std_client_data* client);
/* Everything that depends on the chosen part's data sheet. 0; -1 for a null client, a data sheet
   that cannot be read or has no record. */
int zb_put_data(int dialog, kq_std_client_data* client);
/* The register sheet of the client's current catalog into table. 0; -1 without a register list or
   with the current catalog outside it; else the lookup's (negative) or the reader's status. */
int zb_std_open_cat_data(kq_std_client_data* client, sheet_table* table);
/* Proposes project name, delimiter and model name in STD_NAME. 0. */
int zb_set_std_name(int dialog, kq_std_client_data* client);
/* STD_NAME gets the name; STD_OPT is shown exactly when a part of that name is loaded. 0. */
int zb_std_putname1(int dialog, const char* name);
/* The selected PARENT becomes the work part (when loaded and in the project's units). 0. */
int zb_set_parent_part(int dialog);
/* File names of the loaded parts carrying a string attribute of that title (string list). 0. */
int zb_ask_attribute_part_name_list(const char* title, char*** list, int* count);

/* The typed-name flag: 1 when the typed or picked name is an existing part. */
int kq_ask_mod_std_name(void);
void kq_set_mod_std_name(int flag);

#ifdef __cplusplus
}
#endif

#pragma GCC visibility pop

#endif
