// The library's own operations beside those of ortzcomint/legacy.h: shared by the sources and the
// tests, never exported.
#pragma once

#include "ortzcomint/legacy.h"

#include <string>
#include <utility>
#include <vector>

extern "C" {
/* Whether the targets and tools are shown alone (1) or not (0). */
int ZB_POCKET_ask_isolated(void);
/* The standard parts the last pocket check found unpocketed (a copy; n gets the count). */
int ZB_POCKET_ask_unpocketed(int* n, tag_t** parts);
}

namespace ortz::legacy {

/* The record editor's fixed-width lines: the header line, one line per row, the header again.
   Columns: titles[i] with cells[i][r]. Lines stay within 132 characters while the titles can be
   shortened to three characters. */
struct BomLayout {
    std::vector<int> widths;
    std::vector<std::string> shown_titles;
    std::vector<std::string> lines;
};
BomLayout bom_layout_lines(const std::vector<std::string>& titles,
                           const std::vector<std::vector<std::string>>& cells, int rows);

/* A term list of a formula: pieces ending in a "+" or "-" outside parentheses (the operator kept
   with its piece); signs of numbers' exponents and signs after an operator or "(" do not cut. */
std::vector<std::string> split_formula_terms(const std::string& formula);
/* One group of terms: takes terms from the front while "<name>=<group>" stays within 132
   characters (at least one term). */
int svx_make_temp_exp_group(std::vector<std::string>& terms,
                            std::vector<std::pair<std::string, std::string>>& groups);

} // namespace ortz::legacy
