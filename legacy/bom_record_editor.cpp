// The older build's bill-of-materials command: the classic record editor "kq_bom_record_edit.dlg"
// on the parts list of the displayed assembly. It shows the records as fixed-width lines, picks a
// record from the list or from a component picked in the graphics, shows its cells in up to 26
// fields and writes edited cells back as part attributes on Apply and OK.
#include "legacy/bom_editor_internal.h"

#include "core/host_helpers.h"
#include "core/part_lookup.h"
#include "legacy/legacy_internal.h"
#include "ortzshare/dialogs.h"
#include "ortzshare/module.h"
#include "ortzshare/strlist.h"
#include "project_tools/bom_internal.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/layers.h"
#include "qx/memory.h"
#include "qx/parts.h"
#include "qx/plist.h"
#include "qx/session.h"
#include "qx/tooling.h"
#include "qx/ui.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

using namespace ortz::bom;

namespace ortz::legacy {

// The single editor state shared by every callback: the count and list of recorded edits, the
// number of parts list rows, the record being edited, the laid-out lines and the hidden list.
// bomRecordEdit resets it before the dialog opens and clears it after the dialog returns, so it
// holds the state of one dialog at a time.
EditorState g_editor;

// ---- dialog items ----

void set_item_text(int dialog_id, const std::string& item, const std::string& text) {
    // Sets the item's value rather than its label; the text is passed by pointer into the caller's
    // string for the duration of the call.
    QX_STYLER_item_value_type_t value{};
    value.item_id = item.c_str();
    value.item_attr = QX_STYLER_VALUE;
    value.value.string = const_cast<char*>(text.c_str());
    QX_STYLER_set_value(dialog_id, &value);
}

// Answers false when the host refuses the query, leaving text untouched; a value that is not a
// string, or a null string, reads as empty. The host's copy is freed after it is copied into text.
bool ask_item_text(int dialog_id, const std::string& item, std::string* text) {
    QX_STYLER_item_value_type_t value{};
    value.item_id = item.c_str();
    value.item_attr = QX_STYLER_VALUE;
    if (QX_STYLER_ask_value(dialog_id, &value) != 0) return false;
    *text =
        value.value_type == QX_STYLER_STRING_VALUE && value.value.string != nullptr ? value.value.string : "";
    QX_STYLER_free_value(&value);
    return true;
}

void set_item_label(int dialog_id, const std::string& item, const std::string& label) {
    QX_STYLER_item_value_type_t value{};
    value.item_id = item.c_str();
    value.item_attr = QX_STYLER_LABEL;
    value.value.string = const_cast<char*>(label.c_str());
    QX_STYLER_set_value(dialog_id, &value);
}

// The pointer array borrows from entries, so entries must outlive the set call; an empty vector
// sets zero entries, which is how the constructor empties the hidden list.
void set_list_entries(int dialog_id, const std::string& item, const std::vector<std::string>& entries) {
    std::vector<char*> pointers;
    for (const std::string& entry : entries)
        pointers.push_back(const_cast<char*>(entry.c_str()));
    QX_STYLER_item_value_type_t value{};
    value.item_id = item.c_str();
    value.item_attr = QX_STYLER_SUBITEM_VALUES;
    value.count = static_cast<int>(pointers.size());
    value.value.strings = pointers.data();
    QX_STYLER_set_value(dialog_id, &value);
}

// The host may answer with several indices or with a single integer; both come back as a vector. A
// negative single index and a refused query both give an empty vector.
std::vector<int> ask_list_selection(int dialog_id, const std::string& item) {
    QX_STYLER_item_value_type_t value{};
    value.item_id = item.c_str();
    value.item_attr = QX_STYLER_VALUE;
    value.indicator = QX_STYLER_SELECTED_INDICES;
    std::vector<int> out;
    if (QX_STYLER_ask_value(dialog_id, &value) != 0) return out;
    if (value.value_type == QX_STYLER_INTEGERS_VALUE && value.value.integers != nullptr)
        out.assign(value.value.integers, value.value.integers + value.count);
    else if (value.value_type == QX_STYLER_INTEGER_VALUE && value.value.integer >= 0)
        out.push_back(value.value.integer);
    QX_STYLER_free_value(&value);
    return out;
}

int chosen_line(int dialog_id) {
    std::vector<int> selected = ask_list_selection(dialog_id, kListItem);
    return selected.empty() ? -1 : selected.front();
}

void choose_line(int dialog_id, int line) {
    ortz::set_item_int(dialog_id, kListItem, QX_STYLER_VALUE, 0, line);
}

// Button 3 of the action item is the Add to BOM List button, enabled only by the selection
// callback when a picked component is not in the list.
void set_add_sensitive(int dialog_id, int sensitive) {
    ortz::set_item_int(dialog_id, kActions, QX_STYLER_SENSITIVITY, sensitive, 3);
}

// Selection handle of the dialog; 0 when the host cannot answer.
int dialog_selection(int dialog_id) {
    QX_STYLER_item_value_type_t value{};
    value.item_id = QX_STYLER_DIALOG_INDEX;
    value.item_attr = QX_STYLER_SELECTION;
    if (QX_STYLER_ask_value(dialog_id, &value) != 0) return 0;
    return value.value.integer;
}

// Used before highlighting a record, so that components of an earlier record or pick do not stay
// selected.
void clear_selection(int dialog_id) {
    QX_UI_clear_sel_list(dialog_selection(dialog_id), 1);
}

// Field i is item STR_i, matching the names registered in bomRecordEdit; BOMRECORD_str_cb parses
// the number back from the item id.
std::string field_item(int i) {
    return "STR_" + std::to_string(i);
}

// Columns at or past kMaxFields have no field and cannot be edited here; the constructor warns
// when the list has more.
int field_count(const dataTrans& data) {
    return std::min(data.col_count, kMaxFields);
}

// ---- the record ----

int shown_rows(const dataTrans& data) {
    // Rows of the record that are rows of the parts list; read_rows sets g_editor.rows, and
    // members past them are neither laid out nor matched.
    return std::min(data.row_count, g_editor.rows);
}

// Gives empty text instead of failing on a null cells table, a null column array from 0 up to the
// one asked, an out-of-range row or a null cell, so callers never check.
std::string cell(const dataTrans& data, int column, int row) {
    if (data.cells == nullptr || column < 0 || row < 0 || row >= data.row_count) return {};
    for (int c = 0; c <= column; ++c)
        if (data.cells[c] == nullptr) return {};
    const char* text = data.cells[column][row];
    return text != nullptr ? text : "";
}

// Same bounds as cell, and a refused write changes nothing. The old text is freed and replaced by
// a host-allocated copy, so the table keeps owning every cell.
void set_cell(dataTrans& data, int column, int row, const std::string& text) {
    if (data.cells == nullptr || column < 0 || row < 0 || row >= data.row_count) return;
    for (int c = 0; c <= column; ++c)
        if (data.cells[c] == nullptr) return;
    QX_free(data.cells[column][row]);
    data.cells[column][row] = qx::host_strdup(text.c_str());
}

// Attribute name behind a column; empty for an unknown column or one with no attribute, which
// BOMRECORD_str_cb refuses to edit and write_edits skips.
std::string attribute_of_column(const dataTrans& data, int column) {
    if (data.attr_names == nullptr || column < 0 || column >= data.col_count ||
        data.attr_names[column] == nullptr)
        return {};
    return data.attr_names[column];
}

// Titles form a null-terminated list, so the list is walked instead of indexed; a column past its
// end gives empty text.
std::string title_of_column(const dataTrans& data, int column) {
    int i = 0;
    for (char** t = data.titles; t != nullptr && *t != nullptr; ++t, ++i)
        if (i == column) return *t;
    return {};
}

// Names of the part files merged into one record row, leaving out null and empty entries; a
// pending edit belongs to a row exactly when these lists are equal, in order.
std::vector<std::string> row_parts(const dataTrans& data, int row) {
    std::vector<std::string> parts;
    if (data.row_parts == nullptr || data.row_part_counts == nullptr || row < 0 || row >= data.row_count)
        return parts;
    for (int i = 0; i < data.row_part_counts[row]; ++i)
        if (data.row_parts[row][i] != nullptr && *data.row_parts[row][i] != '\0')
            parts.emplace_back(data.row_parts[row][i]);
    return parts;
}

// Column of the key attribute named key, or -1 when no key has that name; the walk also stops at
// the first null key name.
int key_column(const dataTrans& data, const char* key) {
    for (int k = 0; k < data.key_count && data.key_attrs != nullptr && data.key_attrs[k] != nullptr; ++k) {
        if (std::strcmp(data.key_attrs[k], key) == 0) return data.key_cols[k];
    }
    return -1;
}

// Loaded part for a part file name, or NULL_TAG; every caller skips names that give NULL_TAG.
tag_t part_named(const std::string& name) {
    return ortz::part_of_file_name(name);
}

std::string simple_name(tag_t part) {
    char name[QX_FSPEC_BUFSIZE] = "";
    QX_PART_ask_simple_name(part, name);
    return name;
}

// Component name of an occurrence, or empty when the host cannot give the component data; the
// other component data asked for is discarded.
std::string component_name(tag_t occurrence) {
    char part[QX_FSPEC_BUFSIZE], refset[QX_NAME_BUFSIZE], name[QX_NAME_BUFSIZE] = "";
    double origin[3], axes[9], transform[4][4];
    if (QX_ASSEM_ask_component_data(occurrence, part, refset, name, origin, axes, transform) != 0) return {};
    return name;
}

// Rebuilds the displayed lines from the titles and the cells of the shown rows, so it must follow
// any change of cells or rows; the result is kept in g_editor.layout as well as set in the list.
void lay_out(int dialog_id, dataTrans& data) {
    std::vector<std::string> titles;
    std::vector<std::vector<std::string>> cells(static_cast<size_t>(data.col_count));
    const int rows = shown_rows(data);
    for (int c = 0; c < data.col_count; ++c) {
        titles.push_back(title_of_column(data, c));
        for (int r = 0; r < rows; ++r)
            cells[static_cast<size_t>(c)].push_back(cell(data, c, r));
    }
    g_editor.layout = bom_layout_lines(titles, cells, rows);
    set_list_entries(dialog_id, kListItem, g_editor.layout.lines);
}

// Reads the cell texts of the list into data, then sets g_editor.rows from the parts list; the
// result is that of the read, and the row count query is not checked.
int read_rows(dataTrans& data) {
    int rc = zb_get_tabnot_cell_text(data.plist, &data);
    // The parts list's own rows; members beyond them carry no record.
    int rows = 0;
    QX_PLIST_ask_row_count(data.plist, &rows);
    g_editor.rows = rows;
    return rc;
}

namespace {

// First column whose attribute is attribute, or -1; a pending edit stores the attribute rather
// than the column, and this finds its column again.
int column_of_attribute(const dataTrans& data, const std::string& attribute) {
    for (int c = 0; c < data.col_count; ++c)
        if (attribute_of_column(data, c) == attribute) return c;
    return -1;
}

// First shown row whose parts list equals parts, or -1.
int row_of_parts(const dataTrans& data, const std::vector<std::string>& parts) {
    for (int r = 0; r < shown_rows(data); ++r)
        if (row_parts(data, r) == parts) return r;
    return -1;
}

// Rows read again: every recorded edit follows its parts to the record that now holds them and
// shows its text there; an edit whose parts left the list keeps its parts and text for Apply.
void carry_edits(dataTrans& data) {
    bomRecordData* record = g_editor.record;
    for (size_t i = 0; i < g_editor.pending.size(); ++i) {
        const PendingEdit& edit = g_editor.pending[i];
        const int row = row_of_parts(data, edit.parts);
        const int column = column_of_attribute(data, edit.attribute);
        if (row >= 0 && column >= 0) set_cell(data, column, row, edit.text);
        // Only the record being edited has edit_rows, with g_editor.edits entries; a row of -1
        // marks an edit whose parts are no longer in the list.
        if (record != nullptr && &record->data == &data && record->edit_rows != nullptr &&
            static_cast<int>(i) < g_editor.edits)
            record->edit_rows[i] = row;
    }
}

} // namespace

// Order matters: the rows are read fresh, then the pending edits are laid over them, then the
// lines are built, so the list shows typed text that is not yet written.
void refresh_rows(int dialog_id, dataTrans& data) {
    read_rows(data);
    carry_edits(data);
    lay_out(dialog_id, data);
}

// Fields past the column count keep their text; the constructor hides them.
void show_row(int dialog_id, const dataTrans& data, int row) {
    for (int i = 0; i < field_count(data); ++i)
        set_item_text(dialog_id, field_item(i), cell(data, i, row));
}

void empty_fields(int dialog_id, const dataTrans& data) {
    for (int i = 0; i < field_count(data); ++i)
        set_item_text(dialog_id, field_item(i), "");
}

// g_editor.hidden is a null-terminated string list; a null list gives an empty hidden list.
void fill_hidden_list(int dialog_id) {
    std::vector<std::string> names;
    for (char** p = g_editor.hidden; p != nullptr && *p != nullptr; ++p)
        names.emplace_back(*p);
    set_list_entries(dialog_id, kHiddenList, names);
}

// Selects every occurrence of the row's parts whose component name equals the row's
// $COMPONENT_NAME cell, or any occurrence when there is no such key, leaving out occurrences
// marked as ignored members or lying under an ignored parent. Example: part A with occurrences
// named A_1 and A_2 and a cell of A_2 selects only A_2.
void highlight_row(int dialog_id, const dataTrans& data, int row) {
    const int name_column = key_column(data, "$COMPONENT_NAME");
    const int selection = dialog_selection(dialog_id);
    for (const std::string& name : row_parts(data, row)) {
        tag_t part = part_named(name);
        if (part == NULL_TAG) continue;
        int n = 0;
        tag_t* occurrences = nullptr;
        // A refused occurrence query skips only this part.
        if (QX_ASSEM_ask_occs_of_part(NULL_TAG, part, &n, &occurrences) != 0) continue;
        for (int i = 0; i < n; ++i) {
            tag_t occurrence = occurrences[i];
            if (name_column >= 0 && component_name(occurrence) != cell(data, name_column, row)) continue;
            if (string_attribute(occurrence, zb_plist_ignore_member_title) ||
                zb_bom_ask_parent_ignore(occurrence))
                continue;
            QX_UI_add_to_sel_list(selection, 1, &occurrence, 1);
        }
        QX_free(occurrences);
    }
}

// Row r is shown on line r + 1, and its cells fill the fields.
void choose_record(int dialog_id, const dataTrans& data, int row) {
    choose_line(dialog_id, row + 1);
    show_row(dialog_id, data, row);
}

// Every message of the editor goes through here; callers ignore the answer.
int message_box(const char* text) {
    return uc1601(text, 1);
}

// Asks with the title Confirm and two labelled buttons; bomrecord_select_comp_cb takes an answer
// of 1 as the first label.
int confirm(const char* text, const char* first, const char* second) {
    const char* lines[1] = {text};
    const char* labels[2] = {first, second};
    return ORTZSHARE_question_dialog("Confirm", 3, 1, lines, 2, labels);
}

// Writes the attribute on every loaded part of the list; the first refusal of the host is the
// result (the other parts are still written).
int write_parts_attribute(const std::vector<std::string>& parts, const std::string& title,
                          const std::string& text) {
    int status = 0;
    for (const std::string& name : parts) {
        tag_t part = part_named(name);
        if (part == NULL_TAG) continue;
        const int rc = QX_ATTR_assign_string(part, title.c_str(), text.c_str());
        // Only the first refusal is kept and shown; later refusals are silent. Example: if the
        // writes on parts A and B are both refused, the message names A and the result is A's
        // code.
        if (rc != 0 && status == 0) {
            status = rc;
            const std::string message = ortz::fail_text(rc);
            std::string shown = "Cannot save " + title + " of " + name + ": " + message;
            uc1601(shown.c_str(), 1);
        }
    }
    return status;
}

} // namespace ortz::legacy

using namespace ortz::legacy;

namespace {

// Frees the cell tables and both edit index arrays, then nulls the arrays so the record keeps no
// dangling pointers.
void free_record(bomRecordData* record) {
    zb_bom_free_data_trans(&record->data);
    QX_free(record->edit_rows);
    QX_free(record->edit_cols);
    record->edit_rows = nullptr;
    record->edit_cols = nullptr;
}

// Grows edit_rows and edit_cols by one: new arrays of g_editor.edits + 1 entries take the old
// entries and the new row and column, then replace the old arrays. Example: with 2 edits, an edit
// at row 4, column 1 gives arrays of 3 ending in 4 and 1. On a failed allocation the call returns
// with nothing recorded.
void record_edit(bomRecordData* record, int row, int column, const std::string& text) {
    const int n = g_editor.edits + 1;
    int error = 0;
    auto* rows = static_cast<int*>(QX_allocate_memory(static_cast<unsigned>(sizeof(int) * n), &error));
    auto* cols = static_cast<int*>(QX_allocate_memory(static_cast<unsigned>(sizeof(int) * n), &error));
    if (rows == nullptr || cols == nullptr) {
        QX_free(rows);
        QX_free(cols);
        return;
    }
    for (int i = 0; i < g_editor.edits; ++i) {
        rows[i] = record->edit_rows[i];
        cols[i] = record->edit_cols[i];
    }
    rows[n - 1] = row;
    cols[n - 1] = column;
    QX_free(record->edit_rows);
    QX_free(record->edit_cols);
    record->edit_rows = rows;
    record->edit_cols = cols;
    g_editor.edits = n;
    // The pending edit keeps parts and attribute rather than row and column, so it finds its
    // record again after the rows are read again.
    g_editor.pending.push_back(
        {row_parts(record->data, row), attribute_of_column(record->data, column), text});
}

// Writes every recorded edit, in the order recorded, on the parts it was made for, with the last
// text typed for those parts and that attribute, and updates the parts list. The result is the
// first refusal of the host (0 when every write was taken).
int write_edits(bomRecordData* record) {
    int status = 0;
    const std::vector<PendingEdit>& pending = g_editor.pending;
    for (size_t i = 0; i < pending.size(); ++i) {
        const PendingEdit& edit = pending[i];
        // A column with no attribute has nothing to write.
        if (edit.attribute.empty()) continue;
        // The text is that of the last edit for the same parts and attribute. Example: "10" and
        // then "12" typed for the same parts and attribute both write "12".
        std::string text = edit.text;
        for (size_t j = i + 1; j < pending.size(); ++j)
            if (pending[j].parts == edit.parts && pending[j].attribute == edit.attribute)
                text = pending[j].text;
        // An emptied stock size deletes the stock size and its stored type from each loaded part
        // instead of writing an empty string.
        if (edit.attribute == "KQ_STOCK_SIZE" && text.empty()) {
            for (const std::string& name : edit.parts) {
                tag_t part = part_named(name);
                if (part == NULL_TAG) continue;
                QX_ATTR_delete(part, QX_ATTR_string, "KQ_STOCK_SIZE");
                QX_ATTR_delete(part, QX_ATTR_string, "KQ_STOCK_SIZE_RADIO");
            }
            continue;
        }
        const int rc = write_parts_attribute(edit.parts, edit.attribute, text);
        if (rc != 0 && status == 0) status = rc;
    }
    // The list is updated after all writes, whether or not any was refused.
    QX_PLIST_update(record->data.plist);
    return status;
}

bool is_record_line(const dataTrans& data, int line) {
    return line >= 1 && line <= shown_rows(data);
}

// Stock type stored with the first part of the row that carries "KQ_STOCK_SIZE_RADIO".
int stored_stock_type(const dataTrans& data, int row) {
    for (const std::string& name : row_parts(data, row)) {
        tag_t part = part_named(name);
        std::string radio;
        if (part != NULL_TAG && string_attribute(part, "KQ_STOCK_SIZE_RADIO", &radio)) {
            int type = 0, form = 0, rule = 0;
            // Only the first number of the stored value, the type, is used; a value that does not
            // start with a number gives 0, and later parts are not tried.
            if (std::sscanf(radio.c_str(), "%d  %d  %d", &type, &form, &rule) >= 1) return type;
            return 0;
        }
    }
    return 0;
}

} // namespace

// Gives other code the address of the hidden list so it can fill or replace it; bomRecordEdit
// frees the list when the dialog returns.
extern "C" char*** zb_bom_editor_hidden_list(void) {
    return &g_editor.hidden;
}

// ---- string arrays ----

// Both answer -1 when the memory runs out, with nothing left allocated and the pointer null.
extern "C" int zb_malloc_string_2(char*** array, int n) {
    // A null array pointer is ignored with 0; n below 1 leaves the array null and also answers 0.
    if (array == nullptr) return 0;
    *array = nullptr;
    if (n < 1) return 0;
    auto* out = static_cast<char**>(std::calloc(static_cast<size_t>(n), sizeof(char*)));
    if (out == nullptr) return -1;
    for (int i = 0; i < n; ++i) {
        // Each string is a zeroed buffer of ZB_STRING_ARRAY_SIZE bytes.
        out[i] = static_cast<char*>(std::calloc(ZB_STRING_ARRAY_SIZE, 1));
        if (out[i] == nullptr) {
            // Only the i strings made so far are freed.
            zb_free_string_2(&out, i);
            return -1;
        }
    }
    *array = out;
    return 0;
}

// n must be the count the array was made with; the caller's pointer is nulled, so a second call
// does nothing.
extern "C" int zb_free_string_2(char*** array, int n) {
    if (array == nullptr || *array == nullptr) return 0;
    for (int i = 0; i < n; ++i)
        std::free((*array)[i]);
    std::free(*array);
    *array = nullptr;
    return 0;
}

// An n by m table of zeroed strings, with the same answers as zb_malloc_string_2; when a row
// fails, the rows made before it are freed.
extern "C" int zb_malloc_string_3(char**** table, int n, int m) {
    if (table == nullptr) return 0;
    *table = nullptr;
    if (n < 1) return 0;
    auto* out = static_cast<char***>(std::calloc(static_cast<size_t>(n), sizeof(char**)));
    if (out == nullptr) return -1;
    for (int i = 0; i < n; ++i) {
        if (zb_malloc_string_2(&out[i], m) != 0) {
            zb_free_string_3(&out, i, m);
            return -1;
        }
    }
    *table = out;
    return 0;
}

// n and m must be the sizes the table was made with; the caller's pointer is nulled.
extern "C" int zb_free_string_3(char**** table, int n, int m) {
    if (table == nullptr || *table == nullptr) return 0;
    for (int i = 0; i < n; ++i)
        zb_free_string_2(&(*table)[i], m);
    std::free(*table);
    *table = nullptr;
    return 0;
}

// ---- selection ----

extern "C" int bomrecord_accept_cb(unsigned int, int[3], void*, int) {
    // Every object offered is accepted: the answer is 1 whatever the arguments.
    return 1;
}

// Shows the record of the first picked object. An occurrence stands for its prototype part. With a
// $PART_NAME key, the first row whose cell equals the part's display name, ignoring case, is
// chosen; otherwise every key must agree for a part that is not hidden. A component with no record
// empties the fields and asks whether to add it. The answer is 0 on every path.
extern "C" int bomrecord_select_comp_cb(int n_selected, unsigned int* selected, int, unsigned int*,
                                        void* user_data, int selection) {
    if (n_selected < 1 || selected == nullptr || user_data == nullptr) return 0;
    auto* record = static_cast<bomRecordData*>(user_data);
    dataTrans& data = record->data;
    int dialog_id = 0;
    QX_UI_ask_sel_dialog(selection, &dialog_id);
    tag_t object = selected[0];
    const std::string name = component_name(object);
    set_add_sensitive(dialog_id, 0);
    // A part picked directly is used as it is.
    tag_t part = QX_ASSEM_is_occurrence(object) ? QX_ASSEM_ask_prototype_of_occ(object) : object;
    if (part == NULL_TAG) {
        choose_line(dialog_id, 0);
        return 0;
    }
    // The earlier pick is cleared, and the object is added back below, so only this component
    // stays selected.
    QX_UI_clear_sel_list(selection, 1);
    const bool hidden = string_attribute(part, zb_plist_ignore_member_title) ||
                        string_attribute(part, zb_plist_ignore_subassembly_title);
    const int rows = shown_rows(data);
    // Without key columns there is nothing to match on, so the first row is chosen.
    if (data.key_count == 0 && !hidden) {
        if (rows > 0) choose_record(dialog_id, data, 0);
        return 0;
    }
    int found = -1;
    const int part_column = key_column(data, "$PART_NAME");
    if (part_column >= 0) {
        char shown[QX_FSPEC_BUFSIZE] = "";
        if (QX_PART_ask_display_name(part, shown) != 0) return 0;
        for (int r = 0; r < rows && found < 0; ++r) {
            if (strcasecmp(cell(data, part_column, r).c_str(), shown) == 0) found = r;
        }
    } else if (!hidden) {
        for (int r = 0; r < rows; ++r) {
            bool match = true;
            // A key attribute the part does not carry leaves the row matching, and when several
            // rows match, the last one is chosen.
            for (int k = 0; k < data.key_count && match; ++k) {
                const int column = data.key_cols[k];
                const std::string key = data.key_attrs[k];
                if (key == "$COMPONENT_NAME") {
                    match = name == cell(data, column, r);
                } else {
                    std::string value;
                    if (string_attribute(part, attribute_of_column(data, column), &value))
                        match = value == cell(data, column, r);
                }
            }
            if (match) found = r;
        }
    }
    QX_UI_add_to_sel_list(selection, 1, &object, 1);
    if (found >= 0) {
        choose_record(dialog_id, data, found);
        return 0;
    }
    choose_line(dialog_id, 0);
    empty_fields(dialog_id, data);
    // Continue keeps the object selected and enables the add button; Cancel drops the selection.
    if (confirm("Selected Component is not in list,\ncontinue to add it into list or cancel", "Continue ",
                "Cancel") == 1) {
        QX_UI_set_prompt("Push <Add to BOM List> button to add the component into BOM list");
        set_add_sensitive(dialog_id, 1);
    } else {
        QX_UI_clear_sel_list(selection, 1);
    }
    return 0;
}

// ---- callbacks ----

extern "C" int BOMRECORD_const_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    // When no session can be had, 1 is returned and nothing is built.
    SessionGuard session;
    if (!session.ok()) return 1;
    auto* record = static_cast<bomRecordData*>(client_data);
    dataTrans& data = record->data;
    set_list_entries(dialog_id, kHiddenList, {});
    set_add_sensitive(dialog_id, 0);
    // Column information must be read before any field is set up; a failure ends construction with
    // its code.
    if (int rc = zb_get_plist_field_info(data.plist, &data)) return rc;
    if (data.col_count > kMaxFields) {
        const char* line = "The columns of the part list are more than 26. Some fields can not be edited.";
        QX_UI_warning_dialog("Warning", 1, &line);
    }
    // The column answered as read-only and any CALLOUT column get insensitive fields;
    // BOMRECORD_str_cb also refuses CALLOUT edits.
    const int read_only = zb_bom_ask_last_read_only_column();
    if (read_only >= 0 && read_only < kMaxFields && read_only < data.col_count)
        ortz::set_item_int(dialog_id, field_item(read_only).c_str(), QX_STYLER_SENSITIVITY, 0, -1);
    for (int i = 0; i < field_count(data); ++i) {
        if (attribute_of_column(data, i) == "CALLOUT")
            ortz::set_item_int(dialog_id, field_item(i).c_str(), QX_STYLER_SENSITIVITY, 0, -1);
    }
    // The component filter runs on data before the rows are read and laid out; its failure ends
    // construction with its code.
    if (int rc = zb_bom_filter_unqualified_component(&data)) return rc;
    read_rows(data);
    lay_out(dialog_id, data);
    // The selection is cleared, masked and wired to the two selection callbacks with the record as
    // user data, so a pick in the graphics reaches bomrecord_select_comp_cb.
    const int selection = dialog_selection(dialog_id);
    QX_UI_clear_sel_list(selection, 1);
    const QX_UI_mask_t mask = {63, 0, 0};
    QX_UI_set_sel_mask(selection, QX_UI_MASK_CLEAR_AND_ENABLE, 1, &mask);
    QX_UI_set_sel_procs(selection, bomrecord_accept_cb, bomrecord_select_comp_cb, record);
    // Each field with a column takes its title as label, and the rest are hidden. Example: with 5
    // columns, STR_0 to STR_4 are labelled and STR_5 onward are hidden.
    for (int i = 0; i < kMaxFields; ++i) {
        if (i < data.col_count) {
            set_item_label(dialog_id, field_item(i), title_of_column(data, i));
        } else {
            ortz::set_item_int(dialog_id, field_item(i).c_str(), QX_STYLER_VISIBILITY, 0, -1);
        }
    }
    fill_hidden_list(dialog_id);
    return 0;
}

// Nothing is torn down here; bomRecordEdit frees the record after the dialog returns.
extern "C" int BOMRECORD_destruct_cb(int, void*, QX_STYLER_item_value_type_p_t) {
    SessionGuard session;
    return 0;
}

extern "C" int BOMRECORD_ok_cb(int, void* client_data, QX_STYLER_item_value_type_p_t) {
    SessionGuard session;
    if (!session.ok()) return 1;
    // A refused write keeps the dialog open with the edits, so that nothing typed is lost.
    return write_edits(static_cast<bomRecordData*>(client_data)) == 0 ? 1 : 0;
}

// Refusals have already been shown by write_parts_attribute; the dialog stays open either way, and
// the pending edits stay recorded.
extern "C" int BOMRECORD_apply_cb(int, void* client_data, QX_STYLER_item_value_type_p_t) {
    SessionGuard session;
    if (!session.ok()) return 1;
    write_edits(static_cast<bomRecordData*>(client_data));
    return 0;
}

// Back closes the dialog without writing anything.
extern "C" int BOMRECORD_back_cb(int, void*, QX_STYLER_item_value_type_p_t) {
    SessionGuard session;
    return 1;
}

// The line comes from the callback value, or from the list selection when the value has none.
// Clearing the graphics selection and disabling Add come first, so the record's components replace
// any earlier pick.
extern "C" int BOMRECORD_activate_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value) {
    SessionGuard session;
    if (!session.ok()) return 1;
    dataTrans& data = static_cast<bomRecordData*>(client_data)->data;
    clear_selection(dialog_id);
    set_add_sensitive(dialog_id, 0);
    int line = value != nullptr ? value->subitem_index : -1;
    if (line < 0) line = chosen_line(dialog_id);
    if (is_record_line(data, line)) {
        show_row(dialog_id, data, line - 1);
        highlight_row(dialog_id, data, line - 1);
    } else {
        empty_fields(dialog_id, data);
    }
    return 0;
}

// Only the add button is disabled; the record is shown by the activate callback.
extern "C" int BOMRECORD_double_click_cb(int dialog_id, void*, QX_STYLER_item_value_type_p_t) {
    SessionGuard session;
    if (!session.ok()) return 1;
    set_add_sensitive(dialog_id, 0);
    return 0;
}

// Validates the text typed in a field of the chosen record, then records it as a pending edit and
// shows it in the list; nothing is written to parts until Apply or OK.
extern "C" int BOMRECORD_str_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value) {
    SessionGuard session;
    if (!session.ok()) return 1;
    auto* record = static_cast<bomRecordData*>(client_data);
    dataTrans& data = record->data;
    const int line = chosen_line(dialog_id);
    if (value == nullptr || value->item_id == nullptr || !is_record_line(data, line)) return 0;
    const int row = line - 1;
    // Example: item STR_12 gives field 12, which is column 12 of the chosen row.
    const int i = std::strncmp(value->item_id, "STR_", 4) == 0 ? std::atoi(value->item_id + 4) : -1;
    if (i < 0 || i >= field_count(data)) return 0;
    std::string text;
    if (!ask_item_text(dialog_id, field_item(i), &text)) return 0;
    const std::string attribute = attribute_of_column(data, i);
    // Columns with no attribute, the callout and the two name keys are refused, and the field is
    // reset to the cell's text.
    if (attribute.empty() || attribute == "CALLOUT" || attribute == "$PART_NAME" ||
        attribute == "$COMPONENT_NAME") {
        message_box("This value cannot be edited");
        set_item_text(dialog_id, field_item(i), cell(data, i, row));
        return 0;
    }
    // A non-empty stock size is checked against the stock type stored on the row's parts; an empty
    // one passes and deletes the stock size when written.
    if (attribute == "KQ_STOCK_SIZE" && !text.empty() &&
        zb_str_is_valid(text.c_str(), stored_stock_type(data, row)) != 0) {
        message_box("String is invalid, please input a correct one");
        set_item_text(dialog_id, field_item(i), cell(data, i, row));
        return 0;
    }
    // Every edit, the stock size's too, is written by Apply or OK.
    record_edit(record, row, i, text);
    // The cell is changed so the list shows the edit, the lines are rebuilt, and the same line is
    // chosen again after the list entries are replaced.
    set_cell(data, i, row, text);
    lay_out(dialog_id, data);
    choose_line(dialog_id, line);
    return 0;
}

// ---- opening ----

extern "C" int bomRecordEdit(tag_t plist, int* response) {
    // The callback table is built once and kept: seven dialog and list entries, one per field,
    // three for the action, SHOW_COMP and hidden list items, and the end mark, kMaxFields + 11 in
    // all.
    static QX_STYLER_callback_info_t callbacks[kMaxFields + 11];
    static bool made = false;
    if (!made) {
        static const char* const fields[kMaxFields] = {
            "STR_0",  "STR_1",  "STR_2",  "STR_3",  "STR_4",  "STR_5",  "STR_6",  "STR_7",  "STR_8",
            "STR_9",  "STR_10", "STR_11", "STR_12", "STR_13", "STR_14", "STR_15", "STR_16", "STR_17",
            "STR_18", "STR_19", "STR_20", "STR_21", "STR_22", "STR_23", "STR_24", "STR_25"};
        int n = 0;
        callbacks[n++] = {QX_STYLER_DIALOG_INDEX, QX_STYLER_CONSTRUCTOR_REASON, 1, BOMRECORD_const_cb};
        callbacks[n++] = {QX_STYLER_DIALOG_INDEX, QX_STYLER_DESTRUCTOR_REASON, 0, BOMRECORD_destruct_cb};
        callbacks[n++] = {QX_STYLER_DIALOG_INDEX, QX_STYLER_OK_REASON, 0, BOMRECORD_ok_cb};
        callbacks[n++] = {QX_STYLER_DIALOG_INDEX, QX_STYLER_APPLY_REASON, 0, BOMRECORD_apply_cb};
        callbacks[n++] = {QX_STYLER_DIALOG_INDEX, QX_STYLER_BACK_REASON, 0, BOMRECORD_back_cb};
        callbacks[n++] = {kListItem, QX_STYLER_ACTIVATE_REASON, 0, BOMRECORD_activate_cb};
        callbacks[n++] = {kListItem, QX_STYLER_DOUBLE_CLICK_REASON, 0, BOMRECORD_double_click_cb};
        for (const char* field : fields)
            callbacks[n++] = {field, QX_STYLER_ACTIVATE_REASON, 0, BOMRECORD_str_cb};
        callbacks[n++] = {kActions, QX_STYLER_ACTIVATE_REASON, 1, BOMRECORD_blo_3_act_cb};
        callbacks[n++] = {"SHOW_COMP", QX_STYLER_ACTIVATE_REASON, 0, BOMRECORD_show_comp_cb};
        callbacks[n++] = {kHiddenList, QX_STYLER_DOUBLE_CLICK_REASON, 0, BOMRECORD_show_comp_cb};
        callbacks[n++] = {QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr};
        made = true;
    }
    // The record lives in this frame for the whole dialog; g_editor.record points to it only until
    // this call returns.
    bomRecordData record{};
    record.data.plist = plist;
    g_editor.edits = 0;
    g_editor.rows = 0;
    g_editor.pending.clear();
    g_editor.record = &record;
    int dialog_response = 0;
    const int rc = QX_STYLER_create_dialog("kq_bom_record_edit.dlg", callbacks, kMaxFields + 11, &record,
                                           &dialog_response);
    // A failure to show the dialog is reported on the status line; the cleanup below runs either
    // way.
    if (rc != 0) {
        const std::string message = ortz::fail_text(rc);
        QX_UI_set_status(message.c_str());
    }
    if (response != nullptr) *response = dialog_response;
    // Frees the record's tables and the hidden list and empties the edit state, so the next
    // opening starts clean.
    free_record(&record);
    zb_free_str_list(&g_editor.hidden);
    g_editor.edits = 0;
    g_editor.pending.clear();
    g_editor.record = nullptr;
    return rc;
}

extern "C" void KQ_BOM_entry(void) {
    if (QX_SESSION_open() != 0) return;
    int application = 1;
    QX_APP_ask_application_code(&application);
    const char* help = nullptr;
    const char* top_title = nullptr;
    const char* no_top = nullptr;
    const char* no_list = nullptr;
    // Only the mold, die and electrode applications are served; any other closes the session and
    // does nothing.
    switch (application) {
    case ortz::kMoldApp:
        help = "MOLD_bom";
        top_title = "ZB_TOP";
        no_top = "Cannot find mold assembly top node\nor no part list found in display part";
        no_list = "No part list found in display part";
        break;
    case ortz::kDieApp:
        help = "SVXKZ_bom";
        top_title = "SVX_PROJECT";
        no_top = "Cannot set to Progressive Die assembly top part";
        no_list = "No part list exists in the displayed part";
        break;
    case ortz::kElectrodeApp:
        help = "MOLD_bom";
        top_title = "JQ_TOP";
        no_top = "Cannot set to Electrode assembly top part\nor no part list found in display part";
        no_list = "No part list found in display part";
        break;
    default:
        QX_SESSION_close();
        return;
    }
    HELP_push_context(help);
    if (ORTZSHARE_module_start(application) != 0) {
        HELP_pop_context();
        QX_SESSION_close();
        return;
    }
    // The displayed part becomes the work part, and its parts list is used when it has one.
    ASSY_set_work_part(QX_PART_ask_display_part());
    tag_t plist = NULL_TAG;
    QX_PLIST_ask_tag(CONTEXT_ask_work_part(), &plist);
    bool go_on = true;
    // Without a list, the top part found by the application's attribute title is displayed and
    // made the work part, and its list is used; a missing top part or list stops with a message.
    if (plist == NULL_TAG) {
        tag_t top = NULL_TAG;
        if (TOOLING_ask_attribute_part(top_title, &top) != 0 || top == NULL_TAG) {
            message_box(no_top);
            go_on = false;
        } else {
            PART_set_displayed_part(top);
            ASSY_set_work_part(top);
            QX_PLIST_ask_tag(top, &plist);
            if (plist == NULL_TAG) {
                message_box(no_list);
                go_on = false;
            }
        }
    }
    if (go_on) {
        // A failed update is only printed; the editor still opens.
        if (int rc = QX_PLIST_update(plist)) {
            const std::string text = ortz::fail_text(rc);
            ORTZSHARE_printf("QX_PLIST_update ()=%s\n", text.c_str());
        }
        int fields = 0;
        // A refused field count, or a list with no fields, stops before the dialog opens.
        if (QX_KQ_ask_field_count_of_plist(plist, &fields) != 0 || fields < 1) {
            message_box("No part list exists in the displayed part");
        } else {
            int response = 0;
            bomRecordEdit(plist, &response);
        }
    }
    // Module, help context and session are closed in the reverse order of opening, on every path
    // that got past the module start.
    ORTZSHARE_module_end();
    HELP_pop_context();
    QX_SESSION_close();
}
