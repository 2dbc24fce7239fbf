// Keeping a hole report in step with its plate: holes added, resized, removed and moved between two
// update passes; categories and rows in sort order both ways; a new ordinate origin; and every host
// call of the update pass failing in turn.
#include "hole_report_fixture.h"

#include "qx/drf.h"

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
    // The table as text below its headings: a header row as "[<last token>]", a hole row as
    // "<id> <X> <Y>".
    std::vector<std::string> listing() {
        std::vector<std::string> out;
        for (int r = 2; r < rows_of(note); ++r) {
            std::string first = cell_of(note, r, 0);
            if (first.find(' ') != std::string::npos) {
                out.push_back("[" + first.substr(first.rfind(' ') + 1) + "]");
                continue;
            }
            out.push_back(first + " " + cell_of(note, r, 1) + " " + cell_of(note, r, 2));
        }
        return out;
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
    // and takes a new category before the others (ascending main diameters).
    drill(50, 20, QX_MODL_SIMPLE_HOLE, true, "6");
    ASSERT_EQ(QX_MODL_delete_features(1, &gone), 0);
    ASSERT_EQ(QX_MODL_edit_feat_exp(resized, "diameter", "4"), 0);
    ASSERT_EQ(QX_MODL_update(), 0);
    ASSERT_EQ(update(), 0);
    EXPECT_EQ(listing(), (std::vector<std::string>{"[HOLE]", "1/1 50.000 60.000", "[HOLE]",
                                                   "1/2 20.000 20.000", "2/2 50.000 20.000"}));
    EXPECT_EQ(udos_of("HOLE_REPORT_HOLE_UDO").size(), 3u);
    EXPECT_EQ(udos_of("HOLE_REPORT_INTERNAL_CATEGORY_UDO").size(), 2u);
    EXPECT_EQ(table_int(9), 2);                // two categories
    EXPECT_EQ(table_int(10), last_number + 1); // the new category took the next number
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
    const Case cases[] = {
        {0,
         {"[HOLE]", "1/1 50.000 60.000", "[HOLE]", "1/4 20.000 20.000", "2/4 20.000 40.000",
          "3/4 30.000 20.000", "4/4 30.000 20.000"}},
        {1,
         {"[HOLE]", "1/4 30.000 20.000", "2/4 30.000 20.000", "3/4 20.000 40.000", "4/4 20.000 20.000",
          "[HOLE]", "1/1 50.000 60.000"}},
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
    ASSERT_EQ(expected,
              (std::vector<std::string>{"[HOLE]", "1/1 20.000 20.000", "[HOLE]", "1/1 50.000 60.000"}));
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
