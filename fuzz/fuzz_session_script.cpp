// Session scripts: any bytes are read and checked line by line, never run; a fault names its line.
#include "library.h"
#include "options.h"
#include "session.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    ortzhost::Options options;
    ortzhost::Library library;
    std::ostringstream out, err;
    ortzhost::Session session(options, library, out, err);
    int rc = session.check_text(text, "fuzz.ortz");
    if (rc != ortzhost::kExitOk && rc != ortzhost::kExitUsage) std::abort();
    if (rc == ortzhost::kExitUsage && err.str().rfind("ortzhost: fuzz.ortz:", 0) != 0) std::abort();
    if (!out.str().empty()) std::abort(); // nothing ran
    return 0;
}
