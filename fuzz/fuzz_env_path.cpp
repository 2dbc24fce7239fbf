// The host's path layer and file-name calls: any bytes give a path or a refusal, never a crash or
// an overrun, and the library form of a path reads back as the same path.
#include "qx/files.h"
#include "qx/path.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t cut = input.find('\n');
    std::string spec = input.substr(0, cut);
    std::string other = cut == std::string::npos ? std::string() : input.substr(cut + 1);
    // The C calls see C strings: stop at the first NUL as they would.
    spec = spec.c_str();
    other = other.c_str();

    qx::Path path = qx::Path::From(spec);
    std::string portable = path.ToPortable();
    if (!(qx::Path::From(portable) == path)) std::abort();
    (void)path.Join(other).ToPortable();
    (void)path.Parent().WithExtension(other).ToPortable();

    char folder[QX_FILE_SPEC_BUFSIZE];
    char name[QX_FILE_SPEC_BUFSIZE];
    char joined[QX_FILE_SPEC_BUFSIZE];
    for (int type : {int(QX_FILE_TYPE_OTHER), int(QX_FILE_TYPE_PART), int(QX_FILE_TYPE_FOLDER)}) {
        QX_FILE_split_spec(spec.c_str(), type, folder, name);
        uc4574(spec.c_str(), type, name);
        QX_FILE_join_spec(spec.c_str(), other.c_str(), type, joined);
    }
    return 0;
}
