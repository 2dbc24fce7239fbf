// Every shipped mold base at every size and type its sheets offer is a mold: measured from the
// boxes of the added components, the plates stack without gaps or overlaps around the parting face
// at the mold base's origin, the spacer blocks are flush with the plates, the ejector plates lie
// between them, and the pins and screws stand in their plates at the catalog's insets.
#include "moldbase_fixture.h"

#include "qx/assemblies.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/scripted_user.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct StackCase {
    bool inch;
    const char* type;
    const char* size;
    const char* opt0; // nullptr: the sheet's first value
    const char* opt1;
};

void PrintTo(const StackCase& c, std::ostream* os) {
    *os << (c.inch ? "in " : "mm ") << c.type << " " << c.size << " " << (c.opt0 ? c.opt0 : "-") << "/"
        << (c.opt1 ? c.opt1 : "-");
}

struct Box {
    double lo[3], hi[3];
    double centre(int i) const { return (lo[i] + hi[i]) / 2; }
};

class MoldbaseStack : public MoldbaseFixture, public ::testing::WithParamInterface<StackCase> {
protected:
    MoldbaseStack() { top_units = GetParam().inch ? QX_PART_UNITS_INCH : QX_PART_UNITS_MM; }

    // Boxes of the leaf components under an occurrence, by component name; components shown with
    // the empty reference set are left out with what is below them.
    static void collect(tag_t occ, std::map<std::string, Box>& out) {
        tag_t* children = nullptr;
        int n = QX_ASSEM_ask_part_occ_children(occ, &children);
        for (int i = 0; i < n; ++i) {
            char refset[QX_NAME_BUFSIZE] = "", name[QX_FSPEC_BUFSIZE] = "";
            QX_ASSEM_ask_ref_set_name(children[i], refset);
            if (std::string(refset) == "Empty") continue;
            tag_t* below = nullptr;
            int m = QX_ASSEM_ask_part_occ_children(children[i], &below);
            QX_free(below);
            if (m > 0) {
                collect(children[i], out);
                continue;
            }
            QX_ASSEM_ask_component_name(children[i], name);
            double b[6] = {};
            EXPECT_EQ(QX_MODL_ask_component_box(children[i], b), 0) << name;
            out[name] = Box{{b[0], b[1], b[2]}, {b[3], b[4], b[5]}};
        }
        QX_free(children);
    }
};

constexpr double kTol = 1e-6;

bool overlap(const Box& a, const Box& b) {
    for (int i = 0; i < 3; ++i)
        if (a.hi[i] <= b.lo[i] + kTol || b.hi[i] <= a.lo[i] + kTol) return false;
    return true;
}

bool inside(const Box& in, const Box& out) {
    for (int i = 0; i < 3; ++i)
        if (in.lo[i] < out.lo[i] - kTol || in.hi[i] > out.hi[i] + kTol) return false;
    return true;
}

TEST_P(MoldbaseStack, PlatesStackAndPinsStandWhereTheCatalogPutsThem) {
    const StackCase& c = GetParam();
    auto& user = qx::scripted_user();
    user.choose_text("TYPE", c.type);
    user.choose_text("PARTLIST", c.size);
    if (c.opt0) {
        user.choose_text("OPT_0", c.opt0);
    }
    if (c.opt1) {
        user.choose_text("OPT_1", c.opt1);
    }
    user.press_ok();
    KQ_MOLDBASE_entry();
    const tag_t mb = moldbase();
    ASSERT_NE(mb, NULL_TAG);
    auto value = [&](const char* name) { return expression(mb, name); };
    const bool three = std::string(c.type) != "2P", runner = std::string(c.type) == "3P";
    if (c.opt0) {
        EXPECT_EQ(value("A_H"), std::stod(c.opt0));
    }

    std::map<std::string, Box> parts;
    collect(QX_ASSEM_ask_first_occ_of_part(top, mb), parts);
    auto part = [&](const std::string& name) {
        EXPECT_EQ(parts.count(name), 1u) << name;
        return parts[name];
    };

    // The plates from the top clamping plate down, each on the one below it.
    std::vector<std::string> column = {"TOP_CLAMP_PLATE"};
    if (runner) column.push_back("RUNNER_STRIPPER_PLATE");
    column.push_back("A_PLATE");
    if (three) column.push_back("STRIPPER_PLATE");
    for (const char* p : {"B_PLATE", "SUPPORT_PLATE", "SPACER_BLOCK_1", "BOTTOM_CLAMP_PLATE"})
        column.push_back(p);
    EXPECT_EQ(parts.count("RUNNER_STRIPPER_PLATE"), runner ? 1u : 0u);
    for (size_t i = 1; i < column.size(); ++i)
        EXPECT_NEAR(part(column[i]).hi[2], part(column[i - 1]).lo[2], kTol)
            << column[i] << " under " << column[i - 1];

    // The parting face at the origin, the plates centred on it and as large as the size says.
    const Box a = part("A_PLATE");
    EXPECT_NEAR(a.lo[2], 0, kTol);
    EXPECT_NEAR(a.hi[2], value("A_H"), kTol);
    EXPECT_NEAR(part("B_PLATE").hi[2] - part("B_PLATE").lo[2], value("B_H"), kTol);
    for (const std::string& p : column) {
        if (p != "SPACER_BLOCK_1") {
            EXPECT_NEAR(part(p).centre(0), 0, kTol) << p;
        }
        EXPECT_NEAR(part(p).centre(1), 0, kTol) << p;
    }
    EXPECT_NEAR(a.hi[0] - a.lo[0], value("mold_w"), kTol);
    EXPECT_NEAR(a.hi[1] - a.lo[1], value("mold_l"), kTol);

    // Spacer blocks flush with the plates' edges, the ejector plates between them on the bottom
    // clamping plate.
    const Box s1 = part("SPACER_BLOCK_1"), s2 = part("SPACER_BLOCK_2"), ep = part("EJECTOR_PLATE"),
              er = part("EJECTOR_RETAINER_PLATE"), bc = part("BOTTOM_CLAMP_PLATE");
    EXPECT_NEAR(s1.lo[0], a.lo[0], kTol);
    EXPECT_NEAR(s2.hi[0], a.hi[0], kTol);
    for (int i : {1, 2}) {
        EXPECT_NEAR(s2.lo[i], s1.lo[i], kTol);
        EXPECT_NEAR(s2.hi[i], s1.hi[i], kTol);
    }
    EXPECT_NEAR(s1.lo[1], a.lo[1], kTol);
    EXPECT_NEAR(s1.hi[1], a.hi[1], kTol);
    EXPECT_NEAR(ep.lo[2], bc.hi[2], kTol);
    EXPECT_NEAR(er.lo[2], ep.hi[2], kTol);
    EXPECT_LT(er.hi[2], s1.hi[2]);
    EXPECT_GT(ep.lo[0], s1.hi[0]);
    EXPECT_LT(ep.hi[0], s2.lo[0]);

    // No two plates and no two pins share any volume (a guide pin runs in its bushing's bore).
    std::vector<std::string> names;
    for (auto& [name, box] : parts)
        names.push_back(name);
    auto is_plate = [](const std::string& n) {
        return n.find("PLATE") != std::string::npos || n.find("SPACER") != std::string::npos;
    };
    for (size_t i = 0; i < names.size(); ++i) {
        for (size_t j = i + 1; j < names.size(); ++j) {
            const bool bore = names[i].rfind("GUIDE_BUSHING_", 0) == 0 &&
                              names[j] == "GUIDE_PIN_" + names[i].substr(names[i].size() - 1);
            if (is_plate(names[i]) == is_plate(names[j]) && !bore) {
                EXPECT_FALSE(overlap(parts[names[i]], parts[names[j]])) << names[i] << " and " << names[j];
            }
        }
    }

    // The pins: four of each kind at the catalog's insets from the plates' corners.
    const double half_w = value("mold_w") / 2, half_l = value("mold_l") / 2;
    auto corners = [&](const char* kind, double inset_x, double inset_y, auto&& each) {
        int found = 0;
        for (auto& [name, box] : parts) {
            if (name.rfind(kind, 0) != 0 || name.size() != std::string(kind).size() + 2) continue;
            ++found;
            EXPECT_NEAR(std::abs(box.centre(0)), half_w - inset_x, kTol) << name;
            EXPECT_NEAR(std::abs(box.centre(1)), half_l - inset_y, kTol) << name;
            each(name, box);
        }
        EXPECT_EQ(found, 4) << kind;
    };
    const Box b = part("B_PLATE"), tc = part("TOP_CLAMP_PLATE");
    corners("GUIDE_PIN", value("GP_E"), value("GP_E"), [&](const std::string& n, const Box& pin) {
        EXPECT_NEAR(pin.lo[2], b.lo[2], kTol) << n;
        EXPECT_GT(pin.hi[2], a.lo[2]) << n;  // into the A plate
        EXPECT_LT(pin.hi[2], tc.lo[2]) << n; // ends below the top clamping plate
        EXPECT_LE(pin.hi[2], a.hi[2]) << n;
    });
    corners("GUIDE_BUSHING", value("GP_E"), value("GP_E"),
            [&](const std::string& n, const Box& bush) { EXPECT_TRUE(inside(bush, a)) << n; });
    corners("RETURN_PIN", value("RP_E"), value("RP_E"), [&](const std::string& n, const Box& pin) {
        EXPECT_NEAR(pin.lo[2], er.lo[2], kTol) << n;
        EXPECT_NEAR(pin.hi[2], 0, kTol) << n; // ends at the parting face
        EXPECT_GT(pin.lo[0], ep.lo[0]) << n;
        EXPECT_LT(pin.hi[0], ep.hi[0]) << n;
    });
    corners("CLAMP_SCREW", value("CS_E"), value("CS_E"), [&](const std::string& n, const Box& screw) {
        EXPECT_NEAR(screw.lo[2], bc.lo[2], kTol) << n;
        const Box& spacer = screw.centre(0) < 0 ? s1 : s2;
        EXPECT_GT(screw.hi[2], spacer.lo[2]) << n;
        EXPECT_LT(screw.hi[2], spacer.hi[2]) << n;
        EXPECT_GT(screw.lo[0], spacer.lo[0]) << n;
        EXPECT_LT(screw.hi[0], spacer.hi[0]) << n;
    });
    if (three) {
        corners("SUPPORT_PIN", value("GP_E"), value("LP_E"), [&](const std::string& n, const Box& pin) {
            EXPECT_NEAR(pin.hi[2], tc.hi[2], kTol) << n;
            EXPECT_GT(pin.lo[2], a.lo[2]) << n;
            EXPECT_LT(pin.lo[2], a.hi[2]) << n;
        });
    }

    // The A plate's bores (the bushings' seats and their heads' counterbores, the support pins'
    // bores, the screws' holes) leave walls of at least 5 mm between each other and to the plate's
    // sides, measured on the plate's solid.
    const tag_t a_plate = loaded(c.inch ? "mb_a_plate_in" : "mb_a_plate_mm");
    ASSERT_NE(a_plate, NULL_TAG);
    tag_t body = NULL_TAG;
    ASSERT_EQ(QX_OBJ_cycle_objs_in_part(a_plate, QX_MODL_BODY_TYPE, &body), 0);
    ASSERT_NE(body, NULL_TAG);
    struct Bore {
        double x, y, r, z0, z1;
    };
    std::vector<Bore> bores;
    double extent[4] = {1e300, -1e300, 1e300, -1e300};
    int n = 0;
    tag_t* faces = nullptr;
    ASSERT_EQ(QX_MODL_ask_body_faces(body, &n, &faces), 0);
    for (int i = 0; i < n; ++i) {
        int type = 0, sense = 0;
        double point[3], dir[3], fb[6], radius = 0, radius2 = 0;
        ASSERT_EQ(QX_MODL_ask_face_data(faces[i], &type, point, dir, fb, &radius, &radius2, &sense), 0);
        extent[0] = std::min(extent[0], fb[0]), extent[1] = std::max(extent[1], fb[3]);
        extent[2] = std::min(extent[2], fb[1]), extent[3] = std::max(extent[3], fb[4]);
        if (type == QX_MODL_CYLINDRICAL_FACE) bores.push_back({point[0], point[1], radius, fb[2], fb[5]});
    }
    QX_free(faces);
    const double wall = c.inch ? 5 / 25.4 : 5.0;
    for (std::size_t i = 0; i < bores.size(); ++i) {
        const Bore& p = bores[i];
        const double side =
            std::min({p.x - extent[0], extent[1] - p.x, p.y - extent[2], extent[3] - p.y}) - p.r;
        EXPECT_GE(side, wall - kTol) << "a bore of diameter " << 2 * p.r << " at " << p.x << ", " << p.y;
        for (std::size_t j = i + 1; j < bores.size(); ++j) {
            const Bore& q = bores[j];
            const double apart = std::hypot(p.x - q.x, p.y - q.y);
            if (apart < kTol || p.z1 <= q.z0 + kTol || q.z1 <= p.z0 + kTol) continue; // one axis, or above
            EXPECT_GE(apart - p.r - q.r, wall - kTol)
                << "bores of diameters " << 2 * p.r << " at " << p.x << ", " << p.y << " and " << 2 * q.r
                << " at " << q.x << ", " << q.y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shipped, MoldbaseStack,
    ::testing::Values(
        StackCase{false, "2P", "2025", nullptr, nullptr}, StackCase{false, "2P", "2025", "60", "40"},
        StackCase{false, "2P", "2530", nullptr, nullptr}, StackCase{false, "2P", "3035", "80", "60"},
        StackCase{false, "2P", "4045", "90", "70"}, StackCase{false, "3P", "2530", nullptr, nullptr},
        StackCase{false, "3P", "2530", "60", nullptr}, StackCase{false, "3P", "3035", nullptr, nullptr},
        StackCase{false, "3P", "4045", nullptr, nullptr},
        StackCase{false, "3P_NO_RUNNER", "2530", nullptr, nullptr},
        StackCase{false, "3P_NO_RUNNER", "3035", "70", nullptr},
        StackCase{false, "3P_NO_RUNNER", "4045", nullptr, nullptr},
        StackCase{true, "2P", "0810", nullptr, nullptr}, StackCase{true, "2P", "1012", "2.75", "2"},
        StackCase{true, "2P", "1214", nullptr, nullptr}, StackCase{true, "3P", "1012", nullptr, nullptr},
        StackCase{true, "3P", "1214", nullptr, nullptr},
        StackCase{true, "3P_NO_RUNNER", "1012", "2.5", nullptr},
        StackCase{true, "3P_NO_RUNNER", "1214", nullptr, nullptr}));

} // namespace

namespace {

class MoldbaseTurned : public MoldbaseFixture {};

// Turned by the dialog, the mold base turns about the centre of its parting face, and a later size
// change restacks it there.
TEST_F(MoldbaseTurned, TurnsAboutTheMoldCentreAndKeepsItThroughASizeChange) {
    add_two_plate();
    auto& user = qx::scripted_user();
    user.activate("BUTT_GRP", 2);
    user.press_cancel();
    KQ_MOLDBASE_entry();
    auto a_plate_box = [&] {
        tag_t occ = QX_ASSEM_ask_first_occ_of_part(top, loaded("mb_a_plate_mm"));
        std::array<double, 6> b{};
        EXPECT_EQ(QX_MODL_ask_component_box(occ, b.data()), 0);
        return b;
    };
    auto expect_box = [](const std::array<double, 6>& b, double half_x, double half_y, double h) {
        const double want[6] = {-half_x, -half_y, 0, half_x, half_y, h};
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(b[size_t(i)], want[i], 1e-6) << i;
    };
    expect_box(a_plate_box(), 150, 125, 60); // 250 x 300 turned: its length along X
    user.choose_text("PARTLIST", "3035");
    user.choose_text("OPT_0", "70");
    user.press_ok();
    KQ_MOLDBASE_entry();
    expect_box(a_plate_box(), 175, 150, 70);
}

} // namespace
