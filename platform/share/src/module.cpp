// Session services of the sibling.
#include "ortzshare/module.h"

#include "qx/environment.h"
#include "qx/expressions.h"
#include "qx/session.h"
#include "qx/tooling.h"
#include "qx/undo.h"
#include "util/share_store.h"

#include <cstdarg>
#include <cstdio>

extern "C" int KVLSHARE_get_wizard_type(void) {
    // The application code the host's tooling library holds for the session.
    return TOOLING_get_wizard_type();
}

extern "C" int ORTZSHARE_module_start(int /*application*/) {
    return QX_SESSION_open();
}

extern "C" int ORTZSHARE_module_end(void) {
    return QX_SESSION_close();
}

extern "C" int ORTZSHARE_ask_registry_value(const char* key, const char* name, char* value, int size) {
    return QX_REG_ask_value(key, name, value, size);
}

extern "C" void ORTZSHARE_printf(const char* format, ...) {
    if (!format) return;
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    QX_LOG_write_line(text);
}

extern "C" int ZB_MODL_update(int mark, const char* message) {
    int rc = QX_MODL_update();
    if (rc == 0) return 0;
    // A failed update leaves the model half rebuilt: with a mark, go back to it so the caller
    // finds the model as it was before its changes.
    if (mark > 0) UNDO_TQ_undo_to_mark(mark, nullptr);
    if (message && *message) ortzshare::show_information(message);
    return rc;
}
