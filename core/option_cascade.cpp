// Option cascade and scale items of the standard-part dialog.
#include "core/std_cascade_internal.h"
#include "core/tolerances.h"
#include "ortzcomint/std_cascade.h"

#include "core/host_helpers.h"
#include "core/std_data_layer_internal.h"
#include "core/std_dimension_list_internal.h"
#include "core/std_engine_internal.h"
#include "core/std_option_cache_internal.h"
#include "core/text_copy.h"
#include "core/text_edit.h"
#include "core/text_files.h"
#include "ortzcomint/std_dimension_list.h"
#include "ortzcomint/std_engine.h"
#include "ortzcomint/std_option_cache.h"
#include "ortzcomint/std_rounding.h"
#include "ortzshare/datafile.h"
#include "ortzshare/module.h"
#include "ortzshare/strlist.h"
#include "qx/expressions.h"
#include "qx/memory.h"
#include "qx/parts.h"
#include "qx/session.h"
#include "qx/styler.h"
#include "qx/ui.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

// The level loop adds one term per level from 0 to level, so a level of 11 reaches i = 11 and is
// refused.
constexpr int kMaxLevel = 10; // a condition has at most 11 terms
// The step used when a range text has no "+step" part.
constexpr double kDefaultStep = 0.01;
// Buffer size for one field value read from the sheet.
constexpr std::size_t kValueSize = 1024;
// Buffer size for the text shown by an option item.
constexpr std::size_t kItemTextSize = 133;

// last_level is the deepest menu level the last full cascade run reached. The inter-part lists are
// filled by zb_read_interpart_sheet, read during variable replacement, and emptied when one range
// evaluation ends.
struct CascadeState {
    int last_level = 0;
    std::vector<std::string> interpart_names;
    std::vector<std::string> interpart_values;
};
CascadeState g_cascade;

// Builds dialog item ids such as "OPT_3" or "SCALEL_0" from a format and a number.
std::string item(const char* format, int n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, format, n);
    return buf;
}

using ortz::format_g;

// Always six decimals: 2.5 becomes "2.500000".
std::string format_f(double v) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%f", v);
    return buf;
}

// An owned string list that frees itself.
struct CascadeList {
    char** list = nullptr;
    CascadeList() = default;
    CascadeList(const CascadeList&) = delete;
    CascadeList& operator=(const CascadeList&) = delete;
    ~CascadeList() { zb_free_str_list(&list); }
    int count() const { return zb_str_list_count(list); }
};

// Field names in the sheet's order; a null name becomes empty text, which callers skip.
std::vector<std::string> cascade_field_names(const sheet_table* sheet) {
    std::vector<std::string> names;
    if (sheet == nullptr) return names;
    CascadeList list;
    int n = sheet_get_field_name_list(sheet, &list.list);
    // Compared as the sheet's lookups compare them: "D " is the field D.
    for (int i = 0; i < n; ++i)
        names.push_back(ortz::trim(list.list[i] ? list.list[i] : ""));
    return names;
}

// False when the sheet does not return the field, leaving value unchanged.
bool field_value(const sheet_table* sheet, const std::string& name, std::string& value) {
    char buf[kValueSize] = "";
    if (sheet_get_field_value(sheet, name.c_str(), buf, sizeof buf) != 0) return false;
    value = buf;
    return true;
}

// The text currently shown by option item OPT_n; empty when the item gives none.
std::string selected_text(int dialog, int n) {
    char text[kItemTextSize] = "";
    zb_ask_option_string(dialog, item("OPT_%d", n).c_str(), text);
    return text;
}

bool starts_with(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

// What tells two choices apart as the record search tells them: a number by its value ("4" and
// "4.0" are one choice), any other text as it stands.
std::string choice_key(const std::string& text) {
    // Texts made only of digits, signs, dots and exponent marks that strtod reads whole become "n"
    // plus the value, so "4", "4.0" and "4e0" all give "n4", and "-0" gives "n0". Every other text
    // becomes "t" plus itself, so the text "n4" gives "tn4" and never collides with a number.
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    const bool number = !text.empty() && end != nullptr && *end == '\0' && std::isfinite(v) &&
                        text.find_first_not_of("0123456789.+-eE") == std::string::npos;
    if (!number) return "t" + text;
    char buf[40];
    std::snprintf(buf, sizeof buf, "n%.17g", v == 0 ? 0.0 : v);
    return buf;
}

// A value that holds "&&" would be read as two terms of the condition and pick another record.
bool term_value_ok(const std::string& value) {
    return value.find("&&") == std::string::npos;
}

// Joins terms with "&&": field D and 10 give "D==10", then L and 20 give "D==10&&L==20".
void add_term(std::string& condition, const std::string& field, const std::string& value) {
    if (!condition.empty()) condition += "&&";
    condition += field + "==" + value;
}

// The column the next level shows: the first after `column` whose value in the current record
// does not begin with "Hide". Passed-over columns are named in the condition with their own
// value so that the record search lists the chosen column. -1 when no column is left.
int next_column(const sheet_table* sheet, const std::vector<std::string>& names, int column,
                std::string& condition) {
    // A column whose value cannot be read also ends the skipping and is returned. A Hide value
    // that holds "&&" ends the search with -1.
    for (int c = column + 1; c < static_cast<int>(names.size()); ++c) {
        std::string value;
        if (!field_value(sheet, names[c], value) || !starts_with(value, "Hide")) return c;
        if (!term_value_ok(value)) return -1;
        add_term(condition, names[c], value);
    }
    return -1;
}

// The pointers point into texts, so the list is usable only while both vectors live and texts is
// not changed.
char** as_list(std::vector<std::string>& texts, std::vector<char*>& ptrs) {
    ptrs.clear();
    for (std::string& t : texts)
        ptrs.push_back(t.data());
    ptrs.push_back(nullptr);
    return ptrs.data();
}

// Integer values are widened to double; any other value type gives false. The host value is freed
// on either path.
bool ask_real(int dialog, const std::string& id, double& value) {
    QX_STYLER_item_value_type_t v{};
    v.item_id = id.c_str();
    v.item_attr = QX_STYLER_VALUE;
    v.subitem_index = -1;
    if (QX_STYLER_ask_value(dialog, &v) != 0) return false;
    bool ok = true;
    if (v.value_type == QX_STYLER_REAL_VALUE)
        value = v.value.real;
    else if (v.value_type == QX_STYLER_INTEGER_VALUE)
        value = v.value.integer;
    else
        ok = false;
    QX_STYLER_free_value(&v);
    return ok;
}

// The number of entries in an option item; 0 when the host gives no string list.
int entry_count(int dialog, const std::string& id) {
    QX_STYLER_item_value_type_t v{};
    v.item_id = id.c_str();
    v.item_attr = QX_STYLER_SUBITEM_VALUES;
    v.subitem_index = -1;
    if (QX_STYLER_ask_value(dialog, &v) != 0) return 0;
    int n = v.value_type == QX_STYLER_STRINGS_VALUE ? v.count : 0;
    QX_STYLER_free_value(&v);
    return n;
}

void show_pair(int dialog, const std::string& id, const std::string& label_id, bool visible) {
    KQ_UI_set_item_visible(dialog, id.c_str(), visible ? 1 : 0);
    KQ_UI_set_item_visible(dialog, label_id.c_str(), visible ? 1 : 0);
}

bool evaluate(const std::string& formula, double& value) {
    return kq_expression_calculate(formula.c_str(), &value) == 0;
}

// A scale's value into its row, which keeps its place in the list.
void add_dim_row(int dialog, const char* label, double value) {
    zb_set_dim_row(dialog, label, format_g(value).c_str());
}

// The minimum is tested first, so when minimum > maximum every value below the minimum returns the
// minimum.
double clamp(double v, double minimum, double maximum) {
    if (v < minimum) return minimum;
    if (v > maximum) return maximum;
    return v;
}

// A list or range column past the dialog's option or scale items gets no item: its user is told
// which column and what the part takes instead, once per sheet and column.
void tell_no_item(const sheet_table* sheet, const std::string& column, const char* kind, const char* value) {
    // Keys are the sheet path and the column name joined by a newline; the set lives for the whole
    // process and reset_cascade_state does not clear it.
    static std::unordered_set<std::string> told;
    const std::string path = sheet != nullptr ? sheet->path : "";
    if (!told.insert(path + "\n" + column).second) return;
    const std::string text = std::string(QX_MSG_translate("The dialog has no item left for the column")) +
                             " " + column + " (" + kind + " " + value + ") of " + ortz::shown_path(path) +
                             (std::string(kind) == "list" ? "; the part takes its first value"
                                                          : "; the part cannot take a size from it") +
                             ".";
    uc1601(text.c_str(), 1);
}

} // namespace

namespace ortz {
int last_cascade_level() {
    return g_cascade.last_level;
}
void reset_cascade_state() {
    g_cascade = CascadeState{};
}
// A process-wide flag that other code sets; zb_change_option reads it to decide whether a part's
// stored size is kept.
bool& restoring_part_sizes() {
    static bool restoring = false;
    return restoring;
}
// Texts are trimmed and deduplicated by choice_key, keeping the first spelling: "4" then "4.0"
// adds only "4".
void add_choice(std::vector<std::string>& choices, std::unordered_set<std::string>& seen, const char* text) {
    std::string t = trim(text != nullptr ? text : "");
    if (seen.insert(choice_key(t)).second) choices.push_back(std::move(t));
}
} // namespace ortz

// ---- Cascade ----

extern "C" int zb_set_option_once(int dialog, sheet_table* sheet, int level) {
    // Rebuilds the menu below `level` from the options chosen in levels 0..level. Returns -1 on
    // any failure, 0 when those choices leave exactly one record, and 1 when menu level+1 was
    // filled. For example, with fields D, L and M at level 0, where OPT_0 shows 10 and three
    // records match "D==10", menu 1 gets the values the search lists for column L.
    if (sheet == nullptr || level < 0) return -1;
    std::vector<std::string> names = cascade_field_names(sheet);
    if (names.empty()) return -1;
    std::string condition;
    int column = 0;
    // Each level adds the text its menu shows as a term on that level's column; a chosen text
    // holding "&&" is refused.
    for (int i = 0; i <= level; ++i) {
        if (column < 0 || column >= static_cast<int>(names.size())) return -1;
        std::string text = selected_text(dialog, i);
        if (!term_value_ok(text)) return -1;
        add_term(condition, names[column], text);
        if (i > kMaxLevel) {
            ortz::show_message("Data format error, too many search conditions");
            return -1;
        }
        // Each earlier level must still match some record before the column moves on, so a choice
        // left stale by an upper menu ends the cascade with -1.
        if (i < level) {
            if (sheet_search_record(sheet, condition.c_str(), nullptr, nullptr) <= 0) return -1;
            column = next_column(sheet, names, column, condition);
        }
    }
    CascadeList found;
    int count = sheet_search_record(sheet, condition.c_str(), &found.list, nullptr);
    if (count <= 0) return -1;
    // A single record needs no deeper menu: this level's field and choice are recorded as the last
    // option item.
    if (count == 1) {
        zb_put_label_list(0, level, names[column].c_str());
        zb_put_main_opt_label_list(level, names[column].c_str(), selected_text(dialog, level).c_str());
        return 0;
    }
    std::string next_condition = condition;
    int next = next_column(sheet, names, column, next_condition);
    if (next < 0) return -1;
    // Hide columns passed over add terms to the condition, so the records are searched again with
    // the longer condition.
    if (next_condition != condition) {
        zb_free_str_list(&found.list);
        if (sheet_search_record(sheet, next_condition.c_str(), &found.list, nullptr) <= 0) return -1;
    }
    // The search lists one text per record; the menu offers each value once, in the order found,
    // compared as the search compares them: "4 " is 4, and so is "4.0".
    std::vector<std::string> choices;
    std::unordered_set<std::string> seen;
    for (char** p = found.list; p != nullptr && *p != nullptr; ++p)
        ortz::add_choice(choices, seen, *p);
    std::vector<char*> ptrs;
    // Menu level+1 takes the next column's values; zb_change_option picks the stored value if it
    // is still offered.
    zb_change_option(dialog, level + 1, names[next].c_str(), as_list(choices, ptrs));
    return 1;
}

// A level past the last cascade level belongs to an item outside the cascade, so only the ranges
// are re-evaluated.
extern "C" int zb_set_option(int dialog, sheet_table* sheet, int level) {
    if (level > g_cascade.last_level) {
        kq_refresh_range(dialog, sheet, 0);
        return 0;
    }
    // Reruns the cascade from the changed level while each step fills a deeper menu. With menus
    // 0..3, changing level 1 fills 2, then 3, and stops when level 3 returns 0, so last_level
    // becomes 3.
    int at = level;
    while (zb_set_option_once(dialog, sheet, at) == 1)
        ++at;
    g_cascade.last_level = at;
    // Empties the whole scale map from slot 0 and the main scale cache, so the range items below
    // are rebuilt from the record just chosen.
    zb_put_label_list(1, 0, "");
    zb_init_main_scale_cache();
    zb_add_enum_range(dialog, sheet);
    zb_hide_label(dialog);
    return 0;
}

// Fills option item OPT_n with choices and selects the stored main parameter value when it is
// among them, else entry 0. It then stores the selection as the field's parameter and as main
// option n, which also clears every later main option.
extern "C" int zb_change_option(int dialog, int n, const char* field, char** choices) {
    if (field == nullptr || n < 0 || n >= ZB_OPTION_MAX) return -1;
    zb_put_label_list(0, n, field);
    int index = 0;
    std::vector<std::string> kept;
    std::vector<char*> kept_ptrs;
    if (zb_get_main_para_opt(field, choices, &index) != 0) {
        index = 0;
        // A part being edited keeps a size the catalog no longer offers, and its user is told:
        // it is never quietly given the first record's size.
        const char* saved = ortz::main_para_value(field);
        // The stored size is kept only while part sizes are being restored for a saved occurrence
        // and the stored value is not blank. It is appended after the catalog's choices and
        // selected.
        if (ortz::restoring_part_sizes() && kq_ask_std_occ_save() != NULL_TAG && saved != nullptr &&
            !ortz::trim(saved).empty()) {
            for (int i = 0; choices != nullptr && choices[i] != nullptr; ++i)
                kept.emplace_back(choices[i]);
            kept.emplace_back(ortz::trim(saved));
            index = static_cast<int>(kept.size()) - 1;
            choices = as_list(kept, kept_ptrs);
            const sheet_table* sheet = ortz::current_data_sheet();
            const std::string text =
                std::string(QX_MSG_translate("The catalog no longer offers this part's size")) + ": " +
                field + " = " + ortz::trim(saved) + " (" +
                (sheet != nullptr ? ortz::shown_path(sheet->path) : std::string()) +
                "). The part keeps it until another size is chosen.";
            uc1601(text.c_str(), 1);
        }
    }
    zb_change_option_items1(dialog, item("OPT_%d", n).c_str(), field, choices, index);
    // When the list has no entry at the index, empty text is stored.
    const char* chosen = zb_str_list_count(choices) > index ? choices[index] : "";
    zb_put_main_para(field, chosen);
    zb_put_main_opt_label_list(n, field, chosen);
    return 0;
}

// Like zb_change_option, but the selection is remembered in the extra option cache, not in the
// main parameters; no stored size is kept.
extern "C" int zb_change_option_01(int dialog, int n, const char* field, char** choices) {
    if (field == nullptr || n < 0 || n >= ZB_OPTION_MAX) return -1;
    int slot = -1;
    int index = zb_get_option_cache(field, choices, &slot);
    if (index < 0) index = 0;
    zb_change_option_items1(dialog, item("OPT_%d", n).c_str(), field, choices, index);
    const char* chosen = zb_str_list_count(choices) > index ? choices[index] : "";
    zb_put_option_cache(field, chosen);
    return 0;
}

// ---- Items of the record ----

extern "C" int zb_add_enum_range(int dialog, sheet_table* sheet) {
    // Walks every field of the current record, skipping empty names, names starting with '#' and
    // unreadable values. List fields get the next free option item and range fields the next free
    // scale item.
    std::vector<std::string> names = cascade_field_names(sheet);
    if (names.empty()) return -1;
    for (const std::string& name : names) {
        std::string value;
        if (name.empty() || name[0] == '#' || !field_value(sheet, name, value)) continue;
        int type = sheet_field_type(value.c_str());
        if (type == SHEET_TYPE_NUMBER_LIST || type == SHEET_TYPE_TEXT_LIST ||
            type == SHEET_TYPE_FORMULA_LIST) {
            CascadeList choices;
            zb_decompose_str_2(value.c_str(), ",", &choices.list);
            if (choices.count() == 0) continue;
            int slot = zb_put_label_list(0, -1, name.c_str());
            // The option map is full: the user is told once and the field gets no item.
            if (slot >= ZB_OPTION_MAX) {
                tell_no_item(sheet, name, "list", value.c_str());
                continue;
            }
            // Appends the field with its first choice; zb_change_option then selects the stored
            // value when it is offered.
            zb_put_main_opt_label_list(-1, name.c_str(), choices.list[0]);
            zb_change_option(dialog, slot, name.c_str(), choices.list);
        } else if (type == SHEET_TYPE_RANGE && kq_ask_SCALE_main_count() >= ZB_SCALE_MAX) {
            tell_no_item(sheet, name, "range", value.c_str());
        } else if (type == SHEET_TYPE_RANGE) {
            double minimum = 0, def = 0, maximum = 0, step = 0;
            // The range is read with flag 0, so its variables take the record's values as the
            // dialog shows them.
            kq_range_sperate_01(dialog, value.c_str(), 0, sheet, &minimum, &def, &maximum, &step);
            int slot = zb_put_label_list(1, -1, name.c_str());
            if (slot >= ZB_SCALE_MAX) continue;
            double v = def;
            double remembered = 0;
            // A value stored for this field earlier replaces the range's default.
            if (zb_get_main_para_scale(name.c_str(), &remembered) == 0) v = remembered;
            zb_put_main_scale_label_list(-1, name.c_str(), value.c_str(), v, step, minimum, maximum);
            kq_scale_setting(dialog, slot, name.c_str(), v, minimum, maximum, step);
            zb_put_main_para(name.c_str(), format_f(v).c_str());
        }
    }
    return 0;
}

// ---- Ranges ----

namespace {
// Variable replacement; `consume` empties the inter-part lists after taking their values.
int replace_variables(int dialog, int flag, const char* text, sheet_table* sheet, char* out, bool consume);

// Clears the inter-part lists when a range evaluation ends, whichever way it ends.
struct InterpartUse {
    // Holds nothing; only its destructor matters.
    InterpartUse() = default;
    InterpartUse(const InterpartUse&) = delete;
    InterpartUse& operator=(const InterpartUse&) = delete;
    ~InterpartUse() {
        g_cascade.interpart_names.clear();
        g_cascade.interpart_values.clear();
    }
};
} // namespace

// The exported form empties the inter-part lists once it has used them.
extern "C" int kq_replace_var_01(int dialog, int flag, const char* text, sheet_table* sheet, char* out) {
    return replace_variables(dialog, flag, text, sheet, out, true);
}

namespace {
// Returns 1 when the text has no variables and was copied as it is, 0 when every variable was
// replaced, and -1 on failure. Dialog names come first and inter-part names after them, so on a
// duplicate name the dialog value is used.
int replace_variables(int dialog, int flag, const char* text, sheet_table* sheet, char* out, bool consume) {
    if (text == nullptr || out == nullptr) return -1;
    std::vector<std::string> names, values;
    // flag 0 takes the record's fields with the dialog's choices; any other flag takes the names
    // and values zb_ask_dim gives.
    if (flag == 0) {
        CascadeList n, v;
        zb_read_value_list(dialog, sheet, &n.list, &v.list);
        for (int i = 0; i < n.count() && i < v.count(); ++i) {
            names.emplace_back(n.list[i]);
            values.emplace_back(v.list[i]);
        }
    } else {
        zb_ask_dim(dialog, names, values);
    }
    names.insert(names.end(), g_cascade.interpart_names.begin(), g_cascade.interpart_names.end());
    values.insert(values.end(), g_cascade.interpart_values.begin(), g_cascade.interpart_values.end());
    if (consume) {
        g_cascade.interpart_names.clear();
        g_cascade.interpart_values.clear();
    }

    CascadeList tokens;
    int count = zb_ask_var_in_str(text, &tokens.list);
    if (count <= 0) {
        if (std::strlen(text) >= KQ_RANGE_TEXT_SIZE) return -1;
        ortz::copy_text(out, KQ_RANGE_TEXT_SIZE, text);
        return 1;
    }
    std::string working = text;
    for (int i = 0; i < tokens.count(); ++i) {
        // The token's first character is dropped and the name ends at the first '>' or '}', e.g.
        // "<D>" gives D.
        std::string token = tokens.list[i];
        std::string name = token.substr(1);
        name = name.substr(0, name.find_first_of(">}"));
        std::string value;
        bool found = false;
        for (std::size_t k = 0; k < names.size() && !found; ++k)
            if (names[k] == name) {
                value = values[k];
                found = true;
            }
        // A name the lists do not hold is looked up as an expression of the work part.
        if (!found) {
            tag_t exp = NULL_TAG;
            double v = 0;
            tag_t work = CONTEXT_ask_work_part();
            if (work != NULL_TAG && QX_EXP_ask_tag_of_name(work, name.c_str(), &exp) == 0 &&
                exp != NULL_TAG && QX_EXP_ask_value(exp, &v) == 0) {
                value = format_g(v);
                found = true;
            }
        }
        if (!found) {
            ortz::show_message("Variable cannot be replaced");
            return -1;
        }
        // The search resumes after the inserted value, so a value that holds the token is not
        // replaced again.
        for (std::size_t at = working.find(token); at != std::string::npos;
             at = working.find(token, at + value.size()))
            working.replace(at, token.size(), value);
    }
    // A cut expression would evaluate to another number: refuse instead.
    if (working.size() >= KQ_RANGE_TEXT_SIZE) return -1;
    ortz::copy_text(out, KQ_RANGE_TEXT_SIZE, working);
    return 0;
}
} // namespace

// Reads a range text of the form min~max or min~default~max, with an optional "+step". For
// example, "5~10~50+0.5" gives minimum 5, default 10, maximum 50 and step 0.5; "5~50" gives
// minimum and default 5 and maximum 50. Parts after the third are ignored. Returns 0 or -1.
extern "C" int kq_range_sperate_01(int dialog, const char* text_in, int flag, sheet_table* sheet,
                                   double* minimum, double* default_value, double* maximum, double* step) {
    // Each output may be null; its value goes to a local slot.
    double dummy[4];
    if (minimum == nullptr) minimum = &dummy[0];
    if (default_value == nullptr) default_value = &dummy[1];
    if (maximum == nullptr) maximum = &dummy[2];
    if (step == nullptr) step = &dummy[3];
    *minimum = *default_value = *maximum = *step = 0.0;
    // Inter-part values serve every part of this one range, then they are gone.
    InterpartUse interpart;
    if (text_in == nullptr) return -1;
    std::string text = text_in;
    if (!text.empty() && text.back() == '*') text.pop_back();

    double step_value = kDefaultStep;
    // The step is the text after the last '+' that no '~' or ')' follows, so a '+' inside "(a+b)"
    // stays part of the expression.
    for (std::size_t i = text.size(); i-- > 0;) {
        char c = text[i];
        if (c == '~' || c == ')') break;
        if (c == '+') {
            if (!evaluate(text.substr(i + 1), step_value)) return -1;
            text.resize(i);
            break;
        }
    }
    if (step_value <= 0.0) return -1; // no snapping to a zero or negative step
    *step = step_value;

    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
        std::size_t at = text.find('~', start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    if (parts.size() < 2) return -1;
    double values[3] = {0, 0, 0};
    std::size_t used = parts.size() > 3 ? 3 : parts.size();
    // A failing part returns -1, and the parts already read keep their values in the outputs.
    for (std::size_t i = 0; i < used; ++i) {
        char replaced[KQ_RANGE_TEXT_SIZE] = "";
        if (replace_variables(dialog, flag, parts[i].c_str(), sheet, replaced, false) < 0) return -1;
        if (!evaluate(replaced, values[i])) return -1;
        if (i == 0) *minimum = *default_value = values[0];
        if (used == 3 && i == 1) *default_value = values[1];
        if (i == used - 1) *maximum = values[i];
    }
    return 0;
}

// The number of decimals needed to show the step's fraction, within tol::kValue. Step 0.25 gives
// frac 0.25, then 0.5, then 0 at i = 2, so 2. A whole step gives 0, and no match up to 11 decimals
// gives 12.
extern "C" int kq_scale_precision(double step) {
    double f = std::fabs(step) - std::floor(std::fabs(step));
    double scale = 1.0;
    for (int i = 0; i <= 11; ++i, scale *= 10.0) {
        double x = f * scale;
        double frac = x - std::floor(x);
        if (frac < ortz::tol::kValue || 1.0 - frac < ortz::tol::kValue) return i;
    }
    return 12;
}

// Sets SCALE_n and, when a label is given, shows SCALEL_n with it. The value is clamped into the
// range before it is set; precision comes from the step.
extern "C" int kq_scale_setting(int dialog, int n, const char* label, double value, double minimum,
                                double maximum, double step) {
    std::string scale = item("SCALE_%d", n);
    if (label != nullptr) {
        std::string label_id = item("SCALEL_%d", n);
        KQ_UI_set_item_visible(dialog, label_id.c_str(), 1);
        ortz::set_item_string(dialog, label_id.c_str(), QX_STYLER_LABEL, label);
    }
    KQ_UI_set_item_visible(dialog, scale.c_str(), 1);
    ortz::set_item_int(dialog, scale.c_str(), QX_STYLER_PRECISION, kq_scale_precision(step));
    ortz::set_item_real(dialog, scale.c_str(), QX_STYLER_MINIMUM, minimum);
    ortz::set_item_real(dialog, scale.c_str(), QX_STYLER_MAXIMUM, maximum);
    ortz::set_item_real(dialog, scale.c_str(), QX_STYLER_VALUE, clamp(value, minimum, maximum));
    ortz::set_item_real(dialog, scale.c_str(), QX_STYLER_INCREMENT, step);
    KQ_UI_set_item_sensitive(dialog, scale.c_str(), -1, 0);
    KQ_UI_set_item_sensitive(dialog, scale.c_str(), -1, 1);
    return 0;
}

// Re-evaluates each main range from first_slot (a negative one counts as 0) against the current
// dialog values. The cached value is kept when it is still inside the new limits, else the default
// is used: cached 30 with a new range 5~10~25 gives 10. The first range that fails stops the loop
// with -1.
extern "C" int kq_refresh_range(int dialog, sheet_table* sheet, int first_slot) {
    int count = kq_ask_SCALE_main_count();
    for (int slot = first_slot < 0 ? 0 : first_slot; slot < count; ++slot) {
        const ortz::ScaleSlot* s = ortz::main_scale_slot(slot);
        std::string label = s->label, range = s->range;
        double minimum = 0, def = 0, maximum = 0, step = 0;
        if (kq_range_sperate_01(dialog, range.c_str(), 0, sheet, &minimum, &def, &maximum, &step) != 0)
            return -1;
        double cached = ortz::main_scale_slot(slot)->value;
        double value = cached >= minimum && cached <= maximum ? cached : def;
        kq_scale_setting(dialog, slot, label.c_str(), value, minimum, maximum, step);
        ortz::set_main_scale_numbers(slot, value, step, minimum, maximum);
        add_dim_row(dialog, label.c_str(), value);
    }
    return 0;
}

// Extra scales follow the main ones in the dialog's item numbers. With 3 main scales and
// scale_item 5, refreshing starts at extra slot 2, shown in SCALE_5; their variables come through
// flag 1.
extern "C" int kq_refresh_extra_range(int dialog, sheet_table* sheet, int scale_item) {
    int main_count = kq_ask_SCALE_main_count();
    int first = scale_item > main_count ? scale_item - main_count : 0;
    for (int slot = first; slot < kq_ask_SCALE_extra_count(); ++slot) {
        const ortz::ScaleSlot* s = ortz::extra_scale_slot(slot);
        if (s == nullptr) break;
        std::string label = s->label, range = s->range;
        double minimum = 0, def = 0, maximum = 0, step = 0;
        if (kq_range_sperate_01(dialog, range.c_str(), 1, sheet, &minimum, &def, &maximum, &step) != 0)
            return -1;
        double cached = ortz::extra_scale_slot(slot)->value;
        double value = cached >= minimum && cached <= maximum ? cached : def;
        kq_scale_setting(dialog, main_count + slot, label.c_str(), value, minimum, maximum, step);
        // Written back by label, which finds this same slot.
        zb_put_scale_cache(label.c_str(), value, step, minimum, maximum, range.c_str());
        add_dim_row(dialog, label.c_str(), value);
    }
    return 0;
}

// ---- Snapping ----

namespace {

enum class SnapCase { dragged, changed };

// The item number after the first '_' selects the scale: numbers below the main count are main
// slots, the rest are extra slots.
int snap_scale(int dialog, const char* id, SnapCase how) {
    if (id == nullptr) return -1;
    const char* under = std::strchr(id, '_');
    if (under == nullptr || !std::isdigit(static_cast<unsigned char>(under[1]))) return -1;
    int number = std::atoi(under + 1);
    int main_count = kq_ask_SCALE_main_count();
    bool is_main = number < main_count;
    int slot = is_main ? number : number - main_count;
    if (!is_main && slot >= kq_ask_SCALE_extra_count()) return -1;
    const ortz::ScaleSlot* s = is_main ? ortz::main_scale_slot(slot) : ortz::extra_scale_slot(slot);
    if (s == nullptr) return -1;
    // A copy, so the label and range passed to zb_put_scale_cache below are not the very texts it
    // overwrites.
    ortz::ScaleSlot entry = *s;
    if (entry.step <= 0.0) return -1; // a range without a usable step is never snapped
    double v = 0;
    if (!ask_real(dialog, id, v)) return -1;

    const double typed = v;
    // A value within tol::kRangeEnd of either end is left as it is, and the clamp below keeps it
    // in the range.
    bool at_end = std::fabs(v - entry.minimum) < ortz::tol::kRangeEnd ||
                  std::fabs(v - entry.maximum) < ortz::tol::kRangeEnd;
    if (!at_end) {
        if (how == SnapCase::dragged || !is_main) {
            // The nearest grid point from the minimum: minimum 5, step 2.5 and 11 give int(2.4 +
            // 0.5) = 2, so 10.
            v = static_cast<int>((v - entry.minimum) / entry.step + 0.5) * entry.step + entry.minimum;
        } else if (std::fabs(v - entry.value) > ortz::tol::kValue) {
            // A typed value on the step grid (from the minimum) is taken as it stands; one between
            // two grid values goes to the next one in the direction it was changed.
            double steps = (v - entry.minimum) / entry.step;
            double nearest = std::round(steps);
            // From a cached 10 with minimum 5 and step 2.5, typing 11 gives 2.4 steps, rounded up
            // to 12.5; typing 9 gives 1.6 steps, rounded down to 7.5. A value equal to the cached
            // one within tol::kValue is left as it is.
            if (std::fabs(steps - nearest) < ortz::tol::kWholeRatio)
                steps = nearest;
            else
                steps = v > entry.value ? std::ceil(steps) : std::floor(steps);
            v = entry.minimum + steps * entry.step;
        }
    }
    // The step formulas can leave the range (a maximum off the step grid, or a step below the
    // minimum): the result stays inside it.
    v = clamp(v, entry.minimum, entry.maximum);
    // A value typed between the steps is snapped, and the designer told which size is taken (a
    // drag lands on the steps by itself).
    if (how == SnapCase::changed &&
        std::fabs(v - typed) > ortz::tol::kRelative * std::max(1.0, std::fabs(typed))) {
        // %.150s bounds the label so the whole message fits the 512-byte buffer.
        char text[512];
        std::snprintf(text, sizeof text,
                      "%.150s = %g is not a catalog size of this part (%g to %g in steps of %g): %g is taken",
                      entry.label, typed, entry.minimum, entry.maximum, entry.step, v);
        uc1601(text, 1);
    }

    // Main scales update their numbers by slot; extra scales are written back through the cache by
    // label.
    if (is_main)
        ortz::set_main_scale_numbers(slot, v, entry.step, entry.minimum, entry.maximum);
    else
        zb_put_scale_cache(entry.label, v, entry.step, entry.minimum, entry.maximum, entry.range);
    add_dim_row(dialog, entry.label, v);
    ortz::set_item_real(dialog, id, QX_STYLER_VALUE, v);
    return 0;
}

} // namespace

extern "C" int kq_scale_round_draged(int dialog, const char* item) {
    return snap_scale(dialog, item, SnapCase::dragged);
}

extern "C" int kq_scale_round_changed(int dialog, const char* item) {
    return snap_scale(dialog, item, SnapCase::changed);
}

// ---- Visibility and sensitivity ----

extern "C" int zb_hide_label(int dialog) {
    // Each option pair is shown only when its option map slot names a field, and each scale pair
    // (numbers below ZB_SCALE_MAX) only when its scale map slot does.
    for (int n = ZB_OPTION_MAX - 1; n >= 0; --n) {
        show_pair(dialog, item("OPT_%d", n), item("OPTL_%d", n), ortz::item_map_name(0, n)[0] != '\0');
        if (n < ZB_SCALE_MAX)
            show_pair(dialog, item("SCALE_%d", n), item("SCALEL_%d", n),
                      ortz::item_map_name(1, n)[0] != '\0');
    }
    return 0;
}

// Extra options use the items after the main ones: with 3 main and 2 extra options, OPT_3 and
// OPT_4 are shown.
extern "C" int zb_show_extra_opt_label(int dialog) {
    int first = kq_ask_OPT_main_count();
    int last = first + kq_ask_OPT_extra_count();
    for (int n = first; n < last && n < ZB_OPTION_MAX; ++n)
        show_pair(dialog, item("OPT_%d", n), item("OPTL_%d", n), true);
    return 0;
}

// Hides every scale item from the main count up, including the ones used by extra scales.
extern "C" int zb_hide_extra_scale_label(int dialog) {
    for (int n = kq_ask_SCALE_main_count(); n < ZB_SCALE_MAX; ++n)
        show_pair(dialog, item("SCALE_%d", n), item("SCALEL_%d", n), false);
    return 0;
}

// Matches field against the main labels, options first, over every slot and not only the counted
// ones. An option with fewer than two entries stays insensitive whatever is asked; the host's
// status is returned for options, 0 otherwise.
extern "C" int zb_std_grey_option_scale(int dialog, const char* field, int sensitive) {
    if (field == nullptr) return 0;
    char label[ZB_CACHE_TEXT_SIZE];
    for (int n = 0; n < ZB_OPTION_MAX; ++n) {
        if (kq_get_OPT_main_lab(n, label) == 0 && std::strcmp(label, field) == 0) {
            std::string id = item("OPT_%d", n);
            int on = entry_count(dialog, id) < 2 ? 0 : sensitive;
            return KQ_UI_set_item_sensitive(dialog, id.c_str(), -1, on);
        }
    }
    for (int n = 0; n < ZB_SCALE_MAX; ++n) {
        if (kq_get_SCALE_main_lab(n, label) == 0 && std::strcmp(label, field) == 0) {
            KQ_UI_set_item_sensitive(dialog, item("SCALE_%d", n).c_str(), -1, sensitive);
            return 0;
        }
    }
    return 0;
}

// ---- Reading back ----

extern "C" int zb_read_value_list(int dialog, sheet_table* sheet, char*** names_out, char*** values_out) {
    // Lists each record field with the value the dialog shows for it: list fields take their
    // option item's text and range fields their scale's catalog text; a field without an item
    // keeps the record's text. The caller owns both lists.
    if (names_out == nullptr || values_out == nullptr) return -1;
    std::vector<std::string> fields = cascade_field_names(sheet);
    char** names = nullptr;
    char** values = nullptr;
    for (const std::string& field : fields) {
        if (field.empty()) continue;
        std::string value;
        if (!field_value(sheet, field, value)) {
            // On an unreadable field the die application still hands over the lists built so far.
            // Other applications free them and leave the outputs untouched.
            if (KVLSHARE_get_wizard_type() == ortz::kDieApp) {
                *names_out = names;
                *values_out = values;
            } else {
                zb_free_str_list(&names);
                zb_free_str_list(&values);
            }
            return -1;
        }
        int type = sheet_field_type(value.c_str());
        if (type == SHEET_TYPE_NUMBER_LIST || type == SHEET_TYPE_TEXT_LIST ||
            type == SHEET_TYPE_FORMULA_LIST) {
            int n = zb_ask_label_id(0, field.c_str());
            if (n >= 0) {
                char text[kItemTextSize] = "";
                zb_ask_option_string(dialog, item("OPT_%d", n).c_str(), text);
                value = text;
            }
        } else if (type == SHEET_TYPE_RANGE) {
            int n = zb_ask_label_id(1, field.c_str());
            char text[kItemTextSize] = "";
            if (n >= 0 && ortz::scale_catalog_text(dialog, item("SCALE_%d", n).c_str(), text) == 0)
                value = text;
        }
        zb_add_str_list(&names, field.c_str());
        zb_add_str_list(&values, value.c_str());
    }
    *names_out = names;
    *values_out = values;
    return 0;
}

// ---- Inter-part sheets ----

namespace {

// Splits a condition cell into field, operator (of "=", ">", "<") and operand.
bool split_condition(const std::string& cell, std::string& field, std::string& op, std::string& operand) {
    // "D >= 10" gives field D, operator ">=" and operand 10; a cell without a field name is
    // refused.
    std::size_t at = cell.find_first_of("=><");
    if (at == std::string::npos) return false;
    std::size_t end = cell.find_first_not_of("=><", at);
    field = cell.substr(0, at);
    op = cell.substr(at, end == std::string::npos ? std::string::npos : end - at);
    operand = end == std::string::npos ? "" : cell.substr(end);
    field = ortz::trim(field);
    operand = ortz::trim(operand);
    return !field.empty();
}

} // namespace

// Reads the rows after the sheet's INTER_PART keyword row, up to the next keyword row. Cell 1
// names another data file and cells 2 on are conditions. Every field of that file's matching
// record is appended to the inter-part lists. Always returns 0.
extern "C" int zb_read_interpart_sheet(sheet_table* sheet, char** var_names, char** var_values) {
    if (sheet == nullptr) return 0;
    int start = sheet_ask_keyword_row(sheet, SHEET_KEY_INTER_PART);
    if (start < 0) return 0;
    int application = KVLSHARE_get_wizard_type();
    for (int r = start + 1; r < sheet->row_count; ++r) {
        char** row = sheet->rows[r];
        if (row == nullptr) continue; // a row without cells is passed over
        if (row[0] != nullptr && sheet_str_is_keyword(row[0]) > 0) break;
        std::vector<std::string> cells;
        // Null cells are dropped, so later cells move up; at most 10 are kept, each cut to 79
        // characters.
        for (int c = 0; c < sheet->col_count && cells.size() < 10; ++c)
            if (row[c] != nullptr) cells.emplace_back(std::string(row[c]).substr(0, 79));
        if (cells.size() < 3) continue;

        std::string condition;
        std::vector<std::string> terms;
        bool refused = false;
        for (std::size_t c = 2; c < cells.size(); ++c) {
            std::string field, op, operand;
            if (!split_condition(cells[c], field, op, operand) || operand.empty()) continue;
            std::string value;
            // The operand is looked up as a variable first; otherwise it must evaluate to a
            // number, else the term is dropped.
            int at = zb_str_list_find(var_names, operand.c_str());
            if (at >= 0 && at < zb_str_list_count(var_values)) {
                value = var_values[at];
            } else {
                double v = 0;
                if (!evaluate(operand, v)) continue;
                value = format_f(v);
            }
            if (!term_value_ok(value)) {
                refused = true;
                break;
            }
            terms.push_back(field + op + value);
            if (!condition.empty()) condition += "&&";
            condition += terms.back();
        }
        if (refused || condition.empty()) continue;

        char path[ORTZSHARE_PATH_SIZE] = "";
        if (ORTZSHARE_ask_mold_fspec(application, cells[1].c_str(), path) != 0) continue;
        sheet_table other{};
        if (ORTZSHARE_read_spreadsheet(application, path, &other) != 0) {
            // The sheet's memory is released even when the read fails.
            sheet_release_memo(&other);
            continue;
        }
        if (sheet_search_record(&other, condition.c_str(), nullptr, nullptr) <= 0) {
            char text[600];
            std::snprintf(text, sizeof text, QX_MSG_translate("Cannot find record %s \nfor <*.prt>"),
                          condition.c_str());
            uc1601(text, 1);
            sheet_release_memo(&other);
            continue;
        }
        for (const std::string& field : cascade_field_names(&other)) {
            std::string value;
            if (field.empty() || !field_value(&other, field, value)) continue;
            for (const std::string& term : terms)
                zb_get_enum_val(field, value, term);
            // Appended after earlier rows' values, and replacement takes the first match, so an
            // earlier row wins on a repeated name.
            g_cascade.interpart_names.push_back(field);
            g_cascade.interpart_values.push_back(value);
        }
        sheet_release_memo(&other);
    }
    return 0;
}

// Cuts the text at its first '(': "10(std)" becomes "10".
extern "C" int zb_remove_bracket(char* text) {
    if (text == nullptr) return 0;
    char* at = std::strchr(text, '(');
    if (at != nullptr) *at = '\0';
    return 0;
}
