// The older build's record actions and the services of that area: the export to the listing in
// the electrode application, the stock bodies of a part, the attribute reader, item numbers and
// the empty-part filter.
#include "../comint/bom_fixture.h"

#include "ortzcomint/legacy.h"
#include "project_tools/stock_size_internal.h"
#include "qx/environment.h"
#include "qx/expressions.h"
#include "qx/modeling.h"
#include "qx/plist.h"
#include "qx/refsets.h"

using namespace bom_test;

namespace {

class LegacyRecordActions : public BomTest {
protected:
    void make_list() {
        build_project();
        const double origin[3] = {0, 0, 0};
        ASSERT_EQ(QX_PLIST_create(top, origin, &plist), 0);
        ASSERT_EQ(QX_PLIST_update(plist), 0);
    }
    tag_t block(tag_t part, const char* x, double at = 0) {
        EXPECT_EQ(ASSY_set_work_part(part), 0);
        const char* lengths[3] = {x, "20", "30"};
        const double corner[3] = {at, 0, 0};
        tag_t feature = 0, body = 0;
        EXPECT_EQ(QX_MODL_create_block(corner, nullptr, lengths, &feature), 0);
        EXPECT_EQ(QX_MODL_ask_feat_body(feature, &body), 0);
        EXPECT_EQ(ASSY_set_work_part(top), 0);
        return body;
    }
    tag_t plist = 0;
};

TEST_F(LegacyRecordActions, ElectrodeExportGoesToTheListing) {
    QX_APP_set_application_code(4);
    qx::set_customer_default("KQ_JQ_BOM_EXPORT", "0");
    make_list();
    QX_ATTR_assign_string(top, "JQ_TOP", "1");
    qx::scripted_user().activate("BLO_3", 1).press_cancel();
    KQ_BOM_entry();
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::Listing, "PART NAME"));
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::Listing, "ejector_sub"));
}

TEST_F(LegacyRecordActions, StockBodiesComeFromTheTrueReferenceSet) {
    QX_APP_set_application_code(1);
    make_list();
    // The pin has two bodies; its "TRUE" reference set holds the larger one only.
    block(pin, "8", 50); // both bodies together would make 58 X 20 X 30
    tag_t large = block(pin, "12");
    ASSERT_EQ(ASSY_set_work_part(pin), 0);
    tag_t refset = 0;
    const double origin[3] = {0, 0, 0}, axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    ASSERT_EQ(QX_ASSEM_create_ref_set("TRUE", origin, axes, &large, 1, &refset), 0);
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    int pin_line = 0;
    auto& user = qx::scripted_user();
    user.check([&](const qx::DialogView& d) {
        const auto lines = d.entries("LIST_0");
        for (size_t i = 1; i + 1 < lines.size(); ++i)
            if (lines[i].find("|pin") != std::string::npos) pin_line = static_cast<int>(i);
    });
    KQ_BOM_entry();
    ASSERT_GT(pin_line, 0);
    qx::clear_transcript();
    // Cancelling the stock-size dialog leaves no marks; the plate without bodies is refused.
    user.choose("LIST_0", pin_line)
        .activate("BLO_3", 0)
        .answer_question(1)
        .check([&](const qx::DialogView& d) { EXPECT_EQ(d.text("STR_0"), "12 X 20 X 30"); })
        .press_cancel()
        .press_cancel();
    KQ_BOM_entry();
    EXPECT_EQ(attribute(large, KQ_STOCK_BODY_MARK), "<none>");
    EXPECT_EQ(attribute(pin, "KQ_STOCK_SIZE"), "<none>");
    EXPECT_EQ(QX_PART_ask_display_part(), top);
}

// A pocketed part's stock is its own block: the linked copies of another part's body that pocket
// it (one subtracted, one whose subtract is suppressed and stands beside the block) are left out.
TEST_F(LegacyRecordActions, StockBodiesLeaveThePocketsCopiesOut) {
    QX_APP_set_application_code(1);
    make_list();
    tag_t own = block(pin, "12"); // 12 X 20 X 30
    ASSERT_EQ(ASSY_set_work_part(screw), 0);
    const char* lengths[3] = {"4", "4", "40"};
    const double corner[3] = {0, 0, 0};
    tag_t feature = 0, source = 0;
    ASSERT_EQ(QX_MODL_create_block(corner, nullptr, lengths, &feature), 0);
    ASSERT_EQ(QX_MODL_ask_feat_body(feature, &source), 0);
    ASSERT_EQ(ASSY_set_work_part(pin), 0);
    // Each copy 4 x 4 through the block and 5 beyond its faces (z -5 to 35).
    auto pocket = [&](double y) {
        const double at[16] = {1, 0, 0, 4, 0, 1, 0, y, 0, 0, 1, -5, 0, 0, 0, 1};
        tag_t copy = 0, copy_body = 0, subtract = 0;
        EXPECT_EQ(QX_MODL_create_linked_body(source, 0, at, 0, &copy), 0);
        EXPECT_EQ(QX_MODL_ask_feat_body(copy, &copy_body), 0);
        EXPECT_EQ(QX_MODL_create_subtract(own, 1, &copy_body, &subtract), 0);
        return subtract;
    };
    pocket(4);
    tag_t left = pocket(12);
    ASSERT_EQ(QX_MODL_suppress_feature(left, 1), 0);
    ASSERT_EQ(QX_MODL_update_part(pin), 0);
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    int pin_line = 0;
    auto& user = qx::scripted_user();
    user.check([&](const qx::DialogView& d) {
        const auto lines = d.entries("LIST_0");
        for (size_t i = 1; i + 1 < lines.size(); ++i)
            if (lines[i].find("|pin") != std::string::npos) pin_line = static_cast<int>(i);
    });
    KQ_BOM_entry();
    ASSERT_GT(pin_line, 0);
    user.choose("LIST_0", pin_line)
        .activate("BLO_3", 0)
        .answer_question(1)
        .check([&](const qx::DialogView& d) { EXPECT_EQ(d.text("STR_0"), "12 X 20 X 30"); })
        .press_cancel()
        .press_cancel();
    KQ_BOM_entry();
    EXPECT_FALSE(kq_stock_is_pocket_copy(own));
}

TEST_F(LegacyRecordActions, ServicesOfTheArea) {
    build_project();
    // The attribute reader: the whole text, typed pieces, a missing or non-text attribute.
    QX_ATTR_assign_string(pin, "KQ_STOCK_SIZE_RADIO", "1  0 ,1");
    QX_ATTR_assign_integer(pin, "KQ_ALL_NO", 3);
    char text[16] = "";
    int ints[3] = {};
    double reals[1] = {};
    EXPECT_EQ(zb_ask_occ_attr(pin, "KQ_STOCK_SIZE_RADIO", "%s", text, sizeof text, nullptr, 0, nullptr, 0),
              0);
    EXPECT_STREQ(text, "1  0 ,1");
    EXPECT_EQ(zb_ask_occ_attr(pin, "KQ_STOCK_SIZE_RADIO", "%d %f %d", nullptr, 0, ints, 3, reals, 1), 0);
    EXPECT_EQ(ints[0], 1);
    EXPECT_EQ(reals[0], 0.0);
    EXPECT_EQ(ints[1], 1);
    EXPECT_EQ(zb_ask_occ_attr(pin, "KQ_ALL_NO", "%s", text, sizeof text, nullptr, 0, nullptr, 0), -1);
    EXPECT_EQ(zb_ask_occ_attr(pin, "MISSING", "%s", text, sizeof text, nullptr, 0, nullptr, 0), -1);
    QX_ATTR_assign_string(pin, "LONG", std::string(200, 'x').c_str());
    EXPECT_EQ(zb_ask_occ_attr(pin, "LONG", "%s", text, sizeof text, nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(std::string(text), std::string(15, 'x'));

    // Item numbers: a component that has one keeps it, the counter is made when missing.
    const std::string top_name = spec("mold_top.prt");
    QX_ATTR_assign_string(plate, "KQ_ITEM_NO", "7");
    EXPECT_EQ(zb_ass_attr_to_comp(top_name.c_str(), occurrence_named(top, plate, "PLATE")), 0);
    EXPECT_EQ(attribute(plate, "KQ_ITEM_NO"), "7");
    int counter = -1, found = 0;
    QX_ATTR_ask_integer(top, "KQ_ALL_NO", &counter, &found);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(zb_ass_attr_to_comp(top_name.c_str(), screw), 0);
    EXPECT_EQ(attribute(screw, "KQ_ITEM_NO"), "1");
    QX_ATTR_ask_integer(top, "KQ_ALL_NO", &counter, &found);
    EXPECT_EQ(counter, 1);

    // Parts without content: no children and every feature suppressed (or none).
    EXPECT_EQ(zb_filter_no_feat_comp(plate), 1);
    EXPECT_EQ(zb_filter_no_feat_comp(sub), 0);
    ASSERT_EQ(ASSY_set_work_part(plate), 0);
    const char* lengths[3] = {"1", "2", "3"};
    const double corner[3] = {0, 0, 0};
    tag_t feature = 0;
    ASSERT_EQ(QX_MODL_create_block(corner, nullptr, lengths, &feature), 0);
    EXPECT_EQ(zb_filter_no_feat_comp(plate), 0);
    ASSERT_EQ(QX_MODL_suppress_feature(feature, 1), 0);
    EXPECT_EQ(zb_filter_no_feat_comp(plate), 1);
    ASSERT_EQ(ASSY_set_work_part(top), 0);
}

} // namespace
