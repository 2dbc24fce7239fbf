// The library's own operations beside those of ortzcomint/std_attributes.h: shared by the sources and the
// tests, never exported.
#pragma once

#include "ortzcomint/std_attributes.h"

#include <string>
#include <vector>

namespace ortz {
/* The rows of names/values that lie off the sheet's current record, as "NAME = VALUE": a number
   other than the record's single number, or one its number list does not hold. Rows of fields the
   sheet has not, and values or cells that are no plain numbers, are passed over. */
std::vector<std::string> off_catalog_rows(const sheet_table* sheet, const std::vector<std::string>& names,
                                          const std::vector<std::string>& values);
/* The work part's CATALOG text no longer names the catalog's size when a row lies off the record:
   " (not standard: NAME = VALUE, ...)" is added to it (cut to 132 characters), once. */
void mark_off_catalog(const sheet_table* sheet, const std::vector<std::string>& names,
                      const std::vector<std::string>& values);
} // namespace ortz
