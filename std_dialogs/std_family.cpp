// Choosing and establishing the member of a part family for a standard part.
#include "ortzcomint/std_family.h"
#include "std_dialogs/std_family_internal.h"

#include "core/diagnostics.h"
#include "core/host_helpers.h"
#include "core/host_session.h"
#include "core/text_copy.h"
#include "core/text_files.h"
#include "ortzcomint/drafting.h"
#include "ortzcomint/std_engine.h"
#include "ortzshare/custdef.h"
#include "ortzshare/datafile.h"
#include "ortzshare/module.h"
#include "ortzshare/project.h"
#include "ortzshare/strlist.h"
#include "qx/assemblies.h"
#include "qx/families.h"
#include "qx/files.h"
#include "qx/memory.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/ui.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// State of one choice: the template, the member picked and the family it comes from.
std::string g_template;
// Name of the chosen member, in host memory; forget_member frees it, so it must be called before
// the pointer is replaced.
char* g_member = nullptr;
// First family of the template, filled by ZB_STD_ask_family_members; ZB_STD_choose_family_member
// resets it to NULL_TAG on return.
tag_t g_family = NULL_TAG;

// The column values of the member the chooser preselects (set by the add loop from the main
// dialog's choice).
std::vector<std::pair<std::string, std::string>> g_preferred;

// Two values match when their text is equal, or when both parse to their last character as the
// same number. For example, "10" and "10.0" both give 10 and match, while "10mm" stops at 'm' and
// matches only the exact text "10mm". One empty value never matches a non-empty one.
bool same_value(const std::string& a, const std::string& b) {
    if (a == b) return true;
    char* end_a = nullptr;
    char* end_b = nullptr;
    double x = std::strtod(a.c_str(), &end_a), y = std::strtod(b.c_str(), &end_b);
    return !a.empty() && !b.empty() && *end_a == '\0' && *end_b == '\0' && x == y;
}

// The index of the first member whose preferred columns all hold the preferred values; -1 when
// no column is preferred or no member matches.
int preferred_member(tag_t family) {
    // Returns before asking the host anything when there is no family or no preference.
    if (family == NULL_TAG || g_preferred.empty()) return -1;
    QX_FAM_family_data_t data{};
    if (QX_FAM_ask_family_data(family, &data) != 0) return -1;
    // One flag per member row, all starting true; a negative member count gives no rows.
    std::vector<bool> matches(std::size_t(data.n_members > 0 ? data.n_members : 0), true);
    bool compared = false;
    for (int column = 0; column < data.n_attributes; ++column) {
        // The name column never takes part, so members are matched only by their other columns.
        if (column == data.name_attribute) continue;
        const char* title = data.attribute_names[column];
        // Each column is compared with the first preference of the same title whose values could
        // be read; the break stops there, so a later duplicate name is not used.
        for (const auto& [name, value] : g_preferred) {
            if (name != title) continue;
            int n = 0;
            char** cells = nullptr;
            if (QX_FAM_ask_attribute_values(family, column, &n, &cells) != 0) continue;
            compared = true;
            // Rows are bounded by both the cell count and the flag count, so a column with more
            // cells than members writes no extra flag. A null cell is compared as empty text.
            for (int row = 0; row < n && std::size_t(row) < matches.size(); ++row)
                if (!same_value(cells[row] != nullptr ? cells[row] : "", value))
                    matches[std::size_t(row)] = false;
            if (cells != nullptr) QX_free_string_array(n, cells);
            break;
        }
    }
    QX_FAM_free_family_data(&data);
    // When no preferred name is a column of the family, every flag is still true; returning -1
    // here keeps row 0 from being picked by default. For example, with ("D","10") and column D
    // holding "8","10","12", the flags become false,true,false and the result is 1.
    if (!compared) return -1;
    for (std::size_t row = 0; row < matches.size(); ++row)
        if (matches[row]) return int(row);
    return -1;
}

void forget_member() {
    QX_free(g_member);
    g_member = nullptr;
}

// Key of the site default that names the save folder; other applications get an empty key.
const char* save_dir_key(int application) {
    switch (application) {
    case ortz::kMoldApp:
        return "KQ_PART_FAMILY_LIB_SAVE_DIR_WIN";
    case ortz::kDieApp:
        return "SVX_PART_FAMILY_LIB_SAVE_DIR_WIN";
    case ortz::kElectrodeApp:
        return "KQ_JQ_PART_FAMILY_LIB_SAVE_DIR_WIN";
    default:
        return "";
    }
}

// Copies into the save folder the component part files of the member that are not there yet.
void copy_member_children(const char* member_file, const char* save_dir) {
    tag_t member = ZB_ask_part_of_filename(member_file);
    char** children = nullptr;
    // The list also ends with the member's own file when it has components, so the strcmp below
    // skips it.
    zb_std_ask_member_children(member, &children);
    char member_name[QX_FILE_SPEC_BUFSIZE] = "";
    char ignored[QX_FILE_SPEC_BUFSIZE] = "";
    // The member's base name is kept so that a child with the same name in another folder is not
    // copied over it.
    QX_FILE_split_spec(member_file, QX_FILE_TYPE_PART, ignored, member_name);
    for (char** entry = children; entry != nullptr && *entry != nullptr; ++entry) {
        if (std::strcmp(*entry, member_file) == 0) continue;
        char folder[QX_FILE_SPEC_BUFSIZE] = "";
        char name[QX_FILE_SPEC_BUFSIZE] = "";
        if (QX_FILE_split_spec(*entry, QX_FILE_TYPE_PART, folder, name) != 0) continue;
        if (std::strcmp(name, member_name) == 0) continue;
        char target[QX_FILE_SPEC_BUFSIZE] = "";
        if (QX_FILE_join_spec(save_dir, name, QX_FILE_TYPE_PART, target) != 0) continue;
        int kind = 0;
        QX_FILE_ask_exists(target, &kind);
        // A non-zero kind means something already exists at the target, so files already in the
        // save folder are never overwritten.
        if (kind != 0) continue;
        // A seed part is copied whole: a pipe, a device or a huge file is refused by name.
        if (std::string reason; ortz::check_copied_file(*entry, &reason) != ortz::TextFileStatus::ok) {
            // The refusal is shown to the user, and only that child is skipped; the rest are still
            // copied.
            uc1601(reason.c_str(), 1);
            continue;
        }
        QX_FILE_copy(*entry, target, QX_FILE_COPY_KEEP, QX_FILE_TYPE_PART, QX_FILE_TYPE_PART);
    }
    zb_free_str_list(&children);
}

// Makes the chosen member in the save folder of the application; its file name (host memory), or
// null when the host could not make it. Without a folder named by the site the member is made in
// the project, never beside the template in the shared library.
char* establish_member(int application) {
    int index = -1;
    // A null member is looked up as an empty name.
    QX_PART_ask_member_index(g_family, g_member != nullptr ? g_member : "", &index);
    char text[ORTZSHARE_CD_TEXT_SIZE] = "";
    ORTZSHARE_get_customer_default(application, save_dir_key(application), 0, ORTZSHARE_CD_TEXT, text);
    char save_dir[QX_FILE_SPEC_BUFSIZE] = "";
    // When the named folder cannot be prepared, the project folder is used only if the site named
    // no folder at all; a folder that is named but fails is an error, not a fallback.
    if (zb_std_prepare_family_save_dir(application, text, save_dir) != 0 || save_dir[0] == '\0') {
        if (text[0] != '\0' || zb_std_default_family_save_dir(save_dir) != 0) {
            // A folder that cannot be made, or no project: nothing is written into the library.
            uc1601(QX_MSG_translate("No folder to make the part family member in"), 1);
            return nullptr;
        }
    }
    // The save folder is set on the family before the member is established, so the host writes
    // the member file there.
    QX_PART_set_family_save_dir(g_family, save_dir);
    char* member_file = nullptr;
    // On failure the host's family errors are reported, and any name it returned is freed.
    if (QX_PART_establish_member(g_family, index, &member_file) != 0 || member_file == nullptr) {
        QX_FAM_report_errors(nullptr);
        QX_free(member_file);
        return nullptr;
    }
    // Components are copied after the member exists, into the same folder, so the member finds
    // them beside it.
    copy_member_children(member_file, save_dir);
    return member_file;
}

} // namespace

extern "C" {

void zb_std_prefer_family_member(char** names, char** values) {
    // Cleared first, so null lists leave no preference. Pairing stops at the first null in either
    // list: names {"D","L",null} with values {"10",null} keep only ("D","10").
    g_preferred.clear();
    for (std::size_t i = 0;
         names != nullptr && values != nullptr && names[i] != nullptr && values[i] != nullptr; ++i)
        g_preferred.emplace_back(names[i], values[i]);
}

int zb_std_default_family_save_dir(char* path) {
    if (path == nullptr) return -1;
    path[0] = '\0';
    char folder[QX_FILE_SPEC_BUFSIZE] = "", name[QX_FILE_SPEC_BUFSIZE] = "";
    // The project folder is preferred; the work part's folder is used only when there is no
    // project path.
    if (zb_ask_project_path(folder, name) == 0 && folder[0] != '\0') {
        ortz::copy_text(path, QX_FILE_SPEC_BUFSIZE, folder);
        return 0;
    }
    char work_file[QX_FSPEC_BUFSIZE] = "";
    tag_t work = CONTEXT_ask_work_part();
    if (work == NULL_TAG || QX_PART_ask_part_name(work, work_file) != 0 ||
        QX_FILE_split_spec(work_file, QX_FILE_TYPE_OTHER, folder, name) != 0 || folder[0] == '\0')
        return -1;
    ortz::copy_text(path, QX_FILE_SPEC_BUFSIZE, folder);
    return 0;
}

tag_t ZB_ask_part_of_filename(const char* file_name) {
    if (file_name == nullptr || *file_name == '\0') return NULL_TAG;
    tag_t part = NULL_TAG;
    // A part that is not loaded is opened quietly first; the load status is freed before the
    // result is checked, and a failed load gives NULL_TAG.
    if (QX_PART_is_loaded(file_name) == QX_PART_NOT_LOADED) {
        QX_PART_load_status_t status{};
        int rc = QX_PART_open_quiet(file_name, &part, &status);
        bool failed = rc != 0 || status.failed != 0;
        QX_PART_free_load_status(&status);
        if (failed) return NULL_TAG;
    }
    // The tag is then looked up by file name, whether the part was already loaded or just opened.
    PART_ask_part_of_filename(file_name, &part);
    return part;
}

// Appends to *list without clearing it; names are added only once, and the result is always 0.
int zb_std_ask_member_children(tag_t member, char*** list) {
    if (member == NULL_TAG || list == nullptr) return 0;
    tag_t object = NULL_TAG;
    while (QX_OBJ_cycle_objs_in_part(member, QX_component_type, &object) == 0 && object != NULL_TAG) {
        int type = 0, subtype = 0;
        QX_OBJ_ask_type_and_subtype(object, &type, &subtype);
        // Only part occurrences are taken; other component objects are passed over.
        if (subtype != QX_part_occurrence_subtype) continue;
        char name[QX_FSPEC_BUFSIZE] = "";
        tag_t instance = QX_ASSEM_ask_inst_of_part_occ(object);
        int suppressed = 0;
        QX_ASSEM_ask_suppress_state(instance, &suppressed);
        tag_t prototype = QX_ASSEM_ask_prototype_of_occ(object);
        // A suppressed occurrence, or one without a loaded prototype, is named from its instance;
        // otherwise the name comes from the prototype part.
        if (suppressed || prototype == NULL_TAG)
            QX_ASSEM_ask_part_name_of_child(instance, name);
        else
            QX_PART_ask_part_name(prototype, name);
        ORTZSHARE_printf("Part name = %s\n", name);
        if (zb_str_list_find(*list, name) < 0) zb_add_str_list(list, name);
    }
    // The member's own file is added last, and only when it has at least one component.
    if (zb_str_list_count(*list) > 0) {
        char own[QX_FSPEC_BUFSIZE] = "";
        QX_PART_ask_part_name(member, own);
        zb_add_str_list(list, own);
    }
    return 0;
}

// Parents are created first by recursion. For example, with only "C:\a" present, "C:\a\b\c"
// creates "C:\a\b" and then "C:\a\b\c". Recursion stops when the parent is empty or equal to the
// path.
int zb_create_directory_path(const char* path) {
    if (path == nullptr) return QX_ERR_bad_argument;
    char parent[QX_FILE_SPEC_BUFSIZE] = "";
    char name[QX_FILE_SPEC_BUFSIZE] = "";
    if (int rc = QX_FILE_split_spec(path, QX_FILE_TYPE_FOLDER, parent, name)) return rc;
    int kind = 0;
    if (parent[0] != '\0' && std::strcmp(parent, path) != 0) {
        QX_FILE_ask_exists(parent, &kind);
        // Kind 2 is taken as an existing folder, as in zb_std_prepare_family_save_dir.
        if (kind != 2) {
            if (int rc = zb_create_directory_path(parent)) return rc;
        }
    }
    return QX_FILE_create_folder(path, 0);
}

int zb_std_prepare_family_save_dir(int application, const char* text, char* path) {
    // Cleared first, so every failure leaves an empty path.
    if (path != nullptr) path[0] = '\0';
    if (text == nullptr || *text == '\0' || path == nullptr) return -1;
    // A folder that does not fit the host's buffer is refused, never made at a path cut short.
    const auto refused = [&](const std::string& folder) {
        uc1601((std::string(QX_MSG_translate("The save folder of part family members is too long:")) + " " +
                folder)
                   .c_str(),
               1);
        path[0] = '\0';
        return -1;
    };
    // A drive letter marks an absolute path, used as written; any other text is resolved through
    // the application's mold file lookup.
    if (std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':') {
        if (std::strlen(text) >= QX_FILE_SPEC_BUFSIZE) return refused(text);
        ortz::copy_text(path, QX_FILE_SPEC_BUFSIZE, text);
    } else {
        char found[ORTZSHARE_PATH_SIZE] = "";
        ORTZSHARE_ask_mold_fspec0(application, nullptr, text, found);
        if (std::strlen(found) >= QX_FILE_SPEC_BUFSIZE) return refused(found);
        ortz::copy_text(path, QX_FILE_SPEC_BUFSIZE, found);
    }
    int kind = 0;
    QX_FILE_ask_exists(path, &kind);
    // An existing folder is accepted without creating anything.
    if (kind == 2) return 0;
    int rc = zb_create_directory_path(path);
    // The failure is shown to the user and its code returned.
    if (rc != 0) uc1601(ortz::fail_text(rc).c_str(), 1);
    return rc;
}

int ZB_STD_ask_family_members(const char* template_file, tag_t* family, char*** names) {
    // Any previous list is freed first. A file that is not a family template gives 0 with an empty
    // list and no family.
    if (names != nullptr) zb_free_str_list(names);
    if (family != nullptr) *family = NULL_TAG;
    tag_t part = ZB_ask_part_of_filename(template_file);
    int is_template = 0;
    if (part == NULL_TAG || QX_PART_is_family_template(part, &is_template) != 0 || !is_template) return 0;
    int n = 0;
    tag_t* families = nullptr;
    int rc = QX_PART_ask_families(part, &n, &families);
    if (rc != 0 || n == 0) {
        QX_free(families);
        return rc;
    }
    // Only the first family of the template is used.
    tag_t first = families[0];
    QX_free(families);
    if (family != nullptr) *family = first;
    QX_FAM_family_data_t data{};
    if ((rc = QX_FAM_ask_family_data(first, &data)) != 0) return rc;
    int count = 0;
    char** values = nullptr;
    // The name column lists members in row order, so its indexes line up with the rows
    // preferred_member returns.
    rc = QX_FAM_ask_attribute_values(first, data.name_attribute, &count, &values);
    if (rc == 0 && names != nullptr)
        for (int i = 0; i < count; ++i)
            zb_add_str_list(names, values[i]);
    if (values != nullptr) QX_free_string_array(count, values);
    QX_FAM_free_family_data(&data);
    return rc;
}

int STD_FAM_constr_cb(int dialog_id, void*, QX_STYLER_item_value_type_p_t) {
    ortz::HostSession session;
    if (!session.ok()) return 0;
    char** names = nullptr;
    // Fills g_family again for this template, so preferred_member reads the same family the list
    // shows.
    ZB_STD_ask_family_members(g_template.c_str(), &g_family, &names);
    zb_change_option_items(dialog_id, "FAMILY_MEMBER_LIST", nullptr, names);
    // The member the main dialog's sizes name is preselected.
    int preferred = preferred_member(g_family);
    // The preselection is set by name and only for an index inside the list.
    if (preferred > 0 && preferred < zb_str_list_count(names))
        zb_set_option_string(dialog_id, "FAMILY_MEMBER_LIST", names[preferred], 0);
    zb_free_str_list(&names);
    return 0;
}

// Only opens and closes a host session.
int STD_FAM_destr_cb(int, void*, QX_STYLER_item_value_type_p_t) {
    ortz::HostSession session;
    return 0;
}

int STD_FAM_ok_cb(int dialog_id, void*, QX_STYLER_item_value_type_p_t) {
    ortz::HostSession session;
    if (!session.ok()) return 0;
    forget_member();
    int index = 0;
    // The selected name goes into g_member for establish_member; the old one was freed just
    // before.
    KQ_DR_UI_DLG_get_sel_singl_lst_value(dialog_id, "FAMILY_MEMBER_LIST", false, &index, &g_member);
    return 1;
}

int STD_FAM_select_family_member_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value) {
    // Selecting an item does nothing beyond what the destructor callback does.
    return STD_FAM_destr_cb(dialog_id, client_data, value);
}

int STD_FAM_double_click_family_member_cb(int dialog_id, void* client_data,
                                          QX_STYLER_item_value_type_p_t value) {
    // A double click acts as OK.
    return STD_FAM_ok_cb(dialog_id, client_data, value);
}

int STD_FAM_cancel_cb(int, void*, QX_STYLER_item_value_type_p_t) {
    ortz::HostSession session;
    if (!session.ok()) return 0;
    return 1;
}

int ZB_STD_choose_family_member(const char* template_file, char** member_file, int* response) {
    ortz::HostSession session;
    if (!session.ok()) return 0;
    // Kept for the constructor callback, which reads the members again when the dialog opens.
    g_template = template_file != nullptr ? template_file : "";
    forget_member();
    char** names = nullptr;
    ZB_STD_ask_family_members(g_template.c_str(), &g_family, &names);
    int rc = 0;
    int answer = 0;
    // A family with one member is taken without showing a dialog, answered as OK so that it is
    // established below.
    if (zb_str_list_count(names) == 1) {
        g_member = qx::host_strdup(names[0]);
        answer = QX_STYLER_RESPONSE_OK;
    } else {
        static QX_STYLER_callback_info_t table[] = {
            {QX_STYLER_DIALOG_INDEX, QX_STYLER_CONSTRUCTOR_REASON, 0, STD_FAM_constr_cb},
            {QX_STYLER_DIALOG_INDEX, QX_STYLER_DESTRUCTOR_REASON, 0, STD_FAM_destr_cb},
            {QX_STYLER_DIALOG_INDEX, QX_STYLER_OK_REASON, 0, STD_FAM_ok_cb},
            {QX_STYLER_DIALOG_INDEX, QX_STYLER_CANCEL_REASON, 0, STD_FAM_cancel_cb},
            {"FAMILY_MEMBER_LIST", QX_STYLER_ACTIVATE_REASON, 1, STD_FAM_select_family_member_cb},
            {"FAMILY_MEMBER_LIST", QX_STYLER_DOUBLE_CLICK_REASON, 1, STD_FAM_double_click_family_member_cb},
            {QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr}};
        // The count of 7 is the number of table entries, terminator included.
        rc = QX_STYLER_create_dialog("zb_std_family.dlg", table, 7, nullptr, &answer);
        if (rc != 0) {
            std::string text = ortz::fail_text(rc);
            QX_UI_set_status(text.c_str());
            // The status line and the console both show the error.
            ortz::diagnostic_line(text); // a dialog that cannot open is also told on the console
        }
    }
    zb_free_str_list(&names);
    if (response != nullptr) *response = answer;
    // A member is made only when a family was found and the dialog ended with OK or was closed.
    if (g_family != NULL_TAG && (answer == QX_STYLER_RESPONSE_OK || answer == QX_STYLER_RESPONSE_CLOSED)) {
        char* made = establish_member(KVLSHARE_get_wizard_type());
        // The caller receives the host-allocated name; when there is no place to return it, it is
        // freed.
        if (made != nullptr && member_file != nullptr)
            *member_file = made;
        else
            QX_free(made);
    }
    // Shared state is reset, so the next choice starts with no template, member or family.
    g_template.clear();
    forget_member();
    g_family = NULL_TAG;
    return rc;
}

} // extern "C"
