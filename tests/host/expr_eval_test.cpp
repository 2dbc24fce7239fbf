// The formula evaluator: precedence, functions, names, inter-part references with unit factors,
// and the failures (unknown names, parts not loaded, leftover tokens, text values, math errors).
#include "expr/store.h"
#include "expr_fixture.h"

#include <cmath>

using expr_test::ExprTest;
using expr_test::make;
using expr_test::make_part;

namespace {

// A formula and the value it must evaluate to; expect_value compares them with a relative
// tolerance.
struct Case {
    const char* rhs;
    double want;
};

// A formula and the error code QX_EXP_evaluate_text must return for it.
struct Failure {
    const char* rhs;
    int code;
};

class ExprEval : public ExprTest {
protected:
    // The base part gets two numbers, a name holding quotes and a text value, and two more parts
    // are made with unusual file specifications so references by part name can be tried.
    void SetUp() override {
        ExprTest::SetUp();
        make(part, "L=10");
        make(part, "W=4");
        make(part, "z0''tmp=0.5");
        make(part, "TXT=\"steel\"");
        // The reference cases expect "Plate_01"::T to read back as 2 with no conversion, so any
        // unit factor is written into the formula itself.
        plate = make_part("C:\\proj\\sub\\Plate_01.prt", qx::kUnitsInch);
        make(plate, "T=2");
        // No units are given, so make_part's default applies; the spec has forward slashes, a
        // hyphen, a space and an upper-case extension, and formulas reach it as "my-part 01".
        odd = make_part("D:/lib/my-part 01.PRT");
        make(odd, "H=7");
    }

    void expect_value(const char* rhs, double want) {
        // A sentinel, so a call that returns 0 without writing its output fails the value check.
        double got = -12345;
        ASSERT_EQ(QX_EXP_evaluate_text(part, rhs, &got), 0) << rhs;
        // The tolerance grows with large values: for want 1500 it is 1.5e-6, and for want 0.02 it
        // stays 1e-9.
        EXPECT_NEAR(got, want, 1e-9 * std::max(1.0, std::fabs(want))) << rhs;
    }

    qx::Tag plate = 0;
    qx::Tag odd = 0;
};

// The cases show ^ is right-associative (2^3^2 = 2^9 = 512) and binds tighter than unary minus
// (-2^2 = -4), while comparisons and logic give 1 or 0.
TEST_F(ExprEval, ArithmeticAndPrecedence) {
    const Case cases[] = {
        {"1+2*3", 7},      {"(1+2)*3", 9},
        {"7-2-1", 4},      {"8/4/2", 1},
        {"2^3^2", 512},    {"-2^2", -4},
        {"2^-1", 0.5},     {"--3", 3},
        {"+4", 4},         {"1.5e3", 1500},
        {"2E-2", 0.02},    {".5+5.", 5.5},
        {"1e+2", 100},     {" ( ( 1 ) ) ", 1},
        {"10/4", 2.5},     {"2*-3", -6},
        {"3>2", 1},        {"2>=3", 0},
        {"2<=2", 1},       {"1==1", 1},
        {"1!=1", 0},       {"!0", 1},
        {"1<2 && 2<1", 0}, {"0 || 3", 1},
        {"1+2<4", 1},      {"L // a comment", 10},
    };
    for (const Case& c : cases)
        expect_value(c.rhs, c.want);
}

// The 1/0 and the undefined name sit in branches not taken, so only the chosen branch is
// evaluated; in the last case the + 10 adds to the whole conditional's result, 1 + 10 = 11.
TEST_F(ExprEval, ConditionsTakeOnlyTheirBranch) {
    const Case cases[] = {
        {"if (L>5) (1) else (2)", 1},
        {"if(L<5)(1)else(2)", 2},
        {"if (L>20) (3) else if (L>5) (2) else (1)", 2},
        {"IF (W==4) (L*2) ELSE (0)", 20},
        {"if (1) (2) else (1/0)", 2},
        {"if (0) (nothing_here) else (5)", 5},
        {"if (L>5) (1) else (2) + 10", 11},
    };
    for (const Case& c : cases)
        expect_value(c.rhs, c.want);
}

// Trigonometric functions take and give degrees, e.g. sin(30) = 0.5 and atan2(1,1) = 45; round
// goes half away from zero (2.5 to 3, -2.5 to -3), and min and max accept a single argument.
TEST_F(ExprEval, FunctionsInDegrees) {
    const Case cases[] = {
        {"abs(-3)", 3},      {"sqrt(16)", 4},     {"sin(30)", 0.5},    {"cos(60)", 0.5},   {"tan(45)", 1},
        {"asin(1)", 90},     {"acos(0)", 90},     {"atan(1)", 45},     {"atan2(1,1)", 45}, {"min(3,1,2)", 1},
        {"max(3, 1, 2)", 3}, {"min(5)", 5},       {"floor(-1.5)", -2}, {"ceil(1.2)", 2},   {"round(2.5)", 3},
        {"round(-2.5)", -3}, {"trunc(-1.7)", -1}, {"ln(exp(2))", 2},   {"log(1)", 0},      {"log10(1000)", 3},
        {"mod(7,3)", 1},     {"pi()", M_PI},      {"ABS(-1)", 1},      {"max(L,W)*2", 20},
    };
    for (const Case& c : cases)
        expect_value(c.rhs, c.want);
}

TEST_F(ExprEval, NamesOfThePartAndOfOtherParts) {
    // B reads through A and the quoted name z0''tmp: 10*2 + 0.5 = 20.5.
    tag_t a = make(part, "A=L*2");
    tag_t b = make(part, "B=A+z0''tmp");
    EXPECT_DOUBLE_EQ(expr_test::value(a), 20);
    EXPECT_DOUBLE_EQ(expr_test::value(b), 20.5);
    // A part is named by its file name without folder, matched without regard to case, quoted or
    // not; a quoted name may also keep its extension.
    const Case cases[] = {
        {"L*W", 40},
        {"B-1", 19.5},
        {"25.4*\"Plate_01\"::T", 50.8},
        {"(1/25.4)*\"Plate_01\"::T", 2 / 25.4},
        {"plate_01::T*2", 4},
        {"-\"PLATE_01\"::T", -2},
        {"\"Plate_01.prt\"::T", 2},
        {"\"my-part 01\"::H+L", 17},
    };
    for (const Case& c : cases)
        expect_value(c.rhs, c.want);

    // An expression of another part evaluates in its own part.
    make(plate, "U=T*3");
    // U is evaluated in plate, so T there is plate's 2, giving 2*3 = 6.
    tag_t c = make(part, "C=\"Plate_01\"::U");
    EXPECT_DOUBLE_EQ(expr_test::value(c), 6);
}

TEST_F(ExprEval, FailuresGiveTheirCode) {
    const Failure cases[] = {
        {"L+", QX_EXP_ERR_SYNTAX},
        {"(1", QX_EXP_ERR_SYNTAX},
        {"1)", QX_EXP_ERR_SYNTAX},
        {"", QX_EXP_ERR_SYNTAX},
        {"// only a comment", QX_EXP_ERR_SYNTAX},
        {"foo(1)", QX_EXP_ERR_SYNTAX},
        {"max()", QX_EXP_ERR_SYNTAX},
        {"sqrt(1,2)", QX_EXP_ERR_SYNTAX},
        {"2x", QX_EXP_ERR_SYNTAX},
        {"1 2", QX_EXP_ERR_SYNTAX},
        {"L=W", QX_EXP_ERR_SYNTAX},
        {"\"text\"+1", QX_EXP_ERR_SYNTAX},
        {"if (1) (2)", QX_EXP_ERR_SYNTAX},
        {"\"unterminated", QX_EXP_ERR_SYNTAX},
        {"Q+1", QX_EXP_ERR_UNDEFINED_NAME},
        {"Plate_01::missing", QX_EXP_ERR_UNDEFINED_NAME},
        {"\"nopart\"::T", QX_EXP_ERR_PART_NOT_LOADED},
        {"<SVX_DB>::T", QX_EXP_ERR_TOKEN},
        {"{L}+1", QX_EXP_ERR_TOKEN},
        {"L+<W>", QX_EXP_ERR_TOKEN},
        {"25.4*\"<&NODE}\"::x", QX_EXP_ERR_TOKEN},
        {"(1+{x}", QX_EXP_ERR_TOKEN},
        {"1/0", QX_EXP_ERR_MATH},
        {"sqrt(-1)", QX_EXP_ERR_MATH},
        {"ln(0)", QX_EXP_ERR_MATH},
        {"1e999", QX_EXP_ERR_MATH},
        {"10^400", QX_EXP_ERR_MATH},
        {"asin(2)", QX_EXP_ERR_MATH},
        {"TXT", QX_EXP_ERR_TEXT_VALUE},
        {"TXT*2", QX_EXP_ERR_TEXT_VALUE},
        {"\"abc\"", QX_EXP_ERR_TEXT_VALUE},
    };
    for (const Failure& c : cases) {
        // A failed evaluation must leave the output untouched, so the sentinel 77 must survive.
        double v = 77;
        EXPECT_EQ(QX_EXP_evaluate_text(part, c.rhs, &v), c.code) << c.rhs;
        EXPECT_EQ(v, 77) << c.rhs;
    }
    double v = 0;
    // 9999 is not the tag of any part made here.
    EXPECT_EQ(QX_EXP_evaluate_text(9999, "1", &v), QX_EXP_ERR_NO_PART);
    EXPECT_EQ(QX_EXP_evaluate_text(part, nullptr, &v), QX_EXP_ERR_BAD_ARGUMENT);
}

// 5000 nested parentheses, and 5000 unary minuses, must each come back as a syntax error rather
// than exhausting the stack.
TEST_F(ExprEval, HostileNestingIsRefusedNotCrashed) {
    std::string deep(5000, '(');
    deep += "1";
    deep += std::string(5000, ')');
    double v = 0;
    EXPECT_EQ(QX_EXP_evaluate_text(part, deep.c_str(), &v), QX_EXP_ERR_SYNTAX);
    std::string minus(5000, '-');
    minus += "1";
    EXPECT_EQ(QX_EXP_evaluate_text(part, minus.c_str(), &v), QX_EXP_ERR_SYNTAX);
    // A long flat sum is fine up to the depth limit of the tree.
    std::string sum = "1";
    // 500 additions to the leading 1 give 501.
    for (int i = 0; i < 500; ++i)
        sum += "+1";
    ASSERT_EQ(QX_EXP_evaluate_text(part, sum.c_str(), &v), 0);
    EXPECT_EQ(v, 501);
}

TEST_F(ExprEval, TextExpressionsKeepTheirText) {
    // The base part's file is base_plate.prt, so the upper-case name still finds it.
    EXPECT_EQ(qx::expr_find_loaded_part("BASE_PLATE"), part);
    tag_t txt = 0;
    ASSERT_EQ(QX_EXP_ask_tag_of_name(part, "TXT", &txt), 0);
    int kind = 0;
    EXPECT_EQ(QX_EXP_ask_kind(txt, &kind), 0);
    EXPECT_EQ(kind, QX_EXP_TEXT);
    char* text = nullptr;
    ASSERT_EQ(QX_EXP_ask_string_value(txt, &text), 0);
    EXPECT_EQ(expr_test::take(text), "steel");
    double v = 0;
    // Asking a number of a text expression, or text of a numeric one, both fail with the same
    // code.
    EXPECT_EQ(QX_EXP_ask_value(txt, &v), QX_EXP_ERR_TEXT_VALUE);
    tag_t l = 0;
    ASSERT_EQ(QX_EXP_ask_tag_of_name(part, "L", &l), 0);
    EXPECT_EQ(QX_EXP_ask_string_value(l, &text), QX_EXP_ERR_TEXT_VALUE);
}

} // namespace
