// String lists and small text helpers.
#include "ortzshare/strlist.h"

#include "util/bounded.h"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The lists this thread appended to last (a few: names and values are often built side by side)
// and their lengths, so that building a list entry by entry does not count it again on every
// append. A length is trusted only while its list still ends where it ended then (any other
// change, or a list freed and another made at the same place, is counted afresh).
struct LastList {
    char** list = nullptr;
    size_t count = 0;
};
constexpr size_t kRemembered = 4;
thread_local LastList t_last[kRemembered];
thread_local size_t t_next = 0;

LastList* remembered(char** list) {
    for (LastList& l : t_last)
        if (list != nullptr && l.list == list) return &l;
    return nullptr;
}

size_t length_of(char** list) {
    if (const LastList* l = remembered(list)) {
        const size_t n = l->count;
        if (malloc_usable_size(list) >= (n + 1) * sizeof(char*) && list[n] == nullptr &&
            (n == 0 || list[n - 1] != nullptr))
            return n;
    }
    return static_cast<size_t>(zb_str_list_count(list));
}

void remember(char** old_list, char** list, size_t count) {
    for (LastList& other : t_last)
        if (other.list == list && list != old_list) other = {};
    LastList* l = remembered(old_list);
    if (l == nullptr) {
        l = &t_last[t_next];
        t_next = (t_next + 1) % kRemembered;
    }
    *l = {list, count};
}

} // namespace

extern "C" int zb_add_str_list(char*** list, const char* text) {
    if (!list) return -1;
    const size_t n = length_of(*list);
    char* copy = strdup(text ? text : "");
    if (!copy) return -1;
    // The array grows by half of itself at a time: appends cost constant time on average.
    const size_t room = *list ? malloc_usable_size(*list) / sizeof(char*) : 0;
    char** const before = *list;
    char** grown = *list;
    if (n + 2 > room) {
        const size_t want = std::max<size_t>(n + 2, std::max<size_t>(8, n + n / 2));
        grown = static_cast<char**>(std::realloc(*list, sizeof(char*) * want));
        if (!grown) {
            std::free(copy);
            return -1;
        }
    }
    grown[n] = copy;
    grown[n + 1] = nullptr;
    *list = grown;
    remember(before, grown, n + 1);
    return 0;
}

extern "C" void zb_free_str_list(char*** list) {
    if (!list || !*list) return;
    if (LastList* l = remembered(*list)) *l = {};
    for (char** p = *list; *p; ++p)
        std::free(*p);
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
    while (list && list[n])
        ++n;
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
    while (text[skip] == ' ' || text[skip] == '\t')
        ++skip;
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
