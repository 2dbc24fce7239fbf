/*
 * Checks that a TempDir makes a fresh empty folder, writes files into nested subfolders it
 * creates, differs from another with the same prefix, and removes everything on scope exit.
 */
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

TEST(TempDir, CreatesEmptyFolderAndRemovesItWithEverythingInside) {
    fs::path kept;
    {
        ortz::test::TempDir dir("unit");
        kept = dir.path();
        ASSERT_TRUE(fs::is_directory(kept));
        EXPECT_TRUE(fs::is_empty(kept));
        auto file = dir.write("a/b/c.txt", "hello");
        EXPECT_EQ(ortz::test::read_file(file), "hello");
        ortz::test::TempDir other("unit");
        EXPECT_NE(other.path(), kept);
    }
    // The path was copied out of the scope, so this runs after the destructor has removed the
    // folder.
    EXPECT_FALSE(fs::exists(kept));
}
