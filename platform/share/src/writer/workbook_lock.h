// Whether another program holds a workbook open.
#pragma once

#include <string>

namespace ortzshare {

// The lock file the spreadsheet program keeps beside a workbook it has open: "~$" and the name.
std::string workbook_lock_file(const std::string& file);
// True when that lock file exists.
bool workbook_locked(const std::string& file);

} // namespace ortzshare
