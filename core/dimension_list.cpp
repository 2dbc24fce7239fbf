// The dimension list of the standard-part dialog: LIST_DIM rows "name = value" and the items
// that follow the selection.
#include "core/std_dimension_list_internal.h"
#include "core/tolerances.h"
#include "ortzcomint/std_dimension_list.h"

#include "core/host_helpers.h"
#include "core/part_guard.h"
#include "core/std_names.h"
#include "core/std_option_cache_internal.h"
#include "core/text_copy.h"
#include "core/text_edit.h"
#include "ortzcomint/die_variants.h"
#include "ortzcomint/std_cascade.h"
#include "ortzcomint/std_data_layer.h"
#include "ortzcomint/std_engine.h"
#include "ortzcomint/std_option_cache.h"
#include "ortzshare/libneeds_engine.h"
#include "ortzshare/module.h"
#include "ortzshare/strlist.h"
#include "qx/assemblies.h"
#include "qx/expressions.h"
#include "qx/layers.h"
#include "qx/memory.h"
#include "qx/parts.h"
#include "qx/session.h"
#include "qx/styler.h"
#include "qx/tooling.h"
#include "qx/ui.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kList = "LIST_DIM";
constexpr std::size_t kRowMax = ZB_DIM_ROW_SIZE;
constexpr std::size_t kLabelNameMax = 100;
constexpr std::size_t kConditionValueMax = 250;
constexpr int kMainScales = 10;
constexpr int kMainParams = 50;
constexpr std::size_t kCacheText = ZB_CACHE_TEXT_SIZE;

using ortz::cut;

using ortz::trim;

std::string bare(std::string name) {
    if (!name.empty() && name[0] == '*') name.erase(0, 1);
    return name;
}

std::string row_text(const std::string& name, const std::string& value) {
    return cut(name + " = " + value, kRowMax - 1);
}

// ---- Item access ----

using ortz::item_record;
using ortz::set_item_int;
using ortz::set_item_string;

std::vector<std::string> rows(int dialog) {
    std::vector<std::string> out;
    QX_STYLER_item_value_type_t v = item_record(kList, QX_STYLER_SUBITEM_VALUES);
    if (QX_STYLER_ask_value(dialog, &v) != 0) return out;
    if (v.value_type == QX_STYLER_STRINGS_VALUE)
        for (int i = 0; i < v.count; ++i)
            out.emplace_back(v.value.strings[i] ? v.value.strings[i] : "");
    QX_STYLER_free_value(&v);
    return out;
}

int put_rows(int dialog, const std::vector<std::string>& list) {
    if (list.empty()) return set_item_int(dialog, kList, QX_STYLER_DELETE, 0);
    std::vector<char*> ptrs;
    for (const std::string& s : list)
        ptrs.push_back(const_cast<char*>(s.c_str()));
    QX_STYLER_item_value_type_t v = item_record(kList, QX_STYLER_SUBITEM_VALUES);
    v.count = static_cast<int>(ptrs.size());
    v.value.strings = ptrs.data();
    return QX_STYLER_set_value(dialog, &v);
}

int selected_row(int dialog) {
    QX_STYLER_item_value_type_t v = item_record(kList, QX_STYLER_VALUE);
    v.indicator = QX_STYLER_SELECTED_INDEX;
    if (QX_STYLER_ask_value(dialog, &v) != 0) return -1;
    int index = v.value_type == QX_STYLER_INTEGER_VALUE ? v.value.integer : -1;
    QX_STYLER_free_value(&v);
    return index;
}

int select_row(int dialog, int index) {
    int rc = set_item_int(dialog, kList, QX_STYLER_VALUE, index, index);
    if (rc == 0) set_item_int(dialog, kList, QX_STYLER_TOP_ROW, index, index);
    return rc;
}

void set_scale(int dialog, int slot, double value) {
    char item[32];
    std::snprintf(item, sizeof item, "SCALE_%d", slot);
    QX_STYLER_item_value_type_t v = item_record(item, QX_STYLER_VALUE);
    v.value.real = value;
    QX_STYLER_set_value(dialog, &v);
}

// Name and value of a row: the text before and after " = " (the whole row is the name when it
// has none).
void split_row(const std::string& row, std::string& name, std::string& value) {
    std::size_t at = row.find(" = ");
    if (at == std::string::npos) {
        name = row;
        value.clear();
        return;
    }
    name = row.substr(0, at);
    value = row.substr(at + 3);
}

// The host's assignment splitter on a row.
bool dissect(const std::string& row, std::string& name, std::string& value) {
    char* left = nullptr;
    char* right = nullptr;
    int rc = QX_EXP_dissect_string(row.c_str(), &left, &right);
    name = left ? left : "";
    value = right ? right : "";
    QX_free(left);
    QX_free(right);
    return rc == 0;
}

// ---- Locks ----

// The part whose locks decide the markers.
tag_t lock_owner() {
    if (TOOLING_get_wizard_type() == ortz::kDieApp && KVLSHARE_get_wizard_type() == ortz::kDieOwnNamesApp)
        return SVX_ask_attr_part_01("SVX_DB");
    return kq_ask_std_occ_save();
}

bool locked(const std::string& name) {
    tag_t owner = lock_owner();
    return owner != NULL_TAG && zb_is_exp_locked(owner, name.c_str());
}

void lock_buttons_sensitive(int dialog) {
    if (kq_ask_std_occ_save() == NULL_TAG) return;
    KQ_UI_set_item_sensitive(dialog, "LOCK_EXP", -1, 1);
    KQ_UI_set_item_sensitive(dialog, "UNLOCK_ALL", -1, 1);
}

std::string value_text(const std::string& formula) {
    double v = 0;
    if (kq_expression_calculate(formula.c_str(), &v) != 0) return "";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// The main scale showing a field; -1 when none.
int main_scale_of(const std::string& name) {
    char label[kCacheText];
    for (int i = 0; i < kMainScales; ++i)
        if (kq_get_SCALE_main_lab(i, label) == 0 && name == label) return i;
    return -1;
}

// The prototype of the remembered occurrence made current while a value is evaluated: the work
// part when its units are the project's, else the displayed part with the display off.
class OccurrencePart {
public:
    OccurrencePart() {
        tag_t occ = kq_ask_std_occ_save();
        tag_t proto = occ != NULL_TAG ? QX_ASSEM_ask_prototype_of_occ(occ) : NULL_TAG;
        if (proto == NULL_TAG || proto == restore_.work_part()) return;
        int units = 0;
        QX_PART_ask_units(proto, &units);
        if (units == zb_ask_proj_unit()) {
            restore_.set_work(proto);
        } else {
            restore_.display_off();
            restore_.set_displayed(proto);
        }
    }

private:
    ortz::PartGuard restore_{ortz::PartGuard::none,
                             ortz::PartGuard::reset_work | ortz::PartGuard::reset_displayed};
};

// Removes every row whose bare name equals the name (only the last one when `last_only`).
bool remove_rows(std::vector<std::string>& list, const std::string& name, bool last_only) {
    bool removed = false;
    for (std::size_t i = list.size(); i-- > 0;) {
        std::string n, v;
        split_row(list[i], n, v);
        if (bare(n) != name) continue;
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        removed = true;
        if (last_only) break;
    }
    return removed;
}

} // namespace

// ---- Filling and reading ----

int zb_put_dim_list(int dialog, const std::vector<std::string>& names,
                    const std::vector<std::string>& values) {
    std::vector<std::string> list;
    std::size_t n = names.size() < values.size() ? names.size() : values.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::string& name = names[i];
        const std::string& value = values[i];
        if (!name.empty() && name[0] == '#') continue;
        if (value.find(".xbm") != std::string::npos || value.find(".bmp") != std::string::npos) continue;
        if (value.compare(0, 4, "Hide") == 0) continue;
        if (name.size() + 4 + value.size() > kRowMax - 1) {
            // A row is never listed cut: the part keeps that expression as it is, and is told so.
            std::string told = "The value of " + bare(name) +
                               " is longer than the dimension list holds; the part keeps its own formula.";
            ORTZSHARE_printf("%s\n", told.c_str());
            QX_UI_set_status(told.c_str());
            continue;
        }
        bool is_locked = locked(name);
        if (is_locked && (name.empty() || name[0] != '*'))
            list.push_back(row_text("*" + name, value));
        else
            list.push_back(row_text(name, value));
        zb_std_grey_option_scale(dialog, bare(name).c_str(), is_locked ? 0 : 1);
    }
    if (n == 0) return 0;
    put_rows(dialog, list);
    if (!list.empty()) select_row(dialog, 0);
    set_item_string(dialog, "DIM_LAB", QX_STYLER_LABEL, names[0] + " =");
    set_item_string(dialog, "DIM_CHANGE", QX_STYLER_VALUE, values[0]);
    set_item_string(dialog, "DIM_VALUE", QX_STYLER_VALUE, value_text(values[0]));
    lock_buttons_sensitive(dialog);
    return 0;
}

extern "C" int zb_put_dim_list(int dialog, char** names, char** values) {
    if (names == nullptr || values == nullptr) return 0;
    return zb_put_dim_list(dialog, ortz::to_vector(names), ortz::to_vector(values));
}

int zb_ask_dim(int dialog, std::vector<std::string>& names, std::vector<std::string>& values) {
    for (const std::string& row : rows(dialog)) {
        std::string name, value;
        split_row(row, name, value);
        name = bare(trim(name));
        value = trim(value);
        if (name.empty() || value.empty()) continue;
        names.push_back(name);
        values.push_back(value);
    }
    return 0;
}

extern "C" int zb_ask_dim(int dialog, char*** names, char*** values) {
    if (names == nullptr || values == nullptr) return -1;
    std::vector<std::string> n, v;
    zb_ask_dim(dialog, n, v);
    for (std::size_t i = 0; i < n.size(); ++i) {
        zb_add_str_list(names, n[i].c_str());
        zb_add_str_list(values, v[i].c_str());
    }
    return 0;
}

// ---- Selection and edits ----

extern "C" int zb_select_dim(int dialog) {
    std::vector<std::string> list = rows(dialog);
    int index = selected_row(dialog);
    if (index < 0 || index >= static_cast<int>(list.size())) return 0;
    std::string name, value;
    dissect(list[index], name, value);
    name = bare(name);
    set_item_string(dialog, "DIM_LAB", QX_STYLER_LABEL, cut(name, kLabelNameMax) + " =");
    set_item_string(dialog, "DIM_CHANGE", QX_STYLER_VALUE, cut(value, kRowMax));
    set_item_int(dialog, "DIM_CHANGE", QX_STYLER_FOCUS, 1);
    lock_buttons_sensitive(dialog);
    bool is_locked = locked(name);
    set_item_string(dialog, "LOCK_EXP", QX_STYLER_LABEL, is_locked ? "Unlock" : "Lock");
    set_item_string(dialog, "LOCK_EXP", QX_STYLER_BITMAP, is_locked ? "unlocked" : "lock");
    std::string shown;
    {
        OccurrencePart current;
        shown = value_text(value);
    }
    set_item_string(dialog, "DIM_VALUE", QX_STYLER_VALUE, shown);
    return 0;
}

namespace {

// A text that is a plain number (an expression or a link is not checked here).
bool plain_number(const std::string& text, double& value) {
    std::string t = trim(text);
    if (t.empty()) return false;
    char* end = nullptr;
    value = std::strtod(t.c_str(), &end);
    return end != nullptr && *end == '\0' && std::isfinite(value);
}

// The numeric entries of the main option showing a field; false when no option shows it.
bool option_sizes(int dialog, const std::string& field, std::vector<double>& sizes) {
    char label[kCacheText];
    for (int i = 0; i < kq_ask_OPT_main_count(); ++i) {
        if (kq_get_OPT_main_lab(i, label) != 0 || field != label) continue;
        char item[32];
        std::snprintf(item, sizeof item, "OPT_%d", i);
        QX_STYLER_item_value_type_t v = item_record(item, QX_STYLER_SUBITEM_VALUES);
        if (QX_STYLER_ask_value(dialog, &v) != 0) return false;
        for (int k = 0; v.value_type == QX_STYLER_STRINGS_VALUE && k < v.count; ++k) {
            double size = 0;
            if (v.value.strings[k] != nullptr && plain_number(v.value.strings[k], size))
                sizes.push_back(size);
        }
        QX_STYLER_free_value(&v);
        return !sizes.empty();
    }
    return false;
}

// The extra scale showing a field; nullptr when none.
const ortz::ScaleSlot* extra_scale_of(const std::string& field) {
    for (int i = 0; i < kq_ask_SCALE_extra_count(); ++i) {
        const ortz::ScaleSlot* slot = ortz::extra_scale_slot(i);
        if (slot != nullptr && field == slot->label) return slot;
    }
    return nullptr;
}

// The number the current data sheet's record gives a field written as one number; false for a
// field the sheet has not, and for a list, range, formula or text.
bool record_number(const std::string& field, double& number) {
    sheet_table sheet{};
    kq_ask_sheet_data(&sheet);
    char cell[512] = "";
    if (sheet.rows == nullptr || sheet_get_field_value(&sheet, field.c_str(), cell, sizeof cell) != 0)
        return false;
    return sheet_field_type(cell) == SHEET_TYPE_TEXT && plain_number(cell, number);
}

void tell(const char* format, const std::string& name, const std::string& value, const std::string& range) {
    const char* text = QX_MSG_translate(format);
    std::vector<char> shown(std::strlen(text) + name.size() + value.size() + range.size() + 8);
    std::snprintf(shown.data(), shown.size(), text, name.c_str(), value.c_str(), range.c_str());
    uc1601(shown.data(), 1);
}

std::string number_text(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Tells the designer a typed value that the current record gives as another single number.
void tell_off_record(const std::string& field, const std::string& typed, double value) {
    double given = 0;
    if (!record_number(field, given) ||
        std::fabs(value - given) <= ortz::tol::kRelative * std::max(1.0, std::fabs(given)))
        return;
    tell("%s = %s is not the catalog's size of this part (%s)", field, typed, number_text(given));
}

// The value a constant formula is committed as: the shortest text that reads back as the value
// (up to 15 digits).
std::string value_of_formula(double v) {
    char buf[64];
    for (int digits = 6; digits <= 15; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, v);
        if (std::strtod(buf, nullptr) == v) break;
    }
    return buf;
}

bool is_function(const std::string& word) {
    static const char* const functions[] = {
        "abs",  "sqrt",  "sin",   "cos", "tan", "asin", "acos",  "atan", "atan2", "min", "max", "floor",
        "ceil", "round", "trunc", "exp", "ln",  "log",  "log10", "mod",  "pi",    "if",  "else"};
    for (const char* f : functions)
        if (word == f) return true;
    return false;
}

// A formula of numbers, operators, parentheses and functions only (no expression names, parts,
// tokens or texts): its value is the same wherever it is evaluated.
bool constant_formula(const std::string& text) {
    if (text.find_first_of("\"<>{}:;=") != std::string::npos) return false;
    int depth = 0;
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '(') ++depth;
        if (c == ')') --depth;
        if (c == ',' && depth <= 0) return false; // a list of values ("10,12"), not one formula
        if (std::isdigit(c) || c == '.') {
            while (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.'))
                ++i;
            if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
                std::size_t j = i + 1;
                if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
                if (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
                    i = j;
                    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
                        ++i;
                }
            }
            continue;
        }
        if (std::isalpha(c) || c == '_') {
            std::size_t start = i;
            while (i < text.size() &&
                   (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_' || text[i] == '\''))
                ++i;
            std::size_t next = text.find_first_not_of(" \t", i);
            if (!is_function(text.substr(start, i - start)) || next == std::string::npos || text[next] != '(')
                return false;
            continue;
        }
        ++i;
    }
    return true;
}

} // namespace

extern "C" int zb_std_check_typed_dim(int dialog) {
    std::vector<std::string> list = rows(dialog);
    int index = selected_row(dialog);
    if (index < 0 || index >= static_cast<int>(list.size())) return 0;
    std::string name, old_value;
    split_row(list[index], name, old_value);
    std::string field = bare(name);
    std::string typed = trim(ortz::dialog_item_text(dialog, "DIM_CHANGE"));
    if (typed == trim(old_value)) return 0;
    // A row holds at most 1023 characters: a longer value is refused whole, never cut.
    if (name.size() + 3 + typed.size() > kRowMax - 1) {
        tell("%s = %s is refused: a value of the dimension list holds at most %s characters", field,
             ortz::utf8_head(typed, 40) + "...", std::to_string(kRowMax - 4 - name.size()));
        set_item_string(dialog, "DIM_CHANGE", QX_STYLER_VALUE, old_value);
        return -1;
    }
    double value = 0;
    if (!plain_number(typed, value)) {
        if (constant_formula(typed)) {
            // Numbers and operators only: the formula is committed as its value, so that the row,
            // the scale, the catalog description and the part all read one number.
            if (kq_expression_calculate(typed.c_str(), &value) != 0 || !std::isfinite(value)) {
                tell("%s = %s is refused: it is no number%s", field, typed, "");
                set_item_string(dialog, "DIM_CHANGE", QX_STYLER_VALUE, old_value);
                return -1;
            }
            set_item_string(dialog, "DIM_CHANGE", QX_STYLER_VALUE, value_of_formula(value));
        } else {
            // A formula of the part's own names is checked by its value in the part being edited;
            // one that does not evaluate there (links, a part not placed yet) is taken as it is.
            OccurrencePart current;
            if (kq_expression_calculate(typed.c_str(), &value) != 0 || !std::isfinite(value)) return 0;
        }
    }
    double low = 0, high = 0, step = 0;
    std::vector<double> sizes;
    bool catalog = false;
    if (int scale = main_scale_of(field); scale >= 0) {
        const ortz::ScaleSlot* slot = ortz::main_scale_slot(scale);
        if (slot == nullptr) return 0;
        low = slot->minimum;
        high = slot->maximum;
        step = slot->step;
    } else if (option_sizes(dialog, field, sizes)) {
        low = *std::min_element(sizes.begin(), sizes.end());
        high = *std::max_element(sizes.begin(), sizes.end());
        catalog = true;
    } else if (const ortz::ScaleSlot* slot = extra_scale_of(field)) {
        low = slot->minimum;
        high = slot->maximum;
        step = slot->step;
    } else {
        // A column of one number: the catalog makes the part at that size only. Any other value
        // is the designer's own, edited in the list: taken, said so, and the catalog text of the
        // part placed then names it as not standard.
        tell_off_record(field, typed, value);
        return 0;
    }
    const double tolerance = ortz::tol::kRelative * std::max(1.0, std::fabs(high));
    if (value < low - tolerance || value > high + tolerance) {
        tell("%s = %s is refused: the sizes of this part lie from %s", field, typed,
             number_text(low) + " to " + number_text(high));
        set_item_string(dialog, "DIM_CHANGE", QX_STYLER_VALUE, old_value);
        return -1;
    }
    // A range's sizes lie on its step from the minimum (its two ends are sizes too): a value
    // between them is warned of as a list's value outside the list is, and taken.
    if (step > 0 && std::fabs(value - low) > tolerance && std::fabs(value - high) > tolerance) {
        double steps = (value - low) / step;
        if (std::fabs(steps - std::round(steps)) > ortz::tol::kWholeRatio) {
            tell("%s = %s is not a catalog size of this part (%s)", field, typed,
                 number_text(low) + " to " + number_text(high) + " in steps of " + number_text(step));
            return 0;
        }
    }
    if (catalog && std::none_of(sizes.begin(), sizes.end(),
                                [&](double size) { return std::fabs(size - value) <= tolerance; })) {
        std::string listed;
        for (double size : sizes)
            listed += (listed.empty() ? "" : ", ") + number_text(size);
        tell("%s = %s is not a catalog size of this part (%s)", field, typed, listed);
        return 0;
    }
    // A size of another record (an option whose values are the records' own): the chosen record
    // has its own.
    tell_off_record(field, typed, value);
    return 0;
}

namespace {

bool fits_row(const std::string& name, const std::string& value) {
    return name.size() + 3 + value.size() <= kRowMax - 1;
}

// The number a scale shows for a row's value: a number as it stands, a formula by its value in
// the part being edited; false when it has none (a link the scale cannot show).
bool scale_number(const std::string& value, double& v) {
    if (plain_number(value, v)) return true;
    OccurrencePart current;
    return kq_expression_calculate(trim(value).c_str(), &v) == 0 && std::isfinite(v);
}

void follow_scale(int dialog, const std::string& field, const std::string& value, bool unlock) {
    int scale = main_scale_of(field);
    double v = 0;
    if (scale < 0 || !scale_number(value, v)) return;
    char item[32];
    std::snprintf(item, sizeof item, "SCALE_%d", scale);
    tag_t occ = kq_ask_std_occ_save();
    bool was_locked = unlock && occ != NULL_TAG && zb_is_exp_locked(occ, field.c_str());
    if (was_locked) KQ_UI_set_item_sensitive(dialog, item, -1, 1);
    set_scale(dialog, scale, v);
    if (was_locked) KQ_UI_set_item_sensitive(dialog, item, -1, 0);
}

} // namespace

extern "C" int zb_change_dim(int dialog) {
    std::vector<std::string> list = rows(dialog);
    int index = selected_row(dialog);
    if (index < 0 || index >= static_cast<int>(list.size())) return 0;
    std::string name, old_value;
    split_row(list[index], name, old_value);
    std::string value = ortz::dialog_item_text(dialog, "DIM_CHANGE");
    // A value the row cannot hold is never committed cut (the typed check refused it).
    if (!fits_row(name, value)) return 0;
    list[index] = row_text(name, value);
    put_rows(dialog, list);
    select_row(dialog, index);

    std::string field = bare(name);
    follow_scale(dialog, field, value, true);
    char slot_name[kCacheText];
    for (int i = 0; i < kMainParams; ++i) {
        if (kq_get_main_para_name(i, slot_name) != 0 || slot_name[0] == '\0') return -1;
        if (field == slot_name) {
            kq_put_main_para_value(i, value.c_str());
            return 0;
        }
    }
    return 0;
}

extern "C" int zb_change_dim1(int dialog, const char* name, const char* value) {
    if (name == nullptr || value == nullptr || !fits_row(name, value)) return -1;
    std::vector<std::string> list = rows(dialog);
    int index = selected_row(dialog);
    if (index >= 0 && index < static_cast<int>(list.size())) {
        list[index] = row_text(name, value);
        put_rows(dialog, list);
        select_row(dialog, index);
    }
    follow_scale(dialog, bare(name), value, false);
    return 0;
}

extern "C" int zb_change_dim2(int dialog, const char* name, const char* value) {
    if (name == nullptr || value == nullptr || !fits_row(name, value)) return -1;
    std::vector<std::string> list = rows(dialog);
    for (std::size_t i = 0; i < list.size(); ++i) {
        std::size_t eq = list[i].find('=');
        if (eq == std::string::npos || trim(list[i].substr(0, eq)) != name) continue;
        list[i] = row_text(name, value);
        put_rows(dialog, list);
        select_row(dialog, static_cast<int>(i));
        set_item_string(dialog, "DIM_LAB", QX_STYLER_LABEL, std::string(name) + "=");
        set_item_string(dialog, "DIM_CHANGE", QX_STYLER_VALUE, value);
        set_item_string(dialog, "DIM_VALUE", QX_STYLER_VALUE, value);
        follow_scale(dialog, bare(name), value, false);
        return 0;
    }
    return -1;
}

// ---- Adding and removing rows ----

extern "C" int zb_highlight_dim(int dialog) {
    std::vector<std::string> list = rows(dialog);
    if (list.empty() || select_row(dialog, 0) != 0) return -1;
    std::string name, value;
    split_row(list[0], name, value);
    set_item_string(dialog, "DIM_CHANGE", QX_STYLER_LABEL, bare(name) + " =");
    set_item_string(dialog, "DIM_CHANGE", QX_STYLER_VALUE, value);
    return 0;
}

extern "C" int zb_delete_dim_list(int dialog, const char* name) {
    if (name == nullptr) return -1;
    std::vector<std::string> list = rows(dialog);
    if (!remove_rows(list, name, true)) return -1;
    put_rows(dialog, list);
    zb_highlight_dim(dialog);
    return 0;
}

extern "C" int zb_add_dim_list(int dialog, const char* text) {
    if (text == nullptr) return -1;
    std::string name, value;
    if (zb_split_exp(text, name, value) != 0) return -1;
    if (name[0] == '*') {
        for (const std::string& row : rows(dialog)) {
            std::string n, v;
            split_row(row, n, v);
            if (n == name) return 0;
        }
    }
    if (locked(bare(name))) return 0;
    // The rows are read once; the new row is appended to the list as it stands, which is
    // rewritten only when an older row of that name goes (many adds in a row stay linear).
    std::vector<std::string> list = rows(dialog);
    const bool replaced = remove_rows(list, name, true);
    if (replaced) put_rows(dialog, list);
    if (value.compare(0, 4, "Hide") == 0) {
        if (replaced) zb_highlight_dim(dialog);
        return 0;
    }
    if (!fits_row(name, value)) {
        ORTZSHARE_printf("Dimension row longer than %zu characters not listed: %s\n", kRowMax - 1, text);
        return -1;
    }
    const std::string row = row_text(name, value);
    QX_STYLER_item_value_type_t v = item_record(kList, QX_STYLER_INSERT, -1);
    v.value.string = const_cast<char*>(row.c_str());
    if (QX_STYLER_set_value(dialog, &v) != 0) return -1;
    list.push_back(row);
    if (select_row(dialog, 0) != 0) return 0;
    std::string first_name, first_value;
    split_row(list[0], first_name, first_value);
    set_item_string(dialog, "DIM_CHANGE", QX_STYLER_LABEL, bare(first_name) + " =");
    set_item_string(dialog, "DIM_CHANGE", QX_STYLER_VALUE, first_value);
    return 0;
}

extern "C" int zb_set_dim_row(int dialog, const char* name, const char* value) {
    if (name == nullptr || value == nullptr || *name == '\0') return -1;
    std::vector<std::string> list = rows(dialog);
    int found = -1;
    for (std::size_t i = list.size(); i-- > 0;) {
        std::string n, v;
        split_row(list[i], n, v);
        if (bare(n) == bare(name)) {
            found = static_cast<int>(i);
            break;
        }
    }
    if (found < 0 || std::string(value).compare(0, 4, "Hide") == 0)
        return zb_add_dim_list(dialog, (std::string(name) + "=" + value).c_str());
    std::string row_name, row_value;
    split_row(list[found], row_name, row_value);
    if (name[0] == '*' || locked(bare(name))) return 0;
    if (!fits_row(row_name, value)) return -1;
    // The row keeps its place (and its marker); the user's selection stays where it was.
    const int selected = selected_row(dialog);
    list[found] = row_text(row_name, value);
    put_rows(dialog, list);
    if (selected >= 0 && selected < static_cast<int>(list.size())) {
        select_row(dialog, selected);
        if (selected == found) {
            set_item_string(dialog, "DIM_CHANGE", QX_STYLER_VALUE, value);
            set_item_string(dialog, "DIM_VALUE", QX_STYLER_VALUE, value_text(value));
        }
    }
    return 0;
}

extern "C" int zb_del_extra_dim_list(int dialog, sheet_table* sheet, const char* text) {
    if (text == nullptr) return -1;
    std::string name, value;
    if (zb_split_exp(text, name, value) != 0) return -1;
    std::string row_value;
    bool had_row = false;
    for (const std::string& row : rows(dialog)) {
        std::string n, v;
        split_row(row, n, v);
        if (bare(n) == name) {
            row_value = cut(v, kConditionValueMax);
            had_row = true;
        }
    }
    zb_delete_dim_list(dialog, name.c_str());
    // A value holding the condition joiner would add terms of its own to the search.
    if (had_row && sheet != nullptr && row_value.find("&&") == std::string::npos) {
        char** tied = nullptr;
        std::string condition = name + "=" + row_value;
        sheet_search_record(sheet, condition.c_str(), &tied, nullptr);
        for (int i = 0; tied && tied[i]; ++i) {
            std::string n, v;
            if (zb_split_exp(tied[i], n, v) == 0) zb_delete_dim_list(dialog, n.c_str());
        }
        zb_free_str_list(&tied);
    }
    zb_highlight_dim(dialog);
    return 0;
}

extern "C" int zb_del_extra_data_dim_list(int dialog) {
    std::vector<std::string> list = rows(dialog);
    int count = kq_ask_SCALE_extra_count();
    bool removed = false;
    for (int i = 0; i < count; ++i) {
        const ortz::ScaleSlot* slot = ortz::extra_scale_slot(i);
        std::string label = slot != nullptr ? slot->label : "";
        if (!label.empty() && remove_rows(list, label, false)) removed = true;
    }
    if (removed) put_rows(dialog, list);
    zb_highlight_dim(dialog);
    return 0;
}

// ---- Rebuilding from the part ----

extern "C" int zb_restore_edit_dimensions1(int dialog) {
    std::vector<std::string> names, values;
    tag_t work = CONTEXT_ask_work_part();
    tag_t occ = kq_ask_std_occ_save();
    for (const std::string& row : rows(dialog)) {
        std::string name, value;
        split_row(row, name, value);
        name = bare(trim(name));
        tag_t exp = NULL_TAG;
        if (work != NULL_TAG && QX_EXP_ask_tag_of_name(work, name.c_str(), &exp) == 0 && exp != NULL_TAG) {
            char* def = nullptr;
            if (QX_EXP_ask_definition(exp, &def) == 0 && def != nullptr) {
                std::string n, rhs;
                dissect(def, n, rhs);
                bool option_value =
                    value.find(':') != std::string::npos && value.find("::") == std::string::npos;
                if (!option_value) value = rhs;
            }
            QX_free(def);
        } else {
            char stored[kRowMax] = "";
            if ((occ == NULL_TAG || zb_std_ask_exp_from_udo(occ, name.c_str(), stored) < 0) &&
                zb_std_ask_exp_from_udo(work, name.c_str(), stored) < 0)
                continue;
            value = stored;
        }
        names.push_back(name);
        values.push_back(value);
    }
    zb_put_dim_list(dialog, names, values);
    return 0;
}

extern "C" int zb_restore_edit_dimensions(int dialog) {
    zb_restore_edit_dimensions1(dialog);
    zb_set_comment_and_catalog(dialog);
    return 0;
}
