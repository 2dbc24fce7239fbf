// The wizard's third page: parent and position of the new part, and its attribute, expression and
// inter-part entries, edited through one list; titles, values and parents come from the
// application's attribute workbook.
#include "wizard.h"

#include "core/host_helpers.h"
#include "core/text_copy.h"
#include "ortzcomint/library_paths.h"
#include "ortzshare/custdef.h"
#include "ortzshare/datafile.h"
#include "ortzshare/dialog_items.h"
#include "ortzshare/sheet.h"
#include "ortzshare/strlist.h"
#include "qx/session.h"
#include "qx/ui.h"

#include <cstdio>
#include <cstring>

namespace ortz::reg {

namespace {

// The choices of the "OPT_POS" menu, in menu order; the chosen text is what
// zb_reg_build_data_sections writes after "POSITION".
const std::vector<std::string> kPositions = {"NULL",  "WCS",      "WCS_XY",     "POINT",
                                             "PLANE", "ABSOLUTE", "REPOSITION", "MATE"};

std::string attribute_workbook_name() {
    switch (application()) {
    case ortz::kMoldApp:
        return "kq_attribute.xs4";
    case ortz::kDieApp:
        return "svx_attribute.xs4";
    default:
        return "die_attribute.xs4";
    }
}

// Looks for the workbook first where ORTZSHARE_ask_mold_fspec0 puts it with no folder, then under
// "templates". On success `path` holds that candidate and 0 is returned; otherwise both tried
// paths are shown to the user, `path` is left untouched and -1 is returned.
int zb_reg_find_attribute_workbook(std::string& path) {
    const std::string name = attribute_workbook_name();
    char first[ORTZSHARE_PATH_SIZE] = "", second[ORTZSHARE_PATH_SIZE] = "";
    ORTZSHARE_ask_mold_fspec0(application(), nullptr, name.c_str(), first);
    ORTZSHARE_ask_mold_fspec0(application(), "templates", name.c_str(), second);
    // A candidate counts only when it is non-empty and its ".xls" spelling exists on disk, yet
    // `path` keeps the ".xs4" spelling. For .../kq_attribute.xs4 the test is on
    // .../kq_attribute.xls. The first match wins.
    for (const char* candidate : {first, second}) {
        std::string file = replace_first(candidate, ".xs4", ".xls");
        if (candidate[0] != '\0' && ortz::file_exists(file)) {
            path = candidate;
            return 0;
        }
    }
    char text[700];
    std::snprintf(text, sizeof text, QX_MSG_translate("Cannot find the template file.\n%s\n%s"), first,
                  second);
    uc1601(text, 1);
    return -1;
}

// Maps a section index to the wizard's stored list: 1 gives expressions, 2 inter-part entries, and
// anything else attributes. The result is a reference, so assigning to it replaces the stored
// list.
std::vector<std::string>& section_list(int section) {
    Wizard& w = wizard();
    return section == 1 ? w.expressions : section == 2 ? w.interparts : w.attributes;
}

int current_section(int dialog) {
    // Any index outside 0..2, such as -1 when no button is set, is read as the attribute section.
    int section = item_index(dialog, "RAD_SECT");
    return section < 0 || section > 2 ? 0 : section;
}

void show_entry(int dialog, int section, const std::string& entry) {
    char text[LIBRARY_PATH_BUFSIZE * 4];
    ortz::copy_text(text, entry);
    // Inter-part entries are stored as blank-separated words and are shown back as a name plus
    // "sheet;rest". When the split fails, the fields keep their old text.
    if (section == 2) {
        char title[LIBRARY_PATH_BUFSIZE] = "", sheet[LIBRARY_PATH_BUFSIZE] = "",
             rest[LIBRARY_PATH_BUFSIZE] = "";
        if (zb_ask_parts_of_interpart_exp(text, title, sheet, rest) == 0) {
            set_item_text(dialog, "WIDE_NAME", title);
            set_item_text(dialog, "WIDE_VALUE", std::string(sheet) + ";" + rest);
        }
        return;
    }
    // Other entries split at the first '=', so "A=B=C" shows the name "A" and the value "B=C". An
    // entry with no '=' leaves both fields as they were.
    size_t at = entry.find('=');
    if (at == std::string::npos) return;
    set_item_text(dialog, "WIDE_NAME", entry.substr(0, at));
    set_item_text(dialog, "WIDE_VALUE", entry.substr(at + 1));
}

// Reads a sheet of the attribute workbook and the names of all its records (a string list to
// free); false when the workbook or the sheet cannot be read.
bool read_attribute_sheet(const char* sheet, sheet_table* table, char*** names, int* count) {
    std::string workbook;
    if (zb_reg_find_attribute_workbook(workbook) != 0) return false;
    if (ORTZSHARE_read_spreadsheet(application(), (workbook + "::" + sheet).c_str(), table) != 0) {
        sheet_release_memo(table);
        return false;
    }
    sheet_search_record(table, "FIND>=ZB_ALL_RECORD", names, count);
    return true;
}

// Replaces w.parents with the records of "Parent_list", then appends the trimmed, non-empty comma
// items of the customer default "KQ_StandardParent"; "P1, ,P2" adds P1 and P2. With zero records,
// w.parents is left as it was and the default is not read, yet 0 is still returned.
int zb_reg_read_parent_list() {
    Wizard& w = wizard();
    sheet_table table{};
    char** names = nullptr;
    int count = 0;
    if (!read_attribute_sheet("Parent_list", &table, &names, &count)) return -1;
    if (count > 0) {
        w.parents.clear();
        for (int i = 0; i < count; ++i)
            w.parents.emplace_back(names[i] != nullptr ? names[i] : "");
        char extra[1024] = "";
        if (ORTZSHARE_get_customer_default(application(), "KQ_StandardParent", 0, ORTZSHARE_CD_LIST, extra) ==
                0 &&
            extra[0] != '\0') {
            std::string items = extra;
            size_t start = 0;
            for (;;) {
                size_t comma = items.find(',', start);
                std::string item =
                    trim(items.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
                if (!item.empty()) w.parents.push_back(item);
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        }
    }
    zb_free_str_list(&names);
    sheet_release_memo(&table);
    return 0;
}

// Fills the title menu from "Attribute_list", selects `position` and loads the value menu from
// that title's row. Returns -1 with the dialog untouched when the sheet is unreadable, has no
// records, or `position` is out of range, such as -1.
int zb_reg_fill_attribute_choices(int dialog, int position) {
    Wizard& w = wizard();
    sheet_table table{};
    char** titles = nullptr;
    int count = 0;
    if (!read_attribute_sheet("Attribute_list", &table, &titles, &count)) return -1;
    int rc = -1;
    if (count > 0 && position >= 0 && position < count) {
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i)
            names.emplace_back(titles[i] != nullptr ? titles[i] : "");
        set_item_entries(dialog, "OPT_ATT_NAME", names);
        set_item_index(dialog, "OPT_ATT_NAME", position);
        // The title's own row holds its values from the second column on.
        std::vector<std::string> values;
        // Row 0 is skipped. The first row whose first cell equals the title is used, and its empty
        // or null cells are dropped.
        for (int r = 1; r < table.row_count; ++r) {
            if (table.rows[r][0] == nullptr || names[static_cast<size_t>(position)] != table.rows[r][0])
                continue;
            for (int c = 1; c < table.col_count; ++c)
                if (table.rows[r][c] != nullptr && table.rows[r][c][0] != '\0')
                    values.emplace_back(table.rows[r][c]);
            break;
        }
        // A lone value is read as a comma list, so "red, green" becomes "red" and "green". Unlike
        // in the parent list, empty items are kept here.
        if (values.size() == 1) {
            std::string one = values[0];
            values.clear();
            size_t start = 0;
            for (;;) {
                size_t comma = one.find(',', start);
                values.push_back(
                    trim(one.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        }
        // When the row gives no values, the previous title's values stay in w.attribute_values and
        // are offered again.
        if (!values.empty()) w.attribute_values = values;
        set_item_text(dialog, "WIDE_NAME", names[static_cast<size_t>(position)]);
        if (!w.attribute_values.empty()) set_item_text(dialog, "WIDE_VALUE", w.attribute_values[0]);
        set_item_entries(dialog, "OPT_ATT_VAL", w.attribute_values);
        set_sensitive(dialog, "CHK_PROP", true);
        rc = 0;
    }
    zb_free_str_list(&titles);
    sheet_release_memo(&table);
    return rc;
}

} // namespace

// Sets the position menu and an empty list, reads the parents, then loads the first attribute
// title. A failure in the first two steps returns at once and leaves the later menus unfilled.
void zb_reg_fill_property_page(int dialog) {
    Wizard& w = wizard();
    if (set_item_entries(dialog, "OPT_POS", kPositions) != 0) return;
    set_item_entries(dialog, "LIST", {});
    if (zb_reg_read_parent_list() != 0) return;
    set_item_entries(dialog, "OPT_PAR", w.parents);
    // If "ZB_OTHER" occurs more than once, the last match stays selected; with none, the menu's
    // default stays.
    for (size_t i = 0; i < w.parents.size(); ++i)
        if (w.parents[i] == "ZB_OTHER") set_item_index(dialog, "OPT_PAR", static_cast<int>(i));
    zb_reg_fill_attribute_choices(dialog, 0);
}

} // namespace ortz::reg

namespace ortz::reg {

// Defined inside the namespace, these C functions take their visibility from here, not from the
// interface header that declares them: exported.
#pragma GCC visibility push(default)
extern "C" {

// Joins a name and a value "sheet; cond1, cond2" into one blank-separated entry, so name "P" with
// value "S; a, b" gives "P S a b". An entry whose name zb_check_similiar_exp finds already listed
// is replaced in place; any other is appended, and then both fields are cleared. With an empty
// name nothing is added and the fields stay. A message appears only when a value was typed, and 0
// is returned in every case.
int zb_add_interpart_exp_to_list(int dialog, const char* name_item, const char* value_item,
                                 const char* list_item) {
    std::string title = trim(item_text(dialog, name_item)), value = trim(item_text(dialog, value_item));
    if (title.empty()) {
        if (!value.empty())
            ortz::show_message("Enter interpart attribute name and reference spreadsheet name.");
        return 0;
    }
    size_t semi = value.find(';');
    std::string entry = title + " " + trim(value.substr(0, semi));
    if (semi != std::string::npos) {
        std::string rest = value.substr(semi + 1);
        for (char& c : rest)
            if (c == ',') c = ' ';
        // Commas become blanks first, so "a,b" and "a, b" both give two words. Each word becomes
        // its own cell in the data sheet's INTER_PART rows.
        for (const std::string& word : split_blanks(rest))
            entry += " " + word;
    }
    std::vector<std::string> entries = item_entries(dialog, list_item);
    int index = -1;
    if (zb_check_similiar_exp(dialog, list_item, title.c_str(), &index) == 1)
        entries[static_cast<size_t>(index)] = entry;
    else
        entries.push_back(entry);
    set_item_entries(dialog, list_item, entries);
    set_item_text(dialog, name_item, "");
    set_item_text(dialog, value_item, "");
    return 0;
}

// Clears the fields, sets the chosen section's labels, enables the attribute menus only for
// attributes, and reloads LIST from the stored list, showing its first entry. Every callback here
// returns 1 when the session cannot be opened.
int STD_REG_change_sect_value_cb(int dialog, void*, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (!session.ok()) return 1;
    // One row per section index. The columns give the name label, the separator label "LABEL_43"
    // and the value label.
    static const char* const kLabels[3][3] = {
        {"Attribute Name", "=", "Attribute Value"},
        {"Expression Name", "=", "Expression Value"},
        {"Part Attribute Name", ":", "Sheet Name; Condition1, Condition2..."}};
    const int section = current_section(dialog);
    set_item_text(dialog, "WIDE_NAME", "");
    set_item_text(dialog, "WIDE_VALUE", "");
    set_sensitive(dialog, "CHK_PROP", true);
    set_sensitive(dialog, "DEL_PROP", false);
    set_label(dialog, "WIDE_NAME", kLabels[section][0]);
    set_label(dialog, "LABEL_43", kLabels[section][1]);
    set_label(dialog, "WIDE_VALUE", kLabels[section][2]);
    set_sensitive(dialog, "OPT_ATT_NAME", section == 0);
    set_sensitive(dialog, "OPT_ATT_VAL", section == 0);
    const std::vector<std::string>& entries = section_list(section);
    set_item_entries(dialog, "LIST", entries);
    if (!entries.empty()) {
        set_item_index(dialog, "LIST", 0);
        show_entry(dialog, section, entries[0]);
        set_sensitive(dialog, "DEL_PROP", true);
    }
    return 0;
}

// Records the clicked index in chosen_property, which STD_REG_modify_sect_cb takes as the entry to
// rename. A click with no valid selection changes nothing.
int STD_REG_click_sect_list_cb(int dialog, void*, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (!session.ok()) return 1;
    const int section = current_section(dialog);
    int index = item_index(dialog, "LIST");
    std::vector<std::string> entries = item_entries(dialog, "LIST");
    if (index < 0 || index >= static_cast<int>(entries.size())) return 0;
    show_entry(dialog, section, entries[static_cast<size_t>(index)]);
    wizard().chosen_property = index;
    set_sensitive(dialog, "CHK_PROP", true);
    set_sensitive(dialog, "DEL_PROP", true);
    return 0;
}

// With "PROP_REN" set and an entry chosen, this renames it by erasing that entry and then adding
// the fields; otherwise it only adds them. LIST is then copied back into the stored list, which
// section changes reload and the data sheet is built from; without that copy the edit would be
// lost when the user switches sections.
int STD_REG_modify_sect_cb(int dialog, void*, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (!session.ok()) return 1;
    Wizard& w = wizard();
    const int section = current_section(dialog);
    int renaming = 0;
    ORTZSHARE_UI_ask_item_int(dialog, "PROP_REN", &renaming);
    if (renaming && w.chosen_property >= 0) {
        if (trim(item_text(dialog, "WIDE_NAME")).empty()) {
            ortz::show_message("Select an item to rename first.");
            return 0;
        }
        std::vector<std::string> entries = item_entries(dialog, "LIST");
        if (w.chosen_property < static_cast<int>(entries.size()))
            entries.erase(entries.begin() + w.chosen_property);
        set_item_entries(dialog, "LIST", entries);
        w.chosen_property = -1;
    }
    if (section == 2)
        zb_add_interpart_exp_to_list(dialog, "WIDE_NAME", "WIDE_VALUE", "LIST");
    else
        zb_add_new_exp_to_list(dialog, "WIDE_NAME", "WIDE_VALUE", "LIST", nullptr, 0);
    set_focus(dialog, "WIDE_NAME");
    section_list(section) = item_entries(dialog, "LIST");
    set_sensitive(dialog, "DEL_PROP", false);
    w.chosen_property = -1;
    return 0;
}

// Erases the selected entry from LIST and from the stored list together. With no valid selection,
// only the fields are cleared.
int STD_REG_delete_property_cb(int dialog, void*, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (!session.ok()) return 1;
    const int section = current_section(dialog);
    int index = item_index(dialog, "LIST");
    std::vector<std::string> entries = item_entries(dialog, "LIST");
    if (index >= 0 && index < static_cast<int>(entries.size())) {
        entries.erase(entries.begin() + index);
        set_item_entries(dialog, "LIST", entries);
        section_list(section) = entries;
    }
    set_item_text(dialog, "WIDE_NAME", "");
    set_item_text(dialog, "WIDE_VALUE", "");
    set_sensitive(dialog, "DEL_PROP", false);
    return 0;
}

// While renaming is on, the value field is locked, so the renamed entry keeps the value shown for
// the chosen one.
int STD_REG_toggle_rename_property_cb(int dialog, void*, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (!session.ok()) return 1;
    int renaming = 0;
    ORTZSHARE_UI_ask_item_int(dialog, "PROP_REN", &renaming);
    set_sensitive(dialog, "WIDE_VALUE", renaming == 0);
    return 0;
}

// When reloading the values fails, the name field keeps its text.
int STD_REG_attribute_name_cb(int dialog, void*, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (!session.ok()) return 1;
    int position = item_index(dialog, "OPT_ATT_NAME");
    std::string title = item_text(dialog, "OPT_ATT_NAME");
    if (zb_reg_fill_attribute_choices(dialog, position) == 0) set_item_text(dialog, "WIDE_NAME", title);
    return 0;
}

int STD_REG_attribute_value_cb(int dialog, void*, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (!session.ok()) return 1;
    // The copied text is what STD_REG_modify_sect_cb later reads as the entry's value.
    set_item_text(dialog, "WIDE_VALUE", item_text(dialog, "OPT_ATT_VAL"));
    return 0;
}

} // extern "C"
#pragma GCC visibility pop

} // namespace ortz::reg
