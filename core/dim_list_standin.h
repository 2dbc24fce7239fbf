// Private stand-in for the two dimension-list operations the cascade and the saved choices use
// (adding one "name=value" row, reading the rows back) until the dimension list itself is joined
// in. Rows are "name = value"; a leading "*" marks a locked name.
#pragma once

#include <string>
#include <vector>

namespace ortz::standin {
// Adds or replaces the row of the name in LIST_DIM; a value starting with "Hide" only removes the
// row. -1 when the text does not split into name and value.
int dim_list_add_row(int dialog, const std::string& assignment);
// The LIST_DIM rows as they stand; empty when the list cannot be read.
std::vector<std::string> dim_list_rows(int dialog);
// The same; false when the list cannot be read.
bool dim_list_read(int dialog, std::vector<std::string>& rows);
// The rows split into names (marker removed) and values, rows with an empty side skipped.
void dim_list_pairs(int dialog, std::vector<std::string>& names, std::vector<std::string>& values);
} // namespace ortz::standin
