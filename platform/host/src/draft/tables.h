// Table building blocks shared by tabular notes, parts lists and the hole report.
#pragma once

#include "draft/draft_store.h"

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

} // namespace qx::draft
