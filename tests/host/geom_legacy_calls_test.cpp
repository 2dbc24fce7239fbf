// The mold application's older host calls: solid check, journalled subtract and reorder, numbered
// offset surface, thread edit, oriented boxes, stock boxes and its temporary display.
#include "geom_fixture.h"

#include "qx/positioning.h"

#include <array>
#include <cstring>

using namespace geomtest;

namespace {

constexpr double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
// Turned a quarter about Z: X along absolute Y, Y along absolute -X.
constexpr double kQuarter[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};

class GeomLegacy : public GeomTest {};

// Starts at -1 so that a call which never writes the flag shows as neither answer. Tag 0, a part
// and a consumed tool all come back with code 0 and a flag of 0, so the check answers rather than
// refuses.
int valid_solid(tag_t tag) {
    int valid = -1;
    EXPECT_EQ(QX_KQ_is_valid_solid_tag(tag, &valid), 0);
    return valid;
}

// Hands the count and array to take, which returns them as a vector in the part's feature order;
// the reorder test compares these vectors whole.
std::vector<tag_t> part_features(tag_t part) {
    int n = 0;
    tag_t* features = nullptr;
    EXPECT_EQ(QX_MODL_ask_features_of_part(part, &n, &features), 0);
    return take(n, features);
}

// The face of a body whose box is flat at z.
tag_t face_at_z(tag_t body, double z) {
    // Only a face flat at z has both its box's lowest z (box[2]) and highest z (box[5]) within
    // kTol of z. For a block from z 0 to 20, z = 20 picks the top, while a side face spans 0..20
    // and fails. Returns 0 when no face matches, so callers assert on it.
    for (tag_t face : body_faces(body)) {
        double box[6];
        EXPECT_EQ(QX_MODL_ask_bounding_box(face, box), 0);
        if (std::abs(box[2] - z) < kTol && std::abs(box[5] - z) < kTol) return face;
    }
    return 0;
}

void expect_point(const double* p, double x, double y, double z) {
    EXPECT_NEAR(p[0], x, kTol);
    EXPECT_NEAR(p[1], y, kTol);
    EXPECT_NEAR(p[2], z, kTol);
}

} // namespace

TEST_F(GeomLegacy, SolidCheckTakesLiveSolidsAndTheirFacesOnly) {
    tag_t plate = body_of(block(0, 0, 0, "100", "60", "20"));
    tag_t tool = body_of(block(10, 10, -5, "10", "10", "40"));
    EXPECT_EQ(valid_solid(plate), 1);
    EXPECT_EQ(valid_solid(body_faces(plate).at(0)), 1);
    // Edges of a live solid pass as well as its faces.
    EXPECT_EQ(valid_solid(body_edges(plate).at(0)), 1);
    EXPECT_EQ(valid_solid(0), 0);
    EXPECT_EQ(valid_solid(part), 0); // a part is no body

    tag_t sheet = 0;
    // The sheet qx5450 makes from the top face is a body, yet the check gives it 0.
    ASSERT_EQ(qx5450(face_at_z(plate, 20), 2.0, 1e-5, &sheet), 0);
    EXPECT_EQ(valid_solid(sheet), 0);

    tag_t cut = 0;
    ASSERT_EQ(QX_MODL_create_subtract(plate, 1, &tool, &cut), 0);
    // The tool is consumed by the subtract, so its tag no longer counts as a solid.
    EXPECT_EQ(valid_solid(tool), 0); // consumed by the subtract
    EXPECT_EQ(valid_solid(plate), 1);
    EXPECT_EQ(QX_KQ_is_valid_solid_tag(plate, nullptr), QX_MODL_ERR_BAD_ARGUMENT);
}

TEST_F(GeomLegacy, JournalledSubtractReportsItsOutcome) {
    tag_t plate = body_of(block(0, 0, 0, "100", "60", "20"));
    tag_t tool = body_of(block(10, 10, -5, "10", "10", "40"));
    tag_t far = body_of(block(500, 0, 0, "10", "10", "10"));
    tag_t swallow = body_of(block(-10, -10, -10, "200", "200", "200"));
    int unparameterized = -1, n = -1;
    tag_t* results = nullptr;

    // The target's part need not be the work part.
    tag_t other = make_part("C:\\work\\other.prt");
    // The work part becomes other while the target stays in part; the call must succeed and leave
    // the work part unchanged afterwards.
    set_work(other);
    ASSERT_EQ(
        JAXI_FEATURE_create_subtract_feature(part, plate, 1, &tool, 0, 0, &unparameterized, &n, &results), 0);
    EXPECT_EQ(qx::part_store().work_part, other);
    EXPECT_EQ(unparameterized, 0);
    std::vector<tag_t> made = take(n, results);
    ASSERT_EQ(made.size(), 1u);
    char* type = nullptr;
    ASSERT_EQ(QX_MODL_ask_feat_type(made[0], &type), 0);
    EXPECT_STREQ(type, "SUBTRACT");
    QX_free(type);
    EXPECT_EQ(valid_solid(tool), 0);
    // The tool spans x 10..20, y 10..20 and z -5..35, so it passes right through the 20 mm plate.
    // That leaves a through hole: six faces plus four walls.
    EXPECT_EQ(body_faces(plate).size(), 10u); // the six of the plate and the four walls of the hole

    // A tool that leaves nothing of the target: no feature behind.
    const size_t before = part_features(part).size();
    // The tool covers -10..190 on every axis, which encloses the plate (0..100, 0..60, 0..20).
    // Nothing remains, so the call returns BOOLEAN_EMPTY with no results. The tool is not consumed
    // and the feature count stays the same.
    EXPECT_EQ(
        JAXI_FEATURE_create_subtract_feature(part, plate, 1, &swallow, 0, 0, &unparameterized, &n, &results),
        QX_MODL_ERR_BOOLEAN_EMPTY);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(results, nullptr);
    EXPECT_EQ(part_features(part).size(), before);
    EXPECT_EQ(valid_solid(swallow), 1);

    // Refusals: keeping target or tools, a target of another part, a scripted kernel failure.
    EXPECT_EQ(
        JAXI_FEATURE_create_subtract_feature(part, plate, 1, &far, 1, 0, &unparameterized, &n, &results),
        QX_MODL_ERR_BAD_ARGUMENT);
    EXPECT_EQ(
        JAXI_FEATURE_create_subtract_feature(other, plate, 1, &far, 0, 0, &unparameterized, &n, &results),
        QX_MODL_ERR_WRONG_PART);
    // Scripts this call to fail with BUILD_FAILED, so the next call shows that an injected kernel
    // failure adds no feature.
    QX_TEST_fail_call("JAXI_FEATURE_create_subtract_feature", QX_MODL_ERR_BUILD_FAILED, 1, 0);
    EXPECT_EQ(
        JAXI_FEATURE_create_subtract_feature(part, plate, 1, &far, 0, 0, &unparameterized, &n, &results),
        QX_MODL_ERR_BUILD_FAILED);
    EXPECT_EQ(part_features(part).size(), before);
}

TEST_F(GeomLegacy, ReorderMovesFeaturesButNeverBeforeTheirParents) {
    tag_t a = block(0, 0, 0, "100", "60", "20");
    tag_t b = block(10, 10, -5, "10", "10", "40");
    tag_t c = block(200, 0, 0, "5", "5", "5");
    // Moving c after a gives a, c, b. Then moving b before a gives b, a, c.
    ASSERT_EQ(JAXI_FEATURE_reorder_feature(a, 1, &c, QX_FEATURE_REORDER_AFTER), 0);
    EXPECT_EQ(part_features(part), (std::vector<tag_t>{a, c, b}));
    ASSERT_EQ(JAXI_FEATURE_reorder_feature(a, 1, &b, QX_FEATURE_REORDER_BEFORE), 0);
    EXPECT_EQ(part_features(part), (std::vector<tag_t>{b, a, c}));
    int stamp = 0;
    ASSERT_EQ(QX_MODL_ask_feat_timestamp(c, &stamp), 0);
    // c was the third feature created and keeps stamp 3 after both moves.
    EXPECT_EQ(stamp, 3); // time stamps stay those of creation

    tag_t plate = body_of(a), tool = body_of(b), cut = 0;
    ASSERT_EQ(QX_MODL_create_subtract(plate, 1, &tool, &cut), 0);
    // The subtract cannot go before the block it cuts; the order is left as it was.
    EXPECT_EQ(JAXI_FEATURE_reorder_feature(a, 1, &cut, QX_FEATURE_REORDER_BEFORE), QX_MODL_ERR_BAD_ARGUMENT);
    EXPECT_EQ(part_features(part), (std::vector<tag_t>{b, a, c, cut}));
    // Moved after the unrelated block it still builds.
    ASSERT_EQ(JAXI_FEATURE_reorder_feature(c, 1, &a, QX_FEATURE_REORDER_AFTER), 0);
    EXPECT_EQ(part_features(part), (std::vector<tag_t>{b, c, a, cut}));
    // The plate still has its ten faces after the move, so the model rebuilt with the hole.
    EXPECT_EQ(body_faces(plate).size(), 10u);

    // A feature cannot be placed relative to itself. Method 3 is outside the accepted values, and
    // a body tag as the anchor gives NOT_A_FEATURE.
    EXPECT_EQ(JAXI_FEATURE_reorder_feature(a, 1, &a, 1), QX_MODL_ERR_BAD_ARGUMENT);
    EXPECT_EQ(JAXI_FEATURE_reorder_feature(a, 1, &c, 3), QX_MODL_ERR_BAD_ARGUMENT);
    EXPECT_EQ(JAXI_FEATURE_reorder_feature(plate, 1, &c, 1), QX_MODL_ERR_NOT_A_FEATURE);
}

TEST_F(GeomLegacy, NumberedOffsetSurfaceIsAnEditableSheet) {
    tag_t plate = body_of(block(0, 0, 0, "100", "60", "20"));
    tag_t top = face_at_z(plate, 20);
    ASSERT_NE(top, 0u);
    tag_t sheet = 0;
    // Distance 2 above the top face at z 20 puts the sheet flat at z 22.
    ASSERT_EQ(qx5450(top, 2.0, 1e-5, &sheet), 0);
    int type = 0;
    ASSERT_EQ(QX_MODL_ask_body_type(sheet, &type), 0);
    double box[6];
    ASSERT_EQ(QX_MODL_ask_bounding_box(sheet, box), 0);
    EXPECT_NEAR(box[2], 22.0, 1e-4);
    EXPECT_NEAR(box[5], 22.0, 1e-4);

    // The distance is the sheet's one expression.
    tag_t feature = 0;
    ASSERT_EQ(QX_MODL_ask_body_feature(sheet, &feature), 0);
    int n = 0;
    char** texts = nullptr;
    ASSERT_EQ(QX_MODL_ask_feat_exps(feature, &n, &texts), 0);
    ASSERT_EQ(n, 1);
    EXPECT_STREQ(texts[0], "distance=2");
    QX_free_string_array(n, texts);
    // Editing the one expression to -3 and updating moves the sheet to 20 - 3 = 17, below the
    // face.
    ASSERT_EQ(QX_MODL_edit_feat_exp(feature, "distance", "-3"), 0);
    ASSERT_EQ(QX_MODL_update(), 0);
    ASSERT_EQ(QX_MODL_ask_bounding_box(sheet, box), 0);
    EXPECT_NEAR(box[2], 17.0, 1e-4);

    // A zero tolerance is refused, a body is refused in place of a face, and a null output is
    // refused.
    EXPECT_EQ(qx5450(top, 2.0, 0.0, &sheet), QX_MODL_ERR_BAD_ARGUMENT);
    EXPECT_EQ(qx5450(plate, 2.0, 1e-5, &sheet), QX_MODL_ERR_NOT_A_FACE);
    EXPECT_EQ(qx5450(top, 2.0, 1e-5, nullptr), QX_MODL_ERR_BAD_ARGUMENT);
}

TEST_F(GeomLegacy, ToolingThreadEditChangesTheThreadOfTheWorkPart) {
    double origin[3] = {0, 0, 0}, up[3] = {0, 0, 1};
    tag_t pin = 0;
    ASSERT_EQ(QX_MODL_create_cylinder(origin, up, "30", "10", &pin), 0);
    tag_t wall = 0;
    for (tag_t face : feat_faces(pin))
        if (face_type(face) == QX_MODL_CYLINDRICAL_FACE) wall = face;
    ASSERT_NE(wall, 0u);
    QX_MODL_symb_thread_data_t data{};
    data.cyl_face = wall;
    data.axis_direction[2] = -1;
    data.include_instances = 1;
    data.rotation = 1;
    data.num_starts = 1;
    data.length = const_cast<char*>("16");
    data.method = const_cast<char*>("CUT");
    data.callout = const_cast<char*>("M10x1.5");
    data.major_dia = const_cast<char*>("10");
    data.pitch = const_cast<char*>("1.5");
    data.angle = const_cast<char*>("60");
    tag_t thread = 0;
    ASSERT_EQ(QX_MODL_create_symb_thread(&data, &thread), 0);

    // Only the callout, pitch and length change. length_flag 1 with a null length comes back as an
    // empty length text.
    data.callout = const_cast<char*>("M10x1.25");
    data.pitch = const_cast<char*>("1.25");
    data.length_flag = 1;
    data.length = nullptr;

    // Only a thread of the work part is edited.
    set_work(make_part("C:\\work\\other.prt"));
    // The thread belongs to part, not the work part, so the edit is refused until set_work(part).
    EXPECT_EQ(TOOLING_modl_edit_symblic_thread(thread, &data, 0), QX_MODL_ERR_WRONG_PART);
    set_work(part);
    // pin is a cylinder feature but not a thread, so it is answered with NOT_A_FEATURE.
    EXPECT_EQ(TOOLING_modl_edit_symblic_thread(pin, &data, 0), QX_MODL_ERR_NOT_A_FEATURE);
    EXPECT_EQ(TOOLING_modl_edit_symblic_thread(thread, nullptr, 0), QX_MODL_ERR_BAD_ARGUMENT);
    ASSERT_EQ(TOOLING_modl_edit_symblic_thread(thread, &data, 0), 0);

    QX_MODL_symb_thread_data_t back{};
    ASSERT_EQ(QX_MODL_ask_symb_thread_parms(thread, &back), 0);
    EXPECT_STREQ(back.callout, "M10x1.25");
    EXPECT_STREQ(back.pitch, "1.25");
    EXPECT_STREQ(back.length, "");
    EXPECT_EQ(back.length_flag, 1);
    // The edit keeps the thread on the same cylindrical face.
    EXPECT_EQ(back.cyl_face, wall);
    QX_MODL_free_symb_thread_data(&back);
}

TEST_F(GeomLegacy, OrientedBoxCornersAreAbsolute) {
    tag_t b1 = body_of(block(0, 0, 0, "10", "20", "30"));
    double lo[3], hi[3];
    ASSERT_EQ(KQDES_ask_entities_boudary_box_with_refcys(1, &b1, kIdentity, lo, hi), 0);
    expect_point(lo, 0, 0, 0);
    expect_point(hi, 10, 20, 30);
    // Quarter turn: frame x runs 0..20 (absolute y), frame y -10..0 (absolute -x).
    ASSERT_EQ(KQDES_ask_entities_boudary_box_with_refcys(1, &b1, kQuarter, lo, hi), 0);
    // In the quarter frame the box runs x 0..20, y -10..0, z 0..30. Its low corner (0, -10, 0)
    // maps to -10 × (-1, 0, 0) = (10, 0, 0) in absolute terms. The high corner (20, 0, 30) maps to
    // (0, 20, 30). So lo and hi are frame-low and frame-high, not absolute minima.
    expect_point(lo, 10, 0, 0);
    expect_point(hi, 0, 20, 30);
    // Two bodies: one box around both.
    tag_t bodies[2] = {b1, body_of(block(40, 0, -5, "5", "5", "5"))};
    ASSERT_EQ(KQDES_ask_entities_boudary_box_with_refcys(2, bodies, kIdentity, lo, hi), 0);
    // The second block spans 40..45, 0..5, -5..0. The union with the first is 0..45, 0..20,
    // -5..30.
    expect_point(lo, 0, 0, -5);
    expect_point(hi, 45, 20, 30);

    const double skew[9] = {1, 0, 0, 0, 1, 0, 1, 0, 1};
    // Here the Z row (1, 0, 1) is not perpendicular to X, so the frame is refused.
    EXPECT_EQ(KQDES_ask_entities_boudary_box_with_refcys(1, &b1, skew, lo, hi), QX_MODL_ERR_BAD_ARGUMENT);
    EXPECT_EQ(KQDES_ask_entities_boudary_box_with_refcys(0, bodies, kIdentity, lo, hi),
              QX_MODL_ERR_BAD_ARGUMENT);
    tag_t gone = 999999;
    EXPECT_EQ(KQDES_ask_entities_boudary_box_with_refcys(1, &gone, kIdentity, lo, hi), QX_MODL_ERR_NO_OBJECT);
}

TEST_F(GeomLegacy, StockBlockAndCylinderSizesAndTheirTemporaryDisplay) {
    tag_t b1 = body_of(block(0, 0, 0, "10.2", "20", "30"));
    // text begins as a host-allocated string, and each successful call replaces it with the size
    // text.
    char* text = qx::host_strdup("old");
    double point[3];
    struct Case {
        int precision;
        double allowance;
        const char* text;
        double corner;
    };
    // Sizes round up to the precision, so 10.2 becomes 11 at precision 0. The allowance is added
    // on each side: with allowance 1, 10.2 becomes 12.20 and the corner moves to (-1, -1, -1).
    for (const Case& c : {Case{0, 0, "11 X 20 X 30", 0}, Case{2, 1, "12.20 X 22.00 X 32.00", -1}}) {
        ASSERT_EQ(KQDES_BOM_stock_init_block(c.precision, c.allowance, 1, &b1, kIdentity, 0, point, &text),
                  0);
        EXPECT_STREQ(text, c.text);
        expect_point(point, c.corner, c.corner, c.corner);
    }
    // Cylinders along Z: the larger side or the diagonal across; based in the bottom's middle.
    ASSERT_EQ(
        KQDES_BOM_stock_init_cylinder(QX_STOCK_CYLINDER_BY_SIDE, 0, 0, 1, &b1, kIdentity, 0, point, &text),
        0);
    EXPECT_STREQ(text, "20 X 30");
    // BY_SIDE takes the larger side across Z, max(10.2, 20) = 20, with length 30. The base is the
    // middle of the bottom face, (5.1, 10, 0).
    expect_point(point, 5.1, 10, 0);
    ASSERT_EQ(KQDES_BOM_stock_init_cylinder(QX_STOCK_CYLINDER_BY_DIAGONAL, 1, 0, 1, &b1, kIdentity, 0, point,
                                            &text),
              0);
    // BY_DIAGONAL takes sqrt(10.2² + 20²) = sqrt(504.04) ≈ 22.4508, which precision 1 turns into
    // 22.5.
    EXPECT_STREQ(text, "22.5 X 30.0");
    // An orientation turns the box: its corner comes back in absolute coordinates.
    ASSERT_EQ(KQDES_BOM_stock_init_block(0, 0, 1, &b1, kQuarter, 0, point, &text), 0);
    // In the quarter frame the sides read 20 (absolute y), then 11 (10.2 rounded up), then 30. The
    // corner (0, -10.2, 0) in the frame is (10.2, 0, 0) in absolute terms.
    EXPECT_STREQ(text, "20 X 11 X 30");
    expect_point(point, 10.2, 0, 0);
    QX_free(text);
    text = nullptr;

    EXPECT_EQ(KQDES_BOM_stock_init_block(0, -1, 1, &b1, kIdentity, 0, point, &text),
              QX_MODL_ERR_BAD_ARGUMENT);
    EXPECT_EQ(KQDES_BOM_stock_init_block(0, 0, 0, &b1, kIdentity, 0, point, &text), QX_MODL_ERR_BAD_ARGUMENT);
    // A negative allowance and an empty body list are both refused, and text is left null.
    EXPECT_EQ(text, nullptr);

    // There is one display entry per successful call, five in all. Entries carry the exact extents
    // (10.2, 11.2) rather than the rounded text. Refused calls add nothing.
    EXPECT_EQ(
        qx::geom_recorded_display(),
        (std::vector<std::string>{
            "temporary box (0.0000, 0.0000, 0.0000) (10.2000, 20.0000, 30.0000) x (1.0000, 0.0000, 0.0000) "
            "y (0.0000, 1.0000, 0.0000)",
            "temporary box (-1.0000, -1.0000, -1.0000) (11.2000, 21.0000, 31.0000) x (1.0000, 0.0000, "
            "0.0000) "
            "y (0.0000, 1.0000, 0.0000)",
            "temporary cylinder (5.1000, 10.0000, 0.0000) (0.0000, 0.0000, 1.0000) diameter 20.0000 length "
            "30.0000",
            "temporary cylinder (5.1000, 10.0000, 0.0000) (0.0000, 0.0000, 1.0000) diameter 22.4508 length "
            "30.0000",
            "temporary box (10.2000, 0.0000, 0.0000) (0.0000, 20.0000, 30.0000) x (0.0000, 1.0000, 0.0000) "
            "y (-1.0000, 0.0000, 0.0000)"}));
}

TEST_F(GeomLegacy, MoldTemporaryDisplayIsRecorded) {
    const double lo[3] = {0, 0, 0}, hi[3] = {1, 2, 3}, base[3] = {5, 5, 0};
    ASSERT_EQ(QX_KQ_DSS_TEMP_erase_temp_display(), 0);
    ASSERT_EQ(QX_KQ_DSS_TEMP_new_label(), 0);
    ASSERT_EQ(QX_KQ_DSS_TEMP_set_protect_status(1), 0);
    // The box corners are recorded exactly as given; only the frame's X and Y rows are added.
    ASSERT_EQ(KQDES_BOM_create_temporary_box(lo, hi, kQuarter), 0);
    // The diameter is 8 and the length 12. The recorded axis (0, 0, 1) is also this frame's Z row.
    ASSERT_EQ(KQDES_BOM_create_temporary_cylinder(base, 8, 12, kQuarter), 0);
    ASSERT_EQ(QX_KQ_DSS_TEMP_set_protect_status(0), 0);
    // A zero diameter and a missing frame are refused. Neither adds an entry after "protection
    // off".
    EXPECT_EQ(KQDES_BOM_create_temporary_cylinder(base, 0, 12, kQuarter), QX_MODL_ERR_BAD_ARGUMENT);
    EXPECT_EQ(KQDES_BOM_create_temporary_box(lo, hi, nullptr), QX_MODL_ERR_BAD_ARGUMENT);
    EXPECT_EQ(
        qx::geom_recorded_display(),
        (std::vector<std::string>{
            "temporary display erased", "temporary display label begun", "temporary display protection on",
            "temporary box (0.0000, 0.0000, 0.0000) (1.0000, 2.0000, 3.0000) x (0.0000, 1.0000, 0.0000) "
            "y (-1.0000, 0.0000, 0.0000)",
            "temporary cylinder (5.0000, 5.0000, 0.0000) (0.0000, 0.0000, 1.0000) diameter 8.0000 length "
            "12.0000",
            "temporary display protection off"}));
}
