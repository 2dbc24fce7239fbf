// Common helpers of the drafting store: part drafting records, lookups, object creation and
// deletion, view mapping.
#include "draft/draft_store.h"

#include "draft/draft_adapters.h"
#include "model/parts.h"
#include "qx/drf.h"
#include "qx/memory.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace qx::draft {

namespace {

// Name and orientation of one model view that part_draft makes for each new part; the matrix rows
// are the view's X axis, Y axis and viewing direction.
struct StandardView {
    const char* name;
    Mat3 matrix;
};

// Orientation of the standard model views every part has.
const StandardView kStandardViews[] = {
    {"TOP", {1, 0, 0, 0, 1, 0, 0, 0, 1}},
    {"FRONT", {1, 0, 0, 0, 0, 1, 0, -1, 0}},
    {"RIGHT", {0, 1, 0, 0, 0, 1, 1, 0, 0}},
    {"BACK", {-1, 0, 0, 0, 0, 1, 0, 1, 0}},
    {"BOTTOM", {1, 0, 0, 0, -1, 0, 0, 0, -1}},
    {"LEFT", {0, -1, 0, 0, 0, 1, -1, 0, 0}},
    {"ISOMETRIC",
     {0.7071067811865476, 0.7071067811865476, 0, -0.4082482904638631, 0.4082482904638631, 0.8164965809277261,
      0.5773502691896258, -0.5773502691896258, 0.5773502691896258}},
};

// Only part_draft calls this, on a part's first use. It fills all nine sets first, then overwrites
// chosen entries with sizes that depend on the part's units. The hatch set is indexed one below
// its constant.
void default_preferences(PartDraft& draft, Tag part) {
    // Plain, recognisable defaults: each set starts with its own number so tests can tell them apart.
    for (int s = 0; s < kPrefSets; ++s) {
        PreferenceSet& set = draft.prefs[static_cast<size_t>(s)];
        for (int i = 0; i < kPrefInts; ++i)
            set.ints[static_cast<size_t>(i)] = (i == 0) ? s + 1 : 0;
        for (int i = 0; i < kPrefDoubles; ++i)
            set.doubles[static_cast<size_t>(i)] = 0.0;
    }
    // Sizes in the part's own units: an inch part letters at 0.125 in, a metric one at 3.5 mm.
    const bool inch = adapter_part_units(part) == kUnitsInch;
    auto& lettering = draft.prefs[0];
    lettering.doubles[0] = inch ? 0.125 : 3.5; // character size
    lettering.doubles[1] = 0.9;                // aspect ratio
    auto& symbols = draft.prefs[1];
    symbols.doubles[0] = inch ? 0.4 : 10.0; // ID symbol size (the balloon's diameter)
    symbols.doubles[9] = 1.0;
    auto& units = draft.prefs[2];
    units.ints[1] = 1;
    units.ints[10] = 1;
    auto& hatch = draft.prefs[QX_DRF_PREF_HATCH_FILL - 1];
    // Clears every int, including the set-number marker the loop wrote into ints[0], before the
    // three hatch flags are raised.
    hatch.ints.fill(0);
    hatch.ints[QX_DRF_HATCH_BACKGROUND] = 1;
    hatch.ints[QX_DRF_HATCH_CROSSHATCH] = 1;
    hatch.ints[QX_DRF_HATCH_ASSEMBLY] = 1;
    hatch.doubles[QX_DRF_HATCH_DISTANCE] = inch ? 0.12 : 3.0;
    hatch.doubles[QX_DRF_HATCH_ANGLE] = 45.0;
}

} // namespace

// Returns the part's record if one exists. Otherwise it creates one with default preferences and
// the seven standard model views, and makes the first of them ("TOP") the work view. The views
// come from new_object, not make_object, so they are not listed in the part's annotation objects
// and the part is not marked changed.
PartDraft& part_draft(Tag part) {
    DraftStore& s = store();
    auto it = s.parts.find(part);
    if (it != s.parts.end()) return it->second;
    PartDraft& draft = s.parts[part];
    default_preferences(draft, part);
    for (const StandardView& sv : kStandardViews) {
        ObjectHeader& header = new_object(kViewType, kViewModel, part, sv.name);
        View& view = store().views[header.tag];
        view.part = part;
        view.base_name = sv.name;
        view.matrix = sv.matrix;
        store().parts[part].model_views.push_back(header.tag);
    }
    PartDraft& made = store().parts[part];
    made.work_view = made.model_views.front();
    return made;
}

// A part tag that is set but no longer found is skipped, so a stale display part falls through to
// the work part, then to kNullTag.
Tag default_part() {
    const PartStore& parts = part_store();
    if (parts.display_part != kNullTag && find_part(parts.display_part) != nullptr) return parts.display_part;
    if (parts.work_part != kNullTag && find_part(parts.work_part) != nullptr) return parts.work_part;
    return kNullTag;
}

namespace {
// Checks alive_object before the map. Deleting an object kills its tag but leaves its map entry,
// so this check is what hides deleted objects from every find_* call.
template <class T> T* find_in(std::map<Tag, T>& map, Tag tag) {
    if (alive_object(tag) == nullptr) return nullptr;
    auto it = map.find(tag);
    return it == map.end() ? nullptr : &it->second;
}
} // namespace

Drawing* find_drawing(Tag tag) {
    return find_in(store().drawings, tag);
}
View* find_view(Tag tag) {
    return find_in(store().views, tag);
}
Note* find_note(Tag tag) {
    return find_in(store().notes, tag);
}
TabularNote* find_table(Tag tag) {
    return find_in(store().tables, tag);
}
Row* find_row(Tag tag) {
    return find_in(store().rows, tag);
}
Cell* find_cell(Tag tag) {
    return find_in(store().cells, tag);
}
PartsList* find_parts_list(Tag tag) {
    return find_in(store().parts_lists, tag);
}

// Calls part_draft first, which on a part's first use makes the model views. The header is then
// fetched again by tag rather than returning the reference new_object gave.
ObjectHeader& make_object(int type, int subtype, Tag part, const std::string& name) {
    ObjectHeader& header = new_object(type, subtype, part, name);
    Tag tag = header.tag;
    part_draft(part).objects.push_back(tag);
    drafting_changed(part);
    return *find_object(tag);
}

// A tag whose header has no part is treated as a part itself, so a part tag marks that part. A
// dead or unknown tag does nothing.
void drafting_changed(Tag object) {
    const ObjectHeader* header = alive_object(object);
    if (header == nullptr) return;
    adapter_part_changed(header->part != kNullTag ? header->part : object);
}

namespace {
void erase_from(std::vector<Tag>& list, Tag tag) {
    list.erase(std::remove(list.begin(), list.end(), tag), list.end());
}

void kill(Tag tag) {
    // The object table marks it deleted and tells every area (attributes, links ...).
    qx::delete_object(tag);
}
} // namespace

// Repeat calls on the same tag return at the alive check. This is what ends the mutual recursion
// between a parts list and its note, and between a table and its sections. The part is read from
// the header before kill.
void delete_drafting_object(Tag tag) {
    const ObjectHeader* header = alive_object(tag);
    if (header == nullptr) return;
    DraftStore& s = store();
    Tag part = header->part;
    drafting_changed(part);
    kill(tag);
    if (auto sl = s.section_lines.find(tag); sl != s.section_lines.end()) drop_section_curves(sl->second);
    if (auto pd = s.parts.find(part); pd != s.parts.end()) {
        erase_from(pd->second.objects, tag);
        erase_from(pd->second.drawings, tag);
        erase_from(pd->second.model_views, tag);
        if (pd->second.current_drawing == tag) pd->second.current_drawing = kNullTag;
        if (pd->second.parts_list == tag) pd->second.parts_list = kNullTag;
    }
    if (auto d = s.drawings.find(tag); d != s.drawings.end()) {
        // Takes a copy because deleting each view erases it from d->second.views below. A null
        // sheet view makes a call that returns at once.
        std::vector<Tag> views = d->second.views;
        views.push_back(d->second.sheet_view);
        for (Tag v : views)
            delete_drafting_object(v);
        // Annotation lying on the drawing goes with it.
        std::vector<Tag> on_it;
        for (auto& [t, n] : s.notes)
            if (n.drawing == tag) on_it.push_back(t);
        for (auto& [t, n] : s.symbols)
            if (n.drawing == tag) on_it.push_back(t);
        for (auto& [t, n] : s.tables)
            if (n.drawing == tag && n.parts_list == kNullTag) on_it.push_back(t);
        for (auto& [t, n] : s.origins)
            if (n.drawing == tag) on_it.push_back(t);
        for (auto& [t, n] : s.sheet_lines)
            if (n.drawing == tag) on_it.push_back(t);
        for (Tag t : on_it)
            delete_drafting_object(t);
        if (s.display_state == 2) {
            auto pd2 = s.parts.find(part);
            if (pd2 == s.parts.end() || pd2->second.current_drawing == kNullTag) s.display_state = 1;
        }
    }
    if (auto v = s.views.find(tag); v != s.views.end()) {
        if (auto d = s.drawings.find(v->second.drawing); d != s.drawings.end())
            erase_from(d->second.views, tag);
        // Orphans the section lines drawn in this view but keeps them.
        if (v->second.section_line != kNullTag) delete_drafting_object(v->second.section_line);
        // Section views of this parent lose their parent.
        for (auto& [lt, line] : s.section_lines) {
            if (line.parent == tag) line.parent = kNullTag;
        }
        if (auto pd = s.parts.find(part); pd != s.parts.end() && pd->second.work_view == tag)
            pd->second.work_view = kNullTag;
    }
    // The sections, rows and cells are killed directly, not through this function. Their own
    // branches below, which would remove rows from the table or delete the table again, never run
    // for them.
    if (auto t = s.tables.find(tag); t != s.tables.end()) {
        for (Tag sec : t->second.sections)
            kill(sec);
        for (Tag row : t->second.rows) {
            for (Tag cell : s.rows[row].cells)
                kill(cell);
            kill(row);
        }
        // Clears the parts list's link when this table is its note, so the list no longer names a
        // dead note.
        if (auto pl = s.parts_lists.find(t->second.parts_list);
            pl != s.parts_lists.end() && pl->second.note == tag) {
            pl->second.note = kNullTag;
        }
    }
    if (auto pl = s.parts_lists.find(tag); pl != s.parts_lists.end()) {
        if (pl->second.note != kNullTag) delete_drafting_object(pl->second.note);
    }
    // The table branch then kills all of the table's sections, including this one, which is
    // already dead.
    if (auto sec = s.sections.find(tag); sec != s.sections.end()) {
        // Deleting the section of a table deletes the table.
        delete_drafting_object(sec->second);
    }
    if (auto row = s.rows.find(tag); row != s.rows.end()) {
        for (Tag cell : row->second.cells)
            kill(cell);
        if (auto t = s.tables.find(row->second.note); t != s.tables.end()) erase_from(t->second.rows, tag);
    }
    // Margins and ordinate dimensions measured from a deleted origin are deleted with it.
    if (auto o = s.origins.find(tag); o != s.origins.end()) {
        std::vector<Tag> hanging;
        for (auto& [mt, m] : s.margins)
            if (m.origin == tag) hanging.push_back(mt);
        for (auto& [dt, d] : s.dimensions)
            if (d.origin == tag) hanging.push_back(dt);
        for (Tag h : hanging)
            delete_drafting_object(h);
    }
    for (auto& [gt, group] : s.groups)
        erase_from(group.members, tag);
}

// With size 10 and a 15-character text, 9 bytes are copied and buffer[9] ends it. An empty text
// leaves just the terminator.
void copy_text(char* buffer, size_t size, const std::string& text) {
    if (buffer == nullptr || size == 0) return;
    size_t n = std::min(size - 1, text.size());
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// An empty list allocates nothing.
Tag* host_tags(const std::vector<Tag>& tags) {
    if (tags.empty()) return nullptr;
    auto* out = static_cast<Tag*>(host_alloc(tags.size() * sizeof(Tag), QX_MEM_BLOCK));
    std::copy(tags.begin(), tags.end(), out);
    return out;
}

// The unsigned char cast keeps bytes above 127 from reaching toupper as negative values.
std::string upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// "FRONT@3" gives "FRONT". A name without '@' comes back whole, since find returns npos.
std::string base_of(const std::string& name) {
    return name.substr(0, name.find('@'));
}

namespace {
// A table on a live drawing follows the drawing's units. Otherwise it follows its part's units. A
// table with neither counts as metric.
bool inch_table(const TabularNote& table) {
    if (const Drawing* d = table.drawing == kNullTag ? nullptr : find_drawing(table.drawing))
        return d->units == 2;
    return table.part != kNullTag && adapter_part_units(table.part) == kUnitsInch;
}
} // namespace

double default_column_width(const TabularNote& table) {
    return inch_table(table) ? 1.5 : 40.0;
}

double default_row_height(const TabularNote& table) {
    return inch_table(table) ? 0.25 : 8.0;
}

// The width sums the first `columns` widths and uses the default for any missing ones. With
// max_height 40, row height 8, 1 heading and 10 body rows: fits = floor(5 + 1e-9) - 1 = 4,
// per_section 4, sections (10+3)/4 = 3. The 1e-9 keeps an exact quotient from flooring one short
// through rounding. The clamp gives each section at least one body row, even when the headings
// alone fill the height. With no limit or no body rows there is one section.
TableLayout table_layout(const TabularNote& table) {
    TableLayout l;
    for (int c = 0; c < table.columns; ++c)
        l.width +=
            static_cast<size_t>(c) < table.widths.size() ? table.widths[c] : default_column_width(table);
    l.row_height = default_row_height(table);
    for (Tag r : table.rows)
        ++(store().rows[r].heading ? l.headings : l.body);
    l.per_section = l.body;
    if (table.max_height > 0 && l.body > 0) {
        const int fits = static_cast<int>(std::floor(table.max_height / l.row_height + 1e-9)) - l.headings;
        l.per_section = std::clamp(fits, 1, l.body);
        l.sections = (l.body + l.per_section - 1) / l.per_section;
    }
    return l;
}

// In the example above, section 2 holds min(4, 10-8) = 2 body rows and stands 8*(1+2) = 24 high.
// It is shifted 2*width towards the overflow side, so with overflow -1 it lies to the left of the
// origin.
std::array<double, 4> section_box(const TabularNote& table, int index) {
    const TableLayout l = table_layout(table);
    const int body = std::min(l.per_section, l.body - index * l.per_section);
    const double height = l.row_height * static_cast<double>(l.headings + std::max(body, 0));
    const double x = table.origin[0] + table.overflow * l.width * index, y = table.origin[1];
    if (table.parts_list != kNullTag) return {x, y, x + l.width, y + height};
    return {x, y - height, x + l.width, y};
}

// Takes the union of every section's rectangle.
std::array<double, 4> table_box(const TabularNote& table) {
    std::array<double, 4> box = section_box(table, 0);
    const int sections = table_layout(table).sections;
    for (int i = 1; i < sections; ++i) {
        const std::array<double, 4> b = section_box(table, i);
        box = {std::min(box[0], b[0]), std::min(box[1], b[1]), std::max(box[2], b[2]),
               std::max(box[3], b[3])};
    }
    return box;
}

// Compares the part's units code directly against the drawing's units code (1 mm, 2 inch).
double units_factor(const View& view) {
    const Drawing* d = view.drawing == kNullTag ? nullptr : find_drawing(view.drawing);
    if (d == nullptr) return 1.0;
    const int part_units = adapter_part_units(view.part);
    if (part_units == d->units) return 1.0;
    return d->units == 2 ? 1.0 / 25.4 : 25.4;
}

// Measures from model_ref and projects onto the matrix's first two rows, so depth along the view
// direction is dropped. With the FRONT matrix, scale 1 and a zero model_ref, the model point
// (1,2,3) lands at ref_point plus (1,3).
Vec3 model_to_drawing(const View& view, const Vec3& p) {
    Vec3 d{p[0] - view.model_ref[0], p[1] - view.model_ref[1], p[2] - view.model_ref[2]};
    const Mat3& m = view.matrix;
    double x = m[0] * d[0] + m[1] * d[1] + m[2] * d[2];
    double y = m[3] * d[0] + m[4] * d[1] + m[5] * d[2];
    const double s = sheet_scale(view);
    return {view.ref_point[0] + s * x, view.ref_point[1] + s * y, 0.0};
}

// A zero scale is taken as 1 to avoid dividing by zero. The back-projection uses the transpose of
// the first two matrix rows. This undoes model_to_drawing only when those rows are orthonormal, as
// they are in kStandardViews. The result lies on the plane through model_ref across the view
// direction.
Vec3 drawing_to_model(const View& view, const Vec3& d) {
    double s = sheet_scale(view) != 0 ? sheet_scale(view) : 1.0;
    double x = (d[0] - view.ref_point[0]) / s;
    double y = (d[1] - view.ref_point[1]) / s;
    const Mat3& m = view.matrix;
    return {view.model_ref[0] + m[0] * x + m[3] * y, view.model_ref[1] + m[1] * x + m[4] * y,
            view.model_ref[2] + m[2] * x + m[5] * y};
}

} // namespace qx::draft
