// Creating hole reports on real plates: the rows and coordinates from the ordinate origin, like
// holes numbered, one-sided collection, an abandoned placement, no holes, the association objects,
// the quadrant and the failure of every host call in turn.
#include "hole_report_fixture.h"

#include "drawing/hole_report_udo.h"
#include "ortzcomint/drafting.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

using namespace hole_test;

namespace {

class HoleReport : public ReportTest {};

} // namespace

TEST_F(HoleReport, TableOfCategoriesRowsAndCoordinates) {
    new_plate();
    drill(20, 20, QX_MODL_COUNTERBORE_HOLE, true, "6", nullptr, nullptr, "11", "6");
    drill(80, 20, QX_MODL_COUNTERBORE_HOLE, true, "6", nullptr, nullptr, "11", "6");
    drill(50, 60, QX_MODL_COUNTERBORE_HOLE, true, "8", nullptr, nullptr, "14", "8");
    drill(20, 60, QX_MODL_SIMPLE_HOLE, true, "10");
    drill(80, 60, QX_MODL_SIMPLE_HOLE, false, "5", "8", "118", nullptr, nullptr, nullptr, true); // from below
    sheet();
    int marks = QX_UNDO_ask_num_marks();
    ASSERT_EQ(report(), 0);
    ASSERT_NE(note, 0u);
    EXPECT_EQ(QX_UNDO_ask_num_marks(), marks + 1); // the new report is one undo step

    // Headings, then per category a merged header and its rows; the through hole is listed once
    // and the blind hole opening on the face turned away is left out.
    EXPECT_EQ(cell_of(note, 0, 0), "HOLE REPORT");
    EXPECT_EQ(cell_of(note, 1, 0), "HOLE No.");
    ASSERT_EQ(rows_of(note), 2 + 3 + 4);
    // Rows under their headers: (header type, hole id, X, Y), in table order.
    std::vector<std::string> rows, headers;
    std::string header;
    for (int r = 2; r < rows_of(note); ++r) {
        std::string first = cell_of(note, r, 0);
        if (first.find(' ') != std::string::npos) {
            header = first.substr(first.rfind(' ') + 1);
            headers.push_back(first.substr(0, first.find(' ')) + " " + header);
            continue;
        }
        rows.push_back(header + " " + first + " " + cell_of(note, r, 1) + " " + cell_of(note, r, 2));
    }
    // One order from the first listing on, the one later updates keep: categories by main
    // diameter (10, 11, 14), lettered in that order; holes of a category by X.
    EXPECT_EQ(headers, (std::vector<std::string>{"A HOLE", "B COUNTERBORE", "C COUNTERBORE-1"}));
    EXPECT_EQ(rows[1], "COUNTERBORE 1/2 20.000 20.000");
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows,
              (std::vector<std::string>{"COUNTERBORE 1/2 20.000 20.000", "COUNTERBORE 2/2 80.000 20.000",
                                        "COUNTERBORE-1 1/1 50.000 60.000", "HOLE 1/1 20.000 60.000"}));

    // Report attributes on the section, naming the note and the origin.
    tag_t section = 0, found = 0;
    ASSERT_EQ(QX_TABNOT_ask_nth_section(note, 0, &section), 0);
    EXPECT_TRUE(is_valid_hole_report(section));
    EXPECT_EQ(get_tabnote_tag_from_section(section, &found), 0);
    EXPECT_EQ(found, note);
    double o[3];
    bool has_origin = false;
    ASSERT_EQ(kq_hr_ask_report_origin(section, o, &has_origin), 0);
    EXPECT_TRUE(has_origin);

    // Association objects: one table, three categories, four holes; the host's record is gone.
    ASSERT_EQ(UPDATE_do_update(), 0);
    std::vector<tag_t> tables = udos_of("HOLE_REPORT_TABLE_UDO");
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(udos_of("HOLE_REPORT_INTERNAL_TABLE_UDO").size(), 0u);
    EXPECT_EQ(udos_of("HOLE_REPORT_INTERNAL_HOLE_UDO").size(), 0u);
    EXPECT_EQ(udos_of("HOLE_REPORT_HOLE_UDO").size(), 4u);
    QX_UDOBJ_all_data_t data{};
    ASSERT_EQ(UDOBJ_ask_udo_data(tables[0], &data), 0);
    const int n = data.ints[1];
    const ortz::hr::TableLinks at{n};
    EXPECT_EQ(data.ints[0], 0);
    EXPECT_EQ(data.ints[9], 3);
    EXPECT_EQ(data.links[ortz::hr::TableLinks::kNote].assoc_tag, note);
    EXPECT_EQ(data.links[at.view()].assoc_tag, view);
    EXPECT_EQ(data.links[at.origin()].assoc_tag, origin);
    EXPECT_EQ(data.links[at.drawing()].assoc_tag, drawing);
    EXPECT_EQ(data.num_links, at.last_category(3) + 1);
    KQ_HT_hole_prefs_t prefs{};
    HOLE_REPORT_get_hole_prefs(&data, &prefs);
    EXPECT_EQ(prefs.hole_decimal_places, 3);
    EXPECT_STREQ(prefs.fit_attribute_title, "_FIT_");
    tag_t category =
        data.links[at.first_category() + 1].assoc_tag; // the counterbores of 11, second by diameter
    UDOBJ_free_udo_data(&data);

    // Hole objects: start edge, faces and row linked; the lookups find category and table.
    ASSERT_EQ(UDOBJ_ask_udo_data(category, &data), 0);
    ASSERT_EQ(data.num_links, 3);
    tag_t hole = data.links[ortz::hr::kCategoryFirstHoleLink].assoc_tag;
    UDOBJ_free_udo_data(&data);
    ASSERT_EQ(UDOBJ_ask_udo_data(hole, &data), 0);
    EXPECT_EQ(data.links[ortz::hr::kHoleEdgeLink].link_type, 1);
    EXPECT_EQ(data.links[ortz::hr::kHoleEdgeLink].assoc_tag, circle_at(top_face(), 20, 20, 20, 5.5));
    EXPECT_EQ(data.ints[0], 3); // counterbore wall, floor, narrow wall
    EXPECT_EQ(data.num_links, 1 + 3 + 1);
    EXPECT_NEAR(data.doubles[0], 20, 1e-9);
    UDOBJ_free_udo_data(&data);
    tag_t c = 0, t = 0;
    ASSERT_EQ(HOLE_REPORT_get_category_udo_of_hole_udo(hole, &c), 0);
    EXPECT_EQ(c, category);
    ASSERT_EQ(HOLE_REPORT_get_table_udo_of_category_udo(c, &t), 0);
    EXPECT_EQ(t, tables[0]);
}

TEST_F(HoleReport, UnreadableOneSideToggleCountsAsSet) {
    new_plate();
    drill(20, 20, QX_MODL_SIMPLE_HOLE, true, "10");
    drill(80, 60, QX_MODL_SIMPLE_HOLE, false, "5", "8", "118", nullptr, nullptr, nullptr, true);
    sheet();
    // No dialog (0): its "ONE_SIDE" toggle cannot be read.
    tag_t table_object = 0;
    unsigned int id = 0;
    ASSERT_EQ(HOLE_REPORT_init_table_udo_class(), 0);
    ASSERT_EQ(HOLE_REPORT_ask_table_udo_class_id(&id), 0);
    ASSERT_EQ(UDOBJ_create_udo(id, &table_object), 0);
    QX_UDOBJ_link_t to_view{4, view, 0};
    ASSERT_EQ(UDOBJ_add_links(table_object, 1, &to_view), 0);
    int count = 0;
    tag_t* edges = nullptr;
    ASSERT_EQ(kq_hr_collect_hole_edges(0, table_object, top_face(), &count, &edges), 0);
    std::vector<tag_t> one_side = tags_of(count, edges);
    EXPECT_EQ(one_side.size(), 1u); // the unreadable toggle counts as set
    // The used mark is gone again.
    for (tag_t f : faces()) {
        int found = 0;
        ASSERT_EQ(QX_ATTR_find_attribute(f, QX_ATTR_any, "HOLE_REPORT_IS_USED", &found), 0);
        EXPECT_EQ(found, 0);
    }
}

TEST_F(HoleReport, NoHolesAndSidewaysHoles) {
    new_plate();
    // A hole along X through the plate's side: seen edge-on from the top.
    QX_MODL_hole_t h{};
    h.target = plate;
    h.kind = QX_MODL_SIMPLE_HOLE;
    h.through = 1;
    h.position[1] = 40;
    h.position[2] = 10;
    h.direction[0] = 1;
    h.diameter = "6";
    tag_t cross = 0;
    ASSERT_EQ(QX_MODL_create_hole(&h, &cross), 0);
    sheet();
    int marks = QX_UNDO_ask_num_marks();
    EXPECT_EQ(report(0, false), KQ_DR_ERR_NO_HOLES);
    EXPECT_EQ(note, 0u);
    EXPECT_EQ(QX_UNDO_ask_num_marks(), marks);
    EXPECT_EQ(udos_of("HOLE_REPORT_TABLE_UDO").size(), 0u); // no orphan table object
    tag_t face = top_face();
    EXPECT_EQ(KQ_HR_create_hole_report(0, 0, origin, view, 0, &face, &note), 1);
    EXPECT_EQ(KQ_HR_create_hole_report(0, 0, origin, view, 1, nullptr, &note), 1);
}

TEST_F(HoleReport, AbandonedPlacementLeavesNothing) {
    new_plate();
    drill(20, 20, QX_MODL_SIMPLE_HOLE, true, "10");
    sheet();
    int marks = QX_UNDO_ask_num_marks();
    EXPECT_EQ(report(0, false), KQ_HR_PLACEMENT_CANCELLED);
    EXPECT_EQ(note, 0u);
    EXPECT_EQ(QX_UNDO_ask_num_marks(), marks);
    EXPECT_EQ(udos_of("HOLE_REPORT_TABLE_UDO").size(), 0u);
    EXPECT_EQ(udos_of("HOLE_REPORT_INTERNAL_TABLE_UDO").size(), 0u);
    int display = 0;
    ASSERT_EQ(QX_DRAW_ask_display_state(&display), 0);
}

TEST_F(HoleReport, QuadrantSigns) {
    new_plate();
    drill(20, 30, QX_MODL_SIMPLE_HOLE, true, "10");
    sheet();
    struct Case {
        int quadrant;
        const char* x;
        const char* y;
    } cases[] = {{1, "-20.000", "30.000"},
                 {2, "-20.000", "-30.000"},
                 {3, "20.000", "-30.000"},
                 {4, "20.000", "30.000"}};
    for (const Case& c : cases) {
        ASSERT_EQ(report(c.quadrant), 0);
        EXPECT_EQ(cell_of(note, 3, 1), c.x) << c.quadrant;
        EXPECT_EQ(cell_of(note, 3, 2), c.y) << c.quadrant;
        EXPECT_EQ(cell_of(note, 1, 1), "X"); // the headings stay
        tag_t row = 0, cell = 0;
        QX_TABNOT_ask_nth_row(note, 3, &row);
        QX_KQ_tabnote_ask_ith_cell(row, 1, &cell);
        int positive = -1, found = 0;
        ASSERT_EQ(QX_ATTR_ask_integer(cell, "POSITIVE", &positive, &found), 0);
        EXPECT_EQ(found, 1);
        EXPECT_EQ(positive, 1);
    }
    // Twice quadrant 2 gives the signs back; "POSITIVE" then records the flipped ones.
    ASSERT_EQ(KQ_HR_edit_hole_report(2, note), 0);
    EXPECT_EQ(cell_of(note, 3, 1), "-20.000");
    tag_t row = 0, cell = 0;
    QX_TABNOT_ask_nth_row(note, 3, &row);
    QX_KQ_tabnote_ask_ith_cell(row, 1, &cell);
    int positive = -1, found = 0;
    QX_ATTR_ask_integer(cell, "POSITIVE", &positive, &found);
    EXPECT_EQ(positive, 1);
    EXPECT_EQ(KQ_HR_edit_hole_report(0, note), 1);
}

TEST_F(HoleReport, EachHostCallFailingInTurn) {
    new_plate();
    drill(60, 40, QX_MODL_COUNTERBORE_HOLE, true, "6", nullptr, nullptr, "11", "6");
    sheet();
    const int marks = QX_UNDO_ask_num_marks();
    const tag_t work = CONTEXT_ask_work_part();
    const tag_t face = top_face();
    int last_calls = 0;
    auto run = [&](int fail_at) {
        qx::scripted_user().clear();
        qx::scripted_user().answer_position({300, 250, 0}, 0, 1);
        QX_TEST_clear_failures();
        if (fail_at > 0) QX_TEST_fail_nth_call(fail_at, 999001);
        int rc = KQ_HR_create_hole_report(0, 0, origin, view, 1, &face, &note);
        last_calls = QX_TEST_ask_call_count();
        QX_TEST_clear_failures();
        return rc;
    };
    // A placed report is taken back (its table object was made before its mark).
    auto take_back = [&] {
        int mark = 0;
        ASSERT_EQ(UNDO_TQ_ask_newest_mark(1, &mark), 0);
        ASSERT_EQ(UNDO_TQ_undo_to_mark(mark, ""), 0);
        ASSERT_EQ(UNDO_TQ_delete_mark(mark, ""), 0);
        for (tag_t t : udos_of("HOLE_REPORT_TABLE_UDO"))
            QX_OBJ_delete_object(t);
    };
    QX_TEST_clear_failures();
    ASSERT_EQ(run(0), 0);
    const int calls = last_calls;
    take_back();
    ASSERT_GT(calls, 100);
    int failed = 0;
    for (int n = 1; n <= calls; ++n) {
        int rc = run(n);
        EXPECT_EQ(CONTEXT_ask_work_part(), work) << n;
        EXPECT_EQ(QX_TEST_ask_session_depth(), 0);
        if (note != 0) {
            take_back(); // placed: the report stays, whatever a later step answered
        } else {
            EXPECT_NE(rc, 0) << n;
            ++failed;
            EXPECT_EQ(QX_UNDO_ask_num_marks(), marks) << "call " << n << " rc " << rc;
            EXPECT_EQ(udos_of("HOLE_REPORT_TABLE_UDO").size(), 0u) << "call " << n << " rc " << rc;
        }
        EXPECT_EQ(QX_UNDO_ask_num_marks(), marks) << n;
    }
    EXPECT_GT(failed, 0);
}

TEST_F(HoleReport, FailedTableBuilderLeavesNoUndoStep) {
    new_plate();
    drill(20, 20, QX_MODL_SIMPLE_HOLE, true, "10");
    sheet();
    const int marks = QX_UNDO_ask_num_marks();
    QX_TEST_fail_call("QX_KQ_ui_create_hole_report", 999002, 1, 0);
    EXPECT_EQ(report(), 999002);
    QX_TEST_clear_failures();
    qx::scripted_user().clear();
    EXPECT_EQ(note, 0u);
    EXPECT_EQ(QX_UNDO_ask_num_marks(), marks);
    EXPECT_EQ(udos_of("HOLE_REPORT_TABLE_UDO").size(), 0u);
}

TEST_F(HoleReport, TopPlanarFaceHoldsTheHoles) {
    new_plate();
    tag_t face = 1;
    EXPECT_EQ(KQ_HR_get_top_planar_face(0, &face), -1); // no planar face with more than one loop
    EXPECT_EQ(face, 0u);
    drill(20, 20, QX_MODL_SIMPLE_HOLE, false, "6", "8", "118");
    drill(60, 40, QX_MODL_SIMPLE_HOLE, false, "6", "8", "118");
    ASSERT_EQ(KQ_HR_get_top_planar_face(0, &face), 0);
    EXPECT_EQ(face, top_face());
    // The temporary reference point is gone again.
    tag_t point = 0;
    EXPECT_EQ(QX_OBJ_cycle_objs_in_part(part, 2, &point), 0);
    EXPECT_EQ(point, 0u);
}

TEST(HoleReportNumbering, LikeHolesShareATypeOthersAreCountedUp) {
    // Each row: the type a recognised hole came with, its main diameter, and the type it ends with
    // after the holes before it. Types are matched by whole names (a numbered "COUNTERBORE-1" is a
    // COUNTERBORE, a "THROUGH HOLE" is no HOLE, not even of the same size); a thread callout ending
    // in a huge number is the largest an int can count up to.
    struct Case {
        const char* type;
        double diameter;
        const char* numbered;
    } cases[] = {
        {"COUNTERBORE", 6, "COUNTERBORE"},
        {"COUNTERBORE", 6, "COUNTERBORE"},
        {"COUNTERBORE", 8, "COUNTERBORE-1"},
        {"COUNTERBORE", 10, "COUNTERBORE-2"},
        {"COUNTERBORE", 8, "COUNTERBORE-1"},
        {"THROUGH HOLE", 5, "THROUGH HOLE"},
        {"HOLE", 5, "HOLE"},
        {"HOLE", 4, "HOLE-1"},
        {"THROUGH HOLE", 4, "THROUGH HOLE-1"},
        {"COUNTERSINK", 9, "COUNTERSINK"},
        {"M6-99999999999", 6, "M6-99999999999"},
        {"M6", 5, "M6-2147483647"},
        {"COUNTERBORE", 12, "COUNTERBORE-3"},
    };
    const int n = static_cast<int>(std::size(cases));
    std::vector<KQ_DR_HR_hole_info_t> records(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        KQ_DR_HR_hole_info_t& r = records[static_cast<size_t>(i)];
        r = KQ_DR_HR_hole_info_t{};
        std::strcpy(r.type, cases[i].type);
        r.main_diameter = cases[i].diameter;
        EXPECT_EQ(kq_hr_number_duplicate_type(i, records.data()), 0);
        EXPECT_STREQ(r.type, cases[i].numbered) << i;
    }
    // The count is how often the trailing number is raised from none.
    KQ_DR_HR_hole_info_t r{};
    for (int count : {0, 1, 9, 10, 100}) {
        std::strcpy(r.type, "SLOT");
        EXPECT_EQ(kq_hr_append_type_number(0, count, &r), 0);
        EXPECT_EQ(std::string(r.type), count == 0 ? "SLOT-" : "SLOT-" + std::to_string(count));
    }
    EXPECT_EQ(get_end_num_of_string("A-12"), 12);
    EXPECT_EQ(get_end_num_of_string("A12"), 0);
    EXPECT_EQ(get_end_num_of_string("12"), 0);
    EXPECT_EQ(get_end_num_of_string("A-"), 0);
}

// Coordinates in drawing units measured from the origin, whatever the units of the part and the
// drawing and the view's scale: the true distances, in the drawing's units.
TEST_F(HoleReport, CoordinatesAcrossUnitsAreTheTrueDistances) {
    struct Case {
        int part_units, drawing_units;
        double scale;
        const char *x, *y, *thickness;
        double hole[2], expected[2];
    } cases[] = {
        {QX_PART_UNITS_MM, 2, 1, "100", "80", "20", {30, 40}, {30 / 25.4, 40 / 25.4}},
        {QX_PART_UNITS_MM, 2, 2, "100", "80", "20", {30, 40}, {30 / 25.4, 40 / 25.4}},
        {QX_PART_UNITS_INCH, 1, 1, "4", "3", "0.75", {1.5, 1}, {38.1, 25.4}},
        {QX_PART_UNITS_INCH, 1, 0.5, "4", "3", "0.75", {1.5, 1}, {38.1, 25.4}},
        {QX_PART_UNITS_MM, 1, 2, "100", "80", "20", {30, 40}, {30, 40}},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(i);
        QX_TEST_reset_host();
        new_plate("units" + std::to_string(i++) + ".prt", c.part_units, c.x, c.y, c.thickness);
        sheet(c.drawing_units, c.scale);
        double position[3] = {c.hole[0], c.hole[1], top_z};
        ASSERT_EQ(KQ_HR_get_coords_in_draw_units_from_position(view, origin, drawing, position), 0);
        EXPECT_NEAR(position[0], c.expected[0], 1e-9);
        EXPECT_NEAR(position[1], c.expected[1], 1e-9);
    }
}
