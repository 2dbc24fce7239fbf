// Project unit, project attribute-part lookup and the application's user-defined objects.
#include "ortzshare/libneeds_engine.h"

#include "qx/attributes.h"
#include "qx/parts.h"
#include "qx/session.h"
#include "qx/testing.h"
#include "qx/udobj.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

// Tests the engine helpers for project unit, attribute-part lookup and indexed user-defined
// objects against the test host. Each test starts and ends with a reset host, so parts made in one
// test are gone before the next. make creates a part inside the temporary directory with the given
// units and fails the test if creation returns nonzero.
class EngineNeeds : public ::testing::Test {
protected:
    void SetUp() override { QX_TEST_reset_host(); }
    void TearDown() override { QX_TEST_reset_host(); }
    tag_t make(const std::string& name, int units) {
        tag_t part = NULL_TAG;
        EXPECT_EQ(QX_PART_new((dir / name).string().c_str(), units, &part), 0);
        return part;
    }
    ortz::test::TempDir dir{"share-needs"};
};

TEST_F(EngineNeeds, ProjectUnitAndAttributePart) {
    // No part exists yet, so the unit falls back to 1, the same value the mm part gives.
    EXPECT_EQ(zb_ask_proj_unit(), 1); // nothing loaded
    tag_t inch = make("inch.prt", QX_PART_UNITS_INCH);
    EXPECT_EQ(zb_ask_proj_unit(), 2); // the displayed part
    tag_t mm = make("mm.prt", QX_PART_UNITS_MM);
    EXPECT_EQ(zb_ask_proj_unit(), 1);
    QX_ATTR_assign_string(inch, "ZB_TOP", "1");
    // ZB_TOP marks inch as the project part, so its unit 2 beats the displayed mm part.
    EXPECT_EQ(zb_ask_proj_unit(), 2); // the project part wins
    QX_APP_set_application_code(2);
    // Under application code 2 the ZB_TOP mark is not read, so the displayed mm part decides
    // again; code 1 is restored for the lookups below.
    EXPECT_EQ(zb_ask_proj_unit(), 1); // the die project part is "SVX_PROJECT"
    QX_APP_set_application_code(1);

    char name[257], value[133];
    QX_ATTR_assign_integer(mm, "ZB_PROJECT_NO", 42);
    // The name comes back as the full path of the part carrying the attribute, and the integer
    // value as text.
    ASSERT_EQ(zb_ask_attr_part("ZB_PROJECT_NO", name, value), 0);
    EXPECT_EQ(std::string(name), (dir / "mm.prt").string());
    EXPECT_STREQ(value, "42");
    EXPECT_EQ(zb_ask_attr_part("NOBODY", name, value), -1);
    EXPECT_STREQ(name, "");
    // An empty title with null buffers also fails.
    EXPECT_EQ(zb_ask_attr_part("", nullptr, nullptr), -1);
}

TEST_F(EngineNeeds, IndexedObjects) {
    tag_t other = make("other.prt", QX_PART_UNITS_MM);
    tag_t work = make("work.prt", QX_PART_UNITS_MM);
    EXPECT_EQ(ZB_UDO_ask_udo_tag(other, 2), NULL_TAG);
    ASSERT_EQ(ZB_UDO_add_string(other, 2, -1, "A=1"), 0);
    ASSERT_EQ(ZB_UDO_add_string(other, 2, -1, "B=2"), 0);
    // Index 1 replaced "A=1", so indexes count from 1.
    ASSERT_EQ(ZB_UDO_add_string(other, 2, 1, "A=3"), 0); // replaced
    // Index 9 is past the two strings, so "C=4" becomes the third.
    ASSERT_EQ(ZB_UDO_add_string(other, 2, 9, "C=4"), 0); // beyond: appended
    EXPECT_EQ(CONTEXT_ask_work_part(), work);            // made in its part, work part kept
    tag_t udo = ZB_UDO_ask_udo_tag(other, 2);
    ASSERT_NE(udo, NULL_TAG);
    EXPECT_EQ(ZB_UDO_ask_udo_tag(work, 2), NULL_TAG);
    EXPECT_EQ(ZB_UDO_ask_udo_tag(other, 10), NULL_TAG);
    QX_UDOBJ_all_data_t data{};
    ASSERT_EQ(UDOBJ_ask_udo_data(udo, &data), 0);
    ASSERT_EQ(data.num_strings, 3);
    EXPECT_STREQ(data.strings[0], "A=3");
    EXPECT_STREQ(data.strings[1], "B=2");
    EXPECT_STREQ(data.strings[2], "C=4");
    UDOBJ_free_udo_data(&data);
    EXPECT_EQ(ZB_UDO_add_string(NULL_TAG, 2, -1, "x"), -1);

    EXPECT_NE(KQ_UDO_get_lock_exp_class(), 0u);
    // The class id is the same on every call and differs between the two applications.
    EXPECT_EQ(KQ_UDO_get_lock_exp_class(), KQ_UDO_get_lock_exp_class());
    EXPECT_NE(SVX_UDO_get_lock_exp_class(), KQ_UDO_get_lock_exp_class());
}

} // namespace
