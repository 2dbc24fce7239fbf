// Expressions through the C calls: find, definition and dissection, create and its refusals,
// trial expressions, edits, renames that rewrite references, deletes refused while in use,
// feature expressions, and undo of all of it.
#include "expr/store.h"
#include "expr_fixture.h"
#include "model/state.h"

#include <vector>

using expr_test::definition;
using expr_test::ExprTest;
using expr_test::make;
using expr_test::make_part;
using expr_test::take;
using expr_test::value;

namespace {

std::vector<tag_t> part_expressions(qx::Tag part) {
    int n = -1;
    tag_t* tags = nullptr;
    EXPECT_EQ(QX_EXP_ask_part_expressions(part, &n, &tags), 0);
    std::vector<tag_t> out(tags, tags + n);
    QX_free(tags);
    return out;
}

std::string rhs_of(tag_t exp) {
    char* rhs = nullptr;
    EXPECT_EQ(QX_EXP_ask_right_side(exp, &rhs), 0);
    return take(rhs);
}

using ExprStore = ExprTest;

TEST_F(ExprStore, CreateFindDefinitionAndDissect) {
    tag_t l = 0;
    ASSERT_EQ(QX_EXP_create(" L = 10 // length", &l), 0); // in the work part
    tag_t found = 0;
    EXPECT_EQ(QX_EXP_ask_tag_of_name(part, "L", &found), 0);
    EXPECT_EQ(found, l);
    EXPECT_EQ(QX_EXP_ask_tag_of_name(part, "l", &found), 0); // names keep their case
    EXPECT_EQ(found, 0u);
    EXPECT_EQ(definition(l), "L=10 // length");
    EXPECT_EQ(value(l), 10);
    tag_t owner_part = 0;
    EXPECT_EQ(QX_EXP_ask_owning_part(l, &owner_part), 0);
    EXPECT_EQ(owner_part, part);
    EXPECT_TRUE(qx::find_part(part)->modified);

    struct Split {
        const char* text;
        int rc;
        const char* name;
        const char* rhs;
    } splits[] = {
        {"a=b==c", 0, "a", "b==c"},
        {"  name  =  if (x==1) (2) else (3) ", 0, "name", "if (x==1) (2) else (3)"},
        {"=5", 0, "", "5"},
        {"x=", 0, "x", ""},
        {"no assignment", QX_EXP_ERR_SYNTAX, nullptr, nullptr},
    };
    for (const Split& s : splits) {
        char* name = nullptr;
        char* rhs = nullptr;
        ASSERT_EQ(QX_EXP_dissect_string(s.text, &name, &rhs), s.rc) << s.text;
        if (s.rc != 0) continue;
        EXPECT_EQ(take(name), s.name) << s.text;
        EXPECT_EQ(take(rhs), s.rhs) << s.text;
    }
}

TEST_F(ExprStore, CreateRefusesWhatCannotStand) {
    make(part, "L=10");
    qx::Tag unloaded_ref_part = make_part("C:\\proj\\other.prt");
    make(unloaded_ref_part, "X=1");
    struct Refusal {
        const char* text;
        int code;
    } refusals[] = {
        {"L=5", QX_EXP_ERR_DUPLICATE_NAME},    {"2a=5", QX_EXP_ERR_BAD_NAME},
        {"a:b=5", QX_EXP_ERR_BAD_NAME},        {"'a=5", QX_EXP_ERR_BAD_NAME},
        {"=5", QX_EXP_ERR_BAD_NAME},           {"M=L+", QX_EXP_ERR_SYNTAX},
        {"M=Q*2", QX_EXP_ERR_UNDEFINED_NAME},  {"M=\"missing\"::X", QX_EXP_ERR_PART_NOT_LOADED},
        {"M=<ZB_VAR>::X", QX_EXP_ERR_TOKEN},   {"M=M+1", QX_EXP_ERR_UNDEFINED_NAME},
        {"no equals sign", QX_EXP_ERR_SYNTAX},
    };
    for (const Refusal& r : refusals) {
        tag_t exp = 77;
        EXPECT_EQ(QX_EXP_create(r.text, &exp), r.code) << r.text;
        EXPECT_EQ(exp, 0u) << r.text;
    }
    EXPECT_EQ(part_expressions(part).size(), 1u);
    // Math errors are no reason to refuse: the value is asked later.
    tag_t z = make(part, "Z=1/0");
    double v = 0;
    EXPECT_EQ(QX_EXP_ask_value(z, &v), QX_EXP_ERR_MATH);

    qx::part_store().work_part = 0;
    qx::part_store().display_part = 0;
    tag_t exp = 0;
    EXPECT_EQ(QX_EXP_create("N=1", &exp), QX_EXP_ERR_NO_PART);
    EXPECT_EQ(QX_EXP_create_in_part(4242, "N=1", &exp), QX_EXP_ERR_NO_PART);
}

TEST_F(ExprStore, NamelessTrialChecksReferencesAndIsDeleted) {
    qx::Tag other = make_part("C:\\proj\\guide.prt", qx::kUnitsInch);
    make(other, "D=0.5");
    tag_t trial = 0;
    ASSERT_EQ(QX_EXP_create_nameless(part, "25.4*\"guide\"::D", &trial), 0);
    EXPECT_EQ(definition(trial), "=25.4*\"guide\"::D");
    EXPECT_NEAR(value(trial), 12.7, 1e-12);
    EXPECT_EQ(QX_EXP_delete(trial), 0);
    EXPECT_TRUE(part_expressions(part).empty());
    EXPECT_EQ(QX_EXP_create_nameless(part, "\"guide\"::NOPE", &trial), QX_EXP_ERR_UNDEFINED_NAME);
    EXPECT_EQ(QX_EXP_create_nameless(part, "\"absent\"::D", &trial), QX_EXP_ERR_PART_NOT_LOADED);
    EXPECT_EQ(trial, 0u);
}

TEST_F(ExprStore, EditsAreCheckedAndRefusalsChangeNothing) {
    tag_t a = make(part, "A=1");
    tag_t b = make(part, "B=A+1");
    tag_t c = make(part, "C=B*2");
    EXPECT_EQ(value(c), 4);
    ASSERT_EQ(QX_EXP_edit_right_side(a, "10"), 0);
    EXPECT_EQ(value(c), 22); // evaluated now, no update needed

    struct Refusal {
        tag_t exp;
        const char* rhs;
        int code;
    } refusals[] = {
        {a, "C+1", QX_EXP_ERR_CIRCULAR}, // A -> C -> B -> A
        {b, "B", QX_EXP_ERR_CIRCULAR},   {a, "Q", QX_EXP_ERR_UNDEFINED_NAME},    {a, "1+", QX_EXP_ERR_SYNTAX},
        {a, "{X}", QX_EXP_ERR_TOKEN},    {9999, "1", QX_EXP_ERR_NOT_EXPRESSION},
    };
    for (const Refusal& r : refusals)
        EXPECT_EQ(QX_EXP_edit_right_side(r.exp, r.rhs), r.code) << r.rhs;
    EXPECT_EQ(rhs_of(a), "10");
    EXPECT_EQ(value(c), 22);

    // The plain edit of "name=rhs" in the work part.
    EXPECT_EQ(QX_EXP_edit_with_text("A = 3"), 0);
    EXPECT_EQ(value(c), 8);
    EXPECT_EQ(QX_EXP_edit_with_text("NOPE=3"), QX_EXP_ERR_UNDEFINED_NAME);
    EXPECT_EQ(QX_EXP_edit_with_text("A=B"), QX_EXP_ERR_CIRCULAR);

    // A cycle through another part is refused as well.
    qx::Tag other = make_part("C:\\proj\\other.prt");
    tag_t x = make(other, "X=\"base_plate\"::C");
    EXPECT_EQ(value(x), 8);
    EXPECT_EQ(QX_EXP_edit_right_side(a, "\"other\"::X"), QX_EXP_ERR_CIRCULAR);
}

TEST_F(ExprStore, RenameRewritesEveryReference) {
    tag_t l = make(part, "L=10");
    make(part, "LL=1");
    tag_t uses = make(part, "U=L+LL+L*2 // L stays in comments");
    tag_t text = make(part, "T=\"L\"");
    qx::Tag other = make_part("C:\\proj\\other.prt");
    tag_t remote = make(other, "R=25.4*\"base_plate\"::L+base_plate::L");
    tag_t own = make(other, "L=5"); // a name of its own part, not the renamed one
    tag_t own_use = make(other, "V=L");

    ASSERT_EQ(QX_EXP_rename(l, "Length"), 0);
    EXPECT_EQ(definition(l), "Length=10");
    EXPECT_EQ(definition(uses), "U=Length+LL+Length*2 // L stays in comments");
    EXPECT_EQ(definition(text), "T=\"L\"");
    EXPECT_EQ(definition(remote), "R=25.4*\"base_plate\"::Length+base_plate::Length");
    EXPECT_EQ(definition(own_use), "V=L");
    EXPECT_EQ(value(uses), 31);
    EXPECT_NEAR(value(remote), 264, 1e-9);
    tag_t found = 0;
    QX_EXP_ask_tag_of_name(part, "L", &found);
    EXPECT_EQ(found, 0u);
    QX_EXP_ask_tag_of_name(part, "Length", &found);
    EXPECT_EQ(found, l);
    EXPECT_EQ(qx::find_object(l)->name, "Length");
    (void)own;

    EXPECT_EQ(QX_EXP_rename(l, "LL"), QX_EXP_ERR_DUPLICATE_NAME);
    EXPECT_EQ(QX_EXP_rename(l, "bad name"), QX_EXP_ERR_BAD_NAME);
    EXPECT_EQ(QX_EXP_rename(l, "Length"), 0);
    EXPECT_EQ(definition(uses), "U=Length+LL+Length*2 // L stays in comments");
}

TEST_F(ExprStore, DeleteIsRefusedWhileInUse) {
    tag_t a = make(part, "A=1");
    tag_t b = make(part, "B=if (0) (A) else (2)"); // a use in a branch not taken still counts
    qx::Tag other = make_part("C:\\proj\\other.prt");
    tag_t remote = make(other, "R=\"base_plate\"::B");

    EXPECT_EQ(QX_EXP_delete(a), QX_EXP_ERR_IN_USE);
    EXPECT_EQ(QX_EXP_delete(b), QX_EXP_ERR_IN_USE);
    EXPECT_EQ(QX_EXP_delete(remote), 0);
    EXPECT_EQ(QX_EXP_delete(b), 0);
    EXPECT_EQ(QX_EXP_delete(a), 0);
    EXPECT_EQ(QX_EXP_delete(a), QX_EXP_ERR_NOT_EXPRESSION);
    EXPECT_EQ(qx::alive_object(a), nullptr);
    EXPECT_TRUE(part_expressions(part).empty());
    // The name is free again.
    tag_t again = make(part, "A=2");
    EXPECT_NE(again, a);
}

TEST_F(ExprStore, ExpressionsOfAFeature) {
    qx::Tag feature = qx::new_object(70, 0, part, "BLOCK(1)").tag;
    tag_t first = make(part, "p1=10");
    tag_t second = make(part, "p2=p1/2");
    make(part, "free=1");
    ASSERT_EQ(QX_EXP_set_owner(first, feature), 0);
    ASSERT_EQ(QX_EXP_set_owner(second, feature), 0);
    EXPECT_EQ(QX_EXP_set_owner(first, 9999), QX_EXP_ERR_BAD_ARGUMENT);

    int n = 0;
    tag_t* tags = nullptr;
    ASSERT_EQ(QX_EXP_ask_owner_expressions(feature, &n, &tags), 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(tags[0], first);
    EXPECT_EQ(tags[1], second);
    QX_free(tags);
    tag_t owner = 0;
    EXPECT_EQ(QX_EXP_ask_owner(first, &owner), 0);
    EXPECT_EQ(owner, feature);

    EXPECT_EQ(QX_EXP_delete(second), QX_EXP_ERR_IN_USE); // belongs to the feature
    qx::expr_delete_owned_by(feature);                   // the feature goes, its expressions too
    EXPECT_EQ(qx::alive_object(first), nullptr);
    EXPECT_EQ(qx::alive_object(second), nullptr);
    EXPECT_EQ(part_expressions(part).size(), 1u);
}

TEST_F(ExprStore, ReferencedPartsAreListedOnce) {
    make_part("C:\\proj\\a.prt");
    qx::Tag b = make_part("C:\\proj\\b.prt");
    make(b, "y=1");
    qx::Tag a = qx::expr_find_loaded_part("a");
    make(a, "x=1");
    tag_t e = make(part, "E=\"a\"::x+b::y+\"a\"::x");
    int n = 0;
    char** names = nullptr;
    ASSERT_EQ(QX_EXP_ask_referenced_parts(e, &n, &names), 0);
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(names[0], "a");
    EXPECT_STREQ(names[1], "b");
    QX_free_string_array(n, names);
}

TEST_F(ExprStore, UndoPutsFormulasAndValuesBack) {
    tag_t a = make(part, "A=1");
    tag_t b = make(part, "B=A*10");
    EXPECT_EQ(value(b), 10); // cached now
    qx::Snapshot mark = qx::take_snapshot();

    ASSERT_EQ(QX_EXP_edit_right_side(a, "5"), 0);
    EXPECT_EQ(value(b), 50);
    ASSERT_EQ(QX_EXP_rename(a, "AA"), 0);
    tag_t c = make(part, "C=B+1");
    EXPECT_EQ(value(c), 51);

    qx::restore_snapshot(mark);
    EXPECT_EQ(definition(a), "A=1");
    EXPECT_EQ(definition(b), "B=A*10");
    EXPECT_EQ(value(b), 10);
    EXPECT_EQ(qx::alive_object(c), nullptr);
    // A change after the undo is seen (no stale value from before it).
    ASSERT_EQ(QX_EXP_edit_right_side(a, "2"), 0);
    EXPECT_EQ(value(b), 20);
}

// Values first worked out after a mark (the evaluation's memo is no change the mark keeps) are
// right after an undo to it, and after edits on either side of it.
TEST_F(ExprStore, ValuesFirstReadAfterAMarkAreRightAfterTheUndo) {
    tag_t a = make(part, "A=1");
    tag_t b = make(part, "B=A*10");
    tag_t c = make(part, "C=B+A");
    qx::Snapshot mark = qx::take_snapshot();
    EXPECT_EQ(value(c), 11);
    ASSERT_EQ(QX_EXP_edit_right_side(a, "5"), 0);
    EXPECT_EQ(value(b), 50);
    EXPECT_EQ(value(c), 55);
    qx::restore_snapshot(mark);
    EXPECT_EQ(value(c), 11);
    EXPECT_EQ(value(b), 10);
    ASSERT_EQ(QX_EXP_edit_right_side(a, "3"), 0);
    EXPECT_EQ(value(c), 33);
}

// A value worked out after a mark and undone does not pass for the value of the same number of
// changes made after the undo.
TEST_F(ExprStore, AValueWorkedOutBeforeAnUndoIsNotTakenAfterIt) {
    tag_t a = make(part, "A=1");
    tag_t b = make(part, "B=A*10");
    qx::Snapshot mark = qx::take_snapshot();
    ASSERT_EQ(QX_EXP_edit_right_side(a, "5"), 0);
    EXPECT_EQ(value(b), 50);
    qx::restore_snapshot(mark);
    ASSERT_EQ(QX_EXP_edit_right_side(a, "7"), 0);
    EXPECT_EQ(value(b), 70);
}

// A reference to a part that is closed keeps the value it had while the part was there (as a part
// read from its file keeps the value saved with it); one that never had a value does not resolve.
TEST_F(ExprStore, ClosingAPartKeepsTheLastValuesOfReferencesToIt) {
    qx::Tag other = make_part("C:\\proj\\other.prt");
    tag_t x = make(other, "X=4");
    tag_t uses = make(part, "U=\"other\"::X*2");
    EXPECT_EQ(value(uses), 8);
    qx::expr_forget_part(other);
    qx::part_store().parts.erase(other);
    EXPECT_EQ(qx::alive_object(x), nullptr);
    double v = 0;
    EXPECT_EQ(QX_EXP_ask_value(uses, &v), 0);
    EXPECT_EQ(v, 8);
    EXPECT_EQ(QX_MODL_update(), 0);
    qx::find_expression(uses)->kept = false;
    EXPECT_EQ(QX_EXP_ask_value(uses, &v), QX_EXP_ERR_PART_NOT_LOADED);
    EXPECT_EQ(QX_MODL_update(), QX_EXP_ERR_PART_NOT_LOADED);
    // Loaded again, the reference resolves again.
    qx::Tag again = make_part("C:\\proj\\OTHER.prt");
    make(again, "X=5");
    EXPECT_EQ(value(uses), 10);
    EXPECT_EQ(QX_MODL_update(), 0);
}

TEST_F(ExprStore, NullArgumentsAreRefused) {
    tag_t a = make(part, "A=1");
    EXPECT_EQ(QX_EXP_ask_tag_of_name(part, nullptr, nullptr), QX_EXP_ERR_BAD_ARGUMENT);
    EXPECT_EQ(QX_EXP_ask_definition(a, nullptr), QX_EXP_ERR_BAD_ARGUMENT);
    EXPECT_EQ(QX_EXP_ask_value(a, nullptr), QX_EXP_ERR_BAD_ARGUMENT);
    EXPECT_EQ(QX_EXP_create(nullptr, nullptr), QX_EXP_ERR_BAD_ARGUMENT);
    EXPECT_EQ(QX_EXP_edit_right_side(a, nullptr), QX_EXP_ERR_BAD_ARGUMENT);
    EXPECT_EQ(QX_EXP_rename(a, nullptr), QX_EXP_ERR_BAD_ARGUMENT);
    EXPECT_EQ(QX_EXP_dissect_string("a=1", nullptr, nullptr), QX_EXP_ERR_BAD_ARGUMENT);
    EXPECT_EQ(QX_EXP_ask_part_expressions(part, nullptr, nullptr), QX_EXP_ERR_BAD_ARGUMENT);
}

} // namespace
