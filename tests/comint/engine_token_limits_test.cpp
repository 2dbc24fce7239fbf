// Node tokens of the die application with its own file names, and texts at and beyond the node
// replacement's limit: replaced whole, or refused with nothing cut; formula rows that would store a
// cut formula or keep a part's old size say so.
#include "engine_assembly_fixture.h"
#include "engine_update_fixture.h"
#include "support/long_formula.h"

#include "core/std_engine_internal.h"
#include "ortzcomint/std_engine.h"
#include "ortzcomint/std_formulas.h"
#include "ortzshare/strlist.h"

namespace {

using V = std::vector<std::string>;

class TokenLimits : public AssemblyFixture {};

// A text of exactly `length` characters: `head` and then a formula over "a" filling it up.
std::string text_of_length(const std::string& head, std::size_t length) {
    return head + ortz::test::formula_of_length(length - head.size());
}

TEST_F(TokenLimits, DieApplicationWithItsOwnFilesFindsTheParent) {
    set_app(3);
    // The body's sheet names the part it stands in by <PARENT>: the parent of the work part's
    // first occurrence, with its unit factor.
    ASSERT_EQ(ASSY_set_work_part(mm_part), 0);
    std::string out = "kept";
    ASSERT_EQ(zb_replace_exp_name("<PARENT>::H", out), 0);
    EXPECT_EQ(out, "\"top\"::H");
    ASSERT_EQ(ASSY_set_work_part(inch_part), 0);
    ASSERT_EQ(zb_replace_exp_name("<parent>::H+<NODE_MM>::LEN", out), 0);
    EXPECT_EQ(out, "(1/25.4)*\"top\"::H+(1/25.4)*\"pin_mm\"::LEN");
    // A part that stands in no assembly has no parent: refused, the result untouched.
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    out = "kept";
    EXPECT_EQ(zb_replace_exp_name("<PARENT>::H", out), -1);
    EXPECT_EQ(out, "kept");
}

TEST_F(TokenLimits, NodeReplacementWholeOrRefused) {
    exp(top, "a=2");
    for (std::size_t length : {std::size_t{249}, std::size_t{250}, std::size_t{1169}}) {
        SCOPED_TRACE(length);
        const std::string text = text_of_length("<NODE_MM>::LEN+", length);
        const std::string project = text_of_length("<ZB_PROJECT>::H+", length);
        ASSERT_EQ(text.size(), length);
        std::string out = "kept", out1 = "kept";
        const int rc = zb_replace_exp_name(text, out);
        const int rc1 = zb_replace_exp_name1(project, out1);
        char buf[1024] = "kept";
        const int rc_buf = zb_replace_exp_name_buf(text.c_str(), buf);
        if (length <= 249) {
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(out, "\"pin_mm\"::LEN+" + text.substr(15));
            EXPECT_EQ(rc1, 0);
            EXPECT_EQ(out1, "top::H+" + project.substr(16));
            EXPECT_EQ(rc_buf, 0);
            EXPECT_EQ(std::string(buf), out);
        } else {
            EXPECT_EQ(rc, -1);
            EXPECT_EQ(out, "kept");
            EXPECT_EQ(rc1, -1);
            EXPECT_EQ(out1, "kept");
            EXPECT_EQ(rc_buf, -1);
            EXPECT_STREQ(buf, "kept");
        }
    }
}

TEST_F(TokenLimits, LongTextsAreNeverCutShort) {
    exp(top, "a=2");
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    // Name tokens of a long text: every one replaced, the text whole.
    char** names = nullptr;
    char** values = nullptr;
    zb_add_str_list(&names, "D");
    zb_add_str_list(&values, "6");
    const std::string tail = ortz::test::formula_of_length(400);
    EXPECT_EQ(zb_replace_exp_val(tail + "+<D>", names, values), tail + "+6");
    zb_free_str_list(&names);
    zb_free_str_list(&values);
    // The evaluation takes formulas up to 256 characters; a longer one is not evaluated cut short.
    for (std::size_t length : {std::size_t{256}, std::size_t{257}, std::size_t{600}}) {
        SCOPED_TRACE(length);
        const std::string formula = ortz::test::formula_of_length(length);
        double v = -1;
        double whole = 0;
        ASSERT_EQ(QX_EXP_evaluate_text(top, formula.c_str(), &whole), 0);
        if (length <= 256) {
            ASSERT_EQ(kq_expression_calculate(formula.c_str(), &v), 0);
            EXPECT_DOUBLE_EQ(v, whole);
        } else {
            EXPECT_EQ(kq_expression_calculate(formula.c_str(), &v), -1);
            EXPECT_EQ(v, -1);
        }
    }
}

class LongFormulaRows : public UpdateFixture {
protected:
    void SetUp() override {
        UpdateFixture::SetUp();
        exp(part, "a=2");
    }
    // A data sheet whose expression section holds the one row NAME = FORMULA.
    void write(const std::string& name, const std::string& formula) {
        ortz::test::write_workbook(
            dir / "lib/long.xls", "STD",
            {{"PARAMETERS"}, {"L"}, {"20"}, {"EXPRESSIONS"}, {name, formula}, {"END"}});
        sheet_release_memo(&sheet.table); // the sheet read before
        sheet.table = {};
        read(sheet, (dir / "lib/long.xls").string() + "::STD");
    }
    Sheet sheet;
};

TEST_F(LongFormulaRows, StoredWholeOrRefusedAndSaid) {
    // A long formula over the part's own names is stored whole.
    const std::string own = ortz::test::formula_of_length(300) + "+<L>";
    write("D", own);
    EXPECT_EQ(zb_expression_update("std_part", &sheet.table, V{"L"}, V{"30"}), 0);
    EXPECT_EQ(rhs(part, "D"), own.substr(0, own.size() - 3) + "30");
    // One that names another part cannot have its node replaced: nothing cut is stored, and the
    // update fails and says so.
    const std::string other = "<WASHER>::W+" + ortz::test::formula_of_length(300);
    write("L2", other);
    qx::clear_transcript();
    EXPECT_EQ(zb_expression_update("std_part", &sheet.table, V{"L"}, V{"30"}), -1);
    EXPECT_TRUE(shown("Failed to update std_part expressions"));
    EXPECT_EQ(rhs(part, "L2"), "1");
}

TEST_F(LongFormulaRows, ANodeWithoutPartIsSaid) {
    // A row that takes its size from a part that is not there would leave the old size silently.
    write("D", "<NO_SUCH_NODE>::W+1");
    qx::clear_transcript();
    EXPECT_EQ(zb_expression_update("std_part", &sheet.table, V{"L"}, V{"30"}), -1);
    EXPECT_TRUE(shown("Failed to update std_part expressions"));
    EXPECT_EQ(rhs(part, "D"), "10");
    // A project variable's node is resolved from the variable sheet, not counted as missing.
    write("D", "<ZB_VAR>::EJ");
    qx::clear_transcript();
    zb_expression_update("std_part", &sheet.table, V{"L"}, V{"30"});
    EXPECT_FALSE(shown("Failed to update std_part expressions"));
}

} // namespace
