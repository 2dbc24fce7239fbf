// Scratch folders named by their process, and the clean-up of those a killed run left.
#include "util/scratch_folder.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ortzshare {

namespace fs = std::filesystem;

namespace {

std::string prefix_of(const char* kind) {
    return std::string("ortzshare-") + kind + "-";
}

// The process id in a folder name "<prefix><pid>-<random>"; 0 when the name is not of that form.
pid_t owner_in(const std::string& name, const std::string& prefix) {
    if (name.compare(0, prefix.size(), prefix) != 0) return 0;
    std::size_t at = prefix.size(), end = at;
    while (end < name.size() && name[end] >= '0' && name[end] <= '9')
        ++end;
    if (end == at || end - at > 9 || end >= name.size() || name[end] != '-') return 0;
    return static_cast<pid_t>(std::atol(name.substr(at, end - at).c_str()));
}

// The kind of a scratch folder's name "ortzshare-<kind>-<pid>-<random>" ("" for another name).
std::string kind_in(const std::string& name) {
    const std::string any = "ortzshare-";
    if (name.compare(0, any.size(), any) != 0) return "";
    const std::size_t dash = name.find('-', any.size());
    if (dash == std::string::npos || dash == any.size()) return "";
    return name.substr(any.size(), dash - any.size());
}

// Whether the run that made a scratch folder still runs: it holds the folder's lock while the
// folder lives (a process id alone says nothing of a run in another PID namespace, nor of one
// whose id was taken again). A folder that cannot be opened is taken as in use.
bool in_use(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return true;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

int remove_stale(const char* kind) {
    std::error_code ec;
    const fs::path temp = fs::temp_directory_path(ec);
    if (ec) return 0;
    int removed = 0;
    for (fs::directory_iterator it(temp, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::string found = kind_in(name);
        if (found.empty() || (kind != nullptr && found != kind)) continue;
        const pid_t pid = owner_in(name, prefix_of(found.c_str()));
        if (pid <= 0 || pid == ::getpid()) continue;
        // A folder (not a link to one) of this user: another user's run is not ours to clean.
        struct stat info {};
        if (::lstat(it->path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
            in_use(it->path()))
            continue;
        std::error_code remove_ec;
        fs::remove_all(it->path(), remove_ec);
        if (!remove_ec) ++removed;
    }
    return removed;
}

} // namespace

int remove_stale_scratch_folders(const char* kind) {
    return remove_stale(kind);
}

int remove_stale_scratch_folders_once() {
    static std::once_flag once;
    int removed = 0;
    std::call_once(once, [&] { removed = remove_stale(nullptr); });
    return removed;
}

ScratchFolder::ScratchFolder(const char* kind) {
    std::error_code ec;
    const fs::path temp = fs::temp_directory_path(ec);
    if (ec) return;
    remove_stale_scratch_folders(kind);
    std::string pattern = (temp / (prefix_of(kind) + std::to_string(::getpid()) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) return;
    path_ = pattern;
    // Held while the folder lives: a run that settles folders left by killed runs leaves it alone.
    lock_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (lock_ >= 0) ::flock(lock_, LOCK_EX | LOCK_NB);
}

ScratchFolder::~ScratchFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
    if (lock_ >= 0) ::close(lock_);
}

} // namespace ortzshare
