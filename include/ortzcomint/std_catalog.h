/* Data-sheet sections, file names written in data sheets, catalog part lists and the catalog
   index files that fill the catalog lists of the standard-part client data. */
#ifndef ORTZCOMINT_STD_CATALOG_H
#define ORTZCOMINT_STD_CATALOG_H

#include "ortzcomint/std_client_data.h"
#include "ortzshare/sheet.h"

#pragma GCC visibility push(default)

#ifdef __cplusplus
extern "C" {
#endif

/* Reads the index file of the folder, then of each of its direct sub-folders in scan order. 0. */
int zb_search_subdirectory_catalog(const char* folder, kq_std_client_data* record);

/* result (257 bytes) = folder of the sheet path (its "::sheet" dropped), "\" and file_name, with
   every "/" turned into "\". Returns the status of the host's split of the sheet path. A file
   name that is absolute, or whose ".." parts lead out of the application data tree the sheet lies
   in (out of the sheet's folder when it lies in none), is refused: -1 and an empty result. */
int zb_get_path_from_relative_path(const char* sheet_path, const char* file_name, char* result);

/* A catalog part-list line that starts with "-" and holds more than dashes and blanks is a class
   header: 0, and *name gets the text without its leading and trailing runs of dashes and blanks
   (host memory, QX_free). Any other line: -1 and *name NULL. */
int ORTZCOM_is_class_or_part(const char* line, char** name);

#ifdef __cplusplus
}
#endif

#pragma GCC visibility pop

#endif
