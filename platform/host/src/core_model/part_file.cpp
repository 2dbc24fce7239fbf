// Part files: JSON texts holding a part's objects and the sections every area registers.
#include "core_model/core.h"
#include "model/hooks.h"
#include "model/reset_hooks.h"
#include "qx/core_types.h"
#include "qx/files.h"
#include "qx/session.h"
#include "qx/transcript.h"
#include "qx/whole_files.h"

#include <nlohmann/json.hpp>

#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <unordered_map>

namespace qx {

namespace {
using json = nlohmann::json;

constexpr int kFormatVersion = 1;
constexpr int kMaxNesting = 64; // part files nest a few levels; deeper text is not ours
// Far above any part a person models (the biggest sample assemblies' parts are a few MB).
constexpr size_t kMaxPartFileBytes = size_t(256) << 20;
// The longest text one value of a part file may hold: far above a frozen body of the most detailed
// part a person models, far below what would hold the reader up.
constexpr size_t kMaxPartTextBytes = size_t(32) << 20;

// Writes a file whole or not at all (the host's whole-file writer): on any failure the old file
// stays as it was. A link in the file's place is replaced; a read-only part file is refused, as
// the host's own copy and delete refuse it; a full disk is told as such.
int part_write_code(int rc) {
    if (rc == 0 || rc == QX_ERR_FILE_READ_ONLY || rc == QX_ERR_FILE_DISK_FULL ||
        rc == QX_ERR_FILE_NOT_FLUSHED || rc == QX_ERR_FOLDER_BUSY)
        return rc;
    return QX_ERR_write_failed;
}
int write_whole_file(const std::filesystem::path& target, const std::string& text) {
    return part_write_code(qx::write_whole_file(target, text));
}

// Whether arrays and objects nest at most `limit` deep (strings skipped), so that nothing
// recursive ever meets a hostile depth.
bool nesting_within(const std::string& text, int limit) {
    int depth = 0;
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (in_string) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

// What a section sees while one part file is written or read.
struct FileContext {
    Tag part = kNullTag;
    std::map<Tag, std::uint32_t> ids;
    std::map<std::uint32_t, Tag> tags;
};
FileContext*& current_context() {
    static FileContext* context = nullptr;
    return context;
}
struct ContextScope {
    FileContext* saved;
    explicit ContextScope(FileContext* context) : saved(current_context()) { current_context() = context; }
    ~ContextScope() { current_context() = saved; }
};
} // namespace

std::uint32_t file_id_of(Tag tag) {
    FileContext* context = current_context();
    if (context == nullptr) return 0;
    auto it = context->ids.find(tag);
    return it == context->ids.end() ? 0 : it->second;
}

json object_ref(Tag tag) {
    if (tag == kNullTag) return 0;
    FileContext* context = current_context();
    if (context != nullptr && tag == context->part) return "part";
    if (std::uint32_t id = file_id_of(tag)) return id;
    if (alive_object(tag) == nullptr) return 0;
    return object_handle(tag);
}

Tag tag_of_file_id(std::uint32_t id) {
    FileContext* context = current_context();
    if (context == nullptr) return kNullTag;
    auto it = context->tags.find(id);
    return it == context->tags.end() ? kNullTag : it->second;
}

Tag object_from_ref(const json& ref) {
    FileContext* context = current_context();
    if (ref.is_number_unsigned() || ref.is_number_integer()) {
        if (ref.is_number_integer() && ref.get<long long>() <= 0) return kNullTag;
        return tag_of_file_id(file_u32(ref));
    }
    if (ref.is_string()) {
        const std::string& text = ref.get_ref<const std::string&>();
        if (text == "part") return context != nullptr ? context->part : kNullTag;
        // A handle of the part being read names its own object, whatever other part of its
        // identity is loaded.
        return object_of_handle(text, context != nullptr ? context->part : kNullTag);
    }
    return kNullTag;
}

int read_part_text(const std::string& file_spec, std::string* text);

namespace {
bool numbers_in_range(const json& value, int depth = 0);
bool texts_whole(const json& value, int depth = 0);
bool holds_overlong_string(const std::string& text);

// What this session last read from or wrote to each part file (by the file's identity): a hash of
// its text, or that there was no file when the session made a new part there. A save over a file
// that no longer holds that (another session saved it meanwhile) is refused, so that neither
// session's work silently replaces the other's. Kept outside the model stores: undoing to a mark
// does not change what is on disk.
struct DiskText {
    bool present = false;
    std::size_t hash = 0;
    std::uint64_t version = 0; // grows with every text noted
};
std::uint64_t& disk_texts_noted() {
    static std::uint64_t noted = 0;
    return noted;
}
std::unordered_map<std::string, DiskText>& texts_on_disk() {
    static auto* texts = new std::unordered_map<std::string, DiskText>();
    return *texts;
}
std::size_t text_hash(const std::string& text) {
    return std::hash<std::string>{}(text);
}
void note_text_on_disk(const std::string& location, const std::string& text) {
    texts_on_disk()[part_file_identity(location)] = {true, text_hash(text), ++disk_texts_noted()};
}

qx::Registrar part_file_disk_texts_registrar([] {
    qx::register_reset_hook([] { texts_on_disk().clear(); });
});

// The files of the loaded parts, each held open with a shared lock while its part is loaded (by
// the file's real path): another session asks for the file's lock before it deletes the file (a
// Remove), and a refused lock tells it the file is loaded here. The locks end with the process,
// however it ends, and nothing is written into any folder (a library folder stays as it is).
struct HeldFile {
    int fd = -1;
    pid_t pid = 0; // a child made by fork holds no locks of its parent's
};
std::map<std::string, HeldFile>& held_files() {
    static auto* files = new std::map<std::string, HeldFile>();
    return *files;
}

void let_go(std::map<std::string, HeldFile>::iterator it) {
    if (it->second.pid == ::getpid()) ::close(it->second.fd);
    held_files().erase(it);
}

// Lets go of the files whose parts are no longer loaded (closed, or a load undone).
void let_go_of_unloaded() {
    for (auto it = held_files().begin(); it != held_files().end();) {
        auto next = std::next(it);
        if (it->second.pid != ::getpid() ||
            loaded_part_of_identity(part_file_identity(it->first)) == kNullTag)
            let_go(it);
        it = next;
    }
}

std::string held_key(const std::string& location) {
    std::error_code ec;
    std::filesystem::path path = std::filesystem::canonical(core_real_path(location), ec);
    return ec ? std::string() : path.string();
}

void hold_loaded_file(const std::string& location) {
    const std::string path = held_key(location);
    if (path.empty()) return;
    if (auto it = held_files().find(path); it != held_files().end()) let_go(it); // a new file there
    static const bool more_files = [] {
        // A project of many parts holds as many files open: the soft limit goes up to the hard one.
        struct rlimit limit {};
        if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
            limit.rlim_cur = limit.rlim_max;
            ::setrlimit(RLIMIT_NOFILE, &limit);
        }
        return true;
    }();
    (void)more_files;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return; // not held: another session's Remove may delete it, and the save then tells
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    held_files()[path] = {fd, ::getpid()};
}

qx::Registrar part_file_held_files_registrar([] {
    qx::register_reset_hook([] {
        while (!held_files().empty())
            let_go(held_files().begin());
    });
});

// Whether the file at `location`, as this session last saw it, now holds another text (or is
// there where there was none). A file removed meanwhile is no such change.
bool changed_on_disk(const std::string& location) {
    auto known = texts_on_disk().find(part_file_identity(location));
    if (known == texts_on_disk().end()) return false;
    std::string text;
    const int rc = read_part_text(location, &text);
    if (!known->second.present) return rc != QX_ERR_file_not_found;
    return rc == 0 && text_hash(text) != known->second.hash;
}

// Whether the file at `location`, there when this session last read or wrote it, is gone now
// (deleted meanwhile: by another session's Remove of the part, or by hand).
bool deleted_on_disk(const std::string& location) {
    auto known = texts_on_disk().find(part_file_identity(location));
    if (known == texts_on_disk().end() || !known->second.present) return false;
    struct stat st {};
    return ::lstat(core_real_path(location).c_str(), &st) != 0 && errno == ENOENT;
}

// A part whose file was deleted since it was read is written again, and the user is told: a file
// nothing places may have been made.
void tell_written_again(const std::string& location) {
    transcript_add(TranscriptKind::Warning, "Save",
                   file_leaf(location) +
                       " was deleted since this session read it (another session may have removed the part "
                       "from the project) and was written again; delete it if no part uses it");
}

} // namespace

Tag make_part(const std::string& file_spec, int units, const std::string& uid) {
    ObjectHeader& header = new_object(kPartType, 0, kNullTag, "");
    header.handle = "P:" + uid;
    PartRecord& record = part_store().parts[header.tag];
    record.tag = header.tag;
    record.file_spec = file_spec;
    record.units = units;
    record.uid = uid;
    part_store().load_order.push_back(header.tag);
    return header.tag;
}

namespace {
// The text of a part's file (0), or the host code of a section that cannot be written.
int part_file_text(Tag part, std::string* out) {
    PartRecord* record = find_part(part);
    if (record == nullptr) return QX_ERR_not_a_part;
    FileContext context;
    context.part = part;
    std::vector<Tag> objects = objects_of_part(part);
    for (Tag tag : objects) {
        object_handle(tag); // every saved object keeps its handle from now on
        std::uint32_t id = std::uint32_t(context.ids.size() + 1);
        context.ids[tag] = id;
    }
    ContextScope scope(&context);
    json file;
    file["qx_part_file"] = kFormatVersion;
    file["uid"] = record->uid;
    file["units"] = record->units;
    file["part_status"] = record->part_status;
    if (!record->description.empty()) file["description"] = record->description;
    file["next_handle"] = record->next_handle;
    json list = json::array();
    for (Tag tag : objects) {
        const ObjectHeader& h = *find_object(tag);
        list.push_back({{"id", context.ids[tag]},
                        {"type", h.type},
                        {"subtype", h.subtype},
                        {"name", h.name},
                        {"handle", h.handle}});
    }
    file["objects"] = std::move(list);
    // A section that cannot be written (the modeling kernel failing on a body's text, a text that
    // is no UTF-8) fails the save: the file on disk stays as it was.
    std::string text;
    try {
        for (const PartFileSection& section : part_file_sections()) {
            json value;
            section.save(part, value);
            if (!value.is_null()) file[section.key] = std::move(value);
        }
        text = file.dump(1) + '\n';
    } catch (...) {
        log_error(QX_ERR_write_failed, "QX_PART_save", "a section of the part cannot be written");
        return QX_ERR_write_failed;
    }
    // What the reader would refuse is not written: a number past what it reads (beyond 2^31 in a
    // decimal, or not a number at all, which would be written as null) refuses the save, and the
    // file on disk stays as it was.
    if (!numbers_in_range(file)) {
        log_error(QX_ERR_part_file_number, "QX_PART_save",
                  file_leaf(record->file_spec) +
                      ": a value of the part is not a number, or lies beyond 2^31 (as a decimal); not saved");
        return QX_ERR_part_file_number;
    }
    if (!texts_whole(file)) {
        log_error(
            QX_ERR_write_failed, "QX_PART_save",
            file_leaf(record->file_spec) +
                ": a text of the part holds a zero character or is longer than the reader takes; not saved");
        return QX_ERR_write_failed;
    }
    *out = std::move(text);
    return 0;
}

int refuse_changed_on_disk(const PartRecord& record) {
    log_error(QX_ERR_part_file_changed, "QX_PART_save",
              file_leaf(record.file_spec) + ": the file was changed on disk since it was read; not saved");
    return QX_ERR_part_file_changed;
}
} // namespace

int save_part_file(Tag part, const std::string& file_spec) {
    std::string text;
    if (int rc = part_file_text(part, &text)) return rc;
    PartRecord* record = find_part(part);
    // From the check of the file on disk to its rename no other session writes into the folder.
    FolderWriteLock lock(core_real_path(file_spec).parent_path());
    if (int rc = lock.status()) return rc;
    // The part's own file, changed on disk since this session read or wrote it, is not written over.
    if (same_part_file(file_spec, part_file_location(record->file_spec)) && changed_on_disk(file_spec))
        return refuse_changed_on_disk(*record);
    const bool deleted =
        same_part_file(file_spec, part_file_location(record->file_spec)) && deleted_on_disk(file_spec);
    const int rc = write_whole_file(core_real_path(file_spec), text);
    // Renamed into place though the disk did not confirm it: the file holds this text now.
    if (rc == 0 || rc == QX_ERR_FILE_NOT_FLUSHED) {
        if (deleted) tell_written_again(file_spec);
        note_text_on_disk(file_spec, text);
        // The part's own file written is a new one: it is held in the old one's place.
        if (same_part_file(file_spec, part_file_location(record->file_spec))) hold_loaded_file(file_spec);
    }
    return rc;
}

void save_part_files_together(const std::vector<Tag>& parts, const std::vector<std::string>& file_specs,
                              std::vector<int>* codes) {
    codes->assign(parts.size(), 0);
    std::vector<std::string> texts(parts.size());
    std::map<std::filesystem::path, std::vector<size_t>> by_folder;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (((*codes)[i] = part_file_text(parts[i], &texts[i])) == 0)
            by_folder[core_real_path(file_specs[i]).parent_path()].push_back(i);
    }
    // Every folder is locked (in one order) from the first check of a file on disk to the last rename.
    std::vector<std::unique_ptr<FolderWriteLock>> locks;
    for (const auto& [folder, members] : by_folder) {
        locks.push_back(std::make_unique<FolderWriteLock>(folder));
        for (size_t i : members)
            (*codes)[i] = locks.back()->status();
    }
    // Each file is checked and written into a working file beside it first.
    std::vector<std::filesystem::path> working(parts.size());
    std::set<size_t> deleted; // files deleted since they were read: told when written again
    for (const auto& [folder, members] : by_folder) {
        if ((*codes)[members.front()] != 0) continue; // the folder is busy
        // What a killed writer left there is settled before the files it may have kept are read.
        remove_left_working_files(folder);
        for (size_t i : members) {
            const std::filesystem::path target = core_real_path(file_specs[i]);
            int rc = changed_on_disk(file_specs[i]) ? refuse_changed_on_disk(*find_part(parts[i]))
                                                    : part_write_code(check_replaceable(target));
            if (rc == 0 && deleted_on_disk(file_specs[i])) deleted.insert(i);
            if (rc == 0) {
                working[i] = working_file_for(target);
                rc = working[i].empty() ? QX_ERR_write_failed : write_whole_file(working[i], texts[i]);
            }
            (*codes)[i] = rc;
        }
    }
    // A part whose file rests on a part that is not written (a body linked to it, a pocket cut in
    // an assembly's context) is not written either: no file on disk then asks for what is not there.
    std::vector<std::pair<Tag, Tag>> needs;
    append_part_needs(needs);
    std::map<Tag, size_t> index;
    for (size_t i = 0; i < parts.size(); ++i)
        index.emplace(parts[i], i);
    std::vector<bool> placed(parts.size(), false);
    auto hold_back_dependents = [&] {
        for (bool more = true; more;) {
            more = false;
            for (const auto& [part, need] : needs) {
                auto p = index.find(part), n = index.find(need);
                if (p == index.end() || n == index.end() || (*codes)[n->second] == 0 ||
                    (*codes)[n->second] == QX_ERR_FILE_NOT_FLUSHED || (*codes)[p->second] != 0 ||
                    placed[p->second])
                    continue;
                const size_t i = p->second;
                (*codes)[i] = QX_ERR_needs_unsaved;
                remove_working_file(working[i]);
                working[i].clear();
                transcript_add(TranscriptKind::Warning, "Save All",
                               file_leaf(file_specs[i]) + " is not saved: it rests on " +
                                   file_leaf(file_specs[n->second]) + ", which could not be saved");
                more = true;
            }
        }
    };
    // A part that rests on a loaded part not saved here, whose file another session has written
    // since this one read it, would stand on what that file no longer holds: it is held back too.
    std::map<Tag, bool> written_elsewhere; // each such part's file read once
    for (const auto& [part, need] : needs) {
        auto p = index.find(part);
        if (p == index.end() || index.count(need) != 0 || (*codes)[p->second] != 0) continue;
        const PartRecord* needed = find_part(need);
        if (needed == nullptr) continue;
        auto known = written_elsewhere.find(need);
        if (known == written_elsewhere.end())
            known =
                written_elsewhere.emplace(need, changed_on_disk(part_file_location(needed->file_spec))).first;
        if (!known->second) continue;
        const size_t i = p->second;
        (*codes)[i] = QX_ERR_needs_unsaved;
        remove_working_file(working[i]);
        working[i].clear();
        transcript_add(TranscriptKind::Warning, "Save All",
                       file_leaf(file_specs[i]) + " is not saved: it rests on " +
                           file_leaf(needed->file_spec) +
                           ", which another session saved since this one read it");
    }
    hold_back_dependents();
    // The folders are put in place so that a folder whose parts others rest on comes before
    // theirs: when its renames fail, the parts that rest on it are still held back. (Folders that
    // rest on each other both ways keep their order among themselves.)
    std::vector<std::filesystem::path> folder_order;
    {
        std::map<std::filesystem::path, std::set<std::filesystem::path>> rests_on;
        for (const auto& [part, need] : needs) {
            auto p = index.find(part), n = index.find(need);
            if (p == index.end() || n == index.end()) continue;
            const auto from = core_real_path(file_specs[p->second]).parent_path();
            const auto to = core_real_path(file_specs[n->second]).parent_path();
            if (from != to) rests_on[from].insert(to);
        }
        std::set<std::filesystem::path> placed_folders;
        while (folder_order.size() < by_folder.size()) {
            const std::filesystem::path* next = nullptr;
            for (const auto& [folder, members] : by_folder) {
                if (placed_folders.count(folder) != 0) continue;
                if (next == nullptr) next = &folder;
                bool ready = true;
                for (const auto& other : rests_on[folder])
                    ready = ready && (placed_folders.count(other) != 0 || by_folder.count(other) == 0);
                if (ready) {
                    next = &folder;
                    break;
                }
            }
            placed_folders.insert(*next);
            folder_order.push_back(*next);
        }
    }
    for (const std::filesystem::path& folder : folder_order) {
        const std::vector<size_t>& members = by_folder[folder];
        std::vector<Replacement> together;
        std::vector<size_t> members_placed;
        for (size_t i : members) {
            if ((*codes)[i] != 0) {
                remove_working_file(working[i]);
                continue;
            }
            together.push_back({working[i], core_real_path(file_specs[i])});
            members_placed.push_back(i);
        }
        if (together.empty()) continue;
        // Every file written is put in place with the others, or none is.
        const int rc = part_write_code(put_in_place_together(together));
        for (size_t i : members_placed) {
            (*codes)[i] = rc;
            placed[i] = true;
            if (rc == 0 || rc == QX_ERR_FILE_NOT_FLUSHED) {
                if (deleted.count(i) != 0) tell_written_again(file_specs[i]);
                note_text_on_disk(file_specs[i], texts[i]);
                hold_loaded_file(file_specs[i]);
            }
        }
        if (rc != 0 && rc != QX_ERR_FILE_NOT_FLUSHED) hold_back_dependents();
    }
}

void note_new_part_file(const std::string& location) {
    std::string text;
    if (read_part_text(location, &text) == 0)
        note_text_on_disk(location, text);
    else
        texts_on_disk()[part_file_identity(location)] = {false, 0, ++disk_texts_noted()};
}

namespace {
// Objects an area made again while reading its section take the place of the saved headers
// (see model/hooks.h): the saved header's handle and the core's data move to the area's object.
void adopt_area_objects(Tag part, FileContext& context, Tag first_area_tag) {
    std::vector<Tag> made;
    for (auto it = object_table().objects.lower_bound(first_area_tag); it != object_table().objects.end();
         ++it) {
        const ObjectHeader& h = it->second;
        if (h.part == part && it->first != part && h.status == kStatusAlive && !h.transient)
            made.push_back(it->first);
    }
    if (made.empty()) return;
    std::vector<std::pair<std::uint32_t, Tag>> saved(context.tags.begin(), context.tags.end());
    std::vector<bool> taken(saved.size(), false);
    for (Tag area : made) {
        ObjectHeader area_header = *find_object(area);
        for (size_t i = 0; i < saved.size(); ++i) {
            if (taken[i]) continue;
            ObjectHeader* h = alive_object_to_change(saved[i].second);
            if (h == nullptr || h->type != area_header.type || h->subtype != area_header.subtype ||
                h->name != area_header.name)
                continue;
            taken[i] = true;
            Tag old = saved[i].second;
            if (find_object(area)->handle.empty()) find_object(area)->handle = h->handle;
            h->handle.clear();
            h->status = kStatusDeleted; // its data moves; nothing is deleted in the model's sense
            retag_object(old, area);
            context.tags[saved[i].first] = area;
            context.ids.erase(old);
            context.ids[area] = saved[i].first;
            break;
        }
    }
}

int load_from_json(Tag part, const json& file, FileContext& context) {
    if (!file.contains("objects") || !file["objects"].is_array()) return QX_ERR_bad_part_file;
    for (const json& entry : file["objects"]) {
        if (!entry.is_object()) return QX_ERR_bad_part_file;
        std::uint32_t id = file_u32(entry.at("id"));
        if (id == 0 || context.tags.count(id)) return QX_ERR_bad_part_file;
        ObjectHeader& h = new_object(entry.at("type").get<int>(), entry.at("subtype").get<int>(), part,
                                     entry.value("name", std::string()));
        h.handle = entry.value("handle", std::string());
        context.tags[id] = h.tag;
        context.ids[h.tag] = id;
    }
    Tag last_made = object_table().next_tag;
    for (const PartFileSection& section : part_file_sections()) {
        static const json none;
        auto it = file.find(section.key);
        if (int rc = section.load(part, it != file.end() ? *it : none)) return rc;
    }
    adopt_area_objects(part, context, last_made);
    return 0;
}
} // namespace

namespace {

// Every number of a part file is read into a field of its own kind: whole numbers into 32-bit
// fields, the rest into doubles, and a field of either kind may be written in the other's form (a
// translation of 3000 as "3000", a layer as "5.0"). So every number, whole or not, is held to what
// a 32-bit field holds (below 2^31 either way): one beyond it is refused with the file, before
// anything is read from it, rather than narrowed into another value or read into a double that
// the writer would then refuse. The writer checks the same before it writes, so that what it
// writes is read (a value that is not a number counts as out of range there: it would be written
// as null).
bool numbers_in_range(const json& value, int depth) {
    if (depth > kMaxNesting) return false;
    if (value.is_number_float()) {
        double v = value.get<double>();
        return std::isfinite(v) && std::fabs(v) < 2147483648.0;
    }
    if (value.is_number_unsigned()) return value.get<std::uint64_t>() < 2147483648ull;
    if (value.is_number_integer()) {
        const std::int64_t v = value.get<std::int64_t>();
        return v > -2147483648ll && v < 2147483648ll;
    }
    if (value.is_structured())
        for (const auto& item : value)
            if (!numbers_in_range(item, depth + 1)) return false;
    return true;
}

// Every text of a part file (keys and values) is read whole into the host's strings, which end at
// a zero character: a text holding one ("\u0000") would be read cut short while the file keeps
// the rest, so it refuses the file; and no text is longer than kMaxPartTextBytes (a body's frozen
// shape is the longest a part holds), so that one value cannot take the reader's time and memory.
bool texts_whole(const json& value, int depth) {
    if (depth > kMaxNesting) return false;
    auto whole = [](const std::string& text) {
        return text.size() <= kMaxPartTextBytes && text.find('\0') == std::string::npos;
    };
    if (value.is_string()) return whole(value.get_ref<const std::string&>());
    if (value.is_object()) {
        for (const auto& [key, item] : value.items())
            if (!whole(key) || !texts_whole(item, depth + 1)) return false;
    } else if (value.is_array()) {
        for (const auto& item : value)
            if (!texts_whole(item, depth + 1)) return false;
    }
    return true;
}

// Whether a text holds a string longer than kMaxPartTextBytes, measured on the text itself (an
// escape counted as the one character it stands for at least), so that such a file is refused
// before it is parsed.
bool holds_overlong_string(const std::string& text) {
    bool in_string = false;
    size_t length = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!in_string) {
            in_string = c == '"';
            length = 0;
            continue;
        }
        if (c == '"') {
            in_string = false;
            continue;
        }
        if (c == '\\') i += i + 1 < text.size() && text[i + 1] == 'u' ? 5 : 1;
        if (++length > kMaxPartTextBytes) return true;
    }
    return false;
}

qx::Registrar part_file_messages_registrar([] {
    qx::register_fail_message(QX_ERR_part_file_number, "A number in the part file is out of range");
});

} // namespace

std::uint32_t file_u32(const json& value) {
    if (value.is_number_unsigned() && value.get<std::uint64_t>() <= 0xFFFFFFFFull)
        return std::uint32_t(value.get<std::uint64_t>());
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0 &&
        value.get<std::int64_t>() <= 0xFFFFFFFFll)
        return std::uint32_t(value.get<std::int64_t>());
    throw json::out_of_range::create(406, "a file id is not a whole number from 0 to 2^32-1", &value);
}

// Reads a part file into a new part; on any fault the part is taken out again.
Tag load_part_text(const std::string& text, const std::string& file_spec, int* code) {
    *code = 0;
    json file = nesting_within(text, kMaxNesting) && !holds_overlong_string(text)
                    ? json::parse(text, nullptr, false)
                    : json(json::value_t::discarded);
    if (file.is_discarded() || !file.is_object()) {
        *code = QX_ERR_bad_part_file;
        return kNullTag;
    }
    if (!numbers_in_range(file)) {
        *code = QX_ERR_part_file_number;
        return kNullTag;
    }
    if (!texts_whole(file)) {
        *code = QX_ERR_bad_part_file;
        return kNullTag;
    }
    auto version = file.find("qx_part_file");
    auto uid = file.find("uid");
    auto units = file.find("units");
    if (version == file.end() || !version->is_number_integer() ||
        version->get<long long>() != kFormatVersion || uid == file.end() || !uid->is_string() ||
        units == file.end() || !units->is_number_integer() ||
        (units->get<long long>() != kUnitsMm && units->get<long long>() != kUnitsInch)) {
        *code = QX_ERR_bad_part_file;
        return kNullTag;
    }
    Tag part = make_part(file_spec, int(units->get<long long>()), uid->get<std::string>());
    FileContext context;
    context.part = part;
    int rc = 0;
    try {
        ContextScope scope(&context);
        PartRecord* record = find_part(part);
        record->part_status = file.value("part_status", 0);
        record->description = file.value("description", std::string());
        record->next_handle = file.contains("next_handle") ? file_u32(file["next_handle"]) : 1u;
        rc = load_from_json(part, file, context);
    } catch (const json::exception&) {
        rc = QX_ERR_bad_part_file;
    } catch (const PartFileFault&) {
        rc = QX_ERR_bad_part_file;
    }
    if (rc != 0) {
        unload_part(part);
        *code = rc;
        return kNullTag;
    }
    find_part(part)->modified = false;
    return part;
}

// The text of a part file: a regular file (a pipe or device never ends) of at most
// kMaxPartFileBytes. 0, QX_ERR_file_not_found or QX_ERR_bad_part_file.
int read_part_text(const std::string& file_spec, std::string* text) {
    const std::filesystem::path native = core_real_path(file_spec);
    std::error_code ec;
    const auto status = std::filesystem::status(native, ec);
    if (ec || !std::filesystem::exists(status)) return QX_ERR_file_not_found;
    if (!std::filesystem::is_regular_file(status)) return QX_ERR_bad_part_file;
    // Measured before a byte is read: a huge (or sparse) file is refused at once.
    const auto size = std::filesystem::file_size(native, ec);
    if (ec || size > kMaxPartFileBytes) return QX_ERR_bad_part_file;
    std::ifstream in(native, std::ios::binary);
    if (!in) return QX_ERR_file_not_found;
    text->clear();
    char block[65536];
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        if (text->size() + size_t(in.gcount()) > kMaxPartFileBytes) return QX_ERR_bad_part_file;
        text->append(block, size_t(in.gcount()));
    }
    return in.bad() ? QX_ERR_bad_part_file : 0;
}

std::uint64_t disk_text_version(const std::string& location) {
    auto known = texts_on_disk().find(part_file_identity(location));
    return known == texts_on_disk().end() ? 0 : known->second.version;
}

void mark_parts_written_since() {
    for (const auto& [tag, record] : peek_state<PartStore>().parts) {
        if (record.modified || loaded_part(tag) == nullptr) continue;
        if (record.disk_version != disk_text_version(part_file_location(record.file_spec)))
            find_part(tag)->modified = true;
    }
}

// Two loaded parts of one identity are copies of one part file made past the host: what names an
// object of one of them may find the other's. The user is told once for each part read.
void tell_twin_parts(Tag part) {
    const PartRecord* record = find_part(part);
    if (record == nullptr) return;
    for (Tag other : loaded_parts_of_uid(record->uid)) {
        const PartRecord* twin = other != part ? find_part(other) : nullptr;
        if (twin == nullptr) continue;
        // Copies of one name in two folders are told by their folders.
        const bool same_leaf = file_leaf(record->file_spec) == file_leaf(twin->file_spec);
        transcript_add(TranscriptKind::Warning, "Open Part",
                       (same_leaf ? record->file_spec : file_leaf(record->file_spec)) + " is the part " +
                           (same_leaf ? twin->file_spec : file_leaf(twin->file_spec)) + " (identity " +
                           record->uid +
                           "): a copy of its file, not a part of its own; what names an object of one "
                           "of them may find the other's");
        return;
    }
}

Tag load_part_file(const std::string& file_spec, int* code) {
    std::string text;
    if ((*code = read_part_text(file_spec, &text)) != 0) return kNullTag;
    Tag part = load_part_text(text, file_spec, code);
    if (part != kNullTag) {
        note_text_on_disk(file_spec, text);
        find_part(part)->disk_version = disk_text_version(file_spec);
        hold_loaded_file(file_spec);
        tell_twin_parts(part);
    }
    return part;
}

bool part_file_loaded_elsewhere(const std::filesystem::path& file) {
    // This process's own hold is let go first: its lock would refuse the one asked for here.
    let_go_of_unloaded();
    const std::string path = held_key(file.string());
    if (path.empty()) return false;
    auto own = held_files().find(path);
    const bool held = own != held_files().end();
    if (held) let_go(own);
    bool elsewhere = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        elsewhere = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        ::close(fd);
    }
    if (held) hold_loaded_file(path);
    return elsewhere;
}

void let_go_of_part_file(const std::string& location) {
    if (held_files().empty()) return;
    if (auto it = held_files().find(held_key(location)); it != held_files().end()) let_go(it);
}

// Reads a part file's JSON without loading it (null when unreadable).
json read_part_json(const std::string& file_spec, int* code) {
    std::string content;
    if ((*code = read_part_text(file_spec, &content)) != 0) return json();
    json file = nesting_within(content, kMaxNesting) && !holds_overlong_string(content)
                    ? json::parse(content, nullptr, false)
                    : json(json::value_t::discarded);
    if (file.is_discarded() || !file.is_object() || !file.contains("qx_part_file")) {
        *code = QX_ERR_bad_part_file;
        return json();
    }
    if (!numbers_in_range(file)) {
        *code = QX_ERR_part_file_number;
        return json();
    }
    if (!texts_whole(file)) {
        *code = QX_ERR_bad_part_file;
        return json();
    }
    *code = 0;
    return file;
}

} // namespace qx
