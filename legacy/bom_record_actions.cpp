// The record editor's actions: the stock size of a record's part (adding the stock-size column
// when the parts list lacks it), the export of the records, hiding a record's parts, adding a
// picked component with the key-field dialog, showing a record's components and showing hidden
// parts again; and the small attribute services of this area.
#include "legacy/bom_editor_internal.h"

#include "core/host_helpers.h"
#include "core/text_copy.h"
#include "ortzcomint/bom_export.h"
#include "ortzcomint/library_paths.h"
#include "ortzshare/custdef.h"
#include "ortzshare/strlist.h"
#include "project_tools/bom_internal.h"
#include "project_tools/stock_size_internal.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/layers.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/plist.h"
#include "qx/refsets.h"
#include "qx/session.h"
#include "qx/ui.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace ortz::bom;
using namespace ortz::legacy;

namespace {

// Shown by chosen_row_parts when the chosen record has rows but none of its parts can be found.
constexpr const char* kNotLoaded = "Please check if this part is closed or suppressed.";
constexpr const char* kStockTitle = "STOCK SIZE";
constexpr const char* kStockAttribute = "KQ_STOCK_SIZE";
// Object type handed to QX_OBJ_cycle_objs_in_part to cycle a part's bodies; stock_bodies also
// compares reference-set members' types with it. kRefsetType plays the same role for reference
// sets.
constexpr int kSolidType = 70;
constexpr int kRefsetType = 64;
// The key-field dialog has this many fields: kq_bom_keyfield_value warns when more labels come,
// and both dialog callbacks stop at this count.
constexpr int kKeyFields = 14;

// Blocks come from the host allocator so that they can be put into host-owned arrays such as
// data.cells and freed with QX_free. A request for zero bytes asks for one, so an empty body list
// still gets a block. The allocation error is not passed on.
void* host_block(size_t bytes) {
    int error = 0;
    return QX_allocate_memory(static_cast<unsigned>(bytes == 0 ? 1 : bytes), &error);
}

// The chosen record's row, or -1 for a header line (or nothing chosen).
int chosen_row(int dialog_id, const dataTrans& data) {
    const int line = chosen_line(dialog_id);
    return line >= 1 && line <= shown_rows(data) ? line - 1 : -1;
}

// The loaded parts of the chosen record, and its row; none for a header line or nothing chosen, and
// none with a message when no part of the record is loaded.
std::vector<std::string> chosen_row_parts(int dialog_id, const dataTrans& data, int& row) {
    // row is set even when no parts are returned, so callers can still use it.
    row = chosen_row(dialog_id, data);
    if (row < 0) return {};
    std::vector<std::string> parts = row_parts(data, row);
    if (parts.empty()) message_box(kNotLoaded);
    return parts;
}

// The component list of a record's parts (mode 0 shows, 1 picks one into `picked`), with the
// record highlighted again after; the list's response.
int list_components(int dialog_id, const dataTrans& data, int row, int mode, std::vector<std::string>& parts,
                    char picked[QX_NAME_BUFSIZE]) {
    // The dialog's selection is cleared while the list is open, and the record is highlighted
    // again after it closes.
    clear_selection(dialog_id);
    std::vector<char*> names;
    // The pointers point into the strings of `parts`, so `parts` must outlive the call; this is
    // why it is taken by non-const reference.
    for (std::string& p : parts)
        names.push_back(p.data());
    int response = 0;
    kq_bom_component_list(mode, static_cast<int>(names.size()), names.data(), &response, picked);
    highlight_row(dialog_id, data, row);
    return response;
}

// Index of the first column whose attribute is KQ_STOCK_SIZE; -1 when there is none.
int stock_column(const dataTrans& data) {
    for (int c = 0; c < data.col_count; ++c)
        if (attribute_of_column(data, c) == kStockAttribute) return c;
    return -1;
}

// Adds the stock-size field at the end of the parts list and an empty column to the record.
bool add_stock_column(int dialog_id, dataTrans& data) {
    QX_PLIST_field_format_t format{};
    format.justification = 1;
    format.data_type = 1;
    format.width = 5;
    // The field goes in as number col_count + 1, after the existing columns; a non-zero status
    // leaves the record unchanged.
    if (QX_PLIST_define_field(data.plist, data.col_count + 1, kStockTitle, "", kStockAttribute, &format, 0, 0,
                              10) != 0)
        return false;
    // Counts the columns of the null-terminated cell array, which can hold more columns than
    // col_count.
    int columns = 0;
    while (data.cells != nullptr && data.cells[columns] != nullptr)
        ++columns;
    if (columns > data.col_count) {
        // The note already has a column there: it becomes the stock-size column, empty.
        for (int r = 0; r < data.row_count; ++r)
            set_cell(data, data.col_count, r, "");
    } else {
        // A new outer array with room for the new column and the null terminator. The old column
        // arrays move across unchanged, and only the old outer array is freed.
        auto** cells = static_cast<char***>(host_block(sizeof(char**) * static_cast<size_t>(columns + 2)));
        for (int c = 0; c < columns; ++c)
            cells[c] = data.cells[c];
        // Every row of the new column gets its own host copy of "".
        cells[columns] = static_cast<char**>(host_block(sizeof(char*) * static_cast<size_t>(data.row_count)));
        for (int r = 0; r < data.row_count; ++r)
            cells[columns][r] = qx::host_strdup("");
        cells[columns + 1] = nullptr;
        QX_free(data.cells);
        data.cells = cells;
    }
    // The attribute-name array is rebuilt one entry longer in the same way: the old strings are
    // kept and only the outer array is freed.
    auto** names = static_cast<char**>(host_block(sizeof(char*) * static_cast<size_t>(data.col_count + 1)));
    for (int c = 0; c < data.col_count; ++c)
        names[c] = data.attr_names[c];
    names[data.col_count] = qx::host_strdup(kStockAttribute);
    QX_free(data.attr_names);
    data.attr_names = names;
    zb_add_str_list(&data.titles, kStockTitle);
    // The new column takes the old count. Only columns below kMaxFields (26) have a dialog field,
    // so only those get a label and are made visible.
    const int column = data.col_count++;
    if (column < kMaxFields) {
        set_item_label(dialog_id, field_item(column), kStockTitle);
        ortz::set_item_int(dialog_id, field_item(column).c_str(), QX_STYLER_VISIBILITY, 1, -1);
    }
    return true;
}

// True when the object's layer is not invisible and the object is not blanked. When the display
// properties cannot be read, the object counts as not visible.
bool on_visible_layer(tag_t object) {
    QX_OBJ_disp_props_t props{};
    if (QX_OBJ_ask_display_properties(object, &props) != 0) return false;
    int status = 0;
    QX_LAYER_ask_status(props.layer, &status);
    return status != QX_LAYER_INVISIBLE && props.blank_status == 0;
}

// Cycles the part's reference sets and returns the first one whose name is exactly `name`;
// NULL_TAG when none matches.
tag_t refset_named(tag_t part, const char* name) {
    tag_t object = NULL_TAG;
    while (QX_OBJ_cycle_objs_in_part(part, kRefsetType, &object) == 0 && object != NULL_TAG) {
        char refset[QX_NAME_BUFSIZE] = "";
        double origin[3], matrix[9];
        if (QX_ASSEM_ask_ref_set_data(object, refset, origin, matrix) == 0 && std::strcmp(refset, name) == 0)
            return object;
    }
    return NULL_TAG;
}

bool is_solid(tag_t body) {
    int type = 0;
    return QX_MODL_ask_body_type(body, &type) == 0 && type == QX_MODL_SOLID_BODY;
}

// The part's bodies for the stock: those marked, else the solid bodies of its "TRUE" reference
// set, else its own solid bodies on visible layers; never the pockets' copies of other parts'
// bodies (a pocketed plate's stock is its block, not the block and its pins). `marked` gets the
// bodies marked here.
std::vector<tag_t> stock_bodies(tag_t part, std::vector<tag_t>& marked) {
    // First pass: solid or sheet bodies of subtype 0 that already carry the mark. When any are
    // found they are returned as they are, and `marked` stays empty.
    std::vector<tag_t> bodies;
    tag_t object = NULL_TAG;
    while (QX_OBJ_cycle_objs_in_part(part, kSolidType, &object) == 0 && object != NULL_TAG) {
        int type = 0, subtype = 0;
        QX_OBJ_ask_type_and_subtype(object, &type, &subtype);
        int body_type = 0;
        if (subtype != 0 || QX_MODL_ask_body_type(object, &body_type) != 0) continue;
        if ((body_type == QX_MODL_SOLID_BODY || body_type == QX_MODL_SHEET_BODY) &&
            string_attribute(object, KQ_STOCK_BODY_MARK) && !kq_stock_is_pocket_copy(object))
            bodies.push_back(object);
    }
    if (!bodies.empty()) return bodies;
    // Display updates are off from here to the re-enable below. The early return above comes
    // before this call, so the two calls always pair.
    QX_DISP_set_display(0);
    tag_t refset = refset_named(part, "TRUE");
    if (refset != NULL_TAG) {
        int n = 0;
        tag_t* members = nullptr;
        QX_ASSEM_ask_ref_set_members(refset, &n, &members);
        for (int i = 0; i < n; ++i) {
            // Members can be occurrences; their prototypes are the bodies tested.
            tag_t body =
                QX_ASSEM_is_occurrence(members[i]) ? QX_ASSEM_ask_prototype_of_occ(members[i]) : members[i];
            int type = 0, subtype = 0;
            QX_OBJ_ask_type_and_subtype(body, &type, &subtype);
            if (type == kSolidType && subtype == 0 && is_solid(body) && !kq_stock_is_pocket_copy(body))
                bodies.push_back(body);
        }
        QX_free(members);
        // The message appears only when a "TRUE" reference set exists but gives no solid body; the
        // search then goes on to the part's own bodies.
        if (bodies.empty()) {
            const char* line = "No solid body found in TRUR reference set.";
            QX_UI_information_dialog("Information", 1, &line);
        }
    }
    if (bodies.empty()) {
        object = NULL_TAG;
        // Last pass: the part's own solid bodies, not occurrences, that are on a visible layer and
        // not blanked.
        while (QX_OBJ_cycle_objs_in_part(part, kSolidType, &object) == 0 && object != NULL_TAG) {
            int type = 0, subtype = 0;
            QX_OBJ_ask_type_and_subtype(object, &type, &subtype);
            if (subtype == 0 && !QX_ASSEM_is_occurrence(object) && is_solid(object) &&
                on_visible_layer(object) && !kq_stock_is_pocket_copy(object))
                bodies.push_back(object);
        }
    }
    QX_DISP_set_display(1);
    // Bodies found by the later passes get the mark, so the next run finds them in the first pass.
    // `marked` tells the caller which marks this run added.
    for (tag_t body : bodies) {
        QX_ATTR_assign_string(body, KQ_STOCK_BODY_MARK, "1");
        marked.push_back(body);
    }
    return bodies;
}

// Stock-size action: finds the chosen record's part, collects its bodies, runs StockSize and
// writes the returned text into the record's cell, into the field and onto the part's attribute.
void stock_size_action(int dialog_id, bomRecordData* record) {
    dataTrans& data = record->data;
    int row = -1;
    std::vector<std::string> parts = chosen_row_parts(dialog_id, data, row);
    if (parts.empty()) return;
    int column = stock_column(data);
    if (column < 0) {
        // confirm answers 1 for its first button ("Continue "); any other answer leaves without
        // adding the column.
        if (confirm("Stock Size field does not exist,\n continue to add or cancel", "Continue ", "Cancel") !=
            1)
            return;
        if (!add_stock_column(dialog_id, data)) return;
        // The added column is always the last one.
        column = data.col_count - 1;
    }
    std::string chosen = parts.front();
    // With several parts, the user picks one from the component list (mode 1); a cancel or an
    // empty pick ends the action.
    if (parts.size() > 1) {
        char picked[QX_NAME_BUFSIZE] = "";
        int response = list_components(dialog_id, data, row, 1, parts, picked);
        if (response == QX_STYLER_RESPONSE_CANCEL || picked[0] == '\0') return;
        chosen = picked;
    }
    // The displayed part is remembered, and every path after the switch below restores it.
    const tag_t displayed = QX_PART_ask_display_part();
    const tag_t part = part_named(chosen);
    if (part == NULL_TAG) return;
    PART_set_displayed_part(part);
    std::vector<tag_t> marked;
    std::vector<tag_t> bodies = stock_bodies(part, marked);
    if (bodies.empty()) {
        message_box(
            "This component has no solid body, check if they have been suppressed or put in invisble layer.");
        PART_set_displayed_part(displayed);
        return;
    }
    StockStru stock{};
    stock.count = static_cast<int>(bodies.size());
    // The body array is host memory and is freed right after StockSize returns.
    stock.bodies = static_cast<tag_t*>(host_block(sizeof(tag_t) * bodies.size()));
    std::copy(bodies.begin(), bodies.end(), stock.bodies);
    int response = 0, result = 0;
    const int rc = StockSize(&stock, &response, &result);
    QX_free(stock.bodies);
    // Bodies marked for this dialog lose the mark again when no size was stored.
    if (rc != 0 || result == 0) {
        for (tag_t body : marked)
            QX_ATTR_delete(body, QX_ATTR_string, KQ_STOCK_BODY_MARK);
    }
    PART_set_displayed_part(displayed);
    if (rc != 0) return;
    // Result 2 clears the size. After this, the cell and the field show an empty text, and the
    // attribute is not written again further down.
    if (result == 2) {
        // A blank size: the part's stock size goes.
        QX_ATTR_delete(part, QX_ATTR_string, "KQ_STOCK_SIZE_RADIO");
        QX_ATTR_delete(part, QX_ATTR_string, kStockAttribute);
        stock.size_text[0] = '\0';
    }
    // Any result other than 0 updates the row. choose_line takes row + 1 because chosen_row maps
    // line n to row n-1.
    if (result != 0) {
        set_cell(data, column, row, stock.size_text);
        if (column < kMaxFields) set_item_text(dialog_id, field_item(column), stock.size_text);
        if (result != 2) QX_ATTR_assign_string(part, kStockAttribute, stock.size_text);
        lay_out(dialog_id, data);
        choose_line(dialog_id, row + 1);
    }
    highlight_row(dialog_id, data, row);
}

// Export action: the export flag is 1 unless the electrode application's customer default
// "KQ_JQ_BOM_EXPORT" says otherwise. A failed read keeps 1, and only the value 1 is passed on as
// 1.
void export_action(int dialog_id, bomRecordData* record) {
    dataTrans& data = record->data;
    int application = 1;
    QX_APP_ask_application_code(&application);
    int value = 1;
    if (application == ortz::kElectrodeApp &&
        ORTZSHARE_get_customer_default(4, "KQ_JQ_BOM_EXPORT", 0, ORTZSHARE_CD_INT, &value) != 0)
        value = 1;
    // The add button is made insensitive before the check, so it stays off even when there is
    // nothing to export.
    set_add_sensitive(dialog_id, 0);
    const int rows = shown_rows(data);
    if (rows < 1) {
        message_box("No record exists");
        return;
    }
    // A title is null wherever the record has no title list.
    std::vector<char*> titles;
    for (int c = 0; c < data.col_count; ++c)
        titles.push_back(data.titles != nullptr ? data.titles[c] : nullptr);
    // Only the shown rows are exported.
    zb_bom_export_records(data.col_count, titles.data(), data.attr_names, rows, data.cells,
                          value == 1 ? 1 : 0);
}

// Linear search of the hidden-part list by exact name.
bool in_hidden_list(const std::string& name) {
    for (char** p = g_editor.hidden; p != nullptr && *p != nullptr; ++p)
        if (name == *p) return true;
    return false;
}

// Hide action: hides each loaded part of the chosen record and adds its simple name to the hidden
// list once.
void hide_action(int dialog_id, bomRecordData* record) {
    dataTrans& data = record->data;
    set_add_sensitive(dialog_id, 0);
    int row = -1;
    std::vector<std::string> parts = chosen_row_parts(dialog_id, data, row);
    if (parts.empty()) return;
    for (const std::string& name : parts) {
        // Only a part that was hidden joins the list.
        if (zb_bom_attribute_assign(name.c_str()) != 0) continue;
        // The list holds names without folder and extension, so a name that is already listed is
        // not added again.
        const std::string shown = simple_name(part_named(name));
        if (!shown.empty() && !in_hidden_list(shown)) zb_add_str_list(&g_editor.hidden, shown.c_str());
    }
    // A refresh renumbers the records, so the fields are emptied and the selection cleared rather
    // than left pointing at another record.
    refresh_rows(dialog_id, data);
    fill_hidden_list(dialog_id);
    empty_fields(dialog_id, data);
    clear_selection(dialog_id);
}

// The hide mark is removed by the part's full file name, while the list entry is removed by its
// simple name, because the list stores simple names.
void show_part_again(int dialog_id, tag_t part) {
    char file[QX_FSPEC_BUFSIZE] = "";
    QX_PART_ask_part_name(part, file);
    zb_bom_attribute_delete(file);
    zb_remove_str_in_list2(&g_editor.hidden, simple_name(part).c_str());
    fill_hidden_list(dialog_id);
}

// Add action: only the first selected object is used; an occurrence stands for its prototype part.
void add_action(int dialog_id, bomRecordData* record) {
    dataTrans& data = record->data;
    int count = 0;
    unsigned int* objects = nullptr;
    QX_UI_ask_sel_object_list(dialog_selection(dialog_id), &count, &objects);
    const tag_t object = count > 0 && objects != nullptr ? objects[0] : NULL_TAG;
    QX_free(objects);
    if (object == NULL_TAG) return;
    const tag_t part = QX_ASSEM_is_occurrence(object) ? QX_ASSEM_ask_prototype_of_occ(object) : object;
    if (part != NULL_TAG) {
        bool done = false;
        // When the key fields include "$PART_NAME", the part is simply shown again with no
        // key-field dialog.
        if (key_column(data, "$PART_NAME") >= 0) {
            show_part_again(dialog_id, part);
            refresh_rows(dialog_id, data);
            done = true;
        }
        if (!done) {
            char** labels = nullptr;
            char** values = nullptr;
            bool plain = false;
            // Key fields beginning with '$' are skipped. Each other key gets its label and the
            // part's current value, or " " when the part lacks the attribute.
            for (int k = 0; k < data.key_count; ++k) {
                const char* key = data.key_attrs[k];
                if (key[0] == '$') continue;
                plain = true;
                std::string value;
                zb_add_str_list(&labels, key);
                zb_add_str_list(&values, string_attribute(part, key, &value) ? value.c_str() : " ");
            }
            if (plain) {
                char** collected = nullptr;
                int response = 0;
                kq_bom_keyfield_value(labels, values, &collected, &response);
                // On OK, every collected value other than " " is written on the part and the part
                // is shown again. On any other response the part stays hidden and the last record
                // is highlighted.
                if (response == QX_STYLER_RESPONSE_OK) {
                    // The dialog collects a value for each of its fields only: labels beyond them
                    // get nothing.
                    int i = 0;
                    for (char** label = labels; collected != nullptr && label != nullptr && *label != nullptr;
                         ++label, ++i) {
                        const char* value = collected[i];
                        if (value == nullptr) break;
                        if (std::strcmp(value, " ") != 0) QX_ATTR_assign_string(part, *label, value);
                    }
                    show_part_again(dialog_id, part);
                } else {
                    clear_selection(dialog_id);
                    if (shown_rows(data) > 0) highlight_row(dialog_id, data, shown_rows(data) - 1);
                }
                zb_free_str_list(&collected);
            } else {
                // With no plain key field, the part is shown again with no dialog.
                show_part_again(dialog_id, part);
            }
            zb_free_str_list(&labels);
            zb_free_str_list(&values);
            refresh_rows(dialog_id, data);
            // After the refresh the last record is chosen.
            if (shown_rows(data) > 0) choose_record(dialog_id, data, shown_rows(data) - 1);
        }
    }
    set_add_sensitive(dialog_id, 0);
    QX_UI_set_prompt("");
}

// Mode 0 only shows the component list of the chosen record's parts; nothing is picked.
void show_components_action(int dialog_id, bomRecordData* record) {
    dataTrans& data = record->data;
    int row = -1;
    std::vector<std::string> parts = chosen_row_parts(dialog_id, data, row);
    if (parts.empty()) return;
    char picked[QX_NAME_BUFSIZE] = "";
    list_components(dialog_id, data, row, 0, parts, picked);
}

// Key-field dialog state: labels, current values and the values collected by OK.
struct KeyFieldData {
    char** labels = nullptr;
    char** values = nullptr;
    // Refilled on each OK press, from one entry per field.
    char** collected = nullptr;
};

// Number of entries before the null terminator; 0 for a null list.
int list_size(char** list) {
    int n = 0;
    while (list != nullptr && list[n] != nullptr)
        ++n;
    return n;
}

} // namespace

// Button callback. The button index comes from subitem_index when it is non-negative, else from
// the integer value; a null value matches no case. When the session guard fails the answer is 1
// and nothing runs.
extern "C" int BOMRECORD_blo_3_act_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value) {
    SessionGuard session;
    if (!session.ok()) return 1;
    auto* record = static_cast<bomRecordData*>(client_data);
    const int button =
        value != nullptr ? (value->subitem_index >= 0 ? value->subitem_index : value->value.integer) : -1;
    switch (button) {
    case 0:
        // The add button is turned off before the stock-size action runs.
        set_add_sensitive(dialog_id, 0);
        stock_size_action(dialog_id, record);
        break;
    case 1:
        export_action(dialog_id, record);
        break;
    case 2:
        hide_action(dialog_id, record);
        break;
    case 3:
        add_action(dialog_id, record);
        break;
    case 4:
        show_components_action(dialog_id, record);
        break;
    default:
        break;
    }
    return 0;
}

// Shows hidden parts again: each selected index of the hidden list is matched by position to a
// name in g_editor.hidden. When nothing is selected, the list is only refilled.
extern "C" int BOMRECORD_show_comp_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    SessionGuard session;
    if (!session.ok()) return 1;
    dataTrans& data = static_cast<bomRecordData*>(client_data)->data;
    set_add_sensitive(dialog_id, 0);
    std::vector<std::string> names;
    for (int index : ask_list_selection(dialog_id, kHiddenList)) {
        int i = 0;
        for (char** p = g_editor.hidden; p != nullptr && *p != nullptr; ++p, ++i)
            if (i == index) names.emplace_back(*p);
    }
    if (names.empty()) {
        fill_hidden_list(dialog_id);
        return 0;
    }
    // A name leaves the list only when its part was shown again.
    for (const std::string& name : names) {
        if (zb_bom_attribute_delete(name.c_str()) == 0)
            zb_remove_str_in_list2(&g_editor.hidden, name.c_str());
    }
    // After the refresh, the last record is chosen and highlighted.
    fill_hidden_list(dialog_id);
    refresh_rows(dialog_id, data);
    const int rows = shown_rows(data);
    if (rows > 0) {
        choose_record(dialog_id, data, rows - 1);
        clear_selection(dialog_id);
        highlight_row(dialog_id, data, rows - 1);
    }
    return 0;
}

// ---- key-field dialog ----

extern "C" int BOMKEY_const_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    // Every field is hidden first. Then the first n fields get the labels and are shown. A value
    // of " ", or a field with no value, is left blank: with three labels and two values, the third
    // field stays empty.
    SessionGuard session;
    if (!session.ok()) return 1;
    auto* keys = static_cast<KeyFieldData*>(client_data);
    for (int i = kKeyFields - 1; i >= 0; --i)
        ortz::set_item_int(dialog_id, field_item(i).c_str(), QX_STYLER_VISIBILITY, 0, -1);
    const int n = std::min(list_size(keys->labels), kKeyFields);
    for (int i = 0; i < n; ++i) {
        ortz::set_item_int(dialog_id, field_item(i).c_str(), QX_STYLER_VISIBILITY, 1, -1);
        set_item_label(dialog_id, field_item(i), keys->labels[i]);
        const char* value = i < list_size(keys->values) ? keys->values[i] : " ";
        if (std::strcmp(value, " ") != 0) set_item_text(dialog_id, field_item(i), value);
    }
    return 0;
}

extern "C" int BOMKEY_ok_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    SessionGuard session;
    if (!session.ok()) return 1;
    auto* keys = static_cast<KeyFieldData*>(client_data);
    // Values from an earlier OK press are dropped, so the collected list always matches the
    // current fields.
    zb_free_str_list(&keys->collected);
    const int n = std::min(list_size(keys->labels), kKeyFields);
    // With no labels, 1 is answered at once, the same answer as a successful collection, and
    // nothing is collected.
    if (n == 0) return 1;
    bool any = false;
    for (int i = 0; i < n; ++i) {
        std::string text;
        ask_item_text(dialog_id, field_item(i), &text);
        // An empty field is stored as " ", so the collected list stays aligned with the labels:
        // for inputs "", "A", the list is " ", "A".
        if (text.empty()) {
            text = " ";
        } else {
            any = true;
        }
        zb_add_str_list(&keys->collected, text.c_str());
    }
    // When every field is empty, nothing is kept and 0 is answered instead of 1.
    if (!any) {
        message_box("Input at least one value");
        zb_free_str_list(&keys->collected);
        return 0;
    }
    return 1;
}

// Runs the key-field dialog with the given labels and values. Its collected values are appended to
// *collected only on OK. The dialog's own list is always freed here, and a failure to create the
// dialog is shown on the status line and through uc1601.
extern "C" int kq_bom_keyfield_value(char** labels, char** values, char*** collected, int* response) {
    static QX_STYLER_callback_info_t callbacks[] = {
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_CONSTRUCTOR_REASON, 0, BOMKEY_const_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_OK_REASON, 0, BOMKEY_ok_cb},
        {QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr},
    };
    if (list_size(labels) > kKeyFields) {
        const char* line = "Only the first 14 key fields can be entered here.";
        QX_UI_warning_dialog("Warning", 1, &line);
    }
    // The dialog callbacks get this record as client data; it lives only for the duration of the
    // call.
    KeyFieldData keys{labels, values, nullptr};
    int dialog_response = 0;
    const int rc =
        QX_STYLER_create_dialog("kq_bom_keyfield_value.dlg", callbacks, 3, &keys, &dialog_response);
    if (rc != 0) {
        const std::string message = ortz::fail_text(rc);
        QX_UI_set_status(message.c_str());
        uc1601(message.c_str(), 1);
    }
    if (response != nullptr) *response = dialog_response;
    if (dialog_response == QX_STYLER_RESPONSE_OK && collected != nullptr) {
        for (char** p = keys.collected; p != nullptr && *p != nullptr; ++p)
            zb_add_str_list(collected, *p);
    }
    zb_free_str_list(&keys.collected);
    return rc;
}

// ---- attribute services ----

extern "C" int zb_ask_occ_attr(tag_t object, const char* title, const char* format, char* text, int text_size,
                               int* ints, int n_ints, double* doubles, int n_doubles) {
    // Reads a string attribute of the object, or of the work part when the object is NULL_TAG. A
    // null title or format, a missing attribute or a non-string attribute gives -1.
    if (title == nullptr || format == nullptr) return -1;
    if (object == NULL_TAG) object = CONTEXT_ask_work_part();
    QX_ATTR_value_t value{};
    const bool found = QX_ATTR_read_value(object, title, QX_ATTR_any, &value) == 0 &&
                       value.type == QX_ATTR_string && value.string != nullptr;
    std::string whole = found ? value.string : "";
    QX_free(value.string);
    if (!found) return -1;
    // The text is cut to 131 characters before it is used.
    whole = whole.substr(0, 131);
    if (std::strcmp(format, "%s") == 0) {
        if (text != nullptr && text_size > 0) ortz::copy_text(text, static_cast<size_t>(text_size), whole);
        return 0;
    }
    // Any other format: the text is split at blanks and commas, and empty pieces are dropped.
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : whole + " ") {
        if (c == ' ' || c == ',') {
            if (!piece.empty()) pieces.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    size_t next = 0;
    int ni = 0, nd = 0;
    bool text_used = false;
    // Each '%' conversion takes the next piece, even when its target is missing or full. Only the
    // first %s fills text. For "10, 2.5 A" with "%d %f %s": ints[0]=10, doubles[0]=2.5, text "A".
    // The answer is 0 even when pieces run out early.
    for (const char* p = format; *p != '\0' && next < pieces.size(); ++p) {
        if (*p != '%' || p[1] == '\0') continue;
        const char kind = *++p;
        const std::string& item = pieces[next++];
        if (kind == 'd' && ints != nullptr && ni < n_ints) {
            ints[ni++] = std::atoi(item.c_str());
        } else if (kind == 'f' && doubles != nullptr && nd < n_doubles) {
            doubles[nd++] = std::atof(item.c_str());
        } else if (kind == 's' && text != nullptr && text_size > 0 && !text_used) {
            ortz::copy_text(text, static_cast<size_t>(text_size), item);
            text_used = true;
        }
    }
    return 0;
}

// Gives the component's part the next item number of the named assembly. An unknown assembly gives
// 0 with nothing changed. The assembly stays the work part afterwards.
extern "C" int zb_ass_attr_to_comp(const char* assembly_name, tag_t component) {
    const tag_t assembly = part_named(assembly_name != nullptr ? assembly_name : "");
    if (assembly == NULL_TAG) return 0;
    ASSY_set_work_part(assembly);
    const tag_t part =
        QX_ASSEM_is_occurrence(component) ? QX_ASSEM_ask_prototype_of_occ(component) : component;
    int counter = 0, found = 0;
    QX_ATTR_ask_integer(assembly, "KQ_ALL_NO", &counter, &found);
    // The counter "KQ_ALL_NO" is created as 0 when the assembly lacks it.
    if (!found) {
        counter = 0;
        QX_ATTR_assign_integer(assembly, "KQ_ALL_NO", 0);
    }
    // Only a part without "KQ_ITEM_NO" is numbered: with KQ_ALL_NO = 4 it gets "5" and the counter
    // becomes 5. Already numbered parts change nothing.
    if (part != NULL_TAG && !string_attribute(part, "KQ_ITEM_NO")) {
        QX_ATTR_assign_string(part, "KQ_ITEM_NO", std::to_string(counter + 1).c_str());
        QX_ATTR_assign_integer(assembly, "KQ_ALL_NO", counter + 1);
    }
    return 0;
}

// Answers 1 only for a part whose first occurrence has no children, that is not partially loaded,
// and whose features are all suppressed (or that has none). Any other part, or none, gives 0.
extern "C" int zb_filter_no_feat_comp(tag_t component) {
    const tag_t part =
        QX_ASSEM_is_occurrence(component) ? QX_ASSEM_ask_prototype_of_occ(component) : component;
    if (part == NULL_TAG) return 0;
    int n = 0;
    tag_t* occurrences = nullptr;
    bool content = false;
    if (QX_ASSEM_ask_occs_of_part(NULL_TAG, part, &n, &occurrences) == 0 && n > 0) {
        tag_t* children = nullptr;
        const int n_children = QX_ASSEM_ask_part_occ_children(occurrences[0], &children);
        content = n_children > 0;
        QX_free(children);
    }
    QX_free(occurrences);
    if (content) return 0;
    int state = 0;
    QX_PART_ask_load_state(part, &state);
    if (state == QX_PART_PARTIALLY_LOADED) return 0;
    tag_t feature = NULL_TAG;
    // The first unsuppressed feature ends the search with 0.
    while (QX_MODL_cycle_features(part, &feature) == 0 && feature != NULL_TAG) {
        int suppressed = 0;
        QX_MODL_ask_suppress_feature(feature, &suppressed);
        if (!suppressed) return 0;
    }
    return 1;
}
