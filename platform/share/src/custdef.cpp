// Customer defaults, read by key and type.
#include "ortzshare/custdef.h"

#include "qx/environment.h"

extern "C" int ORTZSHARE_get_customer_default(int /*application*/, const char* key, int /*reserved*/,
                                              int type, void* out) {
    if (!key || !out) return -1;
    if (type != ORTZSHARE_CD_TEXT && type != ORTZSHARE_CD_INT && type != ORTZSHARE_CD_COLOUR &&
        type != ORTZSHARE_CD_LOGICAL && type != ORTZSHARE_CD_DOUBLE && type != ORTZSHARE_CD_LIST)
        return -1;
    // The host keeps the defaults; the types are the host's own codes.
    int rc = QX_DEFAULTS_ask_value(key, type, out, ORTZSHARE_CD_TEXT_SIZE);
    if (rc == QX_ERR_DEFAULT_NOT_FOUND) return 1;
    if (rc == QX_ERR_DEFAULT_BAD_VALUE) return -2;
    return rc;
}
