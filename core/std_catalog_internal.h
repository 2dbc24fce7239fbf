// The library's own operations beside those of ortzcomint/std_catalog.h: shared by the sources and the
// tests, never exported.
#pragma once

#include "ortzcomint/std_catalog.h"

#include <string>
#include <vector>

extern "C" {
/* Catalog index file of an application type: "cavora_catalog.txt" (1), "svx_catalog.txt" (2),
   "die_catalog.txt" (3); NULL for the others. */
const char* zb_catalog_index_file_name(int application);

/* Reads the catalog index file of one folder into record's catalog_names / catalog_specs.
   1 when the folder has none (or the application type has none), -1 when it cannot be opened,
   0 after reading it. Lines are read whole; a line longer than 249 characters is cut to 249. */
int zb_read_catalog_index_file(const char* folder, kq_std_client_data* record);
}

namespace ortz {
/* Row indices of the section of keyword id: the rows after the keyword row (the first one of that
   id) up to the next keyword row, skipping rows without a first cell. Empty when there is no such
   section. */
std::vector<int> section_rows(const sheet_table* table, int id);
/* Replaces the record's catalog names and register specifications by the given ones, paired by
   index (a name without its specification gets an empty one). */
void set_catalog_lists(kq_std_client_data* record, const std::vector<std::string>& names,
                       const std::vector<std::string>& specs);
} // namespace ortz
