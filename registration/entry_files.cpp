// The four files of an entry on the first page (register, data sheet, model, bitmap): their
// fields and buttons, and the model copy, bitmap and folders that Finish makes.
#include "wizard.h"

#include "core/host_helpers.h"
#include "core/text_copy.h"
#include "core/text_files.h"
#include "ortzcomint/library_paths.h"
#include "ortzshare/assembly.h"
#include "ortzshare/datafile.h"
#include "ortzshare/files.h"
#include "ortzshare/strlist.h"
#include "qx/files.h"
#include "qx/parts.h"
#include "qx/session.h"
#include "qx/ui.h"

#include <cctype>
#include <cstring>
#include <strings.h>

namespace ortz::reg {

namespace {

#ifdef ORTZ_LEGACY_BUILD
// The question asked before a model copy, by zb_reg_copy_model and STD_REG_modify_clone, and the
// title of the missing-bitmap question both depend on the build; each question is passed through
// QX_MSG_translate where it is shown.
constexpr const char* kSaveQuestion = "Do you want to save the assembly before copy them?";
constexpr const char* kBitmapTitle = "No Bitmap";
#else
constexpr const char* kSaveQuestion =
    "The standard part was changed, do you want to save it before making a copy in the specified folder?";
constexpr const char* kBitmapTitle = "##78No Bitmap";
#endif

// Maps a path field or its selection button to a kind: 0 model, 1 data sheet, 2 bitmap, and 3 for
// anything else, so "STR_REG" and any unknown item count as the register.
int kind_of_field(const char* item) {
    if (std::strcmp(item, "STR_MOD") == 0 || std::strcmp(item, "ACT_MOD_SET") == 0) return 0;
    if (std::strcmp(item, "STR_DAT") == 0 || std::strcmp(item, "ACT_DAT_SET") == 0) return 1;
    if (std::strcmp(item, "STR_BIT") == 0 || std::strcmp(item, "ACT_BIT_SET") == 0) return 2;
    return 3;
}

// Turns a kind back into its field, so "ACT_BIT_SET" gives 2 here and then "STR_BIT"; a kind
// outside 0..3 falls back to the register field.
const char* field_of_kind(int kind) {
    static const char* const fields[] = {"STR_MOD", "STR_DAT", "STR_BIT", "STR_REG"};
    return kind >= 0 && kind < 4 ? fields[kind] : "STR_REG";
}

// Returns a reference into the wizard's state, so callers assign the new file name straight into
// the slot for that kind; kind 3 and any other value land in register_file.
std::string& file_name_of_kind(int kind) {
    Wizard& w = wizard();
    switch (kind) {
    case 0:
        return w.model_file;
    case 1:
        return w.data_file;
    case 2:
        return w.bitmap_file;
    default:
        return w.register_file;
    }
}

// Tries the mold file spec with no folder first and then under "templates"; both tried paths are
// handed back so that a caller can name them when neither file exists and the result is empty.
std::string template_path(const char* name, std::string& first, std::string& second) {
    char found[ORTZSHARE_PATH_SIZE] = "", fallback[ORTZSHARE_PATH_SIZE] = "";
    ORTZSHARE_ask_mold_fspec0(application(), nullptr, name, found);
    first = found;
    if (ortz::file_exists(first)) return first;
    ORTZSHARE_ask_mold_fspec0(application(), "templates", name, fallback);
    second = fallback;
    return ortz::file_exists(second) ? second : std::string();
}

// The host's reason for a failed file call, to follow a path in a message (" (The disk is
// full)"); nothing for a status that is no host code.
std::string host_reason(int rc) {
    char reason[QX_FAIL_MESSAGE_BUFSIZE] = "";
    // A zero or negative status, a failed lookup or an empty text all give an empty string, so the
    // caller's message then ends at the path.
    if (rc <= 0 || QX_get_fail_message(rc, reason) != 0 || reason[0] == '\0') return {};
    return std::string(" (") + reason + ")";
}

// Returns 0 on success, otherwise a host status that callers pass to host_reason; an existing
// target is replaced.
int copy_file(const std::string& from, const std::string& to) {
    // Copied whole: a pipe, a device or a huge file is refused before a byte is written.
    switch (ortz::check_copied_file(from)) {
    case ortz::TextFileStatus::ok:
        break;
    case ortz::TextFileStatus::not_regular:
        return QX_ERR_FILE_NOT_PLAIN;
    case ortz::TextFileStatus::too_large:
        return QX_ERR_FILE_TOO_LARGE;
    default:
        return QX_ERR_FILE_ACCESS;
    }
    int rc =
        QX_FILE_copy(from.c_str(), to.c_str(), QX_FILE_COPY_REPLACE, QX_FILE_TYPE_OTHER, QX_FILE_TYPE_OTHER);
    // Runs whether or not the copy succeeded, so a target that the copy left behind, even a
    // partial one, is also noted.
    ortz::reg::note_made_in_open_journals();
    // The target is made writable only after a good copy, and a failure there becomes the result.
    if (rc == 0) rc = QX_FILE_make_writable(to.c_str());
    return rc;
}

// False when there is no display part or the save fails; both callers ignore the result and go on
// to copy.
bool save_display_part() {
    tag_t display = QX_PART_ask_display_part();
    return display != 0 && QX_PART_save(display) == 0;
}

// The file box of a register, data sheet or bitmap; 2 chosen, 1 copy refused, 0 box left.
int zb_reg_choose_file(int dialog, int kind, const char* field) {
    Wizard& w = wizard();
    char logical[LIBRARY_PATH_BUFSIZE], chosen[LIBRARY_PATH_BUFSIZE] = "";
    // Opens the file box at what the field names now; the filter is *.bmp for a bitmap and *.xls
    // otherwise, and any result but 2 leaves without changing anything.
    ortz::copy_text(logical, trim(item_text(dialog, field)));
    if (zb_select_path(logical, kind == 2 ? "*.bmp" : "*.xls", chosen) != 2) return 0;
    // The folder the entry expects, taken from the field's current text rather than from the
    // chosen file.
    std::string target_folder = to_logical(ortz::path_folder(to_absolute(trim(item_text(dialog, field)))));
    std::string name = ortz::path_file_name(chosen);
    std::string result = chosen;
    const int position = kq_check_file_directory_position(chosen, 0, target_folder.c_str());
    // Positions 2 and 3 offer to copy the chosen file into that folder; for any other position the
    // chosen path is kept as it is.
    if (position == 2 || position == 3) {
        char line[600];
        std::snprintf(line, sizeof line, QX_MSG_translate("The file will be copied to %s, continue?"),
                      target_folder.c_str());
        // Any answer but 1 counts as No and returns 1, so the field keeps its old text.
        if (ask_question("", line, "##85No") != 1) return 1;
        const std::string folder = to_absolute(target_folder);
        if (folder.empty() || zb_reg_create_directories(folder) != 0) return 1;
        const std::string target = folder + "\\" + name;
        int absent = 0;
        const int answer = kq_check_file_exist(target.c_str(), &absent);
        // With no file at the target, or with answer 1, the file is copied there; answer 0 takes
        // the file already at the target without copying; any other answer keeps the chosen path.
        if (absent == 1 || answer == 1) {
            if (const int rc = copy_file(chosen, target); rc != 0) {
                message_with("Cannot copy the file to %s.", ortz::shown_path(target) + host_reason(rc));
                return 1;
            }
            result = target;
        } else if (answer == 0) {
            result = target;
        }
    }
    // STD_REG_select_path reads chosen_file to fill the field, and the kind's file name follows
    // the final result, which is either the copy or the original.
    w.chosen_file = result;
    file_name_of_kind(kind) = ortz::path_file_name(result);
    return 2;
}

// Only one part opened by the wizard is held in opened_part: a part that is already loaded is just
// displayed, and otherwise the previous opened part is closed before the new one is opened.
void choose_model(int dialog) {
    Wizard& w = wizard();
    char logical[LIBRARY_PATH_BUFSIZE], chosen[LIBRARY_PATH_BUFSIZE] = "";
    ortz::copy_text(logical, trim(item_text(dialog, "STR_MOD")));
    if (zb_select_path(logical, "*.prt", chosen) != 2) return;
    tag_t display = QX_PART_ask_display_part();
    int display_units = 0;
    QX_PART_ask_units(display, &display_units);
    tag_t part = 0;
    if (PART_ask_part_of_filename(chosen, &part) == 0 && part != 0) {
        PART_set_displayed_part(part);
        ASSY_set_work_part(part);
    } else {
        if (ask_question("Load Part File", QX_MSG_translate("The part has not been loaded, continue?"),
                         "##76No") != 1)
            return;
        if (w.opened_part != 0) {
            QX_PART_close(w.opened_part, 1);
            w.opened_part = 0;
        }
        QX_PART_load_status_t status{};
        QX_PART_open(chosen, &part, &status);
        QX_PART_free_load_status(&status);
        if (part == 0) return;
        w.opened_part = part;
        PART_set_displayed_part(part);
        ASSY_set_work_part(part);
    }
    int units = 0;
    QX_PART_ask_units(part, &units);
    // With no display part there is nothing to compare units against, so any part is accepted.
    if (display != 0 && part != display && units != display_units) {
        ortz::show_message(
            "You cannot register the part with defferent unit from the current catalog collection. It "
            "will be "
            "closed.");
        // Only a part this wizard opened is closed; a part that was already loaded stays loaded,
        // but the display and work part go back to what they were.
        if (part == w.opened_part) {
            QX_PART_close(part, 1);
            w.opened_part = 0;
        }
        PART_set_displayed_part(display);
        ASSY_set_work_part(display);
        return;
    }
    w.model_file = ortz::path_file_name(chosen);
    std::string path;
    // Position 1 keeps the part's own logical path; otherwise the path is built under the unit
    // folder, then the catalog folder, then "model".
    if (kq_check_file_directory_position(chosen, 0, w.catalog_folder.c_str()) == 1) {
        path = to_logical(chosen);
    } else {
        path = unit_folder_logical() + "/" + w.catalog_folder + "/model/" + w.model_file;
    }
    // ".prt" is added only when it occurs nowhere in the path, so "bolt" becomes "bolt.prt".
    if (path.find(".prt") == std::string::npos) path += ".prt";
    zb_reg_set_path_field(dialog, 0, path);
}

// A data sheet or bitmap the user named stays when the part name changes.
void note_named(const char* item) {
    // Kinds 0 and 3 set nothing.
    const int kind = kind_of_field(item);
    if (kind == 1) wizard().data_named = true;
    if (kind == 2) wizard().bitmap_named = true;
}

} // namespace

// The sheet after "::" is cut before the name is taken, so ".../data/m6_dat.xls::M6" stores
// "m6_dat.xls" in the data slot.
void change_path(int dialog, const char* item) {
    std::string absolute = to_absolute(trim(item_text(dialog, item)));
    file_name_of_kind(kind_of_field(item)) = ortz::path_file_name(absolute.substr(0, absolute.find("::")));
}

int zb_reg_set_path_field(int dialog, int kind, const std::string& path) {
    std::string logical = to_logical(path);
    // Data sheet and register fields show ".xls" where the stored path has ".xs4"; only the first
    // occurrence is replaced.
    if (kind == 1 || kind == 3) logical = replace_first(logical, ".xs4", ".xls");
    return set_item_text(dialog, field_of_kind(kind), logical);
}

// Returns 0 when every folder exists or was made, and 0 for an empty path or one made only of
// separators; otherwise it returns the host status.
int zb_reg_create_directories(const std::string& folder) {
    std::string path = folder;
    while (!path.empty() && (path.back() == '\\' || path.back() == '/'))
        path.pop_back();
    if (path.empty()) return 0;
    std::vector<std::string> missing;
    // Walk towards the root while folders are missing; both separators end a name, and the
    // walk stops at the root or at a path with no separator left.
    while (!path.empty() && !ortz::folder_exists(path)) {
        size_t at = path.find_last_of("\\/");
        // The walk stops at a name with no separator, at a drive root such as "C:\a" (separator at
        // 2), or at a leading separator; that last path is still pushed.
        if (at == std::string::npos || (at == 2 && path[1] == ':') || at == 0) {
            missing.push_back(path);
            break;
        }
        missing.push_back(path);
        path.erase(at);
    }
    // Created root first: for "C:\lib\a\b" with only C:\lib present, "C:\lib\a" and then
    // "C:\lib\a\b"; on the first failure, folders already made stay.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (ortz::folder_exists(*it)) continue;
        if (int rc = QX_FILE_create_folder(it->c_str(), 0)) {
            const char* lines[] = {QX_MSG_translate("Failed to create directories.")};
            QX_UI_information_dialog("Information", 1, lines);
            return rc;
        }
    }
    return 0;
}

int zb_reg_create_bitmap(const std::string& bitmap_path) {
    // Returns 1 when the bitmap is there already, -1 when no template is found (both tried paths
    // are shown), and otherwise the copy's status.
    if (ortz::file_exists(bitmap_path)) return 1;
    std::string first, second;
    std::string source = template_path("bitmap_template.bmp", first, second);
    if (source.empty()) {
        char text[700];
        std::snprintf(text, sizeof text, QX_MSG_translate("Cannot find the template file.\n%s\n%s"),
                      first.c_str(), second.c_str());
        uc1601(text, 1);
        return -1;
    }
    int absent = 0;
    const int answer = kq_check_file_exist(bitmap_path.c_str(), &absent);
    // A file present whose replacement is not answered 1 is kept and counts as done.
    if (absent == 0 && answer != 1) return 1;
    return copy_file(source, bitmap_path);
}

// The clone gets the model's folder and its base name without extension; the new top name is
// copied out even when the clone fails.
int zb_reg_clone_model(const std::string& model_path, std::string& new_name) {
    kq_clone_para para{};
    zb_clone_init_para(&para);
    std::string base = ortz::path_file_name(model_path);
    if (size_t dot = base.rfind('.'); dot != std::string::npos) base.erase(dot);
    // A folder or name longer than the clone's fields is refused with a message, never cut.
    if (!ortz::copy_whole_path(para.target_folder, sizeof para.target_folder,
                               ortz::path_folder(model_path)) ||
        !ortz::copy_whole_path(para.template_name, sizeof para.template_name, base)) {
        zb_clone_free_para(&para);
        return -1;
    }
    char top[133] = "";
    int rc = zb_clone_assembly1(&para, top);
    zb_clone_free_para(&para);
    new_name = top;
    return rc;
}

// Returns 0 when the entry may name model_path, -1 after a refusal or a failure that was already
// shown.
int zb_reg_copy_model(int dialog, const std::string& model_path) {
    Wizard& w = wizard();
    const std::string folder = ortz::path_folder(model_path);
    const std::string display = display_part_path();
    const std::string display_name = display_part_file();
    // Paths are compared case-insensitively; when the model path is the display part itself,
    // nothing is copied.
    const bool is_display = strcasecmp(model_path.c_str(), display.c_str()) == 0;
    if (!is_display && ortz::file_exists(model_path) &&
        ask_question("Checking File", QX_MSG_translate("The assembly maybe exist, continue?"), "##79No") != 1)
        return -1;
    // Asked on every call; only Yes saves, and the copy goes on either way.
    if (ask_question("Copy Assembly", QX_MSG_translate(kSaveQuestion), "##80No") == 1) save_display_part();
    // A model file named other than the display part, for example "bolt.prt" beside "asm.prt", is
    // made by cloning instead of a file copy.
    if (strcasecmp(w.model_file.c_str(), display_name.c_str()) != 0) {
        std::string name;
        int rc = zb_reg_clone_model(model_path, name);
        if (rc != 0) {
            message_with("Cannot copy the assembly into %s.", ortz::shown_path(folder));
            return -1;
        }
        w.model_file = name + ".prt";
        set_item_text(dialog, "STR_MOD", to_logical(folder) + "/" + w.model_file);
        return 0;
    }
    if (is_display) return 0;
    if (ortz::file_exists(model_path)) {
        char line[600];
        std::snprintf(line, sizeof line, QX_MSG_translate("%s exists, Overwrite or not?"),
                      model_path.c_str());
        // No keeps the model that is there: the entry uses it, nothing is copied.
        if (ask_question("File Copy", line, "##81No") != 1) return 0;
    }
    char** files = nullptr;
    zb_clone_ask_assem_child(display.c_str(), 3, &files);
    int rc = files == nullptr ? -1 : 0;
    // Copies each child file of the display assembly into the model's folder and stops at the
    // first failure; a null list counts as a failure.
    for (int i = 0; files != nullptr && files[i] != nullptr && rc == 0; ++i) {
        const std::string target = folder + "\\" + ortz::path_file_name(files[i]);
        // The model path itself was already confirmed above; any other existing file is replaced
        // only when kq_check_file_exist returns 1, otherwise it is skipped.
        if (strcasecmp(target.c_str(), model_path.c_str()) != 0 && ortz::file_exists(target)) {
            // A file of another entry may share the name: only a Yes replaces it.
            int absent = 0;
            if (kq_check_file_exist(target.c_str(), &absent) != 1) continue;
        }
        rc = copy_file(files[i], target);
    }
    zb_free_str_list(&files);
    if (rc != 0) {
        message_with("Cannot copy the assembly into %s.", ortz::shown_path(folder) + host_reason(rc));
        return -1;
    }
    w.model_file = display_name;
    set_item_text(dialog, "STR_MOD", to_logical(folder) + "/" + w.model_file);
    return 0;
}

} // namespace ortz::reg

namespace ortz::reg {

// Defined inside the namespace, these C functions take their visibility from here, not from the
// interface header that declares them: exported.
#pragma GCC visibility push(default)
extern "C" {

// Each callback opens a Session and returns 1 without acting when it is not ok; every other path
// returns 0, failures included.
int STD_REG_change_path(int dialog, void*, QX_STYLER_item_value_type_p_t value) {
    Session session;
    if (!session.ok()) return 1;
    if (value != nullptr && value->item_id != nullptr) {
        change_path(dialog, value->item_id);
        note_named(value->item_id);
    }
    return 0;
}

int STD_REG_open_xls(int dialog, void*, QX_STYLER_item_value_type_p_t value) {
    Session session;
    if (!session.ok()) return 1;
    if (value == nullptr || value->item_id == nullptr) return 0;
    // ACT_REG_OPEN opens the register; any other button opens the data sheet, with its sheet
    // suffix cut before the existence check.
    const char* field = std::strcmp(value->item_id, "ACT_REG_OPEN") == 0 ? "STR_REG" : "STR_DAT";
    std::string absolute = to_absolute(trim(item_text(dialog, field)));
    absolute = absolute.substr(0, absolute.find("::"));
    if (!ortz::file_exists(absolute))
        ortz::show_message("The file does not exist.");
    else
        ORTZSHARE_sheet_edit(application(), absolute.c_str());
    return 0;
}

int STD_REG_select_path(int dialog, void*, QX_STYLER_item_value_type_p_t value) {
    Session session;
    if (!session.ok()) return 1;
    if (value == nullptr || value->item_id == nullptr) return 0;
    const int kind = kind_of_field(value->item_id);
    // The model picker fills its field itself; the other kinds fill theirs only when the box ended
    // with a choice (2).
    if (kind == 0) {
        choose_model(dialog);
    } else if (zb_reg_choose_file(dialog, kind, field_of_kind(kind)) == 2) {
        zb_reg_set_path_field(dialog, kind, wizard().chosen_file);
        note_named(field_of_kind(kind));
    }
    return 0;
}

int STD_REG_modify_clone(int dialog, void*, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (!session.ok()) return 1;
    Wizard& w = wizard();
    std::string field = trim(item_text(dialog, "STR_MOD"));
    if (field.empty()) return 0;
    std::string absolute = to_absolute(field);
    std::string folder = ortz::path_folder(absolute);
    // The folder is made before the save question, so it stays even when the clone then fails.
    if (folder.empty() || zb_reg_create_directories(folder) != 0) return 0;
    if (ask_question("Copy Assembly", QX_MSG_translate(kSaveQuestion), "##77No") == 1) save_display_part();
    std::string name;
    if (zb_reg_clone_model(absolute, name) != 0) {
        message_with("Cannot copy the assembly into %s.", ortz::shown_path(folder));
        return 0;
    }
    w.model_file = name + ".prt";
    set_item_text(dialog, "STR_MOD", to_logical(folder) + "/" + w.model_file);
    return 0;
}

int STD_REG_bit_view_cb(int dialog, void*, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (!session.ok()) return 1;
    std::string bitmap = to_absolute(trim(item_text(dialog, "STR_BIT")));
    if (bitmap.empty()) return 0;
    if (ortz::file_exists(bitmap)) {
        KQ_edit_bitmap(bitmap.c_str());
        return 0;
    }
    // A missing bitmap is made from the template only after Yes; the editor then opens for any
    // non-negative result of zb_reg_create_bitmap.
    if (ask_question(kBitmapTitle, QX_MSG_translate("The bitmap does not exist, create a template file?"),
                     "##86No") != 1)
        return 0;
    if (zb_reg_create_directories(ortz::path_folder(bitmap)) != 0) return 0;
    if (zb_reg_create_bitmap(bitmap) >= 0) KQ_edit_bitmap(bitmap.c_str());
    return 0;
}

int STD_REG_refset_cb(int dialog, void*, QX_STYLER_item_value_type_p_t value) {
    Session session;
    if (!session.ok()) return 1;
    // A null value gives -1, which like any choice but 0 or 1 makes no reference set; the menu is
    // then reset to index -1 in every case.
    int choice = value != nullptr ? value->value.integer : -1;
    if (choice == 0)
        zb_create_ref_set("TRUE");
    else if (choice == 1)
        zb_create_ref_set("FALSE");
    set_item_index(dialog, "TOOL_REFSET", -1);
    return 0;
}

} // extern "C"
#pragma GCC visibility pop

} // namespace ortz::reg
