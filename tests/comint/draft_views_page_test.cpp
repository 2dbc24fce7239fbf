// The views page and the view arrangement: the grid places and the picked rectangle as tables, and
// the page driven by script on a drawing made from the core/cavity template (sides from the view
// names and from the hidden components, a view removed and created again, the scale applied).
#include "bom_fixture.h"
#include "support/temp_dir.h"

#include "drawing/drafting_internal.h"
#include "ortzcomint/drafting.h"
#include "qx/attributes.h"
#include "qx/environment.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/ui.h"
#include "qx/view.h"

#include <cmath>
#include <string>
#include <vector>

using namespace bom_test;

extern "C" int KQ_DR_VIEW_manual_arrange_views(int dialog_id, KQ_DR_draw_p_t draw);

TEST(ViewLayout, GridPlaces) {
    struct Case {
        int kind, columns, rows;
        double x, y;
    };
    // The A1 sheet's area (95 percent of 841 x 594) with the four standard views, then the
    // one-row and one-column grids.
    const double w = 798.95, h = 564.3;
    const Case cases[] = {
        {0, 2, 2, 199.7375, 423.225}, {1, 2, 2, 599.2125, 423.225}, {2, 2, 2, 199.7375, 141.075},
        {3, 2, 2, 599.2125, 141.075}, {0, 2, 1, w / 4, h / 2},      {1, 2, 1, 3 * w / 4, h / 2},
        {0, 1, 2, w / 2, 3 * h / 4},  {2, 1, 2, w / 2, h / 4},
    };
    for (const Case& c : cases) {
        double p[3] = {-1, -1, -1};
        kq_dr_layout_place(c.kind, w, h, c.columns, c.rows, p);
        EXPECT_NEAR(p[0], c.x, 1e-9) << c.kind << " " << c.columns << "x" << c.rows;
        EXPECT_NEAR(p[1], c.y, 1e-9) << c.kind << " " << c.columns << "x" << c.rows;
        EXPECT_EQ(p[2], 0.0);
    }
}

TEST(ViewLayout, PickedRectangle) {
    struct Case {
        double a[3], b[3], lo[2], hi[2];
    };
    const Case cases[] = {
        {{10, 20, 0}, {100, 80, 0}, {10, 20}, {100, 80}},
        {{100, 80, 0}, {10, 20, 0}, {10, 20}, {100, 80}}, // picked the other way round
        {{-5, -3, 0}, {500, 400, 0}, {0, 0}, {420, 297}}, // clamped to the sheet
        {{50, 50, 0}, {50.005, 50.005, 0}, {50, 50}, {50.005, 50.005}},
    };
    for (const Case& c : cases) {
        double lo[3], hi[3];
        kq_dr_layout_rectangle(420, 297, c.a, c.b, lo, hi);
        EXPECT_DOUBLE_EQ(lo[0], c.lo[0]);
        EXPECT_DOUBLE_EQ(lo[1], c.lo[1]);
        EXPECT_DOUBLE_EQ(hi[0], c.hi[0]);
        EXPECT_DOUBLE_EQ(hi[1], c.hi[1]);
    }
}

namespace {

class ViewsPage : public BomTest {
protected:
    void SetUp() override {
        BomTest::SetUp();
        qx::set_environment_variable("CAVORA_DIR", ortz::test::binary_path("/data/cavora").c_str());
        QX_DEFAULTS_set_value("KQ_Drawing_AutoViews", "1");
        QX_DEFAULTS_set_value("KQ_Drawing_SectionViewNames", "FRONTSECTION, RIGHTSECTION");
        build_project();
        // Bodies for the plate and the pin, so that views show something and the assembly has a size.
        for (tag_t part : {plate, pin}) {
            ASSERT_EQ(ASSY_set_work_part(part), 0);
            const double corner[3] = {0, 0, 0};
            const char* lengths[3] = {part == plate ? "100" : "10", part == plate ? "80" : "10", "20"};
            tag_t block = 0;
            ASSERT_EQ(QX_MODL_create_block(corner, nullptr, lengths, &block), 0);
        }
        ASSERT_EQ(ASSY_set_work_part(top), 0);
        // Fixed side: the plate; moving side: the pins.
        QX_ATTR_assign_string(plate, "KQ_SIDE", "A");
        QX_ATTR_assign_string(pin, "KQ_SIDE", "B");
        QX_APP_set_current_module(1);
    }
    // Page 0: a drawing from the core/cavity template with its views; the section line by two
    // positions.
    void make_drawing(qx::ScriptedUser& user) {
        user.set_text("TEMP_LIST", "mold_core_cavity_a4_.prt").set_text("NAME", "SHEET1");
        user.activate("ACT_PT_SUB");
        user.answer_position({75, 140, 0}, 0, 1).answer_position({0, 0, 0}, 0, 3);
        user.press_ok();
    }
    std::string hidden_in(const std::string& view_name) {
        tag_t view = 0;
        if (QX_VIEW_ask_tag_of_name(view_name.c_str(), &view) != 0 || view == 0) return "<no view>";
        int n = 0;
        tag_t* hidden = nullptr;
        QX_VIEW_ask_hidden_components(view, &n, &hidden);
        std::string out = std::to_string(n);
        QX_free(hidden);
        return out;
    }
};

} // namespace

TEST_F(ViewsPage, SidesFromNamesAndHiddenComponents) {
    auto& user = qx::scripted_user();
    make_drawing(user);
    user.switch_page(3)
        .check([](const qx::DialogView& d) {
            const std::vector<std::string> names = d.entries("LST_NAME");
            ASSERT_EQ(names.size(), 3u);
            EXPECT_EQ(names[0].substr(0, 5), "CORE@");
            // No entry equals "CORE" exactly: the first is chosen; the core view hides the fixed side.
            EXPECT_EQ(d.text("LST_NAME"), names[0]);
            EXPECT_EQ(d.integer("TGL_FIXED"), 0);
            EXPECT_EQ(d.integer("TGL_MOVE"), 1);
            EXPECT_FALSE(d.visible("ACT_UPDATE_VIEWS"));
        })
        .choose("LST_NAME", 1)
        .check([](const qx::DialogView& d) {
            EXPECT_EQ(d.integer("TGL_FIXED"), 1);
            EXPECT_EQ(d.integer("TGL_MOVE"), 0);
        })
        // The cavity view again at scale 0.5.
        .set_value("REAL_SCALE", 0.5)
        .press_apply()
        .press_cancel();
    KQ_DRAFT_entry();
    EXPECT_EQ(user.report(), "");
    tag_t cavity = 0;
    int n = 0;
    tag_t* views = nullptr;
    tag_t drawing = 0;
    ASSERT_EQ(QX_DRAW_ask_current_drawing(&drawing), 0);
    ASSERT_EQ(QX_DRAW_ask_views(drawing, &n, &views), 0);
    for (int i = 0; i < n; ++i) {
        char name[133] = "";
        QX_VIEW_ask_name(views[i], name);
        if (std::string(name).rfind("CAVITY", 0) == 0) cavity = views[i];
    }
    QX_free(views);
    ASSERT_NE(cavity, 0u);
    double scale = 0;
    ASSERT_EQ(QX_VIEW_ask_scale(cavity, &scale), 0);
    EXPECT_DOUBLE_EQ(scale, 0.5);
    // The cavity view hides the moving side (both pins), not the fixed side.
    int hidden = 0;
    for (const char* name : {"PIN_1", "PIN_2", "PLATE"}) {
        tag_t occ = occurrence_named(top, std::string(name) == "PLATE" ? plate : pin, name);
        ASSERT_NE(occ, 0u) << name;
        ASSERT_EQ(QX_VIEW_is_component_hidden(cavity, occ, &hidden), 0);
        EXPECT_EQ(hidden, std::string(name) == "PLATE" ? 0 : 1) << name;
    }
}

TEST_F(ViewsPage, ManualArrangementInAPickedRectangle) {
    auto& user = qx::scripted_user();
    make_drawing(user);
    user.press_cancel();
    KQ_DRAFT_entry();
    ASSERT_EQ(user.report(), "");
    // Two corners; 0.25 entered in the scale dialog's field ends it like OK. The views sit on the
    // grid of the rectangle at that scale.
    user.answer_position({220, 180, 0}, 0, 1).answer_position({20, 20, 0}, 0, 1);
    user.set_value("REAL_RECOM", 0.25);
    KQ_DR_draw_t draw{};
    EXPECT_EQ(KQ_DR_VIEW_manual_arrange_views(0, &draw), 0);
    EXPECT_EQ(user.report(), "");
    tag_t core = 0;
    int n = 0;
    tag_t* views = nullptr;
    tag_t drawing = 0;
    ASSERT_EQ(QX_DRAW_ask_current_drawing(&drawing), 0);
    ASSERT_EQ(QX_DRAW_ask_views(drawing, &n, &views), 0);
    for (int i = 0; i < n; ++i) {
        char name[133] = "";
        QX_VIEW_ask_name(views[i], name);
        double scale = 0;
        QX_VIEW_ask_scale(views[i], &scale);
        EXPECT_DOUBLE_EQ(scale, 0.25) << name;
        if (std::string(name).rfind("CORE", 0) == 0) core = views[i];
    }
    QX_free(views);
    ASSERT_NE(core, 0u);
    double at[3];
    ASSERT_EQ(QX_DRAW_ask_drawing_ref_pt(core, at), 0);
    // Core view of a 2 x 2 grid in the 200 x 160 rectangle from (20, 20).
    EXPECT_NEAR(at[0], 20 + 200 / 4.0, 1e-6);
    EXPECT_NEAR(at[1], 20 + 3 * 160 / 4.0, 1e-6);
}

namespace {

// The views of the current sheet by name (the "@n" suffix kept).
std::vector<std::pair<std::string, tag_t>> sheet_views_named() {
    std::vector<std::pair<std::string, tag_t>> out;
    tag_t drawing = 0;
    if (QX_DRAW_ask_current_drawing(&drawing) != 0 || drawing == 0) return out;
    int n = 0;
    tag_t* views = nullptr;
    QX_DRAW_ask_views(drawing, &n, &views);
    for (int i = 0; i < n; ++i) {
        char name[133] = "";
        QX_VIEW_ask_name(views[i], name);
        out.emplace_back(name, views[i]);
    }
    QX_free(views);
    return out;
}

tag_t sheet_view_starting(const std::string& prefix) {
    for (const auto& [name, tag] : sheet_views_named())
        if (name.rfind(prefix, 0) == 0) return tag;
    return 0;
}

} // namespace

// The page's hidden buttons driven through the main dialog's callbacks, on the dialog's own record:
// the core view removed (its template name back at its place in the list, only the core-side view
// forgotten), a name that matches no view removed again (nothing happens), the core view made
// again by Apply, and Update Views applying the page's sides to every view of the sheet.
TEST_F(ViewsPage, RemoveViewAndUpdateViewsFromThePage) {
    auto& user = qx::scripted_user();
    make_drawing(user);
    KQ_DR_draw_t draw;
    kq_dr_draw_init(&draw);
    tag_t cavity_before = 0;
    user.switch_page(3)
        .choose("LST_NAME", 0)
        .check([&](const qx::DialogView& d) {
            ASSERT_EQ(sheet_views_named().size(), 3u);
            const tag_t core = sheet_view_starting("CORE");
            cavity_before = sheet_view_starting("CAVITY");
            EXPECT_EQ(draw.primary_view, core);
            EXPECT_EQ(draw.secondary_view, cavity_before);
            EXPECT_EQ(KQ_DR_MAIN_act_rem_view_cb(d.id(), &draw, nullptr), 0);
            EXPECT_EQ(sheet_view_starting("CORE"), 0u);
            EXPECT_EQ(sheet_views_named().size(), 2u);
            const std::vector<std::string> names = d.entries("LST_NAME");
            ASSERT_EQ(names.size(), 3u);
            EXPECT_EQ(names[0], "CORE");
            EXPECT_EQ(names[1].substr(0, 7), "CAVITY@");
            EXPECT_EQ(draw.primary_view, 0u);
            EXPECT_EQ(draw.secondary_view, cavity_before);
        })
        .choose("LST_NAME", 0)
        .check([&](const qx::DialogView& d) {
            // "CORE" names no view of the sheet now: removing it does nothing.
            EXPECT_EQ(KQ_DR_MAIN_act_rem_view_cb(d.id(), &draw, nullptr), 0);
            EXPECT_EQ(sheet_views_named().size(), 2u);
            EXPECT_EQ(d.entries("LST_NAME").size(), 3u);
        })
        // Apply on "CORE" makes the view again, showing the moving side.
        .set_value("TGL_FIXED", 0)
        .set_value("TGL_MOVE", 1)
        .press_apply()
        .check([&](const qx::DialogView& d) {
            const tag_t core = sheet_view_starting("CORE");
            ASSERT_NE(core, 0u);
            EXPECT_EQ(sheet_views_named().size(), 3u);
            int hidden = 1;
            ASSERT_EQ(QX_VIEW_is_component_hidden(core, occurrence_named(top, pin, "PIN_1"), &hidden), 0);
            EXPECT_EQ(hidden, 0);
            (void)d;
        })
        // The cavity view applied with the fixed side only; then Update Views gives every view of
        // the sheet the page's sides (the pins hidden, the plate shown), each at its own scale.
        .choose("LST_NAME", 1)
        .press_apply()
        .check([&](const qx::DialogView& d) {
            int hidden = 0;
            ASSERT_EQ(QX_VIEW_set_scale(cavity_before, 0.2), 0);
            EXPECT_EQ(KQ_DR_MAIN_act_update_views_cb(d.id(), &draw, nullptr), 0);
            for (const auto& [name, view] : sheet_views_named()) {
                for (const char* pin_name : {"PIN_1", "PIN_2"}) {
                    ASSERT_EQ(
                        QX_VIEW_is_component_hidden(view, occurrence_named(top, pin, pin_name), &hidden), 0);
                    EXPECT_EQ(hidden, 1) << name << " " << pin_name;
                }
                ASSERT_EQ(QX_VIEW_is_component_hidden(view, occurrence_named(top, plate, "PLATE"), &hidden),
                          0);
                EXPECT_EQ(hidden, 0) << name;
            }
            double scale = 0;
            QX_VIEW_ask_scale(cavity_before, &scale);
            EXPECT_DOUBLE_EQ(scale, 0.2);
        })
        .press_cancel();
    int response = 0;
    EXPECT_EQ(KQ_DR_UI_create_main_dialog(&response, &draw), 0);
    EXPECT_EQ(user.report(), "") << qx::transcript_text();
    kq_dr_draw_free(&draw);
}
