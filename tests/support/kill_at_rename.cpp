// The test programs' `rename`: the system's, counted while a kill is armed (kill_at_rename.h).
// Linked into a test program that arms a kill, it stands in front of the C library's for the host
// and the sibling loaded into it.
#include "support/kill_at_rename.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Working-file renames still to pass before the kill; 0 means disarmed. It is atomic because the
// host and the loaded sibling may rename from several threads.
std::atomic<int> kill_rename_left{0};

// Whether `path` names a working file of the host's naming scheme (".~PID.Nw~name").
bool kill_rename_of_working_file(const char* path) {
    // Only the last path component is tested; for example ".~123.4w~book.xls" matches, while
    // ".~123w~book.xls" (no second number) and ".~x.1w~a" (no digit after ".~") do not. Whatever
    // follows "w~" is not checked.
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
    // A negative count is stored as 0, which disarms.
    kill_rename_left.store(count > 0 ? count : 0);
}

bool killed_at_rename(int count, const std::function<void()>& write, bool* ended_well) {
    if (ended_well != nullptr) *ended_well = false;
    // The kill has to land in a forked child, because SIGKILL would end the test program itself.
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        kill_at_rename(count);
        // `_exit` skips atexit handlers and static destructors, so the child does not run the test
        // framework's teardown a second time.
        write();
        ::_exit(0);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return false;
    if (ended_well != nullptr) *ended_well = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // True only for a death by SIGKILL; any other signal, or a normal exit, counts as not killed.
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

bool while_another_process_holds(const std::function<void(const std::function<void()>& wait)>& hold,
                                 const std::function<void()>& meanwhile) {
    // `held` carries one byte from child to parent: 'y' when `hold` called its wait, 'n' when it
    // returned without calling it. `release` carries the parent's go-ahead back to the child.
    int held[2], release[2];
    if (::pipe(held) != 0) return false;
    if (::pipe(release) != 0) {
        ::close(held[0]);
        ::close(held[1]);
        return false;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        bool waited = false;
        // The wait reports that the hold is taken, then blocks until the parent writes to
        // `release`.
        hold([&] {
            waited = true;
            (void)!::write(held[1], "y", 1);
            char c = 0;
            (void)!::read(release[0], &c, 1);
        });
        if (!waited) (void)!::write(held[1], "n", 1);
        ::_exit(0);
    }
    char c = 0;
    // `meanwhile` runs only on 'y'. A failed fork (child < 0) gives false without reading.
    const bool holding = child > 0 && ::read(held[0], &c, 1) == 1 && c == 'y';
    if (holding) meanwhile();
    (void)!::write(release[1], "x", 1);
    if (child > 0) ::waitpid(child, nullptr, 0);
    for (int fd : {held[0], held[1], release[0], release[1]})
        ::close(fd);
    return holding;
}

} // namespace ortz::test

// Replaces the C library's `rename` for the whole program, so renames done inside the host's
// writer are counted too.
extern "C" int rename(const char* from, const char* to) {
    if (from != nullptr && kill_rename_of_working_file(from)) {
        int left = kill_rename_left.load();
        // The compare-exchange decrements without ever going below zero; on a failed exchange
        // `left` is reloaded and tried again. Only the one call that takes the counter from 1 to 0
        // kills.
        while (left > 0 && !kill_rename_left.compare_exchange_weak(left, left - 1)) {
        }
        // The kill comes before the rename, so for a count of 3 the target still holds what it had
        // before the third working-file rename.
        if (left == 1) ::kill(::getpid(), SIGKILL);
    }
    // `renameat` with AT_FDCWD does the same work as `rename`; calling `rename` here would call
    // this function again.
    return ::renameat(AT_FDCWD, from, AT_FDCWD, to);
}
