// Cooling checks on a small mold: clearance against overlapping standard parts and the distance
// to the trim sheets, and the relink of a trim sheet.
#include "mold_fixture.h"

#include "ortzcomint/cooling_checks.h"
#include "qx/refsets.h"
#include "qx/session.h"
#include "qx/undo.h"

namespace {

// The mold of MoldFixture with a cooling part (ZB_COOLING_HOLE, a cylinder d6 x 20 along Z) at
// (50, 40, 5), and screws and a dowel (standard parts) where a test puts them.
class CoolingChecks : public MoldFixture {
protected:
    void SetUp() override {
        MoldFixture::SetUp();
        cool = standard("cool.prt", [&](tag_t p) { return cylinder(p, {0, 0, 0}, {0, 0, 1}, "20", "6"); });
        QX_ATTR_assign_string(cool, "ZB_COOLING_HOLE", "1");
        screw = standard("screw.prt", [&](tag_t p) { return block(p, {-5, -5, 0}, {"10", "10", "10"}); });
        dowel = standard("dowel.prt", [&](tag_t p) { return block(p, {-2, -2, 0}, {"4", "4", "10"}); });
        make_top();
        cool_inst = add(top, "cool.prt", {50, 40, 5});
        ASSERT_EQ(ASSY_set_work_part(top), 0);
        cool_occ = QX_ASSEM_ask_first_occ_of_part(top, cool);
    }
    static int count_shown(const std::string& text) {
        std::string all = qx::transcript_text();
        int n = 0;
        for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
            ++n;
        return n;
    }
    void move_cool(double z) {
        const double origin[3] = {50, 40, z}, axes[6] = {1, 0, 0, 0, 1, 0};
        ASSERT_EQ(QX_ASSEM_reposition_instance(cool_inst, origin, axes), 0);
    }
    tag_t cool = NULL_TAG, screw = NULL_TAG, dowel = NULL_TAG;
    tag_t cool_inst = NULL_TAG, cool_occ = NULL_TAG;
};

TEST_F(CoolingChecks, TouchingTheCoreSheetIsReportedAndHalfAMillimetreIsNot) {
    move_cool(10); // the cylinder's top at z 30
    ASSERT_EQ(kq_std_judge_dist_with_moldface(cool), 0);
    EXPECT_TRUE(shown("The adding cooling hole is intersect with core mold surface"));
    EXPECT_FALSE(shown("intersect with cavity mold surface"));
    EXPECT_EQ(CONTEXT_ask_work_part(), top);
    qx::clear_transcript();
    move_cool(9.5);
    ASSERT_EQ(kq_std_judge_dist_with_moldface(cool), 0);
    EXPECT_FALSE(shown("mold surface"));
    // The temporary links are gone.
    int n = 0;
    tag_t* features = nullptr;
    QX_MODL_ask_features_of_part(trim, &n, &features);
    QX_free(features);
    EXPECT_EQ(n, 3);
}

// Given a copy, that copy is measured where it stands, not the part's first copy.
TEST_F(CoolingChecks, EachCopyIsMeasuredWhereItStands) {
    tag_t second_inst = add(top, "cool.prt", {20, 20, -5}); // crosses the cavity sheet at z 0
    tag_t second = QX_ASSEM_find_occurrence(QX_ASSEM_ask_root_part_occ(top), second_inst);
    ASSERT_NE(second, NULL_TAG);
    ASSERT_EQ(kq_std_judge_dist_with_moldface(second), 0);
    EXPECT_TRUE(shown("The adding cooling hole is intersect with cavity mold surface"));
    qx::clear_transcript();
    ASSERT_EQ(kq_std_judge_dist_with_moldface(cool_occ), 0);
    EXPECT_FALSE(shown("mold surface"));
}

TEST_F(CoolingChecks, NoTrimPartEndsTheCheck) {
    QX_ATTR_delete(trim, QX_ATTR_any, "ZB_TRIM_PART");
    EXPECT_EQ(kq_std_judge_dist_with_moldface(cool), -1);
    EXPECT_TRUE(shown("Cannot find the trim part"));
    EXPECT_EQ(CONTEXT_ask_work_part(), top);
}

TEST_F(CoolingChecks, EachOverlappingPrototypeIsAnalysedOnce) {
    tag_t first = add(top, "screw.prt", {52, 40, 0});
    tag_t second = add(top, "screw.prt", {48, 40, 0});
    add(top, "dowel.prt", {50, 42, 0});
    add(top, "screw.prt", {0, 0, 200}); // far away: no overlap
    std::vector<tag_t> overlapping = kq_std_cl_overlapping_occs(cool_occ);
    std::vector<tag_t> candidates = kq_std_cl_candidates(overlapping, cool_occ);
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(QX_ASSEM_ask_inst_of_part_occ(candidates[0]), second);
    EXPECT_EQ(QX_ASSEM_ask_prototype_of_occ(candidates[1]), dowel);
    (void)first;
    ASSERT_EQ(kq_std_cl_ask_intersect(cool, cool_occ, "cool"), 0);
    EXPECT_EQ(count_shown("The adding cooling part is interferenced with : screw.prt"), 1);
    EXPECT_EQ(count_shown("The adding cooling part is interferenced with : dowel.prt"), 1);
}

TEST_F(CoolingChecks, ComponentTypeOneIsNeverACandidate) {
    QX_ATTR_assign_integer(screw, "KQ_COMPONENT_TYPE", 1);
    add(top, "screw.prt", {52, 40, 0});
    EXPECT_TRUE(kq_std_cl_candidates(kq_std_cl_overlapping_occs(cool_occ), cool_occ).empty());
    ASSERT_EQ(kq_std_cl_ask_intersect(cool, cool_occ, "cool"), 0);
    EXPECT_FALSE(shown("interferenced"));
}

TEST_F(CoolingChecks, ARelinkFromTheRegionAlreadyChangesNothing) {
    tag_t mold = make("core.prt");
    block(mold, {0, 0, 0}, {"10", "10", "10"});
    ASSERT_EQ(ASSY_set_work_part(trim), 0);
    // A region body and a sheet that copies it.
    tag_t region_body = block(trim, {0, 0, 40}, {"5", "5", "5"});
    tag_t region_feature = NULL_TAG;
    QX_MODL_ask_body_feature(region_body, &region_feature);
    QX_OBJ_set_name(region_feature, "CORE_TRIM_REGION");
    tag_t core_sheet = NULL_TAG;
    QX_OBJ_cycle_by_name_and_type(trim, "CORE_TRIM_SHEET", QX_MODL_FEATURE_TYPE, &core_sheet);
    QX_OBJ_set_name(core_sheet, "OLD_SHEET");
    tag_t link = NULL_TAG;
    ASSERT_EQ(QX_MODL_create_linked_body(region_body, NULL_TAG, nullptr, 0, &link), 0);
    QX_OBJ_set_name(link, "CORE_TRIM_SHEET");
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    int marks = QX_UNDO_ask_num_marks();
    tag_t made = NULL_TAG;
    ASSERT_EQ(kq_std_cool_link_mold_surf(mold, trim, 0, &made), 0);
    EXPECT_EQ(made, NULL_TAG);
    // Without the shrinkage part a region cannot be built: taken back, mark and all.
    QX_OBJ_set_name(region_feature, "OTHER");
    EXPECT_EQ(kq_std_cool_link_mold_surf(mold, trim, 0, &made), -1);
    EXPECT_EQ(QX_UNDO_ask_num_marks(), marks + 1); // the finished relink's mark stays
    EXPECT_EQ(CONTEXT_ask_work_part(), top);
}

} // namespace

namespace {

// A core part whose trimmed sheet (CORE_TRIM, the bottom face of its block, facing -Z) and body
// (CORE_BODY) make the trim region, and the shrinkage part the relink asks for.
class CoolingRelink : public CoolingChecks {
protected:
    void SetUp() override {
        CoolingChecks::SetUp();
        core = make("core.prt");
        tag_t body = block(core, {0, 0, -20}, {"100", "80", "20"});
        tag_t body_feature = NULL_TAG, trimmed = NULL_TAG;
        QX_MODL_ask_body_feature(body, &body_feature);
        QX_OBJ_set_name(body_feature, "CORE_BODY");
        ASSERT_WORK(core);
        ASSERT_EQ(QX_MODL_create_offset_surface(face_along(body, {0, 0, -1}), "0", &trimmed), 0);
        QX_OBJ_set_name(trimmed, "CORE_TRIM");
        QX_ATTR_assign_string(core, "ZB_PART_CORE", "1");
        tag_t shrink = make("shrink.prt");
        tag_t e = NULL_TAG;
        ASSERT_EQ(QX_EXP_create_in_part(shrink, "scale=1.005", &e), 0);
        QX_ATTR_assign_string(shrink, "ZB_SHRINKAGE", "1");
        add(top, "core.prt");
        ASSERT_EQ(PART_set_displayed_part(top), 0);
        ASSERT_EQ(ASSY_set_work_part(top), 0);
        QX_OBJ_cycle_by_name_and_type(trim, "CORE_TRIM_SHEET", QX_MODL_FEATURE_TYPE, &old_sheet);
        ASSERT_NE(old_sheet, NULL_TAG);
    }
    int regions() const {
        int n = 0;
        tag_t f = NULL_TAG;
        while (QX_OBJ_cycle_by_name_and_type(trim, "CORE_TRIM_REGION", QX_MODL_FEATURE_TYPE, &f) == 0 &&
               f != NULL_TAG)
            ++n;
        return n;
    }
    static double first_normal_z(tag_t body) {
        int n = 0;
        tag_t* faces = nullptr;
        EXPECT_EQ(QX_MODL_ask_body_faces(body, &n, &faces), 0);
        double range[4], uv[2], p[3], d[3] = {0, 0, 0};
        if (n > 0) {
            QX_MODL_ask_face_uv_minmax(faces[0], range);
            uv[0] = (range[0] + range[1]) / 2, uv[1] = (range[2] + range[3]) / 2;
            QX_MODL_ask_face_props(faces[0], uv, p, d);
        }
        QX_free(faces);
        return d[2];
    }
    tag_t core = NULL_TAG, old_sheet = NULL_TAG;
};

TEST_F(CoolingRelink, AMissingSheetIsBuiltOnceAndTheRegionUsedAfterwards) {
    QX_OBJ_set_name(old_sheet, "OLD_SHEET");
    tag_t trim_part = NULL_TAG, core_sheet = NULL_TAG, cavity_sheet = NULL_TAG;
    ASSERT_EQ(kq_std_ask_trim_sheets(&trim_part, &core_sheet, &cavity_sheet), 0);
    ASSERT_NE(core_sheet, NULL_TAG);
    EXPECT_EQ(regions(), 1);
    tag_t again = NULL_TAG;
    ASSERT_EQ(kq_std_ask_trim_sheets(&trim_part, &again, &cavity_sheet), 0);
    EXPECT_EQ(again, core_sheet);
    EXPECT_EQ(regions(), 1);
    EXPECT_EQ(kq_std_judge_dist_with_moldface(cool), 0);
    EXPECT_EQ(regions(), 1);
    EXPECT_EQ(CONTEXT_ask_work_part(), top);
}

TEST_F(CoolingRelink, ARegionFacingAgainstTheSheetIsTurnedOver) {
    // The sheet copies the old one on the trim block's top (facing +Z); the trimmed sheet faces -Z.
    QX_OBJ_set_name(old_sheet, "OLD_SHEET");
    tag_t old_body = NULL_TAG, sheet = NULL_TAG;
    QX_MODL_ask_feat_body(old_sheet, &old_body);
    ASSERT_EQ(ASSY_set_work_part(trim), 0);
    ASSERT_EQ(QX_MODL_create_linked_body(old_body, NULL_TAG, nullptr, 0, &sheet), 0);
    QX_OBJ_set_name(sheet, "CORE_TRIM_SHEET");
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    tag_t made = NULL_TAG;
    ASSERT_EQ(kq_std_cool_link_mold_surf(core, trim, 0, &made), 0);
    ASSERT_NE(made, NULL_TAG);
    char name[QX_NAME_BUFSIZE] = "";
    QX_OBJ_ask_name(made, name);
    EXPECT_STREQ(name, "CORE_TRIM_REGION");
    tag_t made_body = NULL_TAG;
    ASSERT_EQ(QX_MODL_ask_feat_body(made, &made_body), 0);
    EXPECT_NEAR(first_normal_z(made_body), 1, 1e-9);
    // The sheet now copies the region: the next relink changes nothing.
    tag_t source = NULL_TAG, context = NULL_TAG;
    double transform[16];
    int broken = 0;
    ASSERT_EQ(QX_MODL_ask_link_source(sheet, &source, &context, transform, &broken), 0);
    EXPECT_EQ(source, made_body);
    ASSERT_EQ(kq_std_cool_link_mold_surf(core, trim, 0, &made), 0);
    EXPECT_EQ(made, NULL_TAG);
    EXPECT_EQ(regions(), 1);
}

} // namespace
