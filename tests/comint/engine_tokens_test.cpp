// Expression tokens, node parts, unit factor, substitution, evaluation, project variables, ranges
// and the pocket switch.
#include "engine_assembly_fixture.h"

#include "core/std_engine_internal.h"
#include "ortzcomint/die_variants.h"
#include "ortzcomint/std_engine.h"
#include "ortzshare/libneeds_engine.h"
#include "ortzshare/strlist.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/transcript.h"

#include <cmath>

namespace {

// Lists the tokens of `text` and checks the count: the list's size for a non-empty text, -1 for a
// null or empty one; the list is freed before returning.
std::vector<std::string> tokens_of(const char* text) {
    char** list = nullptr;
    int n = zb_ask_var_in_str(text, &list);
    std::vector<std::string> v;
    for (char** p = list; p && *p; ++p)
        v.emplace_back(*p);
    EXPECT_EQ(n, text && *text ? static_cast<int>(v.size()) : -1);
    zb_free_str_list(&list);
    return v;
}

class Tokens : public AssemblyFixture {};

TEST_F(Tokens, Lister) {
    using V = std::vector<std::string>;
    // A token runs from an opening < or { to the next > or }, and the two kinds can mix ("<L}"). A
    // later opener restarts it: "<<D>" gives "<D>" and "<a{b>" gives "{b>". A closer before any
    // opener is skipped, repeats are each listed, and "a < b" has no closer after its opener, so
    // it gives none.
    struct Case {
        const char* text;
        V tokens;
    } cases[] = {
        {"<D>+<L>*2", {"<D>", "<L>"}},
        {"{D}+<L}", {"{D}", "<L}"}},
        {"if (<A> < 3) (1) else (2)>", {"<A>", "< 3) (1) else (2)>"}},
        {"a < b", {}},
        {"<<D>", {"<D>"}},
        {"<a{b>", {"{b>"}},
        {"x>y}<D>", {"<D>"}},
        {"<D>+<D>", {"<D>", "<D>"}},
        {"<NODE>::LEN", {"<NODE>"}},
        {"plain", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tokens_of(c.text), c.tokens);
    }
    char** list = nullptr;
    // An empty text gives -1 and leaves the list null.
    EXPECT_EQ(zb_ask_var_in_str("", &list), -1);
    EXPECT_EQ(list, nullptr);
    // A token longer than the token buffer (249 characters) is not listed.
    EXPECT_TRUE(tokens_of(("<" + std::string(260, 'n') + ">").c_str()).empty());
}

TEST_F(Tokens, UnitFactor) {
    // The factor scales a value of the referenced part into the receiving part: inch into
    // millimetre is "25.4" and the reverse is "(1/25.4)". The pairs with millimetre to top, or
    // with a null part on either side, give an empty text. The call returns 0 in every case, and
    // the text is freed with QX_free.
    struct Case {
        tag_t referenced, receiving;
        const char* factor;
    } cases[] = {
        {inch_part, mm_part, "25.4"}, {mm_part, inch_part, "(1/25.4)"}, {mm_part, top, ""},
        {NULL_TAG, top, ""},          {inch_part, NULL_TAG, ""},
    };
    for (const Case& c : cases) {
        char* factor = nullptr;
        ASSERT_EQ(KQ_ask_unit_factor(c.referenced, c.receiving, &factor), 0);
        EXPECT_STREQ(factor, c.factor);
        QX_free(factor);
    }
}

TEST_F(Tokens, NodePartLookup) {
    // Room for 256 characters and the terminating null.
    char name[257];
    // In the tree of the work occurrence: the simple name.
    EXPECT_EQ(zb_attr_part_sequence("NODE_INCH", name), 0);
    EXPECT_STREQ(name, "pin_in");
    // The work part itself carries the title (the root of the tree).
    EXPECT_EQ(zb_attr_part_sequence("ZB_TOP", name), 0);
    EXPECT_STREQ(name, "top");
    EXPECT_EQ(zb_attr_part_sequence("NOBODY", name), -1);
    // A null component is refused, and from the millimetre part's occurrence the inch node is not
    // found.
    EXPECT_EQ(zb_attr_part_in_tree_comp(NULL_TAG, "NODE_MM", name), -1);
    EXPECT_NE(zb_attr_part_in_tree_comp(occurrence_of(mm_part), "NODE_INCH", name), 0);

    // From a component as the work occurrence: its parent assembly by its full name.
    ASSERT_EQ(QX_ASSEM_set_work_occurrence(occurrence_of(mm_part)), 0);
    EXPECT_EQ(zb_attr_part_sequence("ZB_PROJECT", name), 0);
    EXPECT_EQ(std::string(name), spec("top.prt"));
    // Elsewhere: the project lookup.
    EXPECT_EQ(zb_attr_part_sequence("NODE_INCH", name), 0);
    EXPECT_NE(std::string(name).find("pin_in"), std::string::npos);
}

TEST_F(Tokens, NodeReplacement) {
    std::string out = "kept";
    // Each token becomes the quoted part name, prefixed with the unit factor when the node's units
    // differ from the work part's; repeated tokens are each replaced.
    ASSERT_EQ(zb_replace_exp_name("<NODE_INCH>::LEN+<NODE_MM>::LEN+<NODE_INCH>::LEN", out), 0);
    EXPECT_EQ(out, "25.4*\"pin_in\"::LEN+\"pin_mm\"::LEN+25.4*\"pin_in\"::LEN");
    ASSERT_EQ(zb_replace_exp_name("no tokens", out), 0);
    EXPECT_EQ(out, "no tokens");
    out = "kept";
    // One unknown node fails the whole text and leaves the output as it was.
    EXPECT_EQ(zb_replace_exp_name("<NODE_MM>::LEN+<NOBODY>::X", out), -1);
    EXPECT_EQ(out, "kept");
    // Seen from the inch part, the millimetre part gets the other factor; the result evaluates.
    ASSERT_EQ(ASSY_set_work_part(inch_part), 0);
    ASSERT_EQ(zb_replace_exp_name("{NODE_MM}::LEN", out), 0);
    EXPECT_EQ(out, "(1/25.4)*\"pin_mm\"::LEN");
    double v = 0;
    // The result is 100/25.4, so pin_mm's LEN is 100 in millimetres.
    ASSERT_EQ(QX_EXP_evaluate_text(inch_part, out.c_str(), &v), 0);
    EXPECT_NEAR(v, 100 / 25.4, 1e-9);

    char buf[1024] = "kept";
    EXPECT_EQ(zb_replace_exp_name_buf("<NOBODY>", buf), -1);
    EXPECT_STREQ(buf, "kept");
    // This variant gives the project part's name unquoted.
    ASSERT_EQ(zb_replace_exp_name1("<ZB_PROJECT>::H", out), 0);
    EXPECT_EQ(out, "top::H");
}

TEST_F(Tokens, DieApplicationHandsOver) {
    // Under application 2, replacement and listing give the same results, and the node lookup
    // returns the millimetre part's tag.
    set_app(2);
    std::string out = "kept";
    EXPECT_EQ(zb_replace_exp_name("<NODE_INCH>::LEN", out), 0);
    EXPECT_EQ(out, "25.4*\"pin_in\"::LEN");
    EXPECT_EQ(zb_replace_exp_name1("<NODE_MM>", out), 0);
    EXPECT_EQ(out, "\"pin_mm\"");
    char** list = nullptr;
    EXPECT_EQ(zb_ask_var_in_str("<D>", &list), 1);
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list[0], "<D>");
    zb_free_str_list(&list);
    EXPECT_EQ(SVX_ask_attr_part_01("NODE_MM"), mm_part);
}

TEST_F(Tokens, ValuesFromTheDialogLists) {
    exp(top, "W=12.5");
    exp(top, "T=\"text\"");
    exp(top, "LIST=3");
    char** names = nullptr;
    char** values = nullptr;
    // In the list entries, OPT uses the colon form, whose middle piece is its value; L is a comma
    // list whose first element counts; #H is a name with a leading #.
    for (auto [n, v] : {std::pair{"D", "6"}, {"OPT", "D==5:OPT1:x"}, {"L", "10,20,30"}, {"#H", "7"}}) {
        zb_add_str_list(&names, n);
        zb_add_str_list(&values, v);
    }
    // W and H come from top's expressions (H is 20, since H*2+1 gives 41). An unknown token and a
    // braced token are left as they are, and <#H> matches the # entry while <H> does not.
    struct Case {
        const char* text;
        const char* result;
    } cases[] = {
        {"<D>*2", "6*2"},     {"<OPT>", "OPT1"},    {"<L>+1", "10+1"}, {"<W>", "12.5"},
        {"<H>+<H>", "20+20"}, {"<NONE>", "<NONE>"}, {"{D}", "{D}"},    {"<#H>", "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(zb_replace_exp_val(c.text, names, values), c.result);
    }
    EXPECT_EQ(zb_replace_exp_val(std::string(300, 'a'), names, values).size(), 300u); // whole, never cut
    zb_free_str_list(&names);
    zb_free_str_list(&values);
}

TEST_F(Tokens, ValuesFromTheListsOrThePart) {
    exp(top, "W=12.50");
    exp(top, "HIDE_ME=1");
    ASSERT_EQ(ZB_UDO_add_string(top, 2, -1, "STORED=4.500"), 0);
    char** names = nullptr;
    char** values = nullptr;
    for (auto [n, v] : {std::pair{"#D", "6"},
                        {"L", "10,20"},
                        {"P", "a::b"},
                        {"C", "x:y:z"},
                        {"F", "\"pin_mm\"::LEN/4"},
                        {"HIDDEN", "Hide"},
                        {"W", "99"}}) {
        zb_add_str_list(&names, n);
        zb_add_str_list(&values, v);
    }
    // Locking W makes the part's expression win over the list's 99.
    ASSERT_EQ(zb_lock_exp(top, "W"), 0);
    struct Case {
        const char* text;
        const char* result;
    } cases[] = {
        {"<D>", "6"},        // "#" of the list entry removed
        {"<L>", "10"},       // first element of a list
        {"<C>", "y"},        // ":" value
        {"<P>", "a::b"},     // "::" is no hit: the part has no P, the candidate stays
        {"<W>", "12.5"},     // locked: the part's expression
        {"<STORED>", "4.5"}, // stored in the part's user object
        {"<MISSING>", ""},   // not listed, nowhere: empty
        {"<HIDDEN>", ""},    // "Hide" becomes empty
        {"<&D>", "6"},       // forced, evaluated
        {"<F>", "25"},       // holds a quote: evaluated
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(zb_std_replace_var_values(NULL_TAG, c.text, names, values), c.result);
    }
    // A text without tokens is returned unchanged even when a part is given.
    EXPECT_EQ(zb_std_replace_var_values(top, "no tokens", names, values), "no tokens");
    zb_free_str_list(&names);
    zb_free_str_list(&values);
}

TEST_F(Tokens, SplitExpression) {
    // The name is the first word before the first "=". The value follows that "=" with its leading
    // blanks dropped, runs up to the next "=" and keeps its trailing blank. An empty name, an
    // empty value or no "=" gives -1 and empty outputs.
    struct Case {
        const char* text;
        int rc;
        const char* name;
        const char* value;
    } cases[] = {
        {"D = 12", 0, "D", "12"}, {"  D extra=  12 = 3", 0, "D", "12 "},
        {"=12", -1, "", ""},      {"D=", -1, "", ""},
        {"D", -1, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string name, value;
        EXPECT_EQ(zb_split_exp(c.text, name, value), c.rc);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(value, c.value);
    }
}

TEST_F(Tokens, CalculateThroughATemporaryExpression) {
    double v = 0;
    // With H at 20 the result is 41; the work runs through a temporary expression in top, which is
    // deleted afterwards.
    ASSERT_EQ(kq_expression_calculate("H*2+1", &v), 0);
    EXPECT_EQ(v, 41);
    tag_t temp = NULL_TAG;
    QX_EXP_ask_tag_of_name(top, "kq_temperory_fomula", &temp);
    EXPECT_EQ(temp, NULL_TAG);
    // A leftover temporary expression is reused and removed.
    exp(top, "kq_temperory_fomula=1");
    // pin_mm's LEN is 100, which gives 25.
    ASSERT_EQ(kq_expression_calculate("<NODE_MM>::LEN/4", &v), 0);
    EXPECT_EQ(v, 25);
    QX_EXP_ask_tag_of_name(top, "kq_temperory_fomula", &temp);
    EXPECT_EQ(temp, NULL_TAG);
    // Unknown nodes become empty; failures are -1 and leave nothing behind.
    EXPECT_EQ(kq_expression_calculate("<NOBODY>::LEN", &v), -1);
    EXPECT_EQ(kq_expression_calculate("1/0", &v), -1);
    QX_EXP_ask_tag_of_name(top, "kq_temperory_fomula", &temp);
    EXPECT_EQ(temp, NULL_TAG);
    // Making the value read fail makes the calculation fail with -1.
    QX_TEST_fail_call("QX_EXP_ask_value", 1050007, 1, 0);
    EXPECT_EQ(kq_expression_calculate("H", &v), -1);
    QX_TEST_clear_failures();
}

TEST_F(Tokens, RightSideCheck) {
    // Application 1 refuses a value ending in a unit such as "5mm" but accepts "5m", where the
    // letter is last; application 2 accepts "5mm". A "10 x 20" size and a qualified name are
    // refused. A refusal returns -1.
    struct Case {
        const char* assignment;
        int app;
        bool created;
    } cases[] = {
        {"A1=5", 1, true},        {"A2=5mm", 1, false},
        {"A3=2*H", 1, true},      {"A4=5m", 1, true}, // the letter is the last character
        {"A5=5mm", 2, true},      {"A6=10 x 20", 2, false},
        {"A7=10 X 20", 1, false}, {"p::A8=1", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.assignment);
        set_app(c.app);
        int rc = SVX_MODL_create_exp(c.assignment);
        if (c.created) {
            EXPECT_NE(rc, -1);
        } else {
            EXPECT_EQ(rc, -1);
        }
    }
    set_app(1);
    tag_t e = NULL_TAG;
    QX_EXP_ask_tag_of_name(top, "A1", &e);
    EXPECT_NE(e, NULL_TAG);
    // A duplicate name returns the library's duplicate error rather than -1.
    EXPECT_EQ(SVX_MODL_create_exp("A1=6"), QX_EXP_ERR_DUPLICATE_NAME);
}

TEST_F(Tokens, Ranges) {
    // The step defaults to 0.01 and is set by "+step". The bounds may be formulas or names:
    // "(2+3)~H" gives 5 and 20. With three bounds, the first and last are kept, and a trailing "*"
    // is skipped. A zero or negative step, a missing bound or an unknown name gives -1 and sets
    // all three outputs to 0.
    struct Case {
        const char* text;
        int rc;
        double min, max, step;
    } cases[] = {
        {"5~20", 0, 5, 20, 0.01},
        {"5~20+0.5", 0, 5, 20, 0.5},
        {"(2+3)~H", 0, 5, 20, 0.01},
        {"5~10~20+1", 0, 5, 20, 1},
        {"20~100~300", 0, 20, 300, 0.01},
        // The grammar's trailing "*", read past as the dialog's range reader reads it.
        {"5~20*", 0, 5, 20, 0.01},
        {"5~10~20*", 0, 5, 20, 0.01},
        {"5~20+0.5*", 0, 5, 20, 0.5},
        {"5~10~", -1, 0, 0, 0},
        {"5~20+0", -1, 0, 0, 0},
        {"5~20+-1", -1, 0, 0, 0},
        {"5", -1, 0, 0, 0},
        {"~20", -1, 0, 0, 0},
        {"", -1, 0, 0, 0},
        {"5~NOPE", -1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double lo = -1, hi = -1, step = -1;
        EXPECT_EQ(kq_range_sperate(c.text, &lo, &hi, &step), c.rc);
        EXPECT_DOUBLE_EQ(lo, c.min);
        EXPECT_DOUBLE_EQ(hi, c.max);
        EXPECT_DOUBLE_EQ(step, c.step);
    }
}

TEST_F(Tokens, ProjectVariables) {
    std::filesystem::create_directories(dir / "cavora/pre_part");
    // The variable sheet has an MM page and an INCH page of name/value rows.
    ortz::test::write_workbook(
        dir / "cavora/pre_part/kq_var.xls",
        {{"MM", {{"EJ", "0.5"}, {"EJ_LONG", "2"}, {"GAP", "3"}}}, {"INCH", {{"EJ", "0.02"}}}});
    std::string value = "untouched";
    // EJ_LONG is matched by its full name, not taken as EJ.
    ASSERT_EQ(zb_std_get_var_value("<ZB_VAR>::EJ_LONG", value), 0);
    EXPECT_EQ(value, "2");
    ASSERT_EQ(zb_std_get_var_value("<ZB_VAR>::EJ", value), 0);
    EXPECT_EQ(value, "0.5");
    // Every variable of a formula, each by its exact name.
    ASSERT_EQ(zb_std_get_var_value("<ZB_VAR>::EJ_LONG*<ZB_VAR>::GAP+<ZB_VAR>::EJ", value), 0);
    EXPECT_EQ(value, "6.5");
    tag_t e = NULL_TAG;
    for (const char* name : {"temp_cal_var_qzp", "EJ'tmp", "GAP'tmp", "EJ_LONG'tmp"}) {
        QX_EXP_ask_tag_of_name(top, name, &e);
        EXPECT_EQ(e, NULL_TAG) << name;
    }
    // A formula that does not evaluate gives the value 0.
    value = "untouched";
    EXPECT_EQ(zb_std_get_var_value("<ZB_VAR>::EJ/0", value), 0);
    EXPECT_EQ(value, "0");
    // No variable named: untouched, 0.
    value = "untouched";
    EXPECT_EQ(zb_std_get_var_value("<ZB_VAR>::NONE", value), 0);
    EXPECT_EQ(value, "untouched");
    // A user expression of a temporary name is neither overwritten nor deleted; the formula
    // cannot be evaluated and gives 0.
    exp(top, "temp_cal_var_qzp=77");
    // The existing temp_cal_var_qzp stops the evaluation, so the value is 0 and the user's
    // expression keeps 77.
    EXPECT_EQ(zb_std_get_var_value("<ZB_VAR>::EJ+1", value), 0);
    EXPECT_EQ(value, "0");
    QX_EXP_ask_tag_of_name(top, "temp_cal_var_qzp", &e);
    ASSERT_NE(e, NULL_TAG);
    double v = 0;
    QX_EXP_ask_value(e, &v);
    EXPECT_EQ(v, 77);
    // The die application with its own file names has none; an unreadable sheet is -1.
    set_app(3);
    EXPECT_EQ(zb_std_get_var_value("<ZB_VAR>::EJ", value), 0);
    set_app(2);
    EXPECT_EQ(zb_std_get_var_value("<SVX_VAR>::EJ", value), -1);
    char buf[1024] = "b";
    set_app(1);
    // The buffer form writes the value text into the caller's array.
    EXPECT_EQ(zb_std_get_var_value_buf("<ZB_VAR>::GAP", buf), 0);
    EXPECT_STREQ(buf, "3");
}

TEST_F(Tokens, PocketSwitch) {
    exp(mm_part, "supp_pock=0");
    // Sets supp_pock of the named part to 1 and returns with top as work part again.
    ASSERT_EQ(kq_supp_pocket(spec("pin_mm.prt").c_str(), 1), 0);
    tag_t e = NULL_TAG;
    QX_EXP_ask_tag_of_name(mm_part, "supp_pock", &e);
    char* rhs = nullptr;
    QX_EXP_ask_right_side(e, &rhs);
    EXPECT_STREQ(rhs, "1");
    QX_free(rhs);
    EXPECT_EQ(CONTEXT_ask_work_part(), top);
    EXPECT_EQ(kq_supp_pocket(nullptr, 1), 0); // the work part has none
    // The inch part is given 0, and the work and displayed part stay top.
    EXPECT_EQ(kq_supp_pocket(spec("pin_in.prt").c_str(), 0), 0);
    EXPECT_EQ(CONTEXT_ask_work_part(), top);
    EXPECT_EQ(QX_PART_ask_display_part(), top);
    // An update that fails tells the part by its name, not by its file's path: a block whose
    // length the switch makes 0.
    ASSERT_EQ(ASSY_set_work_part(mm_part), 0);
    const double corner[3] = {0, 0, 0};
    // The block's first size is supp_pock*10, so switching it to 0 makes the length 0 and the
    // part's update fail.
    const char* sizes[3] = {"supp_pock*10", "10", "10"};
    tag_t block = NULL_TAG;
    ASSERT_EQ(QX_MODL_create_block(corner, nullptr, sizes, &block), 0);
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    qx::clear_transcript();
    // The failure returns non-zero and is written to the transcript with the part's name.
    EXPECT_NE(kq_supp_pocket(spec("pin_mm.prt").c_str(), 0), 0);
    bool told = false;
    for (const qx::TranscriptEntry& t : qx::transcript())
        told = told || t.text.find("Failed to update <supp_pock=0> in <pin_mm>") != std::string::npos;
    EXPECT_TRUE(told);
}

} // namespace

namespace {

TEST_F(Tokens, ManagedModeNames) {
    // 133-character buffers for the number and the revision.
    char number[133], revision[133];
    // Before the PDM folder is set and active, a managed name is not decoded.
    EXPECT_FALSE(zb_ask_tqmgr_decode_name1("@DB/1234/A", number, revision)); // not managed
    ASSERT_EQ(QX_PDM_set_folder(spec("pdm").c_str()), 0);
    ASSERT_EQ(QX_PDM_set_active(1), 0);
    // Once active, "@DB/1234/A" splits into number 1234 and revision A; a plain file name and null
    // give false.
    EXPECT_TRUE(zb_ask_tqmgr_decode_name1("@DB/1234/A", number, revision));
    EXPECT_STREQ(number, "1234");
    EXPECT_STREQ(revision, "A");
    EXPECT_FALSE(zb_ask_tqmgr_decode_name1("plain.prt", number, revision));
    EXPECT_FALSE(zb_ask_tqmgr_decode_name1(nullptr, number, revision));
}

} // namespace
