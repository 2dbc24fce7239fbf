/* Small text edits the engine's sources share. */
#ifndef ORTZCOMINT_TEXT_EDIT_H
#define ORTZCOMINT_TEXT_EDIT_H

#ifdef __cplusplus
#include <cstdio>
#include <string>
#include <vector>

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

/* Blanks, tabs and line ends removed from both ends, as the sheet's lookups compare cells. */
inline std::string trim(const std::string& s) {
    std::size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    std::size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

/* At most the first n characters. */
inline std::string cut(const std::string& s, std::size_t n) {
    return s.size() > n ? s.substr(0, n) : s;
}

/* A file path shown with one kind of separator: each '/' or '\\' becomes the one it uses first. */
inline std::string one_separator(std::string path) {
    std::size_t first = path.find_first_of("/\\");
    if (first == std::string::npos) return path;
    const char separator = path[first];
    for (char& c : path)
        if (c == '/' || c == '\\') c = separator;
    return path;
}

/* The file name of a path: what follows its last '/' or '\' (the whole text when it has none). */
inline std::string path_file_name(const std::string& path) {
    const std::size_t at = path.find_last_of("/\\");
    return at == std::string::npos ? path : path.substr(at + 1);
}

/* The folder of a path: what stands before its last '/' or '\' ("" when it has none). */
inline std::string path_folder(const std::string& path) {
    const std::size_t at = path.find_last_of("/\\");
    return at == std::string::npos ? std::string() : path.substr(0, at);
}

/* ASCII letters lower-cased. */
inline std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

/* The texts of a null-terminated list (none for a null list). */
inline std::vector<std::string> to_vector(char** list) {
    std::vector<std::string> v;
    for (char** p = list; p && *p; ++p)
        v.emplace_back(*p);
    return v;
}

/* A number as printf's %g writes it. */
inline std::string format_g(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

/* A number as printf's %f writes it (six decimals), whole for any double. */
inline std::string format_f(double v) {
    char buf[400];
    std::snprintf(buf, sizeof buf, "%f", v);
    return buf;
}

} // namespace ortz
#endif

#endif
