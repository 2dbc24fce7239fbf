// Section views made from the section line segment records, and editing their section lines.
#include "draft_fixture.h"
#include "qx/modeling.h"
#include "qx/objects.h"

#include <cmath>
#include <map>

using namespace draft_test;

namespace {

struct Parent {
    tag_t drawing = 0, view = 0;
};

Parent parent_view() {
    Parent p;
    QX_DRAW_info_t a3 = sheet_info(3, 1.0);
    EXPECT_EQ(QX_DRAW_create_drawing("SHEET1", &a3, &p.drawing), 0);
    const double at[2] = {200, 150};
    QX_DRAW_view_options_t one{1, 1.0, 0, 0};
    EXPECT_EQ(QX_DRAW_import_view(p.drawing, model_view("TOP"), at, &one, &p.view), 0);
    return p;
}

// A host-memory segment array as the section line dialog hands it over.
QX_DRAW_sxline_sxsegs_t* segments_for(tag_t object, tag_t view, double x, double y) {
    auto* segs = static_cast<QX_DRAW_sxline_sxsegs_t*>(QX_allocate_memory(2 * sizeof(QX_DRAW_sxline_sxsegs_t), nullptr));
    auto* on_object = static_cast<QX_DRAW_sxline_point_t*>(QX_allocate_memory(sizeof(QX_DRAW_sxline_point_t), nullptr));
    auto* on_sheet = static_cast<QX_DRAW_sxline_point_t*>(QX_allocate_memory(sizeof(QX_DRAW_sxline_point_t), nullptr));
    *on_object = {1, object, view, 1, 0, 0};
    *on_sheet = {5, 0, 0, 0, x, y};
    segs[0] = {2, on_object, nullptr};
    segs[1] = {3, on_sheet, nullptr};
    return segs;
}

} // namespace

TEST_F(DraftTest, SteppedSectionViewFromSegmentRecords) {
    Parent p = parent_view();
    int blocks = QX_MEM_ask_live_blocks();
    QX_DRAW_sxline_sxsegs_t* segs = segments_for(asm_.pin1_body, p.view, 230, 160);
    const double perpendicular[3] = {1, 0, 0}, direction[3] = {0, 1, 0}, ref[2] = {200, 60};
    tag_t section = 0;
    ASSERT_EQ(QX_DRAW_create_stepped_section_view(p.drawing, 2.0, perpendicular, direction, p.view, 2, segs, ref, &section), 0);
    QX_DRAW_free_sxsegs(2, segs);
    EXPECT_EQ(QX_MEM_ask_live_blocks(), blocks);

    int type = 0, subtype = 0;
    ASSERT_EQ(QX_VIEW_ask_type(section, &type, &subtype), 0);
    EXPECT_EQ(type, QX_VIEW_SECTION);
    double m[9];
    ASSERT_EQ(QX_VIEW_ask_matrix(section, m), 0);
    // Looking along +Y: the third row points back at the viewer.
    EXPECT_DOUBLE_EQ(m[7], -1);
    EXPECT_DOUBLE_EQ(m[0], 1);
    // The cut runs through the picked pin: its centre sits on the section view's reference point.
    const double pin_centre[3] = {12, 12, 40};
    double d[2];
    ASSERT_EQ(QX_VIEW_map_model_to_drawing(section, pin_centre, d), 0);
    EXPECT_DOUBLE_EQ(d[0], 200);
    EXPECT_DOUBLE_EQ(d[1], 60);

    tag_t line = 0;
    int kind = 0;
    ASSERT_EQ(QX_DRAW_ask_section_line_of_view(section, &line, &kind), 0);
    EXPECT_EQ(kind, 2);
    tag_t parent = 0;
    int n = 0;
    QX_DRAW_sxline_sxsegs_t* back = nullptr;
    double dir[3];
    ASSERT_EQ(QX_DRAW_ask_section_line(line, &parent, dir, &n, &back), 0);
    EXPECT_EQ(parent, p.view);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(back[0].segment_kind, 2);
    EXPECT_EQ(back[0].point->point_kind, 1);
    EXPECT_EQ(back[0].point->object, asm_.pin1_body);
    EXPECT_EQ(back[0].point->view, p.view);
    EXPECT_EQ(back[1].segment_kind, 3);
    EXPECT_EQ(back[1].point->point_kind, 5);
    EXPECT_EQ(back[1].point->object, 0u);
    EXPECT_DOUBLE_EQ(back[1].point->x, 230);
    EXPECT_EQ(back[0].reserved, nullptr);
    QX_DRAW_free_sxsegs(n, back);
    EXPECT_EQ(QX_MEM_ask_live_blocks(), blocks);
    EXPECT_EQ(QX_MEM_ask_bad_frees(), 0);
}

TEST_F(DraftTest, SectionLineSegmentsAreAddedMovedAndDeleted) {
    Parent p = parent_view();
    QX_DRAW_sxline_point_t screen{5, 0, 0, 0, 210, 150};
    const double perpendicular[3] = {0, 1, 0}, direction[3] = {-1, 0, 0}, ref[2] = {350, 150};
    tag_t section = 0;
    ASSERT_EQ(QX_DRAW_create_simple_section_view(p.drawing, 1.0, perpendicular, direction, p.view, &screen, ref, &section), 0);
    tag_t line = 0;
    int kind = 0;
    ASSERT_EQ(QX_DRAW_ask_section_line_of_view(section, &line, &kind), 0);
    EXPECT_EQ(kind, 1);

    QX_DRAW_sxline_point_t on_pin{1, asm_.pin2_body, section, 1, 0, 0};
    ASSERT_EQ(QX_DRAW_add_sxseg(line, 2, &on_pin), 0);
    QX_DRAW_sxline_point_t moved{5, 0, 0, 0, 222, 111};
    ASSERT_EQ(QX_DRAW_move_sxseg(line, 0, &moved), 0);
    ASSERT_EQ(QX_DRAW_delete_sxseg(line, 1), 0);
    EXPECT_EQ(QX_DRAW_delete_sxseg(line, 0), QX_DRAFT_ERR_BAD_ARGUMENT);   // a line keeps one segment
    EXPECT_EQ(QX_DRAW_delete_sxseg(line, 3), QX_DRAFT_ERR_INDEX);
    QX_DRAW_sxline_point_t dead{1, 999999, 0, 1, 0, 0};
    EXPECT_EQ(QX_DRAW_add_sxseg(line, 2, &dead), QX_DRAFT_ERR_BAD_ARGUMENT);

    tag_t parent = 0;
    int n = 0;
    QX_DRAW_sxline_sxsegs_t* segs = nullptr;
    ASSERT_EQ(QX_DRAW_ask_section_line(line, &parent, nullptr, &n, &segs), 0);
    ASSERT_EQ(n, 1);
    EXPECT_DOUBLE_EQ(segs[0].point->x, 222);
    EXPECT_EQ(segs[0].segment_kind, 2);
    QX_DRAW_free_sxsegs(n, segs);

    ASSERT_EQ(QX_DRAW_set_section_display(section, 1, 0, 1, 1, 0.05), 0);
    int values[4];
    double tolerance = 0;
    ASSERT_EQ(QX_DRAW_ask_section_display(section, values, &tolerance), 0);
    EXPECT_EQ(values[1], 0);
    EXPECT_EQ(values[3], 1);
    EXPECT_DOUBLE_EQ(tolerance, 0.05);
    EXPECT_EQ(QX_DRAW_set_section_display(p.view, 1, 1, 1, 1, 0), QX_DRAFT_ERR_BAD_TAG);

    // A parent deleted under its section view leaves the line without a parent.
    ASSERT_EQ(QX_VIEW_delete(p.view), 0);
    ASSERT_EQ(QX_DRAW_ask_section_line(line, &parent, nullptr, &n, &segs), 0);
    EXPECT_EQ(parent, 0u);
    QX_DRAW_free_sxsegs(n, segs);
}

// Section curves: each body the cutting plane goes through gets a group (type 198) holding the body
// and the lines where the plane meets it; the section view shows them, hides them with their
// component, makes them again when its line changes and takes them along when it goes.
TEST_F(DraftTest, SectionViewKeepsSectionCurvesOfTheBodiesItCuts) {
    Parent p = parent_view();
    QX_DRAW_sxline_point_t on_pin{1, asm_.pin1_body, p.view, 1, 0, 0};
    const double perpendicular[3] = {1, 0, 0}, direction[3] = {0, 1, 0}, ref[2] = {200, 60};
    tag_t section = 0;
    ASSERT_EQ(QX_DRAW_create_simple_section_view(p.drawing, 1.0, perpendicular, direction, p.view, &on_pin, ref, &section), 0);

    struct Seen {
        std::vector<tag_t> curves, hidden_curves;
        std::map<tag_t, int> lines_of_body;
        int off_plane = 0;
    };
    auto look = [&](tag_t view, double plane_y) {
        Seen seen;
        int nv = 0, nh = 0;
        tag_t *visible = nullptr, *hidden = nullptr;
        EXPECT_EQ(QX_VIEW_ask_visible_objects(view, &nv, &visible, &nh, &hidden), 0);
        for (tag_t t : take_tags(nv, visible)) {
            int type = 0, subtype = 0;
            QX_OBJ_ask_type_and_subtype(t, &type, &subtype);
            if (type != 3) continue;
            seen.curves.push_back(t);
            tag_t group = 0, solid = 0;
            int group_type = 0, group_subtype = -1;
            EXPECT_EQ(QX_DRAW_ask_group_of_curve(t, &group, &group_type, &group_subtype), 0);
            EXPECT_EQ(group_type, 198);
            EXPECT_EQ(QX_DRAW_ask_solid_of_section(group, &solid), 0);
            ++seen.lines_of_body[solid];
            // The curve lies in the cutting plane and answers the curve calls.
            double point[3], tangent[3], normal[3], radius = 0;
            EXPECT_EQ(QX_MODL_ask_curve_props(t, 0.1, point, tangent, normal, &radius), 0);
            if (std::fabs(point[1] - plane_y) > 1e-9) ++seen.off_plane;
        }
        for (tag_t t : take_tags(nh, hidden)) {
            int type = 0, subtype = 0;
            QX_OBJ_ask_type_and_subtype(t, &type, &subtype);
            if (type == 3) seen.hidden_curves.push_back(t);
        }
        return seen;
    };

    // The plane y = 12 cuts the plate and the first pin, nothing else: four lines each.
    Seen first = look(section, 12);
    EXPECT_EQ(first.lines_of_body, (std::map<tag_t, int>{{asm_.plate_body, 4}, {asm_.pin1_body, 4}}));
    EXPECT_EQ(first.off_plane, 0);
    // The parent view shows no section curves.
    EXPECT_TRUE(look(p.view, 12).curves.empty());

    // Hidden with their component.
    ASSERT_EQ(QX_VIEW_hide_component(section, asm_.pin1), 0);
    Seen hidden = look(section, 12);
    EXPECT_EQ(hidden.curves.size(), 4u);
    EXPECT_EQ(hidden.hidden_curves.size(), 4u);
    ASSERT_EQ(QX_VIEW_show_component(section, asm_.pin1), 0);

    // The cut moved onto the second pin (y = 62): new curves, the old ones are gone.
    tag_t line = 0;
    int kind = 0;
    ASSERT_EQ(QX_DRAW_ask_section_line_of_view(section, &line, &kind), 0);
    QX_DRAW_sxline_point_t on_pin2{1, asm_.pin2_body, p.view, 1, 0, 0};
    ASSERT_EQ(QX_DRAW_move_sxseg(line, 0, &on_pin2), 0);
    for (tag_t t : first.curves) EXPECT_EQ(QX_OBJ_ask_status(t), 0) << t;
    Seen moved = look(section, 62);
    EXPECT_EQ(moved.curves.size(), 8u);
    EXPECT_EQ(moved.off_plane, 0);
    EXPECT_EQ(moved.lines_of_body.count(asm_.pin2_body), 1u);
    EXPECT_EQ(moved.lines_of_body.count(asm_.pin1_body), 0u);

    // Deleting the section view deletes its curves and their groups.
    tag_t group = 0;
    int group_type = 0, group_subtype = 0;
    ASSERT_EQ(QX_DRAW_ask_group_of_curve(moved.curves[0], &group, &group_type, &group_subtype), 0);
    ASSERT_EQ(QX_VIEW_delete(section), 0);
    for (tag_t t : moved.curves) EXPECT_EQ(QX_OBJ_ask_status(t), 0) << t;
    EXPECT_EQ(QX_OBJ_ask_status(group), 0);
    tag_t solid = 0;
    EXPECT_EQ(QX_DRAW_ask_solid_of_section(group, &solid), QX_DRAFT_ERR_BAD_TAG);
}
