// Workbook locks.
#include "writer/workbook_lock.h"

#include <filesystem>

namespace ortzshare {

// For "dir/a.xls" this gives "dir/~$a.xls"; a bare name gives just "~$a.xls".
std::string workbook_lock_file(const std::string& file) {
    std::filesystem::path p(file);
    return (p.parent_path() / ("~$" + p.filename().string())).string();
}

// An error from the check is held in ec and reads as not locked.
bool workbook_locked(const std::string& file) {
    std::error_code ec;
    return std::filesystem::exists(workbook_lock_file(file), ec);
}

} // namespace ortzshare
