// The run folder of ortzhost and the removal of the folders that ended runs left behind.
#include "run_folder.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace ortzhost {

namespace {

// Every run folder name starts with this prefix; owner_of and the folder pattern in the RunFolder
// constructor both depend on it.
constexpr const char* kPrefix = "ortzhost-";

// The process id a run folder's name carries ("ortzhost-<pid>-XXXXXX"), or 0.
pid_t owner_of(const std::string& name) {
    // rfind with position 0 tests only for a match at the start, so "xortzhost-1-abcdef" is
    // rejected.
    if (name.rfind(kPrefix, 0) != 0) return 0;
    const std::string rest = name.substr(std::char_traits<char>::length(kPrefix));
    const size_t dash = rest.find('-');
    // The name after the prefix must be digits, a dash and exactly six characters (the part
    // mkdtemp fills in). For example "1234-abcdef" has dash 4 and size 11 = 4 + 7, giving pid
    // 1234. At most nine digits keeps the value within a 32-bit pid_t.
    if (dash == std::string::npos || dash == 0 || dash > 9 || rest.size() != dash + 7) return 0;
    pid_t pid = 0;
    for (size_t i = 0; i < dash; ++i) {
        if (rest[i] < '0' || rest[i] > '9') return 0;
        pid = pid * 10 + (rest[i] - '0');
    }
    return pid;
}

// Signal 0 only tests that the process exists. EPERM means it exists but belongs to another user,
// so it still counts as running.
bool running(pid_t pid) {
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

} // namespace

// Iteration errors end the scan quietly, and each entry's own errors skip that entry, so cleaning
// never stops a run.
int remove_stale_run_folders(const std::filesystem::path& temp) {
    namespace fs = std::filesystem;
    std::error_code ec;
    int removed = 0;
    for (fs::directory_iterator it(temp, ec), end; !ec && it != end; it.increment(ec)) {
        const pid_t pid = owner_of(it->path().filename().string());
        std::error_code type_ec;
        // An entry is skipped when its name is not a run folder, when it is this process's own
        // folder, when its owner still runs, or when it is not a real directory. A symlink named
        // like a run folder is never followed into.
        if (pid <= 0 || pid == ::getpid() || running(pid) || !it->is_directory(type_ec) ||
            it->is_symlink(type_ec))
            continue;
        // Only folders of this user: another user's run is not ours to clean.
        struct stat info {};
        // lstat checks the entry itself, not what it might point to, so only folders owned by the
        // current user are removed.
        if (::lstat(it->path().c_str(), &info) != 0 || info.st_uid != ::getuid()) continue;
        std::error_code remove_ec;
        fs::remove_all(it->path(), remove_ec);
        if (!remove_ec) ++removed;
    }
    return removed;
}

// Paths from the command line are made absolute first, because the constructor then changes the
// working directory to the run folder and relative paths would resolve against it.
RunFolder::RunFolder(Options& options) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (std::string* path : {&options.script_path, &options.project_dir, &options.data_dir,
                              &options.lib_path, &options.transcript_path})
        if (!path->empty()) *path = fs::absolute(*path, ec).string();
    // The starting folder is remembered so that the destructor can return to it before removing
    // the run folder.
    previous_ = fs::current_path(ec);
    const fs::path temp = fs::temp_directory_path(ec);
    // Without a temporary folder nothing is made: folder_ stays empty, the working directory is
    // unchanged and the destructor does nothing.
    if (ec) return;
    remove_stale_run_folders(temp);
    // The pattern carries this process's id so that a later run can tell, through owner_of and
    // running, whether the folder's run has ended.
    std::string pattern = (temp / (std::string(kPrefix) + std::to_string(::getpid()) + "-XXXXXX")).string();
    // mkdtemp replaces the trailing XXXXXX in place, in the string's own buffer, and creates the
    // folder. On failure folder_ stays empty.
    if (mkdtemp(pattern.data()) == nullptr) return;
    folder_ = pattern;
    fs::current_path(folder_, ec);
}

// Does nothing when the constructor made no folder.
RunFolder::~RunFolder() {
    std::error_code ec;
    if (folder_.empty()) return;
    // Leaves the run folder before removing it, so the process does not go on in a deleted
    // directory; errors in either step are ignored.
    std::filesystem::current_path(previous_, ec);
    std::filesystem::remove_all(folder_, ec);
}

} // namespace ortzhost
