// The older build's differences in the drawing pages and commands: the origin dialog has no UPDATE
// button and the entry registers no object classes; the component page's side values are fixed;
// the component drawing command checks the module and opens its classic dialog.
#include "../comint/bom_fixture.h"
#include "../comint/hole_report_fixture.h"

#include "ortzcomint/drafting.h"
#include "qx/draw.h"
#include "qx/modeling.h"
#include "qx/testing.h"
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

    // The component drawing command: outside Drafting its own message.
    QX_APP_set_current_module(QX_APP_MODELING);
    KQ_COMPONENT_entry();
    EXPECT_TRUE(
        qx::transcript_has_text("Please set to TQ Drafting (Ctrl+Shift+D) before using this module."));
    EXPECT_FALSE(qx::transcript_has(qx::TranscriptKind::DialogShown, "kq_dr_ui_comp_draw.dlg"));
}

TEST_F(LegacyPages, ComponentCommandOpensTheClassicDialog) {
    QX_APP_set_application_code(1);
    QX_APP_set_current_module(QX_APP_DRAFTING);
    {
        ASSERT_EQ(ASSY_set_work_part(plate), 0);
        const char* lengths[3] = {"100", "60", "20"};
        const double corner[3] = {0, 0, 0};
        tag_t feature = NULL_TAG;
        ASSERT_EQ(QX_MODL_create_block(corner, nullptr, lengths, &feature), 0);
    }
    // The work part is a sub-assembly: the displayed part becomes the work part.
    ASSERT_EQ(ASSY_set_work_part(sub), 0);
    const int marks = QX_UNDO_ask_num_marks();
    qx::scripted_user()
        .check([](const qx::DialogView& d) {
            EXPECT_EQ(d.entries("MLT_COMP_LIST"),
                      (std::vector<std::string>{"plate", "pin", "ejector_sub", "screw"}));
        })
        .choose_text("MLT_COMP_LIST", "plate")
        .press_ok()
        .choose_text("OPT_DFILE", "Self Contained")
        .check([](const qx::DialogView& d) { EXPECT_EQ(d.text("OPT_TNAMES"), "comp_a3_.prt"); })
        .activate("BLO_ACTIONS", 0)
        .press_ok();
    KQ_COMPONENT_entry();
    EXPECT_EQ(qx::scripted_user().report(), "");
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::HelpPushed, "MOLD_detail_draw"));
    int n = 0;
    tag_t* drawings = nullptr;
    ASSERT_EQ(QX_DRAW_ask_drawings(plate, &n, &drawings), 0);
    QX_free(drawings);
    EXPECT_EQ(n, 1);
    // The run stays as one undo step; the dialog ended with the top part displayed.
    EXPECT_EQ(QX_UNDO_ask_num_marks(), marks + 1);
    EXPECT_EQ(QX_PART_ask_display_part(), top);

    // A dialog that cannot be opened: its failure is shown and the step is taken back.
    QX_TEST_fail_call("QX_STYLER_create_dialog", 1460001, 1, 0);
    qx::clear_transcript();
    KQ_COMPONENT_entry();
    EXPECT_EQ(QX_UNDO_ask_num_marks(), marks + 1);
    EXPECT_EQ(bom_test::count_entries(qx::TranscriptKind::MessageBox, ""), 1) << qx::transcript_text();
}

// Back from the component types to the side attribute: the older build offers its fixed sides again
// and fills the lists for "A", so that Assign then writes side "A" on the component chosen.
TEST_F(LegacyPages, SideAttributeChosenAgainAssignsTheFirstFixedSide) {
    QX_APP_set_application_code(1);
    QX_DEFAULTS_set_value("KQ_Drawing_ComponentTypes1", "PLATE,PIN");
    auto& user = qx::scripted_user();
    user.switch_page(2)
        .choose("OPT_FILT_NAME", 1)
        .check([](const qx::DialogView& d) {
            EXPECT_EQ(d.entries("OPT_FILT_VALUE"), (std::vector<std::string>{"PLATE", "PIN"}));
        })
        .choose("OPT_FILT_NAME", 0)
        .check([](const qx::DialogView& d) {
            EXPECT_EQ(d.entries("OPT_FILT_VALUE"), (std::vector<std::string>{"A", "B", "Hide"}));
        })
        .choose_text("MLT_ALL_COMP", "pin")
        .activate("ACT_ASSIGN_ATTRIB")
        .press_cancel();
    KQ_DRAFT_entry();
    EXPECT_EQ(user.report(), "") << qx::transcript_text();
    EXPECT_EQ(bom_test::attribute(pin, "KQ_SIDE"), "A");
    EXPECT_EQ(bom_test::attribute(pin, "KQ_COMPONENT_NAME"), "<none>");
}
