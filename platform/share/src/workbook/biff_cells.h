// Cells of a legacy binary workbook read as stored where the reader library does not give them:
// formulas by their last computed result, booleans as "TRUE"/"FALSE", error values as their text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ortzshare {

struct BiffCell {
    uint32_t row;
    uint32_t col;
    std::string text; // empty for a formula whose result is the empty text
};

// Those cells of the sheet named `sheet` of the workbook file; false when the file is no BIFF8
// workbook or the sheet cannot be found (the reader library's cells then stand alone).
bool biff_stored_cells(const std::string& file, const std::string& sheet, std::vector<BiffCell>& cells);

} // namespace ortzshare
