// The interactive calls outside dialog files: scripted answers, the defaults when nothing is
// queued, and what reaches the transcript.
#include "qx/command_class.h"
#include "qx/memory.h"
#include "qx/scripted_user.h"
#include "qx/testing.h"
#include "qx/transcript.h"
#include "qx/ui.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class UiCallsTest : public ::testing::Test {
protected:
    void SetUp() override { QX_TEST_reset_host(); }
};

// When no answers are queued, each call returns its default: 0 for the question, -1 for the
// choice, the cancel codes for the text, file, position, point and legacy calls, and no lines from
// the editor. The text buffer keeps its proposal.
TEST_F(UiCallsTest, DefaultsWhenNothingIsQueued) {
    int r = -9;
    const char* yes_no[] = {"Yes ", "##89No"};
    const char* line[] = {"Save it?"};
    ASSERT_EQ(QX_UI_question_dialog("Confirm", 3, 1, line, 2, yes_no, &r), 0);
    EXPECT_EQ(r, 0);
    ASSERT_EQ(QX_UI_choice_box("Components Name Exists :", 2, yes_no, 1, &r), 0);
    EXPECT_EQ(r, -1);
    char text[133] = "proposal";
    ASSERT_EQ(QX_UI_ask_text("Component Name", "Name", text, sizeof text, &r), 0);
    EXPECT_EQ(r, QX_UI_CANCEL);
    EXPECT_STREQ(text, "proposal");
    char file[257] = "";
    ASSERT_EQ(QX_UI_file_box("Select directory and file.", "Selection Dialog", "C:\\lib\\*.xls",
                             "C:\\lib\\*.xls", file, &r),
              0);
    EXPECT_EQ(r, QX_UI_FILE_CANCEL);
    double pos[3] = {0, 0, 0};
    unsigned int view = 0;
    ASSERT_EQ(QX_UI_specify_screen_position("Specify screen position", nullptr, nullptr, pos, &view, &r), 0);
    EXPECT_EQ(r, QX_UI_POS_CANCEL);
    int method = 6;
    ASSERT_EQ(QX_UI_point_construct("Select point", &method, nullptr, pos, &r), 0);
    EXPECT_EQ(r, QX_UI_POINT_CANCEL);
    EXPECT_EQ(uc1616("Parts List note", pos), QX_UI_LEGACY_CANCEL);
    int n = 5;
    char** lines = nullptr;
    ASSERT_EQ(
        QX_KQ_ui_create_annotation_editor("Enter Text or Select Text for Editing", 1, 1, line, &n, &lines),
        0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(lines, nullptr);
    ASSERT_EQ(QX_KQ_create_reposition_dialog(&r, 0, nullptr), 0);
    // With nothing queued, the reposition dialog answers 3.
    EXPECT_EQ(r, 3);
    QX_UI_message_buttons_t buttons = {{"&Yes", "&No", nullptr}, {-2, -3, 0}};
    ASSERT_EQ(QX_UI_message_dialog("Warning", QX_UI_MESSAGE_WARNING, 1, line, &buttons, &r), 0);
    EXPECT_EQ(r, 0);
    QX_UI_message_buttons_t ok = {{"OK", nullptr, nullptr}, {1, 0, 0}};
    ASSERT_EQ(QX_UI_message_dialog("Information", QX_UI_MESSAGE_INFORMATION, 1, line, &ok, &r), 0);
    EXPECT_EQ(r, 1); // a one-button box is acknowledged

    int defaults = 0;
    for (const auto& e : qx::transcript())
        defaults += e.kind == qx::TranscriptKind::Default;
    // Ten of the eleven calls above leave a Default entry in the transcript.
    EXPECT_EQ(defaults, 10);
    // The question is written with its line and its button labels in brackets, then "->
    // dismissed".
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::Question, "Save it? [Yes |##89No] -> dismissed"));
}

TEST_F(UiCallsTest, ScriptedAnswersInOrder) {
    auto& user = qx::scripted_user();
    // Each call takes the next queued answer of its own kind, in order. The later
    // `answer_question(1)` is the one used by the message dialog below.
    user.answer_question(2)
        .answer_choice(3)
        .answer_text("MY_PART_0123456789", QX_UI_OK)
        .choose_file("C:\\lib\\new.xls")
        .answer_position({1, 2, 3}, 9, QX_UI_POS_PICKED, {{0, 0, 0}, {1, 1, 0}})
        .answer_point({4, 5, 6}, 5, 0, QX_UI_POINT_OK)
        .answer_lines({"edited", "second"})
        .answer_question(1)
        .answer_rectangle({0, 0, 0}, {10, 20, 0});
    int r = 0;
    const char* labels[] = {"Overwrite", "Rename"};
    ASSERT_EQ(QX_UI_question_dialog("", 2, 0, nullptr, 2, labels, &r), 0);
    EXPECT_EQ(r, 2);
    const char* options[] = {"Change the Name", "Add Named Part", "Edit Named Part"};
    ASSERT_EQ(QX_UI_choice_box("Components Name Exists :", 3, options, 1, &r), 0);
    EXPECT_EQ(r, 3);
    // The 8-byte buffer holds seven characters and the terminator, so the answer is cut to
    // "MY_PART".
    char text[8] = "p";
    ASSERT_EQ(QX_UI_ask_text("Component Name", "Name", text, sizeof text, &r), 0);
    EXPECT_EQ(r, QX_UI_OK);
    EXPECT_STREQ(text, "MY_PART"); // cut to the buffer
    char file[257] = "";
    ASSERT_EQ(QX_UI_open_part_box("Open", "*.prt", "a.prt", file, &r), 0);
    EXPECT_EQ(r, QX_UI_FILE_OK);
    EXPECT_STREQ(file, "C:\\lib\\new.xls");

    // The callback is a lambda with no captures, passed as a plain function pointer, so it reaches
    // `moved` only because `moved` is static. The callback is called once per queued motion point,
    // giving X 0 and then 1, each time with view 9.
    static std::vector<double> moved;
    moved.clear();
    double pos[3] = {0, 0, 0};
    unsigned int view = 0;
    ASSERT_EQ(QX_UI_specify_screen_position(
                  "Pick two points to define layout extents",
                  [](double p[3], unsigned int v, void*) {
                      moved.push_back(p[0]);
                      EXPECT_EQ(v, 9u);
                  },
                  nullptr, pos, &view, &r),
              0);
    EXPECT_EQ(r, QX_UI_POS_PICKED);
    EXPECT_EQ(moved, (std::vector<double>{0, 1}));
    EXPECT_EQ(pos[2], 3.0);
    int method = 6;
    // The legacy point call takes the queued point answer: method 5 and X=4.
    EXPECT_EQ(QX_UI_point_subfunction("Pick up a point for <DEPTH>:", &method, pos), QX_UI_LEGACY_GIVEN);
    EXPECT_EQ(method, 5);
    EXPECT_EQ(pos[0], 4.0);
    int n = 0;
    char** lines = nullptr;
    const char* one[] = {"old"};
    ASSERT_EQ(
        QX_KQ_ui_create_annotation_editor("Enter Text or Select Text for Editing", 1, 1, one, &n, &lines), 0);
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(lines[0], "edited");
    // The editor's lines are host memory, freed as a string array. The check for wrong frees below
    // counts on this.
    QX_free_string_array(n, lines);
    QX_UI_message_buttons_t buttons = {{"&Yes", "&No", nullptr}, {-2, -3, 0}};
    ASSERT_EQ(QX_UI_message_dialog("Information", QX_UI_MESSAGE_INFORMATION, 1, one, &buttons, &r), 0);
    // A queued question answer of 1 picks the first button, whose value is -2.
    EXPECT_EQ(r, -2);
    double c1[3], c2[3];
    ASSERT_EQ(QX_UI_specify_rectangle("Drag a rectangle", c1, c2, &view, &r), 0);
    EXPECT_EQ(c2[1], 20.0);
    // All nine queued answers have been used.
    EXPECT_EQ(user.pending(), 0u);
    EXPECT_EQ(QX_MEM_ask_bad_frees(), 0);
}

TEST_F(UiCallsTest, AnAnswerOfAnotherKindStaysQueuedAndIsReported) {
    auto& user = qx::scripted_user();
    user.choose_file("C:\\x.prt");
    int r = 0;
    const char* labels[] = {"Yes", "No"};
    // The queued file answer does not fit a question, so the question returns its default of 0 and
    // the answer stays queued. `unconsumed` describes it as text.
    ASSERT_EQ(QX_UI_question_dialog("Q", 3, 0, nullptr, 2, labels, &r), 0);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(user.unconsumed(), std::vector<std::string>{"answer file C:\\x.prt"});
    // The reset clears both the queue and the transcript.
    QX_TEST_reset_host();
    EXPECT_EQ(user.pending(), 0u);
    EXPECT_TRUE(qx::transcript().empty());
}

TEST_F(UiCallsTest, LinesWindowsAndHelpReachTheTranscriptInOrder) {
    const char* lines[] = {"Cannot assign the attribute A to the added standard part"};
    EXPECT_EQ(HELP_push_context("MOLD_register1"), 0);
    EXPECT_EQ(QX_UI_set_prompt("Choose a part and specify dimensions"), 0);
    EXPECT_EQ(QX_UI_set_status("Drawing Created"), 0);
    // The legacy message call returns 1.
    EXPECT_EQ(uc1601("No active part", 1), 1);
    EXPECT_EQ(QX_UI_information_dialog("", 1, lines), 0);
    EXPECT_EQ(QX_UI_write_listing_window("row 1"), 0);
    EXPECT_EQ(QX_UI_close_listing_window(), 0);
    EXPECT_EQ(HELP_pop_context(), 0);
    // The help stack is empty after the first pop, so the second pop fails, and the transcript
    // shows only one pop.
    EXPECT_EQ(HELP_pop_context(), QX_UI_ERR_NO_HELP_CONTEXT);
    EXPECT_EQ(qx::transcript_text(),
              "[help pushed] MOLD_register1\n"
              "[prompt] Choose a part and specify dimensions\n"
              "[status] Drawing Created\n"
              "[message] No active part\n"
              "[information] Cannot assign the attribute A to the added standard part\n"
              "[listing] (opened)\n"
              "[listing] row 1\n"
              "[listing] (closed)\n"
              "[help popped] MOLD_register1\n");
}

// Command classes: environment switch, pre-check, the installed behaviour, exit callback.
struct Calls {
    // The recorded steps, with the value the pre-check returns. The variable is global because the
    // callbacks below are lambdas with no captures, used as plain function pointers.
    std::vector<std::string> order;
    int precheck_answer = 1;
};
Calls calls;

TEST_F(UiCallsTest, CommandClassRunsBetweenPreCheckAndExit) {
    calls = Calls{};
    // The behaviour is installed under the class name. While it runs, the current command reported
    // is that same class.
    qx::install_command_behaviour("OKV::ToolingUI::UICompPocket", [](const qx::CommandContext& c) {
        calls.order.push_back("behaviour " + c.class_name);
        char name[257];
        UIFW_ask_current_command(name);
        calls.order.push_back(std::string("current ") + name);
        return 0;
    });
    auto precheck = []() {
        calls.order.push_back("precheck");
        return calls.precheck_answer;
    };
    auto exit_cb = []() {
        calls.order.push_back("exit");
        return 1;
    };
    // Switching the environment to 5 is recorded as "0 -> 5". The run is entered with the
    // pre-check and exit callbacks, and the transcript records that it ended with 0.
    EXPECT_EQ(RTENV_set_env(5), 0);
    EXPECT_EQ(UIFW_set_command_class("OKV::ToolingUI::UICompPocket"), 0);
    EXPECT_EQ(TQUI_enter_global_da2(UI_APP_event_loop, nullptr, precheck, exit_cb), 0);
    EXPECT_EQ(RTENV_set_env(0), 0);
    const std::vector<std::string> expected = {"precheck", "behaviour OKV::ToolingUI::UICompPocket",
                                               "current OKV::ToolingUI::UICompPocket", "exit"};
    EXPECT_EQ(calls.order, expected);
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::CommandClass, "0 -> 5"));
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::CommandClass, "ended with 0"));

    // A pre-check answering 0 skips the command; the exit callback still runs.
    calls = Calls{};
    calls.precheck_answer = 0;
    EXPECT_EQ(UIFW_set_command_class("OKV::ToolingUI::UICompPocket"), 0);
    // With no event loop and a pre-check returning 0, only the pre-check and the exit callback
    // run.
    EXPECT_EQ(TQUI_enter_global_da2(nullptr, nullptr, precheck, exit_cb), 0);
    EXPECT_EQ(calls.order, (std::vector<std::string>{"precheck", "exit"}));

    // Launched by the library's own launch function; a class with no behaviour ends at once.
    EXPECT_EQ(TQUI_enter_global_da2(
                  UI_APP_event_loop,
                  [] { return UIFW_create_command("OKV::ToolingUI::UICompCompDrawing", nullptr, nullptr); },
                  nullptr, nullptr),
              0);
    // The class created by the launch function has no behaviour installed, so the command ends at
    // once and the transcript says so.
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::CommandClass, "no behaviour installed"));
    int builder = 42;
    // The builder is passed in as the command's methodic object, and the behaviour's return value
    // comes back as the call's result, 42 here.
    qx::install_command_behaviour("OKV::ToolingUI::UICompStockSize", [](const qx::CommandContext& c) {
        return *static_cast<int*>(c.methodic_object);
    });
    EXPECT_EQ(UIFW_run_command_on_object("OKV::ToolingUI::UICompStockSize", &builder), 42);
}

} // namespace
