// Views: saved model views, views imported onto sheets, their placement, scale and orientation,
// hidden components and visible objects, and the model <-> drawing mapping.
#include "draft/draft_adapters.h"
#include "draft/draft_api.h"
#include "geom/geom_api.h"
#include "qx/modeling.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace qx;
using namespace qx::draft;

namespace qx::draft {

char** host_strings(const std::vector<std::string>& texts) {
    std::vector<const char*> raw;
    raw.reserve(texts.size());
    for (const std::string& t : texts)
        raw.push_back(t.c_str());
    return host_string_array(raw.data(), static_cast<int>(raw.size()));
}

// Walks from the occurrence up through each parent given by adapter_parent_occurrence until it
// reaches the null tag, so a component counts as hidden when it or any of its ancestors is in the
// view's hidden set. For example, hiding a subassembly also hides every occurrence beneath it,
// without those occurrences being added to the set.
bool occurrence_hidden_in(const View& view, Tag occurrence) {
    for (Tag o = occurrence; o != kNullTag; o = adapter_parent_occurrence(o)) {
        if (view.hidden.count(o) != 0) return true;
    }
    return false;
}

namespace {
bool hidden_in(const View& view, Tag occurrence) {
    return occurrence_hidden_in(view, occurrence);
}
} // namespace

// A body with no occurrence is never hidden by component hiding; it is still dropped when the
// view's reference set does not hold it.
bool body_shown_in(const View& view, const BodyBox& body) {
    return (body.occurrence == kNullTag || !hidden_in(view, body.occurrence)) &&
           adapter_held_by_reference_sets(body.body, body.occurrence, view.reference_set);
}

// Either output list may be null, in which case that side is only worked out, not collected.
// Bodies the reference set leaves out go into neither list. The two sets record which bodies were
// hidden or left out, so that the section curve pass below can classify each curve group by its
// body.
void view_objects(const View& view, std::vector<Tag>* visible, std::vector<Tag>* hidden) {
    std::set<Tag> hidden_bodies, left_out;
    for (const BodyBox& body : adapter_bodies(view.part, false)) {
        // A body the view's reference set leaves out is not in the view at all.
        if (!adapter_held_by_reference_sets(body.body, body.occurrence, view.reference_set)) {
            left_out.insert(body.body);
            continue;
        }
        // The same rule as body_shown_in: a body without an occurrence can only be visible here.
        bool off = body.occurrence != kNullTag && hidden_in(view, body.occurrence);
        if (off) {
            hidden_bodies.insert(body.body);
            if (hidden != nullptr) hidden->push_back(body.body);
        } else if (visible != nullptr) {
            visible->push_back(body.body);
        }
    }
    // A section view also shows its section curves, after the bodies; those of a body in a
    // hidden component are hidden with it, those of a body the view leaves out are not there.
    auto line = store().section_lines.find(view.section_line);
    // Without a section line, or when its object is gone, only the bodies are reported.
    if (line == store().section_lines.end() || alive_object(view.section_line) == nullptr) return;
    constexpr int kBodyType = 70;
    // In each group, members of the body type name the body the curves were cut from, and every
    // other live member is a curve. Dead groups and dead members are skipped.
    for (Tag g : line->second.curve_groups) {
        auto group = store().groups.find(g);
        if (group == store().groups.end() || alive_object(g) == nullptr) continue;
        bool off = false, out = false;
        std::vector<Tag> curves;
        for (Tag m : group->second.members) {
            const ObjectHeader* h = alive_object(m);
            if (h == nullptr) continue;
            if (h->type == kBodyType) {
                off = off || hidden_bodies.count(m) != 0;
                out = out || left_out.count(m) != 0;
            } else {
                curves.push_back(m);
            }
        }
        // Being left out wins over being hidden: a group whose body is left out is dropped, even
        // if that body is also marked hidden.
        if (out) continue;
        // Hidden or visible follows the group's body, and a null output list simply receives
        // nothing.
        std::vector<Tag>* into = off ? hidden : visible;
        if (into != nullptr) into->insert(into->end(), curves.begin(), curves.end());
    }
}

namespace {
// The view's frame coordinates of its model reference point, the origin of its sheet mapping.
std::array<double, 2> frame_ref(const View& view) {
    // The first two rows of the row-major matrix, dotted with model_ref, give the reference
    // point's x and y in the view frame. Every frame-to-sheet mapping in this file subtracts this
    // point before scaling.
    const Mat3& m = view.matrix;
    const Vec3& c = view.model_ref;
    return {m[0] * c[0] + m[1] * c[1] + m[2] * c[2], m[3] * c[0] + m[4] * c[1] + m[5] * c[2]};
}

// Applies the same filter as body_shown_in to every body of the part. Unlike view_objects, it
// returns bodies only, never section curves.
std::vector<Tag> visible_bodies(const View& view) {
    std::vector<Tag> bodies;
    for (const BodyBox& body : adapter_bodies(view.part, false)) {
        if (body_shown_in(view, body)) bodies.push_back(body.body);
    }
    return bodies;
}

// A section view shows what lies behind its cuts; any other view its bodies whole.
std::vector<GeomCut> cuts_of(const View& view) {
    auto line = store().section_lines.find(view.section_line);
    if (line == store().section_lines.end() || alive_object(view.section_line) == nullptr) return {};
    return section_cuts(line->second);
}
} // namespace

// Returns the sheet box as xmin, ymin, xmax, ymax. Frame extents are mapped by ref_point + s *
// (frame - c). For example, with ref_point (100, 50), s 0.5, c (10, 0) and a frame x range of 30
// to 50, the sheet x range is 110 to 120.
std::array<double, 4> view_borders(const View& view) {
    double extent[4];
    if (!geom_extent_in_frame(visible_bodies(view), view.matrix.data(), extent, cuts_of(view))) {
        // When the geometry has no extent, the stored frame is used. It is kept as offsets from
        // ref_point, so it moves with the view. With neither, the box collapses to the reference
        // point.
        if (view.framed) {
            return {view.ref_point[0] + view.frame[0], view.ref_point[1] + view.frame[1],
                    view.ref_point[0] + view.frame[2], view.ref_point[1] + view.frame[3]};
        }
        return {view.ref_point[0], view.ref_point[1], view.ref_point[0], view.ref_point[1]};
    }
    std::array<double, 2> c = frame_ref(view);
    const double s = sheet_scale(view);
    return {view.ref_point[0] + s * (extent[0] - c[0]), view.ref_point[1] + s * (extent[1] - c[1]),
            view.ref_point[0] + s * (extent[2] - c[0]), view.ref_point[1] + s * (extent[3] - c[1])};
}

std::vector<GeomViewCurve> view_curves(const View& view, bool exact) {
    // A tenth of a millimetre on the sheet.
    const double s = sheet_scale(view) > 0 ? sheet_scale(view) : 1.0;
    const Drawing* d = find_drawing(view.drawing);
    // The tolerance is divided by the scale so that it stays constant on the sheet. For example, a
    // scale of 0.5 gives a model deflection of 0.2, and units value 2 uses 0.1 / 25.4 in place of
    // 0.1.
    double deflection = (d != nullptr && d->units == 2 ? 0.1 / 25.4 : 0.1) / s;
    std::vector<GeomViewCurve> curves =
        geom_view_curves(visible_bodies(view), view.matrix.data(), deflection, exact, cuts_of(view));
    std::array<double, 2> c = frame_ref(view);
    // This is the same frame-to-sheet mapping as view_borders: a uniform scale plus a translation.
    auto sheet = [&](double x, double y) {
        return std::array<double, 2>{view.ref_point[0] + s * (x - c[0]), view.ref_point[1] + s * (y - c[1])};
    };
    for (GeomViewCurve& curve : curves) {
        std::array<double, 2> centre = sheet(curve.centre[0], curve.centre[1]);
        curve.centre[0] = centre[0];
        curve.centre[1] = centre[1];
        // Because the mapping scales every direction equally, arcs remain arcs, and only the
        // radius needs scaling alongside the centre and the points.
        curve.radius *= s;
        for (auto& p : curve.points)
            p = sheet(p[0], p[1]);
    }
    return curves;
}

// Tries the adapter's point for association 1 or 2 first. If that is skipped or fails, it uses the
// geometric centre. As a last resort it returns the view's model reference point, or the origin
// when no view is given.
Vec3 object_model_point(Tag object, int association, const View* view) {
    Vec3 point{};
    if ((association == 1 || association == 2) &&
        adapter_object_point(object, kNullTag, association, 1, &point))
        return point;
    double centre[3];
    if (geom_object_centre(object, centre)) return {centre[0], centre[1], centre[2]};
    return view != nullptr ? view->model_ref : Vec3{};
}

std::string next_view_name(Tag part, const std::string& base) {
    // The part's counter is incremented before use, so the first name is BASE@1 and later ones
    // count up. For example, base "top" gives TOP@1, then TOP@2. Nothing shown here lowers the
    // counter, so numbers are not handed out again.
    return upper(base) + "@" + std::to_string(++part_draft(part).view_counter);
}

} // namespace qx::draft

namespace {

// Centre of all bodies of a part: the model point an imported view is placed by.
Vec3 part_centre(Tag part) {
    // Builds the union box of all bodies, starting from an inverted infinite box.
    double inf = std::numeric_limits<double>::infinity();
    Vec3 lo{inf, inf, inf}, hi{-inf, -inf, -inf};
    for (const BodyBox& body : adapter_bodies(part)) {
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], body.min[i]);
            hi[i] = std::max(hi[i], body.max[i]);
        }
    }
    // An inverted box means there were no bodies, and the origin is used.
    if (lo[0] > hi[0]) return {};
    return {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
}

// Sheet views and model views are told apart only by whether the view has a drawing.
View* sheet_view(Tag tag) {
    View* v = find_view(tag);
    return v != nullptr && v->drawing != kNullTag ? v : nullptr;
}

View* model_view(Tag tag) {
    View* v = find_view(tag);
    return v != nullptr && v->drawing == kNullTag ? v : nullptr;
}

// Rotates each row of the matrix about the normalised axis by `degrees`, using Rodrigues' formula.
// For example, row (1, 0, 0) turned 90 degrees about z becomes (0, 1, 0). An axis shorter than
// 1e-12 leaves the matrix unchanged.
void rotate_rows(Mat3& m, const Vec3& axis_in, double degrees) {
    double len = std::sqrt(axis_in[0] * axis_in[0] + axis_in[1] * axis_in[1] + axis_in[2] * axis_in[2]);
    if (len < 1e-12) return;
    Vec3 k{axis_in[0] / len, axis_in[1] / len, axis_in[2] / len};
    double a = degrees * 3.14159265358979323846 / 180.0, c = std::cos(a), s = std::sin(a);
    for (int r = 0; r < 3; ++r) {
        Vec3 v{m[3 * r], m[3 * r + 1], m[3 * r + 2]};
        double dot = k[0] * v[0] + k[1] * v[1] + k[2] * v[2];
        Vec3 cross{k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2], k[0] * v[1] - k[1] * v[0]};
        for (int i = 0; i < 3; ++i)
            m[3 * r + i] = v[i] * c + cross[i] * s + k[i] * dot * (1 - c);
    }
}

// Names are compared without regard to case, and only among live views of the same part on the
// same drawing; model views all share the null drawing. The view itself is excluded so that
// renaming to its own name succeeds.
bool name_taken(const View& view, Tag self, const std::string& name) {
    for (const auto& [tag, other] : store().views) {
        if (tag == self || other.part != view.part || other.drawing != view.drawing) continue;
        const ObjectHeader* h = alive_object(tag);
        if (h != nullptr && upper(h->name) == upper(name)) return true;
    }
    return false;
}

} // namespace

// Returns the drawing's views list as stored. QX_DRAW_import_view and QX_DRAW_move_view_to_drawing
// append to this list, so it keeps the order in which views were added.
extern "C" int QX_DRAW_ask_views(tag_t drawing, int* count, tag_t** views) {
    QX_CHECK_FAIL("QX_DRAW_ask_views");
    DRAFT_REQUIRE(count != nullptr && views != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    const Drawing* d = find_drawing(drawing);
    DRAFT_REQUIRE(d != nullptr, QX_DRAFT_ERR_BAD_TAG);
    *count = static_cast<int>(d->views.size());
    *views = host_tags(d->views);
    return 0;
}

// A model view is valid here and reports the null tag as its drawing.
extern "C" int QX_DRAW_ask_drawing_of_view(tag_t view, tag_t* drawing) {
    QX_CHECK_FAIL("QX_DRAW_ask_drawing_of_view");
    DRAFT_REQUIRE(drawing != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    const View* v = find_view(view);
    DRAFT_REQUIRE(v != nullptr, QX_DRAFT_ERR_BAD_TAG);
    *drawing = v->drawing;
    return 0;
}

extern "C" int QX_DRAW_ask_view_borders(tag_t view, double borders[4]) {
    QX_CHECK_FAIL("QX_DRAW_ask_view_borders");
    DRAFT_REQUIRE(borders != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    const View* v = sheet_view(view);
    DRAFT_REQUIRE(v != nullptr, QX_DRAFT_ERR_BAD_TAG);
    std::array<double, 4> b = view_borders(*v);
    std::copy(b.begin(), b.end(), borders);
    return 0;
}

// A null frame clears the frame. A given frame must be finite with strictly positive width and
// height, and is stored relative to ref_point. For example, frame (90, 40, 130, 70) with ref_point
// (100, 50) is kept as (-10, -10, 30, 20).
extern "C" int QX_DRAW_set_view_frame(tag_t view, const double frame[4]) {
    QX_CHECK_FAIL("QX_DRAW_set_view_frame");
    View* v = sheet_view(view);
    DRAFT_REQUIRE(v != nullptr && find_object(view)->subtype != kViewSheet, QX_DRAFT_ERR_BAD_TAG);
    if (frame == nullptr) {
        v->framed = false;
        return 0;
    }
    DRAFT_REQUIRE(std::isfinite(frame[0]) && std::isfinite(frame[1]) && std::isfinite(frame[2]) &&
                      std::isfinite(frame[3]) && frame[2] > frame[0] && frame[3] > frame[1],
                  QX_DRAFT_ERR_BAD_ARGUMENT);
    v->framed = true;
    v->frame = {frame[0] - v->ref_point[0], frame[1] - v->ref_point[1], frame[2] - v->ref_point[0],
                frame[3] - v->ref_point[1]};
    return 0;
}

// All three components of ref_point are copied out; the move and import calls shown here always
// store z as 0.
extern "C" int QX_DRAW_ask_drawing_ref_pt(tag_t view, double point[3]) {
    QX_CHECK_FAIL("QX_DRAW_ask_drawing_ref_pt");
    DRAFT_REQUIRE(point != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    const View* v = sheet_view(view);
    DRAFT_REQUIRE(v != nullptr, QX_DRAFT_ERR_BAD_TAG);
    put(point, v->ref_point);
    return 0;
}

extern "C" int QX_DRAW_move_view(tag_t view, const double point[3]) {
    QX_CHECK_FAIL("QX_DRAW_move_view");
    drafting_changed(view);
    DRAFT_REQUIRE(point != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    View* v = sheet_view(view);
    DRAFT_REQUIRE(v != nullptr && find_object(view)->subtype != kViewSheet, QX_DRAFT_ERR_BAD_TAG);
    // The keeper must be built before ref_point changes. It records the leader ends in model
    // coordinates under the old placement, and its destructor, at return, maps them back under the
    // new placement, so the leaders stay on the geometry.
    const LeaderEndsKept kept({view});
    v->ref_point = {point[0], point[1], 0};
    return 0;
}

extern "C" int QX_DRAW_move_view_to_drawing(tag_t view, tag_t drawing) {
    QX_CHECK_FAIL("QX_DRAW_move_view_to_drawing");
    drafting_changed(view);
    View* v = sheet_view(view);
    Drawing* to = find_drawing(drawing);
    DRAFT_REQUIRE(v != nullptr && to != nullptr && find_object(view)->subtype != kViewSheet,
                  QX_DRAFT_ERR_BAD_TAG);
    // A view can only move to a drawing of its own part, and moving it to the drawing it is
    // already on does nothing. Its ref_point is kept, so it lands at the same sheet position on
    // the new drawing.
    DRAFT_REQUIRE(to->part == v->part, QX_DRAFT_ERR_BAD_ARGUMENT);
    if (v->drawing == drawing) return 0;
    if (Drawing* from = find_drawing(v->drawing)) {
        from->views.erase(std::remove(from->views.begin(), from->views.end(), view), from->views.end());
    }
    v->drawing = drawing;
    to->views.push_back(view);
    return 0;
}

namespace {

// The point of a curve or edge nearest to `to`: sampled along its length, then narrowed down.
bool nearest_on_curve(Tag object, const Vec3& to, Vec3* nearest) {
    // The curve is evaluated at parameters from 0 to 1, and any failed evaluation makes the whole
    // search return false.
    auto at = [object](double t, Vec3* p) {
        double point[3], tangent[3], normal[3], radius = 0;
        if (QX_MODL_ask_curve_props(object, t, point, tangent, normal, &radius) != 0) return false;
        *p = {point[0], point[1], point[2]};
        return true;
    };
    auto distance = [&to](const Vec3& p) { return std::hypot(p[0] - to[0], p[1] - to[1], p[2] - to[2]); };
    // Coarse pass: 201 evenly spaced samples at t = i / 200 locate the best neighbourhood.
    constexpr int kSamples = 200;
    double best_t = 0, best = std::numeric_limits<double>::max();
    for (int i = 0; i <= kSamples; ++i) {
        Vec3 p;
        const double t = static_cast<double>(i) / kSamples;
        if (!at(t, &p)) return false;
        if (distance(p) < best) {
            best = distance(p);
            best_t = t;
        }
    }
    // The bracket spans one sample step on each side of the best sample, clamped to 0..1. Each
    // ternary step keeps two thirds of it, so after 40 steps the initial width of 0.01 shrinks to
    // about 1e-9. This assumes the distance has a single minimum inside the bracket.
    double lo = std::max(0.0, best_t - 1.0 / kSamples), hi = std::min(1.0, best_t + 1.0 / kSamples);
    for (int i = 0; i < 40; ++i) {
        const double a = lo + (hi - lo) / 3, b = hi - (hi - lo) / 3;
        Vec3 pa, pb;
        if (!at(a, &pa) || !at(b, &pb)) return false;
        if (distance(pa) < distance(pb))
            hi = b;
        else
            lo = a;
    }
    return at((lo + hi) / 2, nearest);
}

} // namespace

// For every live symbol, each leader with points in one of the given views has its first point
// stored in model coordinates, together with the symbol tag and the leader's index.
qx::draft::LeaderEndsKept::LeaderEndsKept(const std::vector<Tag>& views) {
    for (const auto& [tag, symbol] : store().symbols) {
        if (alive_object(tag) == nullptr) continue;
        for (size_t i = 0; i < symbol.leaders.size(); ++i) {
            const Leader& leader = symbol.leaders[i];
            if (leader.points.empty() || std::find(views.begin(), views.end(), leader.view) == views.end())
                continue;
            if (const View* view = find_view(leader.view))
                ends_.push_back({tag, i, drawing_to_model(*view, leader.points.front())});
        }
    }
}

// Each stored end is found again by symbol and index and mapped through the view as it is now. It
// is skipped when the symbol is gone or now has fewer leaders.
qx::draft::LeaderEndsKept::~LeaderEndsKept() {
    for (const End& end : ends_) {
        auto symbol = store().symbols.find(end.symbol);
        if (symbol == store().symbols.end() || end.leader >= symbol->second.leaders.size()) continue;
        Leader& leader = symbol->second.leaders[end.leader];
        if (const View* view = find_view(leader.view); view != nullptr && !leader.points.empty())
            leader.points.front() = model_to_drawing(*view, end.model);
    }
}

// An ID symbol's leader is associated with the edge or curve it points to: when the view is brought
// up to the model, the leader's end moves onto the object where it is now (the point of the object
// nearest to where the end was). A leader whose object is gone keeps its end.
void qx::draft::reattach_leaders(Tag view_tag) {
    const View* view = find_view(view_tag);
    if (view == nullptr) return;
    for (auto& [tag, symbol] : store().symbols) {
        if (alive_object(tag) == nullptr) continue;
        for (Leader& leader : symbol.leaders) {
            // Only leaders of this view that have points and whose object is still alive are
            // moved. If the nearest-point search fails, the end is left where it was.
            if (leader.view != view_tag || leader.points.empty() || alive_object(leader.object) == nullptr)
                continue;
            const Vec3 was = drawing_to_model(*view, leader.points.front());
            Vec3 now;
            if (nearest_on_curve(leader.object, was, &now))
                leader.points.front() = model_to_drawing(*view, now);
        }
    }
}

// body_of_old_curve pairs each old curve with the body it was cut from. A leader on an old curve
// is given the curve nearest its end, chosen among the groups whose first member is that body,
// where the members after the first are curves. Only leader.object changes, not the end point. If
// no group matches, the old object is kept.
void qx::draft::relink_section_leaders(Tag view_tag,
                                       const std::vector<std::pair<Tag, Tag>>& body_of_old_curve) {
    const View* view = find_view(view_tag);
    if (view == nullptr || body_of_old_curve.empty()) return;
    const SectionLine* line = nullptr;
    if (auto it = store().section_lines.find(view->section_line); it != store().section_lines.end())
        line = &it->second;
    if (line == nullptr) return;
    for (auto& [tag, symbol] : store().symbols) {
        if (alive_object(tag) == nullptr) continue;
        for (Leader& leader : symbol.leaders) {
            if (leader.view != view_tag || leader.points.empty()) continue;
            auto old = std::find_if(body_of_old_curve.begin(), body_of_old_curve.end(),
                                    [&leader](const auto& p) { return p.first == leader.object; });
            if (old == body_of_old_curve.end()) continue;
            const Vec3 was = drawing_to_model(*view, leader.points.front());
            // The best distance starts afresh for each leader, so the nearest curve is chosen per
            // leader.
            double best = std::numeric_limits<double>::max();
            for (Tag g : line->curve_groups) {
                auto group = store().groups.find(g);
                if (group == store().groups.end() || group->second.members.empty() ||
                    group->second.members.front() != old->second)
                    continue;
                for (size_t i = 1; i < group->second.members.size(); ++i) {
                    Vec3 on;
                    const Tag curve = group->second.members[i];
                    if (!nearest_on_curve(curve, was, &on)) continue;
                    const double d = std::hypot(on[0] - was[0], on[1] - was[1], on[2] - was[2]);
                    if (d < best) {
                        best = d;
                        leader.object = curve;
                    }
                }
            }
        }
    }
}

extern "C" int QX_DRAW_update_one_view(tag_t drawing, tag_t view) {
    QX_CHECK_FAIL("QX_DRAW_update_one_view");
    View* v = sheet_view(view);
    DRAFT_REQUIRE(v != nullptr, QX_DRAFT_ERR_BAD_TAG);
    // The drawing argument is only checked for validity, and it may be null.
    DRAFT_REQUIRE(drawing == kNullTag || find_drawing(drawing) != nullptr, QX_DRAFT_ERR_BAD_TAG);
    ++v->update_count;
    // Section curves are rebuilt before the leaders are reattached.
    if (v->section_line != kNullTag) build_section_curves(view);
    reattach_leaders(view);
    return 0;
}

extern "C" int QX_DRAW_regenerate_view(tag_t view) {
    QX_CHECK_FAIL("QX_DRAW_regenerate_view");
    DRAFT_REQUIRE(find_view(view) != nullptr, QX_DRAFT_ERR_BAD_TAG);
    return 0;
}

extern "C" int QX_DRAW_regenerate_drawing(tag_t drawing) {
    QX_CHECK_FAIL("QX_DRAW_regenerate_drawing");
    DRAFT_REQUIRE(find_drawing(drawing) != nullptr, QX_DRAFT_ERR_BAD_TAG);
    return 0;
}

extern "C" int QX_DRAW_set_view_angle(tag_t view, double angle) {
    QX_CHECK_FAIL("QX_DRAW_set_view_angle");
    drafting_changed(view);
    View* v = sheet_view(view);
    DRAFT_REQUIRE(v != nullptr, QX_DRAFT_ERR_BAD_TAG);
    // Turn about the view direction (third row) by the change of angle.
    Vec3 dir{v->matrix[6], v->matrix[7], v->matrix[8]};
    const LeaderEndsKept kept({view});
    // Only the difference from the stored angle is applied, which keeps v->angle absolute. For
    // example, going from 30 to 45 turns the matrix a further 15 degrees.
    rotate_rows(v->matrix, dir, angle - v->angle);
    v->angle = angle;
    return 0;
}

extern "C" int QX_DRAW_ask_view_angle(tag_t view, double* angle) {
    QX_CHECK_FAIL("QX_DRAW_ask_view_angle");
    DRAFT_REQUIRE(angle != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    const View* v = sheet_view(view);
    DRAFT_REQUIRE(v != nullptr, QX_DRAFT_ERR_BAD_TAG);
    *angle = v->angle;
    return 0;
}

extern "C" int QX_DRAW_import_view(tag_t drawing, tag_t model, const double position[2],
                                   const QX_DRAW_view_options_t* options, tag_t* view) {
    QX_CHECK_FAIL("QX_DRAW_import_view");
    DRAFT_REQUIRE(position != nullptr && view != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    *view = kNullTag;
    // A null drawing means the default part's current drawing; it is an error when there is no
    // part or no current drawing.
    if (drawing == kNullTag) {
        Tag part = default_part();
        drawing = part == kNullTag ? kNullTag : part_draft(part).current_drawing;
        DRAFT_REQUIRE(drawing != kNullTag, QX_DRAFT_ERR_NO_DRAWING);
    }
    const Drawing* d = find_drawing(drawing);
    const View* mv = model_view(model);
    DRAFT_REQUIRE(d != nullptr && mv != nullptr, QX_DRAFT_ERR_BAD_TAG);
    DRAFT_REQUIRE(mv->part == d->part, QX_DRAFT_ERR_BAD_ARGUMENT);
    // The scale comes from the options only when use_scale is nonzero; otherwise the drawing's
    // scale is used. Either way it must be positive.
    double scale = options != nullptr && options->use_scale != 0 ? options->scale : d->scale;
    DRAFT_REQUIRE(scale > 0, QX_DRAFT_ERR_BAD_ARGUMENT);
    View made;
    made.part = d->part;
    made.drawing = drawing;
    made.base_name = upper(base_of(find_object(model)->name));
    made.matrix = mv->matrix;
    made.scale = scale;
    // The part centre becomes the model reference point, so the centre of all bodies lands at the
    // given sheet position.
    made.model_ref = part_centre(d->part);
    made.ref_point = {position[0], position[1], 0};
    // Hidden lines as the part's line preferences give them for new views.
    made.hidden_lines =
        part_draft(d->part).prefs[QX_DRF_PREF_LINES_ARROWS - 1].ints[QX_DRF_LINES_HIDDEN_LINES] == 1 ? 1 : 0;
    std::string name = next_view_name(d->part, made.base_name);
    Tag tag = new_object(kViewType, kViewImported, d->part, name).tag;
    store().views[tag] = made;
    // The drawing is looked up again because `d` is const, and the new view is appended to its
    // views list.
    find_drawing(drawing)->views.push_back(tag);
    *view = tag;
    return 0;
}

// The search looks first at the current drawing's views and its sheet view, then at the part's
// model views. Matching ignores case and the first match wins. With no current drawing, only model
// views are searched.
extern "C" int QX_VIEW_ask_tag_of_name(const char* name, tag_t* view) {
    QX_CHECK_FAIL("QX_VIEW_ask_tag_of_name");
    DRAFT_REQUIRE(name != nullptr && view != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    *view = kNullTag;
    Tag part = default_part();
    DRAFT_REQUIRE(part != kNullTag, QX_DRAFT_ERR_NO_PART);
    PartDraft& draft = part_draft(part);
    std::string wanted = upper(name);
    if (const Drawing* d = find_drawing(draft.current_drawing)) {
        std::vector<Tag> candidates = d->views;
        candidates.push_back(d->sheet_view);
        for (Tag t : candidates) {
            if (upper(find_object(t)->name) == wanted) {
                *view = t;
                return 0;
            }
        }
    }
    for (Tag t : draft.model_views) {
        if (upper(find_object(t)->name) == wanted) {
            *view = t;
            return 0;
        }
    }
    return QX_DRAFT_ERR_NOT_FOUND;
}

extern "C" int QX_VIEW_ask_name(tag_t view, char name[133]) {
    QX_CHECK_FAIL("QX_VIEW_ask_name");
    DRAFT_REQUIRE(name != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    DRAFT_REQUIRE(find_view(view) != nullptr, QX_DRAFT_ERR_BAD_TAG);
    copy_text(name, 133, find_object(view)->name);
    return 0;
}

// The name is stored as given, while uniqueness ignores case among views of the same part and
// drawing. An empty name is rejected.
extern "C" int QX_VIEW_rename(tag_t view, const char* name) {
    QX_CHECK_FAIL("QX_VIEW_rename");
    drafting_changed(view);
    DRAFT_REQUIRE(name != nullptr && *name != '\0', QX_DRAFT_ERR_BAD_ARGUMENT);
    const View* v = find_view(view);
    DRAFT_REQUIRE(v != nullptr, QX_DRAFT_ERR_BAD_TAG);
    DRAFT_REQUIRE(!name_taken(*v, view, name), QX_DRAFT_ERR_NAME_EXISTS);
    find_object(view)->name = name;
    return 0;
}

// Every subtype other than model, sheet or section is reported as an imported view.
extern "C" int QX_VIEW_ask_type(tag_t view, int* type, int* subtype) {
    QX_CHECK_FAIL("QX_VIEW_ask_type");
    DRAFT_REQUIRE(type != nullptr && subtype != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    DRAFT_REQUIRE(find_view(view) != nullptr, QX_DRAFT_ERR_BAD_TAG);
    int sub = find_object(view)->subtype;
    *subtype = sub;
    *type = sub == kViewModel     ? QX_VIEW_MODEL
            : sub == kViewSheet   ? QX_VIEW_SHEET
            : sub == kViewSection ? QX_VIEW_SECTION
                                  : QX_VIEW_IMPORTED;
    return 0;
}

// Returns the stored scale as set by import or QX_VIEW_set_scale, not sheet_scale.
extern "C" int QX_VIEW_ask_scale(tag_t view, double* scale) {
    QX_CHECK_FAIL("QX_VIEW_ask_scale");
    DRAFT_REQUIRE(scale != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    const View* v = find_view(view);
    DRAFT_REQUIRE(v != nullptr, QX_DRAFT_ERR_BAD_TAG);
    *scale = v->scale;
    return 0;
}

extern "C" int QX_VIEW_set_scale(tag_t view, double scale) {
    QX_CHECK_FAIL("QX_VIEW_set_scale");
    drafting_changed(view);
    DRAFT_REQUIRE(scale > 0, QX_DRAFT_ERR_BAD_ARGUMENT);
    View* v = sheet_view(view);
    DRAFT_REQUIRE(v != nullptr && find_object(view)->subtype != kViewSheet, QX_DRAFT_ERR_BAD_TAG);
    // The keeper is built before the scale changes, so leader ends keep their model positions
    // under the new scale.
    const LeaderEndsKept kept({view});
    v->scale = scale;
    return 0;
}

extern "C" int QX_VIEW_ask_matrix(tag_t view, double matrix[9]) {
    QX_CHECK_FAIL("QX_VIEW_ask_matrix");
    DRAFT_REQUIRE(matrix != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    const View* v = find_view(view);
    DRAFT_REQUIRE(v != nullptr, QX_DRAFT_ERR_BAD_TAG);
    std::copy(v->matrix.begin(), v->matrix.end(), matrix);
    return 0;
}

// Only x and y of the mapped point are returned.
extern "C" int QX_VIEW_map_model_to_drawing(tag_t view, const double model[3], double drawing[2]) {
    QX_CHECK_FAIL("QX_VIEW_map_model_to_drawing");
    DRAFT_REQUIRE(model != nullptr && drawing != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    const View* v = find_view(view);
    DRAFT_REQUIRE(v != nullptr, QX_DRAFT_ERR_BAD_TAG);
    Vec3 d = model_to_drawing(*v, vec(model));
    drawing[0] = d[0];
    drawing[1] = d[1];
    return 0;
}

extern "C" int QX_VIEW_map_drawing_to_model(tag_t view, const double drawing[2], double model[3]) {
    QX_CHECK_FAIL("QX_VIEW_map_drawing_to_model");
    DRAFT_REQUIRE(model != nullptr && drawing != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    const View* v = find_view(view);
    DRAFT_REQUIRE(v != nullptr, QX_DRAFT_ERR_BAD_TAG);
    // The drawing point is taken with z 0 before it is mapped back.
    put(model, drawing_to_model(*v, {drawing[0], drawing[1], 0}));
    return 0;
}

// The visible and hidden lists hold bodies first, then section curves, as view_objects produces
// them.
extern "C" int QX_VIEW_ask_visible_objects(tag_t view, int* n_visible, tag_t** visible, int* n_hidden,
                                           tag_t** hidden) {
    QX_CHECK_FAIL("QX_VIEW_ask_visible_objects");
    DRAFT_REQUIRE(n_visible != nullptr && visible != nullptr && n_hidden != nullptr && hidden != nullptr,
                  QX_DRAFT_ERR_BAD_ARGUMENT);
    const View* v = find_view(view);
    DRAFT_REQUIRE(v != nullptr, QX_DRAFT_ERR_BAD_TAG);
    std::vector<Tag> seen, off;
    view_objects(*v, &seen, &off);
    *n_visible = static_cast<int>(seen.size());
    *visible = host_tags(seen);
    *n_hidden = static_cast<int>(off.size());
    *hidden = host_tags(off);
    return 0;
}

extern "C" int QX_VIEW_set_hidden_line_display(tag_t view, int mode) {
    QX_CHECK_FAIL("QX_VIEW_set_hidden_line_display");
    drafting_changed(view);
    View* v = sheet_view(view);
    DRAFT_REQUIRE(v != nullptr, QX_DRAFT_ERR_BAD_TAG);
    // Only 0 and 1 are accepted.
    DRAFT_REQUIRE(mode == 0 || mode == 1, QX_DRAFT_ERR_BAD_ARGUMENT);
    v->hidden_lines = mode;
    return 0;
}

extern "C" int QX_VIEW_ask_hidden_line_display(tag_t view, int* mode) {
    QX_CHECK_FAIL("QX_VIEW_ask_hidden_line_display");
    DRAFT_REQUIRE(mode != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    const View* v = sheet_view(view);
    DRAFT_REQUIRE(v != nullptr, QX_DRAFT_ERR_BAD_TAG);
    *mode = v->hidden_lines;
    return 0;
}

extern "C" int QX_VIEW_hide_component(tag_t view, tag_t occurrence) {
    QX_CHECK_FAIL("QX_VIEW_hide_component");
    drafting_changed(view);
    View* v = sheet_view(view);
    DRAFT_REQUIRE(v != nullptr && alive_object(occurrence) != nullptr && adapter_is_occurrence(occurrence),
                  QX_DRAFT_ERR_BAD_TAG);
    // The hidden set takes each occurrence once, so hiding it twice has no further effect. Its
    // descendants count as hidden through occurrence_hidden_in.
    v->hidden.insert(occurrence);
    return 0;
}

extern "C" int QX_VIEW_set_reference_set(tag_t view, const char* name) {
    QX_CHECK_FAIL("QX_VIEW_set_reference_set");
    drafting_changed(view);
    View* v = sheet_view(view);
    DRAFT_REQUIRE(v != nullptr && name != nullptr, QX_DRAFT_ERR_BAD_TAG);
    v->reference_set = name;
    return 0;
}

extern "C" int QX_VIEW_ask_reference_set(tag_t view, char name[133]) {
    QX_CHECK_FAIL("QX_VIEW_ask_reference_set");
    const View* v = sheet_view(view);
    DRAFT_REQUIRE(v != nullptr && name != nullptr, QX_DRAFT_ERR_BAD_TAG);
    std::snprintf(name, 133, "%s", v->reference_set.c_str());
    return 0;
}

extern "C" int QX_VIEW_show_component(tag_t view, tag_t occurrence) {
    QX_CHECK_FAIL("QX_VIEW_show_component");
    drafting_changed(view);
    View* v = sheet_view(view);
    DRAFT_REQUIRE(v != nullptr && alive_object(occurrence) != nullptr && adapter_is_occurrence(occurrence),
                  QX_DRAFT_ERR_BAD_TAG);
    // Only this occurrence is removed. If an ancestor is still in the set, it still counts as
    // hidden.
    v->hidden.erase(occurrence);
    return 0;
}

extern "C" int QX_VIEW_is_component_hidden(tag_t view, tag_t occurrence, int* hidden) {
    QX_CHECK_FAIL("QX_VIEW_is_component_hidden");
    DRAFT_REQUIRE(hidden != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    const View* v = sheet_view(view);
    DRAFT_REQUIRE(v != nullptr && adapter_is_occurrence(occurrence), QX_DRAFT_ERR_BAD_TAG);
    *hidden = hidden_in(*v, occurrence) ? 1 : 0;
    return 0;
}

extern "C" int QX_VIEW_ask_model_views(tag_t part, int* count, tag_t** views) {
    QX_CHECK_FAIL("QX_VIEW_ask_model_views");
    DRAFT_REQUIRE(count != nullptr && views != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    // A null part means the default part.
    if (part == kNullTag) part = default_part();
    DRAFT_REQUIRE(part != kNullTag, QX_DRAFT_ERR_NO_PART);
    const std::vector<Tag>& list = part_draft(part).model_views;
    *count = static_cast<int>(list.size());
    *views = host_tags(list);
    return 0;
}

extern "C" int QX_VIEW_ask_work_view(tag_t* view) {
    QX_CHECK_FAIL("QX_VIEW_ask_work_view");
    DRAFT_REQUIRE(view != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    Tag part = default_part();
    DRAFT_REQUIRE(part != kNullTag, QX_DRAFT_ERR_NO_PART);
    *view = part_draft(part).work_view;
    return 0;
}

extern "C" int QX_VIEW_make_work_view(tag_t view) {
    QX_CHECK_FAIL("QX_VIEW_make_work_view");
    // Only model views, those without a drawing, can become the work view.
    const View* v = model_view(view);
    DRAFT_REQUIRE(v != nullptr, QX_DRAFT_ERR_BAD_TAG);
    part_draft(v->part).work_view = view;
    return 0;
}

extern "C" int QX_VIEW_save_work_view(const char* name, tag_t* view) {
    QX_CHECK_FAIL("QX_VIEW_save_work_view");
    DRAFT_REQUIRE(name != nullptr && *name != '\0' && view != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    Tag part = default_part();
    DRAFT_REQUIRE(part != kNullTag, QX_DRAFT_ERR_NO_PART);
    PartDraft& draft = part_draft(part);
    const View* work = model_view(draft.work_view);
    DRAFT_REQUIRE(work != nullptr, QX_DRAFT_ERR_NOT_FOUND);
    Mat3 matrix = work->matrix;
    // A model view with the same name, compared without regard to case, has only its matrix
    // overwritten. Otherwise a new model view is made under the uppercased name.
    for (Tag t : draft.model_views) {
        if (upper(find_object(t)->name) == upper(name)) {
            store().views[t].matrix = matrix;
            *view = t;
            return 0;
        }
    }
    Tag tag = new_object(kViewType, kViewModel, part, upper(name)).tag;
    View& made = store().views[tag];
    made.part = part;
    made.base_name = upper(name);
    made.matrix = matrix;
    part_draft(part).model_views.push_back(tag);
    *view = tag;
    return 0;
}

extern "C" int QX_VIEW_rotate(tag_t view, const double axis[3], double angle) {
    QX_CHECK_FAIL("QX_VIEW_rotate");
    drafting_changed(view);
    DRAFT_REQUIRE(axis != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    // The axis must have a nonzero sum of absolute components. Any view, model or sheet, may be
    // rotated.
    DRAFT_REQUIRE(std::fabs(axis[0]) + std::fabs(axis[1]) + std::fabs(axis[2]) > 1e-12,
                  QX_DRAFT_ERR_BAD_ARGUMENT);
    View* v = find_view(view);
    DRAFT_REQUIRE(v != nullptr, QX_DRAFT_ERR_BAD_TAG);
    const LeaderEndsKept kept({view});
    rotate_rows(v->matrix, vec(axis), angle);
    return 0;
}

extern "C" int QX_VIEW_delete(tag_t view) {
    QX_CHECK_FAIL("QX_VIEW_delete");
    drafting_changed(view);
    const View* v = find_view(view);
    DRAFT_REQUIRE(v != nullptr && find_object(view)->subtype != kViewSheet, QX_DRAFT_ERR_BAD_TAG);
    // The sheet view and the part's current work view cannot be deleted.
    DRAFT_REQUIRE(part_draft(v->part).work_view != view, QX_DRAFT_ERR_BAD_ARGUMENT);
    delete_drafting_object(view);
    return 0;
}

extern "C" int QX_UI_set_cursor_view(int setting) {
    QX_CHECK_FAIL("QX_UI_set_cursor_view");
    // Only 0 and 1 are accepted.
    DRAFT_REQUIRE(setting == 0 || setting == 1, QX_DRAFT_ERR_BAD_ARGUMENT);
    store().cursor_view = setting;
    return 0;
}

extern "C" int QX_UI_ask_cursor_view(int* setting) {
    QX_CHECK_FAIL("QX_UI_ask_cursor_view");
    DRAFT_REQUIRE(setting != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    *setting = store().cursor_view;
    return 0;
}

extern "C" int QX_KQ_create_cline_in_view(int count, const tag_t* views) {
    QX_CHECK_FAIL("QX_KQ_create_cline_in_view");
    DRAFT_REQUIRE(count >= 0 && (count == 0 || views != nullptr), QX_DRAFT_ERR_BAD_ARGUMENT);
    // Every tag is checked before anything is made, so either no centre line object is created or
    // one is created for each view.
    for (int i = 0; i < count; ++i)
        DRAFT_REQUIRE(sheet_view(views[i]) != nullptr, QX_DRAFT_ERR_BAD_TAG);
    for (int i = 0; i < count; ++i) {
        const View* v = sheet_view(views[i]);
        Tag tag = make_object(kAnnotationType, kCentrelineSubtype, v->part).tag;
        store().centrelines[tag] = {v->part, views[i]};
        adapter_record("centre lines in view " + find_object(views[i])->name);
    }
    return 0;
}

extern "C" int QX_VIEW_ask_centreline_count(tag_t view, int* count) {
    QX_CHECK_FAIL("QX_VIEW_ask_centreline_count");
    DRAFT_REQUIRE(count != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    DRAFT_REQUIRE(find_view(view) != nullptr, QX_DRAFT_ERR_BAD_TAG);
    *count = 0;
    for (const auto& [tag, line] : store().centrelines) {
        if (line.view == view && alive_object(tag) != nullptr) ++*count;
    }
    return 0;
}
