// Part-file reader: any bytes either load as a part or give a host code; never a crash or leak.
#include "core_model/core.h"
#include "model/state.h"
#include "qx/core_types.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    int code = 0;
    qx::Tag part = qx::load_part_text(text, "C:\\fuzz\\part.prt", &code);
    if ((part == qx::kNullTag) == (code == 0)) std::abort();   // a failure must carry a code
    if (part != qx::kNullTag) {
        if (code != 0 || qx::find_part(part) == nullptr) std::abort();
        qx::unload_part(part);
        if (!qx::objects_of_part(part).empty()) std::abort();
    }
    qx::reset_all_stores();
    return 0;
}
