/* The one bounded copy into fixed-size buffers of exported records and caller buffers. */
#ifndef ORTZCOMINT_TEXT_COPY_H
#define ORTZCOMINT_TEXT_COPY_H

#ifdef __cplusplus
#include <cstddef>
#include <string_view>

namespace ortz {
/* Copies text into buf (size bytes with the terminator), cut to size-1 characters. Nothing is
   written when buf is null or size is 0. Returns the number of characters copied. */
std::size_t copy_text(char* buf, std::size_t size, std::string_view text);
template <std::size_t N> std::size_t copy_text(char (&buf)[N], std::string_view text) { return copy_text(buf, N, text); }
} // namespace ortz
#endif

#endif
