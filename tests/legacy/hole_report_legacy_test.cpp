// The older build's hole report: the table as the host makes it, with no association objects, and
// automatic notes made without a note object.
#include "comint/hole_report_fixture.h"
#include "qx/drafting.h"
#include "qx/transcript.h"
#include "qx/udobj.h"

#include <functional>
#include <string>

using namespace hole_test;

TEST_F(ReportTest, OlderBuildKeepsNoAssociationObjects) {
    new_plate();
    drill(20, 20, QX_MODL_SIMPLE_HOLE, true, "10");
    drill(60, 40, QX_MODL_COUNTERBORE_HOLE, true, "6", nullptr, nullptr, "11", "6");
    sheet();
    ASSERT_EQ(report(), 0);
    ASSERT_NE(note, 0u);
    EXPECT_EQ(rows_of(note), 2 + 2 + 2);
    EXPECT_EQ(udos_of("HOLE_REPORT_TABLE_UDO").size(), 0u);
    EXPECT_EQ(udos_of("HOLE_REPORT_HOLE_UDO").size(), 0u);
    EXPECT_EQ(udos_of("HOLE_REPORT_INTERNAL_TABLE_UDO").size(), 1u); // the host's record stays as made

    tag_t section = 0;
    ASSERT_EQ(QX_TABNOT_ask_nth_section(note, 0, &section), 0);
    KQ_HR_note_t record{section, view};
    ASSERT_EQ(KQ_HR_ACN_create_notes(&record), 0);
    EXPECT_EQ(udos_of("HOLE_REPORT_NOTE_UDO").size(), 0u);
}

TEST_F(ReportTest, OlderBuildHasNoTextFunctionBinding) {
    void* handle = &handle;
    EXPECT_EQ(HOLE_REPORT_load_text_functions("quellor", &handle), QX_DRAFT_ERR_NO_LIBRARY);
    EXPECT_EQ(handle, nullptr);
}

// The older build's report does not follow its plate: the drafter is told so when it is made, and
// again, once, when an update changes the face it was made from (a hole drilled since); its rows
// stay as they were. The report deleted takes its notice with it.
TEST_F(ReportTest, OlderBuildTellsThatItsReportDoesNotFollow) {
    new_plate();
    drill(20, 20, QX_MODL_SIMPLE_HOLE, true, "10");
    sheet();
    const size_t before = qx::transcript_text().size();
    ASSERT_EQ(report(), 0);
    const std::string made = qx::transcript_text().substr(before);
    EXPECT_NE(made.find("does not follow the model in this build"), std::string::npos) << made;
    const int rows = rows_of(note);
    EXPECT_EQ(udos_of("HOLE_REPORT_UNFOLLOWED_NOTICE_UDO").size(), 1u);

    const size_t drilled = qx::transcript_text().size();
    drill(60, 40, QX_MODL_SIMPLE_HOLE, true, "8");
    ASSERT_EQ(UPDATE_do_update(), 0);
    const std::string updated = qx::transcript_text().substr(drilled);
    const std::string told = "its hole report does not follow them in this build";
    const size_t first = updated.find(told);
    EXPECT_NE(first, std::string::npos) << updated;
    EXPECT_EQ(updated.find(told, first + 1), std::string::npos) << updated;
    EXPECT_EQ(rows_of(note), rows);

    ASSERT_EQ(QX_DRF_delete_object(note), 0);
    ASSERT_EQ(UPDATE_do_update(), 0);
    EXPECT_EQ(udos_of("HOLE_REPORT_UNFOLLOWED_NOTICE_UDO").size(), 0u);
}

// Each update that changes a hole the report lists tells once, whichever of its faces changed: a
// hole made wider, one made deeper, one taken out; an update that changes none of them says nothing.
TEST_F(ReportTest, OlderBuildTellsOfEachChangeOfAListedHole) {
    new_plate();
    const tag_t wide = drill(20, 20, QX_MODL_SIMPLE_HOLE, false, "3.2", "10");
    const tag_t deep = drill(60, 40, QX_MODL_SIMPLE_HOLE, false, "6", "8");
    const tag_t gone = drill(80, 20, QX_MODL_SIMPLE_HOLE, true, "5");
    sheet();
    ASSERT_EQ(report(), 0);
    const std::string told = "its hole report does not follow them in this build";
    auto times_told = [&](const std::string& since) {
        int n = 0;
        for (size_t at = since.find(told); at != std::string::npos; at = since.find(told, at + 1))
            ++n;
        return n;
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        int told;
    };
    const Step steps[] = {
        {"wider", [&] { ASSERT_EQ(QX_MODL_edit_feat_exp(wide, "diameter", "4"), 0); }, 1},
        {"deeper", [&] { ASSERT_EQ(QX_MODL_edit_feat_exp(deep, "depth", "12"), 0); }, 1},
        {"nothing changed", [] {}, 0},
        {"taken out", [&] { ASSERT_EQ(QX_MODL_delete_features(1, const_cast<tag_t*>(&gone)), 0); }, 1},
    };
    for (const Step& step : steps) {
        const size_t before = qx::transcript_text().size();
        step.change();
        ASSERT_EQ(QX_MODL_update(), 0);
        ASSERT_EQ(UPDATE_do_update(), 0);
        const std::string since = qx::transcript_text().substr(before);
        EXPECT_EQ(times_told(since), step.told) << step.what << ": " << since;
    }
}
