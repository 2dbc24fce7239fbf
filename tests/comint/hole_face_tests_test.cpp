// The geometric tests of hole faces and edges on real plates: circles, hollow walls and bosses,
// the end a stepped hole is reported from, ring faces, centres, radii and the used mark.
#include "hole_fixture.h"

using namespace hole_test;

namespace {

// Adds nothing to HoleTest; it only names the suite.
class HoleFaces : public HoleTest {};

// Returns -1 when the call leaves d unset, and the failure is recorded.
double distance_to(const double point[3], tag_t object) {
    double d = -1;
    EXPECT_EQ(hole_report_ask_dist_from_point_to_object(point, object, &d), 0);
    return d;
}

} // namespace

TEST_F(HoleFaces, CirclesAndLines) {
    new_plate();
    drill(50, 40, QX_MODL_SIMPLE_HOLE, true, "10");
    // With the top at z = 20, the diameter-10 hole leaves a rim of radius 5 centred at (50, 40,
    // 20).
    tag_t edge = circle_at(top_face(), 50, 40, 20, 5);
    ASSERT_NE(edge, 0u);
    int flag = -1;
    ASSERT_EQ(hole_report_check_is_circle(edge, &flag), 0);
    EXPECT_EQ(flag, 1);
    int n = 0;
    tag_t* tags = nullptr;
    // The block's top face has four straight outer edges and the hole's rim; only the straight
    // ones are checked, and each must be reported as not a circle.
    ASSERT_EQ(QX_MODL_ask_face_edges(top_face(), &n, &tags), 0);
    int lines = 0;
    for (tag_t e : tags_of(n, tags)) {
        int type = 0;
        QX_MODL_ask_edge_type(e, &type);
        if (type != QX_MODL_LINEAR_EDGE) continue;
        ASSERT_EQ(hole_report_check_is_circle(e, &flag), 0);
        EXPECT_EQ(flag, 0);
        ++lines;
    }
    EXPECT_EQ(lines, 4);
    // A null tag is an error, not a negative answer.
    EXPECT_NE(hole_report_check_is_circle(0, &flag), 0);
}

TEST_F(HoleFaces, HoleWallIsHollowAndBossIsNot) {
    new_plate();
    drill(30, 40, QX_MODL_SIMPLE_HOLE, true, "10");
    // A boss on the plate: a cylinder standing on the top face, united with the plate.
    double origin[3] = {70, 40, 20}, up[3] = {0, 0, 1};
    tag_t boss = 0, unite = 0, boss_body = 0;
    ASSERT_EQ(QX_MODL_create_cylinder(origin, up, "10", "12", &boss), 0);
    ASSERT_EQ(QX_MODL_ask_feat_body(boss, &boss_body), 0);
    ASSERT_EQ(QX_MODL_create_unite(plate, 1, &boss_body, &unite), 0);

    // The hole wall has radius 5 and spans z 0 to 20, so z = 10 picks it; the boss side has radius
    // 6 and z = 25 lies inside its span.
    tag_t wall = cylinder_at(30, 40, 5, 10), side = cylinder_at(70, 40, 6, 25);
    ASSERT_NE(wall, 0u);
    ASSERT_NE(side, 0u);
    int hollow = -1;
    ASSERT_EQ(hole_report_check_is_hollow(wall, &hollow), 0);
    EXPECT_EQ(hollow, 1);
    ASSERT_EQ(hole_report_check_is_hollow(side, &hollow), 0);
    EXPECT_EQ(hollow, 0);

    // The keep point lies on the face; the normal points from the wall towards the axis.
    double keep[3], normal[3];
    ASSERT_EQ(hole_report_ask_keep_point(wall, keep), 0);
    EXPECT_LT(distance_to(keep, wall), 1e-6);
    ASSERT_EQ(hole_report_ask_pt_normal_of_cylindar(wall, keep, normal), 0);
    // The normal's length is the radius, so the keep point plus the normal lands on the axis at x
    // = 30.
    EXPECT_NEAR(std::hypot(normal[0], normal[1]), 5, 1e-6);
    EXPECT_NEAR(normal[2], 0, 1e-9);
    EXPECT_NEAR(keep[0] + normal[0], 30, 1e-6);
}

TEST_F(HoleFaces, StepsAreReportedFromTheWideEnd) {
    new_plate();
    // Bore 8, counterbore 16 and 5 deep: the counterbore wall (radius 8) spans z 15 to 20 and the
    // narrow wall (radius 4) spans z 0 to 15.
    drill(30, 40, QX_MODL_COUNTERBORE_HOLE, true, "8", nullptr, nullptr, "16", "5");
    drill(70, 40, QX_MODL_SIMPLE_HOLE, true, "10");
    tag_t counterbore = cylinder_at(30, 40, 8, 18), narrow = cylinder_at(30, 40, 4, 5);
    tag_t plain = cylinder_at(70, 40, 5, 10);
    ASSERT_NE(counterbore, 0u);
    ASSERT_NE(narrow, 0u);
    EXPECT_TRUE(hole_report_is_valid_face(counterbore, top_face()));
    // The narrow wall below a counterbore is not taken from the bottom face, while a plain through
    // hole is valid from both ends.
    EXPECT_FALSE(hole_report_is_valid_face(narrow, bottom_face()));
    EXPECT_TRUE(hole_report_is_valid_face(plain, top_face()));
    EXPECT_TRUE(hole_report_is_valid_face(plain, bottom_face()));

    // The counterbore's floor is a ring round one centre.
    tag_t floor = plane_at(15);
    ASSERT_NE(floor, 0u);
    EXPECT_TRUE(KQ_HR_is_ringlike_face(floor));
    EXPECT_FALSE(KQ_HR_is_ringlike_face(top_face()));
    EXPECT_FALSE(KQ_HR_is_ringlike_face(counterbore));
}

TEST_F(HoleFaces, RingWithOffsetCentresIsNotRinglike) {
    new_plate();
    // A pocket of diameter 20, 5 deep, and a through hole beside its centre.
    double origin[3] = {50, 40, 15}, up[3] = {0, 0, 1};
    tag_t pocket = 0, pocket_body = 0, cut = 0;
    // Height 6 from z = 15 reaches past the top at z = 20, so the subtraction leaves a pocket 5
    // deep with its floor at z = 15.
    ASSERT_EQ(QX_MODL_create_cylinder(origin, up, "6", "20", &pocket), 0);
    ASSERT_EQ(QX_MODL_ask_feat_body(pocket, &pocket_body), 0);
    ASSERT_EQ(QX_MODL_create_subtract(plate, 1, &pocket_body, &cut), 0);
    // The hole sits 3 off the pocket's centre, so the floor's inner and outer circles are not
    // concentric.
    drill(53, 40, QX_MODL_SIMPLE_HOLE, true, "6");
    tag_t floor = plane_at(15);
    ASSERT_NE(floor, 0u);
    EXPECT_FALSE(KQ_HR_is_ringlike_face(floor));
}

TEST_F(HoleFaces, CentresRadiiAndDirections) {
    new_plate();
    // Bore 8 with a countersink of diameter 16 at 90 degrees, so the countersink is 4 deep and the
    // bore wall (radius 4) covers z = 5.
    drill(30, 40, QX_MODL_COUNTERSINK_HOLE, true, "8", nullptr, nullptr, "16", nullptr, "90");
    tag_t wall = cylinder_at(30, 40, 4, 5);
    ASSERT_NE(wall, 0u);
    double centre[3] = {-1, -1, -1}, radius = 0, dir[3];
    ASSERT_EQ(hole_report_ask_center_and_radius(wall, centre, &radius), 0);
    EXPECT_NEAR(radius, 4, 1e-9);
    EXPECT_NEAR(centre[0], 30, 1e-9);
    EXPECT_NEAR(centre[1], 40, 1e-9);
    ASSERT_EQ(hole_report_ask_face_dir(wall, dir), 0);
    // The direction of a cylinder is taken along its axis and that of the planar top face along
    // its normal, both parallel to Z here.
    EXPECT_NEAR(std::fabs(dir[2]), 1, 1e-9);
    ASSERT_EQ(hole_report_ask_face_dir(top_face(), dir), 0);
    EXPECT_NEAR(std::fabs(dir[2]), 1, 1e-9);

    tag_t rim = circle_at(top_face(), 30, 40, 20, 8);
    ASSERT_NE(rim, 0u);
    ASSERT_EQ(hole_report_ask_center_and_radius(rim, centre, &radius), 0);
    EXPECT_NEAR(radius, 8, 1e-9);
    EXPECT_NEAR(centre[2], 20, 1e-9);
    // A planar face has no single centre and radius, so -1 is returned.
    EXPECT_EQ(hole_report_ask_center_and_radius(top_face(), centre, &radius), -1);

    // The cone between the countersink rim and the hole: its larger edge is the rim.
    int n = 0;
    tag_t* tags = nullptr;
    // The rim edge borders the top face and the cone; the conical one is kept.
    ASSERT_EQ(QX_MODL_ask_edge_faces(rim, &n, &tags), 0);
    tag_t cone = 0;
    for (tag_t f : tags_of(n, tags)) {
        int type = 0;
        QX_MODL_ask_face_type(f, &type);
        if (type == QX_MODL_CONICAL_FACE) cone = f;
    }
    ASSERT_NE(cone, 0u);
    double largest = 0;
    ASSERT_EQ(kq_hr_ask_cone_max_edge_radius(cone, &largest), 0);
    EXPECT_NEAR(largest, 8, 1e-9);
    // A face that is not a cone returns 1 rather than a radius.
    EXPECT_EQ(kq_hr_ask_cone_max_edge_radius(wall, &largest), 1);
    // Below a countersink the narrow hole is reported from the countersink's side only.
    EXPECT_FALSE(hole_report_is_valid_face(wall, bottom_face()));

    double view_dir[3];
    // A null view tag is rejected with -1.
    EXPECT_EQ(hole_report_ask_view_dir(0, view_dir), -1);
}

TEST_F(HoleFaces, UsedMarkIsReadAcrossTheEdge) {
    new_plate();
    drill(50, 40, QX_MODL_SIMPLE_HOLE, true, "10");
    tag_t edge = circle_at(top_face(), 50, 40, 20, 5), wall = cylinder_at(50, 40, 5, 10);
    tag_t other = 0;
    int used = -1;
    // Across the rim edge from the top face lies the hole wall, unmarked so far.
    ASSERT_EQ(hole_report_check_is_face_used(top_face(), edge, &other, &used), 0);
    EXPECT_EQ(other, wall);
    EXPECT_EQ(used, 0);
    // Setting the integer attribute on the wall is what the next read reports as used.
    ASSERT_EQ(QX_ATTR_assign_integer(wall, "HOLE_REPORT_IS_USED", 1), 0);
    ASSERT_EQ(hole_report_check_is_face_used(top_face(), edge, &other, &used), 0);
    EXPECT_EQ(used, 1);
    // A null edge yields 1.
    EXPECT_EQ(hole_report_check_is_face_used(top_face(), 0, &other, &used), 1);
}
