// Mating an inserted die component from the data sheet's mating section, through the mating
// condition and through positioning constraints.
#include "placement_fixture.h"

#include "ortzcomint/die_mating.h"
#include "ortzshare/sheet.h"
#include "qx/layers.h"
#include "qx/mating.h"
#include "qx/positioning.h"
#include "qx/transcript.h"

namespace {

using ortz::test::Table;

// top -> base -> plate_asm (node PLATE) -> plate (100 x 80 x 20, its top face "TOP")
//     -> punch_asm (node PUNCH, inserted at z 100) -> punch (a 10 x 10 x 30 block, bottom face "BOTTOM")
// With `nested` false the plate assembly sits directly in top.
class DieMating : public PlacementFixture {
protected:
    void build(bool nested) {
        set_app(2);
        tag_t plate = make("plate.prt");
        tag_t plate_body = block(plate, {0, 0, 0}, {"100", "80", "20"});
        QX_OBJ_set_name(face_along(plate_body, {0, 0, 1}), "TOP");
        plate_asm = make("plate_asm.prt");
        add(plate_asm, "plate.prt");
        QX_ATTR_assign_string(plate_asm, "PLATE", "1");
        tag_t punch = make("punch.prt");
        tag_t punch_body = block(punch, {-5, -5, 0}, {"10", "10", "30"});
        QX_OBJ_set_name(face_along(punch_body, {0, 0, -1}), "BOTTOM");
        punch_asm = make("punch_asm.prt");
        add(punch_asm, "punch.prt");
        QX_ATTR_assign_string(punch_asm, "PUNCH", "1");
        top = make("top.prt");
        QX_ATTR_assign_string(top, "SVX_PROJECT", "1");
        AssemblyFixtureExp(top, "H=20");
        if (nested) {
            tag_t base = make("base.prt");
            add(base, "plate_asm.prt");
            add(top, "base.prt");
        } else {
            add(top, "plate_asm.prt");
        }
        punch_inst = add(top, "punch_asm.prt", {30, 40, 100});
        ASSERT_EQ(ASSY_set_work_part(top), 0);
    }
    static void AssemblyFixtureExp(tag_t part, const char* text) {
        tag_t e = NULL_TAG;
        EXPECT_EQ(QX_EXP_create_in_part(part, text, &e), 0);
    }
    int mate(Table rows) {
        Table sheet = {{"PARAMETERS"}, {"D"}, {"1"}};
        sheet.insert(sheet.end(), rows.begin(), rows.end());
        ortz::test::write_workbook(dir / "punch.xls", "PUNCH", sheet);
        sheet_table table{};
        EXPECT_EQ(ORTZSHARE_read_spreadsheet(2, spec("punch.xls").c_str(), &table), 0);
        int rc = SVX_DGN_mate_part01(&table, punch_inst, punch_asm);
        sheet_release_memo(&table);
        return rc;
    }
    QX_ASSEM_mating_condition_t condition() const {
        QX_ASSEM_mating_condition_t mc;
        int found = 0;
        EXPECT_EQ(QX_ASSEM_ask_mc_data_of_instance(punch_inst, &mc, &found), 0);
        return mc;
    }
    int direct_constraints() const {
        tag_t occ = QX_ASSEM_ask_first_occ_of_part(top, punch_asm);
        int n = 0;
        tag_t* list = nullptr;
        QX_POSN_ask_direct_constraints(occ, &n, &list);
        QX_free(list);
        return n;
    }
    // The punch inserted at height `from` and held 5 above the plate's top by a DISTANCE row
    // through positioning constraints.
    void distance_from(double from) {
        build(false);
        const double at[3] = {30, 40, from}, axes[6] = {1, 0, 0, 0, 1, 0};
        ASSERT_EQ(QX_ASSEM_reposition_instance(punch_inst, at, axes), 0);
        EXPECT_EQ(mate({{"MATING"}, {"gap", "DISTANCE", "<PUNCH>::BOTTOM", "<PLATE>::TOP", "5"}}), 1);
        EXPECT_NEAR(origin_of(punch_inst)[2], 25, 1e-6);
        EXPECT_NEAR(origin_of(punch_inst)[0], 30, 1e-6);
        tag_t occ = QX_ASSEM_ask_first_occ_of_part(top, punch_asm);
        int n = 0;
        tag_t* list = nullptr;
        ASSERT_EQ(QX_POSN_ask_direct_constraints(occ, &n, &list), 0);
        ASSERT_EQ(n, 1);
        int first = 0, second = 0;
        EXPECT_EQ(QX_POSN_ask_half_space(list[0], 0, &first), 0);
        EXPECT_EQ(QX_POSN_ask_half_space(list[0], 1, &second), 0);
        QX_free(list);
        EXPECT_EQ(first, 2);
        EXPECT_EQ(second, 1);
    }
    tag_t top = NULL_TAG, plate_asm = NULL_TAG, punch_asm = NULL_TAG, punch_inst = NULL_TAG;
};

TEST_F(DieMating, ASheetWithoutMatingSectionChangesNothing) {
    build(false);
    EXPECT_EQ(mate({{"EXPRESSIONS"}, {"A=1"}}), 0);
    EXPECT_EQ(origin_of(punch_inst)[2], 100);
    EXPECT_EQ(condition().num_constraints, 0);
}

TEST_F(DieMating, MateThroughTheMatingConditionSeatsThePunchOnThePlate) {
    build(false);
    QX_POSN_set_active(0);
    // Written in lower case: the mating condition upper-cases the type.
    EXPECT_EQ(mate({{"MATING"}, {"seat", "mate", "<PUNCH>::BOTTOM", "<PLATE>::TOP"}}), 1);
    EXPECT_NEAR(origin_of(punch_inst)[2], 20, 1e-6);
    EXPECT_NEAR(origin_of(punch_inst)[0], 30, 1e-6);
    QX_ASSEM_mating_condition_t mc = condition();
    ASSERT_EQ(mc.num_constraints, 1);
    EXPECT_EQ(mc.constraints[0].mate_type, QX_ASSEM_MATE);
    EXPECT_STREQ(mc.constraints[0].name, "SVX:(MATE)punch->plate");
    EXPECT_EQ(CONTEXT_ask_work_part(), top);
}

TEST_F(DieMating, PositioningConstraintsNeedTheTypeInCapitals) {
    build(false);
    EXPECT_EQ(mate({{"MATING"}, {"seat", "mate", "<PUNCH>::BOTTOM", "<PLATE>::TOP"}}), 1);
    EXPECT_EQ(direct_constraints(), 0);
    EXPECT_EQ(origin_of(punch_inst)[2], 100);
    EXPECT_EQ(mate({{"MATING"}, {"seat", "MATE", "<PUNCH>::BOTTOM", "<PLATE>::TOP"}}), 1);
    EXPECT_EQ(direct_constraints(), 1);
    EXPECT_NEAR(origin_of(punch_inst)[2], 20, 1e-6);
}

TEST_F(DieMating, DistanceRowsMakeNumberedExpressionsWithoutSelfReference) {
    build(false);
    QX_POSN_set_active(0);
    EXPECT_EQ(mate({{"MATING"},
                    {"gap", "DISTANCE", "<PUNCH>::BOTTOM", "<PLATE>::TOP", "<SVX_PROJECT>::H/4"},
                    {"short", "DISTANCE", "<PUNCH>::BOTTOM", "<PLATE>::TOP"},
                    {"gap2", "DISTANCE", "<PUNCH>::BOTTOM", "<PLATE>::TOP", "5"}}),
              1);
    EXPECT_EQ(expression_text(top, "p0"), "p0=H/4");
    EXPECT_EQ(expression_text(top, "p1"), "p1=5");
    EXPECT_EQ(expression_text(top, "p2"), "");
    EXPECT_EQ(condition().num_constraints, 2);
    EXPECT_NEAR(origin_of(punch_inst)[2], 25, 1e-6);
}

// Through positioning constraints a DISTANCE row gives its constraint the half-space codes 2 (the
// punch lies behind its own bottom face) and 1 (in front of the plate's top face): the punch stands
// 5 above the plate whichever side it was inserted on, its bottom facing the plate.
TEST_F(DieMating, DistanceThroughConstraintsFromAbove) {
    distance_from(100);
}
TEST_F(DieMating, DistanceThroughConstraintsFromBelowTheFacesItKeepsApart) {
    distance_from(-100);
}

TEST_F(DieMating, AFaceOutsideTheWorkPartIsLinkedOnLayer249) {
    build(true);
    QX_POSN_set_active(0);
    EXPECT_EQ(mate({{"MATING"}, {"seat", "MATE", "<PUNCH>::BOTTOM", "<PLATE>::TOP"}}), 1);
    QX_ASSEM_mating_condition_t mc = condition();
    ASSERT_EQ(mc.num_constraints, 1);
    EXPECT_EQ(mc.constraints[0].to_part_occ, NULL_TAG);
    tag_t owner = NULL_TAG, body = NULL_TAG;
    QX_MODL_ask_owning_part(mc.constraints[0].to, &owner);
    EXPECT_EQ(owner, top);
    QX_MODL_ask_face_body(mc.constraints[0].to, &body);
    int colour = 0, layer = 0, blanked = 0;
    QX_MODL_ask_body_display(body, &colour, &layer, &blanked);
    EXPECT_EQ(layer, 249);
    EXPECT_NEAR(origin_of(punch_inst)[2], 20, 1e-6);
}

TEST_F(DieMating, RowsThatCannotBeAppliedAreSkipped) {
    build(false);
    QX_POSN_set_active(0);
    EXPECT_EQ(mate({{"MATING"},
                    {"bad type", "GLUE", "<PUNCH>::BOTTOM", "<PLATE>::TOP"},
                    {"no face", "MATE", "<PUNCH>::NOSE", "<PLATE>::TOP"},
                    {"no to part", "MATE", "<PUNCH>::BOTTOM", "<NOWHERE>::TOP"},
                    {"two cells", "MATE"},
                    {"a very long label that runs well past the forty bytes of one slot", "MATE",
                     "<PUNCH>::BOTTOM", "<PLATE>::TOP"},
                    {"no to face", "MATE", "<PUNCH>::BOTTOM", "<PLATE>::BACK"}}),
              1);
    EXPECT_EQ(condition().num_constraints, 1);
    EXPECT_NEAR(origin_of(punch_inst)[2], 20, 1e-6);
    // The rows that could not mate the tool are named to the user, with the tool (sheet rows 5, 7
    // and 10; the punch's own missing face and the short row are passed over as before).
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::MessageBox,
                                   "punch_asm is placed but not mated:\n"
                                   "mating row 5 (bad type): the mating type GLUE is unknown\n"
                                   "mating row 7 (no to part): this die has no NOWHERE part to mate it to\n"
                                   "mating row 10 (no to face): the PLATE part has no face named BACK"))
        << qx::transcript_text();
}

} // namespace
