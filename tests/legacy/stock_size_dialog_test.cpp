// The older build's classic stock-size dialog on a block turned in the WCS: the box follows the
// WCS, the cylinder is a real feature only while it is shown, and Apply/OK store the size text.
#include "../comint/bom_fixture.h"

#include "ortzcomint/legacy.h"
#include "qx/csys.h"
#include "qx/environment.h"
#include "qx/layers.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/ui.h"

#include <cmath>

using namespace bom_test;

namespace {

class LegacyStockDialog : public BomTest {
protected:
    void SetUp() override {
        BomTest::SetUp();
        QX_APP_set_application_code(1);
        part = make("stock.prt");
        ASSERT_EQ(PART_set_displayed_part(part), 0);
        ASSERT_EQ(ASSY_set_work_part(part), 0);
        // A 10 x 20 x 30 block whose edges run along a WCS turned 30 degrees about Z.
        const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
        const double turned[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
        const double corner[3] = {5, 5, 0};
        const char* lengths[3] = {"10", "20", "30"};
        tag_t feature = 0;
        ASSERT_EQ(QX_MODL_create_block(corner, turned, lengths, &feature), 0);
        ASSERT_EQ(QX_MODL_ask_feat_body(feature, &body), 0);
        tag_t matrix = 0, csys = 0;
        const double origin[3] = {0, 0, 0};
        ASSERT_EQ(QX_CSYS_create_matrix(turned, &matrix), 0);
        ASSERT_EQ(QX_CSYS_create_csys(origin, matrix, &csys), 0);
        ASSERT_EQ(QX_CSYS_set_wcs(csys), 0);
    }

    // A record on the block (its body array is host memory, as the dialog may replace it).
    StockStru record() {
        StockStru stock{};
        int error = 0;
        stock.count = 1;
        stock.bodies = static_cast<tag_t*>(QX_allocate_memory(sizeof(tag_t), &error));
        stock.bodies[0] = body;
        return stock;
    }

    int objects(int type) {
        int n = 0;
        tag_t object = 0;
        while (QX_OBJ_cycle_objs_in_part(part, type, &object) == 0 && object != 0)
            ++n;
        return n;
    }

    int features() {
        int n = 0;
        tag_t* list = nullptr;
        QX_MODL_ask_features_of_part(part, &n, &list);
        QX_free(list);
        return n;
    }

    tag_t part = 0, body = 0;
};

TEST_F(LegacyStockDialog, BlockAndCylinderAlongTheWcs) {
    const int before = features();
    const int csys_before = objects(45), matrices_before = objects(55);
    auto& user = qx::scripted_user();
    user.check([&](const qx::DialogView& d) {
            EXPECT_EQ(d.text("STR_0"), "10 X 20 X 30");
            EXPECT_FALSE(d.visible("RADIO_2"));
        })
        .choose("RADIO_1", 0)
        .check([&](const qx::DialogView& d) { EXPECT_EQ(d.text("STR_0"), "10.000 X 20.000 X 30.000"); })
        .choose("RADIO_0", 1)
        .check([&](const qx::DialogView& d) {
            EXPECT_EQ(d.text("STR_0"), "20.000 X 30.000"); // the larger side across Z
            EXPECT_TRUE(d.visible("RADIO_2"));
            EXPECT_EQ(features(), before + 1);
        })
        .choose("RADIO_2", 1)
        .check([&](const qx::DialogView& d) {
            EXPECT_EQ(d.text("STR_0"), "22.361 X 30.000"); // the diagonal
            EXPECT_EQ(features(), before + 1);
            // The cylinder's body is drawn dashed.
            int n = 0;
            tag_t* list = nullptr;
            QX_MODL_ask_features_of_part(part, &n, &list);
            tag_t cylinder_body = NULL_TAG;
            if (n > 0) QX_MODL_ask_feat_body(list[n - 1], &cylinder_body);
            QX_free(list);
            int font = 0;
            ASSERT_EQ(QX_OBJ_ask_font(cylinder_body, &font), 0);
            EXPECT_EQ(font, 2);
        })
        .press_cancel();
    StockStru stock = record();
    int response = 0, result = -1, fits_before = 0, fits = 0;
    double factor = 0;
    QX_DISP_ask_fit(&fits_before, nullptr);
    EXPECT_EQ(StockSize(&stock, &response, &result), 0);
    EXPECT_EQ(result, 0);
    QX_DISP_ask_fit(&fits, &factor); // the view is fitted once as the dialog opens, to half
    EXPECT_EQ(fits, fits_before + 1);
    EXPECT_DOUBLE_EQ(factor, 0.5);
    EXPECT_EQ(features(), before); // no cylinder is left behind
    // The WCS is the turned one again, and no coordinate system or matrix of the cylinders stays.
    double origin[3], axes[9];
    ASSERT_EQ(QX_CSYS_ask_wcs_info(origin, axes), 0);
    EXPECT_NEAR(axes[0], std::cos(M_PI / 6), 1e-9);
    EXPECT_NEAR(axes[1], std::sin(M_PI / 6), 1e-9);
    EXPECT_EQ(objects(45), csys_before);
    EXPECT_EQ(objects(55), matrices_before);
    EXPECT_EQ(attribute(part, "KQ_STOCK_SIZE"), "<none>");
    QX_free(stock.bodies);
}

TEST_F(LegacyStockDialog, OkStoresAValidText) {
    auto& user = qx::scripted_user();
    user.set_text("STR_0", "10 X abc")
        .press_ok() // refused: the dialog stays
        .set_text("STR_0", "12 X 22 X 32")
        .press_ok();
    StockStru stock = record();
    int response = 0, result = 0;
    EXPECT_EQ(StockSize(&stock, &response, &result), 0);
    EXPECT_EQ(response, QX_STYLER_RESPONSE_OK);
    EXPECT_EQ(result, 1);
    EXPECT_STREQ(stock.size_text, "12 X 22 X 32");
    EXPECT_EQ(attribute(part, "KQ_STOCK_SIZE"), "12 X 22 X 32");
    EXPECT_EQ(attribute(part, "KQ_STOCK_SIZE_RADIO"), "0  1  0");
    EXPECT_EQ(
        count_entries(qx::TranscriptKind::MessageBox, "String is not valid, please input a correct one"), 1);

    // The next dialog opens on the stored text, and a stored cylinder text without choices opens
    // on the cylinder.
    user.check([&](const qx::DialogView& d) { EXPECT_EQ(d.text("STR_0"), "12 X 22 X 32"); }).press_cancel();
    EXPECT_EQ(StockSize(&stock, &response, &result), 0);
    QX_ATTR_delete(part, QX_ATTR_string, "KQ_STOCK_SIZE_RADIO");
    QX_ATTR_assign_string(part, "KQ_STOCK_SIZE", "25 X 40");
    user.check([&](const qx::DialogView& d) {
            EXPECT_EQ(d.integer("RADIO_0"), 1);
            EXPECT_EQ(d.text("STR_0"), "25 X 40");
        })
        .press_cancel();
    EXPECT_EQ(StockSize(&stock, &response, &result), 0);

    // A blank size takes the stored size off the part and closes with result 2.
    user.set_text("STR_0", "").press_ok();
    EXPECT_EQ(StockSize(&stock, &response, &result), 0);
    EXPECT_EQ(response, QX_STYLER_RESPONSE_OK);
    EXPECT_EQ(result, 2);
    EXPECT_STREQ(stock.size_text, "");
    EXPECT_EQ(attribute(part, "KQ_STOCK_SIZE"), "<none>");
    EXPECT_EQ(attribute(part, "KQ_STOCK_SIZE_RADIO"), "<none>");
    QX_free(stock.bodies);
}

TEST_F(LegacyStockDialog, PickingBodies) {
    tag_t other_feature = 0, other = 0;
    const double corner[3] = {100, 0, 0};
    const char* lengths[3] = {"4", "4", "4"};
    ASSERT_EQ(QX_MODL_create_block(corner, nullptr, lengths, &other_feature), 0);
    ASSERT_EQ(QX_MODL_ask_feat_body(other_feature, &other), 0);
    QX_ATTR_assign_string(body, KQ_STOCK_BODY_MARK, "1");
    auto& user = qx::scripted_user();
    user.activate("ACTION_4")
        .answer_response(QX_UI_BACK) // Back keeps the bodies and their marks
        .check([&](const qx::DialogView& d) { EXPECT_EQ(d.text("STR_0"), "10 X 20 X 30"); })
        .activate("ACTION_4")
        .pick({other})
        .press_cancel();
    StockStru stock = record();
    int response = 0, result = 0;
    EXPECT_EQ(StockSize(&stock, &response, &result), 0);
    ASSERT_EQ(stock.count, 1);
    EXPECT_EQ(stock.bodies[0], other);
    EXPECT_EQ(attribute(body, KQ_STOCK_BODY_MARK), "<none>");
    EXPECT_EQ(attribute(other, KQ_STOCK_BODY_MARK), "1");
    QX_free(stock.bodies);
}

TEST_F(LegacyStockDialog, OtherApplicationsOpenNothing) {
    QX_APP_set_application_code(3);
    StockStru stock = record();
    int response = -1, result = -1;
    EXPECT_EQ(StockSize(&stock, &response, &result), 0);
    EXPECT_EQ(result, 0);
    QX_free(stock.bodies);
}

} // namespace
