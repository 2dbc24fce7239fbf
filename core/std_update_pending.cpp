// The least of each operation of std_update_pending.h that the update chain needs, until the
// real operations are joined in (see the header).
#include "std_update_pending.h"

#include "ortzcomint/std_engine.h"
#include "ortzshare/custdef.h"
#include "ortzshare/module.h"
#include "ortzshare/strlist.h"
#include "qx/attributes.h"
#include "qx/expressions.h"
#include "qx/parts.h"
#include "qx/session.h"
#include "qx/ui.h"
#include "qx/undo.h"

#include <array>
#include <cstdio>

namespace {

std::array<std::string, 15>& catalog_texts() {
    static std::array<std::string, 15> texts;
    return texts;
}

} // namespace

// The batch update, formula rows, attributes, rounding, rules and saved choices are the
// engine's own now (see their headers).

int kq_replace_var_01(int, int, const std::string& text, const sheet_table*, std::string& result) {
    if (text.find_first_of("<{") == std::string::npos) {
        result = text;
        return 1;
    }
    uc1601(QX_MSG_translate("Variable cannot be replaced"), 1);
    return -1;
}

namespace ortz::pending {
void set_catalog_text(int slot, const std::string& text) {
    if (slot >= 0 && slot < 15) catalog_texts()[static_cast<std::size_t>(slot)] = text.substr(0, 149);
}
std::string catalog_text(int slot) {
    return slot >= 0 && slot < 15 ? catalog_texts()[static_cast<std::size_t>(slot)] : std::string();
}
} // namespace ortz::pending
