// The small helpers every subsystem shares: host arrays taken over whole or not at all, and numbers
// written in full.
#include "../../core/host_helpers.h"
#include "core/text_edit.h"

#include "qx/memory.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdlib>
#include <string>

namespace {

TEST(HostHelpers, HostArraysAreTakenOverAndFreed) {
    struct Case {
        int count;
        std::size_t kept;
    };
    // A negative or zero count from the host keeps nothing and reads nothing past the array.
    for (const Case& c : {Case{2, 2}, Case{0, 0}, Case{-3, 0}}) {
        int error = 0;
        auto* tags = static_cast<tag_t*>(QX_allocate_memory(2 * sizeof(tag_t), &error));
        ASSERT_EQ(error, 0);
        tags[0] = 11;
        tags[1] = 12;
        std::vector<tag_t> out = ortz::take_tags(c.count, tags);
        EXPECT_EQ(out.size(), c.kept) << c.count;
        if (c.kept == 2) {
            EXPECT_EQ(out[1], tag_t{12});
        }
    }
    EXPECT_TRUE(ortz::take_tags(4, nullptr).empty());
}

TEST(HostHelpers, NumbersAreWrittenWhole) {
    EXPECT_EQ(ortz::format_f(2.5), "2.500000");
    // The largest double has 309 digits before the point; none is cut off.
    const std::string largest = ortz::format_f(DBL_MAX);
    EXPECT_EQ(largest.size(), 309u + 7u);
    EXPECT_EQ(largest.substr(largest.size() - 7), ".000000");
    // A number past 64 characters reads back as itself.
    const std::string negative = ortz::format_f(-1e60);
    EXPECT_GT(negative.size(), 64u);
    EXPECT_EQ(std::strtod(negative.c_str(), nullptr), -1e60);
}

} // namespace
