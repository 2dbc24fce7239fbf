// Clean-up of unused part files (module ortzcom_clear_part): the used set of the project, the
// candidates of the project folder, the command entry, and the clean-up dialog that deletes,
// recycles, restores and empties.
#include "core/host_helpers.h"
#include "core/part_lookup.h"
#include "core/std_names.h"
#include "core/text_copy.h"
#include "core/text_edit.h"
#include "core/text_files.h"
#include "ortzcomint/clear_part.h"
#include "project_tools/bom_internal.h"
#include "project_tools/clear_part_internal.h"

#include "ortzshare/custdef.h"
#include "ortzshare/dialog_items.h"
#include "ortzshare/dialogs.h"
#include "ortzshare/module.h"
#include "ortzshare/strlist.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/files.h"
#include "qx/memory.h"
#include "qx/parts.h"
#include "qx/path.h"
#include "qx/session.h"
#include "qx/styler.h"
#include "qx/ui.h"
#include "qx/whole_files.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

using ortz::bom::information;
using ortz::bom::part_file_name;
using ortz::bom::SessionGuard;

namespace {

constexpr const char* kDrawingPart = "DRAWING_PART";
constexpr const char* kDirName = "DIR_NAME";
constexpr const char* kUnusedList = "UNUSED_LIST";
constexpr const char* kRecycleToggle = "RECYCLE_BIN_DIR";
constexpr const char* kSelectAll = "SELECTED_ONLY";
constexpr const char* kOperation = "CLEAR_OPERATION";

// Dialog state: the project folder (empty until the dialog is opened on one), the list shown in
// project view, and the used set of the running entry.
char s_project_folder[QX_FILE_SPEC_BUFSIZE] = "";
char** s_remembered = nullptr;
std::vector<std::string> s_used;
// The part files listed as unused, as they were when listed (by lower-case file specification):
// one that changed since is not deleted on the strength of that list.
struct ListedFile {
    std::filesystem::file_time_type time;
    std::uintmax_t size = 0;
};
std::map<std::string, ListedFile> s_listed;

using ortz::lower;

std::string part_spec(const std::string& folder, const std::string& name) {
    char spec[QX_FILE_SPEC_BUFSIZE] = "";
    if (QX_FILE_join_spec(folder.c_str(), name.c_str(), QX_FILE_TYPE_PART, spec) != 0) return {};
    return spec;
}

bool is_file(const std::string& spec) {
    int kind = 0;
    return !spec.empty() && QX_FILE_ask_exists(spec.c_str(), &kind) == 0 && kind == 1;
}

bool is_folder(const std::string& spec) {
    int kind = 0;
    return QX_FILE_ask_exists(spec.c_str(), &kind) == 0 && kind == 2;
}

// The simple name of a file specification (no folder, no ".prt"); worked out here when the host
// cannot say, so that a used part never goes missing from the used set.
std::string simple_name(const std::string& spec) {
    char name[QX_FILE_SPEC_BUFSIZE] = "";
    if (uc4574(spec.c_str(), QX_FILE_TYPE_PART, name) == 0) return name;
    std::string simple =
        spec.substr(spec.find_last_of("/\\") == std::string::npos ? 0 : spec.find_last_of("/\\") + 1);
    if (simple.size() > 4 && lower(simple.substr(simple.size() - 4)) == ".prt")
        simple.resize(simple.size() - 4);
    return simple;
}

// 1 a file, 0 nothing there (or a folder), -1 when the host cannot say.
int file_state(const std::string& spec) {
    int kind = 0;
    if (spec.empty()) return 0;
    if (QX_FILE_ask_exists(spec.c_str(), &kind) != 0) return -1;
    return kind == 1 ? 1 : 0;
}

std::string folder_of(const std::string& spec) {
    char folder[QX_FILE_SPEC_BUFSIZE] = "", name[QX_FILE_SPEC_BUFSIZE] = "";
    if (QX_FILE_split_spec(spec.c_str(), QX_FILE_TYPE_PART, folder, name) != 0) return {};
    return folder;
}

std::string recycle_folder() {
    std::string folder = s_project_folder;
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
    return folder + SVX_CLEARPART_RECYCLE_BIN;
}

bool is_link(const std::string& spec) {
    int link = 0;
    // A host that cannot say counts as a link: nothing is moved or deleted through it.
    return QX_FILE_ask_link(spec.c_str(), &link) != 0 || link != 0;
}

// The recycle folder is a real folder inside the project (or not there yet). A link of that name
// could lead anywhere, the project folder itself included: then nothing goes through it.
bool recycle_folder_usable(const std::string& recycle) {
    if (!is_link(recycle)) return true;
    information("Message",
                "The recycle bin is a link to another folder; no file is moved or deleted through it.");
    return false;
}

// A name of a list is a plain part name of the folder: no folder part of its own.
bool plain_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

// A part the project uses, or the part shown or worked on, is never deleted nor moved away.
bool part_in_use(const std::string& name) {
    const std::string key = lower(name);
    for (const std::string& used : s_used)
        if (lower(used) == key) return true;
    for (tag_t part : {QX_PART_ask_display_part(), CONTEXT_ask_work_part()}) {
        if (part == NULL_TAG) continue;
        const std::string file = part_file_name(part);
        if (!file.empty() && lower(simple_name(file)) == key) return true;
    }
    return false;
}

using ortz::application_code;

// ---- the used set -------------------------------------------------------------------------------

class UsedSet {
public:
    // A set that reads every part from its file as it stands on disk, loaded or not.
    explicit UsedSet(bool from_disk = false) : from_disk_(from_disk) {}
    void add(const std::string& name) {
        if (!name.empty() && seen_.insert(lower(name)).second) names_.push_back(name);
    }
    // False when part of the structure could not be read: the set may then lack used parts.
    bool complete() const { return complete_; }
    void mark_incomplete() { complete_ = false; }
    // Adds the part of a file and its drawing part, then everything below it.
    void add_part_file(const std::string& file, tag_t loaded) {
        if (file.empty()) {
            complete_ = false;
            return;
        }
        add(simple_name(file));
        std::string drawing;
        if (loaded != NULL_TAG ? loaded_drawing_part(loaded, &drawing) : file_drawing_part(file, &drawing))
            add(simple_name(drawing));
        if (loaded != NULL_TAG) {
            walk_loaded(loaded);
        } else {
            walk_file(file);
        }
    }
    void walk_loaded(tag_t part) {
        if (!walked_parts_.insert(part).second) return;
        int n = 0;
        tag_t* instances = nullptr;
        if (QX_ASSEM_ask_instances(part, &n, &instances) != 0) {
            complete_ = false;
            return;
        }
        const std::vector<tag_t> children(instances, instances + n);
        QX_free(instances);
        const std::string parent_folder = folder_of(part_file_name(part));
        for (tag_t instance : children) {
            const tag_t child = QX_ASSEM_ask_child_of_instance(instance);
            std::string file = child != NULL_TAG ? part_file_name(child) : referenced_file(instance);
            if (child == NULL_TAG) file = resolve(file, parent_folder);
            add_part_file(file, child);
        }
    }
    // A part that is not loaded: its components are read from its file.
    void walk_file(const std::string& file) {
        if (file.empty() || !walked_files_.insert(lower(file)).second) return;
        const int state = file_state(file);
        if (state <= 0) {
            // A file that is not there references nothing; one the host cannot look at might.
            if (state < 0) complete_ = false;
            return;
        }
        int n = 0;
        char** names = nullptr;
        if (QX_PART_ask_file_child_names(file.c_str(), &n, &names) != 0) {
            complete_ = false;
            return;
        }
        const std::vector<std::string> children(names, names + n);
        QX_free_string_array(n, names);
        const std::string parent_folder = folder_of(file);
        for (const std::string& name : children) {
            tag_t loaded = NULL_TAG;
            if (!from_disk_) PART_ask_part_of_filename(name.c_str(), &loaded);
            add_part_file(loaded != NULL_TAG ? name : resolve(name, parent_folder), loaded);
        }
    }
    std::vector<std::string> names_;

private:
    // The file an instance references, asked with the load option "as saved" for the call.
    static std::string referenced_file(tag_t instance) {
        QX_ASSEM_options_t saved{}, as_saved{};
        const bool have = QX_ASSEM_ask_assem_options(&saved) == 0;
        as_saved = saved;
        as_saved.load_options = 2;
        if (have) QX_ASSEM_set_assem_options(&as_saved);
        char name[QX_FILE_SPEC_BUFSIZE] = "";
        QX_ASSEM_ask_part_name_of_child(instance, name);
        if (have) QX_ASSEM_set_assem_options(&saved);
        return name;
    }
    // A referenced file as saved, else the file of that name in the parent's folder.
    static std::string resolve(const std::string& file, const std::string& parent_folder) {
        if (file.empty() || is_file(file) || parent_folder.empty()) return file;
        char folder[QX_FILE_SPEC_BUFSIZE] = "", name[QX_FILE_SPEC_BUFSIZE] = "";
        if (QX_FILE_split_spec(file.c_str(), QX_FILE_TYPE_PART, folder, name) != 0) return file;
        const std::string beside = part_spec(parent_folder, name);
        return is_file(beside) ? beside : file;
    }

public:
    bool loaded_drawing_part(tag_t part, std::string* value) {
        char text[QX_NAME_BUFSIZE] = "";
        int found = 0;
        if (QX_ATTR_ask_string(part, kDrawingPart, text, &found) != 0) {
            complete_ = false;
            return false;
        }
        if (found == 0) return false;
        *value = text;
        return true;
    }

private:
    bool file_drawing_part(const std::string& file, std::string* value) {
        const int state = file_state(file);
        if (state < 0) complete_ = false;
        if (state <= 0) return false;
        int n = 0;
        QX_ATTR_info_t* list = nullptr;
        if (QX_ATTR_read_part_file_attributes(file.c_str(), &n, &list) != 0) {
            complete_ = false;
            return false;
        }
        bool found = false;
        for (int i = 0; i < n && !found; ++i) {
            if (std::strcmp(list[i].title, kDrawingPart) == 0 && list[i].type == QX_ATTR_string) {
                *value = list[i].value;
                found = true;
            }
        }
        QX_free(list);
        return found;
    }

    std::unordered_set<std::string> seen_;
    bool from_disk_ = false;
    bool complete_ = true;
    std::set<tag_t> walked_parts_;
    std::unordered_set<std::string> walked_files_;
};

// ---- candidates ---------------------------------------------------------------------------------

struct Settings {
    int remove_loaded = 0;
    std::vector<std::string> exclude_titles;
};

Settings read_settings() {
    Settings s;
    const int app = application_code(0);
    if (app != ortz::kMoldApp && app != ortz::kDieApp) return s;
    ORTZSHARE_get_customer_default(app, "KQ_Remove_Suppressed_Files", 0, ORTZSHARE_CD_LOGICAL,
                                   &s.remove_loaded);
    char titles[ORTZSHARE_CD_TEXT_SIZE] = "";
    ORTZSHARE_get_customer_default(app, "KQ_File_Delete_Exclude_Attr", 0, ORTZSHARE_CD_TEXT, titles);
    std::string text = titles;
    size_t start = 0;
    while (!text.empty() && start <= text.size()) {
        const size_t comma = text.find(',', start);
        const std::string title =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!title.empty()) s.exclude_titles.push_back(title);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return s;
}

bool excluded_by_attribute(const std::string& file, const std::vector<std::string>& titles) {
    if (titles.empty()) return false;
    int n = 0;
    QX_ATTR_info_t* list = nullptr;
    if (QX_ATTR_read_part_file_attributes(file.c_str(), &n, &list) != 0) return false;
    bool excluded = false;
    for (int i = 0; i < n && !excluded; ++i)
        excluded = std::find(titles.begin(), titles.end(), std::string(list[i].title)) != titles.end();
    QX_free(list);
    return excluded;
}

bool references_used(const std::string& file, const std::unordered_set<std::string>& used) {
    int n = 0;
    char** names = nullptr;
    if (QX_PART_ask_file_child_names(file.c_str(), &n, &names) != 0) return false;
    bool found = false;
    for (int i = 0; i < n && !found; ++i)
        found = used.count(lower(simple_name(names[i]))) != 0;
    QX_free_string_array(n, names);
    return found;
}

using ortz::to_vector;

void append(char*** list, const std::vector<std::string>& names) {
    for (const std::string& name : names)
        zb_add_str_list(list, name.c_str());
}

// ---- the project --------------------------------------------------------------------------------

// The loaded part that carries the project attribute of the application; NULL_TAG when none.
tag_t project_top_part() {
    const int app = application_code(0);
    tag_t top = NULL_TAG;
    if (app == ortz::kDieApp) {
        QX_ATTR_cycle_parts_by_title("SVX_PROJECT", &top);
    } else if (app == ortz::kMoldApp) {
        QX_ATTR_cycle_parts_by_title("ZB_TOP", &top);
        if (top == NULL_TAG) QX_ATTR_cycle_parts_by_title("JQ_TOP", &top);
    }
    return top;
}

// The project's top part, or the displayed part when no top is loaded (told to the user).
tag_t project_top() {
    tag_t top = project_top_part();
    if (top == NULL_TAG) {
        information(
            "Delete Files",
            "The top of the project assembly is not loaded, make sure all unused files are in the list.");
        top = QX_PART_ask_display_part();
    }
    return top;
}

// Saves the host's assembly options and puts them back on every way out.
class AssemblyOptionsGuard {
public:
    AssemblyOptionsGuard() : saved_(QX_ASSEM_ask_assem_options(&options_) == 0) {}
    ~AssemblyOptionsGuard() {
        if (saved_) QX_ASSEM_set_assem_options(&options_);
    }
    AssemblyOptionsGuard(const AssemblyOptionsGuard&) = delete;
    AssemblyOptionsGuard& operator=(const AssemblyOptionsGuard&) = delete;

private:
    QX_ASSEM_options_t options_{};
    bool saved_;
};

// The used set of the project as this session has it loaded and as its assemblies stand on disk
// now (another session may have saved them since this one read them): a part either uses is used.
// *complete is false when part of either could not be read.
std::vector<std::string> project_used_set(tag_t top, bool* complete) {
    bool loaded_complete = false;
    std::vector<std::string> used = svx_clearpart_used_set(top, &loaded_complete);
    UsedSet saved(true);
    const std::string file = part_file_name(top);
    if (!file.empty()) saved.add_part_file(file, NULL_TAG);
    std::unordered_set<std::string> seen;
    for (const std::string& name : used)
        seen.insert(lower(name));
    for (const std::string& name : saved.names_)
        if (seen.insert(lower(name)).second) used.push_back(name);
    *complete = loaded_complete && saved.complete();
    return used;
}

// The folder's write lock: no other session saves into the folder (nor deletes from it) while a
// list is made from its assemblies or its files are deleted. Null when another session keeps it
// past the host's wait.
// The folder's write lock, or null with its status. Tried first without waiting, which tells
// nothing, so that a lock file no session made or another failure is told once, by the caller's
// refusal; only while another session holds it, it is waited for as the host waits (and tells).
std::unique_ptr<qx::FolderWriteLock> folder_turn(const std::string& folder, int* status = nullptr) {
    const std::filesystem::path native = qx::Path::From(folder).ToNative();
    auto lock = std::make_unique<qx::FolderWriteLock>(native, 0);
    if (lock->status() == QX_ERR_FOLDER_BUSY) {
        lock.reset();
        lock = std::make_unique<qx::FolderWriteLock>(native);
    }
    if (status != nullptr) *status = lock->status();
    if (lock->status() != 0) return nullptr;
    return lock;
}

// Why the folder's write lock was refused, as the user can act on it: another session at work
// only when one holds it; the lock file named with what to remove when no session made it; else
// the host's own reason.
std::string turn_refusal(const std::string& folder, int status) {
    if (status == QX_ERR_FOLDER_BUSY)
        return QX_MSG_translate("another session is writing into the folder; try again when it has finished");
    if (status == QX_ERR_FOLDER_LOCK_FILE) {
        const std::string file =
            (qx::Path::From(folder.empty() ? "." : folder).ToNative() / ".~lock~").string();
        std::string text = QX_MSG_translate("the folder's lock file ");
        text += file;
        text += QX_MSG_translate(" is not one a session made; remove it and try again");
        return text;
    }
    std::string text = QX_MSG_translate("the folder cannot be locked for writing: ");
    return text + ortz::fail_text(status);
}

std::string with_folder(const char* format, const std::string& folder) {
    std::string text = QX_MSG_translate(format);
    if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, folder);
    return text;
}

// A part file's modification time and size; false when it cannot be asked.
bool file_identity(const std::string& spec, ListedFile& out) {
    std::error_code ec;
    const std::filesystem::path native = qx::Path::From(spec).ToNative();
    out.time = std::filesystem::last_write_time(native, ec);
    if (ec) return false;
    out.size = std::filesystem::file_size(native, ec);
    return !ec;
}

// Notes the part files of the names of a list as they are now.
void note_listed(const std::string& folder, const std::vector<std::string>& names) {
    s_listed.clear();
    for (const std::string& name : names) {
        const std::string spec = part_spec(folder, name);
        ListedFile id;
        if (!spec.empty() && file_identity(spec, id)) s_listed[lower(spec)] = id;
    }
}

// Whether a part file listed as unused was written since it was listed.
bool changed_since_listed(const std::string& spec) {
    const auto it = s_listed.find(lower(spec));
    ListedFile now;
    if (it == s_listed.end() || !file_identity(spec, now)) return false;
    return now.time != it->second.time || now.size != it->second.size;
}

bool same_folder(const std::string& a, const std::string& b) {
    std::error_code ec;
    return std::filesystem::equivalent(qx::Path::From(a.empty() ? "." : a).ToNative(),
                                       qx::Path::From(b.empty() ? "." : b).ToNative(), ec);
}

// Part files leaving a folder (deleted, or moved out of the project), in one turn of the folder's
// writers: decided from the project's assemblies as they stand on disk in that turn, never from
// this session's view alone, and never a file another session is writing.
class Removal {
public:
    explicit Removal(const std::string& folder) : folder_(folder) {
        int status = 0;
        lock_ = folder_turn(folder, &status);
        if (!lock_) {
            refused_ = turn_refusal(folder, status);
            return;
        }
        // The project's own folder: what its assemblies on disk use stays.
        const tag_t top = project_top_part() != NULL_TAG ? project_top_part() : QX_PART_ask_display_part();
        if (top == NULL_TAG || !same_folder(folder_of(part_file_name(top)), folder)) return;
        AssemblyOptionsGuard options;
        bool complete = false;
        for (const std::string& name : project_used_set(top, &complete))
            used_.insert(lower(name));
        if (!complete) refused_ = QX_MSG_translate("the parts of the project cannot all be read");
    }
    // Why the part file of `name` may not leave the folder; "" when it may.
    std::string refusal(const std::string& name) const {
        if (!plain_name(name)) return QX_MSG_translate("not a file of this folder");
        if (qx::working_file_owner(name) != 0)
            return QX_MSG_translate("a working file of a session writing into the folder");
        if (!refused_.empty()) return refused_;
        if (part_in_use(name)) return QX_MSG_translate("the part is in use");
        if (used_.count(lower(name)) != 0) return QX_MSG_translate("the project's saved assembly uses it");
        if (qx::claimed_by_other_session(qx::Path::From(part_spec(folder_, name)).ToNative()))
            return QX_MSG_translate("another session still at work installed it");
        if (qx::part_file_loaded_elsewhere(qx::Path::From(part_spec(folder_, name)).ToNative()))
            return QX_MSG_translate("another session has the part loaded");
        if (changed_since_listed(part_spec(folder_, name)))
            return QX_MSG_translate("the file was written since the list was made");
        return {};
    }

private:
    std::string folder_;
    std::unique_ptr<qx::FolderWriteLock> lock_;
    std::string refused_; // every name is refused with it
    std::unordered_set<std::string> used_;
};

// The entry's common part: the project folder, the used set (kept in the module) and the unused
// names. False when refused.
bool compute_unused(std::string* folder, std::vector<std::string>* unused) {
    if (ortz::managed_mode()) {
        const char* line =
            QX_MSG_translate("Can't delete part file in VORK environment, please delete it manually.");
        QX_UI_warning_dialog(QX_MSG_translate("Warning"), 1, &line);
        return false;
    }
    AssemblyOptionsGuard options;
    const tag_t top = project_top();
    if (top == NULL_TAG) return false;
    const std::string top_file = part_file_name(top);
    if (top_file.empty()) return false;
    // A part named without a folder lies in the current folder.
    *folder = folder_of(top_file);
    if (folder->empty()) folder->assign(1, '.');
    // Listed from what the folder holds between two other sessions' saves, never in the middle
    // of one.
    int status = 0;
    const auto turn = folder_turn(*folder, &status);
    if (!turn) {
        if (status == QX_ERR_FOLDER_BUSY)
            information("Delete Files",
                        with_folder("Another session is writing into the project folder %s; no part file is "
                                    "listed as unused. Try again when it has finished.",
                                    *folder));
        else
            information("Delete Files", with_folder("No part file of the project folder %s is listed as "
                                                    "unused: ",
                                                    *folder) +
                                            turn_refusal(*folder, status) + ".");
        return false;
    }
    bool complete = false;
    s_used = project_used_set(top, &complete);
    if (!complete) {
        // A part whose components cannot be read might use any file of the folder.
        const char* line = QX_MSG_translate(
            "The parts of the project cannot all be read; no part file is listed as unused.");
        QX_UI_warning_dialog(QX_MSG_translate("Delete Files"), 1, &line);
        s_used.clear();
        return false;
    }
    *unused = svx_clearpart_unused(*folder, s_used, false);
    note_listed(*folder, *unused);
    return true;
}

// ---- dialog items -------------------------------------------------------------------------------

std::vector<std::string> selected_names(int dialog) {
    QX_STYLER_item_value_type_t value{};
    value.item_id = kUnusedList;
    value.item_attr = QX_STYLER_VALUE;
    value.indicator = QX_STYLER_SELECTED_TEXTS;
    std::vector<std::string> names;
    if (QX_STYLER_ask_value(dialog, &value) != 0) return names;
    if (value.value_type == QX_STYLER_STRINGS_VALUE)
        for (int i = 0; i < value.count; ++i)
            names.emplace_back(value.value.strings[i]);
    QX_STYLER_free_value(&value);
    return names;
}

void show_names(int dialog, const std::vector<std::string>& names) {
    char** list = nullptr;
    append(&list, names);
    ORTZSHARE_UI_put_item_entries(dialog, kUnusedList, list);
    zb_free_str_list(&list);
}

void set_dir_label(int dialog, const std::string& folder) {
    ORTZSHARE_UI_set_item_label(dialog, kDirName, svx_clearpart_folder_label(folder).c_str());
}

// Shows the project view (0) or the recycle view (1); the project view recomputes the unused
// names unless a list is given.
void refresh(int dialog, int view, char** given) {
    ortz::set_item_choice(dialog, kRecycleToggle, view);
    ortz::set_item_choice(dialog, kSelectAll, 0);
    std::vector<std::string> names;
    if (view == 1) {
        const std::string recycle = recycle_folder();
        set_dir_label(dialog, recycle);
        if (!is_link(recycle)) {
            if (!is_folder(recycle)) QX_FILE_create_folder(recycle.c_str(), 0);
            char** parts = nullptr;
            SVX_CLEARPART_ask_parts_from_dir(recycle.c_str(), &parts);
            names = to_vector(parts);
            zb_free_str_list(&parts);
        }
    } else {
        set_dir_label(dialog, s_project_folder);
        if (given == nullptr) {
#ifdef ORTZ_LEGACY_BUILD
            const bool check_references = false;
#else
            const bool check_references = true;
#endif
            zb_free_str_list(&s_remembered);
            const std::vector<std::string> unused =
                svx_clearpart_unused(s_project_folder, s_used, check_references);
            note_listed(s_project_folder, unused);
            append(&s_remembered, unused);
            given = s_remembered;
        }
        for (const std::string& name : to_vector(given))
            if (is_file(part_spec(s_project_folder, name))) names.push_back(name);
    }
    show_names(dialog, names);
}

int confirm(const char* question, const char* no_label) {
    const char* line = QX_MSG_translate(question);
    const char* labels[2] = {"Yes ", no_label};
    return ORTZSHARE_question_dialog("Confirm", 2, 1, &line, 2, labels);
}

// Moves part files between two folders; an existing file of the same name is never replaced.
// Answers the names moved; what was not moved is told to the user.
std::vector<std::string> move_parts(const std::vector<std::string>& names, const std::string& from,
                                    const std::string& to, const char* refused_format, bool out_of_project) {
    std::vector<std::string> moved;
    std::vector<std::string> lines;
    // Files leaving the project are decided as deleted ones are; those coming back go in under the
    // project folder's lock, never beside another session's save.
    std::unique_ptr<Removal> removal;
    std::unique_ptr<qx::FolderWriteLock> arrival;
    int arrival_status = 0;
    if (out_of_project)
        removal = std::make_unique<Removal>(from);
    else
        arrival = folder_turn(to, &arrival_status);
    for (const std::string& name : names) {
        const std::string target = part_spec(to, name);
        if (!plain_name(name)) continue;
        if (const std::string why = removal ? removal->refusal(name) : std::string(); !why.empty()) {
            lines.push_back(name + ": " + why + QX_MSG_translate("; it was not moved."));
            continue;
        }
        if (!out_of_project && !arrival) {
            lines.push_back(name + ": " + turn_refusal(to, arrival_status) +
                            QX_MSG_translate("; it was not restored."));
            continue;
        }
        if (is_file(target)) {
            char line[512];
            std::snprintf(line, sizeof line, QX_MSG_translate(refused_format), name.c_str());
            lines.emplace_back(line);
            continue;
        }
        const int rc =
            QX_FILE_copy(part_spec(from, name).c_str(), target.c_str(), QX_FILE_COPY_KEEP | QX_FILE_COPY_MOVE,
                         QX_FILE_TYPE_PART, QX_FILE_TYPE_PART);
        if (rc == 0) {
            moved.push_back(name);
        } else {
            const std::string message = ortz::fail_text(rc);
            lines.push_back(name + ": " + message);
        }
    }
    if (!lines.empty()) {
        std::string text;
        for (const std::string& l : lines)
            text += (text.empty() ? "" : "\n") + l;
        information("Message", text);
    }
    return moved;
}

bool dialog_ready() {
    return s_project_folder[0] != '\0';
}

#ifdef ORTZ_LEGACY_BUILD
constexpr const char* kNoDelete = "No";
constexpr const char* kNoEmpty = "No";
#else
constexpr const char* kNoDelete = "##72No";
constexpr const char* kNoEmpty = "##73No";
#endif

} // namespace

// ---- exported helpers ---------------------------------------------------------------------------

std::string svx_clearpart_folder_label(const std::string& folder) {
    const char separator = folder.find('\\') != std::string::npos ? '\\' : '/';
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= folder.size()) {
        const size_t cut = folder.find(separator, start);
        const std::string piece =
            folder.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
        if (!piece.empty()) parts.push_back(piece);
        if (cut == std::string::npos) break;
        start = cut + 1;
    }
    if (parts.empty()) {
        std::string shown;
        for (size_t i = 0; i < folder.size(); i += 256) {
            if (i != 0) shown.push_back('\n');
            shown.append(folder, i, 256);
        }
        return shown;
    }
    std::string label = ".\\";
    if (parts.back() == SVX_CLEARPART_RECYCLE_BIN && parts.size() > 1) {
        label.append(parts[parts.size() - 2]);
        label.push_back('\\');
    }
    label.append(parts.back());
    return label;
}

std::vector<std::string> svx_clearpart_used_set(unsigned int top_part, bool* complete) {
    UsedSet set;
    const std::string top_file = part_file_name(top_part);
    std::string drawing;
    if (set.loaded_drawing_part(top_part, &drawing)) set.add(simple_name(drawing));
    if (top_file.empty()) set.mark_incomplete();
    set.add(simple_name(top_file));
    set.walk_loaded(top_part);
    if (complete != nullptr) *complete = set.complete();
    return set.names_;
}

std::vector<std::string> svx_clearpart_unused(const std::string& folder, const std::vector<std::string>& used,
                                              bool check_references) {
    const Settings settings = read_settings();
    std::unordered_set<std::string> used_lower;
    for (const std::string& name : used)
        used_lower.insert(lower(name));
    char** parts = nullptr;
    SVX_CLEARPART_ask_parts_from_dir(folder.c_str(), &parts);
    std::vector<std::string> unused;
    for (char** p = parts; p != nullptr && *p != nullptr; ++p) {
        const std::string name = *p;
        const std::string file = part_spec(folder, name);
        if ((used.empty() || settings.remove_loaded == 1) &&
            QX_PART_is_loaded(file.c_str()) != QX_PART_NOT_LOADED)
            continue;
        if (used_lower.count(lower(name)) != 0) continue;
        // Installed by a session still at work and not saved into the project yet.
        if (qx::claimed_by_other_session(qx::Path::From(file).ToNative())) continue;
        if (excluded_by_attribute(file, settings.exclude_titles)) continue;
        if (check_references && references_used(file, used_lower)) continue;
        unused.push_back(name);
    }
    zb_free_str_list(&parts);
    return unused;
}

extern "C" {

QX_STYLER_callback_info_t SVX_CLEARPART_callbacks[9] = {
    {QX_STYLER_DIALOG_INDEX, QX_STYLER_CONSTRUCTOR_REASON, 0, CLEARPART_constr_cb},
    {QX_STYLER_DIALOG_INDEX, QX_STYLER_DESTRUCTOR_REASON, 0, CLEARPART_destr_cb},
    {QX_STYLER_DIALOG_INDEX, QX_STYLER_OK_REASON, 0, CLEARPART_ok_cb},
    {QX_STYLER_DIALOG_INDEX, QX_STYLER_CANCEL_REASON, 0, CLEARPART_cancel_cb},
    {kRecycleToggle, QX_STYLER_VALUE_CHANGED_REASON, 0, CLEARPART_switch_recycle_bin_cb},
    {kUnusedList, QX_STYLER_ACTIVATE_REASON, 0, CLEARPART_unused_list_cb},
    {kSelectAll, QX_STYLER_VALUE_CHANGED_REASON, 0, CLEARPART_select_all_items},
    {kOperation, QX_STYLER_ACTIVATE_REASON, 1, CLEARPART_clear_operation_cb},
    {QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr},
};

int SVX_CLEARPART_ask_parts_from_dir(const char* folder, char*** list) {
    if (list == nullptr) return 0;
    *list = nullptr;
    if (folder == nullptr) return 0;
    const int scan = QX_FILE_scan_begin(folder, "*.prt", 0);
    if (scan <= 0) return 0;
    char name[QX_FILE_SPEC_BUFSIZE] = "";
    int type = 0;
    while (QX_FILE_scan_next(scan, name, &type) == 0 && name[0] != '\0') {
        if (type != QX_FILE_TYPE_PART) continue;
        // A name the library's paths cannot spell (a separator in it, as "back\slash.prt") or
        // that is no UTF-8 would be taken for another file: it is not listed.
        // So is one whose path passes the host's specification length: nothing could delete it.
        if (!plain_name(name) || !ortz::valid_utf8(name) || part_spec(folder, name).empty()) continue;
        // A writer's working or kept file (another session's save under way) is no part of the
        // project.
        if (qx::working_file_owner(name) != 0) continue;
        const std::string part = simple_name(name);
        if (!part.empty()) zb_add_str_list(list, part.c_str());
    }
    QX_FILE_scan_end(scan);
    return 0;
}

int SVX_CLEARPART_delete_part_list(const char* folder, char** list) {
    if (list == nullptr) return -1;
    const std::string from = folder != nullptr ? folder : "";
    // Through a link named as the recycle folder the files would be deleted somewhere else.
    if (!from.empty() && simple_name(from) == SVX_CLEARPART_RECYCLE_BIN && is_link(from)) return 0;
    // Decided and deleted in one turn of the folder's writers, from the project as it stands on
    // disk in that turn. A file the host refuses to delete is passed over, and counted and told:
    // never reported as cleaned.
    const Removal removal(from.empty() ? std::string(".") : from);
    std::string refused;
    int kept = 0;
    for (char** p = list; *p != nullptr; ++p) {
        const std::string name = *p;
        if (const std::string why = removal.refusal(name); !why.empty()) {
            refused += "\n" + name + ".prt: " + why;
            ++kept;
            continue;
        }
        // A file that is not there was not deleted either: it is told, never counted as cleaned.
        const int rc = QX_FILE_delete(part_spec(from, name).c_str(), QX_FILE_TYPE_PART);
        if (rc == 0) continue;
        const std::string reason = ortz::fail_text(rc);
        refused += "\n" + name + ".prt: " + reason;
        ++kept;
    }
    if (kept > 0) information("Message", "These files were not deleted:" + refused);
    return kept;
}

int CLEARPART_constr_cb(int dialog_id, void*, QX_STYLER_item_value_type_p_t) {
    SessionGuard session;
    if (!session.ok()) return 1;
    if (!dialog_ready()) return 0;
    set_dir_label(dialog_id, s_project_folder);
    if (s_remembered != nullptr) show_names(dialog_id, to_vector(s_remembered));
#ifndef ORTZ_LEGACY_BUILD
    QX_UI_set_prompt(QX_MSG_translate("Select unused parts and choose option"));
#endif
    return 0;
}

int CLEARPART_switch_recycle_bin_cb(int dialog_id, void*, QX_STYLER_item_value_type_p_t value) {
    SessionGuard session;
    if (!session.ok()) return 1;
    if (!dialog_ready()) return 0;
    const std::string recycle = recycle_folder();
    if (!recycle_folder_usable(recycle)) {
        ortz::set_item_choice(dialog_id, kRecycleToggle, 0); // the project view stays
        return 0;
    }
    if (!is_folder(recycle)) QX_FILE_create_folder(recycle.c_str(), 0);
    const int view =
        value != nullptr ? value->value.integer : ortz::dialog_item_int(dialog_id, kRecycleToggle, 0);
    refresh(dialog_id, view == 1 ? 1 : 0, s_remembered);
    ORTZSHARE_UI_set_item_label(
        dialog_id, kRecycleToggle,
        QX_MSG_translate(view == 1 ? "Switch to Project Directory" : "Switch to Recycle Bin"));
    return 0;
}

int CLEARPART_unused_list_cb(int dialog_id, void*, QX_STYLER_item_value_type_p_t) {
    SessionGuard session;
    if (!session.ok()) return 1;
    ortz::set_item_choice(dialog_id, kSelectAll, 0);
    return 0;
}

int CLEARPART_select_all_items(int dialog_id, void*, QX_STYLER_item_value_type_p_t value) {
    SessionGuard session;
    if (!session.ok()) return 1;
    const int on = value != nullptr ? value->value.integer : ortz::dialog_item_int(dialog_id, kSelectAll, 0);
    QX_STYLER_item_value_type_t entries{};
    entries.item_id = kUnusedList;
    entries.item_attr = QX_STYLER_SUBITEM_VALUES;
    if (QX_STYLER_ask_value(dialog_id, &entries) != 0) return 0;
    const int count = entries.value_type == QX_STYLER_STRINGS_VALUE ? entries.count : 0;
    QX_STYLER_free_value(&entries);
    QX_STYLER_item_value_type_t select{};
    select.item_id = kUnusedList;
    select.item_attr = QX_STYLER_VALUE;
    if (on == 1 && count > 0) {
        std::vector<int> all(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            all[static_cast<size_t>(i)] = i;
        select.indicator = QX_STYLER_SELECTED_INDICES;
        select.count = count;
        select.value.integers = all.data();
        QX_STYLER_set_value(dialog_id, &select);
    } else {
        select.subitem_index = -1;
        QX_STYLER_set_value(dialog_id, &select);
    }
    return 0;
}

int CLEARPART_clear_operation_cb(int dialog_id, void*, QX_STYLER_item_value_type_p_t value) {
    SessionGuard session;
    if (!session.ok()) return 1;
    if (!dialog_ready()) return 0;
    const int action = value != nullptr ? value->value.integer : -1;
    const std::string recycle = recycle_folder();
    switch (action) {
    case 0: {
        const std::vector<std::string> names = selected_names(dialog_id);
        if (names.empty()) {
            information("Message", "No file is selected.");
            break;
        }
        if (confirm("Are you sure you want to delete the selected unused files?", kNoDelete) != 1) break;
        char** list = nullptr;
        append(&list, names);
        const int view = ortz::dialog_item_int(dialog_id, kRecycleToggle, 0);
        if (view == 0) {
            SVX_CLEARPART_delete_part_list(s_project_folder, list);
        } else if (recycle_folder_usable(recycle) && is_folder(recycle)) {
            SVX_CLEARPART_delete_part_list(recycle.c_str(), list);
        }
        zb_free_str_list(&list);
        refresh(dialog_id, view == 1 ? 1 : 0, nullptr);
        break;
    }
    case 1: {
        if (!recycle_folder_usable(recycle)) break;
        if (!is_folder(recycle) && QX_FILE_create_folder(recycle.c_str(), 0) != 0) break;
        move_parts(selected_names(dialog_id), s_project_folder, recycle,
                   "%s.prt is already in the recycle bin; it was not moved.", true);
        zb_free_str_list(&s_remembered);
        refresh(dialog_id, 0, nullptr);
        break;
    }
    case 2: {
        if (!recycle_folder_usable(recycle) || !is_folder(recycle)) break;
        const std::vector<std::string> restored =
            move_parts(selected_names(dialog_id), recycle, s_project_folder,
                       "%s.prt exists in the project directory; it was not restored.", false);
        for (const std::string& name : restored)
            if (zb_str_list_find(s_remembered, name.c_str()) < 0)
                zb_add_str_list(&s_remembered, name.c_str());
        refresh(dialog_id, 1, s_remembered);
        break;
    }
    case 3: {
        if (!recycle_folder_usable(recycle) || !is_folder(recycle)) break;
        char** parts = nullptr;
        SVX_CLEARPART_ask_parts_from_dir(recycle.c_str(), &parts);
        if (parts == nullptr) {
            information("Message", "No file in recycle bin.");
            break;
        }
        if (confirm("Are you sure you want to delete all the files in recycle bin?", kNoEmpty) == 1) {
            SVX_CLEARPART_delete_part_list(recycle.c_str(), parts);
            if (ortz::dialog_item_int(dialog_id, kRecycleToggle, 0) == 1) show_names(dialog_id, {});
        }
        zb_free_str_list(&parts);
        break;
    }
    default:
        break;
    }
    ortz::set_item_choice(dialog_id, kOperation, -1);
    ortz::set_item_choice(dialog_id, kSelectAll, 0);
    return 0;
}

#ifdef ORTZ_LEGACY_BUILD
int SVX_CLEARPART_open_dialog(const char* project_folder, char*** unused) {
    // A project folder longer than the dialog keeps is refused with a message: files are deleted
    // from it, so a folder cut short must never be used.
    if (!ortz::copy_whole_path(s_project_folder, sizeof s_project_folder,
                               project_folder != nullptr ? project_folder : ""))
        return QX_ERR_FILE_SPEC_TOO_LONG;
    s_remembered = unused != nullptr ? *unused : nullptr;
    int response = 0;
    const int rc =
        QX_STYLER_create_dialog("svx_clear_part.dlg", SVX_CLEARPART_callbacks, 9, nullptr, &response);
    if (rc != 0) {
        const std::string message = ortz::fail_text(rc);
        QX_UI_set_status(message.c_str());
    }
    if (unused != nullptr) *unused = s_remembered;
    s_remembered = nullptr;
    s_project_folder[0] = '\0';
    return rc;
}

int SVX_clear_unused_parts_entry(void) {
    std::string folder;
    std::vector<std::string> unused;
    const bool ok = compute_unused(&folder, &unused);
    if (ok) {
        char** list = nullptr;
        append(&list, unused);
        SVX_CLEARPART_open_dialog(folder.c_str(), &list);
        zb_free_str_list(&list);
    }
    s_used.clear();
    return ok ? 0 : -1;
}
#else
int SVX_clear_unused_parts_entry(char*** unused) {
    std::string folder;
    std::vector<std::string> names;
    const bool ok = compute_unused(&folder, &names);
    if (ok && unused != nullptr) append(unused, names);
    s_used.clear();
    return ok ? 0 : -1;
}
#endif

void KQ_DELETE_entry(void) {
    const int app = application_code(0);
    if (app != ortz::kMoldApp && app != ortz::kDieApp) {
        SessionGuard session;
        return;
    }
#ifdef ORTZ_LEGACY_BUILD
    const char* help = app == ortz::kMoldApp ? "MOLD_delete_files" : "SVXKZ_delete_file";
#else
    const char* help = app == ortz::kMoldApp ? "MOLD_delete_files" : "SVXKZ_delete_files";
#endif
    if (ORTZSHARE_module_start(app) != 0) return;
    HELP_push_context(help);
#ifdef ORTZ_LEGACY_BUILD
    SVX_clear_unused_parts_entry();
#else
    char** unused = nullptr;
    SVX_clear_unused_parts_entry(&unused);
    zb_free_str_list(&unused);
#endif
    HELP_pop_context();
    ORTZSHARE_module_end();
}

} // extern "C"
