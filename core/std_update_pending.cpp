// The variable replacement and the catalog text table of std_update_pending.h, joined to the
// option cascade and the option caches.
#include "std_update_pending.h"

#include "ortzcomint/std_cascade.h"
#include "ortzcomint/std_option_cache.h"

int kq_replace_var_01(int dialog, int source, const std::string& text, const sheet_table* sheet, std::string& result) {
    char out[KQ_RANGE_TEXT_SIZE] = "";
    int rc = ::kq_replace_var_01(dialog, source, text.c_str(), const_cast<sheet_table*>(sheet), out);
    if (rc >= 0) result = out;
    return rc;
}

namespace ortz::pending {
void set_catalog_text(int slot, const std::string& text) { kq_put_CAT_val(slot, text.c_str()); }
std::string catalog_text(int slot) {
    char text[ZB_CATALOG_TEXT_SIZE] = "";
    return kq_get_CAT_val(slot, text) == 0 ? std::string(text) : std::string();
}
} // namespace ortz::pending
