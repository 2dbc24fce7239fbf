// Fuzzes the condition parser of the record search, the operator split, the value comparison
// and the field types on a small fixed table.
#include "ortzshare/sheet.h"
#include "ortzshare/strlist.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Row 0 holds the field names and column 0 the record types. A null cell, an empty cell and the
// texts with "~" and "<D>" put absent, empty and operator-like values in front of the searches.
const char* kCells[4][4] = {
    {"TYPE", "D", "L", "P"},
    {"A", "5", "20", "1~10"},
    {"B", "10", nullptr, "<D>*2"},
    {"A", "10.5", "x", ""},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The copy adds a terminating null, so inputs without one can go out as C strings; an embedded
    // null ends them early.
    std::string text(reinterpret_cast<const char*>(data), size);
    char* rows_cells[4][4];
    char** rows[4];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            rows_cells[r][c] = const_cast<char*>(kCells[r][c]);
        rows[r] = rows_cells[r];
    }
    sheet_table table{};
    table.rows = rows;
    table.row_count = 4;
    table.col_count = 4;
    table.current_record = -1;

    char** list = nullptr;
    int count = 0;
    sheet_search_record(&table, text.c_str(), &list, &count);
    zb_free_str_list(&list);

    // Each side gets 32 bytes and its size, so an operand longer than 31 bytes meets the split's
    // limit.
    char left[32], right[32];
    int code = sheet_cond_split(text.c_str(), left, sizeof left, right, sizeof right);
    sheet_value_compare(left, code, right);
    sheet_field_type(text.c_str());
    sheet_str_is_keyword(text.c_str());

    char value[16];
    sheet_get_field_value(&table, text.c_str(), value, sizeof value);
    zb_decompose_str_2(text.c_str(), "&&", &list);
    zb_free_str_list(&list);
    char buffer[64];
    // strncpy leaves the buffer unterminated when the input fills all 63 bytes, so the next line
    // ends it.
    std::strncpy(buffer, text.c_str(), sizeof buffer - 1);
    buffer[sizeof buffer - 1] = '\0';
    zb_replace_sub_string(buffer, sizeof buffer, "<", "[", 1);
    return 0;
}
