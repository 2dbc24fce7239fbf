/* Tabular notes (25/4): a table on a drawing, with sections (165/0, one per placed part of the
   table), rows (165/12; heading rows first) and cells (165/13). The same table is reached through
   the C calls below and through the journalled table-object interface (OKV::Annot) at the end.
   Cells, rows and sections are host objects, so attributes can be put on them. */
#ifndef QX_TABNOTE_H
#define QX_TABNOTE_H

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifndef QX_TAG_T_DEFINED
#define QX_TAG_T_DEFINED
typedef unsigned int tag_t;
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Origin of a table that has not been placed. */
#define QX_TABNOT_NOT_PLACED (-1000000.0)
#define QX_TABNOT_CELL_INTS 16
#define QX_TABNOT_CELL_DOUBLES 8

typedef struct QX_TABNOT_params_s {
    double origin[3]; /* (-1e6, -1e6, 0) while not placed */
    int num_columns;
    int num_rows;
    int num_heading_rows;
    tag_t drawing;
} QX_TABNOT_params_t;

/* A table on the current drawing of the displayed part, with n_rows rows (the first
   n_heading_rows of them heading rows) of n_columns empty cells. A null origin leaves it unplaced. */
int QX_TABNOT_create(const double origin[3], int n_rows, int n_columns, int n_heading_rows, tag_t* note);
int QX_TABNOT_ask_parameters(tag_t note, QX_TABNOT_params_t* params);
/* Sets the origin (the other fields are read only). */
int QX_TABNOT_set_origin(tag_t note, const double origin[3]);
/* The rectangle a placed table covers on its drawing (x low, y low, x high, y high, in the
   drawing's units): a table hangs down from its origin, a parts list stands on it with its rows
   above its heading. QX_DRAFT_ERR_NOT_FOUND while the table is not placed. */
int QX_TABNOT_ask_box(tag_t note, double box[4]);

/* The tallest a section of the table stands (in the drawing's units; 0, the default: no limit). The
   rows beyond it go on in further sections, each headed by the table's heading rows and standing
   beside the one before it: overflow -1 to its left, +1 to its right. Kept with the table in the
   part file; QX_TABNOT_ask_box covers every section. */
int QX_TABNOT_set_max_height(tag_t note, double height, int overflow);
int QX_TABNOT_ask_max_height(tag_t note, double* height, int* overflow);
/* The sections the table's rows fill now. */
int QX_TABNOT_ask_nm_sections(tag_t note, int* count);
int QX_TABNOT_ask_nth_section(tag_t note, int index, tag_t* section);
int QX_TABNOT_ask_tabular_note_of_section(tag_t section, tag_t* note);
/* The rectangle one section of a placed table covers (as QX_TABNOT_ask_box); QX_DRAFT_ERR_NOT_FOUND
   while the table is not placed or its rows do not reach that section. */
int QX_TABNOT_ask_section_box(tag_t section, double box[4]);

/* Rows, 0-based in table order (heading rows first). */
int QX_TABNOT_ask_nm_rows(tag_t note, int* count);
int QX_TABNOT_ask_nth_row(tag_t note, int index, tag_t* row);
int QX_TABNOT_ask_row_index(tag_t row, tag_t* note, int* index);
int QX_TABNOT_ask_nm_heading_rows(tag_t note, int* count);
int QX_TABNOT_ask_heading_row(tag_t note, int index, tag_t* row);
/* Inserts a row of empty cells at an index (0..count; heading rows cannot be displaced): the rows
   from that index on move down. */
int QX_TABNOT_insert_row(tag_t note, int index, tag_t* row);
int QX_TABNOT_remove_row(tag_t row);
int QX_TABNOT_ask_nm_columns(tag_t note, int* count);

/* Cells of a row, 0-based. The text is a host string (QX_free). */
int QX_KQ_tabnote_ask_nm_cells(tag_t row, int* count);
int QX_KQ_tabnote_ask_ith_cell(tag_t row, int index, tag_t* cell);
int QX_KQ_tabnote_ask_cell_text(tag_t cell, char** text);
int QX_KQ_is_cell_merged(tag_t cell, bool* merged);
int QX_TABNOT_set_cell_text(tag_t cell, const char* text);
/* Merges the cells first..last of one row into one wide cell (all of them answer merged). */
int QX_TABNOT_merge_cells(tag_t first, tag_t last);
/* Column widths on the sheet (0-based columns); a table not laid out from a template has columns
   of 40. */
int QX_TABNOT_ask_column_width(tag_t note, int column, double* width);
int QX_TABNOT_set_column_width(tag_t note, int column, double width);
/* A table on the current drawing of the displayed part laid out as the table of a template part
   file (the loaded part of that name when there is one; else the file is read, not loaded): the
   template's columns and their widths, its heading rows with their texts, merged cells and cell
   settings; rows inserted below the heading take the settings of the template's first such row.
   `parts_list` non-zero takes the table of the template's parts list when it has one. Origin NULL:
   not placed. QX_DRAFT_ERR_FILE when the file does not read or holds no table. */
int QX_TABNOT_create_from_template(const char* template_spec, int parts_list, const double origin[3],
                                   tag_t* note);
/* Format settings of a cell: opaque ints and doubles. */
int QX_TABNOT_ask_cell_prefs(tag_t cell, int ints[QX_TABNOT_CELL_INTS],
                             double doubles[QX_TABNOT_CELL_DOUBLES]);
int QX_TABNOT_set_cell_prefs(tag_t cell, const int ints[QX_TABNOT_CELL_INTS],
                             const double doubles[QX_TABNOT_CELL_DOUBLES]);
/* "Changed" mark of a table, row or cell; an update clears it. */
int QX_TABNOT_mark_changed(tag_t object);
int QX_TABNOT_ask_changed(tag_t object, int* changed);
int QX_TABNOT_update(tag_t note);

#ifdef __cplusplus
}

#include <stdexcept>
#include <string>

namespace OKV::Annot {

/* Failure of the table-object interface; carries the host code. */
class TableError : public std::runtime_error {
public:
    explicit TableError(int code);
    int Code() const { return code_; }

private:
    int code_;
};

struct CellSettings {
    int ints[QX_TABNOT_CELL_INTS] = {};
    double doubles[QX_TABNOT_CELL_DOUBLES] = {};
};

class Table;

class TableCell {
public:
    explicit TableCell(tag_t tag) : tag_(tag) {}
    tag_t Tag() const { return tag_; }
    std::string GetText() const;
    void SetText(const std::string& text);
    CellSettings GetSettings() const;
    void SetSettings(const CellSettings& settings);
    void MarkChanged();

private:
    tag_t tag_;
};

class TableRow {
public:
    explicit TableRow(tag_t tag) : tag_(tag) {}
    tag_t Tag() const { return tag_; }
    int GetNumberOfCells() const;
    TableCell GetCell(int index) const;
    Table GetTable() const;
    int GetIndex() const;
    void MarkChanged();

private:
    tag_t tag_;
};

class Table {
public:
    explicit Table(tag_t note) : tag_(note) {}
    tag_t Tag() const { return tag_; }
    int GetNumberOfRows() const;
    TableRow GetRow(int index) const;
    void RemoveRow(const TableRow& row);
    int GetNumberOfHeadingRows() const;
    TableRow GetHeadingRow(int index = 0) const;
    void MarkChanged();

private:
    tag_t tag_;
};

} // namespace OKV::Annot
#endif

#endif
