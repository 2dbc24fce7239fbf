// Section views made from the section line segment records, and editing their section lines.
#include "draft_fixture.h"
#include "geom/kernel.h"
#include "qx/modeling.h"
#include "qx/objects.h"

#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepExtrema_DistShapeShape.hxx>

#include <array>
#include <cmath>
#include <map>
#include <set>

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
    auto* segs = static_cast<QX_DRAW_sxline_sxsegs_t*>(
        QX_allocate_memory(2 * sizeof(QX_DRAW_sxline_sxsegs_t), nullptr));
    auto* on_object =
        static_cast<QX_DRAW_sxline_point_t*>(QX_allocate_memory(sizeof(QX_DRAW_sxline_point_t), nullptr));
    auto* on_sheet =
        static_cast<QX_DRAW_sxline_point_t*>(QX_allocate_memory(sizeof(QX_DRAW_sxline_point_t), nullptr));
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
    ASSERT_EQ(QX_DRAW_create_stepped_section_view(p.drawing, 2.0, perpendicular, direction, p.view, 2, segs,
                                                  ref, &section),
              0);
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
    ASSERT_EQ(QX_DRAW_create_simple_section_view(p.drawing, 1.0, perpendicular, direction, p.view, &screen,
                                                 ref, &section),
              0);
    tag_t line = 0;
    int kind = 0;
    ASSERT_EQ(QX_DRAW_ask_section_line_of_view(section, &line, &kind), 0);
    EXPECT_EQ(kind, 1);

    QX_DRAW_sxline_point_t on_pin{1, asm_.pin2_body, section, 1, 0, 0};
    ASSERT_EQ(QX_DRAW_add_sxseg(line, 2, &on_pin), 0);
    QX_DRAW_sxline_point_t moved{5, 0, 0, 0, 222, 111};
    ASSERT_EQ(QX_DRAW_move_sxseg(line, 0, &moved), 0);
    ASSERT_EQ(QX_DRAW_delete_sxseg(line, 1), 0);
    EXPECT_EQ(QX_DRAW_delete_sxseg(line, 0), QX_DRAFT_ERR_BAD_ARGUMENT); // a line keeps one segment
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
    ASSERT_EQ(QX_DRAW_create_simple_section_view(p.drawing, 1.0, perpendicular, direction, p.view, &on_pin,
                                                 ref, &section),
              0);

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
    for (tag_t t : first.curves)
        EXPECT_EQ(QX_OBJ_ask_status(t), 0) << t;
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
    for (tag_t t : moved.curves)
        EXPECT_EQ(QX_OBJ_ask_status(t), 0) << t;
    EXPECT_EQ(QX_OBJ_ask_status(group), 0);
    tag_t solid = 0;
    EXPECT_EQ(QX_DRAW_ask_solid_of_section(group, &solid), QX_DRAFT_ERR_BAD_TAG);
}

namespace {

// The section curves of a section view, by the solid they cut: lines (start, end) and arcs
// (centre, radius, span in degrees).
struct Cut {
    std::vector<std::array<double, 6>> lines;
    std::vector<std::array<double, 5>> arcs;
};

std::map<tag_t, Cut> cuts_of(tag_t section) {
    std::map<tag_t, Cut> out;
    int nv = 0, nh = 0;
    tag_t *visible = nullptr, *hidden = nullptr;
    EXPECT_EQ(QX_VIEW_ask_visible_objects(section, &nv, &visible, &nh, &hidden), 0);
    QX_free(hidden);
    for (tag_t t : take_tags(nv, visible)) {
        int type = 0, subtype = 0;
        QX_OBJ_ask_type_and_subtype(t, &type, &subtype);
        if (type != 3 && type != 5) continue;
        tag_t group = 0, solid = 0;
        int group_type = 0, group_subtype = 0;
        EXPECT_EQ(QX_DRAW_ask_group_of_curve(t, &group, &group_type, &group_subtype), 0);
        EXPECT_EQ(QX_DRAW_ask_solid_of_section(group, &solid), 0);
        if (type == 3) {
            double a[3], b[3];
            int n = 0;
            EXPECT_EQ(QX_MODL_ask_edge_verts(t, a, b, &n), 0);
            out[solid].lines.push_back({a[0], a[1], a[2], b[0], b[1], b[2]});
        } else {
            double centre[3], axis[3], radius = 0, length = 0;
            EXPECT_EQ(QX_MODL_ask_arc_data(t, centre, axis, &radius), 0);
            EXPECT_EQ(QX_MODL_ask_curve_length(t, 0, 1, &length), 0);
            out[solid].arcs.push_back(
                {centre[0], centre[1], centre[2], radius, length / radius * 180 / 3.14159265358979323846});
        }
    }
    return out;
}

// A plate of the top part beside the assembly, x 200..300, y 0..50, z 0..10, drilled through.
struct HoledPlate {
    tag_t body = 0;
};

HoledPlate holed_plate(tag_t top, const std::vector<std::array<double, 2>>& holes) {
    HoledPlate p;
    p.body = test_support::in_work_part(top, [] {
        return test_support::block_body({200, 0, 0}, "100", "50", "10");
    });
    for (const auto& h : holes)
        EXPECT_NE(test_support::in_work_part(
                      top, [&] { return test_support::drill(p.body, h[0], h[1], 10, "10"); }),
                  0u);
    return p;
}

tag_t point_at(tag_t part, const std::array<double, 3>& at) {
    return test_support::in_work_part(part, [&] {
        tag_t point = 0;
        EXPECT_EQ(QX_CURVE_create_point(at.data(), &point), 0);
        return point;
    });
}

} // namespace

// The kernel's section: a cut across a drilled plate gives its outline and the hole's circle.
TEST_F(DraftTest, SectionThroughAPlateWithAHoleGivesTheOutlineAndACircle) {
    HoledPlate plate = holed_plate(asm_.top, {{250, 25}});
    Parent p = parent_view();
    QX_DRAW_sxline_point_t mid{1, point_at(asm_.top, {250, 25, 5}), p.view, 1, 0, 0};
    // Looking down on the plane z = 5.
    const double perpendicular[3] = {1, 0, 0}, direction[3] = {0, 0, -1}, ref[2] = {200, 60};
    tag_t section = 0;
    ASSERT_EQ(QX_DRAW_create_simple_section_view(p.drawing, 1.0, perpendicular, direction, p.view, &mid, ref,
                                                 &section),
              0);
    std::map<tag_t, Cut> cuts = cuts_of(section);
    ASSERT_EQ(cuts.count(plate.body), 1u);
    const Cut& cut = cuts[plate.body];
    EXPECT_EQ(cut.lines.size(), 4u);
    double span = 0;
    for (const auto& a : cut.arcs) {
        EXPECT_NEAR(a[0], 250, 1e-6);
        EXPECT_NEAR(a[1], 25, 1e-6);
        EXPECT_NEAR(a[2], 5, 1e-6);
        EXPECT_NEAR(a[3], 5, 1e-6);
        span += a[4];
    }
    EXPECT_NEAR(span, 360, 1e-6);
    for (const auto& l : cut.lines) {
        EXPECT_NEAR(l[2], 5, 1e-9);
        EXPECT_NEAR(l[5], 5, 1e-9);
        // The outline: every line runs along an edge of the plate.
        bool on_outline =
            (std::fabs(l[0] - l[3]) < 1e-9 &&
             (std::fabs(l[0] - 200) < 1e-9 || std::fabs(l[0] - 300) < 1e-9)) ||
            (std::fabs(l[1] - l[4]) < 1e-9 && (std::fabs(l[1]) < 1e-9 || std::fabs(l[1] - 50) < 1e-9));
        EXPECT_TRUE(on_outline) << l[0] << "," << l[1] << " " << l[3] << "," << l[4];
    }
    // The mold plate (z 0..20) is cut as well; the pins and the screw are not.
    EXPECT_EQ(cuts.count(asm_.plate_body), 1u);
    EXPECT_EQ(cuts.count(asm_.pin1_body) + cuts.count(asm_.screw_body), 0u);
}

// Every cut segment of a stepped line cuts with its own part of the plane, up to the bend.
TEST_F(DraftTest, SteppedSectionCutsEachSegmentUpToItsBend) {
    HoledPlate plate = holed_plate(asm_.top, {{220, 15}, {280, 35}});
    Parent p = parent_view();
    const double bend_at[3] = {250, 25, 5};
    double bend_xy[2];
    ASSERT_EQ(QX_VIEW_map_model_to_drawing(p.view, bend_at, bend_xy), 0);
    QX_DRAW_sxline_point_t first{1, point_at(asm_.top, {220, 15, 5}), p.view, 1, 0, 0};
    QX_DRAW_sxline_point_t bend{5, 0, 0, 0, bend_xy[0], bend_xy[1]};
    QX_DRAW_sxline_point_t second{1, point_at(asm_.top, {280, 35, 5}), p.view, 1, 0, 0};
    QX_DRAW_sxline_sxsegs_t segs[3] = {{2, &first, nullptr}, {3, &bend, nullptr}, {2, &second, nullptr}};
    const double perpendicular[3] = {1, 0, 0}, direction[3] = {0, 1, 0}, ref[2] = {200, 60};
    tag_t section = 0;
    ASSERT_EQ(QX_DRAW_create_stepped_section_view(p.drawing, 1.0, perpendicular, direction, p.view, 3, segs,
                                                  ref, &section),
              0);
    std::map<tag_t, Cut> cuts = cuts_of(section);
    ASSERT_EQ(cuts.count(plate.body), 1u);
    std::set<long> walls_first, walls_second;
    for (const auto& l : cuts[plate.body].lines) {
        bool in_first = std::fabs(l[1] - 15) < 1e-9 && std::fabs(l[4] - 15) < 1e-9 && l[0] <= 250 + 1e-9 &&
                        l[3] <= 250 + 1e-9;
        bool in_second = std::fabs(l[1] - 35) < 1e-9 && std::fabs(l[4] - 35) < 1e-9 && l[0] >= 250 - 1e-9 &&
                         l[3] >= 250 - 1e-9;
        EXPECT_TRUE(in_first || in_second) << l[0] << "," << l[1] << " " << l[3] << "," << l[4];
        // The walls of the holes: lines across the plate's thickness.
        if (std::fabs(l[0] - l[3]) < 1e-9 && std::fabs(l[2] - l[5]) > 9)
            (in_first ? walls_first : walls_second).insert(std::lround(l[0]));
    }
    EXPECT_EQ(walls_first, (std::set<long>{200, 215, 225}));
    EXPECT_EQ(walls_second, (std::set<long>{275, 285, 300}));
    // The mold plate lies wholly before the bend: only the first segment cuts it.
    for (const auto& l : cuts[asm_.plate_body].lines)
        EXPECT_NEAR(l[1], 15, 1e-9);
    EXPECT_FALSE(cuts[asm_.plate_body].lines.empty());
}

// A cut across a pin's axis at a slant meets its side in an ellipse: a spline curve (type 9) that
// answers the curve calls and is made again from the numbers a part file keeps of it.
TEST_F(DraftTest, SlantedCutGivesSplineCurvesThatReadBack) {
    Parent p = parent_view();
    QX_DRAW_sxline_point_t on_pin{1, point_at(asm_.top, {12, 12, 40}), p.view, 1, 0, 0};
    const double perpendicular[3] = {1, 0, 0}, direction[3] = {0, -std::sqrt(0.5), -std::sqrt(0.5)},
                 ref[2] = {200, 60};
    tag_t section = 0;
    ASSERT_EQ(QX_DRAW_create_simple_section_view(p.drawing, 1.0, perpendicular, direction, p.view, &on_pin,
                                                 ref, &section),
              0);
    int nv = 0, nh = 0;
    tag_t *visible = nullptr, *hidden = nullptr;
    ASSERT_EQ(QX_VIEW_ask_visible_objects(section, &nv, &visible, &nh, &hidden), 0);
    QX_free(hidden);
    std::vector<tag_t> spline_curves;
    for (int i = 0; i < nv; ++i) {
        int type = 0, subtype = 0;
        QX_OBJ_ask_type_and_subtype(visible[i], &type, &subtype);
        if (type == 9) spline_curves.push_back(visible[i]);
    }
    QX_free(visible);
    const double along[4] = {0.0, 0.3, 0.7, 1.0};
    for (tag_t t : spline_curves) {
        const qx::geom::CurveRec* rec = qx::geom::find_curve(t);
        ASSERT_NE(rec, nullptr);
        TopoDS_Shape again = qx::geom::spline_edge(rec->data);
        ASSERT_FALSE(again.IsNull());
        for (double t01 : along) {
            double point[3], tangent[3], normal[3], radius = 0;
            ASSERT_EQ(QX_MODL_ask_curve_props(t, t01, point, tangent, normal, &radius), 0);
            // On the pin's side (radius 2 about x = y = 12) and in the cutting plane y + z = 52.
            EXPECT_NEAR(std::hypot(point[0] - 12, point[1] - 12), 2, 1e-6);
            EXPECT_NEAR(point[1] + point[2], 52, 1e-6);
            BRepExtrema_DistShapeShape d(
                again, BRepBuilderAPI_MakeVertex(gp_Pnt(point[0], point[1], point[2])).Vertex());
            EXPECT_LT(d.Value(), 1e-6);
        }
    }
    EXPECT_GE(spline_curves.size(), 1u);
}

// The view brought up to the model cuts its curves again: a symbol's leader on a curve of the pin
// goes onto the pin's new curve, so the symbol still names the pin.
TEST_F(DraftTest, LeaderOnASectionCurveFollowsTheCurvesCutAgain) {
    Parent p = parent_view();
    QX_DRAW_sxline_point_t on_pin{1, asm_.pin1_body, p.view, 1, 0, 0};
    const double perpendicular[3] = {1, 0, 0}, direction[3] = {0, 1, 0}, ref[2] = {200, 60};
    tag_t section = 0;
    ASSERT_EQ(QX_DRAW_create_simple_section_view(p.drawing, 1.0, perpendicular, direction, p.view, &on_pin,
                                                 ref, &section),
              0);
    auto curve_of = [&](tag_t body) {
        int nv = 0, nh = 0;
        tag_t *visible = nullptr, *hidden = nullptr;
        EXPECT_EQ(QX_VIEW_ask_visible_objects(section, &nv, &visible, &nh, &hidden), 0);
        QX_free(hidden);
        tag_t found = 0;
        for (tag_t t : take_tags(nv, visible)) {
            tag_t group = 0, solid = 0;
            int type = 0, subtype = 0;
            QX_OBJ_ask_type_and_subtype(t, &type, &subtype);
            if (found == 0 && type == 3 && QX_DRAW_ask_group_of_curve(t, &group, &type, &subtype) == 0 &&
                group != 0 && QX_DRAW_ask_solid_of_section(group, &solid) == 0 && solid == body)
                found = t;
        }
        return found;
    };
    const tag_t curve = curve_of(asm_.pin1_body);
    ASSERT_NE(curve, 0u);
    double point[3], tangent[3], normal[3], radius = 0;
    ASSERT_EQ(QX_MODL_ask_curve_props(curve, 0.5, point, tangent, normal, &radius), 0);
    QX_DRF_object_t leader{curve, section, 1, 1};
    const double origin[3] = {150, 40, 0};
    tag_t symbol = 0;
    ASSERT_EQ(QX_DRF_create_id_symbol(1, "2", "", origin, 2, 1, &leader, point, &symbol), 0);
    ASSERT_EQ(QX_DRAW_update_one_view(p.drawing, section), 0);
    EXPECT_EQ(QX_OBJ_ask_status(curve), 0);
    QX_DRF_object_t now{};
    ASSERT_EQ(QX_DRF__ask_assoc_info(symbol, &now), 0);
    ASSERT_NE(now.object_tag, 0u);
    EXPECT_EQ(QX_OBJ_ask_status(now.object_tag), QX_OBJ_ALIVE);
    tag_t group = 0, solid = 0;
    int type = 0, subtype = 0;
    ASSERT_EQ(QX_DRAW_ask_group_of_curve(now.object_tag, &group, &type, &subtype), 0);
    ASSERT_EQ(QX_DRAW_ask_solid_of_section(group, &solid), 0);
    EXPECT_EQ(solid, asm_.pin1_body);
}
