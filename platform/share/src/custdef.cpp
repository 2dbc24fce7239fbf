// Customer defaults, read by key and type.
#include "ortzshare/custdef.h"

#include "sheet/sheet_text.h"
#include "util/bounded.h"
#include "util/share_store.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <strings.h>

using namespace ortzshare;

namespace {

bool read_int(const std::string& text, int* out) {
    std::string t(trim_blanks(text));
    if (t.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(t.c_str(), &end, 10);
    if (!end || *end != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    *out = static_cast<int>(v);
    return true;
}

bool read_logical(const std::string& text, int* out) {
    std::string t(trim_blanks(text));
    for (const char* yes : {"1", "TRUE", "YES", "ON"})
        if (strcasecmp(t.c_str(), yes) == 0) return *out = 1, true;
    for (const char* no : {"0", "FALSE", "NO", "OFF"})
        if (strcasecmp(t.c_str(), no) == 0) return *out = 0, true;
    return false;
}

} // namespace

extern "C" int ORTZSHARE_get_customer_default(int application, const char* key, int /*reserved*/, int type, void* out) {
    if (!key || !out) return -1;
    if (type != ORTZSHARE_CD_TEXT && type != ORTZSHARE_CD_INT && type != ORTZSHARE_CD_COLOUR &&
        type != ORTZSHARE_CD_LOGICAL && type != ORTZSHARE_CD_DOUBLE && type != ORTZSHARE_CD_LIST)
        return -1;
    std::optional<std::string> value = customer_default(application, key);
    if (!value) return 1;
    switch (type) {
    case ORTZSHARE_CD_TEXT:
    case ORTZSHARE_CD_LIST:
        copy_bounded(static_cast<char*>(out), ORTZSHARE_CD_TEXT_SIZE, *value);
        return 0;
    case ORTZSHARE_CD_INT:
    case ORTZSHARE_CD_COLOUR: {
        int v;
        if (!read_int(*value, &v)) return -2;
        *static_cast<int*>(out) = v;
        return 0;
    }
    case ORTZSHARE_CD_LOGICAL: {
        int v;
        if (!read_logical(*value, &v)) return -2;
        *static_cast<int*>(out) = v;
        return 0;
    }
    default: {
        double v;
        if (!parse_number(*value, &v)) return -2;
        *static_cast<double*>(out) = v;
        return 0;
    }
    }
}
