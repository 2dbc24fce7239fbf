// The assembly drawing command: its dialog run under the undo mark, page switches by script,
// OK / Apply / Cancel, failing pages, and the shared dialog callbacks.
#include "bom_fixture.h"
#include "support/temp_dir.h"
#include "support/undo_marks.h"

#include "ortzcomint/drafting.h"
#include "qx/environment.h"
#include "qx/libneeds_bom_draft.h"
#include "qx/ui.h"
#include "qx/undo.h"

using namespace bom_test;

namespace {

constexpr const char* kNotSupported = "Selected Objects are not supported for this operation";

using ortz::test::undo_mark_names;

class DraftCommand : public BomTest {
protected:
    void SetUp() override {
        BomTest::SetUp();
        QX_STYLER_add_dialog_folder(ortz::test::source_path("/data/stamvex/application").c_str());
        // The shipped data trees with their drawing templates.
        qx::set_environment_variable("CAVORA_DIR", ortz::test::binary_path("/data/cavora").c_str());
        qx::set_environment_variable("STAMVEX_DIR", ortz::test::binary_path("/data/stamvex").c_str());
        build_project();
    }
    int message_boxes(const std::string& text) { return count_entries(qx::TranscriptKind::MessageBox, text); }
};

TEST_F(DraftCommand, PagesSwitchedByScriptThenApplyAndCancelKeepTheMark) {
    auto& user = qx::scripted_user();
    user.check(
            [](const qx::DialogView& d) {
                EXPECT_EQ(d.title(), "Assembly Drawing");
                EXPECT_EQ(d.page(), 0);
                EXPECT_FALSE(d.visible("PAGE_BEG_TITLE"));
                EXPECT_FALSE(d.visible("PAGE_BEG_BALLOON"));
                EXPECT_TRUE(d.visible("PAGE_BEG_VIEW"));
            },
            "constructor")
        .switch_page(3)
        .check([](const qx::DialogView& d) {
            // Nothing chosen in "LST_NAME": no OK or Apply on the views page.
            EXPECT_FALSE(d.sensitive(QX_STYLER_NAV_INDEX, 0));
            EXPECT_FALSE(d.sensitive(QX_STYLER_NAV_INDEX, 1));
        })
        .switch_page(2)
        .check([](const qx::DialogView& d) { EXPECT_TRUE(d.sensitive(QX_STYLER_NAV_INDEX, 1)); })
        .switch_page(4)
        .check([](const qx::DialogView& d) { EXPECT_FALSE(d.sensitive(QX_STYLER_NAV_INDEX, 0)); })
        .switch_page(1)
        .switch_page(0)
        .check([](const qx::DialogView& d) { EXPECT_TRUE(d.sensitive(QX_STYLER_NAV_INDEX, 1)); })
        .set_text("NAME", "   ")      // entering the name applies it too
        .press_apply()                // no drawing name: the drawing page says so; the dialog stays open
        .activate("ACT_UPDATE_VIEWS") // no drawing yet: nothing to update, nothing to say
        .press_cancel();
    KQ_DRAFT_entry();
    EXPECT_EQ(message_boxes("Please input valid drawing name."), 2);
    EXPECT_EQ(message_boxes(kNotSupported), 0);
    EXPECT_EQ(undo_mark_names(), (std::vector<std::string>{"Create Mold Drawing"}));
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::HelpPushed, "MOLD_draft"));
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::Cue, "Choose View to create"));
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::Cue, "Select Edge(s)/Curve(s) for creation"));
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::DialogClosed, "response 3"));
    int loads = 0;
    QX_ZELK_ask_parent_loads(top, &loads);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(OKV::Annot::ParametricText::ReferenceCache::BeginCount(top), 1);
    EXPECT_EQ(OKV::Annot::ParametricText::ReferenceCache::EndCount(top), 1);
    int cursor = -1;
    QX_UI_ask_cursor_view(&cursor);
    EXPECT_EQ(cursor, 0); // restored
}

TEST_F(DraftCommand, OkByPage) {
    // OK on page 4 ends the dialog without doing anything (its buttons are insensitive there, so
    // the callback is called as the host would); on the drawing page it reports and ends.
    qx::scripted_user().switch_page(4).check([](const qx::DialogView& d) {
        KQ_DR_draw_t draw;
        kq_dr_draw_init(&draw);
        EXPECT_EQ(KQ_DR_MAIN_ok_cb(d.id(), &draw, nullptr), 1);
        EXPECT_EQ(KQ_DR_MAIN_apply_cb(d.id(), &draw, nullptr), 0);
    });
    KQ_DRAFT_entry();
    EXPECT_EQ(message_boxes(kNotSupported), 0);
    qx::clear_transcript();
    // OK on the drawing page with a name it refuses keeps the dialog open; the next OK makes the
    // drawing and ends it.
    qx::scripted_user().press_ok().set_text("NAME", "SHEET1").press_ok();
    KQ_DRAFT_entry();
    EXPECT_EQ(message_boxes("Please input valid drawing name."), 1);
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::DialogClosed, "response 2"));
    int n = 0;
    tag_t* drawings = nullptr;
    ASSERT_EQ(QX_DRAW_ask_drawings(top, &n, &drawings), 0);
    QX_free(drawings);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(undo_mark_names(), (std::vector<std::string>{"Create Mold Drawing", "Create Mold Drawing"}));
}

TEST_F(DraftCommand, FailingPageUndoesTheMark) {
    // The constructor cannot hide the title page: the dialog ends at once and the command fails.
    QX_ATTR_assign_string(pin, "BEFORE", "1");
    QX_TEST_fail_call("QX_STYLER_set_value", 1460005, 1, 1);
    KQ_DRAFT_entry();
    EXPECT_TRUE(undo_mark_names().empty());
    char text[QX_FAIL_MESSAGE_BUFSIZE];
    QX_get_fail_message(1460005, text);
    EXPECT_EQ(message_boxes(text), 1);
    EXPECT_EQ(attribute(pin, "BEFORE"), "1");

    // A mark that cannot be set: nothing happens but the report.
    qx::clear_transcript();
    QX_TEST_fail_call("UNDO_TQ_set_mark", 1800015, 1, 0);
    KQ_DRAFT_entry();
    EXPECT_FALSE(qx::transcript_has(qx::TranscriptKind::DialogShown, "kq_dr_ui_main.dlg"));
    EXPECT_TRUE(undo_mark_names().empty());
}

TEST_F(DraftCommand, ApplicationsAndMissingWorkPart) {
    QX_APP_set_application_code(2);
    qx::scripted_user().check([](const qx::DialogView& d) {
        EXPECT_EQ(d.file().find("kq_dr_ui_main_svx.dlg") != std::string::npos, true);
        EXPECT_EQ(d.title(), "Create/Edit Progressive Die Drawing");
        EXPECT_EQ(d.entries("OPT_FILT_NAME"), (std::vector<std::string>{"KQ_SIDE", "SVX_COMPONENT_NAME"}));
    });
    KQ_DRAFT_entry();
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::HelpPushed, "SVXKZ_draft"));

    qx::clear_transcript();
    QX_APP_set_application_code(4);
    KQ_DRAFT_entry();
    EXPECT_TRUE(qx::transcript().empty());

    QX_APP_set_application_code(1);
    QX_TEST_reset_host();
    KQ_DRAFT_entry();
    EXPECT_EQ(count_entries(qx::TranscriptKind::MessageBox, "No active part"), 1);
}

TEST_F(DraftCommand, SharedCallbacks) {
    EXPECT_EQ(KQ_HR_AD_select_step_cb(0, nullptr, nullptr), 0);
    EXPECT_EQ(STD_REG_ok_cb(0, nullptr, nullptr), 0);
    EXPECT_EQ(KQ_DR_MAIN_rad_item_no_cb(0, nullptr, nullptr), 0);
    EXPECT_EQ(KQ_HR_AD_ok_cb(0, nullptr, nullptr), 1);
    EXPECT_EQ(STD_back_cb(0, nullptr, nullptr), 1);
    QX_TEST_fail_call("QX_SESSION_open", 700001, 2, 0);
    EXPECT_EQ(KQ_HR_AD_select_step_cb(0, nullptr, nullptr), 1); // no session: end the dialog
    EXPECT_EQ(KQ_HR_AD_ok_cb(0, nullptr, nullptr), 1);
}

} // namespace
