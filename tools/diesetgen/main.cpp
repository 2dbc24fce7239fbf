// diesetgen: writes the die assemblies of the die application's data tree through the host's part
// calls.
//   - templates/die_set/: the die-set template, a top part carrying "SVX_PROJECT" with the die's
//     data part ("SVX_DB") and variable part ("SVX_VAR") as components;
//   - sample_project/: the sample die project "die_demo" (see write_sample_project);
//   - drafting/assembly_drawing/: the die's assembly drawing templates (see write_die_template).
//
//   diesetgen DATA_DIR
//
// Run it again after changing the lists below and commit the written ".prt" files.
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/draw.h"
#include "qx/drf.h"
#include "qx/expressions.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/plist.h"
#include "qx/positioning.h"
#include "qx/view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using Expressions = std::vector<std::pair<std::string, std::string>>;

const Expressions kData = {
    {"DIE_LENGTH", "300"}, {"DIE_WIDTH", "200"}, {"PLATE_THK", "30"}, {"PUNCH_THK", "20"}};
// The die's process values in its variable part ("SVX_VAR"): the die defaults and every value the
// library's formulas read through <SVX_VAR> (the die button's hole reads PUNCH_DIE_CLEARANCE).
// SHUT_HEIGHT is the height of the closed die, from the die shoe's bottom to the top shoe's top.
// PUNCH_SEAT_HEIGHT is where a punch's head is seated, the punch plate's top face, above the die
// plate's top face in the closed die: a punch is ground to that height and PUNCH_PENETRATION, so
// that whatever catalog length it was made from, it enters the die by PUNCH_PENETRATION; a pilot is
// ground so to PILOT_PENETRATION, further than the punches, so that it locates the strip before
// they touch it. DIE_DEPTH is the die plate's top face above the die shoe's bottom face: a die
// button's slug hole runs so deep, out through the die shoe.
const Expressions kVariables = {
    {"SHUT_HEIGHT", "226.2"},   {"MACHINE_STROKE", "60"},        {"PUNCH_PENETRATION", "2"},
    {"PILOT_PENETRATION", "4"}, {"PUNCH_DIE_CLEARANCE", "0.05"}, {"STRIP_LIFT_HEIGHT", "8"},
    {"STRIP_THK", "1.2"},       {"DIE_CLEARANCE", "0.05"},       {"PUNCH_SEAT_HEIGHT", "71.2"},
    {"DIE_DEPTH", "95"}};

int write_part(const std::string& path, const char* title, const Expressions& exps) {
    tag_t part = NULL_TAG;
    if (int rc = QX_PART_new(path.c_str(), QX_PART_UNITS_MM, &part)) return rc;
    for (const auto& [name, rhs] : exps) {
        tag_t exp = NULL_TAG;
        if (int rc = QX_EXP_create_in_part(part, (name + "=" + rhs).c_str(), &exp)) return rc;
    }
    QX_ATTR_assign_string(part, title, "1");
    int rc = QX_PART_save(part);
    QX_PART_close(part, 0);
    return rc;
}

int failures = 0;

bool ok(int rc, const std::string& what) {
    if (rc != 0) {
        std::fprintf(stderr, "diesetgen: %s: host code %d\n", what.c_str(), rc);
        ++failures;
    }
    return rc == 0;
}

// The planar face of a body whose outward normal is `normal`.
tag_t face_along(tag_t body, const double normal[3]) {
    int n = 0;
    tag_t* faces = nullptr;
    tag_t found = NULL_TAG;
    if (QX_MODL_ask_body_faces(body, &n, &faces) != 0) return NULL_TAG;
    for (int i = 0; i < n && found == NULL_TAG; ++i) {
        int type = 0;
        QX_MODL_ask_face_type(faces[i], &type);
        if (type != QX_MODL_PLANAR_FACE) continue;
        double range[4], uv[2], point[3], outward[3];
        QX_MODL_ask_face_uv_minmax(faces[i], range);
        uv[0] = (range[0] + range[1]) / 2, uv[1] = (range[2] + range[3]) / 2;
        QX_MODL_ask_face_props(faces[i], uv, point, outward);
        if (std::fabs(outward[0] - normal[0]) + std::fabs(outward[1] - normal[1]) +
                std::fabs(outward[2] - normal[2]) <
            1e-9)
            found = faces[i];
    }
    QX_free(faces);
    return found;
}

struct Plate {
    const char* file;
    const char* key;   // the plate's title and its SVX_COMPONENT_NAME
    const char* node;  // the title of the plate's node part
    const char* side;  // "Top" for the upper die, "Bottom" for the lower die
    double x, y, z;    // lower corner in the die's frame
    const char* level; // the expression of the assembly holding its node that its underside follows
    double dx, dy, dz;
};

// The node part of a plate: "<plate>_node.prt", holding the plate as its one component and
// carrying the node title, by which a data sheet's mating rows name the plate's faces.
std::string node_file(const Plate& p) {
    std::string file = p.file;
    return file.substr(0, file.rfind('.')) + "_node.prt";
}

// A hole bored into a plate for the die's hardware, at (x, y) of the plate's lower corner: from
// the top face down or from the underside up, through or `depth` deep, with a counterbore at its
// mouth when `counter_diameter` is given. Placed by the plate's own expression T, so that a hole
// from the top face follows it when the plate is made thicker.
struct Bore {
    double x, y;
    bool from_top;
    const char* diameter;
    const char* depth = nullptr; // nullptr: through
    const char* counter_diameter = nullptr;
    const char* counter_depth = nullptr;
};

void bore(tag_t body, const Bore& b, const char* file) {
    QX_MODL_hole_t hole{};
    hole.target = body;
    hole.kind = b.counter_diameter ? QX_MODL_COUNTERBORE_HOLE : QX_MODL_SIMPLE_HOLE;
    hole.through = b.depth ? 0 : 1;
    hole.direction[2] = b.from_top ? -1 : 1;
    hole.diameter = b.diameter;
    hole.depth = b.depth;
    hole.tip_angle = "0";
    hole.counter_diameter = b.counter_diameter;
    hole.counter_depth = b.counter_depth;
    char x[32], y[32];
    std::snprintf(x, sizeof x, "%g", b.x);
    std::snprintf(y, sizeof y, "%g", b.y);
    const char* const place[3] = {x, y, b.from_top ? "T" : "0"};
    tag_t feature = NULL_TAG;
    ok(QX_MODL_create_positioned_hole(&hole, place, &feature), std::string(file) + " bore");
}

// The lengths the die's hardware catalog offers (mm), shortest first: socket head cap screws M8,
// stripper bolts' threads (a bolt's shoulder is ground to the stack, as a punch is to its seat) and
// guide posts D 19.
const std::vector<double> kScrewLengths = {20, 25, 30, 35, 40, 45, 50, 55, 60,
                                           65, 70, 75, 80, 85, 90, 95, 100};
const std::vector<double> kBoltThreadLengths = {12, 16, 20, 24, 30, 36, 40};
const std::vector<double> kPostLengths = {60, 70, 80, 90, 100, 110, 120, 130, 140, 150};

// The longest length of `lengths` (shortest first) no longer than the expression `reach`: the
// right side of a fastener's length, so that the host picks it again when the stack changes (the
// shortest when none is that short).
std::string catalog_pick(const std::string& reach, const std::vector<double>& lengths) {
    std::string pick = std::to_string(static_cast<int>(lengths.front()));
    for (std::size_t i = 1; i < lengths.size(); ++i) {
        const std::string l = std::to_string(static_cast<int>(lengths[i]));
        pick = "if(" + reach + ">=" + l + ")" + l + " else " + pick;
    }
    return pick;
}

// A tapped hole's depth in the plate a thread holds in: a thread reaches at most 1 short of its
// floor, and with the catalog's steps (5 for the screws, at most 6 for the bolts' threads) at least
// 9 into it, more than the thread's diameter.
constexpr double kTapDepth = 15;

// The stripper's hardware (mm). Four stripper bolts hold the stripper backing plate and the
// stripper plate to the upper die: each bolt's shoulder end bears on the backing plate's top face,
// its thread runs through a clearance hole of the backing plate into a tapped hole of the stripper
// plate (a plain hole of the thread's diameter), its shoulder slides in the punch plate, and its
// head stands STRIPPER_DROP above its seat on the punch plate's top face in the closed die, in a
// hole through the top backing plate: when the die opens, the stripper drops by that much below
// the punch plate, past the punches' tips, until the heads sit on the punch plate. A die spring
// around each bolt's shoulder stands on the backing plate and pushes against the floor of a pocket
// in the punch plate's underside. The bolt hangs from its head: its shoulder reaches the backing
// plate and its thread the stripper plate however the plates are restacked.
constexpr double kStripperDrop = 5;
constexpr double kBoltPlaces[][2] = {{15, 75}, {235, 75}, {125, 15}, {125, 135}};
constexpr double kBoltHeadDia = 16, kBoltHeadHigh = 8, kBoltShoulderDia = 10, kBoltThreadDia = 8;
constexpr double kSpringOd = 25, kSpringId = 12.5, kSpringPocket = 10; // the pocket's depth

// The die's guides: four guide posts pressed into the die plate, standing on the bottom backing
// plate, run in guide bushings pressed into the stripper plate and the punch plate (the stripper
// backing plate gives them clearance), so that the stripper and the punch plate are guided on the
// lower die. A post is the catalog's longest that stays 1 below the punch plate's top face in the
// closed die (the top backing plate has no bore for it): 90, 6.2 below it, in the sample.
constexpr double kGuidePlaces[][2] = {{20, 20}, {230, 20}, {20, 130}, {230, 130}};
constexpr double kPostDia = 19, kBushingOd = 28, kBushingLen = 20;

// The plates of each half joined as a toolmaker joins them: four socket head cap screws M8 (heads
// 13 x 8 in counterbores of the shoe's outer face, shanks through clearance holes of the shoe and the
// backing plate, threads into a tapped hole of the punch plate or the die plate, a plain hole of
// the thread's diameter 15 deep: each screw the catalog's longest that the hole takes, 13 of thread
// in the sample) and two dowels 8 x 67 fitted through the shoe and the backing plate
// into the plate, at the same places in both halves.
constexpr double kScrewPlaces[][2] = {{70, 15}, {180, 15}, {70, 135}, {180, 135}};
constexpr double kDowelPlaces[][2] = {{45, 135}, {205, 15}};
constexpr double kScrewHeadDia = 13, kScrewHeadHigh = 8, kScrewDia = 8, kDowelDia = 8, kDowelLen = 67;

std::vector<Bore> bores_of(const std::string& key) {
    std::vector<Bore> out;
    // The shoes' lower corner stands 25 out from the plates'.
    const double shoe = key == "TSB" || key == "DS" ? 25 : 0;
    for (const auto& at : kScrewPlaces) {
        const double x = at[0] + shoe, y = at[1] + shoe;
        if (key == "TSB") out.push_back({x, y, true, "9", nullptr, "14", "8"});
        if (key == "DS") out.push_back({x, y, false, "9", nullptr, "14", "8"});
        if (key == "TBP" || key == "BBP") out.push_back({x, y, true, "9"});
        if (key == "PP") out.push_back({x, y, true, "8", "15"});
        if (key == "DP") out.push_back({x, y, false, "8", "15"});
    }
    for (const auto& at : kDowelPlaces) {
        const double x = at[0] + shoe, y = at[1] + shoe;
        if (key == "TSB" || key == "DS" || key == "TBP" || key == "BBP") out.push_back({x, y, true, "8"});
        if (key == "PP") out.push_back({x, y, true, "8", "12"});
        if (key == "DP") out.push_back({x, y, false, "8", "15"});
    }
    for (const auto& at : kGuidePlaces) {
        if (key == "DP") out.push_back({at[0], at[1], true, "19"});
        if (key == "SP" || key == "PP") out.push_back({at[0], at[1], true, "28"});
        if (key == "BP") out.push_back({at[0], at[1], true, "20"});
    }
    for (const auto& at : kBoltPlaces) {
        if (key == "SP") out.push_back({at[0], at[1], true, "8", "15"});
        if (key == "BP") out.push_back({at[0], at[1], true, "9"});
        if (key == "PP") out.push_back({at[0], at[1], false, "10.5", nullptr, "26", "10"});
        if (key == "TBP") out.push_back({at[0], at[1], true, "17"});
    }
    return out;
}

// A part of round solids along z from its origin (named ORIGIN): each a cylinder standing on
// `from` with its diameter and height (a number or an expression of the part), upwards or, `down`,
// hanging from it, united into one body; `bore` (when given) a hole through it. `exps` are made in
// the part first: a fastener's lengths follow the stack through them.
void add_origin_point();

struct Round {
    double from;
    std::string height;
    double diameter;
    bool down = false;
};

// Loads the parts the right sides read ("part"::NAME) that are not loaded (the host evaluates an
// inter-part expression only with its part loaded): close_parts closes them again.
std::vector<tag_t> load_referenced(const Expressions& exps) {
    std::vector<tag_t> loaded;
    for (const auto& exp : exps) {
        const std::string& rhs = exp.second;
        for (std::size_t at = rhs.find('"'); at != std::string::npos; at = rhs.find('"', at + 1)) {
            const std::size_t end = rhs.find('"', at + 1);
            if (end == std::string::npos) break;
            const std::string file = rhs.substr(at + 1, end - at - 1) + ".prt";
            at = end;
            tag_t part = NULL_TAG;
            QX_PART_load_status_t status{};
            if (ok(QX_PART_open_quiet(file.c_str(), &part, &status), file) &&
                std::find(loaded.begin(), loaded.end(), part) == loaded.end())
                loaded.push_back(part);
            QX_PART_free_load_status(&status);
        }
    }
    return loaded;
}

void close_parts(const std::vector<tag_t>& parts) {
    for (auto it = parts.rbegin(); it != parts.rend(); ++it)
        QX_PART_close(*it, 1);
}

std::string num(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

void write_hardware(const char* file, const char* name, const char* side, const std::vector<Round>& rounds,
                    double bore_dia = 0, const Expressions& exps = {}) {
    const std::vector<tag_t> read = load_referenced(exps);
    tag_t part = NULL_TAG;
    if (!ok(QX_PART_new(file, QX_PART_UNITS_MM, &part), file)) return close_parts(read);
    for (const auto& [exp_name, rhs] : exps) {
        tag_t exp = NULL_TAG;
        ok(QX_EXP_create_in_part(part, (exp_name + "=" + rhs).c_str(), &exp),
           std::string(file) + " " + exp_name);
    }
    tag_t body = NULL_TAG;
    for (const Round& r : rounds) {
        const double origin[3] = {0, 0, r.from}, along[3] = {0, 0, r.down ? -1.0 : 1.0};
        tag_t feature = NULL_TAG, made = NULL_TAG, unite = NULL_TAG;
        if (!ok(QX_MODL_create_cylinder(origin, along, r.height.c_str(), num(r.diameter).c_str(), &feature),
                file) ||
            !ok(QX_MODL_ask_feat_body(feature, &made), file))
            continue;
        if (body == NULL_TAG)
            body = made;
        else
            ok(QX_MODL_create_unite(body, 1, &made, &unite), file);
    }
    if (body != NULL_TAG && bore_dia > 0) {
        QX_MODL_hole_t hole{};
        hole.target = body;
        hole.kind = QX_MODL_SIMPLE_HOLE;
        hole.through = 1;
        hole.position[2] = rounds.front().from;
        hole.direction[2] = 1;
        char dia[32];
        std::snprintf(dia, sizeof dia, "%g", bore_dia);
        hole.diameter = dia;
        hole.tip_angle = "0";
        tag_t made = NULL_TAG;
        ok(QX_MODL_create_hole(&hole, &made), file);
    }
    add_origin_point();
    ok(QX_ATTR_assign_string(part, "KQ_COMPONENT_NAME", name), file);
    ok(QX_ATTR_assign_string(part, "KQ_SIDE", side), file);
    ok(QX_PART_save(part), file);
    QX_PART_close(part, 1);
    close_parts(read);
}

// A plate of the die: one block whose top and bottom faces are named "TOP" and "BOTTOM", keyed by
// its title, with the sizes as expressions of the part, bored for the die's hardware.
void write_plate(const Plate& p) {
    tag_t part = NULL_TAG;
    if (!ok(QX_PART_new(p.file, QX_PART_UNITS_MM, &part), p.file)) return;
    const std::pair<const char*, double> sizes[] = {{"L", p.dx}, {"W", p.dy}, {"T", p.dz}};
    for (const auto& [name, value] : sizes) {
        tag_t exp = NULL_TAG;
        ok(QX_EXP_create_in_part(part, (std::string(name) + "=" + std::to_string(value)).c_str(), &exp),
           name);
    }
    const double corner[3] = {0, 0, 0};
    const char* const lengths[3] = {"L", "W", "T"};
    tag_t feature = NULL_TAG, body = NULL_TAG;
    if (ok(QX_MODL_create_block(corner, nullptr, lengths, &feature), p.file) &&
        ok(QX_MODL_ask_feat_body(feature, &body), p.file)) {
        const double up[3] = {0, 0, 1}, down[3] = {0, 0, -1};
        for (const Bore& b : bores_of(p.key))
            bore(body, b, p.file);
        ok(QX_OBJ_set_name(face_along(body, up), "TOP"), "TOP");
        ok(QX_OBJ_set_name(face_along(body, down), "BOTTOM"), "BOTTOM");
    }
    ok(QX_ATTR_assign_string(part, p.key, "1"), p.key);
    ok(QX_ATTR_assign_string(part, "SVX_COMPONENT_NAME", p.key), p.key);
    ok(QX_ATTR_assign_string(part, "KQ_SIDE", p.side), p.key);
    ok(QX_PART_save(part), p.file);
    QX_PART_close(part, 1);
}

struct Child {
    std::string file;
    std::string name;
    double origin[3];
    std::string z = ""; // when given: the expression of the assembly its origin's level follows
};

// The point a node part is placed by: its origin, named ORIGIN.
void add_origin_point() {
    const double origin[3] = {0, 0, 0};
    tag_t point = NULL_TAG;
    if (ok(QX_CURVE_create_point(origin, &point), "origin")) ok(QX_OBJ_set_name(point, "ORIGIN"), "origin");
}

tag_t new_assembly(const char* file, const std::vector<Child>& children) {
    tag_t part = NULL_TAG;
    if (!ok(QX_PART_new(file, QX_PART_UNITS_MM, &part), file)) return NULL_TAG;
    for (const Child& c : children) {
        tag_t instance = NULL_TAG;
        ok(QX_ASSEM_add_part_to_assembly(part, c.file.c_str(), nullptr, c.name.c_str(), c.origin, nullptr, -1,
                                         &instance, nullptr),
           c.name);
    }
    return part;
}

// Mates the ORIGIN point of each child given a level to a smart point of the assembly at its x and
// y and that level, so that the host's update moves it when the level's expression changes (a
// plate made thicker lifts the plates stacked on it). The assembly's expressions are made first.
void stack_children(tag_t part, const std::vector<Child>& children, const char* file) {
    int n = 0;
    tag_t* instances = nullptr;
    if (!ok(QX_ASSEM_ask_instances(part, &n, &instances), file)) return;
    const tag_t root = QX_ASSEM_ask_root_part_occ(part);
    for (int i = 0; i < n && i < static_cast<int>(children.size()); ++i) {
        const Child& c = children[i];
        if (c.z.empty()) continue;
        const tag_t occ = QX_ASSEM_find_occurrence(root, instances[i]);
        tag_t origin = NULL_TAG, place = NULL_TAG, mate = NULL_TAG;
        QX_OBJ_cycle_by_name_and_type(QX_ASSEM_ask_child_of_instance(instances[i]), "ORIGIN", -1, &origin);
        char x[32], y[32];
        std::snprintf(x, sizeof x, "%g", c.origin[0]);
        std::snprintf(y, sizeof y, "%g", c.origin[1]);
        if (!ok(QX_SO_create_point_3_scalars(x, y, c.z.c_str(), &place), c.name + " place")) continue;
        QX_OBJ_set_name(place, (c.name + "_PLACE").c_str());
        ok(QX_POSN_create_constraint(QX_POSN_MATE, occ, origin, NULL_TAG, place, nullptr, &mate),
           c.name + " mate");
    }
    QX_free(instances);
    int status = 0;
    ok(QX_POSN_solve(part, &status), std::string(file) + " solve");
}

void expressions(tag_t part, const Expressions& exps) {
    for (const auto& [name, rhs] : exps) {
        tag_t exp = NULL_TAG;
        ok(QX_EXP_create_in_part(part, (name + "=" + rhs).c_str(), &exp), name);
    }
}

void save_and_close(tag_t part, const char* file) {
    if (part == NULL_TAG) return;
    ok(QX_PART_save(part), file);
    QX_PART_close(part, 1);
}

// Gives expressions of a written part the right sides that read the assemblies written after it.
void link_lengths(const char* file, const Expressions& exps) {
    const std::vector<tag_t> read = load_referenced(exps);
    tag_t part = NULL_TAG;
    QX_PART_load_status_t status{};
    const bool opened = ok(QX_PART_open(file, &part, &status), file);
    QX_PART_free_load_status(&status);
    if (!opened) return close_parts(read);
    for (const auto& [name, rhs] : exps) {
        tag_t exp = NULL_TAG;
        if (ok(QX_EXP_ask_tag_of_name(part, name.c_str(), &exp), name))
            ok(QX_EXP_edit_right_side(exp, rhs.c_str()), name);
    }
    ok(QX_MODL_update_part(part), file);
    ok(QX_PART_save(part), file);
    close_parts(read);
}

// The sample die project "die_demo" (mm), closed, the strip's lower side at z 0:
//   die_demo_top ("SVX_PROJECT") -> die base, variable part, strip layout
//   die_demo_db ("SVX_DB")       -> top shoe "TSB", die shoe "DS", sub-die-frame die_demo_sub1
//   die_demo_sub1 ("SUB" 1)      -> top backing plate "TBP", punch plate "PP", stripper backing
//                                   plate "BP" on the stripper plate "SP" (the springs between the
//                                   punch plate and it push the stripper down), die plate "DP",
//                                   bottom backing plate "BBP"
//   each plate stands in a node part of its own (die_demo_pp_node, title "PUNCH_PLATE", ...)
//   placed where the plate stands (its ORIGIN point mated to a point at the level the assembly's
//   expressions Z_SP ... give, so that the plates restack when one changes thickness): the mating
//   rows of the die library name a plate's face as
//   "<PUNCH_PLATE>::TOP", a face of a component of the node part; the plate part itself carries
//   its key as a title and as SVX_COMPONENT_NAME and holds the faces "TOP" and "BOTTOM"
//   die_demo_sub1 also holds the stripper's four bolts and die springs (die_demo_stripper_bolt,
//   die_demo_die_spring; see kBoltPlaces), stacked on the stripper backing plate's top face, and
//   the die's guides (die_demo_guide_post, die_demo_guide_bushing; see kGuidePlaces)
//   die_demo_var ("SVX_VAR")     -> the process values of the die
//   die_demo_strip ("STRIP")     -> the strip, pierced with its pilot holes, and the stations of
//                                   its layout, points on its upper face named PUNCH_1 ... and
//                                   PILOT_1 (where the pilot locates it in the first station's hole)
// Plates are 250 x 150, the shoes 300 x 200; each plate's faces are named "TOP" and "BOTTOM".
void write_sample_project(const std::string& data) {
    const std::string folder = data + "/stamvex/sample_project";
    std::filesystem::create_directories(folder);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    const double strip = 1.2;
    const Plate plates[] = {
        {"die_demo_tsb.prt", "TSB", "TOP_SHOE", "Top", -25, -25, 86.2, "Z_TSB", 300, 200, 45},
        {"die_demo_tbp.prt", "TBP", "TOP_BACKING_PLATE", "Top", 0, 0, 71.2, "Z_TBP", 250, 150, 15},
        {"die_demo_pp.prt", "PP", "PUNCH_PLATE", "Top", 0, 0, 51.2, "Z_PP", 250, 150, 20},
        {"die_demo_bp.prt", "BP", "STRIPPER_BACKING_PLATE", "Top", 0, 0, strip + 20, "Z_BP", 250, 150, 12},
        {"die_demo_sp.prt", "SP", "STRIPPER_PLATE", "Top", 0, 0, strip, "Z_SP", 250, 150, 20},
        {"die_demo_dp.prt", "DP", "DIE_PLATE", "Bottom", 0, 0, -25, "Z_DP", 250, 150, 25},
        {"die_demo_bbp.prt", "BBP", "BOTTOM_BACKING_PLATE", "Bottom", 0, 0, -45, "Z_BBP", 250, 150, 20},
        {"die_demo_ds.prt", "DS", "DIE_SHOE", "Bottom", -25, -25, -95, "Z_DS", 300, 200, 50},
    };
    // The stack's levels, each from the thicknesses of the plates between it and the die plate's
    // top face (z 0, where the strip lies): the upper die from the strip's top up (the stripper
    // backing plate and the punch plate STRIPPER_TRAVEL apart, the room of the stripper's springs),
    // the lower die from the die plate's top down. A plate made thicker restacks the plates
    // beyond it; the punches seated on the punch plate follow its top face.
    const Expressions sub_levels = {{"STRIP_TOP", "1.2"},
                                    {"STRIPPER_TRAVEL", "18"},
                                    {"STRIPPER_DROP", num(kStripperDrop)},
                                    {"Z_SP", "STRIP_TOP"},
                                    {"Z_BP", "Z_SP+\"die_demo_sp\"::T"},
                                    {"Z_PP", "Z_BP+\"die_demo_bp\"::T+STRIPPER_TRAVEL"},
                                    {"Z_TBP", "Z_PP+\"die_demo_pp\"::T"},
                                    {"Z_DP", "-\"die_demo_dp\"::T"},
                                    {"Z_BBP", "Z_DP-\"die_demo_bbp\"::T"}};
    const Expressions base_levels = {
        {"Z_TSB", "\"die_demo_sub1\"::Z_TBP+\"die_demo_tbp\"::T"},
        {"Z_DS", "\"die_demo_sub1\"::Z_BBP-\"die_demo_ds\"::T"},
        // The top shoe's top face, where the upper die's screws' heads are seated.
        {"Z_TOP_FACE", "Z_TSB+\"die_demo_tsb\"::T"}};
    std::vector<Child> sub, base;
    for (const Plate& p : plates) {
        write_plate(p);
        const std::string node = node_file(p);
        tag_t holder = new_assembly(node.c_str(), {{p.file, p.key, {0, 0, 0}}});
        if (holder != NULL_TAG) {
            add_origin_point();
            ok(QX_ATTR_assign_string(holder, p.node, "1"), p.node);
            // The node stands on the plate's side of the die; the parts list lists the plate, not
            // its node.
            ok(QX_ATTR_assign_string(holder, "KQ_SIDE", p.side), p.node);
            ok(QX_ATTR_assign_string(holder, "PLIST_IGNORE_MEMBER", "1"), p.node);
        }
        save_and_close(holder, node.c_str());
        std::string key = p.key;
        (key == "TSB" || key == "DS" ? base : sub).push_back({node, p.node, {p.x, p.y, p.z}, p.level});
    }
    // The stripper's hardware: a bolt's origin is its head's underside, STRIPPER_DROP above the
    // punch plate's top face, its shoulder reaching down to the stripper backing plate's top face
    // and its thread on through the backing plate into the stripper plate; a spring's origin is its
    // lower end, on the backing plate's top face.
    const std::string tap = num(kTapDepth - 1);
    write_hardware("die_demo_stripper_bolt.prt", "STRIPPER_BOLT", "Top",
                   {{0, "SHOULDER_LENGTH+THREAD_LENGTH", kBoltThreadDia, true},
                    {0, "SHOULDER_LENGTH", kBoltShoulderDia, true},
                    {0, num(kBoltHeadHigh), kBoltHeadDia}},
                   0,
                   {{"SHOULDER_LENGTH", num(71.2 + kStripperDrop - (strip + 20 + 12))},
                    {"THREAD_REACH", "\"die_demo_bp\"::T+" + tap},
                    {"THREAD_LENGTH", catalog_pick("THREAD_REACH", kBoltThreadLengths)}});
    write_hardware("die_demo_die_spring.prt", "DIE_SPRING", "Top", {{0, num(18 + kSpringPocket), kSpringOd}},
                   kSpringId);
    const std::string on_backing = "Z_BP+\"die_demo_bp\"::T";
    int n = 1;
    for (const auto& at : kBoltPlaces) {
        const std::string i = std::to_string(n++);
        sub.push_back(
            {"die_demo_stripper_bolt.prt", "STRIPPER_BOLT_" + i, {at[0], at[1], 0}, "Z_TBP+STRIPPER_DROP"});
        sub.push_back({"die_demo_die_spring.prt", "DIE_SPRING_" + i, {at[0], at[1], 0}, on_backing});
    }
    // The guides: a post's origin is its lower end, a bushing's its lower face, flush with the
    // underside of its plate.
    write_hardware("die_demo_guide_post.prt", "GUIDE_POST", "Bottom", {{0, "POST_LENGTH", kPostDia}}, 0,
                   {{"POST_REACH", "95.2"}, {"POST_LENGTH", catalog_pick("POST_REACH", kPostLengths)}});
    write_hardware("die_demo_guide_bushing.prt", "GUIDE_BUSHING", "Top", {{0, num(kBushingLen), kBushingOd}},
                   kPostDia);
    n = 1;
    for (const auto& at : kGuidePlaces) {
        const std::string i = std::to_string(n++);
        sub.push_back({"die_demo_guide_post.prt", "GUIDE_POST_" + i, {at[0], at[1], 0}, "Z_DP"});
        sub.push_back({"die_demo_guide_bushing.prt", "GUIDE_BUSHING_SP_" + i, {at[0], at[1], 0}, "Z_SP"});
        sub.push_back({"die_demo_guide_bushing.prt", "GUIDE_BUSHING_PP_" + i, {at[0], at[1], 0}, "Z_PP"});
    }
    // The screws and dowels: the upper die's screws hang from the top shoe's top face (their origin
    // the head's top), the lower die's stand on the die shoe's underside (the head's underside); a
    // dowel's origin is its lower end, 12 below the punch plate's top face or 52 below the die
    // plate's underside.
    // A screw's length is the catalog's longest whose thread stays 1 short of its tapped hole's
    // floor, past the shoe and the backing plate it clamps under its head.
    auto screw = [&](const char* shoe, const char* backing) -> Expressions {
        return {{"CLAMPED", std::string("\"") + shoe + "\"::T+\"" + backing + "\"::T-" + num(kScrewHeadHigh)},
                {"SCREW_REACH", "CLAMPED+" + tap},
                {"SCREW_LENGTH", catalog_pick("SCREW_REACH", kScrewLengths)}};
    };
    write_hardware("die_demo_top_screw.prt", "SHCS", "Top",
                   {{-kScrewHeadHigh, "SCREW_LENGTH", kScrewDia, true},
                    {-kScrewHeadHigh, num(kScrewHeadHigh), kScrewHeadDia}},
                   0, screw("die_demo_tsb", "die_demo_tbp"));
    write_hardware("die_demo_bottom_screw.prt", "SHCS", "Bottom",
                   {{0, num(kScrewHeadHigh), kScrewHeadDia}, {kScrewHeadHigh, "SCREW_LENGTH", kScrewDia}}, 0,
                   screw("die_demo_ds", "die_demo_bbp"));
    write_hardware("die_demo_top_dowel.prt", "DOWEL", "Top", {{0, num(kDowelLen), kDowelDia}});
    write_hardware("die_demo_bottom_dowel.prt", "DOWEL", "Bottom", {{0, num(kDowelLen), kDowelDia}});
    // The screws stand in the die base, beside the shoes they are seated in.
    std::vector<Child> screws;
    n = 1;
    for (const auto& at : kScrewPlaces) {
        const std::string i = std::to_string(n++);
        screws.push_back({"die_demo_top_screw.prt", "TOP_SCREW_" + i, {at[0], at[1], 0}, "Z_TOP_FACE"});
        screws.push_back({"die_demo_bottom_screw.prt", "BOTTOM_SCREW_" + i, {at[0], at[1], 0}, "Z_DS"});
    }
    n = 1;
    for (const auto& at : kDowelPlaces) {
        const std::string i = std::to_string(n++);
        sub.push_back({"die_demo_top_dowel.prt", "TOP_DOWEL_" + i, {at[0], at[1], 0}, "Z_TBP-12"});
        sub.push_back({"die_demo_bottom_dowel.prt", "BOTTOM_DOWEL_" + i, {at[0], at[1], 0}, "Z_DP-52"});
    }
    tag_t part = new_assembly("die_demo_sub1.prt", sub);
    if (part != NULL_TAG) {
        expressions(part, sub_levels);
        stack_children(part, sub, "die_demo_sub1.prt");
        ok(QX_ATTR_assign_integer(part, "SUB", 1), "SUB");
        // The sub-die-frame holds plates of both halves: every view shows it and decides on its
        // plates one by one.
        ok(QX_ATTR_assign_string(part, "KQ_SIDE", "Both"), "SUB");
    }
    save_and_close(part, "die_demo_sub1.prt");
    // The lengths read from the sub-die-frame's levels, now that it is written.
    link_lengths("die_demo_stripper_bolt.prt",
                 {{"SHOULDER_LENGTH", "\"die_demo_sub1\"::Z_TBP+\"die_demo_sub1\"::STRIPPER_DROP-"
                                      "\"die_demo_sub1\"::Z_BP-\"die_demo_bp\"::T"}});
    link_lengths("die_demo_guide_post.prt",
                 {{"POST_REACH", "\"die_demo_sub1\"::Z_TBP-1-\"die_demo_sub1\"::Z_DP"}});
    base.push_back({"die_demo_sub1.prt", "SUB_DIE_FRAME_1", {0, 0, 0}});
    base.insert(base.end(), screws.begin(), screws.end());
    part = new_assembly("die_demo_db.prt", base);
    if (part != NULL_TAG) {
        ok(QX_ATTR_assign_string(part, "SVX_DB", "1"), "SVX_DB");
        expressions(part, base_levels);
        stack_children(part, base, "die_demo_db.prt");
    }
    // The die's variables read the stack: the die base is kept loaded while they are written.
    const tag_t die_base = part;
    if (die_base != NULL_TAG) ok(QX_PART_save(die_base), "die_demo_db.prt");
    part = new_assembly("die_demo_var.prt", {});
    if (part != NULL_TAG) {
        // The shut height is that of the die modelled: die shoe's bottom to top shoe's top; the
        // punches' seat is the punch plate's top above the die plate's top (z 0), so that a
        // thicker plate under it or a thicker punch plate makes its punches longer.
        for (const auto& [name, rhs] : kVariables) {
            const std::string value = name == "SHUT_HEIGHT"
                                          ? "\"die_demo_db\"::Z_TSB+\"die_demo_tsb\"::T-\"die_demo_db\"::Z_DS"
                                      : name == "PUNCH_SEAT_HEIGHT" ? "\"die_demo_sub1\"::Z_TBP"
                                      : name == "DIE_DEPTH"         ? "-\"die_demo_db\"::Z_DS"
                                                                    : rhs;
            tag_t exp = NULL_TAG;
            ok(QX_EXP_create_in_part(part, (name + "=" + value).c_str(), &exp), name);
        }
        ok(QX_ATTR_assign_string(part, "SVX_VAR", "1"), "SVX_VAR");
        // The die's process values: no view shows the part, no parts list lists it.
        ok(QX_ATTR_assign_string(part, "KQ_SIDE", "None"), "SVX_VAR");
        ok(QX_ATTR_assign_string(part, "PLIST_IGNORE_MEMBER", "1"), "SVX_VAR");
    }
    save_and_close(part, "die_demo_var.prt");
    if (die_base != NULL_TAG) QX_PART_close(die_base, 1);

    // The strip: 250 long along x, 60 wide, stations every 40 (the pitch) along its centre line.
    // The first station pierces the pilot hole (D 10, the strip's expression PIERCE_DIA, which a
    // designer ties to the punch placed there), the second is the pilot's, which locates the strip
    // in the hole pierced one pitch earlier; the strip carries that hole from the first station on,
    // one a pitch. The punch stations follow, clear of the pilot holes (off the centre line).
    part = new_assembly("die_demo_strip.prt", {});
    if (part != NULL_TAG) {
        expressions(part, {{"PIERCE_DIA", "10"}});
        const double corner[3] = {0, 45, 0};
        const char* const lengths[3] = {"250", "60", "1.2"};
        tag_t feature = NULL_TAG, body = NULL_TAG;
        ok(QX_MODL_create_block(corner, nullptr, lengths, &feature), "strip");
        ok(QX_MODL_ask_feat_body(feature, &body), "strip");
        for (double x = 45; x + 5 < 250; x += 40) {
            QX_MODL_hole_t hole{};
            hole.target = body;
            hole.kind = QX_MODL_SIMPLE_HOLE;
            hole.through = 1;
            hole.position[0] = x;
            hole.position[1] = 75;
            hole.position[2] = strip;
            hole.direction[2] = -1;
            hole.diameter = "PIERCE_DIA";
            tag_t made = NULL_TAG;
            ok(QX_MODL_create_hole(&hole, &made), "pilot hole");
        }
        const struct {
            const char* name;
            double x, y;
        } stations[] = {{"PUNCH_1", 45, 75},  {"PILOT_1", 85, 75},  {"PUNCH_2", 125, 60},
                        {"PUNCH_3", 125, 90}, {"PUNCH_4", 165, 60}, {"PUNCH_5", 205, 90}};
        for (const auto& at : stations) {
            const double point[3] = {at.x, at.y, strip};
            tag_t tag = NULL_TAG;
            if (ok(QX_CURVE_create_point(point, &tag), "station"))
                ok(QX_OBJ_set_name(tag, at.name), "station");
        }
        ok(QX_ATTR_assign_string(part, "STRIP", "1"), "STRIP");
        // The strip layout is the product's, not a part of the die: the die's drawing shows it
        // nowhere and its parts list leaves it out.
        ok(QX_ATTR_assign_string(part, "KQ_SIDE", "None"), "STRIP");
        ok(QX_ATTR_assign_string(part, "PLIST_IGNORE_MEMBER", "1"), "STRIP");
        // The strip is the die's process workpiece: the pocket command never takes it for a target.
        ok(QX_ATTR_assign_string(part, "SVX_PROCESS", "1"), "STRIP");
    }
    save_and_close(part, "die_demo_strip.prt");

    part = new_assembly("die_demo_top.prt", {{"die_demo_db.prt", "DIE_BASE", {0, 0, 0}},
                                             {"die_demo_var.prt", "DIE_VAR", {0, 0, 0}},
                                             {"die_demo_strip.prt", "STRIP", {0, 0, 0}}});
    if (part != NULL_TAG) {
        ok(QX_ATTR_assign_string(part, "SVX_PROJECT", "die_demo"), "SVX_PROJECT");
        ok(QX_ATTR_assign_string(part, "SVX_PROJECT_NAME", "die_demo"), "SVX_PROJECT_NAME");
    }
    save_and_close(part, "die_demo_top.prt");
    std::filesystem::current_path(before);
}

// The die's assembly drawing templates (drafting/assembly_drawing/<units>/die_assy_<size>_.prt):
// one sheet with the die's tool-half views, the upper die seen from below ("TOPHALF") and the lower
// die seen from above ("BOTTOMHALF"), the section "FRONTSECTION" that a drawing cuts through the
// lower die's view, the border 10 mm in from the sheet's edges, a title block of 120 x 8 mm rows in
// the lower right corner (one named note a row) and the parts list standing on the title block.
struct DieTemplate {
    const char* folder;
    const char* file;
    int size_state, size_code, units;
    double width, height;
};

void write_die_template(const std::string& drafting, const DieTemplate& t) {
    const std::string folder = drafting + "/" + t.folder;
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/" + t.file;
    std::filesystem::remove(path);
    tag_t part = NULL_TAG;
    if (!ok(QX_PART_new(path.c_str(), t.units, &part), path)) return;
    const bool inch = t.units == QX_PART_UNITS_INCH;
    const double u = inch ? 1.0 / 25.4 : 1.0; // a millimetre in the sheet's units
    int ints[QX_DRF_PREF_INTS];
    double doubles[QX_DRF_PREF_DOUBLES];
    if (ok(QX_DRF_ask_preferences(part, QX_DRF_PREF_LINES_ARROWS, ints, doubles), "lines")) {
        ints[QX_DRF_LINES_HIDDEN_LINES] = 1;
        ok(QX_DRF_set_preferences(part, QX_DRF_PREF_LINES_ARROWS, ints, doubles), "lines");
    }
    if (ok(QX_DRF_ask_preferences(part, QX_DRF_PREF_HATCH_FILL, ints, doubles), "hatch")) {
        ints[QX_DRF_HATCH_SHEET_BODIES] = 0;
        ints[QX_DRF_HATCH_BACKGROUND] = 1;
        ints[QX_DRF_HATCH_CROSSHATCH] = 1;
        ints[QX_DRF_HATCH_ASSEMBLY] = 1;
        ints[QX_DRF_HATCH_HIDDEN_LINES] = 0;
        doubles[QX_DRF_HATCH_DISTANCE] = 3.0 * u;
        doubles[QX_DRF_HATCH_ANGLE] = 45.0;
        ok(QX_DRF_set_preferences(part, QX_DRF_PREF_HATCH_FILL, ints, doubles), "hatch");
    }
    QX_DRAW_info_t info{};
    info.size_state = t.size_state;
    info.size_code = t.size_code;
    info.custom_size[0] = t.height;
    info.custom_size[1] = t.width;
    info.drawing_scale = 1;
    info.units = t.units;
    info.projection_angle = inch ? 3 : 1;
    tag_t drawing = NULL_TAG;
    if (!ok(QX_DRAW_create_drawing("SHEET1", &info, &drawing), path)) return;
    struct Placed {
        const char* name;
        const char* model_view;
        double x, y; // fractions of the sheet
    };
    // The column above the title block is the parts list's (it grows up the sheet with the die's
    // parts): no view stands in it.
    const Placed placed[] = {Placed{"BOTTOMHALF", "TOP", 0.25, 0.7}, Placed{"TOPHALF", "TOP", 0.55, 0.7},
                             Placed{"FRONTSECTION", "FRONT", 0.25, 0.3}};
    const double m = 10 * u, block = 120 * u, row = 8 * u;
    for (const Placed& p : placed) {
        tag_t model_view = NULL_TAG, view = NULL_TAG;
        QX_VIEW_ask_tag_of_name(p.model_view, &model_view);
        const double at[2] = {p.x * t.width, p.y * t.height};
        if (!ok(QX_DRAW_import_view(drawing, model_view, at, nullptr, &view), p.name)) continue;
        char name[133] = "";
        QX_VIEW_ask_name(view, name);
        const std::string given = name;
        ok(QX_VIEW_rename(view, (p.name + given.substr(given.find('@'))).c_str()), p.name);
        // Its frame: centred on its place, inside the border and left of the parts list's column,
        // reaching half way to the next view in its row or column, less a tenth.
        double hw = std::min({at[0] - m, t.width - m - block - at[0]}),
               hh = std::min(at[1] - m, t.height - m - at[1]);
        for (const Placed& o : placed) {
            const double dx = std::fabs(o.x - p.x) * t.width, dy = std::fabs(o.y - p.y) * t.height;
            if (&o == &p) continue;
            if (dy < dx)
                hw = std::min(hw, dx / 2);
            else
                hh = std::min(hh, dy / 2);
        }
        hw *= 0.9; // a tenth kept free for dimensions and labels
        hh *= 0.9;
        const double frame[4] = {at[0] - hw, at[1] - hh, at[0] + hw, at[1] + hh};
        ok(QX_DRAW_set_view_frame(view, frame), p.name);
    }
    auto line = [](double x1, double y1, double x2, double y2, int weight) {
        const double a[3] = {x1, y1, 0}, b[3] = {x2, y2, 0};
        tag_t made = NULL_TAG;
        ok(QX_DRF_create_sheet_line(a, b, weight, &made), "sheet line");
    };
    const double w = t.width, h = t.height;
    line(m, m, w - m, m, 2);
    line(w - m, m, w - m, h - m, 2);
    line(w - m, h - m, m, h - m, 2);
    line(m, h - m, m, m, 2);
    const std::pair<const char*, const char*> rows[] = {
        {"TITLE", "DIE ASSEMBLY"}, {"DRAWING_NO", ""}, {"DRAWN_BY", ""}, {"SCALE", "1:1"}};
    const double left = w - m - block, top = m + row * 4;
    line(left, m, left, top, 2);
    line(left, top, w - m, top, 2);
    for (int i = 0; i < 4; ++i) {
        const double bottom = top - row * (i + 1);
        if (i < 3) line(left, bottom, w - m, bottom, 1);
        const char* lines[1] = {rows[i].second};
        const double origin[3] = {left + 3 * u, bottom + 2.5 * u, 0};
        tag_t note = NULL_TAG;
        if (ok(QX_DRF_create_note(1, lines, origin, 0, &note), rows[i].first))
            QX_OBJ_set_name(note, rows[i].first);
    }
    // The parts list: its heading row on the title block's top edge, its rows growing upwards.
    const double list_origin[3] = {left, top, 0};
    tag_t plist = NULL_TAG;
    ok(QX_PLIST_create(part, list_origin, &plist), "parts list");
    ok(QX_PART_save(part), path);
    QX_PART_close(part, 1);
}

void write_die_templates(const std::string& data) {
    const std::string drafting = data + "/stamvex/drafting/assembly_drawing";
    write_die_template(drafting, {"metric", "die_assy_a3_.prt", 0, 3, QX_PART_UNITS_MM, 420, 297});
    write_die_template(drafting, {"english", "die_assy_b_.prt", 1, 1, QX_PART_UNITS_INCH, 17, 11});
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: diesetgen DATA_DIR\n");
        return 2;
    }
    const std::string data = std::filesystem::absolute(argv[1]).string();
    // Written from inside their folder, so the assembly names its components by file name only.
    std::error_code error;
    std::filesystem::current_path(data + "/stamvex/templates/die_set", error);
    if (error) return std::fprintf(stderr, "diesetgen: %s\n", error.message().c_str()), 1;
    std::string db = "die_db.prt", var = "die_var.prt", top = "die_top.prt";
    if (int rc = write_part(db, "SVX_DB", kData))
        return std::fprintf(stderr, "diesetgen: %s: %d\n", db.c_str(), rc), 1;
    if (int rc = write_part(var, "SVX_VAR", kVariables))
        return std::fprintf(stderr, "diesetgen: %s: %d\n", var.c_str(), rc), 1;
    tag_t part = NULL_TAG;
    if (int rc = QX_PART_new(top.c_str(), QX_PART_UNITS_MM, &part))
        return std::fprintf(stderr, "diesetgen: %d\n", rc), 1;
    QX_ATTR_assign_string(part, "SVX_PROJECT", "die_set");
    double origin[3] = {0, 0, 0};
    double axes[6] = {1, 0, 0, 0, 1, 0};
    for (const std::string& child : {db, var}) {
        tag_t instance = NULL_TAG;
        if (int rc = QX_ASSEM_add_part_to_assembly(part, child.c_str(), "", "", origin, axes, -1, &instance,
                                                   nullptr))
            return std::fprintf(stderr, "diesetgen: %s: %d\n", child.c_str(), rc), 1;
    }
    int rc = QX_PART_save(part);
    if (rc != 0) std::fprintf(stderr, "diesetgen: %s: %d\n", top.c_str(), rc);
    QX_PART_close(part, 1);
    write_sample_project(data);
    write_die_templates(data);
    return rc != 0 || failures != 0;
}
