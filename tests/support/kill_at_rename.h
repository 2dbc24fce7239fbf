// A kill at a chosen rename, for tests of writers cut short: the test's process (a forked child)
// kills itself (SIGKILL) at the `count`th rename of a working file over its target from now on
// (0 disarms), as a kill at that moment would. The test programs' own `rename` counts them; the
// host's writer knows nothing of it.
#pragma once

namespace ortz::test {

void kill_at_rename(int count);

} // namespace ortz::test
