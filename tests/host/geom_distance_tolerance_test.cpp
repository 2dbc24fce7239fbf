// Minimum distances from points to solids (a point inside is at distance 0), intersections the
// kernel cannot compute (a failure, not an exception), the modelling distance tolerance, and face
// data that follow the body through edits and undo.
#include "geom_fixture.h"

#include "qx/parts.h"
#include "qx/undo.h"

#include <algorithm>

using namespace geomtest;

TEST_F(GeomTest, PointInsideASolidIsAtDistanceZero) {
    tag_t plate = body_of(block(0, 0, 0, "100", "80", "20"));
    struct Case {
        double point[3];
        double distance;
    } cases[] = {{{50, 40, 10}, 0}, {{50, 40, 25}, 5}, {{-3, 40, 10}, 3}, {{50, 40, 20}, 0}};
    for (const Case& c : cases) {
        double d = -1, near1[3], near2[3];
        ASSERT_EQ(QX_MODL_ask_minimum_dist(0, plate, c.point, nullptr, &d, near1, near2), 0);
        EXPECT_NEAR(d, c.distance, 1e-9) << c.point[0] << ' ' << c.point[2];
        ASSERT_EQ(QX_MODL_ask_minimum_dist(plate, 0, nullptr, c.point, &d, near1, near2), 0);
        EXPECT_NEAR(d, c.distance, 1e-9);
    }
}

TEST_F(GeomTest, DistanceToleranceFollowsTheWorkPartUnits) {
    double tol = 0;
    ASSERT_EQ(QX_MODL_ask_distance_tolerance(&tol), 0);
    EXPECT_DOUBLE_EQ(tol, 0.0254);
    tag_t inch = 0;
    ASSERT_EQ(QX_PART_new("C:\\work\\inch.prt", QX_PART_UNITS_INCH, &inch), 0);
    set_work(inch);
    ASSERT_EQ(QX_MODL_ask_distance_tolerance(&tol), 0);
    EXPECT_DOUBLE_EQ(tol, 0.001);
    EXPECT_EQ(QX_MODL_ask_distance_tolerance(nullptr), QX_MODL_ERR_BAD_ARGUMENT);
}

TEST_F(GeomTest, IntersectionTheKernelRefusesIsAFailure) {
    // A hole rim and a small circle standing across it: the kernel's distance of the two circles
    // throws; the call answers a failure instead.
    tag_t plate_feature = block(0, 0, 0, "100", "80", "20");
    tag_t plate = body_of(plate_feature);
    QX_MODL_hole_t h = hole_at(plate, 50, 40, 20, QX_MODL_SIMPLE_HOLE, 1, "10");
    tag_t hole = 0;
    ASSERT_EQ(QX_MODL_create_hole(&h, &hole), 0);
    std::vector<tag_t> faces = feat_faces(hole);
    ASSERT_FALSE(faces.empty());
    double centre[3] = {55, 40, 20}, frame[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};
    tag_t circle = 0;
    ASSERT_EQ(QX_CURVE_create_arc(centre, frame, 0.13, 0, 6.2831852, &circle), 0);
    for (tag_t face : faces) {
        int n = 0;
        double* points = nullptr;
        int rc = QX_MODL_intersect_objects(circle, face, &n, &points);
        EXPECT_TRUE(rc == 0 || rc == QX_MODL_ERR_BUILD_FAILED) << rc;
        QX_free(points);
    }
    EXPECT_EQ(QX_CURVE_delete(circle), 0);
}

TEST_F(GeomTest, CurveCrossingAFaceGivesThePointsOnTheFace) {
    tag_t plate = body_of(block(0, 0, 0, "100", "80", "20"));
    QX_MODL_hole_t h = hole_at(plate, 50, 40, 20, QX_MODL_SIMPLE_HOLE, 1, "10");
    tag_t hole = 0;
    ASSERT_EQ(QX_MODL_create_hole(&h, &hole), 0);
    tag_t wall = 0;
    std::vector<tag_t> faces = feat_faces(hole);
    for (tag_t f : faces)
        if (face_type(f) == QX_MODL_CYLINDRICAL_FACE) wall = f;
    ASSERT_NE(wall, 0u);
    // A small circle round the rim point (55, 40, 20), in the plane of the axis: it crosses the
    // wall's surface twice, once on the face (below the rim) and once above it.
    double centre[3] = {55, 40, 20}, frame[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};
    tag_t circle = 0;
    ASSERT_EQ(QX_CURVE_create_arc(centre, frame, 0.5, 0, 360, &circle), 0);
    int n = 0;
    double* points = nullptr;
    ASSERT_EQ(QX_MODL_intersect_curve_face(circle, wall, 0.0254, &n, &points), 0);
    ASSERT_EQ(n, 1);
    EXPECT_NEAR(points[0], 55, 1e-6);
    EXPECT_NEAR(points[2], 19.5, 1e-6);
    QX_free(points);
    EXPECT_EQ(QX_MODL_intersect_curve_face(circle, wall, 0, &n, &points), QX_MODL_ERR_BAD_ARGUMENT);
    EXPECT_EQ(QX_MODL_intersect_curve_face(circle, plate, 0.0254, &n, &points), QX_MODL_ERR_NOT_A_FACE);
    // Placed in an assembly 100 up, the part keeps its own coordinates: the same point.
    qx::Tag top = make_part("C:\\work\\top.prt");
    add_component(top, part, shifted(0, 0, 100));
    set_work(top);
    qx::part_store().work_part = part;
    ASSERT_EQ(QX_MODL_intersect_curve_face(circle, wall, 0.0254, &n, &points), 0);
    ASSERT_EQ(n, 1);
    EXPECT_NEAR(points[2], 19.5, 1e-6);
    QX_free(points);
    EXPECT_EQ(QX_CURVE_delete(circle), 0);
}

TEST_F(GeomTest, LoopCountAndDistancesNearAHoleWall) {
    tag_t plate = body_of(block(0, 0, 0, "100", "80", "20"));
    for (double x : {20.0, 50.0, 80.0}) {
        QX_MODL_hole_t h = hole_at(plate, x, 40, 20, QX_MODL_SIMPLE_HOLE, 1, "10");
        tag_t hole = 0;
        ASSERT_EQ(QX_MODL_create_hole(&h, &hole), 0);
    }
    std::vector<tag_t> faces = body_faces(plate);
    for (tag_t f : faces) {
        int n = -1, count = -1;
        QX_MODL_loop_t* loops = nullptr;
        ASSERT_EQ(QX_MODL_ask_face_loops(f, &n, &loops), 0);
        QX_MODL_free_face_loops(n, loops);
        ASSERT_EQ(QX_MODL_ask_face_loop_count(f, &count), 0);
        EXPECT_EQ(count, n);
    }
    int count = 0;
    EXPECT_EQ(QX_MODL_ask_face_loop_count(plate, &count), QX_MODL_ERR_NOT_A_FACE);
    // Just inside the hole (empty), just inside the material beside it, and on the wall.
    struct Case {
        double point[3];
        double distance;
    } cases[] = {{{54.9, 40, 10}, 0.1}, {{55.1, 40, 10}, 0}, {{55, 40, 10}, 0}, {{50, 40, 10}, 5}};
    for (const Case& c : cases) {
        double d = -1;
        ASSERT_EQ(QX_MODL_ask_minimum_dist(0, plate, c.point, nullptr, &d, nullptr, nullptr), 0);
        EXPECT_NEAR(d, c.distance, 1e-6) << c.point[0];
    }
}

TEST_F(GeomTest, PointToSolidDistanceAgreesWithEveryFaceMeasured) {
    // A plate with a grid of holes of every kind: the distance the body query answers is the least
    // distance to any of its faces, or 0 where the point is in the material.
    tag_t plate = body_of(block(0, 0, 0, "100", "100", "30"));
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            double x = 12.5 + 25 * i, y = 12.5 + 25 * j;
            QX_MODL_hole_t h = hole_at(plate, x, y, 30, QX_MODL_SIMPLE_HOLE, 1, "8");
            if ((i + j) % 3 == 1) h.through = 0, h.depth = "15", h.tip_angle = "118";
            if ((i + j) % 3 == 2)
                h.kind = QX_MODL_COUNTERBORE_HOLE, h.counter_diameter = "14", h.counter_depth = "5";
            tag_t hole = 0;
            ASSERT_EQ(QX_MODL_create_hole(&h, &hole), 0);
        }
    }
    std::vector<tag_t> faces = body_faces(plate);
    ASSERT_GT(faces.size(), 30u);
    unsigned seed = 7;
    auto next = [&seed](double span) {
        seed = seed * 1103515245u + 12345u;
        return span * static_cast<double>((seed >> 8) % 100000) / 100000.0;
    };
    int inside = 0, outside = 0;
    for (int k = 0; k < 150 + 9; ++k) {
        // Points in and around the plate, many of them in the holes and near their walls; the last
        // ones a hair from the rim and the wall of the first hole (a through hole of radius 4).
        double p[3] = {next(120) - 10, next(120) - 10, next(50) - 10};
        if (k >= 150) {
            const double hair[3] = {-1e-4, 0, 1e-4};
            p[0] = 12.5 + 4 + hair[(k - 150) % 3];
            p[1] = 12.5;
            p[2] = (k - 150) < 3 ? 30 + hair[(k - 150) / 3 % 3] : (k - 150) < 6 ? 30 - 1e-4 : 15;
        } else if (k % 2 == 0) {
            int i = static_cast<int>(next(4)), j = static_cast<int>(next(4));
            p[0] = 12.5 + 25 * i + next(10) - 5;
            p[1] = 12.5 + 25 * j + next(10) - 5;
        }
        double d = -1;
        ASSERT_EQ(QX_MODL_ask_minimum_dist(0, plate, p, nullptr, &d, nullptr, nullptr), 0);
        int containment = 0;
        ASSERT_EQ(QX_MODL_ask_point_containment(p, plate, &containment), 0);
        if (containment == 1) {
            EXPECT_EQ(d, 0) << p[0] << ' ' << p[1] << ' ' << p[2];
            ++inside;
            continue;
        }
        double least = 1e300;
        for (tag_t f : faces) {
            double df = 0;
            ASSERT_EQ(QX_MODL_ask_minimum_dist(0, f, p, nullptr, &df, nullptr, nullptr), 0);
            least = std::min(least, df);
        }
        EXPECT_NEAR(d, least, 1e-9) << p[0] << ' ' << p[1] << ' ' << p[2];
        ++outside;
    }
    EXPECT_GT(inside, 10);
    EXPECT_GT(outside, 10);
}

TEST_F(GeomTest, FaceDataFollowsTheBodyWhenItChanges) {
    // The face's box and the point taken from it, asked again after a size edit, an added hole
    // and an undo.
    tag_t feature = block(0, 0, 0, "100", "80", "20");
    tag_t plate = body_of(feature);
    tag_t top = face_facing(plate, 0, 0, 1);
    auto data = [top](double box[6], double point[3]) {
        double dir[3], r = 0, r2 = 0;
        int type = 0, sense = 0;
        ASSERT_EQ(QX_MODL_ask_face_data(top, &type, point, dir, box, &r, &r2, &sense), 0);
        EXPECT_EQ(type, QX_MODL_PLANAR_FACE);
    };
    double box[6], point[3];
    data(box, point);
    EXPECT_NEAR(box[3], 100, 1e-6);
    EXPECT_NEAR(point[0], 50, 1e-6);
    EXPECT_NEAR(point[2], 20, 1e-6);
    int mark = 0;
    ASSERT_EQ(UNDO_TQ_set_mark(QX_UNDO_invisible, nullptr, &mark), 0);
    ASSERT_EQ(QX_MODL_edit_feat_exp(feature, "x", "60"), 0);
    ASSERT_EQ(QX_MODL_edit_feat_exp(feature, "z", "25"), 0);
    data(box, point);
    EXPECT_NEAR(box[3], 60, 1e-6);
    EXPECT_NEAR(point[0], 30, 1e-6);
    EXPECT_NEAR(point[2], 25, 1e-6);
    // A hole at the corner cuts the face's outline: the box stays, the face is new.
    QX_MODL_hole_t h = hole_at(plate, 60, 80, 25, QX_MODL_SIMPLE_HOLE, 1, "30");
    tag_t hole = 0;
    ASSERT_EQ(QX_MODL_create_hole(&h, &hole), 0);
    data(box, point);
    EXPECT_NEAR(box[3], 60, 1e-6);
    EXPECT_NEAR(box[4], 80, 1e-6);
    ASSERT_EQ(UNDO_TQ_undo_to_mark(mark, nullptr), 0);
    data(box, point);
    EXPECT_NEAR(box[3], 100, 1e-6);
    EXPECT_NEAR(point[2], 20, 1e-6);
}
