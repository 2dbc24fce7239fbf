// Version of the hole report's run-time text library.
#include "quellor/quellor.h"

extern "C" const char* QUELLOR_ask_version(void) {
    return "quellor 1.0";
}
