// The standard-part dialog's data layer (see ortzcomint/std_data_layer.h).
#include "ortzcomint/std_data_layer.h"
#include "core/std_data_layer_internal.h"

#include "core/host_helpers.h"
#include "core/part_lookup.h"
#include "core/std_names.h"
#include "core/text_copy.h"
#include "core/text_edit.h"
#include "ortzcomint/std_catalog.h"
#include "ortzcomint/std_dimension_list.h"
#include "ortzcomint/std_engine.h"
#include "ortzcomint/std_extra_sheets.h"
#include "ortzcomint/std_rounding.h"
#include "ortzcomint/std_saved_choices.h"
#include "ortzshare/datafile.h"
#include "ortzshare/dialog_items.h"
#include "ortzshare/libneeds_engine.h"
#include "ortzshare/module.h"
#include "ortzshare/project.h"
#include "ortzshare/strlist.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/files.h"
#include "qx/layers.h"
#include "qx/memory.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/styler.h"
#include "qx/taglist.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// The status QX_OBJ_ask_status must report before an object is touched here: the highlight removal
// and the cooling-hole lookup both compare against it and leave any other object alone.
constexpr int kObjectAlive = 3;
// The first CLASS entry; choosing it lists every register line in PARTLIST, classification headers
// included.
constexpr const char* kAllStandards = "All Standards";
// Search condition given to sheet_search_record by all_lines and by the part choice; its
// count-only search there leaves the first record current.
constexpr const char* kAllRecords = "FIND>=ZB_ALL_RECORD";

// The current data sheet, shared by the kq_* sheet calls, the dialog fill and
// ortz::current_data_sheet. It owns its rows, which kq_set_sheet_data and kq_free_std_sheet_data
// release; current_record -1 means no record is chosen.
sheet_table g_sheet{nullptr, 0, 0, -1, ""};
// The data-sheet spec the current sheet was just read from by the part choice, until the dialog
// fill takes it over (empty: nothing to hand over).
std::string g_fresh_spec;
// Recorded by kq_cooling_hole_parent in mode 0 when the object carries ZB_COOLING_HOLE; the other
// modes read it back and may replace an occurrence here with its prototype.
tag_t g_cooling_parent = NULL_TAG;
// The data file's folder and file name as the register row gives them, kept by
// kq_set_data_file_rel_path until the next part choice.
std::string g_rel_path;
// (title, name) pairs; a title appears at most once because zb_std_put_cached_parent overwrites an
// existing title instead of adding it again.
std::vector<std::pair<std::string, std::string>> g_parent_cache;

// Pairs of (number, name); the two caches have the same operations.
struct NumberCache {
    // Searched linearly in insertion order. name_from_number adds an entry only for a number not
    // yet present, so each number appears once, but several numbers may share one name.
    std::vector<std::pair<std::string, std::string>> entries;
};
// g_numbers serves the KQ_STD_ calls without a suffix and ortz::part_number_of_name, g_numbers2
// the calls ending in 2; each is emptied only by its own free call.
NumberCache g_numbers, g_numbers2;

using ortz::to_vector;

using ortz::StringList;

// A read table that is released on every way out unless handed on.
struct OwnedSheet {
    // Starts empty. After handing the rows on, set t back to this empty value, or the destructor
    // releases rows that the new owner still uses.
    sheet_table t{nullptr, 0, 0, -1, ""};
    ~OwnedSheet() { sheet_release_memo(&t); }
};

// Replaces the entries of a list item and returns the put's code. The selection is made only when
// the put succeeded and there is something to select.
int set_entries(int dialog, const char* item, const std::vector<std::string>& entries, int selected) {
    StringList list(entries);
    int rc = ORTZSHARE_UI_put_item_entries(dialog, item, list.list);
    if (rc == 0 && !entries.empty()) ORTZSHARE_UI_select_item_index(dialog, item, selected);
    return rc;
}

using ortz::upper;

// For s "a.bmp" and tail ".bmp", n is 4 and the compare starts at index 1; a string shorter than
// the tail is never a match.
bool ends_with(const std::string& s, const char* tail) {
    std::size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// First cells of all records of a register, in record order.
std::vector<std::string> all_lines(sheet_table* reg) {
    char** list = nullptr;
    int count = 0;
    // The found lines come back as a host string list, which is copied into the vector and then
    // freed so that the caller never holds host memory.
    sheet_search_record(reg, kAllRecords, &list, &count);
    std::vector<std::string> lines = to_vector(list);
    zb_free_str_list(&list);
    return lines;
}

// A line is a header when ORTZCOM_is_class_or_part returns 0. The name it hands back is copied
// into *name before the host string is freed, and a null name pointer asks only whether the line
// is a header.
bool is_header(const std::string& line, std::string* name) {
    char* n = nullptr;
    bool header = ORTZCOM_is_class_or_part(line.c_str(), &n) == 0;
    if (header && name) *name = n ? n : "";
    if (n) QX_free(n);
    return header;
}

// The remembered entry among the choices (zb_ask_standard_cache), else -1.
int remembered_index(const char* item, const std::vector<std::string>& choices) {
    // The choices go over as a host string list, and the cache answers with an index into that
    // same list.
    StringList list(choices);
    return zb_ask_standard_cache(nullptr, item, list.list);
}

// Index of the first equal element, so duplicates resolve to the earliest one; -1 when there is
// none.
int index_of(const std::vector<std::string>& v, const std::string& s) {
    auto it = std::find(v.begin(), v.end(), s);
    return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

// An out-of-range row or column, a missing row or a null cell reads as empty text, so callers may
// index freely. For example, column 5 of a five-column register reads as "".
std::string cell(const sheet_table* t, int row, int col) {
    if (row < 0 || row >= t->row_count || col < 0 || col >= t->col_count || t->rows[row] == nullptr)
        return "";
    const char* c = t->rows[row][col];
    return c ? c : "";
}

// The keyword is compared after upper-casing, so "refer" gives KQ_INSTALL_REFER. Any unknown
// keyword, an empty cell included, falls back to copying.
int install_type(const std::string& keyword) {
    std::string k = upper(keyword);
    if (k == "RVM_CLONE") return KQ_INSTALL_RVM_CLONE;
    if (k == "RVM_REFER") return KQ_INSTALL_RVM_REFER;
    if (k == "REFER") return KQ_INSTALL_REFER;
    if (k == "PART_FAMILY") return KQ_INSTALL_PART_FAMILY;
    return KQ_INSTALL_COPY;
}

// Reads one integer attribute of the whole item (subitem -1). *value is written only on success,
// so callers preset it; the value is freed whether or not the read succeeded.
int ask_int_attr(int dialog, const char* item, int attr, int* value) {
    QX_STYLER_item_value_type_t v{};
    v.item_id = item;
    v.item_attr = attr;
    v.subitem_index = -1;
    int rc = QX_STYLER_ask_value(dialog, &v);
    if (rc == 0) *value = v.value.integer;
    QX_STYLER_free_value(&v);
    return rc;
}

// The standard-part value of the occurrence's part: -1 when missing. Written as an integer by the
// add loop; a text holding a number is read too.
int std_part_value(tag_t occurrence) {
    tag_t part = QX_ASSEM_ask_prototype_of_occ(occurrence);
    if (part == NULL_TAG) return -1;
    int value = 0, found = 0;
    if (QX_ATTR_ask_integer(part, "ZB_STANDARD_PART", &value, &found) == 0 && found) return value;
    char text[QX_NAME_BUFSIZE] = "";
    if (QX_ATTR_ask_string(part, "ZB_STANDARD_PART", text, &found) == 0 && found && text[0] != '\0') {
        char* end = nullptr;
        // strtol takes leading digits only, so "2x" reads as 2. A text with no number at its start
        // leaves end at text and falls through to -1.
        long n = std::strtol(text, &end, 10);
        if (end != text) return static_cast<int>(n);
    }
    return -1;
}

// A part occurrence for the climbs: 0 for anything that is no occurrence.
tag_t part_occurrence_of(tag_t object) {
    // An occurrence that is not itself a part occurrence is replaced by the part occurrence the
    // host gives for it, so each climb starts from a component.
    if (object == NULL_TAG || !QX_ASSEM_is_occurrence(object)) return NULL_TAG;
    if (!QX_ASSEM_is_part_occurrence(object)) return QX_ASSEM_ask_part_occurrence(object);
    return object;
}

bool die_app() {
    return KVLSHARE_get_wizard_type() == ortz::kDieApp;
}

// ---- part-number caches ----

std::string db_part_name(const std::string& number) {
    char encoded[QX_FSPEC_BUFSIZE] = "";
    // Empty when the number cannot be encoded, no loaded part has that file name, or the part has
    // no DB_PART_NAME; the caller then falls back to the number itself.
    if (zb_encode_part_file_name(number.c_str(), encoded) != 0) return "";
    tag_t part = NULL_TAG;
    if (PART_ask_part_of_filename(encoded, &part) != 0 || part == NULL_TAG) return "";
    char value[QX_NAME_BUFSIZE] = "";
    int found = 0;
    if (QX_ATTR_ask_string(part, "DB_PART_NAME", value, &found) != 0 || !found) return "";
    return value;
}

// Always returns 0, and name must hold QX_FSPEC_BUFSIZE bytes. Outside managed mode the number is
// the name. In managed mode a cached number answers at once; otherwise the database name, or the
// number when it has none, is cached, so a failed lookup is not retried until the cache is freed.
int name_from_number(NumberCache& cache, const char* number, char* name) {
    if (name == nullptr) return 0;
    if (number == nullptr) {
        name[0] = '\0';
        return 0;
    }
    if (!ortz::managed_mode()) {
        ortz::copy_text(name, QX_FSPEC_BUFSIZE, number);
        return 0;
    }
    for (const auto& e : cache.entries)
        if (e.first == number) {
            ortz::copy_text(name, QX_FSPEC_BUFSIZE, e.second);
            return 0;
        }
    std::string found = db_part_name(number);
    if (found.empty()) found = number;
    cache.entries.emplace_back(number, found);
    ortz::copy_text(name, QX_FSPEC_BUFSIZE, found);
    return 0;
}

// Reverse lookup in which the first entry with that name wins, so when two numbers share a name
// the older one is returned. An unknown name, or any name outside managed mode, comes back
// unchanged.
std::string number_from_name(const NumberCache& cache, const std::string& name) {
    if (!ortz::managed_mode()) return name;
    for (const auto& e : cache.entries)
        if (e.second == name) return e.first;
    return name;
}

// number must hold QX_FSPEC_BUFSIZE bytes, and a null name is treated as empty.
int number_from_name(NumberCache& cache, const char* name, char* number) {
    if (number == nullptr) return 0;
    ortz::copy_text(number, QX_FSPEC_BUFSIZE, number_from_name(cache, name ? name : ""));
    return 0;
}

// The copy is made in host-allocated memory so that callers can free it through the host; it is
// null when allocation fails.
char* host_copy(const std::string& text) {
    int error = 0;
    char* out = static_cast<char*>(QX_allocate_memory(static_cast<unsigned>(text.size() + 1), &error));
    if (out) std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

// Among the entries with this name, keeps the one whose encoded file name matches the file name of
// the occurrence's part, so that duplicate names are told apart; when several match, the last one
// wins. *out stays null when nothing matches or the part name cannot be had.
int number_from_name_occ(NumberCache& cache, const char* name, tag_t occurrence, char** out) {
    if (out == nullptr) return 0;
    *out = nullptr;
    if (name == nullptr || *name == '\0') return 0;
    if (occurrence == NULL_TAG) {
        *out = host_copy(number_from_name(cache, name));
        return 0;
    }
    // A part tag may be passed instead of an occurrence and is used as it is.
    tag_t proto = QX_ASSEM_is_occurrence(occurrence) ? QX_ASSEM_ask_prototype_of_occ(occurrence) : occurrence;
    char proto_name[QX_FSPEC_BUFSIZE] = "";
    if (proto == NULL_TAG || QX_PART_ask_part_name(proto, proto_name) != 0) return 0;
    const std::string* hit = nullptr;
    for (const auto& e : cache.entries) {
        if (e.second != name) continue;
        char encoded[QX_FSPEC_BUFSIZE] = "";
        if (zb_encode_part_file_name(e.first.c_str(), encoded) != 0) continue;
        if (ortz::path_file_name(encoded) == ortz::path_file_name(proto_name)) hit = &e.first;
    }
    if (hit) *out = host_copy(*hit);
    return 0;
}

// Looks only at entry index, which must carry this name; otherwise number is left empty and 0 is
// returned. Bad arguments, or an empty cache in managed mode, give -1.
int number_from_name_index(NumberCache& cache, const char* name, int index, char* number) {
    if (index < 0 || name == nullptr || *name == '\0' || number == nullptr) return -1;
    if (!ortz::managed_mode()) {
        ortz::copy_text(number, QX_FSPEC_BUFSIZE, name);
        return 0;
    }
    if (cache.entries.empty()) return -1;
    number[0] = '\0';
    if (index < static_cast<int>(cache.entries.size()) && cache.entries[index].second == name)
        ortz::copy_text(number, QX_FSPEC_BUFSIZE, cache.entries[index].first);
    return 0;
}

} // namespace

namespace {

// Why the data sheet cannot be used, written and read only through set_unusable_data_sheet and
// unusable_data_sheet; empty when nothing has been recorded.
std::string g_unusable_sheet;

// Spreadsheet column letters: col 0 gives "A", 25 gives "Z", 26 gives "AA". Tracing col 27: c=28
// gives 'B' and c becomes 1; then 'A' is inserted in front and c becomes 0, giving "AB".
std::string data_layer_column_name(int col) {
    std::string name;
    for (int c = col + 1; c > 0; c = (c - 1) / 26)
        name.insert(name.begin(), static_cast<char>('A' + (c - 1) % 26));
    return name;
}

// True for null or whitespace-only text, so a cell holding only spaces counts as empty throughout
// the checks.
bool data_layer_blank(const char* text) {
    if (text == nullptr) return true;
    for (; *text != '\0'; ++text)
        if (!std::isspace(static_cast<unsigned char>(*text))) return false;
    return true;
}

// Trims spaces, tabs, CR and LF at both ends; null or all-blank text gives "".
std::string data_layer_trimmed(const char* text) {
    std::string t = text ? text : "";
    std::size_t b = t.find_first_not_of(" \t\r\n"), e = t.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? std::string() : t.substr(b, e - b + 1);
}

// The sheet a data-sheet spec ("file::sheet") names, as the messages name it: the workbook's
// first sheet when it names none.
std::string data_layer_sheet_name(const std::string& spec) {
    // For example, "parts.xlsx::M6" gives sheet "M6" in quotes, while a spec without "::" gives
    // "first sheet".
    std::size_t at = spec.find("::");
    return at == std::string::npos ? std::string("first sheet") : "sheet \"" + spec.substr(at + 2) + "\"";
}

// The file part is the spec up to "::", or the whole spec when it has none. The damaged, too-slow
// and memory cases add the reader's own detail from sheet_read_fault when it gives one, and an
// unknown code is reported by its number.
std::string data_layer_read_fault(int rc, const std::string& spec) {
    std::string file = spec.substr(0, spec.find("::"));
    switch (rc) {
    case SHEET_ERR_NO_FILE:
        return "the workbook " + file + " does not exist or cannot be read";
    case SHEET_ERR_NO_SHEET:
        return "the workbook " + file + " has no " + data_layer_sheet_name(spec);
    case SHEET_ERR_DAMAGED: {
        const std::string found = sheet_read_fault();
        return file + " is not a workbook, or a damaged or truncated one" +
               (found.empty() ? "" : " (" + found + ")") +
               "; put an undamaged copy of the workbook in its place";
    }
    case SHEET_ERR_OLDER_FORM:
        return file + " is a workbook of a binary form older than the 97-2003 form read here; open it in a "
                      "spreadsheet program and save it again under the same name, as an Office Open XML "
                      "workbook or in the 97-2003 form";
    case SHEET_ERR_TOO_SLOW: {
        const std::string found = sheet_read_fault();
        return "reading " + file + " ran out of time" + (found.empty() ? "" : ": " + found) +
               "; it is too large, or this computer too busy, to be read in that time: try again when the "
               "computer is less busy, or split the sheet into smaller workbooks";
    }
    case SHEET_ERR_EMPTY:
        return "the " + data_layer_sheet_name(spec) + " is empty";
    case SHEET_ERR_MEMORY: {
        const std::string found = sheet_read_fault();
        return "the " + data_layer_sheet_name(spec) + " of " + file +
               " holds more cells or more text than a catalog sheet can" +
               (found.empty() ? " (or memory ran out)" : " (" + found + ")") +
               "; split it into smaller sheets";
    }
    case SHEET_ERR_REPEATED_SHEET:
        return "the workbook " + file + " holds two sheets named \"" + sheet_repeated_name() +
               "\" (as names are found, case aside): which of them is meant cannot be told";
    default:
        return "the sheet cannot be read (error " + std::to_string(rc) + ")";
    }
}

// What keeps a read data sheet from reading as the spreadsheet shows it: a field name written
// twice, a formula without its result, an error value, a record row without its first cell, a
// column of values without a field name; "" when none.
std::string data_layer_sheet_fault(const sheet_table* t, const std::string& spec) {
    // The checks run in a fixed order and the first fault found is returned. For example, a sheet
    // with both a repeated field name and a stored formula reports the repeated name.
    const std::string sheet = data_layer_sheet_name(spec);
    int names = sheet_ask_field_name_no(t);
    int start = sheet_ask_field_start_no(t);
    // Every later step indexes the field-name row, so a sheet without the header keyword, the
    // field-name row or the start row stops here.
    if (sheet_ask_keyword_row(t, SHEET_KEY_HEADER) < 0 || names < 0 || start < 0)
        return "the " + sheet + " has no PARAMETERS section with field names";
    // Compares the trimmed names in pairs, skipping blank ones so that empty columns never count
    // as repeats. For example, "D" in columns B and E of the name row reports columns B and E.
    for (int a = 0; a < t->col_count; ++a) {
        std::string name = data_layer_trimmed(t->rows[names][a]);
        if (name.empty()) continue;
        for (int b = a + 1; b < t->col_count; ++b)
            if (data_layer_trimmed(t->rows[names][b]) == name)
                return "the " + sheet + " names the column " + name + " twice (columns " +
                       data_layer_column_name(a) + " and " + data_layer_column_name(b) + " of row " +
                       std::to_string(names + 1) + ")";
    }
    // A formula the workbook keeps no result of reads as its formula text ("=..."): the value
    // the spreadsheet would show is not known here.
    for (int r = 0; r < t->row_count; ++r)
        for (int c = 0; c < t->col_count && t->rows[r] != nullptr; ++c)
            if (const char* text = t->rows[r][c]; text != nullptr && text[0] == '=')
                return "cell " + data_layer_column_name(c) + std::to_string(r + 1) + " of the " + sheet +
                       " holds " +
                       (text[1] == '\0' ? std::string("a formula")
                                        : "the formula " + ortz::utf8_head(text, 80)) +
                       " without its result; open the workbook in a spreadsheet program and save it there "
                       "so that the result is stored";
    // An error value (what a formula that failed leaves) is no size.
    static const char* const kErrors[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A"};
    // A cell is compared after trimming, so " #N/A " counts but "#N/A x" does not; the whole cell
    // must be the error value.
    for (int r = 0; r < t->row_count; ++r)
        for (int c = 0; c < t->col_count && t->rows[r] != nullptr; ++c)
            if (const char* text = t->rows[r][c]; text != nullptr && text[0] != '\0')
                for (const char* error : kErrors)
                    if (data_layer_trimmed(text) == error)
                        return "cell " + data_layer_column_name(c) + std::to_string(r + 1) + " of the " +
                               sheet + " holds the error value " + error;
    // Walks from the start row up to the first keyword row or the sheet's end. Record rows are
    // counted and checked for values under blank names; rows whose first cell is blank must be
    // empty beyond column A.
    int records = 0;
    for (int r = start; r < t->row_count; ++r) {
        ortz::RecordRow kind = ortz::record_row_kind(t, r);
        if (kind == ortz::RecordRow::end) break;
        if (kind == ortz::RecordRow::record) {
            ++records;
            // A value under no field name (its name cell merged away, or never written) would
            // leave the size it holds to the library model.
            for (int c = 1; c < t->col_count; ++c)
                if (!data_layer_blank(t->rows[r][c]) && data_layer_blank(t->rows[names][c]))
                    return "column " + data_layer_column_name(c) + " of the " + sheet +
                           " holds values (row " + std::to_string(r + 1) + ") but no field name in row " +
                           std::to_string(names + 1);
            continue;
        }
        // A row whose first cell is blank but which holds values further on is refused, naming the
        // first field as the one it lacks.
        for (int c = 1; c < t->col_count; ++c)
            if (!data_layer_blank(t->rows[r][c]))
                return "row " + std::to_string(r + 1) + " of the " + sheet + " holds values but no " +
                       data_layer_trimmed(t->rows[names][0]) + " (column A)";
    }
    // A sheet that passes every earlier check but has no record row at all is still refused.
    if (records == 0) return "the " + sheet + " holds no records under its field names";
    return "";
}

// A field the expressions take ("<HEAD_H>") left empty in the record `row` (what a merged cell
// leaves below its first row): the part would be made without that size. "" when none.
std::string data_layer_record_fault(const sheet_table* t, const std::string& spec, int row) {
    const std::string sheet = data_layer_sheet_name(spec);
    int names = sheet_ask_field_name_no(t);
    // Nothing is checked without a field-name row or for a row outside the sheet, so callers may
    // pass a current_record of -1.
    if (names < 0 || row < 0 || row >= t->row_count || t->rows[row] == nullptr) return "";
    char** firsts = nullptr;
    char** seconds = nullptr;
    // firsts hold the expression names and seconds their formulas. Both lists are freed after the
    // loop whatever it finds.
    sheet_get_keyword_list(t, SHEET_KEY_EXPRESSION, &firsts, &seconds);
    std::string why;
    // Stops at the first formula and column found. A field counts when its name in angle brackets
    // appears in the formula and the record's cell for it is blank; for example, formula
    // "<HEAD_H>*2" with HEAD_H blank in that row.
    for (int i = 0; why.empty() && seconds != nullptr && seconds[i] != nullptr; ++i) {
        const std::string formula = seconds[i];
        for (int c = 0; why.empty() && c < t->col_count; ++c) {
            std::string name = data_layer_trimmed(t->rows[names][c]);
            if (name.empty() || formula.find("<" + name + ">") == std::string::npos ||
                !data_layer_blank(t->rows[row][c]))
                continue;
            why = "cell " + data_layer_column_name(c) + std::to_string(row + 1) + " of the " + sheet +
                  " is empty, but " + data_layer_trimmed(firsts[i]) + " = " + ortz::utf8_head(formula, 80) +
                  " takes its " + name;
        }
    }
    zb_free_str_list(&firsts);
    zb_free_str_list(&seconds);
    return why;
}

} // namespace

namespace ortz {

// Returns end for a row out of range, a missing row, a sheet with no columns, or a first cell that
// is a keyword; blank for a whitespace-only first cell; record otherwise. Callers stop at end and
// skip blank.
RecordRow record_row_kind(const sheet_table* sheet, int row) {
    if (sheet == nullptr || row < 0 || row >= sheet->row_count || sheet->col_count <= 0 ||
        sheet->rows[row] == nullptr)
        return RecordRow::end;
    const char* first = sheet->rows[row][0];
    if (data_layer_blank(first)) return RecordRow::blank;
    return sheet_str_is_keyword(first) > 0 ? RecordRow::end : RecordRow::record;
}

// Reads the spec for the running application, then checks what was read. On any fault the table is
// released and a sentence naming the spec and the reason is returned, so an empty result means the
// caller owns a usable table.
std::string read_part_data_sheet(const char* spec, sheet_table* table) {
    std::string path = spec ? spec : "";
    int rc = ORTZSHARE_read_spreadsheet(KVLSHARE_get_wizard_type(), path.c_str(), table);
    std::string why = rc != 0 ? data_layer_read_fault(rc, path) : data_layer_sheet_fault(table, path);
    if (why.empty()) return why;
    sheet_release_memo(table);
    return "The data sheet " + path + " cannot be used: " + why + ".";
}

std::string sheet_read_refusal(int rc, const std::string& spec) {
    return data_layer_read_fault(rc, spec);
}

// Checks the sheet's current record against the sheet's own path; a sheet that was never read
// gives "".
std::string chosen_record_fault(const sheet_table* sheet) {
    if (sheet == nullptr || sheet->rows == nullptr) return "";
    std::string why = data_layer_record_fault(sheet, sheet->path, sheet->current_record);
    return why.empty() ? why : "The part is not added: " + why + ".";
}

const std::string& unusable_data_sheet() {
    return g_unusable_sheet;
}

void set_unusable_data_sheet(const std::string& why) {
    g_unusable_sheet = why;
}

} // namespace ortz

// ---- current data sheet ----

extern "C" int kq_ask_sheet_data(sheet_table* table) {
    // Shallow copy: the caller gets the very row pointers g_sheet owns, and releasing them would
    // leave g_sheet pointing at freed rows.
    if (table != nullptr) *table = g_sheet;
    return 0;
}

// Takes over the table's rows, and the caller must not release them afterwards. The old rows are
// released unless they are the same ones, so passing g_sheet's own rows keeps them. Clearing
// g_fresh_spec makes the next take_fresh_data_sheet fail unless the caller sets it again.
extern "C" int kq_set_sheet_data(sheet_table* table) {
    if (table == nullptr) return -1;
    g_fresh_spec.clear();
    if (table->rows != g_sheet.rows) sheet_release_memo(&g_sheet);
    g_sheet.rows = table->rows;
    g_sheet.row_count = table->row_count;
    g_sheet.col_count = table->col_count;
    g_sheet.current_record = table->current_record;
    ortz::copy_text(g_sheet.path, table->path);
    return 0;
}

// Releases the rows and resets every field to the empty sheet, with current_record -1, so later
// checks on rows read as "no sheet".
extern "C" int kq_free_std_sheet_data(void) {
    g_fresh_spec.clear();
    sheet_release_memo(&g_sheet);
    g_sheet.rows = nullptr;
    g_sheet.row_count = g_sheet.col_count = 0;
    g_sheet.current_record = -1;
    g_sheet.path[0] = '\0';
    return 0;
}

// ---- catalog, classification, part list ----

extern "C" int zb_put_catalog(int dialog, kq_std_client_data* client) {
    // With no catalog names the CAT list shows only "None" and current_catalog is left alone.
    // Otherwise the remembered catalog, or the first one, is selected and its index stored in
    // client.
    std::vector<std::string> names = client ? to_vector(client->catalog_names) : std::vector<std::string>{};
    if (names.empty()) {
        set_entries(dialog, "CAT", {"None"}, 0);
        return 0;
    }
    int pos = remembered_index("CAT", names);
    if (pos < 0) pos = 0;
    set_entries(dialog, "CAT", names, pos);
    client->current_catalog = pos;
    return 0;
}

// Host-allocated copy of entry n. Returns -1 for a null list or out, for n outside 0 to count-1,
// or when allocation fails.
extern "C" int zb_index_str_list(char** list, int n, char** out) {
    if (out) *out = nullptr;
    if (list == nullptr || out == nullptr || n < 0 || n >= zb_str_list_count(list)) return -1;
    *out = host_copy(list[n]);
    return *out ? 0 : -1;
}

// The entries are kAllStandards followed by the header names in register order. The selection
// prefers the remembered class, then the text the CLASS item already shows, then kAllStandards.
extern "C" int zb_put_class_list(int dialog, sheet_table* reg) {
    if (reg == nullptr) return -1;
    std::vector<std::string> lines = all_lines(reg);
    if (lines.empty()) return -1;
    std::vector<std::string> entries{kAllStandards};
    for (const std::string& line : lines) {
        std::string name;
        if (is_header(line, &name)) entries.push_back(name);
    }
    int pos = remembered_index("CLASS", entries);
    if (pos < 0) pos = index_of(entries, ortz::dialog_item_text(dialog, "CLASS"));
    if (pos < 0) pos = 0;
    set_entries(dialog, "CLASS", entries, pos);
    return 0;
}

extern "C" int zb_class_set_list(int dialog, sheet_table* reg, int dump_part_mode) {
    if (reg == nullptr) return -1;
    bool ok = false;
    // When the CLASS text cannot be read, the whole register is listed.
    std::string klass = ortz::dialog_item_text(dialog, "CLASS", &ok);
    if (!ok) klass = kAllStandards;
    std::vector<std::string> lines = all_lines(reg);
    if (lines.empty()) return -1;
    std::vector<std::string> entries;
    if (klass == kAllStandards) {
        entries = lines;
    } else {
        // The lines after the class's header, up to the next header, form its part list. An
        // unknown class returns 0 and leaves PARTLIST as it was.
        std::size_t i = 0;
        for (; i < lines.size(); ++i) {
            std::string name;
            if (is_header(lines[i], &name) && name == klass) break;
        }
        if (i == lines.size()) return 0;
        for (std::size_t k = i + 1; k < lines.size() && !is_header(lines[k], nullptr); ++k)
            entries.push_back(lines[k]);
        // When the header has no part lines, dump-part mode lists the register line at the CLASS
        // item's value minus one instead; a value outside the register leaves PARTLIST unchanged.
        if (entries.empty()) {
            if (dump_part_mode != 1) return 0;
            int chosen = -1;
            ask_int_attr(dialog, "CLASS", QX_STYLER_VALUE, &chosen);
            int at = chosen - 1;
            if (at < 0 || at >= static_cast<int>(lines.size())) return 0;
            entries.push_back(lines[at]);
        }
    }
    int pos = remembered_index("PARTLIST", entries);
    // Without a remembered entry the first part line is chosen: a classification header names no
    // part, and choosing it would leave the dialog without classifications.
    for (std::size_t i = 0; pos < 0 && i < entries.size(); ++i)
        if (!is_header(entries[i], nullptr)) pos = static_cast<int>(i);
    // When the entries are all headers, pos stays -1 and the first entry is selected.
    set_entries(dialog, "PARTLIST", entries, pos < 0 ? 0 : pos);
    return 0;
}

// Resolves the PARTLIST selection to a register row, reads that row's data sheet into g_sheet and
// fills client's paths. On success the register's current_record is that row, and g_fresh_spec
// names the sheet just read so that the dialog fill can take it over.
extern "C" int zb_ask_current_std_part(int dialog, sheet_table* reg, kq_std_client_data* client) {
    if (reg == nullptr || client == nullptr) return -1;
    char selection[1024] = "";
    int rc = ORTZSHARE_UI_ask_item_text(dialog, "PARTLIST", selection, sizeof selection);
    if (rc != 0) return rc;
    if (std::strcmp(selection, "None") == 0 || selection[0] == '\0') return -1;

    // The register's first field against the selection; an entry holding an operator of the
    // search language is looked for by row instead, so that it cannot change the condition.
    int row = -1;
    int name_row = sheet_ask_field_name_no(reg);
    int start = sheet_ask_field_start_no(reg);
    if (name_row < 0 || start < 0) return -1;
    // A row matches when its first cell equals the selection as written or with its leading and
    // trailing spaces removed; the first match wins.
    for (int r = start; r < reg->row_count; ++r) {
        ortz::RecordRow kind = ortz::record_row_kind(reg, r);
        if (kind == ortz::RecordRow::end) break;
        if (kind == ortz::RecordRow::blank) continue;
        std::string first = cell(reg, r, 0);
        std::string trimmed = first;
        while (!trimmed.empty() && trimmed.back() == ' ')
            trimmed.pop_back();
        while (!trimmed.empty() && trimmed.front() == ' ')
            trimmed.erase(0, 1);
        if (trimmed == selection || first == selection) {
            row = r;
            break;
        }
    }
    if (row < 0) return -1;
    reg->current_record = row;

    // The register columns after the first are data folder, data file, model folder and model
    // file, with an optional install keyword in the sixth; missing cells read as "" through
    // cell().
    std::string data_folder = cell(reg, row, 1), data_file = cell(reg, row, 2);
    std::string model_folder = cell(reg, row, 3), model_file = cell(reg, row, 4);
    client->install_type = reg->col_count >= 6 ? install_type(cell(reg, row, 5)) : KQ_INSTALL_COPY;

    int app = KVLSHARE_get_wizard_type();
    char data_path[ORTZSHARE_PATH_SIZE] = "";
    if (ORTZSHARE_ask_mold_fspec0(app, data_folder.c_str(), data_file.c_str(), data_path) != 0) return -1;
    ortz::copy_text(client->data_sheet_path, data_path);

    // The old current sheet is released before the new read, so a failure from here on leaves no
    // current sheet at all.
    kq_free_std_sheet_data();
    OwnedSheet sheet;
    // What is wrong with the sheet is told by the dialog fill, which reads it again.
    if (!ortz::read_part_data_sheet(client->data_sheet_path, &sheet.t).empty()) return -1;
    int count = 0;
    sheet_search_record(&sheet.t, kAllRecords, nullptr, &count); // the first record is the current one

    char dump[QX_FSPEC_BUFSIZE] = "";
    // A DUMP_PART_NAME field replaces the register's model file and turns dump-part mode on.
    if (sheet_get_field_value(&sheet.t, "DUMP_PART_NAME", dump, sizeof dump) == 0) {
        client->dump_part_mode = 1;
        model_file = dump;
    } else {
        client->dump_part_mode = 0;
    }
    kq_set_keep_list(client->data_sheet_path);
    // Ownership passes to g_sheet, and emptying sheet.t keeps the OwnedSheet destructor from
    // releasing rows that g_sheet now holds.
    kq_set_sheet_data(&sheet.t);
    sheet.t = sheet_table{nullptr, 0, 0, -1, ""};
    // Set after kq_set_sheet_data, which clears it.
    g_fresh_spec = client->data_sheet_path;

    // These install types take the model name as it stands. The others resolve folder and file to
    // a full path, and a failed resolve is not reported.
    if (client->install_type == KQ_INSTALL_RVM_CLONE || client->install_type == KQ_INSTALL_RVM_REFER ||
        (client->install_type == KQ_INSTALL_PART_FAMILY && ortz::managed_mode())) {
        ortz::copy_text(client->model_path, model_file);
    } else {
        char model_path[ORTZSHARE_PATH_SIZE] = "";
        ORTZSHARE_ask_mold_fspec0(app, model_folder.c_str(), model_file.c_str(), model_path);
        ortz::copy_text(client->model_path, model_path);
    }
    // For example, folder "std/" or "std" with file "bolt.xls" both give "std/bolt.xls"; a
    // separator is added only when the folder lacks one.
    bool folder_ends = !data_folder.empty() && (data_folder.back() == '/' || data_folder.back() == '\\');
    kq_set_data_file_rel_path((data_folder + (folder_ends ? "" : "/") + data_file).c_str());
    return 0;
}

// Uses only the first value ending in .ubm, .xbm or .bmp. That value is split at commas into
// client->bitmaps, the index is reset, the arrows are enabled only for more than one image, and
// the first image is shown.
extern "C" int zb_put_image(int dialog, kq_std_client_data* client, char** names, char** values) {
    if (names == nullptr && values == nullptr) return -1;
    if (client == nullptr) return 0;
    for (char** v = values; v && *v; ++v) {
        std::string value = *v;
        // The minimum length of 5 makes a bare ".bmp" with no name in front of it not count as an
        // image.
        if (value.size() < 5 ||
            !(ends_with(value, ".ubm") || ends_with(value, ".xbm") || ends_with(value, ".bmp")))
            continue;
        zb_free_str_list(&client->bitmaps);
        zb_decompose_str_2(value.c_str(), ",", &client->bitmaps);
        client->bitmap_index = 0;
        int sensitive = zb_str_list_count(client->bitmaps) > 1 ? 1 : 0;
        KQ_UI_set_item_sensitive(dialog, "LEFTARROW", -1, sensitive);
        KQ_UI_set_item_sensitive(dialog, "RIGHTARROW", -1, sensitive);
        if (client->bitmaps == nullptr) break;
        std::string first = client->bitmaps[0];
        char path[ORTZSHARE_PATH_SIZE] = "";
        // A name starting with '.' is taken relative to the current data sheet's path; any other
        // name is resolved by the application's folder rules.
        int rc = first.rfind('.', 0) == 0
                     ? zb_get_path_from_relative_path(g_sheet.path, first.c_str(), path)
                     : ORTZSHARE_ask_mold_fspec(KVLSHARE_get_wizard_type(), first.c_str(), path);
        int kind = 0;
        // The image is shown only when the path resolved, the existence check succeeded and it
        // reported kind 1.
        if (rc == 0 && path[0] != '\0' && QX_FILE_ask_exists(path, &kind) == 0 && kind == 1)
            zb_put_bitmap(dialog, path);
        break;
    }
    return 0;
}

// ---- name, highlight, comment ----

extern "C" int zb_std_askname(int dialog, char* name) {
    // Returns -1 when STD_NAME cannot be read, and 0 when STD_OPT is hidden or its visibility
    // unreadable. Otherwise it returns the STD_OPT value plus one, where a negative or unreadable
    // value counts as 0 and gives 1. name must hold QX_FSPEC_BUFSIZE bytes.
    char text[QX_FSPEC_BUFSIZE] = "";
    if (ORTZSHARE_UI_ask_item_text(dialog, "STD_NAME", text, sizeof text) != 0) return -1;
    if (name) ortz::copy_text(name, QX_FSPEC_BUFSIZE, text);
    int visible = 0;
    if (ask_int_attr(dialog, "STD_OPT", QX_STYLER_VISIBILITY, &visible) != 0 || !visible) return 0;
    int chosen = 0;
    if (ask_int_attr(dialog, "STD_OPT", QX_STYLER_VALUE, &chosen) != 0 || chosen < 0) chosen = 0;
    return chosen + 1;
}

extern "C" int zb_remove_std_highlight(void) {
    // The saved occurrence is unhighlighted only while it is live. The saved value is cleared only
    // in the mold application, so elsewhere it stays for later calls.
    tag_t occ = kq_ask_std_occ_save();
    if (occ != NULL_TAG && QX_OBJ_ask_status(occ) == kObjectAlive) QX_DISP_set_highlight(occ, 0);
    if (KVLSHARE_get_wizard_type() == ortz::kMoldApp) kq_set_std_occ_save(NULL_TAG);
    return 0;
}

// Collects the dialog's dimension names and values, adds every other field of the current record
// that the dialog lacks, and labels COMMENT with the sheet comment and the catalog attribute.
extern "C" int zb_set_comment_and_catalog(int dialog) {
    std::vector<std::string> names, values;
    zb_ask_dim(dialog, names, values);
    sheet_table* sheet = &g_sheet;
    if (sheet->rows != nullptr) {
        char** fields = nullptr;
        sheet_get_field_name_list(sheet, &fields);
        for (char** f = fields; f && *f; ++f) {
            std::string field = *f;
            // A leading '#' is dropped both for the comparison and for the name passed on, so a
            // field "#L" and a dialog dimension "L" count as one.
            std::string bare = !field.empty() && field[0] == '#' ? field.substr(1) : field;
            if (bare.empty() || index_of(names, bare) >= 0) continue;
            char value[1024] = "";
            if (sheet_get_field_value(sheet, field.c_str(), value, sizeof value) != 0) continue;
            names.push_back(bare);
            values.push_back(value);
        }
        zb_free_str_list(&fields);
    }
    char comment[1024] = "";
    if (sheet->rows != nullptr) sheet_ask_keyword_value(sheet, SHEET_KEY_COMMENT, comment, sizeof comment);
    char catalog[ZB_CATALOG_ATTR_SIZE] = "";
    if (sheet->rows != nullptr && !names.empty()) {
        StringList n(names), v(values);
        zb_ask_catalog_attribute(sheet, n.list, v.list, catalog);
    }
    std::string label = comment;
    // For example, comment "ISO" and catalog "M6x20" give the label "ISO", a newline, then
    // "M6x20"; either one alone appears without the newline.
    if (catalog[0] != '\0') {
        if (!label.empty()) label.push_back('\n');
        label.append(catalog);
    }
    return ORTZSHARE_UI_set_item_label(dialog, "COMMENT", label.c_str());
}

// ---- cooling-hole parent ----

extern "C" int kq_cooling_hole_parent(int mode, tag_t object, char* name) {
    // Mode 0 records object as the parent when it carries ZB_COOLING_HOLE of any attribute type,
    // and returns the find's code. Any other mode returns the part name of the recorded parent, or
    // -1 when none is recorded or it is no longer live.
    if (mode == 0) {
        int type_found = 0;
        int rc = QX_ATTR_find_attribute(object, QX_ATTR_any, "ZB_COOLING_HOLE", &type_found);
        if (rc == 0 && type_found != 0) g_cooling_parent = object;
        return rc;
    }
    if (g_cooling_parent == NULL_TAG || QX_OBJ_ask_status(g_cooling_parent) != kObjectAlive) return -1;
    // The stored tag itself is replaced by its prototype, so later calls start from the prototype.
    if (QX_ASSEM_is_occurrence(g_cooling_parent))
        g_cooling_parent = QX_ASSEM_ask_prototype_of_occ(g_cooling_parent);
    tag_t part = g_cooling_parent;
    int type = 0, subtype = 0;
    QX_OBJ_ask_type_and_subtype(part, &type, &subtype);
    // An object that is not a part is replaced by the part that holds it before its name is asked.
    if (type != QX_part_type) PART_ask_part_of_object(part, &part);
    char text[QX_FSPEC_BUFSIZE] = "";
    int rc = QX_PART_ask_part_name(part, text);
    if (name) ortz::copy_text(name, QX_FSPEC_BUFSIZE, text);
    return rc;
}

// ---- standard-part occurrences ----

extern "C" tag_t zb_ask_std_parent_occ(tag_t occurrence) {
    // Looks only one level up: the immediate parent component counts when its standard-part value
    // is 1, or 3 in the die application.
    tag_t occ = part_occurrence_of(occurrence);
    if (occ == NULL_TAG) return NULL_TAG;
    tag_t parent = QX_ASSEM_ask_parent_component(occ);
    if (parent == NULL_TAG) return NULL_TAG;
    int value = std_part_value(parent);
    if (value == 1 || (die_app() && value == 3)) return parent;
    return NULL_TAG;
}

extern "C" tag_t zb_ask_std_parent_occ1(tag_t occurrence) {
    // Starts from the occurrence itself, so it can return its own argument. The first component
    // with value 1 or 2, or 3 in the die application, wins; NULL_TAG once the climb passes the
    // root.
    for (tag_t occ = part_occurrence_of(occurrence); occ != NULL_TAG;
         occ = QX_ASSEM_ask_parent_component(occ)) {
        int value = std_part_value(occ);
        if (value == 1 || value == 2 || (die_app() && value == 3)) return occ;
    }
    return NULL_TAG;
}

// Climbs while the value is -1 or 1 and returns the first component with another value, or the
// topmost component. Each parent climbed into is appended to *list, which must point at a
// qx_list_p_t and is created on first use; a null list only skips the collecting.
extern "C" tag_t zb_ask_std_root_parent_occ(tag_t occurrence, void** list) {
    tag_t occ = part_occurrence_of(occurrence);
    if (occ == NULL_TAG) return NULL_TAG;
    while (true) {
        int value = std_part_value(occ);
        if (value != -1 && value != 1) return occ;
        tag_t parent = QX_ASSEM_ask_parent_component(occ);
        if (parent == NULL_TAG) return occ;
        if (list != nullptr) {
            qx_list_p_t* l = reinterpret_cast<qx_list_p_t*>(list);
            if (*l == nullptr) QX_LIST_create(l);
            if (*l != nullptr) QX_LIST_put_item(*l, parent);
        }
        occ = parent;
    }
}

// ---- part names and numbers ----

extern "C" int KQ_STD_ask_part_name_from_part_number(const char* number, char* name) {
    return name_from_number(g_numbers, number, name);
}
extern "C" int KQ_STD_ask_part_number_from_part_name_index(const char* name, int index, char* number) {
    return number_from_name_index(g_numbers, name, index, number);
}
// Clears only g_numbers; g_numbers2 keeps its entries.
extern "C" int KQ_STD_free_part_number_name_list(void) {
    g_numbers.entries.clear();
    return 0;
}
extern "C" int KQ_STD_ask_part_name_from_part_number2(const char* number, char* name) {
    return name_from_number(g_numbers2, number, name);
}
extern "C" int KQ_STD_ask_part_number_from_part_name_index2(const char* name, int index, char* number) {
    return number_from_name_index(g_numbers2, name, index, number);
}
// Clears only g_numbers2; g_numbers keeps its entries.
extern "C" int KQ_STD_free_part_number_name_list2(void) {
    g_numbers2.entries.clear();
    return 0;
}

// The buffer form copies the first-match number into number, which must hold QX_FSPEC_BUFSIZE
// bytes.
int KQ_STD_ask_part_number_from_part_name(const char* name, char* number) {
    return number_from_name(g_numbers, name, number);
}
// The occurrence form picks the number by the occurrence's part and returns it in host memory in
// *out, or null when nothing matches.
int KQ_STD_ask_part_number_from_part_name(const char* name, tag_t occurrence, char** out) {
    return number_from_name_occ(g_numbers, name, occurrence, out);
}
int KQ_STD_ask_part_number_from_part_name2(const char* name, char* number) {
    return number_from_name(g_numbers2, name, number);
}
int KQ_STD_ask_part_number_from_part_name2(const char* name, tag_t occurrence, char** out) {
    return number_from_name_occ(g_numbers2, name, occurrence, out);
}

// ---- dialog state ----

extern "C" void kq_set_data_file_rel_path(const char* path) {
    // A null path clears the stored path.
    g_rel_path = path ? path : "";
}
extern "C" void kq_ask_data_file_rel_path(char* path) {
    if (path) ortz::copy_text(path, QX_FSPEC_BUFSIZE, g_rel_path);
}

// Returns -1 for a null or unknown title and leaves name untouched; otherwise it copies the cached
// name into name, which must hold QX_FSPEC_BUFSIZE bytes.
extern "C" int zb_std_ask_cached_parent(const char* title, char* name) {
    if (title == nullptr) return -1;
    for (const auto& e : g_parent_cache)
        if (e.first == title) {
            if (name) ortz::copy_text(name, QX_FSPEC_BUFSIZE, e.second);
            return 0;
        }
    return -1;
}
extern "C" void zb_std_put_cached_parent(const char* title, const char* name) {
    if (title == nullptr) return;
    for (auto& e : g_parent_cache)
        if (e.first == title) {
            e.second = name ? name : "";
            return;
        }
    g_parent_cache.emplace_back(title, name ? name : "");
}
extern "C" void zb_std_free_cached_parent_list(void) {
    g_parent_cache.clear();
}

namespace ortz {

// Goes through g_numbers and, in managed mode, may add an entry for a number not yet cached.
std::string part_name_of_number(const std::string& number) {
    char name[QX_FSPEC_BUFSIZE] = "";
    KQ_STD_ask_part_name_from_part_number(number.c_str(), name);
    return name;
}

// Reads the cache only and never asks the database, so a name not yet cached comes back unchanged.
std::string part_number_of_name(const std::string& name) {
    return number_from_name(g_numbers, name);
}

// Pointer to the shared table itself: it stays valid, but its rows change with each set or free.
sheet_table* current_data_sheet() {
    return &g_sheet;
}

// True only once for the sheet the part choice just read: the handover is cleared whatever the
// answer, and on success current_record becomes -1 so that no record is chosen yet. A different
// spec, or a sheet freed since, gives false.
bool take_fresh_data_sheet(const char* spec) {
    bool fresh = spec != nullptr && !g_fresh_spec.empty() && g_fresh_spec == spec && g_sheet.rows != nullptr;
    g_fresh_spec.clear();
    if (fresh) g_sheet.current_record = -1;
    return fresh;
}

// Turns the name into a number through g_numbers and then into a file name; when encoding fails
// the number itself is tried. NULL_TAG for an empty name or when no loaded part has that file
// name.
tag_t loaded_part_of_name(const std::string& name) {
    if (name.empty()) return NULL_TAG;
    char encoded[QX_FSPEC_BUFSIZE] = "";
    std::string number = part_number_of_name(name);
    if (zb_encode_part_file_name(number.c_str(), encoded) != 0) ortz::copy_text(encoded, number);
    tag_t part = NULL_TAG;
    if (PART_ask_part_of_filename(encoded, &part) != 0) return NULL_TAG;
    return part;
}

} // namespace ortz
