// The older build's attribute values: every blank removed, "None" kept in the catalog text.
#include "../comint/engine_update_fixture.h"

#include "ortzcomint/std_attributes.h"

namespace {

class LegacyAttributes : public UpdateFixture {};

TEST_F(LegacyAttributes, BlanksRemovedAndNoneKept) {
    ortz::test::write_workbook(
        dir / "lib/std_part.xls", "STD",
        {{"ATTRIBUTES"}, {"MATERIAL", " S 45 <MAT> "}, {"CATALOG", "M<D>-None"}, {"END"}});
    Sheet sheet;
    read(sheet, (dir / "lib/std_part.xls").string() + "::STD");
    EXPECT_EQ(zb_add_attributes(&sheet.table, std::vector<std::string>{"MAT", "D"},
                                std::vector<std::string>{"C", "8"}),
              0);
    EXPECT_EQ(attr(part, "MATERIAL"), "S45C");
    EXPECT_EQ(attr(part, "CATALOG"), "M8-None");
}

} // namespace
