// The older build has no mold-base command: it exports no entry the host could find.
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

TEST(LegacyMoldbase, NoEntryIsExported) {
    void* self = dlopen(nullptr, RTLD_NOW);
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(dlsym(self, "KQ_MOLDBASE_entry"), nullptr);
    EXPECT_NE(dlsym(self, "KQ_BOM_entry"), nullptr); // the older build's own entries are there
    dlclose(self);
}

} // namespace
