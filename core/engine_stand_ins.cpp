// Stand-ins for engine operations provided elsewhere in the engine; see engine_stand_ins.h.
#include "engine_stand_ins.h"

#include "engine_update_common.h"
#include "ortzcomint/std_engine.h"
#include "ortzshare/sheet.h"
#include "qx/attributes.h"
#include "qx/expressions.h"
#include "qx/journal_expr.h"
#include "qx/memory.h"
#include "qx/styler.h"

#include <array>
#include <cstdlib>

namespace ortz::update_standin {

using namespace ortz::engine;

namespace {

// Returns NULL_TAG both for a null part and for any nonzero host status, so callers can test
// whether an expression exists without handling a host error.
tag_t expression_of(tag_t part, const std::string& name) {
    tag_t exp = NULL_TAG;
    if (part == NULL_TAG || QX_EXP_ask_tag_of_name(part, name.c_str(), &exp) != 0) return NULL_TAG;
    return exp;
}

// Edits the right side of an existing expression, or creates "name=value" when the part has none
// of that name. For example, name "L" and value "20" on a part without L creates "L=20".
int set_one(tag_t part, const std::string& name, const std::string& value) {
    try {
        qx::ExpressionCollection collection(part);
        if (expression_of(part, name) != NULL_TAG)
            collection.find(name).set_right_side(value);
        else
            collection.create(name + "=" + value);
        return 0;
    } catch (const qx::HostError& e) {
        // A host error that carries code 0 is turned into -1, so a failure is never reported as
        // success.
        return e.Code() != 0 ? e.Code() : -1;
    }
}

// A label and value pair held in the extra-option cache; zb_put_option_cache fills it and
// relabel_extra_option rewrites it.
struct OptionSlot {
    std::string label, value;
};
// One extra scale with its range text and numbers; zb_put_scale_cache always replaces an entry as
// a whole.
struct ScaleSlot {
    std::string label, range;
    double value = 0, step = 0, minimum = 0, maximum = 0;
};
// State shared by every function below. extra_scale_count is kept apart from extra_scales.size():
// each successful put raises it up to 10, replacements included, and set_extra_scale_count can set
// it to any value.
struct Tables {
    std::vector<OptionSlot> extra_options;
    std::vector<ScaleSlot> extra_scales;
    int extra_scale_count = 0;
    std::array<std::string, 15> catalog;
};
// The function-local static is built on first use and is the single instance that every cache
// function and reset() work on.
Tables& tables() {
    static Tables t;
    return t;
}

// A styler request for one item and attribute with every other field zeroed; the subitem index
// defaults to -1.
QX_STYLER_item_value_type_t record(const char* item, int attr, int subitem = -1) {
    QX_STYLER_item_value_type_t v{};
    v.item_id = item;
    v.item_attr = attr;
    v.subitem_index = subitem;
    return v;
}

// Copies every string of the LIST_DIM list, turning null entries into "". When the ask fails, an
// empty vector comes back and nothing is freed; otherwise the host value is freed after copying.
std::vector<std::string> list_rows(int dialog) {
    QX_STYLER_item_value_type_t v = record("LIST_DIM", QX_STYLER_SUBITEM_VALUES);
    std::vector<std::string> rows;
    if (QX_STYLER_ask_value(dialog, &v) != 0) return rows;
    for (int i = 0; i < v.count; ++i) rows.emplace_back(v.value.strings[i] ? v.value.strings[i] : "");
    QX_STYLER_free_value(&v);
    return rows;
}

// The StrList keeps the C strings alive until the set call returns. An empty row list is sent as a
// DELETE request with subitem -1 rather than as a value with count 0.
void put_rows(int dialog, const std::vector<std::string>& rows) {
    StrList list(rows);
    QX_STYLER_item_value_type_t v = record("LIST_DIM", QX_STYLER_SUBITEM_VALUES);
    v.count = static_cast<int>(rows.size());
    v.value.strings = list.get();
    if (rows.empty()) {
        QX_STYLER_item_value_type_t d = record("LIST_DIM", QX_STYLER_DELETE, -1);
        QX_STYLER_set_value(dialog, &d);
        return;
    }
    QX_STYLER_set_value(dialog, &v);
}

// The name is the trimmed text before " = ", or before the first '=' when the spaced form is
// absent, with one leading '*' dropped: "*L = 20" gives "L" and "W=5" gives "W". A row with no '='
// yields the whole trimmed row.
std::string row_name(const std::string& row) {
    std::size_t eq = row.find(" = ");
    std::string name = trim(eq == std::string::npos ? row.substr(0, row.find('=')) : row.substr(0, eq));
    if (!name.empty() && name[0] == '*') name.erase(0, 1);
    return name;
}

// Mirrors row_name: "L = 20" gives "20" and "W=5" gives "5". A row without '=' gives "", which
// zb_ask_dim then skips.
std::string row_value(const std::string& row) {
    std::size_t eq = row.find(" = ");
    if (eq != std::string::npos) return trim(row.substr(eq + 3));
    std::size_t e = row.find('=');
    return e == std::string::npos ? "" : trim(row.substr(e + 1));
}

// Takes a plain number only when strtod consumes the whole trimmed text. "12.5" is read directly,
// while "2*6" stops at '*' and goes to kq_expression_calculate, which needs a work part. Empty
// text is never accepted as 0 by strtod; it also goes to the calculation.
bool evaluate(const std::string& text, double& v) {
    char* end = nullptr;
    std::string t = trim(text);
    v = std::strtod(t.c_str(), &end);
    if (!t.empty() && end && *end == '\0') return true;
    return kq_expression_calculate(t.c_str(), &v) == 0;
}

} // namespace

// ---- die application's expression updates ----

int SVX_update_exp_include_interpart(tag_t part, const std::string& target, const std::string& value) {
    // A target "node"::NAME names another part. The node text has its leading '#', '*' and '"'
    // dropped and is cut at the next quote, so "\"punch\"::L" gives the part of file "punch" and
    // the name "L". That part replaces the one passed in, and failing to find it returns -1.
    std::string name = target;
    std::size_t sep = target.find("::");
    if (sep != std::string::npos) {
        std::string node = target.substr(0, sep);
        std::size_t start = node.find_first_not_of("#*\"");
        node = start == std::string::npos ? "" : node.substr(start);
        node = node.substr(0, node.find('"'));
        part = NULL_TAG;
        if (node.empty() || PART_ask_part_of_filename(node.c_str(), &part) != 0 || part == NULL_TAG) return -1;
        name = target.substr(sep + 2);
    }
    // With no part given and no node in the target, the expression is set in the work part.
    if (part == NULL_TAG) part = CONTEXT_ask_work_part();
    // Leading '#' and '*' markers are removed from the name, so "#*L" sets L. A name made only of
    // markers is refused with -1.
    std::size_t start = name.find_first_not_of("#*");
    name = start == std::string::npos ? "" : name.substr(start);
    if (part == NULL_TAG || name.empty()) return -1;
    // The target part becomes the work part before the edit and is not set back here; batch
    // restores the work part after all names are done.
    if (CONTEXT_ask_work_part() != part && ASSY_set_work_part(part) != 0) return -1;
    return set_one(part, name, value);
}

namespace {
// Pairs names with values up to the shorter list. Empty values and values starting with "Hide" are
// skipped, and a comma list sends only its first element, so values {"Hide", "10,20"} set nothing
// for the first name and "10" for the second. It returns -1 when there is no work part or no
// values.
int batch(const std::vector<std::string>& names, const std::vector<std::string>& values) {
    tag_t work = CONTEXT_ask_work_part();
    if (work == NULL_TAG || values.empty()) return -1;
    int status = 0;
    for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) {
        std::string v = values[i];
        if (v.empty() || v.rfind("Hide", 0) == 0) continue;
        v = first_comma_element(v);
        int rc = SVX_update_exp_include_interpart(work, names[i], v);
        // The first nonzero status is kept; later failures do not overwrite it.
        if (status == 0) status = rc;
    }
    // One model update runs after all edits, and then the work part that was current on entry is
    // made current again, since each edit may have switched it.
    int rc = ZB_MODL_update(0, "");
    if (CONTEXT_ask_work_part() != work) ASSY_set_work_part(work);
    return status != 0 ? status : rc;
}
} // namespace

// The same batch update as zb_update_expression_include_interpart.
int SVX_zb_update_expression(const std::vector<std::string>& names, const std::vector<std::string>& values) {
    return batch(names, values);
}

// The same batch update as SVX_zb_update_expression.
int zb_update_expression_include_interpart(const std::vector<std::string>& names, const std::vector<std::string>& values) {
    return batch(names, values);
}

// ---- comma lists, option buttons and object attributes ----

int zb_get_enum_val(const std::string& name, std::string& value, const std::string& condition) {
    // Only number-list values are narrowed; any other value returns 0 unchanged.
    if (sheet_field_type(value.c_str()) != SHEET_TYPE_NUMBER_LIST) return 0;
    char left[250], right[250];
    // Splits the condition into a left name and a right operand. A negative code is an unreadable
    // condition, and a condition about another name leaves the value untouched.
    int code = sheet_cond_split(condition.c_str(), left, sizeof left, right, sizeof right);
    if (code < 0) return -1;
    if (name != left) return 0;
    std::vector<std::string> elements;
    // Splits the value on every comma, keeping empty elements, so "10,,30" gives three elements.
    for (std::size_t at = 0;;) {
        std::size_t comma = value.find(',', at);
        elements.push_back(value.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    // GE, GT and EQ keep the first element that passes the test; any other operator keeps the last
    // one that passes. For 10,20,30, a GE test passed by 20 and 30 picks 20, while another
    // operator passed by 10 and 20 picks 20 as the last.
    bool first = code == SHEET_OP_GE || code == SHEET_OP_GT || code == SHEET_OP_EQ;
    std::string chosen;
    bool found = false;
    for (const std::string& e : elements) {
        if (sheet_value_compare(e.c_str(), code, right) == 0) {
            chosen = e;
            found = true;
            if (first) break;
        }
    }
    // When no element passes, the value becomes the last element and -1 is returned, so the caller
    // still gets a single value.
    if (!found) {
        value = elements.back();
        return -1;
    }
    value = chosen;
    return 0;
}

// Reads the work part's string attribute ZB_OPTION_BUTTON. Without a work part or that attribute,
// the text comes back unchanged.
std::string apply_option_button_marks(const std::string& text) {
    tag_t work = CONTEXT_ask_work_part();
    char marks[QX_NAME_BUFSIZE] = "";
    int found = 0;
    if (work == NULL_TAG || QX_ATTR_ask_string(work, "ZB_OPTION_BUTTON", marks, &found) != 0 || !found) return text;
    std::string result = text;
    std::string all = marks;
    int type = sheet_field_type(all.c_str());
    std::vector<std::string> elements;
    // Text and formula lists are split on commas; any other type is taken as one element.
    if (type == SHEET_TYPE_TEXT_LIST || type == SHEET_TYPE_FORMULA_LIST) {
        for (std::size_t at = 0;;) {
            std::size_t comma = all.find(',', at);
            elements.push_back(all.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
            if (comma == std::string::npos) break;
            at = comma + 1;
        }
    } else {
        elements.push_back(all);
    }
    // Each element reads "condition:name". An element without ':' is skipped.
    for (const std::string& e : elements) {
        std::size_t colon = e.find(':');
        if (colon == std::string::npos) continue;
        double v = 0;
        // The condition is cut to 100 characters and evaluated in the work part. A result below
        // 0.0001, zero or negative, turns every "<name>" in the text into "-". For example,
        // "flag:A" with flag = 0 changes "<A>" to "-"; a failed evaluation leaves the token in
        // place.
        if (QX_EXP_evaluate_text(work, cut(e.substr(0, colon), 100).c_str(), &v) == 0 && v < 0.0001) {
            std::string token = "<";
            token.append(e, colon + 1, std::string::npos);
            token.push_back('>');
            replace_all(result, token, "-");
        }
    }
    return result;
}

// Always returns 0 and touches none of its arguments.
int ORTZCOM_assign_object_attributes(const sheet_table*, char**, char**) { return 0; }

// ---- dimension list ----

int zb_ask_dim(int dialog, std::vector<std::string>& names, std::vector<std::string>& values) {
    // Appends to the caller's vectors without clearing them. Rows lacking a name or a value are
    // skipped, and the result is always 0.
    for (const std::string& row : list_rows(dialog)) {
        std::string n = row_name(row), v = row_value(row);
        if (n.empty() || v.empty()) continue;
        names.push_back(n);
        values.push_back(v);
    }
    return 0;
}

// Searches from the end, so only the last row with that name is removed; any earlier duplicates
// stay. The list is written back only when a row was removed, and -1 means no row matched.
int zb_delete_dim_list(int dialog, const std::string& name) {
    std::vector<std::string> rows = list_rows(dialog);
    for (std::size_t i = rows.size(); i-- > 0;) {
        if (row_name(rows[i]) == name) {
            rows.erase(rows.begin() + static_cast<long>(i));
            put_rows(dialog, rows);
            return 0;
        }
    }
    return -1;
}

// Any row of the same name is removed first, so adding an existing name replaces its last row. A
// value starting with "Hide" only removes and adds nothing. New rows use the "name = value" form
// that row_name and row_value read back.
int zb_add_dim_list(int dialog, const std::string& assignment) {
    std::string name, value;
    if (zb_split_exp(assignment, name, value) != 0) return -1;
    zb_delete_dim_list(dialog, name);
    if (value.rfind("Hide", 0) == 0) return 0;
    std::vector<std::string> rows = list_rows(dialog);
    rows.push_back(name + " = " + value);
    put_rows(dialog, rows);
    return 0;
}

// ---- caches ----

int main_option_count() { return 0; }
// Both main counts are 0, so extra option and scale items are numbered from 0.
int main_scale_count() { return 0; }
int extra_option_count() { return static_cast<int>(tables().extra_options.size()); }
// Returns the counter, not the number of entries (see Tables).
int extra_scale_count() { return tables().extra_scale_count; }
void set_extra_scale_count(int n) { tables().extra_scale_count = n; }

// Linear search for the first entry with this label. The value is copied only when a pointer is
// given, and the result is the slot index or -1.
int zb_get_option_cache(const std::string& label, std::string* value) {
    auto& o = tables().extra_options;
    for (std::size_t i = 0; i < o.size(); ++i)
        if (o[i].label == label) {
            if (value) *value = o[i].value;
            return static_cast<int>(i);
        }
    return -1;
}

// An existing label keeps its slot and gets the new value. New labels are appended up to 15
// entries; a 16th new label returns -1.
int zb_put_option_cache(const std::string& label, const std::string& value) {
    int slot = zb_get_option_cache(label, nullptr);
    auto& o = tables().extra_options;
    if (slot >= 0) {
        o[static_cast<std::size_t>(slot)].value = value;
        return slot;
    }
    if (o.size() >= 15) return -1;
    o.push_back({label, value});
    return static_cast<int>(o.size()) - 1;
}

// Only the first entry with the old label is changed; -1 when there is none.
int relabel_extra_option(const std::string& label, const std::string& new_label, const std::string& value) {
    for (OptionSlot& s : tables().extra_options)
        if (s.label == label) {
            s.label = new_label;
            s.value = value;
            return 0;
        }
    return -1;
}

// Linear search like zb_get_option_cache, giving the first matching slot or -1.
int extra_scale_slot(const std::string& label, double* value) {
    auto& s = tables().extra_scales;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i].label == label) {
            if (value) *value = s[i].value;
            return static_cast<int>(i);
        }
    return -1;
}

// At most 10 distinct labels are held; an 11th new label returns -1 and leaves the counter
// unchanged.
int zb_put_scale_cache(const std::string& label, double value, double step, double minimum, double maximum,
                       const std::string& range) {
    Tables& t = tables();
    int slot = extra_scale_slot(label, nullptr);
    ScaleSlot entry{label, range, value, step, minimum, maximum};
    if (slot >= 0) {
        t.extra_scales[static_cast<std::size_t>(slot)] = entry;
    } else {
        if (t.extra_scales.size() >= 10) return -1;
        t.extra_scales.push_back(entry);
        slot = static_cast<int>(t.extra_scales.size()) - 1;
    }
    // The counter also rises when an entry is replaced: putting the same label twice leaves one
    // entry but a count of 2.
    if (t.extra_scale_count < 10) ++t.extra_scale_count;
    return slot;
}

// Empties the scale entries and zeroes their counter; options and catalog texts are kept.
void zb_init_extra_scale_cache() {
    tables().extra_scales.clear();
    tables().extra_scale_count = 0;
}

// Slots 0 to 14 only, with the text cut to 149 characters; an index out of range is ignored.
void set_catalog_text(int slot, const std::string& text) {
    if (slot >= 0 && slot < 15) tables().catalog[static_cast<std::size_t>(slot)] = cut(text, 149);
}

// An index out of range gives an empty string instead of reading outside the array.
std::string catalog_text(int slot) {
    return slot >= 0 && slot < 15 ? tables().catalog[static_cast<std::size_t>(slot)] : std::string();
}

// ---- option cascade and scale items ----

int kq_replace_var_01(int dialog, const std::string& text, int /*source*/, std::string& result) {
    // Each "<name>" is replaced by the value of the first dialog dimension row with that name. An
    // unknown name shows a message and returns -1. A '<' without a later '>' ends the scan and
    // leaves the rest as it is. For example, "<L>~<W>" with L = 5 and W = 20 becomes "5~20" and
    // returns 0.
    std::vector<std::string> names, values;
    zb_ask_dim(dialog, names, values);
    result = text;
    bool replaced = false;
    for (std::size_t open = result.find('<'); open != std::string::npos; open = result.find('<', open)) {
        std::size_t close = result.find('>', open);
        if (close == std::string::npos) break;
        std::string name = result.substr(open + 1, close - open - 1);
        std::size_t i = 0;
        while (i < names.size() && names[i] != name) ++i;
        if (i == names.size()) {
            message_box(QX_MSG_translate("Variable cannot be replaced"));
            return -1;
        }
        result.replace(open, close - open + 1, values[i]);
        replaced = true;
        // Scanning resumes after the inserted value, so a value that itself holds '<' is not
        // replaced again.
        open += values[i].size();
    }
    // 1 means no token was found and the result equals the text.
    return replaced ? 0 : 1;
}

// Only a variable failure stops the range; a text without tokens (result 1) is read as it is.
int kq_range_sperate_01(int dialog, const std::string& text_in, int source, double* minimum, double* deflt,
                        bool* has_default, double* maximum, double* step) {
    std::string text;
    if (kq_replace_var_01(dialog, text_in, source, text) < 0) return -1;
    if (!text.empty() && text.back() == '*') text.pop_back();
    *step = 0.01;
    // The step is looked for after the last '~', so "5~20+0.5" gives step 0.5 and range "5~20";
    // without a '+', the step stays 0.01.
    std::size_t plus = text.find('+', text.rfind('~') == std::string::npos ? 0 : text.rfind('~'));
    if (plus != std::string::npos) {
        if (!evaluate(text.substr(plus + 1), *step)) return -1;
        text = text.substr(0, plus);
    }
    std::vector<std::string> parts;
    for (std::size_t at = 0;;) {
        std::size_t t = text.find('~', at);
        parts.push_back(text.substr(at, t == std::string::npos ? std::string::npos : t - at));
        if (t == std::string::npos) break;
        at = t + 1;
    }
    // Two parts are MIN~MAX and three are MIN~DEFAULT~MAX; the default is written only in the
    // three-part case. For example, "1~3~10+1" gives 1, 3, 10 and step 1.
    if (parts.size() < 2 || parts.size() > 3) return -1;
    *has_default = parts.size() == 3;
    if (!evaluate(parts.front(), *minimum) || !evaluate(parts.back(), *maximum)) return -1;
    if (*has_default && !evaluate(parts[1], *deflt)) return -1;
    return 0;
}

// The minimum, maximum and increment are written before the value, so the value is set against the
// new limits. Host statuses are not checked, and the result is always 0.
int kq_scale_setting(int dialog, const std::string& item, const std::string& label, double value, double minimum,
                     double maximum, double step) {
    auto set_real = [&](int attr, double v) {
        QX_STYLER_item_value_type_t r = record(item.c_str(), attr);
        r.value.real = v;
        return QX_STYLER_set_value(dialog, &r);
    };
    set_real(QX_STYLER_MINIMUM, minimum);
    set_real(QX_STYLER_MAXIMUM, maximum);
    set_real(QX_STYLER_INCREMENT, step);
    set_real(QX_STYLER_VALUE, value);
    // The label item is "SCALEL_" plus everything after the first '_': "SCALE_3" gives "SCALEL_3".
    // An item without '_' has its whole name appended.
    std::string label_item = "SCALEL_" + item.substr(item.find('_') + 1);
    QX_STYLER_item_value_type_t l = record(label_item.c_str(), QX_STYLER_LABEL);
    l.value.string = const_cast<char*>(label.c_str());
    QX_STYLER_set_value(dialog, &l);
    KQ_UI_set_item_visible(dialog, item.c_str(), 1);
    return 0;
}

// The selected index is that of the last choice equal to `selected`, or 0 when none is.
int zb_change_option_01(int dialog, const std::string& item, const std::string& label,
                        const std::vector<std::string>& choices, const std::string& selected) {
    StrList list(choices);
    int index = 0;
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (choices[i] == selected) index = static_cast<int>(i);
    return zb_change_option_items1(dialog, item.c_str(), label.c_str(), list.get(), index);
}

// Shows one OPT_ item for each cached extra option, numbered after the main options (OPT_0
// onward).
void zb_show_extra_opt_label(int dialog) {
    for (int i = 0; i < extra_option_count(); ++i) {
        std::string item = "OPT_" + std::to_string(main_option_count() + i);
        KQ_UI_set_item_visible(dialog, item.c_str(), 1);
    }
}

// With main_scale_count at 0, this hides SCALE_0 through SCALE_9.
void zb_hide_extra_scale_label(int dialog) {
    for (int i = main_scale_count(); i < 10; ++i) {
        std::string item = "SCALE_" + std::to_string(i);
        KQ_UI_set_item_visible(dialog, item.c_str(), 0);
    }
}

// Replaces every cache, counter and catalog text with its default-constructed state.
void reset() { tables() = Tables{}; }

} // namespace ortz::update_standin
