// The session script language of ortzhost: a run that drives a dialog, a question and a command
// class; syntax errors that name their line; checks that fail the script.
#include "options.h"
#include "session.h"

#include "qx/assemblies.h"
#include "qx/command_class.h"
#include "qx/environment.h"
#include "qx/expressions.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/parts.h"
#include "qx/styler.h"
#include "qx/testing.h"
#include "qx/transcript.h"
#include "qx/ui.h"

#include "model/objects.h"
#include "support/temp_dir.h"
#include "ui/standins.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>

using namespace ortzhost;

namespace {

std::vector<int> steps_run;

// Activation callback for ACT_ASK. It shows a question with one line and two buttons, then writes
// "pressed N" into the RESULT label, where N is the button the question returned. In the dialog
// script, "answer question 2" makes N 2, so "dialog check RESULT "pressed 2"" passes and the
// transcript records the second button's text as the answer.
int ask_cb(int dialog_id, void*, QX_STYLER_item_value_type_p_t) {
    const char* buttons[] = {"Yes ", "##89No"};
    const char* lines[] = {"Replace the part?"};
    int pressed = 0;
    // The counts 1 and 2 match the sizes of lines and buttons; pressed starts at 0 and keeps that
    // value if the call never sets it.
    QX_UI_question_dialog("Confirm", 3, 1, lines, 2, buttons, &pressed);
    QX_STYLER_item_value_type_t v{};
    v.item_id = "RESULT";
    v.item_attr = QX_STYLER_LABEL;
    std::string text = "pressed " + std::to_string(pressed);
    // v.value.string points into text, a local that lives until the return, so the pointer stays
    // valid for the whole QX_STYLER_set_value call below.
    v.value.string = text.data();
    QX_STYLER_set_value(dialog_id, &v);
    return 0;
}

int ok_cb(int, void*, QX_STYLER_item_value_type_p_t) {
    return 1;
}

// Callback table for test_ui.dlg. Its last row is the null-object sentinel with reason -1 and no
// callback; the count 3 passed to QX_STYLER_create_dialog equals the number of rows, sentinel
// included.
QX_STYLER_callback_info_t kTable[] = {
    {"ACT_ASK", QX_STYLER_ACTIVATE_REASON, 0, ask_cb},
    {QX_STYLER_DIALOG_INDEX, QX_STYLER_OK_REASON, 0, ok_cb},
    {QX_STYLER_NULL_OBJECT, -1, 0, nullptr},
};

// Pushes the help context before the dialog and pops it after, which is the order the transcript
// shows: "[help pushed]" before "[dialog shown]", and "[help popped]" after "[dialog closed]". A
// failed create gives -1; otherwise the dialog's response comes back, 2 after "dialog ok" in the
// script test.
extern "C" int TEST_dialog_entry(void) {
    HELP_push_context("MOLD_test");
    int response = 0;
    int rc = QX_STYLER_create_dialog("test_ui.dlg", kTable, 3, nullptr, &response);
    HELP_pop_context();
    return rc != 0 ? -1 : response;
}

// Result is n plus the length of s, or n - 100 when s is null. So 40 "ab" gives 42, 40 12 also
// gives 42 because the word 12 arrives as the text "12", 40 alone gives -60, and no words give
// -100 (n 0, s null).
extern "C" int TEST_args_entry(int n, const char* s) {
    return n + (s != nullptr ? int(std::strlen(s)) : -100);
}

// Records each call's argument in steps_run, so a test can check which steps ran and in what
// order, and also returns the argument as the call's result.
extern "C" int TEST_step(int n) {
    steps_run.push_back(n);
    return n;
}

// Set by TEST_void_entry, which the library knows as KQ_DRAFT_entry. It shows that an entry
// returning nothing still runs, even though "check result" refuses it.
bool draft_entry_ran = false;
extern "C" void TEST_void_entry(void) {
    draft_entry_ran = true;
}

// Adds "value: N" to the transcript as a listing, which is the text that check transcript,
// remember, check same and check changed look for. The return value is always 0, so a later "check
// result 0" passes.
extern "C" int TEST_value(int n) {
    qx::transcript_add(qx::TranscriptKind::Listing, "Test", "value: " + std::to_string(n));
    return 0;
}

// Switches the environment to 5 and sets the command class before entering the event loop, then
// switches back to 0 afterwards. The loop's result rc is returned unchanged. Calls queued with
// "class OKV::ToolingUI::UICompTest call ..." appear in the transcript only after "[command] ...:
// started".
extern "C" int TEST_class_entry(void) {
    RTENV_set_env(5);
    UIFW_set_command_class("OKV::ToolingUI::UICompTest");
    int rc = TQUI_enter_global_da2(
        UI_APP_event_loop, nullptr, [] { return 1; }, [] { return 1; });
    RTENV_set_env(0);
    return rc;
}

// Encodes both outputs of the selection in one result as response * 10 + count. Two bodies picked
// give 32 (response 3, count 2), and a single face or edge gives 31. The objects array is freed
// after the result is computed.
extern "C" int TEST_pick_entry(void) {
    int response = 0, count = 0;
    unsigned int* objects = nullptr;
    QX_UI_select_with_class_dialog("Select Solid Body", "Select", 3, nullptr, nullptr, &response, &count,
                                   &objects);
    int result = response * 10 + count;
    QX_free(objects);
    return result;
}

// Every test starts from a reset host with an empty steps_run, test_ui.dlg written, and the seven
// entries registered. Each call to run builds a fresh Session on the shared library and streams.
class SessionScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        QX_TEST_reset_host();
        steps_run.clear();
        // OPT's first entry, M6, is what "dialog check OPT" reads when nothing has set it. The
        // title is what "dialog check-title" compares against, and RESULT is the label that ask_cb
        // fills.
        dir.write("dlg/test_ui.dlg", R"({"title": "Test Dialog", "items": [
            {"id": "STR_NAME", "kind": "text", "value": "a"},
            {"id": "OPT", "kind": "option_menu", "entries": ["M6", "M8"]},
            {"id": "ACT_ASK", "kind": "action_button"},
            {"id": "RESULT", "kind": "label"}]})");
        library.add_entry("TEST_dialog_entry", &TEST_dialog_entry);
        library.add_entry("TEST_args_entry", &TEST_args_entry);
        library.add_entry("TEST_step", &TEST_step);
        library.add_entry("TEST_class_entry", &TEST_class_entry);
        library.add_entry("TEST_pick_entry", &TEST_pick_entry);
        // The script name KQ_DRAFT_entry maps to TEST_void_entry, an entry declared to return
        // nothing.
        library.add_entry("KQ_DRAFT_entry", &TEST_void_entry);
        library.add_entry("TEST_value", &TEST_value);
    }
    // Clears both streams first, so out and err hold only this run's text. The set_application
    // hook stores the application code in app and reports success.
    int run(const std::string& text) {
        out.str("");
        err.str("");
        Session session(options, library, out, err);
        session.hooks().set_application = [this](int code) {
            app = code;
            return 0;
        };
        // The script is always written as s.ortz, which is why error messages in these tests start
        // with "s.ortz:N:".
        return session.run_file(dir.write("s.ortz", text).string());
    }
    ortz::test::TempDir dir{"ortz_session"};
    Options options;
    Library library;
    std::ostringstream out, err;
    // The last code passed to the set_application hook; "app die" leaves it at 2.
    int app = 0;
};

// With the transcript in a file, the terminal (the story stream) gets the echo lines and the count
// of passed checks; a failed check reaches the error stream and no count is given.
TEST_F(SessionScriptTest, StoryShowsStepsAndPassedChecks) {
    // The story stream is separate from out. Once set with set_story, it gets the echo lines and
    // the closing count, while out still gets the transcript.
    std::ostringstream story;
    Session session(options, library, out, err);
    session.hooks().set_application = [](int) { return 0; };
    session.set_story(&story);
    // Both "check result 42" and "check pending 0" count toward the "2 result checks passed" line.
    const std::string text = "echo 1. First step\ncall TEST_args_entry 40 \"ab\"\ncheck result 42\n"
                             "echo 2. Second step\ncheck pending 0\n";
    EXPECT_EQ(session.run_file(dir.write("story.ortz", text).string()), kExitOk);
    EXPECT_EQ(story.str(), "1. First step\n2. Second step\n2 result checks passed\n");
    EXPECT_NE(out.str().find("TEST_args_entry returned 42"), std::string::npos); // the transcript

    // The second session's failed check stops the run before any count line, so story2 holds only
    // the echo that came before it.
    std::ostringstream story2;
    Session failing(options, library, out, err);
    failing.set_story(&story2);
    EXPECT_EQ(failing.run_file(dir.write("bad.ortz", "echo step\ncheck pending 3\n").string()),
              kExitScriptFailed);
    EXPECT_EQ(story2.str(), "step\n");
    EXPECT_NE(err.str().find("check failed: 0 answers pending, expected 3"), std::string::npos);
}

TEST_F(SessionScriptTest, ScriptDrivesDialogQuestionAndCommandClass) {
    // Dialog lines are queued before the call that shows the dialog and are played once it is
    // shown. "answer question 2" is used up by ask_cb, and "class ... call" lines are queued until
    // TEST_class_entry starts that command class.
    int rc = run(R"(# a whole session
app die
setenv TQII_TMP_DIR /tmp/ortz
default KQ_StandardAutoUndo 1
dialogs dlg
dialog set STR_NAME "new name"
dialog set OPT M8
dialog activate ACT_ASK
answer question 2
dialog check RESULT "pressed 2"
dialog check OPT M8
dialog check-title "Test Dialog"
dialog ok
call TEST_dialog_entry
check result 2
check transcript "Replace the part? [Yes |##89No] -> ##89No"
check env TQII_TMP_DIR /tmp/ortz
call TEST_args_entry 40 "ab"
check result 42
class OKV::ToolingUI::UICompTest call TEST_step 3
class OKV::ToolingUI::UICompTest call TEST_step 4
call TEST_class_entry
check result 4
check pending 0
transcript
)");
    EXPECT_EQ(rc, kExitOk) << err.str() << out.str();
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(app, 2);
    // Both queued steps ran, in script order, inside the command class started by
    // TEST_class_entry.
    EXPECT_EQ(steps_run, (std::vector<int>{3, 4}));
    int auto_undo = 0;
    // The "default" line set the logical default KQ_StandardAutoUndo to 1 for the host.
    EXPECT_EQ(QX_DEFAULTS_ask_logical("KQ_StandardAutoUndo", &auto_undo), 0);
    EXPECT_EQ(auto_undo, 1);
    const std::string o = out.str();
    EXPECT_NE(o.find("application die (2)\n"), std::string::npos);
    EXPECT_NE(
        o.find("> call TEST_dialog_entry\n[help pushed] MOLD_test\n[dialog shown] test_ui.dlg: Test Dialog\n"
               "[dialog event] test_ui.dlg: set STR_NAME = \"new name\"\n"),
        std::string::npos)
        << o;
    EXPECT_NE(o.find("[dialog closed] test_ui.dlg: response 2\n[help popped] MOLD_test\n< TEST_dialog_entry "
                     "returned 2\n"),
              std::string::npos)
        << o;
    EXPECT_NE(
        o.find("[command] OKV::ToolingUI::UICompTest: started\n> call TEST_step 3\n< TEST_step returned 3\n"),
        std::string::npos)
        << o;
    // The closing "transcript" line prints the whole transcript under a header, starting from the
    // first recorded event.
    EXPECT_NE(o.find("---- transcript ----\n[help pushed] MOLD_test\n"), std::string::npos);
}

TEST_F(SessionScriptTest, SyntaxErrorsNameTheLineAndRunNothing) {
    struct Case {
        const char* line;
        const char* message;
    };
    // Each case is one bad line paired with the message the parser must report for it.
    const Case cases[] = {
        {"app cam", "usage: app mold|die|die3|electrode"},
        {"setenv ONLY", "usage: setenv NAME VALUE"},
        {"dialog frobnicate", "unknown dialog event 'frobnicate'"},
        {"dialog set ITEM", "usage: dialog set ITEM VALUE [activate|changed|drag]"},
        {"dialog set ITEM 3 sideways", "reason must be activate, changed or drag"},
        {"dialog page two", "usage: dialog page N"},
        {"dialog ok now", "'dialog ok' takes nothing more"},
        {"answer question yes", "usage: answer question N"},
        {"answer position 1 2", "usage: answer position X Y Z ..."},
        {"answer mating -2 kept", "usage: answer mating N [flag]"},
        {"answer file a.xls response", "'response' needs an integer"},
        {"answer point 1 2 3 colour 4", "unexpected word 'colour'"},
        {"pick view 3", "usage: pick OBJECT... [view V] [at X Y Z] [deselect]"},
        {"pick 12 at 1 2", "'at' needs three numbers"},
        {"pick face plate", "usage: pick face|edge PART at X Y Z [view V] [deselect]"},
        {"pick edge plate other at 1 2 3", "usage: pick face|edge PART at X Y Z [view V] [deselect]"},
        {"check result", "usage: check result N"},
        {"check weather fine", "unknown check 'weather'"},
        {"class OKV::X run E", "usage: class NAME call ENTRY [ARG...]"},
        {"call E 1 2 3 4 5", "an entry takes at most 4 arguments"},
        // A library entry's words are checked against its declaration.
        {"call zb_ask_label_id first TYPE", "argument 1 of zb_ask_label_id is an integer, not \"first\""},
        {"class OKV::X call ZB_POCKET_set_assoc 1 2", "ZB_POCKET_set_assoc takes 1 argument, not 2"},
        {"call zb_ask_standard_cache a b c",
         "argument 3 of zb_ask_standard_cache is no text or integer: a script cannot give it"},
        {"expression plate PLATE_H", "usage: expression PART NAME VALUE"},
        {"part new a.prt cm", "units must be mm or inch"},
        {"echo \"open", "unclosed quote"},
        {"module sketching", "usage: module drafting|modeling"},
        {"project open cavora/sample_project", "usage: project copy FOLDER"},
        {"bom-dialog hide", "usage: bom-dialog [hide PART | show PART]..."},
        {"bom-dialog delete plate", "usage: bom-dialog [hide PART | show PART]..."},
    };
    for (const Case& c : cases) {
        int rc = run(std::string("echo first\n\n# a comment\n") + c.line + "\n");
        EXPECT_EQ(rc, kExitUsage) << c.line;
        EXPECT_EQ(out.str(), "") << c.line;
        EXPECT_NE(err.str().find("s.ortz:4: " + std::string(c.message) + "\n"), std::string::npos)
            << c.line << " -> " << err.str();
    }
}

// Each word goes to an entry as the kind its parameter is: a number word for a text parameter is
// that text, a parameter without a word gets 0 or a null pointer; a word the entry cannot take
// stops the script (exit 2) before the entry runs, never crashing the host.
TEST_F(SessionScriptTest, EntriesTakeWordsAsTheirParametersAre) {
    // Registered through a bare void pointer, the library has no declaration for this entry, so
    // any word given to it is a usage error.
    library.add_entry("TEST_untyped", reinterpret_cast<void*>(&TEST_step));
    struct Case {
        const char* script;
        int rc;
        const char* seen; // in the output, or in the error stream when the script fails
    };
    const Case cases[] = {
        {"call TEST_args_entry 40 12\ncheck result 42\n", kExitOk, "TEST_args_entry returned 42"},
        {"call TEST_args_entry 40\ncheck result -60\n", kExitOk, "TEST_args_entry returned -60"},
        {"call TEST_args_entry\ncheck result -100\n", kExitOk, "TEST_args_entry returned -100"},
        {"call TEST_args_entry forty ab\n", kExitUsage,
         "argument 1 of TEST_args_entry is an integer, not \"forty\""},
        {"call TEST_step 1 2\n", kExitUsage, "TEST_step takes 1 argument, not 2"},
        {"call TEST_untyped 3\n", kExitUsage,
         "TEST_untyped: ortzhost knows no declaration of this entry, so it passes it no arguments"},
        {"class OKV::ToolingUI::UICompTest call TEST_step x\ncall TEST_class_entry\n", kExitUsage,
         "argument 1 of TEST_step is an integer, not \"x\""},
    };
    for (const Case& c : cases) {
        steps_run.clear();
        EXPECT_EQ(run(c.script), c.rc) << c.script;
        // A passing case is looked for in the transcript, a failing one in the error stream.
        const std::string where = c.rc == kExitOk ? out.str() : err.str();
        EXPECT_NE(where.find(c.seen), std::string::npos) << c.script << " -> " << where;
        if (c.rc != kExitOk) {
            // For failures, an empty steps_run shows the entry never ran. This includes the queued
            // class call, which is rejected before TEST_class_entry could start it.
            EXPECT_TRUE(steps_run.empty()) << c.script;
        }
    }
}

// "expression" edits a loaded part's expression as the user does (an undo step), and the model
// follows: the part that reads it too.
TEST_F(SessionScriptTest, ExpressionIsEditedAndTheModelFollows) {
    // plate holds PLATE_H=20, and its block's third length reads PLATE_H. pin's L reads plate's
    // PLATE_H plus 5, so setting PLATE_H to 25 makes L 30, and undo brings PLATE_H back to 20.
    tag_t plate = NULL_TAG, pin = NULL_TAG, exp = NULL_TAG;
    ASSERT_EQ(QX_PART_new((dir.path() / "plate.prt").c_str(), 1, &plate), 0);
    ASSERT_EQ(QX_EXP_create_in_part(plate, "PLATE_H=20", &exp), 0);
    const double corner[3] = {0, 0, 0};
    const char* const lengths[3] = {"100", "80", "PLATE_H"};
    tag_t block = NULL_TAG;
    ASSERT_EQ(QX_MODL_create_block(corner, nullptr, lengths, &block), 0);
    ASSERT_EQ(QX_PART_new((dir.path() / "pin.prt").c_str(), 1, &pin), 0);
    ASSERT_EQ(QX_EXP_create_in_part(pin, "L=\"plate\"::PLATE_H+5", &exp), 0);
    EXPECT_EQ(
        run("expression plate PLATE_H 25\ncheck expression plate PLATE_H 25\ncheck expression pin L 30\n"
            "check transcript \"plate: PLATE_H=25\"\nundo\ncheck expression plate PLATE_H 20\n"),
        kExitOk)
        << err.str();
    EXPECT_EQ(run("expression plate PLATE_H 30\n"), kExitOk) << err.str();
    double box[6] = {};
    tag_t body = NULL_TAG;
    ASSERT_EQ(QX_MODL_ask_feat_body(block, &body), 0);
    ASSERT_EQ(QX_MODL_ask_bounding_box(body, box), 0);
    // box[5] - box[2] spans the block's third axis, the one sized by PLATE_H, which the second run
    // set to 30.
    EXPECT_NEAR(box[5] - box[2], 30, 1e-9);
    EXPECT_EQ(run("expression plate NOPE 3\n"), kExitScriptFailed);
    EXPECT_NE(err.str().find("s.ortz:1: expression: plate has no expression NOPE"), std::string::npos)
        << err.str();
    // A value that cannot be parsed fails the script. Only the message prefix is checked, because
    // the detail comes from the expression parser.
    EXPECT_EQ(run("expression plate PLATE_H \"(\"\n"), kExitScriptFailed);
    EXPECT_NE(err.str().find("s.ortz:1: expression plate PLATE_H: "), std::string::npos) << err.str();
}

TEST_F(SessionScriptTest, FailedChecksAndLeftoversFailTheScript) {
    struct Case {
        const char* script;
        const char* message;
    };
    const Case cases[] = {
        {"call TEST_args_entry 1 x\ncheck result 3\necho not reached\n",
         "s.ortz:2: check failed: the last call returned 2, expected 3"},
        {"check transcript \"never shown\"\n",
         "s.ortz:1: check failed: no transcript entry since the previous checks contains \"never shown\""},
        // A check after a change reads what came after the previous group of checks: the value 5
        // printed before the call that printed 6 no longer meets it, nor keeps "no 6" from failing.
        {"call TEST_value 5\ncheck transcript \"value: 5\"\ncall TEST_value 6\ncheck transcript \"value: "
         "6\"\n"
         "check transcript \"value: 5\"\necho not reached\n",
         "s.ortz:5: check failed: no transcript entry since the previous checks contains \"value: 5\""},
        {"call TEST_value 6\ncheck transcript \"value: 6\"\ncall TEST_value 5\ncheck no-transcript \"value: "
         "6\"\n"
         "call TEST_value 6\ncheck no-transcript \"value: 6\"\necho not reached\n",
         "s.ortz:6: check failed: a transcript entry since the previous checks contains \"value: 6\""},
        {"dialogs dlg\ndialog check OPT M6x\ndialog cancel\ncall TEST_dialog_entry\necho not reached\n",
         "s.ortz:2: check failed: OPT is \"M6\", expected \"M6x\""},
        {"answer question 1\n", "scripted answer never used: answer question 1 (line 1)"},
        {"dialogs dlg\ndialog activate NOPE\ncall TEST_dialog_entry\n",
         "scripted event not done: line 2: dialog test_ui.dlg has no item \"NOPE\""},
        {"part open no_such.prt\n", "s.ortz:1: part open no_such.prt: File not found (host code 1800003)\n"},
        {"pick name:NOBODY\n", "s.ortz:1: no object 'name:NOBODY'"},
        {"call TEST_missing\n", "s.ortz:1: no command entry 'TEST_missing' in the library"},
        // An entry that returns nothing has no result to check.
        {"call KQ_DRAFT_entry\ncheck result 0\necho not reached\n",
         "s.ortz:2: check result: KQ_DRAFT_entry returns nothing, there is no result to check"},
        // A remembered value against a newer entry only.
        {"call TEST_value 5\nremember v \"value:\"\ncheck same v \"value:\"\necho not reached\n",
         "s.ortz:3: check failed: no transcript entry after the one remembered as v contains \"value:\""},
        {"call TEST_value 5\nremember v \"value:\"\ncall TEST_value 6\ncheck same v \"value:\"\necho not "
         "reached\n",
         "s.ortz:4: check failed: v was \" 5\", now \" 6\""},
        {"call TEST_value 5\nremember v \"value:\"\ncall TEST_value 5\ncheck changed v \"value:\"\necho not "
         "reached\n",
         "s.ortz:4: check failed: v is still \" 5\""},
        {"remember v \"value:\"\n", "s.ortz:1: remember: no transcript entry contains \"value:\""},
        // A value remembered among checks leaves their group whole: the check after it still
        // reads what the call printed.
        {"call TEST_value 5\ncheck transcript \"value: 5\"\nremember v \"value:\"\ncheck transcript \"value: "
         "5\"\n"
         "check transcript \"value: 6\"\necho not reached\n",
         "s.ortz:5: check failed: no transcript entry since the previous checks contains \"value: 6\""},
        // A selection nobody answered took its default: a script that expects none fails.
        {"call TEST_pick_entry\ncheck defaults 0\necho not reached\n",
         "s.ortz:2: check failed: 1 calls took their default, expected 0"},
        // Undo with no visible step left.
        {"undo\necho not reached\n", "s.ortz:1: undo: nothing to undo"},
        // The host sessions open now, against what the script expects.
        {"check sessions 1\necho not reached\n", "s.ortz:1: check failed: 0 host sessions open, expected 1"},
    };
    for (const Case& c : cases) {
        // The host is reset for each case, so parts and transcript entries from one case cannot
        // satisfy or break the next.
        QX_TEST_reset_host();
        int rc = run(c.script);
        EXPECT_NE(rc, kExitOk) << c.script;
        EXPECT_NE(err.str().find(c.message), std::string::npos) << c.script << " -> " << err.str();
        // The "echo not reached" lines must never print: a failing line stops the script there.
        // The leftover-answer and undone-event cases fail only when the script ends.
        EXPECT_EQ(out.str().find("not reached"), std::string::npos) << c.script;
    }
}

TEST_F(SessionScriptTest, PartsAreCreatedSavedAndOpened) {
    const std::string part = (dir / "tool.prt").string();
    // The part is made in inch and saved, then the host is reset so the open reads it back from
    // disk. It reads back as units 2.
    int rc = run("part new \"" + part + "\" inch\npart save\n");
    ASSERT_EQ(rc, kExitOk) << err.str();
    EXPECT_TRUE(std::filesystem::exists(part));
    QX_TEST_reset_host();
    rc = run("part open \"" + part + "\"\n");
    EXPECT_EQ(rc, kExitOk) << err.str();
    int units = 0;
    EXPECT_EQ(QX_PART_ask_units(CONTEXT_ask_work_part(), &units), 0);
    EXPECT_EQ(units, 2);
}

TEST_F(SessionScriptTest, EntriesThatReturnNothingAndRememberedValues) {
    draft_entry_ran = false;
    // remember keeps the text after "value:" in the last matching entry, here " 5". check same
    // passes because the newer entry is " 5" again; after TEST_value 7, check changed passes.
    // check result 0 reads TEST_value's 0.
    int rc = run("call KQ_DRAFT_entry\ncall TEST_value 5\nremember v \"value:\"\ncall TEST_value 5\n"
                 "check same v \"value:\"\ncall TEST_value 7\ncheck changed v \"value:\"\ncheck result 0\n");
    EXPECT_EQ(rc, kExitOk) << err.str();
    EXPECT_TRUE(draft_entry_ran);
    EXPECT_NE(out.str().find("< KQ_DRAFT_entry returned\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("remembered v: 5\n"), std::string::npos) << out.str();
}

TEST_F(SessionScriptTest, LinesForOneBuildRunOnThatBuildOnly) {
    // With the default current build, the line under "only legacy" is skipped and noted in out,
    // "only current" and "only all" lines run, giving steps {2, 3}.
    const std::string script =
        "only legacy\ncall TEST_step 1\nonly current\ncall TEST_step 2\nonly all\ncall TEST_step 3\n";
    ASSERT_EQ(run(script), kExitOk) << err.str();
    EXPECT_EQ(steps_run, (std::vector<int>{2, 3}));
    EXPECT_NE(out.str().find("s.ortz:1: for the legacy build only: not run on the current build"),
              std::string::npos);
    steps_run.clear();
    library.set_build("legacy");
    // After set_build("legacy") the same script runs steps 1 and 3. The library keeps that build
    // for the two runs that follow.
    ASSERT_EQ(run(script), kExitOk) << err.str();
    EXPECT_EQ(steps_run, (std::vector<int>{1, 3}));
    // An unknown build name after "only" is a usage error.
    EXPECT_EQ(run("only older\n"), kExitUsage);
    EXPECT_EQ(run("call TEST_pick_entry\ncheck defaults 1\n"), kExitOk) << err.str();
    // Loaded from a file, the build is the file's: the older build's library carries "_legacy".
    for (const auto& [file, build] :
         std::vector<std::pair<std::string, std::string>>{{"/x/libortzcomint_legacy.so", "legacy"},
                                                          {"libortzcomint.so", "current"},
                                                          {"/x_legacy/libortzcomint.so", "current"},
                                                          {"", "current"}})
        EXPECT_EQ(build_of_file(file), build) << file;
}

// The first save-all writes both new parts. The second finds nothing changed and saves 0.
// close-all then leaves no parts loaded, and close-all with an extra word is a usage error.
TEST_F(SessionScriptTest, SaveAllWritesTheChangedPartsAndCloseAllClosesThem) {
    const std::string a = (dir / "a.prt").string(), b = (dir / "b.prt").string();
    int rc =
        run("part new \"" + a + "\"\npart new \"" + b + "\"\npart save-all\npart save-all\npart close-all\n");
    ASSERT_EQ(rc, kExitOk) << err.str();
    EXPECT_TRUE(std::filesystem::exists(a));
    EXPECT_TRUE(std::filesystem::exists(b));
    EXPECT_NE(
        out.str().find("saved: a\nsaved: b\npart save-all: 2 parts saved\npart save-all: 0 parts saved\n"),
        std::string::npos)
        << out.str();
    EXPECT_EQ(QX_PART_ask_num_parts(), 0);
    rc = run("part open \"" + a + "\"\npart close-all extra\n");
    EXPECT_EQ(rc, kExitUsage);
}

TEST_F(SessionScriptTest, PicksByNameAndExpectedFaults) {
    // Two objects named BODY1 and BODY2 are created, for "name:" picks to find.
    qx::new_object(70, 0, 0, "BODY1");
    qx::new_object(70, 0, 0, "BODY2");
    // The pick gives count 2 and response 3, so TEST_pick_entry returns 32. "dialog set NOPE"
    // names no item, and "check faults 1" accepts that one fault, so the script still passes.
    int rc = run(R"(pick name:BODY1 name:BODY2 view 4 at 1 2 3
call TEST_pick_entry
check result 32
dialogs dlg
dialog set NOPE 1
dialog ok
call TEST_dialog_entry
check faults 1
check pending 0
)");
    EXPECT_EQ(rc, kExitOk) << err.str() << out.str();
    EXPECT_NE(out.str().find("[selection] selected ["), std::string::npos);
}

TEST_F(SessionScriptTest, AComponentPickedByNameIsLookedUpWhenThePickIsTaken) {
    // Nothing of that name exists when the line is read: the line is accepted, and the pick finds
    // no component when it is taken.
    int rc = run(R"(pick occ:LATER
call TEST_pick_entry
check faults 1
check pending 0
)");
    EXPECT_EQ(rc, kExitOk) << err.str() << out.str();
    EXPECT_NE(out.str().find("no component occurrence named LATER"), std::string::npos);
}

// A face or an edge picked by a point on it: exactly one of the part's must pass through it.
TEST_F(SessionScriptTest, FacesAndEdgesArePickedByAPointOnThem) {
    // The part file is created through the script. The block that follows is made in the host
    // directly and measures 40 x 30 x 10 from the origin.
    std::string file = (dir.path() / "plate.prt").string();
    ASSERT_EQ(run("part new \"" + file + "\" mm\n"), kExitOk) << err.str();
    const double corner[3] = {0, 0, 0};
    const char* sizes[3] = {"40", "30", "10"};
    tag_t block = 0;
    ASSERT_EQ(QX_MODL_create_block(corner, nullptr, sizes, &block), 0);
    // (5, 5, 10) lies on the top face only, and (20, 0, 10) on one top edge only, so each pick
    // selects one object and gives 31.
    EXPECT_EQ(run("pick face plate at 5 5 10\ncall TEST_pick_entry\ncheck result 31\n"
                  "pick edge plate at 20 0 10\ncall TEST_pick_entry\ncheck result 31\n"),
              kExitOk)
        << err.str();
    // (20, 0, 10) is on two faces, so it is ambiguous as a face but valid as an edge. (0, 0, 10)
    // is a corner where three edges meet. (20, 15, 5) lies inside the block, on no face at all.
    struct Case {
        const char* line;
        const char* message;
    } cases[] = {
        {"pick face plate at 20 0 10",
         "pick face: 2 faces of 'plate' meet at (20, 0, 10): pick a point on one only"},
        {"pick edge plate at 0 0 10",
         "pick edge: 3 edges of 'plate' meet at (0, 0, 10): pick a point on one only"},
        {"pick face plate at 20 15 5", "pick face: no face of 'plate' at (20, 15, 5)"},
        {"pick face nothing at 0 0 0", "pick face: no loaded part 'nothing'"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(std::string(c.line) + "\n"), kExitScriptFailed) << c.line;
        EXPECT_NE(err.str().find(c.message), std::string::npos) << c.line << " -> " << err.str();
    }
}

// The clearance analysis of the displayed part's solids: two blocks sharing 5 x 10 x 10 and a third
// touching both hold together; a block apart from them, a cylinder whose box alone meets theirs and
// a pair of blocks touching only each other float (the pair named as one group); a part not loaded
// is a script failure.
TEST_F(SessionScriptTest, InterferenceListsSharedVolumesAndWhatFloats) {
    std::string file = (dir.path() / "blocks.prt").string();
    ASSERT_EQ(run("part new \"" + file + "\" mm\n"), kExitOk) << err.str();
    const char* sizes[3] = {"10", "10", "10"};
    // Six 10 mm cubes. Those at x 0 and 5 overlap 5 x 10 x 10 = 500. The cube at (0, 10) touches
    // both. The one at 30 stands alone. The cubes at 60 and 70 touch only each other.
    for (auto [x, y] :
         {std::pair{0.0, 0.0}, {5.0, 0.0}, {0.0, 10.0}, {30.0, 0.0}, {60.0, 0.0}, {70.0, 0.0}}) {
        const double corner[3] = {x, y, 0};
        tag_t block = 0;
        ASSERT_EQ(QX_MODL_create_block(corner, nullptr, sizes, &block), 0);
    }
    const double axis_origin[3] = {-4, -4, 0}, up[3] = {0, 0, 1};
    tag_t cylinder = 0;
    ASSERT_EQ(QX_MODL_create_cylinder(axis_origin, up, "10", "10", &cylinder), 0);
    // The summary counts 7 bodies: six blocks and the cylinder. Floating 4 is the lone block, the
    // cylinder and the pair, and the pair appears as one "floats: blocks, blocks" line. The step's
    // result 1 equals the hard count.
    EXPECT_EQ(run("interference\ncheck result 1\ncheck transcript \"blocks + blocks volume: 500.000\"\n"
                  "check transcript \"floats: blocks\"\ncheck transcript \"floats: blocks, blocks\"\n"
                  "check no-transcript \"floats: blocks, blocks, blocks\"\n"
                  "check transcript \"bodies: 7 hard: 1 floating: 4 fits: 0\"\n"),
              kExitOk)
        << err.str();
    EXPECT_EQ(run("interference nothing\n"), kExitScriptFailed);
    EXPECT_NE(err.str().find("no loaded part: nothing"), std::string::npos) << err.str();
}

// Fits: a pin line on line in a bored plate is listed with the length it is engaged (its axis
// along x, the plate's bore through 10, the pin standing 4 out); a pin standing on the plate's face
// touches it but fits nothing, and a smaller pin in the other bore touches nothing and floats.
TEST_F(SessionScriptTest, InterferenceListsTheFitsOfShaftsInBores) {
    std::string file = (dir.path() / "pins.prt").string();
    ASSERT_EQ(run("part new \"" + file + "\" mm\n"), kExitOk) << err.str();
    const double corner[3] = {0, 0, 0};
    // The plate spans 10 in x, 40 in y and 20 in z. Both holes run along x at z 10: a 6 mm bore at
    // y 10 and an 8 mm bore at y 30.
    const char* sizes[3] = {"10", "40", "20"};
    tag_t feature = 0, plate = 0;
    ASSERT_EQ(QX_MODL_create_block(corner, nullptr, sizes, &feature), 0);
    ASSERT_EQ(QX_MODL_ask_feat_body(feature, &plate), 0);
    const double along_x[3] = {1, 0, 0}, up[3] = {0, 0, 1};
    for (const auto& [y, diameter] : {std::pair{10.0, "6"}, std::pair{30.0, "8"}}) {
        QX_MODL_hole_t hole{};
        hole.target = plate;
        hole.kind = QX_MODL_SIMPLE_HOLE;
        hole.through = 1;
        hole.position[1] = y;
        hole.position[2] = 10;
        hole.direction[0] = 1;
        hole.diameter = diameter;
        hole.tip_angle = "0";
        tag_t made = 0;
        ASSERT_EQ(QX_MODL_create_hole(&hole, &made), 0);
    }
    // The fitted pin starts at x -4 and is 14 long, so 10 of it sits in the 10 mm plate. The loose
    // pin sits in the 8 mm bore. The resting pin stands on the top face at z 20.
    const double fitted[3] = {-4, 10, 10}, loose[3] = {0, 30, 10}, resting[3] = {5, 20, 20};
    tag_t pin = 0;
    ASSERT_EQ(QX_MODL_create_cylinder(fitted, along_x, "14", "6", &pin), 0);
    ASSERT_EQ(QX_MODL_create_cylinder(loose, along_x, "10", "6", &pin), 0);
    ASSERT_EQ(QX_MODL_create_cylinder(resting, up, "5", "4", &pin), 0);
    // Result 0 and hard 0: nothing overlaps. The one fit is the 6 mm pin; the loose pin is the one
    // floating body.
    EXPECT_EQ(run("interference\ncheck result 0\n"
                  "check transcript \"fit: pins in pins diameter: 6.000 length: 10.000\"\n"
                  "check no-transcript \"diameter: 8.000\"\ncheck no-transcript \"diameter: 4.000\"\n"
                  "check transcript \"floats: pins\"\n"
                  "check transcript \"bodies: 4 hard: 0 floating: 1 fits: 1\"\n"),
              kExitOk)
        << err.str();
}

} // namespace

// A script names the build it is written for: ortzhost without --lib loads that build, and a script
// run on the other build stops at its "build" line before anything else runs.
TEST_F(SessionScriptTest, ScriptNamesItsBuild) {
    // script_build returns the build named on a "build" line. The same words inside a comment do
    // not count, so the plain script gives "".
    EXPECT_EQ(script_build(dir.write("old.ortz", "# the older build\nbuild legacy\ncall X\n").string()),
              "legacy");
    EXPECT_EQ(script_build(dir.write("plain.ortz", "# build legacy in a comment\ncall X\n").string()), "");
    EXPECT_NE(default_lib_of("legacy").find("libortzcomint_legacy"), std::string::npos);
    EXPECT_EQ(default_lib_of("").find("libortzcomint_legacy"), std::string::npos);

    // The library here is the current build. A "build legacy" line stops the script with a usage
    // error before its call runs, and an unknown build name is also a usage error.
    EXPECT_EQ(run("build current\ncall TEST_args_entry 40 \"ab\"\ncheck result 42\n"), kExitOk);
    EXPECT_EQ(run("build legacy\ncall TEST_args_entry 40 \"ab\"\n"), kExitUsage);
    EXPECT_NE(err.str().find("written for the legacy build of the library; the current build is loaded"),
              std::string::npos);
    EXPECT_EQ(out.str().find("TEST_args_entry returned"), std::string::npos);
    EXPECT_EQ(run("build old\n"), kExitUsage);
}

// Save All writes each part after the components it holds, goes on past the parts it cannot write
// (a read-only file, a file another session changed since it was read) and names each of them; the
// step then fails. The assembly holds core, pin and plate.
TEST_F(SessionScriptTest, SaveAllSavesComponentsFirstAndNamesEachPartNotSaved) {
    // EXPECT_EQ is used rather than ASSERT_EQ because the lambda must return a tag.
    auto make = [&](const char* name) {
        tag_t part = NULL_TAG;
        EXPECT_EQ(QX_PART_new((dir / name).string().c_str(), 1, &part), 0);
        return part;
    };
    tag_t top = make("top.prt"), core = make("core.prt"), pin = make("pin.prt"), plate = make("plate.prt");
    // The components are placed at the origin with the x and y axes unchanged.
    const double origin[3] = {0, 0, 0}, axes[6] = {1, 0, 0, 0, 1, 0};
    for (const char* child : {"core.prt", "pin.prt", "plate.prt"}) {
        tag_t instance = NULL_TAG;
        ASSERT_EQ(QX_ASSEM_add_part_to_assembly(top, (dir / child).string().c_str(), "", "", origin, axes, -1,
                                                &instance, nullptr),
                  0);
    }
    // core is saved, then its file gets one extra byte on disk and core gets a new description.
    // The next save then finds the file changed since it was read.
    ASSERT_EQ(QX_PART_save(core), 0);
    dir.write("core.prt", ortz::test::read_file((dir / "core.prt")) + " ");
    ASSERT_EQ(QX_PART_set_description(core, "changed here too"), 0);
    // plate is saved, its file is made owner-read-only, and plate is changed, so its next save
    // hits the read-only file.
    ASSERT_EQ(QX_PART_save(plate), 0);
    std::filesystem::permissions((dir / "plate.prt"), std::filesystem::perms::owner_read);
    ASSERT_EQ(QX_PART_set_description(plate, "changed"), 0);
    (void)pin;

    EXPECT_EQ(run("part save-all\n"), kExitScriptFailed);
    const std::string o = out.str();
    EXPECT_NE(o.find("not saved: core: The part file was changed on disk since it was read"),
              std::string::npos)
        << o;
    EXPECT_NE(o.find("not saved: plate: File is read-only"), std::string::npos) << o;
    ASSERT_NE(o.find("saved: pin\n"), std::string::npos) << o;
    // The component pin is written before top, the assembly that holds it. The two saved parts are
    // pin and top.
    EXPECT_LT(o.find("saved: pin\n"), o.find("saved: top\n")) << o;
    EXPECT_NE(o.find("part save-all: 2 parts saved"), std::string::npos) << o;
    EXPECT_NE(err.str().find("part save-all: not saved: core, plate"), std::string::npos) << err.str();
    // Saved alone, the work part is named too.
    ASSERT_EQ(ASSY_set_work_part(core), 0);
    EXPECT_EQ(run("part save\n"), kExitScriptFailed);
    EXPECT_NE(err.str().find("part save: core: The part file was changed on disk since it was read"),
              std::string::npos)
        << err.str();
    // Gives the owner full rights on plate.prt again after the read-only case.
    std::filesystem::permissions((dir / "plate.prt"), std::filesystem::perms::owner_all);
}
