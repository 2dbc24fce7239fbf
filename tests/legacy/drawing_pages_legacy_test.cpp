// The older build's differences in the drawing pages and commands: the origin dialog has no UPDATE
// button and the entry registers no object classes; the component page's side values are fixed;
// the component drawing command checks the module and answers that its classic dialog is absent.
#include "../comint/bom_fixture.h"
#include "../comint/hole_report_fixture.h"

#include "ortzcomint/drafting.h"
#include "qx/transcript.h"
#include "qx/undo.h"

namespace {
class LegacyOriginDialog : public hole_test::ReportTest {};
} // namespace

TEST_F(LegacyOriginDialog, NoUpdateButtonAndNoObjectClasses) {
    new_plate();
    drill(20, 20, QX_MODL_SIMPLE_HOLE, true, "6");
    sheet();
    QX_APP_set_current_module(1);
    QX_DRAW_set_display_state(2);
    auto& user = qx::scripted_user();
    user.activate("UPDATE") // the older build's table has no callback for it: nothing happens
        .choose_text("LST_ORDS", "ORDINATE1")
        .choose("RAD_SEL_STEPS", 1);
    user.check([](const qx::DialogView& d) { EXPECT_TRUE(d.visible("SW_BEG_VIEW")); }).press_cancel();
    KQ_HOLE_REPORT_entry("KQ_DR_HR_CREATE");
    EXPECT_EQ(user.report(), "");
    unsigned int id = 0;
    UDOBJ_ask_class_id_of_name("HOLE_REPORT_TABLE_UDO", &id);
    EXPECT_EQ(id, 0u);
}

namespace {
class LegacyPages : public bom_test::BomTest {
protected:
    void SetUp() override {
        BomTest::SetUp();
        qx::set_environment_variable("CAVORA_DIR", ortz::test::binary_path("/data/cavora").c_str());
        build_project();
    }
};
} // namespace

TEST_F(LegacyPages, FixedSideValuesAndComponentCommand) {
    QX_APP_set_application_code(1);
    qx::scripted_user()
        .switch_page(2)
        .check([](const qx::DialogView& d) {
            EXPECT_EQ(d.entries("OPT_FILT_VALUE"), (std::vector<std::string>{"A", "B", "Hide"}));
        })
        .press_cancel();
    KQ_DRAFT_entry();
    EXPECT_EQ(qx::scripted_user().report(), "");

    // The component drawing command: outside Drafting its own message; in Drafting the classic
    // dialog is not there, the user is told and the mark is taken back.
    QX_APP_set_current_module(QX_APP_MODELING);
    KQ_COMPONENT_entry();
    EXPECT_TRUE(
        qx::transcript_has_text("Please set to TQ Drafting (Ctrl+Shift+D) before using this module."));
    QX_APP_set_current_module(QX_APP_DRAFTING);
    const int marks = QX_UNDO_ask_num_marks();
    KQ_COMPONENT_entry();
    EXPECT_TRUE(qx::transcript_has_text("Selected Objects are not supported for this operation"))
        << qx::transcript_text();
    EXPECT_EQ(QX_UNDO_ask_num_marks(), marks);
}
