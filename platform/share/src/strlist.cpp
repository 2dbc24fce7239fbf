// String lists and small text helpers.
#include "ortzshare/strlist.h"

#include "util/bounded.h"

#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int zb_add_str_list(char*** list, const char* text) {
    if (!list) return -1;
    int n = zb_str_list_count(*list);
    char* copy = strdup(text ? text : "");
    if (!copy) return -1;
    char** grown = static_cast<char**>(std::realloc(*list, sizeof(char*) * (static_cast<size_t>(n) + 2)));
    if (!grown) {
        std::free(copy);
        return -1;
    }
    grown[n] = copy;
    grown[n + 1] = nullptr;
    *list = grown;
    return 0;
}

extern "C" void zb_free_str_list(char*** list) {
    if (!list || !*list) return;
    for (char** p = *list; *p; ++p) std::free(*p);
    std::free(*list);
    *list = nullptr;
}

extern "C" int zb_copy_str_list(char** list, char*** copy) {
    if (!copy) return -1;
    *copy = nullptr;
    int n = 0;
    for (; list && list[n]; ++n)
        if (zb_add_str_list(copy, list[n]) != 0) {
            zb_free_str_list(copy);
            return -1;
        }
    return n;
}

extern "C" int zb_str_list_count(char** list) {
    int n = 0;
    while (list && list[n]) ++n;
    return n;
}

extern "C" int zb_str_list_find(char** list, const char* text) {
    if (!list || !text) return -1;
    for (int i = 0; list[i]; ++i)
        if (std::strcmp(list[i], text) == 0) return i;
    return -1;
}

extern "C" int zb_decompose_str_2(const char* text, const char* separator, char*** list) {
    if (!text || !separator || !*separator || !list) return -1;
    if (!*text) return 0;
    std::string_view t = text, sep = separator;
    int n = 0;
    size_t pos = 0;
    for (;;) {
        size_t at = t.find(sep, pos);
        std::string piece(t.substr(pos, at == std::string_view::npos ? std::string_view::npos : at - pos));
        if (zb_add_str_list(list, piece.c_str()) != 0) return -1;
        ++n;
        if (at == std::string_view::npos) return n;
        pos = at + sep.size();
    }
}

extern "C" int zb_replace_sub_string(char* buffer, int size, const char* from, const char* to, int all) {
    if (!buffer || size <= 0 || !from || !*from || !to) return -1;
    std::string text(buffer, strnlen(buffer, static_cast<size_t>(size)));
    std::string_view f = from, t = to;
    int n = 0;
    size_t pos = 0;
    while ((pos = text.find(f, pos)) != std::string::npos) {
        text.replace(pos, f.size(), t);
        pos += t.size();
        ++n;
        if (!all) break;
    }
    ortzshare::copy_bounded(buffer, static_cast<size_t>(size), text);
    return n;
}

extern "C" void zb_remove_space_string(char* text) {
    if (!text) return;
    size_t skip = 0;
    while (text[skip] == ' ' || text[skip] == '\t') ++skip;
    if (skip) std::memmove(text, text + skip, std::strlen(text + skip) + 1);
}

extern "C" void zb_remove_all_space_string(char* text) {
    if (!text) return;
    char* out = text;
    for (char* p = text; *p; ++p)
        if (*p != ' ' && *p != '\t') *out++ = *p;
    *out = '\0';
}

extern "C" int zb_remove_leading_char(char* text, char ch) {
    if (!text || !*text || text[0] != ch) return 0;
    std::memmove(text, text + 1, std::strlen(text + 1) + 1);
    return 1;
}
