// The older build's size-text check: no decimals output, the same rules; the command class's
// callbacks are not part of that build.
#include "ortzcomint/stock_size.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <string>

namespace {

TEST(LegacyStockSize, CheckWithoutDecimals) {
    EXPECT_EQ(zb_str_is_valid("", 0), 1);
    EXPECT_EQ(zb_str_is_valid(" 10.5 x 20 X 3.25", 0), 0);
    EXPECT_EQ(zb_str_is_valid("10 X 20", 0), -1);
    EXPECT_EQ(zb_str_is_valid("10 X -5", 1), -1);
    EXPECT_EQ(zb_str_is_valid("1.2.3 X 4", 1), -1);
    EXPECT_EQ(zb_str_is_valid("12 X 40", 1), 0);
    EXPECT_EQ(zb_str_is_valid(("10 X 20 X 30" + std::string(250, ' ') + "X JUNK").c_str(), 0), -1);
    void* self = dlopen(nullptr, RTLD_NOW);
    EXPECT_EQ(dlsym(self, "Stock_body_select_cb"), nullptr);
    EXPECT_EQ(dlsym(self, "ORTZCOM_STOCK_mold_tool_stock_size"), nullptr);
    dlclose(self);
}

} // namespace
