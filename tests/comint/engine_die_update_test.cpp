// The die application's expression update: node replacement, one expression, the batches with
// their retry of circular refusals, node targets and the expression section.
#include "engine_assembly_fixture.h"
#include "support/long_formula.h"
#include "support/temp_dir.h"

#include "ortzcomint/die_variants.h"
#include "ortzcomint/std_engine.h"
#include "ortzshare/strlist.h"
#include "qx/environment.h"
#include "qx/session.h"
#include "qx/transcript.h"
#include "qx/undo.h"

namespace {

class DieUpdate : public AssemblyFixture {
protected:
    void SetUp() override {
        AssemblyFixture::SetUp();
        set_app(2);
        db = make("db.prt");
        var = make("var.prt");
        add(db, "db.prt", "");
        add(var, "var.prt", "");
        QX_ATTR_assign_string(db, "SVX_DB", "1");
        QX_ATTR_assign_string(var, "SVX_VAR", "1");
        exp(db, "W=5");
        exp(var, "V=1");
        ASSERT_EQ(PART_set_displayed_part(top), 0);
        ASSERT_EQ(ASSY_set_work_part(top), 0);
    }
    static std::string rhs(tag_t part, const char* name) {
        tag_t e = NULL_TAG;
        char* text = nullptr;
        if (QX_EXP_ask_tag_of_name(part, name, &e) != 0 || e == NULL_TAG ||
            QX_EXP_ask_right_side(e, &text) != 0)
            return "<none>";
        std::string s = text;
        QX_free(text);
        return s;
    }
    static bool logged(const std::string& text) {
        for (const auto& e : qx::error_log())
            if (e.text.find(text) != std::string::npos) return true;
        return false;
    }
    tag_t db = NULL_TAG, var = NULL_TAG;
};

TEST_F(DieUpdate, NodeReplacement) {
    struct Case {
        tag_t work;
        const char* text;
        int rc;
        const char* result;
    } cases[] = {
        {top, "<SVX_DB>::W+1", 0, "\"db\"::W+1"},
        {top, "<NODE_INCH>::LEN*{SVX_DB}::W", 0, "25.4*\"pin_in\"::LEN*\"db\"::W"},
        {inch_part, "<NODE_MM>::LEN", 0, "(1/25.4)*\"pin_mm\"::LEN"},
        {mm_part, "<parent>::H", 0, "\"top\"::H"},
        {top, "2*<PARENT>::H", -1, "kept"}, // the top part has no parent assembly
        {top, "<NOPE>::X", -1, "kept"},
        {top, "no tokens", 0, "no tokens"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(ASSY_set_work_part(c.work), 0);
        std::string out = "kept";
        EXPECT_EQ(SVX_zb_replace_exp_name(c.text, out), c.rc);
        EXPECT_EQ(out, c.result);
    }
    std::string out;
    EXPECT_EQ(SVX_zb_replace_exp_name1("<NOPE>+<SVX_DB>", out), 0);
    EXPECT_EQ(out, "<NOPE>+\"db\"");
    // A comparison after a token lists the token once.
    char** list = nullptr;
    EXPECT_EQ(SVX_zb_ask_var_in_str("if (<SVX_DB>::W > 3) (1) else (2)", &list), 1);
    zb_free_str_list(&list);
    EXPECT_EQ(SVX_zb_ask_var_in_str("", &list), -1);
}

TEST_F(DieUpdate, SplitHelpers) {
    std::string left, right = "untouched";
    EXPECT_EQ(svx_split_at_separator("a::b::c", "::", left, right), 1);
    EXPECT_EQ(left, "a");
    EXPECT_EQ(right, "b::c");
    right = "untouched";
    EXPECT_EQ(svx_split_at_separator("abc", "::", left, right), 0);
    EXPECT_EQ(left, "abc");
    EXPECT_EQ(right, "untouched");
    std::string name;
    SVX_remove_bracket("\"<SVX_DB>\"rest", name);
    EXPECT_EQ(name, "SVX_DB");
}

TEST_F(DieUpdate, SuppressedParts) {
    EXPECT_TRUE(SVX_STD_is_part_suppressed(NULL_TAG));
    EXPECT_FALSE(SVX_STD_is_part_suppressed(mm_part));
    EXPECT_FALSE(SVX_STD_is_part_suppressed(make("loose.prt"))); // no occurrences
    ASSERT_EQ(PART_set_displayed_part(top), 0);
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    ASSERT_EQ(QX_ASSEM_set_suppress_state(mm_inst, 1), 0);
    EXPECT_TRUE(SVX_STD_is_part_suppressed(mm_part));
    EXPECT_TRUE(SVX_STD_is_part_suppressed(occurrence_of(mm_part)));
    // A second, live occurrence keeps the part alive.
    add(mm_part, "pin_mm.prt", "");
    EXPECT_FALSE(SVX_STD_is_part_suppressed(mm_part));

    // A suppressed target is skipped without error and without edit.
    ASSERT_EQ(QX_ASSEM_set_suppress_state(inch_inst, 1), 0);
    EXPECT_EQ(SVX_update_exp(inch_part, "LEN", "9"), 0);
    EXPECT_EQ(rhs(inch_part, "LEN"), "4");
    EXPECT_TRUE(logged("part is suppressed"));
    EXPECT_EQ(CONTEXT_ask_work_part(), top);
}

TEST_F(DieUpdate, OneExpression) {
    EXPECT_EQ(SVX_update_exp(0, "A::B", "1"), -1);
    // Another part: switched to, the lock marker locks the name, the work part is set back.
    EXPECT_EQ(SVX_update_exp(mm_part, "*LEN", "<SVX_DB>::W*2"), 0);
    EXPECT_EQ(rhs(mm_part, "LEN"), "\"db\"::W*2");
    EXPECT_TRUE(zb_is_exp_locked(mm_part, "LEN"));
    EXPECT_EQ(CONTEXT_ask_work_part(), top);
    // Hidden markers are dropped.
    EXPECT_EQ(SVX_update_exp(0, "##H", "30"), 0);
    EXPECT_EQ(rhs(top, "H"), "30");
    // A new name is created; one that cannot be is kept in the part's stored assignments.
    EXPECT_EQ(SVX_update_exp(0, "NEWX", "5"), 0);
    EXPECT_EQ(rhs(top, "NEWX"), "5");
    EXPECT_NE(SVX_update_exp(0, "BAD", "<NOPE>+1"), 0);
    char stored[1024];
    EXPECT_GE(zb_std_ask_exp_from_udo(top, "BAD", stored), 0);
    EXPECT_STREQ(stored, "<NOPE>+1");
    // A value naming a missing expression: that name is made with the current value, then used.
    EXPECT_EQ(SVX_update_exp1(0, "H=GAPX"), 0);
    EXPECT_EQ(rhs(top, "H"), "GAPX");
    EXPECT_EQ(rhs(top, "GAPX"), "30.000000");
    EXPECT_TRUE(logged("Failed to edit this expression: H=GAPX"));
}

// A formula up to the die texts' 1023 characters is stored whole; a longer one is refused and the
// expression keeps its formula (a cut one would be another formula, reported as done).
TEST_F(DieUpdate, LongFormulaWholeOrRefused) {
    exp(top, "a=2");
    exp(top, "len=1");
    for (std::size_t length : {std::size_t{1023}, std::size_t{1024}, std::size_t{1169}}) {
        SCOPED_TRACE(length);
        const std::string formula = ortz::test::formula_of_length(length);
        ASSERT_EQ(formula.size(), length);
        const std::string before = rhs(top, "len");
        const int rc = SVX_update_exp(0, "len", formula.c_str());
        const int rc_interpart = SVX_update_exp_include_interpart(top, "len", formula.c_str());
        if (length <= 1023) {
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(rc_interpart, 0);
            EXPECT_EQ(rhs(top, "len"), formula);
        } else {
            EXPECT_EQ(rc, -1);
            EXPECT_EQ(rc_interpart, -1);
            EXPECT_EQ(rhs(top, "len"), before);
        }
    }
}

// The batches store every formula whole up to the die texts' 1023 characters (values, node
// replacements, retries), refuse a longer one with the user told and keep the expression as it was;
// a comma inside a function's parentheses is no list separator.
TEST_F(DieUpdate, BatchesKeepFormulasWholeOrRefuseThem) {
    std::string sum = "1";
    for (int i = 0; i <= 12; ++i)
        sum += "+" + std::to_string(i == 0 ? 0 : 1);
    while (sum.size() < 164)
        sum = "0+" + sum; // a formula over 132 characters worth 13
    const std::string over = ortz::test::formula_of_length(1100);
    // Over 256 characters of node replacement: many references to the data part.
    std::string nodes = "<SVX_DB>::W";
    while (nodes.size() < 300)
        nodes += "+<SVX_DB>::W";
    const std::size_t node_terms = (nodes.size() + 1) / 12;
    struct Case {
        const char* name;
        std::string value;
        std::string expected_rhs; // "" keeps the formula as before ("0")
        double expected_value;
    };
    std::string nodes_replaced;
    for (std::size_t i = 0; i < node_terms; ++i)
        nodes_replaced += (i ? "+" : "") + std::string("\"db\"::W");
    const Case cases[] = {
        {"a number", "12", "12", 12},
        {"a formula over 132 characters", sum, sum, 13},
        {"node replacements over 256 characters", nodes, nodes_replaced,
         5.0 * static_cast<double>(node_terms)},
        {"a function's commas", "max(2,5)", "max(2,5)", 5},
        {"a list", "4,6,8", "4", 4},
        {"a formula over 1023 characters", over, "", 0},
    };
    exp(top, "a=2");
    const tag_t l = exp(top, "L=0");
    for (bool interpart : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (interpart ? " with node targets" : ""));
            qx::clear_transcript();
            ASSERT_EQ(QX_EXP_edit_right_side(l, "0"), 0);
            ASSERT_EQ(ASSY_set_work_part(top), 0);
            std::vector<std::string> names{"L"}, values{c.value};
            if (interpart)
                zb_update_expression_include_interpart(names, values);
            else
                EXPECT_EQ(SVX_zb_update_expression(names, values), 0);
            const std::string expected = c.expected_rhs.empty() ? "0" : c.expected_rhs;
            EXPECT_EQ(rhs(top, "L"), expected);
            double v = -1;
            EXPECT_EQ(QX_EXP_ask_value(l, &v), 0);
            EXPECT_NEAR(v, c.expected_value, 1e-9);
            EXPECT_EQ(qx::transcript_has(qx::TranscriptKind::MessageBox, "These expressions are not updated"),
                      c.expected_rhs.empty());
        }
    }
    // A circular formula over 132 characters is retried whole.
    exp(top, "M=0");
    exp(top, "N=M+1");
    std::string circular = "N";
    while (circular.size() < 150)
        circular += "+0";
    EXPECT_EQ(
        SVX_zb_update_expression(std::vector<std::string>{"M", "N"}, std::vector<std::string>{circular, "3"}),
        0);
    EXPECT_EQ(rhs(top, "M"), circular);
    EXPECT_EQ(rhs(top, "N"), "3");
}

TEST_F(DieUpdate, ProjectVariables) {
    std::filesystem::create_directories(dir / "stamvex/proj_temp");
    ortz::test::write_workbook(dir / "stamvex/proj_temp/svx_var.xls",
                               {{"MM", {{"EJ", "0.5"}}}, {"INCH", {{"EJ", "0.02"}}}});
    // The variable part has no EJ: the node's part does not answer, the project variable does.
    EXPECT_EQ(SVX_update_exp(0, "H", "<SVX_VAR>::EJ"), 0);
    EXPECT_EQ(rhs(top, "H"), "0.5");
}

TEST_F(DieUpdate, BatchRetriesCircularRefusals) {
    exp(top, "HID=0");
    exp(top, "B=0");
    exp(top, "C=0");
    exp(top, "D=0");
    exp(top, "E=0");
    exp(top, "Q=2");
    exp(top, "P=Q+1"); // setting Q=P is refused as circular until P is set to a number
    exp(top, "S=1");
    exp(top, "R=S+1"); // S=R stays circular
    int marks = QX_UNDO_ask_num_marks();
    std::vector<std::string> names{"#HID", "A", "B", "C", "D", "*E", "Q", "P", "S"};
    std::vector<std::string> values{"1,2,3", "Hide", "Hide 7", "Hide=9", "10,12", "4", "P", "5", "R"};
    EXPECT_EQ(SVX_zb_update_expression(names, values), 0);
    EXPECT_EQ(rhs(top, "HID"), "1");
    EXPECT_EQ(rhs(top, "A"), "<none>");
    EXPECT_EQ(rhs(top, "B"), "7");
    EXPECT_EQ(rhs(top, "C"), "9");
    EXPECT_EQ(rhs(top, "D"), "10");
    EXPECT_EQ(rhs(top, "E"), "4");
    EXPECT_TRUE(zb_is_exp_locked(top, "E"));
    EXPECT_EQ(rhs(top, "P"), "5");
    EXPECT_EQ(rhs(top, "Q"), "P"); // edited again after the others
    EXPECT_EQ(rhs(top, "S"), "1");
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::MessageBox, "Cannot update expression: S=R\n"));
    EXPECT_EQ(QX_UNDO_ask_num_marks(), marks); // the batch's mark is gone
    EXPECT_EQ(CONTEXT_ask_work_part(), top);

    EXPECT_EQ(SVX_zb_update_expression(std::vector<std::string>{"A"}, std::vector<std::string>{}), -1);
}

TEST_F(DieUpdate, BatchWithNodeTargets) {
    qx::set_customer_default("SVX_DefaultVariablePart", "var");
    char** names = nullptr;
    char** values = nullptr;
    for (auto [n, v] :
         {std::pair{"<SVX_DB>::W", "7"}, {"::V", "8"}, {"H", "9"}, {"\"pin_mm\"::*LEN", "55"}}) {
        zb_add_str_list(&names, n);
        zb_add_str_list(&values, v);
    }
    EXPECT_EQ(zb_update_expression_include_interpart(names, values), 0);
    EXPECT_EQ(rhs(db, "W"), "7");
    EXPECT_EQ(rhs(var, "V"), "8");
    EXPECT_EQ(rhs(top, "H"), "9"); // a plain name goes to the batch's work part
    EXPECT_EQ(rhs(mm_part, "LEN"), "55");
    EXPECT_TRUE(zb_is_exp_locked(mm_part, "LEN"));
    EXPECT_EQ(CONTEXT_ask_work_part(), top);
    zb_free_str_list(&names);
    zb_free_str_list(&values);
    // A node without a part.
    EXPECT_EQ(SVX_update_exp_include_interpart(0, "<NOPE>::X", "1"), -1);
}

// A circular refusal of a node's expression is tried again in the node's part, never in the
// batch's work part (which has expressions of the same names).
TEST_F(DieUpdate, NodeTargetsRetryCircularRefusalsInTheirOwnPart) {
    for (tag_t part : {top, db}) {
        exp(part, "Q=2");
        exp(part, "P=Q+1"); // setting Q=P is refused as circular until P is set to a number
        exp(part, "S=1");
        exp(part, "R=S+1"); // S=R stays circular
    }
    std::vector<std::string> names{"<SVX_DB>::Q", "<SVX_DB>::P", "<SVX_DB>::S"};
    std::vector<std::string> values{"P", "5", "R"};
    qx::clear_transcript();
    EXPECT_EQ(zb_update_expression_include_interpart(names, values), 0);
    EXPECT_EQ(rhs(db, "P"), "5");
    EXPECT_EQ(rhs(db, "Q"), "P");
    EXPECT_EQ(rhs(db, "S"), "1");
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::MessageBox, "Cannot update expression: S=R\n"));
    for (const char* name : {"Q", "P", "S"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(rhs(top, name), std::string(name) == "Q" ? "2" : std::string(name) == "P" ? "Q+1" : "1");
    }
    EXPECT_EQ(CONTEXT_ask_work_part(), top);
}

TEST_F(DieUpdate, ExpressionSection) {
    ortz::test::write_workbook(dir / "die.xlsx", "S",
                               {{"PARAMETERS"},
                                {"CATALOG"},
                                {"P"},
                                {"END"},
                                {"EXPRESSIONS"},
                                {"ZB_PICK_POINT", "1"},
                                {"H>=3", ""},
                                {"DB_W", "<SVX_DB>::W"},
                                {"LOST", "<NOPE>::X"},
                                {"#K", "4"}});
    sheet_table t{};
    ASSERT_EQ(ORTZSHARE_read_spreadsheet(2, spec("die.xlsx").c_str(), &t), 0);
    EXPECT_EQ(SVX_DGN_apply_expression_section(&t, occurrence_of(mm_part)), 0);
    // Every name keeps its own value: the left-out rows shift nothing.
    EXPECT_EQ(rhs(mm_part, "DB_W"), "\"db\"::W");
    EXPECT_EQ(rhs(mm_part, "K"), "4");
    EXPECT_EQ(rhs(mm_part, "LOST"), "<none>");
    EXPECT_EQ(CONTEXT_ask_work_part(), top);
    EXPECT_EQ(SVX_DGN_apply_expression_section(&t, NULL_TAG), 0);
    sheet_release_memo(&t);
}

} // namespace

namespace {

// The shipped die set: a data part and a variable part under the die's top part.
class ShippedDieSet : public EngineFixture {};

TEST_F(ShippedDieSet, ExpressionsAcrossTheDieParts) {
    set_app(2);
    const std::filesystem::path source = ortz::test::source_path("/data/stamvex/templates/die_set").c_str();
    for (const char* f : {"die_top.prt", "die_db.prt", "die_var.prt"})
        std::filesystem::copy_file(source / f, dir / f);
    tag_t top = NULL_TAG;
    QX_PART_load_status_t status{};
    ASSERT_EQ(QX_PART_open(spec("die_top.prt").c_str(), &top, &status), 0);
    tag_t db = SVX_ask_attr_part_01("SVX_DB");
    tag_t var = SVX_ask_attr_part_01("SVX_VAR");
    ASSERT_NE(db, NULL_TAG);
    ASSERT_NE(var, NULL_TAG);
    std::vector<std::string> names{"GAP", "<SVX_DB>::PUNCH_THK", "<SVX_DB>::PLATE_THK",
                                   "<SVX_VAR>::STRIP_THK"};
    std::vector<std::string> values{"2", "<SVX_VAR>::DIE_CLEARANCE*500", "35", "1.5"};
    EXPECT_EQ(zb_update_expression_include_interpart(names, values), 0);
    EXPECT_EQ(CONTEXT_ask_work_part(), top);
    double v = 0;
    tag_t e = NULL_TAG;
    QX_EXP_ask_tag_of_name(top, "GAP", &e);
    ASSERT_EQ(QX_EXP_ask_value(e, &v), 0);
    EXPECT_DOUBLE_EQ(v, 2);
    QX_EXP_ask_tag_of_name(db, "PUNCH_THK", &e);
    ASSERT_EQ(QX_EXP_ask_value(e, &v), 0);
    EXPECT_DOUBLE_EQ(v, 25);
    QX_EXP_ask_tag_of_name(db, "PLATE_THK", &e);
    ASSERT_EQ(QX_EXP_ask_value(e, &v), 0);
    EXPECT_DOUBLE_EQ(v, 35);
    QX_EXP_ask_tag_of_name(var, "STRIP_THK", &e);
    ASSERT_EQ(QX_EXP_ask_value(e, &v), 0);
    EXPECT_DOUBLE_EQ(v, 1.5);
}

} // namespace
