// The host's file calls over the path layer: exists, copy, move, delete, folders, name splitting
// and joining, directory scans and stdio streams.
#include "qx/files.h"

#include "model/faults.h"
#include "qx/memory.h"
#include "qx/path.h"
#include "qx/whole_files.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace qx {
namespace {

// Both separators count, so a specification may mix '\\' and '/'.
bool is_path_separator(char c) {
    return c == '\\' || c == '/';
}
// Only the ASCII capitals A to Z are folded; every other byte, including those of multi-byte
// names, compares as it is.
char fold_ascii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// The last four characters are compared ignoring case, so "A.PRT" and "a.Prt" both count, and so
// does a name that is exactly ".prt".
bool ends_with_part_extension(std::string_view name) {
    return name.size() >= 4 && same_file_name(name.substr(name.size() - 4), ".prt");
}

// The file specification with the part extension added when the type asks for it.
std::string typed_spec(const char* spec, int type) {
    // A null specification becomes empty text, which resolve then rejects. With the part type,
    // "a\\b" becomes "a\\b.prt". Text that is empty, ends in a separator (a folder) or already
    // ends in ".prt" in any case is left as it is.
    std::string text = spec != nullptr ? spec : "";
    if (type == QX_FILE_TYPE_PART && !text.empty() && !is_path_separator(text.back()) &&
        !ends_with_part_extension(text))
        text += ".prt";
    return text;
}

// Resolves a specification; 0 or a host code (empty text, unmapped drive).
int resolve(const std::string& spec, fs::path& native) {
    // Empty text is rejected before any path work is done.
    if (spec.empty()) return QX_ERR_FILE_BAD_SPEC;
    Path path = Path::From(spec);
    // "." (the base folder itself) is a folder; any other text without names is no specification.
    const bool current_folder =
        spec.find_first_not_of("./\\") == std::string::npos && spec.find("..") == std::string::npos;
    // A specification passes when the parsed path has names, is absolute, or names the base
    // folder.
    if (path.Names().empty() && !path.IsAbsolute() && !current_folder) return QX_ERR_FILE_BAD_SPEC;
    native = path.ToNative();
    // ToNative returns an empty path when the drive letter has no mapped folder.
    if (native.empty()) return QX_ERR_FILE_NO_DRIVE;
    return 0;
}

// Errors are folded into the returned type and never reported: a missing entry reads not_found and
// other failures read none. Links are followed.
fs::file_type type_of(const fs::path& native) {
    std::error_code ec;
    return fs::status(native, ec).type();
}

// Only the owner write bit is looked at. When the status cannot be read, the file counts as
// writable and the operation that follows reports its own error.
bool is_read_only(const fs::path& native) {
    std::error_code ec;
    auto perms = fs::status(native, ec).permissions();
    return !ec && (perms & fs::perms::owner_write) == fs::perms::none;
}

// A result of QX_FILE_SPEC_BUFSIZE characters or more is refused and the buffer is emptied rather
// than filled with part of the text, which leaves one byte for the terminator. A null buffer reads
// as a bad specification.
int write_output(char* buffer, const std::string& text) {
    if (buffer == nullptr) return QX_ERR_FILE_BAD_SPEC;
    if (text.size() >= QX_FILE_SPEC_BUFSIZE) {
        buffer[0] = '\0';
        return QX_ERR_FILE_SPEC_TOO_LONG;
    }
    copy_to_buffer(buffer, QX_FILE_SPEC_BUFSIZE, text);
    return 0;
}

// Case-insensitive wildcard match ("*" any run, "?" one character). "*.*" matches every name,
// as on the system the library was written for.
bool matches(std::string_view pattern, std::string_view name) {
    // An empty pattern also matches every name.
    if (pattern.empty() || pattern == "*" || pattern == "*.*") return true;
    // Greedy matching with one backtrack point: star holds the last '*' seen and resume holds the
    // name position where it was tried. On a mismatch the star takes one more character and
    // matching restarts after it. For "a*c" against "abbc", 'a' matches, the '*' first takes
    // nothing, 'c' fails against 'b', then resume moves to 1 and 2 until 'c' meets the final 'c'.
    size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || fold_ascii(pattern[p]) == fold_ascii(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty rest, so "ab*" matches "ab".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// One listed entry, with its name as spelled on disk and the QX_FILE_TYPE_* class chosen when the
// folder was scanned.
struct ScanEntry {
    std::string name;
    int type = QX_FILE_TYPE_OTHER;
};

// A snapshot of a folder taken by QX_FILE_scan_begin. next indexes the entry that
// QX_FILE_scan_next hands out next, so later changes to the folder do not show in the scan.
struct Scan {
    std::vector<ScanEntry> entries;
    size_t next = 0;
};

// Files state that is not model state: open scans, default folders, files held by others.
struct FileLayer {
    // Guards every member. Each entry point holds it only for its own step.
    std::mutex lock;
    // Keyed by the ids that QX_FILE_scan_begin returns.
    std::map<int, Scan> scans;
    // Ids start at 1 and only grow until a host reset, so a live id is positive and
    // QX_FILE_scan_begin can use negative returns for error codes.
    int next_scan = 1;
    // Keyed by the kind given to uc4566. The folder text is stored as given and is not resolved.
    std::map<int, std::string> default_folders;
    std::set<std::string> held; // native paths held open by another program
};
// The layer is allocated once and never destroyed, so code that runs during static teardown can
// still reach it.
FileLayer& files() {
    static FileLayer* f = new FileLayer();
    return *f;
}

// Its constructor runs during static initialisation and registers the hook that empties the layer
// on a host reset, which also restarts scan ids at 1.
struct ResetFileLayer {
    ResetFileLayer() {
        register_reset_hook([] {
            FileLayer& f = files();
            std::lock_guard<std::mutex> guard(f.lock);
            f.scans.clear();
            f.next_scan = 1;
            f.default_folders.clear();
            f.held.clear();
        });
    }
} reset_file_layer_at_host_reset;

// Copies through the host's whole-file writer: a failed copy (a full disk, a file cut short)
// leaves the old target as it was and no partial file; a link in the target's place is replaced.
void flush_folder_of(const fs::path& file) {
    // Syncs the folder's own entry list so that a rename into it reaches the disk. If the folder
    // cannot be opened, nothing is synced and no error is returned.
    const int fd = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The writer hands the callback the file to fill, and the source is copied over that file. A copy
// error's errno becomes a host code through file_code_of_errno.
int copy_whole(const fs::path& source, const fs::path& target) {
    return write_whole_file_with(target, [&](const fs::path& file) {
        std::error_code ec;
        fs::copy_file(source, file, fs::copy_options::overwrite_existing, ec);
        return ec ? file_code_of_errno(ec.value()) : 0;
    });
}

// Both specifications are typed first, so a part copy of "a" to "b" works on "a.prt" and "b.prt".
// The checks run in a fixed order: the source exists and is no folder, the target's folder exists,
// the folder lock is taken, and only then is the target itself examined.
int copy_file(const char* from, const char* to, int options, int from_type, int to_type) {
    fs::path source, target;
    if (int rc = resolve(typed_spec(from, from_type), source)) return rc;
    if (int rc = resolve(typed_spec(to, to_type), target)) return rc;
    fs::file_type source_type = type_of(source);
    if (source_type == fs::file_type::not_found) return QX_ERR_FILE_NOT_FOUND;
    if (source_type == fs::file_type::directory) return QX_ERR_FILE_IS_FOLDER;
    // The target's folder has to exist before the lock is taken, because the lock is held on that
    // folder.
    if (type_of(target.parent_path()) != fs::file_type::directory) return QX_ERR_FOLDER_NOT_FOUND;
    // From the look at the target to the copy in its place no other session writes into the
    // folder: a copy that may not replace a file never replaces one made meanwhile.
    FolderWriteLock writers(target.parent_path());
    // A non-zero status means the lock was not obtained, and its code is returned before any file
    // is touched.
    if (int rc = writers.status()) return rc;

    std::error_code ec;
    bool move = (options & QX_FILE_COPY_MOVE) != 0;
    // A link in the target's place is an entry of its own: it is replaced, never written through.
    const bool target_link = fs::is_symlink(fs::symlink_status(target, ec));
    // When both names reach the same file, success is returned before the replace rules are
    // applied, so copying a file onto itself never gives QX_ERR_FILE_EXISTS. An error from
    // equivalent, such as for a target that does not exist, falls through.
    if (!target_link && fs::equivalent(source, target, ec) && !ec) return 0; // onto itself: nothing to do
    // A link in the target's place is not followed, so a link to a folder is replaced rather than
    // reported as a folder.
    fs::file_type target_type = target_link ? fs::file_type::symlink : type_of(target);
    if (target_type == fs::file_type::directory) return QX_ERR_FILE_IS_FOLDER;
    if (target_type != fs::file_type::not_found) {
        // Replacing needs QX_FILE_COPY_REPLACE without QX_FILE_COPY_KEEP, so KEEP wins when both
        // are set.
        bool replace = (options & QX_FILE_COPY_REPLACE) != 0 && (options & QX_FILE_COPY_KEEP) == 0;
        if (!replace) return QX_ERR_FILE_EXISTS;
        if (!target_link && is_read_only(target)) return QX_ERR_FILE_READ_ONLY;
        // The target keeps the name (and case) it has on disk, as the resolution found it.
    }
    if (move) {
        ec.clear();
        // rename replaces an existing target in a single step.
        fs::rename(source, target, ec);
        if (!ec) {
            // After a successful move the folder is synced so that the new name lasts.
            flush_folder_of(target);
            return 0;
        }
        // Any rename error, not only one between file systems, leads to the copy path below.
        ec.clear(); // another file system: copy, then remove
    }
    if (int rc = copy_whole(source, target)) return rc;
    if (move) {
        // The source is removed only after the copy has succeeded. If the removal fails, both
        // files remain and QX_ERR_FILE_ACCESS is returned.
        fs::remove(source, ec);
        if (ec) return QX_ERR_FILE_ACCESS;
    }
    return 0;
}

// An existing folder counts as success, so the call can be repeated. With parents, missing
// ancestors are made first by recursion: for "/a/b/c" when only "/a" exists, "/a/b" is made and
// then "/a/b/c".
int create_folder(const fs::path& native, bool parents) {
    fs::file_type type = type_of(native);
    if (type == fs::file_type::directory) return 0;
    if (type != fs::file_type::not_found) return QX_ERR_FILE_EXISTS;
    fs::path parent = native.parent_path();
    if (type_of(parent) != fs::file_type::directory) {
        // parent == native ends the recursion at the root, whose parent_path is itself.
        if (!parents || parent == native) return QX_ERR_FOLDER_NOT_FOUND;
        if (int rc = create_folder(parent, true)) return rc;
    }
    std::error_code ec;
    fs::create_directory(native, ec);
    return ec ? QX_ERR_FILE_ACCESS : 0;
}

// A name that ends in a space or a dot, such as "part." or "part ", is refused. A ':' is refused
// too, which is why uc4574 strips a drive prefix before checking.
bool valid_file_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name) {
        if (static_cast<unsigned char>(c) < 32) return false;
        if (std::string_view("<>:\"|?*").find(c) != std::string_view::npos) return false;
    }
    return name.back() != ' ' && name.back() != '.';
}

} // namespace
} // namespace qx

using namespace qx;

// kind is 0 when nothing is there, 1 for anything that is not a folder, and 2 for a folder. Links
// are followed, so a dangling link reads 0. An unmapped drive reads as absent with success, and
// other resolve errors are returned.
extern "C" int QX_FILE_ask_exists(const char* spec, int* kind) {
    QX_CHECK_FAIL("QX_FILE_ask_exists");
    if (kind == nullptr) return QX_ERR_FILE_BAD_SPEC;
    *kind = 0;
    fs::path native;
    int rc = resolve(spec != nullptr ? spec : "", native);
    if (rc == QX_ERR_FILE_NO_DRIVE) return 0;
    if (rc) return rc;
    fs::file_type type = type_of(native);
    if (type == fs::file_type::directory)
        *kind = 2;
    else if (type != fs::file_type::not_found && type != fs::file_type::none)
        *kind = 1;
    return 0;
}

// Unlike QX_FILE_ask_exists, this looks at the link itself and not at what it points to.
extern "C" int QX_FILE_ask_link(const char* spec, int* link) {
    QX_CHECK_FAIL("QX_FILE_ask_link");
    if (link == nullptr) return QX_ERR_FILE_BAD_SPEC;
    *link = 0;
    fs::path native;
    int rc = resolve(spec != nullptr ? spec : "", native);
    if (rc == QX_ERR_FILE_NO_DRIVE) return 0;
    if (rc) return rc;
    // A separator at the end would make the system look through the link.
    while (native.has_parent_path() && !native.has_filename() && native != native.root_path())
        native = native.parent_path();
    std::error_code ec;
    *link = fs::is_symlink(fs::symlink_status(native, ec)) ? 1 : 0;
    return 0;
}

extern "C" int QX_FILE_copy(const char* from, const char* to, int options, int from_type, int to_type) {
    QX_CHECK_FAIL("QX_FILE_copy");
    return copy_file(from, to, options, from_type, to_type);
}

extern "C" int QX_FILE_move(const char* from, const char* to, int options, int from_type, int to_type) {
    QX_CHECK_FAIL("QX_FILE_move");
    // The same checks and replace options apply as for QX_FILE_copy; only the move flag is added.
    return copy_file(from, to, options | QX_FILE_COPY_MOVE, from_type, to_type);
}

extern "C" int QX_FILE_delete(const char* spec, int type) {
    QX_CHECK_FAIL("QX_FILE_delete");
    fs::path native;
    // The type adds ".prt" as it does for copies. The checks follow links but fs::remove does not,
    // so deleting a link to a file removes the link and keeps its target.
    if (int rc = resolve(typed_spec(spec, type), native)) return rc;
    fs::file_type kind = type_of(native);
    if (kind == fs::file_type::not_found) return QX_ERR_FILE_NOT_FOUND;
    if (kind == fs::file_type::directory) return QX_ERR_FILE_IS_FOLDER;
    if (is_read_only(native)) return QX_ERR_FILE_READ_ONLY;
    std::error_code ec;
    fs::remove(native, ec);
    return ec ? QX_ERR_FILE_ACCESS : 0;
}

extern "C" int QX_FILE_delete_folder(const char* spec) {
    QX_CHECK_FAIL("QX_FILE_delete_folder");
    fs::path native;
    if (int rc = resolve(spec != nullptr ? spec : "", native)) return rc;
    std::error_code ec;
    // symlink_status is used, so a link to a folder is not a folder here and gives
    // QX_ERR_FILE_NOT_FOLDER.
    const fs::file_status link = fs::symlink_status(native, ec);
    if (link.type() == fs::file_type::not_found) return QX_ERR_FOLDER_NOT_FOUND;
    if (link.type() != fs::file_type::directory) return QX_ERR_FILE_NOT_FOLDER;
    // Only an empty folder is removed. An error while looking reads as access denied rather than
    // as not empty.
    if (!fs::is_empty(native, ec) || ec) return ec ? QX_ERR_FILE_ACCESS : QX_ERR_FOLDER_NOT_EMPTY;
    fs::remove(native, ec);
    return ec ? QX_ERR_FILE_ACCESS : 0;
}

extern "C" int QX_FILE_make_writable(const char* spec) {
    QX_CHECK_FAIL("QX_FILE_make_writable");
    fs::path native;
    if (int rc = resolve(spec != nullptr ? spec : "", native)) return rc;
    fs::file_type kind = type_of(native);
    if (kind == fs::file_type::not_found) return QX_ERR_FILE_NOT_FOUND;
    if (kind == fs::file_type::directory) return QX_ERR_FILE_IS_FOLDER;
    std::error_code ec;
    // The add option keeps the other permission bits and sets owner read and write; group and
    // other bits are untouched.
    fs::permissions(native, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
    return ec ? QX_ERR_FILE_ACCESS : 0;
}

extern "C" int QX_FILE_create_folder(const char* spec, int parents) {
    QX_CHECK_FAIL("QX_FILE_create_folder");
    fs::path native;
    if (int rc = resolve(spec != nullptr ? spec : "", native)) return rc;
    return create_folder(native, parents != 0);
}

// Takes the last name of the specification. The folder is dropped, a "C:" prefix is dropped when
// there is no separator, and with the part type a ".prt" ending in any case is dropped.
// "C:\\work\\A.PRT" gives "A", and "C:name" gives "name". Text ending in a separator has no name
// and is refused.
extern "C" int uc4574(const char* spec, int type, char* name) {
    QX_CHECK_FAIL("uc4574");
    // The output is emptied first so that a failing call leaves no stale text behind.
    if (name != nullptr) name[0] = '\0';
    std::string text = spec != nullptr ? spec : "";
    size_t cut = text.find_last_of("\\/");
    std::string base = cut == std::string::npos ? text : text.substr(cut + 1);
    if (cut == std::string::npos && base.size() >= 2 && base[1] == ':') base = base.substr(2);
    if (!valid_file_name(base)) return QX_ERR_FILE_BAD_SPEC;
    if (type == QX_FILE_TYPE_PART && ends_with_part_extension(base)) base.resize(base.size() - 4);
    return write_output(name, base);
}

// With the folder type, trailing separators are trimmed except a lone one and the one in "C:\\".
// So "C:\\a\\b\\" gives folder "C:\\a" and name "b", while "C:\\" gives folder "C:\\" and an empty
// name.
extern "C" int QX_FILE_split_spec(const char* spec, int type, char* folder, char* name) {
    QX_CHECK_FAIL("QX_FILE_split_spec");
    if (folder != nullptr) folder[0] = '\0';
    if (name != nullptr) name[0] = '\0';
    std::string text = spec != nullptr ? spec : "";
    if (type == QX_FILE_TYPE_FOLDER)
        while (text.size() > 1 && is_path_separator(text.back()) && !(text.size() == 3 && text[1] == ':'))
            text.pop_back();
    if (text.empty()) return QX_ERR_FILE_BAD_SPEC;
    size_t cut = text.find_last_of("\\/");
    std::string head, tail;
    if (cut == std::string::npos) {
        if (text.size() >= 2 && text[1] == ':') { // "C:name"
            head = text.substr(0, 2);
            tail = text.substr(2);
        } else {
            tail = text;
        }
    } else {
        head = text.substr(0, cut);
        tail = text.substr(cut + 1);
        // Keep the separator of a root: "C:\x" -> "C:\", "\x" -> "\".
        if (head.empty() || (head.size() == 2 && head[1] == ':')) head = text.substr(0, cut + 1);
    }
    // The folder is written first. If it is too long, the call returns at once and the name stays
    // empty.
    if (int rc = write_output(folder, head)) return rc;
    return write_output(name, tail);
}

// Folder "a/b" with name "c" and the part type gives "a/b/c.prt". Folder "C:" holds no separator,
// so with name "x" it gives "C:\\x". An empty folder gives the name alone, and an empty name gives
// the folder as it is without ".prt".
extern "C" int QX_FILE_join_spec(const char* folder, const char* name, int type, char* spec) {
    QX_CHECK_FAIL("QX_FILE_join_spec");
    if (spec != nullptr) spec[0] = '\0';
    std::string head = folder != nullptr ? folder : "";
    std::string tail = name != nullptr ? name : "";
    if (type == QX_FILE_TYPE_PART && !tail.empty() && !ends_with_part_extension(tail)) tail += ".prt";
    std::string text = head;
    // The folder's own separator joins (the last one it holds; '\\' when it has none), so that a
    // folder written with '/' does not come back with a mixed spelling.
    if (!head.empty() && !tail.empty() && !is_path_separator(head.back())) {
        size_t last = head.find_last_of("/\\");
        text += last == std::string::npos ? '\\' : head[last];
    }
    text += tail;
    return write_output(spec, text);
}

extern "C" int QX_FILE_scan_begin(const char* folder, const char* pattern, int options) {
    // Returns a positive scan id or a negated host code. A positive injected code is negated in
    // the same way.
    if (int injected = injected_failure("QX_FILE_scan_begin")) return injected > 0 ? -injected : injected;
    fs::path native;
    if (int rc = resolve(folder != nullptr ? folder : "", native)) return -rc;
    fs::file_type kind = type_of(native);
    if (kind == fs::file_type::not_found) return -QX_ERR_FOLDER_NOT_FOUND;
    if (kind != fs::file_type::directory) return -QX_ERR_FILE_NOT_FOLDER;
    Scan scan;
    std::error_code ec;
    // The whole listing is read now, so the scan does not depend on the folder afterwards.
    fs::directory_iterator it(native, ec);
    if (ec) return -QX_ERR_FILE_ACCESS;
    std::string wanted = pattern != nullptr ? pattern : "";
    for (const auto& entry : it) {
        std::string entry_name = entry.path().filename().string();
        if (!matches(wanted, entry_name)) continue;
        std::error_code type_ec;
        // A type error leaves is_folder false and keeps the entry as a non-folder. A link to a
        // folder counts as a folder.
        bool is_folder = entry.is_directory(type_ec);
        // Folders are listed only with QX_FILE_SCAN_FOLDERS, while every other matching entry is
        // listed.
        if (is_folder && (options & QX_FILE_SCAN_FOLDERS) == 0) continue;
        // A pipe or device is never a part, whatever its name: reading one would not end.
        const bool regular = !is_folder && entry.is_regular_file(type_ec);
        int type = is_folder ? QX_FILE_TYPE_FOLDER
                             : (regular && ends_with_part_extension(entry_name) ? QX_FILE_TYPE_PART
                                                                                : QX_FILE_TYPE_OTHER);
        scan.entries.push_back({entry_name, type});
    }
    // The same case-folding order as path lookup is used, so "a.prt" comes before "B.prt", and
    // names that differ only in case are ordered by their bytes.
    std::sort(scan.entries.begin(), scan.entries.end(),
              [](const ScanEntry& a, const ScanEntry& b) { return file_name_less(a.name, b.name); });
    FileLayer& f = files();
    std::lock_guard<std::mutex> guard(f.lock);
    // The id is taken under the lock, so concurrent scans never share one.
    int id = f.next_scan++;
    f.scans.emplace(id, std::move(scan));
    return id;
}

// When the entries are used up, the call returns 0 with an empty name and a type of -1, and the
// scan stays open until QX_FILE_scan_end.
extern "C" int QX_FILE_scan_next(int scan, char* name, int* type) {
    QX_CHECK_FAIL("QX_FILE_scan_next");
    if (name != nullptr) name[0] = '\0';
    if (type != nullptr) *type = -1;
    FileLayer& f = files();
    std::lock_guard<std::mutex> guard(f.lock);
    auto it = f.scans.find(scan);
    if (it == f.scans.end()) return QX_ERR_FILE_BAD_SCAN;
    Scan& s = it->second;
    // The end of the scan is told apart from a returned entry only by the empty name, since both
    // return 0.
    if (s.next >= s.entries.size()) return 0;
    const ScanEntry& entry = s.entries[s.next++];
    if (type != nullptr) *type = entry.type;
    // next has already moved on, so an entry whose name does not fit gives
    // QX_ERR_FILE_SPEC_TOO_LONG and the following call returns the next entry.
    return write_output(name, entry.name);
}

// Runs without QX_FILE_scan_end's own QX_CHECK_FAIL. An id that is unknown or already ended gives
// QX_ERR_FILE_BAD_SCAN.
extern "C" int QX_FILE_scan_end(int scan) {
    FileLayer& f = files();
    std::lock_guard<std::mutex> guard(f.lock);
    return f.scans.erase(scan) == 1 ? 0 : QX_ERR_FILE_BAD_SCAN;
}

// Replaces any earlier folder for the kind. A null folder stores empty text, which
// QX_FILE_ask_default_folder returns just as it does for an unset kind.
extern "C" int uc4566(int kind, const char* folder) {
    QX_CHECK_FAIL("uc4566");
    FileLayer& f = files();
    std::lock_guard<std::mutex> guard(f.lock);
    f.default_folders[kind] = folder != nullptr ? folder : "";
    return 0;
}

// An unset kind gives empty text and success.
extern "C" int QX_FILE_ask_default_folder(int kind, char* folder) {
    QX_CHECK_FAIL("QX_FILE_ask_default_folder");
    std::string text;
    {
        // The lock covers only the lookup and is released before the buffer is written.
        FileLayer& f = files();
        std::lock_guard<std::mutex> guard(f.lock);
        auto it = f.default_folders.find(kind);
        if (it != f.default_folders.end()) text = it->second;
    }
    return write_output(folder, text);
}

// Returns null on any failure, including a null mode. The mode uses fopen's letters.
extern "C" FILE* QX_FILE_open_stream(const char* spec, const char* mode) {
    if (injected_failure("QX_FILE_open_stream") != 0 || mode == nullptr) return nullptr;
    fs::path native;
    if (resolve(spec != nullptr ? spec : "", native) != 0) return nullptr;
    // Modes that do not start with 'w' or 'a' are read modes and go straight to fopen, which
    // follows links.
    if (mode[0] != 'w' && mode[0] != 'a') return std::fopen(native.c_str(), mode);
    // A file opened for writing is written where it is named: a link planted in its place is
    // replaced by a new file, never written through.
    std::error_code ec;
    // A link is removed first. O_NOFOLLOW then makes open fail if a link appears in that place
    // again between the two steps.
    if (fs::is_symlink(fs::symlink_status(native, ec)) && !fs::remove(native, ec)) return nullptr;
    // "a+" gives O_RDWR|O_APPEND and "wb" gives O_WRONLY|O_TRUNC. New files get 0666 less the
    // process umask.
    const int flags = O_CREAT | O_NOFOLLOW | O_CLOEXEC | (std::strchr(mode, '+') ? O_RDWR : O_WRONLY) |
                      (mode[0] == 'w' ? O_TRUNC : O_APPEND);
    const int fd = ::open(native.c_str(), flags, 0666);
    if (fd < 0) return nullptr;
    FILE* stream = ::fdopen(fd, mode);
    // When fdopen fails, the descriptor is still open and is closed here.
    if (stream == nullptr) ::close(fd);
    return stream;
}

// Only paths set through QX_TEST_set_file_in_use count as held. The native spelling from resolve
// is compared, so both calls must resolve to the same text.
extern "C" int QX_FILE_ask_exclusive(const char* spec) {
    QX_CHECK_FAIL("QX_FILE_ask_exclusive");
    fs::path native;
    if (int rc = resolve(spec != nullptr ? spec : "", native)) return rc;
    fs::file_type kind = type_of(native);
    if (kind == fs::file_type::not_found) return QX_ERR_FILE_NOT_FOUND;
    if (kind == fs::file_type::directory) return QX_ERR_FILE_IS_FOLDER;
    FileLayer& f = files();
    std::lock_guard<std::mutex> guard(f.lock);
    return f.held.count(native.string()) ? QX_ERR_FILE_IN_USE : 0;
}

// Reports how many scans are still open, so a check can tell whether each QX_FILE_scan_begin was
// matched by QX_FILE_scan_end.
extern "C" int QX_TEST_ask_open_scans(void) {
    FileLayer& f = files();
    std::lock_guard<std::mutex> guard(f.lock);
    return int(f.scans.size());
}

extern "C" void QX_TEST_set_file_in_use(const char* spec, int held) {
    fs::path native;
    // A specification that cannot be resolved is ignored without an error.
    if (resolve(spec != nullptr ? spec : "", native) != 0) return;
    FileLayer& f = files();
    std::lock_guard<std::mutex> guard(f.lock);
    if (held)
        f.held.insert(native.string());
    else
        f.held.erase(native.string());
}

extern "C" void QX_TEST_map_drive(const char* drive, const char* folder) {
    if (drive == nullptr) return;
    // A null or empty folder removes the mapping. A drive text that drive_key rejects changes
    // nothing in either call.
    if (folder == nullptr || *folder == '\0')
        qx::unmap_drive(drive);
    else
        qx::map_drive(drive, folder);
}
