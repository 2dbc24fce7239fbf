// Small helpers shared by the update steps of the standard-part engine (batch update, formula
// rows, inter-table values, attributes, extra sheets): list conversions, texts, the message box,
// and the auto-undo setting.
#pragma once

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

inline std::vector<std::string> to_vector(char** list) {
    std::vector<std::string> v;
    for (char** p = list; p && *p; ++p) v.emplace_back(*p);
    return v;
}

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

inline std::string trim(const std::string& s) {
    std::size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    std::size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

inline std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

inline bool iequals(const std::string& a, const char* b) { return upper(a) == upper(b); }

inline std::string cut(const std::string& s, std::size_t n) { return s.size() > n ? s.substr(0, n) : s; }

inline void replace_all(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) return;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

inline std::string format_g(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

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
