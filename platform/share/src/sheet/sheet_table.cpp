// Reading a sheet into a table, releasing it, keyword sections and the field rows.
#include "ortzshare/sheet.h"
#include "ortzshare/strlist.h"
#include "sheet/sheet_block.h"
#include "sheet/sheet_text.h"
#include "util/bounded.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace ortzshare;

namespace {

struct Keyword {
    int id;
    std::string_view text;
};

// The section keywords: the one table of their texts.
constexpr Keyword kKeywords[] = {
    {SHEET_KEY_HEADER, "PARAMETERS"},
    {SHEET_KEY_BITMAP, "BITMAP"},
    {SHEET_KEY_INTER_PARAM, "INTER_PARAMETERS"},
    {SHEET_KEY_EXPRESSION, "EXPRESSIONS"},
    {SHEET_KEY_POSITION, "POSITION"},
    {SHEET_KEY_ATTRIBUTE, "ATTRIBUTES"},
    {SHEET_KEY_PARENT, "PARENT"},
    {SHEET_KEY_INTER_PART, "INTER_PART"},
    {SHEET_KEY_INDEX_MODE, "INDEX_MODE"},
    {SHEET_KEY_COMMENT, "COMMENT"},
    {SHEET_KEY_EXTRA_SHEET, "EXTRA_SHEETS"},
    {SHEET_KEY_END, "END"},
    {SHEET_KEY_STANDARD_LIST, "STANDARD_LIST"},
    {SHEET_KEY_MATING, "MATING"},
    {SHEET_KEY_INTER_TABLE, "INTER_TABLE"},
    {SHEET_KEY_RULE_ATTR, "RULE_ATTRIBUTES"},
    {SHEET_KEY_CHILD_RULE, "CHILD_RULE"},
    {SHEET_KEY_FALSE_ATTR, "FALSE_ATTRIBUTES"},
    {SHEET_KEY_OBJECT_ATTR, "OBJECT_ATTRIBUTES"},
    {SHEET_KEY_DESIGN_DOC, "DESIGN_DOCUMENT"},
};

bool usable(const sheet_table* t) {
    return t && t->rows && t->row_count > 0 && t->col_count > 0;
}

const char* cell_of(const sheet_table* t, int row, int col) {
    if (!usable(t) || row < 0 || row >= t->row_count || col < 0 || col >= t->col_count || !t->rows[row])
        return nullptr;
    return t->rows[row][col];
}

bool blank(const char* text) {
    return !text || trim_blanks(text).empty();
}

void empty_table(sheet_table* table) {
    table->rows = nullptr;
    table->row_count = 0;
    table->col_count = 0;
    table->current_record = -1;
    table->path[0] = '\0';
}

// Cells from column `from` of a row, trailing empty ones left out, missing ones inside as "";
// `trimmed` lists them without their outer blanks.
int append_row_cells(const sheet_table* t, int row, int from, char*** list, bool trimmed = false) {
    int last = -1;
    for (int c = from; c < t->col_count; ++c)
        if (!blank(cell_of(t, row, c))) last = c;
    int n = 0;
    for (int c = from; c <= last; ++c, ++n) {
        const char* text = cell_of(t, row, c);
        std::string_view cell = text ? text : "";
        if (list) zb_add_str_list(list, std::string(trimmed ? trim_blanks(cell) : cell).c_str());
    }
    return n;
}

} // namespace

extern "C" int ORTZSHARE_read_spreadsheet(int /*application*/, const char* spec, sheet_table* table) {
    if (!table) return SHEET_ERR_ARGUMENT;
    empty_table(table);
    if (!spec || !*spec) return SHEET_ERR_ARGUMENT;
    copy_bounded(table->path, sizeof table->path, spec);
    std::string file, sheet;
    split_sheet_spec(spec, file, sheet);
    SheetCollector collector;
    ReadStatus st = read_sheet_file(workbook_file(file), sheet, collector);
    switch (st) {
    case ReadStatus::ok:
        break;
    case ReadStatus::no_file:
        return SHEET_ERR_NO_FILE;
    case ReadStatus::no_sheet:
        return SHEET_ERR_NO_SHEET;
    case ReadStatus::empty:
        return SHEET_ERR_EMPTY;
    case ReadStatus::damaged:
        return SHEET_ERR_DAMAGED;
    case ReadStatus::repeated_sheet:
        return SHEET_ERR_REPEATED_SHEET;
    case ReadStatus::older_form:
        return SHEET_ERR_OLDER_FORM;
    case ReadStatus::too_slow:
        return SHEET_ERR_TOO_SLOW;
    case ReadStatus::too_large:
        return SHEET_ERR_MEMORY;
    }
    if (!collector.build(*table)) {
        empty_table(table);
        copy_bounded(table->path, sizeof table->path, spec);
        return SHEET_ERR_MEMORY;
    }
    return 0;
}

extern "C" const char* sheet_repeated_name(void) {
    static thread_local std::string name;
    name = last_repeated_sheet();
    return name.c_str();
}

extern "C" const char* sheet_read_fault(void) {
    static thread_local std::string why;
    why = last_read_fault();
    return why.c_str();
}

extern "C" void sheet_release_memo(sheet_table* table) {
    if (!table) return;
    // Only blocks this library handed out are freed: a table copied or assembled by the caller
    // is just emptied, so a second release of the same rows is harmless.
    if (table->rows) release_sheet_block(table->rows);
    empty_table(table);
}

extern "C" int sheet_str_is_keyword(const char* cell) {
    if (!cell) return 0;
    // Every keyword is made of capital letters and "_" and starts with a letter: most cells are
    // turned away at their first character or the first one that no keyword holds, without
    // measuring them (searches test the first cell of every row).
    const char* p = cell;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p < 'A' || *p > 'Z') return 0;
    const char* q = p;
    while ((*q >= 'A' && *q <= 'Z') || *q == '_')
        ++q;
    for (const char* r = q; *r != '\0'; ++r)
        if (*r != ' ' && *r != '\t' && *r != '\r' && *r != '\n') return 0;
    std::string_view t(p, static_cast<size_t>(q - p));
    for (const Keyword& k : kKeywords)
        if (t == k.text) return k.id;
    return 0;
}

extern "C" const char* sheet_keyword_text(int id) {
    for (const Keyword& k : kKeywords)
        if (k.id == id) return k.text.data();
    return nullptr;
}

extern "C" int sheet_ask_keyword_row(const sheet_table* table, int id) {
    if (!usable(table) || id <= 0) return -1;
    if (std::shared_ptr<const SheetStops> stops = sheet_stops(table)) {
        for (const auto& [row, keyword] : stops->rows)
            if (keyword == id) return row;
        return -1;
    }
    for (int r = 0; r < table->row_count; ++r)
        if (sheet_str_is_keyword(cell_of(table, r, 0)) == id) return r;
    return -1;
}

extern "C" int sheet_get_keyword_list(const sheet_table* table, int id, char*** names, char*** values) {
    int row = sheet_ask_keyword_row(table, id);
    if (row < 0) return -1;
    int n = 0;
    for (int r = row + 1; r < table->row_count; ++r) {
        const char* first = cell_of(table, r, 0);
        if (blank(first)) continue;
        if (sheet_str_is_keyword(first) > 0) break;
        const char* second = cell_of(table, r, 1);
        if (names) zb_add_str_list(names, first);
        if (values) zb_add_str_list(values, second ? second : "");
        ++n;
    }
    return n;
}

extern "C" int sheet_ask_keyword_value(const sheet_table* table, int id, char* value, int size) {
    if (value && size > 0) value[0] = '\0';
    int row = sheet_ask_keyword_row(table, id);
    if (row < 0) return -1;
    const char* text = cell_of(table, row, 1);
    if (value && size > 0) copy_bounded(value, static_cast<size_t>(size), text ? text : "");
    return 0;
}

extern "C" int sheet_ask_keyword_line(const sheet_table* table, int id, char*** list) {
    int row = sheet_ask_keyword_row(table, id);
    if (row < 0) return -1;
    return append_row_cells(table, row, 1, list);
}

extern "C" int sheet_ask_field_name_no(const sheet_table* table) {
    if (!usable(table)) return -1;
    int header = sheet_ask_keyword_row(table, SHEET_KEY_HEADER);
    if (header >= 0) {
        // Blank rows between the keyword and the field names are read past, as among the records.
        int names = header + 1;
        while (names < table->row_count && append_row_cells(table, names, 0, nullptr) == 0)
            ++names;
        return names < table->row_count ? names : -1;
    }
    for (int r = 0; r < table->row_count; ++r)
        for (int c = 0; c < table->col_count; ++c)
            if (cell_of(table, r, c)) return r;
    return -1;
}

extern "C" int sheet_ask_field_start_no(const sheet_table* table) {
    int names = sheet_ask_field_name_no(table);
    return names < 0 ? -1 : names + 1;
}

extern "C" int sheet_get_field_name_list(const sheet_table* table, char*** names) {
    int row = sheet_ask_field_name_no(table);
    if (row < 0) return 0;
    // The names as the lookups compare them: "D " is the field D.
    return append_row_cells(table, row, 0, names, true);
}

namespace ortzshare {

// Column of a field name in the field-name row; -1 when it is not there.
int sheet_field_column(const sheet_table* table, std::string_view field) {
    int row = sheet_ask_field_name_no(table);
    if (row < 0) return -1;
    std::string_view want = trim_blanks(field);
    if (want.empty()) return -1;
    for (int c = 0; c < table->col_count; ++c) {
        const char* name = cell_of(table, row, c);
        if (name && trim_blanks(name) == want) return c;
    }
    return -1;
}

// The rows [first, end) holding the records: up to the next section keyword or the end of the
// sheet. Rows without a first cell inside are read past (sheet_record_row tells them), as the
// section lists do.
void sheet_record_rows(const sheet_table* table, int& first, int& end) {
    first = sheet_ask_field_start_no(table);
    end = first;
    if (first < 0) return;
    if (std::shared_ptr<const SheetStops> stops = sheet_stops(table)) {
        auto at = std::lower_bound(stops->rows.begin(), stops->rows.end(), std::make_pair(first, 0));
        while (at != stops->rows.end() && at->second == 0)
            ++at;
        end = at == stops->rows.end() ? table->row_count : std::max(first, at->first);
        return;
    }
    while (end < table->row_count && sheet_str_is_keyword(cell_of(table, end, 0)) <= 0)
        ++end;
}

bool sheet_record_row(const sheet_table* table, int row) {
    return !blank(cell_of(table, row, 0));
}

const char* sheet_cell(const sheet_table* table, int row, int col) {
    return cell_of(table, row, col);
}

} // namespace ortzshare

extern "C" int sheet_get_field_value(const sheet_table* table, const char* field, char* value, int size) {
    if (value && size > 0) value[0] = '\0';
    if (!usable(table) || table->current_record < 0 || table->current_record >= table->row_count) return -1;
    int col = field ? sheet_field_column(table, field) : -1;
    if (col < 0) return -2;
    const char* text = cell_of(table, table->current_record, col);
    if (value && size > 0) copy_bounded(value, static_cast<size_t>(size), text ? text : "");
    return 0;
}
