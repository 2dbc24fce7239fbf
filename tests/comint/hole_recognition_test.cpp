// Hole recognition on real plates: a table of fixture holes with their type, six sizes and centre;
// units of the drawing; fit texts; threads; edges that start no hole.
#include "drawing/hole_report_internal.h"
#include "hole_fixture.h"

#include <cstring>

using namespace hole_test;

namespace {

class HoleRecognition : public HoleTest {
protected:
    KQ_HT_hole_prefs_t prefs{};
    tag_t drawing = 0;

    void SetUp() override {
        HoleTest::SetUp();
        prefs.diameter_tolerance = 0.001;
        ortz_copy("FIT");
    }
    void ortz_copy(const char* title) { std::strcpy(prefs.fit_attribute_title, title); }

    // Recognises the hole opening at the circle (x, y, z, r) of the face.
    int recognise(tag_t face, double x, double y, double z, double r, KQ_DR_HR_hole_info_t& record) {
        tag_t edge = circle_at(face, x, y, z, r);
        EXPECT_NE(edge, 0u) << x << ' ' << y << ' ' << r;
        int index = 0;
        record = KQ_DR_HR_hole_info_t{};
        KQ_HR_hole_report_initialize_array(&record);
        int rc = get_brep_hole_info(edge, drawing, &prefs, &index, &record);
        EXPECT_EQ(index, rc == 0 ? 1 : 0);
        return rc;
    }
};

double tip(double radius) {
    return radius / std::tan(59.0 * M_PI / 180.0);
}

} // namespace

TEST_F(HoleRecognition, FixtureHolesGiveTheirTypeSizesAndCentre) {
    new_plate("plate.prt", QX_PART_UNITS_MM, "200", "80", "20");
    drawing = new_drawing();
    drill(20, 20, QX_MODL_SIMPLE_HOLE, true, "10");
    drill(50, 20, QX_MODL_SIMPLE_HOLE, false, "8", "12", "118");
    drill(80, 20, QX_MODL_COUNTERBORE_HOLE, true, "6", nullptr, nullptr, "11", "6");
    drill(110, 20, QX_MODL_COUNTERSINK_HOLE, true, "6", nullptr, nullptr, "12", nullptr, "90");
    drill(140, 20, QX_MODL_COUNTERBORE_HOLE, false, "6", "14", "118", "11", "6");
    prefs.diameter_tolerance = 0.5;
    drill(170, 20, QX_MODL_COUNTERBORE_HOLE, true, "8", nullptr, nullptr, "8.2", "5");

    struct Case {
        double x, r;
        const char* type;
        double sizes[6]; // main dia, main depth, thread length, tap dia, sub dia, sub depth
    } cases[] = {
        {20, 5, "THROUGH HOLE", {10, 20, 0, 0, 0, 0}},
        {50, 4, "HOLE", {8, 12 + tip(4), 0, 0, 0, 0}},
        {80, 5.5, "COUNTERBORE", {11, 6, 0, 0, 6, 14}},
        {110, 6, "COUNTERSINK", {12, 3, 0, 0, 6, 17}},
        {140, 5.5, "COUNTERBORE", {11, 6, 0, 0, 6, 8 + tip(3)}},
        {170, 4.1, "HOLE", {8.2, 20, 0, 0, 8, 15}}, // diameters within the tolerance: one hole
    };
    for (const Case& c : cases) {
        KQ_DR_HR_hole_info_t r{};
        ASSERT_EQ(recognise(top_face(), c.x, 20, 20, c.r, r), 0) << c.x;
        EXPECT_STREQ(r.type, c.type) << c.x;
        const double got[6] = {r.main_diameter,     r.main_depth,        r.thread_length,
                               r.tap_hole_diameter, r.sub_hole_diameter, r.sub_hole_depth};
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(got[i], c.sizes[i], 1e-6) << c.type << " at " << c.x << " size " << i;
        EXPECT_NEAR(r.position[0], c.x, 1e-9);
        EXPECT_NEAR(r.position[1], 20, 1e-9);
        EXPECT_GT(r.face_count, 0);
        EXPECT_EQ(r.start_edge, circle_at(top_face(), c.x, 20, 20, c.r));
        QX_free(r.faces);
    }
}

// A blind hole is reported with its depth whatever its bottom: a flat floor closes the hole as a
// drill point does, so neither is taken for a through hole.
TEST_F(HoleRecognition, BlindHolesWithFlatAndDrillPointBottoms) {
    new_plate("plate.prt", QX_PART_UNITS_MM, "200", "80", "20");
    drawing = new_drawing();
    drill(20, 20, QX_MODL_SIMPLE_HOLE, false, "12", "10", "0");
    drill(50, 20, QX_MODL_SIMPLE_HOLE, false, "12", "10", "118");
    drill(80, 20, QX_MODL_COUNTERBORE_HOLE, false, "6", "14", "0", "11", "6");
    drill(110, 20, QX_MODL_SIMPLE_HOLE, true, "12");
    struct Case {
        double x, r;
        const char* type;
        double sizes[6]; // main dia, main depth, thread length, tap dia, sub dia, sub depth
        int faces;
    } cases[] = {
        {20, 6, "HOLE", {12, 10, 0, 0, 0, 0}, 2},          // wall and flat floor
        {50, 6, "HOLE", {12, 10 + tip(6), 0, 0, 0, 0}, 2}, // wall and drill point
        {80, 5.5, "COUNTERBORE", {11, 6, 0, 0, 6, 8}, 4},  // flat-bottomed below the bore
        {110, 6, "THROUGH HOLE", {12, 20, 0, 0, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        KQ_DR_HR_hole_info_t r{};
        ASSERT_EQ(recognise(top_face(), c.x, 20, 20, c.r, r), 0);
        EXPECT_STREQ(r.type, c.type);
        EXPECT_EQ(r.face_count, c.faces);
        const double got[6] = {r.main_diameter,     r.main_depth,        r.thread_length,
                               r.tap_hole_diameter, r.sub_hole_diameter, r.sub_hole_depth};
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(got[i], c.sizes[i], 1e-6) << "size " << i;
        QX_free(r.faces);
    }
}

// Only hole walls make the stages of a hole: a pin or boss standing in a pocket ends the hole at the
// pocket's floor instead of passing for a sub hole, and a hole of three stages names all three.
TEST_F(HoleRecognition, PinsInPocketsAndThreeStageHoles) {
    new_plate("plate.prt", QX_PART_UNITS_MM, "200", "80", "30");
    drawing = new_drawing();
    // Pockets 8 x 24 (flat floor) with a 3.2 pin standing 18.7 high, and 16 x 10 around a boss 10.
    drill(20, 20, QX_MODL_SIMPLE_HOLE, false, "8", "24", "0");
    drill(60, 20, QX_MODL_SIMPLE_HOLE, false, "16", "10", "0");
    const struct {
        double x, floor;
        const char *height, *diameter;
    } studs[] = {{20, 6, "18.7", "3.2"}, {60, 20, "6", "10"}};
    for (const auto& stud : studs) {
        const double at[3] = {stud.x, 20, stud.floor}, up[3] = {0, 0, 1};
        tag_t cylinder = 0, body = 0, unite = 0;
        ASSERT_EQ(QX_MODL_create_cylinder(at, up, stud.height, stud.diameter, &cylinder), 0);
        ASSERT_EQ(QX_MODL_ask_feat_body(cylinder, &body), 0);
        ASSERT_EQ(QX_MODL_create_unite(plate, 1, &body, &unite), 0);
    }
    // Counterbore 11 x 6 over a 6.5 clearance down to 15 from the top, a 6 hole through below it;
    // the deeper stage's sizes go ahead of the type in the category's decimals.
    prefs.category_decimal_places = 3;
    drill(100, 20, QX_MODL_COUNTERBORE_HOLE, false, "6.5", "15", "0", "11", "6");
    drill(100, 20, QX_MODL_SIMPLE_HOLE, true, "6");
    // The same with a drill point at the end of the last stage.
    drill(140, 20, QX_MODL_COUNTERBORE_HOLE, true, "6.5", nullptr, nullptr, "11", "6");
    ASSERT_EQ(QX_MODL_update(), 0);
    struct Case {
        double x, r;
        const char* type;
        double sizes[6]; // main dia, main depth, thread length, tap dia, sub dia, sub depth
    } cases[] = {
        {20, 4, "HOLE", {8, 24, 0, 0, 0, 0}},
        {60, 8, "HOLE", {16, 10, 0, 0, 0, 0}},
        {100, 5.5, "<O>6.000 DP15.000 COUNTERBORE", {11, 6, 0, 0, 6.5, 9}},
        {140, 5.5, "COUNTERBORE", {11, 6, 0, 0, 6.5, 24}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        KQ_DR_HR_hole_info_t r{};
        ASSERT_EQ(recognise(top_face(), c.x, 20, 30, c.r, r), 0);
        EXPECT_STREQ(r.type, c.type);
        const double got[6] = {r.main_diameter,     r.main_depth,        r.thread_length,
                               r.tap_hole_diameter, r.sub_hole_diameter, r.sub_hole_depth};
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(got[i], c.sizes[i], 1e-6) << "size " << i;
        QX_free(r.faces);
    }
}

TEST_F(HoleRecognition, HoleSplitByACrossingHole) {
    new_plate();
    drawing = new_drawing();
    drill(50, 40, QX_MODL_SIMPLE_HOLE, true, "10");
    // A crossing hole along X through the plate's side, wider than the first: it cuts its wall in two.
    QX_MODL_hole_t h{};
    h.target = plate;
    h.kind = QX_MODL_SIMPLE_HOLE;
    h.through = 1;
    h.position[0] = 0;
    h.position[1] = 40;
    h.position[2] = 10;
    h.direction[0] = 1;
    h.diameter = "12";
    tag_t cross = 0;
    ASSERT_EQ(QX_MODL_create_hole(&h, &cross), 0);
    KQ_DR_HR_hole_info_t r{};
    ASSERT_EQ(recognise(top_face(), 50, 40, 20, 5, r), 0);
    EXPECT_STREQ(r.type, "THROUGH HOLE");
    EXPECT_NEAR(r.main_diameter, 10, 1e-9);
    QX_free(r.faces);

    // A narrower crossing hole leaves the wall one face with more than two edges: the chain goes on
    // through the edge opposite the rim.
    new_plate("plate2.prt");
    drawing = new_drawing("SHEET2");
    drill(50, 40, QX_MODL_SIMPLE_HOLE, true, "10");
    h.target = plate;
    h.diameter = "4";
    ASSERT_EQ(QX_MODL_create_hole(&h, &cross), 0);
    tag_t wall = cylinder_at(50, 40, 5, 10), rim = circle_at(top_face(), 50, 40, 20, 5), opposite = 0;
    ASSERT_EQ(get_corresponding_cir_edge(rim, wall, &opposite), 0);
    EXPECT_EQ(opposite, circle_at(bottom_face(), 50, 40, 0, 5));
    ASSERT_EQ(recognise(top_face(), 50, 40, 20, 5, r), 0);
    EXPECT_STREQ(r.type, "THROUGH HOLE");
    EXPECT_NEAR(r.main_depth, 20, 1e-6);
    QX_free(r.faces);
}

TEST_F(HoleRecognition, InchDrawingOfAMillimetrePart) {
    new_plate();
    drawing = new_drawing("SHEET1", 2);
    drill(50, 40, QX_MODL_COUNTERBORE_HOLE, true, "6", nullptr, nullptr, "11", "6");
    KQ_DR_HR_hole_info_t r{};
    ASSERT_EQ(recognise(top_face(), 50, 40, 20, 5.5, r), 0);
    EXPECT_NEAR(r.main_diameter, 11 / 25.4, 1e-9);
    EXPECT_NEAR(r.main_depth, 6 / 25.4, 1e-9);
    EXPECT_NEAR(r.sub_hole_diameter, 6 / 25.4, 1e-9);
    EXPECT_NEAR(r.sub_hole_depth, 14 / 25.4, 1e-9);
    EXPECT_NEAR(r.position[0], 50, 1e-9); // the work part's units
    QX_free(r.faces);
}

// A millimetre plate's hole measured while an inch part is at work: its depths are the plate's,
// like its diameters (both measured on the plate), not read as inches: 6 deep stays 6, not 152.4.
TEST_F(HoleRecognition, DepthsInThePlatesUnitsWhateverPartIsAtWork) {
    new_plate();
    drawing = new_drawing("SHEET1", 1);
    drill(50, 40, QX_MODL_COUNTERBORE_HOLE, true, "6", nullptr, nullptr, "11", "6");
    const tag_t plate_part = part;
    tag_t inch = 0;
    ASSERT_EQ(QX_PART_new((dir / "inch_work.prt").string().c_str(), QX_PART_UNITS_INCH, &inch), 0);
    ASSERT_EQ(ASSY_set_work_part(inch), 0);
    KQ_DR_HR_hole_info_t r{};
    ASSERT_EQ(recognise(top_face(), 50, 40, 20, 5.5, r), 0);
    EXPECT_NEAR(r.main_diameter, 11, 1e-9);
    EXPECT_NEAR(r.main_depth, 6, 1e-9);
    EXPECT_NEAR(r.sub_hole_diameter, 6, 1e-9);
    EXPECT_NEAR(r.sub_hole_depth, 14, 1e-9);
    QX_free(r.faces);
    ASSERT_EQ(ASSY_set_work_part(plate_part), 0);
}

TEST_F(HoleRecognition, FitTextOfTheFacesInChainOrder) {
    new_plate();
    drawing = new_drawing();
    drill(30, 40, QX_MODL_COUNTERBORE_HOLE, true, "6", nullptr, nullptr, "11", "6");
    drill(70, 40, QX_MODL_SIMPLE_HOLE, true, "10");
    ASSERT_EQ(QX_ATTR_assign_string(cylinder_at(30, 40, 5.5, 18), "FIT", "H7"), 0);
    ASSERT_EQ(QX_ATTR_assign_string(cylinder_at(30, 40, 3, 5), "FIT", "g6"), 0);
    KQ_DR_HR_hole_info_t r{};
    ASSERT_EQ(recognise(top_face(), 30, 40, 20, 5.5, r), 0);
    EXPECT_STREQ(r.fit, "H7,g6");
    QX_free(r.faces);
    ASSERT_EQ(recognise(top_face(), 70, 40, 20, 5, r), 0);
    EXPECT_STREQ(r.fit, "");
    QX_free(r.faces);

    // Values that do not fit the field are left out whole; no comma is dropped from nothing.
    char text[KQ_HR_FIT_BUFSIZE] = "";
    tag_t wall = cylinder_at(70, 40, 5, 10);
    ASSERT_EQ(QX_ATTR_assign_string(wall, "FIT", std::string(140, 'x').c_str()), 0);
    ASSERT_EQ(KQ_HR_get_hole_fit_string(&wall, 1, "FIT", text), 0);
    EXPECT_STREQ(text, "");
}

TEST_F(HoleRecognition, EdgesThatStartNoHole) {
    new_plate();
    drawing = new_drawing();
    int n = 0;
    tag_t* tags = nullptr;
    ASSERT_EQ(QX_MODL_ask_face_edges(top_face(), &n, &tags), 0);
    std::vector<tag_t> edges = tags_of(n, tags);
    KQ_DR_HR_hole_info_t r{};
    int index = 0;
    EXPECT_EQ(get_brep_hole_info(edges[0], drawing, &prefs, &index, &r), -1);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(r.faces, nullptr);
    EXPECT_STREQ(r.type, "");
    EXPECT_EQ(identify_brep_hole_type(0, 0, &r), -1);
    EXPECT_EQ(identify_brep_hole_type(edges[0], -1, &r), -1);
}

TEST_F(HoleRecognition, ThreadsMarkPlainHolesOnly) {
    new_plate();
    drawing = new_drawing();
    drill(20, 40, QX_MODL_SIMPLE_HOLE, true, "8.5");
    drill(50, 40, QX_MODL_SIMPLE_HOLE, true, "6.8");
    drill(80, 40, QX_MODL_COUNTERBORE_HOLE, true, "6", nullptr, nullptr, "11", "6");
    tag_t t1 = thread_on(cylinder_at(20, 40, 4.25, 10), "M10_x_1.5", "10", "16", "8.5");
    tag_t t2 = thread_on(cylinder_at(50, 40, 3.4, 10), "", "0", "12", "6.8");
    tag_t t3 = thread_on(cylinder_at(80, 40, 3, 5), "M6", "6", "10", "5");
    KQ_DR_HR_hole_info_t records[3]{};
    int index = 0;
    for (auto [x, r] : {std::pair{20.0, 4.25}, {50.0, 3.4}, {80.0, 5.5}}) {
        KQ_HR_hole_report_initialize_array(&records[index]);
        ASSERT_EQ(get_brep_hole_info(circle_at(top_face(), x, 40, 20, r), drawing, &prefs, &index, records),
                  0);
    }
    for (tag_t t : {t1, t2, t3}) {
        tag_t found = 0;
        QX_MODL_symb_thread_data_t data{};
        ASSERT_EQ(kq_hr_ask_thread_data(t, &data), 0);
        ASSERT_EQ(KQ_HR_ask_face_thread_feat(data.cyl_face, &found), 0);
        EXPECT_EQ(found, t);
        int rc = KQ_HR_set_thread_type(3, records, drawing, std::atof(data.major_dia), &data, data.cyl_face);
        EXPECT_EQ(rc, t == t3 ? 1 : 0);
        kq_hr_free_thread_data(&data);
        EXPECT_EQ(data.callout, nullptr);
    }
    EXPECT_STREQ(records[0].type, "M10x1.5");
    EXPECT_NEAR(records[0].main_diameter, 10, 1e-9);
    EXPECT_NEAR(records[0].thread_length, 16, 1e-9);
    EXPECT_NEAR(records[0].tap_hole_diameter, 8.5, 1e-9);
    EXPECT_STREQ(records[1].type, "THREAD");
    EXPECT_NEAR(records[1].main_diameter, 7, 1e-9); // no major diameter: rounded up
    EXPECT_STREQ(records[2].type, "COUNTERBORE");
    for (auto& r : records)
        QX_free(r.faces);

    char text[] = "M_1_0";
    EXPECT_EQ(kq_hr_remove_characters(text, "_"), 0);
    EXPECT_STREQ(text, "M10");
}

// A tapped hole whose thread was saved without its callout reads as the metric thread it is (M,
// major diameter x pitch), and a thread given longer than its blind hole is as long as the hole:
// M6 x 1 recorded 12 long in a hole 6.5 deep reports 6.5.
TEST_F(HoleRecognition, ThreadWithoutCalloutAndLongerThanItsHole) {
    new_plate();
    drawing = new_drawing();
    drill(30, 40, QX_MODL_SIMPLE_HOLE, false, "5", "6.5", "0");
    tag_t thread = thread_on(cylinder_at(30, 40, 2.5, 17), "", "6", "12", "5", 0, "1");
    KQ_DR_HR_hole_info_t record{};
    KQ_HR_hole_report_initialize_array(&record);
    int index = 0;
    ASSERT_EQ(get_brep_hole_info(circle_at(top_face(), 30, 40, 20, 2.5), drawing, &prefs, &index, &record),
              0);
    EXPECT_NEAR(record.main_depth, 6.5, 1e-9);
    QX_MODL_symb_thread_data_t data{};
    ASSERT_EQ(kq_hr_ask_thread_data(thread, &data), 0);
    EXPECT_EQ(KQ_HR_set_thread_type(1, &record, drawing, std::atof(data.major_dia), &data, data.cyl_face), 0);
    kq_hr_free_thread_data(&data);
    EXPECT_STREQ(record.type, "M6x1");
    EXPECT_NEAR(record.main_diameter, 6, 1e-9);
    EXPECT_NEAR(record.thread_length, 6.5, 1e-9);
    EXPECT_NEAR(record.tap_hole_diameter, 5, 1e-9);
    QX_free(record.faces);
}
