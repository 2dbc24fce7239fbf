// Parts lists: fields, members, rows grouped by the key fields, records, the list's tabular note,
// and the bill-of-materials table handed to the export.
#include "draft/draft_adapters.h"
#include "draft/draft_api.h"
#include "draft/tables.h"
#include "model/parts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

using namespace qx;
using namespace qx::draft;

namespace {

// Builds and keeps a part's parts list. update_list walks the part's assembly and drops the
// members the ignore attributes exclude. It groups the rest into rows by reference set and
// key-field values, fills each row's cells, then rewrites the list's tabular note through
// fill_note. When the host chose the spot, it also places the note clear of the border, title
// block, views and other tables. The exported C functions make at most one list per part, change
// its fields and note, and read back its members, rows and records; field changes reach the rows
// and note only at the next update. BomData copies a list's labels, attributes and cells into wide
// strings and pointer tables for the export.
constexpr const char* kIgnoreMember = "PLIST_IGNORE_MEMBER";
constexpr const char* kIgnoreSubassembly = "PLIST_IGNORE_SUBASSEMBLY";

// The ignore attributes of one update, read once for the whole assembly so that the update stays
// linear in the number of occurrences. An attribute counts as carried unless its value is "0".
class IgnoreFlags {
public:
    // Both holder maps are filled here, once per update, so each later check is a hash lookup
    // rather than an attribute read.
    IgnoreFlags()
        : member_(adapter_string_attribute_holders(kIgnoreMember)),
          subassembly_(adapter_string_attribute_holders(kIgnoreSubassembly)) {}
    bool member(Tag object) const { return carried(member_, object); }
    bool subassembly(Tag object) const { return carried(subassembly_, object); }

private:
    using Holders = std::unordered_map<Tag, std::string>;
    // A null tag never counts. An object counts only when it holds the attribute and its value is
    // anything but "0", so an empty value counts too.
    static bool carried(const Holders& holders, Tag object) {
        if (object == kNullTag) return false;
        auto it = holders.find(object);
        return it != holders.end() && it->second != "0";
    }
    Holders member_, subassembly_;
};

// Format text of a field: justification letter, the first text with its length in two digits, the
// data-type letter and width, for reals "." and the decimal places, then "." and the second text
// with its length in two digits. Texts longer than 99 characters are cut.
std::string compose_format(const QX_PLIST_field_format_t* f) {
    // With no format the defaults give left, text, width 20 and empty texts, so the result is
    // "L00A20.00". A real of width 10 with 2 places and first text "X" gives "L01XF10.2.00". A
    // justification other than 2 or 3 reads as left, a data type other than 2 or 3 as text, and a
    // width of zero or less as 20.
    int justification = f != nullptr ? f->justification : 1;
    int type = f != nullptr ? f->data_type : 1;
    int width = f != nullptr && f->width > 0 ? f->width : 20;
    // strnlen bounds each text by its array, so a text that fills the array without a terminator
    // is read only to the array's end.
    std::string first =
        f != nullptr ? std::string(f->first_text, strnlen(f->first_text, sizeof f->first_text)) : "";
    std::string second =
        f != nullptr ? std::string(f->second_text, strnlen(f->second_text, sizeof f->second_text)) : "";
    first = first.substr(0, 99);
    second = second.substr(0, 99);
    // Holds a two-digit length; the cut to 99 characters keeps every length within two digits.
    char length[8];
    std::string out(1, justification == 2 ? 'C' : justification == 3 ? 'R' : 'L');
    std::snprintf(length, sizeof length, "%02d", static_cast<int>(first.size()));
    out += length;
    out += first;
    out += type == 2 ? 'I' : type == 3 ? 'F' : 'A';
    out += std::to_string(width);
    if (type == 3) {
        out += '.';
        out += std::to_string(f != nullptr ? f->decimal_places : 0);
    }
    out += '.';
    std::snprintf(length, sizeof length, "%02d", static_cast<int>(second.size()));
    out += length;
    out += second;
    return out;
}

// Values of a member, cached per part for the part's own attributes and names.
class ValueSource {
public:
    // Looks the prototype up from the occurrence; callers that already hold it use the overload
    // below.
    std::string value(Tag occurrence, const std::string& attribute, size_t row_index, int quantity) {
        return value(occurrence, adapter_prototype(occurrence), attribute, row_index, quantity);
    }
    std::string value(Tag occurrence, Tag part, const std::string& attribute, size_t row_index,
                      int quantity) {
        // The three $ names are computed here. After them, an attribute on the occurrence wins
        // over one on the part. CALLOUT falls back to the 1-based row number only when neither
        // carries it, and any other attribute found nowhere is empty.
        if (attribute == "$PART_NAME") return part_name(part);
        if (attribute == "$COMPONENT_NAME") return adapter_component_name(occurrence);
        if (attribute == "$QTY") return std::to_string(quantity);
        std::string text;
        if (adapter_string_attribute(occurrence, attribute, &text)) return text;
        if (adapter_string_attribute(part, attribute, &text)) return text;
        if (attribute == "CALLOUT") return std::to_string(row_index + 1);
        return {};
    }
    // Reads each part's name once per source; the returned reference stays valid while the source
    // lives, since entries are only added.
    const std::string& part_name(Tag part) {
        auto it = names_.find(part);
        if (it == names_.end()) it = names_.emplace(part, adapter_part_name(part)).first;
        return it->second;
    }

private:
    std::unordered_map<Tag, std::string> names_;
};

// An occurrence kept with its prototype, so the grouping need not look the prototype up again.
struct Member {
    Tag occurrence;
    Tag prototype;
};

// Walks depth first and adds each member before its children, so members come in assembly order. A
// subassembly flag on the occurrence or its prototype skips that occurrence and everything under
// it. A member flag skips only the occurrence, and its children are still visited.
void collect_members(Tag parent, const IgnoreFlags& flags, std::vector<Member>* members) {
    for (Tag occ : adapter_child_occurrences(parent)) {
        Tag proto = adapter_prototype(occ);
        // The whole sub-assembly is left out; an ignored member only itself.
        if (flags.subassembly(proto) || flags.subassembly(occ)) continue;
        if (!flags.member(proto) && !flags.member(occ)) members->push_back({occ, proto});
        collect_members(occ, flags, members);
    }
}

// The list's note: its heading rows (one of field labels, or a template's own), then a row for each
// row of the list.
void fill_note(PartsList& list) {
    // Returns without change when the note's table is gone.
    TabularNote* t = find_table(list.note);
    if (t == nullptr) return;
    // A list with no fields still gets one column, whose cells are written empty.
    int columns = static_cast<int>(std::max<size_t>(1, list.fields.size()));
    // A column count that no longer matches the fields removes every row, and with it any template
    // headings, so the note becomes a plain one. The removal loop walks a copy of the row tags
    // rather than t->rows itself.
    if (t->columns != columns) {
        std::vector<Tag> old = t->rows;
        for (Tag r : old)
            remove_row(r);
        // t is looked up again after each row change, here and below, rather than kept across one.
        t = find_table(list.note);
        t->columns = columns;
        list.templated = false;
    }
    // A table without a heading row gets one at the top.
    size_t headings = static_cast<size_t>(heading_count(*t));
    if (headings == 0) {
        make_row(list.note, 0, true);
        t = find_table(list.note);
        headings = 1;
    }
    // The row count is set to one per list row plus the headings, by adding or removing rows at
    // the end.
    size_t wanted = list.rows.size() + headings;
    while (t->rows.size() < wanted) {
        make_row(list.note, static_cast<int>(t->rows.size()), false);
        t = find_table(list.note);
    }
    while (t->rows.size() > wanted) {
        remove_row(t->rows.back());
        t = find_table(list.note);
    }
    // A template's headings stay as the template wrote them, while a plain note rewrites only its
    // last heading row with the field labels. For example, with two headings and no template, r
    // starts at 1: row 1 gets the labels and row 2 gets list row 0. Columns past the fields are
    // cleared.
    for (size_t r = list.templated ? headings : headings - 1; r < t->rows.size(); ++r) {
        const Row& row = store().rows[t->rows[r]];
        for (size_t c = 0; c < row.cells.size(); ++c) {
            std::string text;
            if (c < list.fields.size())
                text = r < headings ? list.fields[c].label : list.rows[r - headings].cells[c];
            store().cells[row.cells[c]].text = text;
        }
    }
}

// Declared ahead because update_list calls it.
void place_on_sheet(TabularNote& table);

// Rebuilds members, rows and cells from the assembly, then the note. Rows keep the order in which
// their first member was met, and each row's cells come from that first member.
void update_list(PartsList& list) {
    const IgnoreFlags flags;
    std::vector<Member> members;
    collect_members(list.part, flags, &members);
    list.members.clear();
    list.members.reserve(members.size());
    for (const Member& m : members)
        list.members.push_back(m.occurrence);
    // Indices of the key fields in field order; their values, in that order, make the grouping
    // key.
    std::vector<size_t> keys;
    for (size_t f = 0; f < list.fields.size(); ++f) {
        if (list.fields[f].kind == QX_PLIST_FIELD_KEY) keys.push_back(f);
    }
    ValueSource source;
    std::unordered_map<std::string, size_t> row_of_key;
    list.rows.clear();
    std::string key;
    for (const Member& m : members) {
        // Members of a row share the values of the key fields (the part, without key fields) and
        // the reference set they show their part through.
        key = adapter_reference_set(m.occurrence);
        // The separators end the reference set and each key value, so key values "AB","C" and
        // "A","BC" give different keys. With no key fields the prototype tag is used, so each part
        // gets its own row per reference set.
        key += '\x1e';
        if (keys.empty()) {
            key += std::to_string(m.prototype);
        } else {
            for (size_t f : keys) {
                // Key values are read with row 0 and quantity 0, as neither is known yet: a $QTY
                // key is always "0", and a CALLOUT key carried by no object is "1".
                key += source.value(m.occurrence, m.prototype, list.fields[f].attribute, 0, 0);
                key += '\x1f';
            }
        }
        // emplace keeps the first index for a key, so a later member with the same key joins that
        // row.
        auto [it, fresh] = row_of_key.emplace(key, list.rows.size());
        if (fresh) {
            PlistRow row;
            row.key = key;
            row.part_name = source.part_name(m.prototype);
            list.rows.push_back(std::move(row));
        }
        PlistRow& row = list.rows[it->second];
        row.members.push_back(m.occurrence);
        // A row grouped by key fields can mix prototypes, so parts keeps each prototype with its
        // member count, in order of first appearance.
        auto part = std::find_if(row.parts.begin(), row.parts.end(),
                                 [&](const auto& p) { return p.first == m.prototype; });
        if (part == row.parts.end())
            row.parts.push_back({m.prototype, 1});
        else
            ++part->second;
    }
    // For example, two occurrences of one part shown through the same reference set make one row.
    // For row 0, QTY gives "2" and PC NO gives "1", unless an object carries CALLOUT.
    for (size_t r = 0; r < list.rows.size(); ++r) {
        PlistRow& row = list.rows[r];
        int quantity = static_cast<int>(row.members.size());
        row.cells.clear();
        for (const PlistField& field : list.fields) {
            row.cells.push_back(source.value(row.members.front(), field.attribute, r, quantity));
        }
    }
    ++list.updates;
    fill_note(list);
    // Only a list whose spot the host chose is placed again to fit its new size; one the user
    // placed stays where it is.
    if (list.placed_by_host) {
        if (TabularNote* table = find_table(list.note)) place_on_sheet(*table);
    }
}

PartsList* plist_of(tag_t tag) {
    return find_parts_list(tag);
}

using Box = std::array<double, 4>; // x low, y low, x high, y high

// The overlap must exceed 1e-6 on both axes, so boxes that only touch along an edge do not
// overlap.
bool overlaps(const Box& a, const Box& b) {
    const double gap = 1e-6;
    return a[0] < b[2] - gap && b[0] < a[2] - gap && a[1] < b[3] - gap && b[1] < a[3] - gap;
}

// Each side may stick out past the outer box by up to 1e-6.
bool inside(const Box& inner, const Box& outer) {
    const double gap = 1e-6;
    return inner[0] >= outer[0] - gap && inner[1] >= outer[1] - gap && inner[2] <= outer[2] + gap &&
           inner[3] <= outer[3] + gap;
}

// From the inverted start box {big, big, -big, -big}, the first point makes the box that point. A
// box no point reached keeps its low values above its high ones, which place_on_sheet tests for.
void grow(Box& box, const Vec3& p) {
    box[0] = std::min(box[0], p[0]);
    box[1] = std::min(box[1], p[1]);
    box[2] = std::max(box[2], p[0]);
    box[3] = std::max(box[3], p[1]);
}

// A parts list asked for at the sheet's corner (its origin, where nothing can stand) goes where a
// drafter puts it: on the border's bottom right, above the title block, when it fits there clear
// of the views; else beside the title block, else in the border's top right corner. The border
// is the sheet's thick lines (the sheet's edge less 10 mm without them), the title block its
// thin lines.
void place_on_sheet(TabularNote& table) {
    const Drawing* d = find_drawing(table.drawing);
    if (d == nullptr) return;
    const double big = 1e300;
    Box frame{big, big, -big, -big}, title{big, big, -big, -big};
    // The border box spans every live weight-2 line on this drawing.
    for (const auto& [tag, l] : store().sheet_lines) {
        if (l.drawing != table.drawing || alive_object(tag) == nullptr || l.weight != 2) continue;
        grow(frame, l.start);
        grow(frame, l.end);
    }
    // The title block: the thin lines, and the thick ones that are not a side of the border.
    auto on_side = [&frame](const SheetLine& l) {
        const double e = 1e-6;
        for (int axis = 0; axis < 2; ++axis)
            for (double side : {frame[axis], frame[axis + 2]})
                if (std::fabs(l.start[axis] - side) < e && std::fabs(l.end[axis] - side) < e) return true;
        return false;
    };
    for (const auto& [tag, l] : store().sheet_lines) {
        if (l.drawing != table.drawing || alive_object(tag) == nullptr) continue;
        // Thick lines along a border side are the border itself and stay out of the title box;
        // thick lines elsewhere join it.
        if (l.weight == 2 && on_side(l)) continue;
        grow(title, l.start);
        grow(title, l.end);
    }
    // With no thick lines, the border is the sheet inset by 0.4 when the drawing's units are 2,
    // else by 10.
    if (frame[0] > frame[2]) {
        const double margin = d->units == 2 ? 0.4 : 10.0;
        frame = {margin, margin, d->width - margin, d->height - margin};
    }
    // The title box stays inverted when no line went into it.
    const bool has_title = title[0] <= title[2];
    std::vector<Box> taken;
    if (has_title) taken.push_back(title);
    for (Tag v : d->views)
        if (const View* view = find_view(v)) taken.push_back(view_borders(*view));
    // Other placed tables on the same drawing count as taken; an origin x at or below -1e5 marks
    // one not yet placed.
    for (const auto& [tag, other] : store().tables) {
        if (&other == &table || other.drawing != table.drawing || alive_object(tag) == nullptr) continue;
        if (other.origin[0] <= -1e5) continue; // not placed
        taken.push_back(table_box(other));
    }
    // Measured without sections, to get the full width and height.
    table.max_height = 0;
    const Box size = table_box(table);
    const double w = size[2] - size[0], h = size[3] - size[1];
    // The spots a list stands on (the title block's top, the border's bottom), where a list taller
    // than the room above goes on in sections to the left; then the top corners, where it hangs.
    std::vector<std::array<double, 2>> standing, spots;
    // With a title block, the first spot sets the table against the border's right on the title
    // block's top. The second puts the table's left edge on the title block's left, on its top.
    // The third sets it just left of the title block on the border's bottom.
    if (has_title) {
        standing.push_back({frame[2] - w, title[3]});
        standing.push_back({title[0], title[3]});
        standing.push_back({title[0] - w, frame[1]});
    } else {
        standing.push_back({frame[2] - w, frame[1]});
    }
    // Then the top right and top left corners, each set down from the border's top by the table's
    // height.
    spots = standing;
    spots.push_back({frame[2] - w, frame[3] - h});
    spots.push_back({frame[0], frame[3] - h});
    // Each try resets origin, section height and overflow, so a failed try does not change the
    // next one's box. A split try limits the sections to the room from the spot up to the border's
    // top.
    auto try_at = [&](const std::array<double, 2>& spot, bool split, bool clear) {
        table.origin = {spot[0], spot[1], 0};
        table.max_height = split ? frame[3] - spot[1] : 0;
        table.overflow = -1;
        const Box box = table_box(table);
        if (!inside(box, frame)) return false;
        return !clear ||
               std::none_of(taken.begin(), taken.end(), [&box](const Box& t) { return overlaps(box, t); });
    };
    // The tries run in order: every spot whole and clear, then the standing spots in sections and
    // clear, then the first spot whole, then in sections, overlapping anything but still inside
    // the border.
    for (const auto& spot : spots)
        if (try_at(spot, false, true)) return;
    for (const auto& spot : standing)
        if (try_at(spot, true, true)) return;
    // Nowhere clear: above the title block (or in the corner) all the same, inside the border, in
    // sections when it is taller than the room above.
    for (bool split : {false, true})
        if (try_at(spots.front(), split, false)) return;
    // As a last resort the table goes at the first spot whole, whatever it covers. Its x moves
    // right to the border's left when the table is wider than the room.
    table.max_height = 0;
    table.origin = {std::max(frame[0], spots.front()[0]), spots.front()[1], 0};
}

// A null origin counts as the corner, as does one within 1e-9 of 0 in both x and y.
bool at_sheet_corner(const double origin[3]) {
    return origin == nullptr || (std::fabs(origin[0]) < 1e-9 && std::fabs(origin[1]) < 1e-9);
}

// Places the list only when it was asked for at the corner, and marks it so later updates place it
// again.
void place_if_asked(Tag plist, const double origin[3]) {
    if (!at_sheet_corner(origin)) return;
    PartsList* list = find_parts_list(plist);
    if (list == nullptr) return;
    if (TabularNote* table = find_table(list->note)) {
        place_on_sheet(*table);
        list->placed_by_host = true;
    }
}

} // namespace

// A null part means the default part. A part that already has a list gets that list back
// unchanged. Otherwise this makes a list with PC NO, PART NAME and QTY fields and a note, updates
// it, and places it when origin is null or at the corner.
extern "C" int QX_PLIST_create(tag_t part, const double origin[3], tag_t* plist) {
    QX_CHECK_FAIL("QX_PLIST_create");
    DRAFT_REQUIRE(plist != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    *plist = kNullTag;
    if (part == kNullTag) part = default_part();
    DRAFT_REQUIRE(part != kNullTag && find_part(part) != nullptr, QX_DRAFT_ERR_NO_PART);
    PartDraft& draft = part_draft(part);
    if (find_parts_list(draft.parts_list) != nullptr) {
        *plist = draft.parts_list;
        return 0;
    }
    Tag tag = make_object(kTableType, kPartsListSubtype, part).tag;
    PartsList& list = store().parts_lists[tag];
    list.part = part;
    list.fields = {{"PC NO", "", "CALLOUT", QX_PLIST_FIELD_READ_ONLY, compose_format(nullptr),
                    QX_PLIST_FIELD_READ_ONLY, 0, 0},
                   {"PART NAME", "", "$PART_NAME", QX_PLIST_FIELD_KEY, compose_format(nullptr),
                    QX_PLIST_FIELD_KEY, 0, 0},
                   {"QTY", "", "$QTY", QX_PLIST_FIELD_READ_ONLY, compose_format(nullptr),
                    QX_PLIST_FIELD_READ_ONLY, 0, 0}};
    Vec3 at = origin == nullptr ? Vec3{} : vec(origin);
    // The note goes in the part's current drawing; afterwards the list is reached through the
    // store again rather than through list.
    Tag note = make_table(part, part_draft(part).current_drawing, at, 1, 3, 1);
    store().tables[note].parts_list = tag;
    store().parts_lists[tag].note = note;
    // Registering the list on the part is what makes later creates return it.
    part_draft(part).parts_list = tag;
    update_list(store().parts_lists[tag]);
    place_if_asked(tag, origin);
    *plist = tag;
    return 0;
}

extern "C" int QX_PLIST_create_from_template(tag_t part, const char* template_spec, const double origin[3],
                                             tag_t* plist) {
    QX_CHECK_FAIL("QX_PLIST_create_from_template");
    DRAFT_REQUIRE(plist != nullptr && template_spec != nullptr && *template_spec != '\0',
                  QX_DRAFT_ERR_BAD_ARGUMENT);
    *plist = kNullTag;
    if (part == kNullTag) part = default_part();
    DRAFT_REQUIRE(part != kNullTag && find_part(part) != nullptr, QX_DRAFT_ERR_NO_PART);
    // A part that already has a list gets it from QX_PLIST_create, and the template is not read.
    if (find_parts_list(part_draft(part).parts_list) != nullptr) return QX_PLIST_create(part, origin, plist);
    TableTemplate layout;
    // The template is read before anything is made, so a failed read creates no list.
    DRAFT_REQUIRE(read_table_template(template_spec, true, &layout), QX_DRAFT_ERR_FILE);
    int rc = QX_PLIST_create(part, origin, plist);
    if (rc != 0) return rc;
    PartsList& list = store().parts_lists.at(*plist);
    // The template's fields, when it has any, replace the three defaults.
    if (!layout.fields.empty()) list.fields = layout.fields;
    // The template's table takes the place of the plain note when it fits the fields.
    if (layout.columns == static_cast<int>(list.fields.size())) {
        Tag old = list.note;
        Vec3 at = origin == nullptr ? Vec3{} : vec(origin);
        Tag note = make_table_from_template(part, part_draft(part).current_drawing, at, layout);
        store().tables.at(note).parts_list = *plist;
        PartsList& again = store().parts_lists.at(*plist);
        again.note = note;
        again.templated = true;
        // The plain note is deleted only after the template's note is linked to the list.
        delete_drafting_object(old);
    }
    // Runs again for the template's fields and note; when the plain note stayed with a changed
    // field count, fill_note rebuilds it for the new column count.
    update_list(store().parts_lists.at(*plist));
    place_if_asked(*plist, origin);
    return 0;
}

// Gives kNullTag with success when the part has no list.
extern "C" int QX_PLIST_ask_tag(tag_t part, tag_t* plist) {
    QX_CHECK_FAIL("QX_PLIST_ask_tag");
    DRAFT_REQUIRE(plist != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    *plist = kNullTag;
    if (part == kNullTag) part = default_part();
    DRAFT_REQUIRE(part != kNullTag, QX_DRAFT_ERR_NO_PART);
    Tag list = part_draft(part).parts_list;
    if (find_parts_list(list) != nullptr) *plist = list;
    return 0;
}

// Uses the work part, not the default part; with no work part or no list it gives kNullTag with
// success.
extern "C" int KQDES_BOM_get_plist(tag_t* plist) {
    QX_CHECK_FAIL("KQDES_BOM_get_plist");
    DRAFT_REQUIRE(plist != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    *plist = kNullTag;
    Tag part = part_store().work_part;
    if (part == kNullTag || find_part(part) == nullptr) return 0;
    Tag list = part_draft(part).parts_list;
    if (find_parts_list(list) != nullptr) *plist = list;
    return 0;
}

extern "C" int QX_PLIST_update(tag_t plist) {
    QX_CHECK_FAIL("QX_PLIST_update");
    drafting_changed(plist);
    PartsList* list = plist_of(plist);
    DRAFT_REQUIRE(list != nullptr, QX_DRAFT_ERR_BAD_TAG);
    update_list(*list);
    return 0;
}

// When the note is gone, a plain one is made at the origin and filled from the current rows,
// without an update.
extern "C" int QX_PLIST_ask_note(tag_t plist, tag_t* note) {
    QX_CHECK_FAIL("QX_PLIST_ask_note");
    DRAFT_REQUIRE(note != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    PartsList* list = plist_of(plist);
    DRAFT_REQUIRE(list != nullptr, QX_DRAFT_ERR_BAD_TAG);
    if (find_table(list->note) == nullptr) {
        int columns = static_cast<int>(std::max<size_t>(1, list->fields.size()));
        Tag made = make_table(list->part, part_draft(list->part).current_drawing, Vec3{}, 1, columns, 1);
        store().tables[made].parts_list = plist;
        // The list is looked up again after make_table rather than through the earlier pointer.
        list = plist_of(plist);
        list->note = made;
        fill_note(*list);
    }
    *note = list->note;
    return 0;
}

// Replaces any note with a plain one at origin, which later updates leave in place; a null note
// output is accepted.
extern "C" int QX_PLIST_create_note(tag_t plist, const double origin[3], tag_t* note) {
    QX_CHECK_FAIL("QX_PLIST_create_note");
    DRAFT_REQUIRE(origin != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    PartsList* list = plist_of(plist);
    DRAFT_REQUIRE(list != nullptr, QX_DRAFT_ERR_BAD_TAG);
    if (find_table(list->note) != nullptr) delete_drafting_object(list->note);
    list = plist_of(plist);
    int columns = static_cast<int>(std::max<size_t>(1, list->fields.size()));
    Tag made = make_table(list->part, part_draft(list->part).current_drawing, vec(origin), 1, columns, 1);
    store().tables[made].parts_list = plist;
    list = plist_of(plist);
    list->note = made;
    list->placed_by_host = false; // where the user asked for it
    fill_note(*list);
    if (note != nullptr) *note = made;
    return 0;
}

// Only stored; no update or redraw follows.
extern "C" int QX_PLIST_set_display_modes(tag_t plist, const char* attribute, int mode1, int mode2, int mode3,
                                          int mode4, int mode5, int symbol_type, double factor) {
    QX_CHECK_FAIL("QX_PLIST_set_display_modes");
    drafting_changed(plist);
    PartsList* list = plist_of(plist);
    DRAFT_REQUIRE(list != nullptr, QX_DRAFT_ERR_BAD_TAG);
    list->display_attribute = text_or_empty(attribute);
    list->display_ints = {mode1, mode2, mode3, mode4, mode5, symbol_type};
    list->display_scale = factor;
    return 0;
}

// The attribute is copied into a 133-character buffer and the six stored integers into modes.
extern "C" int QX_PLIST_ask_display_modes(tag_t plist, char attribute[133], int modes[6], double* factor) {
    QX_CHECK_FAIL("QX_PLIST_ask_display_modes");
    DRAFT_REQUIRE(attribute != nullptr && modes != nullptr && factor != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    const PartsList* list = plist_of(plist);
    DRAFT_REQUIRE(list != nullptr, QX_DRAFT_ERR_BAD_TAG);
    copy_text(attribute, 133, list->display_attribute);
    std::copy(list->display_ints.begin(), list->display_ints.end(), modes);
    *factor = list->display_scale;
    return 0;
}

extern "C" int QX_KQ_ask_field_count_of_plist(tag_t plist, int* count) {
    QX_CHECK_FAIL("QX_KQ_ask_field_count_of_plist");
    DRAFT_REQUIRE(count != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    const PartsList* list = plist_of(plist);
    DRAFT_REQUIRE(list != nullptr, QX_DRAFT_ERR_BAD_TAG);
    *count = static_cast<int>(list->fields.size());
    return 0;
}

// index is 1-based, from 1 to the field count.
extern "C" int QX_PLIST_ask_field(tag_t plist, int index, char label[133], char alt_label[133],
                                  char attribute[133], int* kind) {
    QX_CHECK_FAIL("QX_PLIST_ask_field");
    DRAFT_REQUIRE(label != nullptr && alt_label != nullptr && attribute != nullptr && kind != nullptr,
                  QX_DRAFT_ERR_BAD_ARGUMENT);
    const PartsList* list = plist_of(plist);
    DRAFT_REQUIRE(list != nullptr, QX_DRAFT_ERR_BAD_TAG);
    DRAFT_REQUIRE(index >= 1 && index <= static_cast<int>(list->fields.size()), QX_DRAFT_ERR_INDEX);
    const PlistField& f = list->fields[static_cast<size_t>(index - 1)];
    copy_text(label, 133, f.label);
    copy_text(alt_label, 133, f.alt_label);
    copy_text(attribute, 133, f.attribute);
    *kind = f.kind;
    return 0;
}

// Gives the field's three stored integers (i1 to i3) instead of its kind, plus its format text,
// through 257-character buffers.
extern "C" int QX_KQ_ask_field_info_for_plist(tag_t plist, int index, char label[257], char alt_label[257],
                                              char attribute[257], char format[257], int* kind, int* int2,
                                              int* int3) {
    QX_CHECK_FAIL("QX_KQ_ask_field_info_for_plist");
    DRAFT_REQUIRE(label != nullptr && alt_label != nullptr && attribute != nullptr && format != nullptr &&
                      kind != nullptr && int2 != nullptr && int3 != nullptr,
                  QX_DRAFT_ERR_BAD_ARGUMENT);
    const PartsList* list = plist_of(plist);
    DRAFT_REQUIRE(list != nullptr, QX_DRAFT_ERR_BAD_TAG);
    DRAFT_REQUIRE(index >= 1 && index <= static_cast<int>(list->fields.size()), QX_DRAFT_ERR_INDEX);
    const PlistField& f = list->fields[static_cast<size_t>(index - 1)];
    copy_text(label, 257, f.label);
    copy_text(alt_label, 257, f.alt_label);
    copy_text(attribute, 257, f.attribute);
    copy_text(format, 257, f.format);
    *kind = f.i1;
    *int2 = f.i2;
    *int3 = f.i3;
    return 0;
}

// index may be one past the last field, which appends. Texts are cut to 256 characters, kind is
// stored both as the kind and as the first integer, and rows keep their old cells until the next
// update.
extern "C" int QX_PLIST_define_field(tag_t plist, int index, const char* label, const char* alt_label,
                                     const char* attribute, const QX_PLIST_field_format_t* format, int kind,
                                     int int2, int int3) {
    QX_CHECK_FAIL("QX_PLIST_define_field");
    drafting_changed(plist);
    PartsList* list = plist_of(plist);
    DRAFT_REQUIRE(list != nullptr, QX_DRAFT_ERR_BAD_TAG);
    DRAFT_REQUIRE(index >= 1 && index <= static_cast<int>(list->fields.size()) + 1, QX_DRAFT_ERR_INDEX);
    PlistField field{text_or_empty(label).substr(0, 256),
                     text_or_empty(alt_label).substr(0, 256),
                     text_or_empty(attribute).substr(0, 256),
                     kind,
                     compose_format(format),
                     kind,
                     int2,
                     int3};
    if (index == static_cast<int>(list->fields.size()) + 1)
        list->fields.push_back(field);
    else
        list->fields[static_cast<size_t>(index - 1)] = field;
    return 0;
}

// Inserts before position, where count + 1 appends, as left-justified text of the given width. A
// width of zero or less becomes 20 in the format, and the rows are not updated.
extern "C" int QX_PLIST_insert_field(tag_t plist, int position, const char* label, const char* attribute,
                                     int kind, int int2, int int3, int width) {
    QX_CHECK_FAIL("QX_PLIST_insert_field");
    drafting_changed(plist);
    PartsList* list = plist_of(plist);
    DRAFT_REQUIRE(list != nullptr, QX_DRAFT_ERR_BAD_TAG);
    DRAFT_REQUIRE(position >= 1 && position <= static_cast<int>(list->fields.size()) + 1, QX_DRAFT_ERR_INDEX);
    QX_PLIST_field_format_t format{};
    format.justification = 1;
    format.data_type = 1;
    format.width = width;
    PlistField field{text_or_empty(label).substr(0, 256),
                     "",
                     text_or_empty(attribute).substr(0, 256),
                     kind,
                     compose_format(&format),
                     kind,
                     int2,
                     int3};
    list->fields.insert(list->fields.begin() + (position - 1), field);
    return 0;
}

// Counts the members found at the last update, which can exceed the row count when rows group
// several members.
extern "C" int QX_KQ_ask_member_count_of_plist(tag_t plist, int* count) {
    QX_CHECK_FAIL("QX_KQ_ask_member_count_of_plist");
    DRAFT_REQUIRE(count != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    const PartsList* list = plist_of(plist);
    DRAFT_REQUIRE(list != nullptr, QX_DRAFT_ERR_BAD_TAG);
    *count = static_cast<int>(list->members.size());
    return 0;
}

// Members come in the assembly order of the last update, in a host-allocated array.
extern "C" int QX_PLIST_ask_members(tag_t plist, int* count, tag_t** members) {
    QX_CHECK_FAIL("QX_PLIST_ask_members");
    DRAFT_REQUIRE(count != nullptr && members != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    const PartsList* list = plist_of(plist);
    DRAFT_REQUIRE(list != nullptr, QX_DRAFT_ERR_BAD_TAG);
    *count = static_cast<int>(list->members.size());
    *members = host_tags(list->members);
    return 0;
}

extern "C" int QX_PLIST_ask_row_count(tag_t plist, int* count) {
    QX_CHECK_FAIL("QX_PLIST_ask_row_count");
    DRAFT_REQUIRE(count != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    const PartsList* list = plist_of(plist);
    DRAFT_REQUIRE(list != nullptr, QX_DRAFT_ERR_BAD_TAG);
    *count = static_cast<int>(list->rows.size());
    return 0;
}

// Returns a host-allocated string, empty when the row lies past the grouped rows or the value is
// found nowhere.
extern "C" int QX_KQ_ask_record_info(tag_t plist, int row, const char* attribute, char** value) {
    QX_CHECK_FAIL("QX_KQ_ask_record_info");
    DRAFT_REQUIRE(attribute != nullptr && value != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    *value = nullptr;
    const PartsList* list = plist_of(plist);
    DRAFT_REQUIRE(list != nullptr, QX_DRAFT_ERR_BAD_TAG);
    // Rows run 1 .. member count; a row past the last grouped row has empty values.
    DRAFT_REQUIRE(row >= 1 && row <= static_cast<int>(std::max(list->members.size(), list->rows.size())),
                  QX_DRAFT_ERR_INDEX);
    std::string text;
    if (row <= static_cast<int>(list->rows.size())) {
        const PlistRow& r = list->rows[static_cast<size_t>(row - 1)];
        bool found = false;
        // The first field with this attribute gives its stored cell. Any other attribute is read
        // fresh from the row's first member, with the row's number and member count.
        for (size_t f = 0; f < list->fields.size(); ++f) {
            if (list->fields[f].attribute == attribute) {
                text = r.cells[f];
                found = true;
                break;
            }
        }
        if (!found && !r.members.empty()) {
            ValueSource source;
            text = source.value(r.members.front(), attribute, static_cast<size_t>(row - 1),
                                static_cast<int>(r.members.size()));
        }
    }
    *value = host_strdup(text.c_str());
    return 0;
}

// Gives one entry per prototype in each row, in row order. A part split over two rows, by
// reference set or key values, is named twice, each time with its count in that row.
extern "C" int QX_PLIST_ask_part_names(tag_t plist, int* count, char*** part_names, int** quantities) {
    QX_CHECK_FAIL("QX_PLIST_ask_part_names");
    DRAFT_REQUIRE(count != nullptr && part_names != nullptr && quantities != nullptr,
                  QX_DRAFT_ERR_BAD_ARGUMENT);
    const PartsList* list = plist_of(plist);
    DRAFT_REQUIRE(list != nullptr, QX_DRAFT_ERR_BAD_TAG);
    std::vector<std::string> names;
    std::vector<int> per_part;
    for (const PlistRow& row : list->rows) {
        for (const auto& [part, members] : row.parts) {
            names.push_back(adapter_part_name(part));
            per_part.push_back(members);
        }
    }
    // One slot more than the entries, so the allocation is never of size zero.
    auto* counts = static_cast<int*>(host_alloc(sizeof(int) * (per_part.size() + 1), QX_MEM_BLOCK));
    std::copy(per_part.begin(), per_part.end(), counts);
    *count = static_cast<int>(names.size());
    *part_names = host_strings(names);
    *quantities = counts;
    return 0;
}

// cells is indexed column first, as cells[c][r], and filled only up to the smaller of the caller's
// and the list's sizes. Each old string is freed before its replacement goes in. Only option 0 is
// accepted, and a null column fails after the earlier columns were already filled.
extern "C" int QX_PLIST_ask_records(tag_t plist, int option, int n_columns, int n_rows, char*** cells) {
    QX_CHECK_FAIL("QX_PLIST_ask_records");
    DRAFT_REQUIRE(cells != nullptr && n_columns >= 0 && n_rows >= 0 && option == 0,
                  QX_DRAFT_ERR_BAD_ARGUMENT);
    const PartsList* list = plist_of(plist);
    DRAFT_REQUIRE(list != nullptr, QX_DRAFT_ERR_BAD_TAG);
    int columns = std::min(n_columns, static_cast<int>(list->fields.size()));
    int rows = std::min(n_rows, static_cast<int>(list->rows.size()));
    for (int c = 0; c < columns; ++c) {
        DRAFT_REQUIRE(cells[c] != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
        for (int r = 0; r < rows; ++r) {
            QX_free(cells[c][r]);
            cells[c][r] =
                host_strdup(list->rows[static_cast<size_t>(r)].cells[static_cast<size_t>(c)].c_str());
        }
    }
    return 0;
}

namespace OKV::Tooling {

namespace {
// UTF-8 text -> host Unicode string; a byte that starts no valid sequence stands for itself.
std::wstring widen(const std::string& text) {
    // For example, bytes C3 A9 give lead 0xC3 with one extra byte, and code becomes (0x03 << 6) |
    // 0x29 = 0xE9. ASCII bytes and stray continuation bytes have no extra bytes and go through as
    // themselves.
    std::wstring out;
    size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        size_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        // Shifting 0x7F right by the extra count keeps the lead byte's payload bits; the one bit
        // more it keeps is 0 in any lead it accepts.
        unsigned long code = c & (0x7Fu >> extra);
        // A sequence counts only when all its continuation bytes lie inside the text and match
        // 10xxxxxx. A cut or bad sequence yields just its lead byte, and scanning resumes at the
        // next byte.
        bool ok = extra > 0 && i + extra < text.size();
        for (size_t k = 1; ok && k <= extra; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            ok = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3Fu);
        }
        if (!ok) {
            out.push_back(static_cast<wchar_t>(c));
            ++i;
        } else {
            out.push_back(static_cast<wchar_t>(code));
            i += extra + 1;
        }
    }
    return out;
}
} // namespace

BomData::~BomData() = default;

// Gives null for an unknown tag. Cells are copied per field, column first, and pointer tables are
// built over the copies: rows_[f] points into storage_[f], columns_ into rows_, and cells into
// columns_. So cells[field][record] reads one row's cell.
std::unique_ptr<BomData> BomData::FromPartsList(tag_t plist) {
    const PartsList* list = find_parts_list(plist);
    if (list == nullptr) return nullptr;
    auto data = std::make_unique<BomData>();
    data->fieldCount = static_cast<int>(list->fields.size());
    data->recordCount = static_cast<int>(list->rows.size());
    // The outer tables are sized first, and each inner table is complete before a pointer into it
    // is taken, so later growth moves nothing a pointer refers to.
    data->storage_.resize(list->fields.size());
    data->rows_.resize(list->fields.size());
    for (size_t f = 0; f < list->fields.size(); ++f) {
        data->labels_.push_back(widen(list->fields[f].label));
        data->attributes_.push_back(widen(list->fields[f].attribute));
        for (const PlistRow& row : list->rows)
            data->storage_[f].push_back(row.cells[f]);
        for (std::string& text : data->storage_[f])
            data->rows_[f].push_back(text.data());
        data->columns_.push_back(data->rows_[f].data());
    }
    data->cells = data->columns_.data();
    return data;
}

// An index outside 0 to count - 1 gives an empty string; unlike the C API, indices here start at
// 0.
std::wstring BomData::GetFieldLabel(int field) const {
    return field >= 0 && field < static_cast<int>(labels_.size()) ? labels_[static_cast<size_t>(field)]
                                                                  : std::wstring();
}

std::wstring BomData::GetFieldAttr(int field) const {
    return field >= 0 && field < static_cast<int>(attributes_.size())
               ? attributes_[static_cast<size_t>(field)]
               : std::wstring();
}

} // namespace OKV::Tooling
