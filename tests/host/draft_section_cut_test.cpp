// What a section view shows of an assembly: components through their reference sets (a pin's
// pocketing body is neither drawn nor cut), nothing of what lies in front of the cut, no hatch for
// a component hidden in the view, touching cut faces hatched in different directions; and a
// section line given by a screen position stays on its point of the model when its view moves.
#include "draft_fixture.h"
#include "support/temp_dir.h"

#include "qx/assemblies.h"
#include "qx/modeling.h"
#include "qx/parts.h"
#include "qx/refsets.h"

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace draft_test;

namespace {

struct SectionSheet {
    tag_t drawing = 0, top = 0, section = 0;
};

// Each pin part gets a pocketing body (a wider cylinder) in its "FALSE" set, the pin itself in
// "TRUE", and both pins show their part through "TRUE".
void give_pins_reference_sets(const Assembly& a) {
    tag_t pin_body = QX_ASSEM_ask_prototype_of_occ(a.pin1_body);
    tag_t pocket = test_support::in_work_part(a.pin_part, [] {
        return test_support::cylinder_body({0, 0, 0}, "40", "6");
    });
    ASSERT_NE(pocket, 0u);
    test_support::in_work_part(a.pin_part, [&] {
        tag_t set = 0;
        EXPECT_EQ(QX_ASSEM_create_ref_set("TRUE", nullptr, nullptr, &pin_body, 1, &set), 0);
        EXPECT_EQ(QX_ASSEM_create_ref_set("FALSE", nullptr, nullptr, &pocket, 1, &set), 0);
        return set;
    });
    const tag_t pins[2] = {a.pin1, a.pin2};
    ASSERT_EQ(QX_ASSEM_replace_refset(2, pins, "TRUE"), 0);
}

// The plan view at (200, 150) and a section looking along +Y cut through the model's y = 62.5 (the
// second pin, off its axis so that it is hatched as any body; the first stands at y = 12, in front
// of the cut).
SectionSheet cut_through_second_pin() {
    SectionSheet s;
    QX_DRAW_info_t info = sheet_info(3, 1.0);
    EXPECT_EQ(QX_DRAW_create_drawing("SHEET1", &info, &s.drawing), 0);
    const double at[2] = {200, 150};
    QX_DRAW_view_options_t one{1, 1.0, 0, 0};
    EXPECT_EQ(QX_DRAW_import_view(s.drawing, model_view("TOP"), at, &one, &s.top), 0);
    const double model[3] = {82, 62.5, 40};
    double sheet[2];
    EXPECT_EQ(QX_VIEW_map_model_to_drawing(s.top, model, sheet), 0);
    QX_DRAW_sxline_point_t point{5, 0, 0, 0, sheet[0], sheet[1]};
    const double perpendicular[3] = {1, 0, 0}, direction[3] = {0, 1, 0}, ref[2] = {200, 60};
    EXPECT_EQ(QX_DRAW_create_simple_section_view(s.drawing, 1.0, perpendicular, direction, s.top, &point, ref,
                                                 &s.section),
              0);
    tag_t line = 0;
    int kind = 0;
    EXPECT_EQ(QX_DRAW_ask_section_line_of_view(s.section, &line, &kind), 0);
    EXPECT_EQ(QX_DISP_add_item_to_display(line), 0);
    return s;
}

struct Hatch {
    std::string component;
    double angle = 0;
    std::vector<std::array<double, 2>> points;
};

struct Picture {
    std::vector<Hatch> hatches;
    std::vector<std::array<double, 4>> section_edges; // lines of the section view (x1 y1 x2 y2)
    std::vector<double> cutline_ys;                   // picture y of the section line's points
};

Picture picture_of(tag_t drawing, const std::string& file) {
    Picture pic;
    EXPECT_EQ(QX_DRAW_write_svg(drawing, file.c_str()), 0);
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_file(file.c_str()));
    const pugi::xml_node svg = doc.child("svg");
    std::map<std::string, double> angles;
    for (pugi::xml_node p : svg.child("defs").children("pattern"))
        angles[p.attribute("id").value()] = p.attribute("data-angle").as_double();
    for (pugi::xml_node g : svg.children("g")) {
        const std::string id = g.attribute("id").value();
        if (id.rfind("SX@", 0) == 0) {
            for (pugi::xml_node p : g.children("path")) {
                if (std::string(p.attribute("class").value()) != "hatch") continue;
                Hatch h;
                h.component = p.attribute("data-component").value();
                const std::string fill = p.attribute("fill").value();
                h.angle = angles[fill.substr(5, fill.size() - 6)];
                std::istringstream in(p.attribute("d").value());
                std::string word;
                std::vector<double> numbers;
                while (in >> word)
                    if (word != "M" && word != "L" && word != "Z") numbers.push_back(std::stod(word));
                for (size_t i = 0; i + 1 < numbers.size(); i += 2)
                    h.points.push_back({numbers[i], numbers[i + 1]});
                pic.hatches.push_back(h);
            }
            for (pugi::xml_node l : g.children("line")) {
                const std::string cls = l.attribute("class").value();
                if (cls == "edge" || cls == "hidden")
                    pic.section_edges.push_back({l.attribute("x1").as_double(), l.attribute("y1").as_double(),
                                                 l.attribute("x2").as_double(),
                                                 l.attribute("y2").as_double()});
            }
        }
        if (id.rfind("TOP@", 0) == 0) {
            for (pugi::xml_node cut : g.children("g")) {
                pugi::xml_node line = cut.find_child_by_attribute("class", "cutline");
                if (!line) continue;
                if (std::string(line.name()) == "line") {
                    pic.cutline_ys.push_back(line.attribute("y1").as_double());
                    pic.cutline_ys.push_back(line.attribute("y2").as_double());
                } else {
                    std::istringstream in(line.attribute("points").value());
                    std::string pair;
                    while (in >> pair)
                        pic.cutline_ys.push_back(std::stod(pair.substr(pair.find(',') + 1)));
                }
            }
        }
    }
    return pic;
}

std::multiset<std::string> components_of(const Picture& pic) {
    std::multiset<std::string> out;
    for (const Hatch& h : pic.hatches)
        out.insert(h.component);
    return out;
}

// Some point of one hatch region lies on the outline of the other (their cut faces touch).
bool touching(const Hatch& a, const Hatch& b) {
    auto on = [](const std::array<double, 2>& p, const std::vector<std::array<double, 2>>& loop) {
        for (size_t i = 0; i + 1 < loop.size(); ++i) {
            const double dx = loop[i + 1][0] - loop[i][0], dy = loop[i + 1][1] - loop[i][1];
            const double len = dx * dx + dy * dy;
            double t = len > 0 ? ((p[0] - loop[i][0]) * dx + (p[1] - loop[i][1]) * dy) / len : 0;
            t = std::max(0.0, std::min(1.0, t));
            if (std::hypot(p[0] - loop[i][0] - t * dx, p[1] - loop[i][1] - t * dy) < 1e-3) return true;
        }
        return false;
    };
    for (const auto& p : a.points)
        if (on(p, b.points)) return true;
    return false;
}

} // namespace

TEST_F(DraftTest, SectionCutsOnlyWhatItsViewShowsBehindTheCut) {
    give_pins_reference_sets(asm_);
    SectionSheet s = cut_through_second_pin();
    ortz::test::TempDir dir("section_cut");

    Picture all = picture_of(s.drawing, (dir.path() / "all.svg").string());
    // The plate and the second pin are cut, the pin once (its pocketing body is not in its set).
    EXPECT_EQ(components_of(all), (std::multiset<std::string>{"PIN_2", "PLATE"}));
    ASSERT_EQ(all.hatches.size(), 2u);
    // The pin stands on the plate: their hatches run different ways.
    EXPECT_TRUE(touching(all.hatches[0], all.hatches[1]) || touching(all.hatches[1], all.hatches[0]));
    EXPECT_NE(all.hatches[0].angle, all.hatches[1].angle);
    // Nothing of the first pin (in front of the cut, 3 mm round with its pocketing body) is drawn.
    const double pin1[3] = {12, 12, 40};
    double at[2];
    ASSERT_EQ(QX_VIEW_map_model_to_drawing(s.section, pin1, at), 0);
    for (const auto& e : all.section_edges) {
        const bool near_pin1 = std::fabs(e[0] - at[0]) < 3.1 && std::fabs(e[2] - at[0]) < 3.1;
        EXPECT_FALSE(near_pin1) << e[0] << "," << e[1] << " " << e[2] << "," << e[3];
    }
    // Nor of the pocketing body around the second pin: no edge where the cut meets it, 0.5 off its
    // axis.
    const double pin2[3] = {82, 62, 40};
    ASSERT_EQ(QX_VIEW_map_model_to_drawing(s.section, pin2, at), 0);
    const double pocket_half = std::sqrt(3 * 3 - 0.5 * 0.5);
    for (const auto& e : all.section_edges)
        EXPECT_FALSE(std::fabs(std::fabs(e[0] - at[0]) - pocket_half) < 1e-3 && std::fabs(e[2] - e[0]) < 1e-9)
            << e[0];

    // The plate hidden in the section view: no hatch of it.
    ASSERT_EQ(QX_VIEW_hide_component(s.section, asm_.plate), 0);
    Picture hidden = picture_of(s.drawing, (dir.path() / "hidden.svg").string());
    EXPECT_EQ(components_of(hidden), (std::multiset<std::string>{"PIN_2"}));
}

TEST_F(DraftTest, SectionLineByScreenPositionMovesWithItsView) {
    SectionSheet s = cut_through_second_pin();
    ortz::test::TempDir dir("section_moved");
    Picture before = picture_of(s.drawing, (dir.path() / "before.svg").string());
    ASSERT_FALSE(before.cutline_ys.empty());
    EXPECT_EQ(components_of(before).count("PIN_2"), 1u);

    // The plan view moves up 10 mm and the section is updated.
    const double moved[3] = {200, 160, 0};
    ASSERT_EQ(QX_DRAW_move_view(s.top, moved), 0);
    ASSERT_EQ(QX_DRAW_update_one_view(s.drawing, s.section), 0);
    // The line still stands on the model's y = 62.5: 10 mm higher on the sheet, still through the pin.
    tag_t line = 0, parent = 0;
    int kind = 0, count = 0;
    ASSERT_EQ(QX_DRAW_ask_section_line_of_view(s.section, &line, &kind), 0);
    QX_DRAW_sxline_sxsegs_t* segments = nullptr;
    ASSERT_EQ(QX_DRAW_ask_section_line(line, &parent, nullptr, &count, &segments), 0);
    ASSERT_EQ(count, 1);
    const double model[3] = {82, 62.5, 40};
    double sheet[2];
    ASSERT_EQ(QX_VIEW_map_model_to_drawing(s.top, model, sheet), 0);
    EXPECT_NEAR(segments[0].point->y, sheet[1], 1e-9);
    QX_DRAW_free_sxsegs(count, segments);
    Picture after = picture_of(s.drawing, (dir.path() / "after.svg").string());
    EXPECT_EQ(components_of(after).count("PIN_2"), 1u);
    ASSERT_EQ(after.cutline_ys.size(), before.cutline_ys.size());
    for (size_t i = 0; i < after.cutline_ys.size(); ++i)
        EXPECT_NEAR(after.cutline_ys[i], before.cutline_ys[i] - 10, 1e-3); // the picture's y runs down
}

// Hidden edges read as dashes at any length: a 3 mm plate's 4 mm hole seen from the front is
// hidden behind the plate's face; its short edges get dashes of their own, and the hole's circles
// seen edge-on are not written twice over each other.
TEST_F(DraftTest, HiddenEdgesReadAsDashesAtAnyLength) {
    tag_t part = test_support::new_part("C:\\proj\\thin_plate.prt");
    tag_t body = test_support::in_work_part(part, [] {
        return test_support::block_body({0, 0, 0}, "40", "40", "3");
    });
    ASSERT_NE(body, 0u);
    ASSERT_NE(test_support::in_work_part(part, [&] { return test_support::drill(body, 20, 20, 3, "4"); }),
              0u);
    ASSERT_EQ(PART_set_displayed_part(part), 0);
    QX_DRAW_info_t info = sheet_info(3, 1.0);
    tag_t drawing = 0, front = 0;
    ASSERT_EQ(QX_DRAW_create_drawing("SHEET1", &info, &drawing), 0);
    const double at[2] = {200, 150};
    QX_DRAW_view_options_t one{1, 1.0, 0, 0};
    ASSERT_EQ(QX_DRAW_import_view(drawing, model_view("FRONT"), at, &one, &front), 0);
    ASSERT_EQ(QX_VIEW_set_hidden_line_display(front, 1), 0);
    ortz::test::TempDir dir("hidden_dashes");
    const std::string file = (dir.path() / "front.svg").string();
    ASSERT_EQ(QX_DRAW_write_svg(drawing, file.c_str()), 0);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(file.c_str()));
    std::vector<std::array<double, 4>> hidden;
    for (pugi::xpath_node n : doc.select_nodes("//line[@class='hidden']")) {
        pugi::xml_node l = n.node();
        std::array<double, 4> e{l.attribute("x1").as_double(), l.attribute("y1").as_double(),
                                l.attribute("x2").as_double(), l.attribute("y2").as_double()};
        const double length = std::hypot(e[2] - e[0], e[3] - e[1]);
        // Shorter than the sheet's dash pattern (3 + 1.5, three times): dashes of its own.
        if (length < 13.5) {
            const std::string style = l.attribute("style").value();
            EXPECT_NE(style.find("stroke-dasharray"), std::string::npos) << length;
        }
        for (const auto& o : hidden) {
            const bool same =
                (std::hypot(o[0] - e[0], o[1] - e[1]) < 1e-3 &&
                 std::hypot(o[2] - e[2], o[3] - e[3]) < 1e-3) ||
                (std::hypot(o[0] - e[2], o[1] - e[3]) < 1e-3 && std::hypot(o[2] - e[0], o[3] - e[1]) < 1e-3);
            EXPECT_FALSE(same) << e[0] << "," << e[1] << " " << e[2] << "," << e[3];
        }
        hidden.push_back(e);
    }
    EXPECT_GE(hidden.size(), 2u); // the hole's two sides at least
}

// A cut segment added to a simple line: the drawn line steps where the section steps, halfway
// between the two cuts.
TEST_F(DraftTest, AddedCutSegmentIsDrawnWithItsStep) {
    SectionSheet s = cut_through_second_pin();
    tag_t line = 0;
    int kind = 0;
    ASSERT_EQ(QX_DRAW_ask_section_line_of_view(s.section, &line, &kind), 0);
    // A second cut through the first pin (x 12, y 12), off its axis as the first cut is.
    const double model[3] = {12, 12.5, 40};
    double sheet[2];
    ASSERT_EQ(QX_VIEW_map_model_to_drawing(s.top, model, sheet), 0);
    QX_DRAW_sxline_point_t point{5, 0, 0, 0, sheet[0], sheet[1]};
    ASSERT_EQ(QX_DRAW_add_sxseg(line, 2, &point), 0);
    ortz::test::TempDir dir("section_step");
    Picture pic = picture_of(s.drawing, (dir.path() / "step.svg").string());
    EXPECT_EQ(components_of(pic).count("PIN_1"), 1u);
    // The line runs at both pins' heights: at y 12.5 and at y 62.5 of the model (50 apart on the sheet).
    ASSERT_GE(pic.cutline_ys.size(), 4u);
    const auto [lo, hi] = std::minmax_element(pic.cutline_ys.begin(), pic.cutline_ys.end());
    EXPECT_NEAR(*hi - *lo, 50, 1e-3);
}
