// Keeping a hole report in step with its plate: holes added, resized, removed and moved between two
// update passes; categories and rows in sort order both ways; a new ordinate origin; and every host
// call of the update pass failing in turn.
#include "hole_report_fixture.h"

#include "drawing/hole_report_udo.h"

#include "drawing/hole_report_internal.h"
#include "qx/drf.h"
#include "qx/transcript.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace hole_test;

namespace {

class ReportUpkeep : public ReportTest {
protected:
    void reported() {
        sheet();
        ASSERT_EQ(report(), 0);
        ASSERT_EQ(UPDATE_do_update(), 0);
        std::vector<tag_t> tables = udos_of("HOLE_REPORT_TABLE_UDO");
        ASSERT_EQ(tables.size(), 1u);
        table = tables[0];
    }
    int update() {
        int rc = HOLE_REPORT_update_table(table, 0, 0, 0);
        EXPECT_EQ(UPDATE_do_update(), 0);
        return rc;
    }
    int table_int(int i) {
        QX_UDOBJ_all_data_t d{};
        EXPECT_EQ(UDOBJ_ask_udo_data(table, &d), 0);
        int v = i < d.num_ints ? d.ints[i] : -1;
        UDOBJ_free_udo_data(&d);
        return v;
    }
    tag_t table = 0;
};

} // namespace

TEST_F(ReportUpkeep, HolesAddedResizedAndRemovedBetweenUpdates) {
    new_plate();
    drill(20, 20, QX_MODL_SIMPLE_HOLE, true, "6");
    tag_t gone = drill(80, 20, QX_MODL_SIMPLE_HOLE, true, "6");
    tag_t resized = drill(50, 60, QX_MODL_SIMPLE_HOLE, true, "10");
    reported();
    const int last_number = table_int(10);
    EXPECT_EQ(listing(), (std::vector<std::string>{"[HOLE]", "1/2 20.000 20.000", "2/2 80.000 20.000",
                                                   "[HOLE-1]", "1/1 50.000 60.000"}));

    // Nothing changed: the update leaves the table as it was.
    ASSERT_EQ(update(), 0);
    EXPECT_EQ(listing(), (std::vector<std::string>{"[HOLE]", "1/2 20.000 20.000", "2/2 80.000 20.000",
                                                   "[HOLE-1]", "1/1 50.000 60.000"}));
    EXPECT_EQ(udos_of("HOLE_REPORT_HOLE_UDO").size(), 3u);

    // A new 6 mm hole goes between the two like it, one goes away, the 10 mm hole becomes 4 mm
    // and takes a new category before the others (ascending main diameters), keeping the number
    // of the category it left: a report made afresh numbers the second size of HOLE too.
    drill(50, 20, QX_MODL_SIMPLE_HOLE, true, "6");
    ASSERT_EQ(QX_MODL_delete_features(1, &gone), 0);
    ASSERT_EQ(QX_MODL_edit_feat_exp(resized, "diameter", "4"), 0);
    ASSERT_EQ(QX_MODL_update(), 0);
    ASSERT_EQ(update(), 0);
    EXPECT_EQ(listing(), (std::vector<std::string>{"[HOLE-1]", "1/1 50.000 60.000", "[HOLE]",
                                                   "1/2 20.000 20.000", "2/2 50.000 20.000"}));
    EXPECT_EQ(udos_of("HOLE_REPORT_HOLE_UDO").size(), 3u);
    EXPECT_EQ(udos_of("HOLE_REPORT_INTERNAL_CATEGORY_UDO").size(), 2u);
    EXPECT_EQ(table_int(9), 2); // two categories
    // The categories are lettered again in table order: the new one, first, is A and the last
    // number handed out is the count, one more than before would have left a gap.
    EXPECT_EQ(last_number, 2);
    EXPECT_EQ(table_int(10), 2);
}

// Categories an update makes are numbered as a report made afresh numbers them: one of two holes
// of a category resized apart from the other takes a category of its own, and no two categories of
// one type read alike.
TEST_F(ReportUpkeep, CategoriesAnUpdateMakesAreNumberedApart) {
    new_plate();
    drill(20, 20, QX_MODL_SIMPLE_HOLE, true, "6");
    tag_t resized = drill(50, 60, QX_MODL_SIMPLE_HOLE, true, "10");
    drill(80, 60, QX_MODL_SIMPLE_HOLE, true, "10");
    reported();
    EXPECT_EQ(listing(), (std::vector<std::string>{"[HOLE]", "1/1 20.000 20.000", "[HOLE-1]",
                                                   "1/2 50.000 60.000", "2/2 80.000 60.000"}));
    ASSERT_EQ(QX_MODL_edit_feat_exp(resized, "diameter", "12"), 0);
    ASSERT_EQ(QX_MODL_update(), 0);
    ASSERT_EQ(update(), 0);
    // The 10 mm hole still listed keeps its category's text; the 12 mm one's is numbered next.
    EXPECT_EQ(listing(), (std::vector<std::string>{"[HOLE]", "1/1 20.000 20.000", "[HOLE-1]",
                                                   "1/1 80.000 60.000", "[HOLE-2]", "1/1 50.000 60.000"}));
}

TEST_F(ReportUpkeep, StaleStoredPositionMovesTheRowToItsPlace) {
    new_plate();
    drill(20, 20, QX_MODL_SIMPLE_HOLE, true, "6");
    drill(40, 20, QX_MODL_SIMPLE_HOLE, true, "6");
    drill(60, 20, QX_MODL_SIMPLE_HOLE, true, "6");
    reported();
    // The first hole object claims to sit after the others: the pass puts its row back first.
    std::vector<tag_t> holes = udos_of("HOLE_REPORT_HOLE_UDO");
    tag_t first = 0;
    for (tag_t h : holes) {
        QX_UDOBJ_all_data_t d{};
        ASSERT_EQ(UDOBJ_ask_udo_data(h, &d), 0);
        if (std::fabs(d.doubles[0] - 20) < 1e-9) first = h;
        UDOBJ_free_udo_data(&d);
    }
    ASSERT_NE(first, 0u);
    const double wrong[3] = {90, 20, 0};
    ASSERT_EQ(UDOBJ_edit_doubles_legacy(first, KQ_HR_UDO_UNIT_CODE, 3, wrong), 0);
    ASSERT_EQ(update(), 0);
    EXPECT_EQ(listing(), (std::vector<std::string>{"[HOLE]", "1/3 20.000 20.000", "2/3 40.000 20.000",
                                                   "3/3 60.000 20.000"}));
    EXPECT_EQ(udos_of("HOLE_REPORT_HOLE_UDO").size(), 3u);
}

// Rows within a category and categories within the table follow the hole sort of the report.
TEST_F(ReportUpkeep, SortOrders) {
    struct Case {
        int sort;
        std::vector<std::string> rows;
    };
    // The 4 mm hole the update adds is a second size of the listed HOLE: numbered, as a report made
    // afresh numbers it.
    const Case cases[] = {
        {0,
         {"[HOLE-1]", "1/1 50.000 60.000", "[HOLE]", "1/4 20.000 20.000", "2/4 20.000 40.000",
          "3/4 30.000 20.000", "4/4 30.000 20.000"}},
        {1,
         {"[HOLE]", "1/4 30.000 20.000", "2/4 30.000 20.000", "3/4 20.000 40.000", "4/4 20.000 20.000",
          "[HOLE-1]", "1/1 50.000 60.000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sort);
        QX_TEST_reset_host();
        QX_ENV_set_variable("CAVORA_DIR", ortz::test::binary_path("/data/cavora").c_str());
        QX_APP_set_application_code(1);
        ASSERT_EQ(QX_KQ_set_hole_report_prefs(0, 3, 0, 0.001, 0.001, 2, 0, 3, c.sort, "_FIT_"), 0);
        new_plate();
        drill(20, 20, QX_MODL_SIMPLE_HOLE, true, "6");
        reported();
        // New holes: a smaller one in a category of its own, one with equal X (ordered by Y), one
        // past it; then a row on the same spot as the last goes before it.
        drill(50, 60, QX_MODL_SIMPLE_HOLE, true, "4");
        drill(20, 40, QX_MODL_SIMPLE_HOLE, true, "6");
        drill(30, 20, QX_MODL_SIMPLE_HOLE, true, "6");
        ASSERT_EQ(QX_MODL_update(), 0);
        ASSERT_EQ(update(), 0);
        tag_t fourth = 0;
        // A duplicate row at (30, 20), inserted by hand through the row operation.
        KQ_DR_HR_hole_info_t record{};
        KQ_HR_hole_report_initialize_array(&record);
        QX_UDOBJ_all_data_t d{};
        ASSERT_EQ(UDOBJ_ask_udo_data(table, &d), 0);
        KQ_HT_hole_prefs_t prefs{};
        HOLE_REPORT_get_hole_prefs(&d, &prefs);
        const int n = d.ints[1];
        const tag_t drawing_tag = d.links[n + 3].assoc_tag;
        UDOBJ_free_udo_data(&d);
        ASSERT_EQ(
            HOLE_REPORT_get_hole_info(circle_at(top_face(), 30, 20, 20, 3), drawing_tag, &prefs, &record), 0);
        record.position[0] = 30;
        record.position[1] = 20;
        ASSERT_EQ(UDOBJ_ask_udo_data(table, &d), 0);
        ASSERT_EQ(HOLE_REPORT_get_hole_category(&record, &d, &fourth), 0);
        UDOBJ_free_udo_data(&d);
        ASSERT_NE(fourth, 0u);
        ASSERT_EQ(HOLE_REPORT_insert_hole_item_to_category(&record, drawing_tag, &prefs, fourth), 0);
        QX_free(record.faces);
        EXPECT_EQ(listing(), c.rows);
    }
}

TEST_F(ReportUpkeep, NewOriginMovesTheRowsOfItsView) {
    new_plate();
    drill(20, 20, QX_MODL_SIMPLE_HOLE, true, "6");
    drill(80, 60, QX_MODL_SIMPLE_HOLE, true, "6");
    reported();
    // A second origin 10 along X and 20 along Y from the first, on the sheet.
    double at[3] = {0, 0, 0};
    ASSERT_EQ(ANN_ask_origin(origin, at), 0);
    tag_t line = 0, moved = 0;
    const double a[3] = {10, 20, 20}, b[3] = {10, 70, 20};
    ASSERT_EQ(QX_CURVE_create_line(a, b, &line), 0);
    const tag_t objects[2] = {line, 0};
    ASSERT_EQ(KQ_HR_create_ordinate_origin(objects, view, 1, 1, "ORDINATE2", &moved), 0);
    // Another view keeps the table where it is.
    ASSERT_EQ(HOLE_REPORT_update_table(table, 0, moved, 0), 0);
    EXPECT_EQ(listing(), (std::vector<std::string>{"[HOLE]", "1/2 20.000 20.000", "2/2 80.000 60.000"}));
    ASSERT_EQ(HOLE_REPORT_update_table(table, view, moved, 1), 0);
    ASSERT_EQ(UPDATE_do_update(), 0);
    EXPECT_EQ(listing(), (std::vector<std::string>{"[HOLE]", "1/2 -10.000 0.000", "2/2 -70.000 40.000"}));
    EXPECT_EQ(table_int(0), 1); // the quadrant is kept
    tag_t section = 0;
    ASSERT_EQ(QX_TABNOT_ask_nth_section(note, 0, &section), 0);
    double o[3];
    bool found = false;
    ASSERT_EQ(kq_hr_ask_report_origin(section, o, &found), 0);
    EXPECT_TRUE(found);
    // The old origin, which nothing measures from any more, is gone with its marker; the new stays.
    EXPECT_NE(QX_OBJ_ask_status(origin), QX_OBJ_ALIVE);
    EXPECT_EQ(QX_OBJ_ask_status(moved), QX_OBJ_ALIVE);

    // An origin an ordinate dimension stands on stays when the report moves on from it.
    tag_t x_margin = 0, y_margin = 0, dimension = 0, third = 0;
    ASSERT_EQ(KQ_HR_create_ordinate_margin(moved, view, &x_margin, &y_margin), 0);
    QX_DRF_object_t end{line, view, 1, 0};
    const double text_at[3] = {30, 30, 0};
    ASSERT_EQ(QX_DRF_create_orddim(x_margin, 1, &end, nullptr, text_at, &dimension), 0);
    ASSERT_EQ(KQ_HR_create_ordinate_origin(objects, view, 1, 2, "ORDINATE3", &third), 0);
    ASSERT_EQ(HOLE_REPORT_update_table(table, view, third, 1), 0);
    ASSERT_EQ(UPDATE_do_update(), 0);
    EXPECT_EQ(QX_OBJ_ask_status(moved), QX_OBJ_ALIVE);
    EXPECT_EQ(QX_OBJ_ask_status(dimension), QX_OBJ_ALIVE);
    EXPECT_EQ(QX_OBJ_ask_status(third), QX_OBJ_ALIVE);
}

TEST_F(ReportUpkeep, EachHostCallFailingInTurn) {
    new_plate();
    drill(20, 20, QX_MODL_SIMPLE_HOLE, true, "6");
    tag_t gone = drill(80, 20, QX_MODL_SIMPLE_HOLE, true, "6");
    reported();
    drill(50, 60, QX_MODL_SIMPLE_HOLE, true, "8");
    ASSERT_EQ(QX_MODL_delete_features(1, &gone), 0);
    ASSERT_EQ(QX_MODL_update(), 0);
    int mark = 0;
    ASSERT_EQ(UNDO_TQ_set_mark(1, "", &mark), 0);
    QX_TEST_clear_failures();
    ASSERT_EQ(HOLE_REPORT_update_table(table, 0, 0, 0), 0);
    const int calls = QX_TEST_ask_call_count();
    ASSERT_EQ(UPDATE_do_update(), 0);
    const std::vector<std::string> expected = listing();
    // The 8 mm hole the update adds is numbered apart from the 6 mm one's category.
    ASSERT_EQ(expected,
              (std::vector<std::string>{"[HOLE]", "1/1 20.000 20.000", "[HOLE-1]", "1/1 50.000 60.000"}));
    ASSERT_GT(calls, 50);
    for (int n = 1; n <= calls; ++n) {
        ASSERT_EQ(UNDO_TQ_undo_to_mark(mark, ""), 0);
        QX_TEST_clear_failures();
        QX_TEST_fail_nth_call(n, 999001);
        HOLE_REPORT_update_table(table, 0, 0, 0);
        QX_TEST_clear_failures();
        EXPECT_EQ(QX_TEST_ask_session_depth(), 0) << n;
        EXPECT_EQ(HOLE_REPORT_ask_text_functions()->hole_id_text, nullptr) << n; // unloaded on every way out
        UPDATE_do_update();
        // A second pass with nothing failing brings the table to the same result.
        ASSERT_EQ(HOLE_REPORT_update_table(table, 0, 0, 0), 0) << n;
        ASSERT_EQ(UPDATE_do_update(), 0);
        EXPECT_EQ(listing(), expected) << n;
    }
    UNDO_TQ_delete_mark(mark, "");
}

// A report in the second quadrant (both coordinates negated), its hole moved to another category
// by the host's update while another part is shown: the rows keep the quadrant's signs.
TEST_F(ReportUpkeep, HostUpdateKeepsTheQuadrantOfTheRows) {
    new_plate();
    drill(20, 20, QX_MODL_SIMPLE_HOLE, true, "6");
    tag_t deeper = drill(50, 60, QX_MODL_SIMPLE_HOLE, false, "10", "8");
    sheet();
    ASSERT_EQ(report(2), 0);
    ASSERT_EQ(UPDATE_do_update(), 0);
    std::vector<tag_t> tables = udos_of("HOLE_REPORT_TABLE_UDO");
    ASSERT_EQ(tables.size(), 1u);
    table = tables[0];
    ASSERT_EQ(listing(),
              (std::vector<std::string>{"[HOLE]", "1/1 -20.000 -20.000", "[HOLE]", "1/1 -50.000 -60.000"}));
    ASSERT_EQ(QX_MODL_edit_feat_exp(deeper, "depth", "12"), 0);
    ASSERT_EQ(QX_MODL_update(), 0);
    tag_t other = 0;
    ASSERT_EQ(QX_PART_new((dir / "shown.prt").string().c_str(), QX_PART_UNITS_MM, &other), 0);
    ASSERT_EQ(PART_set_displayed_part(other), 0);
    ASSERT_EQ(UPDATE_do_update(), 0);
    EXPECT_EQ(QX_PART_ask_display_part(), other);
    EXPECT_EQ(listing(),
              (std::vector<std::string>{"[HOLE]", "1/1 -20.000 -20.000", "[HOLE]", "1/1 -50.000 -60.000"}));
    EXPECT_NE(cell_of(note, 4, 0).find("DP12.000"), std::string::npos) << cell_of(note, 4, 0);
}

// The host's update telling the report of a hole filled and one deepened, each host call of it
// failing in turn: no session stays open, the text functions are unloaded, and the report's own
// update with nothing failing brings the table to what an update without failures makes.
TEST_F(ReportUpkeep, HostUpdateWithEachHostCallFailingInTurn) {
    new_plate();
    drill(20, 20, QX_MODL_SIMPLE_HOLE, true, "6");
    tag_t gone = drill(80, 20, QX_MODL_SIMPLE_HOLE, true, "6");
    tag_t deeper = drill(50, 60, QX_MODL_SIMPLE_HOLE, false, "10", "8");
    reported();
    int mark = 0;
    ASSERT_EQ(UNDO_TQ_set_mark(1, "", &mark), 0);
    auto change = [&] {
        ASSERT_EQ(QX_MODL_delete_features(1, &gone), 0);
        ASSERT_EQ(QX_MODL_edit_feat_exp(deeper, "depth", "12"), 0);
        ASSERT_EQ(QX_MODL_update(), 0);
    };
    change();
    QX_TEST_clear_failures();
    ASSERT_EQ(UPDATE_do_update(), 0);
    const int calls = QX_TEST_ask_call_count();
    const std::vector<std::string> expected = listing();
    ASSERT_EQ(expected,
              (std::vector<std::string>{"[HOLE]", "1/1 20.000 20.000", "[HOLE]", "1/1 50.000 60.000"}));
    ASSERT_NE(cell_of(note, 4, 0).find("DP12.000"), std::string::npos) << cell_of(note, 4, 0);
    ASSERT_GT(calls, 50);
    for (int n = 1; n <= calls; ++n) {
        ASSERT_EQ(UNDO_TQ_undo_to_mark(mark, ""), 0);
        change();
        QX_TEST_clear_failures();
        QX_TEST_fail_nth_call(n, 999001);
        UPDATE_do_update();
        QX_TEST_clear_failures();
        EXPECT_EQ(QX_TEST_ask_session_depth(), 0) << n;
        EXPECT_EQ(HOLE_REPORT_ask_text_functions()->hole_id_text, nullptr) << n;
        UPDATE_do_update();
        ASSERT_EQ(HOLE_REPORT_update_table(table, 0, 0, 0), 0) << n;
        ASSERT_EQ(UPDATE_do_update(), 0);
        EXPECT_EQ(listing(), expected) << n;
    }
    UNDO_TQ_delete_mark(mark, "");
}

namespace {

// The centre of the hole opening at the top face at (x, y), measured on its circular edge.
std::pair<double, double> measured_centre(const ReportUpkeep& t, tag_t face, double x, double y, double r) {
    (void)t;
    int n = 0;
    tag_t* tags = nullptr;
    EXPECT_EQ(QX_MODL_ask_face_edges(face, &n, &tags), 0);
    for (tag_t edge : tags_of(n, tags)) {
        double c[3], a[3], radius = 0;
        int type = 0;
        QX_MODL_ask_edge_type(edge, &type);
        if (type == QX_MODL_CIRCULAR_EDGE && QX_MODL_ask_arc_data(edge, c, a, &radius) == 0 &&
            std::hypot(c[0] - x, c[1] - y) < 1e-6 && std::fabs(radius - r) < 1e-6)
            return {c[0], c[1]};
    }
    ADD_FAILURE() << "no hole at " << x << ", " << y;
    return {0, 0};
}

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", std::fabs(v) < 5e-4 ? 0.0 : v);
    return text;
}

// The category objects' six sizes of a table, in table order.
std::vector<std::vector<double>> category_sizes(tag_t table) {
    std::vector<std::vector<double>> out;
    QX_UDOBJ_all_data_t t{};
    EXPECT_EQ(UDOBJ_ask_udo_data(table, &t), 0);
    const int n = t.ints[1], c = t.ints[9];
    for (int i = 0; i < c; ++i) {
        QX_UDOBJ_all_data_t d{};
        EXPECT_EQ(UDOBJ_ask_udo_data(t.links[n + 4 + i].assoc_tag, &d), 0);
        out.emplace_back(d.doubles, d.doubles + d.num_doubles);
        UDOBJ_free_udo_data(&d);
    }
    UDOBJ_free_udo_data(&t);
    return out;
}

} // namespace

// Updates after what a drafter does between two updates, each row checked against the holes as
// measured on the part: a new origin for the report's view at the view scales 0.5, 1 and 2 (and a
// second update that changes nothing), a sub hole's and a tapped hole's diameter changed, and the
// part saved, closed and opened again before the update.
TEST_F(ReportUpkeep, UpdatesAgreeWithTheHolesMeasuredOnThePart) {
    enum Change { kNewOrigin, kSubHole, kTapHole, kReopened };
    struct Case {
        Change change;
        double scale;
    };
    const Case cases[] = {{kNewOrigin, 0.5}, {kNewOrigin, 1}, {kNewOrigin, 2},
                          {kSubHole, 0.5},   {kTapHole, 1},   {kReopened, 0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "change " << c.change << " scale " << c.scale);
        QX_TEST_reset_host();
        QX_ENV_set_variable("CAVORA_DIR", ortz::test::binary_path("/data/cavora").c_str());
        QX_APP_set_application_code(1);
        ASSERT_EQ(kq_hr_init_hole_report_prefs(), 0);
        new_plate("plate" + std::to_string(c.change) + ".prt");
        drill(20, 20, QX_MODL_SIMPLE_HOLE, true, "6");
        drill(80, 60, QX_MODL_SIMPLE_HOLE, true, "6");
        tag_t screw = drill(50, 40, QX_MODL_COUNTERBORE_HOLE, true, "6.6", nullptr, nullptr, "11", "6.5");
        drill(30, 60, QX_MODL_SIMPLE_HOLE, true, "5");
        tag_t thread = thread_on(cylinder_at(30, 60, 2.5, 10), "M6X1", "6", "12", "5");
        ASSERT_NE(thread, 0u);
        sheet(1, c.scale);
        ASSERT_EQ(report(), 0);
        ASSERT_EQ(UPDATE_do_update(), 0);
        std::vector<tag_t> tables = udos_of("HOLE_REPORT_TABLE_UDO");
        ASSERT_EQ(tables.size(), 1u);
        table = tables[0];
        double from[2] = {0, 0}; // the origin on the part
        tag_t dialog_view = 0, dialog_origin = 0;
        if (c.change == kNewOrigin) {
            const double a[3] = {10, 20, 20}, b[3] = {10, 70, 20};
            tag_t line = 0;
            ASSERT_EQ(QX_CURVE_create_line(a, b, &line), 0);
            const tag_t objects[2] = {line, 0};
            ASSERT_EQ(KQ_HR_create_ordinate_origin(objects, view, 1, 1, "ORDINATE2", &dialog_origin), 0);
            dialog_view = view;
            from[0] = 10;
            from[1] = 20;
        } else if (c.change == kSubHole) {
            ASSERT_EQ(QX_MODL_edit_feat_exp(screw, "diameter", "8.5"), 0);
        } else if (c.change == kTapHole) {
            ASSERT_EQ(QX_MODL_edit_feat_exp(thread, "tapped_dia", "5.2"), 0);
        } else {
            ASSERT_EQ(QX_PART_save(part), 0);
            const std::string file = (dir / ("plate" + std::to_string(c.change) + ".prt")).string();
            ASSERT_EQ(QX_PART_close_all(), 0);
            QX_PART_load_status_t status{};
            ASSERT_EQ(QX_PART_open(file.c_str(), &part, &status), 0);
            QX_PART_free_load_status(&status);
            ASSERT_EQ(ASSY_set_work_part(part), 0);
            ASSERT_EQ(HOLE_REPORT_init_table_udo_class(), 0);
            ASSERT_EQ(HOLE_REPORT_init_hole_udo_class(), 0);
            tables = udos_of("HOLE_REPORT_TABLE_UDO");
            ASSERT_EQ(tables.size(), 1u);
            table = tables[0];
            QX_UDOBJ_all_data_t d{};
            ASSERT_EQ(UDOBJ_ask_udo_data(table, &d), 0);
            note = d.links[ortz::hr::TableLinks::kNote].assoc_tag;
            UDOBJ_free_udo_data(&d);
        }
        // A part just opened is updated before anything else asks for its geometry.
        if (c.change != kReopened) {
            ASSERT_EQ(QX_MODL_update(), 0);
        }
        std::vector<std::vector<std::string>> passes;
        for (int pass = 0; pass < 2; ++pass) {
            EXPECT_EQ(HOLE_REPORT_update_table(table, pass == 0 ? dialog_view : 0, dialog_origin, 0), 0);
            EXPECT_EQ(UPDATE_do_update(), 0);
            passes.emplace_back();
            for (const std::string& line : listing())
                if (line[0] != '[') passes.back().push_back(line.substr(line.find(' ') + 1));
        }
        if (c.change == kReopened) {
            int n = 0;
            tag_t* bodies = nullptr;
            ASSERT_EQ(QX_MODL_ask_bodies_of_part(part, &n, &bodies), 0);
            plate = tags_of(n, bodies).at(0);
        }
        // The rows as the holes stand, from the origin on the part.
        std::vector<std::string> expected;
        const struct { double x, y, r; } holes[] = {{20, 20, 3}, {80, 60, 3}, {30, 60, 2.5}, {50, 40, 5.5}};
        for (const auto& h : holes) {
            auto [x, y] = measured_centre(*this, top_face(), h.x, h.y, h.r);
            expected.push_back(number(x - from[0]) + " " + number(y - from[1]));
        }
        // A category made again for a changed hole goes before one of the same main diameter.
        if (c.change == kTapHole) std::rotate(expected.begin(), expected.begin() + 2, expected.begin() + 3);
        EXPECT_EQ(passes[0], expected);
        EXPECT_EQ(passes[1], expected);
        // Each category as the holes measure now: main diameter, sub hole and tap hole diameters.
        const double sub = 2 * [&] {
            double r = 0;
            kq_hr_ask_face_radius(cylinder_at(50, 40, c.change == kSubHole ? 4.25 : 3.3, 5), &r);
            return r;
        }();
        const double tap = c.change == kTapHole ? 5.2 : 5;
        std::vector<std::vector<double>> sizes = category_sizes(table);
        ASSERT_EQ(sizes.size(), 3u);
        const size_t threaded = c.change == kTapHole ? 0 : 1;
        EXPECT_NEAR(sizes[threaded][2], 12, 1e-9); // the tapped hole: thread length and tap diameter
        EXPECT_NEAR(sizes[threaded][5], tap, 1e-9);
        EXPECT_NEAR(sizes[2][0], 11, 1e-9); // the counterbore
        EXPECT_NEAR(sizes[2][3], sub, 1e-9);
        EXPECT_NEAR(sub, c.change == kSubHole ? 8.5 : 6.6, 1e-9);
    }
}

// A report saved with its plate and opened in a new session where no hole report command runs: the
// host, starting up, calls the library's startup entry, and its update alone then keeps the report
// to the holes: a hole filled loses its row, a deeper one and a wider one move to categories of
// their sizes, the one left as it was keeps its row. Nothing asks the plate's geometry in between.
TEST_F(ReportUpkeep, HostUpdateOfANewSessionKeepsTheReportToItsHoles) {
    new_plate();
    drill(20, 20, QX_MODL_SIMPLE_HOLE, true, "6");
    drill(20, 60, QX_MODL_SIMPLE_HOLE, true, "6");
    drill(80, 20, QX_MODL_SIMPLE_HOLE, true, "6");
    drill(50, 60, QX_MODL_SIMPLE_HOLE, false, "10", "8");
    reported();
    const std::vector<std::string> made = listing();
    ASSERT_EQ(made, (std::vector<std::string>{"[HOLE]", "1/3 20.000 20.000", "2/3 20.000 60.000",
                                              "3/3 80.000 20.000", "[HOLE]", "1/1 50.000 60.000"}));
    const std::string file = (dir / "plate.prt").string();
    ASSERT_EQ(QX_PART_save(part), 0);

    for (bool started : {false, true}) {
        SCOPED_TRACE(started ? "the host called the startup entry" : "no startup entry called");
        QX_TEST_reset_host();
        QX_ENV_set_variable("CAVORA_DIR", ortz::test::binary_path("/data/cavora").c_str());
        QX_APP_set_application_code(1);
        if (started) KQ_HOLE_REPORT_startup();
        QX_PART_load_status_t status{};
        ASSERT_EQ(QX_PART_open(file.c_str(), &part, &status), 0);
        QX_PART_free_load_status(&status);
        std::vector<tag_t> tables = udos_of("HOLE_REPORT_TABLE_UDO");
        ASSERT_EQ(tables.size(), 1u);
        table = tables[0];
        QX_UDOBJ_all_data_t d{};
        ASSERT_EQ(UDOBJ_ask_udo_data(table, &d), 0);
        note = d.links[ortz::hr::TableLinks::kNote].assoc_tag;
        UDOBJ_free_udo_data(&d);
        // The holes in the order they were drilled (the block first).
        std::vector<tag_t> holes;
        tag_t feature = 0;
        while (QX_MODL_cycle_features(part, &feature) == 0 && feature != 0) {
            char* type = nullptr;
            ASSERT_EQ(QX_MODL_ask_feat_type(feature, &type), 0);
            if (std::string(type) != "BLOCK") holes.push_back(feature);
            QX_free(type);
        }
        ASSERT_EQ(holes.size(), 4u);
        ASSERT_EQ(QX_MODL_delete_features(1, &holes[2]), 0);
        ASSERT_EQ(QX_MODL_edit_feat_exp(holes[1], "diameter", "8"), 0);
        ASSERT_EQ(QX_MODL_edit_feat_exp(holes[3], "depth", "12"), 0);
        ASSERT_EQ(QX_MODL_update(), 0);
        // The update runs while another part is at work: what it makes goes into the report's part.
        tag_t other = 0;
        ASSERT_EQ(QX_PART_new((dir / (started ? "other2.prt" : "other1.prt")).string().c_str(),
                              QX_PART_UNITS_MM, &other),
                  0);
        ASSERT_EQ(UPDATE_do_update(), 0);
        EXPECT_EQ(CONTEXT_ask_work_part(), other);
        ASSERT_EQ(ASSY_set_work_part(part), 0);
        if (!started) {
            // The report's objects are of classes nobody registered: nothing is told.
            EXPECT_EQ(listing(), made);
            continue;
        }
        // The hole made 8 across leaves its category (which keeps its text for the hole still in
        // it) for a new one numbered apart; the deeper blind hole's (HOLE) is of another type.
        EXPECT_EQ(listing(), (std::vector<std::string>{"[HOLE]", "1/1 20.000 20.000", "[HOLE-1]",
                                                       "1/1 20.000 60.000", "[HOLE]", "1/1 50.000 60.000"}));
        EXPECT_EQ(udos_of("HOLE_REPORT_HOLE_UDO").size(), 3u);
        EXPECT_EQ(udos_of("HOLE_REPORT_INTERNAL_CATEGORY_UDO").size(), 3u);
        EXPECT_EQ(table_int(9), 3);
        // The headers carry the sizes as measured now (the host's default descriptions prepared as
        // the report command prepares them).
        EXPECT_NE(cell_of(note, 4, 0).find("<O>8.000"), std::string::npos) << cell_of(note, 4, 0);
        EXPECT_NE(cell_of(note, 6, 0).find("DP12.000"), std::string::npos) << cell_of(note, 6, 0);
    }
}

// The host's update alone keeps a report to the holes of its plate: a hole drilled after the report
// joins its category, one drilled out and again at its place before the update keeps its row, and a
// hole filled loses it. When the update cannot write the rows the drafter is told, by the drawing's
// and the plate's names, that the report no longer matches its plate.
TEST_F(ReportUpkeep, HostUpdateFindsHolesAddedAndCutAgain) {
    new_plate();
    drill(20, 20, QX_MODL_SIMPLE_HOLE, true, "6");
    tag_t again = drill(80, 20, QX_MODL_SIMPLE_HOLE, true, "6");
    reported();
    ASSERT_EQ(listing(), (std::vector<std::string>{"[HOLE]", "1/2 20.000 20.000", "2/2 80.000 20.000"}));

    tag_t added = drill(50, 20, QX_MODL_SIMPLE_HOLE, true, "6");
    ASSERT_EQ(QX_MODL_update(), 0);
    ASSERT_EQ(UPDATE_do_update(), 0);
    EXPECT_EQ(listing(), (std::vector<std::string>{"[HOLE]", "1/3 20.000 20.000", "2/3 50.000 20.000",
                                                   "3/3 80.000 20.000"}));

    ASSERT_EQ(QX_MODL_delete_features(1, &again), 0);
    ASSERT_EQ(QX_MODL_update(), 0);
    drill(80, 20, QX_MODL_SIMPLE_HOLE, true, "6");
    ASSERT_EQ(QX_MODL_update(), 0);
    ASSERT_EQ(UPDATE_do_update(), 0);
    EXPECT_EQ(listing(), (std::vector<std::string>{"[HOLE]", "1/3 20.000 20.000", "2/3 50.000 20.000",
                                                   "3/3 80.000 20.000"}));
    EXPECT_EQ(udos_of("HOLE_REPORT_HOLE_UDO").size(), 3u);

    ASSERT_EQ(QX_MODL_delete_features(1, &added), 0);
    ASSERT_EQ(QX_MODL_update(), 0);
    ASSERT_EQ(UPDATE_do_update(), 0);
    EXPECT_EQ(listing(), (std::vector<std::string>{"[HOLE]", "1/2 20.000 20.000", "2/2 80.000 20.000"}));

    // A hole drilled while no cell can be written.
    char drawing_name[QX_NAME_BUFSIZE] = "";
    ASSERT_EQ(QX_OBJ_ask_name(drawing, drawing_name), 0);
    drill(50, 60, QX_MODL_SIMPLE_HOLE, true, "6");
    ASSERT_EQ(QX_MODL_update(), 0);
    QX_TEST_fail_call("QX_TABNOT_set_cell_text", 999001, -1, 0);
    UPDATE_do_update();
    QX_TEST_clear_failures();
    EXPECT_TRUE(qx::transcript_has_text(std::string("The hole report on drawing ") + drawing_name +
                                        " no longer matches its plate plate"));
    EXPECT_EQ(QX_TEST_ask_session_depth(), 0);
    // The report's own update then lists it.
    ASSERT_EQ(update(), 0);
    EXPECT_EQ(listing(), (std::vector<std::string>{"[HOLE]", "1/3 20.000 20.000", "2/3 50.000 60.000",
                                                   "3/3 80.000 20.000"}));
}

// A hole counterbored from the plate's back face and running through is listed, from its
// counterbore's mouth, by a report of the top view and by its updates; a blind one that opens in
// the back face alone is not.
TEST_F(ReportUpkeep, HolesCounterboredFromTheBackFaceAreListed) {
    new_plate();
    drill(20, 20, QX_MODL_COUNTERBORE_HOLE, true, "6", nullptr, nullptr, "11", "6");
    drill(80, 20, QX_MODL_COUNTERBORE_HOLE, true, "4", nullptr, nullptr, "8", "4", nullptr, true);
    drill(50, 60, QX_MODL_COUNTERBORE_HOLE, false, "4", "10", nullptr, "8", "4", nullptr, true);
    reported();
    const std::vector<std::string> first{"[COUNTERBORE-1]", "1/1 80.000 20.000", "[COUNTERBORE]",
                                         "1/1 20.000 20.000"};
    EXPECT_EQ(listing(), first);
    ASSERT_EQ(update(), 0);
    EXPECT_EQ(listing(), first);

    // One more like it, drilled from the back after the report: the update finds it too.
    drill(80, 60, QX_MODL_COUNTERBORE_HOLE, true, "4", nullptr, nullptr, "8", "4", nullptr, true);
    ASSERT_EQ(QX_MODL_update(), 0);
    ASSERT_EQ(update(), 0);
    EXPECT_EQ(listing(),
              (std::vector<std::string>{"[COUNTERBORE-1]", "1/2 80.000 20.000", "2/2 80.000 60.000",
                                        "[COUNTERBORE]", "1/1 20.000 20.000"}));
    EXPECT_EQ(udos_of("HOLE_REPORT_HOLE_UDO").size(), 3u);
}
