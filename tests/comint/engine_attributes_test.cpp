// Attributes from the data sheet's attribute section and the customised attributes of the
// template, copied from the top part.
#include "engine_update_fixture.h"

#include "ortzcomint/std_attributes.h"
#include "qx/testing.h"

namespace {

using V = std::vector<std::string>;

class Attributes : public UpdateFixture {
protected:
    void SetUp() override {
        UpdateFixture::SetUp();
        ortz::test::write_workbook(dir / "lib/std_part.xls", "STD",
                                   {{"ATTRIBUTES"},
                                    {"MATERIAL", "<MAT>"},
                                    {"EMPTY", "<NOTHING>"},
                                    {"WASHER::SUPPLIER", "ACME <D>"},
                                    {"NOWHERE::SUPPLIER", "X"},
                                    {"CATALOG", "M<D>-None-L<L>"},
                                    {"MY TITLE", "  x < y  "},
                                    {"LONG", std::string(140, 'v')},
                                    {"END"}});
        read(sheet, (dir / "lib/std_part.xls").string() + "::STD");
    }
    void write_template() {
        ortz::test::write_workbook(dir / "cavora/custom_attr_template.xls", "ATTR",
                                   {{"TITLE", "VALUE"},
                                    {"Customer", "<ZB_TOP>::customer"},
                                    {"DESIGNER", "<ZB_TOP>::DESINGER"},
                                    {"PLANT", "north"},
                                    {"MATERIAL", "not this"}});
    }
    Sheet sheet;
};

TEST_F(Attributes, SectionRowsOnThePartAndOnNodeParts) {
    QX_ATTR_assign_string(part, "*CATALOG", "old");
    EXPECT_EQ(zb_add_attributes(&sheet.table, V{"MAT", "D", "L"}, V{"S45C", "8", "20"}), 0);
    EXPECT_EQ(attr(part, "MATERIAL"), "S45C");
    EXPECT_EQ(attr(part, "EMPTY"), "<none>");
    EXPECT_EQ(attr(washer, "SUPPLIER"), "ACME 8");
    EXPECT_EQ(attr(part, "SUPPLIER"), "<none>");
    EXPECT_EQ(attr(part, "*CATALOG"), "M8--L20");
    EXPECT_EQ(attr(part, "CATALOG"), "<none>");
    EXPECT_EQ(attr(part, "MYTITLE"), "x [ y");
    EXPECT_EQ(attr(part, "LONG"), std::string(132, 'v'));
    EXPECT_EQ(CONTEXT_ask_work_part(), part);
}

TEST_F(Attributes, FailingWritesAreNotFatal) {
    QX_TEST_fail_call("TOOLING_attr_assign", 1, -1, 0);
    EXPECT_EQ(zb_add_attributes(&sheet.table, V{"MAT"}, V{"S45C"}), 0);
    QX_TEST_clear_failures();
    EXPECT_EQ(attr(part, "MATERIAL"), "<none>");
}

TEST_F(Attributes, CustomisedAttributesFromTheTemplate) {
    write_template();
    QX_ATTR_assign_string(top, "CUSTOMER", "Kelby");
    EXPECT_EQ(zb_get_customize_attrs(part, V{"#MATERIAL"}), 0);
    EXPECT_EQ(attr(part, "CUSTOMER"), "Kelby");
    EXPECT_EQ(attr(part, "PLANT"), "north");
    EXPECT_EQ(attr(part, "MATERIAL"), "<none>"); // the data sheet's own title
    EXPECT_EQ(attr(part, "DESIGNER"), "<none>");
    EXPECT_TRUE(shown("Cannot find the attribute DESINGER in TOP part"));
}

TEST_F(Attributes, CustomisedAttributesRefused) {
    write_template();
    EXPECT_EQ(zb_get_customize_attrs(part, V{}), -1);
    EXPECT_EQ(zb_get_customize_attrs(part, static_cast<char**>(nullptr)), -1);
    set_app(4);
    EXPECT_EQ(zb_get_customize_attrs(part, V{"X"}), -1);
    set_app(1);
    QX_TEST_fail_call("TOOLING_attr_assign", 1, 1, 0);
    EXPECT_EQ(zb_get_customize_attrs(part, V{"X"}), 0);
    QX_TEST_clear_failures();
    // The top part has no CUSTOMER: PLANT is the first entry, refused; MATERIAL is still written.
    EXPECT_TRUE(shown("Cannot assign the attribute PLANT to the added standard part"));
    EXPECT_EQ(attr(part, "PLANT"), "<none>");
    EXPECT_EQ(attr(part, "MATERIAL"), "not this");
    std::filesystem::remove(dir / "cavora/custom_attr_template.xls");
    EXPECT_EQ(zb_get_customize_attrs(part, V{"X"}), -1);
    EXPECT_EQ(attr(part, "PLANT"), "<none>");
}

} // namespace
