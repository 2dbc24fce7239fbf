// Setting the values of dialog items of the placement dialogs (reals, integers, toggles, radio
// boxes) through the host's dialog system; reading goes through the sibling's item calls.
#pragma once

#include "core/host_helpers.h"
#include "qx/styler.h"

namespace ortz::placement {

inline int set_item_real(int dialog, const char* item, double v) {
    return ortz::set_item_real(dialog, item, QX_STYLER_VALUE, v);
}

inline int set_item_int(int dialog, const char* item, int v, int subitem = -1) {
    return ortz::set_item_int(dialog, item, QX_STYLER_VALUE, v, subitem);
}

// Radio boxes and option menus select an entry by its index.
inline int select_item_entry(int dialog, const char* item, int index) {
    QX_STYLER_item_value_type_t value = ortz::item_record(item, QX_STYLER_VALUE, index);
    return QX_STYLER_set_value(dialog, &value);
}

inline int ask_item_int(int dialog, const char* item, int* out) {
    QX_STYLER_item_value_type_t value = ortz::item_record(item, QX_STYLER_VALUE);
    int rc = QX_STYLER_ask_value(dialog, &value);
    if (rc == 0 && out != nullptr) *out = value.value.integer;
    return rc;
}

inline int ask_item_real(int dialog, const char* item, double* out) {
    QX_STYLER_item_value_type_t value = ortz::item_record(item, QX_STYLER_VALUE);
    int rc = QX_STYLER_ask_value(dialog, &value);
    if (rc == 0 && out != nullptr) *out = value.value.real;
    return rc;
}

} // namespace ortz::placement
