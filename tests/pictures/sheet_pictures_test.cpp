// The sheet pictures the demo story and its chapters write, read as a drafter reads them before
// signing: ID symbols apart from each other with leaders that leave the balloon's edge and reach
// beyond it, title blocks that state the scale the views are drawn at, section hatching only of
// the bodies the view shows (no hidden component, no pocketing body over its part) and touching
// cut faces hatched in different directions. Each picture is read from the end-to-end run's folder
// (build/e2e-work/<script>), which these cases need to have run first.
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Point = std::array<double, 2>;

struct Sheet {
    pugi::xml_document doc;
    pugi::xml_node svg;
    bool load(const std::string& script, const std::string& file) {
        const std::string path = ortz::test::binary_path(("/e2e-work/" + script + "/" + file).c_str());
        if (!doc.load_file(path.c_str())) return false;
        svg = doc.child("svg");
        return bool(svg);
    }
};

std::vector<double> numbers_of(const std::string& text) {
    std::vector<double> out;
    static const std::regex number(R"(-?\d+(\.\d+)?(e-?\d+)?)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it)
        out.push_back(std::stod(it->str()));
    return out;
}

std::vector<Point> points_of_text(const std::string& text) {
    std::vector<Point> out;
    const std::vector<double> n = numbers_of(text);
    for (size_t i = 0; i + 1 < n.size(); i += 2)
        out.push_back({n[i], n[i + 1]});
    return out;
}

std::vector<Point> points_of(pugi::xml_node shape) {
    std::vector<Point> out;
    const std::string name = shape.name();
    std::vector<double> n;
    if (name == "line") {
        n = {shape.attribute("x1").as_double(), shape.attribute("y1").as_double(),
             shape.attribute("x2").as_double(), shape.attribute("y2").as_double()};
    } else if (name == "polyline") {
        n = numbers_of(shape.attribute("points").value());
    } else if (name == "path") {
        n = numbers_of(shape.attribute("d").value());
    }
    for (size_t i = 0; i + 1 < n.size(); i += 2)
        out.push_back({n[i], n[i + 1]});
    return out;
}

// --- ID symbols

struct Balloon {
    Point centre;
    double radius;
};

void check_balloons(const Sheet& sheet, const std::string& name) {
    pugi::xml_node symbols = sheet.svg.find_child_by_attribute("g", "class", "symbols");
    ASSERT_TRUE(symbols) << name;
    std::vector<Balloon> balloons;
    std::vector<std::vector<Point>> leaders;
    for (pugi::xml_node n : symbols.children()) {
        if (std::string(n.name()) == "circle")
            balloons.push_back({{n.attribute("cx").as_double(), n.attribute("cy").as_double()},
                                n.attribute("r").as_double()});
        else if (std::string(n.name()) == "line" || std::string(n.name()) == "polyline")
            leaders.push_back(points_of(n));
    }
    ASSERT_FALSE(balloons.empty()) << name;
    for (size_t i = 0; i < balloons.size(); ++i) {
        for (size_t j = i + 1; j < balloons.size(); ++j) {
            const double d = std::hypot(balloons[i].centre[0] - balloons[j].centre[0],
                                        balloons[i].centre[1] - balloons[j].centre[1]);
            EXPECT_GE(d, balloons[i].radius + balloons[j].radius)
                << name << ": balloons at " << balloons[i].centre[0] << "," << balloons[i].centre[1]
                << " and " << balloons[j].centre[0] << "," << balloons[j].centre[1];
        }
    }
    EXPECT_EQ(leaders.size(), balloons.size()) << name;
    for (const auto& leader : leaders) {
        ASSERT_GE(leader.size(), 2u);
        // It leaves a balloon at its edge ...
        const Balloon* from = nullptr;
        for (const Balloon& b : balloons) {
            if (std::fabs(std::hypot(leader[0][0] - b.centre[0], leader[0][1] - b.centre[1]) - b.radius) <
                1e-3)
                from = &b;
        }
        ASSERT_NE(from, nullptr) << name << ": leader from " << leader[0][0] << "," << leader[0][1];
        // ... and is longer than the balloon's radius.
        double length = 0;
        for (size_t i = 1; i < leader.size(); ++i)
            length += std::hypot(leader[i][0] - leader[i - 1][0], leader[i][1] - leader[i - 1][1]);
        EXPECT_GT(length, from->radius) << name << ": leader from " << leader[0][0] << "," << leader[0][1];
    }
}

// --- title block

void check_title_scale(const Sheet& sheet, const std::string& name) {
    std::map<double, int> scales;
    for (pugi::xml_node g : sheet.svg.children("g"))
        if (std::string(g.attribute("class").value()) == "view")
            ++scales[g.attribute("data-scale").as_double()];
    ASSERT_FALSE(scales.empty()) << name;
    const double common = std::max_element(scales.begin(), scales.end(), [](auto& a, auto& b) {
                              return a.second < b.second;
                          })->first;
    // Every ratio written on the sheet (the title block's scale) states it.
    static const std::regex ratio(R"(^(\d+(\.\d+)?):(\d+(\.\d+)?)$)");
    int found = 0;
    for (pugi::xml_node t : sheet.svg.find_child_by_attribute("g", "class", "notes").children("text")) {
        std::smatch m;
        const std::string text = t.text().get();
        if (!std::regex_match(text, m, ratio)) continue;
        ++found;
        EXPECT_NEAR(std::stod(m[1].str()) / std::stod(m[3].str()), common, 1e-3)
            << name << ": title says " << text;
    }
    EXPECT_EQ(found, 1) << name;
}

// --- sections

struct Hatch {
    std::string component;
    double angle = 0;
    std::vector<Point> points;
    std::array<double, 4> box{1e300, 1e300, -1e300, -1e300};
};

std::vector<Hatch> hatches_of(const Sheet& sheet) {
    std::map<std::string, double> angles;
    for (pugi::xml_node p : sheet.svg.child("defs").children("pattern"))
        angles[p.attribute("id").value()] = p.attribute("data-angle").as_double();
    std::vector<Hatch> out;
    for (pugi::xml_node g : sheet.svg.children("g")) {
        for (pugi::xml_node p : g.children("path")) {
            if (std::string(p.attribute("class").value()) != "hatch") continue;
            Hatch h;
            h.component = p.attribute("data-component").value();
            const std::string fill = p.attribute("fill").value();
            h.angle = angles[fill.substr(5, fill.size() - 6)];
            h.points = points_of(p);
            for (const Point& q : h.points) {
                h.box = {std::min(h.box[0], q[0]), std::min(h.box[1], q[1]), std::max(h.box[2], q[0]),
                         std::max(h.box[3], q[1])};
            }
            out.push_back(h);
        }
    }
    return out;
}

double segment_distance(const Point& p, const Point& a, const Point& b) {
    const double dx = b[0] - a[0], dy = b[1] - a[1], len = dx * dx + dy * dy;
    const double t = len > 0 ? std::clamp(((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / len, 0.0, 1.0) : 0.0;
    return std::hypot(p[0] - a[0] - t * dx, p[1] - a[1] - t * dy);
}

// A stretch of outline (not a single point) of one region runs along the other's.
bool share_outline(const Hatch& a, const Hatch& b) {
    int on = 0;
    for (size_t i = 0; i + 1 < a.points.size(); ++i) {
        const Point mid{(a.points[i][0] + a.points[i + 1][0]) / 2, (a.points[i][1] + a.points[i + 1][1]) / 2};
        if (std::hypot(a.points[i + 1][0] - a.points[i][0], a.points[i + 1][1] - a.points[i][1]) < 1e-3)
            continue;
        for (size_t j = 0; j + 1 < b.points.size(); ++j) {
            if (segment_distance(mid, b.points[j], b.points[j + 1]) < 1e-3) {
                ++on;
                break;
            }
        }
    }
    return on > 0;
}

void check_sections(const Sheet& sheet, const std::string& name, const std::set<std::string>& hidden) {
    const std::vector<Hatch> hatches = hatches_of(sheet);
    ASSERT_FALSE(hatches.empty()) << name;
    for (const Hatch& h : hatches) {
        EXPECT_FALSE(h.component.empty()) << name;
        EXPECT_EQ(hidden.count(h.component), 0u)
            << name << ": " << h.component << " is hidden in the section";
    }
    for (size_t i = 0; i < hatches.size(); ++i) {
        for (size_t j = i + 1; j < hatches.size(); ++j) {
            const Hatch &a = hatches[i], &b = hatches[j];
            // A pocketing body drawn over its own part: two regions of one component overlapping.
            const double w = std::min(a.box[2], b.box[2]) - std::max(a.box[0], b.box[0]);
            const double h = std::min(a.box[3], b.box[3]) - std::max(a.box[1], b.box[1]);
            if (a.component == b.component) {
                EXPECT_FALSE(w > 1e-3 && h > 1e-3)
                    << name << ": " << a.component << " hatched twice over itself";
            }
            if (share_outline(a, b) || share_outline(b, a)) {
                EXPECT_NE(a.angle, b.angle) << name << ": " << a.component << " and " << b.component
                                            << " touch with one hatch direction";
            }
        }
    }
}

// --- what stands on the sheet

using Box = std::array<double, 4>; // x low, y low, x high, y high (picture coordinates)

void grow(Box& box, double x, double y) {
    box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
}

// Everything a group draws: its lines, outlines and circles, and the texts within it (a character
// about 0.6 of its height wide, set on its baseline).
void grow_by_drawing(Box& box, pugi::xml_node group) {
    for (pugi::xml_node n : group.children()) {
        const std::string name = n.name();
        if (name == "g") {
            grow_by_drawing(box, n);
        } else if (name == "circle") {
            const double x = n.attribute("cx").as_double(), y = n.attribute("cy").as_double(),
                         r = n.attribute("r").as_double();
            grow(box, x - r, y - r);
            grow(box, x + r, y + r);
        } else if (name == "rect") {
            const double x = n.attribute("x").as_double(), y = n.attribute("y").as_double();
            grow(box, x, y);
            grow(box, x + n.attribute("width").as_double(), y + n.attribute("height").as_double());
        } else if (name == "text") {
            // Small lettering is written large and scaled down ("scale(k)").
            double k = 1;
            if (const std::vector<double> f = numbers_of(n.attribute("transform").value()); !f.empty())
                k = f[0];
            const double x = k * n.attribute("x").as_double(), y = k * n.attribute("y").as_double();
            const double size = k * n.attribute("font-size").as_double();
            const double w = 0.6 * size * static_cast<double>(std::string(n.text().get()).size());
            const std::string anchor = n.attribute("text-anchor").value();
            const double left = anchor == "middle" ? x - w / 2 : anchor == "end" ? x - w : x;
            grow(box, left, y - size);
            grow(box, left + w, y);
        } else {
            for (const Point& q : points_of(n))
                grow(box, q[0], q[1]);
        }
    }
}

bool overlap(const Box& a, const Box& b) {
    return std::min(a[2], b[2]) - std::max(a[0], b[0]) > 1e-6 &&
           std::min(a[3], b[3]) - std::max(a[1], b[1]) > 1e-6;
}

} // namespace

// The distance of a point from a polyline.
static double distance_to(const Point& p, const std::vector<Point>& line) {
    double best = 1e300;
    for (size_t i = 1; i < line.size(); ++i) {
        const Point& a = line[i - 1];
        const Point& b = line[i];
        const double dx = b[0] - a[0], dy = b[1] - a[1], len2 = dx * dx + dy * dy;
        double t = len2 > 0 ? ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / len2 : 0;
        t = std::clamp(t, 0.0, 1.0);
        best = std::min(best, std::hypot(p[0] - (a[0] + t * dx), p[1] - (a[1] + t * dy)));
    }
    return best;
}

// After the model changed (the mold base grew), the views were updated and Auto Create pressed
// again: each leader ends on the edge of its component as the model now is (the picture carries
// that edge, seen in the view, with the leader), and the balloons stand apart, outside every view.
TEST(SheetPictures, IdSymbolsFollowTheirComponentsAfterAModelChange) {
    for (const char* file : {"housing_assembly.svg", "housing_assembly_changed.svg"}) {
        Sheet sheet;
        ASSERT_TRUE(sheet.load("demo", file)) << file;
        check_balloons(sheet, file);
        pugi::xml_node symbols = sheet.svg.find_child_by_attribute("g", "class", "symbols");
        int checked = 0;
        for (pugi::xml_node n : symbols.children()) {
            if (!n.attribute("data-on")) continue;
            const std::vector<Point> leader = points_of(n);
            ASSERT_GE(leader.size(), 2u);
            const std::vector<Point> edge = points_of_text(n.attribute("data-on").value());
            EXPECT_LT(distance_to(leader.back(), edge), 0.05)
                << file << ": the leader to " << n.attribute("data-component").value() << " ends at "
                << leader.back()[0] << "," << leader.back()[1] << ", off its edge";
            ++checked;
        }
        EXPECT_EQ(checked, 17) << file;
        // Balloons and leader ends keep off the section line (its cut, arrows and letters).
        Box cut_box{1e300, 1e300, -1e300, -1e300};
        for (pugi::xpath_node g : sheet.svg.select_nodes("//g[@class='section-line']"))
            grow_by_drawing(cut_box, g.node());
        ASSERT_LT(cut_box[0], cut_box[2]) << file;
        for (pugi::xml_node c : symbols.children("circle")) {
            const double x = c.attribute("cx").as_double(), y = c.attribute("cy").as_double(),
                         r = c.attribute("r").as_double();
            EXPECT_FALSE(overlap({x - r, y - r, x + r, y + r}, cut_box))
                << file << ": balloon at " << x << "," << y << " on the section line";
        }
        // No two leaders cross.
        std::vector<std::vector<Point>> leaders;
        for (pugi::xml_node n : symbols.children())
            if (n.attribute("data-on")) leaders.push_back(points_of(n));
        auto side = [](const Point& p, const Point& q, const Point& r) {
            return (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0]);
        };
        for (size_t i = 0; i < leaders.size(); ++i) {
            for (size_t j = i + 1; j < leaders.size(); ++j) {
                const Point &a0 = leaders[i].front(), &a1 = leaders[i].back(), &b0 = leaders[j].front(),
                            &b1 = leaders[j].back();
                const bool cross = side(b0, b1, a0) * side(b0, b1, a1) < -1e-9 &&
                                   side(a0, a1, b0) * side(a0, a1, b1) < -1e-9;
                EXPECT_FALSE(cross) << file << ": leaders from " << a0[0] << "," << a0[1] << " and " << b0[0]
                                    << "," << b0[1] << " cross";
            }
        }
        std::vector<std::pair<std::string, Box>> views;
        for (pugi::xml_node g : sheet.svg.children("g")) {
            if (std::string(g.attribute("class").value()) != "view") continue;
            Box box{1e300, 1e300, -1e300, -1e300};
            grow_by_drawing(box, g);
            views.emplace_back(g.attribute("id").value(), box);
        }
        for (pugi::xml_node c : symbols.children("circle")) {
            const double x = c.attribute("cx").as_double(), y = c.attribute("cy").as_double(),
                         r = c.attribute("r").as_double();
            for (const auto& [id, v] : views)
                EXPECT_FALSE(overlap({x - r, y - r, x + r, y + r}, v))
                    << file << ": balloon at " << x << "," << y << " over view " << id;
        }
    }
}

// Every text of the parts list stays inside its cell (a character about 0.6 of its height wide).
TEST(SheetPictures, PartsListTextsFitTheirCells) {
    Sheet sheet;
    ASSERT_TRUE(sheet.load("demo", "housing_assembly.svg"));
    for (pugi::xml_node table : sheet.svg.children("g")) {
        if (std::string(table.attribute("class").value()) != "table") continue;
        std::vector<std::array<double, 4>> cells;
        for (pugi::xml_node r : table.children("rect"))
            cells.push_back({r.attribute("x").as_double(), r.attribute("y").as_double(),
                             r.attribute("width").as_double(), r.attribute("height").as_double()});
        for (pugi::xml_node t : table.children("text")) {
            const double x = t.attribute("x").as_double(), y = t.attribute("y").as_double();
            const double width =
                0.6 * t.attribute("font-size").as_double() * std::string(t.text().get()).size();
            for (const auto& c : cells) {
                if (x > c[0] && x < c[0] + c[2] && y > c[1] && y < c[1] + c[3]) {
                    EXPECT_LE(width, c[2]) << t.text().get();
                }
            }
        }
    }
}

TEST(SheetPictures, TitleBlocksStateTheViewsScale) {
    const std::pair<const char*, const char*> pictures[] = {
        {"demo", "housing_assembly.svg"},
        {"demo", "housing_core_insert.svg"},
        {"component_drawing", "component_drawing.svg"},
        {"die_road", "die_road_assembly.svg"},
        {"housing_inch", "housing_inch.svg"},
        {"component_drawing_fit", "component_pin_a4.svg"},
        {"component_drawing_fit", "component_core_a3.svg"},
        {"component_drawing_fit", "component_core_a4.svg"}};
    for (const auto& [script, file] : pictures) {
        Sheet sheet;
        ASSERT_TRUE(sheet.load(script, file)) << file;
        check_title_scale(sheet, file);
    }
    // A component's drawing names its part, not the template's placeholder.
    for (const auto& [script, file, part] :
         {std::tuple<const char*, const char*, const char*>{"demo", "housing_core_insert.svg",
                                                            "housing_core"},
          {"component_drawing", "component_drawing.svg", "mold_demo_ejector_plate"}}) {
        Sheet sheet;
        ASSERT_TRUE(sheet.load(script, file)) << file;
        std::set<std::string> texts;
        for (pugi::xml_node t : sheet.svg.find_child_by_attribute("g", "class", "notes").children("text"))
            texts.insert(t.text().get());
        EXPECT_EQ(texts.count("COMPONENT"), 0u) << file;
        EXPECT_EQ(texts.count(part), 1u) << file;
    }
}

TEST(SheetPictures, SectionsHatchOnlyShownBodiesAndNeighboursApart) {
    Sheet mold, die;
    ASSERT_TRUE(mold.load("demo", "housing_assembly_views.svg"));
    check_sections(mold, "housing_assembly_views.svg", {"INSERT_POCKET", "LAYOUT", "TRIM"});
    ASSERT_TRUE(die.load("die_road", "die_road_assembly.svg"));
    check_sections(die, "die_road_assembly.svg", {"STRIP", "DIE_VAR"});
}

// The section line edited through the views page (tests/e2e/section_line_edit.ortz): a second cut
// 10 mm above the first, the line stepping between them; the section still hatched as it should.
TEST(SheetPictures, SectionLineEditedThroughTheViewsPage) {
    Sheet sheet;
    ASSERT_TRUE(sheet.load("section_line_edit", "section_line_edit.svg"));
    pugi::xpath_node line = sheet.svg.select_node("//g[@class='section-line']/*[@class='cutline']");
    ASSERT_TRUE(line);
    const std::vector<Point> points = points_of(line.node());
    ASSERT_EQ(points.size(), 4u);
    EXPECT_NEAR(std::fabs(points[0][1] - points[3][1]), 10, 1e-6);
    check_sections(sheet, "section_line_edit.svg", {});
}

// A die's parts list as long as twenty rows (tests/e2e/die_long_parts_list.ortz) and the shipped
// road's shorter one stand beside the views, not over any of them.
TEST(SheetPictures, PartsListsKeepClearOfTheViews) {
    for (const auto& [script, file] :
         {std::pair<const char*, const char*>{"die_road", "die_road_assembly.svg"},
          {"die_long_parts_list", "die_long_parts_list.svg"},
          {"demo", "housing_assembly.svg"},
          {"housing_inch", "housing_inch.svg"}}) {
        Sheet sheet;
        ASSERT_TRUE(sheet.load(script, file)) << file;
        std::vector<Box> tables;
        std::vector<std::pair<std::string, Box>> views;
        for (pugi::xml_node g : sheet.svg.children("g")) {
            Box box{1e300, 1e300, -1e300, -1e300};
            grow_by_drawing(box, g);
            if (std::string(g.attribute("class").value()) == "table") tables.push_back(box);
            if (std::string(g.attribute("class").value()) == "view")
                views.emplace_back(g.attribute("id").value(), box);
        }
        ASSERT_FALSE(tables.empty()) << file;
        ASSERT_FALSE(views.empty()) << file;
        for (const Box& t : tables) {
            for (const auto& [id, v] : views) {
                EXPECT_FALSE(overlap(t, v)) << file << ": the parts list (" << t[0] << "," << t[1] << ")-("
                                            << t[2] << "," << t[3] << ") runs over view " << id << " ("
                                            << v[0] << "," << v[1] << ")-(" << v[2] << "," << v[3] << ")";
            }
        }
    }
}

// ID symbols keep clear of every label and note on the sheet (a section's "SECTION A-A", a section
// line's arrows and letters, the title block's notes, the parts list's texts) on every shipped
// sheet with balloons (and the A3 drawing moved onto A4), in either unit
// system: each balloon keeps a margin of a tenth of its radius from each text, each leader passes
// no text (its box grown by that margin), and no leader passes closer than a twentieth of a
// balloon's radius by another leader's end.
TEST(SheetPictures, IdSymbolsKeepClearOfLabelsAndNotes) {
    const std::pair<const char*, const char*> pictures[] = {
        {"demo", "housing_assembly.svg"},
        {"demo", "housing_assembly_changed.svg"},
        {"die_road", "die_road_assembly.svg"},
        {"housing_inch", "housing_inch.svg"},
        {"drawing_template_units", "housing_on_b.svg"},
        {"drawing_inch_part_metric_sheet", "cup_on_a3.svg"},
        {"drawing_template_change", "template_a4.svg"},
        {"demo_template_a4", "demo_a4.svg"},
        {"demo_template_b", "demo_b.svg"},
        {"stepped_section_leaders", "stepped_section_leaders.svg"},
        {"die_stepped_section", "die_stepped_section.svg"},
    };
    auto meets = [](const Point& a, const Point& b, const Box& box) {
        double t0 = 0, t1 = 1;
        for (int axis = 0; axis < 2; ++axis) {
            const double d = b[axis] - a[axis];
            if (std::fabs(d) < 1e-12) {
                if (a[axis] < box[axis] || a[axis] > box[axis + 2]) return false;
                continue;
            }
            double u = (box[axis] - a[axis]) / d, v = (box[axis + 2] - a[axis]) / d;
            if (u > v) std::swap(u, v);
            t0 = std::max(t0, u);
            t1 = std::min(t1, v);
            if (t0 > t1) return false;
        }
        return true;
    };
    for (const auto& [script, file] : pictures) {
        Sheet sheet;
        ASSERT_TRUE(sheet.load(script, file)) << file;
        std::vector<std::pair<std::string, Box>> texts;
        for (pugi::xml_node g : sheet.svg.children("g")) {
            if (std::string(g.attribute("class").value()) == "symbols") continue;
            for (pugi::xpath_node t : g.select_nodes(".//text")) {
                Box box{1e300, 1e300, -1e300, -1e300};
                pugi::xml_document one;
                one.append_copy(t.node());
                grow_by_drawing(box, one);
                texts.emplace_back(t.node().text().get(), box);
            }
            // A section line's arrows (their shafts and heads), beside its letters.
            for (pugi::xpath_node a : g.select_nodes(".//g[@class='section-line']/*[@class='frame' or "
                                                     "@class='arrow']")) {
                Box box{1e300, 1e300, -1e300, -1e300};
                for (const Point& q : points_of_text(a.node().attribute("points").value()))
                    grow(box, q[0], q[1]);
                for (const Point& q : points_of(a.node()))
                    grow(box, q[0], q[1]);
                texts.emplace_back(std::string("the arrow of section line ") +
                                       a.parent().attribute("data-letter").value(),
                                   box);
            }
        }
        ASSERT_FALSE(texts.empty()) << file;
        pugi::xml_node symbols = sheet.svg.find_child_by_attribute("g", "class", "symbols");
        ASSERT_TRUE(symbols) << file;
        double radius = 0;
        int balloons = 0;
        for (pugi::xml_node c : symbols.children("circle")) {
            ++balloons;
            const double x = c.attribute("cx").as_double(), y = c.attribute("cy").as_double(),
                         r = c.attribute("r").as_double();
            radius = std::max(radius, r);
            const double m = r / 10;
            const Box b{x - r - m, y - r - m, x + r + m, y + r + m};
            for (const auto& [text, box] : texts)
                EXPECT_FALSE(overlap(b, box))
                    << file << ": balloon at " << x << "," << y << " on or beside \"" << text << "\"";
        }
        ASSERT_GT(balloons, 0) << file;
        std::vector<std::vector<Point>> leaders;
        for (pugi::xml_node n : symbols.children())
            if (std::string(n.name()) == "line" || std::string(n.name()) == "polyline")
                leaders.push_back(points_of(n));
        const double m = radius / 10;
        for (const auto& leader : leaders) {
            for (size_t i = 1; i < leader.size(); ++i) {
                for (const auto& [text, box] : texts)
                    EXPECT_FALSE(
                        meets(leader[i - 1], leader[i], {box[0] - m, box[1] - m, box[2] + m, box[3] + m}))
                        << file << ": the leader from " << leader.front()[0] << "," << leader.front()[1]
                        << " runs through \"" << text << "\"";
            }
            for (const auto& other : leaders) {
                if (&other == &leader) continue;
                EXPECT_GE(distance_to(other.back(), leader), radius / 20)
                    << file << ": the leader from " << leader.front()[0] << "," << leader.front()[1]
                    << " passes by the end of the one from " << other.front()[0] << "," << other.front()[1];
            }
        }
    }
}

// Each edge of a view is drawn once: a circle seen edge-on (its near half visible, its far half
// behind it) is one stroke, and no hidden edge is drawn under a visible one, whether straight or a
// circle seen face-on (a through hole's far rim under its near one).
TEST(SheetPictures, EdgesDrawnOnceAndNoHiddenEdgeUnderAVisibleOne) {
    const std::pair<const char*, const char*> pictures[] = {
        {"demo", "housing_core_insert.svg"},  {"demo", "housing_assembly_views.svg"},
        {"demo", "housing_assembly.svg"},     {"component_drawing", "component_drawing.svg"},
        {"housing_inch", "housing_inch.svg"}, {"die_road", "die_road_assembly.svg"}};
    struct Stroke {
        bool visible;
        Point a, b;
    };
    struct Circle {
        bool visible;
        double x, y, r;
    };
    for (const auto& [script, file] : pictures) {
        Sheet sheet;
        ASSERT_TRUE(sheet.load(script, file)) << file;
        for (pugi::xml_node g : sheet.svg.children("g")) {
            if (std::string(g.attribute("class").value()) != "view") continue;
            const std::string view = g.attribute("id").value();
            std::vector<Stroke> strokes;
            std::vector<Circle> circles;
            // No stroke of a view twice (the coinciding holes of stacked plates, the shared outline
            // of two touching bodies' sections).
            std::map<std::string, int> seen;
            for (pugi::xml_node n : g.children()) {
                std::string text = n.name();
                for (pugi::xml_attribute a : n.attributes())
                    if (std::string(a.name()) != "style")
                        text += std::string(" ") + a.name() + "=" + a.value();
                EXPECT_EQ(++seen[text], 1) << file << " " << view << ": drawn again: " << text;
            }
            for (pugi::xml_node n : g.children()) {
                const std::string cls = n.attribute("class").value(), name = n.name();
                if (cls != "edge" && cls != "hidden") continue;
                const bool visible = cls == "edge";
                if (name == "circle") {
                    circles.push_back({visible, n.attribute("cx").as_double(), n.attribute("cy").as_double(),
                                       n.attribute("r").as_double()});
                } else if (name == "path" &&
                           std::string(n.attribute("d").value()).find('A') != std::string::npos) {
                    // An arc: its start point and radius, its centre unknown here; full circles are
                    // what face-on rims are drawn as.
                } else {
                    const std::vector<Point> p = points_of(n);
                    for (size_t i = 1; i < p.size(); ++i)
                        strokes.push_back({visible, p[i - 1], p[i]});
                }
            }
            for (size_t i = 0; i < strokes.size(); ++i) {
                const Stroke& s = strokes[i];
                const double len = std::hypot(s.b[0] - s.a[0], s.b[1] - s.a[1]);
                if (len < 1e-6) continue;
                const double ux = (s.b[0] - s.a[0]) / len, uy = (s.b[1] - s.a[1]) / len;
                for (size_t j = i + 1; j < strokes.size(); ++j) {
                    const Stroke& t = strokes[j];
                    auto off = [&](const Point& q) {
                        return std::fabs((q[0] - s.a[0]) * uy - (q[1] - s.a[1]) * ux);
                    };
                    if (off(t.a) > 1e-3 || off(t.b) > 1e-3) continue;
                    double u = (t.a[0] - s.a[0]) * ux + (t.a[1] - s.a[1]) * uy;
                    double v = (t.b[0] - s.a[0]) * ux + (t.b[1] - s.a[1]) * uy;
                    if (u > v) std::swap(u, v);
                    const double shared = std::min(len, v) - std::max(0.0, u);
                    EXPECT_LE(shared, 1e-2)
                        << file << " " << view << ": " << (s.visible ? "visible" : "hidden")
                        << " stroke from " << s.a[0] << "," << s.a[1] << " drawn over by a "
                        << (t.visible ? "visible" : "hidden") << " one for " << shared;
                }
            }
            for (const Circle& h : circles) {
                if (h.visible) continue;
                for (const Circle& c : circles) {
                    EXPECT_FALSE(c.visible && std::fabs(c.x - h.x) < 1e-3 && std::fabs(c.y - h.y) < 1e-3 &&
                                 std::fabs(c.r - h.r) < 1e-3)
                        << file << " " << view << ": hidden circle at " << h.x << "," << h.y
                        << " under a visible one";
                }
            }
        }
    }
}

// --- component drawings at a scale a drafter would choose

namespace {

struct SheetBox {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    void add(double x, double y) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    bool empty() const { return x0 > x1; }
    bool overlaps(const SheetBox& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    bool inside(const SheetBox& o) const { return x0 > o.x0 && x1 < o.x1 && y0 > o.y0 && y1 < o.y1; }
};

// The sheet's border (the frame lines' box) and its title block (the frame lines inside the border).
void frame_boxes(const Sheet& sheet, SheetBox* border, SheetBox* title) {
    std::vector<std::vector<Point>> lines;
    for (pugi::xml_node n : sheet.svg.child("g").children("line"))
        if (std::string(n.attribute("class").value()) == "frame") lines.push_back(points_of(n));
    for (const auto& l : lines)
        for (const Point& p : l)
            border->add(p[0], p[1]);
    auto on_border = [&](const Point& a, const Point& b) {
        const double e = 1e-6;
        return (std::fabs(a[0] - b[0]) < e &&
                (std::fabs(a[0] - border->x0) < e || std::fabs(a[0] - border->x1) < e)) ||
               (std::fabs(a[1] - b[1]) < e &&
                (std::fabs(a[1] - border->y0) < e || std::fabs(a[1] - border->y1) < e));
    };
    for (const auto& l : lines)
        if (l.size() == 2 && !on_border(l[0], l[1]))
            for (const Point& p : l)
                title->add(p[0], p[1]);
}

// What a view draws of its part (visible and hidden edges), on the sheet.
SheetBox view_box(pugi::xml_node view) {
    SheetBox box;
    for (pugi::xml_node n : view.children()) {
        const std::string kind = n.attribute("class").value();
        if (kind != "edge" && kind != "hidden") continue;
        if (std::string(n.name()) == "circle") {
            const double cx = n.attribute("cx").as_double(), cy = n.attribute("cy").as_double(),
                         r = n.attribute("r").as_double();
            box.add(cx - r, cy - r);
            box.add(cx + r, cy + r);
            continue;
        }
        for (const Point& p : points_of(n))
            box.add(p[0], p[1]);
    }
    return box;
}

// Component drawings made without a scale asked for (tests/e2e/component_drawing_fit.ortz): an
// ejector pin of 6 x 150 on A4, the sample core on A3 and its ejector plate on A4; and the plate on
// A3 through the older build's classic dialog (tests/e2e/legacy_component_drawing.ortz). Every view is
// drawn at one drafting scale, lies inside the border, clear of the title block and of the other
// views, and the part is large enough to read: its longest view takes at least three tenths of the
// height inside the border (at 3:10 the pin's would be 45 of 190 mm, the core's 60 of 277).
TEST(SheetPictures, ComponentDrawingsFitTheirSheetsAtADraftingScale) {
    static const double kDraftingScales[] = {2, 1.5, 1, 0.75, 0.5, 0.4, 0.3, 0.25, 0.2, 0.15, 0.1};
    struct Picture {
        const char* script;
        const char* file;
        double scale;
    } pictures[] = {{"component_drawing_fit", "component_pin_a4.svg", 0.4},
                    {"component_drawing_fit", "component_core_a3.svg", 0.5},
                    {"component_drawing_fit", "component_plate_a4.svg", 0.5},
                    // The older build's classic dialog: the plate on A3.
                    {"legacy_component_drawing", "legacy_component_drawing.svg", 0.75}};
    for (const Picture& p : pictures) {
        SCOPED_TRACE(p.file);
        Sheet sheet;
        ASSERT_TRUE(sheet.load(p.script, p.file));
        SheetBox border, title;
        frame_boxes(sheet, &border, &title);
        ASSERT_FALSE(border.empty());
        ASSERT_FALSE(title.empty());
        std::vector<std::pair<std::string, SheetBox>> views;
        std::set<double> scales;
        for (pugi::xml_node g : sheet.svg.children("g")) {
            if (std::string(g.attribute("class").value()) != "view") continue;
            views.emplace_back(g.attribute("id").value(), view_box(g));
            scales.insert(g.attribute("data-scale").as_double());
        }
        ASSERT_EQ(views.size(), 3u);
        ASSERT_EQ(scales.size(), 1u);
        EXPECT_NEAR(*scales.begin(), p.scale, 1e-9);
        EXPECT_NE(std::find_if(std::begin(kDraftingScales), std::end(kDraftingScales),
                               [&](double s) { return std::fabs(s - *scales.begin()) < 1e-9; }),
                  std::end(kDraftingScales));
        double longest = 0;
        for (size_t i = 0; i < views.size(); ++i) {
            const auto& [name, box] = views[i];
            ASSERT_FALSE(box.empty()) << name;
            EXPECT_TRUE(box.inside(border)) << name;
            EXPECT_FALSE(box.overlaps(title)) << name;
            for (size_t j = i + 1; j < views.size(); ++j)
                EXPECT_FALSE(box.overlaps(views[j].second)) << name << " " << views[j].first;
            longest = std::max({longest, box.x1 - box.x0, box.y1 - box.y0});
        }
        EXPECT_GE(longest, 0.3 * (border.y1 - border.y0));
    }
}

// A component drawing shows the part as it is made, at its true size: an ejector pin of 6 by 150
// with a head of 12 by 6, drawn by the host's component drawing class on A4 at 2:5
// (tests/e2e/component_drawing_fit.ortz) and by the older build's classic dialog on A3 at 1:2
// (tests/e2e/legacy_component_drawing_pin.ortz). Its visible edges are the pin's: in plan the
// circles of the shank and the head; from the front and the side the head's two edges and the
// shank's two, as far apart as the pin is wide, the pin as long as it is, and no hidden edge (the
// pin has no hole). The pocket body around it (13 across the head, 6.5 along the shank, half a
// millimetre over its head) is no edge of the drawing.
TEST(SheetPictures, ComponentDrawingsShowThePartAtItsTrueSize) {
    const double pin_dia = 6, pin_length = 150, head_dia = 12, head_thk = 6;
    struct Picture {
        const char* script;
        const char* file;
        double scale;
    } pictures[] = {{"component_drawing_fit", "component_pin_a4.svg", 0.4},
                    {"legacy_component_drawing_pin", "legacy_component_pin.svg", 0.5}};
    for (const Picture& p : pictures) {
        SCOPED_TRACE(p.file);
        Sheet sheet;
        ASSERT_TRUE(sheet.load(p.script, p.file));
        const double s = p.scale, e = 1e-6;
        int views = 0;
        for (pugi::xml_node g : sheet.svg.children("g")) {
            if (std::string(g.attribute("class").value()) != "view") continue;
            ++views;
            const std::string name = g.attribute("id").value();
            SCOPED_TRACE(name);
            EXPECT_NEAR(g.attribute("data-scale").as_double(), s, 1e-9);
            std::multiset<double> radii;
            std::set<long> verticals; // x of the vertical edges, in thousandths
            SheetBox box;
            int hidden = 0;
            for (pugi::xml_node n : g.children()) {
                const std::string kind = n.attribute("class").value();
                hidden += kind == "hidden";
                if (kind != "edge") continue;
                if (std::string(n.name()) == "circle") {
                    radii.insert(std::round(n.attribute("r").as_double() * 1000) / 1000);
                    continue;
                }
                const std::vector<Point> points = points_of(n);
                for (const Point& q : points)
                    box.add(q[0], q[1]);
                if (points.size() == 2 && std::fabs(points[0][0] - points[1][0]) < e)
                    verticals.insert(std::lround(points[0][0] * 1000));
            }
            EXPECT_EQ(hidden, 0);
            if (name.rfind("TOP", 0) == 0) {
                EXPECT_EQ(radii, (std::multiset<double>{std::round(pin_dia / 2 * s * 1000) / 1000,
                                                        std::round(head_dia / 2 * s * 1000) / 1000}));
                continue;
            }
            ASSERT_FALSE(box.empty());
            EXPECT_NEAR(box.x1 - box.x0, head_dia * s, e);
            EXPECT_NEAR(box.y1 - box.y0, (pin_length + head_thk) * s, e);
            const double mid = (box.x0 + box.x1) / 2;
            std::set<long> expected;
            for (double x : {-head_dia / 2, -pin_dia / 2, pin_dia / 2, head_dia / 2})
                expected.insert(std::lround((mid + x * s) * 1000));
            EXPECT_EQ(verticals, expected);
        }
        EXPECT_EQ(views, 3);
    }
}

} // namespace

// Sheets of either unit system, whatever units the part has (the metric housing on the inch B
// sheet, the inch project on metric A3, and the shipped sheets of like units): every balloon, its
// leader and the parts list stand on the sheet, balloons and lettering are of the sheet's size (a
// balloon between 0.5 and 2 per cent of the sheet's width across its radius, lettering between 0.4
// and 3 per cent of its height), and the balloons keep apart with leaders from their edges.
TEST(SheetPictures, BalloonsListsAndTitlesOfTheSheetsSize) {
    const std::pair<const char*, const char*> pictures[] = {
        {"drawing_template_units", "housing_on_b.svg"},
        {"drawing_inch_part_metric_sheet", "cup_on_a3.svg"},
        {"demo", "housing_assembly.svg"},
        {"housing_inch", "housing_inch.svg"},
        {"die_road", "die_road_assembly.svg"},
        {"demo_template_a4", "demo_a4.svg"},
        {"demo_template_b", "demo_b.svg"},
    };
    for (const auto& [script, file] : pictures) {
        Sheet sheet;
        ASSERT_TRUE(sheet.load(script, file)) << file;
        const std::vector<double> view_box = numbers_of(sheet.svg.attribute("viewBox").value());
        ASSERT_EQ(view_box.size(), 4u) << file;
        const double width = view_box[2], height = view_box[3];
        const Box on_sheet{0, 0, width, height};
        auto inside = [&](const Box& b) {
            return b[0] >= on_sheet[0] - 1e-6 && b[1] >= on_sheet[1] - 1e-6 && b[2] <= on_sheet[2] + 1e-6 &&
                   b[3] <= on_sheet[3] + 1e-6;
        };
        check_balloons(sheet, file);
        pugi::xml_node symbols = sheet.svg.find_child_by_attribute("g", "class", "symbols");
        Box drawn{1e300, 1e300, -1e300, -1e300};
        grow_by_drawing(drawn, symbols);
        EXPECT_TRUE(inside(drawn)) << file << ": balloons and leaders reach (" << drawn[0] << "," << drawn[1]
                                   << ")-(" << drawn[2] << "," << drawn[3] << ")";
        for (pugi::xml_node c : symbols.children("circle")) {
            const double r = c.attribute("r").as_double();
            EXPECT_GE(r, 0.005 * width) << file << ": balloon radius " << r;
            EXPECT_LE(r, 0.02 * width) << file << ": balloon radius " << r;
        }
        int tables = 0;
        for (pugi::xml_node g : sheet.svg.children("g")) {
            const std::string kind = g.attribute("class").value();
            if (kind == "table") {
                ++tables;
                Box box{1e300, 1e300, -1e300, -1e300};
                grow_by_drawing(box, g);
                EXPECT_TRUE(inside(box)) << file << ": the parts list reaches (" << box[0] << "," << box[1]
                                         << ")-(" << box[2] << "," << box[3] << ")";
            }
            if (kind != "table" && kind != "notes") continue;
            for (pugi::xpath_node t : g.select_nodes(".//text")) {
                double k = 1;
                if (const std::vector<double> f = numbers_of(t.node().attribute("transform").value());
                    !f.empty())
                    k = f[0];
                const double size = k * t.node().attribute("font-size").as_double();
                EXPECT_GE(size, 0.004 * height) << file << ": \"" << t.node().text().get() << "\" " << size;
                EXPECT_LE(size, 0.03 * height) << file << ": \"" << t.node().text().get() << "\" " << size;
            }
        }
        EXPECT_GT(tables, 0) << file;
    }
}

// Whether a stroke names the component among those it draws an edge of.
static bool stroke_of(pugi::xml_node stroke, const std::string& component) {
    std::istringstream names(stroke.attribute("data-component").value());
    for (std::string name; names >> name;)
        if (name == component) return true;
    return false;
}

// The distance of a point from the nearest visible stroke a view draws: its edges and section
// curves (lines, polylines, circles and arcs); with a component named, of that component's.
static double to_visible_stroke(const Sheet& sheet, const Point& p, const std::string& component = {}) {
    double best = 1e300;
    for (pugi::xml_node g : sheet.svg.children("g")) {
        if (std::string(g.attribute("class").value()) != "view") continue;
        for (pugi::xml_node n : g.children()) {
            const std::string cls = n.attribute("class").value(), name = n.name();
            if (cls != "edge" && cls != "section") continue;
            if (!component.empty() && !stroke_of(n, component)) continue;
            if (name == "circle") {
                best = std::min(best, std::fabs(std::hypot(p[0] - n.attribute("cx").as_double(),
                                                           p[1] - n.attribute("cy").as_double()) -
                                                n.attribute("r").as_double()));
                continue;
            }
            const std::string d = n.attribute("d").value();
            if (name == "path" && d.find('A') != std::string::npos) {
                // M x0 y0 A r r 0 large sweep x1 y1: the arc's circle through both ends (either
                // centre), near enough to its ends.
                const std::vector<double> v = numbers_of(d);
                if (v.size() < 9) continue;
                const Point a{v[0], v[1]}, b{v[7], v[8]};
                const double r = v[2], half = std::hypot(b[0] - a[0], b[1] - a[1]) / 2;
                if (half < 1e-9 || half > r + 1e-9) continue;
                const double h = std::sqrt(std::max(0.0, r * r - half * half));
                const Point mid{(a[0] + b[0]) / 2, (a[1] + b[1]) / 2},
                    u{(b[0] - a[0]) / (2 * half), (b[1] - a[1]) / (2 * half)};
                for (double side : {-1.0, 1.0}) {
                    const Point c{mid[0] - side * u[1] * h, mid[1] + side * u[0] * h};
                    best = std::min(best, std::fabs(std::hypot(p[0] - c[0], p[1] - c[1]) - r));
                }
                continue;
            }
            best = std::min(best, distance_to(p, points_of(n)));
        }
    }
    return best;
}

// Every leader of every shipped assembly sheet, whatever the unit system, ends on the stroke it
// points to (within half a per cent of the sheet's width), a stroke its view draws as visible,
// and the picture names the component that stroke belongs to: a section curve's through the
// solid its section cut. Every stroke a view draws of the assembly names the components whose
// edges it draws, and the leader's end lies on a visible stroke of its own component (within a
// thousandth of the sheet's width).
TEST(SheetPictures, EveryLeaderEndsOnItsPartAndNamesIt) {
    const std::pair<const char*, const char*> pictures[] = {
        {"demo", "housing_assembly.svg"},
        {"demo", "housing_assembly_changed.svg"},
        {"die_road", "die_road_assembly.svg"},
        {"housing_inch", "housing_inch.svg"},
        {"drawing_template_units", "housing_on_b.svg"},
        {"drawing_inch_part_metric_sheet", "cup_on_a3.svg"},
        {"drawing_template_change", "template_a4.svg"},
        {"demo_template_a4", "demo_a4.svg"},
        {"demo_template_b", "demo_b.svg"},
        {"stepped_section_leaders", "stepped_section_leaders.svg"},
        {"die_stepped_section", "die_stepped_section.svg"},
    };
    for (const auto& [script, file] : pictures) {
        Sheet sheet;
        ASSERT_TRUE(sheet.load(script, file)) << file;
        const std::vector<double> view_box = numbers_of(sheet.svg.attribute("viewBox").value());
        ASSERT_EQ(view_box.size(), 4u) << file;
        for (pugi::xml_node g : sheet.svg.children("g")) {
            if (std::string(g.attribute("class").value()) != "view") continue;
            for (pugi::xml_node n : g.children()) {
                const std::string cls = n.attribute("class").value();
                if (cls != "edge" && cls != "hidden" && cls != "section") continue;
                const std::vector<Point> at = points_of(n);
                EXPECT_FALSE(std::string(n.attribute("data-component").value()).empty())
                    << file << " " << g.attribute("id").value() << ": a " << cls << " stroke "
                    << (at.empty() ? std::string(n.name())
                                   : std::to_string(at[0][0]) + "," + std::to_string(at[0][1]))
                    << " names no component";
            }
        }
        pugi::xml_node symbols = sheet.svg.find_child_by_attribute("g", "class", "symbols");
        ASSERT_TRUE(symbols) << file;
        int leaders = 0;
        for (pugi::xml_node n : symbols.children()) {
            if (std::string(n.attribute("class").value()) != "leader" || std::string(n.name()) == "circle")
                continue;
            ++leaders;
            const std::vector<Point> leader = points_of(n);
            ASSERT_GE(leader.size(), 2u) << file;
            ASSERT_TRUE(n.attribute("data-on")) << file << ": the leader ending at " << leader.back()[0]
                                                << "," << leader.back()[1] << " points at nothing drawn";
            EXPECT_FALSE(std::string(n.attribute("data-component").value()).empty())
                << file << ": the leader ending at " << leader.back()[0] << "," << leader.back()[1]
                << " names no component";
            const std::vector<Point> stroke = points_of_text(n.attribute("data-on").value());
            EXPECT_LT(distance_to(leader.back(), stroke), 0.005 * view_box[2])
                << file << ": the leader to " << n.attribute("data-component").value() << " ends at "
                << leader.back()[0] << "," << leader.back()[1] << ", off its stroke";
            // ... and the view draws that stroke there as visible (no leader on an edge hidden
            // behind other parts or a section's cut faces).
            EXPECT_LT(to_visible_stroke(sheet, leader.back()), 0.005 * view_box[2])
                << file << ": the leader to " << n.attribute("data-component").value() << " ends at "
                << leader.back()[0] << "," << leader.back()[1] << ", on no visible stroke";
            // ... of its own component, as the picture names the strokes' components.
            EXPECT_LT(to_visible_stroke(sheet, leader.back(), n.attribute("data-component").value()),
                      0.001 * view_box[2])
                << file << ": the leader to " << n.attribute("data-component").value() << " ends at "
                << leader.back()[0] << "," << leader.back()[1] << ", on no visible stroke of that component";
        }
        EXPECT_GT(leaders, 0) << file;
    }
}

// Balloons and their leaders stand inside the sheet's border, a tenth of a balloon's radius clear
// of it, and clear by that margin of the parts list (its cells, not only its texts) and of the
// title block, on every shipped sheet with balloons in either unit system and on the A3 drawing
// moved onto A4 (where the list stands over a view: the leaders into that view go elsewhere).
TEST(SheetPictures, BalloonsInsideTheBorderClearOfListsAndTitleBlock) {
    const std::pair<const char*, const char*> pictures[] = {
        {"demo", "housing_assembly.svg"},
        {"demo", "housing_assembly_changed.svg"},
        {"die_road", "die_road_assembly.svg"},
        {"housing_inch", "housing_inch.svg"},
        {"drawing_template_units", "housing_on_b.svg"},
        {"drawing_inch_part_metric_sheet", "cup_on_a3.svg"},
        {"drawing_template_change", "template_a4.svg"},
        {"demo_template_a4", "demo_a4.svg"},
        {"demo_template_b", "demo_b.svg"},
        {"stepped_section_leaders", "stepped_section_leaders.svg"},
        {"die_stepped_section", "die_stepped_section.svg"},
    };
    for (const auto& [script, file] : pictures) {
        SCOPED_TRACE(file);
        Sheet sheet;
        ASSERT_TRUE(sheet.load(script, file));
        SheetBox border, title;
        frame_boxes(sheet, &border, &title);
        ASSERT_FALSE(border.empty());
        std::vector<std::pair<std::string, SheetBox>> taken;
        if (!title.empty()) taken.emplace_back("the title block", title);
        for (pugi::xml_node g : sheet.svg.children("g")) {
            if (std::string(g.attribute("class").value()) != "table") continue;
            Box box{1e300, 1e300, -1e300, -1e300};
            grow_by_drawing(box, g);
            SheetBox t;
            t.add(box[0], box[1]);
            t.add(box[2], box[3]);
            taken.emplace_back("the parts list", t);
        }
        pugi::xml_node symbols = sheet.svg.find_child_by_attribute("g", "class", "symbols");
        ASSERT_TRUE(symbols);
        double radius = 0;
        for (pugi::xml_node c : symbols.children("circle"))
            radius = std::max(radius, c.attribute("r").as_double());
        ASSERT_GT(radius, 0);
        const double m = radius / 10;
        SheetBox inner;
        inner.add(border.x0 + m, border.y0 + m);
        inner.add(border.x1 - m, border.y1 - m);
        for (pugi::xml_node c : symbols.children("circle")) {
            const double x = c.attribute("cx").as_double(), y = c.attribute("cy").as_double(),
                         r = c.attribute("r").as_double();
            SheetBox b;
            b.add(x - r, y - r);
            b.add(x + r, y + r);
            EXPECT_TRUE(b.inside(inner)) << "balloon at " << x << "," << y << " on or past the border";
            b.add(x - r - m, y - r - m);
            b.add(x + r + m, y + r + m);
            for (const auto& [what, box] : taken)
                EXPECT_FALSE(b.overlaps(box)) << "balloon at " << x << "," << y << " on " << what;
        }
        for (pugi::xml_node n : symbols.children()) {
            if (std::string(n.name()) != "line" && std::string(n.name()) != "polyline") continue;
            const std::vector<Point> leader = points_of(n);
            for (size_t i = 1; i < leader.size(); ++i) {
                for (const Point& q : {leader[i - 1], leader[i]})
                    EXPECT_TRUE(q[0] > inner.x0 && q[0] < inner.x1 && q[1] > inner.y0 && q[1] < inner.y1)
                        << "the leader from " << leader.front()[0] << "," << leader.front()[1]
                        << " reaches past the border";
                // Sampled along its run: no point within the margin of the list or title block.
                for (int k = 0; k <= 50; ++k) {
                    const double t = k / 50.0;
                    const Point q{leader[i - 1][0] + t * (leader[i][0] - leader[i - 1][0]),
                                  leader[i - 1][1] + t * (leader[i][1] - leader[i - 1][1])};
                    for (const auto& [what, box] : taken)
                        EXPECT_FALSE(q[0] > box.x0 - m && q[0] < box.x1 + m && q[1] > box.y0 - m &&
                                     q[1] < box.y1 + m)
                            << "the leader from " << leader.front()[0] << "," << leader.front()[1]
                            << " runs over " << what;
                }
            }
        }
    }
}

// Every parts list stands inside its sheet's border (the top as much as the sides: a list longer
// than the room above the title block goes on in a second section beside the first, headed as the
// first is), clear of the title block, on every shipped sheet with a list, in either unit system,
// on the A3 drawing with its twenty rows moved onto A4, and on the die's drawing whose list grew
// past the room above the title block after it was made.
TEST(SheetPictures, PartsListsInsideTheBorderClearOfTheTitleBlock) {
    const std::pair<const char*, const char*> pictures[] = {
        {"demo", "housing_assembly.svg"},
        {"demo", "housing_assembly_changed.svg"},
        {"die_road", "die_road_assembly.svg"},
        {"die_long_parts_list", "die_long_parts_list.svg"},
        {"die_long_parts_list", "die_long_parts_list_grown.svg"},
        {"housing_inch", "housing_inch.svg"},
        {"drawing_template_units", "housing_on_b.svg"},
        {"drawing_inch_part_metric_sheet", "cup_on_a3.svg"},
        {"drawing_template_change", "template_a4.svg"},
        {"demo_template_a4", "demo_a4.svg"},
        {"demo_template_b", "demo_b.svg"},
        {"stepped_section_leaders", "stepped_section_leaders.svg"},
        {"die_stepped_section", "die_stepped_section.svg"},
    };
    for (const auto& [script, file] : pictures) {
        SCOPED_TRACE(file);
        Sheet sheet;
        ASSERT_TRUE(sheet.load(script, file));
        SheetBox border, title;
        frame_boxes(sheet, &border, &title);
        ASSERT_FALSE(border.empty());
        ASSERT_FALSE(title.empty());
        const double e = 1e-6;
        int sections = 0;
        for (pugi::xml_node g : sheet.svg.children("g")) {
            if (std::string(g.attribute("class").value()) != "table") continue;
            ++sections;
            SheetBox box;
            for (pugi::xml_node r : g.children("rect")) {
                const double x = r.attribute("x").as_double(), y = r.attribute("y").as_double();
                box.add(x, y);
                box.add(x + r.attribute("width").as_double(), y + r.attribute("height").as_double());
            }
            ASSERT_FALSE(box.empty());
            EXPECT_TRUE(box.x0 >= border.x0 - e && box.x1 <= border.x1 + e && box.y0 >= border.y0 - e &&
                        box.y1 <= border.y1 + e)
                << "a section of the parts list (" << box.x0 << "," << box.y0 << ")-(" << box.x1 << ","
                << box.y1 << ") reaches past the border (" << border.x0 << "," << border.y0 << ")-("
                << border.x1 << "," << border.y1 << ")";
            SheetBox inner; // the title block less its lines
            inner.add(title.x0 + e, title.y0 + e);
            inner.add(title.x1 - e, title.y1 - e);
            EXPECT_FALSE(box.overlaps(inner)) << "a section of the parts list stands on the title block";
        }
        EXPECT_GT(sections, 0);
    }
}

// A section shows its cut faces as a drafter signs them: no visible stroke runs through the inside
// of a hatched cut face, not where the cutting planes of a stepped or offset section meet (the
// die's section stepped past its left spring, the housing's section line edited into a step), nor
// elsewhere. Each hatch's loops are read from its path (even-odd, as it is filled).
TEST(SheetPictures, NoStrokeThroughACutFace) {
    const std::pair<const char*, const char*> pictures[] = {
        {"die_stepped_section", "die_stepped_section.svg"},
        {"stepped_section_leaders", "stepped_section_leaders.svg"},
        {"section_line_edit", "section_line_edit.svg"},
        {"die_road", "die_road_assembly.svg"},
        {"demo", "housing_assembly_views.svg"},
    };
    for (const auto& [script, file] : pictures) {
        SCOPED_TRACE(file);
        Sheet sheet;
        ASSERT_TRUE(sheet.load(script, file));
        int sections = 0;
        for (pugi::xml_node g : sheet.svg.children("g")) {
            if (std::string(g.attribute("class").value()) != "view") continue;
            std::vector<std::vector<Point>> loops;
            for (pugi::xml_node p : g.children("path")) {
                if (std::string(p.attribute("class").value()) != "hatch") continue;
                std::istringstream d(p.attribute("d").value());
                for (std::string word; d >> word;) {
                    if (word == "M") loops.emplace_back();
                    if (word == "M" || word == "L") {
                        Point q{};
                        d >> q[0] >> q[1];
                        if (!loops.empty()) loops.back().push_back(q);
                    }
                }
            }
            if (loops.empty()) continue;
            ++sections;
            // Inside a cut face (even-odd over its loops), and farther than a hundredth of a
            // millimetre from every loop's outline.
            auto inside = [&](const Point& q) {
                bool in = false;
                for (const auto& loop : loops) {
                    for (size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++) {
                        if (((loop[i][1] > q[1]) != (loop[j][1] > q[1])) &&
                            q[0] <
                                (loop[j][0] - loop[i][0]) * (q[1] - loop[i][1]) / (loop[j][1] - loop[i][1]) +
                                    loop[i][0])
                            in = !in;
                    }
                    if (distance_to(q, loop) < 0.01) return false;
                }
                return in;
            };
            for (pugi::xml_node n : g.children()) {
                if (std::string(n.attribute("class").value()) != "edge" || std::string(n.name()) == "circle")
                    continue;
                const std::string d = n.attribute("d").value();
                if (std::string(n.name()) == "path" && d.find('A') != std::string::npos) continue;
                const std::vector<Point> p = points_of(n);
                for (size_t i = 1; i < p.size(); ++i) {
                    const Point mid{(p[i - 1][0] + p[i][0]) / 2, (p[i - 1][1] + p[i][1]) / 2};
                    EXPECT_FALSE(inside(mid))
                        << g.attribute("id").value() << ": a stroke of "
                        << n.attribute("data-component").value() << " from " << p[i - 1][0] << ","
                        << p[i - 1][1] << " to " << p[i][0] << "," << p[i][1] << " runs through a cut face";
                }
            }
        }
        EXPECT_GT(sections, 0);
    }
}

// The distance of a point from the nearest visible stroke of a view (edges and section curves,
// straight or sampled) that draws a part other than `component` (a stroke drawn once for two
// touching parts names both).
static double to_others_stroke(const Sheet& sheet, const Point& p, const std::string& component) {
    double best = 1e300;
    for (pugi::xml_node g : sheet.svg.children("g")) {
        if (std::string(g.attribute("class").value()) != "view") continue;
        for (pugi::xml_node n : g.children()) {
            const std::string cls = n.attribute("class").value(), name = n.name();
            if (cls != "edge" && cls != "section") continue;
            std::istringstream names(n.attribute("data-component").value());
            bool other = false;
            for (std::string each; names >> each;)
                other = other || each != component;
            if (!other) continue;
            if (name == "circle") {
                best = std::min(best, std::fabs(std::hypot(p[0] - n.attribute("cx").as_double(),
                                                           p[1] - n.attribute("cy").as_double()) -
                                                n.attribute("r").as_double()));
                continue;
            }
            if (name == "path" && std::string(n.attribute("d").value()).find('A') != std::string::npos)
                continue;
            best = std::min(best, distance_to(p, points_of(n)));
        }
    }
    return best;
}

// A leader ends where its balloon names one part plainly: on a stretch of its own part's visible
// strokes that no other part's visible stroke runs along (a tenth of a per cent of the sheet's
// width apart), on the shipped sheets and the changed ones (the grown mold base, the A3 drawing
// on A4, the die's stepped section), except where its part has no such stretch in that view (plates
// stacked under one outline in plan): then no point of its strokes lies clear of every other part's
// by a third of a per cent of the sheet's width.
TEST(SheetPictures, LeadersEndOnAStretchOfTheirOwnPart) {
    const std::pair<const char*, const char*> pictures[] = {
        {"demo", "housing_assembly.svg"},
        {"demo", "housing_assembly_changed.svg"},
        {"die_road", "die_road_assembly.svg"},
        {"housing_inch", "housing_inch.svg"},
        {"drawing_template_change", "template_a4.svg"},
        {"die_stepped_section", "die_stepped_section.svg"},
    };
    for (const auto& [script, file] : pictures) {
        SCOPED_TRACE(file);
        Sheet sheet;
        ASSERT_TRUE(sheet.load(script, file));
        const std::vector<double> view_box = numbers_of(sheet.svg.attribute("viewBox").value());
        ASSERT_EQ(view_box.size(), 4u);
        const double shared = 0.001 * view_box[2], clear = 0.003 * view_box[2];
        pugi::xml_node symbols = sheet.svg.find_child_by_attribute("g", "class", "symbols");
        ASSERT_TRUE(symbols);
        for (pugi::xml_node n : symbols.children()) {
            if (std::string(n.attribute("class").value()) != "leader" || std::string(n.name()) == "circle")
                continue;
            const std::string component = n.attribute("data-component").value();
            const std::vector<Point> leader = points_of(n);
            if (component.empty() || leader.size() < 2) continue;
            if (to_others_stroke(sheet, leader.back(), component) > shared) continue;
            // Shared: the part has no stretch of its own clear of the others.
            Point free{0, 0};
            bool found = false;
            for (pugi::xml_node g : sheet.svg.children("g")) {
                if (std::string(g.attribute("class").value()) != "view" || found) continue;
                for (pugi::xml_node s : g.children()) {
                    const std::string cls = s.attribute("class").value();
                    if ((cls != "edge" && cls != "section") ||
                        std::string(s.attribute("data-component").value()) != component)
                        continue;
                    const std::vector<Point> p = points_of(s);
                    for (size_t i = 1; i < p.size() && !found; ++i) {
                        for (int k = 1; k < 10 && !found; ++k) {
                            const Point q{p[i - 1][0] + (p[i][0] - p[i - 1][0]) * k / 10,
                                          p[i - 1][1] + (p[i][1] - p[i - 1][1]) * k / 10};
                            if (to_others_stroke(sheet, q, component) > clear) {
                                free = q;
                                found = true;
                            }
                        }
                    }
                }
            }
            EXPECT_FALSE(found) << "the leader to " << component << " ends at " << leader.back()[0] << ","
                                << leader.back()[1] << " on another part's stroke, though " << free[0] << ","
                                << free[1] << " is its own alone";
        }
    }
}

// The inch project's ejector pin runs inside the plates, every edge of it hidden; the front view
// draws it only by its outline across the ejector space. Its balloon stands there: the leader ends
// in the front view on a visible stroke of the pin that no other part's stroke runs along.
TEST(SheetPictures, TheInchProjectsPinBalloonedByItsOutline) {
    Sheet sheet;
    ASSERT_TRUE(sheet.load("housing_inch", "housing_inch.svg"));
    const std::vector<double> view_box = numbers_of(sheet.svg.attribute("viewBox").value());
    ASSERT_EQ(view_box.size(), 4u);
    Box front{1e300, 1e300, -1e300, -1e300};
    for (pugi::xml_node g : sheet.svg.children("g"))
        if (std::string(g.attribute("id").value()) == "FRONT@2") grow_by_drawing(front, g);
    ASSERT_LT(front[0], front[2]);
    pugi::xml_node symbols = sheet.svg.find_child_by_attribute("g", "class", "symbols");
    ASSERT_TRUE(symbols);
    int pins = 0;
    for (pugi::xml_node n : symbols.children()) {
        if (std::string(n.attribute("data-component").value()) != "cup_top_ejector_pin") continue;
        ++pins;
        const Point end = points_of(n).back();
        EXPECT_TRUE(end[0] > front[0] && end[0] < front[2] && end[1] > front[1] && end[1] < front[3])
            << "the pin's leader ends at " << end[0] << "," << end[1] << ", outside the front view";
        EXPECT_LT(to_visible_stroke(sheet, end, "cup_top_ejector_pin"), 0.001 * view_box[2]);
        EXPECT_GT(to_others_stroke(sheet, end, "cup_top_ejector_pin"), 0.001 * view_box[2]);
    }
    EXPECT_EQ(pins, 1);
}

// The rectangle a table's cells cover in a picture, in the picture's coordinates: of its section
// (a group of cells) that holds a text `heading` and stands furthest right (a list's first section).
static SheetBox table_cells(const Sheet& sheet, const std::string& heading) {
    SheetBox found;
    for (pugi::xml_node g : sheet.svg.children("g")) {
        if (std::string(g.attribute("class").value()) != "table") continue;
        bool headed = false;
        for (pugi::xml_node t : g.children("text"))
            headed = headed || std::string(t.text().get()) == heading;
        if (!headed) continue;
        SheetBox box;
        for (pugi::xml_node r : g.children("rect")) {
            const double x = r.attribute("x").as_double(), y = r.attribute("y").as_double();
            box.add(x, y);
            box.add(x + r.attribute("width").as_double(), y + r.attribute("height").as_double());
        }
        if (!box.empty() && (found.empty() || box.x1 > found.x1)) found = box;
    }
    return found;
}

// The core insert's hole report keeps the origin the drafter picked for it, (240, 250) on its A3
// sheet (its heading's top left corner), after the project was saved, opened in a new session and
// the ejector pins' holes taken out of the insert and cut again (their category gone and back).
TEST(SheetPictures, HoleReportKeepsItsOriginThroughRecutsAndAReopen) {
    Sheet made, reopened;
    ASSERT_TRUE(made.load("demo", "housing_core_insert.svg"));
    ASSERT_TRUE(reopened.load("demo_reopen", "housing_core_reopened.svg"));
    for (const Sheet* sheet : {&made, &reopened}) {
        const std::vector<double> view_box = numbers_of(sheet->svg.attribute("viewBox").value());
        ASSERT_EQ(view_box.size(), 4u);
        const SheetBox report = table_cells(*sheet, "HOLE REPORT");
        ASSERT_FALSE(report.empty());
        EXPECT_NEAR(report.x0, 240, 1e-6);
        EXPECT_NEAR(view_box[3] - report.y0, 250, 1e-6);
        SheetBox border, title;
        frame_boxes(*sheet, &border, &title);
        ASSERT_FALSE(border.empty());
        EXPECT_TRUE(report.x0 >= border.x0 && report.x1 <= border.x1 && report.y0 >= border.y0 &&
                    report.y1 <= border.y1)
            << "the report (" << report.x0 << "," << report.y0 << ")-(" << report.x1 << "," << report.y1
            << ") reaches past the border";
    }
    const SheetBox a = table_cells(made, "HOLE REPORT"), b = table_cells(reopened, "HOLE REPORT");
    EXPECT_NEAR(a.y1, b.y1, 1e-6) << "the same rows, as long";
}

// The demo's A3 drawing given the A4 and the inch B templates: the drafter's title stands in the new
// title block; every balloon stands inside the border (the seventeen of the A3 sheet moved with their
// views or removed, none left at its old place read in the new units: the B sheet's views are others,
// its balloons Auto Create's on them); the list stands on the title block at the border's right side, in the
// sheet's units (0.394 in from it on B).
TEST(SheetPictures, TemplateChangesKeepTitleListAndBalloonsOnTheSheet) {
    for (const auto& [script, file] : {std::pair<const char*, const char*>{"demo_template_a4", "demo_a4.svg"},
                                       {"demo_template_b", "demo_b.svg"}}) {
        SCOPED_TRACE(file);
        Sheet sheet;
        ASSERT_TRUE(sheet.load(script, file));
        bool title_kept = false;
        for (pugi::xml_node t : sheet.svg.find_child_by_attribute("g", "class", "notes").children("text")) {
            EXPECT_NE(std::string(t.text().get()), "MOLD ASSEMBLY");
            title_kept = title_kept || std::string(t.text().get()) == "HOUSING MOLD";
        }
        EXPECT_TRUE(title_kept);
        SheetBox border, title;
        frame_boxes(sheet, &border, &title);
        ASSERT_FALSE(border.empty());
        ASSERT_FALSE(title.empty());
        const SheetBox list = table_cells(sheet, "PC NO");
        ASSERT_FALSE(list.empty());
        // Its first section's foot on the title block's top, its right side on the border's.
        EXPECT_NEAR(list.x1, border.x1, 1e-3);
        EXPECT_NEAR(list.y1, title.y0, 1e-3);
        pugi::xml_node symbols = sheet.svg.find_child_by_attribute("g", "class", "symbols");
        ASSERT_TRUE(symbols);
        int balloons = 0;
        for (pugi::xml_node c : symbols.children("circle")) {
            ++balloons;
            const double x = c.attribute("cx").as_double(), y = c.attribute("cy").as_double(),
                         r = c.attribute("r").as_double();
            EXPECT_TRUE(x - r > border.x0 && x + r < border.x1 && y - r > border.y0 && y + r < border.y1)
                << "balloon at " << x << "," << y << " past the border";
        }
        EXPECT_GT(balloons, 0);
    }
}
