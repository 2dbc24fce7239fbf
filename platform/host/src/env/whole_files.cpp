// Writing files whole or not at all (qx/whole_files.h).
#include "qx/whole_files.h"

#include "model/faults.h"
#include "qx/files.h"
#include "qx/transcript.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <pwd.h>
#include <set>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace qx {
namespace {

constexpr size_t kMaxNameBytes = 255;
// A note is read whole up to this size, and no writer makes a larger one (it refuses the
// replacement first): far above the note of a replacement of ten thousand files of the longest
// names, and read and judged in a fraction of a second.
constexpr size_t kMaxNoteBytes = size_t(16) << 20;
// How many files a message about one note names before it counts the rest.
constexpr size_t kMaxNamesTold = 20;
// How many names a working file is tried under before the write is refused.
constexpr int kWorkingNameTries = 1000;
// The first line of a note: its kind and layout.
constexpr const char* kNoteHeader = "replace\t2";
// The folder's lock file: made by whoever takes the lock, removed by whoever lets it go.
constexpr const char* kLockFileName = ".~lock~";
// The name under which a test makes a rename of a working file over its target fail.
constexpr const char* kRenameCall = "QX_FILE_put_in_place";

std::atomic<unsigned> working_counter{0};
std::atomic<int> folder_lock_wait_ms{30000};

// The folder locks this process holds (by the folder's device and inode): the open lock file, its
// name, and how many holders share it.
struct HeldFolderLock {
    int fd = -1;
    int depth = 0;
    fs::path file;
};
using FileId = std::pair<unsigned long long, unsigned long long>;
std::mutex& folder_locks_mutex() {
    static auto* mutex = new std::mutex();
    return *mutex;
}
std::map<FileId, HeldFolderLock>& folder_locks() {
    static auto* locks = new std::map<FileId, HeldFolderLock>();
    return *locks;
}

FileId id_of(const struct stat& st) {
    return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

bool holds_folder_lock(const fs::path& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return false;
    std::lock_guard<std::mutex> guard(folder_locks_mutex());
    return folder_locks().count(id_of(st)) != 0;
}

// The working files, kept old files and notes this process made and has not put in place or
// removed yet (by identity): the settling of another writer's leftovers never takes them. A working
// file made outside the folder's lock keeps its own lock (`fd`) while it lives, so that a settler
// in another process (another PID namespace too) sees that its writer runs.
struct OwnFile {
    fs::path path;
    int fd = -1;
};
std::mutex& own_files_mutex() {
    static auto* mutex = new std::mutex();
    return *mutex;
}
std::map<FileId, OwnFile>& own_files() {
    static auto* files = new std::map<FileId, OwnFile>();
    return *files;
}
size_t& own_files_checked() {
    static size_t checked = 0;
    return checked;
}

void note_own_file(const struct stat& st, const fs::path& path, int fd) {
    std::lock_guard<std::mutex> guard(own_files_mutex());
    auto& files = own_files();
    // Names a caller removed past these functions are let go now and then.
    if (files.size() > 2 * own_files_checked() + 64) {
        for (auto it = files.begin(); it != files.end();) {
            struct stat now {};
            if (::lstat(it->second.path.c_str(), &now) == 0 && id_of(now) == it->first) {
                ++it;
                continue;
            }
            if (it->second.fd >= 0) ::close(it->second.fd);
            it = files.erase(it);
        }
        own_files_checked() = files.size();
    }
    auto [it, added] = files.emplace(id_of(st), OwnFile{path, fd});
    if (!added) {
        if (it->second.fd >= 0) ::close(it->second.fd);
        it->second = OwnFile{path, fd};
    }
}

// Forgets an own file about to be renamed or removed (its lock ends with it).
void forget_own_file(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return;
    std::lock_guard<std::mutex> guard(own_files_mutex());
    auto it = own_files().find(id_of(st));
    if (it == own_files().end()) return;
    if (it->second.fd >= 0) ::close(it->second.fd);
    own_files().erase(it);
}

bool is_own_file(const struct stat& st) {
    std::lock_guard<std::mutex> guard(own_files_mutex());
    return own_files().count(id_of(st)) != 0;
}

void remove_own_file(const fs::path& path) {
    forget_own_file(path);
    ::unlink(path.c_str());
}

// The longest head of `name` within `max` bytes that does not end inside a UTF-8 character.
std::string name_head(const std::string& name, size_t max) {
    if (name.size() <= max) return name;
    size_t cut = max;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    return name.substr(0, cut);
}

std::string scheme_prefix(long pid, unsigned number, char kind) {
    return ".~" + std::to_string(pid) + "." + std::to_string(number) + kind + "~";
}

std::string scheme_leaf(long pid, const std::string& leaf, unsigned number, char kind) {
    const std::string prefix = scheme_prefix(pid, number, kind);
    return prefix + name_head(leaf, kMaxNameBytes - prefix.size());
}

fs::path scheme_name(const fs::path& target, unsigned number, char kind) {
    return target.parent_path() / scheme_leaf(::getpid(), target.filename().string(), number, kind);
}

// The folder a target lies in ("." for a bare name).
fs::path folder_of(const fs::path& target) {
    fs::path folder = target.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

// The name under which a test makes the flush of a folder fail (as a disk that reports EIO).
constexpr const char* kFlushFolderCall = "QX_FILE_flush_folder";

// Flushes the folder's names to the disk. A folder this session may write but not read is flushed
// through a file in it (`inside`), with the whole file system.
bool flush_folder(const fs::path& folder, const fs::path& inside = {}) {
    if (named_failure(kFlushFolderCall) != 0) return false;
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == EACCES && !inside.empty()) {
        fd = ::open(inside.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return false;
        const bool ok = ::syncfs(fd) == 0;
        ::close(fd);
        return ok;
    }
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return ok;
}

int write_all(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        done += static_cast<size_t>(n);
    }
    return 0;
}

// Flushes a filled file to the disk.
int flush_file(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return file_code_of_errno(errno);
    const int rc = ::fsync(fd) == 0 ? 0 : file_code_of_errno(errno);
    ::close(fd);
    return rc;
}

// What a file is: its identity and size (all 0 when there is no file of that name).
struct FileState {
    unsigned long long dev = 0, ino = 0, size = 0;
    bool operator==(const FileState& o) const { return dev == o.dev && ino == o.ino && size == o.size; }
    bool present() const { return ino != 0 || dev != 0; }
};
// Whether a file found now is the file a note recorded: a missing file is never one (its all-zero
// state proves nothing, whatever a note says).
bool is_recorded(const FileState& now, const FileState& recorded) {
    return now.present() && now == recorded;
}
bool is_same_file(const FileState& now, const FileState& recorded) {
    return now.present() && now.dev == recorded.dev && now.ino == recorded.ino;
}
FileState state_of(const fs::path& file) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) return {};
    return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
            static_cast<unsigned long long>(st.st_size)};
}

// Names in a note: a tab, a line end and a backslash are written as \t, \n and \\.
std::string note_escape(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}
bool note_unescape(const std::string& text, std::string* name) {
    name->clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            *name += text[i];
            continue;
        }
        if (++i == text.size()) return false;
        if (text[i] == '\\')
            *name += '\\';
        else if (text[i] == 't')
            *name += '\t';
        else if (text[i] == 'n')
            *name += '\n';
        else
            return false;
    }
    return true;
}

// A replacement's note: a header line, then one line per file: the working file, the target, the
// kept old file (or nothing), and what the working file and the kept file were when the note was
// written (device, inode, size of each).
struct NoteLine {
    std::string working, target, kept;
    FileState working_state, kept_state;
};

std::string note_line_text(const NoteLine& line) {
    auto state = [](const FileState& s) {
        return std::to_string(s.dev) + "\t" + std::to_string(s.ino) + "\t" + std::to_string(s.size);
    };
    return note_escape(line.working) + "\t" + note_escape(line.target) + "\t" + note_escape(line.kept) +
           "\t" + state(line.working_state) + "\t" + state(line.kept_state) + "\n";
}

// The fields of a line split at its tabs.
std::vector<std::string> note_fields(const std::string& line) {
    std::vector<std::string> fields;
    size_t at = 0;
    for (;;) {
        const size_t tab = line.find('\t', at);
        fields.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
        if (tab == std::string::npos) return fields;
        at = tab + 1;
    }
}

bool note_number(const std::string& text, unsigned long long* value) {
    if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    errno = 0;
    *value = std::strtoull(text.c_str(), nullptr, 10);
    return errno == 0;
}

// The text of a note (a plain file of at most kMaxNoteBytes); false when it cannot be read whole.
bool read_note_text(const fs::path& note, std::string* text) {
    const int fd = ::open(note.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
              static_cast<unsigned long long>(st.st_size) <= kMaxNoteBytes;
    if (ok) {
        text->resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        while (ok && done < text->size()) {
            const ssize_t n = ::read(fd, text->data() + done, text->size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) ok = false;
            done += n > 0 ? static_cast<size_t>(n) : 0;
        }
    }
    ::close(fd);
    return ok;
}

// What a note says, read by its name: its lines when every line names only the working and kept
// files of the note's own run (its process and number) and a file of its own folder. Empty (with
// `bad` true) when any line does not: such a note is not acted on at all.
std::vector<NoteLine> read_note(const std::string& note_name, const std::string& text, bool* bad) {
    std::vector<NoteLine> lines;
    *bad = true;
    const long pid = working_file_owner(note_name);
    const size_t dot = note_name.find('.', 2);
    unsigned long long set = 0;
    if (pid == 0 || dot == std::string::npos ||
        !note_number(note_name.substr(dot + 1, note_name.find('j', dot) - dot - 1), &set) ||
        note_name != scheme_leaf(pid, "replace", static_cast<unsigned>(set), 'j'))
        return {};
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kNoteHeader) return {};
    auto plain = [](const std::string& name) {
        return !name.empty() && name.find('/') == std::string::npos && name != "." && name != ".." &&
               name.find('\0') == std::string::npos && name != kLockFileName;
    };
    while (std::getline(in, line)) {
        const std::vector<std::string> f = note_fields(line);
        NoteLine entry;
        if (f.size() != 9 || !note_unescape(f[0], &entry.working) || !note_unescape(f[1], &entry.target) ||
            !note_unescape(f[2], &entry.kept) || !note_number(f[3], &entry.working_state.dev) ||
            !note_number(f[4], &entry.working_state.ino) || !note_number(f[5], &entry.working_state.size) ||
            !note_number(f[6], &entry.kept_state.dev) || !note_number(f[7], &entry.kept_state.ino) ||
            !note_number(f[8], &entry.kept_state.size))
            return {};
        // The target is a file of the folder, not a file of the scheme; the working file is one of
        // this run's for that target; the kept file is the one this run keeps for it.
        const size_t index = lines.size();
        if (!plain(entry.target) || working_file_owner(entry.target) != 0 || !plain(entry.working) ||
            working_file_owner(entry.working) != pid)
            return {};
        const size_t tilde = entry.working.find('~', 2);
        if (tilde == std::string::npos || entry.working[tilde - 1] != 'w' ||
            entry.working.substr(tilde + 1) != name_head(entry.target, kMaxNameBytes - (tilde + 1)))
            return {};
        if (!entry.kept.empty() && entry.kept != scheme_leaf(pid, entry.target + "." + std::to_string(index),
                                                             static_cast<unsigned>(set), 'b'))
            return {};
        // A working file was there when the note was written: a line without one proves nothing.
        if (!entry.working_state.present() || entry.kept.empty() != !entry.kept_state.present()) return {};
        lines.push_back(std::move(entry));
    }
    *bad = lines.empty();
    return lines;
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (size_t i = 0; i < names.size() && i < kMaxNamesTold; ++i)
        text += (text.empty() ? "" : ", ") + names[i];
    if (names.size() > kMaxNamesTold)
        text += " and " + std::to_string(names.size() - kMaxNamesTold) + " more";
    return text;
}

// The notes this process judged and left where they are (unreadable, over-large, naming files
// not their run's, or proving nothing), by identity, size and times: told once, and not read
// again at every write into their folder. A note changed since is judged again.
using NoteMark = std::array<long long, 6>;
NoteMark note_mark(const struct stat& st) {
    return {static_cast<long long>(st.st_dev),          static_cast<long long>(st.st_ino),
            static_cast<long long>(st.st_size),         static_cast<long long>(st.st_mtim.tv_sec),
            static_cast<long long>(st.st_mtim.tv_nsec), static_cast<long long>(st.st_ctim.tv_nsec)};
}
std::mutex& judged_notes_mutex() {
    static auto* mutex = new std::mutex();
    return *mutex;
}
std::set<NoteMark>& judged_notes() {
    static auto* notes = new std::set<NoteMark>();
    return *notes;
}
bool note_judged(const struct stat& st) {
    std::lock_guard<std::mutex> guard(judged_notes_mutex());
    return judged_notes().count(note_mark(st)) != 0;
}
void judge_note(const fs::path& note) {
    struct stat st {};
    if (::lstat(note.c_str(), &st) != 0) return;
    std::lock_guard<std::mutex> guard(judged_notes_mutex());
    judged_notes().insert(note_mark(st));
}

// Settles the note of a replacement whose writer is gone (the caller holds the folder's lock, so
// no writer of such a note runs). Only what the note proves is acted on: a working or kept file
// is that run's when it is still the file the note recorded, and a target is put back only when
// it is still the file that run left there. A replacement cut short (a recorded working file still
// there) is undone; a finished one stands. A target changed since is left as it stands, and a note
// that names anything but its own run's files changes nothing; `told` gets a line for each.
// Answers the number of names removed.
int settle_note(const fs::path& folder, const std::string& note_name, std::vector<std::string>* told) {
    std::string text;
    if (!read_note_text(folder / note_name, &text)) {
        judge_note(folder / note_name);
        if (told != nullptr)
            told->push_back("The note " + note_name + " of a stopped run in " + folder.string() +
                            " cannot be read whole: nothing was changed by it; no run needs it: remove " +
                            (folder / note_name).string());
        return 0;
    }
    bool bad = false;
    const std::vector<NoteLine> lines = read_note(note_name, text, &bad);
    if (bad) {
        judge_note(folder / note_name);
        if (told != nullptr)
            told->push_back("The note " + note_name + " in " + folder.string() +
                            " names files that are not its own run's: nothing was changed by it; it is "
                            "left there, and no run needs it: remove " +
                            (folder / note_name).string());
        return 0;
    }
    struct Line {
        bool working = false; // the recorded working file is still there: not put in place
        bool kept = false;    // the recorded kept old file is there
        bool placed = false;  // the target is the working file that run put in place
        bool old = false;     // the target is the file that was there before that run
    };
    std::vector<Line> seen(lines.size());
    bool unfinished = false, proven = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const NoteLine& l = lines[i];
        Line& s = seen[i];
        const FileState target = state_of(folder / l.target);
        s.working = is_recorded(state_of(folder / l.working), l.working_state);
        s.kept = !l.kept.empty() && is_recorded(state_of(folder / l.kept), l.kept_state);
        s.placed = !s.working && is_recorded(target, l.working_state);
        s.old = l.kept.empty() ? !target.present() : is_recorded(target, l.kept_state);
        unfinished = unfinished || s.working;
        proven = proven || s.working || s.kept || s.placed;
    }
    if (!proven) {
        // Nothing the note names is what its run left: a note of another folder or a copy.
        judge_note(folder / note_name);
        if (told != nullptr)
            told->push_back("The note " + note_name + " in " + folder.string() +
                            " names files its run did not leave there: nothing was changed by it; it "
                            "is left there, and no run needs it: remove " +
                            (folder / note_name).string());
        return 0;
    }
    std::vector<std::string> settled, changed, lost;
    for (size_t i = 0; i < lines.size(); ++i) {
        const NoteLine& l = lines[i];
        const Line& s = seen[i];
        const fs::path target = folder / l.target;
        if (unfinished && s.kept && !state_of(target).present()) {
            // The old file was moved aside (not linked: another user's) and the new one not put in
            // its place yet: the old one goes back.
            if (::rename((folder / l.kept).c_str(), target.c_str()) == 0)
                settled.push_back(l.target);
            else
                lost.push_back(l.target);
        } else if (unfinished && s.placed) {
            // Put back what was there before the replacement.
            if (l.kept.empty()) {
                ::unlink(target.c_str());
                settled.push_back(l.target);
            } else if (s.kept && ::rename((folder / l.kept).c_str(), target.c_str()) == 0) {
                settled.push_back(l.target);
            } else {
                lost.push_back(l.target);
            }
        } else if (s.placed || s.old || (!unfinished && !s.working)) {
            if (s.placed || s.old)
                settled.push_back(l.target);
            else
                changed.push_back(l.target);
        } else {
            changed.push_back(l.target);
        }
    }
    if (unfinished) flush_folder(folder);
    int removed = 0;
    // The run's own working and kept files go (a file of theirs changed in place since is still
    // theirs: the same file, by its identity).
    for (const NoteLine& l : lines) {
        if (is_same_file(state_of(folder / l.working), l.working_state) &&
            ::unlink((folder / l.working).c_str()) == 0)
            ++removed;
        if (!l.kept.empty() && is_same_file(state_of(folder / l.kept), l.kept_state) &&
            ::unlink((folder / l.kept).c_str()) == 0)
            ++removed;
    }
    if (::unlink((folder / note_name).c_str()) == 0) ++removed;
    if (told != nullptr) {
        if (!settled.empty())
            told->push_back("A replacement of " + joined(settled) + " that a stopped run cut short " +
                            (unfinished ? "was rolled back: the files are as they were before it"
                                        : "was finished: the files stand as that run wrote them"));
        if (!changed.empty())
            told->push_back("A replacement of " + joined(changed) + " that a stopped run cut short is not " +
                            (unfinished ? "rolled back" : "settled") +
                            " there: the file changed since that run stopped and is left as it stands");
        if (!lost.empty())
            told->push_back("A replacement of " + joined(lost) +
                            " that a stopped run cut short cannot be rolled back: the old file is gone; "
                            "the file stands as that run wrote it");
    }
    return removed;
}

// Removes a working file another process left, when its writer is gone: the file's lock (which a
// running writer holds) is taken first. True when it was removed.
bool remove_left_working_file(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat held {};
    bool removed = false;
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        struct stat now {};
        removed =
            ::lstat(file.c_str(), &now) == 0 && id_of(now) == id_of(held) && ::unlink(file.c_str()) == 0;
    }
    ::close(fd);
    return removed;
}

// The name of a user for a message: the login name, or the number.
std::string user_name(uid_t uid) {
    struct passwd entry {
    }, *found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
        return found->pw_name;
    return "#" + std::to_string(uid);
}

// Whether the files of other users in `folder` may be settled by this one: a folder its users
// share (group or others may write into it) and whose names each of them may rename and remove
// (no sticky bit). What settling does there (a rename or removal of a name) its writer could have
// done too; in any other folder another's name of the scheme (a note planted to have files renamed
// or removed) is never acted on.
bool settles_others(const fs::path& folder) {
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 &&
           (st.st_mode & S_ISVTX) == 0;
}

// Whether a working or claim file of another process is left by a run that stopped: its lock can
// be taken (a running writer holds it). -1 when it cannot be told (the file cannot be opened).
int left_by_stopped_run(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    const int left = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && !is_own_file(st) &&
                     ::flock(fd, LOCK_SH | LOCK_NB) == 0;
    ::close(fd);
    return left;
}

// The names in `folder` that runs no longer running may have left: notes of unfinished
// replacements, and working or claim files; not this process's own, nor notes judged already.
// Another user's are among them only where this user may settle them (settles_others); elsewhere
// they go to `foreign`, to be told.
void find_left_scheme_files(const fs::path& folder, std::vector<std::string>& notes,
                            std::vector<std::string>& working, std::vector<std::string>* foreign = nullptr) {
    notes.clear();
    working.clear();
    if (foreign != nullptr) foreign->clear();
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return;
    int others = -1; // whether other users' files are settled here: asked once, when one is found
    for (const auto& entry : it) {
        std::string name = entry.path().filename().string();
        struct stat st {};
        if (working_file_owner(name) == 0 || ::lstat(entry.path().c_str(), &st) != 0 ||
            !S_ISREG(st.st_mode) || is_own_file(st) || note_judged(st))
            continue;
        const size_t tilde = name.find('~', 2);
        const char kind = name[tilde - 1];
        if (kind != 'j' && kind != 'w' && kind != 'c' && kind != 'b') continue;
        // A kept old file is its note's to settle while the note is there; without it (its run
        // stopped after the replacement ended and its note went) it is an old file nobody needs,
        // unless it is a second name of another file.
        if (kind == 'b') {
            struct stat note {};
            const std::string note_name = name.substr(0, tilde - 1) + "j~replace";
            if (::lstat((folder / note_name).c_str(), &note) == 0 || st.st_nlink != 1) continue;
        }
        if (st.st_uid != ::geteuid()) {
            if (others < 0) others = settles_others(folder) ? 1 : 0;
            if (others == 0) {
                if (foreign != nullptr) foreign->push_back(std::move(name));
                continue;
            }
        }
        if (kind == 'j') notes.push_back(std::move(name));
        // A working file or a claim file: removed once its lock can be taken (its run is gone).
        else
            working.push_back(std::move(name));
    }
}

// Settles the folder (see remove_left_working_files); `wait_ms` < 0 waits as long as a writer does.
int settle_folder(const fs::path& folder, std::vector<std::string>* settled, int wait_ms) {
    std::vector<std::string> notes, working;
    // A folder nobody left anything in is only read: a library folder a session merely opens
    // parts from gets no lock file of its own. A lock file there is a writer's, at work or
    // killed: the lock is taken (waiting for a live one), and a killed one's file goes with it.
    std::vector<std::string> foreign;
    find_left_scheme_files(folder, notes, working, &foreign);
    struct stat lock_st {};
    const bool lock_file =
        ::lstat((folder / kLockFileName).c_str(), &lock_st) == 0 && S_ISREG(lock_st.st_mode);
    if (notes.empty() && working.empty() && foreign.empty() && !lock_file) return 0;
    // Settled by one process at a time, and never under a writer that replaces files there: what
    // is found under the lock has no writer putting it in place.
    FolderWriteLock lock(folder, wait_ms);
    if (lock.status() != 0) {
        if (settled != nullptr && lock.status() == QX_ERR_FOLDER_BUSY)
            settled->push_back("Another session writes into " + folder.string() +
                               ": what a stopped run may have left there was not settled, and its files "
                               "are read as they stand");
        return 0;
    }
    // A caller that does not tell the user itself (a writer settling before it writes) has the
    // host tell what was rolled back or left, as an open does.
    std::vector<std::string> told;
    if (settled == nullptr) settled = &told;
    find_left_scheme_files(folder, notes, working, &foreign);
    int removed = 0;
    // Unfinished replacements first: they may need the files kept beside them.
    for (const std::string& name : notes)
        removed += settle_note(folder, name, settled);
    for (const std::string& name : working) {
        if (remove_left_working_file(folder / name))
            ++removed;
        else if (left_by_stopped_run(folder / name) < 0)
            foreign.push_back(name); // another user's that this one may not open: told below
    }
    if (removed > 0) flush_folder(folder);
    // What a stopped run of another user left where this user may not settle it is told, once.
    for (const std::string& name : foreign) {
        const fs::path file = folder / name;
        const bool note = name[name.find('~', 2) - 1] == 'j';
        // A note is only written under the lock this settling holds: its run stopped.
        const int left = note ? 1 : left_by_stopped_run(file);
        if (left == 0) continue;
        struct stat st {};
        if (::lstat(file.c_str(), &st) != 0) continue;
        judge_note(file);
        const std::string user = user_name(st.st_uid);
        settled->push_back("The file " + name + " in " + folder.string() +
                           (left > 0 ? " was left by a stopped run" : " may be left by a stopped run") +
                           " of user " + user +
                           ": this user cannot settle it there, and nothing was changed "
                           "by it; a run of " +
                           user + " settles it, or the folder's owner removes it when no run of " + user +
                           " is writing there");
    }
    for (const std::string& line : told)
        transcript_add(TranscriptKind::Information, "Folder", line);
    return removed;
}

} // namespace

long working_file_owner(std::string_view name) {
    if (name.size() < 6 || name.substr(0, 2) != ".~") return 0;
    size_t i = 2;
    long pid = 0;
    const size_t pid_start = i;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9' && i - pid_start < 10)
        pid = pid * 10 + (name[i++] - '0');
    if (i == pid_start || i >= name.size() || name[i] != '.') return 0;
    const size_t number_start = ++i;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9')
        ++i;
    if (i == number_start || i + 1 >= name.size()) return 0;
    const char kind = name[i];
    if ((kind != 'w' && kind != 'b' && kind != 'j' && kind != 'c') || name[i + 1] != '~') return 0;
    return pid;
}

namespace {
// Makes a new file of the naming scheme for `target` (empty, never through a link, never one that
// was there), locked when `lock` holds: its open file (-1 on failure), its name and identity in
// `made` and `made_st`.
int make_scheme_file(const fs::path& target, char kind, bool lock, int flags, fs::path* made,
                     struct stat* made_st) {
    for (int tries = 0; tries < kWorkingNameTries; ++tries) {
        const fs::path path = scheme_name(target, working_counter++, kind);
        const int fd =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | flags, 0666);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return -1;
        struct stat st {
        }, now{};
        // A settler that took the new file first removes it: another name is tried.
        if ((lock && ::flock(fd, LOCK_EX | LOCK_NB) != 0) || ::fstat(fd, &st) != 0 ||
            ::lstat(path.c_str(), &now) != 0 || id_of(now) != id_of(st)) {
            ::close(fd);
            continue;
        }
        *made = path;
        *made_st = st;
        return fd;
    }
    return -1;
}
} // namespace

fs::path working_file_for(const fs::path& target) {
    // The name is taken by making the file: a writer that fills a file by its name then writes
    // into a file of its own. Made outside the folder's lock, the file is locked while it lives, so
    // that no settler takes it.
    const bool covered = holds_folder_lock(folder_of(target));
    fs::path working;
    struct stat st {};
    const int fd = make_scheme_file(target, 'w', !covered, 0, &working, &st);
    if (fd < 0) return {};
    if (covered) ::close(fd);
    note_own_file(st, working, covered ? -1 : fd);
    return working;
}

namespace {
// The claim files of this process, by the folder's identity: the open file (locked while this
// process lives), its name and the process that made it (a child made by fork has its own).
struct ClaimFile {
    fs::path path;
    int fd = -1;
    pid_t pid = 0;
};
std::mutex& claims_mutex() {
    static auto* mutex = new std::mutex();
    return *mutex;
}
std::map<FileId, ClaimFile>& claim_files() {
    static auto* files = new std::map<FileId, ClaimFile>();
    return *files;
}
// At the end of the process its claims end: the claim files go.
void remove_claim_files() {
    std::lock_guard<std::mutex> guard(claims_mutex());
    for (auto& [folder, claim] : claim_files()) {
        if (claim.pid != ::getpid()) continue;
        forget_own_file(claim.path);
        ::unlink(claim.path.c_str());
        ::close(claim.fd);
    }
    claim_files().clear();
}
} // namespace

void claim_new_file(const fs::path& file) {
    const fs::path folder = folder_of(file);
    struct stat folder_st {};
    if (::stat(folder.c_str(), &folder_st) != 0) return;
    static const bool removed_at_exit = std::atexit(remove_claim_files) == 0;
    (void)removed_at_exit;
    std::lock_guard<std::mutex> guard(claims_mutex());
    auto it = claim_files().find(id_of(folder_st));
    if (it != claim_files().end() && it->second.pid != ::getpid()) {
        claim_files().erase(it);
        it = claim_files().end();
    }
    if (it == claim_files().end()) {
        fs::path claim;
        struct stat st {};
        const int fd = make_scheme_file(folder / "claims", 'c', true, O_APPEND, &claim, &st);
        if (fd < 0) return;
        note_own_file(st, claim, -1);
        it = claim_files().emplace(id_of(folder_st), ClaimFile{claim, fd, ::getpid()}).first;
    }
    const std::string line = file.filename().string() + '\n';
    // A claim that cannot be written is no claim: the file is then judged as any other.
    (void)!::write(it->second.fd, line.data(), line.size());
}

bool claimed_by_other_session(const fs::path& file) {
    const fs::path folder = folder_of(file);
    const std::string name = file.filename().string();
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return false;
    for (const auto& entry : it) {
        const std::string leaf = entry.path().filename().string();
        const size_t tilde = working_file_owner(leaf) != 0 ? leaf.find('~', 2) : std::string::npos;
        if (tilde == std::string::npos || leaf[tilde - 1] != 'c') continue;
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        // A claim file that cannot be read (another user's, without read permission) may claim
        // the file: it is taken as a claim. One gone meanwhile claims nothing.
        if (fd < 0 && errno == ENOENT) continue;
        if (fd < 0) return true;
        struct stat st {};
        // Not this process's own claims, nor one whose lock can be taken (its run is gone).
        const bool live = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && !is_own_file(st) &&
                          ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        std::string text;
        bool whole = true;
        if (live && st.st_size > 0) {
            text.resize(static_cast<size_t>(std::min<off_t>(st.st_size, off_t(1) << 24)));
            const ssize_t got = ::pread(fd, text.data(), text.size(), 0);
            whole = got == static_cast<ssize_t>(text.size()) && st.st_size < (off_t(1) << 24);
            text.resize(got > 0 ? static_cast<size_t>(got) : 0);
        }
        ::close(fd);
        if (!whole) return true;
        for (size_t at = 0; at < text.size();) {
            const size_t end = std::min(text.find('\n', at), text.size());
            if (text.compare(at, end - at, name) == 0) return true;
            at = end + 1;
        }
    }
    return false;
}

bool working_file_left(const fs::path& file) {
    return working_file_owner(file.filename().string()) != 0 && left_by_stopped_run(file) == 1;
}

void remove_working_file(const fs::path& working) {
    if (!working.empty()) remove_own_file(working);
}

int file_code_of_errno(int error) {
    switch (error) {
    case 0:
        return 0;
    case ENOSPC:
    case EDQUOT:
        return QX_ERR_FILE_DISK_FULL;
    case ENOENT:
    case ENOTDIR:
        return QX_ERR_FOLDER_NOT_FOUND;
    case EISDIR:
        return QX_ERR_FILE_IS_FOLDER;
    case ENAMETOOLONG:
        return QX_ERR_FILE_BAD_SPEC;
    case EROFS:
        return QX_ERR_FILE_READ_ONLY;
    default:
        return QX_ERR_FILE_ACCESS;
    }
}

namespace {
// Tells why a rename of another user's file in a folder was refused (a sticky folder lets only a
// file's owner, or the folder's, rename it), naming the file, its owner and what to do. The code
// of the refusal.
int tell_rename_refusal(const fs::path& target, int error) {
    struct stat st {
    }, folder{};
    const int code = file_code_of_errno(error);
    if (error != EPERM && error != EACCES) return code;
    if (::lstat(target.c_str(), &st) != 0 || ::stat(folder_of(target).c_str(), &folder) != 0) return code;
    if (st.st_uid == ::geteuid()) return code;
    // Told once for a file as it is (a save asks before it writes and again as it puts in place).
    static std::mutex told_mutex;
    static std::set<std::array<unsigned long long, 3>> told;
    {
        std::lock_guard<std::mutex> guard(told_mutex);
        if (!told.insert({static_cast<unsigned long long>(st.st_dev),
                          static_cast<unsigned long long>(st.st_ino),
                          static_cast<unsigned long long>(st.st_ctim.tv_nsec)})
                 .second)
            return code;
    }
    const std::string owner = user_name(st.st_uid), dir = folder_of(target).string();
    if ((folder.st_mode & S_ISVTX) != 0)
        transcript_add(TranscriptKind::Error, "Folder",
                       "The file " + target.string() + " of user " + owner + " cannot be replaced by user " +
                           user_name(::geteuid()) + ": the folder " + dir +
                           " is sticky (only a file's owner or the folder's owner may rename or remove "
                           "files there); nothing was written; let " +
                           owner + " save it, or have the folder's owner clear the sticky bit (chmod o-t " +
                           dir + ")");
    else
        transcript_add(TranscriptKind::Error, "Folder",
                       "The file " + target.string() + " of user " + owner + " cannot be replaced by user " +
                           user_name(::geteuid()) + " in the folder " + dir + ": nothing was written; let " +
                           owner +
                           " save it, or have the folder's owner give its users write access to the folder");
    return code;
}
} // namespace

int check_replaceable(const fs::path& target) {
    struct stat folder {};
    if (::stat(folder_of(target).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))
        return QX_ERR_FOLDER_NOT_FOUND;
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) return errno == ENOENT ? 0 : file_code_of_errno(errno);
    if (S_ISLNK(st.st_mode)) return 0;
    if (S_ISDIR(st.st_mode)) return QX_ERR_FILE_IS_FOLDER;
    if (!S_ISREG(st.st_mode)) return QX_ERR_FILE_NOT_PLAIN;
    if ((st.st_mode & S_IWUSR) == 0) return QX_ERR_FILE_READ_ONLY;
    if (::access(folder_of(target).c_str(), W_OK) != 0) return QX_ERR_FILE_ACCESS;
    // A sticky folder lets only a file's owner (or the folder's) rename it: another user's file
    // there cannot be replaced, and nothing is begun.
    const uid_t self = ::geteuid();
    if ((folder.st_mode & S_ISVTX) != 0 && self != 0 && st.st_uid != self && folder.st_uid != self)
        return tell_rename_refusal(target, EPERM);
    return 0;
}

namespace {
// The new file takes the old one's access: its group (one of this user's groups; for a writer
// allowed to, its owner and any group) and its permissions, so that whoever could write the old
// file in a folder users share can write the new one. Set through the working file this run made
// (one name, its own), never through a name another put in its place.
int take_old_access(const fs::path& working, const struct stat& old) {
    const int fd = ::open(working.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return file_code_of_errno(errno);
    struct stat st {};
    int rc = 0;
    if (::fstat(fd, &st) != 0)
        rc = file_code_of_errno(errno);
    else if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || !is_own_file(st))
        rc = QX_ERR_FILE_ACCESS;
    mode_t mode = old.st_mode & 07777;
    if (rc == 0 && ::geteuid() == 0) {
        if ((st.st_uid != old.st_uid || st.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0)
            rc = file_code_of_errno(errno);
    } else if (rc == 0) {
        // A group this user is not in is not given: the folder's group then, when this user is in
        // it. In a folder its group may write into, a file of that group keeps the group's write,
        // so that the other users of the folder are not locked out of what this one saved.
        struct stat folder {
        }, now{};
        const bool shared =
            ::stat(folder_of(working).c_str(), &folder) == 0 && (folder.st_mode & S_IWGRP) != 0;
        if (st.st_gid != old.st_gid && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0 && shared &&
            st.st_gid != folder.st_gid)
            (void)!::fchown(fd, static_cast<uid_t>(-1), folder.st_gid);
        if (shared && ::fstat(fd, &now) == 0 && now.st_gid == folder.st_gid && (old.st_mode & S_IWUSR) != 0)
            mode |= S_IRGRP | S_IWGRP;
        // Set-id bits are not carried to a file of another owner.
        if (st.st_uid != old.st_uid) mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
    }
    // After the owner: a change of owner takes the set-id bits.
    if (rc == 0 && ::fchmod(fd, mode) != 0) rc = file_code_of_errno(errno);
    ::close(fd);
    return rc;
}
} // namespace

int put_in_place(const fs::path& working, const fs::path& target) {
    int rc = check_replaceable(target);
    struct stat old {};
    if (rc == 0 && ::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        rc = take_old_access(working, old);
    if (rc == 0) rc = flush_file(working);
    if (rc == 0) {
        forget_own_file(working);
        if (int injected = injected_failure(kRenameCall))
            rc = injected;
        else if (::rename(working.c_str(), target.c_str()) != 0)
            rc = tell_rename_refusal(target, errno);
    }
    if (rc != 0) {
        remove_own_file(working);
        return rc;
    }
    return flush_folder(folder_of(target), target) ? 0 : QX_ERR_FILE_NOT_FLUSHED;
}

namespace {
bool is_own_working_file(const fs::path& file) {
    struct stat st {};
    return working_file_owner(file.filename().string()) != 0 && ::lstat(file.c_str(), &st) == 0 &&
           is_own_file(st);
}
} // namespace

int write_whole_file_with(const fs::path& target, const std::function<int(const fs::path&)>& fill) {
    if (is_own_working_file(target)) {
        // One's own working file: it is not in place yet, so it is filled as it stands, and flushed
        // once, when it is put in place (not at each step of a writer that fills it in several).
        return fill(target);
    }
    if (int rc = check_replaceable(target)) return rc;
    // What a killed writer left is settled when no other writer is at work there (never waited for).
    settle_folder(folder_of(target), nullptr, 0);
    const fs::path working = working_file_for(target);
    if (working.empty()) return QX_ERR_FILE_ACCESS;
    if (int rc = fill(working)) {
        remove_own_file(working);
        return rc;
    }
    return put_in_place(working, target);
}

namespace {
// Writes `bytes` into `file` (made, or cut to nothing first); flushed to the disk when `flush`. A
// name that is not a plain file of one name (a pipe, a second name of another file) is not
// written through.
int write_bytes(const fs::path& file, std::string_view bytes, bool flush, bool fresh = false) {
    const int fd = ::open(
        file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (fresh ? O_EXCL : 0), 0666);
    if (fd < 0) return file_code_of_errno(errno);
    struct stat st {};
    int error = 0, code = 0;
    if (::fstat(fd, &st) != 0)
        error = errno;
    else if (!S_ISREG(st.st_mode))
        code = QX_ERR_FILE_NOT_PLAIN;
    else if (st.st_nlink > 1)
        code = QX_ERR_FILE_ACCESS;
    else if (st.st_size != 0 && ::ftruncate(fd, 0) != 0)
        error = errno;
    if (error == 0 && code == 0) error = write_all(fd, bytes);
    if (error == 0 && code == 0 && flush && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    return code != 0 ? code : file_code_of_errno(error);
}
} // namespace

int write_whole_file(const fs::path& target, std::string_view bytes) {
    // The working file is flushed when it is put in place (one's own, when its writer puts it).
    return write_whole_file_with(target,
                                 [&](const fs::path& file) { return write_bytes(file, bytes, false); });
}

int put_in_place_together(const std::vector<Replacement>& files) {
    if (files.empty()) return 0;
    auto drop_working = [&] {
        for (const Replacement& r : files)
            remove_own_file(r.working);
    };
    for (const Replacement& r : files)
        if (int rc = check_replaceable(r.target)) {
            drop_working();
            return rc;
        }
    const fs::path folder = folder_of(files[0].target);
    // Nobody else settles, or replaces files of, this folder meanwhile.
    FolderWriteLock lock(folder);
    if (int rc = lock.status()) {
        drop_working();
        return rc;
    }
    if (files.size() == 1) return put_in_place(files[0].working, files[0].target);
    // The old files are kept under working names (a second name of each, nothing copied), and a
    // note says which is which and what each file is, so that a kill before the last rename can be
    // undone, and only what this replacement left is acted on then.
    unsigned set = working_counter++;
    std::vector<fs::path> kept(files.size());
    std::vector<NoteLine> lines(files.size());
    std::string note = std::string(kNoteHeader) + "\n";
    int rc = 0;
    for (size_t i = 0; i < files.size() && rc == 0; ++i) {
        const Replacement& r = files[i];
        if (folder_of(r.target) != folder || folder_of(r.working) != folder) rc = QX_ERR_FILE_BAD_SPEC;
        if (rc == 0) rc = flush_file(r.working);
        NoteLine& line = lines[i];
        line.working = r.working.filename().string();
        line.target = r.target.filename().string();
        line.working_state = state_of(r.working);
        line.kept_state = state_of(r.target);
        if (line.kept_state.present()) {
            kept[i] = folder / scheme_leaf(::getpid(), line.target + "." + std::to_string(i), set, 'b');
            line.kept = kept[i].filename().string();
        }
        note += note_line_text(line);
    }
    // A note the reader would refuse is never made: the replacement is refused first.
    if (rc == 0 && note.size() > kMaxNoteBytes) rc = QX_ERR_FILE_BAD_SPEC;
    const fs::path note_file = folder / scheme_leaf(::getpid(), "replace", set, 'j');
    // The note is on the disk before the old files are kept and before the first rename; its name
    // and the kept files' names are, with one flush of the folder.
    if (rc == 0) rc = write_bytes(note_file, note, true, true);
    bool note_made = rc == 0;
    if (note_made) {
        struct stat st {};
        if (::lstat(note_file.c_str(), &st) == 0) note_own_file(st, note_file, -1);
    }
    // A file this user may not link (another user's, under the kernel's protection of hard links)
    // is kept by renaming it aside just before the new one takes its place: the note names it
    // alike, and a run stopped between the two renames is put back by the next settling.
    std::vector<char> aside(files.size(), 0), moved(files.size(), 0);
    for (size_t i = 0; i < files.size() && rc == 0; ++i) {
        if (kept[i].empty()) continue;
        if (::link(files[i].target.c_str(), kept[i].c_str()) != 0) {
            const int error = errno;
            if (error == EPERM || error == EACCES) {
                aside[i] = 1;
                continue;
            }
            rc = file_code_of_errno(error);
            kept[i].clear();
            break;
        }
        struct stat st {};
        if (::lstat(kept[i].c_str(), &st) == 0) note_own_file(st, kept[i], -1);
    }
    if (rc == 0 && !flush_folder(folder, note_file)) rc = QX_ERR_FILE_ACCESS;
    size_t placed = 0;
    for (; rc == 0 && placed < files.size(); ++placed) {
        const Replacement& r = files[placed];
        struct stat old {};
        if (::lstat(r.target.c_str(), &old) == 0 && S_ISREG(old.st_mode) &&
            (rc = take_old_access(r.working, old)))
            break;
        if (aside[placed]) {
            if (int injected = injected_failure(kRenameCall)) {
                rc = injected;
                break;
            }
            if (::rename(r.target.c_str(), kept[placed].c_str()) != 0) {
                rc = tell_rename_refusal(r.target, errno);
                break;
            }
            moved[placed] = 1;
            struct stat st {};
            if (::lstat(kept[placed].c_str(), &st) == 0) note_own_file(st, kept[placed], -1);
        }
        forget_own_file(r.working);
        if (int injected = injected_failure(kRenameCall))
            rc = injected;
        else if (::rename(r.working.c_str(), r.target.c_str()) != 0)
            rc = file_code_of_errno(errno);
    }
    if (rc != 0) {
        // Back as it was: the old files return, the new ones go.
        for (size_t i = 0; i < files.size(); ++i) {
            const bool was_placed =
                i + 1 < placed || (i + 1 == placed && !state_of(files[i].working).present());
            if ((was_placed || moved[i]) && !kept[i].empty() && (!aside[i] || moved[i])) {
                forget_own_file(kept[i]);
                ::rename(kept[i].c_str(), files[i].target.c_str());
            } else if (was_placed) {
                ::unlink(files[i].target.c_str());
            }
        }
    }
    // The renames (or their undoing) are on the disk before the note goes. What is removed after
    // is not flushed: a note a power loss brings back finds no working file left, so the next
    // settling lets the replacement stand and removes the note and the old files.
    const bool flushed = flush_folder(folder, files[0].target);
    if (note_made) remove_own_file(note_file);
    for (size_t i = 0; i < files.size(); ++i) {
        remove_own_file(files[i].working);
        // A file to be moved aside and never moved is the target still: it stays.
        if (!kept[i].empty() && (!aside[i] || moved[i]) && state_of(kept[i]).present())
            remove_own_file(kept[i]);
    }
    return rc == 0 && !flushed ? QX_ERR_FILE_NOT_FLUSHED : rc;
}

int remove_left_working_files(const fs::path& folder) {
    return settle_folder(folder, nullptr, -1);
}

int remove_left_working_files(const fs::path& folder, std::vector<std::string>* settled) {
    return settle_folder(folder, settled, -1);
}

namespace {
// Whether any process holds a lock on the file (as the system lists its locks): 1 held, 0 none,
// -1 when it cannot be told. A lock file another user's stopped run left is held by nobody.
int lock_held_on(const struct stat& st) {
    std::FILE* locks = std::fopen("/proc/locks", "re");
    if (locks == nullptr) return -1;
    char line[512];
    int held = 0;
    while (held == 0 && std::fgets(line, sizeof line, locks) != nullptr) {
        // "N: KIND MODE ACCESS PID MAJOR:MINOR:INODE START END"; a waiter's line holds "->".
        std::istringstream in(line);
        std::vector<std::string> fields;
        for (std::string field; in >> field;)
            fields.push_back(field);
        if (fields.size() < 6 || std::find(fields.begin(), fields.end(), "->") != fields.end()) continue;
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        if (std::sscanf(fields[5].c_str(), "%x:%x:%llu", &major, &minor, &inode) == 3 && inode == st.st_ino &&
            major == ::major(st.st_dev) && minor == ::minor(st.st_dev))
            held = 1;
    }
    std::fclose(locks);
    return held;
}

// What stands in the lock file's place when it is not a lock file a session made (empty when it
// may be one): a folder, a link, a pipe, a second name of another file, a file nobody may write.
std::string planted_lock_kind(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return "a folder";
    if (S_ISLNK(st.st_mode)) return "a symbolic link";
    if (S_ISFIFO(st.st_mode)) return "a pipe";
    if (!S_ISREG(st.st_mode)) return "a device or a socket";
    if (st.st_nlink != 1) return "a second name of another file";
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return "a file nobody may write";
    return {};
}
} // namespace

FolderWriteLock::FolderWriteLock(const fs::path& folder) : FolderWriteLock(folder, -1) {}

FolderWriteLock::FolderWriteLock(const fs::path& folder, int wait_ms) {
    const fs::path dir = folder.empty() ? fs::path(".") : folder;
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    dev_ = static_cast<unsigned long long>(st.st_dev);
    ino_ = static_cast<unsigned long long>(st.st_ino);
    {
        std::lock_guard<std::mutex> guard(folder_locks_mutex());
        auto it = folder_locks().find({dev_, ino_});
        if (it != folder_locks().end()) {
            ++it->second.depth;
            held_ = true;
            return;
        }
    }
    // Only a session that may write into the folder takes its lock: the lock file is made in the
    // folder and opened for writing, and only those who may write into the folder may open it.
    if (::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return;
    const fs::path file = dir / kLockFileName;
    const mode_t mode = S_IRUSR | S_IWUSR | ((st.st_mode & S_IWGRP) != 0 ? S_IRGRP | S_IWGRP : 0) |
                        ((st.st_mode & S_IWOTH) != 0 ? S_IROTH | S_IWOTH : 0);
    const int limit = wait_ms < 0 ? folder_lock_wait_ms.load() : wait_ms;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit);
    bool waited = false;
    // Refused over what stands in the lock file's place: the user is told what to remove.
    auto refuse_planted = [&](const std::string& what) {
        status_ = QX_ERR_FOLDER_LOCK_FILE;
        if (limit != 0)
            transcript_add(TranscriptKind::Error, "Folder",
                           "The lock file " + file.string() + " is " + what +
                               ", not a lock file a session made: nothing was written into " + dir.string() +
                               "; remove " + file.string() + " and try again");
    };
    uid_t foreign_owner = 0; // the owner of a lock file this user may not open, while it is waited for
    for (;;) {
        // A lock file is made here (never through a link, never one that was there), or the one
        // there opened as it is: only the one this session made is given the folder's access.
        bool made = true;
        int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
        if (fd < 0 && errno == EEXIST) {
            made = false;
            fd = ::open(file.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0 && errno == ENOENT) continue; // its holder removed it meanwhile
        }
        if (fd < 0 && errno == EINTR) continue;
        if (fd < 0) {
            const int error = errno;
            // Nothing can be made in the folder (a full disk, a read-only file system): nothing is
            // written there either.
            if (error == ENOSPC || error == EDQUOT || error == EROFS) return;
            struct stat there {};
            if (::lstat(file.c_str(), &there) != 0) {
                status_ = file_code_of_errno(error);
                return;
            }
            if (const std::string what = planted_lock_kind(there); !what.empty()) {
                refuse_planted(what);
                return;
            }
            if (error != EACCES || there.st_uid == ::geteuid()) {
                status_ = file_code_of_errno(error);
                return;
            }
            // Another user's lock file this user may not open (made before lock files took the
            // folder's group): its holder may be at work; it is waited for as any holder is. One
            // nobody holds a lock on is a stopped run's: where this user may remove names of the
            // folder it is removed (a writer that opened it meanwhile finds it gone and makes
            // another), else it is told as what it is at once, with what to do.
            foreign_owner = there.st_uid;
            if (lock_held_on(there) == 0) {
                const bool removable = (st.st_mode & S_ISVTX) == 0 || st.st_uid == ::geteuid();
                if (removable && ::unlink(file.c_str()) == 0) continue;
                status_ = QX_ERR_FOLDER_BUSY;
                if (limit != 0)
                    transcript_add(TranscriptKind::Warning, "Folder",
                                   "The lock file " + file.string() + " was left by a stopped run of user " +
                                       user_name(foreign_owner) +
                                       ", and this user may neither open nor remove it: nothing was written "
                                       "into " +
                                       dir.string() + "; " + user_name(foreign_owner) +
                                       " or the folder's owner removes " + file.string() +
                                       ", then try again");
                return;
            }
        } else {
            struct stat held {};
            if (::fstat(fd, &held) != 0) {
                ::close(fd);
                status_ = QX_ERR_FILE_ACCESS;
                return;
            }
            if (const std::string what = planted_lock_kind(held); !what.empty()) {
                ::close(fd);
                refuse_planted(what);
                return;
            }
            // The file this session made (one name, its own) takes the folder's group, so that every
            // user who may write into the folder may open it, and the access the folder gives.
            if (made) {
                if (held.st_gid != st.st_gid) (void)!::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
                ::fchmod(fd, mode);
            }
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                struct stat now {};
                // A lock file its last holder removed meanwhile is not the folder's lock: taken again.
                if (::lstat(file.c_str(), &now) != 0 || id_of(now) != id_of(held)) {
                    ::close(fd);
                    continue;
                }
                std::lock_guard<std::mutex> guard(folder_locks_mutex());
                folder_locks()[{dev_, ino_}] = HeldFolderLock{fd, 1, file};
                held_ = true;
                return;
            }
            const int error = errno;
            ::close(fd);
            if (error == EINTR) continue;
            if (error != EWOULDBLOCK) {
                // A file system without such locks is written unlocked.
                if (made) ::unlink(file.c_str());
                return;
            }
            foreign_owner = 0;
        }
        if (limit == 0 || std::chrono::steady_clock::now() >= deadline) {
            status_ = QX_ERR_FOLDER_BUSY;
            const std::string waited_for =
                limit < 1000 ? std::to_string(limit) + " ms" : std::to_string((limit + 999) / 1000) + " s";
            if (limit > 0 && foreign_owner != 0)
                transcript_add(TranscriptKind::Warning, "Folder",
                               "The lock file " + file.string() + " of user " + user_name(foreign_owner) +
                                   " cannot be opened by this user: after waiting " + waited_for +
                                   " for it, nothing was written into " + dir.string() +
                                   "; when no session of " + user_name(foreign_owner) +
                                   " is writing there, remove " + file.string() + " and try again");
            else if (limit > 0)
                transcript_add(TranscriptKind::Warning, "Folder",
                               "Another session writes into " + dir.string() + ": after waiting " +
                                   waited_for +
                                   " for it, nothing was written there; try again once it is done");
            return;
        }
        if (!waited) {
            transcript_add(TranscriptKind::Information, "Folder",
                           "waiting for another session writing into " + dir.string());
            waited = true;
        }
        // No lock of this process is held while waiting.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

FolderWriteLock::~FolderWriteLock() {
    if (!held_) return;
    std::lock_guard<std::mutex> guard(folder_locks_mutex());
    auto it = folder_locks().find({dev_, ino_});
    if (it == folder_locks().end() || --it->second.depth > 0) return;
    // The lock file goes while it is held (a writer that opened it meanwhile sees it gone and
    // makes another), so that none is left in the folder.
    struct stat held {
    }, now{};
    if (::fstat(it->second.fd, &held) == 0 && ::lstat(it->second.file.c_str(), &now) == 0 &&
        id_of(now) == id_of(held))
        ::unlink(it->second.file.c_str());
    ::flock(it->second.fd, LOCK_UN);
    ::close(it->second.fd);
    folder_locks().erase(it);
}

void set_folder_lock_wait(int milliseconds) {
    folder_lock_wait_ms.store(milliseconds > 0 ? milliseconds : 0);
}

} // namespace qx
