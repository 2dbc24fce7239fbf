// Section views, their section lines and section curves.
#include "draft/draft_adapters.h"
#include "draft/draft_api.h"
#include "geom/geom_api.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace qx;
using namespace qx::draft;

namespace {

// A point of kind 1 must name a live object, and kind 5 needs no object. A null pointer or any
// other kind is rejected.
bool valid_point(const QX_DRAW_sxline_point_t* point) {
    if (point == nullptr) return false;
    if (point->point_kind == 1) return alive_object(point->object) != nullptr;
    return point->point_kind == 5;
}

// A segment of the line; a screen position is kept as the model point it shows in the parent view.
SectionSegment segment_of(int kind, const QX_DRAW_sxline_point_t& point, const View* parent) {
    SectionSegment seg;
    seg.kind = kind;
    seg.point_kind = point.point_kind;
    seg.object = point.point_kind == 1 ? point.object : kNullTag;
    seg.view = point.point_kind == 1 ? point.view : kNullTag;
    seg.association = point.association;
    seg.x = point.x;
    seg.y = point.y;
    // A kind 5 point is converted once, with the parent's placement at this moment, into a model
    // point, so a later move of the parent view keeps the segment on the same model point. Without
    // a parent view, only the sheet x and y are kept.
    if (point.point_kind == 5 && parent != nullptr) {
        seg.modelled = true;
        seg.model = drawing_to_model(*parent, {point.x, point.y, 0});
    }
    return seg;
}

// Returns the zero vector for a length under 1e-12, so callers detect a degenerate direction by
// comparing with Vec3{}.
Vec3 unit(const Vec3& v) {
    double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return len < 1e-12 ? Vec3{} : Vec3{v[0] / len, v[1] / len, v[2] / len};
}

constexpr int kSectionCurveGroup = 198;
constexpr int kBodyType = 70;

double dot(const Vec3& a, const Vec3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The shared builder behind the simple and stepped calls. It checks its inputs, sets up the view's
// axes, takes display and hatch settings from the part's preferences, and stores the view and its
// section line. Only then does it cut the curves, since build_section_curves finds both by tag in
// the store.
int create_section(tag_t drawing, double scale, const double perpendicular[3], const double direction[3],
                   tag_t parent, const std::vector<SectionSegment>& segments, const double ref_point[2],
                   tag_t* view) {
    DRAFT_REQUIRE(view != nullptr && perpendicular != nullptr && direction != nullptr && ref_point != nullptr,
                  QX_DRAFT_ERR_BAD_ARGUMENT);
    *view = kNullTag;
    // At least one segment is needed, because the view is anchored on the first one's model point.
    DRAFT_REQUIRE(scale > 0 && !segments.empty(), QX_DRAFT_ERR_BAD_ARGUMENT);
    // A null drawing means the default part's current drawing. When there is none, the tag check
    // below fails.
    if (drawing == kNullTag) {
        Tag part = default_part();
        drawing = part == kNullTag ? kNullTag : part_draft(part).current_drawing;
    }
    const Drawing* d = find_drawing(drawing);
    const View* p = find_view(parent);
    // The parent view must exist, lie on a drawing and belong to the same part as the target
    // drawing.
    DRAFT_REQUIRE(d != nullptr && p != nullptr && p->drawing != kNullTag, QX_DRAFT_ERR_BAD_TAG);
    DRAFT_REQUIRE(p->part == d->part, QX_DRAFT_ERR_BAD_ARGUMENT);
    // The section view looks along the arrow direction: its third row points back at the viewer.
    Vec3 z = unit({-direction[0], -direction[1], -direction[2]});
    Vec3 x = unit(vec(perpendicular));
    // The part of the perpendicular along z is taken away so that x is square to z. For direction
    // (0,0,-1), z is (0,0,1); a perpendicular (1,0,1) then has along = 1 and leaves x = (1,0,0).
    double along = x[0] * z[0] + x[1] * z[1] + x[2] * z[2];
    x = unit({x[0] - along * z[0], x[1] - along * z[1], x[2] - along * z[2]});
    // Fails when the direction is zero or the perpendicular runs along it, as unit then gives the
    // zero vector.
    DRAFT_REQUIRE(z != Vec3{} && x != Vec3{}, QX_DRAFT_ERR_BAD_ARGUMENT);
    // y is z cross x, which completes a right-handed frame: with z = (0,0,1) and x = (1,0,0), y is
    // (0,1,0).
    Vec3 y{z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]};

    View made;
    made.part = d->part;
    made.drawing = drawing;
    made.base_name = "SECTION";
    made.matrix = {x[0], x[1], x[2], y[0], y[1], y[2], z[0], z[1], z[2]};
    made.scale = scale;
    made.model_ref = section_segment_model_point(segments.front(), *p);
    made.ref_point = {ref_point[0], ref_point[1], 0};
    // The cut faces' hatch and the hidden edges as the part's hatch preferences have them now.
    const PreferenceSet& hatch = part_draft(d->part).prefs[QX_DRF_PREF_HATCH_FILL - 1];
    // The first four hatch preference ints become the four display flags, in the order
    // QX_DRAW_set_section_display writes them: sheet bodies, background, crosshatch, assembly
    // hatch.
    for (int i = 0; i < 4; ++i)
        made.display[i] = hatch.ints[static_cast<size_t>(i)] != 0;
    made.adjacency_tolerance = std::max(0.0, hatch.doubles[QX_DRF_HATCH_TOLERANCE]);
    // A positive distance preference wins. Otherwise a drawing of units 2 takes 0.12, and any
    // other drawing keeps the View default.
    if (hatch.doubles[QX_DRF_HATCH_DISTANCE] > 0)
        made.hatch_distance = hatch.doubles[QX_DRF_HATCH_DISTANCE];
    else if (d->units == 2)
        made.hatch_distance = 0.12;
    made.hatch_angle = hatch.doubles[QX_DRF_HATCH_ANGLE];
    made.hidden_lines = hatch.ints[QX_DRF_HATCH_HIDDEN_LINES] == 1 ? 1 : 0;
    std::string name = next_view_name(d->part, "SX");
    Tag tag = new_object(kViewType, kViewSection, d->part, name).tag;
    Tag line = make_object(kAnnotationType, kSectionLineSubtype, d->part).tag;
    made.section_line = line;
    // Letters in the order the part's section lines were made: A .. Z, then AA, AB ...
    int earlier = 0;
    // Counts the part's live section lines already stored. The new line is not yet in the store,
    // so it is not counted.
    for (const auto& [other, l] : store().section_lines) {
        const ObjectHeader* h = alive_object(other);
        if (h != nullptr && h->part == d->part) ++earlier;
    }
    // One letter for the first 26 lines, then two. Earlier 0 gives A and 25 gives Z; 26 gives AA
    // (26/26 - 1 = 0, 26 % 26 = 0), 27 gives AB and 52 gives BA.
    std::string letter = earlier < 26
                             ? std::string(1, char('A' + earlier))
                             : std::string(1, char('A' + earlier / 26 - 1)) + char('A' + earlier % 26);
    SectionLine& sl = store().section_lines[line];
    sl.letter = letter;
    sl.view = tag;
    sl.parent = parent;
    sl.kind = segments.size() > 1 ? 2 : 1;
    sl.direction = unit(vec(direction));
    // The hinge is the view's x axis, the in-plane direction along which section_cuts and the
    // sheet picture order the segments.
    sl.hinge = x;
    sl.segments = segments;
    store().views[tag] = made;
    find_drawing(drawing)->views.push_back(tag);
    build_section_curves(tag);
    *view = tag;
    return 0;
}

// Null for a dead tag or for a live tag that is not a section line.
SectionLine* find_line(Tag tag) {
    if (alive_object(tag) == nullptr) return nullptr;
    auto it = store().section_lines.find(tag);
    return it == store().section_lines.end() ? nullptr : &it->second;
}

} // namespace

namespace qx::draft {

// Kind 1 follows its object through the parent view and so tracks the model. A converted kind 5
// point returns its stored model point; anything else is converted from sheet x and y through the
// parent's current placement.
Vec3 section_segment_model_point(const SectionSegment& seg, const View& parent) {
    if (seg.point_kind == 1) return object_model_point(seg.object, seg.association, &parent);
    if (seg.modelled) return seg.model;
    return drawing_to_model(parent, {seg.x, seg.y, 0});
}

// Turns a section line into one plane piece per cut segment, and returns none when the parent view
// is gone.
std::vector<GeomCut> section_cuts(const SectionLine& line) {
    std::vector<GeomCut> cuts;
    const View* parent = find_view(line.parent);
    if (parent == nullptr) return cuts;
    const Vec3 normal = unit(line.direction);
    const Vec3 hinge = unit(line.hinge);
    // Each cut segment cuts with its own part of the plane: along the hinge, from the bend before
    // it to the bend after it (halfway to the next cut where no bend lies between), the first and
    // last reaching out without end.
    struct Stop {
        double at;
        bool cut;
        Vec3 point;
    };
    std::vector<Stop> stops;
    for (const SectionSegment& seg : line.segments) {
        // Kind 2 segments are cuts and kind 3 are bends; every other kind takes no part in the
        // cutting.
        if (seg.kind != 2 && seg.kind != 3) continue;
        Vec3 p = section_segment_model_point(seg, *parent);
        stops.push_back({dot(p, hinge), seg.kind == 2, p});
    }
    std::stable_sort(stops.begin(), stops.end(), [](const Stop& a, const Stop& b) { return a.at < b.at; });
    constexpr double kEndless = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < stops.size(); ++i) {
        if (!stops[i].cut) continue;
        double from = -kEndless, to = kEndless;
        // Example: a cut at 0, a bend at 10 and a cut at 20 give the first cut -inf..10 and the
        // second 10..inf. Two cuts at 0 and 20 with no bend between meet halfway, at 10.
        if (i > 0) from = stops[i - 1].cut ? (stops[i - 1].at + stops[i].at) / 2 : stops[i - 1].at;
        if (i + 1 < stops.size())
            to = stops[i + 1].cut ? (stops[i + 1].at + stops[i].at) / 2 : stops[i + 1].at;
        GeomCut cut;
        put(cut.origin, stops[i].point);
        put(cut.normal, normal);
        put(cut.hinge, hinge);
        // The limits are stored relative to the cut's own origin, so a cut at 20 with limits
        // 10..inf gets from = -10 and to = inf.
        cut.from = from - stops[i].at;
        cut.to = to - stops[i].at;
        cuts.push_back(cut);
    }
    return cuts;
}

// The group list is swapped out empty first, so the line never names deleted groups. Each group's
// live non-body members are deleted as curves, then the group itself; the bodies stay.
void drop_section_curves(SectionLine& line) {
    std::vector<Tag> groups;
    groups.swap(line.curve_groups);
    for (Tag g : groups) {
        auto it = store().groups.find(g);
        if (it != store().groups.end()) {
            std::vector<Tag> members = it->second.members;
            for (Tag m : members) {
                if (const ObjectHeader* h = alive_object(m); h != nullptr && h->type != kBodyType)
                    adapter_delete_curve(m);
            }
        }
        delete_drafting_object(g);
    }
}

// Recuts a section view from scratch. It is called when the view is made and after every segment
// is added, deleted or moved.
void build_section_curves(Tag view_tag) {
    const View* v = find_view(view_tag);
    if (v == nullptr) return;
    auto it = store().section_lines.find(v->section_line);
    // Nothing happens when the view has no stored section line or the line object is dead; the old
    // curves are then left as they are.
    if (it == store().section_lines.end() || alive_object(v->section_line) == nullptr) return;
    // The curves cut before, each with its body: leaders that point at them follow onto the new ones.
    std::vector<std::pair<Tag, Tag>> body_of_old_curve;
    for (Tag g : it->second.curve_groups) {
        auto group = store().groups.find(g);
        if (group == store().groups.end() || group->second.members.empty()) continue;
        // Member 0 of each group is the body and every later member is a curve. Each curve is
        // paired here with that body, so relink_section_leaders can move leaders from old curves
        // to new ones.
        for (size_t i = 1; i < group->second.members.size(); ++i)
            body_of_old_curve.push_back({group->second.members[i], group->second.members.front()});
    }
    // The pairs must be read before this call, which deletes the old curves and empties the group
    // list.
    drop_section_curves(it->second);
    const View* parent = find_view(it->second.parent);
    // With the parent view gone, the old curves are dropped and no new ones are made; leaders are
    // not relinked.
    if (parent == nullptr) return;
    const Tag part = v->part;
    const std::vector<GeomCut> cuts = section_cuts(it->second);
    std::vector<Tag> groups;
    for (const BodyBox& body : adapter_bodies(part, false)) {
        // A component hidden in the section view is not cut.
        if (body.occurrence != kNullTag && occurrence_hidden_in(*v, body.occurrence)) continue;
        std::vector<Tag> members{body.body};
        for (const GeomCut& cut : cuts) {
            for (Tag curve : geom_section_curves(part, body.body, cut))
                members.push_back(curve);
        }
        if (members.size() == 1) continue;
        // The part file refers to the group's members by their persistent handles.
        for (Tag m : members)
            object_handle(m);
        Tag g = make_object(kGroupType, 0, part).tag;
        // The group keeps the body first, which the pairing above relies on at the next rebuild.
        store().groups[g] = {part, kSectionCurveGroup, members};
        groups.push_back(g);
    }
    store().section_lines[v->section_line].curve_groups = groups;
    relink_section_leaders(view_tag, body_of_old_curve);
}

} // namespace qx::draft

// A single-segment section: the one point becomes a cut (kind 2).
extern "C" int QX_DRAW_create_simple_section_view(tag_t drawing, double scale, const double perpendicular[3],
                                                  const double direction[3], tag_t parent,
                                                  const QX_DRAW_sxline_point_t* point,
                                                  const double ref_point[2], tag_t* view) {
    QX_CHECK_FAIL("QX_DRAW_create_simple_section_view");
    DRAFT_REQUIRE(valid_point(point), QX_DRAFT_ERR_BAD_ARGUMENT);
    return create_section(drawing, scale, perpendicular, direction, parent,
                          {segment_of(2, *point, find_view(parent))}, ref_point, view);
}

extern "C" int QX_DRAW_create_stepped_section_view(tag_t drawing, double scale, const double perpendicular[3],
                                                   const double direction[3], tag_t parent, int count,
                                                   const QX_DRAW_sxline_sxsegs_t* segments,
                                                   const double ref_point[2], tag_t* view) {
    QX_CHECK_FAIL("QX_DRAW_create_stepped_section_view");
    DRAFT_REQUIRE(count >= 1 && segments != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    std::vector<SectionSegment> list;
    for (int i = 0; i < count; ++i) {
        const QX_DRAW_sxline_sxsegs_t& seg = segments[i];
        // Each segment is checked before anything is made, so one bad segment fails the whole call
        // with no view created.
        DRAFT_REQUIRE(seg.segment_kind >= 1 && seg.segment_kind <= 3 && valid_point(seg.point),
                      QX_DRAFT_ERR_BAD_ARGUMENT);
        list.push_back(segment_of(seg.segment_kind, *seg.point, find_view(parent)));
    }
    return create_section(drawing, scale, perpendicular, direction, parent, list, ref_point, view);
}

// Works only for views with a section line. Any nonzero int turns a flag on, and the tolerance
// must not be negative.
extern "C" int QX_DRAW_set_section_display(tag_t view, int sheet_bodies, int background, int crosshatch,
                                           int assembly_hatch, double tolerance) {
    QX_CHECK_FAIL("QX_DRAW_set_section_display");
    drafting_changed(view);
    View* v = find_view(view);
    DRAFT_REQUIRE(v != nullptr && v->section_line != kNullTag, QX_DRAFT_ERR_BAD_TAG);
    DRAFT_REQUIRE(tolerance >= 0, QX_DRAFT_ERR_BAD_ARGUMENT);
    v->display[0] = sheet_bodies != 0;
    v->display[1] = background != 0;
    v->display[2] = crosshatch != 0;
    v->display[3] = assembly_hatch != 0;
    v->adjacency_tolerance = tolerance;
    return 0;
}

extern "C" int QX_DRAW_ask_section_display(tag_t view, int values[4], double* tolerance) {
    QX_CHECK_FAIL("QX_DRAW_ask_section_display");
    DRAFT_REQUIRE(values != nullptr && tolerance != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    const View* v = find_view(view);
    DRAFT_REQUIRE(v != nullptr && v->section_line != kNullTag, QX_DRAFT_ERR_BAD_TAG);
    for (int i = 0; i < 4; ++i)
        values[i] = v->display[i];
    *tolerance = v->adjacency_tolerance;
    return 0;
}

extern "C" int QX_DRAW_set_section_hatch(tag_t view, double distance, double angle) {
    QX_CHECK_FAIL("QX_DRAW_set_section_hatch");
    drafting_changed(view);
    View* v = find_view(view);
    DRAFT_REQUIRE(v != nullptr && v->section_line != kNullTag, QX_DRAFT_ERR_BAD_TAG);
    // The distance must be positive; any finite angle is stored as given.
    DRAFT_REQUIRE(distance > 0 && std::isfinite(angle), QX_DRAFT_ERR_BAD_ARGUMENT);
    v->hatch_distance = distance;
    v->hatch_angle = angle;
    return 0;
}

extern "C" int QX_DRAW_ask_section_hatch(tag_t view, int* crosshatch, double* distance, double* angle) {
    QX_CHECK_FAIL("QX_DRAW_ask_section_hatch");
    DRAFT_REQUIRE(crosshatch != nullptr && distance != nullptr && angle != nullptr,
                  QX_DRAFT_ERR_BAD_ARGUMENT);
    const View* v = find_view(view);
    DRAFT_REQUIRE(v != nullptr && v->section_line != kNullTag, QX_DRAFT_ERR_BAD_TAG);
    *crosshatch = v->display[2] != 0 ? 1 : 0;
    *distance = v->hatch_distance;
    *angle = v->hatch_angle;
    return 0;
}

extern "C" int QX_DISP_add_item_to_display(tag_t object) {
    QX_CHECK_FAIL("QX_DISP_add_item_to_display");
    drafting_changed(object);
    DRAFT_REQUIRE(alive_object(object) != nullptr, QX_DRAFT_ERR_BAD_TAG);
    // Only a section line changes, by being marked as displayed. Any other live object is accepted
    // and left alone.
    if (SectionLine* sl = find_line(object)) sl->displayed = true;
    return 0;
}

extern "C" int QX_DRAW_ask_section_line_letter(tag_t line, char letter[8], int* displayed) {
    QX_CHECK_FAIL("QX_DRAW_ask_section_line_letter");
    DRAFT_REQUIRE(letter != nullptr && displayed != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    const SectionLine* sl = find_line(line);
    DRAFT_REQUIRE(sl != nullptr, QX_DRAFT_ERR_BAD_TAG);
    copy_text(letter, 8, sl->letter);
    *displayed = sl->displayed ? 1 : 0;
    return 0;
}

extern "C" int QX_DRAW_ask_section_line_of_view(tag_t view, tag_t* line, int* kind) {
    QX_CHECK_FAIL("QX_DRAW_ask_section_line_of_view");
    DRAFT_REQUIRE(line != nullptr && kind != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    *line = kNullTag;
    *kind = 0;
    const View* v = find_view(view);
    DRAFT_REQUIRE(v != nullptr, QX_DRAFT_ERR_BAD_TAG);
    // A view without a live section line is not an error: the call succeeds with a null line and
    // kind 0.
    if (const SectionLine* sl = find_line(v->section_line)) {
        *line = v->section_line;
        *kind = sl->kind;
    }
    return 0;
}

// The segments come back in a host-allocated array, each with its own host-allocated point, and
// direction may be null. Release both with QX_DRAW_free_sxsegs and the returned count.
extern "C" int QX_DRAW_ask_section_line(tag_t line, tag_t* parent, double direction[3], int* count,
                                        QX_DRAW_sxline_sxsegs_t** segments) {
    QX_CHECK_FAIL("QX_DRAW_ask_section_line");
    DRAFT_REQUIRE(parent != nullptr && count != nullptr && segments != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    const SectionLine* sl = find_line(line);
    DRAFT_REQUIRE(sl != nullptr, QX_DRAFT_ERR_BAD_TAG);
    *parent = alive_object(sl->parent) != nullptr ? sl->parent : kNullTag;
    if (direction != nullptr) put(direction, sl->direction);
    *count = static_cast<int>(sl->segments.size());
    auto* out = static_cast<QX_DRAW_sxline_sxsegs_t*>(
        host_alloc(sizeof(QX_DRAW_sxline_sxsegs_t) * sl->segments.size(), QX_MEM_BLOCK));
    for (size_t i = 0; i < sl->segments.size(); ++i) {
        const SectionSegment& seg = sl->segments[i];
        auto* point =
            static_cast<QX_DRAW_sxline_point_t*>(host_alloc(sizeof(QX_DRAW_sxline_point_t), QX_MEM_BLOCK));
        point->point_kind = seg.point_kind;
        point->object = seg.object;
        point->view = seg.view;
        point->association = seg.association;
        point->x = seg.x;
        point->y = seg.y;
        if (seg.modelled) {
            // Where the point lies on the sheet now that the parent view may have moved.
            if (const View* parent_view = find_view(sl->parent)) {
                Vec3 at = model_to_drawing(*parent_view, seg.model);
                point->x = at[0];
                point->y = at[1];
            }
        }
        out[i].segment_kind = seg.kind;
        out[i].point = point;
        out[i].reserved = nullptr;
    }
    *segments = out;
    return 0;
}

// count must be the one QX_DRAW_ask_section_line returned, because each point is freed before the
// array.
extern "C" void QX_DRAW_free_sxsegs(int count, QX_DRAW_sxline_sxsegs_t* segments) {
    if (segments == nullptr) return;
    for (int i = 0; i < count; ++i)
        QX_free(segments[i].point);
    QX_free(segments);
}

extern "C" int QX_DRAW_add_sxseg(tag_t line, int segment_kind, const QX_DRAW_sxline_point_t* point) {
    QX_CHECK_FAIL("QX_DRAW_add_sxseg");
    drafting_changed(line);
    SectionLine* sl = find_line(line);
    DRAFT_REQUIRE(sl != nullptr, QX_DRAFT_ERR_BAD_TAG);
    DRAFT_REQUIRE(segment_kind >= 1 && segment_kind <= 3 && valid_point(point), QX_DRAFT_ERR_BAD_ARGUMENT);
    // The new segment goes at the end. section_cuts sorts stops along the hinge, so a segment's
    // position in the list does not change the cut.
    sl->segments.push_back(segment_of(segment_kind, *point, find_view(sl->parent)));
    sl->kind = 2;
    build_section_curves(sl->view);
    return 0;
}

extern "C" int QX_DRAW_delete_sxseg(tag_t line, int index) {
    QX_CHECK_FAIL("QX_DRAW_delete_sxseg");
    drafting_changed(line);
    SectionLine* sl = find_line(line);
    DRAFT_REQUIRE(sl != nullptr, QX_DRAFT_ERR_BAD_TAG);
    DRAFT_REQUIRE(index >= 0 && index < static_cast<int>(sl->segments.size()), QX_DRAFT_ERR_INDEX);
    // The index is checked first, so an out-of-range index reports QX_DRAFT_ERR_INDEX even on a
    // one-segment line. The last segment can never be deleted.
    DRAFT_REQUIRE(sl->segments.size() > 1, QX_DRAFT_ERR_BAD_ARGUMENT);
    sl->segments.erase(sl->segments.begin() + index);
    build_section_curves(sl->view);
    return 0;
}

extern "C" int QX_DRAW_move_sxseg(tag_t line, int index, const QX_DRAW_sxline_point_t* point) {
    QX_CHECK_FAIL("QX_DRAW_move_sxseg");
    drafting_changed(line);
    SectionLine* sl = find_line(line);
    DRAFT_REQUIRE(sl != nullptr, QX_DRAFT_ERR_BAD_TAG);
    DRAFT_REQUIRE(index >= 0 && index < static_cast<int>(sl->segments.size()), QX_DRAFT_ERR_INDEX);
    DRAFT_REQUIRE(valid_point(point), QX_DRAFT_ERR_BAD_ARGUMENT);
    // The segment keeps its kind. Only its point changes, converted against the parent view's
    // current placement.
    int kind = sl->segments[static_cast<size_t>(index)].kind;
    sl->segments[static_cast<size_t>(index)] = segment_of(kind, *point, find_view(sl->parent));
    build_section_curves(sl->view);
    return 0;
}

extern "C" int QX_DRAW_ask_group_of_curve(tag_t curve, tag_t* group, int* group_type, int* group_subtype) {
    QX_CHECK_FAIL("QX_DRAW_ask_group_of_curve");
    DRAFT_REQUIRE(group != nullptr && group_type != nullptr && group_subtype != nullptr,
                  QX_DRAFT_ERR_BAD_ARGUMENT);
    DRAFT_REQUIRE(alive_object(curve) != nullptr, QX_DRAFT_ERR_BAD_TAG);
    *group = kNullTag;
    *group_type = 0;
    *group_subtype = 0;
    // The first live group containing the curve wins. A curve in no group returns success with a
    // null group and zero type and subtype.
    for (const auto& [tag, g] : store().groups) {
        if (alive_object(tag) == nullptr) continue;
        for (Tag m : g.members) {
            if (m == curve) {
                *group = tag;
                *group_type = g.group_type;
                return 0;
            }
        }
    }
    return 0;
}

// The group must be live, stored and of the section-curve type. The first body-type member is
// returned, or null when there is none.
extern "C" int QX_DRAW_ask_solid_of_section(tag_t group, tag_t* solid) {
    QX_CHECK_FAIL("QX_DRAW_ask_solid_of_section");
    DRAFT_REQUIRE(solid != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    *solid = kNullTag;
    auto it = store().groups.find(group);
    DRAFT_REQUIRE(alive_object(group) != nullptr && it != store().groups.end() &&
                      it->second.group_type == 198,
                  QX_DRAFT_ERR_BAD_TAG);
    for (Tag m : it->second.members) {
        if (const ObjectHeader* h = alive_object(m); h != nullptr && h->type == 70) {
            *solid = m;
            break;
        }
    }
    return 0;
}
