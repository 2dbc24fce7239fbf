// The library's own operations beside those of ortzcomint/moldbase.h: shared by the sources and the
// tests, never exported.
#pragma once

#include "ortzcomint/moldbase.h"

extern "C" {
/* Sorts the record's catalogs bytewise and puts those named by KQ_MoldbaseCatalogOrder first. */
void kq_moldbase_order_catalogs(kq_std_client_data* record);

/* Resets the module state for a dialog run: the client data kept, texts emptied, index mode and
   action 1, both tables released. */
void kq_moldbase_reset_state(kq_std_client_data* client_data);
/* Releases both tables and sets the dimension-restore flag (the dialog's destructor). */
void kq_moldbase_release_state(void);

void kq_moldbase_free_sub_table(sheet_table* table);

/* Callback of OPT_0 to OPT_9: the cascade again from the item's level, then the dimension list. */
int kq_moldbase_option_changed(int dialog, const char* item);

/* Read access to the module state (for the Apply actions and the tests). The tables belong to the
   module state; the texts are the state's own. */
sheet_table* kq_moldbase_ask_catalog_table(void);
const char* kq_moldbase_ask_model(void);
const char* kq_moldbase_ask_type_data_sheet(void);
const char* kq_moldbase_ask_register_spec(void);
const char* kq_moldbase_ask_map_file(void);
int kq_moldbase_ask_action(void);
}
