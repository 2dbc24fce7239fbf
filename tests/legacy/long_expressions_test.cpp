// The older build's long-expression splitter: the rebuilt text has the value of the formula, only
// the splitter's own temporaries are deleted on the next split, and their numbers are reused.
#include "../comint/bom_fixture.h"

#include "support/long_formula.h"

#include "legacy/legacy_internal.h"
#include "ortzcomint/die_variants.h"
#include "ortzcomint/legacy.h"
#include "qx/environment.h"
#include "qx/expressions.h"

#include <cmath>
#include <cstdlib>

using namespace bom_test;

namespace {

class LegacyLongExpressions : public BomTest {
protected:
    void SetUp() override {
        BomTest::SetUp();
        part = make("exp.prt");
        ASSERT_EQ(PART_set_displayed_part(part), 0);
        ASSERT_EQ(ASSY_set_work_part(part), 0);
        for (const char* text : {"a=2", "b=3.5", "len=1"}) {
            tag_t exp = 0;
            ASSERT_EQ(QX_EXP_create_in_part(part, text, &exp), 0);
        }
    }

    tag_t exp(const std::string& name) {
        tag_t tag = 0;
        QX_EXP_ask_tag_of_name(part, name.c_str(), &tag);
        return tag;
    }
    double value(const std::string& name) {
        double v = 0;
        EXPECT_EQ(QX_EXP_ask_value(exp(name), &v), 0) << name;
        return v;
    }
    double evaluate(const std::string& rhs) {
        double v = 0;
        EXPECT_EQ(QX_EXP_evaluate_text(part, rhs.c_str(), &v), 0) << rhs;
        return v;
    }
    std::string right_side(const std::string& name) {
        char* rhs = nullptr;
        QX_EXP_ask_right_side(exp(name), &rhs);
        std::string out = rhs != nullptr ? rhs : "";
        QX_free(rhs);
        return out;
    }
    // Splits "len=formula" and edits len with what comes back.
    std::string split(const std::string& formula) {
        char* text = svx_split_long_expression(("len=" + formula).c_str());
        if (text == nullptr) return {};
        std::string out = text;
        std::free(text);
        EXPECT_EQ(out.rfind("len=", 0), 0u);
        EXPECT_EQ(QX_EXP_edit_right_side(exp("len"), out.substr(4).c_str()), 0);
        return out;
    }

    tag_t part = 0;
};

// Terms with signs in exponents, after operators and in parentheses, and differences.
std::string long_formula() {
    std::string f = "-a*1.5e-1+(b-1)*2";
    for (int i = 0; i < 12; ++i)
        f += "-(a-b+" + std::to_string(i) + ")*1.25+b/2-a^2+1e+1";
    return f;
}

TEST_F(LegacyLongExpressions, RebuiltTextKeepsTheValue) {
    const std::string formula = long_formula();
    ASSERT_GT(formula.size(), 300u);
    const double expected = evaluate(formula);
    const std::string text = split(formula);
    ASSERT_FALSE(text.empty());
    EXPECT_LE(text.size(), 132u);
    EXPECT_NEAR(value("len"), expected, 1e-9);
    for (int n = 0; exp("z" + std::to_string(n) + "''tmp") != 0; ++n) {
        const std::string temp = "z" + std::to_string(n) + "''tmp";
        EXPECT_LE(temp.size() + 1 + right_side(temp).size(), 132u) << temp;
    }
    // Operators inside parentheses are never turned round.
    EXPECT_EQ(ortz::legacy::split_formula_terms("a-(b-1)+2e-3"),
              (std::vector<std::string>{"a-", "(b-1)+", "2e-3"}));
    EXPECT_EQ(ortz::legacy::split_formula_terms("-a*-b"), (std::vector<std::string>{"-a*-b"}));
}

TEST_F(LegacyLongExpressions, LengthLimitAndRepeatedSplits) {
    tag_t user_exp = 0;
    ASSERT_EQ(QX_EXP_create_in_part(part, "z0''tmp=4", &user_exp), 0);
    // 132 characters stay as they are; 133 are split.
    const std::string name_eq = "len=";
    std::string formula = "1";
    while (name_eq.size() + formula.size() < 132)
        formula += "+1";
    if (name_eq.size() + formula.size() > 132) formula.pop_back();
    while (name_eq.size() + formula.size() < 132)
        formula += "1";
    ASSERT_EQ(name_eq.size() + formula.size(), 132u);
    EXPECT_EQ(svx_split_long_expression((name_eq + formula).c_str()), nullptr);
    EXPECT_FALSE(split(formula + "1").empty());

    // A user's expression that looks like a temporary is kept; the splitter's own go and their
    // numbers are used again.
    const std::string formula2 = long_formula() + "+z0''tmp";
    const std::string first = split(formula2);
    ASSERT_NE(first.find("z1''tmp"), std::string::npos);
    int count_first = 0;
    while (exp("z" + std::to_string(count_first + 1) + "''tmp") != 0)
        ++count_first;
    const std::string second = split(formula2);
    EXPECT_EQ(second, first);
    int count_second = 0;
    while (exp("z" + std::to_string(count_second + 1) + "''tmp") != 0)
        ++count_second;
    EXPECT_EQ(count_second, count_first);
    EXPECT_NE(exp("z0''tmp"), 0u);
    EXPECT_NEAR(value("len"), evaluate(formula2), 1e-9);
}

TEST_F(LegacyLongExpressions, DieExpressionUpdateSplitsLongTexts) {
    const std::string formula = long_formula();
    EXPECT_EQ(SVX_update_exp(part, "len", formula.c_str()), 0);
    EXPECT_EQ(right_side("len").rfind("z", 0), 0u);
    EXPECT_NEAR(value("len"), evaluate(formula), 1e-9);
    EXPECT_EQ(SVX_update_exp(part, "len", "a+b"), 0);
    EXPECT_EQ(right_side("len"), "a+b");
    EXPECT_EQ(exp("z0''tmp"), 0u); // the short text leaves no temporary behind
}

TEST_F(LegacyLongExpressions, FailedEditKeepsTheFormulaAndItsTemporaries) {
    const std::string formula = long_formula();
    ASSERT_EQ(SVX_update_exp(part, "len", formula.c_str()), 0);
    const std::string split_text = right_side("len");
    const double before = value("len");
    // A long formula that refers to the expression itself cannot be edited in.
    EXPECT_NE(SVX_update_exp(part, "len", (formula + "+len").c_str()), 0);
    EXPECT_EQ(right_side("len"), split_text);
    EXPECT_NEAR(value("len"), before, 1e-9);
    for (size_t at = split_text.find('z'); at != std::string::npos; at = split_text.find('z', at + 1)) {
        const std::string temp = split_text.substr(at, split_text.find("''tmp", at) + 5 - at);
        EXPECT_NE(exp(temp), 0u) << temp;
    }
}

// Up to 1023 characters a formula is kept whole through the temporaries; longer ones are refused
// and the expression keeps what it had.
TEST_F(LegacyLongExpressions, LongFormulaWholeOrRefused) {
    QX_APP_set_application_code(2);
    for (std::size_t length : {std::size_t{1023}, std::size_t{1024}, std::size_t{1169}}) {
        SCOPED_TRACE(length);
        ASSERT_EQ(QX_EXP_edit_right_side(exp("len"), "1"), 0);
        const std::string formula = ortz::test::formula_of_length(length);
        const int rc = SVX_update_exp(part, "len", formula.c_str());
        if (length <= 1023) {
            EXPECT_EQ(rc, 0);
            EXPECT_NEAR(value("len"), evaluate(formula), 1e-6);
            EXPECT_LE(right_side("len").size() + 4, 132u);
        } else {
            EXPECT_EQ(rc, -1);
            EXPECT_EQ(right_side("len"), "1");
        }
    }
}

// The die batch hands a formula over 132 characters to the splitter whole (it was cut to 132
// before, worth another value); one over 1023 is refused and the expression keeps its formula.
TEST_F(LegacyLongExpressions, DieBatchSplitsLongFormulasWhole) {
    QX_APP_set_application_code(2);
    std::string sum = "1+0+1+1+1+1+1+1+1+1+1+1+1+1";
    while (sum.size() < 164)
        sum = "0+" + sum;
    ASSERT_NEAR(evaluate(sum), 13, 1e-9);
    EXPECT_EQ(SVX_zb_update_expression(std::vector<std::string>{"len"}, std::vector<std::string>{sum}), 0);
    EXPECT_NEAR(value("len"), 13, 1e-9);
    EXPECT_LE(right_side("len").size() + 4, 132u);
    const std::string before = right_side("len");
    EXPECT_EQ(SVX_zb_update_expression(std::vector<std::string>{"len"},
                                       std::vector<std::string>{ortz::test::formula_of_length(1100)}),
              0);
    EXPECT_EQ(right_side("len"), before);
    EXPECT_NEAR(value("len"), 13, 1e-9);
    // A long formula refused as circular at first is retried through the splitter too.
    tag_t made = 0;
    ASSERT_EQ(QX_EXP_create_in_part(part, "m=0", &made), 0);
    ASSERT_EQ(QX_EXP_create_in_part(part, "n=m+1", &made), 0);
    std::string circular = "n";
    while (circular.size() < 150)
        circular += "+a*0";
    EXPECT_EQ(
        SVX_zb_update_expression(std::vector<std::string>{"m", "n"}, std::vector<std::string>{circular, "3"}),
        0);
    EXPECT_NEAR(value("n"), 3, 1e-9);
    EXPECT_NEAR(value("m"), 3, 1e-9);
    EXPECT_LE(right_side("m").size() + 2, 132u);
}

// Where the temporaries cannot keep the text within 132 characters (a term longer than that, or a
// name so long that the temporaries alone exceed it), none is made and the caller's text stands.
TEST_F(LegacyLongExpressions, SplitterGivesUpRatherThanBreakTheLimit) {
    std::string one_term = "a*(1";
    while (one_term.size() < 158)
        one_term += "+1";
    one_term += ")";
    ASSERT_GT(4 + one_term.size(), 160u);
    EXPECT_EQ(svx_split_long_expression(("len=" + one_term).c_str()), nullptr);
    EXPECT_EQ(exp("z0''tmp"), 0u);

    const std::string name(111, 'n');
    tag_t long_name = 0;
    ASSERT_EQ(QX_EXP_create_in_part(part, (name + "=1").c_str(), &long_name), 0);
    EXPECT_EQ(svx_split_long_expression((name + "=" + long_formula()).c_str()), nullptr);
    EXPECT_EQ(exp("z0''tmp"), 0u);
}

TEST(LegacySmallEntries, StatusMessageOnlyForFailures) {
    QX_TEST_reset_host();
    const size_t before = qx::transcript().size();
    pm(0);
    EXPECT_EQ(qx::transcript().size(), before);
    pm(1460001);
    EXPECT_GT(qx::transcript().size(), before);
    ORTZCOM_int_entry_test();
}

} // namespace
