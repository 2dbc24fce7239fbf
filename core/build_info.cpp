// Which build of the library this is; the same source makes both builds.
#include "ortzcomint/build_info.h"

#include <cstdio>

extern "C" const char* ORTZCOMINT_ask_build(void) {
#ifdef ORTZ_LEGACY_BUILD
    return "legacy";
#else
    return "current";
#endif
}

extern "C" int ORTZCOMINT_build_entry(void) {
    std::printf("libortzcomint: %s build\n", ORTZCOMINT_ask_build());
    std::fflush(stdout);
    return 0;
}
