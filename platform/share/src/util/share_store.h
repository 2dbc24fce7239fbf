// State of the sibling stand-in that belongs to the session: kept in a host store so that undo
// snapshots and the test reset cover it.
//
// Until the host's settings and user-side areas land, the customer defaults and the messages the
// sibling shows are kept here (see customer_default() and show_information()); at merge they are
// read from and written to the host instead.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ortzshare {

struct ShareStore {
    // Customer defaults by (application, key); application 0 holds keys of every application.
    std::map<std::pair<int, std::string>, std::string> customer_defaults;
    // Texts the sibling has shown to the user, oldest first.
    std::vector<std::string> shown;
    // Workbooks handed to the spreadsheet program, oldest first.
    std::vector<std::string> edited_workbooks;
    // Table writer connection.
    std::string connected_workbook;
    bool read_write = false;
};

ShareStore& share_store();

// The value of a customer default, or nothing when it is not set.
std::optional<std::string> customer_default(int application, const std::string& key);
void set_customer_default(int application, const std::string& key, const std::string& value);

// Shows an information text to the user.
void show_information(const std::string& text);

} // namespace ortzshare
