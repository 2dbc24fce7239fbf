// Private stand-in for adding and reading rows of the dialog's dimension list (LIST_DIM).
#include "dim_list_standin.h"

#include "ortzcomint/std_engine.h"
#include "qx/memory.h"
#include "qx/styler.h"

namespace ortz::standin {
namespace {

const char* const kList = "LIST_DIM";

// Strips only spaces and tabs; a text made only of those gives "".
std::string trim(const std::string& s) {
    std::size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    std::size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

// Splits at the first " = ", or else at the first "=", and trims both sides: "D = 10" and "D=10"
// both give "D" and "10". A row with no "=" is all name, with an empty value.
void split_row(const std::string& row, std::string& name, std::string& value) {
    std::size_t eq = row.find(" = ");
    std::size_t len = 3;
    if (eq == std::string::npos) {
        eq = row.find('=');
        len = 1;
    }
    name = trim(eq == std::string::npos ? row : row.substr(0, eq));
    value = eq == std::string::npos ? "" : trim(row.substr(eq + len));
}

int put_rows(int dialog, const std::vector<std::string>& rows) {
    std::vector<char*> ptrs;
    // The pointers borrow the strings in rows, so they stay valid only for this call; the list
    // ends with a null entry that count leaves out.
    for (const std::string& r : rows) ptrs.push_back(const_cast<char*>(r.c_str()));
    ptrs.push_back(nullptr);
    QX_STYLER_item_value_type_t v{};
    v.item_id = kList;
    v.item_attr = QX_STYLER_SUBITEM_VALUES;
    v.subitem_index = -1;
    v.count = static_cast<int>(rows.size());
    v.value.strings = ptrs.data();
    int rc = QX_STYLER_set_value(dialog, &v);
    // The first row is selected only after the rows are set; a failed selection does not change
    // rc.
    if (rc == 0 && !rows.empty()) {
        QX_STYLER_item_value_type_t sel{};
        sel.item_id = kList;
        sel.item_attr = QX_STYLER_VALUE;
        sel.subitem_index = 0;
        QX_STYLER_set_value(dialog, &sel);
    }
    return rc;
}

} // namespace

// Clears rows first, so on failure they come back empty.
bool dim_list_read(int dialog, std::vector<std::string>& rows) {
    rows.clear();
    QX_STYLER_item_value_type_t v{};
    v.item_id = kList;
    v.item_attr = QX_STYLER_SUBITEM_VALUES;
    v.subitem_index = -1;
    if (QX_STYLER_ask_value(dialog, &v) != 0) return false;
    if (v.value_type == QX_STYLER_STRINGS_VALUE)
        for (int i = 0; i < v.count; ++i) rows.emplace_back(v.value.strings[i] ? v.value.strings[i] : "");
    QX_STYLER_free_value(&v);
    return true;
}

std::vector<std::string> dim_list_rows(int dialog) {
    std::vector<std::string> rows;
    // The read result is dropped, so a failed read gives an empty list.
    dim_list_read(dialog, rows);
    return rows;
}

// Appends to names and values without clearing them; "*" is stripped before the emptiness check,
// so a row "* = 5" is skipped.
void dim_list_pairs(int dialog, std::vector<std::string>& names, std::vector<std::string>& values) {
    for (const std::string& row : dim_list_rows(dialog)) {
        std::string name, value;
        split_row(row, name, value);
        if (!name.empty() && name[0] == '*') name.erase(0, 1);
        if (name.empty() || value.empty()) continue;
        names.push_back(name);
        values.push_back(value);
    }
}

int dim_list_add_row(int dialog, const std::string& assignment) {
    std::string name, value;
    if (zb_split_exp(assignment, name, value) != 0) return -1;
    std::vector<std::string> rows = dim_list_rows(dialog);
    // Walks from the last row to the first, so only the last row with the name goes; an empty list
    // skips the loop.
    for (std::size_t i = rows.size(); i-- > 0;) {
        std::string row_name, row_value;
        split_row(rows[i], row_name, row_value);
        if (!row_name.empty() && row_name[0] == '*') row_name.erase(0, 1);
        if (row_name == name) {
            rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    // rfind at position 0 tests for a "Hide" prefix; such a value only deletes.
    if (value.rfind("Hide", 0) != 0) rows.push_back(name + " = " + value);
    // The result of put_rows is ignored; the call still returns 0.
    put_rows(dialog, rows);
    return 0;
}

} // namespace ortz::standin
