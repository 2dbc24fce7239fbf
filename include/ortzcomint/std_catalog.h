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

#pragma GCC visibility push(hidden)
/* Catalog index file of an application type: "cavora_catalog.txt" (1), "svx_catalog.txt" (2),
   "die_catalog.txt" (3); NULL for the others. */
const char* zb_catalog_index_file_name(int application);

/* Reads the catalog index file of one folder into record's catalog_names / catalog_specs.
   1 when the folder has none (or the application type has none), -1 when it cannot be opened,
   0 after reading it. Lines are read whole; a line longer than 249 characters is cut to 249. */
int zb_read_catalog_index_file(const char* folder, kq_std_client_data* record);
#pragma GCC visibility pop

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

#include <vector>
#pragma GCC visibility push(hidden)
namespace ortz {
/* Row indices of the section of keyword id: the rows after the keyword row (the first one of that
   id) up to the next keyword row, skipping rows without a first cell. Empty when there is no such
   section. */
std::vector<int> section_rows(const sheet_table* table, int id);
} // namespace ortz
#pragma GCC visibility pop
#endif

#pragma GCC visibility pop

#endif
