// Tabular notes: sections, rows, cells, parameters, and the table-object interface over the same
// table.
#include "draft/draft_adapters.h"
#include "draft/draft_api.h"
#include "draft/tables.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

using namespace qx;
using namespace qx::draft;

namespace qx::draft {

// Adds one row of `columns` new cells and inserts it into the table's row list at `index`,
// returning the row's tag. The note must name a table, because `t` is used without a null check.
// `index` must lie in 0..rows.size(). A heading row's cells keep their default format. A body
// row's cells copy the table's `body_ints` and `body_doubles`, which are read before any object is
// made.
Tag make_row(Tag note, int index, bool heading) {
    TabularNote* t = find_table(note);
    Tag part = t->part;
    int columns = t->columns;
    Tag row = new_object(kTableType, kTableRowSubtype, part).tag;
    // The row is reached again through `store().rows[row]` when cells are pushed below, and the
    // table again through `find_table` before the insert. Neither step relies on `r` or `t` once
    // new objects have been added.
    Row& r = store().rows[row];
    r.note = note;
    r.heading = heading;
    std::array<int, 16> ints = t->body_ints;
    std::array<double, 8> doubles = t->body_doubles;
    for (int c = 0; c < columns; ++c) {
        Tag cell = new_object(kTableType, kTableCellSubtype, part).tag;
        Cell& made = store().cells[cell];
        made.row = row;
        if (!heading) {
            made.format_ints = ints;
            made.format_doubles = doubles;
        }
        store().rows[row].cells.push_back(cell);
    }
    // With 3 rows and index 1, the new row becomes row 1 and the old rows 1 and 2 move to 2 and 3.
    std::vector<Tag>& rows = find_table(note)->rows;
    rows.insert(rows.begin() + index, row);
    return row;
}

// Builds a tabular note in the part with one section object, then makes rows 0..n_rows-1 in order;
// rows below `n_heading` are heading rows. For example, n_rows 3 with n_heading 1 gives a heading
// row 0 and body rows 1 and 2. The body rows take whatever body settings the new table holds at
// that moment.
Tag make_table(Tag part, Tag drawing, const Vec3& origin, int n_rows, int n_columns, int n_heading) {
    Tag note = make_object(kAnnotationType, kTabularNoteSubtype, part).tag;
    TabularNote& t = store().tables[note];
    t.part = part;
    t.drawing = drawing;
    t.origin = origin;
    t.columns = n_columns;
    Tag section = new_object(kTableType, kTableSectionSubtype, part).tag;
    // The section map points back to its note, which lets the section calls find the table from a
    // section tag.
    store().sections[section] = note;
    store().tables[note].sections.push_back(section);
    for (int r = 0; r < n_rows; ++r)
        make_row(note, r, r < n_heading);
    return note;
}

namespace {

// The text, merged flag and both format arrays are copied as they are; callers clear the text
// where it is not wanted.
TemplateCell template_cell(const Cell& c) {
    return {c.text, c.merged, c.format_ints, c.format_doubles};
}

// A missing key gives an empty text, false or an all-zero array. A value of the wrong type throws
// a json exception, which read_table_template catches.
TemplateCell template_cell(const nlohmann::json& c) {
    TemplateCell out;
    out.text = c.value("text", std::string());
    out.merged = c.value("merged", false);
    out.ints = c.value("ints", std::array<int, 16>{});
    out.doubles = c.value("doubles", std::array<double, 8>{});
    return out;
}

// The template from a table of the session.
void take_loaded(const TabularNote& t, TableTemplate* out) {
    // Heading rows are gathered in order until the first body row. The first cell of that body row
    // gives the body settings, with its text cleared, and the loop stops there, so any rows after
    // it are not read.
    out->columns = t.columns;
    out->widths = t.widths;
    for (Tag r : t.rows) {
        const Row& row = store().rows.at(r);
        std::vector<TemplateCell> cells;
        for (Tag c : row.cells)
            cells.push_back(template_cell(store().cells.at(c)));
        if (row.heading) {
            out->heading.push_back(std::move(cells));
        } else {
            if (!cells.empty()) out->body = cells.front();
            out->body.text.clear();
            break;
        }
    }
    // This tests only the last row. When the table has no rows, or its last row is a heading, the
    // body settings come from the table's own `body_ints` and `body_doubles`, replacing any taken
    // from a body row above.
    if (t.rows.empty() || store().rows.at(t.rows.back()).heading) {
        out->body = {{}, false, t.body_ints, t.body_doubles};
    }
}

// The template from the drafting section of a part file.
bool take_from_file(const nlohmann::json& drafting, bool parts_list, TableTemplate* out) {
    // Returns false unless the section is an object holding an `objects` array.
    if (!drafting.is_object() || !drafting.contains("objects") || !drafting["objects"].is_array())
        return false;
    const nlohmann::json* chosen = nullptr;
    // Picks a table entry. Without `parts_list`, the first table is taken. With it, the first
    // table tied to a parts list is taken, and if none is tied, the first table stays chosen. For
    // example, with tables A (no list) and B (list) and `parts_list` set, A is chosen first,
    // scanning goes on, and B replaces it.
    for (const nlohmann::json& item : drafting["objects"]) {
        if (!item.is_object() || !item.contains("data")) continue;
        const nlohmann::json& d = item["data"];
        if (!d.is_object() || d.value("kind", std::string()) != "table") continue;
        // A table counts as belonging to a list when its `parts_list` reference is a non-empty
        // string.
        bool of_list = !d.value("parts_list", std::string()).empty();
        if (chosen == nullptr || (parts_list && of_list)) chosen = &d;
        if (!parts_list || of_list) break;
    }
    if (chosen == nullptr) return false;
    const nlohmann::json& d = *chosen;
    // The fields of the parts list the table belongs to.
    std::string list_ref = d.value("parts_list", std::string());
    for (const nlohmann::json& item : drafting["objects"]) {
        if (list_ref.size() < 2 || !item.is_object() || !item.contains("data") || !item["data"].is_object())
            continue;
        const nlohmann::json& l = item["data"];
        if (l.value("kind", std::string()) != "parts_list" ||
            "#" + (item.contains("id") && item["id"].is_number_unsigned()
                       ? std::to_string(item["id"].get<std::uint64_t>())
                       : "0") !=
                list_ref)
            continue;
        // Each field's `ints` is padded with zeros, or cut, to exactly three values, so a field
        // holding only [4] is read as 4, 0, 0.
        for (const nlohmann::json& f : l.value("fields", nlohmann::json::array())) {
            std::vector<int> ints = f.value("ints", std::vector<int>{0, 0, 0});
            ints.resize(3, 0);
            out->fields.push_back({f.value("label", std::string()), f.value("alt", std::string()),
                                   f.value("attribute", std::string()), f.value("kind", 0),
                                   f.value("format", std::string()), ints[0], ints[1], ints[2]});
        }
    }
    // A missing `columns` key reads as 0, and then the function returns false below.
    out->columns = d.value("columns", 0);
    out->widths = d.value("widths", std::vector<double>{});
    bool body_seen = false;
    // Heading rows are read up to the first body row, which gives the body settings with its text
    // cleared, as for a loaded table.
    for (const nlohmann::json& row : d.value("rows", nlohmann::json::array())) {
        std::vector<TemplateCell> cells;
        for (const nlohmann::json& c : row.value("cells", nlohmann::json::array()))
            cells.push_back(template_cell(c));
        if (row.value("heading", false)) {
            out->heading.push_back(std::move(cells));
        } else {
            if (!cells.empty()) out->body = cells.front();
            out->body.text.clear();
            body_seen = true;
            break;
        }
    }
    // When no body row was seen, the body settings come from the table's `body_ints` and
    // `body_doubles` keys, or zeros if they are absent.
    if (!body_seen) {
        out->body.ints = d.value("body_ints", std::array<int, 16>{});
        out->body.doubles = d.value("body_doubles", std::array<double, 8>{});
    }
    return out->columns >= 1;
}

} // namespace

// The output is reset first, so no earlier template's rows or fields carry over.
bool read_table_template(const std::string& file_spec, bool parts_list, TableTemplate* out) {
    *out = TableTemplate{};
    // A part of that name already loaded in the session is used in place of reading the file.
    Tag loaded = adapter_loaded_part(file_spec);
    if (loaded != kNullTag) {
        const TabularNote* chosen = nullptr;
        // The `count` check keeps `at` from throwing for a loaded part that has no entry in the
        // parts map.
        Tag list = store().parts.count(loaded) != 0 ? store().parts.at(loaded).parts_list : kNullTag;
        // With `parts_list` set and the part's parts list found, that list's table is used.
        // Otherwise the loop takes the first alive table of the part that the tables map yields.
        if (parts_list && find_parts_list(list) != nullptr) chosen = find_table(find_parts_list(list)->note);
        for (const auto& [tag, t] : store().tables) {
            if (chosen != nullptr) break;
            const ObjectHeader* h = alive_object(tag);
            if (h != nullptr && h->part == loaded) chosen = &t;
        }
        if (chosen == nullptr) return false;
        take_loaded(*chosen, out);
        // Fields come from the chosen table's own parts list, if it has one.
        if (const PartsList* pl = find_parts_list(chosen->parts_list)) out->fields = pl->fields;
        return out->columns >= 1;
    }
    nlohmann::json drafting;
    if (!adapter_read_part_file_section(file_spec, "drafting", &drafting)) return false;
    // A json exception thrown while reading resets the output, so a caller never sees a
    // half-filled template.
    try {
        return take_from_file(drafting, parts_list, out);
    } catch (const nlohmann::json::exception&) {
        *out = TableTemplate{};
        return false; // not what this host writes
    }
}

// Makes only the heading rows, so no body row exists yet while the table's body settings are still
// unset. Rows inserted later through make_row take the body settings stored here.
Tag make_table_from_template(Tag part, Tag drawing, const Vec3& origin, const TableTemplate& layout) {
    int headings = static_cast<int>(layout.heading.size());
    Tag note = make_table(part, drawing, origin, headings, layout.columns, headings);
    TabularNote& t = store().tables.at(note);
    t.widths = layout.widths;
    // Widths are cut or padded to the column count, with padding at the default width. For
    // example, 3 columns with template widths {10} give {10, d, d}.
    t.widths.resize(static_cast<size_t>(layout.columns), default_column_width(t));
    t.body_ints = layout.body.ints;
    t.body_doubles = layout.body.doubles;
    for (int r = 0; r < headings; ++r) {
        const Row& row = store().rows.at(t.rows[static_cast<size_t>(r)]);
        const std::vector<TemplateCell>& cells = layout.heading[static_cast<size_t>(r)];
        // Only cells present in both the new row and the template row are copied. A shorter
        // template row leaves the remaining cells empty.
        for (size_t c = 0; c < row.cells.size() && c < cells.size(); ++c) {
            Cell& cell = store().cells.at(row.cells[c]);
            cell.text = cells[c].text;
            cell.merged = cells[c].merged;
            cell.format_ints = cells[c].ints;
            cell.format_doubles = cells[c].doubles;
        }
    }
    return note;
}

// Counts every row flagged as a heading, wherever it stands in the row list.
int heading_count(const TabularNote& t) {
    int n = 0;
    for (Tag r : t.rows) {
        if (store().rows[r].heading) ++n;
    }
    return n;
}

// Returns -1 when the row is unknown, its table is unknown, or the table's list does not hold it.
int row_index(Tag row) {
    const Row* r = find_row(row);
    if (r == nullptr) return -1;
    const TabularNote* t = find_table(r->note);
    if (t == nullptr) return -1;
    auto it = std::find(t->rows.begin(), t->rows.end(), row);
    return it == t->rows.end() ? -1 : static_cast<int>(it - t->rows.begin());
}

int remove_row(Tag row) {
    // The row is checked before deletion; its removal from the table is left to
    // delete_drafting_object.
    DRAFT_REQUIRE(find_row(row) != nullptr, QX_DRAFT_ERR_BAD_TAG);
    delete_drafting_object(row);
    return 0;
}

// Tries the tag as a table, then as a row, then as a cell, and sets the first match's changed
// flag. Any other tag gives QX_DRAFT_ERR_BAD_TAG.
int mark_changed(Tag object) {
    if (TabularNote* t = find_table(object))
        t->changed = true;
    else if (Row* r = find_row(object))
        r->changed = true;
    else if (Cell* c = find_cell(object))
        c->changed = true;
    else
        return QX_DRAFT_ERR_BAD_TAG;
    return 0;
}

} // namespace qx::draft

extern "C" int QX_TABNOT_create(const double origin[3], int n_rows, int n_columns, int n_heading_rows,
                                tag_t* note) {
    QX_CHECK_FAIL("QX_TABNOT_create");
    // Accepted values are at least one column, no negative counts, and no more heading rows than
    // rows. `*note` is set to null below before the part check, so a caller sees a null tag on a
    // later failure.
    DRAFT_REQUIRE(note != nullptr && n_rows >= 0 && n_columns >= 1 && n_heading_rows >= 0 &&
                      n_heading_rows <= n_rows,
                  QX_DRAFT_ERR_BAD_ARGUMENT);
    *note = kNullTag;
    Tag part = default_part();
    DRAFT_REQUIRE(part != kNullTag, QX_DRAFT_ERR_NO_PART);
    // With no origin given, x and y are set to QX_TABNOT_NOT_PLACED. The box calls test for this
    // value.
    Vec3 at = origin == nullptr ? Vec3{QX_TABNOT_NOT_PLACED, QX_TABNOT_NOT_PLACED, 0} : vec(origin);
    *note = make_table(part, part_draft(part).current_drawing, at, n_rows, n_columns, n_heading_rows);
    return 0;
}

extern "C" int QX_TABNOT_create_from_template(const char* template_spec, int parts_list,
                                              const double origin[3], tag_t* note) {
    QX_CHECK_FAIL("QX_TABNOT_create_from_template");
    DRAFT_REQUIRE(note != nullptr && template_spec != nullptr && *template_spec != '\0',
                  QX_DRAFT_ERR_BAD_ARGUMENT);
    *note = kNullTag;
    Tag part = default_part();
    DRAFT_REQUIRE(part != kNullTag, QX_DRAFT_ERR_NO_PART);
    TableTemplate layout;
    // Any failure to find or read a table in the template is reported as QX_DRAFT_ERR_FILE.
    DRAFT_REQUIRE(read_table_template(template_spec, parts_list != 0, &layout), QX_DRAFT_ERR_FILE);
    Vec3 at = origin == nullptr ? Vec3{QX_TABNOT_NOT_PLACED, QX_TABNOT_NOT_PLACED, 0} : vec(origin);
    *note = make_table_from_template(part, part_draft(part).current_drawing, at, layout);
    return 0;
}

extern "C" int QX_TABNOT_ask_column_width(tag_t note, int column, double* width) {
    QX_CHECK_FAIL("QX_TABNOT_ask_column_width");
    DRAFT_REQUIRE(width != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    const TabularNote* t = find_table(note);
    DRAFT_REQUIRE(t != nullptr, QX_DRAFT_ERR_BAD_TAG);
    DRAFT_REQUIRE(column >= 0 && column < t->columns, QX_DRAFT_ERR_INDEX);
    *width = static_cast<size_t>(column) < t->widths.size() ? t->widths[static_cast<size_t>(column)]
                                                            : default_column_width(*t);
    return 0;
}

extern "C" int QX_TABNOT_set_column_width(tag_t note, int column, double width) {
    QX_CHECK_FAIL("QX_TABNOT_set_column_width");
    // drafting_changed is called for the tag before any argument check, so it runs even when the
    // call then fails.
    drafting_changed(note);
    TabularNote* t = find_table(note);
    DRAFT_REQUIRE(t != nullptr, QX_DRAFT_ERR_BAD_TAG);
    DRAFT_REQUIRE(column >= 0 && column < t->columns, QX_DRAFT_ERR_INDEX);
    DRAFT_REQUIRE(width > 0, QX_DRAFT_ERR_BAD_ARGUMENT);
    // The width list is first padded to the column count with the default width. For example, with
    // 4 columns and widths {a, b}, setting column 3 to w gives {a, b, d, w}.
    if (t->widths.size() < static_cast<size_t>(t->columns))
        t->widths.resize(static_cast<size_t>(t->columns), default_column_width(*t));
    t->widths[static_cast<size_t>(column)] = width;
    return 0;
}

extern "C" int QX_TABNOT_ask_parameters(tag_t note, QX_TABNOT_params_t* params) {
    QX_CHECK_FAIL("QX_TABNOT_ask_parameters");
    DRAFT_REQUIRE(params != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    const TabularNote* t = find_table(note);
    DRAFT_REQUIRE(t != nullptr, QX_DRAFT_ERR_BAD_TAG);
    put(params->origin, t->origin);
    params->num_columns = t->columns;
    params->num_rows = static_cast<int>(t->rows.size());
    // The heading count is worked out from the row flags at each call, not stored.
    params->num_heading_rows = heading_count(*t);
    params->drawing = t->drawing;
    return 0;
}

extern "C" int QX_TABNOT_ask_box(tag_t note, double box[4]) {
    QX_CHECK_FAIL("QX_TABNOT_ask_box");
    DRAFT_REQUIRE(box != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    const TabularNote* t = find_table(note);
    DRAFT_REQUIRE(t != nullptr, QX_DRAFT_ERR_BAD_TAG);
    // Fails with QX_DRAFT_ERR_NOT_FOUND unless the origin's x is greater than half of
    // QX_TABNOT_NOT_PLACED, the value create gives x when no origin is passed.
    DRAFT_REQUIRE(t->origin[0] > QX_TABNOT_NOT_PLACED / 2, QX_DRAFT_ERR_NOT_FOUND);
    const std::array<double, 4> b = table_box(*t);
    std::copy(b.begin(), b.end(), box);
    return 0;
}

extern "C" int QX_TABNOT_set_origin(tag_t note, const double origin[3]) {
    QX_CHECK_FAIL("QX_TABNOT_set_origin");
    drafting_changed(note);
    DRAFT_REQUIRE(origin != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    TabularNote* t = find_table(note);
    DRAFT_REQUIRE(t != nullptr, QX_DRAFT_ERR_BAD_TAG);
    t->origin = vec(origin);
    // A parts list moved stays where it was put.
    if (PartsList* list = t->parts_list != kNullTag ? find_parts_list(t->parts_list) : nullptr)
        list->placed_by_host = false;
    return 0;
}

namespace {
// A section object for each section the table's rows fill now; a section the table no longer
// needs is kept for when it grows again.
int sections_of(Tag note, TabularNote& t) {
    const int count = table_layout(t).sections;
    while (static_cast<int>(t.sections.size()) < count) {
        Tag section = new_object(kTableType, kTableSectionSubtype, t.part).tag;
        store().sections[section] = note;
        t.sections.push_back(section);
    }
    return count;
}
} // namespace

extern "C" int QX_TABNOT_set_max_height(tag_t note, double height, int overflow) {
    QX_CHECK_FAIL("QX_TABNOT_set_max_height");
    drafting_changed(note);
    TabularNote* t = find_table(note);
    DRAFT_REQUIRE(t != nullptr, QX_DRAFT_ERR_BAD_TAG);
    // Overflow takes only -1 or 1, and the height must be finite and not negative.
    DRAFT_REQUIRE(height >= 0 && std::isfinite(height) && (overflow == -1 || overflow == 1),
                  QX_DRAFT_ERR_BAD_ARGUMENT);
    t->max_height = height;
    t->overflow = overflow;
    // Sections are brought in line at once, so later section queries find objects already made for
    // the new height.
    sections_of(note, *t);
    return 0;
}

extern "C" int QX_TABNOT_ask_max_height(tag_t note, double* height, int* overflow) {
    QX_CHECK_FAIL("QX_TABNOT_ask_max_height");
    DRAFT_REQUIRE(height != nullptr && overflow != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    const TabularNote* t = find_table(note);
    DRAFT_REQUIRE(t != nullptr, QX_DRAFT_ERR_BAD_TAG);
    *height = t->max_height;
    *overflow = t->overflow;
    return 0;
}

// The table is taken non-const, because counting sections may create section objects.
extern "C" int QX_TABNOT_ask_nm_sections(tag_t note, int* count) {
    QX_CHECK_FAIL("QX_TABNOT_ask_nm_sections");
    DRAFT_REQUIRE(count != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    TabularNote* t = find_table(note);
    DRAFT_REQUIRE(t != nullptr, QX_DRAFT_ERR_BAD_TAG);
    *count = sections_of(note, *t);
    return 0;
}

extern "C" int QX_TABNOT_ask_nth_section(tag_t note, int index, tag_t* section) {
    QX_CHECK_FAIL("QX_TABNOT_ask_nth_section");
    DRAFT_REQUIRE(section != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    TabularNote* t = find_table(note);
    DRAFT_REQUIRE(t != nullptr, QX_DRAFT_ERR_BAD_TAG);
    // The bound is the current count, so a section kept from an earlier, longer layout cannot be
    // reached by index.
    DRAFT_REQUIRE(index >= 0 && index < sections_of(note, *t), QX_DRAFT_ERR_INDEX);
    *section = t->sections[static_cast<size_t>(index)];
    return 0;
}

extern "C" int QX_TABNOT_ask_section_box(tag_t section, double box[4]) {
    QX_CHECK_FAIL("QX_TABNOT_ask_section_box");
    DRAFT_REQUIRE(box != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    auto it = store().sections.find(section);
    DRAFT_REQUIRE(alive_object(section) != nullptr && it != store().sections.end(), QX_DRAFT_ERR_BAD_TAG);
    TabularNote* t = find_table(it->second);
    DRAFT_REQUIRE(t != nullptr, QX_DRAFT_ERR_BAD_TAG);
    DRAFT_REQUIRE(t->origin[0] > QX_TABNOT_NOT_PLACED / 2, QX_DRAFT_ERR_NOT_FOUND);
    const auto at = std::find(t->sections.begin(), t->sections.end(), section);
    // A section missing from the table's list gives index equal to the list size. That index fails
    // the count test below, just as a kept section past the current count does.
    const int index = static_cast<int>(at - t->sections.begin());
    DRAFT_REQUIRE(index < sections_of(it->second, *t), QX_DRAFT_ERR_NOT_FOUND);
    const std::array<double, 4> b = section_box(*t, index);
    std::copy(b.begin(), b.end(), box);
    return 0;
}

// Only the section's own entry and life are checked; the note it maps to is returned without
// looking it up.
extern "C" int QX_TABNOT_ask_tabular_note_of_section(tag_t section, tag_t* note) {
    QX_CHECK_FAIL("QX_TABNOT_ask_tabular_note_of_section");
    DRAFT_REQUIRE(note != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    auto it = store().sections.find(section);
    DRAFT_REQUIRE(alive_object(section) != nullptr && it != store().sections.end(), QX_DRAFT_ERR_BAD_TAG);
    *note = it->second;
    return 0;
}

extern "C" int QX_TABNOT_ask_nm_rows(tag_t note, int* count) {
    QX_CHECK_FAIL("QX_TABNOT_ask_nm_rows");
    DRAFT_REQUIRE(count != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    const TabularNote* t = find_table(note);
    DRAFT_REQUIRE(t != nullptr, QX_DRAFT_ERR_BAD_TAG);
    *count = static_cast<int>(t->rows.size());
    return 0;
}

extern "C" int QX_TABNOT_ask_nth_row(tag_t note, int index, tag_t* row) {
    QX_CHECK_FAIL("QX_TABNOT_ask_nth_row");
    DRAFT_REQUIRE(row != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    const TabularNote* t = find_table(note);
    DRAFT_REQUIRE(t != nullptr, QX_DRAFT_ERR_BAD_TAG);
    DRAFT_REQUIRE(index >= 0 && index < static_cast<int>(t->rows.size()), QX_DRAFT_ERR_INDEX);
    *row = t->rows[static_cast<size_t>(index)];
    return 0;
}

extern "C" int QX_TABNOT_ask_row_index(tag_t row, tag_t* note, int* index) {
    QX_CHECK_FAIL("QX_TABNOT_ask_row_index");
    DRAFT_REQUIRE(note != nullptr && index != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    int i = row_index(row);
    DRAFT_REQUIRE(i >= 0, QX_DRAFT_ERR_BAD_TAG);
    *note = find_row(row)->note;
    *index = i;
    return 0;
}

extern "C" int QX_TABNOT_ask_nm_heading_rows(tag_t note, int* count) {
    QX_CHECK_FAIL("QX_TABNOT_ask_nm_heading_rows");
    DRAFT_REQUIRE(count != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    const TabularNote* t = find_table(note);
    DRAFT_REQUIRE(t != nullptr, QX_DRAFT_ERR_BAD_TAG);
    *count = heading_count(*t);
    return 0;
}

extern "C" int QX_TABNOT_ask_heading_row(tag_t note, int index, tag_t* row) {
    QX_CHECK_FAIL("QX_TABNOT_ask_heading_row");
    DRAFT_REQUIRE(row != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    const TabularNote* t = find_table(note);
    DRAFT_REQUIRE(t != nullptr, QX_DRAFT_ERR_BAD_TAG);
    // This returns the index-th row of the table, so heading rows are taken to lead the row list.
    DRAFT_REQUIRE(index >= 0 && index < heading_count(*t), QX_DRAFT_ERR_INDEX);
    *row = t->rows[static_cast<size_t>(index)];
    return 0;
}

extern "C" int QX_TABNOT_insert_row(tag_t note, int index, tag_t* row) {
    QX_CHECK_FAIL("QX_TABNOT_insert_row");
    drafting_changed(note);
    DRAFT_REQUIRE(row != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    const TabularNote* t = find_table(note);
    DRAFT_REQUIRE(t != nullptr, QX_DRAFT_ERR_BAD_TAG);
    // New rows go only at or after the heading rows and at most at the end. For example, with 2
    // heading rows and 5 rows, index runs from 2 to 5. The row made is always a body row.
    DRAFT_REQUIRE(index >= heading_count(*t) && index <= static_cast<int>(t->rows.size()),
                  QX_DRAFT_ERR_INDEX);
    *row = make_row(note, index, false);
    return 0;
}

extern "C" int QX_TABNOT_remove_row(tag_t row) {
    QX_CHECK_FAIL("QX_TABNOT_remove_row");
    drafting_changed(row);
    return remove_row(row);
}

extern "C" int QX_TABNOT_ask_nm_columns(tag_t note, int* count) {
    QX_CHECK_FAIL("QX_TABNOT_ask_nm_columns");
    DRAFT_REQUIRE(count != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    const TabularNote* t = find_table(note);
    DRAFT_REQUIRE(t != nullptr, QX_DRAFT_ERR_BAD_TAG);
    *count = t->columns;
    return 0;
}

extern "C" int QX_KQ_tabnote_ask_nm_cells(tag_t row, int* count) {
    QX_CHECK_FAIL("QX_KQ_tabnote_ask_nm_cells");
    DRAFT_REQUIRE(count != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    const Row* r = find_row(row);
    DRAFT_REQUIRE(r != nullptr, QX_DRAFT_ERR_BAD_TAG);
    *count = static_cast<int>(r->cells.size());
    return 0;
}

extern "C" int QX_KQ_tabnote_ask_ith_cell(tag_t row, int index, tag_t* cell) {
    QX_CHECK_FAIL("QX_KQ_tabnote_ask_ith_cell");
    DRAFT_REQUIRE(cell != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    const Row* r = find_row(row);
    DRAFT_REQUIRE(r != nullptr, QX_DRAFT_ERR_BAD_TAG);
    DRAFT_REQUIRE(index >= 0 && index < static_cast<int>(r->cells.size()), QX_DRAFT_ERR_INDEX);
    *cell = r->cells[static_cast<size_t>(index)];
    return 0;
}

extern "C" int QX_KQ_tabnote_ask_cell_text(tag_t cell, char** text) {
    QX_CHECK_FAIL("QX_KQ_tabnote_ask_cell_text");
    DRAFT_REQUIRE(text != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    const Cell* c = find_cell(cell);
    DRAFT_REQUIRE(c != nullptr, QX_DRAFT_ERR_BAD_TAG);
    *text = host_strdup(c->text.c_str());
    return 0;
}

extern "C" int QX_KQ_is_cell_merged(tag_t cell, bool* merged) {
    QX_CHECK_FAIL("QX_KQ_is_cell_merged");
    DRAFT_REQUIRE(merged != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    const Cell* c = find_cell(cell);
    DRAFT_REQUIRE(c != nullptr, QX_DRAFT_ERR_BAD_TAG);
    *merged = c->merged;
    return 0;
}

extern "C" int QX_TABNOT_set_cell_text(tag_t cell, const char* text) {
    QX_CHECK_FAIL("QX_TABNOT_set_cell_text");
    drafting_changed(cell);
    Cell* c = find_cell(cell);
    DRAFT_REQUIRE(c != nullptr, QX_DRAFT_ERR_BAD_TAG);
    // Passes the text through text_or_empty before it is stored.
    c->text = text_or_empty(text);
    return 0;
}

extern "C" int QX_TABNOT_merge_cells(tag_t first, tag_t last) {
    QX_CHECK_FAIL("QX_TABNOT_merge_cells");
    drafting_changed(first);
    const Cell* a = find_cell(first);
    const Cell* b = find_cell(last);
    // Both cells must exist and lie in the same row.
    DRAFT_REQUIRE(a != nullptr && b != nullptr && a->row == b->row, QX_DRAFT_ERR_BAD_TAG);
    const std::vector<Tag>& cells = store().rows.at(a->row).cells;
    auto from = std::find(cells.begin(), cells.end(), first);
    auto to = std::find(cells.begin(), cells.end(), last);
    // The cells are ordered by their place in the row, and `first` may not come after `last`. For
    // example, merging c1 and c3 of c0..c4 flags c1, c2 and c3, and merging a cell with itself
    // flags just that cell.
    DRAFT_REQUIRE(from <= to, QX_DRAFT_ERR_BAD_ARGUMENT);
    for (auto it = from; it <= to; ++it)
        store().cells[*it].merged = true;
    return 0;
}

extern "C" int QX_TABNOT_ask_cell_prefs(tag_t cell, int ints[QX_TABNOT_CELL_INTS],
                                        double doubles[QX_TABNOT_CELL_DOUBLES]) {
    QX_CHECK_FAIL("QX_TABNOT_ask_cell_prefs");
    DRAFT_REQUIRE(ints != nullptr && doubles != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    const Cell* c = find_cell(cell);
    DRAFT_REQUIRE(c != nullptr, QX_DRAFT_ERR_BAD_TAG);
    std::copy(c->format_ints.begin(), c->format_ints.end(), ints);
    std::copy(c->format_doubles.begin(), c->format_doubles.end(), doubles);
    return 0;
}

extern "C" int QX_TABNOT_set_cell_prefs(tag_t cell, const int ints[QX_TABNOT_CELL_INTS],
                                        const double doubles[QX_TABNOT_CELL_DOUBLES]) {
    QX_CHECK_FAIL("QX_TABNOT_set_cell_prefs");
    drafting_changed(cell);
    DRAFT_REQUIRE(ints != nullptr && doubles != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    Cell* c = find_cell(cell);
    DRAFT_REQUIRE(c != nullptr, QX_DRAFT_ERR_BAD_TAG);
    // Exactly QX_TABNOT_CELL_INTS ints and QX_TABNOT_CELL_DOUBLES doubles are copied from the
    // caller's arrays.
    std::copy(ints, ints + QX_TABNOT_CELL_INTS, c->format_ints.begin());
    std::copy(doubles, doubles + QX_TABNOT_CELL_DOUBLES, c->format_doubles.begin());
    return 0;
}

extern "C" int QX_TABNOT_mark_changed(tag_t object) {
    QX_CHECK_FAIL("QX_TABNOT_mark_changed");
    return mark_changed(object);
}

extern "C" int QX_TABNOT_ask_changed(tag_t object, int* changed) {
    QX_CHECK_FAIL("QX_TABNOT_ask_changed");
    DRAFT_REQUIRE(changed != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    // Looks the tag up in the same order as mark_changed: table, then row, then cell.
    if (const TabularNote* t = find_table(object))
        *changed = t->changed;
    else if (const Row* r = find_row(object))
        *changed = r->changed;
    else if (const Cell* c = find_cell(object))
        *changed = c->changed;
    else
        return QX_DRAFT_ERR_BAD_TAG;
    return 0;
}

// Clears the changed flag on the table, on each of its rows and on each cell of those rows.
extern "C" int QX_TABNOT_update(tag_t note) {
    QX_CHECK_FAIL("QX_TABNOT_update");
    drafting_changed(note);
    TabularNote* t = find_table(note);
    DRAFT_REQUIRE(t != nullptr, QX_DRAFT_ERR_BAD_TAG);
    t->changed = false;
    for (Tag r : t->rows) {
        Row& row = store().rows[r];
        row.changed = false;
        for (Tag c : row.cells)
            store().cells[c].changed = false;
    }
    return 0;
}

// The table-object interface: the same table, failures thrown.
namespace OKV::Annot {

// The message holds the numeric host code, for example "host error 7", and the code is kept
// alongside it.
TableError::TableError(int code)
    : std::runtime_error(std::string("host error ") + std::to_string(code)), code_(code) {}

namespace {
// Each nonzero return code is handed to adapter_throw, so the methods below either return their
// result or throw.
void check(int rc) {
    if (rc != 0) adapter_throw(rc);
}
} // namespace

std::string TableCell::GetText() const {
    char* text = nullptr;
    check(QX_KQ_tabnote_ask_cell_text(tag_, &text));
    // The copy is taken before QX_free releases the host string.
    std::string out = text;
    QX_free(text);
    return out;
}

void TableCell::SetText(const std::string& text) {
    check(QX_TABNOT_set_cell_text(tag_, text.c_str()));
}

CellSettings TableCell::GetSettings() const {
    CellSettings s;
    check(QX_TABNOT_ask_cell_prefs(tag_, s.ints, s.doubles));
    return s;
}

void TableCell::SetSettings(const CellSettings& settings) {
    check(QX_TABNOT_set_cell_prefs(tag_, settings.ints, settings.doubles));
}

void TableCell::MarkChanged() {
    check(QX_TABNOT_mark_changed(tag_));
}

int TableRow::GetNumberOfCells() const {
    int n = 0;
    check(QX_KQ_tabnote_ask_nm_cells(tag_, &n));
    return n;
}

TableCell TableRow::GetCell(int index) const {
    tag_t cell = 0;
    check(QX_KQ_tabnote_ask_ith_cell(tag_, index, &cell));
    return TableCell(cell);
}

// The table is taken from the row-index call; the index it also returns is not used.
Table TableRow::GetTable() const {
    tag_t note = 0;
    int index = 0;
    check(QX_TABNOT_ask_row_index(tag_, &note, &index));
    return Table(note);
}

int TableRow::GetIndex() const {
    tag_t note = 0;
    int index = 0;
    check(QX_TABNOT_ask_row_index(tag_, &note, &index));
    return index;
}

void TableRow::MarkChanged() {
    check(QX_TABNOT_mark_changed(tag_));
}

int Table::GetNumberOfRows() const {
    int n = 0;
    check(QX_TABNOT_ask_nm_rows(tag_, &n));
    return n;
}

TableRow Table::GetRow(int index) const {
    tag_t row = 0;
    check(QX_TABNOT_ask_nth_row(tag_, index, &row));
    return TableRow(row);
}

// The row must belong to this table; a row of another table, or an unknown row, throws
// QX_DRAFT_ERR_BAD_TAG before anything is removed.
void Table::RemoveRow(const TableRow& row) {
    const Row* r = find_row(row.Tag());
    if (r == nullptr || r->note != tag_) adapter_throw(QX_DRAFT_ERR_BAD_TAG);
    check(QX_TABNOT_remove_row(row.Tag()));
}

int Table::GetNumberOfHeadingRows() const {
    int n = 0;
    check(QX_TABNOT_ask_nm_heading_rows(tag_, &n));
    return n;
}

// As in QX_TABNOT_ask_heading_row, the index counts from the first row of the table.
TableRow Table::GetHeadingRow(int index) const {
    tag_t row = 0;
    check(QX_TABNOT_ask_heading_row(tag_, index, &row));
    return TableRow(row);
}

void Table::MarkChanged() {
    check(QX_TABNOT_mark_changed(tag_));
}

} // namespace OKV::Annot
