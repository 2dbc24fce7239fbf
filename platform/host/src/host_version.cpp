// Version of the host stand-in.
#include "qx/host.h"

extern "C" const char* QX_HOST_ask_version(void) {
    return "qxhost 1.0";
}
