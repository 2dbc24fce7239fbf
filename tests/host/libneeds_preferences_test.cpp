// Host preferences read by the library.
#include "qx/libneeds_preferences.h"

#include "qx/environment.h"
#include "qx/testing.h"

#include <gtest/gtest.h>

// An unset preference reads 0, "yes" reads 1, and "maybe" is refused with the value set to 0. A
// null name is refused. The injected failure makes the next call return 99, and the reset at the
// end keeps it away from later tests.
TEST(HostPreferences, LogicalPreference) {
    QX_TEST_reset_host();
    int value = 7;
    EXPECT_EQ(QX_PREF_ask_logical("TOOLING_StandardPartEntry", &value), 0);
    EXPECT_EQ(value, 0);
    QX_DEFAULTS_set_value("TOOLING_StandardPartEntry", "yes");
    EXPECT_EQ(QX_PREF_ask_logical("TOOLING_StandardPartEntry", &value), 0);
    EXPECT_EQ(value, 1);
    QX_DEFAULTS_set_value("TOOLING_StandardPartEntry", "maybe");
    EXPECT_EQ(QX_PREF_ask_logical("TOOLING_StandardPartEntry", &value), QX_ERR_DEFAULT_BAD_VALUE);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(QX_PREF_ask_logical(nullptr, &value), QX_ERR_BAD_ARGUMENT);
    QX_TEST_fail_call("QX_PREF_ask_logical", 99, 1, 0);
    EXPECT_EQ(QX_PREF_ask_logical("TOOLING_StandardPartEntry", &value), 99);
    QX_TEST_reset_host();
}
