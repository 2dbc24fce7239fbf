// The one copy into a fixed buffer: never writes past it, always terminates it.
#pragma once

#include <cstddef>
#include <string_view>

namespace ortzshare {

// Copies `text` into `buffer` of `size` bytes, cut to size - 1 characters and terminated.
// A null buffer or a size of 0 copies nothing. Returns the number of characters copied.
size_t copy_bounded(char* buffer, size_t size, std::string_view text);

} // namespace ortzshare
