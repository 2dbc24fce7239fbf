// Small helpers shared by the update steps of the standard-part engine (batch update, formula
// rows, inter-table values, attributes, extra sheets): list conversions, texts, the message box,
// and the auto-undo setting.
#pragma once

#include "ortzcomint/text_edit.h"
#include "ortzshare/custdef.h"
#include "ortzshare/module.h"
#include "ortzshare/strlist.h"
#include "qx/parts.h"
#include "qx/session.h"
#include "qx/ui.h"

#include <cstdio>
#include <string>
#include <vector>

namespace ortz::engine {

using ortz::cut;
using ortz::format_g;
using ortz::replace_all;
using ortz::to_vector;
using ortz::trim;
using ortz::upper;

// A string list (NULL-terminated, free with zb_free_str_list) holding copies of the entries.
inline char** to_strlist(const std::vector<std::string>& v) {
    char** list = nullptr;
    for (const std::string& s : v) zb_add_str_list(&list, s.c_str());
    return list;
}

// Owns a string list made from a vector for calls that take char**.
class StrList {
public:
    explicit StrList(const std::vector<std::string>& v) : list_(to_strlist(v)) {}
    StrList() = default;
    ~StrList() { zb_free_str_list(&list_); }
    StrList(const StrList&) = delete;
    StrList& operator=(const StrList&) = delete;
    char** get() const { return list_; }
    char*** out() { return &list_; }

private:
    char** list_ = nullptr;
};

inline bool iequals(const std::string& a, const char* b) { return upper(a) == upper(b); }

inline std::string first_comma_element(const std::string& s) { return s.substr(0, s.find(',')); }

// The host's message box with a translated text.
inline void message_box(const std::string& text) { uc1601(text.c_str(), 1); }

// The logical customer default that decides whether a failed step is undone (1 when not set).
inline bool auto_undo() {
    int value = 1;
    ORTZSHARE_get_customer_default(KVLSHARE_get_wizard_type(), "KQ_StandardAutoUndo", 0, ORTZSHARE_CD_LOGICAL, &value);
    return value != 0;
}

} // namespace ortz::engine
