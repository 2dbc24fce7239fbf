// Host memory additions: reallocation, the families that share an allocator, the bounded copy.
#include "qx/memory.h"

#include <gtest/gtest.h>

#include <cstring>

// Reallocating from null works as an allocation. Growing keeps the contents and zeroes the added
// bytes.
TEST(HostMemoryFamilies, ReallocationKeepsContentsAndTracking) {
    // Baselines are read because other tests in the process may leave blocks live or bad frees
    // counted.
    int base = QX_MEM_ask_live_blocks();
    int bad = QX_MEM_ask_bad_frees();
    int error = -1;
    char* names = static_cast<char*>(QX_reallocate_memory(nullptr, 4, &error));
    ASSERT_NE(names, nullptr);
    std::memcpy(names, "abc", 4);
    names = static_cast<char*>(QX_reallocate_memory(names, 400, &error));
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(error, 0);
    EXPECT_STREQ(names, "abc");
    EXPECT_EQ(names[399], '\0'); // the added bytes are zeroed
    // Two calls but one block live: the reallocation replaces the block rather than adding one.
    EXPECT_EQ(QX_MEM_ask_live_blocks(), base + 1);
    QX_free(names);
    EXPECT_EQ(QX_MEM_ask_live_blocks(), base);
    EXPECT_EQ(QX_MEM_ask_bad_frees(), bad);
}

// Arrays built from QX_allocate_memory blocks and freed with QX_free_string_array count as matched
// frees. So do arrays from host_string_array freed piece by piece with QX_free.
TEST(HostMemoryFamilies, StringArraysBuiltFromBlocksMayBeFreedAsStringArrays) {
    int bad = QX_MEM_ask_bad_frees();
    int error = 0;
    char** names = static_cast<char**>(QX_allocate_memory(2 * sizeof(char*), &error));
    names[0] = static_cast<char*>(QX_allocate_memory(257, &error));
    names[1] = static_cast<char*>(QX_allocate_memory(257, &error));
    QX_free_string_array(2, names);
    const char* texts[] = {"x"};
    char** host = qx::host_string_array(texts, 1);
    QX_free(host[0]);
    QX_free(host);
    EXPECT_EQ(QX_MEM_ask_bad_frees(), bad);

    void* sm = SM_alloc(4);
    // With a count of 0, no element is freed; only the array's own block is checked.
    QX_free_string_array(0, static_cast<char**>(sm)); // another allocator: counted
    EXPECT_EQ(QX_MEM_ask_bad_frees(), bad + 1);
    QX_MEM_reset_tracking(); // the wrong frees made on purpose are not left to later tests
}

// copy_to_buffer writes at most the given size, terminator included, and returns false when it had
// to cut. Size 5 gives "abcd" plus the terminator and leaves byte 5 alone. Size 0 writes nothing.
TEST(HostMemoryFamilies, BoundedCopyNeverOverruns) {
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_FALSE(qx::copy_to_buffer(buffer, 5, "abcdefgh"));
    EXPECT_STREQ(buffer, "abcd");
    EXPECT_EQ(buffer[5], '#');
    EXPECT_TRUE(qx::copy_to_buffer(buffer, 8, "1234567"));
    EXPECT_STREQ(buffer, "1234567");
    EXPECT_FALSE(qx::copy_to_buffer(buffer, 0, "x"));
    EXPECT_TRUE(qx::copy_to_buffer(nullptr, 0, ""));
}
