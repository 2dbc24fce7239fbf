/* Small text edits the engine's sources share. */
#ifndef ORTZCOMINT_TEXT_EDIT_H
#define ORTZCOMINT_TEXT_EDIT_H

#ifdef __cplusplus
#include <string>

namespace ortz {

/* Every occurrence of from (not empty) replaced by to, left to right; replacements are not
   searched again. */
inline void replace_all(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) return;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

/* ASCII letters upper-cased. */
inline std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

} // namespace ortz
#endif

#endif
