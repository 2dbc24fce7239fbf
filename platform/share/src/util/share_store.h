// State of the sibling stand-in that belongs to the session: kept in a host store so that undo
// snapshots and the test reset cover it.
//
// The messages the sibling shows go to the host's information dialog and are kept here too.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ortzshare {

struct ShareStore {
    // Texts the sibling has shown to the user, oldest first.
    std::vector<std::string> shown;
    // Workbooks handed to the spreadsheet program, oldest first.
    std::vector<std::string> edited_workbooks;
    // Table writer connection.
    std::string connected_workbook;
    bool read_write = false;
};

ShareStore& share_store();

// Shows an information text to the user (the host's information dialog).
void show_information(const std::string& text);

} // namespace ortzshare
