// Annotation on drawings: notes, ID symbols, groups, temporary markers, and deletion of drafting
// objects.
#include "draft/draft_adapters.h"
#include "draft/draft_api.h"

#include <algorithm>

using namespace qx;
using namespace qx::draft;

namespace {

// Copies the caller's n C strings into owned std::string values, each passed through
// text_or_empty, so the note keeps no pointers into caller memory.
std::vector<std::string> lines_of(int n, const char* const* lines) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i)
        out.push_back(text_or_empty(lines[i]));
    return out;
}

// A null part gives null without a lookup. Otherwise the result is the part's current drawing,
// which may itself be null.
Tag current_drawing_of(Tag part) {
    return part == kNullTag ? kNullTag : part_draft(part).current_drawing;
}

} // namespace

// The note goes in the default part and on that part's current drawing, which may be null: unlike
// a sheet line, a note needs no drawing. orientation is accepted but not stored. *note is cleared
// before the part check, so any later failure leaves it null.
extern "C" int QX_DRF_create_note(int num_lines, const char* const* lines, const double origin[3],
                                  int orientation, tag_t* note) {
    QX_CHECK_FAIL("QX_DRF_create_note");
    (void)orientation;
    DRAFT_REQUIRE(num_lines > 0 && lines != nullptr && origin != nullptr && note != nullptr,
                  QX_DRAFT_ERR_BAD_ARGUMENT);
    *note = kNullTag;
    Tag part = default_part();
    DRAFT_REQUIRE(part != kNullTag, QX_DRAFT_ERR_NO_PART);
    Tag tag = make_object(kAnnotationType, kNoteSubtype, part).tag;
    // make_object registers the header, and indexing notes with the same tag creates the note
    // record. QX_DRF_delete_object recognises the note by its tag in this map.
    Note& n = store().notes[tag];
    n.part = part;
    n.drawing = current_drawing_of(part);
    n.lines = lines_of(num_lines, lines);
    n.origin = vec(origin);
    *note = tag;
    return 0;
}

extern "C" int QX_DRF_create_sheet_line(const double start[3], const double end[3], int weight, tag_t* line) {
    QX_CHECK_FAIL("QX_DRF_create_sheet_line");
    DRAFT_REQUIRE(start != nullptr && end != nullptr && line != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    // Only weights 1 and 2 are accepted.
    DRAFT_REQUIRE(weight == 1 || weight == 2, QX_DRAFT_ERR_BAD_ARGUMENT);
    *line = kNullTag;
    Tag part = default_part();
    DRAFT_REQUIRE(part != kNullTag, QX_DRAFT_ERR_NO_PART);
    Tag drawing = current_drawing_of(part);
    // A sheet line, unlike a note, is refused when the part has no current drawing.
    DRAFT_REQUIRE(drawing != kNullTag, QX_DRAFT_ERR_NO_DRAWING);
    Tag tag = make_object(kAnnotationType, kSheetLineSubtype, part).tag;
    store().sheet_lines[tag] = {part, drawing, vec(start), vec(end), weight};
    *line = tag;
    return 0;
}

extern "C" int QX_DRF_ask_sheet_line(tag_t line, double start[3], double end[3], int* weight,
                                     tag_t* drawing) {
    QX_CHECK_FAIL("QX_DRF_ask_sheet_line");
    DRAFT_REQUIRE(start != nullptr && end != nullptr && weight != nullptr && drawing != nullptr,
                  QX_DRAFT_ERR_BAD_ARGUMENT);
    auto found = store().sheet_lines.find(line);
    // The tag must both have a sheet-line record and be a live object, otherwise the call fails
    // with BAD_TAG.
    DRAFT_REQUIRE(found != store().sheet_lines.end() && alive_object(line) != nullptr, QX_DRAFT_ERR_BAD_TAG);
    const SheetLine& l = found->second;
    for (int i = 0; i < 3; ++i) {
        start[i] = l.start[i];
        end[i] = l.end[i];
    }
    *weight = l.weight;
    *drawing = l.drawing;
    return 0;
}

extern "C" int QX_DRF_ask_note_text(tag_t note, int* num_lines, char*** lines) {
    QX_CHECK_FAIL("QX_DRF_ask_note_text");
    DRAFT_REQUIRE(num_lines != nullptr && lines != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    const Note* n = find_note(note);
    DRAFT_REQUIRE(n != nullptr, QX_DRAFT_ERR_BAD_TAG);
    *num_lines = static_cast<int>(n->lines.size());
    *lines = host_strings(n->lines);
    return 0;
}

extern "C" int QX_DRF_replace_note_text(tag_t note, int num_lines, const char* const* lines) {
    QX_CHECK_FAIL("QX_DRF_replace_note_text");
    // drafting_changed runs with the tag before any argument check, so it is called even when the
    // replacement then fails.
    drafting_changed(note);
    DRAFT_REQUIRE(num_lines > 0 && lines != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    Note* n = find_note(note);
    DRAFT_REQUIRE(n != nullptr, QX_DRAFT_ERR_BAD_TAG);
    n->lines = lines_of(num_lines, lines);
    return 0;
}

extern "C" int QX_DRF_ask_note_origin(tag_t note, double origin[3]) {
    QX_CHECK_FAIL("QX_DRF_ask_note_origin");
    DRAFT_REQUIRE(origin != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    const Note* n = find_note(note);
    DRAFT_REQUIRE(n != nullptr, QX_DRAFT_ERR_BAD_TAG);
    put(origin, n->origin);
    return 0;
}

extern "C" int QX_DRF_ask_note_box(tag_t note, tag_t* drawing, double box[4]) {
    QX_CHECK_FAIL("QX_DRF_ask_note_box");
    DRAFT_REQUIRE(box != nullptr && drawing != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    const Note* n = find_note(note);
    DRAFT_REQUIRE(n != nullptr, QX_DRAFT_ERR_BAD_TAG);
    // A note created while its part had no current drawing has no drawing to take a lettering size
    // from, so it reports NOT_FOUND.
    const Drawing* d = n->drawing == kNullTag ? nullptr : find_drawing(n->drawing);
    DRAFT_REQUIRE(d != nullptr, QX_DRAFT_ERR_NOT_FOUND);
    // Lines 1.5 characters apart from the first line's baseline down, a character about 0.6 of its
    // height wide.
    *drawing = n->drawing;
    const double text = lettering_size(*d);
    size_t longest = 0;
    for (const std::string& line : n->lines)
        longest = std::max(longest, line.size());
    // The line count is at least 1, so a note with no lines still gets one line's height. Example:
    // text 3.5, origin (10,20), 2 lines, longest 8 characters gives box = [10, 14.75, 26.8, 23.5]
    // as xmin, ymin, xmax, ymax.
    const double lines = static_cast<double>(std::max<size_t>(1, n->lines.size()));
    box[0] = n->origin[0];
    box[1] = n->origin[1] - (lines - 1) * 1.5 * text;
    box[2] = n->origin[0] + 0.6 * text * static_cast<double>(longest);
    box[3] = n->origin[1] + text;
    return 0;
}

// Does the same as QX_DRF_replace_note_text but returns plain codes instead of the drafting
// errors: 3 for bad arguments and 2 for an unknown note.
extern "C" int QX_DRF_legacy_replace_note_text(tag_t note, int num_lines, const char* const* lines) {
    QX_CHECK_FAIL("QX_DRF_legacy_replace_note_text");
    drafting_changed(note);
    if (num_lines <= 0 || lines == nullptr) return 3;
    Note* n = find_note(note);
    if (n == nullptr) return 2;
    n->lines = lines_of(num_lines, lines);
    return 0;
}

extern "C" int QX_DRF_create_id_symbol(int type, const char* upper_text, const char* lower_text,
                                       const double origin[3], int leader_mode, int attach_type,
                                       const QX_DRF_object_t* leader_object, const double leader_point[3],
                                       tag_t* symbol) {
    QX_CHECK_FAIL("QX_DRF_create_id_symbol");
    DRAFT_REQUIRE(origin != nullptr && symbol != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    *symbol = kNullTag;
    // The type must be 1 to 10. *symbol has already been cleared, so a refused type leaves it
    // null.
    DRAFT_REQUIRE(type >= 1 && type <= 10, QX_DRAFT_ERR_BAD_ARGUMENT);
    Tag part = default_part();
    DRAFT_REQUIRE(part != kNullTag, QX_DRAFT_ERR_NO_PART);
    IdSymbol made;
    made.part = part;
    made.drawing = current_drawing_of(part);
    made.type = type;
    // Both texts are cut to at most 132 characters.
    made.upper = text_or_empty(upper_text).substr(0, 132);
    made.lower = text_or_empty(lower_text).substr(0, 132);
    made.origin = vec(origin);
    made.leader_mode = leader_mode;
    made.attach = attach_type;
    // A leader is built only in leader_mode 2. Any other mode stores the mode with no leader and
    // never reads leader_object or leader_point.
    if (leader_mode == 2) {
        DRAFT_REQUIRE(leader_object != nullptr && leader_point != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
        DRAFT_REQUIRE(alive_object(leader_object->object_tag) != nullptr, QX_DRAFT_ERR_BAD_TAG);
        Leader leader;
        leader.object = leader_object->object_tag;
        leader.view = leader_object->object_view_tag;
        leader.association = leader_object->object_assoc_type;
        leader.modifier = leader_object->object_assoc_modifier;
        // The leader point is a point of the model as the leader's view shows it; the symbol keeps
        // it on the sheet, where its leader is drawn.
        Vec3 point = vec(leader_point);
        // With a null or unknown view tag the point is stored exactly as given.
        if (const View* view = leader.view != kNullTag ? find_view(leader.view) : nullptr)
            point = model_to_drawing(*view, point);
        leader.points.push_back(point);
        made.leaders.push_back(leader);
    }
    Tag tag = make_object(kAnnotationType, kIdSymbolSubtype, part).tag;
    store().symbols[tag] = made;
    *symbol = tag;
    return 0;
}

extern "C" int QX_DRF_ask_id_symbol_info(tag_t symbol, QX_DRF_id_symbol_info_t** info) {
    QX_CHECK_FAIL("QX_DRF_ask_id_symbol_info");
    DRAFT_REQUIRE(info != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    *info = nullptr;
    auto it = store().symbols.find(symbol);
    DRAFT_REQUIRE(alive_object(symbol) != nullptr && it != store().symbols.end(), QX_DRAFT_ERR_BAD_TAG);
    const IdSymbol& s = it->second;
    // The result is freed with QX_DRF_free_idsymbol, which releases each leader's points, then the
    // leader array, then the struct.
    auto* out =
        static_cast<QX_DRF_id_symbol_info_t*>(host_alloc(sizeof(QX_DRF_id_symbol_info_t), QX_MEM_OTHER));
    out->type = s.type;
    put(out->origin, s.origin);
    copy_text(out->upper_text, sizeof out->upper_text, s.upper);
    copy_text(out->lower_text, sizeof out->lower_text, s.lower);
    out->num_leaders = static_cast<int>(s.leaders.size());
    if (!s.leaders.empty()) {
        out->leaders = static_cast<QX_DRF_leader_t*>(
            host_alloc(sizeof(QX_DRF_leader_t) * s.leaders.size(), QX_MEM_OTHER));
        for (size_t i = 0; i < s.leaders.size(); ++i) {
            const Leader& l = s.leaders[i];
            QX_DRF_leader_t& o = out->leaders[i];
            o.leader_view = l.view;
            o.leader_object = l.object;
            o.num_points = static_cast<int>(l.points.size());
            o.points =
                static_cast<double*>(host_alloc(sizeof(double) * 3 * (l.points.size() + 1), QX_MEM_OTHER));
            for (size_t p = 0; p < l.points.size(); ++p)
                put(o.points + 3 * p, l.points[p]);
        }
    }
    *info = out;
    return 0;
}

extern "C" void QX_DRF_free_idsymbol(QX_DRF_id_symbol_info_t* info) {
    // Null is accepted. Each leader's points are freed before the leader array, because they are
    // reached through it.
    if (info == nullptr) return;
    for (int i = 0; i < info->num_leaders; ++i)
        host_free(info->leaders[i].points, QX_MEM_OTHER);
    host_free(info->leaders, QX_MEM_OTHER);
    host_free(info, QX_MEM_OTHER);
}

extern "C" int QX_DRF__ask_assoc_info(tag_t annotation, QX_DRF_object_t* assoc) {
    QX_CHECK_FAIL("QX_DRF__ask_assoc_info");
    DRAFT_REQUIRE(assoc != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    *assoc = QX_DRF_object_t{0, 0, 0, 0};
    auto it = store().symbols.find(annotation);
    DRAFT_REQUIRE(alive_object(annotation) != nullptr && it != store().symbols.end(), QX_DRAFT_ERR_BAD_TAG);
    DRAFT_REQUIRE(!it->second.leaders.empty(), QX_DRAFT_ERR_NOT_FOUND);
    const Leader& l = it->second.leaders.front();
    *assoc = QX_DRF_object_t{l.object, l.view, l.association, l.modifier};
    return 0;
}

extern "C" int QX_GROUP_create(tag_t part, const char* name, int count, const tag_t* members, tag_t* group) {
    QX_CHECK_FAIL("QX_GROUP_create");
    DRAFT_REQUIRE(group != nullptr && count >= 0 && (count == 0 || members != nullptr),
                  QX_DRAFT_ERR_BAD_ARGUMENT);
    *group = kNullTag;
    // A null part means the default part.
    if (part == kNullTag) part = default_part();
    DRAFT_REQUIRE(part != kNullTag, QX_DRAFT_ERR_NO_PART);
    // Every member is checked live before the group object is made, so a bad member leaves nothing
    // created. With count 0, members may be null and the group is empty.
    for (int i = 0; i < count; ++i)
        DRAFT_REQUIRE(alive_object(members[i]) != nullptr, QX_DRAFT_ERR_BAD_TAG);
    Tag tag = make_object(kGroupType, 0, part, text_or_empty(name)).tag;
    Group& g = store().groups[tag];
    g.part = part;
    // Members are copied in the given order, and duplicates are kept.
    g.members.assign(members, members + count);
    *group = tag;
    return 0;
}

extern "C" int QX_GROUP_ask_members(tag_t group, int* count, tag_t** members) {
    QX_CHECK_FAIL("QX_GROUP_ask_members");
    DRAFT_REQUIRE(count != nullptr && members != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    auto it = store().groups.find(group);
    DRAFT_REQUIRE(alive_object(group) != nullptr && it != store().groups.end(), QX_DRAFT_ERR_BAD_TAG);
    *count = static_cast<int>(it->second.members.size());
    *members = host_tags(it->second.members);
    return 0;
}

extern "C" int QX_GROUP_ask_group_type(tag_t group, int* group_type) {
    QX_CHECK_FAIL("QX_GROUP_ask_group_type");
    DRAFT_REQUIRE(group_type != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    auto it = store().groups.find(group);
    DRAFT_REQUIRE(alive_object(group) != nullptr && it != store().groups.end(), QX_DRAFT_ERR_BAD_TAG);
    *group_type = it->second.group_type;
    return 0;
}

extern "C" int QX_GROUP_ask_groups(tag_t part, int* count, tag_t** groups) {
    QX_CHECK_FAIL("QX_GROUP_ask_groups");
    DRAFT_REQUIRE(count != nullptr && groups != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    if (part == kNullTag) part = default_part();
    DRAFT_REQUIRE(part != kNullTag, QX_DRAFT_ERR_NO_PART);
    std::vector<Tag> list;
    // Walks the part's drafting object list in order and keeps the live objects of group type.
    for (Tag t : part_draft(part).objects) {
        if (const ObjectHeader* h = alive_object(t); h != nullptr && h->type == kGroupType) list.push_back(t);
    }
    *count = static_cast<int>(list.size());
    *groups = host_tags(list);
    return 0;
}

extern "C" int QX_DRF_create_temp_marker(tag_t view, const double start[3], const double end[3],
                                         tag_t* marker) {
    QX_CHECK_FAIL("QX_DRF_create_temp_marker");
    DRAFT_REQUIRE(start != nullptr && end != nullptr && marker != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    *marker = kNullTag;
    Tag part = default_part();
    DRAFT_REQUIRE(part != kNullTag, QX_DRAFT_ERR_NO_PART);
    // A null view is allowed; any other view tag must be known.
    DRAFT_REQUIRE(view == kNullTag || find_view(view) != nullptr, QX_DRAFT_ERR_BAD_TAG);
    Tag tag = make_object(kMarkerType, kMarkerSubtype, part).tag;
    store().markers[tag] = {view, current_drawing_of(part), vec(start), vec(end)};
    // Each marker is also written to the transcript with the x,y of its start and end; z is left
    // out.
    adapter_record(std::string("marker ") + std::to_string(start[0]) + "," + std::to_string(start[1]) +
                   " to " + std::to_string(end[0]) + "," + std::to_string(end[1]));
    *marker = tag;
    return 0;
}

extern "C" int QX_DRF_delete_object(tag_t object) {
    QX_CHECK_FAIL("QX_DRF_delete_object");
    const ObjectHeader* h = alive_object(object);
    DRAFT_REQUIRE(h != nullptr, QX_DRAFT_ERR_BAD_TAG);
    const DraftStore& s = store();
    // Only objects with a record in one of the drafting stores may be deleted; any other live
    // object, such as modelled geometry, is refused with BAD_TAG.
    bool drafting = s.drawings.count(object) || s.views.count(object) || s.notes.count(object) ||
                    s.symbols.count(object) || s.groups.count(object) || s.tables.count(object) ||
                    s.sections.count(object) || s.parts_lists.count(object) || s.origins.count(object) ||
                    s.margins.count(object) || s.dimensions.count(object) || s.markers.count(object) ||
                    s.centrelines.count(object) || s.rows.count(object) || s.sheet_lines.count(object);
    DRAFT_REQUIRE(drafting, QX_DRAFT_ERR_BAD_TAG);
    // Views of the sheet subtype cannot be deleted through this call.
    DRAFT_REQUIRE(!(s.views.count(object) && h->subtype == kViewSheet), QX_DRAFT_ERR_BAD_TAG);
    delete_drafting_object(object);
    return 0;
}
