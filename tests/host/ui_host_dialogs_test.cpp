// Dialogs and brackets of the host's own, answered by the scripted user, and selection masks with
// detail codes on real bodies, faces and edges.
#include "qx/attributes.h"
#include "qx/command_class.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/parts.h"
#include "qx/scripted_user.h"
#include "qx/testing.h"
#include "qx/transcript.h"
#include "qx/ui.h"
#include "qx/undo.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class HostDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        QX_TEST_reset_host();
        QX_MEM_reset_tracking();
        // The part is created inside the fixture's temporary directory, and the ASSERT stops the
        // test before it runs if creation fails.
        ASSERT_EQ(QX_PART_new((dir / "plate.prt").string().c_str(), 1, &part), 0);
    }
    void TearDown() override {
        // Any text in the scripted user's report fails the test.
        EXPECT_EQ(qx::scripted_user().report(), "");
        QX_TEST_reset_host();
        // Runs after the host reset. No block tracked since SetUp may still be live, so each array
        // returned to a test must be passed to QX_free.
        EXPECT_EQ(QX_MEM_ask_live_blocks(), 0);
    }
    ortz::test::TempDir dir{"ui-host-dialogs"};
    tag_t part = NULL_TAG;
};

TEST_F(HostDialogs, ErrorBoxAndSpecialBracket) {
    // A message box shown through mtMessage returns 0 and is recorded in the transcript as an
    // Error entry with the same text.
    ASSERT_EQ(mtMessage("Cannot set to mold assembly top part\n"), 0);
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::Error, "Cannot set to mold assembly top part\n"));

    // Starts at -1, so the check below shows that the ask call really wrote 0.
    int depth = -1;
    // With no methodic object the behaviour returns 10 plus the current bracket depth. Inside one
    // bracket the depth is 1, so the create call below gives 11; a methodic object would give -1.
    qx::install_command_behaviour("OKV::ToolingUI::UICompStockSize", [](const qx::CommandContext& c) {
        int d = 0;
        QX_UI_ask_special_bracket_depth(&d);
        return c.methodic_object == nullptr ? 10 + d : -1;
    });
    ASSERT_EQ(QX_UI_enter_special_bracket(), 0);
    EXPECT_EQ(UIFW_create_command("OKV::ToolingUI::UICompStockSize", nullptr, nullptr), 11);
    ASSERT_EQ(QX_UI_leave_special_bracket(), 0);
    ASSERT_EQ(QX_UI_ask_special_bracket_depth(&depth), 0);
    EXPECT_EQ(depth, 0);
    // The only bracket has already been left, so a second leave fails with QX_UI_ERR_NOT_ENTERED.
    EXPECT_EQ(QX_UI_leave_special_bracket(), QX_UI_ERR_NOT_ENTERED);
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::CommandClass, "entered"));
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::CommandClass, "left"));
}

TEST_F(HostDialogs, HostDialogAnsweredByAResponse) {
    // Only one response is queued. The first dialog takes it and returns 2; the second finds the
    // queue empty, is cancelled with response 3 and logs "cancelled".
    qx::scripted_user().answer_response(2);
    int response = 0;
    ASSERT_EQ(QX_UI_run_host_dialog("Choose Attribute", &response), 0);
    EXPECT_EQ(response, 2);
    ASSERT_EQ(QX_UI_run_host_dialog("Choose Attribute", &response), 0);
    EXPECT_EQ(response, 3);
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::Default, "Choose Attribute: cancelled"));
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::DialogClosed, "response 2"));
    // A null out pointer is rejected before the dialog runs.
    EXPECT_EQ(QX_UI_run_host_dialog("Choose Attribute", nullptr), QX_UI_ERR_BAD_ARGUMENT);
}

TEST_F(HostDialogs, SimpleMatingDialogAndLearnedConditions) {
    int count = -1;
    // A new part has no learned mating conditions.
    ASSERT_EQ(QX_ASSEM_ask_learned_mating(part, &count), 0);
    EXPECT_EQ(count, 0);
    int mark = 0;
    // The mark is set before the change, so undoing to it brings the count back to 0.
    ASSERT_EQ(UNDO_TQ_set_mark(QX_UNDO_visible, "before", &mark), 0);
    ASSERT_EQ(QX_ASSEM_set_learned_mating(part, 2), 0);
    ASSERT_EQ(QX_ASSEM_ask_learned_mating(part, &count), 0);
    EXPECT_EQ(count, 2);
    ASSERT_EQ(UNDO_TQ_undo_to_mark(mark, nullptr), 0);
    ASSERT_EQ(QX_ASSEM_ask_learned_mating(part, &count), 0);
    EXPECT_EQ(count, 0);
    // A negative count is rejected, and so is a null part tag.
    EXPECT_EQ(QX_ASSEM_set_learned_mating(part, -1), QX_UI_ERR_BAD_ARGUMENT);
    EXPECT_EQ(QX_ASSEM_set_learned_mating(NULL_TAG, 1), QX_ERR_invalid_tag);

    // Two mating answers and one bare response are queued. The second mating answer is given with
    // true, which comes back as flag 1.
    qx::scripted_user().answer_mating(-2).answer_mating(-3, true).answer_response(2);
    struct {
        int answer, flag;
    } expected[] = {{-2, 0}, {-3, 1}};
    int answer = 0, flag = -1;
    for (const auto& e : expected) {
        ASSERT_EQ(QX_ASSEM_simple_mating_dialog(part, &answer, &flag), 0);
        EXPECT_EQ(answer, e.answer);
        EXPECT_EQ(flag, e.flag);
    }
    // A bare response is no answer of this dialog: it stays queued and the dialog is cancelled.
    ASSERT_EQ(QX_ASSEM_simple_mating_dialog(part, &answer, &flag), 0);
    // -4 with flag 0 is the answer of a cancelled mating dialog.
    EXPECT_EQ(answer, -4);
    EXPECT_EQ(flag, 0);
    // The leftover bare response is counted here, and clear drops it before the test ends.
    EXPECT_EQ(qx::scripted_user().pending(), 1u);
    qx::scripted_user().clear();
    EXPECT_EQ(QX_ASSEM_simple_mating_dialog(NULL_TAG, &answer, &flag), QX_ERR_invalid_tag);
}

TEST_F(HostDialogs, RedefineConstraintsRunsWithUndo) {
    const tag_t constraints[] = {part};
    // The only constraint listed is the part itself, and n_constraints is 1 to match.
    QX_UI_redefine_constraints_t setup{part, 1, constraints, {1, 1}};
    int answer = 0;
    // The behaviour checks that it received this setup as the methodic object, tags the part with
    // MOVED, and returns whatever answer the loop has set.
    qx::install_command_behaviour(QX_UI_REDEFINE_CONSTRAINTS_CLASS, [&](const qx::CommandContext& c) {
        auto* s = static_cast<QX_UI_redefine_constraints_t*>(c.methodic_object);
        EXPECT_EQ(s->component, part);
        EXPECT_EQ(s->n_constraints, 1);
        QX_ATTR_assign_string(part, "MOVED", "yes");
        return answer;
    });
    int found = 0;
    char value[133];
    // Answer 1 runs first. The checks then find no MOVED attribute and no new mark, so that run's
    // change was taken back. Answer 0 keeps the attribute and leaves one more undo mark.
    for (int a : {1, 0}) {
        answer = a;
        const int marks = QX_UNDO_ask_num_marks();
        int result = -1;
        ASSERT_EQ(QX_UI_run_redefine_constraints(&setup, &result), 0);
        EXPECT_EQ(result, a);
        ASSERT_EQ(QX_ATTR_ask_string(part, "MOVED", value, &found), 0);
        EXPECT_EQ(found, a == 0 ? 1 : 0) << "answer " << a;
        EXPECT_EQ(QX_UNDO_ask_num_marks(), marks + (a == 0 ? 1 : 0));
    }
    int result = 0;
    // A null constraint array is rejected even though n_constraints is still 1.
    setup.constraints = nullptr;
    EXPECT_EQ(QX_UI_run_redefine_constraints(&setup, &result), QX_UI_ERR_BAD_ARGUMENT);
}

TEST_F(HostDialogs, CreatePartNameDialogOfTheManager) {
    // Seeded with "x", so the empty string checked below shows that the call cleared the buffer on
    // failure.
    char file[257] = "x";
    int response = 0;
    // No manager is active yet, so the dialog fails with QX_UI_ERR_NOT_MANAGED.
    EXPECT_EQ(QX_PDM_create_part_name_dialog("New Part", "", file, &response), QX_UI_ERR_NOT_MANAGED);
    EXPECT_STREQ(file, "");

    ASSERT_EQ(QX_PDM_set_active(1), 0);
    char sep[8] = "";
    // The manager's separator is asked for so that the first scripted name decodes as number P500
    // and revision B.
    ASSERT_EQ(QX_PDM_ask_revision_separator(sep), 0);
    // The first three choices feed the cases below, in order. The fourth, "P700" given with 3, is
    // cancelled by the script; after it the queue is empty and the next dialog cancels by default.
    qx::scripted_user()
        .choose_file(std::string("P500") + sep + "B")
        .choose_file("P600")
        .choose_file("")
        .choose_file("P700", 3);
    struct {
        const char* number;
        const char* revision;
    } cases[] = {{"P500", "B"}, {"P600", "A"}, {nullptr, nullptr}};
    for (const auto& c : cases) {
        ASSERT_EQ(QX_PDM_create_part_name_dialog("New Part", "P1", file, &response), 0);
        EXPECT_EQ(response, QX_UI_FILE_OK);
        char number[133] = "", revision[133] = "";
        int decoded = 0;
        ASSERT_EQ(QX_PDM_decode_part_filename(file, number, revision, &decoded), 0);
        ASSERT_EQ(decoded, 1) << file;
        if (c.number) {
            EXPECT_STREQ(number, c.number);
            EXPECT_STREQ(revision, c.revision);
        } else {
            EXPECT_STRNE(number, ""); // a new number from the manager
        }
        int exists = 0;
        // Each accepted name has a "master" part once the dialog returns.
        ASSERT_EQ(QX_PDM_ask_part_exists(number, "master", &exists), 0);
        EXPECT_EQ(exists, 1);
    }
    // Cancelled by the script, then by default.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(QX_PDM_create_part_name_dialog("New Part", "P1", file, &response), 0);
        EXPECT_EQ(response, QX_UI_FILE_CANCEL);
        EXPECT_STREQ(file, "");
    }
    int exists = 1;
    ASSERT_EQ(QX_PDM_ask_part_exists("P700", "master", &exists), 0);
    // The cancelled "P700" choice created no part.
    EXPECT_EQ(exists, 0);
}

// Mask of the test's selection calls.
std::vector<QX_UI_mask_t> g_mask;
// Applies g_mask to the selection, clearing it first, and returns 1 when the mask was set and 0
// otherwise.
int set_mask(int selection, void*) {
    return QX_UI_set_sel_mask(selection, QX_UI_MASK_CLEAR_AND_ENABLE, int(g_mask.size()), g_mask.data()) == 0
               ? 1
               : 0;
}

// The mask goes through the global because set_mask is given no data. The picks are queued, the
// class dialog runs, and the result is copied in pick order. The returned array is then freed for
// the live-block check in TearDown.
std::vector<tag_t> select(const std::vector<QX_UI_mask_t>& mask, const std::vector<tag_t>& picks) {
    g_mask = mask;
    qx::scripted_user().pick(picks);
    int response = 0, count = 0;
    tag_t* objects = nullptr;
    EXPECT_EQ(QX_UI_select_with_class_dialog("Select", "Select Objects", 3, set_mask, nullptr, &response,
                                             &count, &objects),
              0);
    std::vector<tag_t> out(objects, objects + count);
    QX_free(objects);
    return out;
}

// -1 means the filter was never called.
int g_detail = -1;
// Records the detail code (type[2]) of the object it is given and accepts every object.
int detail_filter(unsigned int, int type[3], void*, int) {
    g_detail = type[2];
    return 1;
}
// Installs the mask first, then the filter. The return value reflects only whether the filter was
// installed.
int set_filter(int selection, void*) {
    set_mask(selection, nullptr);
    return QX_UI_set_sel_procs(selection, detail_filter, nullptr, nullptr) == 0 ? 1 : 0;
}

TEST_F(HostDialogs, SelectionMasksWithDetails) {
    double corner[3] = {0, 0, 0};
    const char* lengths[3] = {"10", "20", "30"};
    tag_t feature = NULL_TAG, body = NULL_TAG, sheet_feature = NULL_TAG, sheet = NULL_TAG;
    // A block with sides 10, 20 and 30 at the origin. Its first face and first edge are used
    // below, and an offset of 5 from that face makes a sheet body with its own face.
    ASSERT_EQ(QX_MODL_create_block(corner, nullptr, lengths, &feature), 0);
    ASSERT_EQ(QX_MODL_ask_feat_body(feature, &body), 0);
    int n = 0;
    tag_t* list = nullptr;
    ASSERT_EQ(QX_MODL_ask_body_faces(body, &n, &list), 0);
    const tag_t face = list[0];
    QX_free(list);
    ASSERT_EQ(QX_MODL_ask_body_edges(body, &n, &list), 0);
    const tag_t edge = list[0];
    QX_free(list);
    ASSERT_EQ(QX_MODL_create_offset_surface(face, "5", &sheet_feature), 0);
    ASSERT_EQ(QX_MODL_ask_feat_body(sheet_feature, &sheet), 0);
    ASSERT_EQ(QX_MODL_ask_body_faces(sheet, &n, &list), 0);
    const tag_t sheet_face = list[0];
    QX_free(list);

    // Every case picks all four objects. The admitted list is the selection that survives the
    // mask, in pick order.
    const std::vector<tag_t> all = {body, face, edge, sheet_face};
    struct {
        QX_UI_mask_t mask;
        std::vector<tag_t> admitted;
    } cases[] = {
        {{70, 0, 0}, {body}},  // bodies only: subtype 0 counts for type 70
        {{70, -1, 0}, all},    // any subtype
        {{70, 2, 20}, {face}}, // faces of solid bodies
        {{70, 2, 21}, {face}},
        {{70, 2, 0}, {face, sheet_face}}, // any face
        {{70, 2, 3}, {face, sheet_face}}, // a detail without a meaning of its own
        {{70, 3, 1}, {edge}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(select({c.mask}, all), c.admitted)
            << c.mask.object_type << "," << c.mask.object_subtype << "," << c.mask.detail;
    }

    // The detail a filter is given.
    g_mask = {{70, -1, 0}};
    // A face of the solid block gets the solid-face detail and an edge gets the edge detail. The
    // body and the sheet's face get detail 0.
    struct {
        tag_t object;
        int detail;
    } details[] = {{face, QX_UI_DETAIL_SOLID_FACE}, {edge, QX_UI_DETAIL_EDGE}, {body, 0}, {sheet_face, 0}};
    for (const auto& d : details) {
        qx::scripted_user().pick({d.object});
        int response = 0, count = 0;
        tag_t* objects = nullptr;
        // Reset before each pick so a pick that never reaches the filter shows as -1.
        g_detail = -1;
        ASSERT_EQ(QX_UI_select_with_class_dialog("Select", "T", 3, set_filter, nullptr, &response, &count,
                                                 &objects),
                  0);
        QX_free(objects);
        EXPECT_EQ(g_detail, d.detail) << d.object;
    }
}

} // namespace
