// The host's standard-part library collection.
#include "qx/libneeds_std_library.h"

#include "qx/testing.h"

#include <gtest/gtest.h>

// After a reset the collection is present with library type 1. The global hooks and their entry
// name read back as they were set.
TEST(HostStdLibrary, CollectionHooksAndPaths) {
    QX_TEST_reset_host();
    int present = 0, type = 0, count = -1;
    ASSERT_EQ(QX_TOOLING_ask_std_collection(&present), 0);
    EXPECT_EQ(present, 1);
    ASSERT_EQ(QX_TOOLING_ask_std_library_type(&type), 0);
    EXPECT_EQ(type, 1);
    ASSERT_EQ(
        QX_TOOLING_set_std_hooks(KRUNAVStandardPartPostProcessFun, KRUNAVStandardPartPreFilterFun, "ENTRY"),
        0);
    QX_TOOLING_std_hook_f post = nullptr, pre = nullptr;
    char entry[133];
    ASSERT_EQ(QX_TOOLING_ask_std_hooks(&post, &pre, entry), 0);
    EXPECT_EQ(post, &KRUNAVStandardPartPostProcessFun);
    EXPECT_EQ(pre, &KRUNAVStandardPartPreFilterFun);
    EXPECT_STREQ(entry, "ENTRY");

    // The buffer starts as "x", so the empty result shows the call wrote an empty path for a type
    // that has none.
    char path[257] = "x";
    ASSERT_EQ(QX_TOOLING_ask_std_last_library_path(2, path), 0);
    EXPECT_STREQ(path, "");
    QX_TOOLING_set_std_last_library_path(2, "C:\\lib");
    QX_TOOLING_ask_std_last_library_path(2, path);
    EXPECT_STREQ(path, "C:\\lib");

    ASSERT_EQ(QX_TOOLING_ask_std_library_count(1, &count), 0);
    EXPECT_EQ(count, 0);
    QX_TEST_add_std_library(1, "a");
    QX_TOOLING_ask_std_library_count(1, &count);
    EXPECT_EQ(count, 1);
    // Only one library, index 0, was added, so setting hooks at index 1 is refused.
    EXPECT_EQ(QX_TOOLING_set_std_library_hooks(1, 1, nullptr, nullptr, "x"), 1800013);
    ASSERT_EQ(QX_TOOLING_set_std_library_hooks(1, 0, KRUNAVStandardPartPostProcessFun, nullptr, "E"), 0);
    ASSERT_EQ(QX_TOOLING_ask_std_library_hooks(1, 0, &post, &pre, entry), 0);
    EXPECT_EQ(post, &KRUNAVStandardPartPostProcessFun);
    EXPECT_EQ(pre, nullptr);
    EXPECT_STREQ(entry, "E");

    // Marking the collection absent lasts only until the host reset, which brings it back.
    QX_TEST_set_std_collection_present(0);
    QX_TOOLING_ask_std_collection(&present);
    EXPECT_EQ(present, 0);
    QX_TEST_reset_host();
    QX_TOOLING_ask_std_collection(&present);
    EXPECT_EQ(present, 1);
}
