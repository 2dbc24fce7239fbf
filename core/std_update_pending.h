// The operations of the update chain that other parts of the engine provide: the batch expression
// update, formula rows and inter-table values, sheet attributes, rounding and comma lists,
// rule-language rules, saving the dialog's choices, variable replacement from the dimension list
// and the catalog text table, as the chain calls them.
#pragma once

#include "ortzcomint/std_attributes.h"
#include "ortzcomint/std_batch_update.h"
#include "ortzcomint/std_cascade.h"
#include "ortzcomint/std_formulas.h"
#include "ortzcomint/std_option_cache.h"
#include "ortzcomint/std_rounding.h"
#include "ortzcomint/std_rules.h"
#include "ortzcomint/std_saved_choices.h"

#include <string>

// Variable tokens of text replaced by current values (source 1: the dimension list); the result
// and kq_replace_var_01's status.
inline int kq_replace_var_01(int dialog, int source, const std::string& text, const sheet_table* sheet,
                             std::string& result) {
    char out[KQ_RANGE_TEXT_SIZE] = "";
    int rc = kq_replace_var_01(dialog, source, text.c_str(), const_cast<sheet_table*>(sheet), out);
    result = out;
    return rc;
}

namespace ortz::pending {
// The catalog text table: 15 slots of at most 149 characters.
inline void set_catalog_text(int slot, const std::string& text) { kq_put_CAT_val(slot, text.c_str()); }
inline std::string catalog_text(int slot) {
    char text[ZB_CATALOG_TEXT_SIZE] = "";
    if (kq_get_CAT_val(slot, text) != 0) return "";
    return text;
}
} // namespace ortz::pending
