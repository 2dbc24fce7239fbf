// The section line dialog: its steps, segments on objects and at positions, the parent view found
// on the current drawing, the segment limit; the part-to-drawing factor and the view lookups.
#include "draft_template_fixture.h"

#include "qx/modeling.h"
#include "qx/ui.h"

#include <array>
#include <cmath>

using namespace draft_test;

namespace {

class DraftSectionLine : public DraftTemplateTest {
protected:
    void SetUp() override {
        DraftTemplateTest::SetUp();
        build_project();
        drawing = make_drawing("SHEET1", QX_PART_UNITS_MM,
                               {{"CORE", "TOP", 150, 200}, {"CAVITY", "TOP", 450, 200}}, &views);
        const double a[3] = {0, 0, 0}, b[3] = {100, 0, 0};
        ASSERT_EQ(QX_CURVE_create_line(a, b, &line), 0);
        const double c[3] = {0, 50, 0};
        ASSERT_EQ(QX_CURVE_create_line(a, c, &other_line), 0);
    }

    struct Result {
        int rc = 0;
        int response = 0;
        tag_t parent = NULL_TAG;
        tag_t drawing = NULL_TAG;
        std::array<double, 3> direction{};
        std::vector<QX_DRAW_sxline_sxsegs_t> segments;
        std::vector<QX_DRAW_sxline_point_t> points;
    };

    Result run(tag_t parent, std::array<double, 3> direction = {-1, 0, 0}) {
        Result r;
        r.parent = parent;
        r.drawing = drawing;
        r.direction = direction;
        int count = 0;
        QX_DRAW_sxline_sxsegs_t* segments = nullptr;
        r.rc = KQ_DR_create_sect_line_dlg(&r.parent, r.direction.data(), &r.response, &r.drawing, &count,
                                          &segments);
        for (int i = 0; i < count; ++i) {
            r.segments.push_back(segments[i]);
            r.points.push_back(*segments[i].point);
        }
        if (segments != nullptr) QX_DRAW_free_sxsegs(count, segments);
        return r;
    }

    int markers_on_sheet() {
        int n = 0;
        tag_t member = NULL_TAG;
        while (QX_DRAW_cycle_members(drawing, 2, &member) == 0 && member != NULL_TAG) {
            int type = 0, subtype = 0;
            QX_OBJ_ask_type_and_subtype(member, &type, &subtype);
            n += type == 25 && subtype != 1 ? 1 : 0;
        }
        return n;
    }

    tag_t drawing = NULL_TAG, line = NULL_TAG, other_line = NULL_TAG;
    std::vector<tag_t> views;
};

TEST_F(DraftSectionLine, WithAParentSegmentsComeFromPicksAndPositions) {
    auto& user = qx::scripted_user();
    user.check([](const qx::DialogView& d) {
            EXPECT_EQ(d.integer("RAD_CHOICES"), 2);
            EXPECT_FALSE(d.sensitive(QX_STYLER_NAV_INDEX, 0));
            EXPECT_FALSE(d.visible("LST_VIEWS_IN_DWG"));
            EXPECT_TRUE(d.visible("ACT_PT_SUB"));
            EXPECT_EQ(d.entries("LST_VIEWS_IN_DWG").size(), 2u);
        })
        .pick({other_line}, views[1], {50, 0, 0}) // in another view: no segment
        .pick({line}, views[0], {50, 0, 0})       // on the parent: a cut segment on the line
        .set_value("RAD_SECT_SEG", 1)
        .activate("ACT_PT_SUB")
        .answer_position({120, 80, 0}, 0, 1)
        .answer_position({160, 80, 0}, 0, 1)
        .answer_position({160.005, 80, 0}, 0, 1) // the same position again: the input ends
        .check([&](const qx::DialogView& d) { EXPECT_TRUE(d.sensitive(QX_STYLER_NAV_INDEX, 0)); })
        .press_ok();
    Result r = run(views[0]);
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.response, QX_STYLER_RESPONSE_OK);
    ASSERT_EQ(r.segments.size(), 3u);
    EXPECT_EQ(r.segments[0].segment_kind, 2);
    EXPECT_EQ(r.points[0].point_kind, 1);
    EXPECT_EQ(r.points[0].object, line);
    EXPECT_EQ(r.points[0].view, views[0]);
    EXPECT_EQ(r.points[0].association, 1);
    EXPECT_EQ(r.segments[1].segment_kind, 1); // arrow
    EXPECT_EQ(r.points[1].point_kind, 5);
    EXPECT_EQ(r.points[1].object, NULL_TAG);
    EXPECT_EQ(r.points[2].x, 160);
    EXPECT_EQ(r.points[2].y, 80);
    EXPECT_EQ(r.parent, views[0]);
    EXPECT_EQ(markers_on_sheet(), 0); // the markers went with the dialog
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::TemporaryDisplay, "cone"));
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::Cue, "Define arrow position"));
}

// The dialog opened on a record without a parent view (the entry always finds one first) starts
// at the parent step; OK walks the steps, and a step change drops the segments.
TEST_F(DraftSectionLine, WithoutAParentTheStepsRunAndAStepChangeDropsTheSegments) {
    auto& user = qx::scripted_user();
    user.check([](const qx::DialogView& d) {
            EXPECT_EQ(d.integer("RAD_CHOICES"), 0);
            EXPECT_TRUE(d.visible("LST_VIEWS_IN_DWG"));
            EXPECT_FALSE(d.visible("RAD_SECT_SEG"));
            EXPECT_FALSE(d.sensitive("RAD_CHOICES", 1));
        })
        .choose("LST_VIEWS_IN_DWG", 1, QX_STYLER_ACTIVATE_REASON) // the cavity view becomes the parent
        .check([](const qx::DialogView& d) { EXPECT_TRUE(d.sensitive("RAD_CHOICES", 1)); })
        .press_ok() // to the hinge line
        .check([](const qx::DialogView& d) {
            EXPECT_EQ(d.integer("RAD_CHOICES"), 1);
            EXPECT_TRUE(d.visible("ACT_REV_VEC"));
            EXPECT_FALSE(d.visible("RAD_SECT_SEG"));
        })
        .pick({line}, views[1], {50, 0, 0}) // hinge along X: direction along Y
        .press_ok()                         // to the segments
        .activate("ACT_PT_SUB")
        .answer_position({10, 10, 0}, 0, 1)
        .answer_position({0, 0, 0}, 0, 3) // anything but a position ends it
        .set_value("RAD_CHOICES", 1)      // the step changes: segments dropped
        .set_value("RAD_CHOICES", 2)
        .activate("ACT_REM_LAST") // nothing left to remove
        .activate("ACT_PT_SUB")
        .answer_position({30, 10, 0}, 0, 1)
        .answer_position({0, 0, 0}, 0, 3)
        .press_ok();
    kq_dr_sect_line_rec rec{};
    rec.direction[0] = -1;
    static QX_STYLER_callback_info_t table[] = {
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_CONSTRUCTOR_REASON, 0, KQ_DR_SECT_constructor_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_OK_REASON, 0, KQ_DR_SECT_ok_cb},
        {"RAD_CHOICES", QX_STYLER_VALUE_CHANGED_REASON, 0, KQ_DR_SECT_sect_choices_cb},
        {"LST_VIEWS_IN_DWG", QX_STYLER_ACTIVATE_REASON, 0, KQ_DR_SECT_lst_views_in_dwg_cb},
        {"ACT_PT_SUB", QX_STYLER_ACTIVATE_REASON, 1, KQ_DR_SECT_pt_sub_func_cb},
        {"ACT_REM_LAST", QX_STYLER_ACTIVATE_REASON, 0, KQ_DR_SECT_rem_last_cb},
        {QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr}};
    int response = 0;
    ASSERT_EQ(QX_STYLER_create_dialog("kq_dr_ui_sect_line.dlg", table, 7, &rec, &response), 0);
    EXPECT_EQ(response, QX_STYLER_RESPONSE_OK);
    EXPECT_EQ(rec.parent_view, views[1]);
    ASSERT_EQ(rec.segment_count, 1);
    EXPECT_EQ(rec.points[0][0], 30);
    EXPECT_NEAR(std::fabs(rec.direction[1]), 1.0, 1e-9);
    EXPECT_NEAR(rec.direction[0], 0.0, 1e-9);
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::Cue, "Select parent view"));
    QX_DRF_delete_object(rec.markers[0]);
}

TEST_F(DraftSectionLine, ParentFoundOnTheCurrentDrawingOrNone) {
    // A parent on another drawing: the current drawing's view of that name is taken.
    std::vector<tag_t> other;
    tag_t second = make_drawing("SHEET2", QX_PART_UNITS_MM, {{"CORE", "TOP", 100, 100}}, &other);
    ASSERT_EQ(QX_DRAW_open_drawing(drawing), 0);
    char name[133];
    QX_VIEW_ask_name(views[1], name);
    ASSERT_EQ(QX_VIEW_rename(other[0], name), 0); // the same name on the other sheet
    qx::scripted_user().press_cancel();
    Result r = run(other[0]);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.response, QX_STYLER_RESPONSE_CANCEL);
    EXPECT_EQ(r.parent, views[1]);
    EXPECT_TRUE(r.segments.empty());

    // No core or cavity view on the current drawing: -1 and no dialog.
    make_drawing("EMPTY", QX_PART_UNITS_MM, {{"DETAIL", "FRONT", 100, 100}});
    r = run(NULL_TAG);
    EXPECT_EQ(r.rc, -1);
    EXPECT_EQ(bom_test::count_entries(qx::TranscriptKind::DialogShown, "Section Line"), 1);
    (void)second;
}

TEST_F(DraftSectionLine, ParentOnAnotherDrawing) {
    std::vector<tag_t> other;
    tag_t second = make_drawing("SHEET2", QX_PART_UNITS_MM, {{"DETAIL", "FRONT", 100, 100}}, &other);
    ASSERT_EQ(QX_DRAW_open_drawing(drawing), 0);
    auto& user = qx::scripted_user();
    user.set_value("RAD_CHOICES", 0) // back to the parent step, where the view list is shown
        .set_value("TGL_DMY_VIEW", 1)
        .check([](const qx::DialogView& d) { EXPECT_TRUE(d.visible("OPT_DWG_LIST")); })
        .choose_text("OPT_DWG_LIST", "SHEET2", QX_STYLER_ACTIVATE_REASON)
        .check([](const qx::DialogView& d) {
            EXPECT_EQ(d.entries("LST_VIEWS_IN_DWG").size(), 1u); // the views of SHEET2
        })
        .set_value("TGL_DMY_VIEW", 0)
        .check([](const qx::DialogView& d) { EXPECT_FALSE(d.visible("OPT_DWG_LIST")); })
        .press_cancel();
    Result r = run(views[0]);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.drawing, second);
}

TEST_F(DraftSectionLine, AHundredAndFirstSegmentIsRefused) {
    auto& user = qx::scripted_user();
    user.activate("ACT_PT_SUB");
    for (int i = 0; i <= KQ_DR_SECT_MAX_SEGMENTS; ++i)
        user.answer_position({double(i), 5, 0}, 0, 1);
    user.press_ok();
    Result r = run(views[0]);
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.segments.size(), size_t(KQ_DR_SECT_MAX_SEGMENTS));
    EXPECT_EQ(bom_test::count_entries(qx::TranscriptKind::MessageBox, "at most 100 segments"), 1);
}

TEST_F(DraftSectionLine, FactorAndViewLookups) {
    EXPECT_EQ(KQ_DR_UI_part_to_drawing_factor(NULL_TAG), 1.0);
    EXPECT_EQ(KQ_DR_UI_part_to_drawing_factor(views[0]), 1.0); // millimetres both
    std::vector<tag_t> inch_views;
    make_drawing("INCH", QX_PART_UNITS_INCH, {{"CORE", "TOP", 5, 5}}, &inch_views);
    EXPECT_DOUBLE_EQ(KQ_DR_UI_part_to_drawing_factor(inch_views[0]), 1 / 25.4);
    tag_t inch_part = make("inch_part.prt");
    QX_PART_close(inch_part, 0);
    tag_t inch_top = NULL_TAG;
    ASSERT_EQ(QX_PART_new(spec("inch_top.prt").c_str(), QX_PART_UNITS_INCH, &inch_top), 0);
    std::vector<tag_t> mm_views;
    make_drawing("MM", QX_PART_UNITS_MM, {{"CORE", "TOP", 5, 5}}, &mm_views);
    EXPECT_DOUBLE_EQ(KQ_DR_UI_part_to_drawing_factor(mm_views[0]), 25.4); // 25.4 mm to the inch
    ASSERT_EQ(PART_set_displayed_part(top), 0);

    // Two views whose names hold CORE: the first in the drawing's order.
    std::vector<tag_t> two;
    make_drawing("TWO", QX_PART_UNITS_MM, {{"CORE_A", "TOP", 5, 5}, {"CORE_B", "TOP", 50, 5}}, &two);
    tag_t found = 12345;
    ASSERT_EQ(KQ_DR_get_view_tag_from_view_name("CORE", &found), 0);
    EXPECT_EQ(found, two[0]);
    found = 12345;
    ASSERT_EQ(KQ_DR_get_view_tag_from_view_name("NOTHING", &found), 0);
    EXPECT_EQ(found, 12345u);

    // A current drawing without a core view: the first drawing with one is opened.
    make_drawing("PLAIN", QX_PART_UNITS_MM, {{"DETAIL", "FRONT", 5, 5}});
    set_to_core_view();
    tag_t current = NULL_TAG;
    QX_DRAW_ask_current_drawing(&current);
    EXPECT_EQ(current, drawing);
    set_to_core_view(); // it has one: nothing changes
    QX_DRAW_ask_current_drawing(&current);
    EXPECT_EQ(current, drawing);
}

} // namespace
