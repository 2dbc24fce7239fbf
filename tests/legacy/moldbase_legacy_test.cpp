// The older build has no mold-base command: it exports no entry the host could find.
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

TEST(LegacyMoldbase, NoEntryIsExported) {
    const std::string library = ortz::test::comint_legacy_library();
    EXPECT_FALSE(ortz::test::library_exports(library, "KQ_MOLDBASE_entry"));
    EXPECT_TRUE(
        ortz::test::library_exports(library, "KQ_BOM_entry")); // the older build's own entries are there
}

} // namespace
