// The hole report's text functions: identifiers, numbers, and the rows of a report table.
#include "quellor/quellor.h"

#include "qx/drafting.h"
#include "qx/memory.h"

// Forwards to the host's identifier builder; `reserved` is dropped, so any value gives the same
// text.
extern "C" int UI_KQ_HR_get_hole_id_text(int reserved, int hole_number, int hole_count,
                                         const KQ_HT_hole_prefs_t* prefs, char text[133]) {
    (void)reserved;
    return QX_KQ_HR_hole_id_text(hole_number, hole_count, prefs, text);
}

extern "C" int UI_KQ_HR_convert_double_to_string(double value, int decimals, char text[133]) {
    return QX_KQ_HR_number_text(value, decimals, text);
}

extern "C" int UI_KQ_HR_create_row_for_category(int row_index, int mode, tag_t table) {
    (void)mode;
    // The new row's tag is received here and dropped; callers get only the status code.
    tag_t row = 0;
    return QX_TABNOT_insert_row(table, row_index, &row);
}

extern "C" int UI_KQ_HR_get_cell_text(tag_t cell, int category, int category2, int hole_count,
                                      const KQ_HT_hole_category_info_t* info, tag_t drawing,
                                      const KQ_HT_hole_prefs_t* prefs, char** text) {
    (void)cell;
    (void)category2;
    (void)drawing;
    return QX_KQ_HR_category_header_text(category, hole_count, info, prefs, text);
}

extern "C" int UI_KQ_HR_create_header_row_for_category(int row_index, int category, int category2,
                                                       int hole_count, const KQ_HT_hole_category_info_t* info,
                                                       tag_t drawing, const KQ_HT_hole_prefs_t* prefs,
                                                       tag_t table, tag_t* row) {
    (void)category2;
    (void)drawing;
    // A NULL `row` is refused before any text is built or any row inserted, so nothing needs
    // undoing.
    if (row == nullptr) return QX_DRAFT_ERR_BAD_ARGUMENT;
    *row = 0;
    char* text = nullptr;
    // The header text is built first; when that fails the table is left untouched and the host's
    // code is returned.
    if (int rc = QX_KQ_HR_category_header_text(category, hole_count, info, prefs, &text)) return rc;
    tag_t made = 0;
    int rc = QX_TABNOT_insert_row(table, row_index, &made);
    int cells = 0;
    // Each later step runs only while rc is still 0, so the first failure skips the rest and
    // reaches the cleanup.
    if (rc == 0) rc = QX_KQ_tabnote_ask_nm_cells(made, &cells);
    tag_t first = 0, last = 0;
    // A row with no cells gets no merge and no text, yet still counts as made with rc 0.
    if (rc == 0 && cells > 0) rc = QX_KQ_tabnote_ask_ith_cell(made, 0, &first);
    if (rc == 0 && cells > 0) rc = QX_KQ_tabnote_ask_ith_cell(made, cells - 1, &last);
    // The merge spans the row's first to last cell, for example indices 0 to 3 of a four-cell row;
    // the text is then set on the first cell.
    if (rc == 0 && cells > 0) rc = QX_TABNOT_merge_cells(first, last);
    if (rc == 0 && cells > 0) rc = QX_TABNOT_set_cell_text(first, text);
    // The header text is freed on every path once it was built, whether the row succeeded or not.
    QX_free(text);
    if (rc == 0) *row = made;
    if (rc != 0 && made != 0) QX_TABNOT_remove_row(made); // no half-made header row stays behind
    return rc;
}
