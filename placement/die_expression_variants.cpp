// The die application's expression variants. Until they are built every one of them refuses:
// a die-application call fails with -1 and says so on the diagnostic output, so no caller takes
// an unreplaced text for a replaced one.
#include "ortzcomint/die_variants.h"

#include "ortzshare/module.h"

namespace {
int not_available(const char* name) {
    ORTZSHARE_printf("%s: the die application's expression variants are not available\n", name);
    return -1;
}
} // namespace

int SVX_zb_ask_var_in_str(const char* /*text*/, char*** /*list*/) {
    return not_available("SVX_zb_ask_var_in_str");
}

int SVX_zb_replace_exp_name(const std::string& /*text*/, std::string& /*result*/) {
    return not_available("SVX_zb_replace_exp_name");
}

int SVX_zb_replace_exp_name1(const std::string& /*text*/, std::string& /*result*/) {
    return not_available("SVX_zb_replace_exp_name1");
}

extern "C" tag_t SVX_ask_attr_part_01(const char* /*title*/) {
    not_available("SVX_ask_attr_part_01");
    return 0;
}
