// The wizard's parameter and property pages, the expression texts they are built from, and bodies
// picked into reference sets.
#include "registration_fixture.h"

#include "ortzcomint/library_paths.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/refsets.h"

#include <cstring>

namespace {

using qx::DialogView;
using Entries = std::vector<std::string>;

// Each test drives the dialog through qx::scripted_user(), whose queued actions and checks are
// consumed while run() is executing.
class RegistrationPages : public RegistrationFixture {
protected:
    // A test fails if any scripted action was never consumed or any fault was recorded; the report
    // is printed with the failure before the fixture's own teardown runs.
    void TearDown() override {
        EXPECT_TRUE(qx::scripted_user().unconsumed().empty()) << qx::scripted_user().report();
        EXPECT_TRUE(qx::scripted_user().faults().empty()) << qx::scripted_user().report();
        RegistrationFixture::TearDown();
    }
    // Page 2 of a new entry.
    static void to_parameters() {
        type_names("NEWCAT", "C", "P");
        next();
    }
    // The expected lists are captured by copy, so they are still valid if the queued check runs
    // after this function has returned.
    static void expect_lists(Entries exp, Entries sele) {
        qx::scripted_user().check([exp, sele](const DialogView& d) {
            EXPECT_EQ(d.entries("EXP_LIST"), exp);
            EXPECT_EQ(d.entries("SELE_LIST"), sele);
        });
    }
    // Looks up the expression by name in the model and returns its right side as text, or an empty
    // string when no right side comes back; the returned buffer is released with QX_free.
    std::string formula(const char* name) {
        tag_t exp = 0;
        QX_EXP_ask_tag_of_name(model, name, &exp);
        char* rhs = nullptr;
        QX_EXP_ask_right_side(exp, &rhs);
        std::string text = rhs != nullptr ? rhs : "";
        QX_free(rhs);
        return text;
    }
};

// The entry is split only at its first '=', so "a=b==c" gives name "a" and value "b==c". An entry
// with no '=' returns -1 and writes neither output.
TEST(RegistrationTexts, ExpressionEntriesSplitAtTheirFirstEquals) {
    struct Case {
        const char* entry;
        int rc;
        const char* name;
        const char* value;
    } cases[] = {
        {"a=1", 0, "a", "1"},
        {"a=", 0, "a", "(kept)"},
        {"a", -1, "(kept)", "(kept)"},
        {"a=b==c", 0, "a", "b==c"},
        {"K=if (D==5) (1) else (2)", 0, "K", "if (D==5) (1) else (2)"},
    };
    for (const Case& c : cases) {
        // Both outputs start as "(kept)", so each case can tell which buffer the call left
        // unwritten: for "a=" only the name is written. The entry is copied into a writable array
        // before the call.
        char entry[64], name[LIBRARY_PATH_BUFSIZE] = "(kept)", value[1025] = "(kept)";
        std::strcpy(entry, c.entry);
        EXPECT_EQ(zb_ask_parts_of_exp(entry, name, value), c.rc) << c.entry;
        EXPECT_STREQ(name, c.name) << c.entry;
        EXPECT_STREQ(value, c.value) << c.entry;
    }
}

TEST_F(RegistrationPages, ExpressionsAreSortedByNameInByteOrder) {
    // "junk" has no '=' and is dropped, and "a=6" repeats the name "a" after "a=1" and is dropped
    // too, so 5 of the 7 texts remain. Byte order puts "B" (0x42) before every lowercase name, and
    // "ab" before "abc" because it is a prefix.
    const char* texts[] = {"b=2", "a=1", "B=3", "abc=4", "ab=5", "junk", "a=6"};
    char** sorted = nullptr;
    ASSERT_EQ(zb_sort_expressions(7, const_cast<char**>(texts), &sorted), 0);
    ASSERT_EQ(zb_str_list_count(sorted), 5);
    const char* wanted[] = {"B=3", "a=1", "ab=5", "abc=4", "b=2"};
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(sorted[i], wanted[i]);
    zb_free_str_list(&sorted);

    int count = 0;
    char** list = nullptr;
    // The fixture's model holds four expressions, while a part with none makes the call return -1.
    ASSERT_EQ(zb_ask_expressions_of_part(model, &count, &list), 0);
    EXPECT_EQ(count, 4);
    zb_free_str_list(&list);
    tag_t empty = make("project/empty.prt");
    EXPECT_EQ(zb_ask_expressions_of_part(empty, &count, &list), -1);
}

TEST_F(RegistrationPages, ParameterListsMoveCreateEditRenameAndDelete) {
    to_parameters();
    // The comment of C is cut off; the list is sorted.
    expect_lists({"C=D*2", "D=5", "K=if (D==5) (1) else (2)", "L=20"}, {});
    // Indices 1 and 3 pick "D=5" and "L=20"; tool 0 moves them to SELE_LIST in their list order.
    qx::scripted_user().select_entries("EXP_LIST", {1, 3}).activate("TOOL_EXP", 0);
    expect_lists({"C=D*2", "K=if (D==5) (1) else (2)"}, {"D=5", "L=20"});
    // Up at the top changes nothing; two chosen entries cannot move.
    qx::scripted_user().select_entries("SELE_LIST", {0}).activate("TOOL_EXP", 2);
    expect_lists({"C=D*2", "K=if (D==5) (1) else (2)"}, {"D=5", "L=20"});
    // Tool 3 moves the single chosen entry down one place, so D ends up after L.
    qx::scripted_user().select_entries("SELE_LIST", {0}).activate("TOOL_EXP", 3);
    expect_lists({"C=D*2", "K=if (D==5) (1) else (2)"}, {"L=20", "D=5"});
    // Tool 2 with two chosen entries is refused, and the dialog shows the message that is checked
    // after run().
    qx::scripted_user().select_entries("SELE_LIST", {0, 1}).activate("TOOL_EXP", 2);
    // A new formula for D, which stands in SELE_LIST: the part's expression follows.
    qx::scripted_user().set_text("EXP_NAME", "D", QX_STYLER_VALUE_CHANGED_REASON).set_text("EXP_VALUE", "8");
    expect_lists({"C=D*2", "K=if (D==5) (1) else (2)"}, {"L=20", "D=8"});
    // A new expression goes into EXP_LIST and the part.
    qx::scripted_user().set_text("EXP_NAME", "H", QX_STYLER_VALUE_CHANGED_REASON).set_text("EXP_VALUE", "3");
    // D is used by C and K: it stays.
    qx::scripted_user().select_entries("SELE_LIST", {1}).activate("EXP_DEL");
    // Renaming to a name of either list is refused; a free name renames the part's expression.
    qx::scripted_user().select_entries("EXP_LIST", {0}).set_value("TOG_REN", 1);
    qx::scripted_user().set_text("EXP_NAME", "L", QX_STYLER_VALUE_CHANGED_REASON).activate("EXP_OK");
    qx::scripted_user().set_text("EXP_NAME", "CC", QX_STYLER_VALUE_CHANGED_REASON).activate("EXP_OK");
    // "H=3" was appended at the end of EXP_LIST rather than sorted into place.
    expect_lists({"CC=D*2", "K=if (D==5) (1) else (2)", "H=3"}, {"L=20", "D=8"});
    qx::scripted_user().press_back();
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(formula("D"), "8");
    EXPECT_EQ(formula("H"), "3");
    // The list shows C without its comment, but the part's expression still carries "// twice"
    // after the rename.
    EXPECT_EQ(formula("CC"), "D*2 // twice");
    EXPECT_TRUE(shown("Select one item to move."));
    EXPECT_TRUE(shown("Expression cannot be deleted.\nIt is still in use.\nD"));
    EXPECT_TRUE(shown("The expression exists, choose another name."));
}

TEST_F(RegistrationPages, PropertyPageParentsAttributesAndInterPartEntries) {
    // The customer default is split at commas with the spaces trimmed, and its names follow the
    // four built-in parents; the first built-in parent is preselected.
    qx::set_customer_default("KQ_StandardParent", " MY_PARENT , OTHER_PARENT");
    to_parameters();
    next();
    qx::scripted_user().check([](const DialogView& d) {
        EXPECT_EQ(d.entries("OPT_PAR"),
                  (Entries{"ZB_OTHER", "ZB_SCREW", "ZB_EJECTOR", "ZB_COOLING", "MY_PARENT", "OTHER_PARENT"}));
        EXPECT_EQ(d.text("OPT_PAR"), "ZB_OTHER");
        EXPECT_EQ(d.entries("OPT_POS").size(), 8u);
        EXPECT_EQ(d.entries("OPT_ATT_VAL"), (Entries{"P20", "NAK80", "S50C"}));
        EXPECT_EQ(d.text("WIDE_NAME"), "MATERIAL");
    });
    // Attributes: a second entry of the same title replaces the first; renaming moves it last.
    qx::scripted_user().activate("CHK_PROP");
    // A second attribute is added from the name option at index 1.
    qx::scripted_user().choose("OPT_ATT_NAME", 1).activate("CHK_PROP");
    qx::scripted_user().set_text("WIDE_NAME", "MATERIAL", QX_STYLER_VALUE_CHANGED_REASON);
    // Adding MATERIAL again with S50C replaces the first MATERIAL entry in its place instead of
    // adding a row.
    qx::scripted_user().set_text("WIDE_VALUE", "S50C", QX_STYLER_VALUE_CHANGED_REASON).activate("CHK_PROP");
    qx::scripted_user().check([](const DialogView& d) {
        EXPECT_EQ(d.entries("LIST"), (Entries{"MATERIAL=S50C", "SUPPLIER=ORTZ"}));
    });
    qx::scripted_user().choose("LIST", 0).set_value("PROP_REN", 1);
    // Renaming keeps the value S50C, but the entry moves from first to last.
    qx::scripted_user().set_text("WIDE_NAME", "GRADE", QX_STYLER_VALUE_CHANGED_REASON).activate("CHK_PROP");
    qx::scripted_user().check([](const DialogView& d) {
        EXPECT_EQ(d.entries("LIST"), (Entries{"SUPPLIER=ORTZ", "GRADE=S50C"}));
    });
    // Rename is switched off so that the entry added next is a new one.
    qx::scripted_user().set_value("PROP_REN", 0);
    // Inter-part rows: title, sheet and conditions.
    qx::scripted_user().choose("RAD_SECT", 2);
    qx::scripted_user().check([](const DialogView& d) {
        EXPECT_TRUE(d.entries("LIST").empty());
        EXPECT_FALSE(d.sensitive("DEL_PROP"));
        EXPECT_EQ(d.label("WIDE_VALUE"), "Sheet Name; Condition1, Condition2...");
    });
    qx::scripted_user().set_text("WIDE_NAME", "T", QX_STYLER_VALUE_CHANGED_REASON);
    // The text before ';' is the sheet and the conditions are split at commas with their spaces
    // trimmed. The list row joins title, sheet and conditions with spaces, and choosing that row
    // refills the value without spaces after the commas.
    qx::scripted_user()
        .set_text("WIDE_VALUE", "S;A==1, B==2", QX_STYLER_VALUE_CHANGED_REASON)
        .activate("CHK_PROP");
    qx::scripted_user().check(
        [](const DialogView& d) { EXPECT_EQ(d.entries("LIST"), Entries{"T S A==1 B==2"}); });
    qx::scripted_user().choose("LIST", 0);
    qx::scripted_user().check([](const DialogView& d) { EXPECT_EQ(d.text("WIDE_VALUE"), "S;A==1,B==2"); });
    qx::scripted_user().press_back();
    ASSERT_EQ(run(), 0);
}

TEST_F(RegistrationPages, DataSheetRowsFollowThePages) {
    // Seven parameters make every row seven cells wide; an inter-part entry longer than the row
    // loses its last tokens in the sheet and keeps them in the list.
    tag_t exp = 0;
    // E, F and G bring the part to seven expressions, and the part is saved so the wizard sees
    // them.
    for (const char* text : {"E=1", "F=2", "G=3"})
        QX_EXP_create_in_part(model, text, &exp);
    QX_PART_save(model);
    qx::scripted_user().choose("OPT_CAT", 1).choose("OPT_CLS", 1);
    qx::scripted_user().set_text("STR_PRT", "PIN_E", QX_STYLER_ACTIVATE_REASON);
    next();
    // All seven indices are moved at once, so every parameter goes to the sheet.
    qx::scripted_user().select_entries("EXP_LIST", {0, 1, 2, 3, 4, 5, 6}).activate("TOOL_EXP", 0);
    next();
    qx::scripted_user().choose("RAD_SECT", 2);
    qx::scripted_user().set_text("WIDE_NAME", "T", QX_STYLER_VALUE_CHANGED_REASON);
    // The title, sheet and eight conditions make ten tokens, three more than a seven-cell row
    // holds.
    qx::scripted_user()
        .set_text("WIDE_VALUE", "S;a,b,c,d,e,f,g,h", QX_STYLER_VALUE_CHANGED_REASON)
        .activate("CHK_PROP");
    finish();
    // The answer to the question that follows finish() is scripted before the list check, which
    // shows that the list still holds all ten tokens.
    qx::scripted_user().answer_question(1);
    qx::scripted_user().check(
        [](const DialogView& d) { EXPECT_EQ(d.entries("LIST"), Entries{"T S a b c d e f g h"}); });
    qx::scripted_user().press_back();
    ASSERT_EQ(run(), 0);
    auto rows = read_sheet(library("metric/demo/data/pin_e.xls").string() + "::Main_Sheet");
    std::vector<std::string> names, interpart;
    // Each labelled row is followed by its data row; stopping one short of the end keeps r + 1 in
    // range, and empty rows are skipped.
    for (size_t r = 0; r + 1 < rows.size(); ++r) {
        if (!rows[r].empty() && rows[r][0] == "PARAMETERS") names = rows[r + 1];
        if (!rows[r].empty() && rows[r][0] == "INTER_PART") interpart = rows[r + 1];
    }
    EXPECT_EQ(names, (Entries{"C", "D", "E", "F", "G", "K", "L"}));
    // The inter-part row keeps only its first seven tokens, so "f", "g" and "h" are cut off.
    EXPECT_EQ(interpart, (Entries{"T", "S", "a", "b", "c", "d", "e"}));
    for (const auto& row : rows) {
        EXPECT_LE(row.size(), 7u);
    }
}

TEST_F(RegistrationPages, PickedBodiesJoinTheReferenceSetOfTheirPart) {
    const char* lengths[3] = {"10", "10", "10"};
    const double origin[3] = {0, 0, 0};
    tag_t first = 0, second = 0;
    // Two identical blocks are created at the same origin, and each body is added to "TRUE" in a
    // separate call.
    QX_MODL_create_block(origin, nullptr, lengths, &first);
    QX_MODL_create_block(origin, nullptr, lengths, &second);
    tag_t bodies[2] = {0, 0};
    QX_MODL_ask_feat_body(first, &bodies[0]);
    QX_MODL_ask_feat_body(second, &bodies[1]);
    ASSERT_EQ(zb_set_reference_set(&bodies[0], 1, "TRUE"), 0);
    ASSERT_EQ(zb_set_reference_set(&bodies[1], 1, "TRUE"), 0);
    tag_t refset = 0;
    QX_OBJ_cycle_by_name_and_type(model, "TRUE", 64, &refset);
    int n = 0;
    tag_t* members = nullptr;
    // Two members show that the second call added to the existing set instead of replacing its
    // contents.
    QX_ASSEM_ask_ref_set_members(refset, &n, &members);
    EXPECT_EQ(n, 2);
    QX_free(members);
    // A cancelled selection leaves the set alone.
    EXPECT_EQ(zb_extract_bodies("TRUE"), -1);
}

} // namespace
