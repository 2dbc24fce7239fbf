// Dialog files (".dlg"): one dialog a file, JSON.
//
//   {
//     "title":     "Standard Part Management",      dialog title (optional, "")
//     "page":      0,                                page shown at the start (optional, 0)
//     "selection": true,                             the dialog has a selection (optional, true)
//     "buttons":   ["OK", "Apply", "Back", "Cancel"], navigation buttons shown (optional: all four);
//                  a button may be {"name": "OK", "sensitive": false, "visible": true}; these are
//                  the sub-items 0 to 3 of QX_STYLER_NAV_INDEX
//     "items": [                                     the items, in dialog order (required)
//       { "id": "CAT", "kind": "option_menu", "label": "Catalog",
//         "entries": ["DME", "HASCO"], "value": 0 },
//       { "id": "SCALE_0", "kind": "scale_real", "min": 0, "max": 100, "step": 0.5,
//         "precision": 1, "value": 12.5 },
//       { "id": "TOGGLE_10", "kind": "toggle", "value": true, "sensitive": false },
//       ...
//     ]
//   }
//
// Item members: "id" (required, unique), "kind" (required), "label", "entries", "value", "min",
// "max", "step", "precision", "sensitive", "visible", "bitmap", "bitmaps" (one per entry).
// Kinds and their values:
//   label (its text is the label), text (string), integer (int), real (number), toggle (bool or
//   0/1), option_menu / radio_box / button_row / single_list (index of the selected entry, -1
//   none), multi_list (array of indices), scale_real (number), scale_integer (int),
//   multiline_text (array of strings), action_button, bitmap ("bitmap" is the file shown),
//   separator, page_group ("PAGE_BEG_..."), switch_group ("SW_BEG_..."), group_end (the end item
//   of either group). "entries" belong to the kinds with entries; limits to the number kinds.
// An unknown member, a value of the wrong type, limits that do not hold, a duplicate id or an
// unknown kind make the file invalid.
#pragma once

#include "qx/styler.h"

#include <string>
#include <vector>

namespace qx::ui {

struct DialogItem {
    std::string id;
    int kind = 0; // QX_STYLER_kind_e
    std::string label;
    std::vector<std::string> entries;
    std::vector<int> selected;      // choices and lists: selected entries (choices: at most one)
    int integer = 0;                // integer, toggle, integer scale
    double real = 0.0;              // real, real scale
    std::string text;               // text
    std::vector<std::string> lines; // multi-line text
    double minimum = 0.0, maximum = 0.0, step = 0.0;
    bool has_limits = false;
    int precision = 0;
    bool sensitive = true;
    bool visible = true;
    std::vector<bool> entry_sensitive; // one per entry
    std::vector<bool> entry_visible;
    std::string bitmap;
    std::vector<std::string> entry_bitmaps;
    int top_row = 0;
};

struct DialogSpec {
    std::string title;
    int page = 0;
    bool has_selection = true;
    bool nav[4] = {true, true, true, true}; // OK, Apply, Back, Cancel shown
    bool nav_sensitive[4] = {true, true, true, true};
    bool nav_visible[4] = {true, true, true, true};
    std::vector<DialogItem> items;
};

struct ReadResult {
    int code = 0;      // 0, QX_STYLER_ERR_BAD_FILE or QX_STYLER_ERR_BAD_KIND
    std::string fault; // what is wrong, for the error log
};

// Reads a dialog description from text. On a fault `spec` is unspecified.
ReadResult read_dialog_text(const std::string& text, DialogSpec& spec);

// Kind code of a kind name; 0 when unknown. And the name of a code.
int kind_of_name(const std::string& name);
const char* name_of_kind(int kind);

// Kinds with entries (option menus, radio boxes, button rows, lists).
bool kind_has_entries(int kind);
// Kinds with at most one selected entry.
bool kind_is_choice(int kind);

} // namespace qx::ui
