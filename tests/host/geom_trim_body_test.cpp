// Trimming a solid by a planar sheet: the side kept, the refusals, suppression, the rebuild after
// the sheet moves, and the part file.
#include "geom_fixture.h"

#include "qx/parts.h"
#include "support/temp_dir.h"

#include <string>

using namespace geomtest;

namespace {

using GeomTrimBody = GeomTest;

// The ask call hands back a host-allocated string. A null result becomes an empty string, and the
// host string is freed after it has been copied.
std::string trim_text(int (*ask)(tag_t, char**), tag_t feature) {
    char* text = nullptr;
    EXPECT_EQ(ask(feature, &text), 0);
    std::string out = text != nullptr ? text : "";
    QX_free(text);
    return out;
}

double trim_volume(tag_t body) {
    double v = 0;
    EXPECT_EQ(QX_MODL_ask_body_volume(body, &v), 0);
    return v;
}

// A horizontal sheet at height z, normal +Z: the top face of a small block well away from the
// bodies it trims, offset by `distance` (so only its plane reaches them).
tag_t trim_sheet(double z, tag_t* sheet_feature) {
    // The holder block spans z-10 to z far off at X=500. Its top face, offset by "0", gives a
    // sheet in the plane at height z. The feature tag is returned through the pointer so tests can
    // edit its "distance".
    tag_t holder = body_of(block(500, 0, z - 10, "10", "10", "10"));
    EXPECT_EQ(QX_MODL_create_offset_surface(face_facing(holder, 0, 0, 1), "0", sheet_feature), 0);
    return body_of(*sheet_feature);
}

} // namespace

// With the plane at z=30 on a 50-high block, reverse 0 keeps z 0..30 (100*80*30), and reverse 1
// keeps z 30..50 (100*80*20).
TEST_F(GeomTrimBody, KeepsTheSideBehindTheSheetOrTheOtherOne) {
    struct Case {
        int reverse;
        std::array<double, 6> box;
        double volume;
    } cases[] = {
        {0, {0, 0, 0, 100, 80, 30}, 100.0 * 80 * 30},
        {1, {0, 0, 30, 100, 80, 50}, 100.0 * 80 * 20},
    };
    tag_t sheet_feature = 0;
    tag_t sheet = trim_sheet(30, &sheet_feature);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reverse);
        // A fresh block is made for each case because the trim changes its target in place.
        tag_t target = body_of(block(0, 0, 0, "100", "80", "50"));
        tag_t trim = 0;
        ASSERT_EQ(QX_MODL_create_trim_body(target, sheet, c.reverse, &trim), 0);
        EXPECT_EQ(trim_text(QX_MODL_ask_feat_type, trim), "TRIM_SHT");
        // The trim feature's body is the target itself, not a new body.
        EXPECT_EQ(body_of(trim), target);
        expect_box(box_of(target), c.box);
        EXPECT_NEAR(trim_volume(target), c.volume, 1e-6);
        // Six faces means the trimmed target is still a plain box.
        EXPECT_EQ(body_faces(target).size(), 6u);
    }
    // The sheet stays a body of the part.
    EXPECT_EQ(box_of(sheet)[2], 30.0);
}

TEST_F(GeomTrimBody, RefusesWhatItCannotTrimAndLeavesNoFeature) {
    tag_t sheet_feature = 0;
    tag_t sheet = trim_sheet(30, &sheet_feature);
    tag_t target = body_of(block(0, 0, 0, "100", "80", "50"));
    tag_t above = body_of(block(0, 0, 40, "10", "10", "10"));
    // The through hole at (50,40) gives the target a bore. An offset of the hole's first face by 1
    // makes a sheet that is not a plane, and trimming by it fails to build.
    QX_MODL_hole_t h = hole_at(target, 50, 40, 50, QX_MODL_SIMPLE_HOLE, 1, "10");
    tag_t hole = 0, bore_sheet = 0;
    ASSERT_EQ(QX_MODL_create_hole(&h, &hole), 0);
    ASSERT_EQ(QX_MODL_create_offset_surface(feat_faces(hole).at(0), "1", &bore_sheet), 0);
    int before = 0;
    tag_t* list = nullptr;
    ASSERT_EQ(QX_MODL_ask_features_of_part(part, &before, &list), 0);
    QX_free(list);

    tag_t trim = 0;
    // Each refused call is checked by its code: a solid used as the tool, a sheet used as the
    // target, the bore sheet, a block lying wholly above the plane, and a null output pointer.
    EXPECT_EQ(QX_MODL_create_trim_body(target, above, 0, &trim), QX_MODL_ERR_NOT_A_BODY); // a solid tool
    EXPECT_EQ(QX_MODL_create_trim_body(sheet, sheet, 0, &trim), QX_MODL_ERR_NOT_A_BODY);  // a sheet target
    EXPECT_EQ(QX_MODL_create_trim_body(target, body_of(bore_sheet), 0, &trim), QX_MODL_ERR_BUILD_FAILED);
    EXPECT_EQ(QX_MODL_create_trim_body(above, sheet, 0, &trim), QX_MODL_ERR_BOOLEAN_EMPTY); // all above
    EXPECT_EQ(QX_MODL_create_trim_body(target, sheet, 0, nullptr), QX_MODL_ERR_BAD_ARGUMENT);

    int after = 0;
    ASSERT_EQ(QX_MODL_ask_features_of_part(part, &after, &list), 0);
    QX_free(list);
    // The feature count taken before the refused calls is unchanged, so none of them left a
    // feature behind, and both blocks keep their boxes.
    EXPECT_EQ(after, before);
    expect_box(box_of(above), {0, 0, 40, 10, 10, 50});
    expect_box(box_of(target), {0, 0, 0, 100, 80, 50});
}

TEST_F(GeomTrimBody, NamedSuppressedAndRebuiltWhenTheSheetMoves) {
    tag_t sheet_feature = 0;
    tag_t sheet = trim_sheet(30, &sheet_feature);
    tag_t target = body_of(block(0, 0, 0, "100", "80", "50"));
    tag_t trim = 0;
    ASSERT_EQ(QX_MODL_create_trim_body(target, sheet, 0, &trim), 0);

    ASSERT_EQ(QX_MODL_set_feat_name(trim, "TRIM_BODY(3)"), 0);
    EXPECT_EQ(trim_text(QX_MODL_ask_feat_name, trim), "TRIM_BODY(3)");

    // While the trim is suppressed the target is back to its full height of 50; once unsuppressed
    // it is cut at 30 again.
    ASSERT_EQ(QX_MODL_suppress_feature(trim, 1), 0);
    int suppressed = 0;
    ASSERT_EQ(QX_MODL_ask_suppress_feature(trim, &suppressed), 0);
    EXPECT_EQ(suppressed, 1);
    EXPECT_NEAR(box_of(target)[5], 50.0, kTol);
    ASSERT_EQ(QX_MODL_suppress_feature(trim, 0), 0);
    EXPECT_NEAR(box_of(target)[5], 30.0, kTol);

    // The sheet moves up 12: the trim follows at the update.
    ASSERT_EQ(QX_MODL_edit_feat_exp(sheet_feature, "distance", "12"), 0);
    ASSERT_EQ(QX_MODL_update(), 0);
    expect_box(box_of(target), {0, 0, 0, 100, 80, 42});
    EXPECT_NEAR(trim_volume(target), 100.0 * 80 * 42, 1e-6);

    // The target changes under the trim: a taller block is trimmed at the same plane.
    int n = 0;
    tag_t target_feature = 0;
    tag_t* features = nullptr;
    ASSERT_EQ(QX_MODL_ask_features_of_part(part, &n, &features), 0);
    // The target's own block is the BLOCK feature whose body is the target, other than the trim
    // feature.
    for (tag_t f : take(n, features))
        if (f != trim && body_of(f) == target && trim_text(QX_MODL_ask_feat_type, f) == "BLOCK")
            target_feature = f;
    ASSERT_NE(target_feature, 0u);
    // Editing the block's "z" to 20 leaves the target 20 high, below the plane at 42, so the trim
    // removes nothing.
    ASSERT_EQ(QX_MODL_edit_feat_exp(target_feature, "z", "20"), 0);
    ASSERT_EQ(QX_MODL_update(), 0);
    expect_box(box_of(target), {0, 0, 0, 100, 80, 20}); // below the plane: nothing to trim

    // A name given back to the type.
    ASSERT_EQ(QX_MODL_set_feat_name(trim, ""), 0);
    // An empty name gives the feature back a default name that starts with "TRIM_SHT(".
    EXPECT_EQ(trim_text(QX_MODL_ask_feat_name, trim).rfind("TRIM_SHT(", 0), 0u);
}

// The part file keeps two trims: one named and kept below the plane, and one with reverse 1 on a
// second block at Y 200..210 that is saved suppressed.
TEST_F(GeomTrimBody, PartFileKeepsTheTrimItsNameAndSuppression) {
    ortz::test::TempDir dir{"trim"};
    std::string file = (dir / "insert.prt").string();
    tag_t insert = 0;
    ASSERT_EQ(QX_PART_new(file.c_str(), 1, &insert), 0);
    set_work(insert);
    tag_t sheet_feature = 0;
    tag_t sheet = trim_sheet(30, &sheet_feature);
    tag_t target = body_of(block(0, 0, 0, "100", "80", "50"));
    tag_t keep = 0, off = 0;
    ASSERT_EQ(QX_MODL_create_trim_body(target, sheet, 0, &keep), 0);
    ASSERT_EQ(QX_MODL_set_feat_name(keep, "TRIM_BODY(4)"), 0);
    tag_t second = body_of(block(0, 200, 0, "10", "10", "50"));
    ASSERT_EQ(QX_MODL_create_trim_body(second, sheet, 1, &off), 0);
    ASSERT_EQ(QX_MODL_suppress_feature(off, 1), 0);
    ASSERT_EQ(QX_PART_save(insert), 0);
    ASSERT_EQ(QX_PART_close(insert, 0), 0);

    tag_t again = 0;
    // A null status pointer is passed, so no load status is returned.
    ASSERT_EQ(QX_PART_open(file.c_str(), &again, nullptr), 0);
    set_work(again);
    int n = 0;
    tag_t* features = nullptr;
    ASSERT_EQ(QX_MODL_ask_features_of_part(again, &n, &features), 0);
    std::vector<tag_t> trims;
    // The test takes the trims in the order the feature list gives them, with the named one first.
    for (tag_t f : take(n, features))
        if (trim_text(QX_MODL_ask_feat_type, f) == "TRIM_SHT") trims.push_back(f);
    ASSERT_EQ(trims.size(), 2u);
    EXPECT_EQ(trim_text(QX_MODL_ask_feat_name, trims[0]), "TRIM_BODY(4)");
    expect_box(box_of(body_of(trims[0])), {0, 0, 0, 100, 80, 30});
    int suppressed = 0;
    ASSERT_EQ(QX_MODL_ask_suppress_feature(trims[1], &suppressed), 0);
    EXPECT_EQ(suppressed, 1);
    // The suppressed trim leaves the second block at full height. Unsuppressing it keeps the part
    // above the plane, z 30..50.
    expect_box(box_of(body_of(trims[1])), {0, 200, 0, 10, 210, 50});
    ASSERT_EQ(QX_MODL_suppress_feature(trims[1], 0), 0);
    expect_box(box_of(body_of(trims[1])), {0, 200, 30, 10, 210, 50});
}

TEST_F(GeomTrimBody, ByADatumPlaneThatFollowsItsOffset) {
    // The holder's top face is at z=30, and the datum plane is offset 5 from it, giving z=35.
    // Reverse 1 keeps the target above the plane, z 35..50.
    tag_t holder = body_of(block(500, 0, 20, "10", "10", "10"));
    tag_t datum = 0;
    ASSERT_EQ(QX_MODL_create_relative_datum_plane(face_facing(holder, 0, 0, 1), "5", "0", &datum), 0);
    tag_t target = body_of(block(0, 0, 0, "100", "80", "50"));
    tag_t trim = 0;
    ASSERT_EQ(QX_MODL_create_trim_body(target, datum, 1, &trim), 0);
    expect_box(box_of(target), {0, 0, 35, 100, 80, 50});

    // An offset of -10 puts the plane at z=20. The target becomes z 20..50, with volume 100*80*30,
    // and the datum's own origin reports z=20.
    ASSERT_EQ(QX_MODL_edit_feat_exp(datum, "offset", "-10"), 0);
    ASSERT_EQ(QX_MODL_update(), 0);
    expect_box(box_of(target), {0, 0, 20, 100, 80, 50});
    EXPECT_NEAR(trim_volume(target), 100.0 * 80 * 30, 1e-6);
    double origin[3], normal[3];
    ASSERT_EQ(QX_MODL_ask_datum_plane(datum, origin, normal), 0);
    EXPECT_NEAR(origin[2], 20.0, kTol);
}
