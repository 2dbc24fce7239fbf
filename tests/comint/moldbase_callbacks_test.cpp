// The mold-base dialog's Apply, catalog, dimension list and dimension field on the shipped
// library, each checked by the mold base it leaves in the model.
#include "moldbase_fixture.h"

#include "qx/modeling.h"
#include "qx/scripted_user.h"

namespace {

using Strings = std::vector<std::string>;

class MoldbaseCallbacks : public MoldbaseFixture {};

// Apply adds the mold base while the dialog stays open; a second Apply at another size changes
// it in place; cancel then keeps it.
TEST_F(MoldbaseCallbacks, ApplyAddsAndChangesTheMoldBaseWithTheDialogOpen) {
    auto& user = qx::scripted_user();
    tag_t first = NULL_TAG;
    user.choose_text("PARTLIST", "2530")
        .press_apply()
        .check([&](const qx::DialogView& v) {
            first = moldbase();
            ASSERT_NE(first, NULL_TAG);
            EXPECT_EQ(text_attribute(first, "ZB_MOLDBASE_DIM"), "ORTZ_MM#2P#2530#");
            EXPECT_EQ(expression(loaded("mb_a_plate_mm"), "PLATE_W"), 250);
            EXPECT_EQ(v.text("PARTLIST"), "2530");
        })
        .choose_text("PARTLIST", "3035")
        .press_apply()
        .check([&](const qx::DialogView&) {
            EXPECT_EQ(moldbase(), first);
            EXPECT_EQ(expression(loaded("mb_a_plate_mm"), "PLATE_W"), 300);
        })
        .press_cancel();
    KQ_MOLDBASE_entry();
    EXPECT_EQ(qx::scripted_user().report(), "");
    EXPECT_EQ(moldbase(), first);
    EXPECT_EQ(text_attribute(first, "ZB_MOLDBASE_DIM"), "ORTZ_MM#2P#3035#");
    double box[6] = {};
    ASSERT_EQ(QX_MODL_ask_assembly_box(loaded("mb_a_plate_mm"), box), 0);
    EXPECT_NEAR(box[3] - box[0], 300, 1e-6);
}

// Choosing the catalog again starts its choices over: the type goes back to the catalog's first,
// and OK adds that type, not the one chosen before.
TEST_F(MoldbaseCallbacks, ChoosingTheCatalogStartsItsTypesOver) {
    auto& user = qx::scripted_user();
    user.choose_text("TYPE", "3P_NO_RUNNER")
        .check([](const qx::DialogView& v) { EXPECT_EQ(v.text("TYPE"), "3P_NO_RUNNER"); })
        .choose_text("CATALOG", "ORTZ_MM")
        .check([](const qx::DialogView& v) {
            EXPECT_EQ(v.text("TYPE"), "2P");
            EXPECT_EQ(v.entries("PARTLIST"), (Strings{"2025", "2530", "3035", "4045"}));
            EXPECT_EQ(v.entries("LIST_DIM")[0], "index = 2025");
        })
        .press_ok();
    KQ_MOLDBASE_entry();
    EXPECT_EQ(qx::scripted_user().report(), "");
    ASSERT_NE(moldbase(), NULL_TAG);
    EXPECT_EQ(text_attribute(moldbase(), "ZB_MOLDBASE"), "/moldbase/metric/ortz/moldbase_2p_mm.prt");
    EXPECT_EQ(loaded("mb_stripper_mm"), NULL_TAG);
}

// A row of the dimension list chosen shows its name and value in the field below; a value typed
// there goes into the row and into the mold base made.
TEST_F(MoldbaseCallbacks, ADimensionChosenAndTypedGoesIntoTheMoldBase) {
    auto& user = qx::scripted_user();
    user.choose_text("PARTLIST", "2530")
        .choose_text("LIST_DIM", "CS_E = 24")
        .check([](const qx::DialogView& v) {
            EXPECT_EQ(v.label("DIM_LAB"), "CS_E =");
            EXPECT_EQ(v.text("DIM_CHANGE"), "24");
        })
        .set_text("DIM_CHANGE", "26", QX_STYLER_ACTIVATE_REASON)
        .check([](const qx::DialogView& v) {
            Strings rows = v.entries("LIST_DIM");
            EXPECT_NE(std::find(rows.begin(), rows.end(), "CS_E = 26"), rows.end());
            EXPECT_EQ(std::find(rows.begin(), rows.end(), "CS_E = 24"), rows.end());
        })
        .press_ok();
    KQ_MOLDBASE_entry();
    EXPECT_EQ(qx::scripted_user().report(), "");
    ASSERT_NE(moldbase(), NULL_TAG);
    EXPECT_EQ(expression(moldbase(), "CS_E"), 26);
    EXPECT_EQ(expression(moldbase(), "mold_w"), 250);
}

} // namespace
