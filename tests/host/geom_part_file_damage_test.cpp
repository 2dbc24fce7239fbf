// Part files whose features lack a point or vector they are built from (a damaged file, a file
// another program wrote): the open is refused with the part-file code and the error log names the
// feature; nothing reads a vector that is not there, and the file as saved still opens.
#include "geom_fixture.h"
#include "support/temp_dir.h"

#include "qx/parts.h"
#include "qx/session.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>

using namespace geomtest;

namespace part_file_damage_cases {

// The hole's start point and the cylinder, cone, sphere and datum point all sit at the origin; kUp
// is the axis for the cylinder, cone and extrusion, and kDown is the through hole's direction.
const double kOrigin[3] = {0, 0, 0};
const double kUp[3] = {0, 0, 1};
const double kDown[3] = {0, 0, -1};

// One damage case. `make` builds the feature in the new part before the save. The first feature in
// the saved file whose type equals `type` then has its `vecs[vec]` entry erased or overwritten.
struct Damage {
    const char* what;
    const char* type;           // the feature's type in the file
    std::function<void()> make; // builds the feature in the work part
    const char* vec;            // the stored vector damaged
    // Non-null values are arrays of the wrong length for the vector they replace, such as two
    // numbers for a corner or four for a direction, so the entry exists but cannot be read as the
    // vector it names.
    nlohmann::json replacement; // null: the vector is removed
};

// The block spans (-10,-10,-10) to (10,10,0), so the hole starts on its top face at the origin and
// runs down through all 10 of its height with diameter 4.
tag_t hole_in_block() {
    tag_t b = body_of(block(-10, -10, -10, "20", "20", "10"));
    QX_MODL_hole_t h{};
    h.target = b;
    h.kind = QX_MODL_SIMPLE_HOLE;
    h.through = 1;
    std::copy(kOrigin, kOrigin + 3, h.position);
    std::copy(kDown, kDown + 3, h.direction);
    h.diameter = "4";
    tag_t feature = 0;
    EXPECT_EQ(QX_MODL_create_hole(&h, &feature), 0);
    return feature;
}

// Each segment i runs from corner i to corner (i+1)%4, so the fourth segment goes from (0,10,0)
// back to (0,0,0) and the profile is closed before it is extruded 5 along +Z.
void square_extrusion() {
    QX_MODL_segment_t s[4]{};
    const double corners[4][3] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    for (int i = 0; i < 4; ++i) {
        s[i].kind = QX_MODL_LINE_SEGMENT;
        std::copy(corners[i], corners[i] + 3, s[i].start);
        std::copy(corners[(i + 1) % 4], corners[(i + 1) % 4] + 3, s[i].end);
    }
    tag_t feature = 0;
    EXPECT_EQ(QX_MODL_create_extrude(4, s, kUp, "5", &feature), 0);
}

// The function-local static builds the table once, on first use, and returns it by reference.
// Several cases damage the same feature type in different ways, for example a block's corner
// removed, shortened or its orientation replaced.
const std::vector<Damage>& damages() {
    static const std::vector<Damage> cases = {
        {"block without its corner", "BLOCK", [] { block(0, 0, 0, "10", "20", "30"); }, "corner", nullptr},
        {"block with a short corner",
         "BLOCK",
         [] { block(0, 0, 0, "10", "20", "30"); },
         "corner",
         {1.0, 2.0}},
        {"block with a short orientation",
         "BLOCK",
         [] { block(0, 0, 0, "10", "20", "30"); },
         "orientation",
         {1.0, 0.0, 0.0}},
        {"cylinder without its origin", "CYLINDER",
         [] {
             tag_t f = 0;
             EXPECT_EQ(QX_MODL_create_cylinder(kOrigin, kUp, "10", "4", &f), 0);
         },
         "origin", nullptr},
        {"cylinder without its direction", "CYLINDER",
         [] {
             tag_t f = 0;
             EXPECT_EQ(QX_MODL_create_cylinder(kOrigin, kUp, "10", "4", &f), 0);
         },
         "direction", nullptr},
        {"cone without its origin", "CONE",
         [] {
             tag_t f = 0;
             EXPECT_EQ(QX_MODL_create_cone(kOrigin, kUp, "6", "2", "5", &f), 0);
         },
         "origin", nullptr},
        {"sphere without its centre", "SPHERE",
         [] {
             tag_t f = 0;
             EXPECT_EQ(QX_MODL_create_sphere(kOrigin, "8", &f), 0);
         },
         "centre", nullptr},
        {"hole without its position", "HOLE", [] { hole_in_block(); }, "position", nullptr},
        {"hole with a long direction", "HOLE", [] { hole_in_block(); }, "direction", {0.0, 0.0, -1.0, 0.0}},
        {"extrusion without its profile", "EXTRUDED", square_extrusion, "profile", nullptr},
        {"extrusion with a cut profile", "EXTRUDED", square_extrusion, "profile", {0.0, 1.0, 2.0}},
        {"datum point without its point", "DATUM_POINT",
         [] {
             tag_t f = 0;
             EXPECT_EQ(QX_MODL_create_datum_point(kOrigin, &f), 0);
         },
         "point", nullptr},
    };
    return cases;
}

// The file with the named vector of the first feature of `type` removed or replaced; false when
// the file has no such feature.
bool damage_file(const std::filesystem::path& file, const Damage& d) {
    // The file is read as JSON. Features are expected under "features" and then "features" again,
    // and each carries "type" and a "vecs" object.
    nlohmann::json j = nlohmann::json::parse(ortz::test::read_file(file));
    for (nlohmann::json& f : j["features"]["features"]) {
        // `value` yields an empty string when a feature has no "type", so such entries never
        // match.
        if (f.value("type", std::string()) != d.type) continue;
        if (d.replacement.is_null())
            f["vecs"].erase(d.vec);
        else
            f["vecs"][d.vec] = d.replacement;
        // The whole document is written back compactly over the old file. The return right after
        // it means only the first matching feature is damaged.
        std::ofstream(file, std::ios::trunc) << j.dump();
        return true;
    }
    return false;
}

class PartFileDamage : public GeomTest {};

// Each case goes through new part, build, save, clean reopen, damage, then a damaged reopen. Every
// step uses its own temporary directory, so no file is shared between cases.
TEST_F(PartFileDamage, AFeatureMissingItsStoredDataRefusesTheFileAndNamesTheFeature) {
    for (const Damage& d : damages()) {
        SCOPED_TRACE(d.what);
        ortz::test::TempDir dir("part_file_damage");
        const std::filesystem::path file = dir / "damaged.prt";
        tag_t made = 0;
        ASSERT_EQ(QX_PART_new(file.string().c_str(), QX_PART_UNITS_MM, &made), 0);
        d.make();
        ASSERT_EQ(QX_PART_save(made), 0);
        // Parts are closed before each open, so the open has to read the file rather than find the
        // part still in the session.
        QX_PART_close_all();

        // As saved, the file opens and builds.
        tag_t opened = 0;
        QX_PART_load_status_t status;
        ASSERT_EQ(QX_PART_open(file.string().c_str(), &opened, &status), 0);
        QX_PART_free_load_status(&status);
        // A datum point is not expected to give a body, so only the other cases check that the
        // clean reopen built one.
        if (std::string(d.type) != "DATUM_POINT") {
            EXPECT_FALSE(bodies_of(opened).empty());
        }
        QX_PART_close_all();

        ASSERT_TRUE(damage_file(file, d));
        // The log is cleared here, so the search below sees only entries from the damaged open.
        qx::clear_error_log();
        opened = 0;
        int rc = 0;
        // If the open throws, `rc` keeps its 0, and the code check below fails as well.
        EXPECT_NO_THROW(rc = QX_PART_open(file.string().c_str(), &opened, &status));
        // The load status is released even though this open is expected to fail.
        QX_PART_free_load_status(&status);
        EXPECT_EQ(rc, QX_ERR_bad_part_file);
        // `opened` was reset to 0 before the call, so this checks that the refused open returns no
        // part tag.
        EXPECT_EQ(opened, 0u);
        bool named = false;
        // The case passes only if a single entry has the part-file code and contains both the type
        // and the vector name, for example "CYLINDER" and "direction".
        for (const qx::ErrorLogEntry& e : qx::error_log())
            named = named || (e.code == QX_ERR_bad_part_file && e.text.find(d.type) != std::string::npos &&
                              e.text.find(d.vec) != std::string::npos);
        EXPECT_TRUE(named) << "no error log entry names the feature and its vector";
        QX_PART_close_all();
    }
}

} // namespace part_file_damage_cases
