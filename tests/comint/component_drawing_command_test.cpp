// The component drawing command: outside Drafting it only says so; in Drafting it runs the host's
// command class on the root part under one undo step, and a failing class takes the step back.
#include "bom_fixture.h"
#include "support/temp_dir.h"
#include "support/undo_marks.h"

#include "ortzcomint/drafting.h"
#include "qx/attributes.h"
#include "qx/command_class.h"
#include "qx/testing.h"
#include "qx/tooling.h"
#include "qx/transcript.h"
#include "qx/undo.h"

using namespace bom_test;

namespace {

constexpr const char* kClass = "OKV::ToolingUI::UICompCompDrawing";

using ortz::test::undo_mark_names;

class ComponentCommand : public BomTest {
protected:
    void SetUp() override {
        BomTest::SetUp();
        build_project();
    }
    void TearDown() override {
        qx::install_command_behaviour(kClass, nullptr);
        BomTest::TearDown();
    }
};

} // namespace

TEST_F(ComponentCommand, OutsideDraftingOnlyTheMessage) {
    int runs = 0;
    qx::install_command_behaviour(kClass, [&](const qx::CommandContext&) { return ++runs, 0; });
    QX_APP_set_current_module(QX_APP_MODELING);
    KQ_COMPONENT_entry();
    EXPECT_TRUE(qx::transcript_has_text("To use this command, change application to Drafting."));
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(undo_mark_names().empty());
}

TEST_F(ComponentCommand, RunsTheClassOnTheRootPartAsOneUndoStep) {
    QX_APP_set_current_module(QX_APP_DRAFTING);
    // The work part is a sub-assembly: the class finds the root part as the work part.
    ASSERT_EQ(ASSY_set_work_part(sub), 0);
    tag_t work_in_class = 0;
    qx::install_command_behaviour(kClass, [&](const qx::CommandContext&) {
        work_in_class = CONTEXT_ask_work_part();
        return 0;
    });
    KQ_COMPONENT_entry();
    EXPECT_EQ(work_in_class, top);
    EXPECT_EQ(undo_mark_names(), (std::vector<std::string>{"Create Component Drawing"}));
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::HelpPushed, "MOLD_comp_draw"));

    // A failing class: the step is taken back.
    qx::install_command_behaviour(kClass, [](const qx::CommandContext&) { return 7; });
    KQ_COMPONENT_entry();
    EXPECT_EQ(undo_mark_names(), (std::vector<std::string>{"Create Component Drawing"}));
}

TEST_F(ComponentCommand, NoTopPart) {
    QX_APP_set_current_module(QX_APP_DRAFTING);
    QX_ATTR_delete(top, QX_ATTR_string, "ZB_TOP");
    int runs = 0;
    qx::install_command_behaviour(kClass, [&](const qx::CommandContext&) { return ++runs, 0; });
    KQ_COMPONENT_entry();
    EXPECT_TRUE(qx::transcript_has_text("Cannot set to mold assembly top part"));
    EXPECT_EQ(runs, 0);
    // The die application without a project part ends silently.
    QX_TOOLING_set_wizard_type(2);
    qx::clear_transcript();
    KQ_COMPONENT_entry();
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(qx::transcript_has_text("Cannot set"));
}

// The root part cannot be made the work part: the class does not run, and the user is told why
// rather than left with nothing.
TEST_F(ComponentCommand, RootThatCannotBeTheWorkPartIsTold) {
    QX_APP_set_current_module(QX_APP_DRAFTING);
    ASSERT_EQ(ASSY_set_work_part(sub), 0);
    int runs = 0;
    qx::install_command_behaviour(kClass, [&](const qx::CommandContext&) { return ++runs, 0; });
    QX_TEST_fail_call("PART_set_displayed_part", 1800011, -1, 0);
    QX_TEST_fail_call("ASSY_set_work_part", 1800011, -1, 0);
    KQ_COMPONENT_entry();
    QX_TEST_clear_failures();
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(qx::transcript_has_text("the root part cannot be made the work part"))
        << qx::transcript_text();
}
