// Drawings and views: two sheets with four views of an assembly, the model <-> sheet mapping,
// hidden components per view, saved model views and the older interface's calls.
#include "draft/draft_api.h"
#include "draft_fixture.h"
#include "qx/drf.h"
#include "qx/plist.h"
#include "qx/refsets.h"
#include "qx/tabnote.h"
#include "qx/view.h"
#include "support/temp_dir.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

using namespace draft_test;

namespace {

struct Sheets {
    tag_t sheet1 = 0, sheet2 = 0;
    tag_t top = 0, front = 0, right = 0, iso = 0;
};

Sheets two_sheets_four_views() {
    Sheets s;
    QX_DRAW_info_t a3 = sheet_info(3, 1.0), a4 = sheet_info(4, 0.5);
    EXPECT_EQ(QX_DRAW_create_drawing("SHEET1", &a3, &s.sheet1), 0);
    EXPECT_EQ(QX_DRAW_create_drawing("SHEET2", &a4, &s.sheet2), 0);
    QX_DRAW_view_options_t scale1{1, 1.0, 0, 0}, scale2{1, 2.0, 0, 0};
    const double at_top[2] = {200, 150}, at_front[2] = {100, 100}, at_right[2] = {60, 60},
                 at_iso[2] = {150, 100};
    EXPECT_EQ(QX_DRAW_import_view(s.sheet1, model_view("TOP"), at_top, &scale1, &s.top), 0);
    EXPECT_EQ(QX_DRAW_import_view(s.sheet1, model_view("FRONT"), at_front, &scale2, &s.front), 0);
    EXPECT_EQ(QX_DRAW_import_view(s.sheet2, model_view("RIGHT"), at_right, nullptr, &s.right), 0);
    EXPECT_EQ(QX_DRAW_import_view(s.sheet2, model_view("ISOMETRIC"), at_iso, &scale1, &s.iso), 0);
    return s;
}

std::vector<tag_t> views_of(tag_t drawing) {
    int n = 0;
    tag_t* views = nullptr;
    EXPECT_EQ(QX_DRAW_ask_views(drawing, &n, &views), 0);
    return take_tags(n, views);
}

std::vector<tag_t> visible_in(tag_t view) {
    int n = 0, m = 0;
    tag_t *seen = nullptr, *hidden = nullptr;
    EXPECT_EQ(QX_VIEW_ask_visible_objects(view, &n, &seen, &m, &hidden), 0);
    QX_free(hidden);
    return take_tags(n, seen);
}

} // namespace

TEST_F(DraftTest, TwoSheetsFourViewsMapKnownModelPoints) {
    Sheets s = two_sheets_four_views();
    EXPECT_EQ(views_of(s.sheet1), (std::vector<tag_t>{s.top, s.front}));
    EXPECT_EQ(views_of(s.sheet2), (std::vector<tag_t>{s.right, s.iso}));
    EXPECT_EQ(object_name(s.top), "TOP@1");
    EXPECT_EQ(object_name(s.iso), "ISOMETRIC@4");
    tag_t current = 0;
    EXPECT_EQ(QX_DRAW_ask_current_drawing(&current), 0);
    EXPECT_EQ(current, s.sheet2);
    double scale = 0;
    EXPECT_EQ(QX_VIEW_ask_scale(s.right, &scale), 0);
    EXPECT_DOUBLE_EQ(scale, 0.5); // no scale option: the drawing's scale

    // The assembly's centre (50, 40, 25) lies on each view's reference point.
    struct Case {
        tag_t view;
        std::array<double, 3> model;
        double x, y;
    } cases[] = {
        {s.top, {50, 40, 25}, 200, 150}, {s.top, {100, 80, 20}, 250, 190},  {s.front, {100, 0, 60}, 200, 170},
        {s.front, {0, 80, -10}, 0, 30},  {s.right, {50, 80, 60}, 80, 77.5}, {s.iso, {50, 40, 25}, 150, 100},
    };
    for (const Case& c : cases) {
        double d[2];
        ASSERT_EQ(QX_VIEW_map_model_to_drawing(c.view, c.model.data(), d), 0);
        EXPECT_NEAR(d[0], c.x, 1e-9) << object_name(c.view);
        EXPECT_NEAR(d[1], c.y, 1e-9) << object_name(c.view);
        // Back to the model: the point in the plane through the centre along the view direction.
        double m[3], matrix[9];
        ASSERT_EQ(QX_VIEW_map_drawing_to_model(c.view, d, m), 0);
        ASSERT_EQ(QX_VIEW_ask_matrix(c.view, matrix), 0);
        double back[2];
        ASSERT_EQ(QX_VIEW_map_model_to_drawing(c.view, m, back), 0);
        EXPECT_NEAR(back[0], c.x, 1e-9);
        EXPECT_NEAR(back[1], c.y, 1e-9);
        double depth = (m[0] - 50) * matrix[6] + (m[1] - 40) * matrix[7] + (m[2] - 25) * matrix[8];
        EXPECT_NEAR(depth, 0, 1e-9);
    }

    // Borders: the projected boxes of what the view shows.
    double b[4];
    ASSERT_EQ(QX_DRAW_ask_view_borders(s.top, b), 0);
    EXPECT_DOUBLE_EQ(b[0], 150);
    EXPECT_DOUBLE_EQ(b[1], 110);
    EXPECT_DOUBLE_EQ(b[2], 250);
    EXPECT_DOUBLE_EQ(b[3], 190);
    ASSERT_EQ(QX_DRAW_ask_view_borders(s.front, b), 0);
    EXPECT_DOUBLE_EQ(b[1], 30);  // the screw's z -10
    EXPECT_DOUBLE_EQ(b[3], 170); // the pins' z 60
}

TEST_F(DraftTest, ViewsMoveBetweenSheetsAndKeepTheirPlace) {
    Sheets s = two_sheets_four_views();
    const double to[3] = {300, 200, 0};
    ASSERT_EQ(QX_DRAW_move_view(s.front, to), 0);
    ASSERT_EQ(QX_DRAW_move_view_to_drawing(s.front, s.sheet2), 0);
    EXPECT_EQ(views_of(s.sheet1), std::vector<tag_t>{s.top});
    EXPECT_EQ(views_of(s.sheet2), (std::vector<tag_t>{s.right, s.iso, s.front}));
    tag_t drawing = 0;
    ASSERT_EQ(QX_DRAW_ask_drawing_of_view(s.front, &drawing), 0);
    EXPECT_EQ(drawing, s.sheet2);
    double ref[3];
    ASSERT_EQ(QX_DRAW_ask_drawing_ref_pt(s.front, ref), 0);
    EXPECT_DOUBLE_EQ(ref[0], 300);
    EXPECT_DOUBLE_EQ(ref[1], 200);
    ASSERT_EQ(QX_VIEW_rename(s.front, "CAVITY@2"), 0);
    EXPECT_EQ(QX_VIEW_rename(s.iso, "cavity@2"), QX_DRAFT_ERR_NAME_EXISTS);

    // Deleting a sheet takes its views along; the other sheet keeps its own.
    ASSERT_EQ(QX_DRAW_delete_drawing(s.sheet1), 0);
    EXPECT_EQ(qx::alive_object(s.top), nullptr);
    EXPECT_NE(qx::alive_object(s.front), nullptr);
    int n = 0;
    tag_t* drawings = nullptr;
    ASSERT_EQ(QX_DRAW_ask_drawings(0, &n, &drawings), 0);
    EXPECT_EQ(take_tags(n, drawings), std::vector<tag_t>{s.sheet2});
}

// The frame a template gives a view: its border while it shows nothing (what it shows otherwise),
// moving with it and written with the part; an empty frame is refused, none removes it.
TEST_F(DraftTest, ViewFrameIsTheBorderOfAViewShowingNothing) {
    QX_DRAW_info_t a3 = sheet_info(3, 1.0);
    tag_t sheet = 0, view = 0;
    ASSERT_EQ(QX_DRAW_create_drawing("SHEET1", &a3, &sheet), 0);
    const double at[2] = {200, 150};
    ASSERT_EQ(QX_DRAW_import_view(sheet, model_view("TOP"), at, nullptr, &view), 0);
    const double frame[4] = {120, 100, 280, 200};
    ASSERT_EQ(QX_DRAW_set_view_frame(view, frame), 0);
    auto borders = [&] {
        std::array<double, 4> b{};
        EXPECT_EQ(QX_DRAW_ask_view_borders(view, b.data()), 0);
        return b;
    };
    EXPECT_EQ(borders(), (std::array<double, 4>{150, 110, 250, 190})); // the assembly it shows
    for (tag_t occurrence : {asm_.plate, asm_.pin1, asm_.pin2, asm_.sub})
        ASSERT_EQ(QX_VIEW_hide_component(view, occurrence), 0);
    EXPECT_EQ(borders(), (std::array<double, 4>{120, 100, 280, 200}));
    const double moved[3] = {300, 160, 0};
    ASSERT_EQ(QX_DRAW_move_view(view, moved), 0);
    EXPECT_EQ(borders(), (std::array<double, 4>{220, 110, 380, 210}));
    const nlohmann::json saved = drafting_section_of(asm_.top);
    bool written = false;
    for (const nlohmann::json& item : saved.at("objects"))
        if (item.at("id").get<tag_t>() == view)
            written = item.at("data").value("frame", std::vector<double>{}) ==
                      std::vector<double>{-80, -50, 80, 50};
    EXPECT_TRUE(written);
    const double empty[4] = {120, 100, 120, 200}, broken[4] = {std::nan(""), 0, 1, 1};
    EXPECT_EQ(QX_DRAW_set_view_frame(view, empty), QX_DRAFT_ERR_BAD_ARGUMENT);
    EXPECT_EQ(QX_DRAW_set_view_frame(view, broken), QX_DRAFT_ERR_BAD_ARGUMENT);
    EXPECT_EQ(QX_DRAW_set_view_frame(sheet, frame), QX_DRAFT_ERR_BAD_TAG);
    ASSERT_EQ(QX_DRAW_set_view_frame(view, nullptr), 0);
    EXPECT_EQ(borders(), (std::array<double, 4>{300, 160, 300, 160}));
}

TEST_F(DraftTest, HiddenComponentsArePerView) {
    Sheets s = two_sheets_four_views();
    ASSERT_EQ(QX_VIEW_hide_component(s.top, asm_.pin1), 0);
    ASSERT_EQ(QX_VIEW_hide_component(s.front, asm_.sub), 0);
    EXPECT_EQ(visible_in(s.top), (std::vector<tag_t>{asm_.plate_body, asm_.pin2_body, asm_.screw_body}));
    // Hiding a sub-assembly hides what is below it.
    EXPECT_EQ(visible_in(s.front), (std::vector<tag_t>{asm_.plate_body, asm_.pin1_body, asm_.pin2_body}));
    EXPECT_EQ(visible_in(s.right).size(), 4u);
    int hidden = 0;
    ASSERT_EQ(QX_VIEW_is_component_hidden(s.front, asm_.screw, &hidden), 0);
    EXPECT_EQ(hidden, 1);
    double b[4];
    ASSERT_EQ(QX_DRAW_ask_view_borders(s.front, b), 0);
    EXPECT_DOUBLE_EQ(b[1], 50); // without the screw the view starts at z 0

    ASSERT_EQ(QX_VIEW_show_component(s.front, asm_.sub), 0);
    EXPECT_EQ(visible_in(s.front).size(), 4u);
    // Only occurrences can be hidden, and only in views on a sheet.
    EXPECT_EQ(QX_VIEW_hide_component(s.top, asm_.plate_body), QX_DRAFT_ERR_BAD_TAG);
    EXPECT_EQ(QX_VIEW_hide_component(model_view("TOP"), asm_.pin1), QX_DRAFT_ERR_BAD_TAG);
}

// A view shows its part through a reference set as a component drawing shows a part as it is
// made: the top part's "TRUE" set holds the plate and the ejector sub-assembly, not the pins; the
// sub-assembly has no such set (all of it shows); the screw's part holds its screw in "TRUE" and a
// pocket body around it only in "FALSE". Other views and the empty name show every body.
TEST_F(DraftTest, AViewShowsItsPartThroughAReferenceSet) {
    Sheets s = two_sheets_four_views();
    const std::vector<tag_t> all = visible_in(s.top);
    tag_t screw = 0, pocket = 0, set = 0;
    tag_t work = CONTEXT_ask_work_part();
    ASSERT_EQ(ASSY_set_work_part(asm_.screw_part), 0);
    int n = 0;
    tag_t* bodies = nullptr;
    ASSERT_EQ(QX_MODL_ask_bodies_of_part(asm_.screw_part, &n, &bodies), 0);
    ASSERT_EQ(n, 1);
    screw = bodies[0];
    QX_free(bodies);
    pocket = test_support::cylinder_body({0, 0, -0.5}, "11", "6");
    ASSERT_NE(pocket, 0u);
    ASSERT_EQ(QX_ASSEM_create_ref_set("TRUE", nullptr, nullptr, &screw, 1, &set), 0);
    ASSERT_EQ(QX_ASSEM_create_ref_set("FALSE", nullptr, nullptr, &pocket, 1, &set), 0);
    ASSERT_EQ(ASSY_set_work_part(asm_.top), 0);
    const tag_t held[2] = {QX_ASSEM_ask_inst_of_part_occ(asm_.plate),
                           QX_ASSEM_ask_inst_of_part_occ(asm_.sub)};
    ASSERT_EQ(QX_ASSEM_create_ref_set("TRUE", nullptr, nullptr, held, 2, &set), 0);
    if (work != 0) ASSY_set_work_part(work);
    const tag_t pocket_seen = QX_ASSEM_find_occurrence(asm_.screw, pocket);
    EXPECT_EQ(visible_in(s.top).size(), all.size() + 1); // the pocket body shows in a plain view

    ASSERT_EQ(QX_VIEW_set_reference_set(s.top, "TRUE"), 0);
    char name[133] = "";
    ASSERT_EQ(QX_VIEW_ask_reference_set(s.top, name), 0);
    EXPECT_STREQ(name, "TRUE");
    EXPECT_EQ(visible_in(s.top), (std::vector<tag_t>{asm_.plate_body, asm_.screw_body}));
    // Its borders follow what it shows: from the screw's foot (z -10) in front, to the plate's top.
    ASSERT_EQ(QX_VIEW_set_reference_set(s.front, "TRUE"), 0);
    double b[4];
    ASSERT_EQ(QX_DRAW_ask_view_borders(s.front, b), 0);
    EXPECT_NEAR(b[3] - b[1], 2.0 * 30, 1e-6); // z -10..20 at scale 2
    const std::vector<tag_t> right = visible_in(s.right);
    EXPECT_NE(std::find(right.begin(), right.end(), pocket_seen), right.end());
    ASSERT_EQ(QX_VIEW_set_reference_set(s.top, ""), 0);
    EXPECT_EQ(visible_in(s.top).size(), all.size() + 1);
    EXPECT_EQ(QX_VIEW_set_reference_set(model_view("TOP"), "TRUE"), QX_DRAFT_ERR_BAD_TAG);

    // A section through the screw and its pocket body: seen through "TRUE" it holds the screw's
    // cut, not the pocket body's.
    const double screw_axis[3] = {42, 42, -5};
    double on_sheet[2];
    ASSERT_EQ(QX_VIEW_map_model_to_drawing(s.top, screw_axis, on_sheet), 0);
    QX_DRAW_sxline_point_t through{5, 0, 0, 0, on_sheet[0], on_sheet[1]};
    const double perpendicular[3] = {1, 0, 0}, direction[3] = {0, 1, 0}, ref[2] = {300, 150};
    tag_t section = 0;
    ASSERT_EQ(QX_DRAW_create_simple_section_view(s.sheet1, 1.0, perpendicular, direction, s.top, &through,
                                                 ref, &section),
              0);
    auto cut_solids = [&] {
        std::set<tag_t> solids;
        for (tag_t object : visible_in(section)) {
            tag_t group = 0, solid = 0;
            int type = 0, subtype = 0;
            if (QX_DRAW_ask_group_of_curve(object, &group, &type, &subtype) == 0 && group != 0 &&
                QX_DRAW_ask_solid_of_section(group, &solid) == 0)
                solids.insert(solid);
        }
        return solids;
    };
    EXPECT_EQ(cut_solids().count(pocket_seen), 1u);
    ASSERT_EQ(QX_VIEW_set_reference_set(section, "TRUE"), 0);
    const std::set<tag_t> cut = cut_solids();
    EXPECT_EQ(cut.count(pocket_seen), 0u);
    EXPECT_EQ(cut.count(asm_.screw_body), 1u);
}

TEST_F(DraftTest, ModelViewsSaveRotateAndServeTheOlderCalls) {
    tag_t work = 0;
    ASSERT_EQ(QX_VIEW_ask_work_view(&work), 0);
    EXPECT_EQ(object_name(work), "TOP");
    tag_t cavity = 0;
    ASSERT_EQ(QX_VIEW_save_work_view("CAVITY", &cavity), 0);
    const double y_axis[3] = {0, 1, 0};
    ASSERT_EQ(QX_VIEW_rotate(cavity, y_axis, 180), 0);
    double m[9];
    ASSERT_EQ(QX_VIEW_ask_matrix(cavity, m), 0);
    const double want[9] = {-1, 0, 0, 0, 1, 0, 0, 0, -1};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(m[i], want[i], 1e-12) << i;

    char layout[31], view[31];
    ASSERT_EQ(uc6468("CAVITY", 1, 0), 0);
    ASSERT_EQ(uc6466(layout, view), 0);
    EXPECT_STREQ(view, "CAVITY");
    EXPECT_EQ(QX_VIEW_delete(cavity), QX_DRAFT_ERR_BAD_ARGUMENT); // the work view stays
    ASSERT_EQ(uc6468("TOP", 1, 0), 0);
    ASSERT_EQ(QX_VIEW_delete(cavity), 0);
    tag_t gone = 0;
    EXPECT_EQ(QX_VIEW_ask_tag_of_name("CAVITY", &gone), QX_DRAFT_ERR_NOT_FOUND);

    // Drawing calls of the older interface and the display state.
    QX_DRAW_info_t a3 = sheet_info(3, 1.0);
    tag_t d1 = 0, d2 = 0;
    ASSERT_EQ(QX_DRAW_create_drawing("SH1", &a3, &d1), 0);
    ASSERT_EQ(QX_DRAW_create_drawing("SH2", &a3, &d2), 0);
    EXPECT_EQ(QX_DRAW_create_drawing("SH1", &a3, &d2), QX_DRAFT_ERR_NAME_EXISTS);
    ASSERT_EQ(uc6494("SH1"), 0);
    char name[31];
    ASSERT_EQ(uc6492(name), 0);
    EXPECT_STREQ(name, "SH1");
    EXPECT_EQ(uc6494("NONE"), QX_DRAFT_ERR_NOT_FOUND);
    int state = 0;
    ASSERT_EQ(QX_DRAW_ask_display_state(&state), 0);
    EXPECT_EQ(state, 2);
    ASSERT_EQ(QX_DRAW_set_display_state(1), 0);
    ASSERT_EQ(uc6466(layout, view), 0);
    EXPECT_STREQ(view, "TOP");
}

TEST_F(DraftTest, DrawingInformationSizesAndFailures) {
    struct Case {
        int state, code;
        double h, w;
    } cases[] = {{0, 0, 841, 1189}, {0, 4, 210, 297}, {1, 2, 17, 22}, {2, 0, 123, 456}};
    for (const Case& c : cases) {
        QX_DRAW_info_t info = sheet_info(c.code, 2);
        info.size_state = c.state;
        info.custom_size[0] = c.h;
        info.custom_size[1] = c.w;
        tag_t d = 0;
        char name[16];
        std::snprintf(name, sizeof name, "D%d%d", c.state, c.code);
        ASSERT_EQ(QX_DRAW_create_drawing(name, &info, &d), 0);
        QX_DRAW_info_t back{};
        ASSERT_EQ(QX_DRAW_ask_drawing_info(d, &back), 0);
        EXPECT_EQ(back.custom_size[0], c.h);
        EXPECT_EQ(back.custom_size[1], c.w);
        EXPECT_EQ(back.drawing_scale, 2);
    }
    QX_DRAW_info_t bad = sheet_info(7, 1);
    tag_t d = 0;
    EXPECT_EQ(QX_DRAW_create_drawing("BAD", &bad, &d), QX_DRAFT_ERR_BAD_ARGUMENT);
    QX_TEST_fail_call("QX_DRAW_create_drawing", 3520016, 1, 0);
    QX_DRAW_info_t ok = sheet_info(3, 1);
    EXPECT_EQ(QX_DRAW_create_drawing("LATER", &ok, &d), 3520016);
    EXPECT_EQ(QX_DRAW_create_drawing("LATER", &ok, &d), 0);
}

TEST_F(DraftTest, DefaultDrawingParametersAndDrawingMembers) {
    EXPECT_EQ(QX_DRAW_open_current(1), QX_DRAFT_ERR_NO_DRAWING);
    char name[31];
    double size[2], scale[2];
    int units = 0, projection = 0;
    ASSERT_EQ(QX_DRAW_ask_default_params(name, size, scale, &units, &projection), 0);
    EXPECT_STREQ(name, "SHEET1");
    EXPECT_EQ(units, 1);
    tag_t drawing = 0;
    ASSERT_EQ(QX_DRAW_create_drawing_with_params(name, size, scale, units, projection, &drawing), 0);
    ASSERT_EQ(QX_DRAW_set_display_state(1), 0);
    ASSERT_EQ(QX_DRAW_open_current(1), 0);
    int state = 0;
    ASSERT_EQ(QX_DRAW_ask_display_state(&state), 0);
    EXPECT_EQ(state, 2);

    // Members of the drawing in host order: its views, then what lies on it.
    tag_t view = 0, note = 0, other = 0, elsewhere = 0;
    const double at[2] = {100, 100};
    ASSERT_EQ(QX_DRAW_import_view(0, model_view("TOP"), at, nullptr, &view), 0);
    const char* text[] = {"NOTE"};
    const double origin[3] = {1, 1, 0};
    ASSERT_EQ(QX_DRF_create_note(1, text, origin, 0, &note), 0);
    ASSERT_EQ(QX_DRAW_create_drawing_with_params("OTHER", size, scale, units, projection, &other), 0);
    ASSERT_EQ(QX_DRF_create_note(1, text, origin, 0, &elsewhere), 0);
    std::vector<tag_t> members;
    tag_t member = 0;
    do {
        ASSERT_EQ(QX_DRAW_cycle_members(drawing, 2, &member), 0);
        if (member != 0) members.push_back(member);
    } while (member != 0 && members.size() < 10);
    EXPECT_EQ(members, (std::vector<tag_t>{view, note}));
}

namespace {

// A part of its own, displayed and worked in, holding what `make` builds; a sheet with its TOP
// view at (200, 150) and the given scale and view angle.
struct Single {
    tag_t part = 0, sheet = 0, view = 0;
};

template <typename Make> Single single_part_view(const char* file, double scale, double angle, Make make) {
    Single s;
    s.part = test_support::new_part(file);
    ASSY_set_work_part(s.part);
    PART_set_displayed_part(s.part);
    make();
    QX_DRAW_info_t a3 = sheet_info(3, 1.0);
    EXPECT_EQ(QX_DRAW_create_drawing("SHEET1", &a3, &s.sheet), 0);
    QX_DRAW_view_options_t options{1, scale, 0, 0};
    const double at[2] = {200, 150};
    EXPECT_EQ(QX_DRAW_import_view(s.sheet, model_view("TOP"), at, &options, &s.view), 0);
    if (angle != 0) {
        EXPECT_EQ(QX_DRAW_set_view_angle(s.view, angle), 0);
    }
    return s;
}

} // namespace

// The border is the extent of the geometry seen along the view, not of a box around it: a block
// turned by 45 degrees about Z, seen in a view turned the same way, shows its own 40 x 20.
TEST_F(DraftTest, ViewBorderOfARotatedBodyIsItsProjectedExtent) {
    auto turned_block = [] {
        const double c = std::sqrt(0.5);
        const double corner[3] = {0, 0, 0}, orientation[9] = {c, c, 0, -c, c, 0, 0, 0, 1};
        const char* lengths[3] = {"40", "20", "10"};
        tag_t feature = 0;
        EXPECT_EQ(QX_MODL_create_block(corner, orientation, lengths, &feature), 0);
    };
    struct Case {
        double angle, width, height;
    } cases[] = {{0, 60 * std::sqrt(0.5), 60 * std::sqrt(0.5)}, {45, 40, 20}, {-45, 20, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        char file[64];
        std::snprintf(file, sizeof file, "C:\\proj\\turned_%d.prt", static_cast<int>(c.angle) + 100);
        Single s = single_part_view(file, 2.0, c.angle, turned_block);
        double b[4];
        ASSERT_EQ(QX_DRAW_ask_view_borders(s.view, b), 0);
        EXPECT_NEAR(b[2] - b[0], 2 * c.width, 1e-6);
        EXPECT_NEAR(b[3] - b[1], 2 * c.height, 1e-6);
    }
}

// The kernel's hidden-line pass: from above, a drilled plate shows its outline and the hole's
// circles (radius in sheet units); from the front the hole's walls are hidden edges.
TEST_F(DraftTest, ViewEdgesComeFromTheHiddenLinePass) {
    auto drilled = [] {
        tag_t plate = test_support::block_body({0, 0, 0}, "100", "60", "20");
        EXPECT_NE(test_support::drill(plate, 30, 20, 20, "10"), 0u);
    };
    Single s = single_part_view("C:\\proj\\drilled.prt", 2.0, 0, drilled);
    const qx::draft::View* top = qx::draft::find_view(s.view);
    ASSERT_NE(top, nullptr);
    int circles = 0, lines = 0;
    for (const qx::GeomViewCurve& c : qx::draft::view_curves(*top)) {
        if (!c.visible) continue; // the bottom's edges, right under the top's
        if (c.arc) {
            ++circles;
            EXPECT_NEAR(c.radius, 10, 1e-6);
            EXPECT_NEAR(std::fabs(c.end - c.start), 360, 1e-6);
            double hole[3] = {30, 20, 20}, at[2];
            ASSERT_EQ(QX_VIEW_map_model_to_drawing(s.view, hole, at), 0);
            EXPECT_NEAR(c.centre[0], at[0], 1e-6);
            EXPECT_NEAR(c.centre[1], at[1], 1e-6);
        } else {
            ++lines;
        }
    }
    EXPECT_GE(circles, 1); // the top and bottom circles fall on one another
    EXPECT_EQ(lines, 4);

    tag_t front = 0;
    const double at[2] = {200, 60};
    QX_DRAW_view_options_t options{1, 1.0, 0, 0};
    ASSERT_EQ(QX_DRAW_import_view(s.sheet, model_view("FRONT"), at, &options, &front), 0);
    // The walls' outlines (and the bore's seam, on one of them), each whole across the plate.
    std::set<double> hidden_at;
    for (const qx::GeomViewCurve& c : qx::draft::view_curves(*qx::draft::find_view(front))) {
        if (!c.visible && !c.arc && c.points.size() == 2 &&
            std::fabs(c.points[0][0] - c.points[1][0]) < 1e-9) {
            EXPECT_NEAR(std::fabs(c.points[0][1] - c.points[1][1]), 20, 1e-6);
            hidden_at.insert(std::round(c.points[0][0] * 1e6) / 1e6);
        }
    }
    double left[3] = {25, 0, 0}, right[3] = {35, 0, 0}, back[3] = {0, 60, 0}, l[2], r[2], k[2];
    ASSERT_EQ(QX_VIEW_map_model_to_drawing(front, left, l), 0);
    ASSERT_EQ(QX_VIEW_map_model_to_drawing(front, right, r), 0);
    ASSERT_EQ(QX_VIEW_map_model_to_drawing(front, back, k), 0);
    // Besides the walls, the back's side edges lie behind the front's.
    EXPECT_EQ(hidden_at, (std::set<double>{k[0], l[0], r[0], k[0] + 100}));

    // Hidden lines are drawn dashed only when the view says so.
    int mode = -1;
    ASSERT_EQ(QX_VIEW_ask_hidden_line_display(front, &mode), 0);
    EXPECT_EQ(mode, 0);
    ASSERT_EQ(QX_VIEW_set_hidden_line_display(front, 1), 0);
    ASSERT_EQ(QX_VIEW_ask_hidden_line_display(front, &mode), 0);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(QX_VIEW_set_hidden_line_display(front, 2), QX_DRAFT_ERR_BAD_ARGUMENT);
}

// A view asked again shows the part as it is now: asked twice with nothing changed it shows the same
// edges, and a hole drilled after it was first drawn shows at the next ask.
TEST_F(DraftTest, AViewAskedAgainShowsThePartAsItIsNow) {
    tag_t plate = 0;
    Single s = single_part_view("C:\\proj\\redrilled.prt", 2.0, 0, [&] {
        plate = test_support::block_body({0, 0, 0}, "100", "60", "20");
        EXPECT_NE(test_support::drill(plate, 30, 20, 20, "10"), 0u);
    });
    const qx::draft::View* top = qx::draft::find_view(s.view);
    ASSERT_NE(top, nullptr);
    auto radii = [&] {
        std::multiset<double> out;
        for (const qx::GeomViewCurve& c : qx::draft::view_curves(*top))
            if (c.visible && c.arc) out.insert(std::round(c.radius * 1e6) / 1e6);
        return out;
    };
    auto width = [&] {
        double b[4];
        EXPECT_EQ(QX_DRAW_ask_view_borders(s.view, b), 0);
        return b[2] - b[0];
    };
    const std::multiset<double> first = radii();
    EXPECT_EQ(first.count(10.0), first.size());
    EXPECT_EQ(radii(), first);
    EXPECT_NE(test_support::drill(plate, 70, 40, 20, "6"), 0u);
    const std::multiset<double> drilled = radii();
    EXPECT_GE(drilled.count(6.0), 1u);
    EXPECT_EQ(drilled.count(10.0), first.count(10.0));
    EXPECT_NEAR(width(), 200, 1e-6);
}

// The picture of a sheet, read back: the border, the hole as a circle of its radius in sheet
// units, hidden edges dashed only in the view that shows them, notes, symbols and table cells.
TEST_F(DraftTest, SheetPictureShowsWhatTheSheetHolds) {
    auto drilled = [] {
        tag_t plate = test_support::block_body({0, 0, 0}, "100", "60", "20");
        EXPECT_NE(test_support::drill(plate, 30, 20, 20, "10"), 0u);
    };
    Single s = single_part_view("C:\\proj\\pictured.prt", 2.0, 0, drilled);
    tag_t front = 0, note = 0, symbol = 0, table = 0;
    const double front_at[2] = {200, 60};
    QX_DRAW_view_options_t one{1, 1.0, 0, 0};
    ASSERT_EQ(QX_DRAW_import_view(s.sheet, model_view("FRONT"), front_at, &one, &front), 0);
    const char* lines[] = {"PLATE", "SKD61"};
    const double note_at[3] = {20, 20, 0}, symbol_at[3] = {350, 250, 0}, leader[3] = {300, 200, 0},
                 table_at[3] = {300, 100, 0};
    ASSERT_EQ(QX_DRF_create_note(2, lines, note_at, 0, &note), 0);
    QX_DRF_object_t on_plate{s.view, s.view, 1, 1};
    ASSERT_EQ(QX_DRF_create_id_symbol(1, "7", "", symbol_at, 2, 1, &on_plate, leader, &symbol), 0);
    ASSERT_EQ(QX_TABNOT_create(table_at, 2, 3, 1, &table), 0);
    ortz::test::TempDir dir("sheet_picture");
    std::string file = (dir / "sheet.svg").string();

    struct Seen {
        pugi::xml_document doc;
        int hidden = 0;
    };
    auto read = [&](Seen& seen) {
        ASSERT_EQ(QX_DRAW_write_svg(0, file.c_str()), 0);
        ASSERT_TRUE(seen.doc.load_file(file.c_str()));
        seen.hidden = static_cast<int>(seen.doc.select_nodes("//*[@class='hidden']").size());
    };
    Seen plain;
    read(plain);
    pugi::xml_node svg = plain.doc.child("svg");
    QX_DRAW_info_t info{};
    ASSERT_EQ(QX_DRAW_ask_drawing_info(s.sheet, &info), 0);
    EXPECT_EQ(std::string(svg.attribute("viewBox").value()),
              "0 0 " + std::to_string(static_cast<int>(info.custom_size[1])) + " " +
                  std::to_string(static_cast<int>(info.custom_size[0])));
    pugi::xml_node border = plain.doc.select_node("//rect[@class='border']").node();
    EXPECT_DOUBLE_EQ(border.attribute("width").as_double(), info.custom_size[1]);

    // The hole seen from above: a circle of 5 x 2 around its sheet point (y runs down).
    const double hole[3] = {30, 20, 20};
    double at[2];
    ASSERT_EQ(QX_VIEW_map_model_to_drawing(s.view, hole, at), 0);
    int holes = 0;
    for (pugi::xpath_node c : plain.doc.select_nodes("//g[@id='TOP@1']/circle")) {
        EXPECT_DOUBLE_EQ(c.node().attribute("r").as_double(), 10);
        EXPECT_NEAR(c.node().attribute("cx").as_double(), at[0], 1e-4);
        EXPECT_NEAR(c.node().attribute("cy").as_double(), info.custom_size[0] - at[1], 1e-4);
        ++holes;
    }
    EXPECT_GE(holes, 1);
    EXPECT_EQ(plain.hidden, 0);
    EXPECT_EQ(plain.doc.select_nodes("//g[@id='FRONT@2']/line").size() >= 4, true);
    EXPECT_TRUE(plain.doc.select_node("//text[.='SKD61']"));
    EXPECT_TRUE(plain.doc.select_node("//g[@class='symbols']/circle"));
    EXPECT_TRUE(plain.doc.select_node("//g[@class='symbols']/line"));
    EXPECT_EQ(plain.doc.select_nodes("//g[@class='table']/rect").size(), 6u);

    ASSERT_EQ(QX_VIEW_set_hidden_line_display(front, 1), 0);
    Seen dashed;
    read(dashed);
    EXPECT_GE(dashed.hidden, 2); // the bore's walls behind the plate's front
    EXPECT_EQ(QX_DRAW_write_svg(0, (dir / "no/such/folder/x.svg").string().c_str()), QX_DRAFT_ERR_FILE);
}

// An inch part drafts in inches: its lettering, a parts list's rows and columns and the picture of
// its B sheet come out at inch sizes, where a metric part on an A3 sheet keeps its millimetres.
TEST_F(DraftTest, InchPartDraftsAtInchSizes) {
    struct Case {
        int units, size_state, size_code;
        double width, height, lettering, column, row;
        const char* unit;
    };
    const Case cases[] = {{2, 1, 1, 17, 11, 0.125, 1.5, 0.25, "in"}, {1, 0, 3, 420, 297, 3.5, 40, 8, "mm"}};
    ortz::test::TempDir dir("unit_sheets");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        tag_t part = test_support::new_part(std::string("C:\\proj\\sheet_") + c.unit + ".prt", c.units);
        ASSY_set_work_part(part);
        PART_set_displayed_part(part);
        test_support::block_body({0, 0, 0}, c.units == 2 ? "4" : "100", c.units == 2 ? "3" : "75", "1");
        int ints[QX_DRF_PREF_INTS];
        double doubles[QX_DRF_PREF_DOUBLES];
        ASSERT_EQ(QX_DRF_ask_preferences(part, QX_DRF_PREF_LETTERING, ints, doubles), 0);
        EXPECT_DOUBLE_EQ(doubles[0], c.lettering);

        QX_DRAW_info_t info{};
        info.size_state = c.size_state;
        info.size_code = c.size_code;
        info.custom_size[0] = c.height;
        info.custom_size[1] = c.width;
        info.drawing_scale = 1;
        info.units = c.units;
        info.projection_angle = 3;
        tag_t sheet = 0, view = 0, note = 0, plist = 0, plist_note = 0;
        ASSERT_EQ(QX_DRAW_create_drawing("SHEET1", &info, &sheet), 0);
        const double view_at[2] = {c.width / 3, c.height / 2};
        ASSERT_EQ(QX_DRAW_import_view(sheet, model_view("TOP"), view_at, nullptr, &view), 0);
        const char* lines[] = {"MOLD ASSEMBLY"};
        const double note_at[3] = {c.width * 0.7, c.height * 0.05, 0},
                     list_at[3] = {c.width * 0.6, c.height * 0.2, 0};
        ASSERT_EQ(QX_DRF_create_note(1, lines, note_at, 0, &note), 0);
        ASSERT_EQ(QX_PLIST_create(part, list_at, &plist), 0);
        ASSERT_EQ(QX_PLIST_ask_note(plist, &plist_note), 0);
        double column = 0;
        ASSERT_EQ(QX_TABNOT_ask_column_width(plist_note, 1, &column), 0);
        EXPECT_DOUBLE_EQ(column, c.column);

        const std::string file = (dir / (std::string(c.unit) + ".svg")).string();
        ASSERT_EQ(QX_DRAW_write_svg(sheet, file.c_str()), 0);
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file(file.c_str()));
        pugi::xml_node svg = doc.child("svg");
        EXPECT_STREQ(svg.attribute("width").value(),
                     (std::to_string(static_cast<int>(c.width)) + c.unit).c_str());
        // Texts may be set in finer units and scaled back to the sheet's.
        const pugi::xml_node title = doc.select_node("//text[.='MOLD ASSEMBLY']").node();
        double text_scale = 1;
        std::sscanf(title.attribute("transform").value(), "scale(%lf)", &text_scale);
        EXPECT_NEAR(title.attribute("font-size").as_double() * text_scale, c.lettering, 1e-4);
        EXPECT_NEAR(title.attribute("x").as_double() * text_scale, note_at[0], 1e-3);
        pugi::xpath_node_set cells = doc.select_nodes("//g[@class='table']/rect");
        ASSERT_EQ(cells.size(), 3u); // the heading row of three fields
        for (pugi::xpath_node cell : cells) {
            const pugi::xml_node r = cell.node();
            EXPECT_NEAR(r.attribute("height").as_double(), c.row, 1e-4);
            EXPECT_NEAR(r.attribute("width").as_double(), c.column, 1e-4);
            EXPECT_LE(r.attribute("x").as_double() + r.attribute("width").as_double(), c.width);
            EXPECT_GE(r.attribute("y").as_double(), 0);
        }
        EXPECT_FALSE(doc.select_nodes("//g[@id='TOP@1']/*").empty());
    }
}
