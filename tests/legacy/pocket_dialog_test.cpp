// The older build's classic pocket dialog on a plate with standard pins built through the host:
// the design steps of OK, cuts by OK and Apply, the targets and tools shown alone with every layer,
// object layer and blank state put back, the tools' reference set, the pocket check, and the older
// form of the box overlap.
#include "../comint/engine_fixture.h"

#include "legacy/legacy_internal.h"
#include "ortzcomint/legacy.h"
#include "ortzcomint/pockets.h"
#include "ortzshare/assembly.h"
#include "placement/pockets_internal.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/environment.h"
#include "qx/layers.h"
#include "qx/modeling.h"
#include "qx/parts.h"
#include "qx/refsets.h"
#include "qx/scripted_user.h"
#include "qx/transcript.h"
#include "support/temp_dir.h"

#include <array>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kWhole = 100.0 * 80 * 20;

class LegacyPocketDialog : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        QX_STYLER_add_dialog_folder(ortz::test::source_path("/data/cavora/application").c_str());
        ZB_POCKET_set_assoc(1);
        plate = make("plate.prt");
        ASSERT_EQ(ASSY_set_work_part(plate), 0);
        double corner[3] = {0, 0, 0};
        const char* sizes[3] = {"100", "80", "20"};
        tag_t block = NULL_TAG;
        ASSERT_EQ(QX_MODL_create_block(corner, nullptr, sizes, &block), 0);
        QX_MODL_ask_feat_body(block, &plate_body);
        make_pin("pin.prt");
        top = make("top.prt");
        plate_occ = add("plate.prt", 0, 0);
        pin_occ = add("pin.prt", 30, 30);
        ASSERT_EQ(PART_set_displayed_part(top), 0);
        ASSERT_EQ(ASSY_set_work_part(top), 0);
        plate_target = QX_ASSEM_find_occurrence(plate_occ, plate_body);
        ASSERT_NE(plate_target, NULL_TAG);
    }
    void TearDown() override {
        EXPECT_EQ(qx::scripted_user().report(), "");
        ZB_POCKET_free_target_tool_list(0);
        ortzcom_pocket_free_occs_array();
        qx::scripted_user().clear();
        EngineFixture::TearDown();
    }
    // A standard part: the pin (d 6) in "TRUE", its tool body (d 6.4) in "FALSE", through the plate.
    void make_pin(const char* name) {
        tag_t part = make(name);
        QX_ATTR_assign_integer(part, "ZB_STANDARD_PART", 1);
        QX_ATTR_assign_integer(part, "ZB_STANDARD_PART_ROOT", 1);
        ASSERT_EQ(ASSY_set_work_part(part), 0);
        double origin[3] = {0, 0, -10}, up[3] = {0, 0, 1};
        tag_t f1 = NULL_TAG, f2 = NULL_TAG, body = NULL_TAG, tool = NULL_TAG, set = NULL_TAG;
        ASSERT_EQ(QX_MODL_create_cylinder(origin, up, "40", "6", &f1), 0);
        ASSERT_EQ(QX_MODL_create_cylinder(origin, up, "40", "6.4", &f2), 0);
        QX_MODL_ask_feat_body(f1, &body);
        QX_MODL_ask_feat_body(f2, &tool);
        ASSERT_EQ(QX_ASSEM_create_ref_set("TRUE", nullptr, nullptr, &body, 1, &set), 0);
        ASSERT_EQ(QX_ASSEM_create_ref_set("FALSE", nullptr, nullptr, &tool, 1, &set), 0);
        pin_tool_body = tool;
    }
    tag_t add(const char* file, double x, double y, const char* refset = "") {
        EXPECT_EQ(ASSY_set_work_part(top), 0);
        double origin[3] = {x, y, 0};
        double axes[6] = {1, 0, 0, 0, 1, 0};
        tag_t inst = NULL_TAG;
        EXPECT_EQ(QX_ASSEM_add_part_to_assembly(top, spec(file).c_str(), refset, "", origin, axes, -1, &inst,
                                                nullptr),
                  0);
        return QX_ASSEM_find_occurrence(QX_ASSEM_ask_root_part_occ(top), inst);
    }
    double plate_volume() const {
        double v = 0;
        EXPECT_EQ(QX_MODL_ask_body_volume(plate_body, &v), 0);
        return v;
    }
    static double hole() { return kPi * 6.4 * 6.4 / 4 * 20; }
    static std::vector<tag_t> items(qx_list_p_t list) {
        std::vector<tag_t> out;
        int n = 0;
        QX_LIST_ask_count(list, &n);
        for (int i = 0; i < n; ++i) {
            tag_t t = NULL_TAG;
            QX_LIST_ask_item(list, i, &t);
            out.push_back(t);
        }
        return out;
    }
    static int layer_of(tag_t object) {
        QX_OBJ_disp_props_t props{};
        EXPECT_EQ(QX_OBJ_ask_display_properties(object, &props), 0);
        return props.layer;
    }
    static int blanked(tag_t object) {
        QX_OBJ_disp_props_t props{};
        EXPECT_EQ(QX_OBJ_ask_display_properties(object, &props), 0);
        return props.blank_status;
    }
    static std::array<int, QX_LAYER_MAX + 1> layer_states() {
        std::array<int, QX_LAYER_MAX + 1> out{};
        for (int layer = 1; layer <= QX_LAYER_MAX; ++layer)
            EXPECT_EQ(QX_LAYER_ask_status(layer, &out[static_cast<size_t>(layer)]), 0);
        return out;
    }
    static std::string refset(tag_t component) {
        char name[QX_NAME_BUFSIZE] = "";
        EXPECT_EQ(ORTZSHARE_ask_current_refset(component, name), 0);
        return name;
    }
    tag_t top = NULL_TAG, plate = NULL_TAG, plate_body = NULL_TAG, plate_occ = NULL_TAG,
          plate_target = NULL_TAG;
    tag_t pin_occ = NULL_TAG, pin_tool_body = NULL_TAG;
};

TEST_F(LegacyPocketDialog, OkAdvancesTheStepUntilTargetsAndToolsAreChosenThenCuts) {
    auto step = [](int expected) {
        return [expected](const qx::DialogView& d) { EXPECT_EQ(d.integer("DESIGN_STEP"), expected); };
    };
    auto& user = qx::scripted_user();
    user.check(step(0))
        .check([](const qx::DialogView& d) {
            EXPECT_FALSE(d.sensitive("SELECTION_TYPE"));
            EXPECT_FALSE(d.sensitive(QX_STYLER_NAV_INDEX, 1));
        })
        .press_ok()
        .check(step(1))
        .check([](const qx::DialogView& d) { EXPECT_TRUE(d.sensitive("SELECTION_TYPE")); })
        .press_ok()
        .check(step(2)) // nothing chosen: the pocket step finds nothing
        .press_ok()
        .check(step(0)) // after the pocket step comes the target step again
        .pick({plate_target})
        .press_ok()
        .check(step(1))
        .pick({pin_occ})
        .check([&](const qx::DialogView& d) {
            EXPECT_TRUE(d.sensitive(QX_STYLER_NAV_INDEX, 1));
            EXPECT_FALSE(d.sensitive("SELECTION_TYPE"));
            EXPECT_EQ(items(ZB_POCKET_ask_tool_list()), std::vector<tag_t>{pin_occ});
        })
        .press_ok();
    KQ_POCKET_entry();
    EXPECT_NEAR(plate_volume(), kWhole - hole(), 1e-3);
    // The session the entry's module start-up opened is closed again, and no other is left open.
    EXPECT_EQ(QX_TEST_ask_session_depth(), 0);
    EXPECT_EQ(ZB_POCKET_ask_dialog_id(), -1);
    EXPECT_TRUE(items(ZB_POCKET_ask_target_list()).empty());
    EXPECT_TRUE(items(ZB_POCKET_ask_tool_list()).empty());
    EXPECT_TRUE(qx::transcript_has_text("MOLD_pocket"));
}

// The pocket step finds the standard parts of the chosen targets; Apply cuts with them and keeps
// the dialog.
TEST_F(LegacyPocketDialog, PocketStepFindsTheToolsOfTheTargetsAndApplyCuts) {
    tag_t second = add("pin.prt", 70, 50);
    add("pin.prt", 150, 30); // beside the plate
    auto& user = qx::scripted_user();
    user.pick({plate_target})
        .choose("DESIGN_STEP", 2)
        .check([&](const qx::DialogView& d) {
            EXPECT_EQ(items(ZB_POCKET_ask_tool_list()), (std::vector<tag_t>{pin_occ, second}));
            EXPECT_TRUE(d.sensitive(QX_STYLER_NAV_INDEX, 1));
            EXPECT_EQ(d.selection().size(), 3u);
        })
        .press_apply()
        .check([](const qx::DialogView& d) {
            EXPECT_TRUE(d.selection().empty());
            EXPECT_TRUE(d.sensitive("SELECTION_TYPE"));
            EXPECT_FALSE(d.sensitive("REMOVE_POCKET"));
            EXPECT_FALSE(d.sensitive(QX_STYLER_NAV_INDEX, 1));
            EXPECT_TRUE(items(ZB_POCKET_ask_target_list()).empty());
        })
        .press_cancel();
    KQ_POCKET_entry();
    EXPECT_NEAR(plate_volume(), kWhole - 2 * hole(), 1e-3);
}

// Showing the targets and tools alone changes the layers of the displayed part, the layers of the
// moved objects and the blank state of points on the temporary layer; closing the dialog puts
// every one of them back, layer 256 included, and the work part stays the plate.
TEST_F(LegacyPocketDialog, ShowingTargetsAndToolsAlonePutsEveryLayerBack) {
    QX_DEFAULTS_set_value("KQ_Pocket_Temporary_Layer", "120");
    ASSERT_EQ(QX_LAYER_set_work_layer(5), 0);
    ASSERT_EQ(QX_LAYER_set_status(200, QX_LAYER_INVISIBLE), 0);
    ASSERT_EQ(QX_LAYER_set_status(256, QX_LAYER_VISIBLE_ONLY), 0);
    double at[3] = {1, 2, 3};
    tag_t point = NULL_TAG, shown_point = NULL_TAG;
    ASSERT_EQ(QX_CURVE_create_point(at, &point), 0);
    ASSERT_EQ(QX_OBJ_set_layer(point, 120), 0);
    ASSERT_EQ(QX_CURVE_create_point(at, &shown_point), 0);
    ASSERT_EQ(QX_OBJ_set_layer(pin_occ, 7), 0);
    const auto top_before = layer_states();
    const int plate_layer = layer_of(plate_target);
    ASSERT_EQ(ASSY_set_work_part(plate), 0);
    ASSERT_EQ(QX_LAYER_set_status(255, QX_LAYER_INVISIBLE), 0);
    const auto plate_before = layer_states();

    auto& user = qx::scripted_user();
    user.pick({plate_target})
        .press_ok()
        .pick({pin_occ})
        .set_value("SHOW_TARGET_TOOL", 1)
        .check([&](const qx::DialogView&) {
            EXPECT_EQ(ZB_POCKET_ask_isolated(), 1);
            EXPECT_EQ(CONTEXT_ask_work_part(), plate);
            EXPECT_EQ(layer_of(plate_target), 120);
            EXPECT_EQ(layer_of(pin_occ), 120);
            EXPECT_EQ(blanked(point), 1);
            EXPECT_EQ(blanked(shown_point), 0);
            ASSERT_EQ(ASSY_set_work_part(top), 0);
            int work = 0;
            QX_LAYER_ask_work_layer(&work);
            EXPECT_EQ(work, 120);
            const auto during = layer_states();
            for (int layer = 1; layer <= QX_LAYER_MAX; ++layer)
                if (layer != 120) {
                    EXPECT_EQ(during[static_cast<size_t>(layer)], QX_LAYER_INVISIBLE) << layer;
                }
            ASSERT_EQ(ASSY_set_work_part(plate), 0);
        })
        .press_cancel();
    KQ_POCKET_entry();
    EXPECT_EQ(ZB_POCKET_ask_isolated(), 0);
    EXPECT_EQ(CONTEXT_ask_work_part(), plate);
    EXPECT_EQ(layer_states(), plate_before);
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    EXPECT_EQ(layer_states(), top_before);
    EXPECT_EQ(layer_of(plate_target), plate_layer);
    EXPECT_EQ(layer_of(pin_occ), 7);
    EXPECT_EQ(blanked(point), 0);
    EXPECT_NEAR(plate_volume(), kWhole, 1e-3); // cancel cuts nothing
}

TEST_F(LegacyPocketDialog, ShowAllEndsTheIsolationAndASecondSwitchChangesNothing) {
    ASSERT_EQ(QX_LAYER_set_status(256, QX_LAYER_INVISIBLE), 0);
    const auto before = layer_states();
    auto& user = qx::scripted_user();
    user.pick({plate_target})
        .set_value("SHOW_TARGET_TOOL", 1)
        .set_value("SHOW_TARGET_TOOL", 1) // already on: the saved states stay those of before
        .activate("REMOVE_POCKET", 1)
        .check([&](const qx::DialogView&) {
            EXPECT_EQ(ZB_POCKET_ask_isolated(), 0);
            EXPECT_EQ(layer_states(), before);
        })
        .press_cancel();
    KQ_POCKET_entry();
    EXPECT_EQ(layer_states(), before);
}

TEST_F(LegacyPocketDialog, ReferenceSetOfTheToolsFollowsTheChoice) {
    tag_t true_pin = add("pin.prt", 70, 50, "TRUE");
    ASSERT_EQ(refset(pin_occ), "");
    auto& user = qx::scripted_user();
    user.press_ok()
        .pick({pin_occ, true_pin})
        .choose("REFERENCE_SET_RADIO", 1)
        .check([&](const qx::DialogView&) {
            EXPECT_EQ(refset(pin_occ), "TRUE");
            EXPECT_EQ(refset(true_pin), "TRUE");
        });
    user.choose("REFERENCE_SET_RADIO", 0)
        .check([&](const qx::DialogView&) { EXPECT_EQ(refset(true_pin), "FALSE"); })
        .choose("REFERENCE_SET_RADIO", 2)
        .check([&](const qx::DialogView&) { EXPECT_EQ(refset(true_pin), ""); })
        .press_cancel();
    KQ_POCKET_entry();
}

// The pocket check: every standard part not pocketed yet becomes a tool of step 1; with none the
// message, and the step and the lists stay as they were.
TEST_F(LegacyPocketDialog, PocketCheckFindsTheStandardPartsNotPocketedYet) {
    tag_t second = add("pin.prt", 70, 50);
    auto& user = qx::scripted_user();
    user.set_value("POCKET_CHECK", 1).check([&](const qx::DialogView& d) {
        EXPECT_EQ(d.integer("DESIGN_STEP"), 1);
        EXPECT_EQ(items(ZB_POCKET_ask_tool_list()), (std::vector<tag_t>{pin_occ, second}));
        EXPECT_EQ(d.selection().size(), 2u);
        EXPECT_FALSE(d.sensitive("REMOVE_POCKET"));
        EXPECT_TRUE(items(ZB_POCKET_ask_target_list()).empty());
    });
    user.press_cancel();
    KQ_POCKET_entry();
    EXPECT_TRUE(qx::transcript_has_text("2 components found."));

    ASSERT_EQ(ORTZ_POCKET_target_sub_tool(plate_target, pin_occ), 0);
    user.set_value("POCKET_CHECK", 1)
        .check([&](const qx::DialogView&) {
            int n = 0;
            tag_t* found = nullptr;
            ZB_POCKET_ask_unpocketed(&n, &found);
            ASSERT_EQ(n, 1);
            EXPECT_EQ(found[0], second);
            QX_free(found);
        })
        .press_cancel();
    KQ_POCKET_entry();
    EXPECT_TRUE(qx::transcript_has_text("1 component found."));

    ASSERT_EQ(ORTZ_POCKET_target_sub_tool(plate_target, second), 0);
    user.press_ok() // step 1
        .pick({pin_occ})
        .set_value("POCKET_CHECK", 1)
        .check([&](const qx::DialogView& d) {
            EXPECT_EQ(d.integer("DESIGN_STEP"), 1);
            EXPECT_EQ(items(ZB_POCKET_ask_tool_list()), std::vector<tag_t>{pin_occ});
        })
        .press_cancel();
    KQ_POCKET_entry();
    EXPECT_TRUE(qx::transcript_has_text("No standard part is unpocketed"));
}

// A die clearance changed after pocketing (the clearance page writes it on the tool's faces): the
// pocket no longer fits its tool, the check finds the part to be pocketed again (as the current
// build's cut sees it), and the cut takes the old pocket away and cuts it grown by the new one. So
// too when the tool had no clearance when it was cut (a punch pressed in line on line) and is given
// one later, also for a pocket that kept no record of none (cut before pockets kept one): none of
// its faces was offset. A pocket without a record whose faces were offset is taken as fitting.
struct ClearanceChange {
    const char* name;
    const char* before; // "" none
    const char* after;
    double before_side, after_side; // the pocket's square side before and after the change
    bool drop_record;               // the pocket as saved before it kept a record of none
    bool seen;                      // the check finds the punch to be pocketed again
};
void PrintTo(const ClearanceChange& c, std::ostream* out) {
    *out << c.name;
}

class LegacyClearanceChange : public LegacyPocketDialog,
                              public ::testing::WithParamInterface<ClearanceChange> {};

TEST_P(LegacyClearanceChange, PocketCheckSeesAClearanceChangedSincePocketing) {
    const ClearanceChange& c = GetParam();
    set_app(2);
    QX_ATTR_assign_string(plate, "DP", "1");
    tag_t punch = make("punch.prt");
    QX_ATTR_assign_integer(punch, "ZB_STANDARD_PART", 1);
    QX_ATTR_assign_integer(punch, "ZB_STANDARD_PART_ROOT", 1);
    ASSERT_EQ(ASSY_set_work_part(punch), 0);
    double corner[3] = {-5, -5, -10};
    const char* sizes[3] = {"10", "10", "40"};
    tag_t f = NULL_TAG, body = NULL_TAG, set = NULL_TAG;
    ASSERT_EQ(QX_MODL_create_block(corner, nullptr, sizes, &f), 0);
    QX_MODL_ask_feat_body(f, &body);
    ASSERT_EQ(QX_ASSEM_create_ref_set("FALSE", nullptr, nullptr, &body, 1, &set), 0);
    auto clearance = [&](const char* text) {
        int n = 0;
        tag_t* faces = nullptr;
        ASSERT_EQ(QX_MODL_ask_body_faces(body, &n, &faces), 0);
        for (int i = 0; i < n; ++i)
            QX_ATTR_assign_string(faces[i], "SVX_POCKET_CLEARANCE", text);
        QX_free(faces);
    };
    if (c.before[0] != '\0') clearance(c.before);
    tag_t punch_occ = add("punch.prt", 60, 40);
    ASSERT_EQ(PART_set_displayed_part(top), 0);
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    ASSERT_EQ(ORTZ_POCKET_target_sub_tool(plate_target, pin_occ), 0);
    ASSERT_EQ(ORTZ_POCKET_target_sub_tool(plate_target, punch_occ), 0);
    ASSERT_NEAR(plate_volume(), kWhole - hole() - c.before_side * c.before_side * 20, 1e-3);
    if (c.drop_record) {
        int n = 0;
        tag_t* features = nullptr;
        ASSERT_EQ(QX_MODL_ask_features_of_part(plate, &n, &features), 0);
        int dropped = 0;
        for (int i = 0; i < n; ++i) {
            char kept[QX_NAME_BUFSIZE] = "";
            int found = 0;
            if (QX_ATTR_ask_string(features[i], "ORTZ_POCKET_CLEARANCES", kept, &found) != 0 || !found)
                continue;
            ASSERT_EQ(QX_ATTR_delete(features[i], QX_ATTR_any, "ORTZ_POCKET_CLEARANCES"), 0);
            ++dropped;
        }
        QX_free(features);
        ASSERT_GE(dropped, 1);
    }
    auto& user = qx::scripted_user();
    user.set_value("POCKET_CHECK", 1).press_cancel();
    KQ_POCKET_entry();
    EXPECT_TRUE(qx::transcript_has_text("No standard part is unpocketed"));

    clearance(c.after);
    qx::clear_transcript();
    if (!c.seen) {
        user.set_value("POCKET_CHECK", 1).press_cancel();
        KQ_POCKET_entry();
        EXPECT_TRUE(qx::transcript_has_text("No standard part is unpocketed"));
        return;
    }
    user.set_value("POCKET_CHECK", 1)
        .check([&](const qx::DialogView&) {
            int n = 0;
            tag_t* found = nullptr;
            ZB_POCKET_ask_unpocketed(&n, &found);
            ASSERT_EQ(n, 1);
            EXPECT_EQ(found[0], punch_occ);
            QX_free(found);
        })
        .press_cancel();
    KQ_POCKET_entry();
    EXPECT_TRUE(qx::transcript_has_text("1 component found."));
    EXPECT_FALSE(qx::transcript_has_text("No standard part is unpocketed"));
    // Cut: the old pocket goes, the new one is grown by the new clearance.
    ASSERT_EQ(zb_std_target_sub(plate_target, 1, &punch_occ), 0);
    EXPECT_TRUE(qx::transcript_has_text("was cut again: its tool changed its clearances"));
    EXPECT_NEAR(plate_volume(), kWhole - hole() - c.after_side * c.after_side * 20, 1e-3);
    user.set_value("POCKET_CHECK", 1).press_cancel();
    qx::clear_transcript();
    KQ_POCKET_entry();
    EXPECT_TRUE(qx::transcript_has_text("No standard part is unpocketed"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LegacyClearanceChange,
    ::testing::Values(ClearanceChange{"Changed", "DP::0.5", "DP::1", 11, 12, false, true},
                      ClearanceChange{"GivenLater", "", "DP::0.5", 10, 11, false, true},
                      ClearanceChange{"GivenLaterUnrecorded", "", "DP::0.5", 10, 11, true, true},
                      ClearanceChange{"ChangedUnrecordedOffset", "DP::0.5", "DP::1", 11, 11, true, false}),
    [](const ::testing::TestParamInfo<ClearanceChange>& info) { return std::string(info.param.name); });

// A pin standing free in a bore of the plate (its box inside the plate's, its body clear of the
// plate's material) has no pocket to take there: once the other pin is pocketed, the check finds
// nothing left to pocket.
TEST_F(LegacyPocketDialog, PocketCheckLeavesOutAPinWhoseBodyMeetsNoTarget) {
    ASSERT_EQ(ASSY_set_work_part(plate), 0);
    double base[3] = {70, 40, -5}, up[3] = {0, 0, 1};
    tag_t bore = NULL_TAG, bore_body = NULL_TAG, cut = NULL_TAG;
    ASSERT_EQ(QX_MODL_create_cylinder(base, up, "30", "12", &bore), 0);
    QX_MODL_ask_feat_body(bore, &bore_body);
    ASSERT_EQ(QX_MODL_create_subtract(plate_body, 1, &bore_body, &cut), 0);
    add("pin.prt", 70, 40); // the 6.4 tool body in the 12 bore
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    ASSERT_EQ(ORTZ_POCKET_target_sub_tool(plate_target, pin_occ), 0);
    auto& user = qx::scripted_user();
    user.set_value("POCKET_CHECK", 1).press_cancel();
    KQ_POCKET_entry();
    EXPECT_TRUE(qx::transcript_has_text("No standard part is unpocketed"));
    EXPECT_FALSE(qx::transcript_has_text("component found."));
}

TEST_F(LegacyPocketDialog, RemovePocketsOfThePickedToolParts) {
    ASSERT_EQ(ORTZ_POCKET_target_sub_tool(plate_target, pin_occ), 0);
    ASSERT_NEAR(plate_volume(), kWhole - hole(), 1e-3);
    auto& user = qx::scripted_user();
    user.press_ok().pick({pin_occ}).activate("REMOVE_POCKET", 0).check([](const qx::DialogView& d) {
        EXPECT_FALSE(d.sensitive("REMOVE_POCKET"));
        EXPECT_TRUE(items(ZB_POCKET_ask_tool_list()).empty());
    });
    user.press_cancel();
    KQ_POCKET_entry();
    EXPECT_NEAR(plate_volume(), kWhole, 1e-3);
}

// Tool bodies: the picked body is cut into the target (non-associative by the customer default)
// and its pockets are removed again body by body.
// A tool part that cuts the plate in two: the older build asks with its own button labels, "No"
// takes the cut back, "Yes" and then "Accept" on the warning that follows keep it.
TEST_F(LegacyPocketDialog, ASplittingToolPartIsAskedAbout) {
    tag_t blade = make("blade.prt");
    QX_ATTR_assign_integer(blade, "ZB_STANDARD_PART", 1);
    ASSERT_EQ(ASSY_set_work_part(blade), 0);
    double corner[3] = {-10, 39, -5};
    const char* sizes[3] = {"120", "2", "30"};
    tag_t block = NULL_TAG, body = NULL_TAG, set = NULL_TAG;
    ASSERT_EQ(QX_MODL_create_block(corner, nullptr, sizes, &block), 0);
    QX_MODL_ask_feat_body(block, &body);
    ASSERT_EQ(QX_ASSEM_create_ref_set("TRUE", nullptr, nullptr, &body, 1, &set), 0);
    ASSERT_EQ(QX_ASSEM_create_ref_set("FALSE", nullptr, nullptr, &body, 1, &set), 0);
    tag_t blade_occ = add("blade.prt", 0, 0);
    auto& user = qx::scripted_user();
    user.answer_question(2);
    ASSERT_EQ(ORTZ_POCKET_target_sub_tool(plate_target, blade_occ), 0);
    EXPECT_TRUE(
        qx::transcript_has(qx::TranscriptKind::Question,
                           "The body in plate is split into unparameterized solids, continue to subtract?"));
    EXPECT_TRUE(qx::transcript_has_text("[Yes|No] -> No"));
    EXPECT_NEAR(plate_volume(), kWhole, 1e-3);
    user.answer_question(1).answer_question(2);
    ASSERT_EQ(ORTZ_POCKET_target_sub_tool(plate_target, blade_occ), 0);
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::Question, "Unparameterized solid created"));
    EXPECT_NEAR(plate_volume(), kWhole - 100.0 * 2 * 20, 1e-3);
}

TEST_F(LegacyPocketDialog, ToolBodiesCutAndRemoved) {
    QX_DEFAULTS_set_value("KQ_Pocket_AllowNonAssociative", "1");
    ZB_POCKET_set_assoc(0);
    const tag_t tool = QX_ASSEM_find_occurrence(pin_occ, pin_tool_body);
    ASSERT_NE(tool, NULL_TAG);
    auto& user = qx::scripted_user();
    user.check([](const qx::DialogView& d) { EXPECT_EQ(d.integer("KEEP_ASSOC"), 1); })
        .pick({plate_target})
        .press_ok()
        .choose("SELECTION_TYPE", 1)
        .pick({tool})
        .check([&](const qx::DialogView& d) {
            EXPECT_EQ(items(ZB_POCKET_ask_tool_list()), std::vector<tag_t>{tool});
            EXPECT_FALSE(d.sensitive("SELECTION_TYPE"));
            EXPECT_TRUE(d.sensitive("REMOVE_POCKET"));
        })
        .press_ok();
    KQ_POCKET_entry();
    EXPECT_NEAR(plate_volume(), kWhole - hole(), 1e-3);
    EXPECT_EQ(ZB_POCKET_ask_assoc(), 1);

    user.press_ok().choose("SELECTION_TYPE", 1).pick({tool}).activate("REMOVE_POCKET", 0).press_cancel();
    KQ_POCKET_entry();
    EXPECT_NEAR(plate_volume(), kWhole, 1e-3);
}

TEST_F(LegacyPocketDialog, EntryWithoutWorkPartOrInAnotherApplicationOpensNothing) {
    set_app(4);
    KQ_POCKET_entry();
    EXPECT_FALSE(qx::transcript_has_text("MOLD_pocket"));
    EXPECT_EQ(QX_TEST_ask_session_depth(), 0);
    set_app(1);
    ASSERT_EQ(QX_PART_close_all(), 0);
    KQ_POCKET_entry();
    EXPECT_TRUE(qx::transcript_has_text("No Work Part"));
    EXPECT_FALSE(qx::transcript_has_text("Select target bodies"));
    EXPECT_EQ(QX_TEST_ask_session_depth(), 0);
}

// The older build's box overlap: touching boxes overlap, a component's box is the whole part's
// and its reference set is shown again afterwards.
TEST_F(LegacyPocketDialog, BoxOverlapOfTheOlderBuild) {
    tag_t touching = add("pin.prt", 103.2, 30, "TRUE"); // the 6.4 tool body touches x = 100
    tag_t apart = add("pin.prt", 150, 30);
    struct Case {
        tag_t tool;
        int expected;
    } cases[] = {{pin_occ, 1}, {touching, 1}, {apart, 0}, {NULL_TAG, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(zb_is_intersection(plate_target, c.tool), c.expected);
    }
    EXPECT_EQ(refset(touching), "TRUE");
}

} // namespace
