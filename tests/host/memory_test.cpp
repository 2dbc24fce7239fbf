// Host memory: families, leaks and wrong-family frees are seen by the tracking.
#include "qx/memory.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(HostMemory, TracksLiveBlocksAndWrongFamilyFrees) {
    int base = QX_MEM_ask_live_blocks();
    int bad = QX_MEM_ask_bad_frees();
    int error = -1;
    void* block = QX_allocate_memory(16, &error);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(error, 0);
    const char* texts[] = {"a", "bc"};
    char** strings = qx::host_string_array(texts, 2);
    EXPECT_STREQ(strings[1], "bc");
    void* sm = SM_alloc(8);
    EXPECT_EQ(QX_MEM_ask_live_blocks(), base + 1 + 3 + 1);

    QX_free(block);
    QX_free_string_array(2, strings);
    EXPECT_EQ(QX_MEM_ask_bad_frees(), bad);
    QX_free(sm); // wrong family: counted, still released
    EXPECT_EQ(QX_MEM_ask_bad_frees(), bad + 1);
    int local = 0;
    QX_free(&local); // not a host block: counted, left alone
    EXPECT_EQ(QX_MEM_ask_bad_frees(), bad + 2);
    EXPECT_EQ(QX_MEM_ask_live_blocks(), base);
    QX_MEM_reset_tracking(); // the wrong frees made on purpose are not left to later tests
}
