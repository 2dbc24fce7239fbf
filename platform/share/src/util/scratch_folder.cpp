// Scratch folders named by their process, and the clean-up of those a killed run left.
#include "util/scratch_folder.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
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

bool running(pid_t pid) {
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

} // namespace

int remove_stale_scratch_folders(const char* kind) {
    std::error_code ec;
    const fs::path temp = fs::temp_directory_path(ec);
    if (ec) return 0;
    const std::string prefix = prefix_of(kind);
    int removed = 0;
    for (fs::directory_iterator it(temp, ec), end; !ec && it != end; it.increment(ec)) {
        const pid_t pid = owner_in(it->path().filename().string(), prefix);
        if (pid <= 0 || pid == ::getpid() || running(pid)) continue;
        // A folder (not a link to one) of this user: another user's run is not ours to clean.
        struct stat info {};
        if (::lstat(it->path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
            continue;
        std::error_code remove_ec;
        fs::remove_all(it->path(), remove_ec);
        if (!remove_ec) ++removed;
    }
    return removed;
}

ScratchFolder::ScratchFolder(const char* kind) {
    std::error_code ec;
    const fs::path temp = fs::temp_directory_path(ec);
    if (ec) return;
    remove_stale_scratch_folders(kind);
    std::string pattern = (temp / (prefix_of(kind) + std::to_string(::getpid()) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
}

} // namespace ortzshare
