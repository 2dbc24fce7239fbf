/* The standard-part command: its entry, the catalogs by unit and the two classic dialogs. */
#ifndef ORTZCOMINT_STD_ENTRY_H
#define ORTZCOMINT_STD_ENTRY_H

#include "ortzcomint/std_client_data.h"

#pragma GCC visibility push(default)

#ifdef __cplusplus
extern "C" {
#endif

/* Command entry of standard-part management. */
void KQ_STD_entry(void);

/* Builds a client data record, loads its catalogs and opens the classic dialog of the
   application. 0 when the dialog was shown, -1 otherwise. */
int kq_anycatalog(void);

/* Fills catalog_names / catalog_specs of the record for a unit (1 mm, 2 inch), orders them and
   installs the record's callbacks. 0, or -1 for another unit or an unresolvable register. */
int ZB_STD_open_unit_catalog(int unit, kq_std_client_data* record);

/* Open "zb_standard_ui.dlg" / "svx_standard_ui.dlg" on the record, modally; *response gets the
   dialog's response. The result is the dialog-creation status. */
int kq_standard_entry(kq_std_client_data* record, int* response);
int SVX_standard_entry(kq_std_client_data* record, int* response);

/* The record's post_add and pick_filter callbacks installed by the catalog loader. */
int kq_std_type(tag_t object, kq_std_client_data* client_data);
int kq_std_filter(tag_t object);

/* Pre-check and exit functions of the host's standard-part command class. */
int ToolingUI_EnterStandardPartFunction(void);
int ToolingUI_ExitStandardPartFunction(int unused);

/* Sort comparator of two string pointers: bytewise unsigned, -1, 0 or 1. */
int zb_compare_strings(const void* a, const void* b);
/* Index of the first entry equal to text; -1 when none or the list is missing. */
int zb_find_str_in_list(char** list, const char* text);
/* Removes blanks at both ends, in place. */
void zb_trim_blanks(char* text);

/* The project part's folder becomes the host's default folder of part files. 0; -1 for an
   application other than 1, 2 or 3 or without a project part (application 3: 0, nothing done). */
int zb_set_proj_as_default(void);

#ifdef __cplusplus
}
#endif

#pragma GCC visibility pop

#endif
