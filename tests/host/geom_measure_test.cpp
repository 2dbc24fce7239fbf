// Measurement and positioning: boxes in frames, distances, intersections, clearance, and a pin
// seated on a plate by mating constraints. Expected numbers are worked out by hand beside them.
#include "geom_fixture.h"

#include "qx/positioning.h"

#include <cmath>
#include <map>

using namespace geomtest;

namespace {

// Copies 3 doubles per point out of the returned array and frees it; a count of 0 gives an empty
// vector.
std::vector<double> points_of(int n, double* points) {
    std::vector<double> out(points, points + 3 * n);
    QX_free(points);
    return out;
}

using GeomMeasure = GeomTest;

} // namespace

TEST_F(GeomMeasure, RotatedBlockIsBoxedTightInItsOwnFrameAndLooselyInTheAbsolute) {
    // A rotation of 30 degrees about Z: c is about 0.866 and s is 0.5.
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    double corner[3] = {0, 0, 0};
    // Row one is the block's X direction (c, s, 0) and row two its Y direction (-s, c, 0).
    double orientation[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
    const char* lengths[3] = {"40", "20", "10"};
    tag_t feature = 0;
    ASSERT_EQ(QX_MODL_create_block(corner, orientation, lengths, &feature), 0);
    tag_t body = body_of(feature);

    // Absolute: corners (0,0) (34.641,20) (-10,17.321) (24.641,37.321).
    std::array<double, 6> abs = box_of(body);
    EXPECT_NEAR(abs[0], -10.0, kTol);
    EXPECT_NEAR(abs[3], 40 * c, kTol);
    EXPECT_NEAR(abs[1], 0.0, kTol);
    EXPECT_NEAR(abs[4], 20 + 20 * c, kTol);

    std::array<double, 6> own{};
    // In the block's own corner and axes, the box is exactly the block's sizes, 0 to 40, 20 and
    // 10.
    ASSERT_EQ(QX_MODL_ask_box_in_csys(1, &body, corner, orientation, own.data()), 0);
    const double expected[6] = {0, 0, 0, 40, 20, 10};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(own[i], expected[i], kTol) << i;

    double skew[9] = {1, 0, 0, 0, 1, 1, 0, 0, 1};
    EXPECT_EQ(QX_MODL_ask_box_in_csys(1, &body, corner, skew, own.data()), 0); // Y is not used, X and Z are
    // X and Z rows are the same vector, so the axes do not form a frame and the call is refused.
    double bad[9] = {1, 0, 0, 0, 1, 0, 1, 0, 0};
    EXPECT_EQ(QX_MODL_ask_box_in_csys(1, &body, corner, bad, own.data()), QX_MODL_ERR_BAD_ARGUMENT);
}

TEST_F(GeomMeasure, DistancesContainmentAndIntersections) {
    tag_t a = body_of(block(0, 0, 0, "10", "10", "10"));
    tag_t b = body_of(block(15, 0, 0, "10", "10", "10"));
    double d = 0, p1[3], p2[3];
    // a spans x 0 to 10 and b x 15 to 25, so the gap is 5, with the near points at x 10 on a and x
    // 15 on b.
    ASSERT_EQ(QX_MODL_ask_minimum_dist(a, b, nullptr, nullptr, &d, p1, p2), 0);
    EXPECT_NEAR(d, 5.0, kTol);
    EXPECT_NEAR(p1[0], 10.0, kTol);
    EXPECT_NEAR(p2[0], 15.0, kTol);
    double above[3] = {5, 5, 30};
    tag_t top = face_facing(a, 0, 0, 1);
    // A null first object with a point: the distance is from (5, 5, 30) down to the top face at z
    // 10, that is 20.
    ASSERT_EQ(QX_MODL_ask_minimum_dist(0, top, above, nullptr, &d, p1, p2), 0);
    EXPECT_NEAR(d, 20.0, kTol);
    EXPECT_NEAR(p2[2], 10.0, kTol);

    int n = 0;
    double* pts = nullptr;
    double origin[3] = {5, 5, 50}, down[3] = {0, 0, -1};
    // A line straight down from (5, 5, 50) meets the top face once, at z 10.
    ASSERT_EQ(QX_MODL_intersect_line_face(origin, down, top, &n, &pts), 0);
    std::vector<double> hit = points_of(n, pts);
    ASSERT_EQ(hit.size(), 3u);
    EXPECT_NEAR(hit[2], 10.0, kTol);
    double beside[3] = {50, 5, 50};
    // At x 50 the line misses the face, so no points are returned and the pointer stays null.
    ASSERT_EQ(QX_MODL_intersect_line_face(beside, down, top, &n, &pts), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(pts, nullptr);

    // A circle of radius 3 standing in the XZ plane around the middle of the top face meets it
    // at x = 2 and x = 8.
    double centre[3] = {5, 5, 10}, xz[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};
    tag_t circle = 0;
    ASSERT_EQ(QX_CURVE_create_arc(centre, xz, 3.0, 0, 360, &circle), 0);
    ASSERT_EQ(QX_MODL_intersect_objects(circle, top, &n, &pts), 0);
    std::vector<double> meet = points_of(n, pts);
    ASSERT_EQ(meet.size(), 6u);
    // Only X is compared, sorted because the order of the two points is not relied on: 5 - 3 = 2
    // and 5 + 3 = 8.
    std::vector<double> xs{meet[0], meet[3]};
    std::sort(xs.begin(), xs.end());
    EXPECT_NEAR(xs[0], 2.0, 1e-5);
    EXPECT_NEAR(xs[1], 8.0, 1e-5);

    // The two diagonals of the 2 x 2 square cross at (1, 1).
    double s1[3] = {0, 0, 0}, e1[3] = {2, 2, 0}, s2[3] = {0, 2, 0}, e2[3] = {2, 0, 0};
    tag_t l1 = 0, l2 = 0;
    ASSERT_EQ(QX_CURVE_create_line(s1, e1, &l1), 0);
    ASSERT_EQ(QX_CURVE_create_line(s2, e2, &l2), 0);
    ASSERT_EQ(QX_MODL_intersect_objects(l1, l2, &n, &pts), 0);
    std::vector<double> cross = points_of(n, pts);
    ASSERT_EQ(cross.size(), 3u);
    EXPECT_NEAR(cross[0], 1.0, kTol);
    EXPECT_NEAR(cross[1], 1.0, kTol);
    double t = 0, on[3], len = 0;
    // The probe projects onto the line y = x at (1, 1, 0), halfway along it, t 0.5; the line's
    // length is 2√2.
    double probe[3] = {2, 0, 5};
    ASSERT_EQ(QX_MODL_ask_curve_parm(l1, probe, &t, on), 0);
    EXPECT_NEAR(t, 0.5, kTol);
    ASSERT_EQ(QX_MODL_ask_curve_length(l1, 0, 1, &len), 0);
    EXPECT_NEAR(len, 2 * std::sqrt(2.0), kTol);
    double point[3], tangent[3], normal[3], radius = 0;
    // At parameter 0.25 the radius is 3 and the point lies 3 from the centre in the XZ plane.
    ASSERT_EQ(QX_MODL_ask_curve_props(circle, 0.25, point, tangent, normal, &radius), 0);
    EXPECT_NEAR(radius, 3.0, kTol);
    EXPECT_NEAR(std::hypot(point[0] - 5, point[2] - 10), 3.0, kTol);
}

TEST_F(GeomMeasure, SheetThroughABodyGivesIntersectionCurvesWithABox) {
    tag_t a = body_of(block(0, 0, 0, "10", "10", "10"));
    // A slab 1 thick at x 5 to 6 that reaches past a on every other side, so its x = 5 face
    // crosses all of a.
    tag_t c = body_of(block(5, -5, -5, "1", "20", "20"));
    tag_t side = face_facing(c, -1, 0, 0); // the plane x = 5
    ASSERT_NE(side, 0u);
    tag_t linked = 0;
    // A linked copy of the face gives a sheet body, which the type check confirms.
    ASSERT_EQ(QX_MODL_create_linked_face(side, 0, 0, &linked), 0);
    tag_t sheet = body_of(linked);
    int type = 0;
    ASSERT_EQ(QX_MODL_ask_body_type(sheet, &type), 0);
    EXPECT_EQ(type, QX_MODL_SHEET_BODY);
    tag_t section = 0;
    // The section lies in the plane x = 5, so the box is flat in X and spans a's 0 to 10 in Y and
    // Z.
    ASSERT_EQ(QX_MODL_intersect_sheet_body(sheet, a, &section), 0);
    std::array<double, 6> box = box_of(section);
    const double expected[6] = {5, 0, 0, 5, 10, 10};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(box[i], expected[i], kTol) << i;
    tag_t far_away = body_of(block(100, 100, 100, "1", "1", "1"));
    // A sheet that never meets the body gives QX_MODL_ERR_BOOLEAN_EMPTY rather than an empty
    // result.
    EXPECT_EQ(QX_MODL_intersect_sheet_body(sheet, far_away, &section), QX_MODL_ERR_BOOLEAN_EMPTY);
}

TEST_F(GeomMeasure, ClearanceAnalysisSortsPairsIntoTheirKinds) {
    tag_t a = body_of(block(0, 0, 0, "10", "10", "10"));
    tag_t soft = body_of(block(15, 0, 0, "10", "10", "10"));   // 5 apart
    tag_t hard = body_of(block(8, 0, 0, "10", "10", "2"));     // shares 2 x 10 x 2 = 40 with a
    tag_t touch = body_of(block(-10, 0, 0, "10", "10", "10")); // face to face
    tag_t far_away = body_of(block(0, 0, 100, "10", "10", "10"));
    tag_t bodies[5] = {a, soft, hard, touch, far_away};
    int n = 0;
    QX_CLEAR_pair_t* pairs = nullptr;
    tag_t excluded[2] = {soft, hard};
    // far_away is 90 above a and yields no pair; soft and hard, which also overlap, are the two
    // bodies listed in excluded, and their pair does not appear.
    ASSERT_EQ(QX_CLEAR_analyse(5, bodies, nullptr, 6.0, 1, excluded, &n, &pairs), 0);
    // Pairs are keyed by (body1, body2) as returned, so each lookup below expects a as body1.
    std::map<std::pair<tag_t, tag_t>, QX_CLEAR_pair_t> found;
    for (int i = 0; i < n; ++i)
        found[{pairs[i].body1, pairs[i].body2}] = pairs[i];
    QX_free(pairs);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found.at({a, soft}).result, QX_CLEAR_SOFT);
    EXPECT_NEAR(found.at({a, soft}).distance, 5.0, kTol);
    EXPECT_EQ(found.at({a, hard}).result, QX_CLEAR_HARD);
    EXPECT_NEAR(found.at({a, hard}).volume, 40.0, 1e-6);
    EXPECT_EQ(found.at({a, touch}).result, QX_CLEAR_TOUCHING);
}

TEST_F(GeomMeasure, PinIsSeatedOnThePlateByAMateAndAnAxisAlignment) {
    tag_t plate = body_of(block(0, 0, 0, "100", "80", "20"));
    QX_MODL_hole_t h = hole_at(plate, 50, 40, 20, QX_MODL_SIMPLE_HOLE, 1, "10");
    tag_t hole = 0;
    ASSERT_EQ(QX_MODL_create_hole(&h, &hole), 0);
    // The hole feature's first face is used as its bore, to align the pin's wall with.
    tag_t bore = feat_faces(hole).at(0);
    tag_t top = face_facing(plate, 0, 0, 1);

    qx::Tag pin_part = make_part("C:\\work\\pin.prt");
    set_work(pin_part);
    double origin[3] = {0, 0, 0}, up[3] = {0, 0, 1};
    tag_t pin_feature = 0;
    // A pin of height 30 and diameter 10 standing on its part's origin; the seated box below bears
    // out both sizes.
    ASSERT_EQ(QX_MODL_create_cylinder(origin, up, "30", "10", &pin_feature), 0);
    tag_t pin = body_of(pin_feature);
    tag_t pin_bottom = face_facing(pin, 0, 0, -1), pin_wall = 0;
    for (tag_t f : body_faces(pin))
        if (face_type(f) == QX_MODL_CYLINDRICAL_FACE) pin_wall = f;
    set_work(part);

    // The pin lies on its side far from the plate.
    qx::Xform lying = {1, 0, 0, 200, 0, 0, -1, 10, 0, 1, 0, -30};
    qx::Tag occ = add_component(part, pin_part, lying);
    tag_t mate = 0, align = 0;
    // The mate puts the pin's bottom on the plate's top, and the alignment puts its axis on the
    // bore's, centred at (50, 40).
    ASSERT_EQ(QX_POSN_create_constraint(QX_POSN_MATE, occ, pin_bottom, 0, top, nullptr, &mate), 0);
    ASSERT_EQ(QX_POSN_create_constraint(QX_POSN_ALIGN, occ, pin_wall, 0, bore, nullptr, &align), 0);
    int status = 0;
    ASSERT_EQ(QX_POSN_solve(part, &status), 0);
    EXPECT_EQ(status, QX_POSN_SOLVED);
    std::array<double, 6> box{};
    ASSERT_EQ(QX_MODL_ask_component_box(occ, box.data()), 0);
    // Seated: 50 ± 5 in X, 40 ± 5 in Y, and z from the plate's top at 20 up to 20 + 30 = 50.
    const double seated[6] = {45, 35, 20, 55, 45, 50};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(box[i], seated[i], 1e-6) << i;

    // The same seat with a gap: a distance of 5 instead of the mate.
    ASSERT_EQ(QX_POSN_delete_constraint(mate), 0);
    tag_t gap = 0;
    // With the mate replaced by a distance of 5, the pin's bottom rises to 25 and the alignment
    // still holds X and Y.
    ASSERT_EQ(QX_POSN_create_constraint(QX_POSN_DISTANCE, occ, pin_bottom, 0, top, "5", &gap), 0);
    ASSERT_EQ(QX_POSN_solve(part, &status), 0);
    EXPECT_EQ(status, QX_POSN_SOLVED);
    ASSERT_EQ(QX_MODL_ask_component_box(occ, box.data()), 0);
    EXPECT_NEAR(box[2], 25.0, 1e-6);

    int n = 0;
    tag_t* list = nullptr;
    ASSERT_EQ(QX_POSN_ask_occ_constraints(occ, &n, &list), 0);
    // The deleted mate is gone; the remaining constraints are listed in the order they were made.
    EXPECT_EQ(take(n, list), (std::vector<tag_t>{align, gap}));

    // Switched off, nothing moves; a fixed pin is not moved either.
    ASSERT_EQ(QX_POSN_set_active(0), 0);
    qx::geom_set_occurrence_placement(occ, lying);
    ASSERT_EQ(QX_POSN_solve(part, &status), 0);
    EXPECT_EQ(status, QX_POSN_NOTHING_TO_SOLVE);
    ASSERT_EQ(QX_POSN_set_active(1), 0);
    tag_t fix = 0;
    // With a fix added to the alignment and the distance, the solve reports not solved and the pin
    // keeps its lying placement.
    ASSERT_EQ(QX_POSN_create_fix(occ, &fix), 0);
    ASSERT_EQ(QX_POSN_solve(part, &status), 0);
    EXPECT_EQ(status, QX_POSN_NOT_SOLVED);
    EXPECT_EQ(qx::geom_find_occurrence(occ)->placement, lying);

    int deleted = 0;
    // All three constraints, alignment, distance and fix, are deleted; a second call finds none.
    ASSERT_EQ(QX_POSN_delete_occ_constraints(occ, &deleted), 0);
    EXPECT_EQ(deleted, 3);
    ASSERT_EQ(QX_POSN_delete_occ_constraints(occ, &deleted), 0);
    EXPECT_EQ(deleted, 0);
    // The pin's cylindrical wall cannot be mated with the plane's top face.
    EXPECT_EQ(QX_POSN_create_constraint(QX_POSN_MATE, occ, pin_wall, 0, top, nullptr, &mate),
              QX_POSN_ERR_INVALID_ENTITY);
}

TEST_F(GeomMeasure, TemporaryDisplayIsRecorded) {
    double a[3] = {0, 0, 0}, b[3] = {10, 20, 30}, z[3] = {0, 0, 1};
    ASSERT_EQ(QX_TEMP_display_box(a, b, nullptr), 0);
    ASSERT_EQ(QX_TEMP_display_cylinder(a, z, 6, 40), 0);
    ASSERT_EQ(QX_TEMP_display_label(b, "STOCK 10x20x30", 6), 0);
    ASSERT_EQ(QX_TEMP_erase(), 0);
    // Each call is recorded as one line in call order, numbers with four decimals, the erase
    // included; 6 is the cylinder's diameter and the label's colour.
    EXPECT_EQ(qx::geom_recorded_display(),
              (std::vector<std::string>{
                  "temporary box (0.0000, 0.0000, 0.0000) (10.0000, 20.0000, 30.0000)",
                  "temporary cylinder (0.0000, 0.0000, 0.0000) (0.0000, 0.0000, 1.0000) diameter 6.0000 "
                  "length 40.0000",
                  "temporary label \"STOCK 10x20x30\" at (10.0000, 20.0000, 30.0000) colour 6",
                  "temporary display erased"}));
}
