// The test programs' `rename`: the system's, counted while a kill is armed (kill_at_rename.h).
// Linked into a test program that arms a kill, it stands in front of the C library's for the host
// and the sibling loaded into it.
#include "support/kill_at_rename.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::atomic<int> kill_rename_left{0};

// Whether `path` names a working file of the host's naming scheme (".~PID.Nw~name").
bool kill_rename_of_working_file(const char* path) {
    const char* slash = std::strrchr(path, '/');
    const char* leaf = slash != nullptr ? slash + 1 : path;
    if (std::strncmp(leaf, ".~", 2) != 0) return false;
    const char* p = leaf + 2;
    if (*p < '0' || *p > '9') return false;
    while (*p >= '0' && *p <= '9')
        ++p;
    if (*p++ != '.' || *p < '0' || *p > '9') return false;
    while (*p >= '0' && *p <= '9')
        ++p;
    return p[0] == 'w' && p[1] == '~';
}

} // namespace

namespace ortz::test {

void kill_at_rename(int count) {
    kill_rename_left.store(count > 0 ? count : 0);
}

} // namespace ortz::test

extern "C" int rename(const char* from, const char* to) {
    if (from != nullptr && kill_rename_of_working_file(from)) {
        int left = kill_rename_left.load();
        while (left > 0 && !kill_rename_left.compare_exchange_weak(left, left - 1)) {
        }
        if (left == 1) ::kill(::getpid(), SIGKILL);
    }
    return ::renameat(AT_FDCWD, from, AT_FDCWD, to);
}
