// The older build has no mold-base command: its entry opens nothing and says nothing.
#include "../comint/moldbase_fixture.h"

namespace {

class LegacyMoldbase : public MoldbaseFixture {};

TEST_F(LegacyMoldbase, EntryDoesNothing) {
    qx::scripted_user().press_ok();
    KQ_MOLDBASE_entry();
    EXPECT_TRUE(qx::transcript().empty());
    EXPECT_EQ(moldbase(), NULL_TAG);
    qx::scripted_user().clear();
}

} // namespace
