// What the record editor's files share: the editor's module state and its item helpers.
#pragma once

#include "legacy/legacy_internal.h"
#include "ortzcomint/legacy.h"
#include "project_tools/bom_internal.h"

#include <string>
#include <vector>

namespace ortz::legacy {

inline constexpr const char* kListItem = "LIST_0";
inline constexpr const char* kActions = "BLO_3";
inline constexpr const char* kHiddenList = "MULTI_LIST_21";
inline constexpr int kMaxFields = 26;

// One recorded edit as typed: the parts of its record, the attribute of its column and the text.
// A refresh of the rows (hiding, adding, showing parts) renumbers the records; the edit keeps
// the parts it was made for, so that it is written on them and on no other part.
struct PendingEdit {
    std::vector<std::string> parts;
    std::string attribute;
    std::string text;
};

// Module state of one run of the record editor.
struct EditorState {
    int edits = 0;           // recorded edits
    int rows = 0;            // rows of the parts list (the records shown)
    char** hidden = nullptr; // hidden parts (names without folder and extension), a string list
    BomLayout layout;
    std::vector<PendingEdit> pending; // the recorded edits, in the order recorded
    bomRecordData* record = nullptr;  // the record of the open dialog
};
extern EditorState g_editor;

void set_item_text(int dialog_id, const std::string& item, const std::string& text);
bool ask_item_text(int dialog_id, const std::string& item, std::string* text);
void set_item_label(int dialog_id, const std::string& item, const std::string& label);
void set_list_entries(int dialog_id, const std::string& item, const std::vector<std::string>& entries);
std::vector<int> ask_list_selection(int dialog_id, const std::string& item);
int chosen_line(int dialog_id);
void choose_line(int dialog_id, int line);
void set_add_sensitive(int dialog_id, int sensitive);
int dialog_selection(int dialog_id);
void clear_selection(int dialog_id);
std::string field_item(int i);
int field_count(const dataTrans& data);

int shown_rows(const dataTrans& data);
std::string cell(const dataTrans& data, int column, int row);
void set_cell(dataTrans& data, int column, int row, const std::string& text);
std::string attribute_of_column(const dataTrans& data, int column);
std::string title_of_column(const dataTrans& data, int column);
std::vector<std::string> row_parts(const dataTrans& data, int row);
int key_column(const dataTrans& data, const char* key);
tag_t part_named(const std::string& name);
std::string simple_name(tag_t part);
std::string component_name(tag_t occurrence);
void lay_out(int dialog_id, dataTrans& data);
int read_rows(dataTrans& data);
void refresh_rows(int dialog_id, dataTrans& data);
void show_row(int dialog_id, const dataTrans& data, int row);
void empty_fields(int dialog_id, const dataTrans& data);
void fill_hidden_list(int dialog_id);
void highlight_row(int dialog_id, const dataTrans& data, int row);
void choose_record(int dialog_id, const dataTrans& data, int row);
int message_box(const char* text);
int confirm(const char* text, const char* first, const char* second);
int write_parts_attribute(const std::vector<std::string>& parts, const std::string& title,
                          const std::string& text);

} // namespace ortz::legacy
