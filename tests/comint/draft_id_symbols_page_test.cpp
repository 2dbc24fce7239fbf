// The ID symbols page: the parts-list field format read as a table, the margin from the sheet and
// the symbol preferences, automatic balloons (one per component over the drawing's views, placed
// on the margin rectangle with the "Auto Placement" attribute at full precision), and the
// parts-list note refused without a parts list.
#include "bom_fixture.h"
#include "support/temp_dir.h"

#include "drawing/drafting_internal.h"
#include "ortzcomint/drafting.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/draw.h"
#include "qx/drf.h"
#include "qx/environment.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/plist.h"
#include "qx/transcript.h"
#include "qx/vecmat.h"
#include "qx/view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

using namespace bom_test;

extern "C" int KQ_DR_ID_create_auto_balloons(int dialog_id, tag_t view, KQ_DR_id_symbol_t* id_symbol);
extern "C" int KQ_DR_ID_act_part_list_cb(int dialog_id, KQ_DR_draw_p_t draw);
extern "C" int KQ_DR_ID_constructor_cb(int dialog_id, KQ_DR_id_symbol_t* id_symbol);

TEST(FieldFormat, Table) {
    struct Case {
        const char* text;
        int justification, data_type, width, decimals;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {"L09PART NAMEA20.03QTY", 1, 1, 20, 0, "PART NAME", "QTY"},
        {"R05PRICEF10.2.04EURO", 3, 3, 10, 2, "PRICE", "EURO"},
        {"C02NOI5.00", 2, 2, 5, 0, "NO", ""},
        {"", 0, 0, 0, 0, "", ""},
        {"L", 0, 0, 0, 0, "", ""}, // too short to read: left empty rather than read out of bounds
    };
    for (const Case& c : cases) {
        QX_PLIST_field_format_t f{};
        EXPECT_EQ(kq_dr_id_parse_field_format(c.text, &f), 0);
        EXPECT_EQ(f.justification, c.justification) << c.text;
        EXPECT_EQ(f.data_type, c.data_type) << c.text;
        EXPECT_EQ(f.width, c.width) << c.text;
        EXPECT_EQ(f.decimal_places, c.decimals) << c.text;
        EXPECT_STREQ(f.first_text, c.first) << c.text;
        EXPECT_STREQ(f.second_text, c.second) << c.text;
    }
}

namespace {

class IdSymbols : public BomTest {
protected:
    void SetUp() override {
        BomTest::SetUp();
        qx::set_environment_variable("CAVORA_DIR", ortz::test::binary_path("/data/cavora").c_str());
        build_project();
        for (tag_t part : {plate, pin}) {
            ASSERT_EQ(ASSY_set_work_part(part), 0);
            const double corner[3] = {0, 0, 0};
            const char* lengths[3] = {part == plate ? "100" : "10", part == plate ? "80" : "10", "20"};
            tag_t block = 0;
            ASSERT_EQ(QX_MODL_create_block(corner, nullptr, lengths, &block), 0);
        }
        ASSERT_EQ(ASSY_set_work_part(top), 0);
        QX_DRAW_info_t info{};
        info.size_state = 0;
        info.size_code = 0; // A0, 1189 wide
        info.drawing_scale = 1;
        info.units = 1;
        info.projection_angle = 1;
        ASSERT_EQ(QX_DRAW_create_drawing("SHEET1", &info, &drawing), 0);
        tag_t model = 0;
        ASSERT_EQ(QX_VIEW_ask_tag_of_name("TOP", &model), 0);
        const double at[2] = {400, 300};
        ASSERT_EQ(QX_DRAW_import_view(drawing, model, at, nullptr, &view), 0);
    }
    // A new part of one block, saved and added to the top assembly as `instance`.
    void add_block_part(const std::string& name, const char* instance, const double corner[3],
                        const char* lengths[3]) {
        tag_t part = make(name + ".prt");
        ASSERT_EQ(ASSY_set_work_part(part), 0);
        tag_t block = 0;
        ASSERT_EQ(QX_MODL_create_block(corner, nullptr, lengths, &block), 0);
        ASSERT_EQ(QX_PART_save(part), 0);
        ASSERT_EQ(ASSY_set_work_part(top), 0);
        add(top, name + ".prt", instance);
    }
    std::vector<tag_t> symbols() {
        std::vector<tag_t> out;
        tag_t o = 0;
        while (QX_OBJ_cycle_objs_in_part(top, 25, &o) == 0 && o != 0) {
            int type = 0, subtype = 0;
            QX_OBJ_ask_type_and_subtype(o, &type, &subtype);
            if (subtype == 3) out.push_back(o);
        }
        return out;
    }
    tag_t drawing = 0, view = 0;
};

} // namespace

TEST_F(IdSymbols, MarginAndAutomaticBalloons) {
    int ints[QX_DRF_PREF_INTS] = {};
    double doubles[QX_DRF_PREF_DOUBLES] = {};
    ASSERT_EQ(QX_DRF_ask_preferences(0, QX_DRF_PREF_SYMBOLS, ints, doubles), 0);
    doubles[0] = 5;
    ASSERT_EQ(QX_DRF_set_preferences(0, QX_DRF_PREF_SYMBOLS, ints, doubles), 0);
    KQ_DR_draw_t draw{};
    kq_dr_draw_init(&draw);
    qx::scripted_user().check([&](const qx::DialogView& d) {
        ASSERT_EQ(KQ_DR_ID_constructor_cb(d.id(), &draw.id_symbol), 0);
        EXPECT_DOUBLE_EQ(draw.id_symbol.margin, 10.0); // floor(1189 * 0.005 + 5)
        EXPECT_DOUBLE_EQ(d.real("REAL_MARGIN"), 10.0);
        ASSERT_EQ(KQ_DR_ID_create_auto_list(&draw.id_symbol.auto_symbols), 0);
        EXPECT_EQ(KQ_DR_ID_create_auto_balloons(d.id(), view, &draw.id_symbol), 0);
        // No parts list: the note is refused.
        EXPECT_EQ(KQ_DR_ID_act_part_list_cb(d.id(), &draw), KQ_DR_ERR_NO_PARTS_LIST);
    });
    qx::scripted_user().press_cancel();
    // The page's items in the main dialog file, without the main dialog's callbacks.
    QX_STYLER_callback_info_t table[1] = {{QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr}};
    int response = 0;
    ASSERT_EQ(QX_STYLER_create_dialog("kq_dr_ui_main.dlg", table, 1, nullptr, &response), 0);
    EXPECT_EQ(qx::scripted_user().report(), "") << qx::transcript_text();
    // One balloon for the plate and one for the pin part (two occurrences, one component name).
    EXPECT_EQ(symbols().size(), 2u);
    int nodes = 0;
    for (KQ_DR_auto_symbols_t* n = draw.id_symbol.auto_symbols; n != nullptr; n = n->next)
        ++nodes;
    EXPECT_EQ(nodes, 2);
    // Every balloon lies on the margin rectangle around the view, kept at full precision.
    double borders[4];
    ASSERT_EQ(QX_DRAW_ask_view_borders(view, borders), 0);
    char name[133] = "";
    QX_VIEW_ask_name(view, name);
    const std::string title = std::string(name).substr(0, std::string(name).find('@')) + " Auto Placement";
    QX_ATTR_value_t value{};
    ASSERT_EQ(QX_ATTR_read_value(top, title.c_str(), QX_ATTR_string, &value), 0);
    ASSERT_NE(value.string, nullptr);
    double lo_x = 0;
    std::sscanf(value.string, "%lf", &lo_x);
    QX_free(value.string);
    EXPECT_NEAR(lo_x, borders[0] - 10.0, 1e-9);
    for (tag_t s : symbols()) {
        QX_DRF_id_symbol_info_t* info = nullptr;
        ASSERT_EQ(QX_DRF_ask_id_symbol_info(s, &info), 0);
        const double x = info->origin[0], y = info->origin[1];
        const bool on_side =
            std::fabs(x - (borders[0] - 10)) < 1e-6 || std::fabs(x - (borders[2] + 10)) < 1e-6 ||
            std::fabs(y - (borders[1] - 10)) < 1e-6 || std::fabs(y - (borders[3] + 10)) < 1e-6;
        EXPECT_TRUE(on_side) << x << " " << y;
        QX_DRF_free_idsymbol(info);
    }
    kq_dr_draw_free(&draw);
}

// Auto Create pressed twice: the second press finds every component ballooned and adds nothing;
// the balloons stand apart by more than their size and clear of the view, and each leader is
// longer than the balloon is wide (its point lies inside the view, the balloon outside).
TEST_F(IdSymbols, AutoCreateTwiceKeepsOneBalloonEachAndThemApart) {
    // Four small parts side by side at the plate's lower edge: their balloons would share a place.
    for (int i = 0; i < 4; ++i) {
        const std::string name = "stud_" + std::to_string(i);
        const double corner[3] = {20.0 + 4 * i, 0, 20};
        const char* lengths[3] = {"3", "3", "10"};
        ASSERT_NO_FATAL_FAILURE(add_block_part(name, name.c_str(), corner, lengths));
    }
    ASSERT_EQ(PART_set_displayed_part(top), 0);
    KQ_DR_draw_t draw{};
    kq_dr_draw_init(&draw);
    qx::scripted_user().check([&](const qx::DialogView& d) {
        ASSERT_EQ(KQ_DR_ID_constructor_cb(d.id(), &draw.id_symbol), 0);
        EXPECT_EQ(KQ_DR_MAIN_act_auto_create_cb(d.id(), &draw, nullptr), 0);
        const size_t first = symbols().size();
        EXPECT_EQ(first, 6u) << qx::transcript_text();
        EXPECT_EQ(KQ_DR_MAIN_act_auto_create_cb(d.id(), &draw, nullptr), 0);
        EXPECT_EQ(symbols().size(), first);
    });
    qx::scripted_user().press_cancel();
    QX_STYLER_callback_info_t table[1] = {{QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr}};
    int response = 0;
    ASSERT_EQ(QX_STYLER_create_dialog("kq_dr_ui_main.dlg", table, 1, nullptr, &response), 0);
    EXPECT_EQ(qx::scripted_user().report(), "") << qx::transcript_text();
    int ints[QX_DRF_PREF_INTS] = {};
    double doubles[QX_DRF_PREF_DOUBLES] = {};
    ASSERT_EQ(QX_DRF_ask_preferences(0, QX_DRF_PREF_SYMBOLS, ints, doubles), 0);
    const double size = doubles[0];
    ASSERT_GT(size, 0);
    double borders[4];
    ASSERT_EQ(QX_DRAW_ask_view_borders(view, borders), 0);
    std::vector<std::array<double, 2>> origins;
    for (tag_t s : symbols()) {
        QX_DRF_id_symbol_info_t* info = nullptr;
        ASSERT_EQ(QX_DRF_ask_id_symbol_info(s, &info), 0);
        const double x = info->origin[0], y = info->origin[1];
        const bool outside = x < borders[0] - size / 2 || x > borders[2] + size / 2 ||
                             y < borders[1] - size / 2 || y > borders[3] + size / 2;
        EXPECT_TRUE(outside) << x << " " << y;
        ASSERT_GE(info->num_leaders, 1);
        ASSERT_GE(info->leaders[0].num_points, 1);
        EXPECT_GT(std::hypot(info->leaders[0].points[0] - x, info->leaders[0].points[1] - y), size);
        for (const auto& o : origins)
            EXPECT_GE(std::hypot(o[0] - x, o[1] - y), size) << x << " " << y;
        origins.push_back({x, y});
        QX_DRF_free_idsymbol(info);
    }
    kq_dr_draw_free(&draw);
}

// Auto Create brings the balloons to the parts list: the plate hidden from the list loses its
// balloon, the pins' balloon takes their new row, a stud added gets one. When a step fails
// half-way (the stud's balloon cannot be made after the pins' was made again), the sheet is as it
// was and the message names the step.
TEST_F(IdSymbols, AutoCreateFollowsTheListAndAFailureLeavesTheSheet) {
    tag_t plist = 0;
    ASSERT_EQ(QX_PLIST_create(top, nullptr, &plist), 0);
    auto balloons = [&] {
        std::vector<std::string> out;
        for (tag_t s : symbols()) {
            QX_DRF_id_symbol_info_t* info = nullptr;
            EXPECT_EQ(QX_DRF_ask_id_symbol_info(s, &info), 0);
            char at[64];
            std::snprintf(at, sizeof at, " at %.3f, %.3f", info->origin[0], info->origin[1]);
            out.push_back(std::string(info->upper_text) + at);
            QX_DRF_free_idsymbol(info);
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    auto numbers = [&] {
        std::vector<std::string> out = balloons();
        for (std::string& b : out)
            b = b.substr(0, b.find(' '));
        return out;
    };
    KQ_DR_draw_t draw{};
    kq_dr_draw_init(&draw);
    qx::scripted_user().check([&](const qx::DialogView& d) {
        ASSERT_EQ(KQ_DR_ID_constructor_cb(d.id(), &draw.id_symbol), 0);
        EXPECT_EQ(KQ_DR_MAIN_act_auto_create_cb(d.id(), &draw, nullptr), 0);
        // Rows: the plate 1, the pins 2 (the sub-assembly and its screw have no body to point at).
        EXPECT_EQ(numbers(), (std::vector<std::string>{"1", "2"}));

        // Rows now: the pins 1, the sub-assembly 2, its screw 3, the stud 4.
        ASSERT_EQ(QX_ATTR_assign_string(plate, "PLIST_IGNORE_MEMBER", "1"), 0);
        const double corner[3] = {60, 60, 0};
        const char* lengths[3] = {"5", "5", "30"};
        ASSERT_NO_FATAL_FAILURE(add_block_part("stud", "STUD", corner, lengths));
        ASSERT_EQ(PART_set_displayed_part(top), 0);
        ASSERT_EQ(QX_PLIST_update(plist), 0);

        const std::vector<std::string> before = balloons();
        QX_TEST_fail_call("QX_DRF_create_id_symbol", 960001, 1, 1);
        EXPECT_EQ(KQ_DR_MAIN_act_auto_create_cb(d.id(), &draw, nullptr), 0);
        QX_TEST_clear_failures();
        EXPECT_EQ(balloons(), before);
        EXPECT_NE(qx::transcript_text().find("Auto Create failed (ID symbols of view TOP@1)"),
                  std::string::npos)
            << qx::transcript_text();

        EXPECT_EQ(KQ_DR_MAIN_act_auto_create_cb(d.id(), &draw, nullptr), 0);
        EXPECT_EQ(numbers(), (std::vector<std::string>{"1", "4"}));
        const std::string told = qx::transcript_text();
        EXPECT_NE(told.find("ID symbols removed: 1 ("), std::string::npos) << told;
        EXPECT_NE(told.find("is not in the parts list)"), std::string::npos) << told;
        EXPECT_NE(told.find("ID symbols renumbered: 2 -> 1"), std::string::npos) << told;
    });
    qx::scripted_user().press_cancel();
    QX_STYLER_callback_info_t table[1] = {{QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr}};
    int response = 0;
    ASSERT_EQ(QX_STYLER_create_dialog("kq_dr_ui_main.dlg", table, 1, nullptr, &response), 0);
    EXPECT_EQ(qx::scripted_user().report(), "") << qx::transcript_text();
    kq_dr_draw_free(&draw);
}

namespace {

// The upper texts of the symbols and the sheet points their leaders end on.
struct LeaderEnd {
    std::string text;
    double x, y;
};

std::vector<LeaderEnd> leader_ends(const std::vector<tag_t>& symbols) {
    std::vector<LeaderEnd> out;
    for (tag_t s : symbols) {
        QX_DRF_id_symbol_info_t* info = nullptr;
        EXPECT_EQ(QX_DRF_ask_id_symbol_info(s, &info), 0);
        if (info != nullptr && info->num_leaders > 0 && info->leaders[0].num_points > 0)
            out.push_back({info->upper_text, info->leaders[0].points[0], info->leaders[0].points[1]});
        QX_DRF_free_idsymbol(info);
    }
    return out;
}

// The parts list's callout of the row that lists the part of that name ("" when none does).
std::string row_text(tag_t plist, const char* part_name) {
    int members = 0;
    EXPECT_EQ(QX_KQ_ask_member_count_of_plist(plist, &members), 0);
    for (int row = 1; row <= members; ++row) {
        char* name = nullptr;
        std::string found;
        if (QX_KQ_ask_record_info(plist, row, "$PART_NAME", &name) == 0 && name != nullptr &&
            std::string(name) == part_name) {
            char* callout = nullptr;
            QX_KQ_ask_record_info(plist, row, "CALLOUT", &callout);
            found = callout != nullptr ? callout : "";
            QX_free(callout);
        }
        QX_free(name);
        if (!found.empty()) return found;
    }
    return "";
}

} // namespace

// A standard part is listed, the body it holds is not: the body the view shows gets the standard
// part's row. Once the standard part also holds a listed part of its own, its row no longer
// stands for the body (a frame of listed parts, as a mold base is), which then goes unnamed.
TEST_F(IdSymbols, AutoCreateNamesAStandardPartThroughItsBody) {
    for (tag_t part : {screw}) {
        ASSERT_EQ(ASSY_set_work_part(part), 0);
        const double corner[3] = {40, 30, 20};
        const char* lengths[3] = {"8", "8", "30"};
        tag_t block = 0;
        ASSERT_EQ(QX_MODL_create_block(corner, nullptr, lengths, &block), 0);
    }
    ASSERT_EQ(QX_ATTR_assign_string(screw, "PLIST_IGNORE_MEMBER", "1"), 0);
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    tag_t plist = 0;
    ASSERT_EQ(QX_PLIST_create(top, nullptr, &plist), 0);
    const std::string sub_row = row_text(plist, "ejector_sub");
    ASSERT_FALSE(sub_row.empty());
    ASSERT_TRUE(row_text(plist, "screw").empty());
    KQ_DR_draw_t draw{};
    kq_dr_draw_init(&draw);
    qx::scripted_user().check([&](const qx::DialogView& d) {
        ASSERT_EQ(KQ_DR_ID_constructor_cb(d.id(), &draw.id_symbol), 0);
        EXPECT_EQ(KQ_DR_MAIN_act_auto_create_cb(d.id(), &draw, nullptr), 0);
        std::vector<std::string> texts;
        for (const LeaderEnd& e : leader_ends(symbols()))
            texts.push_back(e.text);
        EXPECT_NE(std::find(texts.begin(), texts.end(), sub_row), texts.end()) << qx::transcript_text();
        EXPECT_EQ(qx::transcript_text().find("not in the parts list"), std::string::npos)
            << qx::transcript_text();

        // A listed part beside the body: the sub-assembly is a frame now, and the body's balloon goes.
        tag_t guide = make("guide.prt");
        ASSERT_EQ(QX_PART_save(guide), 0);
        ASSERT_EQ(ASSY_set_work_part(sub), 0);
        add(sub, "guide.prt", "GUIDE");
        ASSERT_EQ(ASSY_set_work_part(top), 0);
        ASSERT_EQ(PART_set_displayed_part(top), 0);
        ASSERT_EQ(QX_PLIST_update(plist), 0);
        ASSERT_FALSE(row_text(plist, "guide").empty());
        EXPECT_EQ(KQ_DR_MAIN_act_auto_create_cb(d.id(), &draw, nullptr), 0);
        const std::string told = qx::transcript_text();
        EXPECT_NE(told.find("ID symbols removed: " + sub_row + " (screw is not in the parts list)"),
                  std::string::npos)
            << told;
    });
    qx::scripted_user().press_cancel();
    QX_STYLER_callback_info_t table[1] = {{QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr}};
    int response = 0;
    ASSERT_EQ(QX_STYLER_create_dialog("kq_dr_ui_main.dlg", table, 1, nullptr, &response), 0);
    EXPECT_EQ(qx::scripted_user().report(), "") << qx::transcript_text();
    kq_dr_draw_free(&draw);
}

// Two plates of one outline stacked under the plan view: every edge of the lower one lies under the
// upper one's, which the view draws. The upper plate gets a balloon; the lower one shows no stroke
// of its own in plan (a leader there would point at the upper plate for a reader), so it gets none
// and the drafter is told so by its row. No two leaders end on one point, and none ends on a
// corner, where the vertical edges seen end-on and the edges of both plates meet.
TEST_F(IdSymbols, StackedPlatesLeadersEndApartAndOffEdgesSeenEndOn) {
    const double corner[3] = {0, 0, -30};
    const char* lengths[3] = {"100", "80", "30"};
    ASSERT_NO_FATAL_FAILURE(add_block_part("lower_plate", "LOWER", corner, lengths));
    ASSERT_EQ(PART_set_displayed_part(top), 0);
    tag_t plist = 0;
    ASSERT_EQ(QX_PLIST_create(top, nullptr, &plist), 0);
    const std::string plate_row = row_text(plist, "plate"), lower_row = row_text(plist, "lower_plate");
    KQ_DR_draw_t draw{};
    kq_dr_draw_init(&draw);
    qx::scripted_user().check([&](const qx::DialogView& d) {
        ASSERT_EQ(KQ_DR_ID_constructor_cb(d.id(), &draw.id_symbol), 0);
        EXPECT_EQ(KQ_DR_MAIN_act_auto_create_cb(d.id(), &draw, nullptr), 0);
    });
    qx::scripted_user().press_cancel();
    QX_STYLER_callback_info_t table[1] = {{QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr}};
    int response = 0;
    ASSERT_EQ(QX_STYLER_create_dialog("kq_dr_ui_main.dlg", table, 1, nullptr, &response), 0);
    EXPECT_EQ(qx::scripted_user().report(), "") << qx::transcript_text();
    const std::vector<LeaderEnd> ends = leader_ends(symbols());
    std::vector<std::string> texts;
    for (const LeaderEnd& e : ends)
        texts.push_back(e.text);
    EXPECT_NE(std::find(texts.begin(), texts.end(), plate_row), texts.end());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), lower_row), texts.end());
    EXPECT_NE(qx::transcript_text().find(" " + lower_row + " lower_plate"), std::string::npos)
        << qx::transcript_text();
    // The plates' corners on the sheet.
    std::vector<std::array<double, 2>> corners;
    for (double x : {0.0, 100.0})
        for (double y : {0.0, 80.0}) {
            const double model[3] = {x, y, 0};
            double sheet[2] = {0, 0};
            ASSERT_EQ(QX_VIEW_map_model_to_drawing(view, model, sheet), 0);
            corners.push_back({sheet[0], sheet[1]});
        }
    for (size_t i = 0; i < ends.size(); ++i) {
        for (size_t j = i + 1; j < ends.size(); ++j)
            EXPECT_GT(std::hypot(ends[i].x - ends[j].x, ends[i].y - ends[j].y), 0.5)
                << ends[i].text << " " << ends[j].text;
        for (const auto& c : corners)
            EXPECT_GT(std::hypot(ends[i].x - c[0], ends[i].y - c[1]), 0.5) << ends[i].text;
    }
    kq_dr_draw_free(&draw);
}

// The margin is a length on the sheet: whole millimetres on a metric sheet, twentieths of an inch
// on an inch sheet (a B sheet 17 in wide with 0.25 in symbols: 17 * 0.005 + 0.25 = 0.335 -> 0.3,
// not the 0 that whole units would give). The symbol size is the millimetre part's own, 6.35 mm:
// 0.25 in on the sheet.
TEST_F(IdSymbols, MarginInTheSheetsUnits) {
    int ints[QX_DRF_PREF_INTS] = {};
    double doubles[QX_DRF_PREF_DOUBLES] = {};
    int units = 0;
    ASSERT_EQ(QX_PART_ask_units(QX_PART_ask_display_part(), &units), 0);
    ASSERT_EQ(units, QX_PART_UNITS_MM);
    ASSERT_EQ(QX_DRF_ask_preferences(0, QX_DRF_PREF_SYMBOLS, ints, doubles), 0);
    doubles[0] = 6.35;
    ASSERT_EQ(QX_DRF_set_preferences(0, QX_DRF_PREF_SYMBOLS, ints, doubles), 0);
    QX_DRAW_info_t info{};
    info.size_state = 1;
    info.size_code = 1; // B, 17 x 11 in
    info.drawing_scale = 1;
    info.units = 2;
    info.projection_angle = 3;
    tag_t inch = 0;
    ASSERT_EQ(QX_DRAW_create_drawing("INCH", &info, &inch), 0);
    KQ_DR_draw_t draw{};
    kq_dr_draw_init(&draw);
    qx::scripted_user().check([&](const qx::DialogView& d) {
        ASSERT_EQ(KQ_DR_ID_constructor_cb(d.id(), &draw.id_symbol), 0);
        EXPECT_NEAR(draw.id_symbol.margin, 0.3, 1e-9);
        EXPECT_NEAR(d.real("REAL_MARGIN"), 0.3, 1e-9);
    });
    qx::scripted_user().press_cancel();
    QX_STYLER_callback_info_t table[1] = {{QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr}};
    int response = 0;
    ASSERT_EQ(QX_STYLER_create_dialog("kq_dr_ui_main.dlg", table, 1, nullptr, &response), 0);
    EXPECT_EQ(qx::scripted_user().report(), "") << qx::transcript_text();
    kq_dr_draw_free(&draw);
}

namespace {

// The distance on the sheet from a point to the leader object's stroke as the view draws it.
double off_stroke(tag_t view, tag_t object, double x, double y) {
    double best = 1e300;
    double last[2] = {0, 0};
    for (int i = 0; i <= 400; ++i) {
        double p[3], tangent[3], normal[3], radius = 0, sheet[2];
        if (QX_MODL_ask_curve_props(object, i / 400.0, p, tangent, normal, &radius) != 0) return 1e300;
        if (QX_VIEW_map_model_to_drawing(view, p, sheet) != 0) return 1e300;
        if (i > 0) {
            const double dx = sheet[0] - last[0], dy = sheet[1] - last[1], len2 = dx * dx + dy * dy;
            const double t =
                len2 > 0 ? std::clamp(((x - last[0]) * dx + (y - last[1]) * dy) / len2, 0.0, 1.0) : 0.0;
            best = std::min(best, std::hypot(x - last[0] - t * dx, y - last[1] - t * dy));
        }
        last[0] = sheet[0];
        last[1] = sheet[1];
    }
    return best;
}

} // namespace

// A leader moved off its part onto another's leader end (as a view moved or a section edited
// under it leaves one) is pointed again by Auto Create: it ends on a stroke of its own part, apart
// from every other leader's end, and its balloon stays where the drafter has it.
TEST_F(IdSymbols, AutoCreatePointsAgainALeaderOffItsPartOrOnAnothersEnd) {
    ASSERT_EQ(PART_set_displayed_part(top), 0);
    tag_t plist = 0;
    ASSERT_EQ(QX_PLIST_create(top, nullptr, &plist), 0);
    const std::string pin_row = row_text(plist, "pin"), plate_row = row_text(plist, "plate");
    ASSERT_FALSE(pin_row.empty());
    KQ_DR_draw_t draw{};
    kq_dr_draw_init(&draw);
    qx::scripted_user().check([&](const qx::DialogView& d) {
        ASSERT_EQ(KQ_DR_ID_constructor_cb(d.id(), &draw.id_symbol), 0);
        EXPECT_EQ(KQ_DR_MAIN_act_auto_create_cb(d.id(), &draw, nullptr), 0);
        // The pin's balloon made again with its leader on the plate's leader end.
        tag_t pin_symbol = 0;
        double plate_end[2] = {0, 0};
        for (tag_t s : symbols()) {
            QX_DRF_id_symbol_info_t* info = nullptr;
            ASSERT_EQ(QX_DRF_ask_id_symbol_info(s, &info), 0);
            if (info->upper_text == plate_row) {
                plate_end[0] = info->leaders[0].points[0];
                plate_end[1] = info->leaders[0].points[1];
            }
            if (info->upper_text == pin_row) pin_symbol = s;
            QX_DRF_free_idsymbol(info);
        }
        ASSERT_NE(pin_symbol, 0u);
        QX_DRF_id_symbol_info_t* pin = nullptr;
        ASSERT_EQ(QX_DRF_ask_id_symbol_info(pin_symbol, &pin), 0);
        const double origin[3] = {pin->origin[0], pin->origin[1], 0};
        double model[3];
        ASSERT_EQ(QX_VIEW_map_drawing_to_model(view, plate_end, model), 0);
        const QX_DRF_object_t leader{pin->leaders[0].leader_object, view, 1, 1};
        tag_t moved = 0;
        ASSERT_EQ(QX_DRF_create_id_symbol(pin->type, pin->upper_text, pin->lower_text, origin, 2, 1, &leader,
                                          model, &moved),
                  0);
        QX_DRF_free_idsymbol(pin);
        ASSERT_EQ(QX_OBJ_delete_object(pin_symbol), 0);

        EXPECT_EQ(KQ_DR_MAIN_act_auto_create_cb(d.id(), &draw, nullptr), 0);
        const std::vector<tag_t> after = symbols();
        EXPECT_EQ(after.size(), 2u);
        std::vector<std::array<double, 2>> ends;
        for (tag_t s : after) {
            QX_DRF_id_symbol_info_t* info = nullptr;
            ASSERT_EQ(QX_DRF_ask_id_symbol_info(s, &info), 0);
            const double x = info->leaders[0].points[0], y = info->leaders[0].points[1];
            EXPECT_LT(off_stroke(view, info->leaders[0].leader_object, x, y), 0.05)
                << info->upper_text << " ends at " << x << "," << y;
            if (info->upper_text == pin_row) {
                EXPECT_NEAR(info->origin[0], origin[0], 1e-9);
                EXPECT_NEAR(info->origin[1], origin[1], 1e-9);
            }
            for (const auto& e : ends)
                EXPECT_GT(std::hypot(e[0] - x, e[1] - y), 0.5) << info->upper_text;
            ends.push_back({x, y});
            QX_DRF_free_idsymbol(info);
        }
    });
    qx::scripted_user().press_cancel();
    QX_STYLER_callback_info_t table[1] = {{QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr}};
    int response = 0;
    ASSERT_EQ(QX_STYLER_create_dialog("kq_dr_ui_main.dlg", table, 1, nullptr, &response), 0);
    EXPECT_EQ(qx::scripted_user().report(), "") << qx::transcript_text();
    kq_dr_draw_free(&draw);
}

// A key under the plate, one of its edges right below the plate's edge in plan: the view draws
// that stroke as the plate's, and the key's own edges are all hidden. The host's strokes there
// are the plate's; a balloon of the key with its leader on that stroke points at the plate for a
// reader, so Auto Create takes it away (nothing of the key is drawn where a leader may end) and
// tells the drafter that no view shows the key, rather than making one there.
TEST_F(IdSymbols, ALeaderEndsOnlyOnAStrokeOfItsOwnPart) {
    const double corner[3] = {90, 30, -30};
    const char* lengths[3] = {"10", "10", "10"};
    ASSERT_NO_FATAL_FAILURE(add_block_part("key", "KEY", corner, lengths));
    ASSERT_EQ(PART_set_displayed_part(top), 0);
    ASSERT_EQ(QX_DRAW_update_one_view(drawing, view), 0);
    tag_t plist = 0;
    ASSERT_EQ(QX_PLIST_create(top, nullptr, &plist), 0);
    const std::string key_row = row_text(plist, "key");
    ASSERT_FALSE(key_row.empty());

    // The key's body and its edge under the plate's edge (x 100, y 30 to 40).
    int n_visible = 0, n_hidden = 0;
    tag_t *visible = nullptr, *hidden = nullptr;
    ASSERT_EQ(QX_VIEW_ask_visible_objects(view, &n_visible, &visible, &n_hidden, &hidden), 0);
    auto part_of = [](tag_t object) {
        char name[QX_FSPEC_BUFSIZE] = "";
        const tag_t occurrence = QX_ASSEM_ask_part_occurrence(object);
        if (occurrence == 0 || QX_PART_ask_simple_name(QX_ASSEM_ask_prototype_of_occ(occurrence), name) != 0)
            return std::string();
        return std::string(name);
    };
    tag_t key_edge = 0;
    const double below[3] = {100, 35, -20};
    double at[2] = {0, 0};
    ASSERT_EQ(QX_VIEW_map_model_to_drawing(view, below, at), 0);
    for (int i = 0; i < n_visible && key_edge == 0; ++i) {
        if (part_of(visible[i]) != "key") continue;
        int n = 0;
        tag_t* edges = nullptr;
        ASSERT_EQ(QX_MODL_ask_body_edges(visible[i], &n, &edges), 0);
        for (int e = 0; e < n && key_edge == 0; ++e)
            if (off_stroke(view, edges[e], at[0], at[1]) < 1e-6) key_edge = edges[e];
        QX_free(edges);
    }
    QX_free(visible);
    QX_free(hidden);
    ASSERT_NE(key_edge, 0u);

    // The strokes the view draws through that point are the plate's, none of them the key's.
    int count = 0;
    int* sizes = nullptr;
    double* xy = nullptr;
    tag_t* bodies = nullptr;
    ASSERT_EQ(QX_VIEW_ask_visible_strokes(view, &count, &sizes, &xy, &bodies), 0);
    std::set<std::string> through;
    size_t k = 0;
    for (int i = 0; i < count; ++i) {
        double distance = 0;
        const double p[3] = {at[0], at[1], 0};
        QX_VEC2_distance_to_polyline(p, sizes[i], xy + k, &distance);
        if (distance < 0.01) through.insert(part_of(bodies[i]));
        k += static_cast<size_t>(sizes[i]) * 2;
    }
    QX_free(sizes);
    QX_free(xy);
    QX_free(bodies);
    EXPECT_EQ(through, (std::set<std::string>{"plate"}));

    KQ_DR_draw_t draw{};
    kq_dr_draw_init(&draw);
    qx::scripted_user().check([&](const qx::DialogView& d) {
        ASSERT_EQ(KQ_DR_ID_constructor_cb(d.id(), &draw.id_symbol), 0);
        // The key's balloon, made by hand with its leader there.
        const double origin[3] = {at[0] + 40, at[1], 0};
        const QX_DRF_object_t leader{key_edge, view, 1, 1};
        double model[3];
        ASSERT_EQ(QX_VIEW_map_drawing_to_model(view, at, model), 0);
        tag_t made = 0;
        ASSERT_EQ(QX_DRF_create_id_symbol(1, key_row.c_str(), "", origin, 2, 1, &leader, model, &made), 0);
        EXPECT_EQ(KQ_DR_MAIN_act_auto_create_cb(d.id(), &draw, nullptr), 0);
        for (const LeaderEnd& e : leader_ends(symbols()))
            EXPECT_NE(e.text, key_row) << "the key's leader ends at " << e.x << "," << e.y;
        const std::string told = qx::transcript_text();
        // Its row told with its reason, and the balloon that went told with its own.
        const std::string row_told = "No ID symbol for parts list rows no view draws a visible stroke of: ";
        const size_t at_row = told.find(row_told);
        ASSERT_NE(at_row, std::string::npos) << told;
        const std::string line = told.substr(at_row, told.find('\n', at_row) - at_row);
        EXPECT_NE(line.find(" " + key_row + " key"), std::string::npos) << line;
        EXPECT_NE(told.find("ID symbols removed: " + key_row +
                            " (nothing of its part is drawn in TOP@1 where its "
                            "leader may end)"),
                  std::string::npos)
            << told;
    });
    qx::scripted_user().press_cancel();
    QX_STYLER_callback_info_t table[1] = {{QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr}};
    int response = 0;
    ASSERT_EQ(QX_STYLER_create_dialog("kq_dr_ui_main.dlg", table, 1, nullptr, &response), 0);
    EXPECT_EQ(qx::scripted_user().report(), "") << qx::transcript_text();
    kq_dr_draw_free(&draw);
}

// An ejector pin through two plates with a gap between them: in the front view every edge of the
// pin lies inside a plate (hidden), and the view draws the pin only by its outline across the gap.
// Auto Create gives it its balloon there: the leader points at the pin's body and ends on that
// outline, a stroke the view draws visibly as the pin's and no other part's; no row is told.
TEST_F(IdSymbols, APinDrawnOnlyByItsOutlineGetsItsBalloonThere) {
    const double upper_corner[3] = {0, 0, 40};
    const char* upper_lengths[3] = {"100", "80", "20"};
    ASSERT_NO_FATAL_FAILURE(add_block_part("upper", "UPPER", upper_corner, upper_lengths));
    tag_t ejector = make("ejector.prt");
    ASSERT_EQ(ASSY_set_work_part(ejector), 0);
    const double foot[3] = {70, 40, 5}, up[3] = {0, 0, 1};
    tag_t cylinder = 0;
    ASSERT_EQ(QX_MODL_create_cylinder(foot, up, "50", "6", &cylinder), 0);
    ASSERT_EQ(QX_PART_save(ejector), 0);
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    add(top, "ejector.prt", "EJECTOR");
    ASSERT_EQ(PART_set_displayed_part(top), 0);
    tag_t model = 0, front = 0;
    ASSERT_EQ(QX_VIEW_ask_tag_of_name("FRONT", &model), 0);
    const double at[2] = {400, 600};
    ASSERT_EQ(QX_DRAW_import_view(drawing, model, at, nullptr, &front), 0);
    ASSERT_EQ(QX_DRAW_update_one_view(drawing, view), 0);
    tag_t plist = 0;
    ASSERT_EQ(QX_PLIST_create(top, nullptr, &plist), 0);
    const std::string pin_row = row_text(plist, "ejector");
    ASSERT_FALSE(pin_row.empty());
    auto part_of = [](tag_t object) {
        char name[QX_FSPEC_BUFSIZE] = "";
        const tag_t occurrence = QX_ASSEM_ask_part_occurrence(object);
        if (occurrence == 0 || QX_PART_ask_simple_name(QX_ASSEM_ask_prototype_of_occ(occurrence), name) != 0)
            return std::string();
        return std::string(name);
    };
    // The gap between the plates on the sheet (z 20 to 40 in the front view).
    const double low[3] = {70, 40, 20}, high[3] = {70, 40, 40};
    double gap_low[2] = {0, 0}, gap_high[2] = {0, 0};
    ASSERT_EQ(QX_VIEW_map_model_to_drawing(front, low, gap_low), 0);
    ASSERT_EQ(QX_VIEW_map_model_to_drawing(front, high, gap_high), 0);

    KQ_DR_draw_t draw{};
    kq_dr_draw_init(&draw);
    qx::scripted_user().check([&](const qx::DialogView& d) {
        ASSERT_EQ(KQ_DR_ID_constructor_cb(d.id(), &draw.id_symbol), 0);
        EXPECT_EQ(KQ_DR_MAIN_act_auto_create_cb(d.id(), &draw, nullptr), 0);
    });
    qx::scripted_user().press_cancel();
    QX_STYLER_callback_info_t table[1] = {{QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr}};
    int response = 0;
    ASSERT_EQ(QX_STYLER_create_dialog("kq_dr_ui_main.dlg", table, 1, nullptr, &response), 0);
    EXPECT_EQ(qx::scripted_user().report(), "") << qx::transcript_text();
    kq_dr_draw_free(&draw);

    int found = 0;
    for (tag_t s : symbols()) {
        QX_DRF_id_symbol_info_t* info = nullptr;
        ASSERT_EQ(QX_DRF_ask_id_symbol_info(s, &info), 0);
        if (info->upper_text != pin_row || info->num_leaders != 1) {
            QX_DRF_free_idsymbol(info);
            continue;
        }
        ++found;
        const QX_DRF_leader_t leader = info->leaders[0];
        const double end[3] = {leader.points[0], leader.points[1], 0};
        QX_DRF_free_idsymbol(info);
        EXPECT_EQ(leader.leader_view, front);
        int type = 0, subtype = 0;
        ASSERT_EQ(QX_OBJ_ask_type_and_subtype(leader.leader_object, &type, &subtype), 0);
        EXPECT_EQ(type, QX_MODL_BODY_TYPE);
        EXPECT_EQ(part_of(leader.leader_object), "ejector");
        // In the gap, on a visible stroke of the pin, and on none of another part.
        EXPECT_GT(end[1], std::min(gap_low[1], gap_high[1]));
        EXPECT_LT(end[1], std::max(gap_low[1], gap_high[1]));
        int count = 0;
        int* sizes = nullptr;
        double* xy = nullptr;
        tag_t* bodies = nullptr;
        ASSERT_EQ(QX_VIEW_ask_visible_strokes(front, &count, &sizes, &xy, &bodies), 0);
        double own = 1e300, other = 1e300;
        size_t k = 0;
        for (int i = 0; i < count; ++i) {
            double distance = 0;
            QX_VEC2_distance_to_polyline(end, sizes[i], xy + k, &distance);
            (part_of(bodies[i]) == "ejector" ? own : other) =
                std::min(part_of(bodies[i]) == "ejector" ? own : other, distance);
            k += static_cast<size_t>(sizes[i]) * 2;
        }
        QX_free(sizes);
        QX_free(xy);
        QX_free(bodies);
        EXPECT_LT(own, 0.05);
        EXPECT_GT(other, 1.0);
    }
    EXPECT_EQ(found, 1) << qx::transcript_text();
    EXPECT_EQ(qx::transcript_text().find(pin_row + " ejector"), std::string::npos) << qx::transcript_text();
}

// Each row Auto Create gives no balloon is told with its own reason, one line a reason: a block
// inside the plate, which no view draws a visible stroke of, and one beside it that the view draws
// only under a note laid over it.
TEST_F(IdSymbols, RowsWithoutABalloonAreToldTheirReasons) {
    const double inside[3] = {40, 30, 5}, beside[3] = {150, 30, 0};
    const char* small[3] = {"10", "10", "10"};
    ASSERT_NO_FATAL_FAILURE(add_block_part("inner", "INNER", inside, small));
    ASSERT_NO_FATAL_FAILURE(add_block_part("labelled", "LABELLED", beside, small));
    ASSERT_EQ(PART_set_displayed_part(top), 0);
    ASSERT_EQ(QX_DRAW_update_one_view(drawing, view), 0);
    tag_t plist = 0;
    ASSERT_EQ(QX_PLIST_create(top, nullptr, &plist), 0);
    // A note over the block beside the plate, wider and taller than it on the sheet.
    double low[2], high[2];
    const double far_corner[3] = {160, 40, 10};
    ASSERT_EQ(QX_VIEW_map_model_to_drawing(view, beside, low), 0);
    ASSERT_EQ(QX_VIEW_map_model_to_drawing(view, far_corner, high), 0);
    const char* lines[6] = {"WWWWWWWWWW", "WWWWWWWWWW", "WWWWWWWWWW",
                            "WWWWWWWWWW", "WWWWWWWWWW", "WWWWWWWWWW"};
    const double at[3] = {std::min(low[0], high[0]) - 3, std::max(low[1], high[1]) + 3, 0};
    tag_t note = 0, on = 0;
    ASSERT_EQ(QX_DRF_create_note(6, lines, at, 0, &note), 0);
    double box[4];
    ASSERT_EQ(QX_DRF_ask_note_box(note, &on, box), 0);
    ASSERT_TRUE(box[0] < std::min(low[0], high[0]) && box[2] > std::max(low[0], high[0]) &&
                box[1] < std::min(low[1], high[1]) && box[3] > std::max(low[1], high[1]))
        << box[0] << "," << box[1] << " " << box[2] << "," << box[3];

    KQ_DR_draw_t draw{};
    kq_dr_draw_init(&draw);
    qx::scripted_user().check([&](const qx::DialogView& d) {
        ASSERT_EQ(KQ_DR_ID_constructor_cb(d.id(), &draw.id_symbol), 0);
        EXPECT_EQ(KQ_DR_MAIN_act_auto_create_cb(d.id(), &draw, nullptr), 0);
    });
    qx::scripted_user().press_cancel();
    QX_STYLER_callback_info_t table[1] = {{QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr}};
    int response = 0;
    ASSERT_EQ(QX_STYLER_create_dialog("kq_dr_ui_main.dlg", table, 1, nullptr, &response), 0);
    kq_dr_draw_free(&draw);

    const std::string told = qx::transcript_text();
    const struct {
        const char* part;
        const char* reason;
    } cases[] = {
        {"inner", "No ID symbol for parts list rows no view draws a visible stroke of: "},
        {"labelled",
         "No ID symbol for parts list rows drawn only under a table, a label or the title block: "},
    };
    for (const auto& c : cases) {
        const std::string row = row_text(plist, c.part);
        ASSERT_FALSE(row.empty()) << c.part;
        for (const LeaderEnd& e : leader_ends(symbols()))
            EXPECT_NE(e.text, row) << c.part << " has a balloon";
        const size_t at_line = told.find(c.reason);
        ASSERT_NE(at_line, std::string::npos) << c.part << "\n" << told;
        const std::string line = told.substr(at_line, told.find('\n', at_line) - at_line);
        EXPECT_NE((line + ",").find(" " + row + " " + c.part + ","), std::string::npos) << line;
        // ... and under no other reason.
        for (const auto& other : cases) {
            if (&other == &c) continue;
            const size_t at_other = told.find(other.reason);
            if (at_other == std::string::npos) continue;
            const std::string other_line = told.substr(at_other, told.find('\n', at_other) - at_other);
            EXPECT_EQ((other_line + ",").find(" " + row + " " + c.part + ","), std::string::npos)
                << other_line;
        }
    }
}
