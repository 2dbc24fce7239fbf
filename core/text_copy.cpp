// Bounded copies into fixed buffers, and the one cut of a text to a number of bytes that never
// splits a character.
#include "core/text_copy.h"

#include <cstring>

namespace ortz {

std::size_t utf8_cut(std::string_view text, std::size_t max) {
    if (text.size() <= max) return text.size();
    // Back over the continuation bytes before the cut to the character's first byte; a
    // character that would cross the cut is left out whole. Bytes that are no UTF-8 are cut as
    // bytes.
    std::size_t start = max;
    while (start > 0 && max - start < 3 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        --start;
    const auto lead = static_cast<unsigned char>(text[start]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return start < max && length > 1 && start + length > max ? start : max;
}

std::string utf8_head(std::string_view text, std::size_t max) {
    return std::string(text.substr(0, utf8_cut(text, max)));
}

std::size_t copy_text(char* buf, std::size_t size, std::string_view text) {
    if (buf == nullptr || size == 0) return 0;
    const std::size_t n = utf8_cut(text, size - 1);
    if (n) std::memmove(buf, text.data(), n);
    buf[n] = '\0';
    return n;
}

} // namespace ortz
