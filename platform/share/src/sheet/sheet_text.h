// Small text helpers of the sheet services.
#pragma once

#include <string>
#include <string_view>

namespace ortzshare {

std::string_view trim_blanks(std::string_view text);
// The whole text is a number (outer blanks allowed); its value in *value.
bool parse_number(std::string_view text, double* value);
// Splits "path::sheet" at its first "::".
void split_sheet_spec(const std::string& spec, std::string& file, std::string& sheet);
// The file to open for a workbook path: ".xs4" becomes ".xls" when the ".xs4" file is absent.
std::string workbook_file(const std::string& path);

} // namespace ortzshare
