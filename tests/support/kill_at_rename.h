// A kill at a chosen rename, for tests of writers cut short: the test's process (a forked child)
// kills itself (SIGKILL) at the `count`th rename of a working file over its target from now on
// (0 disarms), as a kill at that moment would. The test programs' own `rename` counts them; the
// host's writer knows nothing of it.
#pragma once

#include <functional>

namespace ortz::test {

void kill_at_rename(int count);

// Runs `write` in a child process that is killed at its `count`th rename: true when it was killed
// there, false when it ended (`*ended_well` then says whether `write` finished and it exited 0).
bool killed_at_rename(int count, const std::function<void()>& write, bool* ended_well = nullptr);

// Another process holding something while this one goes on: `hold` runs in a child process and
// calls the wait it is given while it holds what it took (a lock, a file); `meanwhile` runs here
// during that wait; then the child ends. False (`meanwhile` not run) when `hold` did not wait.
bool while_another_process_holds(const std::function<void(const std::function<void()>& wait)>& hold,
                                 const std::function<void()>& meanwhile);

} // namespace ortz::test
