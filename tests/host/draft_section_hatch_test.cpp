// What a drafter reads off section views and mixed-unit drawings: the section view keeps the
// model's up direction up, hatches its cut faces as the part's hatch preferences say, shows or hides
// its hidden edges, carries a letter and is shown in its parent view; a millimetre part on an inch
// drawing (and the other way round) maps at its true size; the sheet picture draws all of it.
#include "draft_fixture.h"
#include "support/temp_dir.h"

#include "qx/layers.h"
#include "qx/modeling.h"
#include "qx/parts.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <string>

using namespace draft_test;

namespace {

struct HatchSheet {
    tag_t drawing = 0, top = 0;
};

HatchSheet hatch_sheet() {
    HatchSheet s;
    QX_DRAW_info_t info = sheet_info(3, 1.0);
    EXPECT_EQ(QX_DRAW_create_drawing("SHEET1", &info, &s.drawing), 0);
    const double at[2] = {200, 150};
    QX_DRAW_view_options_t one{1, 1.0, 0, 0};
    EXPECT_EQ(QX_DRAW_import_view(s.drawing, model_view("TOP"), at, &one, &s.top), 0);
    return s;
}

// A section along +Y through a sheet position of the parent view.
tag_t front_section(const HatchSheet& s, double x, double y, const double ref[2]) {
    QX_DRAW_sxline_point_t at{5, 0, 0, 0, x, y};
    const double perpendicular[3] = {1, 0, 0}, direction[3] = {0, 1, 0};
    tag_t section = 0;
    EXPECT_EQ(QX_DRAW_create_simple_section_view(s.drawing, 1.0, perpendicular, direction, s.top, &at, ref,
                                                 &section),
              0);
    return section;
}

void set_hatch_preferences(int hidden, double distance, double angle) {
    int ints[QX_DRF_PREF_INTS];
    double doubles[QX_DRF_PREF_DOUBLES];
    ASSERT_EQ(QX_DRF_ask_preferences(0, QX_DRF_PREF_HATCH_FILL, ints, doubles), 0);
    ints[QX_DRF_HATCH_HIDDEN_LINES] = hidden;
    doubles[QX_DRF_HATCH_DISTANCE] = distance;
    doubles[QX_DRF_HATCH_ANGLE] = angle;
    ASSERT_EQ(QX_DRF_set_preferences(0, QX_DRF_PREF_HATCH_FILL, ints, doubles), 0);
}

tag_t line_of(tag_t section) {
    tag_t line = 0;
    int kind = 0;
    EXPECT_EQ(QX_DRAW_ask_section_line_of_view(section, &line, &kind), 0);
    return line;
}

} // namespace

TEST_F(DraftTest, SectionViewKeepsTheModelsUpDirectionUp) {
    HatchSheet s = hatch_sheet();
    const double ref[2] = {200, 60};
    tag_t section = front_section(s, 200, 150, ref);
    // The pins stand on the plate (z 20..60 above z 0..20): above it on the sheet too.
    const double plate_point[3] = {50, 40, 10}, pin_top[3] = {12, 12, 60};
    double plate_at[2], pin_at[2];
    ASSERT_EQ(QX_VIEW_map_model_to_drawing(section, plate_point, plate_at), 0);
    ASSERT_EQ(QX_VIEW_map_model_to_drawing(section, pin_top, pin_at), 0);
    EXPECT_NEAR(pin_at[1] - plate_at[1], 50.0, 1e-9);
    double m[9];
    ASSERT_EQ(QX_VIEW_ask_matrix(section, m), 0);
    EXPECT_NEAR(m[5], 1.0, 1e-12); // the view's Y axis is the model's Z
}

TEST_F(DraftTest, SectionViewTakesItsHatchAndHiddenLinesFromThePreferencesAndKeepsThem) {
    HatchSheet s = hatch_sheet();
    const double ref[2] = {200, 60};
    tag_t first = front_section(s, 200, 150, ref);
    int crosshatch = 0, hidden = -1;
    double distance = 0, angle = 0;
    ASSERT_EQ(QX_DRAW_ask_section_hatch(first, &crosshatch, &distance, &angle), 0);
    EXPECT_EQ(crosshatch, 1);
    EXPECT_EQ(distance, 3.0);
    EXPECT_EQ(angle, 45.0);
    ASSERT_EQ(QX_VIEW_ask_hidden_line_display(first, &hidden), 0);
    EXPECT_EQ(hidden, 0);

    set_hatch_preferences(1, 5.0, 30.0);
    tag_t second = front_section(s, 200, 140, ref);
    ASSERT_EQ(QX_DRAW_ask_section_hatch(second, &crosshatch, &distance, &angle), 0);
    EXPECT_EQ(distance, 5.0);
    EXPECT_EQ(angle, 30.0);
    ASSERT_EQ(QX_VIEW_ask_hidden_line_display(second, &hidden), 0);
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(QX_DRAW_set_section_hatch(second, 0, 10), QX_DRAFT_ERR_BAD_ARGUMENT);
    EXPECT_EQ(QX_DRAW_set_section_hatch(s.top, 2, 10), QX_DRAFT_ERR_BAD_TAG);
    ASSERT_EQ(QX_DRAW_set_section_hatch(second, 2.5, 135), 0);

    // Letters in the order made; a line is shown in its parent view once added to the display.
    char letter[8];
    int shown = -1;
    ASSERT_EQ(QX_DRAW_ask_section_line_letter(line_of(first), letter, &shown), 0);
    EXPECT_STREQ(letter, "A");
    EXPECT_EQ(shown, 0);
    ASSERT_EQ(QX_DISP_add_item_to_display(line_of(second)), 0);
    ASSERT_EQ(QX_DRAW_ask_section_line_letter(line_of(second), letter, &shown), 0);
    EXPECT_STREQ(letter, "B");
    EXPECT_EQ(shown, 1);

    // The part file keeps them.
    const nlohmann::json section = drafting_section_of(asm_.top);
    bool view_kept = false, line_kept = false;
    for (const nlohmann::json& item : section.at("objects")) {
        const nlohmann::json& d = item.at("data");
        if (item.at("id").get<tag_t>() == second) {
            view_kept =
                d.at("hatch_distance") == 2.5 && d.at("hatch_angle") == 135.0 && d.at("hidden_lines") == 1;
        }
        if (item.at("id").get<tag_t>() == line_of(second))
            line_kept = d.at("letter") == "B" && d.at("displayed") == true;
    }
    EXPECT_TRUE(view_kept);
    EXPECT_TRUE(line_kept);
}

TEST_F(DraftTest, ImportedViewsShowHiddenLinesAsTheLinePreferencesSay) {
    int ints[QX_DRF_PREF_INTS];
    double doubles[QX_DRF_PREF_DOUBLES];
    HatchSheet plain = hatch_sheet();
    int hidden = -1;
    ASSERT_EQ(QX_VIEW_ask_hidden_line_display(plain.top, &hidden), 0);
    EXPECT_EQ(hidden, 0);
    ASSERT_EQ(QX_DRF_ask_preferences(0, QX_DRF_PREF_LINES_ARROWS, ints, doubles), 0);
    ints[QX_DRF_LINES_HIDDEN_LINES] = 1;
    ASSERT_EQ(QX_DRF_set_preferences(0, QX_DRF_PREF_LINES_ARROWS, ints, doubles), 0);
    tag_t dashed = 0;
    const double at[2] = {100, 100};
    ASSERT_EQ(QX_DRAW_import_view(plain.drawing, model_view("FRONT"), at, nullptr, &dashed), 0);
    ASSERT_EQ(QX_VIEW_ask_hidden_line_display(dashed, &hidden), 0);
    EXPECT_EQ(hidden, 1);
}

// A drawing maps the model at its true size in the drawing's units: a distance of 25.4 mm is an
// inch on an inch drawing at scale 1, two at scale 2; an inch part on a millimetre drawing the
// other way round. View borders follow.
TEST_F(DraftTest, ViewsMapAcrossUnitsAtTrueSize) {
    struct Case {
        int part_units, drawing_units;
        double scale, factor;
    } cases[] = {{1, 2, 1, 1 / 25.4}, {1, 2, 2, 2 / 25.4}, {2, 1, 1, 25.4}, {1, 1, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.part_units) + "/" + std::to_string(c.drawing_units) + " at " +
                     std::to_string(c.scale));
        QX_TEST_reset_host();
        qx::reset_all_stores();
        tag_t part = test_support::new_part("C:\\proj\\units.prt", c.part_units);
        test_support::in_work_part(part, [] {
            return test_support::block_body({0, 0, 0}, "100", "50", "10");
        });
        QX_DRAW_info_t info = sheet_info(3, 1.0);
        info.units = c.drawing_units;
        tag_t drawing = 0, view = 0;
        ASSERT_EQ(QX_DRAW_create_drawing("SHEET1", &info, &drawing), 0);
        QX_DRAW_view_options_t options{1, c.scale, 0, 0};
        const double at[2] = {10, 10};
        ASSERT_EQ(QX_DRAW_import_view(drawing, model_view("TOP"), at, &options, &view), 0);
        const double a[3] = {30, 40, 0}, b[3] = {0, 0, 0};
        double pa[2], pb[2], back[3];
        ASSERT_EQ(QX_VIEW_map_model_to_drawing(view, a, pa), 0);
        ASSERT_EQ(QX_VIEW_map_model_to_drawing(view, b, pb), 0);
        EXPECT_NEAR(pa[0] - pb[0], 30 * c.factor, 1e-9);
        EXPECT_NEAR(pa[1] - pb[1], 40 * c.factor, 1e-9);
        ASSERT_EQ(QX_VIEW_map_drawing_to_model(view, pa, back), 0);
        EXPECT_NEAR(back[0], 30, 1e-9);
        EXPECT_NEAR(back[1], 40, 1e-9);
        double borders[4];
        ASSERT_EQ(QX_DRAW_ask_view_borders(view, borders), 0);
        EXPECT_NEAR(borders[2] - borders[0], 100 * c.factor, 1e-6);
    }
}

// The picture of a sheet with a plan view and a section through it: the section's cut faces are
// filled with a hatch pattern at the view's angle and distance, the plan view shows the section
// line with its arrows and letters, dashed hidden lines where the view shows them, centre lines,
// and every kind of line has its own weight.
TEST_F(DraftTest, SheetPictureHatchesSectionsAndShowsTheSectionLine) {
    int ints[QX_DRF_PREF_INTS];
    double doubles[QX_DRF_PREF_DOUBLES];
    ASSERT_EQ(QX_DRF_ask_preferences(0, QX_DRF_PREF_LINES_ARROWS, ints, doubles), 0);
    ints[QX_DRF_LINES_HIDDEN_LINES] = 1;
    ASSERT_EQ(QX_DRF_set_preferences(0, QX_DRF_PREF_LINES_ARROWS, ints, doubles), 0);
    HatchSheet s = hatch_sheet();
    ASSERT_EQ(QX_KQ_create_cline_in_view(1, &s.top), 0);
    const double ref[2] = {200, 60};
    tag_t section = front_section(s, 162, 122, ref); // through the first pin (12, 12)
    ASSERT_EQ(QX_DISP_add_item_to_display(line_of(section)), 0);
    ortz::test::TempDir dir;
    const std::string file = (dir.path() / "sheet.svg").string();
    ASSERT_EQ(QX_DRAW_write_svg(s.drawing, file.c_str()), 0);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(file.c_str()));
    const pugi::xml_node svg = doc.child("svg");

    // Weights of the kinds of line, one each.
    const std::string style = svg.child("style").text().get();
    for (const char* kind : {".edge{", ".hidden{", ".section{", ".centre{", ".cutline{", ".frame{"})
        EXPECT_NE(style.find(kind), std::string::npos) << kind;
    EXPECT_NE(style.find(".edge{fill:none;stroke:#000;stroke-width:0.5}"), std::string::npos);
    EXPECT_NE(style.find(".hidden{fill:none;stroke:#000;stroke-width:0.25;stroke-dasharray:3 1.5}"),
              std::string::npos);

    pugi::xml_node top_group, section_group;
    for (pugi::xml_node g : svg.children("g")) {
        const std::string id = g.attribute("id").value();
        if (id.rfind("TOP@", 0) == 0) top_group = g;
        if (id.rfind("SX@", 0) == 0) section_group = g;
    }
    ASSERT_TRUE(top_group);
    ASSERT_TRUE(section_group);
    // Hatch: one filled path per body the cut goes through, the pin cut along its axis left in
    // outline (see below); the pattern's lines 3 apart.
    std::vector<std::string> angles;
    for (pugi::xml_node p : section_group.children("path")) {
        if (std::string(p.attribute("class").value()) != "hatch") continue;
        const std::string fill = p.attribute("fill").value();
        ASSERT_EQ(fill.rfind("url(#", 0), 0u);
        const pugi::xml_node pattern = svg.child("defs").find_child_by_attribute(
            "pattern", "id", fill.substr(5, fill.size() - 6).c_str());
        ASSERT_TRUE(pattern);
        EXPECT_STREQ(pattern.attribute("data-distance").value(), "3");
        angles.emplace_back(pattern.attribute("data-angle").value());
        EXPECT_EQ(std::string(p.attribute("d").value()).find('Z') != std::string::npos, true);
    }
    EXPECT_EQ(angles, (std::vector<std::string>{"45"}));
    EXPECT_TRUE(section_group.find_child_by_attribute("text", "text-anchor", "middle"));
    EXPECT_STREQ(section_group.find_child_by_attribute("text", "text-anchor", "middle").text().get(),
                 "SECTION A-A");

    // The plan view: dashed hidden lines (the screw under the plate), centre lines, the section line.
    int hidden = 0, centre = 0;
    for (pugi::xml_node e : top_group.children()) {
        const std::string cls = e.attribute("class").value();
        hidden += cls == "hidden";
        centre += cls == "centre";
    }
    EXPECT_GT(hidden, 0);
    EXPECT_GE(centre, 4); // a cross through each pin seen end on
    const pugi::xml_node line = top_group.find_child_by_attribute("g", "class", "section-line");
    ASSERT_TRUE(line);
    EXPECT_STREQ(line.attribute("data-letter").value(), "A");
    int arrows = 0, letters = 0;
    for (pugi::xml_node e : line.children()) {
        arrows += std::string(e.attribute("class").value()) == "arrow";
        letters += std::string(e.name()) == "text" && std::string(e.text().get()) == "A";
    }
    EXPECT_EQ(arrows, 2);
    EXPECT_EQ(letters, 2);
    // The cut runs across the view at the pin's y (sheet y 122, picture y 297 - 122).
    const pugi::xml_node cut = line.find_child_by_attribute("class", "cutline");
    ASSERT_TRUE(cut);
    EXPECT_NEAR(cut.attribute("y1").as_double(), 297 - 122, 1e-6);
    EXPECT_NEAR(cut.attribute("y2").as_double(), 297 - 122, 1e-6);
}

// Pins cut along their axis are drawn in outline, unhatched, head and shank alike; cut off their axis
// they are hatched as any body is, the other way from the plate they stand on.
TEST_F(DraftTest, SectionLeavesAPinCutAlongItsAxisUnhatched) {
    struct Case {
        double sheet_y; // the cut's place in the plan view: the pin's axis is at 122
        bool pin_hatched;
    };
    for (const Case c : {Case{122, false}, Case{123, true}, Case{121.2, true}}) {
        SCOPED_TRACE(c.sheet_y);
        HatchSheet s = hatch_sheet();
        const double ref[2] = {200, 60};
        tag_t section = front_section(s, 162, c.sheet_y, ref);
        ASSERT_NE(section, 0u);
        ortz::test::TempDir dir;
        const std::string file = (dir.path() / "sheet.svg").string();
        ASSERT_EQ(QX_DRAW_write_svg(s.drawing, file.c_str()), 0);
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file(file.c_str()));
        std::vector<std::string> hatched;
        for (pugi::xpath_node n : doc.select_nodes("//path[@class='hatch']"))
            hatched.emplace_back(n.node().attribute("data-component").value());
        std::sort(hatched.begin(), hatched.end());
        const std::vector<std::string> want =
            c.pin_hatched ? std::vector<std::string>{"PIN_1", "PLATE"} : std::vector<std::string>{"PLATE"};
        EXPECT_EQ(hatched, want);
        ASSERT_EQ(QX_DRAW_delete_drawing(s.drawing), 0);
    }
}

// A template's border and title block are lines of its sheet: part import brings them onto the
// current drawing with its notes (moved and scaled), the part file keeps them, and they go with the
// drawing.
TEST_F(DraftTest, SheetLinesComeWithTheTemplateAndGoWithTheDrawing) {
    const double a[3] = {10, 10, 0}, b[3] = {100, 10, 0};
    tag_t line = 0;
    EXPECT_EQ(QX_DRF_create_sheet_line(a, b, 2, &line), QX_DRAFT_ERR_NO_DRAWING);
    const tag_t top = asm_.top;
    const tag_t tmpl = test_support::new_part("C:\\proj\\tmpl_a4_.prt");
    ASSERT_EQ(PART_set_displayed_part(tmpl), 0);
    QX_DRAW_info_t info = sheet_info(4, 1.0);
    tag_t sheet = 0;
    ASSERT_EQ(QX_DRAW_create_drawing("SHEET1", &info, &sheet), 0);
    EXPECT_EQ(QX_DRF_create_sheet_line(a, b, 3, &line), QX_DRAFT_ERR_BAD_ARGUMENT);
    ASSERT_EQ(QX_DRF_create_sheet_line(a, b, 2, &line), 0);
    const nlohmann::json saved = drafting_section_of(tmpl);
    bool kept = false;
    for (const nlohmann::json& item : saved.at("objects"))
        kept = kept || (item.at("data").at("kind") == "sheet_line" && item.at("data").at("weight") == 2);
    EXPECT_TRUE(kept);

    ASSERT_EQ(PART_set_displayed_part(top), 0);
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    tag_t drawing = 0, group = 0;
    ASSERT_EQ(QX_DRAW_create_drawing("D1", &info, &drawing), 0);
    const double origin[3] = {5, 0, 0};
    QX_PART_import_modes_t modes{1, 1, 0, 0, false};
    ASSERT_EQ(QX_PART_import("C:\\proj\\tmpl_a4_.prt", &modes, origin, nullptr, 2.0, &group), 0);
    int n = 0;
    tag_t* members = nullptr;
    ASSERT_EQ(QX_GROUP_ask_members(group, &n, &members), 0);
    std::vector<tag_t> imported = take_tags(n, members);
    ASSERT_EQ(imported.size(), 1u);
    tag_t on = 0;
    ASSERT_EQ(QX_KQ_ask_drawing_of_object(imported[0], &on), 0);
    EXPECT_EQ(on, drawing);
    const nlohmann::json placed = drafting_section_of(top);
    for (const nlohmann::json& item : placed.at("objects")) {
        if (item.at("id").get<tag_t>() != imported[0]) continue;
        EXPECT_EQ(item.at("data").at("start"), nlohmann::json::array({25.0, 20.0, 0.0}));
        EXPECT_EQ(item.at("data").at("end"), nlohmann::json::array({205.0, 20.0, 0.0}));
    }
    ASSERT_EQ(QX_DRAW_delete_drawing(drawing), 0);
    EXPECT_EQ(qx::alive_object(imported[0]), nullptr);
}
