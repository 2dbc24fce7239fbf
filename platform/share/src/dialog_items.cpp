// The sibling's dialog-item calls, over the host's item value records.
#include "ortzshare/dialog_items.h"

#include "ortzshare/strlist.h"
#include "qx/memory.h"
#include "qx/styler.h"
#include "util/bounded.h"

#include <string>
#include <vector>

namespace {

// Builds a zero-initialised value record that addresses one attribute of an item; subitem -1 is
// the default when no subitem is meant.
QX_STYLER_item_value_type_t record(const char* item, int attr, int subitem = -1) {
    QX_STYLER_item_value_type_t v{};
    v.item_id = item;
    v.item_attr = attr;
    v.subitem_index = subitem;
    return v;
}

int set_integer(int dialog, const char* item, int attr, int subitem, int value) {
    if (!item) return -1;
    QX_STYLER_item_value_type_t v = record(item, attr, subitem);
    v.value.integer = value;
    return QX_STYLER_set_value(dialog, &v);
}

int set_text(int dialog, const char* item, int attr, const char* text) {
    if (!item || !text) return -1;
    QX_STYLER_item_value_type_t v = record(item, attr);
    v.value.string = const_cast<char*>(text);
    return QX_STYLER_set_value(dialog, &v);
}

// kind is written even when the ask fails, so callers must check rc before using it.
int item_kind(int dialog, const char* item, int& kind) {
    QX_STYLER_item_value_type_t v = record(item, QX_STYLER_ITEM_TYPE);
    int rc = QX_STYLER_ask_value(dialog, &v);
    kind = v.value.integer;
    return rc;
}

// Appends each subitem string, with null entries as empty strings, then frees the host's record.
// On error nothing is appended and nothing is freed.
int entries_of(int dialog, const char* item, std::vector<std::string>& out) {
    QX_STYLER_item_value_type_t v = record(item, QX_STYLER_SUBITEM_VALUES);
    if (int rc = QX_STYLER_ask_value(dialog, &v)) return rc;
    for (int i = 0; i < v.count; ++i)
        out.emplace_back(v.value.strings[i] ? v.value.strings[i] : "");
    QX_STYLER_free_value(&v);
    return 0;
}

// Choice items report their value as an index into the subitem list, which ask_item_text maps back
// to the entry's text.
bool is_choice(int kind) {
    return kind == QX_STYLER_OPTION_MENU_ITEM || kind == QX_STYLER_RADIO_BOX_ITEM ||
           kind == QX_STYLER_BUTTON_ROW_ITEM;
}

bool is_list(int kind) {
    return kind == QX_STYLER_SINGLE_LIST_ITEM || kind == QX_STYLER_MULTI_LIST_ITEM;
}

} // namespace

extern "C" int ORTZSHARE_UI_set_item_visible(int dialog, const char* item, int visible) {
    return set_integer(dialog, item, QX_STYLER_VISIBILITY, -1, visible ? 1 : 0);
}

extern "C" int ORTZSHARE_UI_set_item_sensitive(int dialog, const char* item, int subitem, int sensitive) {
    return set_integer(dialog, item, QX_STYLER_SENSITIVITY, subitem, sensitive ? 1 : 0);
}

extern "C" int ORTZSHARE_UI_set_item_label(int dialog, const char* item, const char* label) {
    return set_text(dialog, item, QX_STYLER_LABEL, label);
}

extern "C" int ORTZSHARE_UI_set_item_image(int dialog, const char* item, const char* image) {
    return set_text(dialog, item, QX_STYLER_BITMAP, image);
}

extern "C" int ORTZSHARE_UI_put_item_entries(int dialog, const char* item, char** entries) {
    if (!item) return -1;
    QX_STYLER_item_value_type_t v = record(item, QX_STYLER_SUBITEM_VALUES);
    // The count comes from the null-terminated list. A null list is sent as a one-slot array
    // holding only the terminator, so the host never gets a null strings pointer.
    v.count = zb_str_list_count(entries);
    static char* none[1] = {nullptr};
    v.value.strings = entries ? entries : none;
    return QX_STYLER_set_value(dialog, &v);
}

extern "C" int ORTZSHARE_UI_select_item_index(int dialog, const char* item, int index) {
    if (!item) return -1;
    // The index goes both into the subitem slot and into the value.
    QX_STYLER_item_value_type_t v = record(item, QX_STYLER_VALUE, index);
    v.value.integer = index;
    return QX_STYLER_set_value(dialog, &v);
}

extern "C" int ORTZSHARE_UI_scroll_item_to(int dialog, const char* item, int index) {
    // The index is passed as both subitem and value when setting the top row.
    return set_integer(dialog, item, QX_STYLER_TOP_ROW, index, index);
}

// Selects the first entry that matches exactly. If none matches and add is set, it inserts the
// text and then selects the index equal to the old count. Example: with entries "A" and "B",
// adding "C" selects index 2.
extern "C" int ORTZSHARE_UI_select_item_text(int dialog, const char* item, const char* text, int add) {
    if (!item || !text) return -1;
    std::vector<std::string> entries;
    if (int rc = entries_of(dialog, item, entries)) return rc;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i] == text) return ORTZSHARE_UI_select_item_index(dialog, item, int(i));
    if (!add) return -1;
    QX_STYLER_item_value_type_t v = record(item, QX_STYLER_INSERT, -1);
    v.value.string = const_cast<char*>(text);
    if (int rc = QX_STYLER_set_value(dialog, &v)) return rc;
    return ORTZSHARE_UI_select_item_index(dialog, item, int(entries.size()));
}

// Asks the kind first because the value's form depends on it. Lists are asked for their selected
// text, choice items return an index that is looked up among the entries, and other items give a
// string directly. A no-value result yields an empty string.
extern "C" int ORTZSHARE_UI_ask_item_text(int dialog, const char* item, char* text, int size) {
    if (!item || !text || size < 1) return -1;
    text[0] = '\0';
    int kind = 0;
    if (int rc = item_kind(dialog, item, kind)) return rc;
    QX_STYLER_item_value_type_t v = record(item, QX_STYLER_VALUE);
    if (is_list(kind)) v.indicator = QX_STYLER_SELECTED_TEXT;
    if (int rc = QX_STYLER_ask_value(dialog, &v)) return rc;
    std::string result;
    if (is_choice(kind)) {
        int index = v.value.integer;
        std::vector<std::string> entries;
        if (int rc = entries_of(dialog, item, entries)) return rc;
        // An index outside the entries leaves the result empty and still returns 0.
        if (index >= 0 && index < int(entries.size())) result = entries[std::size_t(index)];
    } else if (v.value_type == QX_STYLER_STRING_VALUE && v.value.string) {
        result = v.value.string;
    } else if (v.value_type != QX_STYLER_STRING_VALUE && v.value_type != QX_STYLER_NO_VALUE) {
        QX_STYLER_free_value(&v);
        return -1;
    }
    QX_STYLER_free_value(&v);
    ortzshare::copy_bounded(text, std::size_t(size), result);
    return 0;
}

// Integer values are widened to double. Any other type returns -1 and leaves *value unchanged.
extern "C" int ORTZSHARE_UI_ask_item_double(int dialog, const char* item, double* value) {
    if (!item || !value) return -1;
    QX_STYLER_item_value_type_t v = record(item, QX_STYLER_VALUE);
    if (int rc = QX_STYLER_ask_value(dialog, &v)) return rc;
    int rc = 0;
    if (v.value_type == QX_STYLER_REAL_VALUE)
        *value = v.value.real;
    else if (v.value_type == QX_STYLER_INTEGER_VALUE)
        *value = v.value.integer;
    else
        rc = -1;
    QX_STYLER_free_value(&v);
    return rc;
}

// Only integer values succeed; a real value is refused, not truncated.
extern "C" int ORTZSHARE_UI_ask_item_int(int dialog, const char* item, int* value) {
    if (!item || !value) return -1;
    QX_STYLER_item_value_type_t v = record(item, QX_STYLER_VALUE);
    if (int rc = QX_STYLER_ask_value(dialog, &v)) return rc;
    int rc = 0;
    if (v.value_type == QX_STYLER_INTEGER_VALUE)
        *value = v.value.integer;
    else
        rc = -1;
    QX_STYLER_free_value(&v);
    return rc;
}

// Reads the dialog-level selection attribute. *selection is zeroed first, so it reads 0 when the
// ask fails.
extern "C" int ORTZSHARE_ask_dialog_selection_pointer(int dialog, int* selection) {
    if (!selection) return -1;
    *selection = 0;
    QX_STYLER_item_value_type_t v = record(QX_STYLER_DIALOG_INDEX, QX_STYLER_SELECTION);
    if (int rc = QX_STYLER_ask_value(dialog, &v)) return rc;
    *selection = v.value.integer;
    return 0;
}
