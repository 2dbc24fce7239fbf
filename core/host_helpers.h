// Small helpers over the host's and the sibling's calls that every subsystem's sources share: host
// arrays and lists, the application code, dialog item values, owned string lists.
#pragma once

#include "core/text_copy.h"
#include "core/text_edit.h"
#include "ortzshare/custdef.h"
#include "ortzshare/module.h"
#include "ortzshare/strlist.h"
#include "qx/core_types.h"
#include "qx/files.h"
#include "qx/layers.h"
#include "qx/memory.h"
#include "qx/parts.h"
#include "qx/session.h"
#include "qx/styler.h"
#include "qx/taglist.h"
#include "qx/ui.h"

#include <algorithm>
#include <string>
#include <vector>

namespace ortz {

// The tags of an array the host allocated, as a vector; the array is freed. A null array or a
// count below one gives an empty vector.
inline std::vector<tag_t> take_tags(int n, tag_t* tags) {
    std::vector<tag_t> out;
    if (tags != nullptr && n > 0) out.assign(tags, tags + n);
    QX_free(tags);
    return out;
}

// The tags of a host list in list order; none for no list.
inline std::vector<tag_t> list_tags(qx_list_p_t list) {
    std::vector<tag_t> out;
    int n = 0;
    if (list == nullptr || QX_LIST_ask_count(list, &n) != 0) return out;
    for (int i = 0; i < n; ++i) {
        tag_t t = NULL_TAG;
        if (QX_LIST_ask_item(list, i, &t) == 0) out.push_back(t);
    }
    return out;
}

// Whether a host list holds `tag`; false for no list.
inline bool list_has(qx_list_p_t list, tag_t tag) {
    std::vector<tag_t> tags = list_tags(list);
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

// A string list of the sibling (NULL-terminated), owned: freed on every way out.
struct StringList {
    char** list = nullptr;
    StringList() = default;
    explicit StringList(const std::vector<std::string>& v) {
        for (const std::string& s : v)
            zb_add_str_list(&list, s.c_str());
    }
    ~StringList() { zb_free_str_list(&list); }
    StringList(const StringList&) = delete;
    StringList& operator=(const StringList&) = delete;
    std::vector<std::string> vec() const { return to_vector(list); }
};

// Whether a plain file (a folder does not count) stands at a host file specification.
inline bool file_exists(const std::string& spec) {
    int kind = 0;
    return !spec.empty() && QX_FILE_ask_exists(spec.c_str(), &kind) == 0 && kind == 1;
}
// Whether a folder stands at a host file specification.
inline bool folder_exists(const std::string& spec) {
    int kind = 0;
    return !spec.empty() && QX_FILE_ask_exists(spec.c_str(), &kind) == 0 && kind == 2;
}

// A message box with the translated text, as the host shows it (OK to close).
inline void show_message(const std::string& text) {
    uc1601(QX_MSG_translate(text.c_str()), 1);
}

// Copies a path whole into a fixed buffer of `size` bytes (the terminator included). A path that
// does not fit is refused, never cut into another file's name: the buffer is left empty and the
// user is told the path and the limit. True when copied.
inline bool copy_whole_path(char* buf, std::size_t size, const std::string& path) {
    if (buf == nullptr || size == 0) return false;
    if (path.size() < size) {
        copy_text(buf, size, path);
        return true;
    }
    buf[0] = '\0';
    uc1601((std::string(QX_MSG_translate("This path is longer than the host takes and is not used")) + " (" +
            std::to_string(size - 1) + " bytes at most): " + path)
               .c_str(),
           1);
    return false;
}

// The host's message for a status code, as the host's fail-message call gives it (132 characters at
// the most).
inline std::string fail_text(int code) {
    char text[QX_FAIL_MESSAGE_BUFSIZE] = "";
    QX_get_fail_message(code, text);
    return text;
}

// The site's logical default KQ_StandardAutoUndo: whether a failed step of a standard part or a
// mold base is taken back to its undo mark (on when not set).
inline bool standard_auto_undo() {
    int value = 1;
    ORTZSHARE_get_customer_default(KVLSHARE_get_wizard_type(), "KQ_StandardAutoUndo", 0, ORTZSHARE_CD_LOGICAL,
                                   &value);
    return value != 0;
}

// The tooling application codes, as the host's application code and the sibling's wizard type give
// them: the mold application, the progressive-die application, the die application that only takes
// data files of its own names, the electrode application, and a fifth that keeps the host's own
// standard-part command.
constexpr int kMoldApp = 1;
constexpr int kDieApp = 2;
constexpr int kDieOwnNamesApp = 3;
constexpr int kElectrodeApp = 4;
constexpr int kFifthApp = 5;

// The tooling application code of the session (1 mold, 2 die, ...); `unanswered` when the host
// cannot tell it.
inline int application_code(int unanswered = 1) {
    int code = unanswered;
    QX_APP_ask_application_code(&code);
    return code;
}

// The value record of a dialog item's attribute `attr`; `subitem` -1 is the item itself.
inline QX_STYLER_item_value_type_t item_record(const char* item, int attr, int subitem = -1) {
    QX_STYLER_item_value_type_t v{};
    v.item_id = item;
    v.item_attr = attr;
    v.subitem_index = subitem;
    return v;
}

// Sets an integer or a real attribute of a dialog item; the host's status.
inline int set_item_int(int dialog, const char* item, int attr, int value, int subitem = -1) {
    QX_STYLER_item_value_type_t v = item_record(item, attr, subitem);
    v.value.integer = value;
    return QX_STYLER_set_value(dialog, &v);
}
inline int set_item_real(int dialog, const char* item, int attr, double value, int subitem = -1) {
    QX_STYLER_item_value_type_t v = item_record(item, attr, subitem);
    v.value.real = value;
    return QX_STYLER_set_value(dialog, &v);
}
// Chooses entry `index` of an option menu or radio box (a toggle: 1 on, 0 off); the host's status.
inline int set_item_choice(int dialog, const char* item, int index) {
    return set_item_int(dialog, item, QX_STYLER_VALUE, index, index);
}
// Sets a text attribute of a dialog item; the host's status.
inline int set_item_string(int dialog, const char* item, int attr, const char* text, int subitem = -1) {
    QX_STYLER_item_value_type_t v = item_record(item, attr, subitem);
    v.value.string = const_cast<char*>(text);
    return QX_STYLER_set_value(dialog, &v);
}
inline int set_item_string(int dialog, const char* item, int attr, const std::string& text,
                           int subitem = -1) {
    return set_item_string(dialog, item, attr, text.c_str(), subitem);
}

// The dialog's prompt line, translated; the host's status.
inline int set_dialog_prompt(int dialog, const char* text) {
    return set_item_string(dialog, QX_STYLER_DIALOG_INDEX, QX_STYLER_PROMPT, QX_MSG_translate(text), 0);
}

} // namespace ortz
