// Failure injection: by name with skip and count, the n-th call, and clearing.
#include "model/faults.h"
#include "qx/testing.h"

#include <gtest/gtest.h>

namespace {
int probe_call() {
    QX_CHECK_FAIL("QX_TEST_probe");
    return 0;
}
int other_call() {
    QX_CHECK_FAIL("QX_TEST_other");
    return 0;
}
} // namespace

TEST(Faults, ByNameSkipsThenFailsCountTimes) {
    QX_TEST_reset_host();
    QX_TEST_fail_call("QX_TEST_probe", 1050014, 2, 1);
    // Of the four probe calls, only the second and third return the injected code; other_call is
    // untouched by a failure set on another name.
    int got[] = {probe_call(), other_call(), probe_call(), probe_call(), probe_call()};
    int want[] = {0, 0, 1050014, 1050014, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(got[i], want[i]) << i;

    // With these arguments every probe call fails until the failures are cleared.
    QX_TEST_fail_call("QX_TEST_probe", 7, -1, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(probe_call(), 7);
    QX_TEST_clear_failures();
    EXPECT_EQ(probe_call(), 0);
}

TEST(Faults, NthCallFailsOnceWhateverItsName) {
    QX_TEST_reset_host();
    // The third checked call fails whatever its name: here it is the second other_call.
    QX_TEST_fail_nth_call(3, 42);
    int got[] = {probe_call(), other_call(), other_call(), probe_call()};
    int want[] = {0, 0, 42, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(got[i], want[i]) << i;
    // Calls of both names count, four in all since the reset.
    EXPECT_EQ(QX_TEST_ask_call_count(), 4);
}
