/* The one bounded copy into fixed-size buffers of exported records and caller buffers. */
#ifndef ORTZCOMINT_TEXT_COPY_H
#define ORTZCOMINT_TEXT_COPY_H

#ifdef __cplusplus
#include <cstddef>
#include <string>
#include <string_view>

namespace ortz {
/* The length of the longest head of `text` within `max` bytes that ends between two UTF-8
   characters (a character that would cross the limit is left out whole); bytes that are no
   UTF-8 are counted as single characters. */
std::size_t utf8_cut(std::string_view text, std::size_t max);
/* That head. */
std::string utf8_head(std::string_view text, std::size_t max);

/* Copies text into buf (size bytes with the terminator), cut to at most size-1 bytes at a
   character boundary (utf8_cut). Nothing is written when buf is null or size is 0. Returns the
   number of bytes copied. */
std::size_t copy_text(char* buf, std::size_t size, std::string_view text);
template <std::size_t N> std::size_t copy_text(char (&buf)[N], std::string_view text) {
    return copy_text(buf, N, text);
}
} // namespace ortz
#endif

#endif
