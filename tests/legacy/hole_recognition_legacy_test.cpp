// The older build's hole recognition: the current drawing's units, the diameter tolerance from the
// host's preferences, no fit text; thread marking without a drawing.
#include "comint/hole_fixture.h"
#include "drawing/hole_report_internal.h"

using namespace hole_test;

// Every expected length is divided by 25.4, so this drawing's records come out in inches.
TEST_F(HoleTest, OlderBuildRecognisesAgainstTheCurrentDrawing) {
    new_plate();
    drill(30, 40, QX_MODL_COUNTERBORE_HOLE, true, "8", nullptr, nullptr, "8.2", "5");
    drill(70, 40, QX_MODL_SIMPLE_HOLE, true, "8.5");
    QX_DRAW_info_t info{};
    info.size_code = 3;
    info.drawing_scale = 1;
    info.units = 2;
    info.projection_angle = 3;
    tag_t drawing = 0;
    ASSERT_EQ(QX_DRAW_create_drawing("SHEET1", &info, &drawing), 0);
    ASSERT_EQ(QX_KQ_set_hole_report_prefs(0, 2, 0, 0.5, 0.1, 0, 0, 3, 0, "FIT"), 0);
    // The cylinder carries a FIT attribute, yet the record below has an empty fit text.
    ASSERT_EQ(QX_ATTR_assign_string(cylinder_at(30, 40, 4.1, 18), "FIT", "H7"), 0);

    KQ_DR_HR_hole_info_t records[2]{};
    int index = 0;
    // index counts the recognised holes and each call fills records[index] before raising it, so
    // two calls leave it at 2.
    ASSERT_EQ(get_brep_hole_info(circle_at(top_face(), 30, 40, 20, 4.1), &index, records), 0);
    ASSERT_EQ(get_brep_hole_info(circle_at(top_face(), 70, 40, 20, 4.25), &index, records), 0);
    EXPECT_EQ(index, 2);
    EXPECT_STREQ(records[0].type, "HOLE"); // within the host's diameter tolerance
    EXPECT_NEAR(records[0].main_diameter, 8.2 / 25.4, 1e-9);
    EXPECT_NEAR(records[0].main_depth, 20 / 25.4, 1e-9);
    EXPECT_STREQ(records[0].fit, "");

    tag_t thread = thread_on(cylinder_at(70, 40, 4.25, 10), "M10", "10", "16", "8.5");
    QX_MODL_symb_thread_data_t data{};
    ASSERT_EQ(kq_hr_ask_thread_data(thread, &data), 0);
    // Afterwards records[1] holds the thread's designation and its 10 mm diameter, 10 / 25.4 in
    // these units, not the 8.5 drill size.
    EXPECT_EQ(KQ_HR_set_thread_type(2, records, 10.0, &data, data.cyl_face), 0);
    kq_hr_free_thread_data(&data);
    EXPECT_STREQ(records[1].type, "M10");
    EXPECT_NEAR(records[1].main_diameter, 10 / 25.4, 1e-9);
    // Recognition gives each record its own faces array, freed here record by record.
    for (auto& r : records)
        QX_free(r.faces);
}
