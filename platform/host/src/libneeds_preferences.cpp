// Host preferences, kept in the session's customer-default store.
#include "qx/libneeds_preferences.h"

#include "model/faults.h"
#include "qx/environment.h"

extern "C" int QX_PREF_ask_logical(const char* name, int* value) {
    QX_CHECK_FAIL("QX_PREF_ask_logical");
    if (name == nullptr || value == nullptr) return QX_ERR_BAD_ARGUMENT;
    *value = 0;
    int rc = QX_DEFAULTS_ask_logical(name, value);
    // A missing default is not an error: value stays 0 and the call returns 0. Any other failure
    // also forces value to 0.
    if (rc == QX_ERR_DEFAULT_NOT_FOUND) return 0;
    if (rc != 0) *value = 0;
    return rc;
}
