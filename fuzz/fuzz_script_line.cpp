// Session-script lines: any bytes split into words or give a reason, never crash.
#include "session.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    ortzhost::Line line;
    std::string error;
    ortzhost::split_line(text, line, error);
    return 0;
}
