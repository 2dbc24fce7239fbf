// A picture of a drawing sheet as SVG: the sheet's border, each view's edges from the hidden-line
// pass (hidden ones dashed where the view shows them), section curves, notes, ID symbols with their
// leaders, ordinate origins and dimensions, and the cells of tables and parts lists. Sheet units
// are the picture's user units; y runs up on the sheet and down in the picture.
#include "draft/draft_adapters.h"
#include "draft/draft_api.h"
#include "draft/tables.h"
#include "qx/modeling.h"
#include "qx/path.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace qx;
using namespace qx::draft;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTextHeight = 3.5;      // notes and cells without a height of their own
constexpr double kRowHeight = 8.0;       // table rows
constexpr double kSymbolRadius = 5.0;    // ID symbol balloons
constexpr int kLineType = 3;
constexpr int kArcType = 5;

std::string num(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", std::fabs(v) < 5e-5 ? 0.0 : v);
    std::string s = text;
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

class Picture {
public:
    Picture(double width, double height) : height_(height) {
        pugi::xml_node decl = doc_.append_child(pugi::node_declaration);
        decl.append_attribute("version") = "1.0";
        decl.append_attribute("encoding") = "UTF-8";
        svg_ = doc_.append_child("svg");
        svg_.append_attribute("xmlns") = "http://www.w3.org/2000/svg";
        svg_.append_attribute("width") = (num(width) + "mm").c_str();
        svg_.append_attribute("height") = (num(height) + "mm").c_str();
        svg_.append_attribute("viewBox") = ("0 0 " + num(width) + " " + num(height)).c_str();
        pugi::xml_node style = svg_.append_child("style");
        style.text() = ".border{fill:none;stroke:#000;stroke-width:0.7}"
                       ".edge{fill:none;stroke:#000;stroke-width:0.35}"
                       ".hidden{fill:none;stroke:#000;stroke-width:0.25;stroke-dasharray:2 1}"
                       ".section{fill:none;stroke:#000;stroke-width:0.5}"
                       ".leader{fill:none;stroke:#000;stroke-width:0.25}"
                       ".cell{fill:none;stroke:#000;stroke-width:0.25}"
                       "text{font-family:sans-serif;fill:#000}";
        pugi::xml_node back = svg_.append_child("rect");
        back.append_attribute("width") = "100%";
        back.append_attribute("height") = "100%";
        back.append_attribute("fill") = "#fff";
    }

    pugi::xml_node group(const std::string& cls, const std::string& id = {}) {
        pugi::xml_node g = svg_.append_child("g");
        g.append_attribute("class") = cls.c_str();
        if (!id.empty()) g.append_attribute("id") = id.c_str();
        return g;
    }

    void rect(pugi::xml_node at, const std::string& cls, double x, double y, double w, double h) {
        pugi::xml_node r = at.append_child("rect");
        r.append_attribute("class") = cls.c_str();
        r.append_attribute("x") = num(x).c_str();
        r.append_attribute("y") = num(y_of(y + h)).c_str();
        r.append_attribute("width") = num(w).c_str();
        r.append_attribute("height") = num(h).c_str();
    }

    void polyline(pugi::xml_node at, const std::string& cls, const std::vector<std::array<double, 2>>& points) {
        if (points.size() < 2) return;
        if (points.size() == 2) {
            pugi::xml_node l = at.append_child("line");
            l.append_attribute("class") = cls.c_str();
            l.append_attribute("x1") = num(points[0][0]).c_str();
            l.append_attribute("y1") = num(y_of(points[0][1])).c_str();
            l.append_attribute("x2") = num(points[1][0]).c_str();
            l.append_attribute("y2") = num(y_of(points[1][1])).c_str();
            return;
        }
        std::string list;
        for (const auto& p : points) {
            if (!list.empty()) list += ' ';
            list += num(p[0]);
            list += ',';
            list += num(y_of(p[1]));
        }
        pugi::xml_node l = at.append_child("polyline");
        l.append_attribute("class") = cls.c_str();
        l.append_attribute("points") = list.c_str();
    }

    // A circle, or the arc from `start` to `end` degrees counter-clockwise on the sheet.
    void arc(pugi::xml_node at, const std::string& cls, double cx, double cy, double r, double start, double end) {
        if (std::fabs(end - start) >= 360 - 1e-6) {
            pugi::xml_node c = at.append_child("circle");
            c.append_attribute("class") = cls.c_str();
            c.append_attribute("cx") = num(cx).c_str();
            c.append_attribute("cy") = num(y_of(cy)).c_str();
            c.append_attribute("r") = num(r).c_str();
            return;
        }
        double a = start * kPi / 180, b = end * kPi / 180;
        // Counter-clockwise on the sheet is counter-clockwise in the picture too, which is the
        // negative sweep of a picture whose y runs down.
        std::string d = "M " + num(cx + r * std::cos(a)) + " " + num(y_of(cy + r * std::sin(a))) + " A " + num(r) + " " +
                        num(r) + " 0 " + (end - start > 180 ? "1" : "0") + " 0 " + num(cx + r * std::cos(b)) + " " +
                        num(y_of(cy + r * std::sin(b)));
        pugi::xml_node p = at.append_child("path");
        p.append_attribute("class") = cls.c_str();
        p.append_attribute("d") = d.c_str();
    }

    void text(pugi::xml_node at, double x, double y, double size, const std::string& content, const char* anchor = "start") {
        pugi::xml_node t = at.append_child("text");
        t.append_attribute("x") = num(x).c_str();
        t.append_attribute("y") = num(y_of(y)).c_str();
        t.append_attribute("font-size") = num(size).c_str();
        if (std::string(anchor) != "start") t.append_attribute("text-anchor") = anchor;
        t.text() = content.c_str();
    }

    bool save(const std::string& file) const { return doc_.save_file(Path::From(file).ToNative().c_str(), "  "); }

private:
    double y_of(double y) const { return height_ - y; }
    pugi::xml_document doc_;
    pugi::xml_node svg_;
    double height_;
};

// A curve of the model (a section curve) drawn through a view: lines and circles lying square to
// the view keep their form, anything else is drawn through points along it.
void draw_model_curve(Picture& pic, pugi::xml_node at, const View& view, Tag curve) {
    int type = 0, subtype = 0;
    const ObjectHeader* h = alive_object(curve);
    if (h == nullptr) return;
    type = h->type;
    (void)subtype;
    auto sheet = [&](const double p[3]) {
        Vec3 d = model_to_drawing(view, {p[0], p[1], p[2]});
        return std::array<double, 2>{d[0], d[1]};
    };
    if (type == kArcType) {
        double centre[3], axis[3], r = 0;
        if (QX_MODL_ask_arc_data(curve, centre, axis, &r) == 0) {
            double along = axis[0] * view.matrix[6] + axis[1] * view.matrix[7] + axis[2] * view.matrix[8];
            double length = 0;
            if (std::fabs(std::fabs(along) - 1) < 1e-9 && QX_MODL_ask_curve_length(curve, 0, 1, &length) == 0 &&
                std::fabs(length - 2 * kPi * r) < 1e-6 * std::max(1.0, r)) {
                std::array<double, 2> c = sheet(centre);
                pic.arc(at, "section", c[0], c[1], r * view.scale, 0, 360);
                return;
            }
        }
    }
    std::vector<std::array<double, 2>> points;
    int steps = type == kLineType ? 1 : 48;
    for (int i = 0; i <= steps; ++i) {
        double p[3], tangent[3], normal[3], r = 0;
        if (QX_MODL_ask_curve_props(curve, static_cast<double>(i) / steps, p, tangent, normal, &r) != 0) return;
        points.push_back(sheet(p));
    }
    pic.polyline(at, "section", points);
}

void draw_view(Picture& pic, Tag tag, const View& view) {
    const ObjectHeader* h = find_object(tag);
    pugi::xml_node g = pic.group("view", h != nullptr ? h->name : std::string());
    for (const GeomViewCurve& c : view_curves(view)) {
        if (!c.visible && view.hidden_lines != 1) continue;
        const char* cls = c.visible ? "edge" : "hidden";
        if (c.arc) pic.arc(g, cls, c.centre[0], c.centre[1], c.radius, c.start, c.end);
        else pic.polyline(g, cls, c.points);
    }
    auto line = store().section_lines.find(view.section_line);
    if (line == store().section_lines.end() || alive_object(view.section_line) == nullptr) return;
    for (Tag group : line->second.curve_groups) {
        auto it = store().groups.find(group);
        if (it == store().groups.end() || alive_object(group) == nullptr) continue;
        for (Tag m : it->second.members) {
            const ObjectHeader* mh = alive_object(m);
            if (mh != nullptr && (mh->type == kLineType || mh->type == kArcType || mh->type == 9)) draw_model_curve(pic, g, view, m);
        }
    }
}

// A table hangs down from its origin, its top left corner; a parts list stands on its origin, its
// bottom left corner, with its heading at the bottom and its rows above.
void draw_table(Picture& pic, const TabularNote& t) {
    pugi::xml_node g = pic.group("table");
    bool upward = t.parts_list != kNullTag;
    double y = upward ? t.origin[1] + kRowHeight * static_cast<double>(t.rows.size()) : t.origin[1];
    std::vector<Tag> rows = t.rows;
    if (upward) std::reverse(rows.begin(), rows.end());
    for (Tag r : rows) {
        const Row& row = store().rows.at(r);
        double x = t.origin[0];
        double height = kRowHeight;
        // Merged cells widen the cell before them.
        for (size_t c = 0; c < row.cells.size();) {
            const Cell& cell = store().cells.at(row.cells[c]);
            double width = c < t.widths.size() ? t.widths[c] : kDefaultColumnWidth;
            size_t next = c + 1;
            while (next < row.cells.size() && store().cells.at(row.cells[next]).merged && cell.merged) {
                width += next < t.widths.size() ? t.widths[next] : kDefaultColumnWidth;
                ++next;
            }
            pic.rect(g, "cell", x, y - height, width, height);
            double size = cell.format_doubles[0] > 0 ? cell.format_doubles[0] : kTextHeight;
            if (!cell.text.empty()) pic.text(g, x + width / 2, y - height / 2 - size / 3, size, cell.text, "middle");
            x += width;
            c = next;
        }
        y -= height;
    }
}

} // namespace

extern "C" int QX_DRAW_write_svg(tag_t drawing, const char* file_spec) {
    QX_CHECK_FAIL("QX_DRAW_write_svg");
    DRAFT_REQUIRE(file_spec != nullptr && *file_spec != '\0', QX_DRAFT_ERR_BAD_ARGUMENT);
    if (drawing == kNullTag) {
        Tag part = default_part();
        DRAFT_REQUIRE(part != kNullTag, QX_DRAFT_ERR_NO_PART);
        drawing = part_draft(part).current_drawing;
        DRAFT_REQUIRE(drawing != kNullTag, QX_DRAFT_ERR_NO_DRAWING);
    }
    const Drawing* d = find_drawing(drawing);
    DRAFT_REQUIRE(d != nullptr, QX_DRAFT_ERR_BAD_TAG);
    Picture pic(d->width, d->height);
    pic.rect(pic.group("sheet"), "border", 0, 0, d->width, d->height);
    for (Tag v : d->views) {
        if (const View* view = find_view(v)) draw_view(pic, v, *view);
    }
    pugi::xml_node notes = pic.group("notes");
    for (const auto& [tag, note] : store().notes) {
        if (note.drawing != drawing || alive_object(tag) == nullptr) continue;
        for (size_t i = 0; i < note.lines.size(); ++i)
            pic.text(notes, note.origin[0], note.origin[1] - static_cast<double>(i) * kTextHeight * 1.5, kTextHeight, note.lines[i]);
    }
    pugi::xml_node symbols = pic.group("symbols");
    for (const auto& [tag, s] : store().symbols) {
        if (s.drawing != drawing || alive_object(tag) == nullptr) continue;
        for (const Leader& leader : s.leaders) {
            std::vector<std::array<double, 2>> points{{s.origin[0], s.origin[1]}};
            for (const Vec3& p : leader.points) points.push_back({p[0], p[1]});
            pic.polyline(symbols, "leader", points);
        }
        pic.arc(symbols, "edge", s.origin[0], s.origin[1], kSymbolRadius, 0, 360);
        pic.text(symbols, s.origin[0], s.origin[1] - kTextHeight / 3, kTextHeight, s.upper, "middle");
    }
    pugi::xml_node ordinates = pic.group("ordinates");
    for (const auto& [tag, o] : store().origins) {
        if (o.drawing != drawing || alive_object(tag) == nullptr) continue;
        pic.polyline(ordinates, "leader", {{o.point[0] - 3, o.point[1]}, {o.point[0] + 3, o.point[1]}});
        pic.polyline(ordinates, "leader", {{o.point[0], o.point[1] - 3}, {o.point[0], o.point[1] + 3}});
        pic.text(ordinates, o.point[0] + 1, o.point[1] + 1, kTextHeight, "0");
    }
    for (const auto& [tag, dim] : store().dimensions) {
        auto origin = store().origins.find(dim.origin);
        if (origin == store().origins.end() || origin->second.drawing != drawing || alive_object(tag) == nullptr) continue;
        char value[32];
        std::snprintf(value, sizeof value, "%g", dim.value);
        pic.text(ordinates, dim.text_position[0], dim.text_position[1], kTextHeight, value);
    }
    for (const auto& [tag, t] : store().tables) {
        if (t.drawing != drawing || alive_object(tag) == nullptr || t.origin[0] <= QX_TABNOT_NOT_PLACED) continue;
        draw_table(pic, t);
    }
    DRAFT_REQUIRE(pic.save(file_spec), QX_DRAFT_ERR_FILE);
    return 0;
}
