// Page 4 of the assembly drawing dialog: ID symbols with a leader, placed by hand (following the
// cursor, optionally snapped to a margin rectangle around the view) or automatically once per
// visible component, their texts from the drawing's parts list, and the parts-list note after the
// top part's parts-list columns were copied into the drawing part.
#include "core/host_helpers.h"
#include "core/tolerances.h"
#include "drawing/draft_dialog_selection.h"
#include "drawing/draft_pages.h"
#include "drawing/draft_preference_held.h"

#include "core/host_session.h"
#include "core/text_copy.h"
#include "drawing/drafting_internal.h"
#include "ortzshare/dialogs.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/drafting.h"
#include "qx/draw.h"
#include "qx/drf.h"
#include "qx/layers.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/plist.h"
#include "qx/session.h"
#include "qx/styler.h"
#include "qx/tabnote.h"
#include "qx/tooling.h"
#include "qx/ui.h"
#include "qx/undo.h"
#include "qx/vecmat.h"
#include "qx/view.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace ortz::draft::id_symbols {

using Session = ortz::HostSession;

constexpr int kCreateTypes[10] = {1, 2, 7, 8, 3, 4, 5, 6, 9, 10};
constexpr int kDisplayTypes[10] = {1, 2, 8, 7, 3, 4, 5, 6, 9, 0};
// The symbol preference set to 0 while a symbol is made.
constexpr int kSymbolRealOff = 9;

// Makes an ID symbol (with its leader) under the drafting preference a symbol is created with,
// and puts the user's preference back after.
int create_symbol_real_off(int type, const char* upper, const char* lower, const double origin[3],
                           const QX_DRF_object_t& leader, const double point[3], tag_t* made) {
    const DraftingPreferenceHeld symbols(QX_DRF_PREF_SYMBOLS, DraftingPreferenceHeld::Field::Real,
                                         kSymbolRealOff, 0);
    return QX_DRF_create_id_symbol(type, upper, lower, origin, 2, 1, &leader, point, made);
}

bool is_symbol(tag_t object) {
    int type = 0, subtype = 0;
    return QX_OBJ_ask_type_and_subtype(object, &type, &subtype) == 0 && type == QX_DRAFT_ANNOTATION_TYPE &&
           subtype == QX_DRAFT_ID_SYMBOL_SUBTYPE;
}

// A model point on the sheet through the view (unchanged without a view). The host's mapping
// gives and takes sheet coordinates in the sheet's own units, whatever units the part has: no
// part-to-sheet factor is applied on top of it.
void to_sheet(tag_t view, const double model[3], double sheet[3]) {
    if (view == 0) {
        std::copy(model, model + 3, sheet);
        return;
    }
    double d[2] = {0, 0};
    QX_VIEW_map_model_to_drawing(view, model, d);
    sheet[0] = d[0];
    sheet[1] = d[1];
    sheet[2] = 0;
}

void to_model(tag_t view, const double sheet[3], double model[3]) {
    if (view == 0) {
        std::copy(sheet, sheet + 3, model);
        return;
    }
    const double d[2] = {sheet[0], sheet[1]};
    QX_VIEW_map_drawing_to_model(view, d, model);
}

tag_t displayed_plist() {
    tag_t plist = 0;
    QX_PLIST_ask_tag(QX_PART_ask_display_part(), &plist);
    return plist;
}

// The text of an item into a string.
std::string item_text(int dialog_id, const char* item) {
    char text[QX_NAME_BUFSIZE] = "";
    KQ_DR_UI_DLG_get_widgetstr(dialog_id, item, text, sizeof text);
    return text;
}

// The margin rectangle's lines, deleted on every way out.
struct MarginLines {
    tag_t lines[4] = {0, 0, 0, 0};
    ~MarginLines() {
        for (tag_t& l : lines)
            if (l != 0) QX_CURVE_delete(l);
    }
};

// The part's default symbol size (the symbol preferences' first value, in the part's units) on the
// current sheet, in the sheet's units; 0 when it cannot be read.
double symbol_size_on_sheet() {
    int ints[QX_DRF_PREF_INTS] = {};
    double doubles[QX_DRF_PREF_DOUBLES] = {};
    if (QX_DRF_ask_preferences(0, QX_DRF_PREF_SYMBOLS, ints, doubles) != 0 || !(doubles[0] > 0)) return 0;
    tag_t drawing = 0;
    QX_DRAW_info_t info{};
    int part_units = QX_PART_UNITS_MM;
    QX_PART_ask_units(QX_PART_ask_display_part(), &part_units);
    if (QX_DRAW_ask_current_drawing(&drawing) != 0 || drawing == 0 ||
        QX_DRAW_ask_drawing_info(drawing, &info) != 0 || info.units == part_units)
        return doubles[0];
    return info.units == QX_PART_UNITS_INCH ? doubles[0] / 25.4 : doubles[0] * 25.4;
}

// The size of a balloon on the sheet: the part's default symbol size, else the margin.
double balloon_size(double margin) {
    const double size = symbol_size_on_sheet();
    return size > 0 ? size : margin;
}

// A section line cut through a view: a point of it and its direction on the sheet.
struct Cut {
    double at[2], along[2];
};

std::vector<Cut> section_cuts(tag_t view) {
    std::vector<Cut> cuts;
    tag_t drawing = 0;
    int n_views = 0;
    tag_t* all = nullptr;
    if (view == 0 || QX_DRAW_ask_current_drawing(&drawing) != 0 || drawing == 0 ||
        QX_DRAW_ask_views(drawing, &n_views, &all) != 0)
        return cuts;
    for (int i = 0; i < n_views; ++i) {
        tag_t line = 0, parent = 0;
        int kind = 0, count = 0;
        double direction[3];
        QX_DRAW_sxline_sxsegs_t* segments = nullptr;
        if (QX_DRAW_ask_section_line_of_view(all[i], &line, &kind) != 0 || line == 0) continue;
        if (QX_DRAW_ask_section_line(line, &parent, direction, &count, &segments) != 0) continue;
        for (int k = 0; parent == view && k < count; ++k) {
            const QX_DRAW_sxline_point_t* pt = segments[k].point;
            if (pt == nullptr || pt->point_kind != 5) continue;
            const double sheet_point[3] = {pt->x, pt->y, 0};
            double model[3], ahead[3], a[3], b[3];
            to_model(view, sheet_point, model);
            for (int c = 0; c < 3; ++c)
                ahead[c] = model[c] + direction[c];
            to_sheet(view, model, a);
            to_sheet(view, ahead, b);
            const double dx = b[0] - a[0], dy = b[1] - a[1], len = std::hypot(dx, dy);
            if (len < ortz::tol::kNoLength) continue;
            cuts.push_back({{pt->x, pt->y}, {-dy / len, dx / len}}); // square to the arrows
        }
        QX_DRAW_free_sxsegs(count, segments);
    }
    QX_free(all);
    return cuts;
}

double off_cut(const Cut& c, double x, double y) {
    return std::fabs((x - c.at[0]) * c.along[1] - (y - c.at[1]) * c.along[0]);
}

// What a balloon must keep clear of on the current drawing: the other ID symbols of its views,
// every view's border and label, the notes and tables on the sheet, and the sheet's edges.
struct Clearance {
    std::vector<std::array<double, 2>> balloons;
    std::vector<std::array<double, 4>> views;
    // The views' labels, the notes and the tables: a balloon and its leader keep a margin from them.
    std::vector<std::array<double, 4>> labels;
    // Where the other leaders end; where this balloon's leader ends, when known.
    std::vector<std::array<double, 2>> ends;
    // The other leaders, from their balloons' centres to their ends: a new one crosses none.
    std::vector<std::array<double, 4>> leaders;
    bool has_end = false;
    double end[2] = {0, 0};
    std::vector<Cut> cuts; // the own view's section lines, with their arrows and letters beyond it
    tag_t own_view = 0;
    double width = 0, height = 0;
    // The border the template drew (its thick lines; the sheet's edge without one): balloons and
    // leaders keep inside it. The title block (the other frame lines) is among the labels.
    std::array<double, 4> border{0, 0, 0, 0};
    bool has_border = false;
    // The own view's borders: beyond them a section line cut through it carries its arrows and
    // letters, which a leader does not cross.
    std::array<double, 4> own{0, 0, 0, 0};
    bool has_own = false;

    // True when a point lies under a label, note, table or the title block, or outside the border.
    bool covered(double x, double y) const {
        if (has_border && (x < border[0] || y < border[1] || x > border[2] || y > border[3])) return true;
        for (const auto& v : labels)
            if (x >= v[0] && x <= v[2] && y >= v[1] && y <= v[3]) return true;
        return false;
    }
};

// The border and the title block of the current drawing, from the lines its template brought onto
// the sheet: the box of the thick lines, and the box of the lines that are no side of it.
void frame_of(tag_t drawing, Clearance* c) {
    struct Line {
        double start[3], end[3];
        int weight;
    };
    std::vector<Line> lines;
    const double big = 1e300;
    std::array<double, 4> border{big, big, -big, -big}, title{big, big, -big, -big};
    auto grow = [](std::array<double, 4>& box, const double p[3]) {
        box = {std::min(box[0], p[0]), std::min(box[1], p[1]), std::max(box[2], p[0]),
               std::max(box[3], p[1])};
    };
    tag_t object = 0;
    const tag_t part = kq_dr_part_of_drawing(drawing);
    while (QX_OBJ_cycle_objs_in_part(part, 25, &object) == 0 && object != 0) {
        Line l{};
        tag_t of = 0;
        if (QX_DRF_ask_sheet_line(object, l.start, l.end, &l.weight, &of) != 0 || of != drawing) continue;
        lines.push_back(l);
        if (l.weight == 2) {
            grow(border, l.start);
            grow(border, l.end);
        }
    }
    if (border[0] > border[2]) return;
    auto on_side = [&border](const Line& l) {
        const double e = ortz::tol::kNoLength;
        for (int axis = 0; axis < 2; ++axis)
            for (double side : {border[axis], border[axis + 2]})
                if (std::fabs(l.start[axis] - side) < e && std::fabs(l.end[axis] - side) < e) return true;
        return false;
    };
    for (const Line& l : lines) {
        if (l.weight == 2 && on_side(l)) continue;
        grow(title, l.start);
        grow(title, l.end);
    }
    c->border = border;
    c->has_border = true;
    if (title[0] <= title[2]) c->labels.push_back(title);
}

// The views' borders and label boxes, read once while Auto Create runs (it moves no view): each
// balloon it places reads them again otherwise.
struct ViewBoxes {
    bool has_borders = false, has_label = false;
    double borders[4] = {0, 0, 0, 0}, label[4] = {0, 0, 0, 0};
};
struct ViewBoxCache {
    bool active = false;
    std::map<tag_t, ViewBoxes> boxes;
};
ViewBoxCache& view_box_cache() {
    static ViewBoxCache cache;
    return cache;
}

// Keeps the views' boxes for as long as it lives.
struct ViewBoxesHeld {
    ViewBoxesHeld() {
        view_box_cache().boxes.clear();
        view_box_cache().active = true;
    }
    ~ViewBoxesHeld() {
        view_box_cache().boxes.clear();
        view_box_cache().active = false;
    }
    ViewBoxesHeld(const ViewBoxesHeld&) = delete;
    ViewBoxesHeld& operator=(const ViewBoxesHeld&) = delete;
};

ViewBoxes view_boxes(tag_t view) {
    ViewBoxCache& cache = view_box_cache();
    if (cache.active) {
        const auto known = cache.boxes.find(view);
        if (known != cache.boxes.end()) return known->second;
    }
    ViewBoxes b;
    b.has_borders = QX_DRAW_ask_view_borders(view, b.borders) == 0;
    b.has_label = QX_DRAW_ask_view_label_box(view, b.label) == 0;
    if (cache.active) cache.boxes.emplace(view, b);
    return b;
}

Clearance clearance_of(tag_t own_view) {
    Clearance c;
    c.own_view = own_view;
    c.cuts = section_cuts(own_view);
    tag_t drawing = 0;
    if (QX_DRAW_ask_current_drawing(&drawing) != 0 || drawing == 0) return c;
    kq_dr_ask_size_of_drawing(drawing, &c.width, &c.height);
    frame_of(drawing, &c);
    if (!c.has_border && c.width > 0) {
        c.border = {0, 0, c.width, c.height};
        c.has_border = true;
    }
    int n = 0;
    tag_t* views = nullptr;
    if (QX_DRAW_ask_views(drawing, &n, &views) == 0) {
        for (int i = 0; i < n; ++i) {
            const ViewBoxes v = view_boxes(views[i]);
            const double* b = v.borders;
            if (v.has_borders) {
                if (views[i] != own_view) {
                    c.views.push_back({b[0], b[1], b[2], b[3]});
                } else {
                    c.own = {b[0], b[1], b[2], b[3]};
                    c.has_own = true;
                }
            }
            if (v.has_label) c.labels.push_back({v.label[0], v.label[1], v.label[2], v.label[3]});
        }
    }
    QX_free(views);
    tag_t object = 0;
    const tag_t part = kq_dr_part_of_drawing(drawing);
    while (QX_OBJ_cycle_objs_in_part(part, 25, &object) == 0 && object != 0) {
        int type = 0, subtype = 0;
        QX_OBJ_ask_type_and_subtype(object, &type, &subtype);
        double b[4];
        QX_TABNOT_params_t table{};
        tag_t of = 0;
        if (subtype == 1 && QX_DRF_ask_note_box(object, &of, b) == 0) {
            if (of == drawing) c.labels.push_back({b[0], b[1], b[2], b[3]});
        } else if (subtype == 4 && QX_TABNOT_ask_parameters(object, &table) == 0 &&
                   table.drawing == drawing) {
            for (const std::array<double, 4>& section : kq_dr_table_section_boxes(object))
                c.labels.push_back(section);
        }
        if (!is_symbol(object)) continue;
        QX_DRF_id_symbol_info_t* info = nullptr;
        if (QX_DRF_ask_id_symbol_info(object, &info) != 0 || info == nullptr) continue;
        of = 0;
        const bool here =
            info->num_leaders == 0 ||
            (QX_DRAW_ask_drawing_of_view(info->leaders[0].leader_view, &of) == 0 && of == drawing);
        if (here) c.balloons.push_back({info->origin[0], info->origin[1]});
        for (int i = 0; here && i < info->num_leaders; ++i)
            if (info->leaders[i].num_points > 0) {
                c.ends.push_back({info->leaders[i].points[0], info->leaders[i].points[1]});
                c.leaders.push_back({info->origin[0], info->origin[1], info->leaders[i].points[0],
                                     info->leaders[i].points[1]});
            }
        QX_DRF_free_idsymbol(info);
    }
    return c;
}

// True when the segment from a to b passes through the rectangle (x low, y low, x high, y high).
bool segment_meets_box(const double a[2], const double b[2], const std::array<double, 4>& box) {
    double t0 = 0, t1 = 1;
    const double d[2] = {b[0] - a[0], b[1] - a[1]};
    for (int axis = 0; axis < 2; ++axis) {
        const double lo = box[axis], hi = box[axis + 2];
        if (std::fabs(d[axis]) < ortz::tol::kNoLength) {
            if (a[axis] < lo || a[axis] > hi) return false;
            continue;
        }
        double u = (lo - a[axis]) / d[axis], v = (hi - a[axis]) / d[axis];
        if (u > v) std::swap(u, v);
        t0 = std::max(t0, u);
        t1 = std::min(t1, v);
        if (t0 > t1) return false;
    }
    return true;
}

double point_to_segment(const std::array<double, 2>& p, const double a[2], const double b[2]) {
    const double dx = b[0] - a[0], dy = b[1] - a[1], len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp(((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(p[0] - a[0] - t * dx, p[1] - a[1] - t * dy);
}

// True when the segments a0-a1 and b0-b1 cross (touching ends do not).
bool crosses(const double a0[2], const double a1[2], const double b0[2], const double b1[2]) {
    auto side = [](const double p[2], const double q[2], const double r[2]) {
        return (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0]);
    };
    const double d1 = side(b0, b1, a0), d2 = side(b0, b1, a1), d3 = side(a0, a1, b0), d4 = side(a0, a1, b1);
    const double e = ortz::tol::kNoLength;
    return ((d1 > e && d2 < -e) || (d1 < -e && d2 > e)) && ((d3 > e && d4 < -e) || (d3 < -e && d4 > e));
}

// True when a leader from a balloon at (x, y) to where it ends (c.end) passes every label, note and
// table by a quarter of the balloon's size, the other leaders' ends by a tenth of it, and no
// section line's run outside the view, where its arrows and letters stand.
bool leader_clear(const Clearance& c, double x, double y, double size) {
    const double gap = size / 4;
    const double from[2] = {x, y};
    for (const auto& v : c.labels)
        if (segment_meets_box(from, c.end, {v[0] - gap, v[1] - gap, v[2] + gap, v[3] + gap})) return false;
    for (const auto& e : c.ends)
        if (std::hypot(e[0] - c.end[0], e[1] - c.end[1]) > gap &&
            point_to_segment(e, from, c.end) < gap / 2.5)
            return false;
    for (const auto& l : c.leaders) {
        const double a[2] = {l[0], l[1]}, b[2] = {l[2], l[3]};
        if (std::hypot(l[2] - c.end[0], l[3] - c.end[1]) > gap && crosses(from, c.end, a, b)) return false;
    }
    constexpr int kSamples = 32;
    for (const Cut& cut : c.cuts) {
        for (int k = 0; k <= kSamples; ++k) {
            const double t = static_cast<double>(k) / kSamples;
            const double px = x + t * (c.end[0] - x), py = y + t * (c.end[1] - y);
            if (off_cut(cut, px, py) >= size) continue;
            if (!c.has_own || px < c.own[0] || py < c.own[1] || px > c.own[2] || py > c.own[3]) return false;
        }
    }
    return true;
}

// The rows whose balloon Auto Create found no place for clear of the views, labels and tables
// (row and component), and whether the last automatic placement found none.
std::vector<std::string>& crowded_out_rows() {
    static std::vector<std::string> rows;
    return rows;
}
bool& placement_found_no_room() {
    static bool none = false;
    return none;
}

// Why Auto Create made no balloon for a component a view draws visibly, by the name its balloon
// goes by: the furthest it got in any view (a component no view draws is not in the map).
enum class RowDrawn { UnderTables = 1, Crowded = 2 };
std::map<std::string, RowDrawn>& rows_drawn() {
    static std::map<std::string, RowDrawn> rows;
    return rows;
}

// The balloons Auto Create took off the sheet without making them again where they stood (their
// text and why), told to the drafter when no balloon of that text is on the sheet at its end.
std::vector<std::pair<std::string, std::string>>& dropped_symbols() {
    static std::vector<std::pair<std::string, std::string>> dropped;
    return dropped;
}

bool clear_at(const Clearance& c, double x, double y, double size) {
    const double r = size / 2, apart = size * 1.2;
    // A balloon keeps a quarter of its size from every label, note and table, and from the border.
    const double gap = size / 4;
    if (c.has_border && (x < c.border[0] + r + gap || y < c.border[1] + r + gap ||
                         x > c.border[2] - r - gap || y > c.border[3] - r - gap))
        return false;
    for (const auto& b : c.balloons)
        if (std::hypot(x - b[0], y - b[1]) < apart) return false;
    for (const auto& v : c.views)
        if (x > v[0] - r && x < v[2] + r && y > v[1] - r && y < v[3] + r) return false;
    for (const auto& v : c.labels)
        if (x > v[0] - r - gap && x < v[2] + r + gap && y > v[1] - r - gap && y < v[3] + r + gap)
            return false;
    if (c.has_end && !leader_clear(c, x, y, size)) return false;
    // Off a section line's run, where its arrows (as long as a balloon is across) and letters
    // stand and a leader would lie on it.
    for (const Cut& cut : c.cuts)
        if (off_cut(cut, x, y) < size * 1.5) return false;
    return true;
}

// The point of the rectangle (lo, hi) at `s` along its outline, counter-clockwise from the lower
// left corner.
std::array<double, 2> outline_point(const double lo[3], const double hi[3], double s) {
    const double w = hi[0] - lo[0], h = hi[1] - lo[1], perimeter = 2 * (w + h);
    s = std::fmod(std::fmod(s, perimeter) + perimeter, perimeter);
    if (s <= w) return {lo[0] + s, lo[1]};
    if (s <= w + h) return {hi[0], lo[1] + s - w};
    if (s <= 2 * w + h) return {hi[0] - (s - w - h), hi[1]};
    return {lo[0], hi[1] - (s - 2 * w - h)};
}

double outline_position(const double lo[3], const double hi[3], const double at[3]) {
    const double w = hi[0] - lo[0], h = hi[1] - lo[1];
    const double d[4] = {std::fabs(at[1] - lo[1]), std::fabs(at[0] - hi[0]), std::fabs(at[1] - hi[1]),
                         std::fabs(at[0] - lo[0])};
    const int side = static_cast<int>(std::min_element(d, d + 4) - d);
    switch (side) {
    case 0:
        return at[0] - lo[0];
    case 1:
        return w + at[1] - lo[1];
    case 2:
        return w + h + hi[0] - at[0];
    default:
        return 2 * w + h + hi[1] - at[1];
    }
}

// Slides a balloon along the margin rectangle from where it stands to the nearest place where it
// keeps clear of the other balloons, the views, the labels and tables and the border; where the
// rectangle has no such place, along rectangles further out, a balloon's size apart. False (the
// balloon where it was) when none has.
std::array<double, 2> nearest_on_outline(const double lo[3], const double hi[3], const double at[3]) {
    const double x = std::clamp(at[0], lo[0], hi[0]), y = std::clamp(at[1], lo[1], hi[1]);
    // Inside: straight out to the nearest side; outside: the clamped point is on the outline.
    const double to_side[4] = {x - lo[0], hi[0] - x, y - lo[1], hi[1] - y};
    const int side = static_cast<int>(std::min_element(to_side, to_side + 4) - to_side);
    if (side == 0) return {lo[0], y};
    if (side == 1) return {hi[0], y};
    if (side == 2) return {x, lo[1]};
    return {x, hi[1]};
}

bool spread_on_outline(const double lo[3], const double hi[3], const Clearance& c, double size,
                       double origin[3]) {
    if (clear_at(c, origin[0], origin[1], size)) return true;
    constexpr int kRings = 6;
    for (int ring = 0; ring <= kRings; ++ring) {
        const double out = ring * size;
        const double l[3] = {lo[0] - out, lo[1] - out, 0}, h[3] = {hi[0] + out, hi[1] + out, 0};
        const double w = h[0] - l[0], ht = h[1] - l[1], perimeter = 2 * (w + ht);
        if (!(perimeter > 0)) return false;
        double at[3] = {origin[0], origin[1], 0};
        const double start = outline_position(l, h, at), step = size / 8;
        for (double d = 0; d <= perimeter / 2; d += step) {
            for (double s : {start + d, start - d}) {
                const std::array<double, 2> p = outline_point(l, h, s);
                if (clear_at(c, p[0], p[1], size)) {
                    origin[0] = p[0];
                    origin[1] = p[1];
                    return true;
                }
            }
        }
    }
    return false;
}

} // namespace ortz::draft::id_symbols

using namespace ortz::draft::id_symbols;

extern "C" {

int kq_dr_id_parse_field_format(const char* text, QX_PLIST_field_format_t* format) {
    *format = QX_PLIST_field_format_t{};
    std::vector<std::string> tokens;
    std::string all = text != nullptr ? text : "";
    size_t start = 0;
    while (start <= all.size()) {
        size_t dot = all.find('.', start);
        std::string token = all.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (!token.empty()) tokens.push_back(token);
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    if (tokens.empty()) return 0;
    const std::string& t0 = tokens[0];
    const int n = static_cast<int>(t0.size());
    // A format text too short to hold a justification, a type letter and a width reads as empty.
    if (n < 3) return 0;
    auto digit18 = [&t0](int i) {
        return i >= 0 && i < static_cast<int>(t0.size()) && t0[i] >= '1' && t0[i] <= '8';
    };
    format->justification = t0[0] == 'L' ? 1 : t0[0] == 'C' ? 2 : t0[0] == 'R' ? 3 : 0;
    int k = n - 2;
    if (digit18(n - 2)) k = digit18(n - 3) ? n - 4 : n - 3;
    if (k < 1) return 0;
    const char letter = t0[k];
    format->data_type = letter == 'A' ? 1 : letter == 'I' ? 2 : letter == 'F' ? 3 : 0;
    format->width = std::atoi(t0.substr(k + 1).c_str());
    const int from = (k == 11 && t0[1] == '9') ? 2 : 3;
    if (k > from) ortz::copy_text(format->first_text, t0.substr(from, k - from));
    const size_t second_index = letter == 'F' ? 2 : 1;
    if (second_index < tokens.size()) {
        const std::string& s = tokens[second_index];
        const int m = static_cast<int>(s.size());
        const int skip = (m == 10 && s[0] == '9') ? 1 : 2;
        if (m > skip) ortz::copy_text(format->second_text, s.substr(skip));
    }
    if (letter == 'F' && tokens.size() > 1) format->decimal_places = std::atoi(tokens[1].c_str());
    return 0;
}

int kq_dr_id_create_symbol(int dialog_id, KQ_DR_id_symbol_t* rec) {
    int index = 0;
    KQ_DR_UI_DLG_get_option_index(dialog_id, "OPT_ID_TYPE", &index);
    const int type = index >= 0 && index < 10 ? kCreateTypes[index] : 1;
    const std::string upper = item_text(dialog_id, "STR_UPPER_TEXT"),
                      lower = item_text(dialog_id, "STR_LOWER_TEXT");
    return create_symbol_real_off(type, upper.c_str(), lower.c_str(), rec->origin,
                                  QX_DRF_object_t{rec->component, rec->view, 1, 1}, rec->attach_point,
                                  &rec->symbol);
}

int kq_dr_id_place_on_box(int dialog_id, KQ_DR_id_symbol_t* rec) {
    QX_DISP_set_display(0);
    struct DisplayOn {
        ~DisplayOn() { QX_DISP_set_display(1); }
    } display_on;
    double borders[4] = {0, 0, 0, 0};
    if (rec->view != 0) {
        const ViewBoxes v = view_boxes(rec->view);
        if (!v.has_borders) return QX_DRAW_ask_view_borders(rec->view, borders);
        std::copy(v.borders, v.borders + 4, borders);
    }
    double lo[3] = {borders[0] - rec->margin, borders[1] - rec->margin, 0};
    double hi[3] = {borders[2] + rec->margin, borders[3] + rec->margin, 0};
    for (int i = 0; i < 2; ++i)
        if (lo[i] - hi[i] > 0.01) std::swap(lo[i], hi[i]);
    MarginLines lines;
    const double ends[4][2][3] = {{{lo[0], lo[1], 0}, {lo[0], hi[1], 0}},
                                  {{lo[0], hi[1], 0}, {hi[0], hi[1], 0}},
                                  {{hi[0], lo[1], 0}, {hi[0], hi[1], 0}},
                                  {{lo[0], lo[1], 0}, {hi[0], lo[1], 0}}};
    for (int i = 0; i < 4; ++i) {
        if (int rc = QX_CURVE_create_line(ends[i][0], ends[i][1], &lines.lines[i])) return rc;
        rec->temp_objects[i] = lines.lines[i];
    }
    // A hand-placed symbol that snaps goes to the side nearest its own origin.
    double point[3];
    const tag_t view = rec->view;
    double leader[3];
    std::copy(rec->attach_point, rec->attach_point + 3, leader);
    if (!rec->auto_place)
        std::copy(rec->origin, rec->origin + 3, point);
    else
        to_sheet(view, leader, point);
    tag_t marker = 0;
    if (int rc = QX_CURVE_create_point(point, &marker)) return rc;
    double best = 0;
    for (int i = 0; i < 4; ++i) {
        double distance = 0, on_line[3], on_point[3];
        if (QX_MODL_ask_minimum_dist(lines.lines[i], marker, nullptr, nullptr, &distance, on_line,
                                     on_point) != 0)
            continue;
        if (i == 0 || distance < best + 0.01) {
            std::copy(on_line, on_line + 3, rec->origin);
            best = distance;
        }
    }
    QX_CURVE_delete(marker);
    // Balloons of neighbouring edges would stand on each other: the symbol moves along the
    // rectangle until it is clear of the others, of the views and of the sheet's edges.
    Clearance clearance = clearance_of(view);
    if (rec->auto_place && view != 0) {
        double end[3];
        to_sheet(view, leader, end);
        clearance.has_end = true;
        clearance.end[0] = end[0];
        clearance.end[1] = end[1];
    }
    const bool clear = spread_on_outline(lo, hi, clearance, balloon_size(rec->margin), rec->origin);
    // Auto Create makes no balloon where none stands clear (a sheet crowded by a list over its
    // views): it names the row instead.
    placement_found_no_room() = !clear && rec->auto_place && rec->auto_symbols != nullptr;
    if (placement_found_no_room()) {
        for (tag_t& t : rec->temp_objects)
            t = 0;
        return 0;
    }
    int rc = kq_dr_id_create_symbol(dialog_id, rec);
    if (rc == 0 && view != 0) {
        char name[133] = "";
        QX_VIEW_ask_name(view, name);
        std::string base = name;
        base = base.substr(0, base.find('@'));
        if (!base.empty()) {
            // The rectangle is kept at full precision so that it can be read back.
            char title[QX_NAME_BUFSIZE], value[QX_NAME_BUFSIZE];
            std::snprintf(title, sizeof title, "%s %s", base.c_str(), "Auto Placement");
            std::snprintf(value, sizeof value, "%.17g,%.17g,%.17g,%.17g,%.17g,%.17g", lo[0], lo[1], 0.0,
                          hi[0], hi[1], 0.0);
            rc = QX_ATTR_assign_string(CONTEXT_ask_work_part(), title, value);
        }
    }
    for (tag_t& t : rec->temp_objects)
        t = 0;
    return rc;
}

// The component an object belongs to, and its name ("" when none).
int kq_dr_id_ask_component_of_object(tag_t object, tag_t* component,
                                     char name[KQ_DR_COMPONENT_NAME_BUFSIZE]) {
    *component = 0;
    name[0] = '\0';
    int type = 0, subtype = 0;
    if (int rc = QX_OBJ_ask_type_and_subtype(object, &type, &subtype)) return rc;
    tag_t used = object;
    if (type == QX_MODL_LINE_TYPE) {
        tag_t group = 0, solid = 0;
        int group_type = 0, group_subtype = 0;
        if (QX_DRAW_ask_group_of_curve(object, &group, &group_type, &group_subtype) != 0 || group == 0 ||
            group_type != QX_DRAFT_SECTION_GROUP_TYPE || QX_DRAW_ask_solid_of_section(group, &solid) != 0 ||
            solid == 0)
            return 0;
        used = solid;
    }
    if (QX_ASSEM_is_occurrence(used)) {
        tag_t occurrence = QX_ASSEM_ask_part_occurrence(used);
        *component = occurrence != 0 ? occurrence : used;
        return KQ_DR_ask_component_name(*component, name);
    }
    tag_t part = 0;
    if (int rc = QX_OBJ_ask_owning_part(object, &part)) return rc;
    *component = part;
    char file[QX_FSPEC_BUFSIZE] = "";
    if (QX_PART_ask_part_name(part, file) == 0) ortz::copy_text(name, KQ_DR_COMPONENT_NAME_BUFSIZE, file);
    return 0;
}

tag_t kq_dr_part_of_drawing(tag_t drawing) {
    tag_t part = 0;
    if (drawing != 0 && QX_OBJ_ask_owning_part(drawing, &part) == 0 && part != 0) return part;
    return QX_PART_ask_display_part();
}

int kq_dr_sheet_border(tag_t drawing, double border[4], double title[4], bool* has_title) {
    using ortz::draft::id_symbols::Clearance;
    Clearance c;
    ortz::draft::id_symbols::frame_of(drawing, &c);
    *has_title = false;
    if (!c.has_border) {
        double width = 0, height = 0;
        if (int rc = kq_dr_ask_size_of_drawing(drawing, &width, &height)) return rc;
        c.border = {0, 0, width, height};
    }
    std::copy(c.border.begin(), c.border.end(), border);
    if (!c.labels.empty()) {
        std::copy(c.labels.front().begin(), c.labels.front().end(), title);
        *has_title = true;
    }
    return 0;
}

} // extern "C"

std::vector<std::array<double, 4>> kq_dr_table_section_boxes(tag_t note) {
    std::vector<std::array<double, 4>> boxes;
    int sections = 0;
    if (QX_TABNOT_ask_nm_sections(note, &sections) != 0) return boxes;
    for (int i = 0; i < sections; ++i) {
        tag_t section = 0;
        std::array<double, 4> b{};
        if (QX_TABNOT_ask_nth_section(note, i, &section) == 0 &&
            QX_TABNOT_ask_section_box(section, b.data()) == 0)
            boxes.push_back(b);
    }
    return boxes;
}

namespace ortz::draft::id_symbols {

void tell(const std::string& text) {
    uc1601(text.c_str(), 1);
}

// The components an automatic placement passed over because the parts list has no row of them.
std::vector<std::string>& unlisted_components() {
    static std::vector<std::string> names;
    return names;
}

// The column of the list a symbol shows: "RAD_ITEM_NO" entry 0 the row's number, 1 the item number.
int item_column(int dialog_id) {
    int column = 0;
    if (dialog_id > 0) KQ_DR_UI_DLG_get_option_index(dialog_id, "RAD_ITEM_NO", &column);
    return column;
}

// The texts of a component's ID symbol as the displayed part's parts list gives them: its row's
// number (or item number) above and the count of its part's occurrences below. `unlisted` when
// there is a list and it has no row of the component (hidden from it, or not a member).
struct SymbolTexts {
    std::string upper, lower;
    char component[KQ_DR_COMPONENT_NAME_BUFSIZE] = "";
    tag_t occurrence = 0;
    bool unlisted = false;
};

// The parts list's row (1 on) of the component of that name; 0 when it has none.
int listed_row(tag_t plist, int members, const char* component) {
    for (int row = 1; row <= members; ++row) {
        char* part_name = nullptr;
        if (QX_KQ_ask_record_info(plist, row, "$PART_NAME", &part_name) != 0) continue;
        const bool match = part_name != nullptr && std::strcmp(part_name, component) == 0;
        QX_free(part_name);
        if (match) return row;
    }
    return 0;
}

// True when a component below `occurrence` has a row of its own: the occurrence is then a frame
// of listed parts (a mold base, a die set), whose row does not stand for what it holds.
bool holds_listed(tag_t plist, int members, tag_t occurrence) {
    tag_t* children = nullptr;
    const int n = QX_ASSEM_ask_part_occ_children(occurrence, &children);
    bool found = false;
    for (int i = 0; i < n && !found; ++i) {
        char name[KQ_DR_COMPONENT_NAME_BUFSIZE] = "";
        found = (KQ_DR_ask_component_name(children[i], name) == 0 && name[0] != '\0' &&
                 listed_row(plist, members, name) != 0) ||
                holds_listed(plist, members, children[i]);
    }
    QX_free(children);
    return found;
}

// The list names a standard part, not the components it is made of (a punch's body, a screw's
// shank): a component without a row of its own is named by the row of its nearest listed
// ancestor when that row stands for everything below it, and `out` then holds that ancestor. A
// component hidden from the list inside a frame of listed parts (a mold base's screw) has no row.
int symbol_texts_of(tag_t object, int column, SymbolTexts* out) {
    *out = SymbolTexts{};
    if (int rc = kq_dr_id_ask_component_of_object(object, &out->occurrence, out->component)) return rc;
    const char* field = column == 0 ? "CALLOUT" : "KQ_ITEM_NO";
    const tag_t plist = displayed_plist();
    if (plist == 0) return 0;
    int members = 0;
    if (int rc = QX_KQ_ask_member_count_of_plist(plist, &members)) return rc;
    int row = listed_row(plist, members, out->component);
    if (row == 0 && QX_ASSEM_is_occurrence(out->occurrence)) {
        for (tag_t above = QX_ASSEM_ask_parent_component(out->occurrence);
             above != 0 && QX_ASSEM_ask_parent_component(above) != 0;
             above = QX_ASSEM_ask_parent_component(above)) {
            char name[KQ_DR_COMPONENT_NAME_BUFSIZE] = "";
            if (KQ_DR_ask_component_name(above, name) != 0 || name[0] == '\0') continue;
            if ((row = listed_row(plist, members, name)) == 0) continue;
            // The first listed ancestor names the component only when its row stands for all it
            // holds (a standard part and its bodies), not when it is a frame of listed parts.
            if (holds_listed(plist, members, above)) {
                row = 0;
                break;
            }
            out->occurrence = above;
            ortz::copy_text(out->component, name);
            break;
        }
    }
    out->unlisted = row == 0;
    if (row == 0) return 0;
    char* value = nullptr;
    if (QX_KQ_ask_record_info(plist, row, field, &value) == 0 && value != nullptr) out->upper = value;
    QX_free(value);
    int n = 0;
    tag_t* occurrences = nullptr;
    if (QX_ASSEM_is_occurrence(out->occurrence) &&
        QX_ASSEM_ask_occs_of_part(0, QX_ASSEM_ask_prototype_of_occ(out->occurrence), &n, &occurrences) == 0 &&
        n > 0)
        out->lower = std::to_string(n);
    QX_free(occurrences);
    return 0;
}

// The name a balloon of this object goes by: the listed component that names it (the object's own
// component when the list holds it or there is no list, else its nearest listed ancestor).
std::string balloon_name(tag_t object, int column) {
    SymbolTexts texts;
    if (symbol_texts_of(object, column, &texts) != 0) return {};
    return texts.component;
}

} // namespace ortz::draft::id_symbols

extern "C" {

int kq_dr_id_fill_texts(int dialog_id, KQ_DR_id_symbol_t* rec) {
    if (int rc = KQ_DR_UI_DLG_set_widgetstr(dialog_id, "STR_UPPER_TEXT", "")) return rc;
    if (int rc = KQ_DR_UI_DLG_set_widgetstr(dialog_id, "STR_LOWER_TEXT", "")) return rc;
    SymbolTexts texts;
    if (int rc = symbol_texts_of(rec->component, item_column(dialog_id), &texts)) return rc;
    if (texts.unlisted) {
        // The drafter is told rather than given a balloon that silently says nothing.
        tell(std::string(texts.component) + " " + QX_MSG_translate("has no row in the parts list"));
        return 0;
    }
    KQ_DR_UI_DLG_set_widgetstr(dialog_id, "STR_UPPER_TEXT", texts.upper.c_str());
    if (!texts.lower.empty()) KQ_DR_UI_DLG_set_widgetstr(dialog_id, "STR_LOWER_TEXT", texts.lower.c_str());
    return 0;
}

int KQ_DR_ID_constructor_cb(int dialog_id, KQ_DR_id_symbol_t* rec) {
    Session session;
    if (!session.ok()) return 1;
    QX_UI_set_cursor_view(0);
    if (int rc = KQ_DR_UI_DLG_set_toggle_value(dialog_id, "TGL_AUTO_PLACE", rec->auto_place)) return rc;
    int ints[QX_DRF_PREF_INTS] = {};
    double doubles[QX_DRF_PREF_DOUBLES] = {};
    const int read = QX_DRF_ask_preferences(0, QX_DRF_PREF_SYMBOLS, ints, doubles);
    const double symbol = read == 0 ? symbol_size_on_sheet() : 0;
    tag_t drawing = 0;
    QX_DRAW_ask_current_drawing(&drawing);
    double margin = 0;
    if (drawing != 0) {
        double width = 0, height = 0;
        if (int rc = KQ_DR_ask_size_of_current_drawing(&width, &height)) return rc;
        // A length on the sheet: whole millimetres, or twentieths of an inch on an inch sheet.
        QX_DRAW_info_t info{};
        const double step = QX_DRAW_ask_drawing_info(drawing, &info) == 0 && info.units == 2 ? 0.05 : 1.0;
        margin = std::floor((width * 0.005 + symbol) / step + ortz::tol::kRelative) * step;
        if (int rc = KQ_DR_UI_DLG_set_widgetreal(dialog_id, "REAL_MARGIN", margin)) return rc;
    }
    if (read == 0) rec->margin = margin;
    return read;
}

int KQ_DR_ID_symbol_type_cb(int dialog_id, KQ_DR_id_symbol_t*) {
    Session session;
    if (!session.ok()) return 1;
    int index = 0;
    if (int rc = KQ_DR_UI_DLG_get_option_index(dialog_id, "OPT_ID_TYPE", &index)) return rc;
    if (int rc = KQ_DR_UI_DLG_set_sensitivity(dialog_id, "STR_LOWER_TEXT",
                                              index == 1 || index == 5 || index == 7 || index == 8))
        return rc;
    const tag_t plist = displayed_plist();
    if (plist == 0) return 0;
    return QX_PLIST_set_display_modes(plist, "$PART_NAME", 2, 0, 4, 1, 0,
                                      index >= 0 && index < 10 ? kDisplayTypes[index] : 0, 0.5);
}

int KQ_DR_ID_auto_place_cb(int dialog_id, KQ_DR_id_symbol_t* rec) {
    Session session;
    if (!session.ok()) return 1;
    if (int rc = KQ_DR_UI_DLG_get_widgetreal(dialog_id, "REAL_MARGIN", &rec->margin)) return rc;
    if (int rc = KQ_DR_UI_DLG_get_toggle_value(dialog_id, "TGL_AUTO_PLACE", &rec->auto_place)) return rc;
    if (!rec->auto_place) return KQ_DR_UI_DLG_set_sensitivity(dialog_id, "ACT_CRE_SYMBOL", true);
    if (rec->component != 0) {
        if (int rc = kq_dr_id_place_on_box(dialog_id, rec)) return rc;
        int selection = 0;
        if (ortz::draft::dialog_selection(dialog_id, &selection) == 0) QX_UI_clear_sel_list(selection, 1);
    }
    rec->component = 0;
    return KQ_DR_UI_DLG_set_sensitivity(dialog_id, "ACT_CRE_SYMBOL", false);
}

namespace {
void kq_dr_id_motion_cb(double screen_pos[3], unsigned int, void* data) {
    auto* rec = static_cast<KQ_DR_id_symbol_t*>(data);
    std::copy(screen_pos, screen_pos + 3, rec->origin);
    if (rec->symbol != 0) {
        QX_OBJ_delete_object(rec->symbol);
        rec->symbol = 0;
    }
    if (rec->component != 0) kq_dr_id_create_symbol(rec->dialog_id, rec);
}
} // namespace

int KQ_DR_ID_act_create_sym_cb(int dialog_id, KQ_DR_id_symbol_t* rec) {
    Session session;
    if (!session.ok()) return 1;
    if (int rc = KQ_DR_UI_DLG_get_widgetreal(dialog_id, "REAL_MARGIN", &rec->margin)) return rc;
    int selection = 0;
    if (int rc = ortz::draft::dialog_selection(dialog_id, &selection)) return rc;
    const std::vector<tag_t> objects = ortz::draft::selected_objects(selection);
    for (tag_t o : objects)
        QX_DISP_set_highlight(o, 0);
    int status = 0;
    for (tag_t object : objects) {
        if (is_symbol(object)) {
            rec->symbol = object;
            QX_DRF_object_t assoc{};
            if (QX_DRF__ask_assoc_info(object, &assoc) == 0) {
                rec->component = assoc.object_tag;
                rec->view = assoc.object_view_tag;
            }
            unsigned int o = object;
            QX_UI_remove_from_sel_list(selection, 1, &o, 0);
        } else {
            rec->component = object;
        }
        if (rec->component != 0) QX_DISP_set_highlight(rec->component, 1);
        rec->dialog_id = dialog_id;
        double at[3] = {0, 0, 0};
        unsigned int view = 0;
        int response = 0;
        status = QX_UI_specify_screen_position("Specify screen position", kq_dr_id_motion_cb, rec, at, &view,
                                               &response);
        if (status != 0) break;
        if (rec->symbol != 0) {
            QX_OBJ_delete_object(rec->symbol);
            rec->symbol = 0;
        }
        if (response == 1 || response == 2) {
            bool snap = false;
            KQ_DR_UI_DLG_get_toggle_value(dialog_id, "TGL_SNAP", &snap);
            std::copy(at, at + 3, rec->origin);
            status = snap ? kq_dr_id_place_on_box(dialog_id, rec) : kq_dr_id_create_symbol(dialog_id, rec);
        }
        if (rec->component != 0) QX_DISP_set_highlight(rec->component, 0);
        rec->symbol = 0;
        if (status != 0) break;
    }
    rec->component = 0;
    if (status == 0) QX_UI_clear_sel_list(selection, 1);
    return status;
}

int KQ_DR_ID_act_delete_id_cb(int dialog_id, KQ_DR_id_symbol_t* rec) {
    Session session;
    if (!session.ok()) return 1;
    if (rec->symbol == 0) return 0;
    int selection = 0;
    if (ortz::draft::dialog_selection(dialog_id, &selection) == 0) {
        unsigned int o = rec->symbol;
        QX_UI_remove_from_sel_list(selection, 1, &o, 1);
    }
    if (int rc = QX_OBJ_delete_object(rec->symbol)) return rc;
    rec->symbol = 0;
    return KQ_DR_UI_DLG_set_sensitivity(dialog_id, "TGL_AUTO_PLACE", true);
}

namespace {

// An ID symbol made again: the same type, texts and leader (object, view, leader point in model
// coordinates) at another origin, with the drafting preference a symbol is created under.
struct SymbolCopy {
    int type = 1;
    std::string upper, lower;
    tag_t object = 0, view = 0;
    double point[3] = {0, 0, 0};
};

int remake_symbol(const SymbolCopy& s, const double origin[3], tag_t* made = nullptr) {
    tag_t symbol = 0;
    const int rc = create_symbol_real_off(s.type, s.upper.c_str(), s.lower.c_str(), origin,
                                          QX_DRF_object_t{s.object, s.view, 1, 1}, s.point, &symbol);
    if (made != nullptr) *made = symbol;
    return rc;
}

} // namespace

int kq_dr_id_uncross_leaders(void) {
    tag_t drawing = 0;
    if (QX_DRAW_ask_current_drawing(&drawing) != 0 || drawing == 0) return 0;
    // Two leaders of one view that cross change balloons: each takes the other's place, which
    // shortens the two together; repeated until none cross (each exchange shortens the total).
    for (int pass = 0; pass < 50; ++pass) {
        struct Entry {
            tag_t tag;
            SymbolCopy copy;
            double origin[3];
            double end[2];
        };
        std::vector<Entry> entries;
        tag_t object = 0;
        const tag_t part = QX_PART_ask_display_part();
        while (QX_OBJ_cycle_objs_in_part(part, 25, &object) == 0 && object != 0) {
            if (!is_symbol(object)) continue;
            QX_DRF_id_symbol_info_t* info = nullptr;
            if (QX_DRF_ask_id_symbol_info(object, &info) != 0 || info == nullptr) continue;
            tag_t of = 0;
            if (info->num_leaders == 1 && info->leaders[0].num_points >= 1 &&
                info->leaders[0].leader_view != 0 &&
                QX_DRAW_ask_drawing_of_view(info->leaders[0].leader_view, &of) == 0 && of == drawing &&
                info->leaders[0].leader_object != 0 &&
                QX_OBJ_ask_status(info->leaders[0].leader_object) == QX_OBJ_ALIVE) {
                Entry e{object,
                        {},
                        {info->origin[0], info->origin[1], info->origin[2]},
                        {info->leaders[0].points[0], info->leaders[0].points[1]}};
                e.copy.type = info->type;
                e.copy.upper = info->upper_text;
                e.copy.lower = info->lower_text;
                e.copy.object = info->leaders[0].leader_object;
                e.copy.view = info->leaders[0].leader_view;
                to_model(e.copy.view, info->leaders[0].points, e.copy.point);
                entries.push_back(e);
            }
            QX_DRF_free_idsymbol(info);
        }
        bool swapped = false;
        std::map<tag_t, Clearance> clearances; // of each view, read once in a pass
        for (size_t i = 0; i < entries.size() && !swapped; ++i) {
            for (size_t j = i + 1; j < entries.size() && !swapped; ++j) {
                const Entry& a = entries[i];
                const Entry& b = entries[j];
                if (a.copy.view != b.copy.view) continue;
                if (!crosses(a.origin, a.end, b.origin, b.end)) continue;
                // Not where a new leader would run through a label, a table, a section line's
                // arrows or by another leader's end: crossing leaders read better than those.
                if (const double size = symbol_size_on_sheet(); size > 0) {
                    auto seen = clearances.find(a.copy.view);
                    if (seen == clearances.end())
                        seen = clearances.emplace(a.copy.view, clearance_of(a.copy.view)).first;
                    Clearance clearance = seen->second;
                    clearance.has_end = true;
                    std::copy(b.end, b.end + 2, clearance.end);
                    if (!leader_clear(clearance, a.origin[0], a.origin[1], size)) continue;
                    std::copy(a.end, a.end + 2, clearance.end);
                    if (!leader_clear(clearance, b.origin[0], b.origin[1], size)) continue;
                }
                // Both new balloons stand before the old ones go.
                tag_t made_a = 0, made_b = 0;
                int rc = remake_symbol(a.copy, b.origin, &made_a);
                if (rc == 0) rc = remake_symbol(b.copy, a.origin, &made_b);
                if (rc != 0) {
                    if (made_a != 0) QX_OBJ_delete_object(made_a);
                    return rc;
                }
                if ((rc = QX_OBJ_delete_object(a.tag)) != 0) return rc;
                if ((rc = QX_OBJ_delete_object(b.tag)) != 0) return rc;
                swapped = true;
            }
        }
        if (!swapped) break;
    }
    return 0;
}

int kq_dr_id_replace_moved_balloons(KQ_DR_id_symbol_t* rec) {
    tag_t drawing = 0;
    if (QX_DRAW_ask_current_drawing(&drawing) != 0 || drawing == 0) return 0;
    struct Stale {
        int type;
        std::string upper, lower;
        tag_t object, view;
        double point[3];
        double lo[3], hi[3];
    };
    std::vector<Stale> stale;
    std::vector<tag_t> symbols;
    const tag_t part = QX_PART_ask_display_part();
    tag_t object = 0;
    while (QX_OBJ_cycle_objs_in_part(part, 25, &object) == 0 && object != 0)
        if (is_symbol(object)) symbols.push_back(object);
    for (tag_t symbol : symbols) {
        QX_DRF_id_symbol_info_t* info = nullptr;
        if (QX_DRF_ask_id_symbol_info(symbol, &info) != 0 || info == nullptr) continue;
        struct Free {
            QX_DRF_id_symbol_info_t* info;
            ~Free() { QX_DRF_free_idsymbol(info); }
        } release{info};
        if (info->num_leaders < 1 || info->leaders[0].num_points < 1) continue;
        const tag_t view = info->leaders[0].leader_view, leader_object = info->leaders[0].leader_object;
        tag_t of = 0;
        if (view == 0 || leader_object == 0 || QX_DRAW_ask_drawing_of_view(view, &of) != 0 || of != drawing)
            continue;
        if (QX_OBJ_ask_status(leader_object) != QX_OBJ_ALIVE) continue;
        // The rectangle the view's symbols were put on, as recorded when they were placed.
        char name[133] = "";
        QX_VIEW_ask_name(view, name);
        std::string base = name;
        base = base.substr(0, base.find('@'));
        char title[QX_NAME_BUFSIZE], value[QX_NAME_BUFSIZE] = "";
        std::snprintf(title, sizeof title, "%s %s", base.c_str(), "Auto Placement");
        int found = 0;
        if (QX_ATTR_ask_string(CONTEXT_ask_work_part(), title, value, &found) != 0 || found == 0) continue;
        double was[6] = {0, 0, 0, 0, 0, 0};
        if (std::sscanf(value, "%lf,%lf,%lf,%lf,%lf,%lf", &was[0], &was[1], &was[2], &was[3], &was[4],
                        &was[5]) != 6)
            continue;
        // Placed there by the automatic placement: on that rectangle's outline.
        const double* o = info->origin;
        const double off_side = std::min({std::fabs(o[0] - was[0]), std::fabs(o[0] - was[3]),
                                          std::fabs(o[1] - was[1]), std::fabs(o[1] - was[4])});
        const bool on_outline = off_side <= 0.01 && o[0] >= was[0] - 0.01 && o[0] <= was[3] + 0.01 &&
                                o[1] >= was[1] - 0.01 && o[1] <= was[4] + 0.01;
        if (!on_outline) continue;
        double borders[4];
        const ViewBoxes boxes = view_boxes(view);
        if (!boxes.has_borders) continue;
        std::copy(boxes.borders, boxes.borders + 4, borders);
        const double lo[3] = {borders[0] - rec->margin, borders[1] - rec->margin, 0};
        const double hi[3] = {borders[2] + rec->margin, borders[3] + rec->margin, 0};
        if (std::fabs(lo[0] - was[0]) <= 0.01 && std::fabs(lo[1] - was[1]) <= 0.01 &&
            std::fabs(hi[0] - was[3]) <= 0.01 && std::fabs(hi[1] - was[4]) <= 0.01)
            continue; // the view kept its size: the balloon stands where it was put
        Stale s{info->type, info->upper_text, info->lower_text,  leader_object,
                view,       {0, 0, 0},        {lo[0], lo[1], 0}, {hi[0], hi[1], 0}};
        to_model(view, info->leaders[0].points, s.point);
        stale.push_back(s);
        if (int rc = QX_OBJ_delete_object(symbol)) return rc;
    }
    // Each goes back onto its view's rectangle as it is now, on the side nearest its leader's end,
    // and clear of the others.
    for (const Stale& s : stale) {
        double at[3], origin[3] = {0, 0, 0}, best = 0;
        to_sheet(s.view, s.point, at);
        const double sides[4][2][2] = {{{s.lo[0], s.lo[1]}, {s.lo[0], s.hi[1]}},
                                       {{s.lo[0], s.hi[1]}, {s.hi[0], s.hi[1]}},
                                       {{s.hi[0], s.lo[1]}, {s.hi[0], s.hi[1]}},
                                       {{s.lo[0], s.lo[1]}, {s.hi[0], s.lo[1]}}};
        for (int i = 0; i < 4; ++i) {
            const double x = std::clamp(at[0], std::min(sides[i][0][0], sides[i][1][0]),
                                        std::max(sides[i][0][0], sides[i][1][0]));
            const double y = std::clamp(at[1], std::min(sides[i][0][1], sides[i][1][1]),
                                        std::max(sides[i][0][1], sides[i][1][1]));
            const double d = std::hypot(at[0] - x, at[1] - y);
            if (i == 0 || d < best + 0.01) {
                origin[0] = x;
                origin[1] = y;
                best = d;
            }
        }
        Clearance clearance = clearance_of(s.view);
        clearance.has_end = true;
        clearance.end[0] = at[0];
        clearance.end[1] = at[1];
        // A leader that would end under a label or table, or whose balloon finds no clear place,
        // is not made again: Auto Create's passes name its component elsewhere, or the drafter is
        // told why it went.
        if (clearance.covered(at[0], at[1])) {
            dropped_symbols().emplace_back(
                s.upper, QX_MSG_translate("its leader would end under a table, a label or the title block"));
            continue;
        }
        if (!spread_on_outline(s.lo, s.hi, clearance, balloon_size(rec->margin), origin)) {
            dropped_symbols().emplace_back(
                s.upper, QX_MSG_translate("no room by its view clear of the views, labels and tables"));
            continue;
        }
        SymbolCopy copy;
        copy.type = s.type;
        copy.upper = s.upper;
        copy.lower = s.lower;
        copy.object = s.object;
        copy.view = s.view;
        std::copy(s.point, s.point + 3, copy.point);
        if (int rc = remake_symbol(copy, origin)) return rc;
        char name[133] = "";
        QX_VIEW_ask_name(s.view, name);
        std::string base = name;
        base = base.substr(0, base.find('@'));
        char title[QX_NAME_BUFSIZE], value[QX_NAME_BUFSIZE];
        std::snprintf(title, sizeof title, "%s %s", base.c_str(), "Auto Placement");
        std::snprintf(value, sizeof value, "%.17g,%.17g,%.17g,%.17g,%.17g,%.17g", s.lo[0], s.lo[1], 0.0,
                      s.hi[0], s.hi[1], 0.0);
        if (int written = QX_ATTR_assign_string(CONTEXT_ask_work_part(), title, value)) return written;
    }
    return 0;
}

namespace {

// Auto Create's list of the components that have a balloon: true when `name` is in it.
bool auto_listed(const KQ_DR_auto_symbols_t* list, const char* name) {
    for (const KQ_DR_auto_symbols_t* node = list; node != nullptr; node = node->next)
        if (std::strcmp(node->text, name) == 0) return true;
    return false;
}

// Puts a component's name and its leader's point into Auto Create's list (which has its first node):
// into that node while it is empty, else into a new node at the end. 0, or the host's code.
int append_auto_symbol(KQ_DR_auto_symbols_t* list, const char* name, const double point[3]) {
    KQ_DR_auto_symbols_t* last = list;
    while (last->next != nullptr)
        last = last->next;
    if (last->text[0] != '\0') {
        int error = 0;
        auto* node =
            static_cast<KQ_DR_auto_symbols_t*>(QX_allocate_memory(sizeof(KQ_DR_auto_symbols_t), &error));
        if (node == nullptr) return error != 0 ? error : QX_ERR_NO_MEMORY;
        *node = KQ_DR_auto_symbols_t{};
        last->next = node;
        last = node;
    }
    ortz::copy_text(last->text, name);
    std::copy(point, point + 3, last->position);
    return 0;
}

// The occurrence at or below `occurrence` (depth first) whose component goes by `name`; 0 when none.
tag_t id_occurrence_named(tag_t occurrence, const char* name) {
    char own[KQ_DR_COMPONENT_NAME_BUFSIZE] = "";
    if (KQ_DR_ask_component_name(occurrence, own) == 0 && std::strcmp(own, name) == 0) return occurrence;
    tag_t* children = nullptr;
    const int n = QX_ASSEM_ask_part_occ_children(occurrence, &children);
    tag_t found = 0;
    for (int i = 0; i < n && found == 0; ++i)
        found = id_occurrence_named(children[i], name);
    QX_free(children);
    return found;
}

// After Auto Create: the parts list's rows that no balloon on the sheet names, told to the drafter
// rather than left out silently, each with the reason it has none: a row of a frame of listed
// parts (a die set, its sub-assembly of plates) has no stroke of its own in any view (its parts
// are ballooned by their own rows); a component no view draws a visible stroke of; one drawn only
// under a table, a label or the title block; one drawn only where other parts' strokes, section
// lines or other leaders' ends are, where a leader would not name it plainly. The rows whose
// balloon found no room on the sheet are told by Auto Create itself.
void id_tell_rows_without_symbol(const KQ_DR_auto_symbols_t* ballooned) {
    const tag_t plist = displayed_plist();
    int members = 0;
    if (plist == 0 || QX_KQ_ask_member_count_of_plist(plist, &members) != 0) return;
    const tag_t root = QX_ASSEM_ask_root_part_occ(QX_PART_ask_display_part());
    std::string frames, undrawn, under, crowded;
    auto add = [](std::string& rows, int row, const std::string& name) {
        rows += (rows.empty() ? "" : ", ") + std::to_string(row) + " " + name;
    };
    for (int row = 1; row <= members; ++row) {
        char* part_name = nullptr;
        if (QX_KQ_ask_record_info(plist, row, "$PART_NAME", &part_name) != 0 || part_name == nullptr) {
            QX_free(part_name);
            continue;
        }
        const std::string name = part_name;
        QX_free(part_name);
        if (name.empty() || auto_listed(ballooned, name.c_str())) continue;
        const tag_t occurrence = root == 0 ? 0 : id_occurrence_named(root, name.c_str());
        const auto drawn = rows_drawn().find(name);
        if (occurrence != 0 && holds_listed(plist, members, occurrence))
            add(frames, row, name);
        else if (drawn == rows_drawn().end())
            add(undrawn, row, name);
        else if (drawn->second == RowDrawn::UnderTables)
            add(under, row, name);
        else
            add(crowded, row, name);
    }
    const std::pair<const char*, const std::string*> reasons[] = {
        {"No ID symbol for parts list rows that hold listed parts (their parts have their own)", &frames},
        {"No ID symbol for parts list rows no view draws a visible stroke of", &undrawn},
        {"No ID symbol for parts list rows drawn only under a table, a label or the title block", &under},
        {"No ID symbol for parts list rows drawn only where other parts' strokes, section lines or "
         "leaders are",
         &crowded},
    };
    for (const auto& [reason, rows] : reasons)
        if (!rows->empty()) tell(std::string(QX_MSG_translate(reason)) + ": " + *rows);
}

// The balloons Auto Create took away and made nowhere again, each with its reason.
void id_tell_dropped_symbols() {
    std::set<std::string> standing;
    const tag_t part = QX_PART_ask_display_part();
    tag_t drawing = 0, object = 0;
    if (QX_DRAW_ask_current_drawing(&drawing) != 0 || drawing == 0) return;
    while (QX_OBJ_cycle_objs_in_part(part, 25, &object) == 0 && object != 0) {
        if (!is_symbol(object)) continue;
        QX_DRF_id_symbol_info_t* info = nullptr;
        if (QX_DRF_ask_id_symbol_info(object, &info) != 0 || info == nullptr) continue;
        tag_t of = 0;
        if (info->num_leaders > 0 && QX_DRAW_ask_drawing_of_view(info->leaders[0].leader_view, &of) == 0 &&
            of == drawing)
            standing.insert(info->upper_text);
        QX_DRF_free_idsymbol(info);
    }
    std::string removed;
    std::set<std::string> told;
    for (const auto& [text, why] : dropped_symbols()) {
        if (standing.count(text) != 0 || !told.insert(text).second) continue;
        removed += (removed.empty() ? "" : ", ") + text + " (" + why + ")";
    }
    if (!removed.empty()) tell(std::string(QX_MSG_translate("ID symbols removed")) + ": " + removed);
}

} // namespace

int kq_dr_id_note_ballooned(int dialog_id, KQ_DR_id_symbol_t* rec) {
    const int column = item_column(dialog_id);
    tag_t drawing = 0;
    if (QX_DRAW_ask_current_drawing(&drawing) != 0 || drawing == 0) return 0;
    tag_t object = 0;
    const tag_t part = QX_PART_ask_display_part();
    while (QX_OBJ_cycle_objs_in_part(part, 25, &object) == 0 && object != 0) {
        if (!is_symbol(object)) continue;
        QX_DRF_object_t assoc{};
        if (QX_DRF__ask_assoc_info(object, &assoc) != 0 || assoc.object_tag == 0) continue;
        tag_t of = 0;
        if (assoc.object_view_tag == 0 || QX_DRAW_ask_drawing_of_view(assoc.object_view_tag, &of) != 0 ||
            of != drawing)
            continue;
        const std::string name = balloon_name(assoc.object_tag, column);
        if (name.empty()) continue;
        double position[3] = {0, 0, 0};
        QX_DRF_id_symbol_info_t* info = nullptr;
        if (QX_DRF_ask_id_symbol_info(object, &info) == 0 && info != nullptr && info->num_leaders > 0 &&
            info->leaders[0].num_points > 0)
            to_model(assoc.object_view_tag, info->leaders[0].points, position);
        QX_DRF_free_idsymbol(info);
        if (rec->auto_symbols == nullptr || auto_listed(rec->auto_symbols, name.c_str())) continue;
        if (int rc = append_auto_symbol(rec->auto_symbols, name.c_str(), position)) return rc;
    }
    return 0;
}

int kq_dr_id_follow_parts_list(int dialog_id) {
    tag_t drawing = 0;
    if (QX_DRAW_ask_current_drawing(&drawing) != 0 || drawing == 0 || displayed_plist() == 0) return 0;
    const int column = item_column(dialog_id);
    std::vector<tag_t> symbols;
    const tag_t part = QX_PART_ask_display_part();
    tag_t object = 0;
    while (QX_OBJ_cycle_objs_in_part(part, 25, &object) == 0 && object != 0)
        if (is_symbol(object)) symbols.push_back(object);
    std::vector<tag_t> old;
    std::string removed, renumbered;
    for (tag_t symbol : symbols) {
        QX_DRF_id_symbol_info_t* info = nullptr;
        if (QX_DRF_ask_id_symbol_info(symbol, &info) != 0 || info == nullptr) continue;
        struct Free {
            QX_DRF_id_symbol_info_t* info;
            ~Free() { QX_DRF_free_idsymbol(info); }
        } release{info};
        if (info->num_leaders != 1 || info->leaders[0].num_points < 1) continue;
        const QX_DRF_leader_t& leader = info->leaders[0];
        tag_t of = 0;
        if (leader.leader_view == 0 || QX_DRAW_ask_drawing_of_view(leader.leader_view, &of) != 0 ||
            of != drawing)
            continue;
        const std::string was = info->upper_text;
        // The leader's object went with its component (removed from the assembly, or never found
        // again in this session): the balloon names nothing.
        if (leader.leader_object == 0 || QX_OBJ_ask_status(leader.leader_object) != QX_OBJ_ALIVE) {
            old.push_back(symbol);
            removed +=
                (removed.empty() ? "" : ", ") + was + " (" + QX_MSG_translate("its component is gone") + ")";
            continue;
        }
        SymbolTexts texts;
        if (int rc = symbol_texts_of(leader.leader_object, column, &texts)) return rc;
        if (texts.occurrence == 0 || !QX_ASSEM_is_occurrence(texts.occurrence)) continue; // not a component's
        if (texts.unlisted) {
            old.push_back(symbol);
            removed += (removed.empty() ? "" : ", ") + was + " (" + texts.component + " " +
                       QX_MSG_translate("is not in the parts list") + ")";
            continue;
        }
        if (texts.upper == was && texts.lower == info->lower_text) continue;
        // Its row's number now: the balloon is made again with it where it stands, then the old
        // one goes.
        SymbolCopy copy;
        copy.type = info->type;
        copy.upper = texts.upper;
        copy.lower = texts.lower;
        copy.object = leader.leader_object;
        copy.view = leader.leader_view;
        to_model(copy.view, leader.points, copy.point);
        if (int rc = remake_symbol(copy, info->origin)) return rc;
        old.push_back(symbol);
        if (texts.upper != was) renumbered += (renumbered.empty() ? "" : ", ") + was + " -> " + texts.upper;
    }
    for (tag_t symbol : old)
        if (int rc = QX_OBJ_delete_object(symbol)) return rc;
    if (!removed.empty()) tell(std::string(QX_MSG_translate("ID symbols removed")) + ": " + removed);
    if (!renumbered.empty()) tell(std::string(QX_MSG_translate("ID symbols renumbered")) + ": " + renumbered);
    return 0;
}

namespace {

// An edge of a view as the sheet shows it (x, y pairs of a polyline), with its component's name.
struct SheetEdge {
    std::string component;
    std::vector<double> xy;
    tag_t object = 0; // the edge or curve
};

// How near two points on the current drawing's sheet are one point to a reader of the drawing
// (half a millimetre, 0.02 in on an inch sheet): leaders ending closer stand together, and a
// leader's end closer to a drawn stroke lies on it.
double same_point_on_sheet() {
    tag_t drawing = 0;
    QX_DRAW_info_t info{};
    const bool inch = QX_DRAW_ask_current_drawing(&drawing) == 0 && drawing != 0 &&
                      QX_DRAW_ask_drawing_info(drawing, &info) == 0 && info.units == QX_PART_UNITS_INCH;
    return inch ? 0.02 : 0.5;
}

// How near a drawn stroke a point lies on it: the host draws a view's curves as strokes within a
// tenth of a millimetre of them on the sheet; a little more is on the stroke, and another part's
// edge half a millimetre off is not.
double on_stroke_on_sheet() {
    return same_point_on_sheet() * 0.3;
}

// Auto Create's balloons of one view, in steps: the objects a leader can point to (the edges of the
// bodies the view shows), each seen on the sheet, then for each object a point of it that names its
// component plainly and the balloon there; last, the components whose edges were all crowded.
class ViewBalloons {
public:
    ViewBalloons(int dialog_id, tag_t view, KQ_DR_id_symbol_t* rec)
        : dialog_id_(dialog_id), view_(view), rec_(rec), shared_gap_(std::max(rec->margin * 0.05, 1e-3)),
          others_gap_(std::max(shared_gap_, same_point_on_sheet())),
          on_stroke_(std::min(shared_gap_, on_stroke_on_sheet())), cuts_(section_cuts(view)) {}

    int run() {
        if (int rc = plain_pass()) return rc;
        if (int rc = stroke_pass()) return rc;
        return crowded_pass();
    }

    // The balloons of the components that have an edge of their own somewhere in the view.
    int plain_pass() {
        if (int rc = prepare()) return rc;
        see_leader_ends();
        for (tag_t object : targets_)
            if (int rc = balloon(object, false)) return rc;
        return 0;
    }

    // A component whose edges all run with other components' edges (plates stacked under one
    // outline in plan) still gets its balloon, on a point of such an edge where no other leader
    // ends; an edge every point of which has a leader's end beside it is passed over. Auto Create
    // runs this once every view had its plain pass, so that a view where the component shows an
    // edge of its own names it first.
    int crowded_pass() {
        for (tag_t object : crowded_)
            if (int rc = balloon(object, true)) return rc;
        return 0;
    }

    // A component the view draws visibly by no edge where a leader names it plainly, but by its
    // outline (a pin's silhouette where it crosses a gap between plates) or by a stretch of a
    // stroke that no other part's stroke shares, gets its balloon there: its leader points at the
    // body and ends on that stroke. Auto Create runs this after every view's plain pass and before
    // the crowded pass, so that a point no other part shares is taken before a shared one. A
    // component that gets none is noted with the reason: drawn only under the tables, labels and
    // title block, or only where other parts' strokes, the section lines or other leaders are.
    int stroke_pass() {
        if (int rc = prepare()) return rc;
        see_leader_ends();
        // The components by the name their balloon goes by (the bodies of like parts together).
        std::vector<std::string> names;
        for (tag_t body : drawn_bodies_) {
            if (body == 0 || !is_body(body)) continue;
            const std::string name = listed_name(body);
            if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
        }
        for (const std::string& name : names) {
            if (rec_->auto_symbols == nullptr || auto_listed(rec_->auto_symbols, name.c_str())) continue;
            see_leaders();
            // Along each of its strokes, every tenth; of the points that name it plainly the one
            // nearest the view's margin rectangle, where its balloon goes (the shortest leader).
            RowDrawn state = RowDrawn::UnderTables;
            bool found = false;
            double here[3] = {0, 0, 0}, best = 1e300;
            tag_t body = 0;
            const ViewBoxes boxes = view_boxes(view_);
            for (size_t i = 0; i < drawn_.size(); ++i) {
                if (drawn_bodies_[i] == 0 || !is_body(drawn_bodies_[i]) ||
                    listed_name(drawn_bodies_[i]) != name)
                    continue;
                const std::vector<double>& xy = drawn_[i].second;
                std::vector<double> at{0};
                for (size_t k = 2; k + 1 < xy.size(); k += 2)
                    at.push_back(at.back() + std::hypot(xy[k] - xy[k - 2], xy[k + 1] - xy[k - 1]));
                if (at.back() <= shared_gap_) continue; // a point, where everything behind it meets
                for (int tenth = 1; tenth < 10; ++tenth) {
                    const double want = tenth * at.back() / 10;
                    size_t k = 1;
                    while (k + 1 < at.size() && at[k] < want)
                        ++k;
                    const double span = at[k] - at[k - 1], t = span > 0 ? (want - at[k - 1]) / span : 0;
                    const double p[3] = {xy[2 * (k - 1)] + t * (xy[2 * k] - xy[2 * (k - 1)]),
                                         xy[2 * (k - 1) + 1] + t * (xy[2 * k + 1] - xy[2 * (k - 1) + 1]), 0};
                    if (sheet_.covered(p[0], p[1])) continue;
                    state = RowDrawn::Crowded;
                    // Apart from the other leaders' ends as a crowded edge's point is: a stretch
                    // no other part draws names its part plainly by itself.
                    if (on_other_leader(p) || crowded_at(p, name, rec_->margin * 0.25)) continue;
                    const double reach = boxes.has_borders
                                             ? std::min({p[0] - boxes.borders[0], boxes.borders[2] - p[0],
                                                         p[1] - boxes.borders[1], boxes.borders[3] - p[1]})
                                             : 0;
                    if (found && reach >= best) continue;
                    std::copy(p, p + 3, here);
                    best = reach;
                    body = drawn_bodies_[i];
                    found = true;
                }
            }
            if (!found) {
                auto& noted = rows_drawn()[name];
                noted = std::max(noted, state);
                continue;
            }
            double point[3];
            to_model(view_, here, point);
            const tag_t edge = edge_at(here, name);
            if (int rc = make_balloon(edge != 0 ? edge : body, name, point)) return rc;
        }
        return 0;
    }

    // A leader into this view that ends on no stroke of its own component as the view draws it
    // now (the section cut elsewhere after an edit, the view moved under it), or where another
    // leader of the view ends, is pointed again: to a point of its component's edges that names it
    // plainly, away from the other leaders' ends; its balloon stays where it stands. A leader
    // whose component shows no such point keeps its end.
    int repoint_pass() {
        if (int rc = prepare()) return rc;
        struct Held {
            tag_t symbol;
            SymbolCopy copy;
            double origin[3];
            std::array<double, 2> end;
        };
        std::vector<Held> held;
        const tag_t part = QX_PART_ask_display_part();
        tag_t object = 0;
        while (QX_OBJ_cycle_objs_in_part(part, 25, &object) == 0 && object != 0) {
            if (!is_symbol(object)) continue;
            QX_DRF_id_symbol_info_t* info = nullptr;
            if (QX_DRF_ask_id_symbol_info(object, &info) != 0 || info == nullptr) continue;
            const QX_DRF_leader_t* leader = info->num_leaders == 1 ? &info->leaders[0] : nullptr;
            if (leader != nullptr && leader->leader_view == view_ && leader->num_points >= 1 &&
                leader->leader_object != 0 && QX_OBJ_ask_status(leader->leader_object) == QX_OBJ_ALIVE) {
                Held h{object,
                       {},
                       {info->origin[0], info->origin[1], info->origin[2]},
                       {leader->points[0], leader->points[1]}};
                h.copy.type = info->type;
                h.copy.upper = info->upper_text;
                h.copy.lower = info->lower_text;
                h.copy.object = leader->leader_object;
                h.copy.view = view_;
                held.push_back(h);
            }
            QX_DRF_free_idsymbol(info);
        }
        ends_.clear();
        for (const Held& h : held)
            ends_.push_back(h.end);
        // Apart as the drawing's listing of leaders ending together counts them.
        const double together = same_point_on_sheet();
        const double on_stroke = std::max(rec_->margin * 0.1, shared_gap_);
        for (size_t i = 0; i < held.size(); ++i) {
            Held& h = held[i];
            const std::string owner = listed_name(h.copy.object);
            if (owner.empty()) continue;
            bool apart = true;
            for (size_t j = 0; j < i && apart; ++j)
                apart = std::hypot(h.end[0] - ends_[j][0], h.end[1] - ends_[j][1]) >= together;
            const double end[3] = {h.end[0], h.end[1], 0};
            // A leader to a body ends on whatever the view draws of it (its outline); one to an
            // edge, on that component's edges as the model is now.
            bool drawn = is_body(h.copy.object);
            for (const SheetEdge& edge : seen_) {
                if (drawn) break;
                if (edge.component != owner) continue;
                double distance = 0;
                QX_VEC2_distance_to_polyline(end, static_cast<int>(edge.xy.size() / 2), edge.xy.data(),
                                             &distance);
                drawn = distance <= on_stroke;
            }
            drawn = drawn && may_end_at(end, h.copy.object);
            // An end on a stroke another part's stroke shares names either: it moves to a point of
            // its own part no other part shares, where there is one, and stays otherwise.
            const bool shared = drawn && on_others_stroke(end, owner);
            if (apart && drawn && !shared) continue;
            // Its own end counts no more while a new one is sought.
            const std::array<double, 2> was = ends_[i];
            leaders_seen_ = false;
            see_leaders();
            leaders_.erase(std::remove_if(leaders_.begin(), leaders_.end(),
                                          [&h](const std::array<double, 4>& l) {
                                              return l[0] == h.origin[0] && l[1] == h.origin[1];
                                          }),
                           leaders_.end());
            ends_[i] = {1e300, 1e300};
            bool found = false;
            double point[3] = {0, 0, 0};
            // A point of its edges that names it plainly; else a point of another stroke the view
            // draws of it (its outline) that no other part's stroke shares; else (not for an end
            // that is apart and drawn already, only shared) a point of its edges only apart from
            // the other leaders' ends.
            auto on_edges = [&](bool crowded) {
                for (tag_t target : targets_) {
                    int curve = 0;
                    if (listed_name(target) != owner || !leader_point(target, crowded, point, &curve) ||
                        curve != 0)
                        continue;
                    h.copy.object = target;
                    return true;
                }
                return false;
            };
            found = on_edges(false);
            for (size_t k = 0; k < drawn_.size() && !found; ++k) {
                if (drawn_bodies_[k] == 0 || !is_body(drawn_bodies_[k]) ||
                    listed_name(drawn_bodies_[k]) != owner)
                    continue;
                const std::vector<double>& xy = drawn_[k].second;
                for (size_t j = 0; j + 3 < xy.size() && !found; j += 2) {
                    for (double f : {0.5, 0.3, 0.7, 0.1, 0.9}) {
                        const double mid[3] = {xy[j] + f * (xy[j + 2] - xy[j]),
                                               xy[j + 1] + f * (xy[j + 3] - xy[j + 1]), 0};
                        if (sheet_.covered(mid[0], mid[1]) || on_other_leader(mid) ||
                            crowded_at(mid, owner, rec_->margin * 0.25))
                            continue;
                        to_model(view_, mid, point);
                        const tag_t edge = edge_at(mid, owner);
                        h.copy.object = edge != 0 ? edge : drawn_bodies_[k];
                        found = true;
                        break;
                    }
                }
            }
            if (!found && !(apart && drawn)) found = on_edges(true);
            if (!found && drawn) {
                ends_[i] = was;
                continue;
            }
            if (!found) {
                // Nothing of its component is drawn here where a leader may end (hidden behind a
                // section's cut faces, under the parts list): the balloon goes, and the plain pass
                // names the component in another view, or the drafter is told why it went.
                char view_name[133] = "";
                QX_VIEW_ask_name(view_, view_name);
                dropped_symbols().emplace_back(
                    h.copy.upper, std::string(QX_MSG_translate("nothing of its part is drawn in")) + " " +
                                      view_name + " " + QX_MSG_translate("where its leader may end"));
                if (int rc = QX_OBJ_delete_object(h.symbol)) return rc;
                ends_[i] = {1e300, 1e300};
                continue;
            }
            std::copy(point, point + 3, h.copy.point);
            double now[3];
            to_sheet(view_, point, now);
            // Where its new leader would run through a label or table, by a section line's arrows,
            // over another leader or by its end, the balloon moves along the view's margin
            // rectangle to where it runs clear.
            Clearance clearance = clearance_of(view_);
            auto own = [&h](const std::array<double, 2>& b) {
                return b[0] == h.origin[0] && b[1] == h.origin[1];
            };
            clearance.balloons.erase(
                std::remove_if(clearance.balloons.begin(), clearance.balloons.end(), own),
                clearance.balloons.end());
            clearance.leaders.erase(std::remove_if(clearance.leaders.begin(), clearance.leaders.end(),
                                                   [&own](const std::array<double, 4>& l) {
                                                       return own({l[0], l[1]});
                                                   }),
                                    clearance.leaders.end());
            clearance.has_end = true;
            clearance.end[0] = now[0];
            clearance.end[1] = now[1];
            const double size = balloon_size(rec_->margin);
            // Read once: the borders' range comes from one answer.
            const ViewBoxes boxes = view_boxes(view_);
            if (boxes.has_borders) {
                const double* borders = boxes.borders;
                const double lo[3] = {borders[0] - rec_->margin, borders[1] - rec_->margin, 0};
                const double hi[3] = {borders[2] + rec_->margin, borders[3] + rec_->margin, 0};
                // A new end far across the view from the balloon (the part now drawn only on the
                // view's other side): the balloon goes to the margin by that end where it stands
                // clear, rather than its leader running over the view.
                const std::array<double, 2> nearest = nearest_on_outline(lo, hi, now);
                const double stays = std::hypot(h.origin[0] - now[0], h.origin[1] - now[1]);
                double origin[3] = {nearest[0], nearest[1], 0};
                if (stays > 2 * std::hypot(nearest[0] - now[0], nearest[1] - now[1]) + 2 * size &&
                    spread_on_outline(lo, hi, clearance, size, origin) &&
                    std::hypot(origin[0] - now[0], origin[1] - now[1]) < stays) {
                    std::copy(origin, origin + 3, h.origin);
                } else if (!leader_clear(clearance, h.origin[0], h.origin[1], size)) {
                    std::copy(h.origin, h.origin + 3, origin);
                    if (spread_on_outline(lo, hi, clearance, size, origin))
                        std::copy(origin, origin + 3, h.origin);
                }
            }
            tag_t made = 0;
            if (int rc = remake_symbol(h.copy, h.origin, &made)) return rc;
            if (int rc = QX_OBJ_delete_object(h.symbol)) return rc;
            ends_[i] = {now[0], now[1]};
        }
        return 0;
    }

    tag_t view() const { return view_; }

private:
    // The objects a leader can point to, seen on the sheet: read once.
    int prepare() {
        if (prepared_) return 0;
        if (int rc = find_targets()) return rc;
        see_targets();
        if (int rc = see_drawn()) return rc;
        sheet_ = clearance_of(view_);
        prepared_ = true;
        return 0;
    }

    // The host lists the bodies a view shows; their edges are what a leader can point to.
    int find_targets() {
        int n_visible = 0, n_hidden = 0;
        tag_t *visible = nullptr, *hidden = nullptr;
        if (int rc = QX_VIEW_ask_visible_objects(view_, &n_visible, &visible, &n_hidden, &hidden)) return rc;
        for (int i = 0; i < n_visible; ++i) {
            int type = 0, subtype = 0;
            QX_OBJ_ask_type_and_subtype(visible[i], &type, &subtype);
            int n_edges = 0;
            tag_t* edges = nullptr;
            if (type == QX_MODL_BODY_TYPE && subtype == QX_MODL_BODY_SUBTYPE &&
                QX_MODL_ask_body_edges(visible[i], &n_edges, &edges) == 0 && edges != nullptr)
                targets_.insert(targets_.end(), edges, edges + n_edges);
            else
                targets_.push_back(visible[i]);
            QX_free(edges);
        }
        QX_free(visible);
        QX_free(hidden);
        return 0;
    }

    // Each target as the view shows it, sampled along its length onto the sheet.
    void see_targets() {
        constexpr int kSamples = 16;
        for (tag_t object : targets_) {
            const std::string owner_name = listed_name(object);
            if (owner_name.empty()) continue;
            SheetEdge edge{owner_name, {}, object};
            for (int i = 0; i <= kSamples; ++i) {
                double p[3], tangent[3], normal[3], r = 0, at[3];
                if (QX_MODL_ask_curve_props(object, static_cast<double>(i) / kSamples, p, tangent, normal,
                                            &r) != 0) {
                    edge.xy.clear();
                    break;
                }
                to_sheet(view_, p, at);
                edge.xy.insert(edge.xy.end(), {at[0], at[1]});
            }
            if (!edge.xy.empty()) seen_.push_back(std::move(edge));
        }
    }

    // What the view draws as visible (its visible edges and section curves), as the host draws it,
    // each stroke with the component whose body it draws.
    int see_drawn() {
        int count = 0;
        int* sizes = nullptr;
        double* xy = nullptr;
        tag_t* bodies = nullptr;
        if (int rc = QX_VIEW_ask_visible_strokes(view_, &count, &sizes, &xy, &bodies)) return rc;
        size_t k = 0;
        for (int i = 0; i < count; ++i) {
            const size_t n = static_cast<size_t>(sizes[i]) * 2;
            drawn_.push_back({component_of(bodies[i]), std::vector<double>(xy + k, xy + k + n)});
            drawn_bodies_.push_back(bodies[i]);
            std::array<double, 4> box{1e300, 1e300, -1e300, -1e300};
            for (size_t j = 0; j + 1 < n; j += 2)
                box = {std::min(box[0], xy[k + j]), std::min(box[1], xy[k + j + 1]),
                       std::max(box[2], xy[k + j]), std::max(box[3], xy[k + j + 1])};
            drawn_boxes_.push_back(box);
            k += n;
        }
        QX_free(sizes);
        QX_free(xy);
        QX_free(bodies);
        return 0;
    }

    // The component an object belongs to (a section curve's that of its section's solid), asked
    // once for each object.
    tag_t component_of(tag_t object) const {
        const auto known = components_.find(object);
        if (known != components_.end()) return known->second;
        tag_t owner = 0;
        char leaf[KQ_DR_COMPONENT_NAME_BUFSIZE] = "";
        if (kq_dr_id_ask_component_of_object(object, &owner, leaf) != 0) owner = 0;
        components_.emplace(object, owner);
        return owner;
    }

    // A leader to an object may end at a sheet point that the view draws a visible stroke of the
    // object's own component through (not only beside one, and not another part's edge drawn over
    // or beside it), and that no label, note, table or the title block covers, inside the border.
    bool may_end_at(const double here[3], tag_t object) const {
        if (sheet_.covered(here[0], here[1])) return false;
        const tag_t own = component_of(object);
        if (own == 0) return false;
        for (const auto& [component, stroke] : drawn_) {
            double distance = 0;
            QX_VEC2_distance_to_polyline(here, static_cast<int>(stroke.size() / 2), stroke.data(), &distance);
            if (component != own) continue;
            if (distance <= on_stroke_) return true;
        }
        return false;
    }

    // The leaders on the sheet now, read again before a leader's end is sought once a symbol was
    // made or removed since they were last read.
    void see_leaders() {
        if (leaders_seen_ && symbols_seen_ == symbols_made()) return;
        leaders_.clear();
        tag_t drawing = 0, object = 0;
        const tag_t part = QX_PART_ask_display_part();
        if (QX_DRAW_ask_current_drawing(&drawing) != 0 || drawing == 0) return;
        while (QX_OBJ_cycle_objs_in_part(part, 25, &object) == 0 && object != 0) {
            if (!is_symbol(object)) continue;
            QX_DRF_id_symbol_info_t* info = nullptr;
            if (QX_DRF_ask_id_symbol_info(object, &info) != 0 || info == nullptr) continue;
            tag_t of = 0;
            for (int i = 0; i < info->num_leaders; ++i)
                if (info->leaders[i].num_points > 0 &&
                    QX_DRAW_ask_drawing_of_view(info->leaders[i].leader_view, &of) == 0 && of == drawing)
                    leaders_.push_back({info->origin[0], info->origin[1], info->leaders[i].points[0],
                                        info->leaders[i].points[1]});
            QX_DRF_free_idsymbol(info);
        }
        leaders_seen_ = true;
        symbols_seen_ = symbols_made();
    }

    // The ID symbols of the displayed part, counted.
    static int symbols_made() {
        int n = 0;
        tag_t object = 0;
        const tag_t part = QX_PART_ask_display_part();
        while (QX_OBJ_cycle_objs_in_part(part, 25, &object) == 0 && object != 0)
            n += is_symbol(object) ? 1 : 0;
        return n;
    }

    // A point on or beside another leader's run (a tenth of a balloon's size), where an end would
    // read as that leader's.
    bool on_other_leader(const double here[3]) const {
        const double near = balloon_size(rec_->margin) / 10;
        const std::array<double, 2> p{here[0], here[1]};
        for (const auto& l : leaders_) {
            const double a[2] = {l[0], l[1]}, b[2] = {l[2], l[3]};
            if (point_to_segment(p, a, b) < near) return true;
        }
        return false;
    }

    // A point on or beside a stroke the view draws visibly of another part (an edge, an outline or
    // a section curve), where a leader's end would name either.
    bool on_others_stroke(const double here[3], const std::string& own) const {
        for (size_t i = 0; i < drawn_.size(); ++i) {
            const std::array<double, 4>& b = drawn_boxes_[i];
            if (here[0] < b[0] - others_gap_ || here[0] > b[2] + others_gap_ ||
                here[1] < b[1] - others_gap_ || here[1] > b[3] + others_gap_)
                continue;
            if (listed_name(drawn_bodies_[i]) == own) continue;
            const std::vector<double>& stroke = drawn_[i].second;
            double distance = 0;
            QX_VEC2_distance_to_polyline(here, static_cast<int>(stroke.size() / 2), stroke.data(), &distance);
            if (distance <= others_gap_) return true;
        }
        return false;
    }

    // An edge of the component `owner` that the view draws through a sheet point (a leader to a
    // stroke of a body points at that edge where the stroke is one); 0 when none.
    tag_t edge_at(const double here[3], const std::string& owner) const {
        for (const SheetEdge& edge : seen_) {
            if (edge.component != owner || edge.object == 0) continue;
            double distance = 0;
            QX_VEC2_distance_to_polyline(here, static_cast<int>(edge.xy.size() / 2), edge.xy.data(),
                                         &distance);
            if (distance <= on_stroke_) return edge.object;
        }
        return 0;
    }

    static bool is_body(tag_t object) {
        int type = 0, subtype = 0;
        return QX_OBJ_ask_type_and_subtype(object, &type, &subtype) == 0 && type == QX_MODL_BODY_TYPE &&
               subtype == QX_MODL_BODY_SUBTYPE;
    }

    // A leader ends only where no other component's edge or visible stroke runs (so that it names
    // one component plainly), away from the section lines cut through the view (so that it neither
    // runs along one nor reads as pointing at the cut) and away from the balloons already made (by
    // the margin, or by `apart` where given).
    bool crowded_at(const double here[3], const std::string& own, double apart = 0) const {
        for (const SheetEdge& edge : seen_) {
            if (edge.component == own) continue;
            double distance = 0;
            QX_VEC2_distance_to_polyline(here, static_cast<int>(edge.xy.size() / 2), edge.xy.data(),
                                         &distance);
            if (distance <= shared_gap_) return true;
        }
        if (on_others_stroke(here, own)) return true;
        for (const Cut& c : cuts_)
            if (off_cut(c, here[0], here[1]) <= rec_->margin * 0.3) return true;
        return balloon_near(here, apart > 0 ? apart : rec_->margin);
    }

    // A leader of this view ends near that point (the leaders of other views end elsewhere on the
    // sheet, whatever model points they name).
    // `reach`: the margin for a plain point; a quarter of it for a crowded edge's point, which
    // only has to stand apart from the other leaders' ends.
    bool balloon_near(const double here[3], double reach) const {
        for (const auto& end : ends_)
            if (std::fabs(here[0] - end[0]) <= reach && std::fabs(here[1] - end[1]) <= reach) return true;
        return false;
    }

    // Where the leaders of this view's ID symbols end on the sheet.
    void see_leader_ends() {
        ends_.clear();
        const tag_t part = QX_PART_ask_display_part();
        tag_t object = 0;
        while (QX_OBJ_cycle_objs_in_part(part, 25, &object) == 0 && object != 0) {
            if (!is_symbol(object)) continue;
            QX_DRF_id_symbol_info_t* info = nullptr;
            if (QX_DRF_ask_id_symbol_info(object, &info) != 0 || info == nullptr) continue;
            for (int i = 0; i < info->num_leaders; ++i)
                if (info->leaders[i].leader_view == view_ && info->leaders[i].num_points > 0)
                    ends_.push_back({info->leaders[i].points[0], info->leaders[i].points[1]});
            QX_DRF_free_idsymbol(info);
        }
    }

    // The leader's point on an edge: the first of the tenths along it (from the first tenth) where it
    // is not crowded (with `take_crowded`, where no other balloon's leader ends). False when every
    // tenth is crowded, or when the view sees the edge end-on (a point on the sheet, where the edges
    // of everything behind it meet); *curve is the host's status of the last point read.
    bool leader_point(tag_t object, bool take_crowded, double point[3], int* curve) const {
        const std::string owner_name = listed_name(object);
        double tangent[3], normal[3], radius = 0;
        double first[3] = {0, 0, 0}, reach = 0;
        for (double t = 0; t <= 1.01; t += 0.25) {
            double p[3], here[3];
            if (QX_MODL_ask_curve_props(object, t, p, tangent, normal, &radius) != 0) break;
            to_sheet(view_, p, here);
            if (t == 0) std::copy(here, here + 3, first);
            reach = std::max(reach, std::hypot(here[0] - first[0], here[1] - first[1]));
        }
        if (reach <= shared_gap_) return false;
        for (double t = 0.1; t <= 1.01; t += 0.1) {
            if ((*curve = QX_MODL_ask_curve_props(object, t, point, tangent, normal, &radius)) != 0)
                return true;
            double here[3];
            to_sheet(view_, point, here);
            if (!may_end_at(here, object) || on_other_leader(here)) continue;
            if (take_crowded ? !balloon_near(here, rec_->margin * 0.25) : !crowded_at(here, owner_name))
                return true;
        }
        return false;
    }

    // The balloon of one edge's component, unless its component has one already or the parts list
    // does not hold it (Auto Create names those).
    int balloon(tag_t object, bool take_crowded) {
        int type = 0, subtype = 0;
        if (QX_OBJ_ask_type_and_subtype(object, &type, &subtype) != 0) return 0;
        if (!(type == QX_MODL_LINE_TYPE || (type == QX_MODL_BODY_TYPE && subtype == QX_MODL_EDGE_SUBTYPE)))
            return 0;
        rec_->component = object;
        // A component ballooned already, or one the parts list does not name, needs no point.
        const std::string name = listed_name(object);
        if (name.empty()) return 0;
        if (rec_->auto_symbols == nullptr || auto_listed(rec_->auto_symbols, name.c_str())) return 0;
        double point[3] = {0, 0, 0};
        int curve = 0;
        see_leaders();
        // (A point the host could not read is no point: the component's other edges and strokes
        // are tried, and a row that gets no balloon is told.)
        if (!leader_point(object, take_crowded, point, &curve) || curve != 0) {
            if (!take_crowded) crowded_.push_back(object);
            return 0;
        }
        return make_balloon(object, name, point);
    }

    // The balloon of `object`'s component with its leader to a model point of it, on the view's
    // margin rectangle; a component the list does not hold, or one whose balloon finds no room,
    // is noted for the drafter.
    int make_balloon(tag_t object, const std::string& name, const double point[3]) {
        rec_->component = object;
        if (int rc = append_auto_symbol(rec_->auto_symbols, name.c_str(), point)) return rc;
        rec_->auto_place = true;
        std::copy(point, point + 3, rec_->attach_point);
        double end[3];
        to_sheet(view_, point, end);
        ends_.push_back({end[0], end[1]});
        SymbolTexts texts;
        int rc = symbol_texts_of(object, item_column(dialog_id_), &texts);
        if (rc == 0 && texts.unlisted) {
            std::vector<std::string>& skipped = unlisted_components();
            if (std::find(skipped.begin(), skipped.end(), texts.component) == skipped.end())
                skipped.push_back(texts.component);
            return 0;
        }
        if (rc == 0) rc = KQ_DR_UI_DLG_set_widgetstr(dialog_id_, "STR_UPPER_TEXT", texts.upper.c_str());
        if (rc == 0) rc = KQ_DR_UI_DLG_set_widgetstr(dialog_id_, "STR_LOWER_TEXT", texts.lower.c_str());
        if (rc == 0) rc = kq_dr_id_place_on_box(dialog_id_, rec_);
        if (rc == 0 && placement_found_no_room())
            crowded_out_rows().push_back(texts.upper + " " + texts.component);
        return rc;
    }

    // The name the balloon of an object's component goes by (its listed ancestor's), asked of the
    // parts list once for each component.
    std::string listed_name(tag_t object) const {
        tag_t owner = 0;
        char leaf[KQ_DR_COMPONENT_NAME_BUFSIZE] = "";
        if (kq_dr_id_ask_component_of_object(object, &owner, leaf) != 0 || leaf[0] == '\0') return {};
        const auto known = listed_names_.find(owner);
        if (known != listed_names_.end()) return known->second;
        std::string name = balloon_name(object, item_column(dialog_id_));
        listed_names_.emplace(owner, name);
        return name;
    }

    int dialog_id_;
    tag_t view_;
    KQ_DR_id_symbol_t* rec_;
    mutable std::map<tag_t, std::string> listed_names_;
    std::vector<std::array<double, 2>> ends_;
    double shared_gap_;
    // How near another part's visible stroke a leader's end names that part too: the larger of the
    // edges' gap and what a reader of the sheet sees as one point.
    double others_gap_;
    double on_stroke_; // how near a visible stroke a leader's end lies on it
    std::vector<Cut> cuts_;
    std::vector<tag_t> targets_;
    std::vector<SheetEdge> seen_;
    // The view's visible strokes (x, y pairs), each with its component.
    std::vector<std::pair<tag_t, std::vector<double>>> drawn_;
    std::vector<tag_t> drawn_bodies_;                // the body each stroke draws
    std::vector<std::array<double, 4>> drawn_boxes_; // each stroke's extent on the sheet
    mutable std::map<tag_t, tag_t> components_;      // the component of each object asked of
    std::vector<std::array<double, 4>> leaders_;     // the leaders on the sheet (balloon centre, end)
    bool leaders_seen_ = false;
    int symbols_seen_ = 0;
    Clearance sheet_; // the labels, tables, title block and border
    bool prepared_ = false;
    // Edges whose points all lie near earlier balloons' points: ballooned at the end for a component
    // that got no balloon from any other edge.
    std::vector<tag_t> crowded_;
};

} // namespace

int kq_dr_id_auto_create(int dialog_id, KQ_DR_id_symbol_t* rec) {
    // Every step works under one undo mark: a failure takes the sheet back to what it was.
    int mark = 0;
    if (int rc = UNDO_TQ_set_mark(QX_UNDO_invisible, nullptr, &mark)) return rc;
    const ViewBoxesHeld view_boxes_held;
    unlisted_components().clear();
    crowded_out_rows().clear();
    rows_drawn().clear();
    dropped_symbols().clear();
    std::string step;
    KQ_DR_ID_delete_auto_list(&rec->auto_symbols);
    int status = KQ_DR_ID_create_auto_list(&rec->auto_symbols);
    if (status == 0 && (status = kq_dr_id_follow_parts_list(dialog_id)) != 0)
        step = "following the parts list";
    if (status == 0 && (status = kq_dr_id_replace_moved_balloons(rec)) != 0) step = "placing moved balloons";
    tag_t drawing = NULL_TAG;
    if (status == 0) status = QX_DRAW_ask_current_drawing(&drawing);
    int n = 0;
    tag_t* views = nullptr;
    if (status == 0) status = QX_DRAW_ask_views(drawing, &n, &views);
    std::vector<std::unique_ptr<ViewBalloons>> passes;
    for (int i = 0; i < n; ++i)
        if (views[i] != 0) passes.push_back(std::make_unique<ViewBalloons>(dialog_id, views[i], rec));
    QX_free(views);
    // First the leaders that no longer end on their parts are pointed again (or go, where nothing
    // of their part is drawn), then the balloons that are missing are made on edges, then on the
    // other strokes the views draw of their parts (outlines), then those of the crowded components.
    for (int pass = 0; pass < 4; ++pass) {
        if (pass == 1 && status == 0) status = kq_dr_id_note_ballooned(dialog_id, rec);
        for (const auto& view : passes) {
            if (status != 0) break;
            rec->view = view->view();
            if ((status = pass == 0   ? view->repoint_pass()
                          : pass == 1 ? view->plain_pass()
                          : pass == 2 ? view->stroke_pass()
                                      : view->crowded_pass()) != 0) {
                char name[133] = "";
                QX_VIEW_ask_name(view->view(), name);
                step = std::string("ID symbols of view ") + name;
            }
        }
    }
    if (status == 0 && (status = kq_dr_id_uncross_leaders()) != 0) step = "uncrossing leaders";
    if (status != 0) {
        UNDO_TQ_undo_to_mark(mark, nullptr);
        const std::string line = std::string(QX_MSG_translate("Auto Create failed")) +
                                 (step.empty() ? "" : " (" + step + ")") + ": " +
                                 QX_MSG_translate("the sheet is as it was");
        KQ_DR_ERROR_set_buf(line.c_str());
    }
    UNDO_TQ_delete_mark(mark, nullptr);
    if (status == 0 && !unlisted_components().empty()) {
        std::string names;
        for (const std::string& name : unlisted_components())
            names += (names.empty() ? "" : ", ") + name;
        tell(std::string(QX_MSG_translate("No ID symbol for components not in the parts list")) + ": " +
             names);
    }
    if (status == 0 && !crowded_out_rows().empty()) {
        std::string rows;
        for (const std::string& row : crowded_out_rows())
            rows += (rows.empty() ? "" : ", ") + row;
        tell(std::string(
                 QX_MSG_translate("No room on this sheet clear of the views, labels and tables for the "
                                  "ID symbols of parts list rows")) +
             ": " + rows);
    }
    if (status == 0) id_tell_rows_without_symbol(rec->auto_symbols);
    if (status == 0) id_tell_dropped_symbols();
    return status;
}

int KQ_DR_ID_create_auto_balloons(int dialog_id, tag_t view, KQ_DR_id_symbol_t* rec) {
    if (view == 0) return 0;
    rec->view = view;
    return ViewBalloons(dialog_id, view, rec).run();
}

int KQ_DR_UI_id_filter_cb(tag_t object, int* type, KQ_DR_draw_p_t, int selection) {
    unsigned int view = 0;
    double at[3];
    if (QX_UI_ask_sel_cursor_pos(selection, &view, at) != 0 || view == 0) return 0;
    int t = 0, subtype = 0;
    if (!ortz::draft::filter_object_type(object, type, &t, &subtype)) return 0;
    if (t == QX_MODL_LINE_TYPE) {
        char name[133] = "";
        QX_VIEW_ask_name(view, name);
        if (uc6442(name) == 3) return 0;
    }
    // The curve types of the selection mask (lines, arcs and the others), edges, other ID symbols.
    if (t == QX_MODL_LINE_TYPE || t == QX_MODL_ARC_TYPE || t == 6 || t == 9 || t == 199) return 1;
    if (t == QX_MODL_BODY_TYPE && subtype == QX_MODL_EDGE_SUBTYPE) return 1;
    if (t == QX_DRAFT_ANNOTATION_TYPE && subtype == QX_DRAFT_ID_SYMBOL_SUBTYPE) return 1;
    return 0;
}

int KQ_DR_UI_id_sel_cb(int n_selected, tag_t* picked, int, tag_t*, KQ_DR_draw_p_t draw, int selection) {
    KQ_DR_id_symbol_t* rec = &draw->id_symbol;
    int dialog_id = 0;
    QX_UI_ask_sel_dialog(selection, &dialog_id);
    std::vector<tag_t> objects = ortz::draft::selected_objects(selection);
    for (size_t i = 0; i + 1 < objects.size(); ++i) {
        unsigned int o = objects[i];
        QX_UI_remove_from_sel_list(selection, 1, &o, 1);
    }
    int status = 0;
    if (n_selected > 0) {
        const tag_t first = picked[0];
        if (is_symbol(first)) {
            rec->symbol = first;
            QX_DRF_id_symbol_info_t* info = nullptr;
            if ((status = QX_DRF_ask_id_symbol_info(first, &info)) == 0 && info != nullptr) {
                KQ_DR_UI_DLG_set_option_index(dialog_id, "OPT_ID_TYPE", info->type - 1);
                std::copy(info->origin, info->origin + 3, rec->origin);
                if (info->num_leaders > 0) {
                    rec->view = info->leaders[0].leader_view;
                    if (info->leaders[0].num_points > 0)
                        to_model(rec->view, info->leaders[0].points, rec->attach_point);
                }
            }
            QX_DRF_free_idsymbol(info);
            rec->auto_place = false;
            KQ_DR_UI_DLG_set_toggle_value(dialog_id, "TGL_AUTO_PLACE", false);
            KQ_DR_UI_DLG_set_sensitivity(dialog_id, "TGL_AUTO_PLACE", false);
            KQ_DR_UI_DLG_set_sensitivity(dialog_id, "ACT_CRE_SYMBOL", true);
        } else {
            unsigned int view = 0;
            double at[3] = {0, 0, 0};
            QX_UI_ask_sel_cursor_pos(selection, &view, at);
            rec->component = first;
            rec->view = view;
            rec->symbol = 0;
            KQ_DR_UI_DLG_set_sensitivity(dialog_id, "TGL_AUTO_PLACE", true);
            std::copy(at, at + 3, rec->attach_point);
        }
    }
    if (status == 0 && rec->component != 0) {
        status = kq_dr_id_fill_texts(dialog_id, rec);
        if (status == 0 && rec->auto_place) status = kq_dr_id_place_on_box(dialog_id, rec);
    }
    if (status != 0) KQ_DR_ERROR_note(status);
    return 0;
}

int KQ_DR_ID_create_plist_in_master_model(void) {
    int application = 1;
    QX_APP_ask_application_code(&application);
    char top_name[QX_FSPEC_BUFSIZE] = "", value[QX_FSPEC_BUFSIZE] = "";
    if (zb_ask_attr_part(application == ortz::kMoldApp ? "ZB_TOP" : "SVX_PROJECT", top_name, value) != 0 ||
        top_name[0] == '\0')
        return 0;
    tag_t top = 0;
    if (PART_ask_part_of_filename(top_name, &top) != 0 || top == 0) return 0;
    const tag_t drawing_part = QX_PART_ask_display_part();
    if (top == drawing_part) return 0;
    struct Field {
        char label[257], alt[257], attribute[257], format[257];
        int kind, int2, int3;
    };
    std::vector<Field> fields;
    int status = PART_set_displayed_part(top);
    tag_t top_list = 0;
    if (status == 0 && QX_PLIST_ask_tag(top, &top_list) == 0 && top_list != 0) {
        int count = 0;
        status = QX_KQ_ask_field_count_of_plist(top_list, &count);
        for (int i = 1; i <= count && status == 0; ++i) {
            Field f{};
            status = QX_KQ_ask_field_info_for_plist(top_list, i, f.label, f.alt, f.attribute, f.format,
                                                    &f.kind, &f.int2, &f.int3);
            if (status == 0) fields.push_back(f);
        }
    }
    int shown = PART_set_displayed_part(drawing_part);
    if (status == 0) status = shown;
    if (status != 0) return status;
    tag_t list = 0;
    if (int rc = QX_PLIST_ask_tag(drawing_part, &list)) return rc;
    for (size_t i = 0; i < fields.size() && list != 0; ++i) {
        QX_PLIST_field_format_t format{};
        kq_dr_id_parse_field_format(fields[i].format, &format);
        if (int rc = QX_PLIST_define_field(list, static_cast<int>(i + 1), fields[i].label, fields[i].alt,
                                           fields[i].attribute, &format, fields[i].kind, fields[i].int2,
                                           fields[i].int3))
            return rc;
    }
    return 0;
}

int kq_dr_id_create_plist_note(tag_t plist, const double position[3]) {
    tag_t old = 0;
    QX_PLIST_ask_note(plist, &old);
    if (int rc = QX_PLIST_set_display_modes(plist, "$PART_NAME", 2, 0, 4, 1, 0, 0, 0.5)) return rc;
    const ortz::draft::DraftingPreferenceHeld lettering(
        QX_DRF_PREF_LETTERING, ortz::draft::DraftingPreferenceHeld::Field::Integer, 0, 9);
    if (int rc = lettering.status()) return rc;
    int rc = 0;
    if (old != 0) rc = QX_OBJ_delete_object(old);
    QX_DISP_regenerate_display();
    tag_t note = 0;
    if (rc == 0) rc = QX_PLIST_create_note(plist, position, &note);
    return rc;
}

int KQ_DR_ID_act_part_list_cb(int, KQ_DR_draw_p_t) {
    Session session;
    if (!session.ok()) return 1;
    const tag_t plist = displayed_plist();
    if (plist == 0) return KQ_DR_ERR_NO_PARTS_LIST;
    if (int rc = KQ_DR_ID_create_plist_in_master_model()) return rc;
    double position[3] = {0, 0, 0};
    if (uc1616(QX_MSG_translate("Parts List note"), position) != 5) return 0;
    return kq_dr_id_create_plist_note(displayed_plist(), position);
}

} // extern "C"
