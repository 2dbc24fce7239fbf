// Typed reads and writes of dialog items for the drawing dialogs: one item value record per call,
// asked or set through the host's dialog system, with searches by text over list entries.
#include "ortzcomint/drafting.h"

#include "core/host_helpers.h"
#include "qx/memory.h"
#include "qx/session.h"
#include "qx/styler.h"
#include "qx/ui.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Starts from a zeroed record, so value type, count and value are empty until a caller fills them.
// Set calls therefore carry only what is assigned after this returns.
QX_STYLER_item_value_type_t record(const char* item, int attribute, int subitem = 0, int indicator = 0) {
    QX_STYLER_item_value_type_t v{};
    v.item_id = item;
    v.item_attr = attribute;
    v.subitem_index = subitem;
    v.indicator = indicator;
    return v;
}

// Both wrappers pass the record by address, so on an ask the host fills in value_type, count and
// value. The functions below release each asked record with QX_STYLER_free_value once they have
// read it.
int ask(int dialog_id, QX_STYLER_item_value_type_t& v) {
    return QX_STYLER_ask_value(dialog_id, &v);
}
int set(int dialog_id, QX_STYLER_item_value_type_t& v) {
    return QX_STYLER_set_value(dialog_id, &v);
}

// Only a string answer with a non-null pointer yields text. An answer of any other value type
// reads as "", so a caller cannot tell an empty label from a non-string one.
std::string answer_text(const QX_STYLER_item_value_type_t& v) {
    return v.value_type == QX_STYLER_STRING_VALUE && v.value.string != nullptr ? std::string(v.value.string)
                                                                               : std::string();
}

// A null buffer or a size of zero or less writes nothing. Otherwise the copy into the caller's
// buffer is left to qx::copy_to_buffer with the given size.
void to_buffer(char* buffer, int size, const std::string& text) {
    if (buffer != nullptr && size > 0) qx::copy_to_buffer(buffer, static_cast<size_t>(size), text);
}

// Every entry of a list or option menu (attribute 6).
int entries(int dialog_id, const char* item, std::vector<std::string>* out) {
    // The entries are appended to `out`, which is not cleared. Every caller here passes an empty
    // vector.
    auto v = record(item, QX_STYLER_SUBITEM_VALUES);
    int rc = ask(dialog_id, v);
    // Only a strings answer fills `out`. For any other value type `out` stays as it was while the
    // status is still returned, so the item reads as having no entries. Null entries become "".
    if (rc == 0 && v.value_type == QX_STYLER_STRINGS_VALUE) {
        for (int i = 0; i < v.count; ++i)
            out->emplace_back(v.value.strings[i] != nullptr ? v.value.strings[i] : "");
    }
    // Freed on success and failure alike. The zeroed start makes a failed ask's record safe to
    // pass here.
    QX_STYLER_free_value(&v);
    return rc;
}

// An exact, case-sensitive match that returns the first hit. For {"A", "B", "A"} and "A" it
// answers 0. A null text or no match gives -1.
int find_entry(const std::vector<std::string>& list, const char* text) {
    if (text == nullptr) return -1;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == text) return static_cast<int>(i);
    }
    return -1;
}

// Sends `count` texts with attribute `attribute` (copies in host memory, freed after the call).
int send_texts(int dialog_id, const char* item, int attribute, int count, char** texts) {
    // A negative count, or a positive count with no array, is refused before anything reaches the
    // host. A count of 0 is sent with a null strings pointer.
    if (count < 0 || (count > 0 && texts == nullptr)) return QX_ERR_BAD_ARGUMENT;
    std::vector<const char*> copies;
    // Null entries are sent as "", so the host array has no gaps.
    for (int i = 0; i < count; ++i)
        copies.push_back(texts[i] != nullptr ? texts[i] : "");
    char** sent = count > 0 ? qx::host_string_array(copies.data(), count) : nullptr;
    // With count > 0 a failed host allocation ends the call before any set.
    if (count > 0 && sent == nullptr) return QX_ERR_NO_MEMORY;
    auto v = record(item, attribute);
    v.count = count;
    v.value.strings = sent;
    int rc = set(dialog_id, v);
    // The host copy is released whatever the set returned. The caller's own `texts` are never
    // changed or freed here.
    if (sent != nullptr) QX_free_string_array(count, sent);
    return rc;
}

// Substring test on the item id; a null id never holds anything. Used to tell option menus and
// radio boxes apart in set_sensitivity.
bool holds(const char* item, const char* part) {
    return item != nullptr && std::strstr(item, part) != nullptr;
}

// Key of a list entry: its text before the first '>' (leading '>' skipped), one trailing '-' dropped.
std::string entry_key(const std::string& entry) {
    // Worked example: ">>Name>rest" skips two '>', stops at the '>' at index 6 and gives "Name".
    // "Name-" gives "Name". An entry that is empty or all '>' gives "".
    size_t start = entry.find_first_not_of('>');
    if (start == std::string::npos) return {};
    size_t end = entry.find('>', start);
    std::string key = entry.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!key.empty() && key.back() == '-') key.pop_back();
    return key;
}

// `value` is written only on success and is taken from the integer member whatever value_type the
// host reports.
int ask_integer(int dialog_id, const char* item, int attribute, int* value) {
    auto v = record(item, attribute);
    int rc = ask(dialog_id, v);
    if (rc == 0 && value != nullptr) *value = v.value.integer;
    QX_STYLER_free_value(&v);
    return rc;
}

// The subitem slot carries a list index for the selection and deletion calls. `value` is then
// usually 0.
int set_integer(int dialog_id, const char* item, int attribute, int subitem, int value) {
    auto v = record(item, attribute, subitem);
    v.value.integer = value;
    return set(dialog_id, v);
}

// A null text is sent as "". The string is lent to the host for the call only and stays owned by
// the caller.
int set_text(int dialog_id, const char* item, int attribute, const char* text) {
    auto v = record(item, attribute);
    v.value.string = const_cast<char*>(text != nullptr ? text : "");
    return set(dialog_id, v);
}

// Copies of a host answer's texts into a new host string array.
char** copy_strings(const QX_STYLER_item_value_type_t& v, int* count) {
    *count = v.value_type == QX_STYLER_STRINGS_VALUE ? v.count : 0;
    if (*count <= 0) return nullptr;
    std::vector<const char*> texts;
    for (int i = 0; i < *count; ++i)
        texts.push_back(v.value.strings[i] != nullptr ? v.value.strings[i] : "");
    return qx::host_string_array(texts.data(), *count);
}

} // namespace

extern "C" {

int KQ_DR_UI_DLG_set_label(int dialog_id, const char* item, const char* text) {
    return set_text(dialog_id, item, QX_STYLER_LABEL, text);
}

int KQ_DR_UI_DLG_set_title(int dialog_id, const char* text) {
    // The title is set as the label of the dialog itself, addressed by the dialog index id in
    // place of an item id.
    return set_text(dialog_id, QX_STYLER_DIALOG_INDEX, QX_STYLER_LABEL, text);
}

// The buffer is written only when the ask succeeded. On failure it keeps its old contents.
int KQ_DR_UI_DLG_get_label(int dialog_id, const char* item, char* buffer, int size) {
    auto v = record(item, QX_STYLER_LABEL);
    int rc = ask(dialog_id, v);
    if (rc == 0) to_buffer(buffer, size, answer_text(v));
    QX_STYLER_free_value(&v);
    return rc;
}

int KQ_DR_UI_DLG_set_widgetstr(int dialog_id, const char* item, const char* text) {
    return set_text(dialog_id, item, QX_STYLER_VALUE, text);
}

// Asks with the selected-text indicator, so a list-like item answers with its selected entry's
// text.
int KQ_DR_UI_DLG_get_widgetstr(int dialog_id, const char* item, char* buffer, int size) {
    auto v = record(item, QX_STYLER_VALUE, 0, QX_STYLER_SELECTED_TEXT);
    int rc = ask(dialog_id, v);
    if (rc == 0) to_buffer(buffer, size, answer_text(v));
    QX_STYLER_free_value(&v);
    return rc;
}

int KQ_DR_UI_DLG_set_widgetint(int dialog_id, const char* item, int value) {
    return set_integer(dialog_id, item, QX_STYLER_VALUE, 0, value);
}

int KQ_DR_UI_DLG_get_widgetint(int dialog_id, const char* item, int* value) {
    return ask_integer(dialog_id, item, QX_STYLER_VALUE, value);
}
// Option indices and scale integers are read exactly like any integer value.
int KQ_DR_UI_DLG_get_option_index(int dialog_id, const char* item, int* value) {
    return KQ_DR_UI_DLG_get_widgetint(dialog_id, item, value);
}
int KQ_DR_UI_DLG_get_scale_int(int dialog_id, const char* item, int* value) {
    return KQ_DR_UI_DLG_get_widgetint(dialog_id, item, value);
}

// The real goes in the value union with no count set, unlike set_scale_int.
int KQ_DR_UI_DLG_set_widgetreal(int dialog_id, const char* item, double value) {
    auto v = record(item, QX_STYLER_VALUE);
    v.value.real = value;
    return set(dialog_id, v);
}

int KQ_DR_UI_DLG_get_widgetreal(int dialog_id, const char* item, double* value) {
    auto v = record(item, QX_STYLER_VALUE);
    int rc = ask(dialog_id, v);
    if (rc == 0 && value != nullptr) *value = v.value.real;
    QX_STYLER_free_value(&v);
    return rc;
}

// Unlike set_widgetint, this set carries a count of 1 alongside the integer.
int KQ_DR_UI_DLG_set_scale_int(int dialog_id, const char* item, int value) {
    auto v = record(item, QX_STYLER_VALUE);
    v.count = 1;
    v.value.integer = value;
    return set(dialog_id, v);
}

// A toggle is stored as 1 or 0.
int KQ_DR_UI_DLG_set_toggle_value(int dialog_id, const char* item, bool value) {
    return set_integer(dialog_id, item, QX_STYLER_VALUE, 0, value ? 1 : 0);
}

// Any nonzero integer reads as true. `*value` is untouched when the ask fails.
int KQ_DR_UI_DLG_get_toggle_value(int dialog_id, const char* item, bool* value) {
    int integer = 0;
    int rc = ask_integer(dialog_id, item, QX_STYLER_VALUE, &integer);
    if (rc == 0 && value != nullptr) *value = integer != 0;
    return rc;
}

// Answers the value itself, not a status. On failure it answers -1 after putting the host's
// message on the status line. The ask goes through QX_STYLER_ask_values with a single record.
int KQ_DR_UI_DLG_get_radiostr(int dialog_id, const char* item) {
    auto v = record(item, QX_STYLER_VALUE);
    int rc = QX_STYLER_ask_values(dialog_id, 1, &v);
    int value = -1;
    if (rc == 0) {
        value = v.value.integer;
    } else {
        const std::string message = ortz::fail_text(rc);
        QX_UI_set_status(message.c_str());
    }
    QX_STYLER_free_value(&v);
    return value;
}

// The selected-index indicator makes the host answer with the position of the selected entry.
int KQ_DR_UI_DLG_get_list_index(int dialog_id, const char* item, int* index) {
    auto v = record(item, QX_STYLER_VALUE, 0, QX_STYLER_SELECTED_INDEX);
    int rc = ask(dialog_id, v);
    if (rc == 0 && index != nullptr) *index = v.value.integer;
    QX_STYLER_free_value(&v);
    return rc;
}

// The index travels in the subitem slot with value 0. Option menus use the same call.
int KQ_DR_UI_DLG_set_list_value(int dialog_id, const char* item, int index) {
    return set_integer(dialog_id, item, QX_STYLER_VALUE, index, 0);
}
int KQ_DR_UI_DLG_set_option_index(int dialog_id, const char* item, int index) {
    return KQ_DR_UI_DLG_set_list_value(dialog_id, item, index);
}

// Focus is set by sending 1 on the focus attribute of the item.
int KQ_DR_UI_DLG_set_focus(int dialog_id, const char* item) {
    return set_integer(dialog_id, item, QX_STYLER_FOCUS, 0, 1);
}

int KQ_DR_UI_DLG_set_visibility(int dialog_id, const char* item, bool visible) {
    return set_integer(dialog_id, item, QX_STYLER_VISIBILITY, 0, visible ? 1 : 0);
}

// The _nav variants address one subitem directly, where the plain ones use subitem 0.
int KQ_DR_UI_DLG_set_visibility_nav(int dialog_id, const char* item, int subitem, bool visible) {
    return set_integer(dialog_id, item, QX_STYLER_VISIBILITY, subitem, visible ? 1 : 0);
}

// Answers false both when the item is hidden and when its visibility cannot be asked.
bool KQ_DR_UI_DLG_get_visibility(int dialog_id, const char* item) {
    int value = 0;
    return ask_integer(dialog_id, item, QX_STYLER_VISIBILITY, &value) == 0 && value != 0;
}

// Ids containing "OPT" or "RAD" use subitem -1, any other id uses 0. For example "DRW_OPT_1" gives
// -1 and "DRW_LIST" gives 0.
int KQ_DR_UI_DLG_set_sensitivity(int dialog_id, const char* item, bool sensitive) {
    const int subitem = holds(item, "OPT") || holds(item, "RAD") ? -1 : 0;
    return set_integer(dialog_id, item, QX_STYLER_SENSITIVITY, subitem, sensitive ? 1 : 0);
}

int KQ_DR_UI_DLG_set_sensitivity_nav(int dialog_id, const char* item, int subitem, bool sensitive) {
    return set_integer(dialog_id, item, QX_STYLER_SENSITIVITY, subitem, sensitive ? 1 : 0);
}

// As with visibility, a failed ask reads as insensitive.
bool KQ_DR_UI_DLG_get_sensitivity(int dialog_id, const char* item) {
    int value = 0;
    return ask_integer(dialog_id, item, QX_STYLER_SENSITIVITY, &value) == 0 && value != 0;
}

// The file name is sent as the bitmap attribute's string. Push buttons and toggles use this same
// call.
int KQ_DR_UI_DLG_set_bitmap(int dialog_id, const char* item, const char* file) {
    return set_text(dialog_id, item, QX_STYLER_BITMAP, file);
}
int KQ_DR_UI_DLG_set_push_value(int dialog_id, const char* item, const char* file) {
    return KQ_DR_UI_DLG_set_bitmap(dialog_id, item, file);
}
int KQ_DR_UI_DLG_set_toggle_file(int dialog_id, const char* item, const char* file) {
    return KQ_DR_UI_DLG_set_bitmap(dialog_id, item, file);
}

// Option menu entries and list entries are both sent as subitem values, so set_sel_list_values
// below does the same work.
int KQ_DR_UI_DLG_set_items_for_opt_menu(int dialog_id, const char* item, int count, char** texts) {
    return send_texts(dialog_id, item, QX_STYLER_SUBITEM_VALUES, count, texts);
}

// One bitmap file per entry, sent the same way as entry texts.
int KQ_DR_UI_DLG_set_bitmaps_for_opt_menu(int dialog_id, const char* item, int count, char** files) {
    return send_texts(dialog_id, item, QX_STYLER_BITMAP, count, files);
}

int KQ_DR_UI_DLG_set_sel_list_values(int dialog_id, const char* item, int count, char** texts) {
    return send_texts(dialog_id, item, QX_STYLER_SUBITEM_VALUES, count, texts);
}

// The index comes from the value ask. If that ask fails it stays -1, and its status is replaced by
// the status of reading the entries. An index outside the entries, e.g. 3 with two entries, writes
// "".
int KQ_DR_UI_DLG_get_optionstr(int dialog_id, const char* item, char* buffer, int size) {
    int index = -1;
    auto v = record(item, QX_STYLER_VALUE);
    int rc = ask(dialog_id, v);
    if (rc == 0) index = v.value.integer;
    QX_STYLER_free_value(&v);
    std::vector<std::string> list;
    rc = entries(dialog_id, item, &list);
    if (rc == 0)
        to_buffer(buffer, size, index >= 0 && index < static_cast<int>(list.size()) ? list[index] : "");
    return rc;
}
int KQ_DR_UI_DLG_get_option_str(int dialog_id, const char* item, char* buffer, int size) {
    return KQ_DR_UI_DLG_get_optionstr(dialog_id, item, buffer, size);
}

// A null text, or one no entry matches exactly, selects entry 0, so an unknown name falls back to
// the first entry.
int KQ_DR_UI_DLG_set_option_str(int dialog_id, const char* item, const char* text) {
    std::vector<std::string> list;
    if (int rc = entries(dialog_id, item, &list)) return rc;
    int index = find_entry(list, text);
    return KQ_DR_UI_DLG_set_option_index(dialog_id, item, index < 0 ? 0 : index);
}

// A non-null `*texts` is reallocated, so it must be null or a block from the host allocator. The
// array gets list.size() + 1 slots, the last set to null. An empty list still gets that one null
// slot.
int KQ_DR_UI_DLG_get_list_values(int dialog_id, const char* item, int* count, char*** texts) {
    if (count == nullptr || texts == nullptr) return QX_ERR_BAD_ARGUMENT;
    *count = 0;
    std::vector<std::string> list;
    if (int rc = entries(dialog_id, item, &list)) return rc;
    int error = 0;
    const size_t bytes = sizeof(char*) * (list.size() + 1);
    char** array = static_cast<char**>(
        *texts != nullptr ? QX_reallocate_memory(*texts, static_cast<unsigned>(bytes), &error)
                          : QX_allocate_memory(static_cast<unsigned>(bytes), &error));
    // `*texts` keeps its old block when the allocation fails. The host's error is answered, or
    // QX_ERR_NO_MEMORY if it gave none.
    if (array == nullptr) return error != 0 ? error : QX_ERR_NO_MEMORY;
    for (size_t i = 0; i < list.size(); ++i)
        array[i] = qx::host_strdup(list[i].c_str());
    array[list.size()] = nullptr;
    *texts = array;
    *count = static_cast<int>(list.size());
    return 0;
}

// This array comes from SM_alloc, not the host allocator, and has no terminating null slot. It
// must be released with SM_free, each string and then the array. An empty list answers 0 with a
// null array.
int KQ_DR_UI_DLG_get_sel_all_list_values(int dialog_id, const char* item, int* count, char*** texts) {
    if (count != nullptr) *count = 0;
    if (texts != nullptr) *texts = nullptr;
    if (count == nullptr || texts == nullptr) return QX_ERR_BAD_ARGUMENT;
    std::vector<std::string> list;
    if (int rc = entries(dialog_id, item, &list)) return rc;
    if (list.empty()) return 0;
    auto* array = static_cast<char**>(SM_alloc(sizeof(char*) * list.size()));
    if (array == nullptr) return QX_ERR_NO_MEMORY;
    for (size_t i = 0; i < list.size(); ++i) {
        array[i] = static_cast<char*>(SM_alloc(list[i].size() + 1));
        if (array[i] == nullptr) {
            // Out of memory part way: no list with holes, nothing kept.
            for (size_t k = 0; k < i; ++k)
                SM_free(array[k]);
            SM_free(array);
            return QX_ERR_NO_MEMORY;
        }
        // The copy includes the terminating '\0'; the buffer was sized for it.
        std::memcpy(array[i], list[i].c_str(), list[i].size() + 1);
    }
    *texts = array;
    *count = static_cast<int>(list.size());
    return 0;
}

// The selected texts are copied into a new host string array. A non-strings answer or no selection
// leaves a count of 0 and a null array.
int KQ_DR_UI_DLG_get_sel_list_values(int dialog_id, const char* item, int* count, char*** texts) {
    if (count != nullptr) *count = 0;
    if (texts != nullptr) *texts = nullptr;
    if (count == nullptr || texts == nullptr) return QX_ERR_BAD_ARGUMENT;
    auto v = record(item, QX_STYLER_VALUE, 0, QX_STYLER_SELECTED_TEXTS);
    int rc = ask(dialog_id, v);
    if (rc == 0) *texts = copy_strings(v, count);
    QX_STYLER_free_value(&v);
    return rc;
}

// In text mode `*text` is set only when the host answers a non-null string. `*text` must be freed
// with the host allocator.
int KQ_DR_UI_DLG_get_sel_singl_lst_value(int dialog_id, const char* item, bool by_index, int* index,
                                         char** text) {
    if (index != nullptr) *index = 0;
    auto v = record(item, QX_STYLER_VALUE, 0, by_index ? QX_STYLER_SELECTED_INDEX : QX_STYLER_SELECTED_TEXT);
    int rc = ask(dialog_id, v);
    if (by_index) {
        if (rc == 0 && index != nullptr) *index = v.value.integer;
        return rc;
    }
    if (rc == 0 && text != nullptr && v.value_type == QX_STYLER_STRING_VALUE && v.value.string != nullptr) {
        *text = qx::host_strdup(v.value.string);
    }
    QX_STYLER_free_value(&v);
    return rc;
}

int KQ_DR_UI_DLG_get_sel_list_indices(int dialog_id, const char* item, int* count, int** indices) {
    if (count != nullptr) *count = 0;
    if (indices != nullptr) *indices = nullptr;
    if (count == nullptr || indices == nullptr) return QX_ERR_BAD_ARGUMENT;
    auto v = record(item, QX_STYLER_VALUE, 0, QX_STYLER_SELECTED_INDICES);
    int rc = ask(dialog_id, v);
    // On failure the outputs stay 0 and null.
    if (rc != 0) {
        QX_STYLER_free_value(&v);
        return rc;
    }
    // The host's own array is handed on: the caller frees it.
    if (v.value_type == QX_STYLER_INTEGERS_VALUE) {
        *count = v.count;
        *indices = v.value.integers;
    }
    // Answers 0 even when the host gave no integers answer, leaving the count 0 and the array
    // null.
    return 0;
}

// A null or unmatched text leaves `*index` unchanged but still answers 0, so callers must preset
// it to tell the cases apart.
int KQ_DR_UI_DLG_get_subitem_index(int dialog_id, const char* item, const char* text, int* index) {
    std::vector<std::string> list;
    if (int rc = entries(dialog_id, item, &list)) return rc;
    int found = find_entry(list, text);
    if (found >= 0 && index != nullptr) *index = found;
    return 0;
}

// An unmatched text changes nothing and answers 0.
int KQ_DR_UI_DLG_select_list_entry(int dialog_id, const char* item, const char* text) {
    std::vector<std::string> list;
    if (int rc = entries(dialog_id, item, &list)) return rc;
    int found = find_entry(list, text);
    return found < 0 ? 0 : KQ_DR_UI_DLG_set_list_value(dialog_id, item, found);
}

// Same lookup as selection, then deselects by position.
int KQ_DR_UI_DLG_deselect_list_entry(int dialog_id, const char* item, const char* text) {
    std::vector<std::string> list;
    if (int rc = entries(dialog_id, item, &list)) return rc;
    int found = find_entry(list, text);
    return found < 0 ? 0 : KQ_DR_UI_DLG_deselect_list_item(dialog_id, item, found);
}

// The index is sent in the subitem slot of the deselect attribute.
int KQ_DR_UI_DLG_deselect_list_item(int dialog_id, const char* item, int index) {
    return set_integer(dialog_id, item, QX_STYLER_DESELECT, index, 0);
}
int KQ_DR_UI_DLG_deselect_list_value(int dialog_id, const char* item, int index) {
    return KQ_DR_UI_DLG_deselect_list_item(dialog_id, item, index);
}

// Deletion addresses the entry by its index in the subitem slot.
int KQ_DR_UI_DLG_delete_list_value(int dialog_id, const char* item, int index) {
    return set_integer(dialog_id, item, QX_STYLER_DELETE, index, 0);
}

// Matches on entry_key, not the whole text: ">Top-" is found by "Top". Only the first match is
// deleted, and `*index` is set before the delete is tried. A null text looks for an empty key.
int KQ_DR_UI_DLG_delete_list_entry(int dialog_id, const char* item, const char* text, int* index) {
    std::vector<std::string> list;
    if (int rc = entries(dialog_id, item, &list)) return rc;
    const std::string wanted = text != nullptr ? text : "";
    for (size_t i = 0; i < list.size(); ++i) {
        if (entry_key(list[i]) == wanted) {
            if (index != nullptr) *index = static_cast<int>(i);
            return KQ_DR_UI_DLG_delete_list_value(dialog_id, item, static_cast<int>(i));
        }
    }
    return 0;
}

// The uniqueness test compares whole texts, not entry keys. A duplicate answers 0 without
// inserting. The position goes in the subitem slot, and the host copy is freed after the set.
int KQ_DR_UI_DLG_add_list_item(int dialog_id, const char* item, bool unique, int position, const char* text) {
    if (unique) {
        std::vector<std::string> list;
        if (int rc = entries(dialog_id, item, &list)) return rc;
        if (find_entry(list, text) >= 0) return 0;
    }
    char* copy = qx::host_strdup(text != nullptr ? text : "");
    auto v = record(item, QX_STYLER_INSERT, position, QX_STYLER_SELECTED_TEXT);
    v.count = 1;
    v.value.string = copy;
    int rc = set(dialog_id, v);
    QX_free(copy);
    return rc;
}

// Each text is appended at position -1 and each add's status is dropped, so this always answers 0.
// A null array adds nothing.
int KQ_DR_UI_DLG_add_list_items(int dialog_id, const char* item, bool unique, int count, char** texts) {
    for (int i = 0; i < count && texts != nullptr; ++i)
        KQ_DR_UI_DLG_add_list_item(dialog_id, item, unique, -1, texts[i]);
    return 0;
}

// A multi-line text is read as a strings answer on the value attribute and copied into a new host
// array.
int KQ_DR_UI_DLG_get_multiline_text(int dialog_id, const char* item, int* count, char*** lines) {
    if (count != nullptr) *count = 0;
    if (lines != nullptr) *lines = nullptr;
    if (count == nullptr || lines == nullptr) return QX_ERR_BAD_ARGUMENT;
    auto v = record(item, QX_STYLER_VALUE);
    int rc = ask(dialog_id, v);
    if (rc == 0) *lines = copy_strings(v, count);
    QX_STYLER_free_value(&v);
    return rc;
}

// Lines are written through the same copying path as list entries, but on the value attribute.
int KQ_DR_UI_DLG_set_multiline_text(int dialog_id, const char* item, int count, char** lines) {
    return send_texts(dialog_id, item, QX_STYLER_VALUE, count, lines);
}

// The item's type is read as an integer on the item-type attribute.
int KQ_DR_UI_DLG_get_property_item_type(int dialog_id, const char* item, int* value) {
    auto v = record(item, QX_STYLER_ITEM_TYPE);
    int rc = ask(dialog_id, v);
    if (rc == 0 && value != nullptr) *value = v.value.integer;
    return rc;
}

} // extern "C"
