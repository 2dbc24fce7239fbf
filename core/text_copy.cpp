// Bounded copies into fixed buffers.
#include "ortzcomint/text_copy.h"

#include <cstring>

namespace ortz {

std::size_t copy_text(char* buf, std::size_t size, std::string_view text) {
    if (buf == nullptr || size == 0) return 0;
    std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    if (n) std::memmove(buf, text.data(), n);
    buf[n] = '\0';
    return n;
}

} // namespace ortz
