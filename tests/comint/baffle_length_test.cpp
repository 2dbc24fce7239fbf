// The length of a cooling baffle measured against the trim sheets, with the clearances from the
// part's attribute or from the baffle dialog.
#include "mold_fixture.h"
#include "support/temp_dir.h"

#include "ortzcomint/baffle_length.h"
#include "placement/smart_position_internal.h"
#include "qx/transcript.h"

#include <cstdlib>

namespace {

// A baffle hanging down from its origin (a cylinder of MAX_LENGTH and HOLE_1_DIA along -Z) with
// its origin 37.1289 above the core sheet.
class BaffleLength : public MoldFixture {
protected:
    void SetUp() override {
        MoldFixture::SetUp();
        QX_STYLER_add_dialog_folder(ortz::test::source_path("/data/cavora/application").c_str());
        baffle = make("baffle.prt");
        exp(baffle, "MAX_LENGTH=50");
        exp(baffle, "HOLE_1_DIA=8");
        exp(baffle, "HOLE_2_DIA=6");
        tag_t body = cylinder(baffle, {0, 0, 0}, {0, 0, -1}, "MAX_LENGTH", "HOLE_1_DIA");
        ASSERT_EQ(ASSY_set_work_part(baffle), 0);
        tag_t refset = NULL_TAG;
        ASSERT_EQ(QX_ASSEM_create_ref_set("FALSE", nullptr, nullptr, &body, 1, &refset), 0);
        QX_ATTR_assign_string(baffle, "KQ_COMPONENT_NAME", "COOL_BAFFLE");
        make_top();
        baffle_inst = add(top, "baffle.prt", {50, 40, 30 + 37.1289});
        ASSERT_EQ(ASSY_set_work_part(top), 0);
        parent = QX_ASSEM_ask_root_part_occ(top);
        occ = QX_ASSEM_ask_first_occ_of_part(top, baffle);
    }
    static void exp(tag_t part, const char* text) {
        tag_t e = NULL_TAG;
        EXPECT_EQ(QX_EXP_create_in_part(part, text, &e), 0);
    }
    double length() const {
        tag_t e = NULL_TAG;
        double v = 0;
        QX_EXP_ask_tag_of_name(baffle, "MAX_LENGTH", &e);
        QX_EXP_ask_value(e, &v);
        return v;
    }
    std::string attribute() const {
        char value[QX_NAME_BUFSIZE] = "";
        int found = 0;
        QX_ATTR_ask_string(baffle, "KQ_BAFFLE_ATTR", value, &found);
        return found ? value : "(none)";
    }
    tag_t baffle = NULL_TAG, baffle_inst = NULL_TAG, parent = NULL_TAG, occ = NULL_TAG;
};

TEST_F(BaffleLength, CoreSideFromTheAttributeWithDefaultClearances) {
    QX_ATTR_assign_string(baffle, "KQ_BAFFLE_ATTR", "CORE_SEED_SHEET");
    ASSERT_EQ(zb_adjust_baffle_length(parent, occ), 0);
    EXPECT_EQ(expression_text(baffle, "MAX_LENGTH"), "MAX_LENGTH=36.87"); // 37.1289 - 0.25, cut
    EXPECT_EQ(expression_text(baffle, "HOLE_1_DIA"), "HOLE_1_DIA=8");
    EXPECT_EQ(attribute(), "CORE_SEED_SHEET");
    EXPECT_FALSE(shown("Baffle Clearance"));
    EXPECT_EQ(CONTEXT_ask_work_part(), top);
}

TEST_F(BaffleLength, CavitySideAndClearancesFromTheAttribute) {
    QX_ATTR_assign_string(baffle, "KQ_BAFFLE_ATTR", "CAVITY_SEED_SHEET*0.500000*0.300000");
    ASSERT_EQ(zb_adjust_baffle_length(parent, occ), 0);
    EXPECT_NEAR(length(), 66.62, 1e-9); // 67.1289 - 0.5
    EXPECT_EQ(attribute(), "CAVITY_SEED_SHEET*0.500000*0.300000");
}

TEST_F(BaffleLength, TheDialogAsksOnceAndTheAnswerIsKept) {
    qx::set_customer_default("KQ_CoolingBaffleRadialClearance", "0.25");
    qx::scripted_user().choose("RADIO_0", 0).set_value("REAL_1", 0.5).press_ok();
    ASSERT_EQ(zb_adjust_baffle_length(parent, occ), 0);
    EXPECT_NEAR(length(), 36.62, 1e-9);
    EXPECT_EQ(attribute(), "CORE_SEED_SHEET*0.500000*0.250000");
}

TEST_F(BaffleLength, ACancelledOrNegativeAnswerKeepsTheLength) {
    qx::scripted_user().press_cancel();
    EXPECT_EQ(zb_adjust_baffle_length(parent, occ), -2);
    EXPECT_TRUE(shown("Adjusting length is not finished, the original value will be kept."));
    EXPECT_EQ(expression_text(baffle, "MAX_LENGTH"), "MAX_LENGTH=50");
    qx::scripted_user().set_value("REAL_1", -1.0).press_ok();
    EXPECT_EQ(zb_adjust_baffle_length(parent, occ), -2);
    EXPECT_EQ(expression_text(baffle, "MAX_LENGTH"), "MAX_LENGTH=50");
    EXPECT_EQ(attribute(), "(none)");
}

// Each copy is measured where it stands; the copies share one length, which stays short enough
// for every one of them, and the user is told when they need different lengths.
TEST_F(BaffleLength, EachCopyIsMeasuredAndTheCopiesKeepTheShortestLength) {
    QX_ATTR_assign_string(baffle, "KQ_BAFFLE_ATTR", "CORE_SEED_SHEET");
    ASSERT_EQ(zb_adjust_baffle_length(parent, occ), 0);
    EXPECT_NEAR(length(), 36.87, 1e-9);
    EXPECT_FALSE(shown("need different lengths"));
    tag_t second_inst = add(top, "baffle.prt", {20, 20, 30 + 20.5});
    tag_t second = QX_ASSEM_find_occurrence(parent, second_inst);
    ASSERT_EQ(zb_adjust_baffle_length(parent, second), 0);
    EXPECT_NEAR(length(), 20.25, 1e-9); // 20.5 - 0.25
    EXPECT_TRUE(shown("need different lengths"));
    // The first copy, measured again, would want 36.87: the shared length stays the shorter.
    ASSERT_EQ(zb_adjust_baffle_length(parent, occ), 0);
    EXPECT_NEAR(length(), 20.25, 1e-9);
}

// A baffle the trim sheet does not reach (it stands beside it) keeps its length, and is told so.
TEST_F(BaffleLength, ABaffleTheSheetCannotCutIsTold) {
    QX_ATTR_assign_string(baffle, "KQ_BAFFLE_ATTR", "CORE_SEED_SHEET");
    const double beside[3] = {150, 40, 30 + 37.1289}, axes[6] = {1, 0, 0, 0, 1, 0};
    ASSERT_EQ(QX_ASSEM_reposition_instance(baffle_inst, beside, axes), 0);
    EXPECT_EQ(zb_adjust_baffle_length(parent, occ), -2);
    EXPECT_NEAR(length(), 50, 1e-12);
    EXPECT_TRUE(shown("The trim sheet does not cut the baffle baffle at (150, 40, 67.1289)"));
}

TEST_F(BaffleLength, OnlyUprightBafflesNamedExactlyAreMeasured) {
    QX_ATTR_assign_string(baffle, "KQ_BAFFLE_ATTR", "CORE_SEED_SHEET");
    QX_ATTR_assign_string(baffle, "KQ_COMPONENT_NAME", "COOL_BAFFLE_2");
    EXPECT_EQ(zb_adjust_baffle_length(parent, occ), 0);
    EXPECT_NEAR(length(), 50, 1e-12);
    QX_ATTR_assign_string(baffle, "KQ_COMPONENT_NAME", "COOL_BAFFLE");
    const double origin[3] = {50, 40, 67}, tilted[6] = {1, 0, 0, 0, 0.8, 0.6};
    ASSERT_EQ(QX_ASSEM_reposition_instance(baffle_inst, origin, tilted), 0);
    EXPECT_EQ(zb_adjust_baffle_length(parent, occ), 0);
    EXPECT_NEAR(length(), 50, 1e-12);
    EXPECT_EQ(zb_adjust_baffle_length(NULL_TAG, occ), -1);
}

// A baffle the positioning dialog moves is measured again, and its catalog text is made again when
// its length moved: here the part names no catalog of the library, and the user is told that its
// text could not follow; measured again where it stands, nothing moved and nothing is told.
TEST_F(BaffleLength, AMovedLengthHasItsCatalogTextFollow) {
    QX_ATTR_assign_string(baffle, "KQ_BAFFLE_ATTR", "CORE_SEED_SHEET");
    const char* told =
        "The catalog text of baffle could not follow its length: its catalog's data sheet is not found";
    kq_std_recheck_cooling(occ, 1);
    EXPECT_NEAR(length(), 36.87, 1e-9);
    EXPECT_TRUE(shown(told));
    qx::clear_transcript();
    kq_std_recheck_cooling(occ, 1);
    EXPECT_FALSE(shown(told));
}

} // namespace
