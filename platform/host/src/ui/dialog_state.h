// An open dialog: its items as the dialog file made them and the callbacks changed them.
#pragma once

#include "qx/styler.h"
#include "ui/dlg_reader.h"

#include <map>
#include <string>
#include <vector>

namespace qx {

struct DialogState {
    int id = 0;
    std::string file; // the name the library gave
    std::string path; // the file read
    std::string title;
    int page = 0;
    int selection = 0; // selection handle (0: none)
    std::vector<ui::DialogItem> items;
    std::map<std::string, std::size_t> index;
    std::vector<QX_STYLER_callback_info_t> table;
    void* client_data = nullptr;
    bool nav_present[4] = {true, true, true, true};
    bool nav_sensitive[4] = {true, true, true, true};
    bool nav_visible[4] = {true, true, true, true};
    std::string focus;
    std::string prompt;
    bool closing = false;
    int response = QX_STYLER_RESPONSE_CANCEL;

    ui::DialogItem* item(const std::string& id) {
        auto it = index.find(id);
        return it == index.end() ? nullptr : &items[it->second];
    }
    const ui::DialogItem* item(const std::string& id) const {
        auto it = index.find(id);
        return it == index.end() ? nullptr : &items[it->second];
    }
};

namespace ui {
// The open dialog of an identifier, nullptr when none is open.
DialogState* find_dialog(int dialog_id);
// Value of an item in text form (see DialogView::text).
std::string item_text(const DialogItem& item);
} // namespace ui

} // namespace qx
