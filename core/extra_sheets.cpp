// Extra (alteration) sheets: evaluation for the dialog, the changed-option callback, condition
// cells, inter sheets of parameters, parameter and range variables, images and catalog texts.
#include "core/std_extra_sheets_internal.h"
#include "ortzcomint/std_extra_sheets.h"

#include "core/host_helpers.h"
#include "core/std_catalog_internal.h"
#include "core/text_copy.h"
#include "core/text_split.h"
#include "engine_update_common.h"
#include "ortzcomint/std_cascade.h"
#include "ortzcomint/std_catalog.h"
#include "ortzcomint/std_dimension_list.h"
#include "ortzcomint/std_engine.h"
#include "ortzcomint/std_option_cache.h"
#include "ortzshare/datafile.h"
#include "ortzshare/strlist.h"
#include "qx/files.h"
#include "qx/memory.h"
#include "qx/session.h"
#include "qx/styler.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

using namespace ortz::engine;

// ---- the option and scale caches and the cascade's range texts, as this file uses them ----

// Slot of an extra option by label (its value into *value), -1 when not cached.
int extra_option_slot(const std::string& label, std::string* value) {
    int slot = -1;
    zb_get_option_cache(label.c_str(), nullptr, &slot);
    if (slot >= 0 && value != nullptr) {
        char text[ZB_CACHE_TEXT_SIZE] = "";
        kq_get_OPT_extra_val(slot, text);
        *value = text;
    }
    return slot;
}

// Appends or replaces label/value in the extra option cache; the slot, -1 when full.
int cache_extra_option(const std::string& label, const std::string& value) {
    // A nonzero return from the put counts as a full cache. Otherwise the slot is looked up again
    // by label, so the caller gets the position the label actually holds.
    if (zb_put_option_cache(label.c_str(), value.c_str()) != 0) return -1;
    return extra_option_slot(label, nullptr);
}

// The extra option slot of `label` gets a new label and value; -1 when there is none.
int relabel_extra_option(const std::string& label, const std::string& new_label, const std::string& value) {
    // Only an existing slot is changed. A label that was never cached is not added, and the call
    // returns -1.
    int slot = extra_option_slot(label, nullptr);
    if (slot < 0) return -1;
    kq_put_OPT_extra_lab(slot, new_label.c_str());
    kq_put_OPT_extra_val(slot, value.c_str());
    return 0;
}

// Variable tokens replaced from the dimension list: 0 replaced, 1 none, -1 a token without row.
int replace_variables(int dialog, const std::string& text, std::string& result) {
    // The replaced text is copied out whatever the return code, so on -1 the result still holds
    // whatever the replacement left in the buffer.
    char out[KQ_RANGE_TEXT_SIZE] = "";
    int rc = kq_replace_var_01(dialog, 1, text.c_str(), nullptr, out);
    result = out;
    return rc;
}

// Fills extra option item n with the choices (the cached value preselected) and caches the choice.
int change_extra_option(int dialog, int item, const std::string& label,
                        const std::vector<std::string>& choices) {
    // The choices are copied into a host string list for the call. The list is freed after the
    // change whether or not the change succeeded.
    char** list = nullptr;
    for (const std::string& c : choices)
        zb_add_str_list(&list, c.c_str());
    int rc = zb_change_option_01(dialog, item, label.c_str(), list);
    zb_free_str_list(&list);
    return rc;
}

// The evaluated ends of a range text; without a default the minimum comes back as the default.
int range_ends(int dialog, const std::string& text, double* minimum, double* deflt, double* maximum,
               double* step) {
    // The return code is passed through unchanged, so 0 means all four ends were evaluated.
    return kq_range_sperate_01(dialog, text.c_str(), 1, nullptr, minimum, deflt, maximum, step);
}

// Upper bound on each of the parameter and range tables; remember drops new names beyond it.
constexpr int kMaxVariables = 50;
// Number of extra-sheet positions: it sizes option_names and bounds every sheet index checked in
// this file.
constexpr int kExtraSheets = 15;
constexpr std::size_t kVarNameMax = 25;
constexpr std::size_t kFormulaMax = 100;
constexpr std::size_t kKeepPathMax = 255;
constexpr std::size_t kMainBitmapMax = 271;
constexpr const char* kNone = "None";

struct Variable {
    std::string name, formula;
};

// Shared by every call in this file. keep_path is the data sheet path whose part before "::"
// resolves "::" sheet names. option_names holds, per sheet index, the option a condition list
// created. saved_names and saved_values are a snapshot of the dimension list, valid only while
// saved is true.
struct ExtraState {
    std::string keep_path;
    std::string main_bitmap, sub_bitmap;
    std::array<std::string, kExtraSheets> option_names;
    std::vector<Variable> parameters, ranges;
    bool saved = false;
    std::vector<std::string> saved_names, saved_values;
};

// A function-local static, so one state serves all dialogs. It is built on first use.
ExtraState& state() {
    static ExtraState s;
    return s;
}

bool is_none(const std::string& s) {
    return iequals(s, "none");
}
bool none_or_empty(const std::string& s) {
    return s.empty() || is_none(s);
}

// Appends a variable, or replaces the formula of the one of that name. Beyond the table's size
// nothing is added.
void remember(std::vector<Variable>& table, const std::string& name_in, const std::string& formula_in) {
    // Name and formula are cut before the lookup, so the comparison uses the cut name.
    std::string name = cut(name_in, kVarNameMax), formula = cut(formula_in, kFormulaMax);
    for (Variable& v : table)
        if (v.name == name) {
            v.formula = formula;
            return;
        }
    // At 50 entries a new name is dropped silently, while formulas of names already present are
    // still replaced.
    if (table.size() < static_cast<std::size_t>(kMaxVariables)) table.push_back({name, formula});
}

// Scans a fresh copy of the whole dimension list on each call, and the first matching name wins.
// found tells an empty value apart from a missing row, since both return "".
std::string dim_value(int dialog, const std::string& name, bool* found = nullptr) {
    std::vector<std::string> names, values;
    zb_ask_dim(dialog, names, values);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) {
            if (found) *found = true;
            return values[i];
        }
    if (found) *found = false;
    return "";
}

void add_dim(int dialog, const std::string& name, const std::string& value, std::size_t max) {
    // The whole "name=value" entry is cut to max, so a long value loses its tail. With max 149, a
    // 20-character name leaves 128 characters for the value.
    zb_add_dim_list(dialog, cut(name + "=" + value, max).c_str());
}

std::string format3(double v) {
    char buf[64];
    // Always three decimals, for example 12.5 becomes "12.500" and 7 becomes "7.000".
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

// The path of a sheet named in a data sheet's extra-sheet or parameter section.
bool sheet_path(const std::string& name, std::string& path) {
    // A name starting with "::" is joined to keep_path up to its first "::". For example,
    // keep_path "a/b.xls::X" and name "::Y" give "a/b.xls::Y". An empty base fails even though a
    // path is still written.
    if (name.rfind("::", 0) == 0) {
        std::string base = state().keep_path;
        std::size_t sep = base.find("::");
        if (sep != std::string::npos) base = base.substr(0, sep);
        path = base + name;
        return !base.empty();
    }
    // Any other name is looked up as a mold file specification for the current wizard type.
    char found[ORTZSHARE_PATH_SIZE] = "";
    if (ORTZSHARE_ask_mold_fspec(KVLSHARE_get_wizard_type(), name.c_str(), found) != 0) return false;
    path = found;
    return true;
}

bool read_sheet(const std::string& name, sheet_table* table) {
    std::string path;
    *table = sheet_table{};
    if (!sheet_path(name, path)) return false;
    if (ORTZSHARE_read_spreadsheet(KVLSHARE_get_wizard_type(), path.c_str(), table) != 0) {
        sheet_release_memo(table);
        return false;
    }
    return true;
}

std::vector<std::string> field_names(const sheet_table* table) {
    StringList names;
    sheet_get_field_name_list(table, &names.list);
    return to_vector(names.list);
}

std::vector<std::string> search(sheet_table* table, const std::string& condition) {
    StringList list;
    // A count of zero or less yields an empty vector, which every caller treats as no matching
    // record.
    if (sheet_search_record(table, condition.c_str(), &list.list, nullptr) <= 0) return {};
    return to_vector(list.list);
}

std::string current(const sheet_table* table, const std::string& field) {
    // Reads the field from the table's current record into a 1024-byte buffer. Any read error
    // gives "".
    char value[1024] = "";
    if (sheet_get_field_value(table, field.c_str(), value, sizeof value) != 0) return "";
    return value;
}

// The catalog slot of an extra sheet from its column names; -1 after the error message.
int catalog_slot(const std::vector<std::string>& fields, bool clear = true) {
    int number = 0;
    // Column 3 of an extra sheet names its catalog column. Callers check for five columns first,
    // so fields[3] exists.
    if (zb_get_cat_num(fields[3].c_str(), &number) != 0) {
        message_box(QX_MSG_translate("Catalog number -- error\n"));
        return -1;
    }
    // CATn fills slot n - 1: CAT2 to CAT15 the extra sheets' slots 1 to 14.
    if (clear) kq_put_CAT_val(number - 1, "");
    return number - 1;
}

// The catalog text and image of the current record.
void take_catalog_and_bitmap(const sheet_table* extra, const std::vector<std::string>& fields, int slot) {
    // Column 3 gives the catalog text, written only for a valid slot and a text that is neither
    // empty nor none. Column 4 gives the image.
    std::string text = current(extra, fields[3]);
    if (slot >= 0 && !none_or_empty(text)) kq_put_CAT_val(slot, text.c_str());
    std::string image = current(extra, fields[4]);
    // A column named exactly BITMAP sets the main image, cut to kMainBitmapMax. Any other name
    // sets the sub image, even to an empty value.
    if (fields[4] == "BITMAP")
        state().main_bitmap = cut(image, kMainBitmapMax);
    else
        state().sub_bitmap = image;
}

int apply_cells(int dialog, sheet_table* extra, const std::vector<std::string>& cells, int index,
                int restore) {
    // Converts the cells to a host list and hands them, with the sheet index and restore flag, to
    // the condition handler.
    StringList list(cells);
    return zb_extra_handle_condition(dialog, extra, list.list, static_cast<int>(cells.size()), index,
                                     restore);
}

int show_option(int dialog, const std::string& name, const std::vector<std::string>& choices) {
    StringList list(choices);
    return zb_extra_data_option(dialog, name.c_str(), list.list);
}

void set_single_none(int dialog, int slot, const std::string& label) {
    // Extra option items follow the main ones. With 5 main options and slot 2, the item is
    // "OPT_7". It is reset to a single "None" entry at index 0.
    std::string item = "OPT_" + std::to_string(kq_ask_OPT_main_count() + slot);
    StringList one(std::vector<std::string>{kNone});
    zb_change_option_items1(dialog, item.c_str(), label.c_str(), one.list, 0);
}

int count_rows_and_read(const sheet_table* sheet, int keyword, std::vector<std::string>& firsts,
                        std::vector<std::string>& seconds) {
    StringList names, values;
    // Returns the section's row count, -1 when the keyword is missing, and both columns as
    // vectors.
    int n = sheet_ask_keyword_list1(sheet, keyword, &names.list, &values.list);
    firsts = to_vector(names.list);
    seconds = to_vector(values.list);
    return n;
}

} // namespace

// ---- module state ----

extern "C" void kq_set_keep_list(const char* path) {
    // A null path is stored as empty. Longer paths are cut to 255 characters.
    state().keep_path = cut(path ? path : "", kKeepPathMax);
}
extern "C" void kq_ask_keep_list(char* path) {
    // The caller's buffer is taken to hold kKeepPathMax + 1 characters.
    ortz::copy_text(path, kKeepPathMax + 1, state().keep_path);
}
extern "C" void kq_set_save_bitmap_name(const char* name) {
    state().main_bitmap = cut(name ? name : "", kMainBitmapMax);
}

extern "C" void kq_set_PAR_var_count(int count) {
    // Only shrinks the table. With 10 parameters, a count of 4 keeps the first four, while 12 or a
    // negative count leaves all 10.
    if (count >= 0 && static_cast<std::size_t>(count) < state().parameters.size())
        state().parameters.resize(static_cast<std::size_t>(count));
}
extern "C" int kq_ask_PAR_var_count(void) {
    return static_cast<int>(state().parameters.size());
}
extern "C" void kq_set_Range_var_count(int count) {
    // The same shrink-only rule as for parameters, applied to the range table.
    if (count >= 0 && static_cast<std::size_t>(count) < state().ranges.size())
        state().ranges.resize(static_cast<std::size_t>(count));
}
extern "C" int kq_ask_Range_var_count(void) {
    return static_cast<int>(state().ranges.size());
}

namespace ortz {
// Returns copies in table order, so callers cannot change the stored variables.
std::vector<std::pair<std::string, std::string>> parameter_variables() {
    std::vector<std::pair<std::string, std::string>> v;
    for (const Variable& p : state().parameters)
        v.emplace_back(p.name, p.formula);
    return v;
}
std::vector<std::pair<std::string, std::string>> range_variables() {
    std::vector<std::pair<std::string, std::string>> v;
    for (const Variable& p : state().ranges)
        v.emplace_back(p.name, p.formula);
    return v;
}
std::string main_bitmap_name() {
    return state().main_bitmap;
}
std::string sub_bitmap_name() {
    return state().sub_bitmap;
}
void reset_extra_sheet_state() {
    // Replaces the whole state with a fresh default, clearing images, paths, tables, option names
    // and any snapshot.
    state() = ExtraState{};
}
std::string extra_option_name(int index) {
    // An index outside 0 to 14 gives an empty name rather than an error.
    return index >= 0 && index < kExtraSheets ? state().option_names[static_cast<std::size_t>(index)]
                                              : std::string();
}
} // namespace ortz

extern "C" int sheet_ask_keyword_list1(const sheet_table* sheet, int keyword, char*** names, char*** values) {
    if (sheet == nullptr) return -1;
    // The section's rows are collected before the keyword check. A missing keyword row still
    // returns -1, and nothing is appended to the lists.
    std::vector<int> rows = ortz::section_rows(sheet, keyword);
    if (sheet_ask_keyword_row(sheet, keyword) < 0) return -1;
    for (int r : rows) {
        const char* first = sheet->rows[r][0];
        const char* second = sheet->col_count > 1 ? sheet->rows[r][1] : nullptr;
        // The lists are appended to, not replaced. Names are cut to 149 characters, and a row
        // without a second column contributes "Empty" as its value.
        if (names) zb_add_str_list(names, cut(first ? first : "", 149).c_str());
        if (values) zb_add_str_list(values, second ? second : "Empty");
    }
    return static_cast<int>(rows.size());
}

// ---- variables ----

extern "C" int zb_cal_par_var(int dialog) {
    // Evaluates parameters in table order. Each result goes into the dimension list, so a later
    // formula can use an earlier one's row. The first failure returns -1 and keeps the values
    // already written.
    for (const Variable& v : std::vector<Variable>(state().parameters)) {
        std::string text;
        if (replace_variables(dialog, v.formula, text) < 0) return -1;
        double value = 0;
        if (kq_expression_calculate(text.c_str(), &value) != 0) return -1;
        add_dim(dialog, v.name, format3(value), 119);
    }
    return 0;
}

extern "C" int zb_handle_par_var(int dialog, const char* name) {
    // A null name changes nothing and reports success. Only entries whose name matches are
    // recalculated.
    if (name == nullptr) return 0;
    for (const Variable& v : std::vector<Variable>(state().parameters)) {
        if (v.name != name) continue;
        std::string text;
        replace_variables(dialog, v.formula, text);
        double value = 0;
        if (kq_expression_calculate(text.c_str(), &value) != 0) return -1;
        add_dim(dialog, v.name, format3(value), 119);
    }
    return 0;
}

extern "C" int zb_cal_range_var(int dialog) {
    // Clamps the current dimension value of each range variable into its evaluated ends. For
    // example, min 10, max 50 and a row of "60" write "50.000". Values inside the range are left
    // as they are, and names without a row or ranges that fail to evaluate are skipped.
    for (const Variable& v : std::vector<Variable>(state().ranges)) {
        bool found = false;
        std::string row = dim_value(dialog, v.name, &found);
        if (!found) continue;
        double minimum = 0, deflt = 0, maximum = 0, step = 0;
        if (range_ends(dialog, v.formula, &minimum, &deflt, &maximum, &step) != 0) continue;
        double value = std::atof(row.c_str());
        if (value > maximum)
            add_dim(dialog, v.name, format3(maximum), 119);
        else if (value < minimum)
            add_dim(dialog, v.name, format3(minimum), 119);
    }
    return 0;
}

extern "C" int zb_get_expval_from_dimlist(int dialog, const char* name, char** value) {
    // *value is set to null before the lookup, so every failure after the argument check leaves it
    // null.
    if (name == nullptr || value == nullptr) return -1;
    *value = nullptr;
    bool found = false;
    std::string v = dim_value(dialog, name, &found);
    if (!found) return -1;
    *value = qx::host_strdup(v.c_str());
    return 0;
}

// ---- catalog number and images ----

extern "C" int zb_get_cat_num(const char* name, int* number) {
    if (name == nullptr || number == nullptr) return -1;
    // Takes the trailing digits of the trimmed name. For example, "CAT12" gives 12, while "CAT"
    // and "CAT123" fail. A name made only of digits, such as "7", is used whole.
    std::string n = trim(name);
    std::size_t digits = n.find_last_not_of("0123456789");
    std::string tail = digits == std::string::npos ? n : n.substr(digits + 1);
    if (tail.empty() || tail.size() > 2) return -1;
    int value = std::atoi(tail.c_str());
    // Numbers outside 1 to ZB_CATALOG_TEXT_MAX are rejected, and *number is written only on
    // success.
    if (value < 1 || value > ZB_CATALOG_TEXT_MAX) return -1;
    *number = value;
    return 0;
}

extern "C" int zb_put_main_sub_bitmap(int dialog, int which, const kq_std_client_data* client) {
    // Does nothing unless the bitmap option reports 1. Every later path returns 0, and failures
    // are shown as placeholder images.
    if (kq_ask_bitmap_option(dialog) != 1) return 0;
    auto set_direct = [dialog](const char* item, const char* image) {
        ortz::set_item_string(dialog, item, QX_STYLER_BITMAP, image);
    };
    // The main image goes to PARTICON. An empty or none name, or a failed put, shows
    // kq_nobitmap.ubm instead.
    if (which == 0) {
        const std::string& name = state().main_bitmap;
        if (name.empty() || is_none(name) || zb_put_bitmap(dialog, name.c_str()) != 0)
            set_direct("PARTICON", "kq_nobitmap.ubm");
        return 0;
    }
    const std::string& name = state().sub_bitmap;
    // A sub image that is empty or none shows kq_empty.bmp, which differs from the image used when
    // a named file cannot be shown.
    if (name.empty() || is_none(name)) {
        set_direct("PARTICON01", "kq_empty.bmp");
        return 0;
    }
    char path[QX_FSPEC_BUFSIZE] = "";
    bool ok = false;
    // A name starting with '.' is resolved against the client's data sheet path. This needs a
    // client and a non-empty result.
    if (name[0] == '.') {
        ok = client != nullptr &&
             zb_get_path_from_relative_path(client->data_sheet_path, name.c_str(), path) == 0 && *path;
    } else {
        // Other names keep only the part from "standard" or "moldbase", with backslashes turned to
        // slashes and a leading slash added. For example, "C:\lib\standard\x.bmp" becomes
        // "/standard/x.bmp".
        std::size_t at = name.find("standard");
        if (at == std::string::npos) at = name.find("moldbase");
        std::string logical = at == std::string::npos ? name : name.substr(at);
        for (char& c : logical)
            if (c == '\\') c = '/';
        if (logical[0] != '/') logical = "/" + logical;
        ok = ORTZSHARE_ask_mold_fspec(KVLSHARE_get_wizard_type(), logical.c_str(), path) == 0;
    }
    int kind = 0;
    // The resolved file must exist with kind 1 and load into PARTICON01. Otherwise kq_nobitmap.ubm
    // is shown.
    if (!ok || QX_FILE_ask_exists(path, &kind) != 0 || kind != 1 ||
        zb_put_bitmap1(dialog, "PARTICON01", path) != 0)
        set_direct("PARTICON01", "kq_nobitmap.ubm");
    return 0;
}

// ---- options, condition cells and inter sheets ----

extern "C" int zb_extra_data_option(int dialog, const char* name_in, char** choices_in) {
    if (name_in == nullptr) return 0;
    std::string name = name_in;
    // The record search lists one value per record: a value is offered once.
    std::vector<std::string> choices;
    // Keeps the first occurrence of each choice in its original order. For example, {"A","B","A"}
    // becomes {"A","B"}.
    for (const std::string& c : to_vector(choices_in))
        if (std::find(choices.begin(), choices.end(), c) == choices.end()) choices.push_back(c);
    std::string cached;
    int slot = extra_option_slot(name, &cached);
    // A cached label reuses its slot. A new one takes the next extra position, counted after the
    // main options.
    int item_number = kq_ask_OPT_main_count() + (slot >= 0 ? slot : kq_ask_OPT_extra_count());
    // The cached value is preselected when it is among the choices. Otherwise the first choice is,
    // or "" when there are none.
    std::string chosen = choices.empty() ? "" : choices.front();
    for (const std::string& c : choices)
        if (slot >= 0 && c == cached) chosen = c;
    // Only items numbered below 15 are refilled. The dimension row and cache entry are written in
    // every case, so with no choices they hold an empty value.
    if (item_number < 15 && !choices.empty()) change_extra_option(dialog, item_number, name, choices);
    add_dim(dialog, name, chosen, 149);
    cache_extra_option(name, chosen);
    zb_show_extra_opt_label(dialog);
    return 0;
}

extern "C" int zb_extra_handle_inter_sheet(int dialog, sheet_table* extra, const char* name_in,
                                           const char* value_in) {
    // Finds the inter-parameter row whose assignment names this option, then reads the sheet named
    // in that row's first column.
    if (extra == nullptr || name_in == nullptr) return -1;
    std::string name = name_in;
    std::vector<std::string> sheets, assignments;
    if (count_rows_and_read(extra, SHEET_KEY_INTER_PARAM, sheets, assignments) <= 0) return -1;
    std::size_t row = 0;
    for (; row < sheets.size(); ++row) {
        std::string n, v;
        if (zb_split_exp(assignments[row], n, v) == 0 && n == name) break;
    }
    if (row == sheets.size()) return -1;
    sheet_table inter{};
    if (!read_sheet(sheets[row], &inter)) return -1;
    bool found = false;
    std::string value = dim_value(dialog, name, &found);
    // The dimension list's current value wins. value_in is used only when the option has no row
    // yet.
    if (!found) value = value_in ? value_in : "";
    int rc = -1;
    StringList list;
    int count = 0;
    std::string condition = cut(name + "==" + value, 149);
    sheet_search_record(&inter, condition.c_str(), &list.list, &count);
    // Only a search with exactly one match copies the record. Every column except the first is
    // written into the dimension list.
    if (count == 1) {
        std::vector<std::string> fields = field_names(&inter);
        for (std::size_t c = 1; c < fields.size(); ++c)
            add_dim(dialog, fields[c], current(&inter, fields[c]), 149);
        rc = 0;
    }
    sheet_release_memo(&inter);
    return rc;
}

extern "C" int zb_extra_handle_condition(int dialog, sheet_table* extra, char** cells_in, int count,
                                         int index, int restore) {
    ExtraState& s = state();
    // Scale labels are hidden and the extra scale count reset before the cells, so scales made
    // below count from the main ones.
    zb_hide_extra_scale_label(dialog);
    kq_set_SCALE_extra_count(0);
    bool index_ok = index >= 0 && index < kExtraSheets;
    for (int k = 0; k < count && cells_in && cells_in[k]; ++k) {
        std::string cell = cells_in[k];
        // Cells that are empty, none or hide are skipped. So are cells without a usable
        // "name=value" split.
        if (none_or_empty(cell) || iequals(cell, "hide")) continue;
        std::string name, value;
        if (zb_split_exp(cell, name, value) != 0 || value.empty()) continue;
        switch (sheet_field_type(value.c_str())) {
        case SHEET_TYPE_TEXT:
            // A text value goes in as the cell itself. Any parameter of that name takes the text
            // as its formula.
            zb_add_dim_list(dialog, cell.c_str());
            for (Variable& v : s.parameters)
                if (v.name == name) v.formula = cut(value, kFormulaMax);
            // An option shown for the name offers the one value the row allows, so that the
            // option, the part and the choices saved on it agree.
            if (extra_option_slot(name, nullptr) >= 0) show_option(dialog, name, {value});
            break;
        case SHEET_TYPE_NUMBER_LIST:
        case SHEET_TYPE_TEXT_LIST:
        case SHEET_TYPE_FORMULA_LIST: {
            // List values split on commas, with empty pieces dropped. For example, "10,,20" gives
            // {"10","20"}.
            std::vector<std::string> choices = ortz::split_nonempty(value, ',');
            if (choices.empty()) break;
            if (index_ok) {
                std::string& slot_name = s.option_names[static_cast<std::size_t>(index)];
                // The option an earlier record of this sheet created is relabeled to the new name
                // with its first choice. A failed relabel aborts the remaining cells with -1.
                if (!slot_name.empty() && !is_none(slot_name) &&
                    relabel_extra_option(slot_name, name, choices.front()) != 0)
                    return -1;
                // The name is cut to one character less than kVarNameMax.
                slot_name = cut(name, kVarNameMax - 1);
            }
            show_option(dialog, name, choices);
            // The inter sheet is looked up with the first choice, whatever option value is later
            // shown.
            zb_extra_handle_inter_sheet(dialog, extra, name.c_str(), choices.front().c_str());
            break;
        }
        case SHEET_TYPE_RANGE: {
            double minimum = 0, deflt = 0, maximum = 0, step = 0;
            // A range that does not evaluate makes no scale.
            if (range_ends(dialog, value, &minimum, &deflt, &maximum, &step) != 0) break;
            double chosen = deflt;
            // A cached scale keeps its value. Otherwise the default is used, unless a restore runs
            // with a snapshot, in which case the saved value of the last matching name is used.
            if (zb_get_scale_cache(name.c_str(), &chosen) < 0) {
                chosen = deflt;
                if (restore == 1 && s.saved) {
                    for (std::size_t i = 0; i < s.saved_names.size(); ++i)
                        if (s.saved_names[i] == name) chosen = std::atof(s.saved_values[i].c_str());
                }
            }
            zb_put_scale_cache(name.c_str(), chosen, step, minimum, maximum, value.c_str());
            // The newest scale's position is taken from the main and extra counts after the put.
            // Only positions 0 to 9 get a dialog scale, but the row and range variable are written
            // regardless.
            int item = kq_ask_SCALE_main_count() + kq_ask_SCALE_extra_count() - 1;
            if (item >= 0 && item < 10)
                kq_scale_setting(dialog, item, name.c_str(), chosen, minimum, maximum, step);
            add_dim(dialog, name, format3(chosen), 99);
            remember(s.ranges, name, value);
            break;
        }
        case SHEET_TYPE_FORMULA: {
            std::string text;
            // Returns 0 when variables were replaced, 1 when none were, and -1 on a token without
            // a row. That last case, or a failed calculation, aborts all remaining cells.
            int replaced = replace_variables(dialog, value, text);
            double result = 0;
            if (replaced < 0 || kq_expression_calculate(text.c_str(), &result) != 0) return -1;
            add_dim(dialog, name, format3(result), 119);
            // Only formulas that used variables are remembered for recalculation. For example,
            // "a+2" is stored while "3*4" is only written.
            if (replaced == 0) remember(s.parameters, name, value);
            break;
        }
        default:
            // An unknown field type stops the cell loop, so the cells that follow are not applied.
            message_box(QX_MSG_translate("Invalid Type in Condition"));
            return -1;
        }
    }
    return 0;
}

extern "C" int zb_del_inter_sheet_para(int dialog, sheet_table* extra) {
    std::vector<std::string> sheets, assignments;
    // A missing section gives -1. An empty section removes nothing and returns 0.
    if (extra == nullptr || count_rows_and_read(extra, SHEET_KEY_INTER_PARAM, sheets, assignments) < 0)
        return -1;
    for (const std::string& name : sheets) {
        sheet_table inter{};
        // Every column name of each inter sheet is removed from the dimension list, the first
        // column included. A sheet that cannot be read stops with -1.
        if (!read_sheet(name, &inter)) return -1;
        for (const std::string& field : field_names(&inter))
            zb_delete_dim_list(dialog, field.c_str());
        sheet_release_memo(&inter);
    }
    return 0;
}

extern "C" int zb_del_rubbish_dim(int dialog, sheet_table* extra) {
    if (extra == nullptr) return 0;
    // Without a header row nothing is removed.
    int header = sheet_ask_keyword_row(extra, SHEET_KEY_HEADER);
    if (header < 0) return 0;
    for (int r = header + 1; r < extra->row_count; ++r) {
        // Reads column 2 of each row after the header, which holds the condition cells.
        const char* cell = extra->col_count > 2 ? extra->rows[r][2] : nullptr;
        if (cell == nullptr) continue;
        std::string text = cell, name, value;
        // Cells that are empty or only '=' signs are skipped. Each remaining "name=value" removes
        // its name.
        if (text.find_first_not_of('=') == std::string::npos) continue;
        if (zb_split_exp(text, name, value) == 0) zb_delete_dim_list(dialog, name.c_str());
    }
    // Inter-sheet columns are removed too. The return code of that removal is not passed on, and
    // the function reports 0.
    zb_del_inter_sheet_para(dialog, extra);
    return 0;
}

// ---- extra sheets ----

extern "C" int zb_get_extra_sheet(const sheet_table* sheet, const char* option_in, sheet_table* extra,
                                  int* kind, int* index) {
    if (sheet == nullptr || option_in == nullptr || extra == nullptr || kind == nullptr || index == nullptr)
        return -1;
    std::string option = option_in;
    std::vector<std::string> names, seconds;
    if (count_rows_and_read(sheet, SHEET_KEY_EXTRA_SHEET, names, seconds) <= 0) return -1;
    int parameter_sheet = -1;
    // Each listed sheet needs exactly five columns. A malformed sheet is reported and skipped, and
    // the search continues.
    for (std::size_t i = 0; i < names.size(); ++i) {
        sheet_table table{};
        if (!read_sheet(names[i], &table)) continue;
        std::vector<std::string> fields = field_names(&table);
        if (fields.size() != 5) {
            message_box(QX_MSG_translate("Alteration Sheet Format Error\n"));
            sheet_release_memo(&table);
            continue;
        }
        // Kind 0 means the option is column 0, the driving option, and it wins when both columns
        // match. Kind 1 means column 1, the driven option. The index is the sheet's position in
        // the section, and the caller then owns the table.
        if (fields[0] == option || fields[1] == option) {
            *kind = fields[0] == option ? 0 : 1;
            *index = static_cast<int>(i);
            *extra = table;
            return 0;
        }
        // Only the first sheet whose inter-parameter assignments name the option is kept as the
        // fallback.
        if (parameter_sheet < 0) {
            std::vector<std::string> inter, assignments;
            count_rows_and_read(&table, SHEET_KEY_INTER_PARAM, inter, assignments);
            for (const std::string& a : assignments) {
                std::string n, v;
                if (zb_split_exp(a, n, v) == 0 && n == option) parameter_sheet = static_cast<int>(i);
            }
        }
        sheet_release_memo(&table);
    }
    // The fallback sheet is read again, since each table is released after its check. It is
    // returned as kind 2.
    if (parameter_sheet < 0 || !read_sheet(names[static_cast<std::size_t>(parameter_sheet)], extra))
        return -1;
    *kind = 2;
    *index = parameter_sheet;
    return 0;
}

extern "C" int zb_handle_extra_sheet(int dialog, sheet_table* extra, const char* option_in, int kind,
                                     const char* value_in, int index) {
    if (extra == nullptr || option_in == nullptr) return -1;
    std::string option = option_in, value = value_in ? value_in : "";
    std::vector<std::string> fields = field_names(extra);
    if (fields.size() != 5) return -1;
    // A parameter of the sheet (kind 2) does not choose its record: the catalog text the record
    // gave stays.
    int slot = catalog_slot(fields, kind != 2);
    // The all-record search runs first, and its list is discarded.
    search(extra, "FIND>=ZB_ALL_RECORD");
    if (kind == 2) {
        // A parameter value is written directly, then spread through its inter sheet. No record is
        // searched.
        add_dim(dialog, option, value, 149);
        zb_extra_handle_inter_sheet(dialog, extra, option.c_str(), value.c_str());
        return 0;
    }
    std::string condition;
    if (kind == 1) {
        // A driven option is matched against the driving option's current value. A missing driving
        // row gives -1.
        bool found = false;
        std::string driving = dim_value(dialog, fields[0], &found);
        if (!found) return -1;
        condition = fields[0] + "==" + driving;
    } else {
        if (value.empty()) return -1;
        // Choosing None empties the sheet's effects. The driven option and the option this sheet's
        // conditions made both become a single None. The current record's catalog text is kept,
        // and the sub image becomes None.
        if (value == kNone) {
            ExtraState& s = state();
            int driven = extra_option_slot(fields[1], nullptr);
            if (driven >= 0) {
                cache_extra_option(fields[1], kNone);
                set_single_none(dialog, driven, fields[1]);
                add_dim(dialog, fields[1], kNone, 149);
            }
            const std::string made =
                index >= 0 && index < kExtraSheets ? s.option_names[static_cast<std::size_t>(index)] : "";
            if (!made.empty() && made != kNone) {
                int slot_made = extra_option_slot(made, nullptr);
                if (slot_made < 0) return -1;
                relabel_extra_option(made, kNone, kNone);
                set_single_none(dialog, slot_made, kNone);
                add_dim(dialog, made, kNone, 149);
            }
            std::string text = current(extra, fields[3]);
            if (slot >= 0 && !none_or_empty(text)) kq_put_CAT_val(slot, text.c_str());
            s.sub_bitmap = kNone;
            return 0;
        }
        // For example, driving column SIZE and value M6 give the condition "SIZE==M6".
        condition = fields[0] + "==" + value;
    }
    std::vector<std::string> listed = search(extra, condition);
    if (listed.empty()) return -1;
    if (listed.size() == 1) {
        // The one value is also the option's only entry and its remembered choice.
        if (kind == 0)
            show_option(dialog, fields[1], listed);
        else
            add_dim(dialog, fields[1], listed.front(), 149);
        // The single record's condition cell is applied with restore 1, so scales without a cache
        // take their saved value.
        if (apply_cells(dialog, extra, {current(extra, fields[2])}, index, 1) != 0) return -1;
        take_catalog_and_bitmap(extra, fields, slot);
        return 0;
    }
    // With several records, kind 1 keeps the driven value just chosen and kind 0 takes the first
    // listed.
    std::string driven_value = kind == 1 ? value : listed.front();
    if (kind == 0) {
        bool usable = true;
        for (const std::string& l : listed)
            usable = usable && !none_or_empty(l);
        // The option is refilled only when no listed value is empty or none.
        if (usable) show_option(dialog, fields[1], listed);
    }
    // For example, this gives "SIZE==M6&&LEN==20". The cells of the records found are applied, and
    // their return code is not checked.
    std::vector<std::string> cells = search(extra, condition + "&&" + fields[1] + "==" + driven_value);
    if (cells.empty()) return -1;
    apply_cells(dialog, extra, cells, index, 1);
    take_catalog_and_bitmap(extra, fields, slot);
    return 0;
}

extern "C" int zb_std_extra_opt_cb(int dialog, const sheet_table* sheet, const char* option,
                                   const char* value) {
    // A session that cannot be opened returns 1 before any state changes.
    if (QX_SESSION_open() != 0) return 1;
    zb_hide_extra_scale_label(dialog);
    zb_init_extra_scale_cache();
    sheet_table extra{};
    int kind = 0, index = 0;
    int rc = -1;
    if (zb_get_extra_sheet(sheet, option, &extra, &kind, &index) == 0) {
        ExtraState& s = state();
        // The dimension list is snapshotted before stale rows are removed. This lets range cells
        // restore values the removal cleared.
        s.saved_names.clear();
        s.saved_values.clear();
        zb_ask_dim(dialog, s.saved_names, s.saved_values);
        s.saved = true;
        zb_del_rubbish_dim(dialog, &extra);
        // A failed handling sets the sub image to None. The callback still reports 0 once a sheet
        // was found.
        if (zb_handle_extra_sheet(dialog, &extra, option, kind, value, index) != 0) s.sub_bitmap = kNone;
        // The snapshot is discarded right after handling, so later condition calls never restore
        // from it.
        s.saved = false;
        s.saved_names.clear();
        s.saved_values.clear();
        sheet_release_memo(&extra);
        rc = 0;
    }
    QX_SESSION_close();
    return rc;
}

extern "C" int zb_std_extra_data_sheet(int dialog, const sheet_table* sheet, int mode) {
    ExtraState& s = state();
    // Option names made by an earlier data sheet are forgotten before this one's sheets run.
    for (std::string& n : s.option_names)
        n.clear();
    std::vector<std::string> names, seconds;
    // A missing sheet or an empty extra-sheet section gives -1, with the sub image set to None.
    if (sheet == nullptr || count_rows_and_read(sheet, SHEET_KEY_EXTRA_SHEET, names, seconds) <= 0) {
        s.sub_bitmap = kNone;
        return -1;
    }
    // keep_path is cut at "::" permanently, so "::" names resolve against the data sheet itself.
    std::size_t sep = s.keep_path.find("::");
    if (sep != std::string::npos) s.keep_path.erase(sep);
    for (std::size_t i = 0; i < names.size(); ++i) {
        int index = static_cast<int>(i);
        sheet_table extra{};
        if (!read_sheet(names[i], &extra)) {
            s.sub_bitmap = kNone;
            message_box(QX_MSG_translate("Spreadsheet problem"));
            continue;
        }
        std::vector<std::string> fields = field_names(&extra);
        if (fields.size() != 5) {
            message_box(QX_MSG_translate("Alteration Sheet Format Error\n"));
            s.sub_bitmap = kNone;
            sheet_release_memo(&extra);
            continue;
        }
        // Wrapped in a lambda so that each early return still reaches the release below.
        [&] {
            int slot = catalog_slot(fields);
            std::vector<std::string> all = search(&extra, cut("FIND>=ZB_ALL_RECORD", 149));
            if (all.empty()) {
                s.sub_bitmap = kNone;
                return;
            }
            // A single driving value becomes a dimension row only. Several values refill the
            // driving option.
            if (all.size() == 1)
                add_dim(dialog, fields[0], all.front(), 149);
            else
                show_option(dialog, fields[0], all);
            bool found = false;
            std::string driving = dim_value(dialog, fields[0], &found);
            // Without a row, the current record's driving value is used. A None value leaves the
            // sheet without an image.
            if (!found) {
                driving = current(&extra, fields[0]);
                if (is_none(driving)) {
                    s.sub_bitmap = kNone;
                    return;
                }
            }
            std::string condition = fields[0] + "==" + driving;
            std::vector<std::string> listed = search(&extra, condition);
            if (listed.empty()) {
                s.sub_bitmap = kNone;
                return;
            }
            if (listed.size() == 1) {
                // The one value is the option's only entry, as when the driving option is chosen:
                // the option shows what the part gets.
                show_option(dialog, fields[1], listed);
                // Condition cells are applied only in mode 0, with restore 0. In any other mode
                // the catalog text and image are still taken.
                if (mode == 0) apply_cells(dialog, &extra, {current(&extra, fields[2])}, index, 0);
                take_catalog_and_bitmap(&extra, fields, slot);
                return;
            }
            bool usable = true;
            for (const std::string& l : listed)
                usable = usable && !none_or_empty(l);
            if (usable) show_option(dialog, fields[1], listed);
            // The driven option's current row wins. Without one, the first listed value is used.
            std::string driven = dim_value(dialog, fields[1], &found);
            if (!found) driven = listed.front();
            std::vector<std::string> cells = search(&extra, condition + "&&" + fields[1] + "==" + driven);
            if (cells.empty()) {
                s.sub_bitmap = kNone;
                return;
            }
            if (mode == 0) apply_cells(dialog, &extra, cells, index, 0);
            take_catalog_and_bitmap(&extra, fields, slot);
        }();
        sheet_release_memo(&extra);
    }
    // Failing sheets are reported and skipped, so the function returns 0 once the section has
    // rows.
    return 0;
}
