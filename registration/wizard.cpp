// The registration wizard: its entry, callback table, constructor and destructor, the three
// steps, Next with its checks, Finish and the dialog's Back.
#include "wizard.h"

#include "core/host_helpers.h"
#include "core/text_copy.h"
#include "ortzcomint/drafting.h"
#include "ortzcomint/library_paths.h"
#include "ortzcomint/std_catalog.h"
#include "ortzcomint/std_dialog_fill.h"
#include "ortzshare/strlist.h"
#include "qx/files.h"
#include "qx/parts.h"
#include "qx/session.h"
#include "qx/ui.h"

#include <cstring>

namespace ortz::reg {

namespace {

constexpr const char* kPages[] = {"PAGE_BEG_STEP1", "PAGE_BEG_STEP2", "PAGE_BEG_STEP3"};
constexpr const char* kTitles[] = {"Design Steps: 1 of 3", "Design Steps: 2 of 3", "Design Steps: 3 of 3"};

kq_std_client_data* client_of(void* data) {
    return static_cast<kq_std_client_data*>(data);
}

void zb_reg_show_step(int dialog, int step) {
    if (step < 0 || step > 2) return;
    for (int i = 0; i < 3; ++i)
        set_visible(dialog, kPages[i], i == step);
    set_label(dialog, "LABEL", kTitles[step]);
}

// A typed name refused with the reason; an empty name is refused silently.
bool name_accepted(const std::string& name, int level) {
    if (name.empty()) return false;
    const std::string why = name_refusal(name, level);
    if (why.empty()) return true;
    ortz::show_message(why);
    return false;
}

// A part name is found in the whole register: one that another classification of the chosen
// catalog uses can never be reached, so it is refused.
bool part_name_free(kq_std_client_data* client, const std::string& part) {
    Wizard& w = wizard();
    if (client == nullptr || client->current_catalog < 0) return true;
    for (size_t i = 1; i < w.parts.size(); ++i)
        if (same_name(trim(w.parts[i]), part)) return true; // the part itself: chosen, not new
    sheet_table table{};
    bool free = true;
    if (zb_std_open_cat_data(client, &table) == 0)
        for (int r = 1; r < table.row_count && free; ++r) {
            const char* first = table.rows[r][0];
            if (first != nullptr && first[0] != '-' && same_name(trim(first), part)) free = false;
        }
    sheet_release_memo(&table);
    if (!free) ortz::show_message("The name exists, select another name for the new part.");
    return free;
}

// The cells Finish writes from page 1's files (the register row's folders and file names, the
// data sheet's bitmap path) each fit a workbook cell: a name too long for them is refused here,
// where it is typed, not at Finish.
bool first_page_cells_fit(int dialog) {
    Wizard& w = wizard();
    auto plain = [](const std::string& text) {
        std::string absolute = to_absolute(text);
        return absolute.substr(0, absolute.find("::"));
    };
    const std::string data = plain(trim(item_text(dialog, "STR_DAT")));
    const std::string model = plain(trim(item_text(dialog, "STR_MOD")));
    const std::string bitmap = trim(item_text(dialog, "STR_BIT"));
    const std::pair<const char*, std::string> cells[] = {
        {"data sheet folder", to_logical(ortz::path_folder(data))},
        {"data sheet name", replace_first(ortz::path_file_name(data), ".xls", ".xs4")},
        {"model folder", to_logical(ortz::path_folder(model))},
        {"model name", w.model_file},
        {"bitmap path", bitmap.empty() ? std::string() : to_logical(to_absolute(bitmap))},
    };
    for (const auto& [what, cell] : cells) {
        if (cell.size() <= LIBRARY_CELL_TEXT_MAX) continue;
        ortz::show_message("The " + std::string(what) + " " + cell + " holds " + std::to_string(cell.size()) +
                           " characters, more than the " + std::to_string(LIBRARY_CELL_TEXT_MAX) +
                           " a cell of the library's workbooks takes: choose a shorter part name or folder.");
        return false;
    }
    return true;
}

// Page 1's names and files; false with the page unchanged.
bool check_first_page(int dialog, kq_std_client_data* client) {
    Wizard& w = wizard();
    std::string catalog = trim(item_text(dialog, "STR_CAT"));
    if (!name_accepted(catalog, 0)) return false;
    std::string names[2];
    const char* name_fields[] = {"STR_CLS", "STR_PRT"};
    for (int i = 0; i < 2; ++i) {
        names[i] = trim(item_text(dialog, name_fields[i]));
        set_item_text(dialog, name_fields[i], names[i]);
        if (!name_accepted(names[i], i + 1)) return false;
    }
    w.catalog = catalog;
    const char* files[] = {"STR_REG", "STR_DAT", "STR_MOD", "STR_BIT"};
    const int kinds[] = {3, 1, 0, 2};
    std::string kept[4];
    for (int i = 0; i < 4; ++i) {
        std::string text = trim(item_text(dialog, files[i]));
        if (text.empty()) return false;
        // A path longer than the library's paths is refused with a message saying so, never cut
        // (nor checked cut short, which would tell another fault).
        char path[LIBRARY_PATH_BUFSIZE], bare[LIBRARY_PATH_BUFSIZE] = "";
        if (!ortz::copy_whole_path(path, sizeof path, text)) return false;
        if (!inside_library(text)) {
            message_with("The path %s does not lie inside the library.", text);
            return false;
        }
        if (kq_get_file_name(path, bare, kinds[i]) != 0) return false;
        kept[i] = path;
        set_item_text(dialog, files[i], kept[i]);
    }
    // A data sheet or bitmap field still holding its default follows the part name; one the
    // user named or typed stays.
    const bool data_default = !w.data_named && same_name(ortz::path_file_name(kept[1]), w.data_file);
    const bool bitmap_default = !w.bitmap_named && same_name(ortz::path_file_name(kept[3]), w.bitmap_file);
    string_activate(dialog, "STR_CAT", client);
    for (int i = 0; i < 2; ++i) {
        set_item_text(dialog, name_fields[i], names[i]);
        string_activate(dialog, name_fields[i], client);
    }
    for (int i = 0; i < 4; ++i) {
        if (!(i == 1 && data_default) && !(i == 3 && bitmap_default))
            set_item_text(dialog, files[i], kept[i]);
        change_path(dialog, files[i]);
    }
    char folder[LIBRARY_PATH_BUFSIZE] = "";
    if (kq_decode_catalog_name(dialog, "STR_REG", folder) == 0 && folder[0] != '\0')
        w.catalog_folder = folder;
    // A new catalog's name must be free in the register it joins, as Finish will ask.
    bool listed = false;
    for (size_t i = 1; i < w.catalogs.size(); ++i)
        listed = listed || same_name(trim(w.catalogs[i]), catalog);
    if (!listed && catalog_name_in_use(trim(item_text(dialog, "STR_REG")), catalog) != 0) return false;
    if (!first_page_cells_fit(dialog)) return false;
    return part_name_free(client, trim(item_text(dialog, "STR_PRT")));
}

// The model named in "STR_MOD" becomes the part the pages work on.
void take_model(int dialog) {
    Wizard& w = wizard();
    std::string model = to_absolute(trim(item_text(dialog, "STR_MOD")));
    std::string file = ortz::path_file_name(model);
    if (!ortz::file_exists(model)) {
        w.model_file = file;
        return;
    }
    if (strcasecmp(file.c_str(), display_part_file().c_str()) == 0) return;
    tag_t display = QX_PART_ask_display_part();
    int display_units = 0;
    QX_PART_ask_units(display, &display_units);
    tag_t part = 0;
    if (PART_ask_part_of_filename(model.c_str(), &part) != 0 || part == 0) {
        QX_PART_load_status_t status{};
        QX_PART_open(model.c_str(), &part, &status);
        QX_PART_free_load_status(&status);
        if (part == 0) return;
        int units = 0;
        QX_PART_ask_units(part, &units);
        if (display != 0 && units != display_units) {
            ortz::show_message(
                "You cannot register the part with defferent unit from the current catalog collection. It "
                "will be closed.");
            QX_PART_close(part, 1);
            PART_set_displayed_part(display);
            return;
        }
        if (w.opened_part != 0 && w.opened_part != part) QX_PART_close(w.opened_part, 1);
        w.opened_part = part;
    }
    PART_set_displayed_part(part);
    ASSY_set_work_part(part);
}

void next(int dialog, kq_std_client_data* client) {
    Wizard& w = wizard();
    if (w.step == 0) {
        if (!check_first_page(dialog, client)) return;
        zb_reg_show_step(dialog, 1);
        set_nav(dialog, true, true, true);
        take_model(dialog);
        zb_reg_fill_expression_list(dialog);
        w.step = 1;
    } else if (w.step == 1) {
        zb_reg_show_step(dialog, 2);
        set_nav(dialog, true, false, true);
        w.step = 2;
    }
}

void back(int dialog) {
    Wizard& w = wizard();
    if (w.step == 2) {
        zb_reg_show_step(dialog, 1);
        set_nav(dialog, true, true, true);
        w.step = 1;
    } else if (w.step == 1) {
        zb_reg_show_step(dialog, 0);
        set_nav(dialog, false, true, false);
        w.step = 0;
    }
}

// Closes the part that the wizard opened, with its components, and displays the start part
// again. A part changed on the pages is saved first when the user wants it.
void close_opened_part(bool ask) {
    Wizard& w = wizard();
    if (w.opened_part == 0) return;
    int modified = 0;
    QX_PART_is_modified(w.opened_part, &modified);
    if (ask && modified &&
        ask_question("Close Part",
                     QX_MSG_translate("The part was changed, do you want to save it before it is closed?"),
                     "No") == 1)
        QX_PART_save(w.opened_part);
    QX_PART_close(w.opened_part, 1);
    w.opened_part = 0;
    if (w.start_display != 0) {
        PART_set_displayed_part(w.start_display);
        ASSY_set_work_part(w.start_display);
    }
}

} // namespace

void zb_reg_reset(int dialog, kq_std_client_data* client) {
    Wizard& w = wizard();
    const int keep_dialog = dialog;
    w.register_file = "noname_reg.xs4";
    w.opened_part = 0;
    w.data_file = "noname_dat.xs4";
    w.model_file = "noname_mod.prt";
    w.bitmap_file = "noname_bit.bmp";
    w.catalog_folder = kNewName;
    w.dialog = keep_dialog;
    w.start_display = QX_PART_ask_display_part();
    if (w.start_display == 0) return;
    w.model_file = display_part_file();
    zb_reg_derive_file_names();
    zb_reg_show_step(dialog, 0);
    set_nav(dialog, false, true, false);
    w.step = 0;
    zb_reg_fill_property_page(dialog);
    fill_first_page(dialog, client);
    for (const char* button : {"ACT_CAT", "ACT_CLS", "ACT_PRT"})
        set_sensitive(dialog, button, false);
    w.catalog = w.klass = w.part = kNewName;
    set_label(dialog, "WIDE_NAME", "Attribute Name");
    set_label(dialog, "LABEL_43", "=");
    set_label(dialog, "WIDE_VALUE", "Attribute Value");
    set_sensitive(dialog, "DEL_PROP", false);
}

// Which level of the entry is new: 0 catalog, 1 classification, 2 part; -1 none (reported).
int zb_reg_classify_entry(int dialog) {
    Wizard& w = wizard();
    for (const char* field : {"STR_CAT", "STR_CLS", "STR_PRT", "STR_REG", "STR_MOD", "STR_DAT", "STR_BIT"})
        if (trim(item_text(dialog, field)).empty()) return -1;
    if (item_entries(dialog, "SELE_LIST").empty()) {
        ortz::show_message(
            "There is no expression in the parameter list.\nYou have to add at least one expression.");
        return -1;
    }
    // "New_Name" stands for a name not given yet.
    if (w.klass == kNewName || w.part == kNewName) {
        ortz::show_message(name_refusal(kNewName, w.klass == kNewName ? 1 : 2));
        return -1;
    }
    if (!name_accepted(w.catalog, 0) || !name_accepted(w.klass, 1) || !name_accepted(w.part, 2)) return -1;
    auto listed = [](const std::vector<std::string>& list, const std::string& name) {
        for (size_t i = 1; i < list.size(); ++i)
            if (same_name(trim(list[i]), name)) return true;
        return false;
    };
    if (!listed(w.catalogs, w.catalog)) return 0;
    if (!listed(w.classes, w.klass)) return 1;
    if (!listed(w.parts, w.part)) return 2;
    QX_UI_set_prompt(QX_MSG_translate("The standard part exists in the current catalog."));
    return -1;
}

int zb_reg_finish(int dialog, kq_std_client_data* client) {
    Wizard& w = wizard();
    w.catalog = trim(item_text(dialog, "STR_CAT"));
    w.klass = trim(item_text(dialog, "STR_CLS"));
    w.part = trim(item_text(dialog, "STR_PRT"));
    // Every name is checked against the register as it stands now, and every file written, in
    // one turn of the library's writers.
    const std::string register_field = to_absolute(trim(item_text(dialog, "STR_REG")));
    LibraryTurn turn(replace_first(register_field.substr(0, register_field.find("::")), ".xs4", ".xls"));
    if (!turn.ok()) return -1;
    int rc = -1;
    switch (zb_reg_classify_entry(dialog)) {
    case 0:
        rc = zb_reg_new_catalog(dialog, client);
        break;
    case 1:
        rc = zb_reg_new_class(dialog, client);
        break;
    case 2:
        rc = zb_reg_new_part(dialog, client);
        break;
    default:
        return -1;
    }
    if (rc >= 0) set_sensitive(dialog, "ACT_PRT", true);
    return rc;
}

} // namespace ortz::reg

namespace ortz::reg {

namespace {

// What a registration that was killed left in the library's folders (the root, its unit folders
// and every catalog's register folder) goes before the wizard opens; a file that cannot is named.
void remove_leftovers(const kq_std_client_data* client) {
    // Never under another session's writer: what it is making is not left over.
    LibraryTurn turn({}, "Another session is writing into the library folder %s; what an earlier "
                         "registration left there is settled at a later start.");
    if (!turn.ok()) return;
    std::vector<std::string> folders;
    auto add = [&](const std::string& folder) {
        if (folder.empty()) return;
        for (const std::string& f : folders)
            if (same_name(f, folder)) return;
        folders.push_back(folder);
    };
    char root[LIBRARY_PATH_BUFSIZE] = "";
    std::string top;
    if (zb_ask_default_path(1, root) == 0 && root[0] != '\0') {
        top = root;
        while (!top.empty() && (top.back() == '\\' || top.back() == '/'))
            top.pop_back();
        add(top);
        const int scan = QX_FILE_scan_begin(top.c_str(), "*.*", QX_FILE_SCAN_FOLDERS);
        if (scan > 0) {
            char name[QX_FILE_SPEC_BUFSIZE];
            int type = 0;
            while (QX_FILE_scan_next(scan, name, &type) == 0 && type != -1 && name[0] != '\0')
                if (type >= QX_FILE_TYPE_FOLDER && type <= QX_FILE_TYPE_FOLDER_LAST) add(top + "\\" + name);
            QX_FILE_scan_end(scan);
        }
    }
    for (int i = 0; client->catalog_specs != nullptr && client->catalog_specs[i] != nullptr; ++i) {
        const std::string absolute = to_absolute(client->catalog_specs[i]);
        const std::string folder = ortz::path_folder(absolute.substr(0, absolute.find("::")));
        add(folder);
        // Its entries' folders, where a Finish copies the models, data sheets and pictures.
        for (const char* kind : {"model", "data", "bitmap"}) {
            int exists = 0;
            const std::string sub = folder + "\\" + kind;
            if (!folder.empty() && QX_FILE_ask_exists(sub.c_str(), &exists) == 0 && exists == 2) add(sub);
        }
    }
    std::vector<std::string> kept;
    // First the entry files, folders and workbooks a killed Finish made and no register names;
    // then the working files of its writes.
    if (!top.empty()) remove_leftovers_of_killed_finishes(top, client, &kept);
    for (const std::string& folder : folders)
        remove_leftovers_of_killed_runs(folder, &kept);
    if (!kept.empty()) {
        std::string names;
        for (const std::string& k : kept)
            names += "\n" + k;
        ortz::show_message("Working files of an earlier registration that did not end could not be removed:" +
                           names);
    }
}

} // namespace

// Defined inside the namespace, these C functions take their visibility from here, not from the
// interface header that declares them: exported.
#pragma GCC visibility push(default)
extern "C" {

int STD_REG_const_cb(int dialog, void* data, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (!session.ok()) return 1;
    wizard() = Wizard{};
    wizard().dialog = dialog;
    zb_reg_reset(dialog, client_of(data));
    return 0;
}

int STD_REG_dest_cb(int, void*, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (!session.ok()) return 1;
    // A wizard ended without its Back (the close box) leaves no part behind either; a part
    // changed on the pages is saved first when the user wants it, as Back asks.
    close_opened_part(true);
    Wizard& w = wizard();
    w.catalogs.clear();
    w.classes.clear();
    w.parts.clear();
    w.attributes.clear();
    w.expressions.clear();
    w.interparts.clear();
    w.parents.clear();
    w.step = 0;
    return 0;
}

int STD_REG_back_cb(int, void*, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (!session.ok()) return 1;
    close_opened_part(true);
    return 1;
}

int STD_REG_blo_nav_cb(int dialog, void* data, QX_STYLER_item_value_type_p_t value) {
    Session session;
    if (!session.ok()) return 1;
    int button = value != nullptr ? value->value.integer : -1;
    Wizard& w = wizard();
    if (button == 1)
        next(dialog, client_of(data));
    else if (button == 0)
        back(dialog);
    else if (button == 2 && (w.step == 1 || w.step == 2))
        zb_reg_finish(dialog, client_of(data));
    return 0;
}

int kq_standard_reg(kq_std_client_data* client) {
    if (client == nullptr || client->catalog_names == nullptr) {
        uc1601(QX_MSG_translate("Failed to open register file."), 1);
        return -1;
    }
    remove_leftovers(client);
    static QX_STYLER_callback_info_t table[] = {
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_CONSTRUCTOR_REASON, 0, STD_REG_const_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_DESTRUCTOR_REASON, 0, STD_REG_dest_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_BACK_REASON, 0, STD_REG_back_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_OK_REASON, 0, STD_REG_ok_cb},
        {"OPT_CAT", QX_STYLER_ACTIVATE_REASON, 0, STD_REG_catalog_option_cb},
        {"STR_CAT", QX_STYLER_ACTIVATE_REASON, 0, STD_REG_string_activate_cb},
        {"ACT_CAT", QX_STYLER_ACTIVATE_REASON, 1, STD_REG_delete_option_cb},
        {"OPT_CLS", QX_STYLER_ACTIVATE_REASON, 0, STD_REG_class_option_cb},
        {"STR_CLS", QX_STYLER_ACTIVATE_REASON, 0, STD_REG_string_activate_cb},
        {"ACT_CLS", QX_STYLER_ACTIVATE_REASON, 1, STD_REG_delete_option_cb},
        {"OPT_PRT", QX_STYLER_ACTIVATE_REASON, 0, STD_REG_part_option_cb},
        {"STR_PRT", QX_STYLER_ACTIVATE_REASON, 0, STD_REG_string_activate_cb},
        {"ACT_PRT", QX_STYLER_ACTIVATE_REASON, 1, STD_REG_delete_option_cb},
        {"STR_REG", QX_STYLER_ACTIVATE_REASON, 0, STD_REG_change_path},
        {"ACT_REG_SET", QX_STYLER_ACTIVATE_REASON, 1, STD_REG_select_path},
        {"ACT_REG_OPEN", QX_STYLER_ACTIVATE_REASON, 0, STD_REG_open_xls},
        {"STR_DAT", QX_STYLER_ACTIVATE_REASON, 0, STD_REG_change_path},
        {"ACT_DAT_SET", QX_STYLER_ACTIVATE_REASON, 1, STD_REG_select_path},
        {"ACT_DAT_OPEN", QX_STYLER_ACTIVATE_REASON, 0, STD_REG_open_xls},
        {"STR_MOD", QX_STYLER_ACTIVATE_REASON, 0, STD_REG_change_path},
        {"ACT_MOD_SET", QX_STYLER_ACTIVATE_REASON, 1, STD_REG_select_path},
        {"ACT_MOD_CLONE", QX_STYLER_ACTIVATE_REASON, 1, STD_REG_modify_clone},
        {"STR_BIT", QX_STYLER_ACTIVATE_REASON, 0, STD_REG_change_path},
        {"ACT_BIT_SET", QX_STYLER_ACTIVATE_REASON, 1, STD_REG_select_path},
        {"ACT_BIT_VIEW", QX_STYLER_ACTIVATE_REASON, 1, STD_REG_bit_view_cb},
        {"TOOL_REFSET", QX_STYLER_ACTIVATE_REASON, 1, STD_REG_refset_cb},
        {"EXP_LIST", QX_STYLER_ACTIVATE_REASON, 0, STD_REG_click_expression_list},
        {"EXP_LIST", QX_STYLER_DOUBLE_CLICK_REASON, 0, STD_REG_add_expression},
        {"TOOL_EXP", QX_STYLER_ACTIVATE_REASON, 0, STD_REG_expression_tool_cb},
        {"SELE_LIST", QX_STYLER_ACTIVATE_REASON, 0, STD_REG_select_expression},
        {"SELE_LIST", QX_STYLER_DOUBLE_CLICK_REASON, 0, STD_REG_remove_expression},
        {"EXP_NAME", QX_STYLER_ACTIVATE_REASON, 0, STD_REG_modify_expression},
        {"EXP_VALUE", QX_STYLER_ACTIVATE_REASON, 0, STD_REG_modify_expression},
        {"EXP_OK", QX_STYLER_ACTIVATE_REASON, 0, STD_REG_modify_expression},
        {"EXP_DEL", QX_STYLER_ACTIVATE_REASON, 0, STD_REG_delete_expression},
        {"TOG_REN", QX_STYLER_VALUE_CHANGED_REASON, 0, STD_REG_toggle_rename_expression_cb},
        {"RAD_SECT", QX_STYLER_VALUE_CHANGED_REASON, 0, STD_REG_change_sect_value_cb},
        {"LIST", QX_STYLER_ACTIVATE_REASON, 0, STD_REG_click_sect_list_cb},
        {"WIDE_NAME", QX_STYLER_ACTIVATE_REASON, 0, STD_REG_modify_sect_cb},
        {"WIDE_VALUE", QX_STYLER_ACTIVATE_REASON, 0, STD_REG_modify_sect_cb},
        {"CHK_PROP", QX_STYLER_ACTIVATE_REASON, 0, STD_REG_modify_sect_cb},
        {"DEL_PROP", QX_STYLER_ACTIVATE_REASON, 0, STD_REG_delete_property_cb},
        {"PROP_REN", QX_STYLER_VALUE_CHANGED_REASON, 0, STD_REG_toggle_rename_property_cb},
        {"OPT_ATT_NAME", QX_STYLER_ACTIVATE_REASON, 0, STD_REG_attribute_name_cb},
        {"OPT_ATT_VAL", QX_STYLER_ACTIVATE_REASON, 0, STD_REG_attribute_value_cb},
        {"BLO_NAV", QX_STYLER_ACTIVATE_REASON, 1, STD_REG_blo_nav_cb},
        {QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr},
    };
#ifndef ORTZ_LEGACY_BUILD
    HELP_push_context("MOLD_register1");
#endif
    int response = 0;
    int rc = QX_STYLER_create_dialog("kq_register_wizard.dlg", table, static_cast<int>(std::size(table)),
                                     client, &response);
#ifndef ORTZ_LEGACY_BUILD
    HELP_pop_context();
#endif
    if (rc != 0) {
        const std::string text = ortz::fail_text(rc);
        QX_UI_set_status(text.c_str());
    }
    return 0;
}

} // extern "C"
#pragma GCC visibility pop

} // namespace ortz::reg
