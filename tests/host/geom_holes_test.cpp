// Holes in plates, built through the host's feature calls and measured through its queries:
// diameters, depths, face and edge types, loops, and boxes along the hole axis, against values
// worked out by hand.
#include "geom_fixture.h"
#include "qx/udobj.h"

#include <cmath>

using namespace geomtest;

namespace {

struct Loops {
    std::vector<int> types;
    std::vector<int> sizes;
};

Loops loops_of(tag_t face) {
    int n = 0;
    QX_MODL_loop_t* loops = nullptr;
    EXPECT_EQ(QX_MODL_ask_face_loops(face, &n, &loops), 0);
    Loops out;
    for (int i = 0; i < n; ++i) {
        out.types.push_back(loops[i].type);
        out.sizes.push_back(loops[i].n_edges);
    }
    QX_MODL_free_face_loops(n, loops);
    return out;
}

// Box of objects in a frame whose Z runs up the hole axis from its entry point.
std::array<double, 6> box_along_axis(const std::vector<tag_t>& objects, double x, double y, double z) {
    double origin[3] = {x, y, z};
    double orientation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::array<double, 6> box{};
    EXPECT_EQ(QX_MODL_ask_box_in_csys(static_cast<int>(objects.size()), objects.data(), origin, orientation,
                                      box.data()),
              0);
    return box;
}

class GeomHoles : public GeomTest {
protected:
    tag_t plate = 0;
    tag_t plate_feature = 0;
    void SetUp() override {
        GeomTest::SetUp();
        plate_feature = block(0, 0, 0, "100", "80", "20");
        plate = body_of(plate_feature);
    }
};

} // namespace

TEST_F(GeomHoles, ThroughHoleMakesOneBoreWithTwoCircularEdges) {
    QX_MODL_hole_t h = hole_at(plate, 50, 40, 20, QX_MODL_SIMPLE_HOLE, 1, "10");
    tag_t hole = 0;
    ASSERT_EQ(QX_MODL_create_hole(&h, &hole), 0);

    std::vector<tag_t> faces = feat_faces(hole);
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(face_type(faces[0]), QX_MODL_CYLINDRICAL_FACE);
    EXPECT_NEAR(face_radius(faces[0]), 5.0, kTol);
    EXPECT_EQ(body_faces(plate).size(), 7u);
    EXPECT_EQ(body_edges(plate).size(), 14u); // 12 of the block, 2 circles

    // The bore's loops are neither peripheral nor holes: one circle at each end.
    Loops bore = loops_of(faces[0]);
    EXPECT_EQ(bore.types, (std::vector<int>{3, 3}));
    EXPECT_EQ(bore.sizes, (std::vector<int>{1, 1}));
    int n = 0;
    tag_t* edges = nullptr;
    ASSERT_EQ(QX_MODL_ask_face_edges(faces[0], &n, &edges), 0);
    std::vector<tag_t> bore_edges = take(n, edges);
    ASSERT_EQ(bore_edges.size(), 2u);
    double zs[2];
    for (int i = 0; i < 2; ++i) {
        int type = 0;
        ASSERT_EQ(QX_MODL_ask_edge_type(bore_edges[i], &type), 0);
        EXPECT_EQ(type, QX_MODL_CIRCULAR_EDGE);
        double centre[3], axis[3], r = 0;
        ASSERT_EQ(QX_MODL_ask_arc_data(bore_edges[i], centre, axis, &r), 0);
        EXPECT_NEAR(r, 5.0, kTol);
        EXPECT_NEAR(centre[0], 50.0, kTol);
        EXPECT_NEAR(centre[1], 40.0, kTol);
        zs[i] = centre[2];
        // Each circle bounds the bore and one of the plate's faces.
        int nf = 0;
        tag_t* adjacent = nullptr;
        ASSERT_EQ(QX_MODL_ask_edge_faces(bore_edges[i], &nf, &adjacent), 0);
        std::vector<tag_t> af = take(nf, adjacent);
        ASSERT_EQ(af.size(), 2u);
        EXPECT_TRUE(af[0] == faces[0] || af[1] == faces[0]);
    }
    EXPECT_NEAR(std::min(zs[0], zs[1]), 0.0, kTol);
    EXPECT_NEAR(std::max(zs[0], zs[1]), 20.0, kTol);

    // The top face has its outline and the hole's circle.
    tag_t top = 0;
    for (tag_t f : body_faces(plate)) {
        double p[3], d[3], b[6], r, r2;
        int type, sense;
        ASSERT_EQ(QX_MODL_ask_face_data(f, &type, p, d, b, &r, &r2, &sense), 0);
        if (type == QX_MODL_PLANAR_FACE && std::abs(d[2] - 1.0) < kTol && std::abs(p[2] - 20.0) < kTol)
            top = f;
    }
    ASSERT_NE(top, 0u);
    Loops top_loops = loops_of(top);
    EXPECT_EQ(top_loops.types, (std::vector<int>{1, 2}));
    EXPECT_EQ(top_loops.sizes, (std::vector<int>{4, 1}));

    double box[6];
    ASSERT_EQ(QX_MODL_ask_bounding_box(plate, box), 0);
    EXPECT_NEAR(box[3] - box[0], 100.0, kTol);
    EXPECT_NEAR(box[5] - box[2], 20.0, kTol);
}

TEST_F(GeomHoles, BlindHoleEndsInADrillPointOfTheTipAngle) {
    QX_MODL_hole_t h = hole_at(plate, 30, 30, 20, QX_MODL_SIMPLE_HOLE, 0, "10", "15", "118");
    tag_t hole = 0;
    ASSERT_EQ(QX_MODL_create_hole(&h, &hole), 0);
    std::vector<tag_t> faces = feat_faces(hole);
    ASSERT_EQ(faces.size(), 2u);
    int cylinders = 0, cones = 0;
    for (tag_t f : faces) {
        int t = face_type(f);
        cylinders += t == QX_MODL_CYLINDRICAL_FACE;
        cones += t == QX_MODL_CONICAL_FACE;
    }
    EXPECT_EQ(cylinders, 1);
    EXPECT_EQ(cones, 1);
    // Along the axis: 15 deep to the shoulder, then the point: 5 / tan(59 deg) = 3.00430.
    std::array<double, 6> box = box_along_axis(faces, 30, 30, 20);
    EXPECT_NEAR(box[2], -(15.0 + 5.0 / std::tan(59.0 * M_PI / 180.0)), 1e-6);
    EXPECT_NEAR(box[5], 0.0, kTol);
    EXPECT_NEAR(box[0], -5.0, kTol);
    EXPECT_NEAR(box[3], 5.0, kTol);
    // The point is inside the plate, the bottom face untouched: 6 + 2 faces.
    EXPECT_EQ(body_faces(plate).size(), 8u);
    double inside[3] = {30, 30, 1}, in_hole[3] = {30, 30, 3}; // the point reaches down to z = 1.9957
    int where = 0;
    ASSERT_EQ(QX_MODL_ask_point_containment(inside, plate, &where), 0);
    EXPECT_EQ(where, 1);
    ASSERT_EQ(QX_MODL_ask_point_containment(in_hole, plate, &where), 0);
    EXPECT_EQ(where, 2);
}

TEST_F(GeomHoles, CounterboreAndCountersinkHaveTheirSeatFaces) {
    QX_MODL_hole_t cb = hole_at(plate, 20, 20, 20, QX_MODL_COUNTERBORE_HOLE, 1, "6.6");
    cb.counter_diameter = "11";
    cb.counter_depth = "6.8";
    QX_MODL_hole_t cs = hole_at(plate, 70, 20, 20, QX_MODL_COUNTERSINK_HOLE, 1, "6.6");
    cs.counter_diameter = "13";
    cs.countersink_angle = "90";
    tag_t bore = 0, sink = 0;
    ASSERT_EQ(QX_MODL_create_hole(&cb, &bore), 0);
    ASSERT_EQ(QX_MODL_create_hole(&cs, &sink), 0);

    // Counterbore: the seat wall (r 5.5), its floor 6.8 down, the hole (r 3.3).
    std::vector<tag_t> faces = feat_faces(bore);
    ASSERT_EQ(faces.size(), 3u);
    std::vector<double> radii;
    for (tag_t f : faces) {
        double p[3], d[3], b[6], r, r2;
        int type, sense;
        ASSERT_EQ(QX_MODL_ask_face_data(f, &type, p, d, b, &r, &r2, &sense), 0);
        if (type == QX_MODL_CYLINDRICAL_FACE) radii.push_back(r);
        if (type == QX_MODL_PLANAR_FACE) {
            EXPECT_NEAR(p[2], 20.0 - 6.8, kTol);
            EXPECT_NEAR(d[2], 1.0, kTol); // the floor faces up, out of the material
            EXPECT_EQ(loops_of(f).types, (std::vector<int>{1, 2}));
        }
    }
    std::sort(radii.begin(), radii.end());
    ASSERT_EQ(radii.size(), 2u);
    EXPECT_NEAR(radii[0], 3.3, kTol);
    EXPECT_NEAR(radii[1], 5.5, kTol);

    // Countersink of 90 degrees: the cone is (6.5 - 3.3) / tan(45) = 3.2 deep.
    faces = feat_faces(sink);
    ASSERT_EQ(faces.size(), 2u);
    for (tag_t f : faces) {
        if (face_type(f) != QX_MODL_CONICAL_FACE) continue;
        double p[3], d[3], b[6], r, half_angle;
        int type, sense;
        ASSERT_EQ(QX_MODL_ask_face_data(f, &type, p, d, b, &r, &half_angle, &sense), 0);
        EXPECT_NEAR(b[2], 20.0 - 3.2, kTol);
        EXPECT_NEAR(b[5], 20.0, kTol);
        EXPECT_NEAR(std::abs(half_angle), M_PI / 4, kTol);
        EXPECT_NEAR(p[0], 70.0, kTol);
        EXPECT_NEAR(p[1], 20.0, kTol);
    }
}

TEST_F(GeomHoles, CrossingHoleSplitsTheBoreItCrosses) {
    QX_MODL_hole_t vertical = hole_at(plate, 50, 40, 20, QX_MODL_SIMPLE_HOLE, 1, "10");
    QX_MODL_hole_t across = hole_at(plate, 0, 40, 10, QX_MODL_SIMPLE_HOLE, 1, "6");
    across.direction[0] = 1.0;
    across.direction[2] = 0.0;
    tag_t v = 0, a = 0;
    ASSERT_EQ(QX_MODL_create_hole(&vertical, &v), 0);
    ASSERT_EQ(QX_MODL_create_hole(&across, &a), 0);
    // The cross hole is cut in two by the bore; the bore keeps one face with two more openings.
    std::vector<tag_t> cross = feat_faces(a);
    ASSERT_EQ(cross.size(), 2u);
    for (tag_t f : cross) {
        EXPECT_EQ(face_type(f), QX_MODL_CYLINDRICAL_FACE);
        EXPECT_NEAR(face_radius(f), 3.0, kTol);
    }
    std::array<double, 6> b0 = box_along_axis({cross[0]}, 0, 0, 0), b1 = box_along_axis({cross[1]}, 0, 0, 0);
    // One piece runs from x = 0 to the bore, the other from the bore to x = 100.
    EXPECT_NEAR(std::min(b0[0], b1[0]), 0.0, kTol);
    EXPECT_NEAR(std::max(b0[3], b1[3]), 100.0, kTol);
    EXPECT_LT(std::min(b0[3], b1[3]), 50.0);
    EXPECT_GT(std::max(b0[0], b1[0]), 50.0);
    std::vector<tag_t> bore = feat_faces(v);
    ASSERT_EQ(bore.size(), 1u);
    EXPECT_EQ(body_faces(plate).size(), 9u);
}

TEST_F(GeomHoles, ThreadIsRecordedOnTheBoreWithItsParameters) {
    QX_MODL_hole_t h = hole_at(plate, 50, 40, 20, QX_MODL_SIMPLE_HOLE, 1, "8.5");
    tag_t hole = 0;
    ASSERT_EQ(QX_MODL_create_hole(&h, &hole), 0);
    tag_t bore = feat_faces(hole).at(0);

    QX_MODL_symb_thread_data_t data{};
    data.cyl_face = bore;
    data.axis_direction[2] = -1;
    data.include_instances = 1;
    data.rotation = 1;
    data.num_starts = 1;
    data.length = const_cast<char*>("16");
    data.form = const_cast<char*>("Metric");
    data.method = const_cast<char*>("CUT");
    data.callout = const_cast<char*>("M10x1.5");
    data.major_dia = const_cast<char*>("10");
    data.minor_dia = const_cast<char*>("8.376");
    data.tapped_dia = const_cast<char*>("8.5");
    data.pitch = const_cast<char*>("1.5");
    data.angle = const_cast<char*>("60");
    tag_t thread = 0;
    ASSERT_EQ(QX_MODL_create_symb_thread(&data, &thread), 0);

    char* type = nullptr;
    ASSERT_EQ(QX_MODL_ask_feat_type(thread, &type), 0);
    EXPECT_STREQ(type, "SYMBOLIC_THREAD");
    QX_free(type);
    tag_t on_face = 0;
    ASSERT_EQ(QX_MODL_ask_face_thread(bore, &on_face), 0);
    EXPECT_EQ(on_face, thread);

    QX_MODL_symb_thread_data_t back{};
    ASSERT_EQ(QX_MODL_ask_symb_thread_parms(thread, &back), 0);
    EXPECT_EQ(back.cyl_face, bore);
    EXPECT_EQ(back.include_instances, 1);
    EXPECT_EQ(back.num_starts, 1);
    EXPECT_STREQ(back.callout, "M10x1.5");
    EXPECT_STREQ(back.length, "16");
    EXPECT_STREQ(back.tapped_dia, "8.5");
    EXPECT_STREQ(back.method, "CUT");
    QX_MODL_free_symb_thread_data(&back);
    EXPECT_EQ(back.callout, nullptr);

    // The thread hangs on the hole: a child of it, and deleted with it.
    int n = 0;
    tag_t* children = nullptr;
    ASSERT_EQ(QX_MODL_ask_feat_children(hole, &n, &children), 0);
    EXPECT_EQ(take(n, children), std::vector<tag_t>{thread});
    ASSERT_EQ(QX_MODL_delete_features(1, &hole), 0);
    ASSERT_EQ(QX_MODL_ask_feat_type(thread, &type), QX_MODL_ERR_NOT_A_FEATURE);

    // A thread wants a cylindrical face.
    tag_t flat = body_faces(plate).at(0);
    data.cyl_face = flat;
    EXPECT_EQ(QX_MODL_create_symb_thread(&data, &thread), QX_MODL_ERR_NOT_A_FACE);
}

TEST_F(GeomHoles, InstancesRepeatTheHoleAndReportTheirFirstFace) {
    QX_MODL_hole_t h = hole_at(plate, 10, 10, 20, QX_MODL_SIMPLE_HOLE, 0, "5", "8", "118");
    tag_t hole = 0;
    ASSERT_EQ(QX_MODL_create_hole(&h, &hole), 0);
    double offsets[6] = {20, 0, 0, 40, 0, 0};
    tag_t* instances = nullptr;
    ASSERT_EQ(QX_MODL_create_instances(hole, 2, offsets, &instances), 0);
    std::vector<tag_t> made(instances, instances + 2);
    QX_free(instances);
    char* type = nullptr;
    ASSERT_EQ(QX_MODL_ask_feat_type(made[1], &type), 0);
    EXPECT_STREQ(type, "INSTANCE");
    QX_free(type);
    tag_t first = 0;
    ASSERT_EQ(QX_MODL_ask_instance_first_face(made[1], &first), 0);
    ASSERT_NE(first, 0u);
    double p[3], d[3], b[6], r, r2;
    int t, s;
    ASSERT_EQ(QX_MODL_ask_face_data(first, &t, p, d, b, &r, &r2, &s), 0);
    EXPECT_NEAR((b[0] + b[3]) / 2, 50.0, kTol);
    EXPECT_EQ(body_faces(plate).size(), 6u + 3 * 2);
}

// A symbolic thread copied at the offsets of the hole's copies lies on their walls: each copy is a
// child of the thread and gives the copied wall as its first face; a copy where no hole is fails.
TEST_F(GeomHoles, ThreadCopiesLieOnTheHoleCopies) {
    QX_MODL_hole_t h = hole_at(plate, 10, 10, 20, QX_MODL_SIMPLE_HOLE, 1, "5");
    tag_t hole = 0;
    ASSERT_EQ(QX_MODL_create_hole(&h, &hole), 0);
    double offsets[3] = {30, 0, 0};
    tag_t* copies = nullptr;
    ASSERT_EQ(QX_MODL_create_instances(hole, 1, offsets, &copies), 0);
    QX_free(copies);
    QX_MODL_symb_thread_data_t data{};
    data.cyl_face = feat_faces(hole).at(0);
    data.axis_direction[2] = -1;
    data.include_instances = 1;
    data.length = const_cast<char*>("10");
    data.callout = const_cast<char*>("M6");
    data.major_dia = const_cast<char*>("6");
    data.tapped_dia = const_cast<char*>("5");
    tag_t thread = 0;
    ASSERT_EQ(QX_MODL_create_symb_thread(&data, &thread), 0);
    const double thread_offsets[6] = {30, 0, 0, 0, 30, 0};
    tag_t* made = nullptr;
    ASSERT_EQ(QX_MODL_create_instances(thread, 2, thread_offsets, &made), 0);
    const std::vector<tag_t> thread_copies(made, made + 2);
    QX_free(made);
    int n = 0;
    tag_t* children = nullptr;
    ASSERT_EQ(QX_MODL_ask_feat_children(thread, &n, &children), 0);
    const std::vector<tag_t> kids(children, children + n);
    QX_free(children);
    EXPECT_EQ(kids, thread_copies);
    tag_t first = 0;
    ASSERT_EQ(QX_MODL_ask_instance_first_face(thread_copies[0], &first), 0);
    ASSERT_NE(first, 0u);
    double p[3], d[3], b[6], r = 0, r2 = 0;
    int t = 0, sense = 0;
    ASSERT_EQ(QX_MODL_ask_face_data(first, &t, p, d, b, &r, &r2, &sense), 0);
    EXPECT_EQ(t, QX_MODL_CYLINDRICAL_FACE);
    EXPECT_NEAR(p[0], 40.0, kTol);
    EXPECT_NEAR(p[1], 10.0, kTol);
    EXPECT_NEAR(r, 2.5, kTol);
    // No hole at (10, 40): that copy has no wall.
    ASSERT_EQ(QX_MODL_ask_instance_first_face(thread_copies[1], &first), 0);
    EXPECT_EQ(first, 0u);
}

TEST_F(GeomHoles, BadSizesAreRefusedAndLeaveNoFeature) {
    struct Case {
        const char* diameter;
        const char* depth;
        int expected;
    } cases[] = {
        {"0", "10", QX_MODL_ERR_BAD_SIZE},      {"-4", "10", QX_MODL_ERR_BAD_SIZE},
        {"5", "0", QX_MODL_ERR_BAD_SIZE},       {"5", "ten", QX_MODL_ERR_BAD_EXPRESSION},
        {"", "10", QX_MODL_ERR_BAD_EXPRESSION},
    };
    for (const Case& c : cases) {
        QX_MODL_hole_t h = hole_at(plate, 50, 40, 20, QX_MODL_SIMPLE_HOLE, 0, c.diameter, c.depth);
        tag_t hole = 0;
        EXPECT_EQ(QX_MODL_create_hole(&h, &hole), c.expected) << c.diameter << " " << c.depth;
    }
    int n = 0;
    tag_t* features = nullptr;
    ASSERT_EQ(QX_MODL_ask_features_of_part(part, &n, &features), 0);
    EXPECT_EQ(take(n, features).size(), 1u);
    QX_MODL_hole_t h = hole_at(0xFFFFF, 50, 40, 20, QX_MODL_SIMPLE_HOLE, 1, "5");
    tag_t hole = 0;
    EXPECT_EQ(QX_MODL_create_hole(&h, &hole), QX_MODL_ERR_NOT_A_BODY);
}

namespace {

// What the host's update told the objects of a watching class: (object, linked object) per call.
struct Told {
    std::vector<std::pair<tag_t, tag_t>> changed, deleted;
};
Told* told = nullptr;
void watcher_update(tag_t udo, QX_UDOBJ_link_t* link) {
    told->changed.emplace_back(udo, link->assoc_tag);
}
void watcher_delete(tag_t udo, QX_UDOBJ_link_t* link) {
    told->deleted.emplace_back(udo, link->assoc_tag);
}

} // namespace

// An object linking holes' walls is told at the host's update of a wall made elsewhere or of
// another size (the part built first, with nothing asking its geometry before), not of a wall made
// again as it was, and of a wall its edit took away.
TEST_F(GeomHoles, UpdateTellsLinkedObjectsOfWallsChangedAndGone) {
    Told record;
    told = &record;
    QX_MODL_hole_t a = hole_at(plate, 20, 20, 20, QX_MODL_SIMPLE_HOLE, 1, "6");
    QX_MODL_hole_t b = hole_at(plate, 50, 40, 20, QX_MODL_SIMPLE_HOLE, 1, "6");
    QX_MODL_hole_t c = hole_at(plate, 80, 60, 20, QX_MODL_SIMPLE_HOLE, 1, "6");
    tag_t kept = 0, widened = 0, filled = 0;
    ASSERT_EQ(QX_MODL_create_hole(&a, &kept), 0);
    ASSERT_EQ(QX_MODL_create_hole(&b, &widened), 0);
    ASSERT_EQ(QX_MODL_create_hole(&c, &filled), 0);
    unsigned int watching = 0;
    ASSERT_EQ(UDOBJ_create_class("WALLS", "WALLS", &watching), 0);
    ASSERT_EQ(UDOBJ_register_method(watching, UDOBJ_UPDATE_METHOD, watcher_update), 0);
    ASSERT_EQ(UDOBJ_register_method(watching, UDOBJ_DELETE_METHOD, watcher_delete), 0);
    std::vector<tag_t> walls;
    for (tag_t hole : {kept, widened, filled})
        walls.push_back(feat_faces(hole).at(0));
    tag_t udo = 0;
    ASSERT_EQ(UDOBJ_create_udo(watching, &udo), 0);
    for (tag_t wall : walls) {
        QX_UDOBJ_link_t link{3, wall, 0};
        ASSERT_EQ(UDOBJ_add_links(udo, 1, &link), 0);
    }
    ASSERT_EQ(QX_MODL_edit_feat_exp(widened, "diameter", "8"), 0);
    ASSERT_EQ(QX_MODL_delete_features(1, &filled), 0);
    ASSERT_EQ(UPDATE_do_update(), 0);
    EXPECT_EQ(record.changed, (std::vector<std::pair<tag_t, tag_t>>{{udo, walls[1]}}));
    EXPECT_EQ(record.deleted, (std::vector<std::pair<tag_t, tag_t>>{{udo, walls[2]}}));
    // Told once: the next update has nothing to tell.
    ASSERT_EQ(UPDATE_do_update(), 0);
    EXPECT_EQ(record.changed.size(), 1u);
    EXPECT_EQ(record.deleted.size(), 1u);
    told = nullptr;
}

// A wall that goes while its hole is held out of the model (a build in between) and comes back
// elsewhere or of another size is news at the next update, as a wall changed in place is; one that
// comes back as it was is not, and neither is told as deleted.
TEST_F(GeomHoles, UpdateTellsLinkedObjectsOfWallsBackChanged) {
    Told record;
    told = &record;
    QX_MODL_hole_t a = hole_at(plate, 20, 20, 20, QX_MODL_SIMPLE_HOLE, 1, "6");
    QX_MODL_hole_t b = hole_at(plate, 50, 40, 20, QX_MODL_SIMPLE_HOLE, 1, "6");
    tag_t same = 0, widened = 0;
    ASSERT_EQ(QX_MODL_create_hole(&a, &same), 0);
    ASSERT_EQ(QX_MODL_create_hole(&b, &widened), 0);
    unsigned int watching = 0;
    ASSERT_EQ(UDOBJ_create_class("HELD_WALLS", "HELD_WALLS", &watching), 0);
    ASSERT_EQ(UDOBJ_register_method(watching, UDOBJ_UPDATE_METHOD, watcher_update), 0);
    ASSERT_EQ(UDOBJ_register_method(watching, UDOBJ_DELETE_METHOD, watcher_delete), 0);
    std::vector<tag_t> walls;
    for (tag_t hole : {same, widened})
        walls.push_back(feat_faces(hole).at(0));
    tag_t udo = 0;
    ASSERT_EQ(UDOBJ_create_udo(watching, &udo), 0);
    for (tag_t wall : walls) {
        QX_UDOBJ_link_t link{3, wall, 0};
        ASSERT_EQ(UDOBJ_add_links(udo, 1, &link), 0);
    }
    for (tag_t hole : {same, widened})
        ASSERT_EQ(QX_MODL_suppress_feature(hole, 1), 0);
    ASSERT_EQ(QX_MODL_update_part(part), 0);
    ASSERT_EQ(QX_OBJ_ask_status(walls[1]), QX_OBJ_DELETED);
    ASSERT_EQ(QX_MODL_edit_feat_exp(widened, "diameter", "8"), 0);
    for (tag_t hole : {same, widened})
        ASSERT_EQ(QX_MODL_suppress_feature(hole, 0), 0);
    ASSERT_EQ(QX_MODL_update_part(part), 0);
    ASSERT_EQ(QX_OBJ_ask_status(walls[1]), QX_OBJ_ALIVE);
    ASSERT_EQ(UPDATE_do_update(), 0);
    EXPECT_EQ(record.changed, (std::vector<std::pair<tag_t, tag_t>>{{udo, walls[1]}}));
    EXPECT_TRUE(record.deleted.empty());
    told = nullptr;
}

// A hole placed by positioning dimensions moves with the expressions they read: an inset from the
// plate's far edge follows the plate's length.
TEST_F(GeomHoles, PositionedHoleFollowsTheExpressionsOfItsPlace) {
    tag_t length = 0, inset = 0;
    ASSERT_EQ(QX_EXP_create_in_part(part, "PL=100", &length), 0);
    ASSERT_EQ(QX_EXP_create_in_part(part, "E=20", &inset), 0);
    QX_MODL_hole_t h = hole_at(plate, 0, 0, 0, QX_MODL_SIMPLE_HOLE, 1, "10");
    const char* const place[3] = {"PL-E", "40", "20"};
    tag_t hole = 0;
    ASSERT_EQ(QX_MODL_create_positioned_hole(&h, place, &hole), 0);
    auto wall_box = [&] {
        std::vector<tag_t> faces = feat_faces(hole);
        EXPECT_EQ(faces.size(), 1u);
        double box[6] = {};
        EXPECT_EQ(QX_MODL_ask_bounding_box(faces.at(0), box), 0);
        return std::array<double, 6>{box[0], box[1], box[2], box[3], box[4], box[5]};
    };
    std::array<double, 6> box = wall_box();
    EXPECT_NEAR(box[0], 75, 1e-6);
    EXPECT_NEAR(box[3], 85, 1e-6);
    EXPECT_NEAR(box[1], 35, 1e-6);
    ASSERT_EQ(QX_EXP_edit_right_side(length, "90"), 0);
    ASSERT_EQ(QX_MODL_update_part(part), 0);
    box = wall_box();
    EXPECT_NEAR(box[0], 65, 1e-6);
    EXPECT_NEAR(box[3], 75, 1e-6);
    // Every text is checked: a missing one is refused and nothing is made.
    const char* const missing[3] = {"PL-E", nullptr, "20"};
    tag_t none = 0;
    EXPECT_EQ(QX_MODL_create_positioned_hole(&h, missing, &none), QX_MODL_ERR_BAD_EXPRESSION);
    EXPECT_EQ(QX_MODL_create_positioned_hole(&h, nullptr, &none), QX_MODL_ERR_BAD_ARGUMENT);
    EXPECT_EQ(none, 0u);
}
