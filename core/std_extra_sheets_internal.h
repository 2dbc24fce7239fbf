// The library's own operations beside those of ortzcomint/std_extra_sheets.h: shared by the sources and the
// tests, never exported.
#pragma once

#include "ortzcomint/std_extra_sheets.h"

#include <string>
#include <utility>
#include <vector>

namespace ortz {
/* The variables as (name, formula) pairs, and the image names chosen. */
std::vector<std::pair<std::string, std::string>> parameter_variables();
std::vector<std::pair<std::string, std::string>> range_variables();
std::string main_bitmap_name();
std::string sub_bitmap_name();
/* The extra-option name of an extra sheet (0 to 14). */
std::string extra_option_name(int index);
/* Empties the whole module state (path, images, extra-option names, variables). */
void reset_extra_sheet_state();
} // namespace ortz
