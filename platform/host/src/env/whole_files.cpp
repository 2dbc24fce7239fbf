// Writing files whole or not at all (qx/whole_files.h).
#include "qx/whole_files.h"

#include "model/faults.h"
#include "qx/files.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace qx {
namespace {

constexpr size_t kMaxNameBytes = 255;
constexpr size_t kMaxNoteBytes = 64 * 1024;
// The name under which a test makes a rename of a working file over its target fail.
constexpr const char* kRenameCall = "QX_FILE_put_in_place";

std::atomic<unsigned> working_counter{0};
std::atomic<int> folder_lock_wait_ms{30000};

// The folder locks this process holds (by the folder's device and inode): the open lock file and
// how many holders share it.
struct HeldFolderLock {
    int fd = -1;
    int depth = 0;
};
std::mutex& folder_locks_mutex() {
    static auto* mutex = new std::mutex();
    return *mutex;
}
std::map<std::pair<unsigned long long, unsigned long long>, HeldFolderLock>& folder_locks() {
    static auto* locks = new std::map<std::pair<unsigned long long, unsigned long long>, HeldFolderLock>();
    return *locks;
}

// The longest head of `name` within `max` bytes that does not end inside a UTF-8 character.
std::string name_head(const std::string& name, size_t max) {
    if (name.size() <= max) return name;
    size_t cut = max;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    return name.substr(0, cut);
}

fs::path scheme_name(const fs::path& target, unsigned number, char kind) {
    const std::string prefix = ".~" + std::to_string(::getpid()) + "." + std::to_string(number) + kind + "~";
    return target.parent_path() /
           (prefix + name_head(target.filename().string(), kMaxNameBytes - prefix.size()));
}

// The folder a target lies in ("." for a bare name).
fs::path folder_of(const fs::path& target) {
    fs::path folder = target.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

// The name under which a test makes the flush of a folder fail (as a disk that reports EIO).
constexpr const char* kFlushFolderCall = "QX_FILE_flush_folder";

bool flush_folder(const fs::path& folder) {
    if (named_failure(kFlushFolderCall) != 0) return false;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

bool owned_by_this_process(const fs::path& file) {
    return working_file_owner(file.filename().string()) == static_cast<long>(::getpid());
}

bool process_gone(long pid) {
    if (pid <= 0 || pid == static_cast<long>(::getpid())) return false;
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Flushes a filled file to the disk.
int flush_file(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return file_code_of_errno(errno);
    const int rc = ::fsync(fd) == 0 ? 0 : file_code_of_errno(errno);
    ::close(fd);
    return rc;
}

// A replacement's note: one line per file, "working<TAB>target<TAB>kept old file (or empty)".
struct NoteLine {
    std::string working, target, kept;
};

std::vector<NoteLine> read_note(const fs::path& note) {
    std::vector<NoteLine> lines;
    const int fd = ::open(note.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return lines;
    struct stat st {};
    std::string text;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
        static_cast<unsigned long long>(st.st_size) <= kMaxNoteBytes) {
        text.resize(static_cast<size_t>(st.st_size));
        const ssize_t n = ::read(fd, text.data(), text.size());
        text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    }
    ::close(fd);
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const size_t a = line.find('\t');
        const size_t b = a == std::string::npos ? a : line.find('\t', a + 1);
        if (b == std::string::npos) continue;
        NoteLine entry{line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1)};
        // Names of this folder only: a note never reaches elsewhere.
        auto plain = [](const std::string& name) {
            return name.find('/') == std::string::npos && name != "." && name != "..";
        };
        if (entry.working.empty() || entry.target.empty() || !plain(entry.working) || !plain(entry.target) ||
            !plain(entry.kept) || working_file_owner(entry.working) == 0 ||
            (!entry.kept.empty() && working_file_owner(entry.kept) == 0))
            continue;
        lines.push_back(std::move(entry));
    }
    return lines;
}

bool exists_here(const fs::path& file) {
    struct stat st {};
    return ::lstat(file.c_str(), &st) == 0;
}

// Undoes a replacement a kill cut short (some working files still there): the old files go back
// and the targets that were new are taken away. A finished one (no working file left) stands.
// `told` gets a line saying which it was, naming the files.
void settle_note(const fs::path& folder, const fs::path& note, std::vector<std::string>* told) {
    const std::vector<NoteLine> lines = read_note(note);
    bool unfinished = false;
    for (const NoteLine& line : lines)
        unfinished = unfinished || exists_here(folder / line.working);
    if (unfinished) {
        for (const NoteLine& line : lines) {
            const fs::path target = folder / line.target;
            if (!line.kept.empty() && exists_here(folder / line.kept)) {
                ::rename((folder / line.kept).c_str(), target.c_str());
            } else if (line.kept.empty() && !exists_here(folder / line.working)) {
                ::unlink(target.c_str());
            }
        }
        flush_folder(folder);
    }
    if (told != nullptr && !lines.empty()) {
        std::string names;
        for (const NoteLine& line : lines)
            names += (names.empty() ? "" : ", ") + line.target;
        told->push_back("A replacement of " + names + " that a stopped run cut short " +
                        (unfinished ? "was rolled back: the files are as they were before it"
                                    : "was finished: the files stand as that run wrote them"));
    }
    for (const NoteLine& line : lines) {
        ::unlink((folder / line.working).c_str());
        if (!line.kept.empty()) ::unlink((folder / line.kept).c_str());
    }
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
    if ((kind != 'w' && kind != 'b' && kind != 'j') || name[i + 1] != '~') return 0;
    return pid;
}

fs::path working_file_for(const fs::path& target) {
    // The name is taken by making the file (empty, never through a link): a writer that fills a
    // file by its name then writes into a file of its own, not into one planted there.
    for (int tries = 0;; ++tries) {
        fs::path working = scheme_name(target, working_counter++, 'w');
        const int fd = ::open(working.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) ::close(fd);
        if (fd >= 0 || errno != EEXIST || tries > 1000) return working;
    }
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
    return 0;
}

int put_in_place(const fs::path& working, const fs::path& target) {
    int rc = check_replaceable(target);
    struct stat old {};
    if (rc == 0 && ::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        // The new file takes the old one's permissions (and, for a writer allowed to, its owner).
        if (::chmod(working.c_str(), old.st_mode & 07777) != 0) rc = file_code_of_errno(errno);
        if (::geteuid() == 0 && (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
            ::lchown(working.c_str(), old.st_uid, old.st_gid) != 0)
            rc = file_code_of_errno(errno);
    }
    if (rc == 0) rc = flush_file(working);
    if (rc == 0) {
        if (int injected = injected_failure(kRenameCall))
            rc = injected;
        else if (::rename(working.c_str(), target.c_str()) != 0)
            rc = file_code_of_errno(errno);
    }
    if (rc != 0) {
        ::unlink(working.c_str());
        return rc;
    }
    return flush_folder(folder_of(target)) ? 0 : QX_ERR_FILE_NOT_FLUSHED;
}

int write_whole_file_with(const fs::path& target, const std::function<int(const fs::path&)>& fill) {
    if (owned_by_this_process(target)) {
        // One's own working file: it is not in place yet, so it is filled as it stands, and flushed
        // once, when it is put in place (not at each step of a writer that fills it in several).
        return fill(target);
    }
    if (int rc = check_replaceable(target)) return rc;
    remove_left_working_files(folder_of(target));
    const fs::path working = working_file_for(target);
    if (int rc = fill(working)) {
        ::unlink(working.c_str());
        return rc;
    }
    return put_in_place(working, target);
}

namespace {
// Writes `bytes` into `file` (made or cut to nothing first); flushed to the disk when `flush`.
int write_bytes(const fs::path& file, std::string_view bytes, bool flush) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return file_code_of_errno(errno);
    int error = write_all(fd, bytes);
    if (error == 0 && flush && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    return file_code_of_errno(error);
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
            ::unlink(r.working.c_str());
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
    // note says which is which, so that a kill before the last rename can be undone.
    const unsigned set = working_counter++;
    std::vector<fs::path> kept(files.size());
    std::string note;
    int rc = 0;
    for (size_t i = 0; i < files.size() && rc == 0; ++i) {
        const Replacement& r = files[i];
        if (folder_of(r.target) != folder || folder_of(r.working) != folder) rc = QX_ERR_FILE_BAD_SPEC;
        struct stat st {};
        if (rc == 0 && ::lstat(r.target.c_str(), &st) == 0) {
            kept[i] = scheme_name(fs::path(r.target.filename().string() + "." + std::to_string(i)), set, 'b');
            kept[i] = folder / kept[i].filename();
            if (::link(r.target.c_str(), kept[i].c_str()) != 0) rc = file_code_of_errno(errno);
        }
        if (rc == 0) rc = flush_file(r.working);
        note += r.working.filename().string() + "\t" + r.target.filename().string() + "\t" +
                (kept[i].empty() ? std::string() : kept[i].filename().string()) + "\n";
    }
    const fs::path note_file = folder / scheme_name(fs::path("replace"), set, 'j').filename();
    // The note is on the disk, and named in the folder, before the first rename.
    if (rc == 0) rc = write_bytes(note_file, note, true);
    if (rc == 0 && !flush_folder(folder)) rc = QX_ERR_FILE_ACCESS;
    size_t placed = 0;
    for (; rc == 0 && placed < files.size(); ++placed) {
        const Replacement& r = files[placed];
        struct stat old {};
        if (::lstat(r.target.c_str(), &old) == 0 && S_ISREG(old.st_mode))
            ::chmod(r.working.c_str(), old.st_mode & 07777);
        if (int injected = injected_failure(kRenameCall))
            rc = injected;
        else if (::rename(r.working.c_str(), r.target.c_str()) != 0)
            rc = file_code_of_errno(errno);
    }
    if (rc != 0) {
        // Back as it was: the old files return, the new ones go.
        for (size_t i = 0; i < files.size(); ++i) {
            const bool was_placed = i + 1 < placed || (i + 1 == placed && !exists_here(files[i].working));
            if (was_placed && !kept[i].empty())
                ::rename(kept[i].c_str(), files[i].target.c_str());
            else if (was_placed)
                ::unlink(files[i].target.c_str());
        }
    }
    // The renames (or their undoing) are on the disk before the note goes. What is removed after
    // is not flushed: a note a power loss brings back finds no working file left, so the next
    // writer into the folder lets the replacement stand and removes the note and the old files.
    const bool flushed = flush_folder(folder);
    ::unlink(note_file.c_str());
    for (size_t i = 0; i < files.size(); ++i) {
        ::unlink(files[i].working.c_str());
        if (!kept[i].empty()) ::unlink(kept[i].c_str());
    }
    return rc == 0 && !flushed ? QX_ERR_FILE_NOT_FLUSHED : rc;
}

int remove_left_working_files(const fs::path& folder) {
    return remove_left_working_files(folder, nullptr);
}

int remove_left_working_files(const fs::path& folder, std::vector<std::string>* settled) {
    // Settled by one process at a time, and never under a writer that replaces files there.
    FolderWriteLock lock(folder);
    if (lock.status() != 0) return 0;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return 0;
    std::vector<std::string> left;
    for (const auto& entry : it) {
        std::string name = entry.path().filename().string();
        // Only this user's files: in a folder all users share, another's name of the scheme
        // (a note planted to have files renamed or removed) is never acted on.
        struct stat st {};
        if (working_file_owner(name) == 0 || ::lstat(entry.path().c_str(), &st) != 0 ||
            st.st_uid != ::geteuid())
            continue;
        if (process_gone(working_file_owner(name))) left.push_back(std::move(name));
    }
    int removed = 0;
    // Unfinished replacements first: they may need the files kept beside them.
    for (const std::string& name : left) {
        const size_t tilde = name.find('~', 2);
        if (tilde == std::string::npos || name[tilde - 1] != 'j') continue;
        settle_note(folder, folder / name, settled);
    }
    for (const std::string& name : left) {
        struct stat st {};
        const fs::path file = folder / name;
        if (::lstat(file.c_str(), &st) != 0) {
            ++removed; // settled with its note
            continue;
        }
        if (S_ISDIR(st.st_mode)) continue;
        if (::unlink(file.c_str()) == 0) ++removed;
    }
    if (removed > 0) flush_folder(folder);
    return removed;
}

FolderWriteLock::FolderWriteLock(const fs::path& folder) {
    const fs::path dir = folder.empty() ? fs::path(".") : folder;
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0) return;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return;
    }
    dev_ = static_cast<unsigned long long>(st.st_dev);
    ino_ = static_cast<unsigned long long>(st.st_ino);
    std::lock_guard<std::mutex> guard(folder_locks_mutex());
    auto it = folder_locks().find({dev_, ino_});
    if (it != folder_locks().end()) {
        ::close(fd);
        ++it->second.depth;
        held_ = true;
        return;
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(folder_lock_wait_ms.load());
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
        const int error = errno;
        if (error == EINTR) continue;
        if (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
            // A file system without such locks is written unlocked; a lock held past the limit
            // refuses the write.
            if (error == EWOULDBLOCK) status_ = QX_ERR_FOLDER_BUSY;
            ::close(fd);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    folder_locks()[{dev_, ino_}] = HeldFolderLock{fd, 1};
    held_ = true;
}

FolderWriteLock::~FolderWriteLock() {
    if (!held_) return;
    std::lock_guard<std::mutex> guard(folder_locks_mutex());
    auto it = folder_locks().find({dev_, ino_});
    if (it == folder_locks().end() || --it->second.depth > 0) return;
    ::flock(it->second.fd, LOCK_UN);
    ::close(it->second.fd);
    folder_locks().erase(it);
}

void set_folder_lock_wait(int milliseconds) {
    folder_lock_wait_ms.store(milliseconds > 0 ? milliseconds : 0);
}

} // namespace qx
