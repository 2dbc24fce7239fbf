// Small helpers shared by the update steps of the standard-part engine (batch update, formula
// rows, inter-table values, attributes, extra sheets): list conversions, texts, the message box,
// the auto-undo setting, a part's expression by name, and the reading of a sheet that a data-sheet
// cell names.
#pragma once

#include "core/host_helpers.h"
#include "core/part_lookup.h"
#include "core/text_edit.h"
#include "ortzcomint/std_catalog.h"
#include "ortzshare/custdef.h"
#include "ortzshare/datafile.h"
#include "ortzshare/module.h"
#include "ortzshare/sheet.h"
#include "ortzshare/strlist.h"
#include "qx/expressions.h"
#include "qx/parts.h"
#include "qx/session.h"
#include "qx/ui.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace ortz::engine {

using ortz::cut;
using ortz::format_g;
using ortz::replace_all;
using ortz::to_vector;
using ortz::trim;
using ortz::upper;

using ortz::StringList;

inline bool iequals(const std::string& a, const char* b) {
    return upper(a) == upper(b);
}

inline std::string first_comma_element(const std::string& s) {
    return s.substr(0, s.find(','));
}

// The host's message box with a translated text.
inline void message_box(const std::string& text) {
    uc1601(text.c_str(), 1);
}

// Whether a failed step is undone.
inline bool auto_undo() {
    return ortz::standard_auto_undo();
}

// The changed ones of the first `count` entries of `v` go back into the caller's list `values`
// (heap strings): each replaced entry is freed; one whose copy cannot be made stays as it was.
inline void copy_back(const std::vector<std::string>& v, char** values, std::size_t count) {
    for (std::size_t i = 0; i < count && i < v.size(); ++i) {
        if (v[i] == values[i]) continue;
        char* copy = strdup(v[i].c_str());
        if (copy == nullptr) continue;
        std::free(values[i]);
        values[i] = copy;
    }
}

using ortz::expression_of;

// Reads the sheet that a data-sheet cell names: "./..." next to the data sheet, else a data file
// of the application.
inline bool read_named_sheet(const sheet_table* sheet, const std::string& name, sheet_table* table) {
    int app = KVLSHARE_get_wizard_type();
    char path[ORTZSHARE_PATH_SIZE] = "";
    if (!name.empty() && name[0] == '.') {
        if (zb_get_path_from_relative_path(sheet->path, name.c_str(), path) != 0 || !*path) return false;
    } else if (ORTZSHARE_ask_mold_fspec(app, name.c_str(), path) != 0) {
        return false;
    }
    if (ORTZSHARE_read_spreadsheet(app, path, table) != 0) {
        sheet_release_memo(table);
        return false;
    }
    return true;
}

} // namespace ortz::engine
