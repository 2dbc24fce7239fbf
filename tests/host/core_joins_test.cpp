// Where the core model meets the other areas: suppression expressions through the evaluator, node
// tokens of expression texts, part-modification messages, and the session state an undo keeps.
#include "core_fixture.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/environment.h"
#include "qx/expressions.h"
#include "qx/memory.h"
#include "qx/parts.h"
#include "qx/scripted_user.h"
#include "qx/session.h"
#include "qx/tooling.h"
#include "qx/transcript.h"
#include "qx/undo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Adds a three-part tree built on demand: tests that need the assembly call make_tree first, while
// the others use the fixture's make directly.
class CoreJoins : public CoreFixture {
protected:
    // top (mm, SVX_PROJECT) > db (inch, SVX_DB) > insert (mm)
    void make_tree() {
        // insert and db are each saved before a parent adds them by file path, so each component
        // file exists on disk when its add runs.
        insert = make("insert.prt");
        ASSERT_EQ(QX_PART_save(insert), 0);
        // db alone is in inches, so expressions that reach it from a millimetre part get a factor
        // of 25.4, as the node-token test shows.
        db = make("db.prt", QX_PART_UNITS_INCH);
        ASSERT_EQ(QX_ATTR_assign_string(db, "SVX_DB", "1"), 0);
        ASSERT_EQ(QX_ASSEM_add_part_to_assembly(db, spec("insert.prt").c_str(), "", "INS", nullptr, nullptr,
                                                -1, &db_insert, nullptr),
                  0);
        ASSERT_EQ(QX_PART_save(db), 0);
        top = make("top.prt");
        ASSERT_EQ(QX_ATTR_assign_string(top, "SVX_PROJECT", "1"), 0);
        tag_t inst = NULL_TAG;
        ASSERT_EQ(QX_ASSEM_add_part_to_assembly(top, spec("db.prt").c_str(), "", "DB", nullptr, nullptr, -1,
                                                &inst, nullptr),
                  0);
        // Occurrences are found under the displayed part, so top must be displayed before insert's
        // occurrence through top > db > insert can be asked for.
        ASSERT_EQ(PART_set_displayed_part(top), 0);
        insert_occ = QX_ASSEM_ask_first_occ_of_part(top, insert);
        ASSERT_NE(insert_occ, NULL_TAG);
    }
    // Every tag stays NULL_TAG until make_tree fills it in.
    tag_t top = NULL_TAG, db = NULL_TAG, insert = NULL_TAG, db_insert = NULL_TAG, insert_occ = NULL_TAG;
};

// The expression's value works as on or off. With flag=0 it gives 0 and the instance is suppressed
// (state 1). With flag=2 it gives 1 and the instance is kept (state 0).
TEST_F(CoreJoins, SuppressionExpressionsAreEvaluatedFormulas) {
    make_tree();
    tag_t flag = NULL_TAG;
    ASSERT_EQ(QX_EXP_create_in_part(db, "flag=0", &flag), 0);
    ASSERT_EQ(QX_ASSEM_set_suppress_exp(db_insert, "if (flag>0) (1) else (0)"), 0);
    int suppressed = -1;
    // The suppress state follows the expression only after db is updated.
    ASSERT_EQ(QX_MODL_update_part(db), 0);
    ASSERT_EQ(QX_ASSEM_ask_suppress_state(db_insert, &suppressed), 0);
    EXPECT_EQ(suppressed, 1);
    ASSERT_EQ(QX_EXP_edit_right_side(flag, "2"), 0);
    ASSERT_EQ(QX_MODL_update_part(db), 0);
    ASSERT_EQ(QX_ASSEM_ask_suppress_state(db_insert, &suppressed), 0);
    EXPECT_EQ(suppressed, 0);
    // An expression that cannot be evaluated fails the update with the evaluator's code.
    ASSERT_EQ(QX_ASSEM_set_suppress_exp(db_insert, "no_such_name"), 0);
    // Setting an unknown name is accepted; the failure shows up only when the update evaluates it.
    EXPECT_NE(QX_MODL_update_part(db), 0);
}

// Node tokens in <...> or {...} name parts by attribute or as parent. Each token is replaced with
// the quoted part name, multiplied by a unit factor when that part's units differ from the
// context's.
TEST_F(CoreJoins, NodeTokensBecomeQuotedPartNamesWithUnitFactors) {
    make_tree();
    struct Case {
        const char* text;
        int code;
        const char* want;
    } cases[] = {
        {"<SVX_DB>::H", 0, "25.4*\"db\"::H"},      // inch part seen from a mm part
        {"<parent>::H+1", 0, "25.4*\"db\"::H+1"},  // the parent of the occurrence
        {"{SVX_PROJECT}::W*2", 0, "\"top\"::W*2"}, // same units: no factor
        {"if (a<b) (1) else (2)", 0, "if (a<b) (1) else (2)"},
        {"if (<SVX_DB>::A>5) (1) else (0)", 0, "if (25.4*\"db\"::A>5) (1) else (0)"},
        {"<SVX_DB", 0, "<SVX_DB"}, // unclosed: plain text
        {"10", 0, "10"},
        {"<NO_NODE>::X", QX_ERR_not_found, nullptr},
    };
    for (const Case& c : cases) {
        char* out = nullptr;
        // insert_occ is the context. Seen from insert (mm), db (inch) needs 25.4 while top (mm)
        // needs no factor.
        EXPECT_EQ(TOOLING_EXP_replace_expression_name(insert_occ, c.text, &out), c.code) << c.text;
        if (c.want == nullptr) {
            EXPECT_EQ(out, nullptr);
            continue;
        }
        // Each successful call hands back a text that the caller releases with QX_free.
        ASSERT_NE(out, nullptr) << c.text;
        EXPECT_STREQ(out, c.want) << c.text;
        QX_free(out);
    }
    // Without an occurrence the work part is the context; PARENT then names nothing.
    ASSERT_EQ(ASSY_set_work_part(db), 0);
    char* out = nullptr;
    // db (inch) is now the context and top is in mm, so the factor inverts to 1/25.4.
    ASSERT_EQ(TOOLING_EXP_replace_expression_name(NULL_TAG, "<SVX_PROJECT>::W", &out), 0);
    EXPECT_STREQ(out, "(1/25.4)*\"top\"::W");
    QX_free(out);
    EXPECT_EQ(TOOLING_EXP_replace_expression_name(NULL_TAG, "<PARENT>::W", &out), QX_ERR_not_found);
    // A part tag in place of an occurrence is refused, not read as the work part.
    EXPECT_EQ(TOOLING_EXP_replace_expression_name(insert, "x", &out), QX_ERR_not_occurrence);
}

// Holds each part that listen is told about, in the order of the messages.
struct Heard {
    std::vector<tag_t> parts;
};
// Matches the listener callback; data is the Heard pointer given when the listener was added.
void listen(tag_t part, void* data) {
    static_cast<Heard*>(data)->parts.push_back(part);
}

// A message comes only when a part turns modified. Switching messages off stops the messages but
// not the modified state.
TEST_F(CoreJoins, PartModificationMessagesWhileOn) {
    tag_t part = make("plate.prt");
    ASSERT_EQ(QX_PART_save(part), 0);
    Heard heard;
    int id = 0;
    ASSERT_EQ(QX_PART_add_modified_listener(&listen, &heard, &id), 0);
    ASSERT_EQ(QX_ATTR_assign_string(part, "A", "1"), 0);
    ASSERT_EQ(QX_ATTR_assign_string(part, "B", "2"), 0); // already modified: no second message
    EXPECT_EQ(heard.parts, std::vector<tag_t>{part});
    // Saving clears the modified state, so C would send a fresh message if messages were still on.
    ASSERT_EQ(QX_PART_save(part), 0);
    ASSERT_EQ(QX_SESSION_set_part_messages(0), 0);
    ASSERT_EQ(QX_ATTR_assign_string(part, "C", "3"), 0);
    EXPECT_EQ(heard.parts.size(), 1u);
    int modified = 0;
    ASSERT_EQ(QX_PART_is_modified(part, &modified), 0);
    EXPECT_EQ(modified, 1); // the part is modified all the same
    ASSERT_EQ(QX_SESSION_set_part_messages(1), 0);
    // Save again, so D below would message the listener if it were still registered.
    ASSERT_EQ(QX_PART_save(part), 0);
    ASSERT_EQ(QX_PART_remove_modified_listener(id), 0);
    ASSERT_EQ(QX_ATTR_assign_string(part, "D", "4"), 0);
    EXPECT_EQ(heard.parts.size(), 1u);
    // An id can be removed only once.
    EXPECT_EQ(QX_PART_remove_modified_listener(id), QX_ERR_not_found);
}

// Undoing to a mark puts back only the model. Environment variables, defaults, the transcript, the
// scripted user's queue and the part-message switch all keep what they were given after the mark.
TEST_F(CoreJoins, UndoKeepsTheSessionStateOfEnvironmentAndUser) {
    tag_t part = make("plate.prt");
    Heard heard;
    int listener = 0;
    ASSERT_EQ(QX_PART_add_modified_listener(&listen, &heard, &listener), 0);
    int mark = 0;
    ASSERT_EQ(UNDO_TQ_set_mark(1, "Before", &mark), 0);
    ASSERT_EQ(QX_ATTR_assign_string(part, "MODEL", "x"), 0);
    ASSERT_EQ(QX_ENV_set_variable("QX_UNDO_PROBE", "after"), 0);
    ASSERT_EQ(QX_DEFAULTS_set_value("KQ_UndoProbe", "7"), 0);
    qx::transcript_add(qx::TranscriptKind::StatusLine, "", "shown after the mark");
    qx::scripted_user().answer_response(2);
    ASSERT_EQ(QX_SESSION_set_part_messages(0), 0);

    ASSERT_EQ(UNDO_TQ_undo_to_mark(mark, "Before"), 0);
    int found = 1;
    char value[QX_NAME_BUFSIZE];
    ASSERT_EQ(QX_ATTR_ask_string(part, "MODEL", value, &found), 0);
    EXPECT_EQ(found, 0); // the model went back
    char* env = nullptr;
    ASSERT_EQ(QX_ENV_translate_variable("QX_UNDO_PROBE", &env), 0);
    ASSERT_NE(env, nullptr);
    EXPECT_STREQ(env, "after");
    int probe = 0;
    ASSERT_EQ(QX_DEFAULTS_ask_integer("KQ_UndoProbe", &probe), 0);
    EXPECT_EQ(probe, 7);
    EXPECT_TRUE(qx::transcript_has_text("shown after the mark"));
    EXPECT_EQ(qx::scripted_user().pending(), 1u);
    int on = 1;
    ASSERT_EQ(QX_SESSION_ask_part_messages(&on), 0);
    EXPECT_EQ(on, 0);
    // The listener survives the undo, so removing it still succeeds.
    EXPECT_EQ(QX_PART_remove_modified_listener(listener), 0);
    // The queued answer is never consumed here, and clear drops it.
    qx::scripted_user().clear();
}

} // namespace
