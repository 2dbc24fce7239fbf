// A picture of a drawing sheet as SVG: the sheet's border, each view's edges from the hidden-line
// pass (hidden ones dashed where the view shows them), centre lines, section curves with the
// crosshatch of the cut faces, section lines with their arrows and letters, notes, ID symbols with
// their leaders, ordinate origins and dimensions, and the cells of tables and parts lists. Lines
// have the weights a drafter expects of their kind, texts the sizes of their preferences. Sheet
// units are the picture's user units; y runs up on the sheet and down in the picture.
#include "draft/draft_adapters.h"
#include "draft/draft_api.h"
#include "draft/tables.h"
#include "qx/assemblies.h"
#include "qx/drafting.h"
#include "qx/draw.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/path.h"
#include "qx/vecmat.h"
#include "qx/view.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>

using namespace qx;
using namespace qx::draft;

namespace {

constexpr double kPi = 3.14159265358979323846;
// Sizes in millimetres on the sheet; an inch sheet takes them divided by 25.4.
constexpr double kTextHeight = 3.5;      // notes and cells without a height of their own
constexpr double kSymbolRadius = 5.0;    // ID symbol balloons
constexpr double kArrowLength = 8.0;     // section line arrows
constexpr double kCentreOvershoot = 3.0; // centre lines beyond their circle
constexpr int kLineType = 3;
constexpr int kArcType = 5;

using Point = std::array<double, 2>;

// The symbols a drafting text names by code, drawn as the characters they stand for: "<O>" is the
// diameter sign of the hole reports' sizes.
std::string with_symbols(const std::string& text) {
    static const std::pair<const char*, const char*> codes[] = {{"<O>", "\u2300"}};
    std::string out = text;
    for (const auto& [code, symbol] : codes) {
        const std::string from = code, to = symbol;
        for (size_t at = out.find(from); at != std::string::npos; at = out.find(from, at + to.size()))
            out.replace(at, from.size(), to);
    }
    return out;
}

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find(' ', at), text.size());
        if (end > at) out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

std::string num(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", std::fabs(v) < 5e-5 ? 0.0 : v);
    std::string s = text;
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

// Line weights per kind (ISO 128 pairs 0.5 / 0.25 with 0.7 for the frame), dash patterns to match.
std::string sheet_style(double k) {
    auto w = [&](double mm) { return num(mm * k); };
    return ".border{fill:none;stroke:#000;stroke-width:" + w(0.25) + "}" +
           ".frame{fill:none;stroke:#000;stroke-width:" + w(0.7) + "}" +
           ".title{fill:none;stroke:#000;stroke-width:" + w(0.35) + "}" +
           ".edge{fill:none;stroke:#000;stroke-width:" + w(0.5) + "}" +
           ".hidden{fill:none;stroke:#000;stroke-width:" + w(0.25) + ";stroke-dasharray:" + w(3) + " " +
           w(1.5) + "}" + ".section{fill:none;stroke:#000;stroke-width:" + w(0.5) + "}" +
           ".hatch{stroke:none}" + ".hatchline{stroke:#000;stroke-width:" + w(0.18) + "}" +
           ".centre{fill:none;stroke:#000;stroke-width:" + w(0.18) + ";stroke-dasharray:" + w(8) + " " +
           w(2) + " " + w(1.5) + " " + w(2) + "}" + ".cutline{fill:none;stroke:#000;stroke-width:" + w(0.7) +
           ";stroke-dasharray:" + w(12) + " " + w(3) + " " + w(2) + " " + w(3) + "}" +
           ".arrow{fill:#000;stroke:none}" + ".leader{fill:none;stroke:#000;stroke-width:" + w(0.25) + "}" +
           ".cell{fill:none;stroke:#000;stroke-width:" + w(0.25) + "}" +
           "text{font-family:sans-serif;fill:#000}";
}

class Picture {
public:
    // `inch`: the sheet's units are inches, else millimetres.
    Picture(double width, double height, double k, bool inch) : height_(height), text_units_(inch ? 100 : 1) {
        pugi::xml_node decl = doc_.append_child(pugi::node_declaration);
        decl.append_attribute("version") = "1.0";
        decl.append_attribute("encoding") = "UTF-8";
        svg_ = doc_.append_child("svg");
        svg_.append_attribute("xmlns") = "http://www.w3.org/2000/svg";
        const char* unit = inch ? "in" : "mm";
        svg_.append_attribute("width") = (num(width) + unit).c_str();
        svg_.append_attribute("height") = (num(height) + unit).c_str();
        svg_.append_attribute("viewBox") = ("0 0 " + num(width) + " " + num(height)).c_str();
        pugi::xml_node style = svg_.append_child("style");
        style.text() = sheet_style(k).c_str();
        defs_ = svg_.append_child("defs");
        pugi::xml_node back = svg_.append_child("rect");
        back.append_attribute("width") = "100%";
        back.append_attribute("height") = "100%";
        back.append_attribute("fill") = "#fff";
    }

    // True the first time a stroke of that class and shape is drawn into that element; a stroke
    // drawn before takes the part `owner` names as one of its own.
    bool first_time(pugi::xml_node at, const std::string& cls, const std::string& shape,
                    const std::string& owner) {
        const std::string key =
            std::to_string(reinterpret_cast<std::uintptr_t>(at.internal_object())) + '|' + cls + '|' + shape;
        auto [it, made] = drawn_.emplace(key, pugi::xml_node());
        if (!made) own(it->second, owner);
        return made;
    }

    void remember(pugi::xml_node at, const std::string& cls, const std::string& shape, pugi::xml_node made) {
        drawn_[std::to_string(reinterpret_cast<std::uintptr_t>(at.internal_object())) + '|' + cls + '|' +
               shape] = made;
    }

    // The components a stroke belongs to, in its data-component attribute, apart by spaces (the
    // shared edge of two touching bodies is a stroke of both); `owners` names one or several.
    static void own(pugi::xml_node stroke, const std::string& owners) {
        if (!stroke || owners.empty()) return;
        pugi::xml_attribute a = stroke.attribute("data-component");
        if (!a) a = stroke.append_attribute("data-component");
        std::vector<std::string> list = words(a.value());
        for (std::string& name : words(owners))
            if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(std::move(name));
        std::string text;
        for (const std::string& name : list)
            text += (text.empty() ? "" : " ") + name;
        a = text.c_str();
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

    pugi::xml_node polyline(pugi::xml_node at, const std::string& cls,
                            const std::vector<std::array<double, 2>>& points, const std::string& owner = {}) {
        if (points.size() < 2) return {};
        // Each edge once: the same stroke again (the shared edge of two touching bodies, the
        // coinciding holes of stacked plates), either way round, is not drawn a second time.
        std::string forward, backward;
        for (size_t i = 0; i < points.size(); ++i) {
            const auto& f = points[i];
            const auto& b = points[points.size() - 1 - i];
            forward += num(f[0]) + ',' + num(f[1]) + ' ';
            backward += num(b[0]) + ',' + num(b[1]) + ' ';
        }
        const std::string shape = std::min(forward, backward);
        if (!first_time(at, cls, shape, owner)) return {};
        if (points.size() == 2) {
            pugi::xml_node l = at.append_child("line");
            l.append_attribute("class") = cls.c_str();
            l.append_attribute("x1") = num(points[0][0]).c_str();
            l.append_attribute("y1") = num(y_of(points[0][1])).c_str();
            l.append_attribute("x2") = num(points[1][0]).c_str();
            l.append_attribute("y2") = num(y_of(points[1][1])).c_str();
            own(l, owner);
            remember(at, cls, shape, l);
            return l;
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
        own(l, owner);
        remember(at, cls, shape, l);
        return l;
    }

    // A circle, or the arc from `start` to `end` degrees counter-clockwise on the sheet.
    pugi::xml_node arc(pugi::xml_node at, const std::string& cls, double cx, double cy, double r,
                       double start, double end, const std::string& owner = {}) {
        const bool whole = std::fabs(end - start) >= 360 - 1e-6;
        const std::string shape = "arc " + num(cx) + ',' + num(cy) + ',' + num(r) +
                                  (whole ? std::string() : ',' + num(start) + ',' + num(end));
        if (!first_time(at, cls, shape, owner)) return {};
        if (whole) {
            pugi::xml_node c = at.append_child("circle");
            c.append_attribute("class") = cls.c_str();
            c.append_attribute("cx") = num(cx).c_str();
            c.append_attribute("cy") = num(y_of(cy)).c_str();
            c.append_attribute("r") = num(r).c_str();
            own(c, owner);
            remember(at, cls, shape, c);
            return c;
        }
        double a = start * kPi / 180, b = end * kPi / 180;
        // Counter-clockwise on the sheet is counter-clockwise in the picture too, which is the
        // negative sweep of a picture whose y runs down.
        std::string d = "M " + num(cx + r * std::cos(a)) + " " + num(y_of(cy + r * std::sin(a))) + " A " +
                        num(r) + " " + num(r) + " 0 " + (end - start > 180 ? "1" : "0") + " 0 " +
                        num(cx + r * std::cos(b)) + " " + num(y_of(cy + r * std::sin(b)));
        pugi::xml_node p = at.append_child("path");
        p.append_attribute("class") = cls.c_str();
        p.append_attribute("d") = d.c_str();
        own(p, owner);
        remember(at, cls, shape, p);
        return p;
    }

    // Texts of an inch sheet are set in hundredths of an inch and scaled back: renderers draw the
    // glyphs of a font a fraction of a user unit high with broken curves.
    void text(pugi::xml_node at, double x, double y, double size, const std::string& content,
              const char* anchor = "start") {
        pugi::xml_node t = at.append_child("text");
        const double f = text_units_;
        t.append_attribute("x") = num(x * f).c_str();
        t.append_attribute("y") = num(y_of(y) * f).c_str();
        t.append_attribute("font-size") = num(size * f).c_str();
        if (f != 1) t.append_attribute("transform") = ("scale(" + num(1 / f) + ")").c_str();
        if (std::string(anchor) != "start") t.append_attribute("text-anchor") = anchor;
        t.text() = with_symbols(content).c_str();
    }

    // A pattern of parallel lines `distance` apart at `angle` degrees counter-clockwise on the sheet.
    std::string hatch_pattern(double distance, double angle) {
        const std::string id = "hatch" + std::to_string(++patterns_);
        pugi::xml_node p = defs_.append_child("pattern");
        p.append_attribute("id") = id.c_str();
        p.append_attribute("patternUnits") = "userSpaceOnUse";
        p.append_attribute("width") = num(distance).c_str();
        p.append_attribute("height") = num(distance).c_str();
        // The picture's y runs down: a turn counter-clockwise on the sheet is a negative rotation.
        p.append_attribute("patternTransform") = ("rotate(" + num(-angle) + ")").c_str();
        p.append_attribute("data-angle") = num(angle).c_str();
        p.append_attribute("data-distance") = num(distance).c_str();
        pugi::xml_node l = p.append_child("line");
        l.append_attribute("class") = "hatchline";
        l.append_attribute("x1") = "0";
        l.append_attribute("y1") = num(distance / 2).c_str();
        l.append_attribute("x2") = num(distance).c_str();
        l.append_attribute("y2") = num(distance / 2).c_str();
        return id;
    }

    // Closed loops filled with a pattern, holes left open (even-odd).
    pugi::xml_node filled_loops(pugi::xml_node at, const std::string& cls,
                                const std::vector<std::vector<Point>>& loops, const std::string& pattern) {
        std::string d;
        for (const auto& loop : loops) {
            if (loop.size() < 3) continue;
            for (size_t i = 0; i < loop.size(); ++i) {
                d += (i == 0 ? "M " : " L ") + num(loop[i][0]) + " " + num(y_of(loop[i][1]));
            }
            d += " Z ";
        }
        if (d.empty()) return {};
        pugi::xml_node p = at.append_child("path");
        p.append_attribute("class") = cls.c_str();
        p.append_attribute("fill-rule") = "evenodd";
        p.append_attribute("fill") = ("url(#" + pattern + ")").c_str();
        p.append_attribute("d") = d.c_str();
        return p;
    }

    void polygon(pugi::xml_node at, const std::string& cls, const std::vector<Point>& points) {
        std::string list;
        for (const auto& p : points) {
            if (!list.empty()) list += ' ';
            list += num(p[0]) + "," + num(y_of(p[1]));
        }
        pugi::xml_node l = at.append_child("polygon");
        l.append_attribute("class") = cls.c_str();
        l.append_attribute("points") = list.c_str();
    }

    bool save(const std::string& file) const {
        return doc_.save_file(Path::From(file).ToNative().c_str(), "  ");
    }

    // A point list in the picture's coordinates, as a polyline's points attribute writes it.
    std::string points_text(const std::vector<std::array<double, 2>>& points) const {
        std::string list;
        for (const auto& p : points)
            list += (list.empty() ? "" : " ") + num(p[0]) + "," + num(y_of(p[1]));
        return list;
    }

private:
    double y_of(double y) const { return height_ - y; }
    pugi::xml_document doc_;
    pugi::xml_node svg_;
    pugi::xml_node defs_;
    double height_;
    double text_units_; // text user units per sheet unit
    int patterns_ = 0;
    std::map<std::string, pugi::xml_node> drawn_; // the strokes drawn, by element, class and shape
};

// A curve of the model (a section curve) as points on the sheet through a view: a line by its ends,
// a circle square to the view closed by itself, anything else by points along it. Empty when the
// curve does not answer.
std::vector<Point> curve_points(const View& view, Tag curve, bool* circle) {
    *circle = false;
    const ObjectHeader* h = alive_object(curve);
    if (h == nullptr) return {};
    const int type = h->type;
    auto sheet = [&](const double p[3]) {
        Vec3 d = model_to_drawing(view, {p[0], p[1], p[2]});
        return Point{d[0], d[1]};
    };
    if (type == kArcType) {
        double centre[3], axis[3], r = 0;
        if (QX_MODL_ask_arc_data(curve, centre, axis, &r) == 0) {
            double along = axis[0] * view.matrix[6] + axis[1] * view.matrix[7] + axis[2] * view.matrix[8];
            double length = 0;
            *circle = std::fabs(std::fabs(along) - 1) < 1e-9 &&
                      QX_MODL_ask_curve_length(curve, 0, 1, &length) == 0 &&
                      std::fabs(length - 2 * kPi * r) < 1e-6 * std::max(1.0, r);
            if (*circle) {
                // Square to the view: a circle of the sheet, its points worked out at once.
                Vec3 c = model_to_drawing(view, {centre[0], centre[1], centre[2]});
                const double rs = r * sheet_scale(view);
                std::vector<Point> ring;
                for (int i = 0; i <= 72; ++i) {
                    const double a = 2 * kPi * i / 72;
                    ring.push_back({c[0] + rs * std::cos(a), c[1] + rs * std::sin(a)});
                }
                return ring;
            }
        }
    }
    std::vector<Point> points;
    const int steps = type == kLineType ? 1 : 72;
    for (int i = 0; i <= steps; ++i) {
        double p[3], tangent[3], normal[3], r = 0;
        if (QX_MODL_ask_curve_props(curve, static_cast<double>(i) / steps, p, tangent, normal, &r) != 0)
            return {};
        points.push_back(sheet(p));
    }
    return points;
}

void draw_model_curve(Picture& pic, pugi::xml_node at, const View& view, Tag curve,
                      const std::string& owner) {
    bool circle = false;
    std::vector<Point> points = curve_points(view, curve, &circle);
    if (circle) {
        double centre[3], axis[3], r = 0;
        QX_MODL_ask_arc_data(curve, centre, axis, &r);
        Vec3 c = model_to_drawing(view, {centre[0], centre[1], centre[2]});
        pic.arc(at, "section", c[0], c[1], r * sheet_scale(view), 0, 360, owner);
        return;
    }
    pic.polyline(at, "section", points, owner);
}

bool near(const Point& a, const Point& b, double tolerance) {
    return std::fabs(a[0] - b[0]) <= tolerance && std::fabs(a[1] - b[1]) <= tolerance;
}

// The pieces of a plane section chained end to end into closed loops (the boundaries of the cut
// faces); a chain that does not close is left as it is.
std::vector<std::vector<Point>> chain_loops(std::vector<std::vector<Point>> pieces, double tolerance) {
    std::vector<std::vector<Point>> loops;
    std::vector<bool> used(pieces.size(), false);
    for (size_t first = 0; first < pieces.size(); ++first) {
        if (used[first] || pieces[first].size() < 2) continue;
        used[first] = true;
        std::vector<Point> loop = pieces[first];
        while (!near(loop.front(), loop.back(), tolerance)) {
            bool grown = false;
            for (size_t i = 0; i < pieces.size() && !grown; ++i) {
                if (used[i] || pieces[i].size() < 2) continue;
                if (near(pieces[i].front(), loop.back(), tolerance)) {
                    loop.insert(loop.end(), pieces[i].begin() + 1, pieces[i].end());
                } else if (near(pieces[i].back(), loop.back(), tolerance)) {
                    loop.insert(loop.end(), pieces[i].rbegin() + 1, pieces[i].rend());
                } else {
                    continue;
                }
                used[i] = true;
                grown = true;
            }
            if (!grown) break;
        }
        loops.push_back(std::move(loop));
    }
    return loops;
}

} // namespace

namespace qx::draft {

std::vector<std::vector<std::array<double, 2>>> section_cut_loops(const View& view, Tag group,
                                                                  std::vector<Tag>* curves) {
    std::vector<std::vector<Point>> pieces;
    auto it = store().groups.find(group);
    if (it == store().groups.end() || alive_object(group) == nullptr) return {};
    for (Tag m : it->second.members) {
        const ObjectHeader* mh = alive_object(m);
        if (mh == nullptr || (mh->type != kLineType && mh->type != kArcType && mh->type != 9)) continue;
        bool circle = false;
        pieces.push_back(curve_points(view, m, &circle));
        if (curves != nullptr) curves->push_back(m);
    }
    const Drawing* d = find_drawing(view.drawing);
    return chain_loops(std::move(pieces), d != nullptr && d->units == 2 ? 1e-3 / 25.4 : 1e-3);
}

} // namespace qx::draft

namespace {

// The sheet's millimetre sizes in its own units.
double sheet_mm(const Drawing& d) {
    return d.units == 2 ? 1.0 / 25.4 : 1.0;
}

// Distance between two segments of the sheet.
double segment_distance(const Point& a, const Point& b, const Point& c, const Point& d) {
    auto cross = [](const Point& o, const Point& p, const Point& q) {
        return (p[0] - o[0]) * (q[1] - o[1]) - (p[1] - o[1]) * (q[0] - o[0]);
    };
    const double d1 = cross(a, b, c), d2 = cross(a, b, d), d3 = cross(c, d, a), d4 = cross(c, d, b);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return 0;
    auto to_segment = [](const Point& p, const Point& s0, const Point& s1) {
        const double segment[4] = {s0[0], s0[1], s1[0], s1[1]};
        double distance = 0;
        QX_VEC2_distance_to_polyline(p.data(), 2, segment, &distance);
        return distance;
    };
    return std::min({to_segment(a, c, d), to_segment(b, c, d), to_segment(c, a, b), to_segment(d, a, b)});
}

// Two bodies' cut faces touch on the sheet (within `tolerance`).
bool loops_touch(const std::vector<std::vector<Point>>& a, const std::vector<std::vector<Point>>& b,
                 double tolerance) {
    for (const auto& la : a) {
        for (size_t i = 0; i + 1 < la.size(); ++i) {
            for (const auto& lb : b) {
                for (size_t j = 0; j + 1 < lb.size(); ++j) {
                    if (segment_distance(la[i], la[i + 1], lb[j], lb[j + 1]) <= tolerance) return true;
                }
            }
        }
    }
    return false;
}

std::array<double, 4> loops_box(const std::vector<std::vector<Point>>& loops) {
    std::array<double, 4> box{1e300, 1e300, -1e300, -1e300};
    for (const auto& loop : loops) {
        for (const Point& p : loop) {
            box[0] = std::min(box[0], p[0]);
            box[1] = std::min(box[1], p[1]);
            box[2] = std::max(box[2], p[0]);
            box[3] = std::max(box[3], p[1]);
        }
    }
    return box;
}

// The cut faces of a section view, hatched body by body, and the section curves around them. Only
// the bodies the view shows are drawn (not those of components hidden in it, nor bodies outside
// their components' reference sets). With assembly hatching on, bodies whose cut faces touch get
// different hatch directions; the bodies of one part keep one hatch where their neighbours allow.
void draw_section(Picture& pic, pugi::xml_node g, const View& view, const SectionLine& line, double k) {
    struct Cut {
        Tag occurrence = kNullTag;
        std::vector<Tag> curves;
        std::vector<std::vector<Point>> loops;
        std::array<double, 4> box{};
        int hatch = 0;
        bool hatched = true;
    };
    std::map<Tag, Tag> shown; // body -> occurrence
    for (const BodyBox& body : adapter_bodies(view.part, false)) {
        if (body_shown_in(view, body)) shown[body.body] = body.occurrence;
    }
    std::vector<Cut> cuts;
    const std::vector<GeomCut> planes = section_cuts(line);
    for (Tag group : line.curve_groups) {
        tag_t solid = kNullTag;
        if (QX_DRAW_ask_solid_of_section(group, &solid) != 0 || shown.count(solid) == 0) continue;
        Cut cut;
        cut.occurrence = shown[solid];
        cut.loops = section_cut_loops(view, group, &cut.curves);
        if (cut.curves.empty()) continue;
        cut.box = loops_box(cut.loops);
        // Pins, shafts and screws cut along their axis are drawn in outline, unhatched; they take
        // no part in the neighbours' choice of hatch either.
        cut.hatched = std::none_of(planes.begin(), planes.end(), [&](const GeomCut& plane) {
            return geom_cut_along_turned_solid(solid, plane);
        });
        cuts.push_back(std::move(cut));
    }
    // Turns of the hatch from the view's angle, tried in order for each body.
    static constexpr double kTurns[] = {0, 90, -15, 75, 15, 105, -30, 60};
    constexpr int kHatches = static_cast<int>(sizeof kTurns / sizeof kTurns[0]);
    const double tolerance = 0.5 * k;
    std::map<Tag, int> of_part; // prototype part -> hatch its first body took
    for (size_t i = 0; i < cuts.size(); ++i) {
        if (view.display[3] == 0) break;
        if (!cuts[i].hatched) continue;
        std::vector<bool> taken(kHatches, false);
        for (size_t j = 0; j < i; ++j) {
            if (!cuts[j].hatched) continue;
            const auto& a = cuts[i].box;
            const auto& b = cuts[j].box;
            if (a[0] > b[2] + tolerance || b[0] > a[2] + tolerance || a[1] > b[3] + tolerance ||
                b[1] > a[3] + tolerance)
                continue;
            if (loops_touch(cuts[i].loops, cuts[j].loops, tolerance))
                taken[static_cast<size_t>(cuts[j].hatch)] = true;
        }
        const Tag part = adapter_prototype(cuts[i].occurrence);
        auto same = of_part.find(part);
        if (part != kNullTag && same != of_part.end() && !taken[static_cast<size_t>(same->second)]) {
            cuts[i].hatch = same->second;
            continue;
        }
        int pick = 0;
        while (pick < kHatches - 1 && taken[static_cast<size_t>(pick)])
            ++pick;
        cuts[i].hatch = pick;
        if (part != kNullTag && same == of_part.end()) of_part[part] = pick;
    }
    for (const Cut& cut : cuts) {
        if (view.display[2] != 0 && cut.hatched) {
            const double angle = view.hatch_angle + kTurns[cut.hatch];
            std::string pattern = pic.hatch_pattern(view.hatch_distance, angle);
            pugi::xml_node path = pic.filled_loops(g, "hatch", cut.loops, pattern);
            if (path && cut.occurrence != kNullTag)
                path.append_attribute("data-component") = adapter_component_name(cut.occurrence).c_str();
        }
        const std::string owner =
            cut.occurrence != kNullTag ? adapter_component_name(cut.occurrence) : std::string();
        for (Tag m : cut.curves)
            draw_model_curve(pic, g, view, m, owner);
    }
}

Point unit2(double x, double y) {
    double len = std::hypot(x, y);
    return len < 1e-12 ? Point{0, 0} : Point{x / len, y / len};
}

// A section line in its parent view: the cut through its points across the view (jogging at its
// bends), an arrow at each end pointing along the section's direction, and its letter by each arrow.
void draw_section_line(Picture& pic, pugi::xml_node g, const View& parent, const SectionLine& line, double k,
                       double text) {
    const Mat3& m = parent.matrix;
    auto onto = [&](const Vec3& v) {
        return unit2(m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2]);
    };
    const Point along = onto(line.hinge), look = onto(line.direction);
    if (along == Point{0, 0}) return;
    const Point across{-along[1], along[0]};
    struct Stop {
        double at, off;
        bool cut;
    };
    std::vector<Stop> stops;
    for (const SectionSegment& seg : line.segments) {
        if (seg.kind != 2 && seg.kind != 3) continue;
        Vec3 p = model_to_drawing(parent, section_segment_model_point(seg, parent));
        stops.push_back(
            {p[0] * along[0] + p[1] * along[1], p[0] * across[0] + p[1] * across[1], seg.kind == 2});
    }
    if (stops.empty()) return;
    std::stable_sort(stops.begin(), stops.end(), [](const Stop& a, const Stop& b) { return a.at < b.at; });
    // Across the view's borders and a little beyond.
    std::array<double, 4> b = view_borders(parent);
    const double margin = 5 * k;
    double lo = 1e300, hi = -1e300;
    for (double x : {b[0] - margin, b[2] + margin}) {
        for (double y : {b[1] - margin, b[3] + margin}) {
            double a = x * along[0] + y * along[1];
            lo = std::min(lo, a);
            hi = std::max(hi, a);
        }
    }
    auto point = [&](double a, double o) {
        return Point{a * along[0] + o * across[0], a * along[1] + o * across[1]};
    };
    double offset = stops.front().off;
    for (const Stop& s : stops) {
        if (s.cut) {
            offset = s.off;
            break;
        }
    }
    std::vector<Point> path{point(lo, offset)};
    for (size_t i = 0; i < stops.size(); ++i) {
        if (stops[i].cut) {
            // Two cuts with no bend between them: the cut steps across halfway, where the section
            // itself changes from one cut to the next.
            if (i + 1 < stops.size() && stops[i + 1].cut && std::fabs(stops[i + 1].off - offset) > 1e-9) {
                const double mid = (stops[i].at + stops[i + 1].at) / 2;
                path.push_back(point(mid, offset));
                path.push_back(point(mid, stops[i + 1].off));
                offset = stops[i + 1].off;
            }
            continue;
        }
        // A bend: the cut steps across to the next cut's offset.
        double next = offset;
        for (size_t j = i + 1; j < stops.size(); ++j) {
            if (stops[j].cut) {
                next = stops[j].off;
                break;
            }
        }
        path.push_back(point(stops[i].at, offset));
        path.push_back(point(stops[i].at, next));
        offset = next;
    }
    path.push_back(point(hi, offset));
    pugi::xml_node cut = g.append_child("g");
    cut.append_attribute("class") = "section-line";
    cut.append_attribute("data-letter") = line.letter.c_str();
    pic.polyline(cut, "cutline", path);
    const double arrow = kArrowLength * k, head = 2.5 * k;
    for (const Point& end : {path.front(), path.back()}) {
        // The arrow stands on the line's end and points the way the section looks.
        Point tip{end[0] + look[0] * arrow, end[1] + look[1] * arrow};
        pic.polyline(cut, "frame", {end, tip});
        Point base{tip[0] - look[0] * head * 1.6, tip[1] - look[1] * head * 1.6};
        Point side{-look[1] * head / 2, look[0] * head / 2};
        pic.polygon(cut, "arrow",
                    {tip, {base[0] + side[0], base[1] + side[1]}, {base[0] - side[0], base[1] - side[1]}});
        Point label{end[0] - look[0] * text * 0.8, end[1] - look[1] * text * 0.8 - text / 3};
        pic.text(cut, label[0], label[1], text, line.letter, "middle");
    }
}

// Centre lines of a view: a cross through each full circle it shows.
void draw_centre_lines(Picture& pic, pugi::xml_node g, const std::vector<GeomViewCurve>& curves, double k) {
    for (const GeomViewCurve& c : curves) {
        if (!c.visible || !c.arc || std::fabs(c.end - c.start) < 360 - 1e-6) continue;
        const double r = c.radius + kCentreOvershoot * k;
        pic.polyline(g, "centre", {{c.centre[0] - r, c.centre[1]}, {c.centre[0] + r, c.centre[1]}});
        pic.polyline(g, "centre", {{c.centre[0], c.centre[1] - r}, {c.centre[0], c.centre[1] + r}});
    }
}

bool has_centre_lines(Tag view) {
    for (const auto& [tag, line] : store().centrelines) {
        if (line.view == view && alive_object(tag) != nullptr) return true;
    }
    return false;
}

// A polyline whose points all lie on one straight line: its two extreme points (in a fixed order,
// so that two edges over each other start their dashes at the same end). An edge seen edge-on
// (a circle seen from its side) comes as such a line, out and back.
bool straight(const std::vector<Point>& points, Point* a, Point* b) {
    if (points.size() < 2) return false;
    Point lo = points.front(), hi = points.front();
    double best = 0;
    for (const Point& p : points) {
        for (const Point& q : points) {
            const double d = std::hypot(p[0] - q[0], p[1] - q[1]);
            if (d > best) {
                best = d;
                lo = p;
                hi = q;
            }
        }
        if (points.size() > 16) break; // long polylines: measured from their first point
    }
    if (best < 1e-9) return false;
    const double ux = (hi[0] - lo[0]) / best, uy = (hi[1] - lo[1]) / best;
    for (const Point& p : points) {
        if (std::fabs((p[0] - lo[0]) * uy - (p[1] - lo[1]) * ux) > 1e-4 * std::max(1.0, best)) return false;
    }
    if (hi[0] < lo[0] - 1e-9 || (std::fabs(hi[0] - lo[0]) <= 1e-9 && hi[1] < lo[1])) std::swap(lo, hi);
    *a = lo;
    *b = hi;
    return true;
}

// Straight segments on one line that overlap or touch become one segment.
std::vector<std::array<Point, 2>> join_collinear(std::vector<std::array<Point, 2>> lines, double tolerance) {
    std::vector<std::array<Point, 2>> out;
    std::vector<bool> used(lines.size(), false);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (used[i]) continue;
        used[i] = true;
        Point a = lines[i][0], b = lines[i][1];
        const double len = std::hypot(b[0] - a[0], b[1] - a[1]);
        const double ux = (b[0] - a[0]) / len, uy = (b[1] - a[1]) / len;
        double from = 0, to = len;
        bool grown = true;
        while (grown) {
            grown = false;
            for (size_t j = 0; j < lines.size(); ++j) {
                if (used[j]) continue;
                const Point& p = lines[j][0];
                const Point& q = lines[j][1];
                auto off = [&](const Point& r) { return std::fabs((r[0] - a[0]) * uy - (r[1] - a[1]) * ux); };
                if (off(p) > tolerance || off(q) > tolerance) continue;
                double s = (p[0] - a[0]) * ux + (p[1] - a[1]) * uy,
                       t = (q[0] - a[0]) * ux + (q[1] - a[1]) * uy;
                if (s > t) std::swap(s, t);
                if (s > to + tolerance || t < from - tolerance) continue;
                from = std::min(from, s);
                to = std::max(to, t);
                used[j] = true;
                grown = true;
            }
        }
        out.push_back({Point{a[0] + ux * from, a[1] + uy * from}, Point{a[0] + ux * to, a[1] + uy * to}});
    }
    return out;
}

// A hidden edge too short for the sheet's dashes gets dashes of its own: three dashes and two
// gaps over its length, so that it still reads as hidden.
void short_dashes(pugi::xml_node line, double length, double k) {
    const double pattern = 3 * (3 + 1.5) * k;
    if (!line || !(length > 0) || length >= pattern) return;
    const double dash = length / 4;
    line.append_attribute("style") = ("stroke-dasharray:" + num(dash) + " " + num(dash / 2)).c_str();
}

// The stretches of a straight line (a, b) that none of the lines `over` (on the same line within
// the tolerance) covers.
std::vector<std::array<Point, 2>> uncovered(const std::array<Point, 2>& line,
                                            const std::vector<std::array<Point, 2>>& over, double tolerance) {
    const Point a = line[0], b = line[1];
    const double len = std::hypot(b[0] - a[0], b[1] - a[1]);
    if (!(len > tolerance)) return {};
    const double ux = (b[0] - a[0]) / len, uy = (b[1] - a[1]) / len;
    std::vector<std::pair<double, double>> covered;
    for (const auto& o : over) {
        auto off = [&](const Point& r) { return std::fabs((r[0] - a[0]) * uy - (r[1] - a[1]) * ux); };
        if (off(o[0]) > tolerance || off(o[1]) > tolerance) continue;
        double s = (o[0][0] - a[0]) * ux + (o[0][1] - a[1]) * uy,
               t = (o[1][0] - a[0]) * ux + (o[1][1] - a[1]) * uy;
        if (s > t) std::swap(s, t);
        covered.emplace_back(s, t);
    }
    std::sort(covered.begin(), covered.end());
    std::vector<std::array<Point, 2>> out;
    double from = 0;
    auto keep = [&](double s, double t) {
        if (t - s > tolerance)
            out.push_back({Point{a[0] + ux * s, a[1] + uy * s}, Point{a[0] + ux * t, a[1] + uy * t}});
    };
    for (const auto& [s, t] : covered) {
        if (s > from) keep(from, std::min(s, len));
        from = std::max(from, t);
        if (from >= len) break;
    }
    if (from < len) keep(from, len);
    return out;
}

// True when every part of a hidden arc lies on a visible arc of the same circle.
bool arc_covered(const GeomViewCurve& hidden, const std::vector<const GeomViewCurve*>& visible,
                 double tolerance) {
    auto within = [](double angle, double start, double end) {
        if (end - start >= 360 - 1e-6) return true;
        double a = std::fmod(angle - start, 360.0);
        if (a < 0) a += 360;
        return a <= end - start + 1e-6;
    };
    const int samples = 16;
    for (int i = 0; i <= samples; ++i) {
        const double angle = hidden.start + (hidden.end - hidden.start) * i / samples;
        bool on = false;
        for (const GeomViewCurve* v : visible) {
            if (std::hypot(v->centre[0] - hidden.centre[0], v->centre[1] - hidden.centre[1]) <= tolerance &&
                std::fabs(v->radius - hidden.radius) <= tolerance && within(angle, v->start, v->end)) {
                on = true;
                break;
            }
        }
        if (!on) return false;
    }
    return true;
}

// Whether every point of a curve lies on the polyline `on` (within the tolerance): the curve is
// drawn already where `on` is. Two edges of a solid may be seen in one place, e.g. the upper and
// lower halves of where a cross hole meets a bore, both seen along the bore.
bool lies_on(const std::vector<Point>& curve, const std::vector<Point>& on, double tolerance) {
    if (curve.empty() || on.size() < 2) return false;
    std::vector<double> xy;
    for (const Point& q : on) {
        xy.push_back(q[0]);
        xy.push_back(q[1]);
    }
    for (const Point& p : curve) {
        double distance = 0;
        QX_VEC2_distance_to_polyline(p.data(), static_cast<int>(on.size()), xy.data(), &distance);
        if (distance > tolerance) return false;
    }
    return true;
}

// A stretch of a straight stroke and the components whose edges lie along it (names apart by
// spaces).
struct OwnedStretch {
    Point from, to;
    std::string owners;
};

// The straight stroke `line` cut where the set of edges along it changes: each stretch names the
// owners of the edges (`lines`, owned as `owners` says) that run along it.
std::vector<OwnedStretch> owned_stretches(const std::array<Point, 2>& line,
                                          const std::vector<std::array<Point, 2>>& lines,
                                          const std::vector<std::string>& owners, double tolerance) {
    const Point a = line[0], b = line[1];
    const double len = std::hypot(b[0] - a[0], b[1] - a[1]);
    if (!(len > tolerance)) return {{a, b, {}}};
    const double ux = (b[0] - a[0]) / len, uy = (b[1] - a[1]) / len;
    struct Along {
        double s, t;
        const std::string* owner;
    };
    std::vector<Along> along;
    std::vector<double> cuts{0, len};
    for (size_t i = 0; i < lines.size(); ++i) {
        auto off = [&](const Point& r) { return std::fabs((r[0] - a[0]) * uy - (r[1] - a[1]) * ux); };
        if (off(lines[i][0]) > tolerance || off(lines[i][1]) > tolerance) continue;
        double s = (lines[i][0][0] - a[0]) * ux + (lines[i][0][1] - a[1]) * uy,
               t = (lines[i][1][0] - a[0]) * ux + (lines[i][1][1] - a[1]) * uy;
        if (s > t) std::swap(s, t);
        if (t < tolerance || s > len - tolerance) continue;
        along.push_back({s, t, &owners[i]});
        for (double c : {s, t})
            if (c > tolerance && c < len - tolerance) cuts.push_back(c);
    }
    std::sort(cuts.begin(), cuts.end());
    std::vector<OwnedStretch> out;
    double from = 0;
    std::string was;
    for (size_t i = 1; i < cuts.size(); ++i) {
        if (cuts[i] - cuts[i - 1] <= tolerance && i + 1 < cuts.size()) continue;
        const double mid = (from + cuts[i]) / 2;
        std::set<std::string> here;
        for (const Along& e : along)
            if (e.s <= mid + tolerance && e.t >= mid - tolerance && !e.owner->empty()) here.insert(*e.owner);
        std::string names;
        for (const std::string& n : here)
            names += (names.empty() ? "" : " ") + n;
        // A stretch of the same components as the one before it carries that one on.
        if (!out.empty() && names == was) {
            out.back().to = {a[0] + ux * cuts[i], a[1] + uy * cuts[i]};
        } else {
            out.push_back(
                {{a[0] + ux * from, a[1] + uy * from}, {a[0] + ux * cuts[i], a[1] + uy * cuts[i]}, names});
            was = names;
        }
        from = cuts[i];
    }
    return out;
}

void draw_view(Picture& pic, Tag tag, const View& view, double k, double text) {
    const ObjectHeader* h = find_object(tag);
    pugi::xml_node g = pic.group("view", h != nullptr ? h->name : std::string());
    g.append_attribute("data-scale") = num(view.scale).c_str();
    const std::vector<GeomViewCurve> curves = view_curves(view);
    const double tolerance = 1e-3 * k;
    // Each stroke names the components whose edges it draws.
    std::map<Tag, std::string> owner_of;
    for (const BodyBox& body : adapter_bodies(view.part, false)) {
        if (body.occurrence != kNullTag) owner_of[body.body] = adapter_component_name(body.occurrence);
    }
    auto owner = [&owner_of](Tag body) {
        auto it = owner_of.find(body);
        return it == owner_of.end() ? std::string() : it->second;
    };
    // Each edge is drawn once: straight edges after overlaps are joined (a circle seen edge-on is
    // one stroke, not its near and far halves), and a hidden edge only where no visible one lies
    // over it.
    std::vector<std::array<Point, 2>> visible_lines, hidden_lines;
    std::vector<std::string> visible_owners, hidden_owners;
    std::vector<const GeomViewCurve*> visible_arcs;
    for (const GeomViewCurve& c : curves) {
        if (c.visible && c.arc) visible_arcs.push_back(&c);
    }
    // The curves drawn as polylines so far: a later one lying on one of them is not drawn again (a
    // hidden one on any, a visible one on a visible one).
    std::vector<std::pair<const GeomViewCurve*, pugi::xml_node>> drawn_curves;
    const double curve_tolerance = 1e-2 * k;
    for (const GeomViewCurve& c : curves) {
        if (!c.visible && view.hidden_lines != 1) continue;
        if (!c.arc) {
            Point a{}, b{};
            if (straight(c.points, &a, &b)) {
                (c.visible ? visible_lines : hidden_lines).push_back({a, b});
                (c.visible ? visible_owners : hidden_owners).push_back(owner(c.body));
                continue;
            }
        } else if (!c.visible && arc_covered(c, visible_arcs, tolerance)) {
            continue;
        }
        if (!c.arc) {
            const auto again = std::find_if(drawn_curves.begin(), drawn_curves.end(), [&](const auto& d) {
                return (d.first->visible || !c.visible) &&
                       lies_on(c.points, d.first->points, curve_tolerance);
            });
            if (again != drawn_curves.end()) {
                // Drawn already: the stroke there is this component's too where both are visible.
                if (again->first->visible == c.visible) Picture::own(again->second, owner(c.body));
                continue;
            }
        }
        const char* cls = c.visible ? "edge" : "hidden";
        pugi::xml_node made;
        if (c.arc)
            made = pic.arc(g, cls, c.centre[0], c.centre[1], c.radius, c.start, c.end, owner(c.body));
        else
            made = pic.polyline(g, cls, c.points, owner(c.body));
        if (!c.arc && made) drawn_curves.emplace_back(&c, made);
        if (!c.visible && made) {
            double length = 0;
            if (c.arc) length = c.radius * std::fabs(c.end - c.start) * kPi / 180;
            for (size_t i = 1; i < c.points.size(); ++i)
                length +=
                    std::hypot(c.points[i][0] - c.points[i - 1][0], c.points[i][1] - c.points[i - 1][1]);
            short_dashes(made, length, k);
        }
    }
    const std::vector<std::array<Point, 2>> shown = join_collinear(visible_lines, tolerance);
    // A visible line of several components' edges is drawn in stretches, each naming the
    // components whose edges lie there; a hidden one (dashed through) names them all.
    for (const auto& line : shown) {
        for (const OwnedStretch& stretch : owned_stretches(line, visible_lines, visible_owners, tolerance))
            pic.polyline(g, "edge", {stretch.from, stretch.to}, stretch.owners);
    }
    for (const auto& joined : join_collinear(hidden_lines, tolerance)) {
        for (const auto& line : uncovered(joined, shown, tolerance)) {
            pugi::xml_node made = pic.polyline(g, "hidden", {line[0], line[1]});
            for (const OwnedStretch& stretch : owned_stretches(line, hidden_lines, hidden_owners, tolerance))
                Picture::own(made, stretch.owners);
            short_dashes(made, std::hypot(line[1][0] - line[0][0], line[1][1] - line[0][1]), k);
        }
    }
    if (has_centre_lines(tag)) draw_centre_lines(pic, g, curves, k);
    // The section lines this view shows.
    for (const auto& [line_tag, line] : store().section_lines) {
        if (line.parent == tag && line.displayed && alive_object(line_tag) != nullptr)
            draw_section_line(pic, g, view, line, k, text);
    }
    auto line = store().section_lines.find(view.section_line);
    if (line == store().section_lines.end() || alive_object(view.section_line) == nullptr) return;
    draw_section(pic, g, view, line->second, k);
    ViewLabel label;
    if (view_label(view, text, &label)) pic.text(g, label.x, label.y, text, label.text, "middle");
}

// A table hangs down from its origin, its top left corner; a parts list stands on its origin, its
// bottom left corner, with its heading at the bottom and its rows above. A table split into
// sections draws each (a group of its own) beside the one before, headed by the heading rows.
void draw_table(Picture& pic, const TabularNote& t, double text) {
    bool upward = t.parts_list != kNullTag;
    const TableLayout layout = table_layout(t);
    const double row_height = layout.row_height;
    std::vector<Tag> headings, body;
    for (Tag r : t.rows)
        (store().rows.at(r).heading ? headings : body).push_back(r);
    for (int s = 0; s < layout.sections; ++s) {
        pugi::xml_node g = pic.group("table");
        std::vector<Tag> rows = headings;
        const size_t from = static_cast<size_t>(s * layout.per_section);
        const size_t to = std::min(body.size(), from + static_cast<size_t>(layout.per_section));
        rows.insert(rows.end(), body.begin() + static_cast<std::ptrdiff_t>(std::min(from, body.size())),
                    body.begin() + static_cast<std::ptrdiff_t>(to));
        const double left = t.origin[0] + t.overflow * layout.width * s;
        double y = upward ? t.origin[1] + row_height * static_cast<double>(rows.size()) : t.origin[1];
        if (upward) std::reverse(rows.begin(), rows.end());
        for (Tag r : rows) {
            const Row& row = store().rows.at(r);
            double x = left;
            double height = row_height;
            // Merged cells widen the cell before them.
            for (size_t c = 0; c < row.cells.size();) {
                const Cell& cell = store().cells.at(row.cells[c]);
                double width = c < t.widths.size() ? t.widths[c] : default_column_width(t);
                size_t next = c + 1;
                while (next < row.cells.size() && store().cells.at(row.cells[next]).merged && cell.merged) {
                    width += next < t.widths.size() ? t.widths[next] : default_column_width(t);
                    ++next;
                }
                pic.rect(g, "cell", x, y - height, width, height);
                // A cell's own character size, else the part's lettering size.
                double size = cell.format_doubles[0] > 0 ? cell.format_doubles[0] : text;
                // A text wider than its cell is set smaller so that it stays inside (a character of
                // the sans-serif lettering takes about 0.6 of its height).
                const double fits = (width - size * 0.5) / (0.6 * static_cast<double>(cell.text.size()));
                if (!cell.text.empty() && fits < size) size = std::max(fits, size / 3);
                if (!cell.text.empty())
                    pic.text(g, x + width / 2, y - height / 2 - size / 3, size, cell.text, "middle");
                x += width;
                c = next;
            }
            y -= height;
        }
    }
}

} // namespace

namespace qx::draft {

// Notes at the character size of the part's lettering preferences (in the part's units).
double lettering_size(const Drawing& d) {
    double text = kTextHeight * sheet_mm(d);
    if (double size = part_draft(d.part).prefs[QX_DRF_PREF_LETTERING - 1].doubles[0]; size > 0) {
        const int part_units = adapter_part_units(d.part);
        text = part_units == d.units ? size : d.units == 2 ? size / 25.4 : size * 25.4;
    }
    return text;
}

// A section view's label, centred under its border.
bool view_label(const View& view, double text, ViewLabel* label) {
    auto line = store().section_lines.find(view.section_line);
    if (line == store().section_lines.end() || alive_object(view.section_line) == nullptr) return false;
    const std::array<double, 4> b = view_borders(view);
    label->text = "SECTION " + line->second.letter + "-" + line->second.letter;
    label->x = (b[0] + b[2]) / 2;
    label->y = b[1] - 2 * text;
    return true;
}

} // namespace qx::draft

extern "C" int QX_DRAW_ask_view_label_box(tag_t view, double box[4]) {
    QX_CHECK_FAIL("QX_DRAW_ask_view_label_box");
    DRAFT_REQUIRE(box != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    const View* v = find_view(view);
    DRAFT_REQUIRE(v != nullptr, QX_DRAFT_ERR_BAD_TAG);
    const Drawing* d = v->drawing == kNullTag ? nullptr : find_drawing(v->drawing);
    DRAFT_REQUIRE(d != nullptr, QX_DRAFT_ERR_BAD_TAG);
    const double text = lettering_size(*d);
    ViewLabel label;
    DRAFT_REQUIRE(view_label(*v, text, &label), QX_DRAFT_ERR_NOT_FOUND);
    // A character of the sans-serif lettering about 0.6 of its height wide; the text on its baseline.
    const double half = 0.3 * text * static_cast<double>(label.text.size());
    box[0] = label.x - half;
    box[1] = label.y;
    box[2] = label.x + half;
    box[3] = label.y + text;
    return 0;
}

extern "C" int QX_VIEW_ask_visible_strokes(tag_t view, int* count, int** sizes, double** xy, tag_t** bodies) {
    QX_CHECK_FAIL("QX_VIEW_ask_visible_strokes");
    DRAFT_REQUIRE(count != nullptr && sizes != nullptr && xy != nullptr && bodies != nullptr,
                  QX_DRAFT_ERR_BAD_ARGUMENT);
    *count = 0;
    *sizes = nullptr;
    *xy = nullptr;
    *bodies = nullptr;
    const View* v = find_view(view);
    DRAFT_REQUIRE(v != nullptr && v->drawing != kNullTag, QX_DRAFT_ERR_BAD_TAG);
    std::vector<std::pair<Tag, std::vector<Point>>> strokes;
    // The polygonal pass: strokes within a tenth of a millimetre, as a leader's end is judged.
    for (const GeomViewCurve& c : view_curves(*v, false)) {
        if (!c.visible) continue;
        if (!c.arc) {
            strokes.emplace_back(c.body, c.points);
            continue;
        }
        std::vector<Point> arc;
        constexpr int kSteps = 36;
        for (int i = 0; i <= kSteps; ++i) {
            const double a = (c.start + (c.end - c.start) * i / kSteps) * kPi / 180;
            arc.push_back({c.centre[0] + c.radius * std::cos(a), c.centre[1] + c.radius * std::sin(a)});
        }
        strokes.emplace_back(c.body, std::move(arc));
    }
    // A section view's section curves, of the bodies it shows.
    auto line = store().section_lines.find(v->section_line);
    if (line != store().section_lines.end() && alive_object(v->section_line) != nullptr) {
        std::set<Tag> shown;
        for (const BodyBox& body : adapter_bodies(v->part, false))
            if (body_shown_in(*v, body)) shown.insert(body.body);
        for (Tag group : line->second.curve_groups) {
            tag_t solid = kNullTag;
            if (QX_DRAW_ask_solid_of_section(group, &solid) != 0 || shown.count(solid) == 0) continue;
            for (auto& loop : section_cut_loops(*v, group, nullptr))
                strokes.emplace_back(solid, std::move(loop));
        }
    }
    strokes.erase(
        std::remove_if(strokes.begin(), strokes.end(), [](const auto& s) { return s.second.empty(); }),
        strokes.end());
    if (strokes.empty()) return 0;
    size_t points = 0;
    for (const auto& s : strokes)
        points += s.second.size();
    auto* n = static_cast<int*>(host_alloc(strokes.size() * sizeof(int), QX_MEM_BLOCK));
    auto* at = static_cast<double*>(host_alloc(points * 2 * sizeof(double), QX_MEM_BLOCK));
    auto* of = static_cast<tag_t*>(host_alloc(strokes.size() * sizeof(tag_t), QX_MEM_BLOCK));
    size_t k = 0;
    for (size_t i = 0; i < strokes.size(); ++i) {
        n[i] = static_cast<int>(strokes[i].second.size());
        of[i] = strokes[i].first;
        for (const Point& p : strokes[i].second) {
            at[k++] = p[0];
            at[k++] = p[1];
        }
    }
    *count = static_cast<int>(strokes.size());
    *sizes = n;
    *xy = at;
    *bodies = of;
    return 0;
}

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
    const double k = sheet_mm(*d);
    const double text = lettering_size(*d);
    Picture pic(d->width, d->height, k, d->units == 2);
    pugi::xml_node sheet = pic.group("sheet");
    pic.rect(sheet, "border", 0, 0, d->width, d->height);
    // The border and title block the template brought onto the sheet.
    for (const auto& [tag, l] : store().sheet_lines) {
        if (l.drawing != drawing || alive_object(tag) == nullptr) continue;
        pic.polyline(sheet, l.weight == 2 ? "frame" : "title",
                     {{l.start[0], l.start[1]}, {l.end[0], l.end[1]}});
    }
    for (Tag v : d->views) {
        if (const View* view = find_view(v)) draw_view(pic, v, *view, k, text);
    }
    pugi::xml_node notes = pic.group("notes");
    for (const auto& [tag, note] : store().notes) {
        if (note.drawing != drawing || alive_object(tag) == nullptr) continue;
        for (size_t i = 0; i < note.lines.size(); ++i)
            pic.text(notes, note.origin[0], note.origin[1] - static_cast<double>(i) * text * 1.5, text,
                     note.lines[i]);
    }
    pugi::xml_node symbols = pic.group("symbols");
    // Balloons at the part's ID symbol size (in the part's units), else 10 mm across.
    double radius = kSymbolRadius * k;
    if (double size = part_draft(d->part).prefs[QX_DRF_PREF_SYMBOLS - 1].doubles[0]; size > 0) {
        const int part_units = adapter_part_units(d->part);
        radius = (part_units == d->units ? size : d->units == 2 ? size / 25.4 : size * 25.4) / 2;
    }
    for (const auto& [tag, s] : store().symbols) {
        if (s.drawing != drawing || alive_object(tag) == nullptr) continue;
        for (const Leader& leader : s.leaders) {
            if (leader.points.empty()) continue;
            // The leader leaves the balloon at its edge, towards its first point.
            const Point to{leader.points.front()[0], leader.points.front()[1]};
            const Point way = unit2(to[0] - s.origin[0], to[1] - s.origin[1]);
            std::vector<std::array<double, 2>> points{
                {s.origin[0] + way[0] * radius, s.origin[1] + way[1] * radius}};
            for (const Vec3& p : leader.points)
                points.push_back({p[0], p[1]});
            pugi::xml_node made = pic.polyline(symbols, "leader", points);
            // What the leader points to, as the model is now: the object's curve in its view
            // (data-on) and the component it belongs to, so that a reader of the picture can tell
            // whether the leader's end lies on it.
            const View* view = leader.view != kNullTag ? find_view(leader.view) : nullptr;
            if (made && view != nullptr && alive_object(leader.object) != nullptr) {
                std::vector<std::array<double, 2>> on;
                constexpr int kSamples = 64;
                int object_type = 0, object_subtype = 0;
                if (QX_OBJ_ask_type_and_subtype(leader.object, &object_type, &object_subtype) == 0 &&
                    object_type == QX_MODL_BODY_TYPE && object_subtype == QX_MODL_BODY_SUBTYPE) {
                    // A leader to a body points at what the view draws of it: the visible stroke
                    // of the body nearest the leader's end (an outline, where it has no edge
                    // there).
                    const Point end{leader.points.back()[0], leader.points.back()[1]};
                    double best = 1e300;
                    for (const GeomViewCurve& c : view_curves(*view, false)) {
                        if (!c.visible || c.body != leader.object) continue;
                        std::vector<std::array<double, 2>> stroke = c.points;
                        if (c.arc) {
                            stroke.clear();
                            for (int i = 0; i <= kSamples; ++i) {
                                const double a = (c.start + (c.end - c.start) * i / kSamples) * kPi / 180;
                                stroke.push_back({c.centre[0] + c.radius * std::cos(a),
                                                  c.centre[1] + c.radius * std::sin(a)});
                            }
                        }
                        double distance = 0;
                        std::vector<double> xy;
                        for (const auto& q : stroke)
                            xy.insert(xy.end(), {q[0], q[1]});
                        if (stroke.empty()) continue;
                        QX_VEC2_distance_to_polyline(end.data(), static_cast<int>(stroke.size()), xy.data(),
                                                     &distance);
                        if (distance < best) {
                            best = distance;
                            on = stroke;
                        }
                    }
                }
                if (on.empty()) {
                    for (int i = 0; i <= kSamples; ++i) {
                        double p[3], tangent[3], normal[3], r = 0;
                        if (QX_MODL_ask_curve_props(leader.object, static_cast<double>(i) / kSamples, p,
                                                    tangent, normal, &r) != 0) {
                            on.clear();
                            break;
                        }
                        const Vec3 at = model_to_drawing(*view, {p[0], p[1], p[2]});
                        on.push_back({at[0], at[1]});
                    }
                }
                if (!on.empty()) made.append_attribute("data-on") = pic.points_text(on).c_str();
                // A section curve belongs to the view's part: its component is that of the solid
                // its section cut, as the drawing's own lookups find it.
                tag_t owner = leader.object, group = kNullTag, solid = kNullTag;
                int group_type = 0, group_subtype = 0;
                if (QX_DRAW_ask_group_of_curve(leader.object, &group, &group_type, &group_subtype) == 0 &&
                    group != kNullTag && group_type == QX_DRAFT_SECTION_GROUP_TYPE &&
                    QX_DRAW_ask_solid_of_section(group, &solid) == 0 && solid != kNullTag)
                    owner = solid;
                if (const tag_t occurrence = QX_ASSEM_ask_part_occurrence(owner); occurrence != kNullTag) {
                    const std::string name = adapter_component_name(occurrence);
                    if (!name.empty()) made.append_attribute("data-component") = name.c_str();
                }
            }
        }
        pic.arc(symbols, "leader", s.origin[0], s.origin[1], radius, 0, 360);
        pic.text(symbols, s.origin[0], s.origin[1] - text / 3, text, s.upper, "middle");
    }
    pugi::xml_node ordinates = pic.group("ordinates");
    for (const auto& [tag, o] : store().origins) {
        if (o.drawing != drawing || alive_object(tag) == nullptr) continue;
        pic.polyline(ordinates, "leader",
                     {{o.point[0] - 3 * k, o.point[1]}, {o.point[0] + 3 * k, o.point[1]}});
        pic.polyline(ordinates, "leader",
                     {{o.point[0], o.point[1] - 3 * k}, {o.point[0], o.point[1] + 3 * k}});
        pic.text(ordinates, o.point[0] + k, o.point[1] + k, text, "0");
    }
    for (const auto& [tag, dim] : store().dimensions) {
        auto origin = store().origins.find(dim.origin);
        if (origin == store().origins.end() || origin->second.drawing != drawing ||
            alive_object(tag) == nullptr)
            continue;
        char value[32];
        std::snprintf(value, sizeof value, "%g", dim.value);
        pic.text(ordinates, dim.text_position[0], dim.text_position[1], text, value);
    }
    for (const auto& [tag, t] : store().tables) {
        if (t.drawing != drawing || alive_object(tag) == nullptr || t.origin[0] <= QX_TABNOT_NOT_PLACED)
            continue;
        draw_table(pic, t, text);
    }
    DRAFT_REQUIRE(pic.save(file_spec), QX_DRAFT_ERR_FILE);
    return 0;
}
