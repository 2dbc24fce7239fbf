// The older build's size-text check: no decimals output, the same rules; the command class's
// callbacks are not part of that build.
#include "ortzcomint/stock_size.h"
#include "support/temp_dir.h"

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
    const std::string library = ortz::test::comint_legacy_library();
    EXPECT_FALSE(ortz::test::library_exports(library, "Stock_body_select_cb"));
    EXPECT_FALSE(ortz::test::library_exports(library, "ORTZCOM_STOCK_mold_tool_stock_size"));
}

} // namespace
