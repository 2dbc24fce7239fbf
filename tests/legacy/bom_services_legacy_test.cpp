// The older build's parts-list services: the sibling's question for a sub-assembly node, showing a
// part removes only the titles it carries, and the filter lists short names.
#include "../comint/bom_fixture.h"

#include "legacy/bom_editor_internal.h"
#include "qx/plist.h"

using namespace bom_test;

namespace {

TEST_F(BomTest, LegacyHideShowAndFilter) {
    dataTrans none{};
    EXPECT_EQ(zb_bom_filter_unqualified_component(&none), -1); // a session without parts
    build_project();
    const std::string sub_name = spec("ejector_sub.prt"), pin_name = spec("pin.prt");
    qx::scripted_user().answer_question(1);
    EXPECT_EQ(zb_bom_attribute_assign(sub_name.c_str()), 0);
    EXPECT_EQ(attribute(sub, "PLIST_IGNORE_SUBASSEMBLY"), "1");
    EXPECT_TRUE(qx::transcript_has_text("ejector_sub.prt is a sub-assembly node, continue to do or cancel."));
    EXPECT_EQ(zb_bom_attribute_assign(sub_name.c_str()), 1); // no button: nothing written
    EXPECT_EQ(attribute(sub, "PLIST_IGNORE_MEMBER"), "<none>");
    qx::scripted_user().answer_question(2); // "Hide as Component"
    EXPECT_EQ(zb_bom_attribute_assign(sub_name.c_str()), 0);
    EXPECT_EQ(attribute(sub, "PLIST_IGNORE_MEMBER"), "1");
    EXPECT_EQ(attribute(sub, "PLIST_IGNORE_SUBASSEMBLY"), "1");

    // The filter lists the hidden parts by their short names.
    dataTrans data{};
    char key[] = "$PART_NAME";
    char* keys[] = {key, nullptr};
    data.key_count = 1;
    data.key_attrs = keys;
    EXPECT_EQ(zb_bom_filter_unqualified_component(&data), 0);
    EXPECT_EQ(strings(*zb_bom_editor_hidden_list()), (std::vector<std::string>{"ejector_sub"}));
    zb_free_str_list(zb_bom_editor_hidden_list());

    // Showing removes what the part carries: the status of the last removal, -1 when none.
    EXPECT_EQ(zb_bom_attribute_delete(sub_name.c_str()), 0);
    EXPECT_EQ(attribute(sub, "PLIST_IGNORE_SUBASSEMBLY"), "<none>");
    EXPECT_EQ(attribute(sub, "PLIST_IGNORE_MEMBER"), "<none>");
    EXPECT_EQ(zb_bom_attribute_delete(sub_name.c_str()), -1);
    EXPECT_EQ(zb_bom_attribute_assign(pin_name.c_str()), 0);
    EXPECT_EQ(zb_bom_attribute_delete(pin_name.c_str()), 0);
    EXPECT_EQ(attribute(pin, "PLIST_IGNORE_MEMBER"), "<none>");
}

TEST_F(BomTest, LegacyKeyFieldWarningIsAMessageBox) {
    build_project();
    tag_t plist = 0;
    const double origin[3] = {0, 0, 0};
    ASSERT_EQ(QX_PLIST_create(top, origin, &plist), 0);
    ASSERT_EQ(QX_PLIST_define_field(plist, 4, "VENDOR", "", "$VENDOR", nullptr, QX_PLIST_FIELD_KEY, 0, 0), 0);
    dataTrans data{};
    ASSERT_EQ(zb_get_plist_field_info(plist, &data), 0);
    EXPECT_EQ(count_entries(qx::TranscriptKind::MessageBox, "You set $VENDOR as key field,"), 1);
    EXPECT_FALSE(qx::transcript_has_text("incorrect BOM display."));
    zb_bom_free_data_trans(&data);
}

} // namespace
