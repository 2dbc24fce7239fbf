// The part files that the standard-part dialog's Remove takes out of the project folder.
//
// A file is deleted only when no saved part of the folder places it: decided from the part files
// on disk in the folder's turn of its writers (another session's save of the assembly cannot come
// between the look and the delete), as the clean-up of unused part files decides. A file that the
// saved assembly still places (the Remove is not saved yet, or another session saved an assembly
// that places it) stays where it is until a save of this session after which none does; while it
// is there its name stays taken, so no install gets it. The user is told what was deleted and what
// was kept, and why.
#include "std_dialogs/std_remove_files.h"

#include "qx/files.h"
#include "qx/memory.h"
#include "qx/parts.h"
#include "qx/path.h"
#include "qx/session.h"
#include "qx/ui.h"
#include "qx/whole_files.h"

#include "ortzshare/project.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// The files whose deletion waits for a save (full file specifications), in the order removed.
std::vector<std::string>& removal_waiting() {
    static std::vector<std::string> files;
    return files;
}

std::string removal_lower(std::string text) {
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A file specification's folder and name ("" when it cannot be split).
bool removal_split(const std::string& spec, std::string* folder, std::string* name) {
    char f[QX_FILE_SPEC_BUFSIZE] = "", n[QX_FILE_SPEC_BUFSIZE] = "";
    if (QX_FILE_split_spec(spec.c_str(), QX_FILE_TYPE_OTHER, f, n) != 0) return false;
    if (folder != nullptr) *folder = f;
    if (name != nullptr) *name = n;
    return true;
}

std::string removal_name(const std::string& spec) {
    std::string name;
    return removal_split(spec, nullptr, &name) ? name : spec;
}

bool removal_is_file(const std::string& spec) {
    int kind = 0;
    return QX_FILE_ask_exists(spec.c_str(), &kind) == 0 && kind == 1;
}

// What a part file needs of other part files: the components it places and the parts its linked
// bodies and pockets link to (names in lower case).
struct Uses {
    std::vector<std::string> placed, linked;
};

// The uses of a part file; false when it cannot be read.
bool removal_placed_by(const std::string& spec, Uses* uses) {
    for (auto [ask, names] : {std::pair{&QX_PART_ask_file_child_names, &uses->placed},
                              std::pair{&QX_PART_ask_file_linked_names, &uses->linked}}) {
        int n = 0;
        char** found = nullptr;
        if (ask(spec.c_str(), &n, &found) != 0) return false;
        for (int i = 0; i < n; ++i)
            names->push_back(removal_lower(removal_name(found[i])));
        QX_free_string_array(n, found);
    }
    return true;
}

// Why each of `files` (all in `folder`) must stay; a file that may go has no entry. Called in the
// folder's turn of its writers.
std::map<std::string, std::string> removal_reasons(const std::string& folder,
                                                   const std::vector<std::string>& files) {
    std::map<std::string, std::string> why;
    std::map<std::string, std::string> by_name; // lower-case name -> file
    for (const std::string& file : files) {
        by_name[removal_lower(removal_name(file))] = file;
        if (QX_PART_is_loaded(file.c_str()) != QX_PART_NOT_LOADED)
            why[file] = QX_MSG_translate("the session has the part loaded");
        else if (qx::part_file_loaded_elsewhere(qx::Path::From(file).ToNative()))
            why[file] = QX_MSG_translate("another session has the part loaded");
        else if (qx::claimed_by_other_session(qx::Path::From(file).ToNative()))
            why[file] = QX_MSG_translate("another session still at work installed it");
    }
    // The saved parts of the folder and what each places.
    const int scan = QX_FILE_scan_begin(folder.c_str(), "*.prt", 0);
    if (scan <= 0) {
        for (const std::string& file : files)
            why.emplace(file, QX_MSG_translate("the part files of the folder cannot be listed"));
        return why;
    }
    struct Use {
        std::string user, used;
        bool linked;
    };
    std::vector<Use> placers; // a saved file of the folder, a file it uses, and how
    std::string unreadable;
    char name[QX_FILE_SPEC_BUFSIZE] = "";
    int type = 0;
    std::vector<std::string> candidates;
    while (QX_FILE_scan_next(scan, name, &type) == 0 && name[0] != '\0') {
        if (type != QX_FILE_TYPE_PART || qx::working_file_owner(name) != 0) continue;
        char spec[QX_FILE_SPEC_BUFSIZE] = "";
        if (QX_FILE_join_spec(folder.c_str(), name, QX_FILE_TYPE_PART, spec) != 0) continue;
        candidates.push_back(spec);
    }
    QX_FILE_scan_end(scan);
    std::map<std::string, Uses> placed_by_removed; // what a removed file uses
    for (const std::string& spec : candidates) {
        Uses uses;
        const std::string key = removal_lower(removal_name(spec));
        if (!removal_placed_by(spec, &uses)) {
            if (unreadable.empty()) unreadable = removal_name(spec);
            continue;
        }
        if (by_name.count(key) != 0) {
            placed_by_removed[key] = uses;
            continue;
        }
        for (const std::string& child : uses.placed)
            placers.push_back({removal_name(spec), child, false});
        for (const std::string& linked : uses.linked)
            placers.push_back({removal_name(spec), linked, true});
    }
    if (!unreadable.empty()) {
        for (const std::string& file : files)
            why.emplace(file,
                        std::string(QX_MSG_translate("the saved part file cannot be read: ")) + unreadable);
        return why;
    }
    auto reason = [](bool linked) {
        return std::string(
            QX_MSG_translate(linked ? "the saved part links to it: " : "the saved part places it: "));
    };
    for (const Use& use : placers) {
        auto it = by_name.find(use.used);
        if (it != by_name.end()) why.emplace(it->second, reason(use.linked) + use.user);
    }
    // What a file that stays uses stays with it, and so does a file of the removed part's assembly
    // that uses it (a drawing part of a component that stays).
    for (bool more = true; more;) {
        more = false;
        for (const auto& [key, uses] : placed_by_removed) {
            auto self = by_name.find(key);
            if (self == by_name.end()) continue;
            for (bool linked : {false, true})
                for (const std::string& child : linked ? uses.linked : uses.placed) {
                    auto it = by_name.find(child);
                    if (it == by_name.end()) continue;
                    if (why.count(self->second) != 0 && why.count(it->second) == 0) {
                        why[it->second] = reason(linked) + removal_name(self->second);
                        more = true;
                    } else if (why.count(it->second) != 0 && why.count(self->second) == 0) {
                        why[self->second] =
                            std::string(QX_MSG_translate("it goes with ")) + removal_name(it->second);
                        more = true;
                    }
                }
        }
    }
    return why;
}

// The files of a folder whose deletion waits, as a note in the folder names them (name, device,
// inode, size): a run stopped before it deleted them (killed between the save that dropped their
// last use and the deletion) leaves them to the next run, which judges them again.
constexpr const char* kWaitingNote = ".ortz_removed";

std::filesystem::path waiting_note(const std::string& folder) {
    return qx::Path::From(folder.empty() ? "." : folder).ToNative() / kWaitingNote;
}

std::string identity_text(const std::string& file) {
    struct stat st {};
    if (::lstat(qx::Path::From(file).ToNative().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return std::to_string(st.st_dev) + "\t" + std::to_string(st.st_ino) + "\t" + std::to_string(st.st_size);
}

// The note made again from the files of `folder` that wait now (gone when none does).
void write_waiting_note(const std::string& folder) {
    std::string text;
    for (const std::string& file : removal_waiting()) {
        std::string at;
        if (!removal_split(file, &at, nullptr) || at != folder) continue;
        const std::string identity = identity_text(file);
        const std::string name = removal_name(file);
        if (!identity.empty() && name.find_first_of("\t\n") == std::string::npos)
            text += name + "\t" + identity + "\n";
    }
    const std::filesystem::path note = waiting_note(folder);
    std::error_code ec;
    if (text.empty())
        std::filesystem::remove(note, ec);
    else
        (void)qx::write_whole_file(note, text);
}

// The files an earlier run's note names that are still as it noted them; in `written` those that are
// there but were written since (another session saved the part into its file meanwhile).
std::vector<std::string> noted_waiting(const std::string& folder,
                                       std::vector<std::string>* written = nullptr) {
    std::vector<std::string> files;
    const std::filesystem::path note = waiting_note(folder);
    struct stat st {};
    if (::lstat(note.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > (1 << 20)) return files;
    std::ifstream in(note);
    std::string line;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos || tab == 0) continue;
        const std::string name = line.substr(0, tab);
        if (name.find_first_of("/\\") != std::string::npos || name == "." || name == "..") continue;
        char spec[QX_FILE_SPEC_BUFSIZE] = "";
        if (QX_FILE_join_spec(folder.c_str(), name.c_str(), QX_FILE_TYPE_OTHER, spec) != 0) continue;
        const std::string now = identity_text(spec);
        if (now == line.substr(tab + 1))
            files.push_back(spec);
        else if (!now.empty() && written != nullptr)
            written->push_back(spec);
    }
    return files;
}

void removal_tell(const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    std::vector<const char*> texts;
    for (const std::string& line : lines)
        texts.push_back(line.c_str());
    QX_UI_information_dialog(QX_MSG_translate("Remove Standard Part"), int(texts.size()), texts.data());
}

void removal_after_save(int, const tag_t*, const int*);

// Deletes those of `files` (of one folder) that no saved part places, in the folder's turn; the
// others wait for a save, but for those the session uses again. A line in `lines` for each file
// kept, and at a save for each file deleted.
void removal_settle(const std::string& folder, const std::vector<std::string>& files, bool at_save,
                    std::vector<std::string>* lines) {
    auto& waiting = removal_waiting();
    auto wait_for_save = [&](const std::string& file) {
        if (std::find(waiting.begin(), waiting.end(), file) == waiting.end()) waiting.push_back(file);
    };
    auto done_with = [&](const std::string& file) {
        waiting.erase(std::remove(waiting.begin(), waiting.end(), file), waiting.end());
    };
    // Tried first without waiting (which tells nothing), so that a lock file no session made, or
    // another failure, is told once, in the lines; only another session's lock is waited for.
    const std::filesystem::path native = qx::Path::From(folder.empty() ? "." : folder).ToNative();
    auto turn = std::make_unique<qx::FolderWriteLock>(native, 0);
    if (turn->status() == QX_ERR_FOLDER_BUSY) {
        turn.reset();
        turn = std::make_unique<qx::FolderWriteLock>(native);
    }
    if (const int status = turn->status()) {
        std::string why;
        if (status == QX_ERR_FOLDER_BUSY) {
            why = QX_MSG_translate("another session is writing into the folder");
        } else if (status == QX_ERR_FOLDER_LOCK_FILE) {
            why = QX_MSG_translate("the folder's lock file ");
            why += (native / ".~lock~").string();
            why += QX_MSG_translate(" is not one a session made: remove it");
        } else {
            char reason[QX_FAIL_MESSAGE_BUFSIZE] = "";
            QX_get_fail_message(status, reason);
            why = QX_MSG_translate("the folder cannot be locked for writing: ");
            why += reason;
        }
        for (const std::string& file : files) {
            wait_for_save(file);
            lines->push_back(removal_name(file) + ": " + QX_MSG_translate("kept for now (") + why +
                             QX_MSG_translate("); it is deleted at a save once no saved part uses it"));
        }
        return;
    }
    const std::map<std::string, std::string> why = removal_reasons(folder, files);
    for (const std::string& file : files) {
        auto it = why.find(file);
        if (it == why.end()) {
            done_with(file);
            const int rc = QX_FILE_delete(file.c_str(), QX_FILE_TYPE_OTHER);
            if (rc == 0) {
                if (at_save) lines->push_back(removal_name(file) + ": " + QX_MSG_translate("deleted"));
            } else {
                char reason[QX_FAIL_MESSAGE_BUFSIZE] = "";
                QX_get_fail_message(rc, reason);
                lines->push_back(removal_name(file) + ": " + QX_MSG_translate("not deleted: ") + reason);
            }
            continue;
        }
        if (QX_PART_is_loaded(file.c_str()) != QX_PART_NOT_LOADED) {
            // The session uses the part again (the Remove undone, the part placed again): it stays.
            done_with(file);
            lines->push_back(removal_name(file) + ": " + QX_MSG_translate("kept: ") + it->second);
            continue;
        }
        wait_for_save(file);
        lines->push_back(removal_name(file) + ": " + QX_MSG_translate("kept: ") + it->second + "; " +
                         QX_MSG_translate("it is deleted at a save once no saved part uses it"));
    }
    // Written under the folder's lock, before any save of this run drops a use of them.
    write_waiting_note(folder);
}

// After each save: the files waiting are judged again on disk.
void removal_after_save(int, const tag_t*, const int*) {
    auto& waiting = removal_waiting();
    std::map<std::string, std::vector<std::string>> by_folder;
    std::vector<std::string> order;
    for (const std::string& file : std::vector<std::string>(waiting)) {
        if (!removal_is_file(file)) {
            // Gone meanwhile (deleted by hand, the folder moved): nothing is left to do.
            waiting.erase(std::remove(waiting.begin(), waiting.end(), file), waiting.end());
            continue;
        }
        std::string folder;
        if (!removal_split(file, &folder, nullptr)) continue;
        if (by_folder.find(folder) == by_folder.end()) order.push_back(folder);
        by_folder[folder].push_back(file);
    }
    std::vector<std::string> lines;
    for (const std::string& folder : order)
        removal_settle(folder, by_folder[folder], true, &lines);
    if (waiting.empty()) QX_PART_remove_saved_callback(removal_after_save);
    removal_tell(lines);
}

} // namespace

namespace ortz {

void remove_part_files(const std::vector<std::string>& files) {
    std::map<std::string, std::vector<std::string>> by_folder;
    std::vector<std::string> order;
    for (const std::string& file : files) {
        std::string folder;
        if (!removal_split(file, &folder, nullptr) || !removal_is_file(file)) continue;
        if (by_folder.find(folder) == by_folder.end()) order.push_back(folder);
        by_folder[folder].push_back(file);
    }
    std::vector<std::string> lines;
    for (const std::string& folder : order)
        removal_settle(folder, by_folder[folder], false, &lines);
    if (!removal_waiting().empty() && QX_PART_add_saved_callback(removal_after_save) != 0) {
        // Without word of the saves nothing deletes them later: they stay, and the user is told.
        for (const std::string& file : removal_waiting())
            lines.push_back(removal_name(file) + ": " +
                            QX_MSG_translate("kept: the host does not tell of saves; the clean-up of "
                                             "unused part files deletes it once no saved part uses it"));
        removal_waiting().clear();
    }
    removal_tell(lines);
}

std::vector<std::string> part_files_waiting_removal() {
    return removal_waiting();
}

void settle_removed_part_files() {
    char project[QX_FILE_SPEC_BUFSIZE] = "";
    if (zb_ask_project_path(project, nullptr) != 0 || project[0] == '\0') return;
    std::string folder = project;
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    std::vector<std::string> noted, written;
    for (const std::string& file : noted_waiting(folder, &written))
        if (std::find(removal_waiting().begin(), removal_waiting().end(), file) == removal_waiting().end())
            noted.push_back(file);
    // A file written since it was noted holds a session's later work: it is not deleted, but when no
    // saved part uses it, the user is told it is left over.
    std::vector<std::string> left_over;
    if (!written.empty()) {
        const std::map<std::string, std::string> why = removal_reasons(folder, written);
        for (const std::string& file : written)
            if (why.count(file) == 0)
                left_over.push_back(removal_name(file) + ": " +
                                    QX_MSG_translate("kept: written since its part was removed, and no saved "
                                                     "part uses it; delete it when it is no longer needed"));
    }
    if (noted.empty()) {
        // A note naming nothing that is still as it noted goes (under the folder's lock, as it was written).
        std::error_code ec;
        const std::filesystem::path note = waiting_note(folder);
        if (std::filesystem::exists(note, ec) && removal_waiting().empty()) {
            qx::FolderWriteLock lock(note.parent_path(), 0);
            if (lock.status() == 0) write_waiting_note(folder);
        }
        if (!left_over.empty())
            left_over.insert(left_over.begin(),
                             QX_MSG_translate("Part files an earlier run removed with their parts:"));
        removal_tell(left_over);
        return;
    }
    std::vector<std::string> lines;
    removal_settle(folder, noted, true, &lines);
    lines.insert(lines.end(), left_over.begin(), left_over.end());
    if (!removal_waiting().empty() && QX_PART_add_saved_callback(removal_after_save) != 0)
        removal_waiting().clear();
    if (!lines.empty())
        lines.insert(lines.begin(), QX_MSG_translate("Part files an earlier run removed with their parts:"));
    removal_tell(lines);
}

} // namespace ortz
