// The dialog engine against small dialog files of its own: the reader, item values, callbacks,
// reasons and responses, scripted events.
#include "qx/memory.h"
#include "qx/scripted_user.h"
#include "qx/session.h"
#include "qx/styler.h"
#include "qx/testing.h"
#include "qx/transcript.h"
#include "qx/ui.h"

#include "model/state.h"
#include "support/temp_dir.h"
#include "ui/dlg_reader.h"
#include "ui/standins.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A dialog with one item of every kind.
const char* const kEveryKind = R"({
  "title": "Every Kind",
  "buttons": ["OK", "Apply", "Back", "Cancel"],
  "items": [
    {"id": "LABEL", "kind": "label", "label": "Hello"},
    {"id": "STR_NAME", "kind": "text", "value": "first"},
    {"id": "INT_COUNT", "kind": "integer", "value": 3, "min": 0, "max": 10},
    {"id": "REAL_SCALE", "kind": "real", "value": 1.5, "precision": 2},
    {"id": "TOGGLE_10", "kind": "toggle", "value": true},
    {"id": "OPT_0", "kind": "option_menu", "entries": ["M6", "M8", "M10"], "value": 1},
    {"id": "RAD_SECT", "kind": "radio_box", "entries": ["a", "b", "c"]},
    {"id": "LIST", "kind": "single_list", "entries": ["x", "y", "z"]},
    {"id": "EXP_LIST", "kind": "multi_list", "entries": ["p=1", "q=2", "r=3"], "value": [2]},
    {"id": "SCALE_0", "kind": "scale_real", "min": 0, "max": 100, "step": 0.5, "value": 12.5},
    {"id": "SCALE_1", "kind": "scale_integer", "min": 1, "max": 9, "value": 4},
    {"id": "ACT_GO", "kind": "action_button", "label": "Go", "bitmap": "go.bmp"},
    {"id": "BLO_NAV", "kind": "button_row", "entries": ["<Back", "Next>", "Finish"]},
    {"id": "PARTICON", "kind": "bitmap", "bitmap": "part.bmp"},
    {"id": "SEP_1", "kind": "separator"},
    {"id": "PAGE_BEG_STEP1", "kind": "page_group", "label": "Step 1"},
    {"id": "PAGE_END_STEP1", "kind": "group_end"},
    {"id": "PAGE_BEG_STEP2", "kind": "page_group", "label": "Step 2"},
    {"id": "SW_BEG_EXP", "kind": "switch_group"},
    {"id": "SW_END_EXP", "kind": "group_end"},
    {"id": "PAGE_END_STEP2", "kind": "group_end"},
    {"id": "TEXTWIN", "kind": "multiline_text", "value": ["one", "two"]}
  ]
})";

// What the callbacks saw.
struct Seen {
    // Each entry is one callback call, in call order, formatted by record_cb.
    std::vector<std::string> events; // "ITEM reason value"
    // -100 matches no reason these tests use, so by default every callback answers 0.
    int close_on_reason = -100;      // the callback answers 1 for this reason
    // The STR_NAME value read inside the OK callback; it stays empty if no OK reason arrives or
    // the ask fails.
    std::string text_at_ok;
};
// Shared by every callback and reset to Seen{} before each run, so events never carry over between
// tests.
Seen seen;

// Builds the event text as item id, then reason number, then the value only when one is typed. A
// real value goes through std::to_string, so 50.0 prints as "50.000000", and an item with no value
// type gives just "ACT_GO 0". On the OK reason it also reads STR_NAME from the live dialog, so the
// test can see what the dialog holds at that moment. It answers 1 only for the reason a test put
// in close_on_reason.
int record_cb(int dialog_id, void*, QX_STYLER_item_value_type_p_t v) {
    std::string e = std::string(v->item_id) + " " + std::to_string(v->reason);
    if (v->value_type == QX_STYLER_INTEGER_VALUE) e += " " + std::to_string(v->value.integer);
    if (v->value_type == QX_STYLER_REAL_VALUE) e += " " + std::to_string(v->value.real);
    if (v->value_type == QX_STYLER_STRING_VALUE) e += " " + std::string(v->value.string);
    seen.events.push_back(e);
    if (v->reason == QX_STYLER_OK_REASON) {
        // Zero-initialised, so the fields not set here (indicator, subitem index) start at zero
        // for the ask.
        QX_STYLER_item_value_type_t a{};
        a.item_id = "STR_NAME";
        a.item_attr = QX_STYLER_VALUE;
        // The text is copied before free_value releases what the ask handed back.
        if (QX_STYLER_ask_value(dialog_id, &a) == 0) seen.text_at_ok = a.value.string;
        QX_STYLER_free_value(&a);
    }
    // In these tests, answering 1 from the OK or Apply callback closes the dialog with the
    // matching response, and from an item or constructor callback with the closed response.
    return v->reason == seen.close_on_reason ? 1 : 0;
}

// One row per dialog or item reason that reaches record_cb. A reason on an item with no row, such
// as RAD_SECT or SCALE_1, produces no event at all. The last row marks the end of the table.
QX_STYLER_callback_info_t kTable[] = {
    {QX_STYLER_DIALOG_INDEX, QX_STYLER_CONSTRUCTOR_REASON, 1, record_cb},
    {QX_STYLER_DIALOG_INDEX, QX_STYLER_DESTRUCTOR_REASON, 0, record_cb},
    {QX_STYLER_DIALOG_INDEX, QX_STYLER_OK_REASON, 1, record_cb},
    {QX_STYLER_DIALOG_INDEX, QX_STYLER_APPLY_REASON, 1, record_cb},
    {QX_STYLER_DIALOG_INDEX, QX_STYLER_SWITCH_REASON, 0, record_cb},
    {"STR_NAME", QX_STYLER_ACTIVATE_REASON, 0, record_cb},
    {"INT_COUNT", QX_STYLER_ACTIVATE_REASON, 0, record_cb},
    {"TOGGLE_10", QX_STYLER_VALUE_CHANGED_REASON, 0, record_cb},
    {"OPT_0", QX_STYLER_ACTIVATE_REASON, 0, record_cb},
    {"SCALE_0", QX_STYLER_VALUE_CHANGED_REASON, 0, record_cb},
    {"SCALE_0", QX_STYLER_DRAG_REASON, 0, record_cb},
    {"EXP_LIST", QX_STYLER_DOUBLE_CLICK_REASON, 0, record_cb},
    {"ACT_GO", QX_STYLER_ACTIVATE_REASON, 0, record_cb},
    {QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr},
};
// 14 rows, the end row included; run passes this count with the table.
const int kTableCount = int(sizeof kTable / sizeof kTable[0]);

// Each test starts from a reset host with a fresh temp folder registered for dialogs, holding
// every_kind.dlg.
class DialogTest : public ::testing::Test {
protected:
    // The live block count is taken only after the folder and file are in place, so later leak
    // checks compare against a state that already includes the fixture's own blocks.
    void SetUp() override {
        QX_TEST_reset_host();
        seen = Seen{};
        ASSERT_EQ(QX_STYLER_add_dialog_folder(dir.str().c_str()), 0);
        dir.write("every_kind.dlg", kEveryKind);
        live_blocks = QX_MEM_ask_live_blocks();
    }
    // Runs a dialog file against the shared kTable; the return value is the engine's status, and
    // response is written by the engine.
    int run(const char* file, int* response) {
        return QX_STYLER_create_dialog(file, kTable, kTableCount, nullptr, response);
    }

    // A temp folder that the fixture registers as a dialog folder and writes its files into.
    ortz::test::TempDir dir{"ui_dialog"};
    // The baseline for leak checks, taken at the end of SetUp.
    int live_blocks = 0;
};

// Parses the text directly, with no folder or file, and checks the fault text that each kind of
// malformed input gives.
TEST_F(DialogTest, ReaderTakesEveryKindAndRejectsFaultsWithAReason) {
    qx::ui::DialogSpec spec;
    ASSERT_EQ(qx::ui::read_dialog_text(kEveryKind, spec).code, 0);
    // 22 items, because the group begin and end markers count as items alongside the visible ones.
    EXPECT_EQ(spec.items.size(), 22u);
    EXPECT_EQ(spec.title, "Every Kind");

    // A dialog text, the code the reader must return, and a piece of text that its fault must
    // contain.
    struct Case {
        const char* text;
        int code;
        const char* fault;
    };
    // Only an unknown kind gives BAD_KIND; every other fault gives BAD_FILE. Items are counted
    // from 1 in fault texts. The option menu with one entry rejects value 1 because entry indices
    // start at 0. 99999999999 is past the 32-bit int range, so it is not an integer even though
    // JSON reads it as a number.
    const Case cases[] = {
        {"{", QX_STYLER_ERR_BAD_FILE, "not JSON"},
        {"[]", QX_STYLER_ERR_BAD_FILE, "not a JSON object"},
        {R"({"title": "x"})", QX_STYLER_ERR_BAD_FILE, "no \"items\" list"},
        {R"({"items": [{"id": "A", "kind": "dropdown"}]})", QX_STYLER_ERR_BAD_KIND,
         "item 1 (\"A\"): unknown kind \"dropdown\""},
        {R"({"items": [{"kind": "text"}]})", QX_STYLER_ERR_BAD_FILE, "item 1: has no \"id\" text"},
        {R"({"items": [{"id": "A", "kind": "text"}, {"id": "A", "kind": "label"}]})", QX_STYLER_ERR_BAD_FILE,
         "duplicate id \"A\""},
        {R"({"items": [{"id": "A", "kind": "text", "colour": 3}]})", QX_STYLER_ERR_BAD_FILE,
         "unknown member \"colour\""},
        {R"({"items": [{"id": "A", "kind": "integer", "value": "3"}]})", QX_STYLER_ERR_BAD_FILE,
         "\"value\" is not an integer"},
        {R"({"items": [{"id": "A", "kind": "scale_real", "min": 5, "max": 1}]})", QX_STYLER_ERR_BAD_FILE,
         "\"min\" is above \"max\""},
        {R"({"items": [{"id": "A", "kind": "scale_integer", "min": 0, "max": 3, "value": 4}]})",
         QX_STYLER_ERR_BAD_FILE, "outside"},
        {R"({"items": [{"id": "A", "kind": "option_menu", "entries": ["a"], "value": 1}]})",
         QX_STYLER_ERR_BAD_FILE, "index of an entry"},
        {R"({"items": [{"id": "A", "kind": "text", "entries": ["a"]}]})", QX_STYLER_ERR_BAD_FILE,
         "has no entries"},
        {R"({"items": [{"id": "QX_STYLER_NAV_INDEX", "kind": "label"}]})", QX_STYLER_ERR_BAD_FILE,
         "reserved"},
        {R"({"buttons": ["OK", "Help"], "items": []})", QX_STYLER_ERR_BAD_FILE, "unknown button \"Help\""},
        {R"({"buttons": [{"name": "OK", "sensitive": 0}], "items": []})", QX_STYLER_ERR_BAD_FILE,
         "button member \"sensitive\""},
        {R"({"page": 2, "items": [{"id": "PAGE_BEG_1", "kind": "page_group"}]})", QX_STYLER_ERR_BAD_FILE,
         "\"page\""},
        {R"({"items": [{"id": "A", "kind": "integer", "value": 99999999999}]})", QX_STYLER_ERR_BAD_FILE,
         "not an integer"},
    };
    // The same spec is reused for each case; only the code and a fault substring are checked, not
    // what the spec holds after a failure.
    for (const Case& c : cases) {
        qx::ui::ReadResult r = qx::ui::read_dialog_text(c.text, spec);
        EXPECT_EQ(r.code, c.code) << c.text;
        EXPECT_NE(r.fault.find(c.fault), std::string::npos) << c.text << " -> " << r.fault;
    }
}

// A bad kind found in a file must surface as the reader's code, one error log line and no
// callback.
TEST_F(DialogTest, MalformedOrMissingFileGivesACodeAndAnErrorLogLine) {
    dir.write("broken.dlg", R"({"items": [{"id": "X", "kind": "slider"}]})");
    // Preset to -5 so the check below shows that a failed run never writes the response.
    int response = -5;
    EXPECT_EQ(run("broken.dlg", &response), QX_STYLER_ERR_BAD_KIND);
    EXPECT_EQ(response, -5);
    // Exactly one log line, naming both the file and the reader's fault.
    ASSERT_EQ(qx::error_log().size(), 1u);
    EXPECT_NE(qx::error_log()[0].text.find("broken.dlg"), std::string::npos);
    EXPECT_NE(qx::error_log()[0].text.find("unknown kind \"slider\""), std::string::npos);
    EXPECT_TRUE(seen.events.empty()); // no callback ran

    // The missing file adds the second log line. A null table with a nonzero count is rejected as
    // BAD_TABLE.
    EXPECT_EQ(run("nowhere.dlg", &response), QX_STYLER_ERR_NO_FILE);
    EXPECT_NE(qx::error_log()[1].text.find("\"nowhere.dlg\": not found"), std::string::npos);
    EXPECT_EQ(QX_STYLER_create_dialog("every_kind.dlg", nullptr, 3, nullptr, &response),
              QX_STYLER_ERR_BAD_TABLE);
    // The codes have texts for the status line.
    char text[QX_FAIL_MESSAGE_BUFSIZE];
    // A code's message is copied into a caller buffer of QX_FAIL_MESSAGE_BUFSIZE bytes; 0 means it
    // was found.
    EXPECT_EQ(QX_get_fail_message(QX_STYLER_ERR_BAD_KIND, text), 0);
    EXPECT_STREQ(text, "Unknown dialog item type");
}

// With an empty script the dialog closes as if its close box were used, giving the cancel
// response.
TEST_F(DialogTest, NothingScriptedClosesWithTheCloseBoxAndIsRecorded) {
    int response = 0;
    // The file on disk is every_kind.dlg, so this run only finds it if the lookup ignores case.
    ASSERT_EQ(run("EVERY_KIND.DLG", &response), 0); // the name's case does not matter
    EXPECT_EQ(response, QX_STYLER_RESPONSE_CANCEL);
    // Only the constructor and destructor rows fire, and they print as reasons 8 and 9 with value
    // 0.
    const std::vector<std::string> expected = {"QX_STYLER_DIALOG_INDEX 8 0", "QX_STYLER_DIALOG_INDEX 9 0"};
    EXPECT_EQ(seen.events, expected);
    // The transcript notes the empty queue, the shown title, and the numeric response, which is
    // the cancel response here.
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::Default, "no scripted event"));
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::DialogShown, "Every Kind"));
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::DialogClosed, "response 3"));
}

// Every scripted event kind is applied in order, and only the ones with a table row reach
// record_cb.
TEST_F(DialogTest, ScriptedRunOverEveryKindFiresTheRightReasons) {
    auto& user = qx::scripted_user();
    // Events are queued here before the dialog exists; the engine consumes them in order once run
    // opens the dialog.
    user.set_text("STR_NAME", "second")
        .set_value("INT_COUNT", 7)
        .set_value("TOGGLE_10", 0)
        .choose_text("OPT_0", "M10")
        .choose("RAD_SECT", 2)
        .choose("LIST", 1)
        .select_entries("EXP_LIST", {0, 1})
        .set_value("SCALE_0", 50.0)
        .set_value("SCALE_1", 9)
        .set_lines("TEXTWIN", {"a", "b", "c"})
        .double_click("EXP_LIST", 2)
        .activate("ACT_GO")
        .activate("BLO_NAV", 1)
        .switch_page(1)
        .check([](const qx::DialogView& d) {
            // The check runs between queued events and sees the state after every event before it.
            EXPECT_EQ(d.text("STR_NAME"), "second");
            EXPECT_EQ(d.integer("INT_COUNT"), 7);
            // A toggle reads back as text "0" after being set to 0.
            EXPECT_EQ(d.text("TOGGLE_10"), "0");
            EXPECT_EQ(d.text("OPT_0"), "M10");
            // choose counts from 0, so 2 is "c" and, for LIST, 1 is "y".
            EXPECT_EQ(d.text("RAD_SECT"), "c");
            EXPECT_EQ(d.text("LIST"), "y");
            // EXP_LIST started with [2] selected; select_entries adds 0 and 1 to it rather than
            // replacing it.
            EXPECT_EQ(d.selected("EXP_LIST"), (std::vector<int>{0, 1, 2}));
            EXPECT_DOUBLE_EQ(d.real("SCALE_0"), 50.0);
            EXPECT_EQ(d.integer("SCALE_1"), 9);
            // A multi-line item reads back as its lines joined with "|".
            EXPECT_EQ(d.text("TEXTWIN"), "a|b|c");
            EXPECT_EQ(d.integer("BLO_NAV"), 1);
            EXPECT_EQ(d.page(), 1);
        })
        .press_apply()
        .press_ok();
    // Only the OK callback answers 1, so Apply leaves the dialog open and OK closes it.
    seen.close_on_reason = QX_STYLER_OK_REASON;
    int response = 0;
    ASSERT_EQ(run("every_kind.dlg", &response), 0);
    EXPECT_EQ(response, QX_STYLER_RESPONSE_OK);
    // The reasons print as numbers: activate 0, value changed 1, double-click 3 (with the entry
    // index), switch 11 (with the page), apply 5 and OK 4. SCALE_0 reports only a value change,
    // not a drag, for a scripted set_value. The check step adds no event.
    const std::vector<std::string> expected = {
        "QX_STYLER_DIALOG_INDEX 8 0",
        "STR_NAME 0 second",
        "INT_COUNT 0 7",
        "TOGGLE_10 1 0",
        "OPT_0 0 2",
        "SCALE_0 1 50.000000",
        "EXP_LIST 3 2",
        "ACT_GO 0",
        "QX_STYLER_DIALOG_INDEX 11 1",
        "QX_STYLER_DIALOG_INDEX 5 1",
        "QX_STYLER_DIALOG_INDEX 4 1",
        "QX_STYLER_DIALOG_INDEX 9 1",
    };
    EXPECT_EQ(seen.events, expected);
    // The OK callback sees "second", the text set by the first scripted event.
    EXPECT_EQ(seen.text_at_ok, "second");
    // An empty report and no faults mean every event was consumed and none was refused.
    EXPECT_EQ(user.report(), "");
    EXPECT_TRUE(user.faults().empty());
    // Every block handed out during the run, including the ask inside the OK callback, has been
    // freed.
    EXPECT_EQ(QX_MEM_ask_live_blocks(), live_blocks);
}

// Covers which button or callback closes the dialog and which response each one gives.
TEST_F(DialogTest, ButtonsWithoutCallbacksAndClosingCallbacksGiveTheTableResponses) {
    // A script queuing the events, the reason whose callback answers 1, and the response expected.
    struct Case {
        void (*script)();
        int close_on;
        int response;
    };
    // Cancel and Back have no row in kTable and close by themselves. OK and Apply close only when
    // their callback answers 1. An item callback answering 1, or the constructor answering 1 with
    // an empty script, closes with the closed response.
    const Case cases[] = {
        {[] { qx::scripted_user().press_cancel(); }, -100, QX_STYLER_RESPONSE_CANCEL},
        {[] { qx::scripted_user().press_back(); }, -100, QX_STYLER_RESPONSE_BACK},
        {[] { qx::scripted_user().press_ok(); }, QX_STYLER_OK_REASON, QX_STYLER_RESPONSE_OK},
        {[] { qx::scripted_user().press_apply(); }, QX_STYLER_APPLY_REASON, QX_STYLER_RESPONSE_APPLY},
        {[] { qx::scripted_user().activate("ACT_GO"); }, QX_STYLER_ACTIVATE_REASON,
         QX_STYLER_RESPONSE_CLOSED},
        {[] { qx::scripted_user().set_value("SCALE_0", 1.0); }, QX_STYLER_VALUE_CHANGED_REASON,
         QX_STYLER_RESPONSE_CLOSED},
        {[] {}, QX_STYLER_CONSTRUCTOR_REASON, QX_STYLER_RESPONSE_CLOSED},
    };
    // SetUp runs once per test, so each case resets the host and registers the folder again
    // itself.
    for (const Case& c : cases) {
        QX_TEST_reset_host();
        ASSERT_EQ(QX_STYLER_add_dialog_folder(dir.str().c_str()), 0);
        seen = Seen{};
        seen.close_on_reason = c.close_on;
        c.script();
        int response = 0;
        ASSERT_EQ(run("every_kind.dlg", &response), 0);
        EXPECT_EQ(response, c.response) << c.close_on;
        // The destructor still runs, as the last event, however the dialog was closed. Nothing may
        // be left in the queue.
        EXPECT_EQ(seen.events.back(), "QX_STYLER_DIALOG_INDEX 9 0");
        EXPECT_EQ(qx::scripted_user().pending(), 0u);
    }
}

// close_on_reason is still -100, so the OK callback answers 0 and only the queued Cancel ends the
// run.
TEST_F(DialogTest, OkCallbackAnsweringZeroKeepsTheDialogOpen) {
    qx::scripted_user().press_ok().press_cancel();
    int response = 0;
    ASSERT_EQ(run("every_kind.dlg", &response), 0); // OK answers 0 here
    EXPECT_EQ(response, QX_STYLER_RESPONSE_CANCEL);
}

// Events refused by the dialog become faults in script order, and an event never consumed is
// reported as unused.
TEST_F(DialogTest, EventsAPersonCannotDoAreFaultsAndLeftoversAreReported) {
    // Static, because the table's lambda converts to a plain function pointer and cannot capture.
    static int dialog = 0;
    QX_STYLER_callback_info_t table[] = {
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_CONSTRUCTOR_REASON, 0,
         [](int id, void*, QX_STYLER_item_value_type_p_t) {
             // The id is kept so the test can ask after the run whether this dialog is still
             // active.
             dialog = id;
             QX_STYLER_item_value_type_t v{};
             v.item_id = "ACT_GO";
             // ACT_GO is made insensitive, so the later scripted activate is refused.
             v.item_attr = QX_STYLER_SENSITIVITY;
             v.value.integer = 0;
             QX_STYLER_set_value(id, &v);
             // The same zeroed integer value is reused for sub-item 0 of the navigation row, which
             // the faults below show is the OK button.
             v.item_id = QX_STYLER_NAV_INDEX;
             v.subitem_index = 0;
             QX_STYLER_set_value(id, &v);
             // Answering 0 keeps the dialog open for the scripted events.
             return 0;
         }},
        {QX_STYLER_NULL_OBJECT, -1, 0, nullptr},
    };
    // The first six events are refused in turn: an insensitive item, an unknown id, 11 over
    // INT_COUNT's max of 10, an entry not in the menu, the disabled OK, and a page the file lacks.
    // The Cancel closes the dialog. The question answer is left over because no question is ever
    // asked.
    auto& user = qx::scripted_user();
    user.activate("ACT_GO")
        .activate("NO_SUCH")
        .set_value("INT_COUNT", 11)
        .choose_text("OPT_0", "M99")
        .press_ok()
        .switch_page(5)
        .press_cancel()
        .answer_question(1);
    int response = 0;
    // The count of 2 includes the end row, which here uses -1 as its reason.
    ASSERT_EQ(QX_STYLER_create_dialog("every_kind.dlg", table, 2, nullptr, &response), 0);
    EXPECT_EQ(response, QX_STYLER_RESPONSE_CANCEL);
    const auto faults = user.faults();
    // Six faults, one for each refused event and none for the unused answer.
    ASSERT_EQ(faults.size(), 6u);
    EXPECT_NE(faults[0].find("\"ACT_GO\" of dialog every_kind.dlg is insensitive"), std::string::npos);
    EXPECT_NE(faults[1].find("has no item \"NO_SUCH\""), std::string::npos);
    EXPECT_NE(faults[2].find("outside the item's limits"), std::string::npos);
    EXPECT_NE(faults[3].find("no entry \"M99\""), std::string::npos);
    EXPECT_NE(faults[4].find("OK button of dialog every_kind.dlg is insensitive"), std::string::npos);
    EXPECT_NE(faults[5].find("no page 5"), std::string::npos);
    // An event that was never consumed is listed by its script text and heads the report.
    EXPECT_EQ(user.unconsumed(), std::vector<std::string>{"answer question 1"});
    EXPECT_EQ(user.report().substr(0, 30), "never used: answer question 1\n");
    // Preset to 1 so that reading 0 shows the ask wrote it; the dialog is over once the run
    // returns.
    int active = 1;
    EXPECT_EQ(QX_STYLER_is_dialog_active(dialog, &active), 0);
    EXPECT_EQ(active, 0);
}

// Item values asked and set from a callback, as the library's item layer does.
TEST_F(DialogTest, ItemValuesAskedAndSetInEveryForm) {
    // Names of failed expectations gathered inside the constructor and checked after the run. It
    // is static so the captureless lambda can reach it.
    static std::vector<std::string> problems;
    problems.clear();
    QX_STYLER_callback_info_t table[] = {
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_CONSTRUCTOR_REASON, 0,
         [](int id, void*, QX_STYLER_item_value_type_p_t) {
             // Records the label of any expectation that fails, so a single list holds every
             // failure.
             auto expect = [](bool ok, const char* what) {
                 if (!ok) problems.push_back(what);
             };
             // Reset to {} before each new request, so no field of one call leaks into the next.
             QX_STYLER_item_value_type_t v{};
             // Entries of an option menu, then select by sub-item.
             const char* sizes[] = {"A", "B", "C", "D"};
             v.item_id = "OPT_0";
             v.item_attr = QX_STYLER_SUBITEM_VALUES;
             v.count = 4;
             // The field is non-const char**, so the test's literal array needs a const_cast; only
             // the engine reads it.
             v.value.strings = const_cast<char**>(sizes);
             expect(QX_STYLER_set_value(id, &v) == 0, "set entries");
             v = {};
             v.item_id = "OPT_0";
             v.item_attr = QX_STYLER_VALUE;
             // With no value given, subitem_index alone selects entry 3, "D".
             v.subitem_index = 3;
             expect(QX_STYLER_set_value(id, &v) == 0, "select D");
             v = {};
             v.item_id = "OPT_0";
             v.item_attr = QX_STYLER_VALUE;
             // The ask reports the option as its entry index, typed as an integer.
             expect(QX_STYLER_ask_value(id, &v) == 0 && v.value_type == QX_STYLER_INTEGER_VALUE &&
                        v.value.integer == 3,
                    "option index");
             v = {};
             v.item_id = "OPT_0";
             v.item_attr = QX_STYLER_SUBITEM_VALUES;
             // Asking for the entries gives back the four set above, which must then be released
             // with free_value.
             expect(QX_STYLER_ask_value(id, &v) == 0 && v.count == 4 &&
                        std::strcmp(v.value.strings[3], "D") == 0,
                    "entries back");
             QX_STYLER_free_value(&v);
             // Per-entry sensitivity with -1 for all.
             v = {};
             v.item_id = "OPT_0";
             v.item_attr = QX_STYLER_SENSITIVITY;
             // Sub-item -1 applies the sensitivity to every entry. The next set reuses v to change
             // only entry 2.
             v.subitem_index = -1;
             v.value.integer = 0;
             expect(QX_STYLER_set_value(id, &v) == 0, "all insensitive");
             v.subitem_index = 2;
             v.value.integer = 1;
             expect(QX_STYLER_set_value(id, &v) == 0, "entry 2 sensitive");
             v = {};
             v.item_id = "OPT_0";
             v.item_attr = QX_STYLER_SENSITIVITY;
             v.subitem_index = 1;
             // Entry 1 stays off, showing that the second set touched entry 2 alone.
             expect(QX_STYLER_ask_value(id, &v) == 0 && v.value.integer == 0, "entry 1 insensitive");
             // Multi list: insert at the end and at 0, delete, selected indices and texts.
             v = {};
             v.item_id = "EXP_LIST";
             v.item_attr = QX_STYLER_INSERT;
             // -1 inserts at the end.
             v.subitem_index = -1;
             v.value.string = const_cast<char*>("s=4");
             expect(QX_STYLER_set_value(id, &v) == 0, "insert at end");
             v.subitem_index = 0;
             v.value.string = const_cast<char*>("o=0");
             expect(QX_STYLER_set_value(id, &v) == 0, "insert at 0"); // selection [2] -> [3]
             v = {};
             v.item_id = "EXP_LIST";
             v.item_attr = QX_STYLER_DELETE;
             v.subitem_index = 1;
             expect(QX_STYLER_set_value(id, &v) == 0, "delete p=1"); // selection [3] -> [2]
             v = {};
             v.item_id = "EXP_LIST";
             v.item_attr = QX_STYLER_VALUE;
             v.subitem_index = 3;
             // On a multi list, VALUE with a sub-item adds that entry to the selection instead of
             // replacing it.
             expect(QX_STYLER_set_value(id, &v) == 0, "add s=4");
             v = {};
             v.item_id = "EXP_LIST";
             v.item_attr = QX_STYLER_VALUE;
             v.indicator = QX_STYLER_SELECTED_INDICES;
             expect(QX_STYLER_ask_value(id, &v) == 0 && v.count == 2 && v.value.integers[0] == 2 &&
                        v.value.integers[1] == 3,
                    "selected indices");
             QX_free(v.value.integers); // the caller's to free, with the host's free
             v = {};
             v.item_id = "EXP_LIST";
             v.item_attr = QX_STYLER_VALUE;
             v.indicator = QX_STYLER_SELECTED_TEXTS;
             // The selected texts follow the indices: entries 2 and 3 are r=3 and s=4.
             expect(QX_STYLER_ask_value(id, &v) == 0 && v.count == 2 &&
                        std::strcmp(v.value.strings[0], "r=3") == 0 &&
                        std::strcmp(v.value.strings[1], "s=4") == 0,
                    "selected texts");
             QX_STYLER_free_value(&v);
             v = {};
             v.item_id = "EXP_LIST";
             // Deselecting entry 2 leaves only s=4, which the check after construction reads as
             // the list's text.
             v.item_attr = QX_STYLER_DESELECT;
             v.subitem_index = 2;
             expect(QX_STYLER_set_value(id, &v) == 0, "deselect r=3");
             v = {};
             v.item_id = "LIST";
             v.item_attr = QX_STYLER_VALUE;
             v.indicator = QX_STYLER_SELECTED_TEXT;
             // LIST has nothing selected, so the ask succeeds but reports no value and a null
             // string.
             expect(QX_STYLER_ask_value(id, &v) == 0 && v.value_type == QX_STYLER_NO_VALUE &&
                        v.value.string == nullptr,
                    "nothing selected gives no text");
             // Scale limits and value, label, title, page, focus, bitmap, multi-line text.
             v = {};
             v.item_id = "SCALE_0";
             v.item_attr = QX_STYLER_MAXIMUM;
             v.value.real = 200.0;
             expect(QX_STYLER_set_value(id, &v) == 0, "scale max");
             // v is reused: only the attribute and the integer change, and the item id stays
             // SCALE_0.
             v.item_attr = QX_STYLER_PRECISION;
             v.value.integer = 3;
             expect(QX_STYLER_set_value(id, &v) == 0, "scale precision");
             v = {};
             v.item_id = "SCALE_0";
             v.item_attr = QX_STYLER_MAXIMUM;
             // The maximum comes back typed as real.
             expect(QX_STYLER_ask_value(id, &v) == 0 && v.value_type == QX_STYLER_REAL_VALUE &&
                        v.value.real == 200.0,
                    "scale max back");
             v = {};
             // The dialog index takes LABEL as its title, which the check below reads as "New
             // Title".
             v.item_id = QX_STYLER_DIALOG_INDEX;
             v.item_attr = QX_STYLER_LABEL;
             v.value.string = const_cast<char*>("New Title");
             expect(QX_STYLER_set_value(id, &v) == 0, "title");
             v = {};
             v.item_id = QX_STYLER_DIALOG_INDEX;
             v.item_attr = QX_STYLER_ITEM_TYPE;
             // At construction the dialog is expected to report page 0 for this attribute.
             expect(QX_STYLER_ask_value(id, &v) == 0 && v.value.integer == 0, "page 0");
             v = {};
             v.item_id = "STR_NAME";
             v.item_attr = QX_STYLER_FOCUS;
             expect(QX_STYLER_set_value(id, &v) == 0, "focus");
             v = {};
             v.item_id = "STR_NAME";
             v.item_attr = QX_STYLER_FOCUS;
             // Focus reads back as 1 right after it was set.
             expect(QX_STYLER_ask_value(id, &v) == 0 && v.value.integer == 1, "has focus");
             v = {};
             v.item_id = "TEXTWIN";
             v.item_attr = QX_STYLER_VALUE;
             // TEXTWIN still holds the two lines from the file, "one" and "two".
             expect(QX_STYLER_ask_value(id, &v) == 0 && v.count == 2 &&
                        std::strcmp(v.value.strings[1], "two") == 0,
                    "lines");
             QX_STYLER_free_value(&v);
             v = {};
             v.item_id = "LABEL";
             v.item_attr = QX_STYLER_VALUE;
             // A label's value is its label text, which is freed like any string that an ask
             // returns.
             expect(QX_STYLER_ask_value(id, &v) == 0 && std::strcmp(v.value.string, "Hello") == 0,
                    "label text");
             QX_STYLER_free_value(&v);
             // Faults.
             v = {};
             // v is not reset between the fault checks below, so each one changes a single field
             // of the request before it.
             v.item_id = "NOPE";
             v.item_attr = QX_STYLER_VALUE;
             expect(QX_STYLER_ask_value(id, &v) == QX_STYLER_ERR_NO_ITEM, "unknown item");
             v.item_id = "SEP_1";
             // A separator has no value, so VALUE is a bad attribute for it.
             expect(QX_STYLER_set_value(id, &v) == QX_STYLER_ERR_BAD_ATTRIBUTE, "separator has no value");
             v.item_id = "LIST";
             // LIST has three entries, so sub-item 7 is out of range.
             v.subitem_index = 7;
             expect(QX_STYLER_set_value(id, &v) == QX_STYLER_ERR_BAD_SUBITEM, "no entry 7");
             v.item_id = "TEXTWIN";
             // A count of 2 with a null string array is rejected instead of being read.
             v.count = 2;
             v.value.strings = nullptr;
             expect(QX_STYLER_set_value(id, &v) == QX_STYLER_ERR_BAD_VALUE, "null lines");
             // No dialog has an id 100 above this one, so the ask finds no dialog.
             expect(QX_STYLER_ask_value(id + 100, &v) == QX_STYLER_ERR_NO_DIALOG, "no dialog");
             return 0;
         }},
        {QX_STYLER_NULL_OBJECT, -1, 0, nullptr},
    };
    // The only scripted event, run after the constructor has made all of its changes.
    qx::scripted_user().check([](const qx::DialogView& d) {
        EXPECT_EQ(d.title(), "New Title");
        EXPECT_EQ(d.text("OPT_0"), "D");
        EXPECT_FALSE(d.sensitive("OPT_0"));
        EXPECT_TRUE(d.sensitive("OPT_0", 2));
        EXPECT_EQ(d.entries("EXP_LIST"), (std::vector<std::string>{"o=0", "q=2", "r=3", "s=4"}));
        EXPECT_EQ(d.text("EXP_LIST"), "s=4");
    });
    int response = 0;
    ASSERT_EQ(QX_STYLER_create_dialog("every_kind.dlg", table, 2, nullptr, &response), 0);
    // Comparing with an empty list prints every failed label if any expectation in the constructor
    // failed.
    EXPECT_EQ(problems, std::vector<std::string>{});
    EXPECT_EQ(QX_MEM_ask_live_blocks(), live_blocks);
    // No block is left live and none was freed twice, which checks the mix of free_value and
    // QX_free above.
    EXPECT_EQ(QX_MEM_ask_bad_frees(), 0);
}

// An injected failure of the whole create call, and dialog files found through environment
// folders.
TEST_F(DialogTest, FailureInjectionAndEnvironmentFolders) {
    QX_TEST_fail_call("QX_STYLER_create_dialog", 77, 1, 0);
    int response = 0;
    // The injected code, 77, is returned as the run's status.
    EXPECT_EQ(run("every_kind.dlg", &response), 77);
    // Found through CAVORA_DIR/application as well.
    QX_TEST_reset_host();
    dir.write("cavora/application/kq_dr_ui_scale.dlg", R"({"items": []})");
    qx::ui_set_env("CAVORA_DIR", (dir / "cavora").string());
    // An empty item list with no script still opens the dialog and closes it with cancel.
    EXPECT_EQ(run("kq_dr_ui_scale.dlg", &response), 0);
    EXPECT_EQ(response, QX_STYLER_RESPONSE_CANCEL);

    // Each application reads its own tree first: a file of one name in both trees is the die
    // tree's in the die application and the mold tree's in the mold application.
    dir.write("cavora/application/both.dlg", R"({"title": "Mold tree", "items": []})");
    // The same file name is written under both trees, with different titles.
    dir.write("stamvex/application/both.dlg", R"({"title": "Die tree", "items": []})");
    qx::ui_set_env("STAMVEX_DIR", (dir / "stamvex").string());
    // Application code 1 must read the CAVORA_DIR tree and 2 the STAMVEX_DIR tree; the title in
    // the transcript shows which file was read.
    for (auto [code, title] : {std::pair{1, "Mold tree"}, std::pair{2, "Die tree"}}) {
        ASSERT_EQ(QX_APP_set_application_code(code), 0);
        // Cleared so that the title check only sees the run in this pass.
        qx::clear_transcript();
        EXPECT_EQ(run("both.dlg", &response), 0);
        EXPECT_TRUE(qx::transcript_has_text(title)) << code;
    }
}

} // namespace

namespace {

// A callback that opens a second dialog: the inner one takes the events at the front of the
// queue, the outer one the rest, in script order.
int inner_response = 0;

// Opens a nested dialog while the outer one's activate callback is still running. The inner table
// holds only its end row, so the inner dialog has no callbacks at all. Answering 0 keeps the outer
// dialog open once the inner one returns.
int open_inner_cb(int, void*, QX_STYLER_item_value_type_p_t) {
    QX_STYLER_callback_info_t inner[] = {{QX_STYLER_NULL_OBJECT, -1, 0, nullptr}};
    // The status is ignored; only the response written into the global is checked.
    QX_STYLER_create_dialog("inner.dlg", inner, 1, nullptr, &inner_response);
    return 0;
}

// One queue serves both dialogs: events are taken from its front by whichever dialog is open
// innermost.
TEST(DialogNestingTest, InnerDialogTakesTheEventsAtTheFront) {
    QX_TEST_reset_host();
    ortz::test::TempDir dir("ui_nested");
    dir.write("outer.dlg",
              R"({"items": [{"id": "GEOLINK", "kind": "action_button"}, {"id": "DIM", "kind": "text"}]})");
    dir.write("inner.dlg",
              R"({"title": "Inner", "items": [{"id": "STEP", "kind": "radio_box", "entries": ["1", "2"]}]})");
    ASSERT_EQ(QX_STYLER_add_dialog_folder(dir.str().c_str()), 0);
    QX_STYLER_callback_info_t outer[] = {
        {"GEOLINK", QX_STYLER_ACTIVATE_REASON, 1, open_inner_cb},
        {QX_STYLER_NULL_OBJECT, -1, 0, nullptr},
    };
    auto& user = qx::scripted_user();
    // The activate opens the inner dialog, which consumes the choose, the title check and the OK.
    // The outer dialog then takes the text, its check and the cancel.
    user.activate("GEOLINK")
        .choose("STEP", 1)
        .check([](const qx::DialogView& d) { EXPECT_EQ(d.title(), "Inner"); })
        .press_ok()
        .set_text("DIM", "\"part\"::p1")
        .check([](const qx::DialogView& d) { EXPECT_EQ(d.text("DIM"), "\"part\"::p1"); })
        .press_cancel();
    int response = 0;
    ASSERT_EQ(QX_STYLER_create_dialog("outer.dlg", outer, 2, nullptr, &response), 0);
    // The inner dialog has no OK callback, so its OK closes it with the OK response.
    EXPECT_EQ(inner_response, QX_STYLER_RESPONSE_OK);
    EXPECT_EQ(response, QX_STYLER_RESPONSE_CANCEL);
    EXPECT_EQ(user.pending(), 0u);
    EXPECT_TRUE(user.faults().empty());
    // After both runs no dialog is reported open.
    EXPECT_FALSE(qx::open_dialog().has_value());
}

// The transcript and the queue are not part of the model: an undo leaves them as they are.
TEST(DialogNestingTest, UndoLeavesTranscriptAndQueueAlone) {
    QX_TEST_reset_host();
    // The snapshot is taken before both the transcript line and the queued answer are added.
    qx::Snapshot before = qx::take_snapshot();
    qx::transcript_add(qx::TranscriptKind::StatusLine, "", "after the mark");
    qx::scripted_user().answer_question(1);
    // Restoring must leave the transcript line and the queued event in place.
    qx::restore_snapshot(before);
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::StatusLine, "after the mark"));
    EXPECT_EQ(qx::scripted_user().pending(), 1u);
}

} // namespace

namespace {

// Every host call of a dialog run failing in turn: the run ends cleanly each time, with no host
// block left behind and nothing freed twice.
int asking_constructor(int id, void*, QX_STYLER_item_value_type_p_t) {
    const char* items[] = {"STR_NAME", "EXP_LIST", "TEXTWIN", "OPT_0"};
    const int attrs[] = {QX_STYLER_VALUE, QX_STYLER_SUBITEM_VALUES, QX_STYLER_VALUE,
                         QX_STYLER_SUBITEM_VALUES};
    for (int i = 0; i < 4; ++i) {
        QX_STYLER_item_value_type_t v{};
        v.item_id = items[i];
        v.item_attr = attrs[i];
        // On a failed ask it returns before free_value; the loop's leak check covers this path.
        if (QX_STYLER_ask_value(id, &v) != 0) return 1;
        QX_STYLER_free_value(&v);
    }
    QX_STYLER_item_value_type_t v{};
    v.item_id = QX_STYLER_DIALOG_INDEX;
    v.item_attr = QX_STYLER_SELECTION;
    if (QX_STYLER_ask_value(id, &v) != 0) return 1;
    // The dialog index with SELECTION gives an integer that is passed as the first argument to the
    // mask call.
    const QX_UI_mask_t mask[] = {{70, 0, 0}};
    return QX_UI_set_sel_mask(v.value.integer, QX_UI_MASK_CLEAR_AND_ENABLE, 1, mask) == 0 ? 0 : 1;
}

// Run n fails the n-th host call with 4242. The loop ends at the first run that makes fewer than n
// calls, meaning nothing was failed.
TEST(DialogFailureLoopTest, EveryHostCallFailingInTurnEndsCleanly) {
    ortz::test::TempDir dir("ui_loop");
    dir.write("every_kind.dlg", kEveryKind);
    QX_STYLER_callback_info_t table[] = {
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_CONSTRUCTOR_REASON, 0, asking_constructor},
        {QX_STYLER_NULL_OBJECT, -1, 0, nullptr},
    };
    for (int n = 1;; ++n) {
        QX_TEST_reset_host();
        ASSERT_EQ(QX_STYLER_add_dialog_folder(dir.str().c_str()), 0);
        // Baselines are taken after the folder is registered, so each pass checks only what the
        // dialog run itself allocates and frees.
        const int blocks = QX_MEM_ask_live_blocks();
        const int bad = QX_MEM_ask_bad_frees();
        qx::scripted_user().press_ok();
        QX_TEST_fail_nth_call(n, 4242);
        int response = 0;
        int rc = QX_STYLER_create_dialog("every_kind.dlg", table, 2, nullptr, &response);
        // If at least n calls were made, then the n-th was failed in this run.
        const bool failed_somewhere = QX_TEST_ask_call_count() >= n;
        // Cleared before the checks that follow, so they run with no failure armed.
        QX_TEST_clear_failures();
        EXPECT_EQ(QX_MEM_ask_live_blocks(), blocks) << n;
        EXPECT_EQ(QX_MEM_ask_bad_frees(), bad) << n;
        EXPECT_FALSE(qx::open_dialog().has_value()) << n;
        if (!failed_somewhere) {
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(response, QX_STYLER_RESPONSE_OK);
            break;
        }
        // The failed call ends the run with its code, closes the dialog from the constructor, or
        // is one the engine gets past (an environment lookup of a dialog folder).
        EXPECT_TRUE(rc == 4242 || response == QX_STYLER_RESPONSE_CLOSED || response == QX_STYLER_RESPONSE_OK)
            << n;
        // A bound on the loop, in case the run never stops reaching the n-th call.
        ASSERT_LT(n, 50);
    }
}

} // namespace

namespace {

// A button marked insensitive, a hidden button and a button the file omits all refuse presses.
TEST(DialogButtonsTest, ButtonsDeclaredInsensitiveOrHiddenCannotBePressed) {
    QX_TEST_reset_host();
    ortz::test::TempDir dir("ui_buttons");
    // OK is declared insensitive, Back is plain, Cancel is hidden, and Apply is not listed at all.
    dir.write(
        "nav.dlg",
        R"({"buttons": [{"name": "OK", "sensitive": false}, "Back", {"name": "Cancel", "visible": false}],
                             "items": []})");
    ASSERT_EQ(QX_STYLER_add_dialog_folder(dir.str().c_str()), 0);
    // Preset to -1, so a stale value shows that the constructor never ran.
    static int sensitive_ok = -1;
    QX_STYLER_callback_info_t table[] = {
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_CONSTRUCTOR_REASON, 0,
         [](int id, void*, QX_STYLER_item_value_type_p_t) {
             QX_STYLER_item_value_type_t v{};
             v.item_id = QX_STYLER_NAV_INDEX;
             v.item_attr = QX_STYLER_SENSITIVITY;
             v.subitem_index = 0;
             // Sub-item 0 of the navigation row is OK, and its status must read 0 as declared in
             // the file. The ask's return code is not checked.
             QX_STYLER_ask_value(id, &v);
             sensitive_ok = v.value.integer;
             return 0;
         }},
        {QX_STYLER_NULL_OBJECT, -1, 0, nullptr},
    };
    auto& user = qx::scripted_user();
    // The first three presses are refused, and Back, the only usable button, ends the run with the
    // back response.
    user.press_ok().press_apply().press_cancel().press_back();
    int response = 0;
    ASSERT_EQ(QX_STYLER_create_dialog("nav.dlg", table, 2, nullptr, &response), 0);
    EXPECT_EQ(sensitive_ok, 0);
    EXPECT_EQ(response, QX_STYLER_RESPONSE_BACK);
    const auto faults = user.faults();
    // One fault each for OK, Apply and Cancel; the Back press closes the dialog without a fault.
    ASSERT_EQ(faults.size(), 3u);
    EXPECT_NE(faults[0].find("OK button of dialog nav.dlg is insensitive"), std::string::npos);
    EXPECT_NE(faults[1].find("shows no Apply button"), std::string::npos);
    EXPECT_NE(faults[2].find("shows no Cancel button"), std::string::npos);
}

} // namespace
