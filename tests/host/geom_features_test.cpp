// The remaining feature kinds: extrudes of lines and arcs, unite, datum planes, linked curves and
// regions, feature parents, assembly boxes, and an injected failure.
#include "geom_fixture.h"

#include <cmath>

using namespace geomtest;

namespace {

QX_MODL_segment_t segment(int kind, std::array<double, 2> a, std::array<double, 2> m,
                          std::array<double, 2> b) {
    QX_MODL_segment_t s{};
    s.kind = kind;
    s.start[0] = a[0];
    s.start[1] = a[1];
    s.through[0] = m[0];
    s.through[1] = m[1];
    s.end[0] = b[0];
    s.end[1] = b[1];
    return s;
}

using GeomFeatures = GeomTest;

} // namespace

TEST_F(GeomFeatures, ExtrudedProfileOfLinesAndAnArc) {
    // A slot end: 20 long, 20 wide, rounded with radius 10 at x = 20.
    QX_MODL_segment_t profile[4] = {
        segment(QX_MODL_LINE_SEGMENT, {0, 0}, {0, 0}, {20, 0}),
        segment(QX_MODL_ARC_SEGMENT, {20, 0}, {30, 10}, {20, 20}),
        segment(QX_MODL_LINE_SEGMENT, {20, 20}, {0, 0}, {0, 20}),
        segment(QX_MODL_LINE_SEGMENT, {0, 20}, {0, 0}, {0, 0}),
    };
    double up[3] = {0, 0, 1};
    tag_t extrude = 0;
    ASSERT_EQ(QX_MODL_create_extrude(4, profile, up, "5", &extrude), 0);
    tag_t body = body_of(extrude);
    expect_box(box_of(body), {0, 0, 0, 30, 20, 5});
    std::vector<tag_t> faces = body_faces(body);
    ASSERT_EQ(faces.size(), 6u);
    int cylinders = 0;
    for (tag_t f : faces)
        if (face_type(f) == QX_MODL_CYLINDRICAL_FACE) {
            ++cylinders;
            EXPECT_NEAR(face_radius(f), 10.0, kTol);
        }
    EXPECT_EQ(cylinders, 1);

    // An open profile is refused.
    EXPECT_EQ(QX_MODL_create_extrude(3, profile, up, "5", &extrude), QX_MODL_ERR_BAD_ARGUMENT);
}

TEST_F(GeomFeatures, UniteConsumesTheToolUntilItIsDeleted) {
    tag_t a = body_of(block(0, 0, 0, "10", "10", "10"));
    tag_t b = body_of(block(10, 0, 0, "10", "10", "10"));
    tag_t unite = 0;
    ASSERT_EQ(QX_MODL_create_unite(a, 1, &b, &unite), 0);
    EXPECT_EQ(bodies_of(part), std::vector<tag_t>{a});
    expect_box(box_of(a), {0, 0, 0, 20, 10, 10});
    int n = 0;
    tag_t* parents = nullptr;
    ASSERT_EQ(QX_MODL_ask_feat_parents(unite, &n, &parents), 0);
    EXPECT_EQ(take(n, parents).size(), 2u);
    ASSERT_EQ(QX_MODL_delete_features(1, &unite), 0);
    EXPECT_EQ(bodies_of(part), (std::vector<tag_t>{a, b}));
    EXPECT_EQ(QX_MODL_create_unite(a, 1, &a, &unite), QX_MODL_ERR_BAD_ARGUMENT);
}

TEST_F(GeomFeatures, RelativeDatumPlaneFollowsItsFace) {
    tag_t feature = block(0, 0, 0, "10", "10", "10");
    tag_t top = face_facing(body_of(feature), 0, 0, 1);
    tag_t plane = 0, turned = 0;
    ASSERT_EQ(QX_MODL_create_relative_datum_plane(top, "5", "0", &plane), 0);
    ASSERT_EQ(QX_MODL_create_relative_datum_plane(top, "0", "90", &turned), 0);
    double origin[3], normal[3];
    ASSERT_EQ(QX_MODL_ask_datum_plane(plane, origin, normal), 0);
    EXPECT_NEAR(origin[2], 15.0, kTol);
    EXPECT_NEAR(normal[2], 1.0, kTol);
    ASSERT_EQ(QX_MODL_ask_datum_plane(turned, origin, normal), 0);
    EXPECT_NEAR(normal[2], 0.0, kTol);
    ASSERT_EQ(QX_MODL_edit_feat_exp(feature, "z", "30"), 0);
    ASSERT_EQ(QX_MODL_ask_datum_plane(plane, origin, normal), 0);
    EXPECT_NEAR(origin[2], 35.0, kTol);
    tag_t datum_point = 0;
    double p[3] = {1, 2, 3};
    ASSERT_EQ(QX_MODL_create_datum_point(p, &datum_point), 0);
    EXPECT_EQ(QX_MODL_create_relative_datum_plane(datum_point, "0", "0", &plane), QX_MODL_ERR_NOT_A_FACE);
}

TEST_F(GeomFeatures, LinkedCurveAndRegionComeFromAnotherPartInItsContext) {
    qx::Tag other = make_part("C:\\work\\core.prt");
    set_work(other);
    tag_t core = body_of(block(0, 0, 0, "10", "10", "10"));
    tag_t core_top = face_facing(core, 0, 0, 1);
    std::vector<tag_t> sides;
    for (tag_t f : body_faces(core)) {
        double pt[3], d[3], b[6], r, r2;
        int t, s;
        ASSERT_EQ(QX_MODL_ask_face_data(f, &t, pt, d, b, &r, &r2, &s), 0);
        if (std::abs(d[2]) < kTol) sides.push_back(f);
    }
    ASSERT_EQ(sides.size(), 4u);
    tag_t edge = 0;
    {
        int n = 0;
        tag_t* edges = nullptr;
        ASSERT_EQ(QX_MODL_ask_face_edges(core_top, &n, &edges), 0);
        edge = take(n, edges).at(0);
    }
    qx::Xform shift = qx::xform_identity();
    shift[3] = 100;
    set_work(part);
    qx::Tag occ = add_component(part, other, shift);

    tag_t curve_feature = 0, curve = 0;
    ASSERT_EQ(QX_MODL_create_linked_curve(edge, occ, &curve_feature), 0);
    ASSERT_EQ(QX_MODL_ask_linked_curve(curve_feature, &curve), 0);
    double a[3], b[3], e1[3], e2[3];
    int nv = 0;
    ASSERT_EQ(QX_MODL_ask_edge_verts(edge, a, b, &nv), 0);
    ASSERT_EQ(QX_MODL_ask_edge_verts(curve, e1, e2, &nv), 0);
    EXPECT_NEAR(e1[0], a[0] + 100, kTol);
    EXPECT_NEAR(e2[2], b[2], kTol);

    tag_t region = 0, everything = 0;
    ASSERT_EQ(QX_MODL_create_linked_region(core_top, 4, sides.data(), occ, &region), 0);
    ASSERT_EQ(QX_MODL_create_linked_region(core_top, 0, nullptr, occ, &everything), 0);
    EXPECT_EQ(body_faces(body_of(region)).size(), 1u);
    EXPECT_EQ(body_faces(body_of(everything)).size(), 6u);
    expect_box(box_of(body_of(region)), {100, 0, 10, 110, 10, 10});

    // The assembly box holds the part's own bodies and its components'.
    block(0, 0, 0, "10", "10", "10");
    std::array<double, 6> box{};
    ASSERT_EQ(QX_MODL_ask_assembly_box(part, box.data()), 0);
    EXPECT_NEAR(box[0], 0.0, kTol);
    EXPECT_NEAR(box[3], 110.0, kTol);
    ASSERT_EQ(QX_MODL_ask_component_box(occ, box.data()), 0);
    expect_box(box, {100, 0, 0, 110, 10, 10});
}

TEST_F(GeomFeatures, InjectedFailureLeavesNoFeature) {
    tag_t plate = body_of(block(0, 0, 0, "100", "80", "20"));
    QX_TEST_fail_call("QX_MODL_create_hole", 12345, 1, 0);
    QX_MODL_hole_t h = hole_at(plate, 50, 40, 20, QX_MODL_SIMPLE_HOLE, 1, "10");
    tag_t hole = 0;
    EXPECT_EQ(QX_MODL_create_hole(&h, &hole), 12345);
    QX_TEST_clear_failures();
    int n = 0;
    tag_t* features = nullptr;
    ASSERT_EQ(QX_MODL_ask_features_of_part(part, &n, &features), 0);
    EXPECT_EQ(take(n, features).size(), 1u);
    EXPECT_EQ(body_faces(plate).size(), 6u);
    int colour = 0, layer = 0, blank = 0;
    ASSERT_EQ(QX_MODL_set_body_display(plate, 6, 111, 1), 0);
    ASSERT_EQ(QX_MODL_ask_body_display(plate, &colour, &layer, &blank), 0);
    EXPECT_EQ(colour, 6);
    EXPECT_EQ(layer, 111);
    EXPECT_EQ(blank, 1);
    EXPECT_EQ(QX_MODL_set_body_display(plate, 6, 300, 0), QX_MODL_ERR_BAD_ARGUMENT);
}

TEST_F(GeomFeatures, OffsetSurfaceOfABoreHasOneExpression) {
    tag_t plate = body_of(block(0, 0, 0, "100", "80", "20"));
    QX_MODL_hole_t h = hole_at(plate, 50, 40, 20, QX_MODL_SIMPLE_HOLE, 1, "10");
    tag_t hole = 0;
    ASSERT_EQ(QX_MODL_create_hole(&h, &hole), 0);
    tag_t bore = feat_faces(hole).at(0);
    tag_t outward = 0, inward = 0;
    // Out of the material is into the hole: the sheet closes in on the axis.
    ASSERT_EQ(QX_MODL_create_offset_surface(bore, "1", &outward), 0);
    ASSERT_EQ(QX_MODL_create_offset_surface(bore, "-1", &inward), 0);
    EXPECT_NEAR(face_radius(body_faces(body_of(outward)).at(0)), 4.0, kTol);
    EXPECT_NEAR(face_radius(body_faces(body_of(inward)).at(0)), 6.0, kTol);
    int n = 0;
    char** exps = nullptr;
    ASSERT_EQ(QX_MODL_ask_feat_exps(outward, &n, &exps), 0);
    ASSERT_EQ(n, 1);
    EXPECT_STREQ(exps[0], "distance=1");
    QX_free_string_array(n, exps);
    int type = 0;
    ASSERT_EQ(QX_MODL_ask_body_type(body_of(outward), &type), 0);
    EXPECT_EQ(type, QX_MODL_SHEET_BODY);
}

// A stepped tool whose step lies in a face of the target (a screw's clearance ending on a pocket's
// floor): the subtract leaves that face one face with the smaller hole in it, as a real kernel
// does, not a face with the step's circle and a ring beside it in the same plane.
TEST_F(GeomFeatures, SubtractLeavesAFaceWholeWhereAToolFaceLiesInIt) {
    tag_t plate = body_of(block(0, 0, 0, "40", "40", "20"));
    const double at[3] = {20, 20, 26}, down[3] = {0, 0, -1};
    tag_t thin = 0, wide = 0, unite = 0, subtract = 0;
    ASSERT_EQ(QX_MODL_create_cylinder(at, down, "16", "6", &thin), 0);
    ASSERT_EQ(QX_MODL_create_cylinder(at, down, "6", "6.5", &wide), 0);
    tag_t tool = body_of(thin), collar = body_of(wide);
    ASSERT_EQ(QX_MODL_create_unite(tool, 1, &collar, &unite), 0);
    ASSERT_EQ(QX_MODL_create_subtract(plate, 1, &tool, &subtract), 0);
    // Block faces, the hole's wall and its bottom: nothing more.
    std::vector<tag_t> faces = body_faces(plate);
    EXPECT_EQ(faces.size(), 8u);
    int planes_at_top = 0;
    for (tag_t f : faces) {
        int type = 0, sense = 0;
        double p[3], d[3], box[6], r = 0, r2 = 0;
        ASSERT_EQ(QX_MODL_ask_face_data(f, &type, p, d, box, &r, &r2, &sense), 0);
        if (type != QX_MODL_PLANAR_FACE || std::fabs(p[2] - 20) > 1e-9) continue;
        ++planes_at_top;
        int loops = 0;
        ASSERT_EQ(QX_MODL_ask_face_loop_count(f, &loops), 0);
        EXPECT_EQ(loops, 2);
    }
    EXPECT_EQ(planes_at_top, 1);
}

// Bores that end exactly tangent to a cross hole's wall (their end face touching it along a line):
// drilled from the top face down to the hole's top, and from the bottom face up to its bottom, then
// one drilled from the hole's top on down through it, and a drilled hole whose floor touches it. The
// kernel cuts each: the bore less what the cross hole took already.
TEST_F(GeomFeatures, SubtractEndingTangentToAHoleCuts) {
    const double pi = std::acos(-1.0);
    tag_t plate = body_of(block(0, 0, 0, "60", "40", "30"));
    const double line_at[3] = {-1, 20, 15}, along[3] = {1, 0, 0};
    tag_t line = 0, cut_line = 0;
    ASSERT_EQ(QX_MODL_create_cylinder(line_at, along, "62", "6", &line), 0);
    tag_t line_tool = body_of(line);
    ASSERT_EQ(QX_MODL_create_subtract(plate, 1, &line_tool, &cut_line), 0);
    // The common part of a D10 bore and the D6 line, axes crossing at right angles:
    // 8 x the integral of sqrt(9 - t^2) sqrt(25 - t^2) for t from 0 to 3 (t = 3 sin a).
    double common = 0;
    const int steps = 4000;
    for (int i = 0; i < steps; ++i) {
        const double a = pi / 2 * (i + 0.5) / steps, c = std::cos(a), s = std::sin(a);
        common += 9 * c * c * std::sqrt(25 - 9 * s * s) * pi / 2 / steps;
    }
    common *= 8;
    const double up[3] = {0, 0, 1}, down[3] = {0, 0, -1};
    struct Case {
        double x, z;
        const double* direction;
        const char* height;
        double removed;
    } cases[] = {
        {8, 30, down, "12", pi * 25 * 12},           // from the top face to the line's top
        {8, 0, up, "12", pi * 25 * 12},              // from the bottom face to the line's bottom
        {32, 18, down, "10", pi * 25 * 10 - common}, // from the line's top on down through it
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.x);
        double before = 0;
        ASSERT_EQ(QX_MODL_ask_body_volume(plate, &before), 0);
        const double at[3] = {k.x, 20, k.z};
        tag_t bore = 0, cut_bore = 0;
        ASSERT_EQ(QX_MODL_create_cylinder(at, k.direction, k.height, "10", &bore), 0);
        tag_t tool = body_of(bore);
        ASSERT_EQ(QX_MODL_create_subtract(plate, 1, &tool, &cut_bore), 0);
        int error = -1;
        ASSERT_EQ(QX_MODL_ask_feat_error(cut_bore, &error), 0);
        EXPECT_EQ(error, 0);
        double after = 0;
        ASSERT_EQ(QX_MODL_ask_body_volume(plate, &after), 0);
        EXPECT_NEAR(before - after, k.removed, 0.01); // the kernel measures to 1e-5 of a volume
    }
    // A bore through the plate whose wall touches the line's wall at a point (axes 5 + 3 apart).
    {
        double before = 0, after = 0;
        ASSERT_EQ(QX_MODL_ask_body_volume(plate, &before), 0);
        const double at[3] = {50, 12, 30};
        tag_t bore = 0, cut_bore = 0;
        ASSERT_EQ(QX_MODL_create_cylinder(at, down, "30", "10", &bore), 0);
        tag_t tool = body_of(bore);
        ASSERT_EQ(QX_MODL_create_subtract(plate, 1, &tool, &cut_bore), 0);
        int error = -1;
        ASSERT_EQ(QX_MODL_ask_feat_error(cut_bore, &error), 0);
        EXPECT_EQ(error, 0);
        ASSERT_EQ(QX_MODL_ask_body_volume(plate, &after), 0);
        EXPECT_NEAR(before - after, pi * 25 * 30, 0.01);
    }
    // A flat-bottomed drilled hole whose floor is tangent to the line's top.
    double before = 0, after = 0;
    ASSERT_EQ(QX_MODL_ask_body_volume(plate, &before), 0);
    QX_MODL_hole_t h = hole_at(plate, 20, 20, 30, QX_MODL_SIMPLE_HOLE, 0, "10", "12");
    tag_t hole = 0;
    ASSERT_EQ(QX_MODL_create_hole(&h, &hole), 0);
    int error = -1;
    ASSERT_EQ(QX_MODL_ask_feat_error(hole, &error), 0);
    EXPECT_EQ(error, 0);
    ASSERT_EQ(QX_MODL_ask_body_volume(plate, &after), 0);
    EXPECT_NEAR(before - after, pi * 25 * 12, 0.01);
}
