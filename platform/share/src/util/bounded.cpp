// Bounded copy into fixed buffers.
#include "util/bounded.h"

#include <cstring>

namespace ortzshare {

size_t copy_bounded(char* buffer, size_t size, std::string_view text) {
    if (!buffer || size == 0) return 0;
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    if (n) std::memmove(buffer, text.data(), n);
    buffer[n] = '\0';
    return n;
}

} // namespace ortzshare
