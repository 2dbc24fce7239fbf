// Attributes from the data sheet's attribute section and the customised attributes of the
// template, copied from the top part.
#include "engine_update_fixture.h"

#include "core/std_attributes_internal.h"
#include "ortzcomint/std_attributes.h"
#include "qx/testing.h"
#include "qx/transcript.h"

#include <algorithm>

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

// A size the assembly drives measured against the blank its catalog text names, and a size the
// catalog text names itself against the record's range: what a maker ordering the part would get.
// A placed baffle's catalog text made again after its length moved: the record its saved choices
// pick, only its CATALOG written, a length past the catalog's range told by name once and marked.
TEST_F(Attributes, CatalogTextFollowsThePartsPresentSize) {
    ortz::test::write_workbook(dir / "lib/baffle.xls", "B",
                               {{"PARAMETERS"},
                                {"HOLE_D", "T", "L"},
                                {"10", "1.5", "20~100~300"},
                                {"12", "2", "20~100~300"},
                                {"END"},
                                {"EXPRESSIONS"},
                                {"BAFFLE_WIDTH", "<HOLE_D>"},
                                {"ATTRIBUTES"},
                                {"MATERIAL", "<T>"},
                                {"CATALOG", "BAFFLE-<HOLE_D>x<MAX_LENGTH>"},
                                {"END"}});
    Sheet baffle;
    read(baffle, (dir / "lib/baffle.xls").string() + "::B");
    const std::pair<const char*, const char*> saved[] = {
        {"ZB_STD_OPT_LAB", "HOLE_D*"},  {"ZB_STD_OPT_DIM", "12*"},      {"ZB_STD_SCALE_LAB", "L*"},
        {"ZB_STD_SCALE_DIM", "100.0*"}, {"ZB_STD_OPT_EXTRA_LAB", ""},   {"ZB_STD_OPT_EXTRA_DIM", ""},
        {"ZB_STD_SCALE_EXTRA_LAB", ""}, {"ZB_STD_SCALE_EXTRA_DIM", ""},
    };
    for (const auto& [title, value] : saved)
        QX_ATTR_assign_string(part, title, value);
    exp(part, "MAX_LENGTH=44.5");
    QX_ATTR_assign_string(part, "MATERIAL", "kept");
    ASSY_set_work_part(top);
    auto length = [&](const char* value) {
        tag_t e = NULL_TAG;
        ASSERT_EQ(QX_EXP_ask_tag_of_name(part, "MAX_LENGTH", &e), 0);
        ASSERT_EQ(QX_EXP_edit_right_side(e, value), 0);
        QX_MODL_update();
    };
    auto told = [] {
        return std::count_if(qx::transcript().begin(), qx::transcript().end(),
                             [](const qx::TranscriptEntry& e) {
                                 return e.text.find("a size past its catalog") != std::string::npos;
                             });
    };

    EXPECT_EQ(ortz::follow_catalog_text(&baffle.table, part), "");
    EXPECT_EQ(attr(part, "CATALOG"), "BAFFLE-12x44.5");
    EXPECT_EQ(attr(part, "MATERIAL"), "kept");
    EXPECT_EQ(CONTEXT_ask_work_part(), top);

    length("9.5");
    EXPECT_EQ(ortz::follow_catalog_text(&baffle.table, part), "");
    EXPECT_EQ(attr(part, "CATALOG"), "BAFFLE-12x9.5 (not standard: MAX_LENGTH = 9.5)");
    EXPECT_TRUE(shown("MAX_LENGTH = 9.5 is outside its catalog range L 20 to 300"));
    EXPECT_EQ(told(), 1);
    // Made again with nothing moved: the text stays, and what it says was told already.
    EXPECT_EQ(ortz::follow_catalog_text(&baffle.table, part), "");
    EXPECT_EQ(attr(part, "CATALOG"), "BAFFLE-12x9.5 (not standard: MAX_LENGTH = 9.5)");
    EXPECT_EQ(told(), 1);
    length("30");
    EXPECT_EQ(ortz::follow_catalog_text(&baffle.table, part), "");
    EXPECT_EQ(attr(part, "CATALOG"), "BAFFLE-12x30");

    // Choices no record holds, and a part that keeps none: the text stays, and why is said.
    QX_ATTR_assign_string(part, "ZB_STD_OPT_DIM", "16*");
    EXPECT_NE(ortz::follow_catalog_text(&baffle.table, part).find("no record of"), std::string::npos);
    EXPECT_EQ(attr(part, "CATALOG"), "BAFFLE-12x30");
    EXPECT_EQ(ortz::follow_catalog_text(&baffle.table, washer), "it keeps no choices of its catalog");

    // A text that names the range: its saved value (100.0) in the catalog's form.
    ortz::test::write_workbook(dir / "lib/sized.xls", "S",
                               {{"PARAMETERS"},
                                {"HOLE_D", "L"},
                                {"16", "20~100~300"},
                                {"END"},
                                {"ATTRIBUTES"},
                                {"CATALOG", "B-<HOLE_D>-L<L>"},
                                {"END"}});
    Sheet sized;
    read(sized, (dir / "lib/sized.xls").string() + "::S");
    EXPECT_EQ(ortz::follow_catalog_text(&sized.table, part), "");
    EXPECT_EQ(attr(part, "CATALOG"), "B-16-L100");
}

TEST(SizesPastCatalog, DrivenSizesAgainstTheirBlankAndNamedSizesAgainstTheirRange) {
    const ortz::NamedTexts punch_fields{{"D", "13"}, {"L ", "80"}, {"HEAD_D", "17"}, {"HEAD_T", "6"}};
    const ortz::NamedTexts punch_exps{{"P_DIA", "<D>"},
                                      {"P_LEN", "<SVX_VAR>::PUNCH_SEAT_HEIGHT+<SVX_VAR>::PUNCH_PENETRATION"},
                                      {"HEAD_DIA", "<HEAD_D>"},
                                      {"HEAD_THK", "<HEAD_T>"}};
    const ortz::NamedTexts baffle_fields{{"HOLE_D", "10"}, {"T", "1.5"}, {"L", "20~100~300"}};
    const ortz::NamedTexts baffle_exps{{"BAFFLE_WIDTH", "<HOLE_D>"}, {"BAFFLE_LENGTH", "<L>"}};
    struct Case {
        const char* what;
        std::string catalog;
        ortz::NamedTexts fields, expressions;
        double size; // the part's value of every expression asked
        std::vector<std::string> told;
    } cases[] = {
        {"punch within its blank", "RP-<D>x<L>", punch_fields, punch_exps, 78.2, {}},
        {"punch at its blank", "RP-<D>x<L>", punch_fields, punch_exps, 80, {}},
        {"punch past its blank",
         "RP-<D>x<L>",
         punch_fields,
         punch_exps,
         83.2,
         {"P_LEN = 83.2 is longer than its blank L = 80"}},
        // Two fields no expression reads: which one is the blank is not known, nothing told.
        {"two blanks", "RP-<D>x<L>x<HEAD_T>", punch_fields, {{"P_LEN", "<SVX_VAR>::H"}}, 83.2, {}},
        // A driven formula that reads a field of the record is sized by the record.
        {"driven by the record too", "RP-<D>x<L>", punch_fields, {{"P_LEN", "<SVX_VAR>::H+<D>"}}, 99, {}},
        {"baffle in its range", "BAFFLE-<HOLE_D>x<MAX_LENGTH>", baffle_fields, baffle_exps, 36.87, {}},
        {"baffle under its range",
         "BAFFLE-<HOLE_D>x<MAX_LENGTH>",
         baffle_fields,
         baffle_exps,
         9.5,
         {"MAX_LENGTH = 9.5 is outside its catalog range L 20 to 300"}},
        {"baffle over its range",
         "BAFFLE-<HOLE_D>x<MAX_LENGTH>",
         {{"HOLE_D", "10"}, {"L", "20~300+0.5"}},
         baffle_exps,
         310,
         {"MAX_LENGTH = 310 is outside its catalog range L 20 to 300"}},
        // The catalog text names the range field itself: the text says the record's size.
        {"range named by the text", "BAFFLE-<HOLE_D>x<L>", baffle_fields, baffle_exps, 9.5, {}},
        {"no template", "", punch_fields, punch_exps, 83.2, {}},
    };
    for (const Case& c : cases) {
        auto value = [&](const std::string& name, double& v) {
            v = c.size;
            return name != "NO_SUCH";
        };
        EXPECT_EQ(ortz::sizes_past_catalog(c.catalog, c.fields, c.expressions, value), c.told) << c.what;
    }
    // With the record's list of blanks: the one a maker would order instead, or none.
    const ortz::NamedTexts lists{{"L", "80,90,100"}};
    for (const auto& [size, told] : std::vector<std::pair<double, std::string>>{
             {83.2, "P_LEN = 83.2 is longer than its blank L = 80; the blank L = 90 holds it"},
             {100, "P_LEN = 100 is longer than its blank L = 80; the blank L = 100 holds it"},
             {103.2, "P_LEN = 103.2 is longer than its blank L = 80; no blank of the catalog holds it"}}) {
        auto value = [size = size](const std::string&, double& v) {
            v = size;
            return true;
        };
        EXPECT_EQ(ortz::sizes_past_catalog("RP-<D>x<L>", punch_fields, punch_exps, value, lists),
                  std::vector<std::string>{told});
    }
}

} // namespace
