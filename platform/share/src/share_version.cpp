// Version of the sibling library stand-in.
#include "ortzshare/share.h"

extern "C" const char* ORTZSHARE_ask_version(void) {
    return "ortzshareint 1.0";
}
