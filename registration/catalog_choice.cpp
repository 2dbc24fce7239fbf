// The wizard's first page: choosing or typing the catalog, classification and part, reading the
// catalog's register to fill the lower menus, and the four file fields that follow the choice.
#include "wizard.h"

#include "core/host_helpers.h"
#include "core/std_data_layer_internal.h"
#include "core/text_copy.h"
#include "core/text_files.h"
#include "ortzcomint/library_paths.h"
#include "ortzcomint/std_catalog.h"
#include "ortzcomint/std_dialog_fill.h"
#include "ortzshare/datafile.h"
#include "ortzshare/sheet.h"
#include "ortzshare/strlist.h"
#include "qx/memory.h"
#include "qx/session.h"
#include "qx/ui.h"

#include <cstring>

namespace ortz::reg {

namespace {

// A register or data sheet read into a table that releases itself.
struct Table {
    // The reader fills this table, and the destructor releases it with sheet_release_memo. Every
    // early return in the callers below therefore frees the register or sheet they read.
    sheet_table t{};
    ~Table() { sheet_release_memo(&t); }
    std::string cell(int row, int col) const {
        // Rows or columns out of range and null cells all read as "". Callers can ask for columns
        // 1 to 4 without checking the size first: cell(r, 4) on a three-column table gives "".
        if (row < 0 || row >= t.row_count || col < 0 || col >= t.col_count || t.rows[row][col] == nullptr)
            return {};
        return t.rows[row][col];
    }
};

// A leading "/" is added unless the spec is empty or already starts with "/" or "\\", so
// "cat/reg.xs4" is looked up as "/cat/reg.xs4". A nonzero answer from the host lookup gives "",
// which every caller reads as "not found".
std::string lookup(const std::string& spec) {
    std::string below = spec.empty() || spec[0] == '/' || spec[0] == '\\' ? spec : "/" + spec;
    char path[ORTZSHARE_PATH_SIZE] = "";
    if (ORTZSHARE_ask_mold_fspec(application(), below.c_str(), path) != 0) return {};
    return path;
}

// The warning of a register that cannot be read: a register that is there but cannot be read (of
// an older binary form, damaged, too large or too slow to read, or holding a sheet name twice) is
// told as such, with what to do; else the register is not found.
void register_read_warning(int rc, kq_std_client_data* client) {
    // The path stays empty unless current_catalog indexes catalog_specs. Leading blanks and tabs
    // are stripped from the spec before the host resolves it.
    std::string path;
    if (client != nullptr && client->catalog_specs != nullptr && client->current_catalog >= 0 &&
        client->current_catalog < zb_str_list_count(client->catalog_specs)) {
        std::string spec = client->catalog_specs[client->current_catalog];
        spec.erase(0, spec.find_first_not_of(" \t"));
        char found[ORTZSHARE_PATH_SIZE] = "";
        if (ORTZSHARE_ask_mold_fspec(application(), spec.c_str(), found) == 0) path = found;
    }
    // Only the five listed read codes, with a register that resolves, get the detailed refusal.
    // Any other code, or a register that cannot be resolved, falls through to the generic
    // not-found warning.
    if (!path.empty() && (rc == SHEET_ERR_OLDER_FORM || rc == SHEET_ERR_DAMAGED || rc == SHEET_ERR_TOO_SLOW ||
                          rc == SHEET_ERR_MEMORY || rc == SHEET_ERR_REPEATED_SHEET)) {
        warning("The register " + ortz::shown_path(path) +
                " cannot be read: " + ortz::sheet_read_refusal(rc, path) + ".");
        return;
    }
    warning("Failed to find register file");
}

// Returns -1 when the spec does not resolve; otherwise it returns the reader's own code, which is
// 0 when the sheet was read into the table.
int read_sheet(const std::string& spec, Table& table) {
    std::string path = lookup(spec);
    if (path.empty()) return -1;
    return ORTZSHARE_read_spreadsheet(application(), path.c_str(), &table.t);
}

// The class name of a register row, or "" for a part row.
std::string header_name(const std::string& cell) {
    // The name allocated by ORTZCOM_is_class_or_part is freed on every path. The result stays ""
    // when the call fails or yields no name, which is how part rows are told from headers.
    char* name = nullptr;
    std::string result;
    if (ORTZCOM_is_class_or_part(cell.c_str(), &name) == 0 && name != nullptr) result = name;
    QX_free(name);
    return result;
}

// A typed name finds its entry as the host finds a file: ignoring case.
int find_entry(const std::vector<std::string>& list, const std::string& name) {
    // Index 0 is the menu's blank placeholder, so both passes start at 1. The exact pass runs
    // first, so an exact entry wins over an earlier one that differs only in case. Returns -1 when
    // nothing matches; callers test for >= 1.
    for (size_t i = 1; i < list.size(); ++i)
        if (trim(list[i]) == name) return static_cast<int>(i);
    for (size_t i = 1; i < list.size(); ++i)
        if (same_name(trim(list[i]), name)) return static_cast<int>(i);
    return -1;
}

// Row of the k-th classification header (k from 1); -1 when there is none.
int header_row(const Table& table, int k) {
    // Row 0 is the sheet's heading row. Only rows whose first cell is a class header decrement k,
    // so k = 2 returns the second header's row. A k of 0 or less never reaches zero and gives -1.
    for (int r = 1; r < table.t.row_count; ++r)
        if (!header_name(table.cell(r, 0)).empty() && --k == 0) return r;
    return -1;
}

// Row of the first record named `part`; -1 when none.
int part_row(const Table& table, const std::string& part) {
    // The match is exact and case-sensitive on the untrimmed first cell, and row 0 is skipped.
    for (int r = 1; r < table.t.row_count; ++r)
        if (table.cell(r, 0) == part) return r;
    return -1;
}

// The client data's paths from a register row. A path longer than the client data holds is
// refused with a message and both paths stay as they were (a cut one would name another file).
bool set_client_paths(kq_std_client_data* client, const Table& table, int row) {
    // Columns 1 and 2 give the data sheet's folder and file; columns 3 and 4 give the model's.
    // Both paths are built in locals first. The client data is overwritten only when both fit, so
    // a refusal leaves the two paths paired as before.
    char sheet[sizeof client->data_sheet_path] = "", model[sizeof client->model_path] = "";
    if (!ortz::copy_whole_path(sheet, sizeof sheet, table.cell(row, 1) + "/" + table.cell(row, 2)) ||
        !ortz::copy_whole_path(model, sizeof model, table.cell(row, 3) + "/" + table.cell(row, 4)))
        return false;
    std::memcpy(client->data_sheet_path, sheet, sizeof sheet);
    std::memcpy(client->model_path, model, sizeof model);
    return true;
}

bool data_file_found(kq_std_client_data* client) {
    // Text from "::" on is dropped before the existence check, so "a.xs4::x" checks that "a.xs4"
    // exists. A spec that does not resolve counts as not found.
    std::string path = lookup(client->data_sheet_path);
    return !path.empty() && ortz::file_exists(path.substr(0, path.find("::")));
}

void rebuild_fields_under_unit(int dialog, bool with_register) {
    Wizard& w = wizard();
    // The paths are built under the unit folder and the wizard's catalog folder. Only the first
    // ".xls" in the register and data names becomes ".xs4". Passing false leaves STR_REG as it is.
    const std::string base = unit_folder_logical() + "/" + w.catalog_folder;
    if (with_register)
        set_item_text(dialog, "STR_REG", replace_first(base + "/" + w.register_file, ".xls", ".xs4"));
    set_item_text(dialog, "STR_DAT", replace_first(base + "/data/" + w.data_file, ".xls", ".xs4"));
    set_item_text(dialog, "STR_MOD", base + "/model/" + w.model_file);
    set_item_text(dialog, "STR_BIT", base + "/bitmap/" + w.bitmap_file);
}

void undo_class_choice(int dialog) {
    Wizard& w = wizard();
    // Besides setting the class back to new, this empties the part level and disables the part
    // menu, so no part can be chosen without a class.
    w.klass = kNewName;
    set_item_text(dialog, "STR_CLS", kNewName);
    set_item_index(dialog, "OPT_CLS", 0);
    zb_reg_reset_level(dialog, 2);
    set_sensitive(dialog, "OPT_PRT", false);
}

void undo_part_choice(int dialog) {
    wizard().part = kNewName;
    set_item_text(dialog, "STR_PRT", kNewName);
    set_item_index(dialog, "OPT_PRT", 0);
}

// The k-th classification's header gives the client data's paths; false after a warning.
bool take_class_header(int dialog, kq_std_client_data* client, int k, bool need_file) {
    (void)dialog;
    // The part list is refilled from the STR_CLS text before the header row is looked up. Both
    // callers write the chosen class into STR_CLS before calling, so the part menu follows the new
    // class.
    Table table;
    if (int rc = zb_std_open_cat_data(client, &table.t)) {
        register_read_warning(rc, client);
        return false;
    }
    zb_reg_fill_part_list(dialog, &table.t);
    int row = header_row(table, k);
    // At least five columns are needed because set_client_paths reads columns 1 to 4 of the header
    // row.
    if (table.t.col_count < 5 || row < 0) {
        warning("Register file error");
        return false;
    }
    // Only data_sheet_path is saved and put back when the data file is missing. model_path keeps
    // the value set from the header row.
    char previous[sizeof client->data_sheet_path];
    ortz::copy_text(previous, client->data_sheet_path);
    if (!set_client_paths(client, table, row)) return false;
    // need_file is false for a class typed by name and true for a class picked from the menu.
    if (need_file && !data_file_found(client)) {
        message_with("Cannot find the data file: %s", client->data_sheet_path);
        ortz::copy_text(client->data_sheet_path, previous);
        return false;
    }
    // The bitmap is taken only after the new data sheet path is in place, because it is read from
    // that sheet.
    zb_reg_take_data_sheet_bitmap(client);
    return true;
}

// A part's register row gives the file names and the client data's paths; false after a warning.
bool take_part_row(int dialog, kq_std_client_data* client, const std::string& part) {
    Wizard& w = wizard();
    Table table;
    if (int rc = zb_std_open_cat_data(client, &table.t)) {
        register_read_warning(rc, client);
        return false;
    }
    int row = part_row(table, part);
    // A part absent from the register and a register with fewer than five columns both get the
    // same warning.
    if (row < 0 || table.t.col_count < 5) {
        warning("Register file error");
        return false;
    }
    char previous[sizeof client->data_sheet_path];
    ortz::copy_text(previous, client->data_sheet_path);
    if (!set_client_paths(client, table, row)) return false;
    // Unlike the class case, a part's data file is always checked. On failure the previous data
    // sheet path is put back.
    if (!data_file_found(client)) {
        message_with("Cannot find the data file: %s", client->data_sheet_path);
        ortz::copy_text(client->data_sheet_path, previous);
        return false;
    }
    // The wizard's file names come from the row's file columns only after the paths were accepted,
    // so a refused row leaves them unchanged.
    w.data_file = table.cell(row, 2);
    w.model_file = table.cell(row, 4);
    zb_reg_take_data_sheet_bitmap(client);
    (void)dialog;
    return true;
}

// The catalog at menu position `entry` (from 1) chosen: every level follows it.
void take_catalog(int dialog, kq_std_client_data* client, int entry) {
    Wizard& w = wizard();
    // All three levels are cleared, then the register read refills the class and part menus. With
    // STR_CLS just reset to new, the part fill only resets STR_PRT.
    zb_reg_reset_level(dialog, 0);
    zb_reg_reset_level(dialog, 1);
    zb_reg_reset_level(dialog, 2);
    // The model file goes back to the display part's file before the names are derived, so the
    // data sheet and bitmap names follow it.
    w.model_file = display_part_file();
    // The entry is counted from 1 because catalogs[0] is the placeholder, while catalog_specs is
    // indexed from 0. So catalogs[entry] and catalog_specs[entry - 1] describe one catalog.
    client->current_catalog = entry - 1;
    w.catalog = trim(w.catalogs[static_cast<size_t>(entry)]);
    // STR_CAT must hold the catalog before zb_reg_read_catalog runs: it reads the field. With the
    // reset's new name still there, it would only clear the lower levels.
    set_item_text(dialog, "STR_CAT", w.catalog);
    zb_reg_read_catalog(dialog, client);
    zb_reg_derive_file_names();
    zb_reg_show_paths(dialog, "OPT_CAT", client);
    set_sensitive(dialog, "BLO_NAV", true, 1);
}

kq_std_client_data* choice_client(void* data) {
    return static_cast<kq_std_client_data*>(data);
}

} // namespace

// The catalog folder of an entry file: the folder above its "data", "model" or "bitmap"
// folder, or its own folder where the catalog keeps its files together (the shipped
// catalogs of the master register).
std::string catalog_folder_of(const std::string& logical) {
    // Anything from "::" on is cut first. For example, "/u/cat/data/a.xs4::x" gives the folder
    // "/u/cat/data"; its last name "data" matches, so "/u/cat" is returned. "/u/cat/a.xs4" returns
    // "/u/cat". Case is ignored in the match.
    std::string folder = ortz::path_folder(logical.substr(0, logical.find("::")));
    for (const char* kind : {"data", "model", "bitmap"})
        if (same_name(ortz::path_file_name(folder), kind)) return ortz::path_folder(folder);
    return folder;
}

void zb_reg_reset_level(int dialog, int level) {
    Wizard& w = wizard();
    switch (level) {
    case 0:
        // Level 0 only resets the catalog's name and field; the catalog menu keeps its entries.
        w.catalog = kNewName;
        set_item_text(dialog, "STR_CAT", kNewName);
        break;
    case 1:
        w.klass = kNewName;
        set_item_text(dialog, "STR_CLS", kNewName);
        // The class and part lists go back to a lone blank placeholder at index 0, so find_entry,
        // which starts at 1, finds nothing in them.
        w.classes = {"  "};
        fill_option(dialog, "OPT_CLS", w.classes, 0);
        break;
    case 2:
        w.part = kNewName;
        set_item_text(dialog, "STR_PRT", kNewName);
        w.parts = {"  "};
        fill_option(dialog, "OPT_PRT", w.parts, 0);
        break;
    // Any other level number changes nothing.
    default:
        break;
    }
}

void zb_reg_sync_name_field(int dialog, const char* menu, const std::string& name) {
    Wizard& w = wizard();
    // Any menu other than OPT_CAT or OPT_CLS is taken to be the part menu.
    const bool cls = std::strcmp(menu, "OPT_CLS") == 0;
    const bool cat = std::strcmp(menu, "OPT_CAT") == 0;
    const char* field = cat ? "STR_CAT" : cls ? "STR_CLS" : "STR_PRT";
    const char* button = cat ? "ACT_CAT" : cls ? "ACT_CLS" : "ACT_PRT";
    const std::vector<std::string>& list = cat ? w.catalogs : cls ? w.classes : w.parts;
    if (name == kNewName) {
        // For the class, the new name only re-enables the field; its text and button are left
        // alone. For the catalog and the part, the new name is shown and the button disabled.
        if (cls) {
            set_sensitive(dialog, field, true);
            return;
        }
        set_item_text(dialog, field, name);
        set_sensitive(dialog, button, false);
        return;
    }
    set_item_text(dialog, field, name);
    // The button is enabled only when the name is a listed entry, matched exactly or ignoring
    // case.
    set_sensitive(dialog, button, find_entry(list, name) >= 1);
}

// The data sheet and bitmap are named after the part (so that two parts made from one model
// get a sheet each); before a part is named, after the model.
void zb_reg_derive_file_names() {
    Wizard& w = wizard();
    std::string base;
    const std::string part = trim(w.part);
    // The part name is used when it is set, is not the new name, and name_refusal(part, 2) gives
    // no objection. For example, "Bolt_M6" yields "bolt_m6.xs4" and "bolt_m6.bmp".
    if (!part.empty() && part != kNewName && name_refusal(part, 2).empty()) {
        base = lower_text(part);
    } else {
        base = w.model_file;
        // Otherwise the model name is cut at its first ".prt", so "nut.prt" yields "nut.xs4" and
        // "nut.bmp".
        if (size_t at = base.find(".prt"); at != std::string::npos) base.erase(at);
    }
    w.data_file = base + ".xs4";
    w.bitmap_file = base + ".bmp";
    // Both names were just derived, so neither counts as named by the user any more.
    w.data_named = w.bitmap_named = false;
}

void zb_reg_fill_catalog_list(int dialog, kq_std_client_data* client) {
    Wizard& w = wizard();
    // Without a client or a name list, the list holds only "None" and the menu is not refilled.
    if (client == nullptr || client->catalog_names == nullptr) {
        w.catalogs = {"None"};
        return;
    }
    w.catalogs = {"   "};
    // Names are taken up to the null entry that ends the list, after the blank placeholder at
    // index 0.
    for (int i = 0; client->catalog_names[i] != nullptr; ++i)
        w.catalogs.emplace_back(client->catalog_names[i]);
    // The menu is set to the placeholder, so no catalog is current and zb_reg_show_paths does
    // nothing until one is chosen.
    client->current_catalog = -1;
    fill_option(dialog, "OPT_CAT", w.catalogs, 0);
}

int zb_reg_read_catalog(int dialog, kq_std_client_data* client) {
    Wizard& w = wizard();
    // The catalog is taken from the field, not the menu, so callers set STR_CAT first. The new
    // name clears the lower levels and reads nothing.
    w.catalog = trim(item_text(dialog, "STR_CAT"));
    if (w.catalog == kNewName) {
        zb_reg_reset_level(dialog, 1);
        zb_reg_reset_level(dialog, 2);
        return 0;
    }
    Table table;
    if (int rc = zb_std_open_cat_data(client, &table.t)) {
        register_read_warning(rc, client);
        return rc;
    }
    // A heading row and at least one record are required, and at least five columns for the paths.
    if (table.t.row_count < 2 || table.t.col_count < 5) {
        warning("Register file error");
        return -1;
    }
    zb_reg_fill_class_list(dialog, &table.t);
    zb_reg_fill_part_list(dialog, &table.t);
    // The client paths come from row 1, the first record, so the data sheet and bitmap follow the
    // catalog's first entry until a class or part is chosen. Returns the reader's code, -1 or 0.
    if (!set_client_paths(client, table, 1)) return -1;
    zb_reg_take_data_sheet_bitmap(client);
    return 0;
}

int zb_reg_choose_catalog_by_name(int dialog, const char* item, kq_std_client_data* client) {
    Wizard& w = wizard();
    // The text is trimmed and matched like the menu entries. An unlisted name returns -1 and
    // changes nothing.
    int at = find_entry(w.catalogs, trim(item_text(dialog, item)));
    if (at < 1) return -1;
    client->current_catalog = at - 1;
    set_item_index(dialog, "OPT_CAT", at);
    return zb_reg_read_catalog(dialog, client);
}

int zb_reg_fill_class_list(int dialog, sheet_table* table) {
    Wizard& w = wizard();
    char** firsts = nullptr;
    int count = 0;
    // The records' first cells come back as a list that is freed on every path below.
    sheet_search_record(table, "FIND>=ZB_ALL_RECORD", &firsts, &count);
    // With no records, the class list and menu are left as they were and -1 is returned.
    if (count <= 0) {
        zb_free_str_list(&firsts);
        return -1;
    }
    w.classes = {"  "};
    // Only header rows become classes, in sheet order. So menu entry k is the k-th header, which
    // take_class_header finds again through header_row.
    for (int i = 0; i < count; ++i) {
        std::string name = header_name(firsts[i] != nullptr ? firsts[i] : "");
        if (!name.empty()) w.classes.push_back(name);
    }
    zb_free_str_list(&firsts);
    fill_option(dialog, "OPT_CLS", w.classes, 0);
    return 0;
}

int zb_reg_fill_part_list(int dialog, sheet_table* table) {
    Wizard& w = wizard();
    // The class comes from the field, and w.klass takes it before anything is searched.
    std::string klass = trim(item_text(dialog, "STR_CLS"));
    w.klass = klass;
    if (klass == kNewName) {
        set_item_text(dialog, "STR_PRT", kNewName);
        return 0;
    }
    // An empty class or "None" is matched as "All Standards"; w.klass keeps the text as typed.
    if (klass.empty() || klass == "None") klass = "All Standards";
    char** firsts = nullptr;
    int count = 0;
    sheet_search_record(table, "FIND>=ZB_ALL_RECORD", &firsts, &count);
    if (count <= 0) {
        zb_free_str_list(&firsts);
        return -1;
    }
    bool inside = false, found = false;
    std::vector<std::string> parts = {"  "};
    // Parts are the records after the matching header, up to the next header. For example, with
    // the records header A, p1, header B, p2, p3 and the class B, the list is placeholder, p2, p3.
    // The first cells are kept untrimmed.
    for (int i = 0; i < count; ++i) {
        std::string first = firsts[i] != nullptr ? firsts[i] : "";
        std::string header = header_name(first);
        if (!header.empty()) {
            if (inside) break;
            inside = header == klass;
            found = found || inside;
        } else if (inside) {
            parts.push_back(first);
        }
    }
    zb_free_str_list(&firsts);
    // When no header matches, the part list and menu stay as they were and 0 is still returned.
    if (!found) return 0;
    w.parts = parts;
    fill_option(dialog, "OPT_PRT", w.parts, 0);
    return 0;
}

int zb_reg_check_catalog(const std::string& spec) {
    Table table;
    // A read failure returns the reader's code as it is; the caller only treats -1 as an error.
    if (int rc = read_sheet(spec, table)) return rc;
    // Three columns are enough here because only the first record's data sheet folder and file are
    // checked.
    if (table.t.row_count < 2 || table.t.col_count < 3) {
        std::string text = QX_MSG_translate("File %s is defined incorrectly.");
        text.replace(text.find("%s"), 2, spec);
        const char* lines[] = {text.c_str()};
        QX_UI_warning_dialog("Warning", 1, lines);
        return -1;
    }
    std::string folder = table.cell(1, 1), file = table.cell(1, 2);
    file = file.substr(0, file.find("::"));
    // When either cell is empty, the register spec itself is checked instead. The "::" part is cut
    // before the file test.
    std::string wanted = !folder.empty() && !file.empty() ? lookup(folder + "/" + file) : lookup(spec);
    wanted = wanted.substr(0, wanted.find("::"));
    if (wanted.empty() || !ortz::file_exists(wanted)) {
        uc1601((std::string(QX_MSG_translate("cannot find the data file: ")) + wanted).c_str(), 1);
        return -1;
    }
    return 0;
}

void zb_reg_take_data_sheet_bitmap(kq_std_client_data* client) {
    Wizard& w = wizard();
    Table table;
    // When the data sheet cannot be read, nothing changes, including the bitmap name and list.
    if (read_sheet(client->data_sheet_path, table) != 0) return;
    for (int r = 0; r < table.t.row_count; ++r) {
        // Only the first row whose first cell is exactly "BITMAP" is used; its column 1 is
        // resolved against the data sheet's path.
        if (table.cell(r, 0) != "BITMAP") continue;
        char resolved[LIBRARY_PATH_BUFSIZE] = "";
        // A failed resolution leaves the client's bitmap list untouched.
        if (zb_get_absolute_path(table.cell(r, 1).c_str(), client->data_sheet_path, 1, resolved) != 0) return;
        std::string bitmap = resolved;
        // A bare file name lies beside the data sheet.
        if (bitmap.find_first_of("/\\:") == std::string::npos)
            bitmap = ortz::path_folder(client->data_sheet_path) + "/" + bitmap;
        w.bitmap_file = ortz::path_file_name(bitmap);
        // The client's bitmap list is replaced with this single path.
        zb_free_str_list(&client->bitmaps);
        zb_add_str_list(&client->bitmaps, bitmap.c_str());
        return;
    }
    // Data sheets of the shipped catalogs name no bitmap (the dialogs show theirs from the
    // catalog's own sheets): the entry's bitmap is the one beside its data sheet, without a
    // message on every choice.
    std::string data = client->data_sheet_path;
    // The data sheet's file name is cut at "::" and then at its first dot, so "/c/data/Bolt.A.xs4"
    // gives "bolt.bmp". An empty name keeps the previous bitmap name but still rebuilds the list.
    data = ortz::path_file_name(data.substr(0, data.find("::")));
    if (size_t dot = data.find('.'); dot != std::string::npos) data.erase(dot);
    if (!data.empty()) w.bitmap_file = lower_text(data) + ".bmp";
    zb_free_str_list(&client->bitmaps);
    zb_add_str_list(&client->bitmaps,
                    (catalog_folder_of(client->data_sheet_path) + "/bitmap/" + w.bitmap_file).c_str());
}

void zb_reg_show_paths(int dialog, const char* item, kq_std_client_data* client) {
    (void)item;
    Wizard& w = wizard();
    // Nothing is shown without a current listed catalog, so a typed catalog with current_catalog
    // -1 keeps the fields already built under the unit folder.
    if (client == nullptr || client->catalog_specs == nullptr || client->current_catalog < 0 ||
        client->current_catalog >= zb_str_list_count(client->catalog_specs))
        return;
    std::string spec = client->catalog_specs[client->current_catalog];
    // The register field shows the spec up to its first ":".
    std::string reg = spec.substr(0, spec.find(':'));
    set_item_text(dialog, "STR_REG", reg);
    // A new class or part puts all three files under the register's folder, or under the catalog's
    // own folder for the master register. The catalog folder's name is kept for later rebuilds
    // under the unit folder.
    if (w.klass == kNewName || w.part == kNewName) {
        std::string r = ortz::path_folder(reg);
        // The master register lies above the unit folders: a new entry of one of its catalogs
        // goes beside the catalog's own data (its first data sheet's folder).
        if (catalog_list_folder(to_absolute(r)) != to_absolute(r)) {
            std::string own = catalog_folder_of(client->data_sheet_path);
            // The own folder is taken only when a path inside it lies in the library.
            if (!own.empty() && inside_library(own + "/x")) r = own;
        }
        set_item_text(dialog, "STR_DAT", r + "/data/" + w.data_file);
        set_item_text(dialog, "STR_BIT", r + "/bitmap/" + w.bitmap_file);
        set_item_text(dialog, "STR_MOD", r + "/model/" + w.model_file);
        w.catalog_folder = ortz::path_file_name(r);
    } else {
        std::string bitmap =
            client->bitmaps != nullptr && client->bitmaps[0] != nullptr ? client->bitmaps[0] : "";
        // A part of the register shows the data sheet and model its row names (the same paths
        // in a catalog that keeps them in its "data" and "model" folders; the shipped catalogs
        // keep them beside each other); a new part's files go into those folders.
        const bool registered = find_entry(w.parts, w.part) >= 1;
        set_item_text(dialog, "STR_DAT",
                      registered ? std::string(client->data_sheet_path)
                                 : catalog_folder_of(client->data_sheet_path) + "/data/" + w.data_file);
        set_item_text(dialog, "STR_MOD",
                      registered ? std::string(client->model_path)
                                 : catalog_folder_of(client->model_path) + "/model/" + w.model_file);
        // The bitmap path comes from the first path in the client's bitmap list, or from "" when
        // the list is empty.
        set_item_text(dialog, "STR_BIT", catalog_folder_of(bitmap) + "/bitmap/" + w.bitmap_file);
    }
    // All three fields and buttons are synced afterwards, so each button reflects whether its name
    // is a listed entry.
    zb_reg_sync_name_field(dialog, "OPT_CAT", w.catalog);
    zb_reg_sync_name_field(dialog, "OPT_CLS", w.klass);
    zb_reg_sync_name_field(dialog, "OPT_PRT", w.part);
}

void fill_first_page(int dialog, kq_std_client_data* client) {
    Wizard& w = wizard();
    // All three names start as new, with their buttons disabled.
    for (const char* field : {"STR_CAT", "STR_CLS", "STR_PRT"})
        set_item_text(dialog, field, kNewName);
    for (const char* button : {"ACT_CAT", "ACT_CLS", "ACT_PRT"})
        set_sensitive(dialog, button, false);
    rebuild_fields_under_unit(dialog, true);
    // This rewrites the register field just built, with register_file as it stands and no ".xls"
    // change.
    set_item_text(dialog, "STR_REG", unit_folder_logical() + "/" + w.catalog_folder + "/" + w.register_file);
    if (client != nullptr) {
        zb_reg_fill_catalog_list(dialog, client);
        // With STR_CAT at the new name, this read only resets the class and part levels.
        zb_reg_read_catalog(dialog, client);
    }
}

void string_activate(int dialog, const char* item, kq_std_client_data* client) {
    Wizard& w = wizard();
    // Without client data, typing in a field does nothing.
    if (client == nullptr) return;
    if (std::strcmp(item, "STR_CAT") == 0) {
        std::string text = trim(item_text(dialog, "STR_CAT"));
        int current = item_index(dialog, "OPT_CAT");
        std::string shown = current <= 0 || current >= static_cast<int>(w.catalogs.size())
                                ? std::string(kNewName)
                                : trim(w.catalogs[static_cast<size_t>(current)]);
        // Entering the catalog the menu already shows changes nothing; the new name is always
        // processed.
        if (!(text == shown && text != kNewName)) {
            int at = find_entry(w.catalogs, text);
            // A listed catalog whose register fails zb_reg_check_catalog is treated as the new
            // name.
            if (at >= 1 && zb_reg_check_catalog(client->catalog_specs[at - 1]) == -1) {
                set_item_text(dialog, "STR_CAT", kNewName);
                text = kNewName;
                at = -1;
            }
            if (at >= 1) {
                set_item_index(dialog, "OPT_CAT", at);
                take_catalog(dialog, client, at);
            } else {
                std::string name = text.empty() ? std::string(kNewName) : text;
                // Retyping the current catalog folder's name only runs change_path on the four
                // path fields. Any other name starts a new catalog: "Pins" gets the folder "Pins"
                // and the register "Pins.xs4".
                if (name == w.catalog_folder) {
                    for (const char* field : {"STR_REG", "STR_DAT", "STR_MOD", "STR_BIT"})
                        change_path(dialog, field);
                } else {
                    w.catalog = name;
                    w.catalog_folder = name;
                    w.register_file = name + ".xs4";
                    zb_reg_derive_file_names();
                    set_item_index(dialog, "OPT_CAT", 0);
                    set_sensitive(dialog, "BLO_NAV", true, 1);
                }
                w.catalog = name;
                // A typed catalog is not one of the listed ones: nothing below follows them.
                client->current_catalog = -1;
                rebuild_fields_under_unit(dialog, true);
                zb_reg_reset_level(dialog, 1);
                zb_reg_reset_level(dialog, 2);
                set_sensitive(dialog, "ACT_CAT", false);
            }
        }
    } else if (std::strcmp(item, "STR_CLS") == 0) {
        std::string text = trim(item_text(dialog, "STR_CLS"));
        // An empty class field is read as the new name.
        if (text.empty()) text = kNewName;
        int current = item_index(dialog, "OPT_CLS");
        std::string shown = current <= 0 || current >= static_cast<int>(w.classes.size())
                                ? std::string(kNewName)
                                : trim(w.classes[static_cast<size_t>(current)]);
        if (!(text == shown && text != kNewName)) {
            int k = find_entry(w.classes, text);
            // An unlisted class is a new class: the part goes back to new and the part menu is
            // emptied.
            if (k < 1) {
                zb_reg_derive_file_names();
                w.klass = text;
                w.part = kNewName;
                set_item_text(dialog, "STR_CLS", text);
                set_item_index(dialog, "OPT_CLS", 0);
                set_sensitive(dialog, "BLO_NAV", true, 1);
                zb_reg_reset_level(dialog, 2);
            } else {
                w.klass = w.classes[static_cast<size_t>(k)];
                set_item_index(dialog, "OPT_CLS", k);
                set_item_text(dialog, "STR_CLS", w.klass);
                // A typed listed class does not require its data file. When the header is refused,
                // the class text and menu stay set and no paths are shown.
                if (!take_class_header(dialog, client, k, false)) return;
                w.model_file = display_part_file();
                w.part = kNewName;
                set_item_text(dialog, "STR_PRT", kNewName);
                zb_reg_derive_file_names();
                set_sensitive(dialog, "BLO_NAV", true, 1);
            }
            zb_reg_sync_name_field(dialog, "OPT_CLS", w.klass);
            zb_reg_sync_name_field(dialog, "OPT_PRT", w.part);
            // The data, model and bitmap fields are rebuilt under the unit folder;
            // zb_reg_show_paths below replaces them when a listed catalog is current.
            rebuild_fields_under_unit(dialog, false);
            if (k < 1) set_sensitive(dialog, "ACT_CLS", false);
        }
    } else if (std::strcmp(item, "STR_PRT") == 0) {
        std::string text = trim(item_text(dialog, "STR_PRT"));
        if (text.empty()) text = kNewName;
        int k = text == kNewName ? -1 : find_entry(w.parts, text);
        // A listed part is taken from the register only under a chosen catalog and class. When the
        // row is refused, w.part and the menu keep their previous values.
        if (k >= 1 && w.catalog != kNewName && w.klass != kNewName) {
            if (take_part_row(dialog, client, text)) {
                w.part = text;
                set_item_index(dialog, "OPT_PRT", k);
            }
            zb_reg_sync_name_field(dialog, "OPT_PRT", w.part);
        } else {
            w.part = text;
            zb_reg_derive_file_names();
            set_item_index(dialog, "OPT_PRT", 0);
            // A typed new part puts its files under the unit folder; for the new name the fields
            // are left for zb_reg_show_paths.
            if (text != kNewName) {
                const std::string base = unit_folder_logical() + "/" + w.catalog_folder;
                set_item_text(dialog, "STR_MOD", base + "/model/" + w.model_file);
                set_item_text(dialog, "STR_DAT", base + "/data/" + w.data_file);
                set_item_text(dialog, "STR_BIT", base + "/bitmap/" + w.bitmap_file);
            }
            zb_reg_sync_name_field(dialog, "OPT_PRT", w.part);
        }
        set_sensitive(dialog, "BLO_NAV", true, 1);
    }
    // The paths are shown unless all three names are new.
    if (!(w.catalog == kNewName && w.klass == kNewName && w.part == kNewName))
        zb_reg_show_paths(dialog, item, client);
}

} // namespace ortz::reg

namespace ortz::reg {

// Defined inside the namespace, these C functions take their visibility from here, not from the
// interface header that declares them: exported.
#pragma GCC visibility push(default)
extern "C" int STD_REG_catalog_option_cb(int dialog, void* data, QX_STYLER_item_value_type_p_t value) {
    Session session;
    // Without a session the callback returns 1 and changes nothing; every other path returns 0.
    if (!session.ok()) return 1;
    kq_std_client_data* client = choice_client(data);
    Wizard& w = wizard();
    // The value's integer is the chosen entry; without a value, the menu's current index is used.
    int entry = value != nullptr ? value->value.integer : item_index(dialog, "OPT_CAT");
    // The entry must index both the catalog names and the specs. A larger entry does nothing, and
    // the placeholder or less resets the page through zb_reg_reset.
    if (client != nullptr && entry >= 1 && entry < static_cast<int>(w.catalogs.size()) &&
        client->catalog_specs != nullptr && entry - 1 < zb_str_list_count(client->catalog_specs)) {
        // A register that fails the check puts the menu back on the placeholder and names the
        // failing spec.
        if (zb_reg_check_catalog(client->catalog_specs[entry - 1]) == -1) {
            set_item_index(dialog, "OPT_CAT", 0);
            message_with("Error in %s", client->catalog_specs[entry - 1]);
        } else {
            take_catalog(dialog, client, entry);
        }
    } else if (entry <= 0) {
        zb_reg_reset(dialog, client);
    }
    return 0;
}

extern "C" int STD_REG_class_option_cb(int dialog, void* data, QX_STYLER_item_value_type_p_t value) {
    Session session;
    if (!session.ok()) return 1;
    kq_std_client_data* client = choice_client(data);
    Wizard& w = wizard();
    int k = value != nullptr ? value->value.integer : item_index(dialog, "OPT_CLS");
    // A class cannot be chosen before a catalog, or without client data.
    if (w.catalog == kNewName || client == nullptr) {
        undo_class_choice(dialog);
    } else {
        set_item_text(dialog, "STR_CAT", w.catalog);
        bool stands = true;
        // The placeholder or an out-of-range index sets the class back to new; the model, names
        // and paths still follow below because stands stays true.
        if (k <= 0 || k >= static_cast<int>(w.classes.size())) {
            undo_class_choice(dialog);
        } else {
            w.klass = w.classes[static_cast<size_t>(k)];
            set_item_text(dialog, "STR_CLS", w.klass);
            // A class picked from the menu must have its data file; when the file is missing, the
            // class is undone and nothing else changes.
            if (!take_class_header(dialog, client, k, true)) {
                undo_class_choice(dialog);
                stands = false;
            }
        }
        if (stands) {
            w.model_file = display_part_file();
            w.part = kNewName;
            set_item_text(dialog, "STR_PRT", kNewName);
            zb_reg_derive_file_names();
            zb_reg_show_paths(dialog, "OPT_CLS", client);
            set_sensitive(dialog, "BLO_NAV", true, 1);
        }
    }
    return 0;
}

extern "C" int STD_REG_part_option_cb(int dialog, void* data, QX_STYLER_item_value_type_p_t value) {
    Session session;
    if (!session.ok()) return 1;
    kq_std_client_data* client = choice_client(data);
    Wizard& w = wizard();
    int k = value != nullptr ? value->value.integer : item_index(dialog, "OPT_PRT");
    // A part needs a chosen catalog and class.
    if (w.catalog == kNewName || w.klass == kNewName || client == nullptr) {
        undo_part_choice(dialog);
    } else if (k <= 0 || k >= static_cast<int>(w.parts.size())) {
        w.part = kNewName;
        set_item_text(dialog, "STR_PRT", kNewName);
        w.model_file = display_part_file();
        zb_reg_derive_file_names();
        set_sensitive(dialog, "BLO_NAV", true, 1);
        zb_reg_show_paths(dialog, "OPT_PRT", client);
    } else {
        std::string part = trim(w.parts[static_cast<size_t>(k)]);
        // On success the file names are those of the part's row, so no names are derived here.
        if (take_part_row(dialog, client, part)) {
            w.part = part;
            set_item_text(dialog, "STR_PRT", part);
            set_sensitive(dialog, "BLO_NAV", true, 1);
            zb_reg_show_paths(dialog, "OPT_PRT", client);
        } else {
            undo_part_choice(dialog);
        }
    }
    return 0;
}

extern "C" int STD_REG_string_activate_cb(int dialog, void* data, QX_STYLER_item_value_type_p_t value) {
    Session session;
    if (!session.ok()) return 1;
    // Only values that carry an item id are passed on, since string_activate selects the field by
    // that id.
    if (value != nullptr && value->item_id != nullptr)
        string_activate(dialog, value->item_id, choice_client(data));
    return 0;
}
#pragma GCC visibility pop

} // namespace ortz::reg
