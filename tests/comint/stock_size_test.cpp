// Stock size: the size-text rules, the block and cylinder around real bodies in turned
// orientations, the body marks and the command start on the host's command class.
#include "ortzcomint/stock_size.h"
#include "project_tools/stock_size_internal.h"

#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/command_class.h"
#include "qx/expressions.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/parts.h"
#include "qx/session.h"
#include "qx/testing.h"
#include "qx/transcript.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const MTX3_t kIdentity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
// Turned a quarter about Z: X along absolute Y, Y along absolute -X.
const MTX3_t kQuarter{{0, 1, 0, -1, 0, 0, 0, 0, 1}};

TEST(StockSizeRules, RoundingFitAndCylinder) {
    struct Round {
        double x, expected;
    };
    for (const Round& r :
         {Round{10.00005, 10}, Round{10.0002, 11}, Round{10, 10}, Round{0, 0}, Round{0.5, 1}})
        EXPECT_EQ(kq_stock_round_size(r.x), r.expected) << r.x;

    std::array<double, 3> lo{0, 0, 0}, hi{10, 20, 30};
    kq_stock_fit_box_to_size(lo, hi, {10.00005, 24, 26});
    EXPECT_EQ(lo, (std::array<double, 3>{0, -2, 2}));
    EXPECT_EQ(hi, (std::array<double, 3>{10, 22, 28}));
    // Corners the other way round move the other way.
    std::array<double, 3> lo2{10, 0, 0}, hi2{0, 1, 1};
    kq_stock_fit_box_to_size(lo2, hi2, {12, 1, 1});
    EXPECT_EQ(lo2[0], 11);
    EXPECT_EQ(hi2[0], -1);

    EXPECT_EQ(kq_stock_cylinder_by_side(10, 20), 20);
    EXPECT_DOUBLE_EQ(kq_stock_cylinder_by_diagonal(30, 40), 50);
    EXPECT_EQ(kq_stock_format_size({10.2, 20, 30}, 0), "11 X 20 X 30");
    EXPECT_EQ(kq_stock_format_size({10.2, 20, 30}, 2), "10.20 X 20.00 X 30.00");
    // Whole sizes beyond any int and a size that rounds to nothing.
    EXPECT_EQ(kq_stock_format_size({3e9, 4294967296.5, -0.00001}, 0), "3000000000 X 4294967297 X 0");
}

TEST(StockSizeRules, SizeTextCheck) {
    struct Case {
        const char* text;
        int type;
        int status;
        int decimals;
    };
    const Case cases[] = {
        {"", 0, 1, -7},
        {nullptr, 1, 1, -7},
        {"10 X 20 X 30", 0, 0, 0},
        {" 1 0.5x 2 0 X3.25 ", 0, 0, 2}, // blanks anywhere, lower-case separator, last number's decimals
        {"10.125 X 20", 1, 0, 0},
        {"10 X 20", 0, -1, -7},       // one separator for a block
        {"10 X -5", 1, -1, -7},       // a minus sign
        {"1.2.3 X 4", 1, -1, -7},     // two dots
        {". X 4", 1, -1, -7},         // a dot alone
        {"0 X 4", 1, -1, -7},         // no stock of size 0
        {"10 XX 20 X 30", 0, -1, -7}, // three separators
        {"10 X 20 X 30", 5, 0, 0},    // other types: not counted, two numbers read
    };
    // The whole text is checked: what follows the first 250 characters is stored too.
    const std::string padded = "10 X 20 X 30" + std::string(250, ' ') + "X JUNK";
    int padded_decimals = -7;
    EXPECT_EQ(zb_str_is_valid(padded.c_str(), 0, &padded_decimals), -1);
    const std::string longest = "10 X 20 X 30" + std::string(238, ' ');
    EXPECT_EQ(zb_str_is_valid(longest.c_str(), 0, &padded_decimals), 0);
    for (const Case& c : cases) {
        int decimals = -7;
        EXPECT_EQ(zb_str_is_valid(c.text, c.type, &decimals), c.status) << (c.text ? c.text : "null");
        EXPECT_EQ(decimals, c.decimals) << (c.text ? c.text : "null");
    }
}

std::vector<std::string> split(const char* text, int n, int* status) {
    char** tokens = nullptr;
    *status = zb_token_disp_text(text, n, &tokens);
    std::vector<std::string> out;
    for (int i = 0; i < n && tokens != nullptr; ++i)
        out.emplace_back(tokens[i]);
    QX_free_string_array(n, tokens);
    return out;
}

TEST(StockSizeRules, SplittingKeepsBlanksAndBounds) {
    QX_MEM_reset_tracking();
    int status = 0;
    EXPECT_EQ(split("10 XX 20 x30", 3, &status), (std::vector<std::string>{"10 ", " 20 ", "30"}));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(split("10", 3, &status), (std::vector<std::string>{"10", "", ""}));
    EXPECT_EQ(split("1X2X3X4", 2, &status), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(split("XxX", 2, &status), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(status, -1);
    // A text longer than the tokens is split whole; each piece is cut to 132 characters.
    const std::string long_text = std::string(200, '1') + " X " + std::string(40, '2');
    std::vector<std::string> pieces = split(long_text.c_str(), 2, &status);
    EXPECT_EQ(pieces[0], std::string(132, '1'));
    EXPECT_EQ(pieces[1], " " + std::string(40, '2'));
    EXPECT_EQ(QX_MEM_ask_live_blocks(), 0);
}

class StockSizeTest : public ::testing::Test {
protected:
    void SetUp() override {
        QX_TEST_reset_host();
        QX_MEM_reset_tracking();
        ASSERT_EQ(QX_PART_new((dir / "stock.prt").string().c_str(), QX_PART_UNITS_MM, &part), 0);
        body = make_block(0, 0, 0, "10.2", "20", "30");
    }
    void TearDown() override {
        QX_free(text);
        qx::clear_command_behaviours();
        QX_TEST_reset_host();
        EXPECT_EQ(QX_MEM_ask_live_blocks(), 0);
        EXPECT_EQ(QX_MEM_ask_bad_frees(), 0);
    }
    tag_t make_block(double x, double y, double z, const char* dx, const char* dy, const char* dz,
                     const double* orientation = nullptr) {
        const double corner[3] = {x, y, z};
        const char* lengths[3] = {dx, dy, dz};
        tag_t feature = 0, b = 0;
        EXPECT_EQ(QX_MODL_create_block(corner, orientation, lengths, &feature), 0);
        EXPECT_EQ(QX_MODL_ask_feat_body(feature, &b), 0);
        return b;
    }
    void set_text(const char* t) {
        QX_free(text);
        text = qx::host_strdup(t);
    }
    static std::string mark(tag_t object) {
        char value[QX_NAME_BUFSIZE] = "";
        int found = 0;
        QX_ATTR_ask_string(object, KQ_STOCK_BODY_MARK, value, &found);
        return found ? value : "-";
    }
    static std::vector<double> corners() {
        OKV::Math::Point3 lo, hi;
        Stock_get_block_dim(&lo, &hi);
        return {lo.X, lo.Y, lo.Z, hi.X, hi.Y, hi.Z};
    }
    static std::string last_display() {
        std::string last;
        for (const qx::TranscriptEntry& e : qx::transcript())
            if (e.kind == qx::TranscriptKind::TemporaryDisplay) last = e.text;
        return last;
    }
    static void expect_corners(const std::vector<double>& expected) {
        std::vector<double> got = corners();
        for (size_t i = 0; i < 6; ++i)
            EXPECT_NEAR(got[i], expected[i], 1e-9) << i;
    }

    ortz::test::TempDir dir{"stock"};
    tag_t part = 0;
    tag_t body = 0;
    char* text = nullptr;
};

TEST_F(StockSizeTest, BlockUpdateSnapsWholeSizesAndFollowsTheOrientation) {
    // First update in an orientation: the raw box, snapped to whole sizes for precision 0.
    ASSERT_EQ(kq_stock_update_block(0, 1, &body, kIdentity, nullptr, &text), 0);
    EXPECT_STREQ(text, "11 X 20 X 30");
    expect_corners({-0.4, 0, 0, 10.6, 20, 30});
    // Same orientation again, two decimals: the box fits the sizes of its own text.
    ASSERT_EQ(kq_stock_update_block(2, 1, &body, kIdentity, nullptr, &text), 0);
    EXPECT_STREQ(text, "10.20 X 20.00 X 30.00");
    // Turned a quarter: the raw box in the new orientation, sizes along its axes.
    ASSERT_EQ(kq_stock_update_block(2, 1, &body, kQuarter, nullptr, &text), 0);
    EXPECT_STREQ(text, "20.00 X 10.20 X 30.00");
    EXPECT_EQ(last_display(),
              "temporary box (10.2000, 0.0000, 0.0000) (0.0000, 20.0000, 30.0000) x (0.0000, 1.0000, 0.0000) "
              "y (-1.0000, 0.0000, 0.0000)");
    // The precision change writes the remembered sizes into a new text; the old one is left to
    // the caller, who frees it.
    char* old = text;
    const int live = QX_MEM_ask_live_blocks();
    Stock_setting_change(0, 1, &text);
    EXPECT_STREQ(text, "20.0 X 10.2 X 30.0");
    EXPECT_NE(text, old);
    EXPECT_EQ(QX_MEM_ask_live_blocks(), live + 1);
    EXPECT_EQ(QX_MEM_ask_bad_frees(), 0);
    QX_free(old);
}

TEST_F(StockSizeTest, TurnedBodyInItsOwnOrientation) {
    // A block built along a turned frame: its own orientation gives its own sizes.
    const double turned[9] = {0.6, 0.8, 0, -0.8, 0.6, 0, 0, 0, 1};
    tag_t b = make_block(0, 0, 0, "10", "5", "2", turned);
    MTX3_t m;
    std::copy(turned, turned + 9, m.m);
    ASSERT_EQ(kq_stock_update_block(1, 1, &b, m, nullptr, &text), 0);
    EXPECT_STREQ(text, "10.0 X 5.0 X 2.0");
    // The absolute axes see the larger turned box.
    ASSERT_EQ(kq_stock_update_block(1, 1, &b, kIdentity, nullptr, &text), 0);
    EXPECT_STREQ(text, "10.0 X 11.0 X 2.0");
}

TEST_F(StockSizeTest, TypedBlockSizesFitTheBox) {
    set_text("12 X 20.00005 X 31");
    tag_t object = 77;
    ASSERT_EQ(kq_stock_load_block(1, 1, &body, kIdentity, &object, &text), 0);
    EXPECT_EQ(object, 0u);
    EXPECT_STREQ(text, "12.0 X 20.0 X 31.0");
    expect_corners({-0.9, 0, -0.5, 11.1, 20, 30.5});
    // A missing or unreadable number keeps the box's own size on that axis.
    set_text("12 X  X abc");
    ASSERT_EQ(kq_stock_load_block(0, 1, &body, kIdentity, nullptr, &text), 0);
    EXPECT_STREQ(text, "12 X 20 X 30");
    // No box: -1, text and display unchanged.
    const size_t shown = qx::transcript().size();
    tag_t gone = 999999;
    EXPECT_EQ(kq_stock_load_block(0, 1, &gone, kIdentity, nullptr, &text), -1);
    EXPECT_EQ(kq_stock_update_block(0, 1, &gone, kIdentity, nullptr, &text), -1);
    EXPECT_EQ(kq_stock_load_cylinder(1, 0, 1, &gone, kIdentity, nullptr, &text), -1);
    EXPECT_STREQ(text, "12 X 20 X 30");
    EXPECT_EQ(qx::transcript().size(), shown);
}

TEST_F(StockSizeTest, CylinderCentresTheExtraLengthAndKeepsItsSizes) {
    set_text("25 X 40");
    ASSERT_EQ(kq_stock_load_cylinder(1, 1, 1, &body, kIdentity, nullptr, &text), 0);
    EXPECT_STREQ(text, "25.0 X 40.0");
    EXPECT_EQ(last_display(), "temporary cylinder (5.1000, 10.0000, -5.0000) (0.0000, 0.0000, 1.0000) "
                              "diameter 25.0000 length 40.0000");
    // Missing numbers: the box's own diameter (larger side or diagonal) and length.
    set_text("");
    ASSERT_EQ(kq_stock_update_cylinder(2, 0, 1, &body, kIdentity, nullptr, &text), 0);
    EXPECT_STREQ(text, "23 X 30");
    // The precision change of a cylinder shows its own diameter and length.
    char* old = text;
    Stock_setting_change(1, 2, &text);
    EXPECT_STREQ(text, "22.45 X 30.00");
    QX_free(old);
}

TEST_F(StockSizeTest, SelectionMovesTheMarksToTheNewBodies) {
    tag_t other = make_block(50, 0, 0, "5", "5", "5");
    tag_t third = make_block(80, 0, 0, "5", "5", "5");
    OKV::Math::Point3 point;
    ASSERT_EQ(Stock_body_select_cb(0, 1, 0, 0.0, &body, 1, kIdentity, &point, &text), 0);
    EXPECT_STREQ(text, "11 X 20 X 30");
    EXPECT_EQ(mark(body), "1");
    // The selection is a copy: the caller's array may go.
    {
        std::vector<tag_t> picked{other, third};
        ASSERT_EQ(Stock_body_select_cb(1, 2, 1, 1.0, picked.data(), 2, kIdentity, &point, &text), 0);
    }
    EXPECT_STREQ(text, "37.4 X 7.0"); // diagonal of 35 x 5, 1 on every side
    EXPECT_NEAR(point.X, 67.5, 1e-9);
    EXPECT_NEAR(point.Z, -1, 1e-9);
    EXPECT_EQ(mark(body), "-");
    EXPECT_EQ(mark(other), "1");
    StockStru* data = nullptr;
    Stock_get_stock_data(&data);
    ASSERT_EQ(data->count, 2);
    EXPECT_EQ(data->bodies[1], third);

    // Marks left from elsewhere on unselected bodies are cleaned up.
    QX_ATTR_assign_string(body, KQ_STOCK_BODY_MARK, "1");
    tag_t* marked = nullptr;
    int count = 0;
    ASSERT_EQ(zb_ask_attr_add_in_stock(KQ_STOCK_BODY_MARK, &marked, &count), 0);
    EXPECT_EQ(std::vector<tag_t>(marked, marked + count), (std::vector<tag_t>{body, other, third}));
    QX_free(marked);
    ORTZCOM_STOCK_remove_unselected_body_attr();
    EXPECT_EQ(mark(body), "-");
    EXPECT_EQ(mark(third), "1");

    // An empty selection removes the marks and answers -1.
    EXPECT_EQ(Stock_body_select_cb(0, 1, 0, 0.0, nullptr, 0, kIdentity, &point, &text), -1);
    EXPECT_EQ(mark(other), "-");
    EXPECT_EQ(mark(third), "-");
}

TEST_F(StockSizeTest, OccurrenceBodiesMarkTheirPrototypes) {
    tag_t child = 0;
    ASSERT_EQ(QX_PART_save(part), 0);
    tag_t top = 0;
    ASSERT_EQ(QX_PART_new((dir / "top.prt").string().c_str(), QX_PART_UNITS_MM, &top), 0);
    tag_t instance = 0;
    const double origin[3] = {100, 0, 0};
    ASSERT_EQ(QX_ASSEM_add_part_to_assembly(top, (dir / "stock.prt").string().c_str(), nullptr, "STOCK",
                                            origin, nullptr, -1, &instance, nullptr),
              0);
    child = QX_ASSEM_ask_child_of_instance(instance);
    ASSERT_EQ(child, part);
    int n = 0;
    tag_t* occs = nullptr;
    ASSERT_EQ(QX_ASSEM_ask_occs_of_part(top, part, &n, &occs), 0);
    ASSERT_EQ(n, 1);
    tag_t occ_body = QX_ASSEM_find_occurrence(occs[0], body);
    QX_free(occs);
    ASSERT_NE(occ_body, 0u);
    OKV::Math::Point3 point;
    ASSERT_EQ(Stock_body_select_cb(0, 1, 1, 0.0, &occ_body, 1, kIdentity, &point, &text), 0);
    EXPECT_EQ(mark(body), "1");
    EXPECT_STREQ(text, "10.2 X 20.0 X 30.0");
    EXPECT_NEAR(point.X, 100, 1e-9);
    EXPECT_EQ(Stock_body_select_cb(0, 1, 1, 0.0, nullptr, 0, kIdentity, &point, &text), -1);
    EXPECT_EQ(mark(body), "-");
}

// The pockets' copies picked with a part's body are no part of its stock: a copy subtracted (a
// consumed tool) and one whose subtract is suppressed (standing beside the block), each 4 x 4 and
// 5 beyond the block's faces in z.
TEST_F(StockSizeTest, ThePocketsCopiesAreLeftOut) {
    tag_t tool_part = 0;
    ASSERT_EQ(QX_PART_new((dir / "tool.prt").string().c_str(), QX_PART_UNITS_MM, &tool_part), 0);
    tag_t source = make_block(0, 0, 0, "4", "4", "40");
    ASSERT_EQ(ASSY_set_work_part(part), 0);
    std::vector<tag_t> copies;
    auto pocket = [&](double y) {
        const double at[16] = {1, 0, 0, 4, 0, 1, 0, y, 0, 0, 1, -5, 0, 0, 0, 1};
        tag_t copy = 0, copy_body = 0, subtract = 0;
        EXPECT_EQ(QX_MODL_create_linked_body(source, 0, at, 0, &copy), 0);
        EXPECT_EQ(QX_MODL_ask_feat_body(copy, &copy_body), 0);
        EXPECT_EQ(QX_MODL_create_subtract(body, 1, &copy_body, &subtract), 0);
        copies.push_back(copy_body);
        return subtract;
    };
    pocket(4);
    ASSERT_EQ(QX_MODL_suppress_feature(pocket(12), 1), 0);
    ASSERT_EQ(QX_MODL_update_part(part), 0);
    EXPECT_FALSE(kq_stock_is_pocket_copy(body));
    EXPECT_TRUE(kq_stock_is_pocket_copy(copies[0]));
    EXPECT_TRUE(kq_stock_is_pocket_copy(copies[1]));
    EXPECT_FALSE(kq_stock_is_pocket_copy(source));

    std::vector<tag_t> picked{body, copies[0], copies[1]};
    OKV::Math::Point3 point;
    ASSERT_EQ(Stock_body_select_cb(0, 1, 0, 0.0, picked.data(), 3, kIdentity, &point, &text), 0);
    EXPECT_STREQ(text, "11 X 20 X 30");
    EXPECT_EQ(mark(copies[1]), "-");
    ASSERT_EQ(kq_stock_update_block(0, 3, picked.data(), kIdentity, nullptr, &text), 0);
    EXPECT_STREQ(text, "11 X 20 X 30");
    std::vector<tag_t> only_copies{copies[0], copies[1]};
    EXPECT_EQ(Stock_body_select_cb(0, 1, 0, 0.0, only_copies.data(), 2, kIdentity, &point, &text), -1);
}

TEST_F(StockSizeTest, CommandRunsTheClassOnItsBuilder) {
    std::vector<tag_t> caller{body};
    StockStru stock{};
    stock.count = 1;
    stock.bodies = caller.data();
    stock.temp_block = 5;
    stock.temp_cylinder = 6;
    int seen_type = -1, seen_cylinder = -1, seen_precision = -1, seen_count = -1;
    for (int reported : {3, 0, 1}) {
        qx::install_command_behaviour("OKV::ToolingUI::UICompStockSize", [&](const qx::CommandContext& c) {
            auto* builder = static_cast<qx::StockSizeBuilder*>(c.methodic_object);
            seen_type = builder->StockType();
            seen_cylinder = builder->CylinderType();
            seen_precision = builder->SizePrecision();
            StockStru* data = nullptr;
            Stock_get_stock_data(&data);
            seen_count = data->count;
            EXPECT_NE(data->bodies, caller.data());
            EXPECT_EQ(data->temp_block, 0u);
            Stock_set_UI_status(reported);
            return 0;
        });
        int status = -9;
        EXPECT_EQ(StockSize(&stock, 1, 2, 3, nullptr, &status), 0);
        EXPECT_EQ(status, reported == 3 ? 2 : reported);
        EXPECT_EQ(seen_type, 1);
        EXPECT_EQ(seen_cylinder, 2);
        EXPECT_EQ(seen_precision, 3);
        EXPECT_EQ(seen_count, 1);
        EXPECT_EQ(stock.temp_block, 0u);
        EXPECT_EQ(stock.temp_cylinder, 0u);
        StockStru* after = nullptr;
        Stock_get_stock_data(&after);
        EXPECT_EQ(after->count, 0);
    }
    // A builder the host refuses: its code as status, the class is not run.
    seen_count = -1;
    QX_TEST_fail_call("StockSizeCollection.CreateBuilder", 1800099, 1, 0);
    int status = 0;
    EXPECT_EQ(StockSize(&stock, 0, 1, 0, nullptr, &status), 0);
    EXPECT_EQ(status, 1800099);
    EXPECT_EQ(seen_count, -1);
    // The mold tool's form runs the class without a builder, inside the special bracket.
    qx::install_command_behaviour("OKV::ToolingUI::UICompStockSize", [&](const qx::CommandContext& c) {
        EXPECT_EQ(c.methodic_object, nullptr);
        seen_count = 42;
        return 0;
    });
    EXPECT_EQ(ORTZCOM_STOCK_mold_tool_stock_size(), 0);
    EXPECT_EQ(seen_count, 42);
}

} // namespace
