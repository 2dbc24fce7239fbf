// The shipped sample die project: it opens from a copy of its folder with all of its components,
// its plates carry the keys and the named faces that the die operations look for, they stand in
// the die's stack without overlapping, the strip's punch positions lie over the die plate, and the
// parts carry the sides the drawing's views choose by and the marks the parts list leaves out by.
#include "engine_fixture.h"

#include "ortzcomint/die_clearance.h"
#include "ortzcomint/die_mating.h"
#include "ortzcomint/drafting.h"
#include "ortzcomint/std_engine.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/expressions.h"
#include "qx/modeling.h"
#include "qx/objects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>

namespace {

class DieSampleProject : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        set_app(2);
        const std::filesystem::path from = ortz::test::source_path("/data/stamvex/sample_project");
        std::filesystem::copy(from, dir / "project");
        QX_PART_load_status_t status{};
        ASSERT_EQ(QX_PART_open((dir / "project" / "die_demo_top.prt").string().c_str(), &top, &status), 0);
        EXPECT_EQ(status.failed, 0);
        QX_PART_free_load_status(&status);
    }
    static tag_t part_of(const char* name) {
        tag_t part = NULL_TAG;
        EXPECT_EQ(PART_ask_part_of_filename(name, &part), 0) << name;
        return part;
    }
    // The box of a part's bodies in the die's frame (its one occurrence under the top part).
    static void box_in_die(tag_t top, tag_t part, double box[6]) {
        int n = 0;
        tag_t* occurrences = nullptr;
        ASSERT_EQ(QX_ASSEM_ask_occs_of_part(top, part, &n, &occurrences), 0);
        ASSERT_EQ(n, 1);
        const tag_t occurrence = occurrences[0];
        QX_free(occurrences);
        ASSERT_EQ(QX_MODL_ask_component_box(occurrence, box), 0);
    }
    tag_t top = NULL_TAG;
};

struct SamplePlate {
    const char* file;
    const char* key;
    double bottom, top; // z of its faces in the die
};
// Top to bottom, as the die stands closed on a strip of 1.2 whose lower side is at z 0.
const SamplePlate kSamplePlates[] = {
    {"die_demo_tsb", "TSB", 86.2, 131.2}, {"die_demo_tbp", "TBP", 71.2, 86.2},
    {"die_demo_pp", "PP", 51.2, 71.2},    {"die_demo_bp", "BP", 21.2, 33.2},
    {"die_demo_sp", "SP", 1.2, 21.2},     {"die_demo_dp", "DP", -25, 0},
    {"die_demo_bbp", "BBP", -45, -25},    {"die_demo_ds", "DS", -95, -45},
};

TEST_F(DieSampleProject, NodesAndPlatesCarryTheirKeys) {
    char name[257] = "";
    for (const char* title : {"SVX_DB", "SVX_VAR", "SVX_PROJECT"}) {
        name[0] = '\0';
        EXPECT_EQ(zb_attr_part_sequence(title, name), 0) << title;
        EXPECT_NE(std::string(name), "") << title;
    }
    tag_t sub = part_of("die_demo_sub1");
    int value = 0, found = 0;
    EXPECT_EQ(QX_ATTR_ask_integer(sub, "SUB", &value, &found), 0);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(value, 1);
    for (const SamplePlate& p : kSamplePlates) {
        char key[133] = "";
        EXPECT_EQ(svx_ask_plate_key(part_of(p.file), key), 0);
        EXPECT_EQ(std::string(key), p.key) << p.file;
    }
    // The process values the die's default options read.
    tag_t var = part_of("die_demo_var");
    for (const char* option :
         {"SHUT_HEIGHT", "MACHINE_STROKE", "PUNCH_PENETRATION", "PUNCH_DIE_CLEARANCE", "STRIP_LIFT_HEIGHT"}) {
        tag_t exp = NULL_TAG;
        EXPECT_EQ(QX_EXP_ask_tag_of_name(var, option, &exp), 0) << option;
        EXPECT_NE(exp, NULL_TAG) << option;
    }
    // The shut height is the closed die's: the die shoe's bottom to the top shoe's top.
    double low = 1e9, high = -1e9, shut = 0;
    for (const SamplePlate& p : kSamplePlates)
        low = std::min(low, p.bottom), high = std::max(high, p.top);
    tag_t exp = NULL_TAG;
    ASSERT_EQ(QX_EXP_ask_tag_of_name(var, "SHUT_HEIGHT", &exp), 0);
    ASSERT_EQ(QX_EXP_ask_value(exp, &shut), 0);
    EXPECT_NEAR(shut, high - low, 1e-9);
}

TEST_F(DieSampleProject, PlatesStackWithNamedTopAndBottomFaces) {
    double previous_bottom = 1e9;
    for (const SamplePlate& p : kSamplePlates) {
        double box[6] = {};
        ASSERT_NO_FATAL_FAILURE(box_in_die(top, part_of(p.file), box));
        EXPECT_NEAR(box[2], p.bottom, 1e-6) << p.file;
        EXPECT_NEAR(box[5], p.top, 1e-6) << p.file;
        EXPECT_LE(box[5], previous_bottom + 1e-6) << p.file << " overlaps the plate above it";
        previous_bottom = box[2];
    }
    // Each plate's faces are found by name through its node part, whose title the mating rows of
    // the die library name; the sub-die-frame holds the plates only through their node parts.
    const std::map<std::string, std::string> nodes = {{"die_demo_tsb", "TOP_SHOE"},
                                                      {"die_demo_tbp", "TOP_BACKING_PLATE"},
                                                      {"die_demo_pp", "PUNCH_PLATE"},
                                                      {"die_demo_bp", "STRIPPER_BACKING_PLATE"},
                                                      {"die_demo_sp", "STRIPPER_PLATE"},
                                                      {"die_demo_dp", "DIE_PLATE"},
                                                      {"die_demo_bbp", "BOTTOM_BACKING_PLATE"},
                                                      {"die_demo_ds", "DIE_SHOE"}};
    for (const auto& [file, node] : nodes) {
        char name[257] = "";
        ASSERT_EQ(zb_attr_part_sequence(node.c_str(), name), 0) << node;
        tag_t holder = part_of(name);
        for (const char* side : {"TOP", "BOTTOM"}) {
            tag_t face = NULL_TAG, occurrence = NULL_TAG;
            ASSERT_EQ(svx_find_named_face(holder, side, &face, &occurrence), 1) << node << " " << side;
            tag_t owner = NULL_TAG;
            ASSERT_EQ(QX_MODL_ask_owning_part(QX_ASSEM_ask_prototype_of_occ(face), &owner), 0);
            EXPECT_EQ(owner, part_of(file.c_str())) << node << " " << side;
        }
    }
    tag_t face = NULL_TAG, occurrence = NULL_TAG;
    EXPECT_EQ(svx_find_named_face(part_of("die_demo_sub1"), "TOP", &face, &occurrence), 0);
}

// The strip's stations lie on its upper face over the die plate: five punch stations and the
// pilot's, where the strip carries the hole the first station pierced one pitch (40) earlier; the
// strip is pierced where the punch of the first station and the pilot enter it, and nowhere under
// another station.
TEST_F(DieSampleProject, StationsLieOnTheStripOverTheDiePlateAndThePilotsInAPiercedHole) {
    tag_t strip = part_of("die_demo_strip");
    double die_plate[6] = {};
    ASSERT_NO_FATAL_FAILURE(box_in_die(top, part_of("die_demo_dp"), die_plate));
    std::map<std::string, std::array<double, 3>> stations;
    for (const char* name : {"PUNCH_1", "PILOT_1", "PUNCH_2", "PUNCH_3", "PUNCH_4", "PUNCH_5"}) {
        tag_t point = NULL_TAG;
        ASSERT_EQ(QX_OBJ_cycle_by_name_and_type(strip, name, -1, &point), 0) << name;
        ASSERT_NE(point, NULL_TAG) << name;
        double at[3];
        ASSERT_EQ(QX_CURVE_ask_point(point, at), 0);
        EXPECT_NEAR(at[2], 1.2, 1e-9) << name; // on the strip's upper face
        EXPECT_GT(at[0], die_plate[0]);
        EXPECT_LT(at[0], die_plate[3]);
        EXPECT_GT(at[1], die_plate[1]);
        EXPECT_LT(at[1], die_plate[4]);
        stations[name] = {at[0], at[1], at[2]};
    }
    EXPECT_NEAR(stations["PILOT_1"][0] - stations["PUNCH_1"][0], 40, 1e-9);
    EXPECT_NEAR(stations["PILOT_1"][1], stations["PUNCH_1"][1], 1e-9);
    // The strip's holes: a D 10 through hole under the first station and under the pilot's.
    tag_t body = NULL_TAG;
    ASSERT_EQ(QX_OBJ_cycle_objs_in_part(strip, 70, &body), 0);
    ASSERT_NE(body, NULL_TAG);
    int n = 0;
    tag_t* faces = nullptr;
    ASSERT_EQ(QX_MODL_ask_body_faces(body, &n, &faces), 0);
    for (const char* name : {"PUNCH_1", "PILOT_1"}) {
        int holes = 0;
        for (int i = 0; i < n; ++i) {
            int type = 0, sense = 0;
            double point[3], dir[3], box[6], radius = 0, radius2 = 0;
            if (QX_MODL_ask_face_data(faces[i], &type, point, dir, box, &radius, &radius2, &sense) == 0 &&
                type == QX_MODL_CYLINDRICAL_FACE && std::fabs(radius - 5) < 1e-6 &&
                std::fabs(point[0] - stations[name][0]) < 1e-6 &&
                std::fabs(point[1] - stations[name][1]) < 1e-6)
                ++holes;
        }
        EXPECT_EQ(holes, 1) << name;
    }
    // The other punch stations stand clear of every pilot hole: a punch D 10 there leaves at least
    // the strip's thickness of material to the hole's edge.
    int pilot_holes = 0;
    for (int i = 0; i < n; ++i) {
        int type = 0, sense = 0;
        double point[3], dir[3], box[6], radius = 0, radius2 = 0;
        if (QX_MODL_ask_face_data(faces[i], &type, point, dir, box, &radius, &radius2, &sense) != 0 ||
            type != QX_MODL_CYLINDRICAL_FACE)
            continue;
        ++pilot_holes;
        for (const char* name : {"PUNCH_2", "PUNCH_3", "PUNCH_4", "PUNCH_5"})
            EXPECT_GE(std::hypot(point[0] - stations[name][0], point[1] - stations[name][1]),
                      radius + 5 + 1.2)
                << name << " at the hole " << point[0] << ", " << point[1];
    }
    EXPECT_EQ(pilot_holes, 5);
    QX_free(faces);
}

// Each plate and its node stand in the half of the die their place in the stack gives (above the
// strip the upper die, "top"; below it the lower die, "bottom"), as the drawing's side filter reads
// them; the sub-die-frame, holding both halves, is neither; the variable part and the strip are
// "none" (no view shows them) and, with the plates' nodes, left out of the parts list.
TEST_F(DieSampleProject, PartsCarryTheSideOfTheirHalfAndTheMarksOfThePartsList) {
    auto has_side = [](tag_t part, const char* side) {
        bool none = false;
        return KQ_DR_find_if_comp_has_attribute(part, "KQ_SIDE", side, &none);
    };
    auto ignored = [](tag_t part) {
        char text[133] = "";
        int found = 0;
        QX_ATTR_ask_string(part, "PLIST_IGNORE_MEMBER", text, &found);
        return found != 0 && std::string(text) == "1";
    };
    for (const SamplePlate& p : kSamplePlates) {
        const char* half = p.bottom >= 1.2 - 1e-9 ? "top" : "bottom";
        const std::string node = std::string(p.file) + "_node";
        for (const std::string& file : {std::string(p.file), node}) {
            SCOPED_TRACE(file);
            EXPECT_TRUE(has_side(part_of(file.c_str()), half));
            EXPECT_FALSE(has_side(part_of(file.c_str()), std::string(half) == "top" ? "bottom" : "top"));
        }
        EXPECT_TRUE(ignored(part_of(node.c_str()))) << node;
        EXPECT_FALSE(ignored(part_of(p.file))) << p.file;
    }
    const tag_t sub = part_of("die_demo_sub1");
    for (const char* side : {"top", "bottom", "hide", "none"})
        EXPECT_FALSE(has_side(sub, side)) << side;
    EXPECT_TRUE(has_side(sub, "both"));
    EXPECT_FALSE(ignored(sub));
    for (const char* file : {"die_demo_var", "die_demo_strip"}) {
        bool none = false;
        KQ_DR_find_if_comp_has_attribute(part_of(file), "KQ_SIDE", "none", &none);
        EXPECT_TRUE(none) << file;
        EXPECT_TRUE(ignored(part_of(file))) << file;
    }
}

} // namespace
