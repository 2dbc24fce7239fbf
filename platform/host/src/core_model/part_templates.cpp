// New parts made from template part files.
#include "core_model/core.h"
#include "model/faults.h"
#include "model/state.h"
#include "qx/files.h"
#include "qx/parts.h"
#include "qx/whole_files.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace qx {

// Every text of a part file (values and keys) that names one of the identities names its new one
// instead: handles ("uid:n", "O:uid/..."), part references and links alike.
void rename_part_identities(nlohmann::json& value,
                            const std::vector<std::pair<std::string, std::string>>& renames) {
    auto renamed = [&](std::string text) {
        for (const auto& [old_uid, new_uid] : renames)
            for (std::size_t at = 0; (at = text.find(old_uid, at)) != std::string::npos; at += new_uid.size())
                text.replace(at, old_uid.size(), new_uid);
        return text;
    };
    if (value.is_string()) {
        value = renamed(value.get<std::string>());
    } else if (value.is_array()) {
        for (auto& item : value)
            rename_part_identities(item, renames);
    } else if (value.is_object()) {
        nlohmann::json out = nlohmann::json::object();
        for (auto& [key, item] : value.items()) {
            rename_part_identities(item, renames);
            out[renamed(key)] = std::move(item);
        }
        value = std::move(out);
    }
}

namespace {
// Moves every handle of a part file's objects (wherever a section keeps one) from the file's
// identity to `uid`, and the file with them.
void templates_move_identity(nlohmann::json& file, const std::string& uid) {
    const std::string old_prefix = file["uid"].get<std::string>() + ":";
    std::function<void(nlohmann::json&)> rehandle = [&](nlohmann::json& value) {
        if (value.is_string()) {
            const std::string& s = value.get_ref<const std::string&>();
            if (old_prefix.size() > 1 && s.rfind(old_prefix, 0) == 0)
                value = uid + ":" + s.substr(old_prefix.size());
        } else if (value.is_structured()) {
            for (auto& item : value)
                rehandle(item);
        }
    };
    rehandle(file);
    file["uid"] = uid;
}

bool templates_has_identity(const nlohmann::json& file) {
    return file.is_object() && file.contains("uid") && file["uid"].is_string();
}
} // namespace

namespace {
// A store: an undo mark keeps the copies made before it.
struct MadeCopiesStore {
    std::vector<MadeCopy> copies;
};
} // namespace

std::vector<MadeCopy> made_copies() {
    return peek_state<MadeCopiesStore>().copies;
}

void note_made_copy_rewritten(const std::string& path) {
    const auto& copies = peek_state<MadeCopiesStore>().copies;
    std::error_code ec;
    auto same = std::find_if(copies.begin(), copies.end(), [&](const MadeCopy& c) {
        std::error_code eq;
        return c.path == path || std::filesystem::equivalent(c.path, path, eq);
    });
    if (same == copies.end()) return;
    MadeCopy& copy = state<MadeCopiesStore>().copies[std::size_t(same - copies.begin())];
    copy.written = std::filesystem::last_write_time(copy.path, ec);
    if (!ec) copy.size = std::filesystem::file_size(copy.path, ec);
}

void remove_undone_copies(const std::vector<MadeCopy>& before) {
    const std::vector<MadeCopy>& now = peek_state<MadeCopiesStore>().copies;
    // The copies the undo takes back: those made after its mark.
    std::vector<const MadeCopy*> undone;
    for (const MadeCopy& copy : before)
        if (std::none_of(now.begin(), now.end(), [&](const MadeCopy& c) { return c.path == copy.path; }))
            undone.push_back(&copy);
    // A file saved or written since is no longer the copy: it stays, and so does every copy it names
    // as a component (at any depth), so that no file left names one that is gone.
    std::vector<bool> stays(undone.size(), false);
    std::vector<std::string> todo;
    for (std::size_t i = 0; i < undone.size(); ++i) {
        std::error_code ec;
        const auto written = std::filesystem::last_write_time(undone[i]->path, ec);
        if (ec) {
            stays[i] = true; // gone or unreadable: nothing to remove
            continue;
        }
        if (written != undone[i]->written ||
            std::filesystem::file_size(undone[i]->path, ec) != undone[i]->size || ec) {
            stays[i] = true;
            todo.push_back(undone[i]->path);
        }
    }
    // The other part files of the copies' folders, as they lie on disk, may name a copy too (an
    // assembly saved after the step and not saved again since the undo).
    std::set<std::filesystem::path> folders;
    for (const MadeCopy* copy : undone)
        folders.insert(std::filesystem::path(copy->path).parent_path());
    for (const std::filesystem::path& folder : folders) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            std::error_code is;
            if (entry.path().extension() != ".prt" || !entry.is_regular_file(is)) continue;
            if (std::none_of(undone.begin(), undone.end(), [&](const MadeCopy* c) {
                    std::error_code eq;
                    return std::filesystem::equivalent(c->path, entry.path(), eq);
                }))
                todo.push_back(entry.path().string());
        }
    }
    while (!todo.empty()) {
        const std::string path = todo.back();
        todo.pop_back();
        int code = 0;
        const nlohmann::json file = read_part_json(path, &code);
        if (code != 0 || !file.is_object() || !file.contains("assembly") || !file["assembly"].is_object() ||
            !file["assembly"].contains("instances") || !file["assembly"]["instances"].is_array())
            continue;
        for (const auto& instance : file["assembly"]["instances"]) {
            if (!instance.is_object() || !instance.contains("file") || !instance["file"].is_string())
                continue;
            const std::string child = resolved_component_reference(path, instance["file"].get<std::string>());
            for (std::size_t i = 0; i < undone.size(); ++i) {
                std::error_code eq;
                if (stays[i] || !std::filesystem::equivalent(undone[i]->path, child, eq)) continue;
                stays[i] = true;
                todo.push_back(undone[i]->path);
            }
        }
    }
    for (std::size_t i = 0; i < undone.size(); ++i) {
        std::error_code ec;
        if (!stays[i]) std::filesystem::remove(undone[i]->path, ec);
    }
}

int copy_part_file_as_new_part(const std::string& from, const std::string& to) {
    // Read as any part file is read: bounded, its numbers and texts whole.
    int code = 0;
    nlohmann::json file = read_part_json(part_file_location(from), &code);
    if (code != 0) return code;
    if (!templates_has_identity(file)) return QX_ERR_bad_part_file;
    // The copy and its source can be loaded together.
    templates_move_identity(file, new_part_uid());
    file["part_status"] = 0;
    const int rc = write_whole_file(core_real_path(part_file_location(to)), file.dump(1) + '\n');
    return rc == 0 || rc == QX_ERR_FILE_DISK_FULL ? rc : QX_ERR_write_failed;
}

} // namespace qx

using namespace qx;

extern "C" int QX_PART_new_from_template(const char* template_spec, const char* file_spec, tag_t* part) {
    QX_CHECK_FAIL("QX_PART_new_from_template");
    if (template_spec == nullptr || file_spec == nullptr || part == nullptr || *file_spec == '\0')
        return QX_ERR_bad_argument;
    *part = NULL_TAG;
    if (find_part_by_name(file_spec) != kNullTag) return QX_ERR_part_already_loaded;
    // From the check that no file is there to the copy in its place, no other session writes into
    // the folder: two sessions never make one file for two new parts.
    FolderWriteLock lock(core_real_path(part_file_location(file_spec)).parent_path());
    if (int rc = lock.status()) return rc;
    std::error_code ec;
    if (std::filesystem::exists(core_real_path(part_file_location(file_spec)), ec)) return QX_ERR_refused;
    // A loaded template is taken as it is now.
    std::string source = template_spec;
    if (Tag loaded = find_part_by_name(template_spec)) {
        if (int rc = save_part_file(loaded, part_file_location(file_spec))) return rc;
        source = file_spec;
    }
    if (int rc = copy_part_file_as_new_part(source, file_spec)) {
        std::filesystem::remove(core_real_path(part_file_location(file_spec)), ec);
        return rc;
    }
    QX_PART_load_status_t status;
    int rc = QX_PART_open(file_spec, part, &status);
    QX_PART_free_load_status(&status);
    if (rc != 0) std::filesystem::remove(core_real_path(part_file_location(file_spec)), ec);
    return rc;
}

extern "C" int QX_PART_copy_file_as_new_part(const char* from, const char* to, int options) {
    QX_CHECK_FAIL("QX_PART_copy_file_as_new_part");
    return QX_PART_copy_files_as_new_parts(1, &from, &to, options, nullptr);
}

extern "C" int QX_PART_copy_files_as_new_parts(int n, const char* const* from, const char* const* to,
                                               int options, int* failed) {
    QX_CHECK_FAIL("QX_PART_copy_files_as_new_parts");
    if (failed != nullptr) *failed = -1;
    if (n < 0 || (n > 0 && (from == nullptr || to == nullptr))) return QX_ERR_bad_argument;
    auto fault = [&](int i, int rc) {
        if (failed != nullptr) *failed = i;
        return rc;
    };
    struct Copy {
        nlohmann::json file;
        std::string to;
        bool write = true;
    };
    std::vector<Copy> copies(static_cast<std::size_t>(n));
    // The identity each source's references move to.
    std::vector<std::pair<std::string, std::string>> moved;
    const bool replace = (options & QX_FILE_COPY_REPLACE) != 0 && (options & QX_FILE_COPY_KEEP) == 0;
    for (int i = 0; i < n; ++i) {
        if (from[i] == nullptr || to[i] == nullptr || *from[i] == '\0' || *to[i] == '\0')
            return fault(i, QX_ERR_bad_argument);
        int code = 0;
        Copy& copy = copies[std::size_t(i)];
        copy.file = read_part_json(from[i], &code);
        if (code == QX_ERR_file_not_found) return fault(i, QX_ERR_FILE_NOT_FOUND);
        if (code != 0 || !templates_has_identity(copy.file)) return fault(i, QX_ERR_bad_part_file);
        copy.to = core_real_path(part_file_location(to[i])).string();
        const std::string uid = copy.file["uid"].get<std::string>();
        std::error_code ec;
        const auto target = std::filesystem::symlink_status(copy.to, ec);
        if (std::filesystem::equivalent(core_real_path(from[i]), copy.to, ec) && !ec) {
            copy.write = false;
            moved.emplace_back(uid, uid);
            continue;
        }
        if (std::filesystem::exists(target)) {
            if (std::filesystem::is_directory(target)) return fault(i, QX_ERR_FILE_IS_FOLDER);
            int same = 0;
            if (QX_PART_ask_files_same_content(from[i], to[i], &same) == 0 && same != 0) {
                int ignored = 0;
                copy.write = false;
                moved.emplace_back(uid, read_part_json(to[i], &ignored)["uid"].get<std::string>());
                continue;
            }
            if (!replace) return fault(i, QX_ERR_FILE_EXISTS);
            if (!std::filesystem::is_symlink(target) &&
                (target.permissions() & std::filesystem::perms::owner_write) == std::filesystem::perms::none)
                return fault(i, QX_ERR_FILE_READ_ONLY);
        } else if (!std::filesystem::is_directory(std::filesystem::path(copy.to).parent_path(), ec)) {
            return fault(i, QX_ERR_FOLDER_NOT_FOUND);
        }
        moved.emplace_back(uid, new_part_uid());
    }
    // Two sources of one identity (copies made past the host) both take the first one's new one.
    std::vector<std::pair<std::string, std::string>> renames;
    for (const auto& move : moved)
        if (move.first != move.second && std::none_of(renames.begin(), renames.end(),
                                                      [&](const auto& r) { return r.first == move.first; }))
            renames.emplace_back(move.first, move.second);
    // Every copy is written into a working file beside its place first; then the copies of each
    // folder are put in place together (a run killed meanwhile leaves them all old, and the next
    // open of a part there settles it and says so), or none is.
    struct Placing {
        int index;
        bool existed;
    };
    std::map<std::filesystem::path, std::vector<Placing>> by_folder;
    std::vector<std::filesystem::path> working(static_cast<std::size_t>(n));
    auto drop_working = [&] {
        for (const std::filesystem::path& w : working)
            remove_working_file(w);
    };
    for (int i = 0; i < n; ++i) {
        Copy& copy = copies[std::size_t(i)];
        if (!copy.write) continue;
        std::error_code ec;
        const bool existed = std::filesystem::exists(std::filesystem::symlink_status(copy.to, ec));
        rename_part_identities(copy.file, renames);
        copy.file["uid"] = moved[std::size_t(i)].second;
        copy.file["part_status"] = 0;
        std::filesystem::path& w = working[std::size_t(i)];
        w = working_file_for(copy.to);
        const int rc = w.empty() ? QX_ERR_write_failed : write_whole_file(w, copy.file.dump(1) + '\n');
        if (rc != 0) {
            drop_working();
            return fault(i, rc == QX_ERR_FILE_DISK_FULL ? rc : QX_ERR_write_failed);
        }
        by_folder[std::filesystem::path(copy.to).parent_path()].push_back({i, existed});
    }
    std::vector<std::string> written;
    for (const auto& [folder, placing] : by_folder) {
        std::vector<Replacement> together;
        for (const Placing& p : placing)
            together.push_back({working[std::size_t(p.index)], copies[std::size_t(p.index)].to});
        const int rc = put_in_place_together(together);
        for (const Placing& p : placing)
            working[std::size_t(p.index)].clear();
        if (rc != 0 && rc != QX_ERR_FILE_NOT_FLUSHED) {
            // A folder done before stays as it was before the install: its new copies go.
            std::error_code ec;
            for (const std::string& path : written)
                std::filesystem::remove(path, ec);
            drop_working();
            return fault(placing.front().index, rc == QX_ERR_FILE_DISK_FULL ? rc : QX_ERR_write_failed);
        }
        for (const Placing& p : placing) {
            const std::string& to = copies[std::size_t(p.index)].to;
            std::error_code ec;
            // No saved part of the folder may use the copy yet: another session's clean-up leaves it.
            claim_new_file(to);
            if (p.existed) continue;
            written.push_back(to);
            MadeCopy made{to, std::filesystem::last_write_time(to, ec), 0};
            made.size = std::filesystem::file_size(to, ec);
            if (!ec) state<MadeCopiesStore>().copies.push_back(std::move(made));
        }
    }
    return 0;
}

extern "C" int QX_PART_ask_files_same_content(const char* a, const char* b, int* same) {
    QX_CHECK_FAIL("QX_PART_ask_files_same_content");
    if (same == nullptr) return QX_ERR_bad_argument;
    *same = 0;
    if (a == nullptr || b == nullptr) return QX_ERR_bad_argument;
    int code = 0;
    nlohmann::json first = read_part_json(a, &code);
    if (code != 0) return code;
    nlohmann::json second = read_part_json(b, &code);
    if (code != 0) return code;
    if (!templates_has_identity(first) || !templates_has_identity(second)) return QX_ERR_bad_part_file;
    rename_part_identities(second, {{second["uid"].get<std::string>(), first["uid"].get<std::string>()}});
    // A copy starts with a status of its own.
    first.erase("part_status");
    second.erase("part_status");
    *same = first == second ? 1 : 0;
    return 0;
}
