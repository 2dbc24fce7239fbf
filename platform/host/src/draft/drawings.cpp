// Drawings (sheets) of a part: creation, information, the current drawing, the display state, and
// the older interface's drawing and view calls.
#include "draft/draft_adapters.h"
#include "draft/draft_api.h"
#include "qx/environment.h"

#include <algorithm>

using namespace qx;
using namespace qx::draft;

namespace {

// Standard sheet sizes (height, width) by size state and code.
constexpr double kMetricSizes[5][2] = {{841, 1189}, {594, 841}, {420, 594}, {297, 420}, {210, 297}};
constexpr double kEnglishSizes[5][2] = {{8.5, 11}, {11, 17}, {17, 22}, {22, 34}, {34, 44}};

// Validates info and copies it into drawing, returning 0 or the error from DRAFT_REQUIRE; every
// check runs before the first field is written.
int apply_info(Drawing& drawing, const QX_DRAW_info_t& info) {
    DRAFT_REQUIRE(info.units == 1 || info.units == 2, QX_DRAFT_ERR_BAD_ARGUMENT);
    DRAFT_REQUIRE(info.drawing_scale > 0, QX_DRAFT_ERR_BAD_ARGUMENT);
    // Size states 0 and 1 take a row of the metric or English table by size_code; any other state
    // takes custom_size. Example: state 0, code 3 gives height 297 and width 420.
    if (info.size_state == 0 || info.size_state == 1) {
        DRAFT_REQUIRE(info.size_code >= 0 && info.size_code < 5, QX_DRAFT_ERR_BAD_ARGUMENT);
        const double* size =
            info.size_state == 0 ? kMetricSizes[info.size_code] : kEnglishSizes[info.size_code];
        drawing.height = size[0];
        drawing.width = size[1];
    } else {
        // custom_size is read as {height, width}, the same order as the table rows.
        DRAFT_REQUIRE(info.custom_size[0] > 0 && info.custom_size[1] > 0, QX_DRAFT_ERR_BAD_ARGUMENT);
        drawing.height = info.custom_size[0];
        drawing.width = info.custom_size[1];
    }
    drawing.size_state = info.size_state;
    // A size of state 2 has no table row, so its code is stored as 0, and ask_drawing_info reports
    // 0 for it.
    drawing.size_code = info.size_state == 2 ? 0 : info.size_code;
    drawing.scale = info.drawing_scale;
    drawing.units = info.units;
    drawing.projection = info.projection_angle;
    return 0;
}

// Searches the part's drawing list for an exact, case-sensitive name match; tags that fail
// alive_object are passed over, and kNullTag means none.
Tag drawing_by_name(Tag part, const std::string& name) {
    for (Tag t : part_draft(part).drawings) {
        if (const ObjectHeader* h = alive_object(t); h != nullptr && h->name == name) return t;
    }
    return kNullTag;
}

} // namespace

extern "C" int QX_DRAW_create_drawing(const char* name, const QX_DRAW_info_t* info, tag_t* drawing) {
    QX_CHECK_FAIL("QX_DRAW_create_drawing");
    // The name must be non-empty; *drawing is cleared right after, so every later failure leaves
    // the caller holding kNullTag.
    DRAFT_REQUIRE(name != nullptr && *name != '\0' && info != nullptr && drawing != nullptr,
                  QX_DRAFT_ERR_BAD_ARGUMENT);
    *drawing = kNullTag;
    Tag part = default_part();
    DRAFT_REQUIRE(part != kNullTag, QX_DRAFT_ERR_NO_PART);
    // Drawings go only into the default part, and the name must be unused among its live drawings.
    DRAFT_REQUIRE(drawing_by_name(part, name) == kNullTag, QX_DRAFT_ERR_NAME_EXISTS);
    Drawing record;
    record.part = part;
    // The record is filled and checked before any object exists, so a rejected info creates
    // nothing.
    if (int rc = apply_info(record, *info)) return rc;
    Tag tag = new_object(kDrawingType, 0, part, name).tag;
    // Each drawing owns a sheet view named after the upper-cased drawing name plus "@0", as
    // rename_drawing also builds it. Example: "sheet1" gives "SHEET1@0".
    Tag sheet = new_object(kViewType, kViewSheet, part, upper(name) + "@0").tag;
    View& sheet_view = store().views[sheet];
    sheet_view.part = part;
    sheet_view.drawing = tag;
    // "DRAWING" is also the view text uc6466 reports while the display state is 2.
    sheet_view.base_name = "DRAWING";
    record.sheet_view = sheet;
    store().drawings[tag] = record;
    PartDraft& draft = part_draft(part);
    // The new drawing goes to the end of the part's list, the order ask_drawings and cycle_members
    // report, and becomes current with display state 2.
    draft.drawings.push_back(tag);
    draft.current_drawing = tag;
    store().display_state = 2;
    *drawing = tag;
    return 0;
}

extern "C" int QX_DRAW_ask_drawing_info(tag_t drawing, QX_DRAW_info_t* info) {
    QX_CHECK_FAIL("QX_DRAW_ask_drawing_info");
    DRAFT_REQUIRE(info != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    const Drawing* d = find_drawing(drawing);
    DRAFT_REQUIRE(d != nullptr, QX_DRAFT_ERR_BAD_TAG);
    info->size_state = d->size_state;
    info->size_code = d->size_code;
    // custom_size is always filled from the stored height and width, so for table sizes it returns
    // the table values.
    info->custom_size[0] = d->height;
    info->custom_size[1] = d->width;
    info->drawing_scale = d->scale;
    info->units = d->units;
    info->projection_angle = d->projection;
    return 0;
}

extern "C" int QX_DRAW_set_drawing_info(tag_t drawing, const QX_DRAW_info_t* info) {
    QX_CHECK_FAIL("QX_DRAW_set_drawing_info");
    // drafting_changed runs before the argument checks, so it runs even when the call then fails.
    drafting_changed(drawing);
    DRAFT_REQUIRE(info != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    Drawing* d = find_drawing(drawing);
    DRAFT_REQUIRE(d != nullptr, QX_DRAFT_ERR_BAD_TAG);
    // The change is worked on a copy; d is overwritten only after apply_info accepts it, so a
    // rejected info leaves the drawing as it was.
    Drawing changed = *d;
    if (int rc = apply_info(changed, *info)) return rc;
    // The views keep their places; the leaders into them keep their model points, whatever units
    // the sheet now has.
    const LeaderEndsKept kept(d->views);
    *d = changed;
    return 0;
}

extern "C" int QX_DRAW_open_drawing(tag_t drawing) {
    QX_CHECK_FAIL("QX_DRAW_open_drawing");
    drafting_changed(drawing);
    const Drawing* d = find_drawing(drawing);
    DRAFT_REQUIRE(d != nullptr, QX_DRAFT_ERR_BAD_TAG);
    // The drawing becomes current in its own part, d->part, not necessarily the default part.
    part_draft(d->part).current_drawing = drawing;
    store().display_state = 2;
    return 0;
}

extern "C" int QX_DRAW_rename_drawing(tag_t drawing, const char* name) {
    QX_CHECK_FAIL("QX_DRAW_rename_drawing");
    drafting_changed(drawing);
    DRAFT_REQUIRE(name != nullptr && *name != '\0', QX_DRAFT_ERR_BAD_ARGUMENT);
    const Drawing* d = find_drawing(drawing);
    DRAFT_REQUIRE(d != nullptr, QX_DRAFT_ERR_BAD_TAG);
    Tag other = drawing_by_name(d->part, name);
    // A drawing may be renamed to its own present name, since a match on itself passes.
    DRAFT_REQUIRE(other == kNullTag || other == drawing, QX_DRAFT_ERR_NAME_EXISTS);
    find_object(drawing)->name = name;
    // The sheet view's name follows the same upper-case plus "@0" rule; a sheet view that is no
    // longer alive keeps its name.
    if (ObjectHeader* sheet = alive_object_to_change(d->sheet_view)) sheet->name = upper(name) + "@0";
    return 0;
}

extern "C" int QX_DRAW_delete_drawing(tag_t drawing) {
    QX_CHECK_FAIL("QX_DRAW_delete_drawing");
    // This call only checks that the tag names a drawing; delete_drafting_object does the removal.
    DRAFT_REQUIRE(find_drawing(drawing) != nullptr, QX_DRAFT_ERR_BAD_TAG);
    delete_drafting_object(drawing);
    return 0;
}

extern "C" int QX_DRAW_ask_current_drawing(tag_t* drawing) {
    QX_CHECK_FAIL("QX_DRAW_ask_current_drawing");
    DRAFT_REQUIRE(drawing != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    Tag part = default_part();
    *drawing = part == kNullTag ? kNullTag : part_draft(part).current_drawing;
    return 0;
}

extern "C" int QX_DRAW_ask_drawings(tag_t part, int* count, tag_t** drawings) {
    QX_CHECK_FAIL("QX_DRAW_ask_drawings");
    DRAFT_REQUIRE(count != nullptr && drawings != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    // A part of kNullTag means the default part; a part with no drawings gives count 0.
    if (part == kNullTag) part = default_part();
    DRAFT_REQUIRE(part != kNullTag, QX_DRAFT_ERR_NO_PART);
    const std::vector<Tag>& list = part_draft(part).drawings;
    *count = static_cast<int>(list.size());
    *drawings = host_tags(list);
    return 0;
}

extern "C" int QX_DRAW_ask_display_state(int* state) {
    QX_CHECK_FAIL("QX_DRAW_ask_display_state");
    DRAFT_REQUIRE(state != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    *state = store().display_state;
    return 0;
}

extern "C" int QX_DRAW_set_display_state(int state) {
    QX_CHECK_FAIL("QX_DRAW_set_display_state");
    // Only states 1 and 2 pass; 2 also needs a default part with a current drawing, while 1 needs
    // neither.
    DRAFT_REQUIRE(state == 1 || state == 2, QX_DRAFT_ERR_BAD_ARGUMENT);
    if (state == 2) {
        Tag part = default_part();
        DRAFT_REQUIRE(part != kNullTag && part_draft(part).current_drawing != kNullTag,
                      QX_DRAFT_ERR_NO_DRAWING);
    }
    store().display_state = state;
    return 0;
}

extern "C" int uc6492(char name[31]) {
    QX_CHECK_FAIL("uc6492");
    DRAFT_REQUIRE(name != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    // name stays empty when there is no default part, no current drawing, or the current drawing
    // is no longer alive; otherwise copy_text fits it into 31 bytes.
    name[0] = '\0';
    Tag part = default_part();
    Tag current = part == kNullTag ? kNullTag : part_draft(part).current_drawing;
    if (const ObjectHeader* h = alive_object(current)) copy_text(name, 31, h->name);
    return 0;
}

extern "C" int uc6494(const char* name) {
    QX_CHECK_FAIL("uc6494");
    DRAFT_REQUIRE(name != nullptr && *name != '\0', QX_DRAFT_ERR_BAD_ARGUMENT);
    Tag part = default_part();
    DRAFT_REQUIRE(part != kNullTag, QX_DRAFT_ERR_NO_PART);
    // The name must match exactly, as drawing_by_name compares; the found drawing becomes current
    // with display state 2.
    Tag drawing = drawing_by_name(part, name);
    DRAFT_REQUIRE(drawing != kNullTag, QX_DRAFT_ERR_NOT_FOUND);
    part_draft(part).current_drawing = drawing;
    store().display_state = 2;
    return 0;
}

extern "C" int uc6466(char layout[31], char view[31]) {
    QX_CHECK_FAIL("uc6466");
    DRAFT_REQUIRE(layout != nullptr && view != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    // The layout is always "L1"; with no default part only the layout is filled and the view stays
    // empty.
    copy_text(layout, 31, "L1");
    view[0] = '\0';
    Tag part = default_part();
    if (part == kNullTag) return 0;
    // In display state 2 the view is "DRAWING"; otherwise it is the part's work view name, or
    // empty when that view is not alive.
    if (store().display_state == 2) {
        copy_text(view, 31, "DRAWING");
    } else if (const ObjectHeader* h = alive_object(part_draft(part).work_view)) {
        copy_text(view, 31, h->name);
    }
    return 0;
}

extern "C" int uc6468(const char* view, int mode, int option) {
    QX_CHECK_FAIL("uc6468");
    // The call is recorded with its arguments before any check, so rejected calls are recorded
    // too; mode and option are only recorded.
    adapter_record("uc6468 " + text_or_empty(view) + " " + std::to_string(mode) + " " +
                   std::to_string(option));
    DRAFT_REQUIRE(view != nullptr && *view != '\0', QX_DRAFT_ERR_BAD_ARGUMENT);
    Tag part = default_part();
    DRAFT_REQUIRE(part != kNullTag, QX_DRAFT_ERR_NO_PART);
    PartDraft& draft = part_draft(part);
    // Names are compared upper-cased on both sides, so the match ignores case; the first matching
    // model view becomes the work view.
    for (Tag t : draft.model_views) {
        if (upper(alive_object(t)->name) == upper(view)) {
            draft.work_view = t;
            return 0;
        }
    }
    return QX_DRAFT_ERR_NOT_FOUND;
}

extern "C" int uc6442(const char* view) {
    // No QX_CHECK_FAIL here; it returns 1 when QX_VIEW_ask_tag_of_name succeeds with a nonzero
    // tag, and -1 otherwise.
    if (view == nullptr) return -1;
    adapter_record(std::string("uc6442 ") + view);
    tag_t tag = 0;
    if (QX_VIEW_ask_tag_of_name(view, &tag) != 0 || tag == 0) return -1;
    return 1;
}

namespace {

// The drawing an object lies on; 0 for none.
Tag drawing_of(Tag object) {
    // The store maps are tried in turn and the first one holding the object decides; sections,
    // margins, dimensions and section lines reach their drawing through their table, origin or
    // view.
    DraftStore& s = store();
    Tag found = kNullTag;
    if (s.drawings.count(object))
        found = object;
    else if (auto v = s.views.find(object); v != s.views.end())
        found = v->second.drawing;
    else if (auto n = s.notes.find(object); n != s.notes.end())
        found = n->second.drawing;
    else if (auto l = s.sheet_lines.find(object); l != s.sheet_lines.end())
        found = l->second.drawing;
    else if (auto y = s.symbols.find(object); y != s.symbols.end())
        found = y->second.drawing;
    else if (auto t = s.tables.find(object); t != s.tables.end())
        found = t->second.drawing;
    else if (auto sec = s.sections.find(object); sec != s.sections.end()) {
        if (const TabularNote* t2 = find_table(sec->second)) found = t2->drawing;
    } else if (auto o = s.origins.find(object); o != s.origins.end())
        found = o->second.drawing;
    else if (auto m = s.margins.find(object); m != s.margins.end()) {
        if (auto o2 = s.origins.find(m->second.origin); o2 != s.origins.end()) found = o2->second.drawing;
    } else if (auto d = s.dimensions.find(object); d != s.dimensions.end()) {
        if (auto o2 = s.origins.find(d->second.origin); o2 != s.origins.end()) found = o2->second.drawing;
    } else if (auto l = s.section_lines.find(object); l != s.section_lines.end()) {
        if (const View* v = find_view(l->second.view)) found = v->drawing;
    } else if (auto k = s.markers.find(object); k != s.markers.end())
        found = k->second.drawing;
    // A found drawing that is no longer alive counts as none.
    return found != kNullTag && alive_object(found) != nullptr ? found : kNullTag;
}

} // namespace

extern "C" int QX_KQ_ask_drawing_of_object(tag_t object, tag_t* drawing) {
    QX_CHECK_FAIL("QX_KQ_ask_drawing_of_object");
    DRAFT_REQUIRE(drawing != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    *drawing = kNullTag;
    // *drawing is cleared first, so a dead object leaves kNullTag; a live object on no drawing
    // returns 0 with kNullTag.
    DRAFT_REQUIRE(alive_object(object) != nullptr, QX_DRAFT_ERR_BAD_TAG);
    *drawing = drawing_of(object);
    return 0;
}

namespace qx::draft {

DrawingDefaults drawing_defaults(const DrawingDefaults& preset) {
    // Values stored by QX_DRAW_set_default_params win outright; otherwise the preset is overlaid
    // by the Drafting_ defaults and then checked.
    if (store().has_drawing_defaults) return store().drawing_defaults;
    DrawingDefaults d = preset;
    char text[31] = "";
    // The name is taken only when the ask succeeds with non-empty text; the return codes of the
    // other asks are not looked at, and the checks below decide what is kept.
    if (QX_DEFAULTS_ask_text("Drafting_DefaultSheetName", text, sizeof text) == 0 && text[0] != '\0')
        d.name = text;
    QX_DEFAULTS_ask_real("Drafting_DefaultSheetHeight", &d.size[0]);
    QX_DEFAULTS_ask_real("Drafting_DefaultSheetWidth", &d.size[1]);
    QX_DEFAULTS_ask_real("Drafting_DefaultScale", &d.scale[0]);
    QX_DEFAULTS_ask_real("Drafting_DefaultScaleDenominator", &d.scale[1]);
    QX_DEFAULTS_ask_integer("Drafting_DefaultUnits", &d.units);
    QX_DEFAULTS_ask_integer("Drafting_DefaultProjection", &d.projection);
    // Values that make no drawing keep the preset.
    if (!(d.size[0] > 0) || !(d.size[1] > 0)) std::copy(preset.size, preset.size + 2, d.size);
    if (!(d.scale[0] > 0)) d.scale[0] = preset.scale[0];
    if (d.units != 1 && d.units != 2) d.units = preset.units;
    if (d.projection != 1 && d.projection != 3) d.projection = preset.projection;
    return d;
}

} // namespace qx::draft

extern "C" int QX_DRAW_ask_default_params(char name[31], double size[2], double scale[2], int* units,
                                          int* projection) {
    QX_CHECK_FAIL("QX_DRAW_ask_default_params");
    DRAFT_REQUIRE(name != nullptr && size != nullptr && scale != nullptr && units != nullptr &&
                      projection != nullptr,
                  QX_DRAFT_ERR_BAD_ARGUMENT);
    Tag part = default_part();
    // The preset follows the default part's units: when adapter_part_units gives 2, the preset is
    // 11 by 17 with units 2 and projection 3; otherwise it is 297 by 420 with units 1 and
    // projection 1.
    bool inch = part != kNullTag && adapter_part_units(part) == 2;
    DrawingDefaults preset;
    preset.name = "SHEET1";
    preset.size[0] = inch ? 11 : 297;
    preset.size[1] = inch ? 17 : 420;
    preset.units = inch ? 2 : 1;
    preset.projection = inch ? 3 : 1;
    DrawingDefaults d = drawing_defaults(preset);
    copy_text(name, 31, d.name);
    std::copy(d.size, d.size + 2, size);
    std::copy(d.scale, d.scale + 2, scale);
    *units = d.units;
    *projection = d.projection;
    return 0;
}

extern "C" int QX_DRAW_set_default_params(const char* name, const double size[2], const double scale[2],
                                          int units, int projection) {
    QX_CHECK_FAIL("QX_DRAW_set_default_params");
    DRAFT_REQUIRE(name != nullptr && *name != '\0' && size != nullptr && scale != nullptr,
                  QX_DRAFT_ERR_BAD_ARGUMENT);
    DRAFT_REQUIRE(size[0] > 0 && size[1] > 0 && scale[0] > 0 && (units == 1 || units == 2) &&
                      (projection == 1 || projection == 3),
                  QX_DRAFT_ERR_BAD_ARGUMENT);
    DrawingDefaults& d = store().drawing_defaults;
    // The name is cut to 30 characters, which fits the 31-byte buffer that ask_default_params
    // fills.
    d.name = std::string(name).substr(0, 30);
    std::copy(size, size + 2, d.size);
    std::copy(scale, scale + 2, d.scale);
    d.units = units;
    d.projection = projection;
    // From here on drawing_defaults returns these values and no longer reads the Drafting_
    // defaults.
    store().has_drawing_defaults = true;
    return 0;
}

extern "C" int QX_DRAW_create_drawing_with_params(const char* name, const double size[2],
                                                  const double scale[2], int units, int projection,
                                                  tag_t* drawing) {
    QX_CHECK_FAIL("QX_DRAW_create_drawing_with_params");
    // Only scale[0] is used. QX_DRAW_create_drawing checks the name, units, scale and sizes.
    DRAFT_REQUIRE(size != nullptr && scale != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    QX_DRAW_info_t info{};
    info.size_state = 2;
    info.custom_size[0] = size[0];
    info.custom_size[1] = size[1];
    info.drawing_scale = scale[0];
    info.units = units;
    info.projection_angle = projection;
    return QX_DRAW_create_drawing(name, &info, drawing);
}

extern "C" int QX_DRAW_open_current(int layout_option) {
    QX_CHECK_FAIL("QX_DRAW_open_current");
    (void)layout_option;
    Tag part = default_part();
    DRAFT_REQUIRE(part != kNullTag, QX_DRAFT_ERR_NO_PART);
    Tag current = part_draft(part).current_drawing;
    // layout_option is ignored; the default part must have a current drawing that find_drawing
    // still knows.
    DRAFT_REQUIRE(find_drawing(current) != nullptr, QX_DRAFT_ERR_NO_DRAWING);
    store().display_state = 2;
    return 0;
}

extern "C" int QX_DRAW_cycle_members(tag_t drawing, int mode, tag_t* member) {
    QX_CHECK_FAIL("QX_DRAW_cycle_members");
    (void)mode;
    DRAFT_REQUIRE(member != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    const Drawing* d = find_drawing(drawing);
    DRAFT_REQUIRE(d != nullptr, QX_DRAFT_ERR_BAD_TAG);
    // Members are the drawing's views first, then the part's live objects whose drawing_of is this
    // drawing; mode is ignored.
    std::vector<Tag> on;
    for (Tag v : d->views)
        on.push_back(v);
    for (Tag t : part_draft(d->part).objects) {
        if (alive_object(t) != nullptr && drawing_of(t) == drawing) on.push_back(t);
    }
    // On entry *member is the previous member, or kNullTag to start. On return it is the next
    // member, or kNullTag at the end or when the previous one is not in the list. Example: with
    // {v1, v2, n1}, passing v2 gives n1 and passing n1 gives kNullTag.
    Tag after = *member;
    *member = kNullTag;
    auto it = after == kNullTag ? on.begin() : std::find(on.begin(), on.end(), after);
    if (after != kNullTag && it != on.end()) ++it;
    if (it != on.end()) *member = *it;
    return 0;
}
