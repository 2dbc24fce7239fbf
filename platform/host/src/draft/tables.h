// Table building blocks shared by tabular notes, parts lists and the hole report.
#pragma once

#include "draft/draft_store.h"

#include <string>
#include <vector>

namespace qx::draft {

// A table of the part on a drawing with rows of n_columns empty cells.
Tag make_table(Tag part, Tag drawing, const Vec3& origin, int n_rows, int n_columns, int n_heading);
// Inserts a row of empty cells at an index of the table's rows.
Tag make_row(Tag note, int index, bool heading);
int heading_count(const TabularNote& table);
// Index of a row in its table; -1 for none.
int row_index(Tag row);
int remove_row(Tag row);
int mark_changed(Tag object);

// The table of a template part: its columns and their widths, its heading rows (texts, merged
// cells, cell settings) and the cell settings of its first row below the heading.
struct TemplateCell {
    std::string text;
    bool merged = false;
    std::array<int, 16> ints{};
    std::array<double, 8> doubles{};
};
struct TableTemplate {
    int columns = 0;
    std::vector<PlistField> fields; // the fields of the template's parts list, when it has one
    std::vector<double> widths;
    std::vector<std::vector<TemplateCell>> heading;
    TemplateCell body;
};
// Reads the table of a template part file (the loaded part of that name when there is one): the
// table of its parts list when `parts_list` and it has one, else its first table. False when the
// file does not read or holds no table.
bool read_table_template(const std::string& file_spec, bool parts_list, TableTemplate* out);
// A table of the part laid out as the template: its columns, widths and heading rows.
Tag make_table_from_template(Tag part, Tag drawing, const Vec3& origin, const TableTemplate& layout);

} // namespace qx::draft
