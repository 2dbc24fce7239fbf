// Reader of dialog files.
#include "ui/dlg_reader.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <set>

namespace qx::ui {

namespace {

using nlohmann::json;

// Pairs each item kind code with the name a dialog file uses for it, such as "option_menu".
struct KindName {
    int kind;
    const char* name;
};
// kind_of_name and name_of_kind scan this table in order. A name or code that is not in it maps to
// 0 or "unknown".
constexpr KindName kKinds[] = {
    {QX_STYLER_LABEL_ITEM, "label"},
    {QX_STYLER_TEXT_ITEM, "text"},
    {QX_STYLER_INTEGER_ITEM, "integer"},
    {QX_STYLER_REAL_ITEM, "real"},
    {QX_STYLER_TOGGLE_ITEM, "toggle"},
    {QX_STYLER_OPTION_MENU_ITEM, "option_menu"},
    {QX_STYLER_RADIO_BOX_ITEM, "radio_box"},
    {QX_STYLER_SINGLE_LIST_ITEM, "single_list"},
    {QX_STYLER_MULTI_LIST_ITEM, "multi_list"},
    {QX_STYLER_SCALE_REAL_ITEM, "scale_real"},
    {QX_STYLER_SCALE_INTEGER_ITEM, "scale_integer"},
    {QX_STYLER_ACTION_BUTTON_ITEM, "action_button"},
    {QX_STYLER_BUTTON_ROW_ITEM, "button_row"},
    {QX_STYLER_BITMAP_ITEM, "bitmap"},
    {QX_STYLER_SEPARATOR_ITEM, "separator"},
    {QX_STYLER_PAGE_GROUP_ITEM, "page_group"},
    {QX_STYLER_SWITCH_GROUP_ITEM, "switch_group"},
    {QX_STYLER_GROUP_END_ITEM, "group_end"},
    {QX_STYLER_MULTILINE_TEXT_ITEM, "multiline_text"},
};

// Only these four kinds may carry "min", "max", "step" or "precision"; read_item rejects those
// members on any other kind.
bool is_number_kind(int kind) {
    return kind == QX_STYLER_INTEGER_ITEM || kind == QX_STYLER_REAL_ITEM ||
           kind == QX_STYLER_SCALE_REAL_ITEM || kind == QX_STYLER_SCALE_INTEGER_ITEM;
}
// For these two kinds the limits are read as JSON integers through as_int and then stored in the
// double fields. The other two number kinds read them through as_real.
bool is_integer_valued(int kind) {
    return kind == QX_STYLER_INTEGER_ITEM || kind == QX_STYLER_SCALE_INTEGER_ITEM;
}

// An int that fits a 32-bit int (JSON integers only).
bool as_int(const json& v, int& out) {
    if (!v.is_number_integer()) return false;
    // Unsigned JSON integers are checked on their own, before any signed conversion. For example,
    // 3000000000 is above the int maximum and is rejected here.
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<int>::max())) return false;
        out = int(u);
        return true;
    }
    // Signed values outside the 32-bit range fail rather than being truncated. On failure `out` is
    // left untouched.
    auto i = v.get<std::int64_t>();
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) return false;
    out = int(i);
    return true;
}

bool as_real(const json& v, double& out) {
    // Accepts both integer and floating JSON numbers, but returns false for a result that is not
    // finite. `out` is written even when the call returns false.
    if (!v.is_number()) return false;
    out = v.get<double>();
    return std::isfinite(out);
}

// Clears `out` first. If an element is not a string, it returns false and `out` keeps the strings
// read before it. An empty array succeeds with an empty list.
bool as_strings(const json& v, std::vector<std::string>& out) {
    if (!v.is_array()) return false;
    out.clear();
    for (const json& e : v) {
        if (!e.is_string()) return false;
        out.push_back(e.get<std::string>());
    }
    return true;
}

// A code of 0 means success. Otherwise `text` names the item and the problem for
// ReadResult::fault.
struct Fault {
    int code;
    std::string text;
};

// Reads one item; returns an empty text on success.
Fault read_item(const json& j, std::size_t number, DialogItem& item) {
    // Puts the 1-based item number and, once it is known, the id into each message. Faults raised
    // before the id is stored carry only the number.
    auto where = [&](const std::string& what) {
        std::string id = item.id.empty() ? "" : " (\"" + item.id + "\")";
        return Fault{QX_STYLER_ERR_BAD_FILE, "item " + std::to_string(number) + id + ": " + what};
    };
    // Unknown members are checked only after the id is read, so that their fault message can name
    // the item.
    if (!j.is_object()) return where("is not an object");
    static const std::set<std::string> known = {"id",      "kind",   "label",  "entries",   "value",
                                                "min",     "max",    "step",   "precision", "sensitive",
                                                "visible", "bitmap", "bitmaps"};
    auto id = j.find("id");
    if (id == j.end() || !id->is_string() || id->get<std::string>().empty())
        return where("has no \"id\" text");
    item.id = id->get<std::string>();
    for (auto it = j.begin(); it != j.end(); ++it)
        if (!known.count(it.key())) return where("unknown member \"" + it.key() + "\"");
    auto kind = j.find("kind");
    if (kind == j.end() || !kind->is_string()) return where("has no \"kind\" text");
    item.kind = kind_of_name(kind->get<std::string>());
    // kind_of_name returns 0 for a name not in kKinds. That case gets the separate
    // QX_STYLER_ERR_BAD_KIND code instead of QX_STYLER_ERR_BAD_FILE.
    if (item.kind == 0) {
        Fault f = where("unknown kind \"" + kind->get<std::string>() + "\"");
        f.code = QX_STYLER_ERR_BAD_KIND;
        return f;
    }
    // Each member below is optional. When it is absent, the DialogItem default stays.
    const int k = item.kind;
    if (auto v = j.find("label"); v != j.end()) {
        if (!v->is_string()) return where("\"label\" is not a text");
        item.label = v->get<std::string>();
    }
    if (auto v = j.find("sensitive"); v != j.end()) {
        if (!v->is_boolean()) return where("\"sensitive\" is not true or false");
        item.sensitive = v->get<bool>();
    }
    if (auto v = j.find("visible"); v != j.end()) {
        if (!v->is_boolean()) return where("\"visible\" is not true or false");
        item.visible = v->get<bool>();
    }
    if (auto v = j.find("bitmap"); v != j.end()) {
        if (!v->is_string()) return where("\"bitmap\" is not a text");
        item.bitmap = v->get<std::string>();
    }
    if (auto v = j.find("entries"); v != j.end()) {
        // Entries are allowed only on option menus, radio boxes, button rows and both list kinds.
        if (!kind_has_entries(k)) return where("a " + std::string(name_of_kind(k)) + " has no entries");
        if (!as_strings(*v, item.entries)) return where("\"entries\" is not a list of texts");
    }
    // "bitmaps" is read after "entries" so the two counts can be compared. Without "entries", only
    // an empty "bitmaps" list passes.
    if (auto v = j.find("bitmaps"); v != j.end()) {
        if (!kind_has_entries(k)) return where("a " + std::string(name_of_kind(k)) + " has no entry bitmaps");
        if (!as_strings(*v, item.entry_bitmaps)) return where("\"bitmaps\" is not a list of texts");
        if (item.entry_bitmaps.size() != item.entries.size())
            return where("\"bitmaps\" and \"entries\" differ in count");
    }
    // One sensitive flag and one visible flag per entry, all true. With no entries, both vectors
    // are empty.
    item.entry_sensitive.assign(item.entries.size(), true);
    item.entry_visible.assign(item.entries.size(), true);

    // Limits.
    bool any_limit = j.contains("min") || j.contains("max") || j.contains("step") || j.contains("precision");
    // Any limit member on a kind without numbers is a fault, even "precision" alone.
    if (any_limit && !is_number_kind(k)) return where("a " + std::string(name_of_kind(k)) + " has no limits");
    if (is_number_kind(k)) {
        const char* names[] = {"min", "max", "step"};
        double* slots[] = {&item.minimum, &item.maximum, &item.step};
        bool has_min = false, has_max = false;
        for (int i = 0; i < 3; ++i) {
            auto v = j.find(names[i]);
            if (v == j.end()) continue;
            int n = 0;
            // For integer kinds the value goes through `n`, because as_int only fills an int. For
            // real kinds as_real writes straight into the slot.
            if (is_integer_valued(k) ? !as_int(*v, n) : !as_real(*v, *slots[i]))
                return where("\"" + std::string(names[i]) + "\" is not " +
                             (is_integer_valued(k) ? "an integer" : "a number"));
            if (is_integer_valued(k)) *slots[i] = n;
            if (i == 0) has_min = true;
            if (i == 1) has_max = true;
        }
        // "min" and "max" must both be present or both absent. has_limits records which.
        if (has_min != has_max) return where("\"min\" and \"max\" go together");
        item.has_limits = has_min;
        if (item.has_limits && item.minimum > item.maximum) return where("\"min\" is above \"max\"");
        // A step of zero passes; only negative steps are rejected.
        if (item.step < 0) return where("\"step\" is negative");
        if (auto v = j.find("precision"); v != j.end()) {
            // Precision is also accepted on integer kinds and is limited to the range 0 to 15.
            if (!as_int(*v, item.precision) || item.precision < 0 || item.precision > 15)
                return where("\"precision\" is not an integer from 0 to 15");
        }
        // Scales need both bounds, because their default value below is taken from the minimum.
        if ((k == QX_STYLER_SCALE_REAL_ITEM || k == QX_STYLER_SCALE_INTEGER_ITEM) && !item.has_limits)
            return where("a scale needs \"min\" and \"max\"");
    }

    // Default values.
    if (k == QX_STYLER_OPTION_MENU_ITEM || k == QX_STYLER_RADIO_BOX_ITEM) {
        // Option menus and radio boxes start with their first entry selected. Single lists and
        // button rows start with nothing selected.
        if (!item.entries.empty()) item.selected = {0};
    }
    // Scales default to their minimum. A "value" member read below replaces this default.
    if (k == QX_STYLER_SCALE_REAL_ITEM) item.real = item.minimum;
    if (k == QX_STYLER_SCALE_INTEGER_ITEM) item.integer = int(item.minimum);

    auto v = j.find("value");
    // Without "value", the defaults set above are final.
    if (v == j.end()) return {0, {}};
    const json& value = *v;
    switch (k) {
    case QX_STYLER_TEXT_ITEM:
        if (!value.is_string()) return where("\"value\" is not a text");
        item.text = value.get<std::string>();
        break;
    case QX_STYLER_INTEGER_ITEM:
    case QX_STYLER_SCALE_INTEGER_ITEM:
        if (!as_int(value, item.integer)) return where("\"value\" is not an integer");
        // The int value is compared against the double limits. For example, with min 0 and max 10,
        // a value of 11 is a fault.
        if (item.has_limits && (item.integer < item.minimum || item.integer > item.maximum))
            return where("\"value\" lies outside \"min\" and \"max\"");
        break;
    case QX_STYLER_REAL_ITEM:
    case QX_STYLER_SCALE_REAL_ITEM:
        if (!as_real(value, item.real)) return where("\"value\" is not a number");
        if (item.has_limits && (item.real < item.minimum || item.real > item.maximum))
            return where("\"value\" lies outside \"min\" and \"max\"");
        break;
    case QX_STYLER_TOGGLE_ITEM: {
        int n = 0;
        // A boolean or the integers 0 and 1 are stored as 0 or 1. Other integers such as 2 are
        // rejected.
        if (value.is_boolean()) {
            item.integer = value.get<bool>() ? 1 : 0;
        } else if (as_int(value, n) && (n == 0 || n == 1)) {
            item.integer = n;
        } else {
            return where("\"value\" of a toggle is not true, false, 0 or 1");
        }
        break;
    }
    case QX_STYLER_OPTION_MENU_ITEM:
    case QX_STYLER_RADIO_BOX_ITEM:
    case QX_STYLER_BUTTON_ROW_ITEM:
    case QX_STYLER_SINGLE_LIST_ITEM: {
        int n = 0;
        // -1 clears the selection, even on an option menu that defaulted to entry 0. Otherwise `n`
        // must index an existing entry.
        if (!as_int(value, n) || n < -1 || n >= int(item.entries.size()))
            return where("\"value\" is not -1 or the index of an entry");
        item.selected.clear();
        if (n >= 0) item.selected.push_back(n);
        break;
    }
    case QX_STYLER_MULTI_LIST_ITEM: {
        if (!value.is_array()) return where("\"value\" of a multi list is not a list of indices");
        item.selected.clear();
        for (const json& e : value) {
            int n = 0;
            if (!as_int(e, n) || n < 0 || n >= int(item.entries.size()))
                return where("\"value\" holds something that is no index of an entry");
            // Repeated indices are kept once, in the order they first appear. For example, [2, 0,
            // 2] gives selected = {2, 0}.
            bool dup = false;
            for (int s : item.selected)
                dup = dup || s == n;
            if (!dup) item.selected.push_back(n);
        }
        break;
    }
    case QX_STYLER_MULTILINE_TEXT_ITEM:
        if (!as_strings(value, item.lines))
            return where("\"value\" of a multi-line text is not a list of texts");
        break;
    // Labels, action buttons, bitmaps, separators and the group kinds take no "value", so giving
    // one is a fault.
    default:
        return where("a " + std::string(name_of_kind(k)) + " has no \"value\"");
    }
    return {0, {}};
}

} // namespace

// Exact, case-sensitive match against kKinds. An unknown name returns 0, which read_item treats as
// a bad kind.
int kind_of_name(const std::string& name) {
    for (const KindName& k : kKinds)
        if (name == k.name) return k.kind;
    return 0;
}

// Used to build fault messages. Codes not in kKinds give "unknown".
const char* name_of_kind(int kind) {
    for (const KindName& k : kKinds)
        if (kind == k.kind) return k.name;
    return "unknown";
}

bool kind_has_entries(int kind) {
    return kind == QX_STYLER_OPTION_MENU_ITEM || kind == QX_STYLER_RADIO_BOX_ITEM ||
           kind == QX_STYLER_BUTTON_ROW_ITEM || kind == QX_STYLER_SINGLE_LIST_ITEM ||
           kind == QX_STYLER_MULTI_LIST_ITEM;
}

// Every entry kind except the multi list holds at most one selected entry.
bool kind_is_choice(int kind) {
    return kind_has_entries(kind) && kind != QX_STYLER_MULTI_LIST_ITEM;
}

ReadResult read_dialog_text(const std::string& text, DialogSpec& spec) {
    // Resets `spec` so omitted members keep their defaults. On a fault, `spec` keeps whatever was
    // filled before it.
    spec = DialogSpec{};
    json root;
    try {
        root = json::parse(text);
    } catch (const json::exception& e) {
        // Parse errors report the library's own message after "not JSON: ".
        return {QX_STYLER_ERR_BAD_FILE, std::string("not JSON: ") + e.what()};
    }
    auto bad = [](const std::string& what) { return ReadResult{QX_STYLER_ERR_BAD_FILE, what}; };
    if (!root.is_object()) return bad("the file is not a JSON object");
    // These are the only top-level members accepted. "items" is checked separately below because
    // it is required.
    static const std::set<std::string> known = {"title", "page", "selection", "buttons", "items"};
    for (auto it = root.begin(); it != root.end(); ++it)
        if (!known.count(it.key())) return bad("unknown member \"" + it.key() + "\"");
    if (auto v = root.find("title"); v != root.end()) {
        if (!v->is_string()) return bad("\"title\" is not a text");
        spec.title = v->get<std::string>();
    }
    if (auto v = root.find("selection"); v != root.end()) {
        if (!v->is_boolean()) return bad("\"selection\" is not true or false");
        spec.has_selection = v->get<bool>();
    }
    if (auto v = root.find("buttons"); v != root.end()) {
        if (!v->is_array()) return bad("\"buttons\" is not a list");
        static const char* const kButtons[] = {"OK", "Apply", "Back", "Cancel"};
        // When "buttons" is present, all four start hidden and only the listed ones are turned on.
        // An empty list therefore shows no navigation button.
        for (bool& b : spec.nav)
            b = false;
        for (const json& b : *v) {
            // A button is its name, or {"name": ..., "sensitive": bool, "visible": bool}.
            std::string name;
            bool sensitive = true, visible = true;
            if (b.is_string()) {
                name = b.get<std::string>();
            } else if (b.is_object()) {
                // An object without "name" leaves `name` empty, which then fails as an unknown
                // button.
                for (auto it = b.begin(); it != b.end(); ++it) {
                    const std::string& key = it.key();
                    if (key == "name" && it->is_string()) {
                        name = it->get<std::string>();
                    } else if ((key == "sensitive" || key == "visible") && it->is_boolean()) {
                        (key == "sensitive" ? sensitive : visible) = it->get<bool>();
                    } else {
                        // A member with an unknown key, or a known key with the wrong type,
                        // rejects the whole file.
                        return bad("button member \"" + key +
                                   "\" is not a name, sensitive or visible of the right type");
                    }
                }
            } else {
                return bad("a button is neither a name nor an object");
            }
            bool found = false;
            // Matching is exact and case-sensitive. Listing the same button twice is accepted, and
            // the later entry's flags win.
            for (int i = 0; i < 4; ++i) {
                if (name == kButtons[i]) {
                    spec.nav[i] = found = true;
                    spec.nav_sensitive[i] = sensitive;
                    spec.nav_visible[i] = visible;
                }
            }
            if (!found) return bad("unknown button \"" + name + "\" (OK, Apply, Back, Cancel)");
        }
    }
    auto items = root.find("items");
    // The list must exist and be an array. An empty array passes.
    if (items == root.end() || !items->is_array()) return bad("no \"items\" list");
    std::set<std::string> ids;
    int pages = 0;
    for (std::size_t i = 0; i < items->size(); ++i) {
        DialogItem item;
        // Items are numbered from 1 in messages. The first failing item ends the read with that
        // item's code.
        Fault f = read_item((*items)[i], i + 1, item);
        if (f.code != 0) return {f.code, f.text};
        // These identifiers are reserved for the dialog and its navigation buttons, so no item may
        // use them.
        if (item.id == QX_STYLER_DIALOG_INDEX || item.id == QX_STYLER_NAV_INDEX ||
            item.id == "QX_STYLER_NULL_OBJECT")
            return bad("item " + std::to_string(i + 1) + ": \"" + item.id + "\" is reserved");
        // set::insert reports false for an id already seen, which makes the item a duplicate.
        if (!ids.insert(item.id).second)
            return bad("item " + std::to_string(i + 1) + ": duplicate id \"" + item.id + "\"");
        // Page groups are counted so the "page" member, read after all items, can be checked
        // against their number.
        if (item.kind == QX_STYLER_PAGE_GROUP_ITEM) ++pages;
        spec.items.push_back(std::move(item));
    }
    if (auto v = root.find("page"); v != root.end()) {
        // Page 0 is always valid, even with no page groups. A higher page must be below the number
        // of page groups, so with 3 groups the valid pages are 0 to 2.
        if (!as_int(*v, spec.page) || spec.page < 0 || (spec.page > 0 && spec.page >= pages))
            return bad("\"page\" is not the index of a page group");
    }
    return {0, {}};
}

} // namespace qx::ui
