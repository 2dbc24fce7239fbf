// Adding holes to a report through the add/delete hole dialog: a report made from the top leaves out
// the holes drilled from below; the drafter picks their walls or edges in the report's view and
// Apply (or OK) takes them in, each into its category or a new one in sort order, with the
// coordinates of the holes as measured on the part.
#include "hole_report_fixture.h"

#include "drawing/hole_report_udo.h"

#include "qx/transcript.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace hole_test;

namespace {

class AddHoles : public ReportTest {
protected:
    // Two through holes from the top; from below two 5 mm and one 3 mm blind hole.
    void plate_with_hidden_holes(double scale, int quadrant) {
        new_plate();
        drill(20, 20, QX_MODL_SIMPLE_HOLE, true, "6");
        drill(80, 60, QX_MODL_SIMPLE_HOLE, true, "8");
        drill(50, 30, QX_MODL_SIMPLE_HOLE, false, "5", "8", "0", nullptr, nullptr, nullptr, true);
        drill(30, 60, QX_MODL_SIMPLE_HOLE, false, "5", "8", "0", nullptr, nullptr, nullptr, true);
        drill(70, 20, QX_MODL_SIMPLE_HOLE, false, "3", "5", "0", nullptr, nullptr, nullptr, true);
        sheet(1, scale);
        ASSERT_EQ(report(quadrant), 0);
        ASSERT_EQ(UPDATE_do_update(), 0);
        QX_APP_set_current_module(1);
        QX_DRAW_set_display_state(2);
    }
    // The hole row of a wall face, from the wall's axis as the part gives it and the quadrant's signs.
    static std::string row(const char* id, tag_t wall, int quadrant) {
        int type = 0, sense = 0;
        double p[3], d[3], box[6], r = 0, r2 = 0;
        QX_MODL_ask_face_data(wall, &type, p, d, box, &r, &r2, &sense);
        const double x = quadrant == 1 || quadrant == 2 ? -p[0] : p[0];
        const double y = quadrant == 2 || quadrant == 3 ? -p[1] : p[1];
        char text[96];
        std::snprintf(text, sizeof text, "%s %.3f %.3f", id, x, y);
        return text;
    }
};

} // namespace

TEST_F(AddHoles, PickedHolesJoinTheirCategoryOrOpenANewOne) {
    struct Case {
        double scale;
        int quadrant;
    };
    for (const Case c : {Case{2.0, 0}, Case{0.5, 2}}) {
        SCOPED_TRACE("scale " + std::to_string(c.scale) + " quadrant " + std::to_string(c.quadrant));
        plate_with_hidden_holes(c.scale, c.quadrant);
        const tag_t through6 = cylinder_at(20, 20, 3, 10), through8 = cylinder_at(80, 60, 4, 10);
        const tag_t blind5a = cylinder_at(50, 30, 2.5, 4), blind5b = cylinder_at(30, 60, 2.5, 4);
        const tag_t blind3 = cylinder_at(70, 20, 1.5, 2);
        ASSERT_NE(blind5a * blind5b * blind3, 0u);
        const int q = c.quadrant;
        const std::vector<std::string> before = listing();
        ASSERT_EQ(before, (std::vector<std::string>{"[HOLE]", row("1/1", through6, q), "[HOLE-1]",
                                                    row("1/1", through8, q)}));

        // A 5 mm wall picked and applied, then the other 5 mm hole by its bottom edge and the 3 mm
        // one by its wall, with OK.
        const tag_t edge5b = circle_at(bottom_face(), 30, 60, 0, 2.5);
        ASSERT_NE(edge5b, 0u);
        auto& user = qx::scripted_user();
        user.pick({blind5a}, view)
            .check([](const qx::DialogView& d) { EXPECT_EQ(d.selection().size(), 1u); })
            .press_apply()
            .check([this, blind5a, q](const qx::DialogView& d) {
                EXPECT_TRUE(d.selection().empty());
                EXPECT_EQ(listing().at(1), row("1/1", blind5a, q));
            })
            .pick({edge5b}, view)
            .pick({blind3}, view)
            .press_ok();
        UI_KQ_HR_add_delete_hole();
        EXPECT_EQ(user.report(), "");
        EXPECT_FALSE(qx::transcript_has_text("listed already"));
        const std::vector<std::string> added = listing();
        // A new category for each size, in ascending diameters; the 5 mm holes in ascending X. The
        // 3 mm blind hole comes after the 5 mm ones: a second size of HOLE, numbered as a report
        // made afresh numbers it.
        EXPECT_EQ(added,
                  (std::vector<std::string>{"[HOLE-1]", row("1/1", blind3, q), "[HOLE]",
                                            row("1/2", blind5b, q), row("2/2", blind5a, q), "[HOLE]",
                                            row("1/1", through6, q), "[HOLE-1]", row("1/1", through8, q)}));
        EXPECT_EQ(udos_of("HOLE_REPORT_HOLE_UDO").size(), 5u);

        // The holes stay through an update; a hole listed already adds nothing and says so.
        std::vector<tag_t> tables = udos_of("HOLE_REPORT_TABLE_UDO");
        ASSERT_EQ(tables.size(), 1u);
        ASSERT_EQ(HOLE_REPORT_update_table(tables[0], 0, 0, q), 0);
        ASSERT_EQ(UPDATE_do_update(), 0);
        EXPECT_EQ(listing(), added);
        user.pick({through6}, view).press_apply().press_cancel();
        UI_KQ_HR_add_delete_hole();
        EXPECT_EQ(user.report(), "");
        EXPECT_TRUE(qx::transcript_has_text("listed already"));
        EXPECT_EQ(listing(), added);
        EXPECT_EQ(udos_of("HOLE_REPORT_HOLE_UDO").size(), 5u);
        // The next case on a host of its own.
        EXPECT_EQ(QX_MEM_ask_live_blocks(), 0);
        SetUp();
        qx::clear_transcript();
    }
}

// A pick in another view reaches no report of this one; a pick with nothing picked adds nothing.
TEST_F(AddHoles, PicksOfAnotherViewAndEmptyApply) {
    plate_with_hidden_holes(1.0, 0);
    const std::vector<std::string> before = listing();
    tag_t front = 0;
    ASSERT_EQ(QX_VIEW_ask_tag_of_name("FRONT", &front), 0);
    const double at[2] = {200, 50};
    QX_DRAW_view_options_t options{1, 1.0, 0, 0};
    tag_t other = 0;
    ASSERT_EQ(QX_DRAW_import_view(drawing, front, at, &options, &other), 0);
    auto& user = qx::scripted_user();
    user.press_apply().pick({cylinder_at(50, 30, 2.5, 4)}, other).press_ok();
    UI_KQ_HR_add_delete_hole();
    EXPECT_EQ(user.report(), "");
    EXPECT_EQ(listing(), before);
    EXPECT_EQ(udos_of("HOLE_REPORT_HOLE_UDO").size(), 2u);
}

// A report of a part saved, closed and opened again: the dialog reaches it without the create
// command having run in this session.
TEST_F(AddHoles, PickedHoleJoinsAReportOfAReopenedPart) {
    plate_with_hidden_holes(1.0, 0);
    const std::vector<std::string> before = listing();
    ASSERT_EQ(QX_PART_save(part), 0);
    const std::string file = (dir / "plate.prt").string();
    ASSERT_EQ(QX_PART_close_all(), 0);
    QX_PART_load_status_t status{};
    ASSERT_EQ(QX_PART_open(file.c_str(), &part, &status), 0);
    QX_PART_free_load_status(&status);
    ASSERT_EQ(ASSY_set_work_part(part), 0);
    int n = 0;
    tag_t* bodies = nullptr;
    ASSERT_EQ(QX_MODL_ask_bodies_of_part(part, &n, &bodies), 0);
    plate = tags_of(n, bodies).at(0);
    QX_APP_set_current_module(1);
    QX_DRAW_set_display_state(2);
    // The report's table and view as the part holds them now.
    unsigned int class_id = 0;
    ASSERT_EQ(UDOBJ_ask_class_id_of_name("HOLE_REPORT_TABLE_UDO", &class_id), 0);
    tag_t table = 0;
    ASSERT_EQ(UDOBJ_cycle_udos_by_class(part, class_id, &table), 0);
    ASSERT_NE(table, 0u);
    QX_UDOBJ_all_data_t d{};
    ASSERT_EQ(UDOBJ_ask_udo_data(table, &d), 0);
    note = d.links[ortz::hr::TableLinks::kNote].assoc_tag;
    const tag_t report_view = d.links[d.ints[1] + 1].assoc_tag;
    UDOBJ_free_udo_data(&d);
    ASSERT_EQ(listing(), before);

    const tag_t blind3 = cylinder_at(70, 20, 1.5, 2);
    auto& user = qx::scripted_user();
    user.pick({blind3}, report_view).press_ok();
    UI_KQ_HR_add_delete_hole();
    EXPECT_EQ(user.report(), "");
    std::vector<std::string> expected{"[HOLE]", row("1/1", blind3, 0)};
    expected.insert(expected.end(), before.begin(), before.end());
    EXPECT_EQ(listing(), expected);
}
