// A fresh host for each core-model test, with leak checks of host memory at its end.
#pragma once

#include "qx/memory.h"
#include "qx/parts.h"
#include "qx/testing.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

class CoreFixture : public ::testing::Test {
protected:
    void SetUp() override {
        QX_TEST_reset_host();
        QX_MEM_reset_tracking();
    }
    void TearDown() override {
        QX_TEST_reset_host();
        EXPECT_EQ(QX_MEM_ask_live_blocks(), 0);
        EXPECT_EQ(QX_MEM_ask_bad_frees(), 0);
    }
    std::string spec(const std::string& name) const { return (dir / name).string(); }
    tag_t make(const std::string& name, int units = QX_PART_UNITS_MM) {
        tag_t part = NULL_TAG;
        EXPECT_EQ(QX_PART_new(spec(name).c_str(), units, &part), 0);
        return part;
    }
    ortz::test::TempDir dir{"core"};
};
