// Pockets: plates and standard parts built through the host, pocketed and un-pocketed; the
// candidate rules of the searches; threads, die clearances and the mold base's suppression; each
// host call of a cut and of a removal failing in turn.
#include "engine_fixture.h"

#include "ortzcomint/pockets.h"
#include "placement/pocket_common.h"
#include "placement/pocket_follow.h"
#include "placement/pockets_internal.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/command_class.h"
#include "qx/expressions.h"
#include "qx/layers.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/refsets.h"
#include "qx/scripted_user.h"
#include "qx/testing.h"
#include "qx/transcript.h"
#include "qx/undo.h"
#include <string>
#include <utility>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kInside = 1, kOutside = 2;

class Pockets : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        ZB_POCKET_set_assoc(1);
        plate = make("plate.prt");
        QX_ATTR_assign_string(plate, "DP", "1");
        ASSERT_EQ(ASSY_set_work_part(plate), 0);
        double corner[3] = {0, 0, 0};
        const char* sizes[3] = {"100", "80", "20"};
        tag_t block = NULL_TAG;
        ASSERT_EQ(QX_MODL_create_block(corner, nullptr, sizes, &block), 0);
        QX_MODL_ask_feat_body(block, &plate_body);
        pin = make_tool("pin.prt", "6", "6.4");
        top = make("top.prt");
        plate_occ = add(top, "plate.prt", 0, 0, 0);
        pin_occ = add(top, "pin.prt", 30, 30, 0);
        ASSERT_EQ(ASSY_set_work_part(top), 0);
        plate_target = QX_ASSEM_find_occurrence(plate_occ, plate_body);
        ASSERT_NE(plate_target, NULL_TAG);
    }
    void TearDown() override {
        ZB_POCKET_free_target_tool_list(0);
        ortzcom_pocket_free_occs_array();
        qx::clear_command_behaviours();
        qx::scripted_user().clear();
        EngineFixture::TearDown();
    }
    // A standard part: a pin body of diameter `d` in "TRUE", a tool body of `clearance` in
    // "FALSE", both through the plate's thickness and beyond.
    // In an inch part (`units`) the sizes are inches, and the bodies run from 10 mm below to 30 mm
    // above its origin as well.
    tag_t make_tool(const char* name, const char* d, const char* clearance, int standard = 1,
                    int units = QX_PART_UNITS_MM) {
        tag_t part = make(name, units);
        if (standard >= 0) QX_ATTR_assign_integer(part, "ZB_STANDARD_PART", standard);
        EXPECT_EQ(ASSY_set_work_part(part), 0);
        const double mm = units == QX_PART_UNITS_INCH ? 1 / 25.4 : 1;
        double origin[3] = {0, 0, -10 * mm}, up[3] = {0, 0, 1};
        const std::string length = std::to_string(40 * mm);
        tag_t f1 = NULL_TAG, f2 = NULL_TAG, body = NULL_TAG, tool = NULL_TAG, set = NULL_TAG;
        EXPECT_EQ(QX_MODL_create_cylinder(origin, up, length.c_str(), d, &f1), 0);
        EXPECT_EQ(QX_MODL_create_cylinder(origin, up, length.c_str(), clearance, &f2), 0);
        QX_MODL_ask_feat_body(f1, &body);
        QX_MODL_ask_feat_body(f2, &tool);
        EXPECT_EQ(QX_ASSEM_create_ref_set("TRUE", nullptr, nullptr, &body, 1, &set), 0);
        EXPECT_EQ(QX_ASSEM_create_ref_set("FALSE", nullptr, nullptr, &tool, 1, &set), 0);
        tool_bodies[part] = tool;
        return part;
    }
    // A tool part whose "FALSE" body is a block (corner and sizes in the part).
    tag_t block_tool_part(const char* name, double x, double y, double z, const char* dx, const char* dy,
                          const char* dz) {
        tag_t part = make(name);
        QX_ATTR_assign_integer(part, "ZB_STANDARD_PART", 1);
        EXPECT_EQ(ASSY_set_work_part(part), 0);
        double corner[3] = {x, y, z};
        const char* sizes[3] = {dx, dy, dz};
        tag_t f = NULL_TAG, body = NULL_TAG, set = NULL_TAG;
        EXPECT_EQ(QX_MODL_create_block(corner, nullptr, sizes, &f), 0);
        QX_MODL_ask_feat_body(f, &body);
        EXPECT_EQ(QX_ASSEM_create_ref_set("FALSE", nullptr, nullptr, &body, 1, &set), 0);
        tool_bodies[part] = body;
        return part;
    }
    tag_t add(tag_t parent, const char* file, double x, double y, double z) {
        EXPECT_EQ(ASSY_set_work_part(parent), 0);
        double origin[3] = {x, y, z};
        double axes[6] = {1, 0, 0, 0, 1, 0};
        tag_t inst = NULL_TAG;
        EXPECT_EQ(QX_ASSEM_add_part_to_assembly(parent, spec(file).c_str(), "", "", origin, axes, -1, &inst,
                                                nullptr),
                  0);
        return QX_ASSEM_find_occurrence(QX_ASSEM_ask_root_part_occ(parent), inst);
    }
    double plate_volume() const {
        double v = 0;
        EXPECT_EQ(QX_MODL_ask_body_volume(plate_body, &v), 0);
        return v;
    }
    int in_plate(double x, double y) const {
        double point[3] = {x, y, 10};
        int result = 0;
        EXPECT_EQ(QX_MODL_ask_point_containment(point, plate_body, &result), 0);
        return result;
    }
    int feature_count(tag_t part) const {
        int n = 0;
        tag_t* features = nullptr;
        QX_MODL_ask_features_of_part(part, &n, &features);
        QX_free(features);
        return n;
    }
    // The solid bodies the part holds (a tool body left beside the plate is one more).
    static int solid_count(tag_t part) {
        int n = 0, solids = 0;
        tag_t* bodies = nullptr;
        QX_MODL_ask_bodies_of_part(part, &n, &bodies);
        for (int i = 0; i < n; ++i) {
            int type = 0;
            if (QX_MODL_ask_body_type(bodies[i], &type) == 0 && type == QX_MODL_SOLID_BODY) ++solids;
        }
        QX_free(bodies);
        return solids;
    }
    static double hole(double d, double h = 20) { return kPi * d * d / 4 * h; }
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
    tag_t top = NULL_TAG, plate = NULL_TAG, plate_body = NULL_TAG, plate_occ = NULL_TAG,
          plate_target = NULL_TAG;
    tag_t pin = NULL_TAG, pin_occ = NULL_TAG;
    std::map<tag_t, tag_t> tool_bodies;
};

TEST_F(Pockets, ToolPartCutOnceAndRemovedAgainInBothAssociativities) {
    const double whole = 100.0 * 80 * 20;
    for (int assoc : {1, 0}) {
        SCOPED_TRACE(assoc);
        ZB_POCKET_set_assoc(assoc);
        ASSERT_EQ(ORTZ_POCKET_target_sub_tool(plate_target, pin_occ), 0);
        // The FALSE body (6.4) is cut, not the pin itself (6).
        EXPECT_NEAR(plate_volume(), whole - hole(6.4), 1e-3);
        EXPECT_EQ(in_plate(30, 30), kOutside);
        tag_t copy = NULL_TAG;
        EXPECT_EQ(ortz_pocket_is_linked(tool_bodies[pin], pin_occ, plate_target, &copy), 2);
        EXPECT_NE(copy, NULL_TAG);
        int link_broken = -1;
        QX_MODL_ask_link_source(copy, nullptr, nullptr, nullptr, &link_broken);
        EXPECT_EQ(link_broken, assoc == 1 ? 1 : 0);
        // A second cut finds the pocket and changes nothing; no undo step is left behind.
        int features = feature_count(plate);
        ASSERT_EQ(ORTZ_POCKET_target_sub_tool(plate_target, pin_occ), 0);
        EXPECT_EQ(feature_count(plate), features);
        EXPECT_EQ(QX_UNDO_ask_num_marks(), 0);

        QX_LIST_put_item(ZB_POCKET_ask_tool_list(), pin_occ);
        EXPECT_EQ(zb_remove_pocket(0), 1);
        EXPECT_NEAR(plate_volume(), whole, 1e-3);
        EXPECT_EQ(feature_count(plate), 1);
        EXPECT_EQ(ortz_pocket_is_linked(tool_bodies[pin], pin_occ, plate_target, &copy), 0);
        // The removal is one visible undo step.
        ASSERT_EQ(QX_UNDO_ask_num_marks(), 1);
        int id = 0, visibility = 0;
        char name[QX_NAME_BUFSIZE] = "";
        QX_UNDO_ask_mark(0, &id, &visibility, name);
        EXPECT_STREQ(name, "Pocket");
        UNDO_TQ_delete_all_marks();
        ZB_POCKET_free_target_tool_list(0);
    }
}

// The parts saved, the session closed and the top part opened again: the plate, its body as the
// top part holds it, the pin's occurrence and the pin's tool body.
struct Reopened {
    tag_t plate = NULL_TAG, plate_body = NULL_TAG, target = NULL_TAG, pin_occ = NULL_TAG, pin_tool = NULL_TAG;
};

TEST_F(Pockets, PocketsSurviveSaveCloseAndReopenInBothAssociativities) {
    // The pin's file named as a joined folder spells it ("<folder>/.\\pin.prt"); reopened, the
    // part's file reads "<folder>/pin.prt": the same file, so every link still finds its source.
    const double whole = 100.0 * 80 * 20;
    for (int assoc : {1, 0}) {
        SCOPED_TRACE(assoc);
        ASSERT_EQ(QX_PART_close_all(), 0);
        ZB_POCKET_set_assoc(assoc);
        tag_t plate_part = make("rplate.prt");
        double corner[3] = {0, 0, 0};
        const char* sizes[3] = {"100", "80", "20"};
        tag_t block = NULL_TAG, body = NULL_TAG;
        ASSERT_EQ(QX_MODL_create_block(corner, nullptr, sizes, &block), 0);
        QX_MODL_ask_feat_body(block, &body);
        make_tool(".\\rpin.prt", "6", "6.4");
        tag_t rtop = make("rtop.prt");
        tag_t occ = add(rtop, "rplate.prt", 0, 0, 0);
        tag_t pin_at = add(rtop, ".\\rpin.prt", 30, 30, 0);
        ASSERT_EQ(ASSY_set_work_part(rtop), 0);
        tag_t target = QX_ASSEM_find_occurrence(occ, body);
        ASSERT_EQ(ORTZ_POCKET_target_sub_tool(target, pin_at), 0);
        double cut = 0;
        ASSERT_EQ(QX_MODL_ask_body_volume(body, &cut), 0);
        ASSERT_NEAR(cut, whole - hole(6.4), 1e-3);
        (void)plate_part;
        for (int i = QX_PART_ask_num_parts(); i-- > 0;)
            ASSERT_EQ(QX_PART_save(QX_PART_ask_nth_part(i)), 0);
        ASSERT_EQ(QX_PART_close_all(), 0);
        EXPECT_EQ(QX_UNDO_ask_num_marks(), 0);

        tag_t top_again = NULL_TAG;
        QX_PART_load_status_t status{};
        ASSERT_EQ(QX_PART_open(spec("rtop.prt").c_str(), &top_again, &status), 0);
        QX_PART_free_load_status(&status);
        Reopened r;
        PART_ask_part_of_filename(spec("rplate.prt").c_str(), &r.plate);
        ASSERT_NE(r.plate, NULL_TAG);
        tag_t pin_part = NULL_TAG;
        // One part, however its path is spelled.
        PART_ask_part_of_filename((dir.path().string() + "/./RPin.prt").c_str(), &pin_part);
        ASSERT_NE(pin_part, NULL_TAG);
        int n = 0;
        tag_t* list = nullptr;
        QX_MODL_ask_bodies_of_part(r.plate, &n, &list);
        for (int i = 0; i < n; ++i) {
            int type = 0;
            if (QX_MODL_ask_body_type(list[i], &type) == 0 && type == QX_MODL_SOLID_BODY &&
                r.plate_body == NULL_TAG)
                r.plate_body = list[i];
        }
        QX_free(list);
        QX_MODL_ask_bodies_of_part(pin_part, &n, &list);
        double largest = 0;
        for (int i = 0; i < n; ++i) {
            double v = 0;
            if (QX_MODL_ask_body_volume(list[i], &v) == 0 && v > largest) largest = v, r.pin_tool = list[i];
        }
        QX_free(list);
        r.target = QX_ASSEM_find_occurrence(QX_ASSEM_ask_first_occ_of_part(top_again, r.plate), r.plate_body);
        r.pin_occ = QX_ASSEM_ask_first_occ_of_part(top_again, pin_part);
        ASSERT_NE(r.target, NULL_TAG);
        ASSERT_NE(r.pin_occ, NULL_TAG);

        auto volume = [&] {
            double v = 0;
            EXPECT_EQ(QX_MODL_ask_body_volume(r.plate_body, &v), 0);
            return v;
        };
        // The pocket is there, known as the pin's, and its link names its source.
        EXPECT_NEAR(volume(), whole - hole(6.4), 1e-3);
        tag_t copy = NULL_TAG;
        EXPECT_EQ(ortz_pocket_is_linked(r.pin_tool, r.pin_occ, r.target, &copy), 2);
        tag_t source = NULL_TAG;
        EXPECT_EQ(QX_MODL_ask_link_source(copy, &source, nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(source, r.pin_tool);
        // Cutting again adds nothing.
        ASSERT_EQ(ASSY_set_work_part(top_again), 0);
        int features = feature_count(r.plate);
        ASSERT_EQ(ORTZ_POCKET_target_sub_tool(r.target, r.pin_occ), 0);
        EXPECT_EQ(feature_count(r.plate), features);
        EXPECT_NEAR(volume(), whole - hole(6.4), 1e-3);
        // The removal gives the pocket back.
        QX_LIST_put_item(ZB_POCKET_ask_tool_list(), r.pin_occ);
        EXPECT_EQ(zb_remove_pocket(0), 1);
        EXPECT_NEAR(volume(), whole, 1e-3);
        EXPECT_EQ(feature_count(r.plate), 1);
        ZB_POCKET_free_target_tool_list(0);
        UNDO_TQ_delete_all_marks();
    }
}

TEST_F(Pockets, ToolWithoutFalseBodiesMakesNoChange) {
    tag_t bare = make("bare.prt");
    QX_ATTR_assign_integer(bare, "ZB_STANDARD_PART", 1);
    ASSERT_EQ(ASSY_set_work_part(bare), 0);
    double origin[3] = {0, 0, -10}, up[3] = {0, 0, 1};
    tag_t f = NULL_TAG;
    ASSERT_EQ(QX_MODL_create_cylinder(origin, up, "40", "5", &f), 0);
    tag_t occ = add(top, "bare.prt", 60, 40, 0);
    EXPECT_EQ(ORTZ_POCKET_target_sub_tool(plate_target, occ), 0);
    EXPECT_EQ(feature_count(plate), 1);
    EXPECT_EQ(ORTZ_POCKET_target_sub_tool(NULL_TAG, occ), -1);
}

TEST_F(Pockets, ToolPartsWithSubComponentsAndATargetInsideATool) {
    // A screw assembly holding a washer: both cut; a tool holding the plate's own part is skipped.
    tag_t washer = make_tool("washer.prt", "8", "12", 1);
    tag_t screw = make_tool("screw.prt", "5", "5.5", 1);
    add(screw, "washer.prt", 0, 0, 0);
    tag_t screw_occ = add(top, "screw.prt", 70, 40, 0);
    tag_t holder = make("holder.prt");
    QX_ATTR_assign_integer(holder, "ZB_STANDARD_PART", 1);
    add(holder, "plate.prt", 0, 0, 0);
    tag_t holder_occ = add(top, "holder.prt", 0, 0, 0);
    (void)washer;
    tag_t tools[] = {screw_occ, holder_occ};
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    ASSERT_EQ(zb_std_target_sub(plate_target, 2, tools), 0);
    EXPECT_NEAR(plate_volume(), 100.0 * 80 * 20 - hole(12), 1e-3); // the washer's hole holds the screw's
    EXPECT_EQ(CONTEXT_ask_work_part(), top);
    EXPECT_EQ(QX_UNDO_ask_num_marks(), 0);
    EXPECT_EQ(zb_std_target_sub(NULL_TAG, 2, tools), -1);
}

TEST_F(Pockets, ToolBodiesCutAndTheFailedOneCanBeCutAgain) {
    // Two picked bodies: one through the plate, one swallowing it (the subtract leaves nothing).
    tag_t far_part = make_tool("far.prt", "400", "400", 1);
    tag_t far_occ = add(top, "far.prt", 50, 40, 0);
    tag_t pin_body = QX_ASSEM_find_occurrence(pin_occ, tool_bodies[pin]);
    tag_t far_body = QX_ASSEM_find_occurrence(far_occ, tool_bodies[far_part]);
    tag_t picked[] = {pin_body, far_body};
    ASSERT_EQ(zb_solid_sub(plate_target, 2, picked), 0);
    EXPECT_NEAR(plate_volume(), 100.0 * 80 * 20 - hole(6.4), 1e-3);
    // The failed tool left no copy behind, so it is not taken as pocketed.
    tag_t copy = NULL_TAG;
    EXPECT_EQ(ortz_pocket_is_linked(tool_bodies[far_part], far_occ, plate_target, &copy), 0);
    EXPECT_EQ(feature_count(plate), 3);
    // The pocket of one body goes with remove_solid_pocket.
    EXPECT_EQ(remove_solid_pocket(pin_body), 0);
    EXPECT_NEAR(plate_volume(), 100.0 * 80 * 20, 1e-3);
    EXPECT_EQ(remove_solid_pocket(pin_body), 0); // nothing left to delete
}

TEST_F(Pockets, ToolsThatRemoveNothingAreReportedAndLeaveNothingBehind) {
    // A hole through the plate with a thin pin standing in it: the pin's tool body touches no
    // material; a block standing on the plate's top face touches it and removes nothing either.
    // Tool-part mode warns with the host's reason; so does tool-body mode.
    ASSERT_EQ(ASSY_set_work_part(plate), 0);
    double base[3] = {70, 40, -5}, up[3] = {0, 0, 1};
    tag_t bore = NULL_TAG;
    ASSERT_EQ(QX_MODL_create_cylinder(base, up, "30", "12", &bore), 0);
    tag_t bore_body = NULL_TAG;
    QX_MODL_ask_feat_body(bore, &bore_body);
    tag_t cut = NULL_TAG;
    ASSERT_EQ(QX_MODL_create_subtract(plate_body, 1, &bore_body, &cut), 0);
    make_tool("thin.prt", "3", "4", 1);
    tag_t thin_occ = add(top, "thin.prt", 70, 40, 0);
    block_tool_part("dowel.prt", 0, 0, 0, "10", "10", "15");
    tag_t dowel_occ = add(top, "dowel.prt", 20, 20, 20);
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    const double before = plate_volume();
    const int features = feature_count(plate);
    for (auto [occ, name] : {std::pair{thin_occ, "thin"}, std::pair{dowel_occ, "dowel"}})
        for (int mode : {0, 1}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(mode));
            qx::clear_transcript();
            if (mode == 0) {
                ASSERT_EQ(ORTZ_POCKET_target_sub_tool(plate_target, occ), 0);
            } else {
                tag_t body = QX_ASSEM_find_occurrence(occ, tool_bodies[QX_ASSEM_ask_prototype_of_occ(occ)]);
                ASSERT_EQ(zb_solid_sub(plate_target, 1, &body), 0);
            }
            EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::Warning,
                                           std::string("Failed to subtract plate and ") + name +
                                               ",\nTool body does not intersect the target body"));
            EXPECT_NEAR(plate_volume(), before, 1e-3);
            EXPECT_EQ(feature_count(plate), features); // no copy left
            EXPECT_EQ(QX_UNDO_ask_num_marks(), 0);     // and no empty undo step
        }
}

// A pocket cut loose from its tool follows a change of the assembly when asked: the plate moved
// under the tool gets its hole again where the tool stands; a tool moved off the plate is named.
TEST_F(Pockets, PocketsAreCutAgainWhereTheirToolsNowStand) {
    ASSERT_EQ(PART_set_displayed_part(top), 0);
    ASSERT_EQ(ORTZ_POCKET_target_sub_tool(plate_target, pin_occ), 0);
    const double whole = 100.0 * 80 * 20;
    ASSERT_NEAR(plate_volume(), whole - hole(6.4), 1e-3);
    auto move = [](tag_t occ, double x, double y) {
        double origin[3] = {x, y, 0}, axes[6] = {1, 0, 0, 0, 1, 0};
        ASSERT_EQ(QX_ASSEM_reposition_instance(QX_ASSEM_ask_inst_of_part_occ(occ), origin, axes), 0);
    };
    std::vector<ortz::PocketPlacement> before = ortz::pocket_placements();
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0].tool_occurrence, pin_occ);
    EXPECT_EQ(before[0].target_occurrence, plate_occ);
    // Nothing moved: nothing is cut again.
    ortz::PocketFollowResult r = ortz::pocket_follow(before);
    EXPECT_TRUE(r.recut.empty() && r.failed.empty());

    move(plate_occ, 10, 0);                // the pin now stands at x 20 of the plate
    EXPECT_EQ(in_plate(40, 30), kOutside); // the hole went with the plate (points are absolute)
    r = ortz::pocket_follow(before);
    EXPECT_EQ(r.recut, (std::vector<std::string>{"pin in plate"}));
    EXPECT_TRUE(r.failed.empty());
    EXPECT_EQ(in_plate(30, 30), kOutside); // under the pin again
    EXPECT_EQ(in_plate(40, 30), kInside);
    EXPECT_NEAR(plate_volume(), whole - hole(6.4), 1e-3);
    EXPECT_EQ(ortz::pocket_placements().size(), 1u);

    before = ortz::pocket_placements();
    move(pin_occ, 500, 30); // off the plate
    r = ortz::pocket_follow(before);
    EXPECT_TRUE(r.recut.empty());
    EXPECT_EQ(r.failed, (std::vector<std::string>{"pin in plate"}));
    // The pocket is gone with its copy: the plate is whole again and holds one solid, not the
    // pin's body beside it.
    EXPECT_EQ(r.holds,
              (std::vector<std::string>{"the tool no longer meets plate; plate now holds no pocket of it"}));
    EXPECT_NEAR(plate_volume(), whole, 1e-3);
    EXPECT_EQ(solid_count(plate), 1);
    EXPECT_TRUE(ortz::pocket_placements().empty());
}

// A pin of the other unit system (inch, in the millimetre plate): the host keeps its copy's
// placement with the unit scale in it. A second cut finds its pocket there as the pin stands (not
// "moved", not "changed its shape"), and a change of the plate's place is followed, never skipped.
TEST_F(Pockets, APocketCutByAToolOfTheOtherUnitsIsFoundAndFollowed) {
    make_tool("inch_pin.prt", "0.25", "0.25", 1, QX_PART_UNITS_INCH); // 6.35 mm across
    tag_t inch_occ = add(top, "inch_pin.prt", 60, 50, 0);
    ASSERT_EQ(PART_set_displayed_part(top), 0);
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    const double whole = 100.0 * 80 * 20;
    for (int assoc : {1, 0}) {
        SCOPED_TRACE(assoc);
        ZB_POCKET_set_assoc(assoc);
        ASSERT_EQ(ORTZ_POCKET_target_sub_tool(plate_target, inch_occ), 0);
        ASSERT_NEAR(plate_volume(), whole - hole(6.35), 1e-3);
        qx::clear_transcript();
        ASSERT_EQ(zb_std_target_sub(plate_target, 1, &inch_occ), 0);
        EXPECT_TRUE(qx::transcript_has_text("the pockets of the tools found are there already"));
        EXPECT_FALSE(qx::transcript_has_text("was cut again"));

        std::vector<ortz::PocketPlacement> before = ortz::pocket_placements();
        ASSERT_EQ(before.size(), 1u);
        EXPECT_EQ(before[0].target_occurrence, plate_occ);
        EXPECT_FALSE(before[0].stale);
        EXPECT_TRUE(ortz::pocket_follow(before).recut.empty());
        double origin[3] = {10, 0, 0}, axes[6] = {1, 0, 0, 0, 1, 0};
        ASSERT_EQ(QX_ASSEM_reposition_instance(QX_ASSEM_ask_inst_of_part_occ(plate_occ), origin, axes), 0);
        ortz::PocketFollowResult r = ortz::pocket_follow(before);
        EXPECT_EQ(r.recut, (std::vector<std::string>{"inch_pin in plate"}));
        EXPECT_TRUE(r.failed.empty());
        EXPECT_EQ(in_plate(60, 50), kOutside); // under the pin
        EXPECT_EQ(in_plate(70, 50), kInside);  // where the pocket went with the plate
        EXPECT_NEAR(plate_volume(), whole - hole(6.35), 1e-3);

        QX_LIST_put_item(ZB_POCKET_ask_tool_list(), inch_occ);
        EXPECT_EQ(zb_remove_pocket(0), 1);
        ZB_POCKET_free_target_tool_list(0);
        double home[3] = {0, 0, 0};
        ASSERT_EQ(QX_ASSEM_reposition_instance(QX_ASSEM_ask_inst_of_part_occ(plate_occ), home, axes), 0);
        ASSERT_NEAR(plate_volume(), whole, 1e-3);
        UNDO_TQ_delete_all_marks();
    }
}

// The placements compared with the scale taken out: the kept one carries the unit scale in its
// rotation and its offset in the target's units; a turn or a shift is a change, the scale is not.
TEST(PocketPlacementCompare, TheScaleIsTakenOut) {
    using ortz::pocket::same_placement;
    const double k = 1 / 25.4;
    const double rigid[16] = {1, 0, 0, 12.7, 0, 1, 0, 25.4, 0, 0, 1, -50.8, 0, 0, 0, 1};
    const double turned[16] = {0, -1, 0, 12.7, 1, 0, 0, 25.4, 0, 0, 1, -50.8, 0, 0, 0, 1};
    struct Case {
        const char* what;
        double kept[16];
        double target_scale;
        bool same;
    } cases[] = {
        {"same units", {1, 0, 0, 12.7, 0, 1, 0, 25.4, 0, 0, 1, -50.8, 0, 0, 0, 1}, 1, true},
        {"inch tool in a mm target",
         {25.4, 0, 0, 12.7, 0, 25.4, 0, 25.4, 0, 0, 25.4, -50.8, 0, 0, 0, 1},
         1,
         true},
        {"mm tool in an inch target of a mm assembly",
         {k, 0, 0, 0.5, 0, k, 0, 1, 0, 0, k, -2, 0, 0, 0, 1},
         25.4,
         true},
        {"shifted", {25.4, 0, 0, 12.8, 0, 25.4, 0, 25.4, 0, 0, 25.4, -50.8, 0, 0, 0, 1}, 1, false},
        {"offset read in the wrong units", {k, 0, 0, 0.5, 0, k, 0, 1, 0, 0, k, -2, 0, 0, 0, 1}, 1, false},
        {"turned", {0, -25.4, 0, 12.7, 25.4, 0, 0, 25.4, 0, 0, 25.4, -50.8, 0, 0, 0, 1}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(same_placement(c.kept, rigid, c.target_scale), c.same);
    }
    const double kept_turned[16] = {0, -k, 0, 0.5, k, 0, 0, 1, 0, 0, k, -2, 0, 0, 0, 1};
    EXPECT_TRUE(same_placement(kept_turned, turned, 25.4));
}

// A pin moved after its pocket was cut, then the plate moves: with one place of the plate the
// pocket is cut again where the pin now stands; with two, which place it was cut for cannot be
// told, and it is named and left as it is.
TEST_F(Pockets, APocketWhoseToolMovedBeforeTheChangeIsFollowedOrNamed) {
    ASSERT_EQ(PART_set_displayed_part(top), 0);
    ASSERT_EQ(ORTZ_POCKET_target_sub_tool(plate_target, pin_occ), 0);
    const double whole = 100.0 * 80 * 20;
    auto move = [](tag_t occ, double x, double y) {
        double origin[3] = {x, y, 0}, axes[6] = {1, 0, 0, 0, 1, 0};
        ASSERT_EQ(QX_ASSEM_reposition_instance(QX_ASSEM_ask_inst_of_part_occ(occ), origin, axes), 0);
    };
    move(pin_occ, 60, 30);
    std::vector<ortz::PocketPlacement> before = ortz::pocket_placements();
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0].target_occurrence, plate_occ);
    move(plate_occ, 5, 0);
    ortz::PocketFollowResult r = ortz::pocket_follow(before);
    EXPECT_EQ(r.recut, (std::vector<std::string>{"pin in plate"}));
    EXPECT_EQ(in_plate(60, 30), kOutside); // under the pin
    EXPECT_EQ(in_plate(35, 30), kInside);  // where it was cut, moved with the plate
    EXPECT_NEAR(plate_volume(), whole - hole(6.4), 1e-3);

    add(top, "plate.prt", 0, 0, -100);
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    move(pin_occ, 20, 20);
    before = ortz::pocket_placements();
    ASSERT_EQ(before.size(), 1u);
    EXPECT_TRUE(before[0].unplaced);
    r = ortz::pocket_follow(before);
    EXPECT_TRUE(r.recut.empty());
    EXPECT_EQ(r.failed, (std::vector<std::string>{"pin in plate"}));
    ASSERT_EQ(r.holds.size(), 1u);
    EXPECT_EQ(r.holds[0].rfind("plate keeps the pocket where it was cut: its tool had moved from it", 0), 0u);
    EXPECT_NEAR(plate_volume(), whole - hole(6.4), 1e-3);
}

// A plate whose pockets partly follow it (a tool moved with the plate) and partly stay behind: the
// copies are all put where their tools stand before any pocket is checked, so that the plate is
// built once for the follow-up, not again after each check.
TEST_F(Pockets, APlateIsBuiltOnceForAllItsPocketsThatFollow) {
    make_tool("pin2.prt", "4", "5");
    make_tool("pin3.prt", "4", "4.4");
    tag_t pin2_occ = add(top, "pin2.prt", 70, 30, 0);
    tag_t pin3_occ = add(top, "pin3.prt", 50, 60, 0);
    ASSERT_EQ(PART_set_displayed_part(top), 0);
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    for (tag_t occ : {pin_occ, pin2_occ, pin3_occ})
        ASSERT_EQ(ORTZ_POCKET_target_sub_tool(plate_target, occ), 0);
    const double pocketed = 100.0 * 80 * 20 - hole(6.4) - hole(5) - hole(4.4);
    ASSERT_NEAR(plate_volume(), pocketed, 1e-3);
    std::vector<ortz::PocketPlacement> before = ortz::pocket_placements();
    ASSERT_EQ(before.size(), 3u);
    auto move = [](tag_t occ, double x, double y) {
        double origin[3] = {x, y, 0}, axes[6] = {1, 0, 0, 0, 1, 0};
        ASSERT_EQ(QX_ASSEM_reposition_instance(QX_ASSEM_ask_inst_of_part_occ(occ), origin, axes), 0);
    };
    move(plate_occ, 10, 0);
    move(pin2_occ, 80, 30); // its pocket stands where it was cut
    const int builds = QX_TEST_ask_part_builds(plate);
    ortz::PocketFollowResult r = ortz::pocket_follow(before);
    EXPECT_EQ(QX_TEST_ask_part_builds(plate) - builds, 1);
    EXPECT_EQ(r.recut, (std::vector<std::string>{"pin in plate", "pin3 in plate"}));
    EXPECT_TRUE(r.failed.empty());
    EXPECT_NEAR(plate_volume(), pocketed, 1e-3);
    for (auto [x, y] : {std::pair{30.0, 30.0}, {80.0, 30.0}, {50.0, 60.0}})
        EXPECT_EQ(in_plate(x, y), kOutside) << x << " " << y; // under each tool
    EXPECT_EQ(in_plate(40, 30), kInside); // where the pin's pocket was before the plate moved
}

TEST_F(Pockets, ASplittingToolPartAsksBeforeItIsKept) {
    // A blade across the whole plate cuts it in two: the user is asked; "No" takes it back.
    tag_t blade = block_tool_part("blade.prt", -10, 39, -5, "120", "2", "30");
    tag_t blade_occ = add(top, "blade.prt", 0, 0, 0);
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    const double whole = plate_volume();
    qx::scripted_user().answer_question(2);
    ASSERT_EQ(ORTZ_POCKET_target_sub_tool(plate_target, blade_occ), 0);
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::Question,
                                   "The body in plate is split into unparameterized solids"));
    EXPECT_NEAR(plate_volume(), whole, 1e-3);
    EXPECT_EQ(feature_count(plate), 1);
    // "Yes": the cut leaves the plate in two solids, the piece split off a result of its own, so
    // the warning follows; its "Undo" takes the cut back, "Accept" keeps it.
    qx::clear_transcript();
    qx::scripted_user().answer_question(1).answer_question(1);
    ASSERT_EQ(ORTZ_POCKET_target_sub_tool(plate_target, blade_occ), 0);
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::Question, "Unparameterized solid created"));
    EXPECT_NEAR(plate_volume(), whole, 1e-3);
    EXPECT_EQ(feature_count(plate), 1);
    qx::scripted_user().answer_question(1).answer_question(2);
    ASSERT_EQ(ORTZ_POCKET_target_sub_tool(plate_target, blade_occ), 0);
    EXPECT_NEAR(plate_volume(), whole - 100.0 * 2 * 20, 1e-3);
    EXPECT_EQ(feature_count(plate), 4); // the copy, its subtraction and the piece split off
    EXPECT_EQ(qx::scripted_user().pending(), 0u);
    // Removing the blade's pocket takes the piece with it.
    tag_t blade_body = QX_ASSEM_find_occurrence(blade_occ, tool_bodies[blade]);
    EXPECT_EQ(remove_solid_pocket(blade_body), 0);
    EXPECT_NEAR(plate_volume(), whole, 1e-3);
    EXPECT_EQ(feature_count(plate), 1);
}

TEST_F(Pockets, SplittingToolBodiesAreDeferredToTheSecondPass) {
    tag_t a = block_tool_part("blade_a.prt", -10, 59, -5, "120", "2", "30");
    tag_t b = block_tool_part("blade_b.prt", -10, 49, -5, "120", "2", "30");
    tag_t a_body = QX_ASSEM_find_occurrence(add(top, "blade_a.prt", 0, 0, 0), tool_bodies[a]);
    tag_t b_body = QX_ASSEM_find_occurrence(add(top, "blade_b.prt", 0, 0, 0), tool_bodies[b]);
    tag_t pin_body = QX_ASSEM_find_occurrence(pin_occ, tool_bodies[pin]);
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    const double whole = plate_volume();
    // Two splitting bodies: the good tool is cut, the prompt is shown and both copies go.
    tag_t three[] = {a_body, pin_body, b_body};
    ASSERT_EQ(zb_solid_sub(plate_target, 3, three), 0);
    EXPECT_TRUE(
        qx::transcript_has(qx::TranscriptKind::Prompt,
                           "There are several bodies will split the target into unparameterized body."));
    EXPECT_NEAR(plate_volume(), whole - hole(6.4), 1e-3);
    EXPECT_EQ(feature_count(plate), 3); // the pin's copy and its subtraction
    // One splitting body: the warning's "Undo" takes it back, "Accept" keeps it.
    qx::scripted_user().answer_question(1);
    ASSERT_EQ(zb_solid_sub(plate_target, 1, &a_body), 0);
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::Question, "Unparameterized solid created"));
    EXPECT_NEAR(plate_volume(), whole - hole(6.4), 1e-3);
    EXPECT_EQ(feature_count(plate), 3);
    qx::scripted_user().answer_question(2);
    ASSERT_EQ(zb_solid_sub(plate_target, 1, &a_body), 0);
    EXPECT_NEAR(plate_volume(), whole - hole(6.4) - 100.0 * 2 * 20, 1e-3);
    EXPECT_EQ(qx::scripted_user().pending(), 0u);
}

TEST_F(Pockets, OneUndoTakesAToolBodyCutBackWhole) {
    make_tool("pin2.prt", "6", "6.4");
    tag_t pin2_occ = add(top, "pin2.prt", 70, 50, 0);
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    tag_t picked[] = {
        QX_ASSEM_find_occurrence(pin_occ, tool_bodies[pin]),
        QX_ASSEM_find_occurrence(pin2_occ, tool_bodies[QX_ASSEM_ask_prototype_of_occ(pin2_occ)])};
    const double whole = plate_volume();
    ASSERT_EQ(zb_solid_sub(plate_target, 2, picked), 0);
    EXPECT_NEAR(plate_volume(), whole - 2 * hole(6.4), 1e-3);
    ASSERT_EQ(QX_UNDO_ask_num_marks(), 1);
    int mark = 0;
    ASSERT_EQ(UNDO_TQ_ask_newest_mark(1, &mark), 0);
    ASSERT_EQ(UNDO_TQ_undo_to_mark(mark, nullptr), 0);
    // No copy is left in the plate as a loose solid.
    EXPECT_EQ(feature_count(plate), 1);
    int n = 0;
    tag_t* bodies = nullptr;
    QX_MODL_ask_bodies_of_part(plate, &n, &bodies);
    QX_free(bodies);
    EXPECT_EQ(n, 1);
    EXPECT_NEAR(plate_volume(), whole, 1e-3);
}

TEST_F(Pockets, RemovalByTargetsKeepsThePocketsOfOtherSources) {
    // Sources by ZB_STANDARD_PART: 1 and 3 are standard parts; 0, 2 and none keep their pockets.
    struct Case {
        const char* file;
        int standard; // -1: no attribute
        bool removed;
    };
    const std::vector<Case> cases = {{"s1.prt", 1, true},
                                     {"s3.prt", 3, true},
                                     {"s0.prt", 0, false},
                                     {"s2.prt", 2, false},
                                     {"sn.prt", -1, false}};
    std::vector<tag_t> occs;
    double x = 10;
    for (const Case& c : cases) {
        make_tool(c.file, "4", "4", c.standard);
        occs.push_back(add(top, c.file, x, 10, 0));
        x += 15;
    }
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    for (tag_t occ : occs)
        ASSERT_EQ(ORTZ_POCKET_target_sub_tool(plate_target, occ), 0);
    QX_LIST_put_item(ZB_POCKET_ask_target_list(), plate_target);
    EXPECT_EQ(zb_remove_pocket(0), 0);
    x = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(in_plate(x, 10), c.removed ? kInside : kOutside);
        x += 15;
    }
    // Again: the pockets left are no standard parts': nothing removed is no success.
    const double volume = plate_volume();
    EXPECT_EQ(zb_remove_pocket(0), -1);
    EXPECT_NEAR(plate_volume(), volume, 1e-6);
}

TEST_F(Pockets, RemovalInModeOneTakesAwayOnlyOrdinaryToolComponents) {
    tag_t kept_part = make_tool("kept.prt", "4", "4", 2);
    tag_t kept_occ = add(top, "kept.prt", 60, 20, 0);
    (void)kept_part;
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    ASSERT_EQ(ORTZ_POCKET_target_sub_tool(plate_target, pin_occ), 0);
    ASSERT_EQ(ORTZ_POCKET_target_sub_tool(plate_target, kept_occ), 0);
    QX_LIST_put_item(ZB_POCKET_ask_tool_list(), pin_occ);
    QX_LIST_put_item(ZB_POCKET_ask_tool_list(), kept_occ);
    QX_LIST_put_item(ZB_POCKET_ask_target_list(), plate_target);
    EXPECT_EQ(zb_remove_pocket(1), 2);
    EXPECT_EQ(in_plate(30, 30), kInside);
    EXPECT_EQ(in_plate(60, 20), kInside);
    EXPECT_EQ(QX_ASSEM_ask_first_occ_of_part(top, pin), NULL_TAG); // removed, and its part closed
    EXPECT_EQ(QX_PART_is_loaded(spec("pin.prt").c_str()), 0);
    EXPECT_NE(QX_ASSEM_ask_first_occ_of_part(top, kept_part), NULL_TAG);
}

TEST_F(Pockets, TargetCandidates) {
    // Each plate lies under the pin; only the candidates' bodies become targets.
    struct Case {
        const char* file;
        const char* title; // attribute on the part ("" none)
        int standard;      // ZB_STANDARD_PART (-1 none)
        bool target;
    };
    const std::vector<Case> cases = {
        {"p_plain.prt", "", -1, true},
        {"p_top.prt", "ZB_TOP", -1, false},
        {"p_layout.prt", "ZB_LAYOUT", -1, false},
        {"p_std0.prt", "", 0, false},
        {"p_std2.prt", "", 2, true},
        {"p_std1.prt", "", 1, true},
    };
    std::vector<tag_t> bodies;
    for (const Case& c : cases) {
        tag_t part = make(c.file);
        if (c.title[0]) QX_ATTR_assign_string(part, c.title, "1");
        if (c.standard >= 0) QX_ATTR_assign_integer(part, "ZB_STANDARD_PART", c.standard);
        ASSERT_EQ(ASSY_set_work_part(part), 0);
        double corner[3] = {20, 20, 0};
        const char* sizes[3] = {"20", "20", "5"};
        tag_t f = NULL_TAG, body = NULL_TAG;
        ASSERT_EQ(QX_MODL_create_block(corner, nullptr, sizes, &f), 0);
        QX_MODL_ask_feat_body(f, &body);
        bodies.push_back(QX_ASSEM_find_occurrence(add(top, c.file, 0, 0, 0), body));
    }
    // A component of the product model is never a target; a moldbase-named part neither.
    tag_t prod = make("prod.prt");
    QX_ATTR_assign_string(prod, "ZB_PROD", "1");
    tag_t core = make("core.prt");
    ASSERT_EQ(ASSY_set_work_part(core), 0);
    double corner[3] = {20, 20, 0};
    const char* sizes[3] = {"20", "20", "5"};
    tag_t f = NULL_TAG;
    ASSERT_EQ(QX_MODL_create_block(corner, nullptr, sizes, &f), 0);
    add(prod, "core.prt", 0, 0, 0);
    add(top, "prod.prt", 0, 0, 0);
    ASSERT_EQ(PART_set_displayed_part(top), 0);
    ASSERT_EQ(ASSY_set_work_part(top), 0);

    qx_list_p_t targets = ZB_POCKET_ask_target_list();
    EXPECT_EQ(ZB_POCKET_find_target_bodies(0, &pin_occ), -1);
    EXPECT_TRUE(items(targets).empty());
    ASSERT_EQ(ZB_POCKET_find_target_bodies(1, &pin_occ), 0);
    std::vector<tag_t> found = items(targets);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].file);
        EXPECT_EQ(std::count(found.begin(), found.end(), bodies[i]), cases[i].target ? 1 : 0);
    }
    // The plate itself and the pin's own body (a standard part is a target of other tools; its
    // "FALSE" tool body is none), and nothing of the product model: 1 + 1 = 2.
    EXPECT_EQ(std::count(found.begin(), found.end(), plate_target), 1);
    EXPECT_EQ(found.size(),
              2u + std::count_if(cases.begin(), cases.end(), [](const Case& c) { return c.target; }));
}

TEST_F(Pockets, TargetBodiesAreTheBodiesTheComponentShows) {
    // Each part holds a "TRUE" body and a "FALSE" body under the pin; the component shows the set
    // named. A pocketing body ("FALSE") is never a target; a body the component does not show
    // neither: an insert pocket (its block in "FALSE", shown by its empty "TRUE") takes no pocket.
    struct Case {
        const char* file;
        const char* shown;   // reference set the component shows
        bool true_body_set;  // the first body is a member of "TRUE" (else "TRUE" is empty)
        bool true_is_target; // the first body is found
    };
    const std::vector<Case> cases = {
        {"s_whole.prt", "", true, true},
        {"s_true.prt", "TRUE", true, true},
        {"s_false.prt", "FALSE", true, false},
        {"s_empty.prt", "Empty", true, false},
        {"s_insert_pocket.prt", "TRUE", false, false},
    };
    std::vector<std::pair<tag_t, tag_t>> bodies; // (first body, "FALSE" body) as occurrences
    for (const Case& c : cases) {
        tag_t part = make(c.file);
        ASSERT_EQ(ASSY_set_work_part(part), 0);
        const char* sizes[3] = {"20", "20", "5"};
        double at1[3] = {20, 20, 0}, at2[3] = {20, 20, 6};
        tag_t f1 = NULL_TAG, f2 = NULL_TAG, b1 = NULL_TAG, b2 = NULL_TAG, set = NULL_TAG;
        ASSERT_EQ(QX_MODL_create_block(at1, nullptr, sizes, &f1), 0);
        ASSERT_EQ(QX_MODL_create_block(at2, nullptr, sizes, &f2), 0);
        QX_MODL_ask_feat_body(f1, &b1);
        QX_MODL_ask_feat_body(f2, &b2);
        ASSERT_EQ(QX_ASSEM_create_ref_set("TRUE", nullptr, nullptr, c.true_body_set ? &b1 : nullptr,
                                          c.true_body_set ? 1 : 0, &set),
                  0);
        ASSERT_EQ(QX_ASSEM_create_ref_set("FALSE", nullptr, nullptr, &b2, 1, &set), 0);
        tag_t occ = add(top, c.file, 0, 0, 0);
        ASSERT_EQ(QX_ASSEM_replace_refset(1, &occ, c.shown), 0);
        bodies.emplace_back(QX_ASSEM_find_occurrence(occ, b1), QX_ASSEM_find_occurrence(occ, b2));
    }
    ASSERT_EQ(PART_set_displayed_part(top), 0);
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    ASSERT_EQ(ZB_POCKET_find_target_bodies(1, &pin_occ), 0);
    std::vector<tag_t> found = items(ZB_POCKET_ask_target_list());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].file);
        EXPECT_EQ(std::count(found.begin(), found.end(), bodies[i].first), cases[i].true_is_target ? 1 : 0);
        EXPECT_EQ(std::count(found.begin(), found.end(), bodies[i].second), 0);
    }
    EXPECT_EQ(std::count(found.begin(), found.end(), plate_target), 1);
}

TEST_F(Pockets, LayerStatusesOfToolsAndTargets) {
    // Work, selectable and visible-only layers take part; an invisible layer does not.
    struct Case {
        int layer;
        int status; // 0: the work layer
        bool used;
    };
    const std::vector<Case> cases = {{1, 0, true},
                                     {60, QX_LAYER_SELECTABLE, true},
                                     {61, QX_LAYER_VISIBLE_ONLY, true},
                                     {62, QX_LAYER_INVISIBLE, false}};
    std::vector<tag_t> tools, plate_bodies;
    double x = 15;
    for (const Case& c : cases) {
        std::string name = "t" + std::to_string(c.layer);
        make_tool((name + ".prt").c_str(), "4", "4", 1);
        tools.push_back(add(top, (name + ".prt").c_str(), x, 60, 0));
        tag_t part = make("b" + std::to_string(c.layer) + ".prt");
        ASSERT_EQ(ASSY_set_work_part(part), 0);
        double corner[3] = {25, 25, 0};
        const char* sizes[3] = {"10", "10", "5"};
        tag_t f = NULL_TAG, body = NULL_TAG;
        ASSERT_EQ(QX_MODL_create_block(corner, nullptr, sizes, &f), 0);
        QX_MODL_ask_feat_body(f, &body);
        ASSERT_EQ(QX_MODL_set_body_display(body, 0, c.layer, 0), 0);
        plate_bodies.push_back(QX_ASSEM_find_occurrence(
            add(top, ("b" + std::to_string(c.layer) + ".prt").c_str(), 0, 0, 0), body));
        x += 20;
    }
    ASSERT_EQ(PART_set_displayed_part(top), 0);
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (cases[i].status != 0) {
            ASSERT_EQ(QX_LAYER_set_status(cases[i].layer, cases[i].status), 0);
        }
        ASSERT_EQ(QX_OBJ_set_layer(tools[i], cases[i].layer), 0);
    }
    // Tools not picked by hand are cut only from the layers that take part.
    ASSERT_EQ(zb_std_target_sub(plate_target, int(tools.size()), tools.data()), 0);
    ASSERT_EQ(ZB_POCKET_find_target_bodies(1, &pin_occ), 0);
    std::vector<tag_t> found = items(ZB_POCKET_ask_target_list());
    x = 15;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].layer);
        EXPECT_EQ(in_plate(x, 60), cases[i].used ? kOutside : kInside);
        EXPECT_EQ(std::count(found.begin(), found.end(), plate_bodies[i]), cases[i].used ? 1 : 0);
        x += 20;
    }
}

TEST_F(Pockets, TwoOccurrencesOfOnePlateOnlyTheLaterIsACandidate) {
    tag_t second = add(top, "plate.prt", 0, 0, 0);
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    ASSERT_EQ(ZB_POCKET_find_target_bodies(1, &pin_occ), 0);
    std::vector<tag_t> found = items(ZB_POCKET_ask_target_list());
    EXPECT_EQ(std::count(found.begin(), found.end(), QX_ASSEM_find_occurrence(second, plate_body)), 1);
    EXPECT_EQ(std::count(found.begin(), found.end(), plate_target), 0);
}

TEST_F(Pockets, ToolSearchAndBoxOverlap) {
    // A pin standing on the plate's top face touches it only: no tool. A pin of value 2 and a
    // pin on an invisible layer are no tools either.
    make_tool("touch.prt", "4", "4", 1);
    tag_t touch_occ = add(top, "touch.prt", 50, 50, 30); // z from 20 to 60
    make_tool("two.prt", "4", "4", 2);
    add(top, "two.prt", 70, 20, 0);
    tag_t hidden = make_tool("hidden.prt", "4", "4", 1);
    ASSERT_EQ(ASSY_set_work_part(hidden), 0);
    QX_MODL_set_body_display(tool_bodies[hidden], 0, 50, 0);
    int n = 0;
    tag_t* bodies = nullptr;
    QX_MODL_ask_bodies_of_part(hidden, &n, &bodies);
    for (int i = 0; i < n; ++i)
        QX_MODL_set_body_display(bodies[i], 0, 50, 0);
    QX_free(bodies);
    add(top, "hidden.prt", 80, 60, 0);
    ASSERT_EQ(PART_set_displayed_part(top), 0);
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    ASSERT_EQ(QX_LAYER_set_status(50, QX_LAYER_INVISIBLE), 0);

    double a[6], b[6];
    EXPECT_EQ(zb_is_intersection(0, plate_target, touch_occ, a, b), 0);
    EXPECT_NEAR(a[5], b[2], 1e-9); // face to face
    EXPECT_EQ(zb_is_intersection(0, plate_target, pin_occ, a, b), 1);
    EXPECT_EQ(zb_is_intersection(0, plate_target, NULL_TAG, a, b), -1);
    double given_a[6] = {0, 0, 0, 1, 1, 1}, given_b[6] = {0.5, 0.5, 0.5, 2, 2, 2};
    EXPECT_EQ(zb_is_intersection(1, NULL_TAG, NULL_TAG, given_a, given_b), 1);

    ASSERT_EQ(ZB_POCKET_find_tool_bodies(1, &plate_target), 0);
    EXPECT_EQ(items(ZB_POCKET_ask_tool_list()), std::vector<tag_t>{pin_occ});
    // On the pocket's temporary layer the hidden pin counts again.
    ZB_POCKET_free_target_tool_list(2);
    tag_t hidden_occ = QX_ASSEM_ask_first_occ_of_part(top, hidden);
    ASSERT_EQ(QX_OBJ_set_layer(hidden_occ, 111), 0);
    double box[6] = {0};
    ortzcom_pocket_ask_occs_box(&hidden_occ, 1, &box);
    EXPECT_NEAR(box[0], 78, 1e-6);
}

// The tools of a target are the standard parts whose pocket bodies share material with it: the
// box test first, then the bodies. A pin standing free in a bore of the plate (its box inside the
// plate's) is none, and a washer under a screw that ends above the plate is not tried; a pin whose
// pocket is there already stays a tool, so that a second cut finds its pocket.
TEST_F(Pockets, ToolsAreTheStandardPartsWhoseBodiesMeetTheTarget) {
    ASSERT_EQ(ASSY_set_work_part(plate), 0);
    double base[3] = {70, 40, -5}, up[3] = {0, 0, 1};
    tag_t bore = NULL_TAG, bore_body = NULL_TAG, cut = NULL_TAG;
    ASSERT_EQ(QX_MODL_create_cylinder(base, up, "30", "12", &bore), 0);
    QX_MODL_ask_feat_body(bore, &bore_body);
    ASSERT_EQ(QX_MODL_create_subtract(plate_body, 1, &bore_body, &cut), 0);
    make_tool("thin.prt", "3", "4", 1);
    tag_t thin_occ = add(top, "thin.prt", 70, 40, 0);
    make_tool("washer.prt", "8", "12", 1);
    tag_t screw = make_tool("screw.prt", "5", "5.5", 1);
    add(screw, "washer.prt", 0, 0, 45); // z from 35 to 75: above the plate (0 to 20)
    tag_t screw_occ = add(top, "screw.prt", 50, 60, 0);
    ASSERT_EQ(PART_set_displayed_part(top), 0);
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    const double whole = 100.0 * 80 * 20 - hole(12);
    ASSERT_NEAR(plate_volume(), whole, 1e-3);

    ASSERT_EQ(ZB_POCKET_find_tool_bodies(1, &plate_target), 0);
    std::vector<tag_t> found = items(ZB_POCKET_ask_tool_list());
    EXPECT_EQ(std::count(found.begin(), found.end(), thin_occ), 0);
    EXPECT_EQ(std::count(found.begin(), found.end(), pin_occ), 1);
    EXPECT_EQ(std::count(found.begin(), found.end(), screw_occ), 1);
    EXPECT_EQ(ortz_pocket_tool_meets(thin_occ, plate_target), 0);
    EXPECT_EQ(ortz_pocket_tool_meets(pin_occ, NULL_TAG), 0);

    // Cut with the tools found: the pin's 6.4 and the screw's 5.5, nothing of the washer, and no
    // tool is refused.
    qx::clear_transcript();
    ASSERT_EQ(zb_std_target_sub(plate_target, static_cast<int>(found.size()), found.data()), 0);
    EXPECT_NEAR(plate_volume(), whole - hole(6.4) - hole(5.5), 1e-3);
    EXPECT_FALSE(qx::transcript_has_text("Failed to subtract"));
    EXPECT_EQ(solid_count(plate), 1);

    // The pins' bodies no longer share material with the pocketed plate, yet they stay its tools:
    // cut again, nothing is cut and the user is told so.
    ZB_POCKET_free_target_tool_list(2);
    ASSERT_EQ(ZB_POCKET_find_tool_bodies(1, &plate_target), 0);
    std::vector<tag_t> again = items(ZB_POCKET_ask_tool_list());
    EXPECT_EQ(std::count(again.begin(), again.end(), pin_occ), 1);
    EXPECT_EQ(std::count(again.begin(), again.end(), screw_occ), 1);
    EXPECT_EQ(std::count(again.begin(), again.end(), thin_occ), 0);
    qx::clear_transcript();
    ASSERT_EQ(zb_std_target_sub(plate_target, static_cast<int>(again.size()), again.data()), 0);
    EXPECT_TRUE(qx::transcript_has_text(
        "Nothing was cut in plate: the pockets of the tools found are there already"));
    EXPECT_NEAR(plate_volume(), whole - hole(6.4) - hole(5.5), 1e-3);
}

// A pocket taken away to be cut again whose tool now meets no material: the tool has moved into a
// bore of the plate. The plate needs no pocket of it there: that is told by name, as a pocket
// taken away and not as a failed cut, and the closing word is not that the pockets are there
// already (another tool's is).
TEST_F(Pockets, ARecutThatMeetsNoMaterialIsToldAsTakenAwayNeverAsThereAlready) {
    ASSERT_EQ(ASSY_set_work_part(plate), 0);
    double base[3] = {70, 40, -5}, up[3] = {0, 0, 1};
    tag_t bore = NULL_TAG, bore_body = NULL_TAG, cut = NULL_TAG;
    ASSERT_EQ(QX_MODL_create_cylinder(base, up, "30", "12", &bore), 0);
    QX_MODL_ask_feat_body(bore, &bore_body);
    ASSERT_EQ(QX_MODL_create_subtract(plate_body, 1, &bore_body, &cut), 0);
    make_tool("pin2.prt", "4", "5");
    tag_t pin2_occ = add(top, "pin2.prt", 50, 60, 0);
    ASSERT_EQ(PART_set_displayed_part(top), 0);
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    tag_t tools[] = {pin_occ, pin2_occ};
    ASSERT_EQ(zb_std_target_sub(plate_target, 2, tools), 0);
    const double bored = 100.0 * 80 * 20 - hole(12);
    ASSERT_NEAR(plate_volume(), bored - hole(6.4) - hole(5), 1e-3);

    double origin[3] = {70, 40, 0}, axes[6] = {1, 0, 0, 0, 1, 0};
    ASSERT_EQ(QX_ASSEM_reposition_instance(QX_ASSEM_ask_inst_of_part_occ(pin_occ), origin, axes), 0);
    // Still a tool of the plate: its pocket is there, where it no longer stands.
    ASSERT_EQ(ZB_POCKET_find_tool_bodies(1, &plate_target), 0);
    std::vector<tag_t> found = items(ZB_POCKET_ask_tool_list());
    EXPECT_EQ(std::count(found.begin(), found.end(), pin_occ), 1);
    qx::clear_transcript();
    ASSERT_EQ(zb_std_target_sub(plate_target, 2, tools), 0);
    EXPECT_TRUE(qx::transcript_has_text("The pocket of pin in plate was taken away: its tool moved after the "
                                        "pocket was cut, and the tool no longer reaches into plate."));
    EXPECT_FALSE(qx::transcript_has_text("could not be cut again"));
    EXPECT_FALSE(qx::transcript_has_text("Failed to subtract"));
    EXPECT_FALSE(qx::transcript_has_text("there already"));
    // 6.4 (6.4 x 20 of the old pocket) is material again; the pin's new place is the bore's.
    EXPECT_NEAR(plate_volume(), bored - hole(5), 1e-3);
    EXPECT_EQ(in_plate(30, 30), kInside);
    EXPECT_EQ(solid_count(plate), 1);
    tag_t copy = NULL_TAG;
    EXPECT_EQ(ortz_pocket_is_linked(tool_bodies[pin], pin_occ, plate_target, &copy), 0);
}

TEST_F(Pockets, StandardPartLiftAndTheToolPartPick) {
    // A screw body inside a component without ZB_STANDARD_PART lifts to the screw; the screw
    // inside a ZB_STANDARD_PART_ROOT = 1 assembly lifts further to that assembly.
    tag_t inner = make_tool("inner.prt", "4", "4", -1);
    tag_t screw = make("screw2.prt");
    QX_ATTR_assign_integer(screw, "ZB_STANDARD_PART", 1);
    add(screw, "inner.prt", 0, 0, 0);
    tag_t set_part = make("set.prt");
    QX_ATTR_assign_integer(set_part, "ZB_STANDARD_PART_ROOT", 1);
    QX_ATTR_assign_integer(set_part, "ZB_STANDARD_PART", 2);
    add(set_part, "screw2.prt", 0, 0, 0);
    tag_t set_occ = add(top, "set.prt", 10, 10, 0);
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    tag_t* children = nullptr;
    ASSERT_EQ(QX_ASSEM_ask_part_occ_children(set_occ, &children), 1);
    tag_t screw_occ = children[0];
    QX_free(children);
    ASSERT_EQ(QX_ASSEM_ask_part_occ_children(screw_occ, &children), 1);
    tag_t inner_occ = children[0];
    QX_free(children);
    tag_t inner_body = QX_ASSEM_find_occurrence(inner_occ, tool_bodies[inner]);
    EXPECT_EQ(zb_pocket_std_part_of(inner_body), screw_occ);
    EXPECT_EQ(zb_pocket_std_part_of(plate_body), NULL_TAG);

    // Picked in the tool-part step, the inner body selects the whole set.
    dir.write("dlg/pocket_steps.dlg", R"({"title": "Pocket", "items": [
        {"id":"SELECTION_TYPE","kind":"option_menu","entries":["Part","Body"],"value":0},
        {"id":"REMOVE_POCKET","kind":"action_button","label":"Remove"}]})");
    QX_STYLER_add_dialog_folder((dir / "dlg").string().c_str());
    static QX_STYLER_callback_info_t table[] = {{QX_STYLER_DIALOG_INDEX, QX_STYLER_CONSTRUCTOR_REASON, 0,
                                                 [](int dialog, void*, QX_STYLER_item_value_type_p_t) {
                                                     EXPECT_EQ(zb_set_std_selection(dialog), 1);
                                                     EXPECT_EQ(ZB_POCKET_is_part_method(dialog), 0);
                                                     return 0;
                                                 }},
                                                {QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr}};
    qx::scripted_user().pick({inner_body});
    int response = 0;
    ASSERT_EQ(QX_STYLER_create_dialog("pocket_steps.dlg", table, 2, nullptr, &response), 0);
    EXPECT_EQ(items(ZB_POCKET_ask_tool_list()), std::vector<tag_t>{set_occ});
    EXPECT_EQ(items(ZB_POCKET_ask_select_list()), std::vector<tag_t>{set_occ});
    EXPECT_TRUE(qx::transcript_has_text("1 tool parts selected"));
}

TEST_F(Pockets, TargetPickFilter) {
    // The pin's FALSE body and a second occurrence of a selected plate body are refused.
    tag_t second = add(top, "plate.prt", 0, 0, 40);
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    tag_t second_body = QX_ASSEM_find_occurrence(second, plate_body);
    tag_t false_body = QX_ASSEM_find_occurrence(pin_occ, tool_bodies[pin]);
    dir.write("dlg/pocket_targets.dlg", R"({"title": "Pocket", "items": [
        {"id":"REMOVE_POCKET","kind":"action_button","label":"Remove"}]})");
    QX_STYLER_add_dialog_folder((dir / "dlg").string().c_str());
    static QX_STYLER_callback_info_t table[] = {{QX_STYLER_DIALOG_INDEX, QX_STYLER_CONSTRUCTOR_REASON, 0,
                                                 [](int dialog, void*, QX_STYLER_item_value_type_p_t) {
                                                     EXPECT_EQ(zb_set_target_selection(dialog), 1);
                                                     return 0;
                                                 }},
                                                {QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr}};
    qx::scripted_user().pick({plate_target}).pick({false_body}).pick({second_body});
    int response = 0;
    ASSERT_EQ(QX_STYLER_create_dialog("pocket_targets.dlg", table, 2, nullptr, &response), 0);
    EXPECT_EQ(items(ZB_POCKET_ask_target_list()), std::vector<tag_t>{plate_target});
    EXPECT_TRUE(qx::transcript_has_text("1 target bodies selected"));
    qx::scripted_user().clear();
}

TEST_F(Pockets, ThreadedToolGetsASymbolicThread) {
    tag_t screw = make_tool("tapped.prt", "6", "6", 1);
    // The FALSE body's cylinder face is the tapped hole.
    int n = 0;
    tag_t* faces = nullptr;
    ASSERT_EQ(QX_MODL_ask_body_faces(tool_bodies[screw], &n, &faces), 0);
    for (int i = 0; i < n; ++i) {
        int type = 0;
        QX_MODL_ask_face_type(faces[i], &type);
        if (type == QX_MODL_CYLINDRICAL_FACE) QX_ATTR_assign_integer(faces[i], "KQ_HOLE_THREAD", 1);
    }
    QX_free(faces);
    tag_t occ = add(top, "tapped.prt", 70, 50, 0);
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    QX_DEFAULTS_set_value("KQ_Pocket_ThreadMethod", "1");
    ASSERT_EQ(ORTZ_POCKET_target_sub_tool(plate_target, occ), 0);
    int threads = 0;
    tag_t* features = nullptr;
    ASSERT_EQ(QX_MODL_ask_features_of_part(plate, &n, &features), 0);
    for (int i = 0; i < n; ++i) {
        char* type = nullptr;
        QX_MODL_ask_feat_type(features[i], &type);
        threads += std::string(type) == "SYMBOLIC_THREAD";
        QX_free(type);
    }
    QX_free(features);
    EXPECT_EQ(threads, 1);
}

TEST_F(Pockets, DieClearanceOffsetsTheNewPocketFaces) {
    set_app(2);
    // The tool face carries the plate's clearance; the pocket's faces inherit it and are offset.
    tag_t punch = make("punch.prt");
    QX_ATTR_assign_integer(punch, "ZB_STANDARD_PART", 1);
    ASSERT_EQ(ASSY_set_work_part(punch), 0);
    double corner[3] = {-5, -5, -10};
    const char* sizes[3] = {"10", "10", "40"};
    tag_t f = NULL_TAG, body = NULL_TAG, set = NULL_TAG;
    ASSERT_EQ(QX_MODL_create_block(corner, nullptr, sizes, &f), 0);
    QX_MODL_ask_feat_body(f, &body);
    ASSERT_EQ(QX_ASSEM_create_ref_set("FALSE", nullptr, nullptr, &body, 1, &set), 0);
    int n = 0;
    tag_t* faces = nullptr;
    ASSERT_EQ(QX_MODL_ask_body_faces(body, &n, &faces), 0);
    for (int i = 0; i < n; ++i)
        QX_ATTR_assign_string(faces[i], "SVX_POCKET_CLEARANCE", "DP::0.5");
    QX_free(faces);
    tag_t occ = add(top, "punch.prt", 50, 40, 0);
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    ASSERT_EQ(ORTZ_POCKET_target_sub_tool(plate_target, occ), 0);
    // A 10 x 10 pocket grown by 0.5 on each of its four walls.
    EXPECT_NEAR(plate_volume(), 100.0 * 80 * 20 - 11.0 * 11 * 20, 1e-3);

    // Cut again as it stands: nothing is cut, and the user is told so.
    auto cut_again = [&] {
        qx::clear_transcript();
        ASSERT_EQ(zb_std_target_sub(plate_target, 1, &occ), 0);
    };
    cut_again();
    EXPECT_TRUE(qx::transcript_has_text(
        "Nothing was cut in plate: the pockets of the tools found are there already"));
    EXPECT_NEAR(plate_volume(), 100.0 * 80 * 20 - 11.0 * 11 * 20, 1e-3);
    // The clearance changed (as the clearance page writes it) or the tool moved: the pocket no
    // longer fits it and is cut again, the old one taken away.
    ASSERT_EQ(QX_MODL_ask_body_faces(body, &n, &faces), 0);
    for (int i = 0; i < n; ++i)
        QX_ATTR_assign_string(faces[i], "SVX_POCKET_CLEARANCE", "DP::1");
    QX_free(faces);
    cut_again();
    EXPECT_TRUE(qx::transcript_has_text(
        "The pocket of punch in plate was cut again: its tool changed its clearances"));
    EXPECT_NEAR(plate_volume(), 100.0 * 80 * 20 - 12.0 * 12 * 20, 1e-3);
    // A clearance given for another plate only: this plate's pocket still fits, and is left as it is.
    ASSERT_EQ(QX_MODL_ask_body_faces(body, &n, &faces), 0);
    for (int i = 0; i < n; ++i)
        QX_ATTR_assign_string(faces[i], "SVX_POCKET_CLEARANCE", "DP::1;BBP::0.3");
    QX_free(faces);
    cut_again();
    EXPECT_TRUE(qx::transcript_has_text(
        "Nothing was cut in plate: the pockets of the tools found are there already"));
    EXPECT_FALSE(qx::transcript_has_text("changed its clearances"));
    double origin[3] = {30, 40, 0}, axes[6] = {1, 0, 0, 0, 1, 0};
    ASSERT_EQ(QX_ASSEM_reposition_instance(QX_ASSEM_ask_inst_of_part_occ(occ), origin, axes), 0);
    cut_again();
    EXPECT_TRUE(qx::transcript_has_text("The pocket of punch in plate was cut again: its tool moved"));
    EXPECT_NEAR(plate_volume(), 100.0 * 80 * 20 - 12.0 * 12 * 20, 1e-3);
    EXPECT_EQ(in_plate(50, 40), kInside); // the old pocket is gone
    EXPECT_EQ(in_plate(30, 40), kOutside);
    EXPECT_EQ(solid_count(plate), 1);
}

// A die tool cut without any clearance (pressed in line on line) and given one later: its pocket no
// longer fits it, so the cut takes it away and cuts it anew, grown by the clearance; so too a
// pocket cut before pockets kept a record of no clearance (its record taken away here), whose
// faces were not offset.
class DieClearanceGivenLater : public Pockets, public ::testing::WithParamInterface<bool> {};

TEST_P(DieClearanceGivenLater, ThePocketIsCutAgain) {
    set_app(2);
    tag_t punch = make("punch.prt");
    QX_ATTR_assign_integer(punch, "ZB_STANDARD_PART", 1);
    ASSERT_EQ(ASSY_set_work_part(punch), 0);
    double corner[3] = {-5, -5, -10};
    const char* sizes[3] = {"10", "10", "40"};
    tag_t f = NULL_TAG, body = NULL_TAG, set = NULL_TAG;
    ASSERT_EQ(QX_MODL_create_block(corner, nullptr, sizes, &f), 0);
    QX_MODL_ask_feat_body(f, &body);
    ASSERT_EQ(QX_ASSEM_create_ref_set("FALSE", nullptr, nullptr, &body, 1, &set), 0);
    tag_t occ = add(top, "punch.prt", 50, 40, 0);
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    ASSERT_EQ(ORTZ_POCKET_target_sub_tool(plate_target, occ), 0);
    EXPECT_NEAR(plate_volume(), 100.0 * 80 * 20 - 10.0 * 10 * 20, 1e-3);
    if (GetParam()) {
        int n = 0, dropped = 0;
        tag_t* features = nullptr;
        ASSERT_EQ(QX_MODL_ask_features_of_part(plate, &n, &features), 0);
        for (int i = 0; i < n; ++i) {
            char kept[QX_NAME_BUFSIZE] = "";
            int found = 0;
            if (QX_ATTR_ask_string(features[i], "ORTZ_POCKET_CLEARANCES", kept, &found) != 0 || !found)
                continue;
            EXPECT_STREQ(kept, "none");
            ASSERT_EQ(QX_ATTR_delete(features[i], QX_ATTR_any, "ORTZ_POCKET_CLEARANCES"), 0);
            ++dropped;
        }
        QX_free(features);
        ASSERT_EQ(dropped, 1);
    }
    qx::clear_transcript();
    ASSERT_EQ(zb_std_target_sub(plate_target, 1, &occ), 0);
    EXPECT_TRUE(qx::transcript_has_text(
        "Nothing was cut in plate: the pockets of the tools found are there already"));
    int n = 0;
    tag_t* faces = nullptr;
    ASSERT_EQ(QX_MODL_ask_body_faces(body, &n, &faces), 0);
    for (int i = 0; i < n; ++i)
        QX_ATTR_assign_string(faces[i], "SVX_POCKET_CLEARANCE", "DP::0.5");
    QX_free(faces);
    qx::clear_transcript();
    ASSERT_EQ(zb_std_target_sub(plate_target, 1, &occ), 0);
    EXPECT_TRUE(qx::transcript_has_text(
        "The pocket of punch in plate was cut again: its tool changed its clearances"));
    EXPECT_NEAR(plate_volume(), 100.0 * 80 * 20 - 11.0 * 11 * 20, 1e-3);
    EXPECT_EQ(solid_count(plate), 1);
}

INSTANTIATE_TEST_SUITE_P(Records, DieClearanceGivenLater, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "SavedWithoutRecord" : "RecordedNone");
                         });

// Die tools whose pocket offsets are refused or made, cut one after the other in both orders: a
// refused offset is reported once and spoils no later pocket, and a tool whose walls are made of
// several faces (a rectangular punch built of quarter blocks) is offset like a single wall.
class DiePocketOrder : public Pockets, public ::testing::WithParamInterface<bool> {
protected:
    // A square tool `size` wide standing through the plate at (x, y), its faces carrying `text`;
    // `quarters` builds it of four united quarter blocks.
    tag_t die_tool(const char* name, double size, const char* text, bool quarters) {
        tag_t part = make(name);
        QX_ATTR_assign_integer(part, "ZB_STANDARD_PART", 1);
        EXPECT_EQ(ASSY_set_work_part(part), 0);
        const std::string half = std::to_string(size / 2), whole = std::to_string(size);
        std::vector<tag_t> bodies;
        const int pieces = quarters ? 4 : 1;
        for (int i = 0; i < pieces; ++i) {
            double corner[3] = {quarters ? (i % 2 ? 0 : -size / 2) : -size / 2,
                                quarters ? (i / 2 ? 0 : -size / 2) : -size / 2, -10};
            const char* sizes[3] = {quarters ? half.c_str() : whole.c_str(),
                                    quarters ? half.c_str() : whole.c_str(), "40"};
            tag_t f = NULL_TAG, b = NULL_TAG;
            EXPECT_EQ(QX_MODL_create_block(corner, nullptr, sizes, &f), 0);
            QX_MODL_ask_feat_body(f, &b);
            bodies.push_back(b);
        }
        tag_t united = NULL_TAG, set = NULL_TAG;
        if (bodies.size() > 1) {
            EXPECT_EQ(QX_MODL_create_unite(bodies[0], 3, &bodies[1], &united), 0);
        }
        int n = 0;
        tag_t* faces = nullptr;
        EXPECT_EQ(QX_MODL_ask_body_faces(bodies[0], &n, &faces), 0);
        for (int i = 0; i < n; ++i)
            QX_ATTR_assign_string(faces[i], "SVX_POCKET_CLEARANCE", text);
        QX_free(faces);
        EXPECT_EQ(QX_ASSEM_create_ref_set("FALSE", nullptr, nullptr, &bodies[0], 1, &set), 0);
        return part;
    }
};

TEST_P(DiePocketOrder, ARefusedOffsetSpoilsNoOtherPocket) {
    set_app(2);
    // 30 per side would swallow the plate's 20 between the pocket and the edge: refused.
    die_tool("refused.prt", 10, "DP::30", false);
    die_tool("round.prt", 10, "DP::0.5", false);
    die_tool("shaped.prt", 12, "dp::0.25", true);
    std::vector<tag_t> occs;
    const bool refused_first = GetParam();
    for (const char* file : refused_first
                                ? std::vector<const char*>{"refused.prt", "shaped.prt", "round.prt"}
                                : std::vector<const char*>{"round.prt", "shaped.prt", "refused.prt"}) {
        const std::string f = file;
        occs.push_back(add(top, file, f == "refused.prt" ? 15 : f == "round.prt" ? 50 : 80, 40, 0));
    }
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    for (tag_t occ : occs)
        ASSERT_EQ(ORTZ_POCKET_target_sub_tool(plate_target, occ), 0);
    // The refused tool's own 10 x 10; the round tool's 11 x 11; the quartered one's 12.5 x 12.5.
    EXPECT_NEAR(plate_volume(), 100.0 * 80 * 20 - (10.0 * 10 + 11.0 * 11 + 12.5 * 12.5) * 20, 1e-3);
    int refusals = 0;
    for (const auto& entry : qx::transcript()) {
        if (entry.text.find("Just failed to create clearance feature.") != std::string::npos) ++refusals;
    }
    EXPECT_EQ(refusals, 1);
}

INSTANTIATE_TEST_SUITE_P(Orders, DiePocketOrder, ::testing::Bool());

TEST_F(Pockets, MoldBaseSuppressesItsPockets) {
    tag_t mold_base = make("mb_001.prt");
    QX_ATTR_assign_string(mold_base, "ZB_MOLDBASE", "1");
    tag_t supp = NULL_TAG;
    ASSERT_EQ(QX_EXP_create_in_part(mold_base, "supp_pock=1", &supp), 0);
    add(top, "mb_001.prt", 0, 0, 0);
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    QX_DEFAULTS_set_value("KQ_Pocket_ExpressionSuppControl", "1");
    ASSERT_EQ(ORTZ_POCKET_target_sub_tool(plate_target, pin_occ), 0);
    tag_t tie = NULL_TAG;
    ASSERT_EQ(QX_EXP_ask_tag_of_name(plate, "moldb_pock_supp", &tie), 0);
    ASSERT_NE(tie, NULL_TAG);
    char* text = nullptr;
    QX_EXP_ask_right_side(tie, &text);
    EXPECT_STREQ(text, "\"mb_001\"::supp_pock");
    QX_free(text);
    // A second cut reuses the same expression; setting supp_pock to 0 suppresses the pockets.
    make_tool("pin2.prt", "4", "4", 1);
    tag_t second = add(top, "pin2.prt", 70, 20, 0);
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    ASSERT_EQ(ORTZ_POCKET_target_sub_tool(plate_target, second), 0);
    int count = 0;
    tag_t* exps = nullptr;
    QX_EXP_ask_part_expressions(plate, &count, &exps);
    int ties = 0;
    for (int i = 0; i < count; ++i) {
        char* name = nullptr;
        QX_EXP_ask_name(exps[i], &name);
        ties += std::string(name) == "moldb_pock_supp";
        QX_free(name);
    }
    QX_free(exps);
    EXPECT_EQ(ties, 1);
    EXPECT_LT(plate_volume(), 100.0 * 80 * 20 - 1);
    ASSERT_EQ(QX_EXP_edit_right_side(supp, "0"), 0);
    ASSERT_EQ(ASSY_set_work_part(mold_base), 0);
    QX_MODL_update();
    ASSERT_EQ(ASSY_set_work_part(plate), 0);
    QX_MODL_update();
    EXPECT_NEAR(plate_volume(), 100.0 * 80 * 20, 1e-3);
}

// Pockets held while a change moves the plates stay out of the model when the mold base switches
// its pocket suppression off and on again (they would be cut where their tools no longer stand);
// let back in, they are tied to it as before.
TEST_F(Pockets, HeldPocketsStayOutWhileTheMoldBaseSwitchesPocketsBackOn) {
    tag_t mold_base = make("mb_001.prt");
    QX_ATTR_assign_string(mold_base, "ZB_MOLDBASE", "1");
    tag_t supp = NULL_TAG;
    ASSERT_EQ(QX_EXP_create_in_part(mold_base, "supp_pock=1", &supp), 0);
    add(top, "mb_001.prt", 0, 0, 0);
    ASSERT_EQ(PART_set_displayed_part(top), 0);
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    QX_DEFAULTS_set_value("KQ_Pocket_ExpressionSuppControl", "1");
    ASSERT_EQ(ORTZ_POCKET_target_sub_tool(plate_target, pin_occ), 0);
    const double whole = 100.0 * 80 * 20;
    ASSERT_NEAR(plate_volume(), whole - hole(6.4), 1e-3);
    auto switch_pockets = [&](const char* on) {
        ASSERT_EQ(QX_EXP_edit_right_side(supp, on), 0);
        ASSERT_EQ(ASSY_set_work_part(mold_base), 0);
        QX_MODL_update();
        ASSERT_EQ(ASSY_set_work_part(plate), 0);
        QX_MODL_update();
    };
    std::vector<tag_t> held = ortz::hold_pockets(ortz::pocket_placements());
    ASSERT_EQ(held.size(), 2u); // the copy and its subtract
    switch_pockets("0");
    switch_pockets("1");
    EXPECT_NEAR(plate_volume(), whole, 1e-3);
    ortz::release_pockets(held);
    ASSERT_EQ(ASSY_set_work_part(plate), 0);
    QX_MODL_update();
    EXPECT_NEAR(plate_volume(), whole - hole(6.4), 1e-3);
    for (tag_t feature : held) {
        char* expression = nullptr;
        ASSERT_EQ(QX_MODL_ask_suppress_exp(feature, &expression), 0);
        EXPECT_STREQ(expression, "moldb_pock_supp");
        QX_free(expression);
    }
    switch_pockets("0");
    EXPECT_NEAR(plate_volume(), whole, 1e-3);
}

TEST_F(Pockets, CommandEntryAndExit) {
    // Without a work part: the information dialog only.
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    int seen = 0;
    qx::install_command_behaviour("OKV::ToolingUI::UICompPocket", [&](const qx::CommandContext&) {
        ++seen;
        int env = 0;
        RTENV_ask_env(&env);
        EXPECT_EQ(env, 5);
        // The class cuts and moves the work part; the exit puts it back and ends the undo history.
        ORTZ_POCKET_target_sub_tool(plate_target, pin_occ);
        int mark = 0;
        UNDO_TQ_set_mark(QX_UNDO_visible, "user", &mark);
        ASSY_set_work_part(plate);
        return 0;
    });
    KQ_POCKET_entry();
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(CONTEXT_ask_work_part(), top);
    EXPECT_EQ(QX_UNDO_ask_num_marks(), 0);
    int env = -1;
    RTENV_ask_env(&env);
    EXPECT_EQ(env, 0);
    EXPECT_EQ(in_plate(30, 30), kOutside);
}

TEST_F(Pockets, EachHostCallOfACutFailingInTurn) {
    // Whatever fails, the plate holds the pin's pocket whole or not at all, and no copy that
    // nothing subtracts is left behind.
    const double whole = 100.0 * 80 * 20;
    for (int n = 1; n < 3000; ++n) {
        SCOPED_TRACE(n);
        int before = 0;
        ASSERT_EQ(UNDO_TQ_set_mark(QX_UNDO_visible, "before", &before), 0);
        QX_TEST_fail_nth_call(n, 1);
        ORTZ_POCKET_target_sub_tool(plate_target, pin_occ);
        bool reached = QX_TEST_ask_call_count() < n;
        QX_TEST_clear_failures();
        QX_TEST_fail_nth_call(0, 0);
        qx::scripted_user().clear();
        double v = plate_volume();
        bool cut = std::abs(v - (whole - hole(6.4))) < 1e-3;
        EXPECT_TRUE(cut || std::abs(v - whole) < 1e-3) << v;
        EXPECT_EQ(feature_count(plate), cut ? 3 : 1);
        EXPECT_EQ(QX_UNDO_ask_num_marks(), 1); // the test's own mark alone
        EXPECT_EQ(CONTEXT_ask_work_part(), top);
        ASSERT_EQ(UNDO_TQ_undo_to_mark(before, nullptr), 0);
        UNDO_TQ_delete_mark(before, nullptr);
        if (reached) {
            EXPECT_TRUE(cut);
            break;
        }
    }
}

TEST_F(Pockets, EachHostCallOfARemovalFailingInTurn) {
    const double whole = 100.0 * 80 * 20;
    ASSERT_EQ(ORTZ_POCKET_target_sub_tool(plate_target, pin_occ), 0);
    for (int n = 1; n < 3000; ++n) {
        SCOPED_TRACE(n);
        int before = 0;
        ASSERT_EQ(UNDO_TQ_set_mark(QX_UNDO_visible, "before", &before), 0);
        QX_LIST_put_item(ZB_POCKET_ask_tool_list(), pin_occ);
        QX_TEST_fail_nth_call(n, 1);
        zb_remove_pocket(0);
        bool reached = QX_TEST_ask_call_count() < n;
        QX_TEST_clear_failures();
        QX_TEST_fail_nth_call(0, 0);
        ZB_POCKET_free_target_tool_list(0);
        double v = plate_volume();
        bool removed = std::abs(v - whole) < 1e-3;
        EXPECT_TRUE(removed || std::abs(v - (whole - hole(6.4))) < 1e-3) << v;
        EXPECT_EQ(feature_count(plate), removed ? 1 : 3);
        ASSERT_EQ(UNDO_TQ_undo_to_mark(before, nullptr), 0);
        UNDO_TQ_delete_mark(before, nullptr);
        if (reached) {
            EXPECT_TRUE(removed);
            break;
        }
    }
}

} // namespace
