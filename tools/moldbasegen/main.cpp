// moldbasegen: writes the model parts of the shipped mold-base library and the light templates of
// the concept mold base through the host's part calls.
//
//   moldbasegen DATA_DIR
//
// DATA_DIR is the source data folder (holding cavora/). For each unit a two-plate and a
// three-plate mold base are written: an assembly of plates (clamping plates, A and B plates,
// support plate, spacer blocks, ejector retainer and ejector plate; the three-plate one also a
// runner group with the runner stripper and the stripper plate) and the standard parts of the
// mold base (guide pins and bushings, return pins, clamping screws). Each plate's block is sized by
// its own expressions PLATE_W, PLATE_L and PLATE_H, and bored for the mold base's own pins,
// bushings and screws that pass through it: holes placed by the plate's expressions (the pins'
// insets from the plate's edges, their diameters); the type's data sheet links them to the mold
// base's expressions when the mold base is applied, so that the bores follow every size. Run it
// again after changing the lists below and commit the written ".prt" files.
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/expressions.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/positioning.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

int failures = 0;

bool ok(int rc, const std::string& what) {
    if (rc != 0) {
        std::fprintf(stderr, "moldbasegen: %s: host code %d\n", what.c_str(), rc);
        ++failures;
    }
    return rc == 0;
}

struct Unit {
    const char* folder; // below moldbase/
    const char* suffix; // of every file name
    int units;
    double scale; // one millimetre in the unit
};

std::string num(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

tag_t new_part(const std::string& path, int units) {
    std::filesystem::remove(path);
    tag_t part = NULL_TAG;
    ok(QX_PART_new(path.c_str(), units, &part), path);
    return part;
}

void expression(tag_t part, const std::string& assignment) {
    tag_t exp = NULL_TAG;
    ok(QX_EXP_create_in_part(part, assignment.c_str(), &exp), assignment);
}

// The point a component is placed by: its part's origin, named ORIGIN.
void set_origin_point(const std::string& path) {
    const double origin[3] = {0, 0, 0};
    tag_t point = NULL_TAG;
    if (ok(QX_CURVE_create_point(origin, &point), path + " origin")) QX_OBJ_set_name(point, "ORIGIN");
}

tag_t origin_point_of(tag_t part) {
    tag_t point = NULL_TAG;
    QX_OBJ_cycle_by_name_and_type(part, "ORIGIN", -1, &point);
    return point;
}

void save_close(tag_t part, const std::string& path) {
    ok(QX_PART_save(part), path);
    QX_PART_close(part, 1);
}

// The marks of a mold-base component: its name, the mold-base component type (3), a standard part
// that the standard-part dialog can pick and that pockets cut (2: no pocket tool itself), and for
// a part of the mold base's own catalog the catalog, class and part it stands for there.
void mark_component(tag_t part, const char* name, const std::string& std_dim = "") {
    QX_ATTR_assign_string(part, "KQ_COMPONENT_NAME", name);
    QX_ATTR_assign_integer(part, "KQ_COMPONENT_TYPE", 3);
    QX_ATTR_assign_integer(part, "ZB_STANDARD_PART", 2);
    QX_ATTR_assign_string(part, "CATALOG", name);
    if (!std_dim.empty()) QX_ATTR_assign_string(part, "ZB_STD_DIM", std_dim.c_str());
}

// Four holes of one kind in a plate, one near each corner: `x` and `y` are the insets of their
// centres from the plate's edges (expression texts of the plate), from the top face down or from
// the underside up, through the plate or `depth` deep, made only while `switch_exp` is not 0 when
// it is given.
struct Bores {
    std::string diameter, x, y;
    bool from_top = true;
    std::string depth = "";
    std::string switch_exp = "";
    bool near_side_only = false; // only the two at x = `x`, none on the plate's far side
    // A counterbore (the seat of a head) at the hole's mouth: its diameter and depth, "" none.
    std::string counter_diameter = "", counter_depth = "";
};

void bore(tag_t body, const Bores& b, const std::string& path) {
    std::vector<std::string> xs = {b.x};
    if (!b.near_side_only) xs.push_back("PLATE_W-(" + b.x + ")");
    for (const std::string& x : xs)
        for (const std::string& y : {b.y, "PLATE_L-(" + b.y + ")"}) {
            QX_MODL_hole_t hole{};
            hole.target = body;
            hole.kind = b.counter_diameter.empty() ? QX_MODL_SIMPLE_HOLE : QX_MODL_COUNTERBORE_HOLE;
            hole.counter_diameter = b.counter_diameter.empty() ? nullptr : b.counter_diameter.c_str();
            hole.counter_depth = b.counter_diameter.empty() ? nullptr : b.counter_depth.c_str();
            hole.through = b.depth.empty() ? 1 : 0;
            hole.direction[2] = b.from_top ? -1 : 1;
            hole.diameter = b.diameter.c_str();
            hole.depth = b.depth.empty() ? nullptr : b.depth.c_str();
            hole.tip_angle = "0";
            const std::string z = b.from_top ? "PLATE_H" : "0";
            const char* const place[3] = {x.c_str(), y.c_str(), z.c_str()};
            tag_t feature = NULL_TAG;
            if (ok(QX_MODL_create_positioned_hole(&hole, place, &feature), path + " bore") &&
                !b.switch_exp.empty())
                ok(QX_MODL_set_suppress_exp(feature, b.switch_exp.c_str()), path + " bore switch");
        }
}

// A plate: a block of its own expressions, bored for the mold base's parts that pass through it
// (`exps`: the expressions the bores read, at the first size).
void write_plate(const std::string& path, const Unit& u, const char* name, double w, double l, double h,
                 const std::string& std_dim, const std::vector<std::pair<std::string, double>>& exps = {},
                 const std::vector<Bores>& bores = {},
                 const std::vector<std::pair<std::string, std::string>>& formulas = {}) {
    tag_t part = new_part(path, u.units);
    if (part == NULL_TAG) return;
    expression(part, "PLATE_W=" + num(w));
    expression(part, "PLATE_L=" + num(l));
    expression(part, "PLATE_H=" + num(h));
    for (const auto& [exp, value] : exps)
        expression(part, exp + "=" + num(value));
    for (const auto& [exp, formula] : formulas)
        expression(part, exp + "=" + formula);
    const double corner[3] = {0, 0, 0};
    const char* const lengths[3] = {"PLATE_W", "PLATE_L", "PLATE_H"};
    tag_t block = NULL_TAG, body = NULL_TAG;
    if (ok(QX_MODL_create_block(corner, nullptr, lengths, &block), path) &&
        ok(QX_MODL_ask_feat_body(block, &body), path))
        for (const Bores& b : bores)
            bore(body, b, path);
    set_origin_point(path);
    mark_component(part, name, std_dim);
    QX_ATTR_assign_string(part, "MATERIAL", "1.1730");
    save_close(part, path);
}

// A round standard part of the mold base: a cylinder of its own expressions.
void write_round(const std::string& path, const Unit& u, const char* name, const char* dia, const char* len,
                 double d, double l, const std::string& std_dim = "", bool of_mold_base = true) {
    tag_t part = new_part(path, u.units);
    if (part == NULL_TAG) return;
    expression(part, std::string(dia) + "=" + num(d));
    expression(part, std::string(len) + "=" + num(l));
    expression(part, "supp_pock=0");
    const double origin[3] = {0, 0, 0}, direction[3] = {0, 0, 1};
    tag_t cylinder = NULL_TAG;
    ok(QX_MODL_create_cylinder(origin, direction, len, dia, &cylinder), path);
    set_origin_point(path);
    if (of_mold_base)
        mark_component(part, name, std_dim);
    else
        QX_ATTR_assign_string(part, "KQ_COMPONENT_NAME", name);
    save_close(part, path);
}

// A guide bushing: a tube whose bore is the guide pin's diameter (the pin slides in it), its head
// at the origin, the tube running down along -z from there: the bushing is placed with its head
// in the seat counterbored into the top of its plate. `wall` is the tube's wall, `seat` the head's
// overhang on each side (the head is twice as high).
void write_bushing(const std::string& path, const Unit& u, double d, double l, double wall, double seat) {
    tag_t part = new_part(path, u.units);
    if (part == NULL_TAG) return;
    expression(part, "BUSH_DIA=" + num(d));
    expression(part, "BUSH_LENGTH=" + num(l));
    expression(part, "BUSH_ID=BUSH_DIA-" + num(2 * wall));
    expression(part, "HEAD_DIA=BUSH_DIA+" + num(2 * seat));
    expression(part, "HEAD_H=" + num(2 * seat));
    expression(part, "supp_pock=0");
    const double origin[3] = {0, 0, 0}, down[3] = {0, 0, -1};
    tag_t tube = NULL_TAG, collar = NULL_TAG, body = NULL_TAG, collar_body = NULL_TAG, unite = NULL_TAG;
    if (ok(QX_MODL_create_cylinder(origin, down, "BUSH_LENGTH", "BUSH_DIA", &tube), path) &&
        ok(QX_MODL_create_cylinder(origin, down, "HEAD_H", "HEAD_DIA", &collar), path + " head") &&
        ok(QX_MODL_ask_feat_body(tube, &body), path) &&
        ok(QX_MODL_ask_feat_body(collar, &collar_body), path) &&
        ok(QX_MODL_create_unite(body, 1, &collar_body, &unite), path + " head")) {
        QX_MODL_hole_t hole{};
        hole.target = body;
        hole.kind = QX_MODL_SIMPLE_HOLE;
        hole.through = 1;
        hole.direction[2] = -1;
        hole.diameter = "BUSH_ID";
        hole.tip_angle = "0";
        const char* const place[3] = {"0", "0", "0"};
        tag_t bore = NULL_TAG;
        ok(QX_MODL_create_positioned_hole(&hole, place, &bore), path + " bore");
    }
    set_origin_point(path);
    mark_component(part, "GUIDE_BUSHING");
    save_close(part, path);
}

// A socket head cap screw: its head at the origin (HEAD_H high, 1.5 times the screw's diameter
// across), its shank along +z, SCREW_LENGTH long from the origin. The screw is placed with its head
// in a counterbore as deep as the head is high, flush with the plate's face, so that it reaches
// SCREW_LENGTH from that face into the plate it clamps.
void write_screw(const std::string& path, const Unit& u, const char* name, double d, double l) {
    tag_t part = new_part(path, u.units);
    if (part == NULL_TAG) return;
    expression(part, "SCREW_DIA=" + num(d));
    expression(part, "SCREW_LENGTH=" + num(l));
    expression(part, "HEAD_DIA=1.5*SCREW_DIA");
    expression(part, "HEAD_H=SCREW_DIA");
    expression(part, "supp_pock=0");
    const double origin[3] = {0, 0, 0}, up[3] = {0, 0, 1};
    tag_t shank = NULL_TAG, head = NULL_TAG, body = NULL_TAG, head_body = NULL_TAG, unite = NULL_TAG;
    if (ok(QX_MODL_create_cylinder(origin, up, "SCREW_LENGTH", "SCREW_DIA", &shank), path) &&
        ok(QX_MODL_create_cylinder(origin, up, "HEAD_H", "HEAD_DIA", &head), path + " head") &&
        ok(QX_MODL_ask_feat_body(shank, &body), path) && ok(QX_MODL_ask_feat_body(head, &head_body), path))
        ok(QX_MODL_create_unite(body, 1, &head_body, &unite), path + " head");
    set_origin_point(path);
    mark_component(part, name);
    save_close(part, path);
}

// A component of an assembly: its part file, its name, and where its origin goes, as three
// expression texts of the assembly part. Each component's origin point is mated to a smart point
// of the assembly built from those texts, so that the host's update moves it when the assembly's
// expressions change.
struct Placed {
    std::string file;
    std::string name;
    std::string x, y, z;
    bool turned = false;  // turned half a turn about z (its origin at its far corner)
    bool flipped = false; // turned half a turn about x (a screw pointing down)
};

// Mates the origin point of each component to a smart point of the assembly at its place.
void place_components(tag_t part, const std::vector<Placed>& parts, const std::string& path) {
    std::vector<tag_t> loaded;
    for (const Placed& p : parts) {
        double origin[3] = {0, 0, 0}, axes[6] = {1, 0, 0, 0, 1, 0};
        if (p.turned) axes[0] = axes[4] = -1;
        if (p.flipped) axes[4] = -axes[4];
        tag_t instance = NULL_TAG;
        if (!ok(QX_ASSEM_add_part_to_assembly(part, p.file.c_str(), "", p.name.c_str(), origin, axes, -1,
                                              &instance, nullptr),
                p.name))
            continue;
        const tag_t occ = QX_ASSEM_find_occurrence(QX_ASSEM_ask_root_part_occ(part), instance);
        const tag_t child = QX_ASSEM_ask_child_of_instance(instance);
        const tag_t origin_point = origin_point_of(child);
        tag_t place = NULL_TAG, mate = NULL_TAG;
        if (!ok(QX_SO_create_point_3_scalars(p.x.c_str(), p.y.c_str(), p.z.c_str(), &place),
                p.name + " place"))
            continue;
        QX_OBJ_set_name(place, (p.name + "_PLACE").c_str());
        ok(QX_POSN_create_constraint(QX_POSN_MATE, occ, origin_point, NULL_TAG, place, nullptr, &mate),
           p.name + " mate");
    }
    int status = 0;
    ok(QX_POSN_solve(part, &status), path + " solve");
}

void write_assembly(const std::string& path, const Unit& u,
                    const std::vector<std::pair<std::string, std::string>>& exps,
                    const std::vector<std::pair<std::string, std::string>>& attributes,
                    const std::vector<Placed>& parts) {
    tag_t part = new_part(path, u.units);
    if (part == NULL_TAG) return;
    set_origin_point(path);
    for (const auto& [name, rhs] : exps)
        expression(part, name + "=" + rhs);
    for (const auto& [title, value] : attributes)
        QX_ATTR_assign_string(part, title.c_str(), value.c_str());
    place_components(part, parts, path);
    save_close(part, path);
}

std::string f(const char* stem, const Unit& u) {
    return std::string(stem) + "_" + u.suffix + ".prt";
}

// Four places at an inset from the corners of the mold_w x mold_l plates: x inset `ix`, y inset
// `iy` (expression texts of the mold base), at level z.
std::vector<Placed> corners(const std::string& file, const char* name, const std::string& ix,
                            const std::string& iy, const std::string& z, bool flipped = false) {
    std::vector<Placed> out;
    int n = 1;
    for (const char* sx : {"-", ""})
        for (const char* sy : {"-", ""})
            out.push_back({file, std::string(name) + "_" + std::to_string(n++),
                           std::string(sx) + "(mold_w/2-" + ix + ")",
                           std::string(sy) + "(mold_l/2-" + iy + ")", z, false, flipped});
    return out;
}

void write_unit(const std::string& data, const Unit& u) {
    const std::string folder = data + "/cavora/moldbase/" + u.folder + "/ortz";
    std::filesystem::create_directories(folder);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    const bool inch = u.units == QX_PART_UNITS_INCH;
    // The first size of each unit's two-plate sheet (the three-plate sheets start one size up; the
    // data sheet sets the size when the mold base is applied).
    struct Size {
        double w, l, a, b, cp, sp, sb, sbw, ep, er, gp, gpe, rpe, cse, r, s, lpe, ovh, gap, rp, cs, es;
    };
    const Size s =
        inch ? Size{7.875, 9.875,  1.5,  1.5,  1, 1.25, 2.75, 1.5,    0.625, 0.5,   0.625,
                    0.75,  2.4375, 0.75, 0.75, 1, 2.25, 1,    0.1875, 0.5,   0.375, 0.25}
             : Size{200, 250, 40, 40, 25, 30, 70, 38, 15, 12, 16, 20, 57, 19, 20, 25, 55, 25, 5, 12, 10, 6};
    // Plates and standard parts of both types (sizes in the unit).
    struct Plate {
        const char* stem;
        const char* name;
        double w, l, h;
        std::vector<std::pair<std::string, double>> exps;
        std::vector<Bores> bores;
    };
    const double ej_w = s.w - 2 * s.sbw - 2 * s.gap;
    // The round parts at the first size (the data sheet sizes them when the mold base is applied):
    // the guide pins' length short of the A plate's top, the bushings' wall (both sides) and the
    // overhang of their heads, the clamping screws' reach into the spacer blocks, and the clearance
    // of a return pin in the plates it slides through and of a screw in the plate its head holds.
    const double gap = inch ? 0.375 : 10, bush = inch ? 0.3125 : 8, seat = inch ? 0.125 : 3;
    const double screw = inch ? 0.75 : 20, pin_clr = inch ? 0.03125 : 1, screw_clr = inch ? 0.0625 : 1.5;
    // The bores: guide bushings through the A plate, their heads seated in its top, guide pins
    // through the B plate (and the stripper plate), return pins through the support, B (and
    // stripper) plates with clearance and fitted in the ejector retainer plate, clamping screws
    // through the bottom clamping plate with clearance, their heads in its underside, and into the
    // spacer blocks (each spacer block turned so that its screws are on its outer side); the
    // three-plate types' support pins into the A plate's upper half and through the runner stripper
    // plate and the top clamping plate. Screws join the plates they clamp, each with its head
    // in a counterbore of the one plate and its thread in the other, at the return pins' inset
    // across and the guide pins' inset along the mold base: the top clamping plate to the A plate
    // (the two-plate type, whose top clamping plate lies on the A plate), the support plate to the
    // B plate, the ejector plate to the ejector retainer plate.
    const Bores bush_bores{"BUSH_D",     "GP_E", "GP_E", true, "", "", false, "BUSH_D+2*BUSH_SEAT",
                           "2*BUSH_SEAT"},
        guide_bores{"GP_D", "GP_E", "GP_E"};
    const Bores return_bores{"RP_D+RP_CLR", "RP_E", "RP_E"};
    const Bores support_bores{"GP_D", "GP_E", "LP_E"};
    const Bores clamped_bores{"CS_D+CS_CLR", "RP_E", "GP_E", false, "", "", false, "1.5*CS_D+CS_CLR", "CS_D"};
    const Bores ejector_x{"", "RP_E-SB_W-EJ_GAP", "GP_E", false};
    const std::vector<std::pair<std::string, double>> guide_exps = {{"GP_D", s.gp}, {"GP_E", s.gpe}},
                                                      return_exps = {{"RP_D", s.rp},
                                                                     {"RP_CLR", pin_clr},
                                                                     {"RP_E", s.rpe}},
                                                      support_exps = {
                                                          {"GP_D", s.gp}, {"GP_E", s.gpe}, {"LP_E", s.lpe}};
    // A bore of the kind given with its diameter, its depth and its counterbore.
    auto with = [](Bores b, const std::string& diameter, const std::string& depth,
                   const std::string& counter = "", const std::string& counter_depth = "") {
        b.diameter = diameter;
        b.depth = depth;
        b.counter_diameter = counter;
        b.counter_depth = counter_depth;
        return b;
    };
    auto joined = [](std::vector<std::pair<std::string, double>> a,
                     const std::vector<std::pair<std::string, double>>& b) {
        for (const auto& e : b)
            if (std::find(a.begin(), a.end(), e) == a.end()) a.push_back(e);
        return a;
    };
    const std::vector<Plate> plates = {
        {"mb_top_clamp",
         "TOP_CLAMP_PLATE",
         s.w,
         s.l + 2 * s.ovh,
         s.cp,
         joined(support_exps, {{"CP_OVH", s.ovh},
                               {"SUPPORT_PINS", 0},
                               {"RP_E", s.rpe},
                               {"CS_D", s.cs},
                               {"CS_CLR", screw_clr},
                               {"TOP_SCREWS", 1}}),
         {{"GP_D", "GP_E", "LP_E+CP_OVH", true, "", "SUPPORT_PINS"},
          {"CS_D+CS_CLR", "RP_E", "GP_E+CP_OVH", true, "", "TOP_SCREWS", false, "1.5*CS_D+CS_CLR", "CS_D"}}},
        {"mb_a_plate",
         "A_PLATE",
         s.w,
         s.l,
         s.a,
         {{"BUSH_D", s.gp + bush},
          {"BUSH_SEAT", seat},
          {"GP_E", s.gpe},
          {"GP_D", s.gp},
          {"LP_E", s.lpe},
          {"SUPPORT_PINS", 0},
          {"RP_E", s.rpe},
          {"CS_D", s.cs},
          {"TOP_SCREWS", 1}},
         {bush_bores,
          {"GP_D", "GP_E", "LP_E", true, "PLATE_H/2", "SUPPORT_PINS"},
          {"CS_D", "RP_E", "GP_E", true, "1.5*CS_D", "TOP_SCREWS"}}},
        {"mb_b_plate",
         "B_PLATE",
         s.w,
         s.l,
         s.b,
         joined(joined(guide_exps, return_exps), {{"CS_D", s.cs}}),
         {guide_bores, return_bores, {"CS_D", "RP_E", "GP_E", false, "1.5*CS_D"}}},
        {"mb_support",
         "SUPPORT_PLATE",
         s.w,
         s.l,
         s.sp,
         joined(return_exps, {{"GP_E", s.gpe}, {"CS_D", s.cs}, {"CS_CLR", screw_clr}}),
         {return_bores, clamped_bores}},
        {"mb_spacer",
         "SPACER_BLOCK",
         s.sbw,
         s.l,
         s.sb,
         {{"CS_D", s.cs}, {"CS_DEPTH", screw}, {"CS_E", s.cse}},
         // Two screws, on the side x = 0 only: the plate's far side holds none.
         {{"CS_D", "CS_E", "CS_E", false, "CS_DEPTH", "", true}}},
        {"mb_ej_retainer",
         "EJECTOR_RETAINER_PLATE",
         ej_w,
         s.l,
         s.er,
         {{"RP_D", s.rp},
          {"RP_E", s.rpe},
          {"SB_W", s.sbw},
          {"EJ_GAP", s.gap},
          {"GP_E", s.gpe},
          {"ES_D", s.es}},
         {{"RP_D", "RP_E-SB_W-EJ_GAP", "RP_E"}, with(ejector_x, "ES_D", "ES_D")}},
        {"mb_ej_plate",
         "EJECTOR_PLATE",
         ej_w,
         s.l,
         s.ep,
         {{"RP_E", s.rpe},
          {"SB_W", s.sbw},
          {"EJ_GAP", s.gap},
          {"GP_E", s.gpe},
          {"ES_D", s.es},
          {"CS_CLR", screw_clr}},
         {with(ejector_x, "ES_D+CS_CLR", "", "1.5*ES_D+CS_CLR", "ES_D")}},
        {"mb_bot_clamp",
         "BOTTOM_CLAMP_PLATE",
         s.w,
         s.l + 2 * s.ovh,
         s.cp,
         {{"CS_D", s.cs}, {"CS_CLR", screw_clr}, {"CS_E", s.cse}, {"CP_OVH", s.ovh}},
         {{"CS_D+CS_CLR", "CS_E", "CS_E+CP_OVH", false, "", "", false, "1.5*CS_D+CS_CLR", "CS_D"}}},
        {"mb_runner_plate", "RUNNER_STRIPPER_PLATE", s.w, s.l, s.r, support_exps, {support_bores}},
        {"mb_stripper",
         "STRIPPER_PLATE",
         s.w,
         s.l,
         s.s,
         joined(guide_exps, return_exps),
         {guide_bores, return_bores}},
    };
    const std::string parts_catalog = inch ? "ORTZ_MB_PARTS_IN" : "ORTZ_MB_PARTS";
    for (const Plate& p : plates)
        write_plate(f(p.stem, u), u, p.name, p.w, p.l, p.h, parts_catalog + "*Plates*Plate*", p.exps,
                    p.bores);
    // The pins the mold base's catalog of parts offers (its standard list) name their entry there.
    const std::string guide_dim = parts_catalog + "*Guide Elements*Guide Pin*",
                      return_dim = parts_catalog + "*Ejection*Return Pin*";
    write_round(f("mb_guide_pin", u), u, "GUIDE_PIN", "PIN_DIA", "PIN_LENGTH", s.gp, s.a + s.b - gap,
                guide_dim);
    write_bushing(f("mb_guide_bush", u), u, s.gp + bush, s.a, bush / 2, seat);
    write_round(f("mb_return_pin", u), u, "RETURN_PIN", "PIN_DIA", "PIN_LENGTH", s.rp,
                s.sb - s.ep + s.sp + s.b, return_dim);
    write_screw(f("mb_clamp_screw", u), u, "CLAMP_SCREW", s.cs, s.cp + screw);
    write_screw(f("mb_top_screw", u), u, "TOP_CLAMP_SCREW", s.cs, s.cp + 1.5 * s.cs);
    write_screw(f("mb_support_screw", u), u, "SUPPORT_SCREW", s.cs, s.sp + 1.5 * s.cs);
    write_screw(f("mb_ejector_screw", u), u, "EJECTOR_SCREW", s.es, s.ep + s.es);
    write_round(f("mb_support_pin", u), u, "SUPPORT_PIN", "PIN_DIA", "PIN_LENGTH", s.gp,
                s.a / 2 + s.r + s.cp);

    // The models the catalog of parts installs (other files than the mold base's own pins, so that a
    // pin added beside them is renamed into the project without a clash).
    const std::string parts = data + "/cavora/moldbase/" + u.folder + "/parts/";
    write_round(parts + f("guide_pin", u), u, "GUIDE_PIN", "PIN_DIA", "PIN_LENGTH", s.gp, s.a + s.b - gap, "",
                false);
    write_round(parts + f("return_pin", u), u, "RETURN_PIN", "PIN_DIA", "PIN_LENGTH", s.rp,
                s.sb - s.ep + s.sp + s.b, "", false);

    // The mold base's origin is the centre of its parting face (the A plate's underside); the
    // levels of the stack below it follow from the plate heights.
    auto stack = [&](bool three) {
        const std::string w0 = "-mold_w/2", l0 = "-mold_l/2", clamp_l0 = "-mold_l/2-CP_OVH";
        const std::string ej_x0 = "-mold_w/2+SB_W+EJ_GAP";
        std::vector<Placed> parts = {
            {f("mb_bot_clamp", u), "BOTTOM_CLAMP_PLATE", w0, clamp_l0, "Z_SB-CP_H"},
            {f("mb_spacer", u), "SPACER_BLOCK_1", w0, l0, "Z_SB"},
            // The second spacer block turned, its screws' side outwards too.
            {f("mb_spacer", u), "SPACER_BLOCK_2", "mold_w/2", "mold_l/2", "Z_SB", true},
            {f("mb_ej_plate", u), "EJECTOR_PLATE", ej_x0, l0, "Z_SB"},
            {f("mb_ej_retainer", u), "EJECTOR_RETAINER_PLATE", ej_x0, l0, "Z_SB+EP_H"},
            {f("mb_support", u), "SUPPORT_PLATE", w0, l0, "Z_B-SP_H"},
            {f("mb_b_plate", u), "B_PLATE", w0, l0, "Z_B"},
            {f("mb_a_plate", u), "A_PLATE", w0, l0, "0"},
            {f("mb_top_clamp", u), "TOP_CLAMP_PLATE", w0, clamp_l0, "Z_TC"},
        };
        if (three) parts.push_back({f("mb_stripper", u), "STRIPPER_PLATE", w0, l0, "-S_H"});
        auto add = [&](std::vector<Placed> more) { parts.insert(parts.end(), more.begin(), more.end()); };
        add(corners(f("mb_guide_pin", u), "GUIDE_PIN", "GP_E", "GP_E", "Z_B"));
        // The bushings hang from their heads at the A plate's top.
        add(corners(f("mb_guide_bush", u), "GUIDE_BUSHING", "GP_E", "GP_E", "A_H"));
        add(corners(f("mb_return_pin", u), "RETURN_PIN", "RP_E", "RP_E", "Z_SB+EP_H"));
        add(corners(f("mb_clamp_screw", u), "CLAMP_SCREW", "CS_E", "CS_E", "Z_SB-CP_H"));
        if (!three) add(corners(f("mb_top_screw", u), "TOP_CLAMP_SCREW", "RP_E", "GP_E", "Z_TC+CP_H", true));
        add(corners(f("mb_support_screw", u), "SUPPORT_SCREW", "RP_E", "GP_E", "Z_B-SP_H"));
        add(corners(f("mb_ejector_screw", u), "EJECTOR_SCREW", "RP_E", "GP_E", "Z_SB"));
        if (three) add(corners(f("mb_support_pin", u), "SUPPORT_PIN", "GP_E", "LP_E", "A_H/2"));
        return parts;
    };
    auto exps = [&](bool three) {
        std::vector<std::pair<std::string, std::string>> e = {{"mold_w", num(s.w)},
                                                              {"mold_l", num(s.l)},
                                                              {"A_H", num(s.a)},
                                                              {"B_H", num(s.b)},
                                                              {"CP_H", num(s.cp)},
                                                              {"SP_H", num(s.sp)},
                                                              {"SB_H", num(s.sb)},
                                                              {"SB_W", num(s.sbw)},
                                                              {"EP_H", num(s.ep)},
                                                              {"ER_H", num(s.er)},
                                                              {"GP_D", num(s.gp)},
                                                              // Catalog insets of the pins and screws
                                                              // from the plates' edges.
                                                              {"GP_E", num(s.gpe)},
                                                              {"RP_E", num(s.rpe)},
                                                              {"CS_E", num(s.cse)},
                                                              // Diameters of the return pins, of
                                                              // the screws of the clamping, A, B
                                                              // and support plates and of those of
                                                              // the ejector plates.
                                                              {"RP_D", num(s.rp)},
                                                              {"CS_D", num(s.cs)},
                                                              {"ES_D", num(s.es)},
                                                              // Overhang of the clamping plates at
                                                              // each end, the ejector plates' gap to
                                                              // the spacer blocks.
                                                              {"CP_OVH", num(s.ovh)},
                                                              {"EJ_GAP", num(s.gap)},
                                                              {"PIN_CLR", inch ? "0.02" : "0.5"},
                                                              // What an ejector pin needs beyond the
                                                              // height from its origin to the core.
                                                              {"EJB_off", "0"},
                                                              {"supp_pock", "1"}};
        if (three) {
            e.push_back({"R_H", num(s.r)});
            e.push_back({"S_H", num(s.s)});
            e.push_back({"LP_E", num(s.lpe)});
            e.push_back({"MB_RUNNER_GROUP", "1"});
        }
        // Levels of the stack: B plate, spacer blocks' underside, top clamping plate.
        e.push_back({"Z_B", three ? "-S_H-B_H" : "-B_H"});
        e.push_back({"Z_SB", "Z_B-SP_H-SB_H"});
        e.push_back({"Z_TC", three ? "A_H+MB_RUNNER_GROUP*R_H" : "A_H"});
        return e;
    };
    const std::string two = f("moldbase_2p", u), three = f("moldbase_3p", u), group = f("mb_runner_group", u);
    write_assembly(two, u, exps(false), {{"KQ_COMPONENT_NAME", "MOLD_BASE"}}, stack(false));
    // The runner group of the three-plate mold base: a sub-assembly a type can leave out (the top
    // clamping plate then sits on the A plate).
    write_assembly(group, u, {}, {{"MB_RUNNER_GROUP", "1"}, {"KQ_COMPONENT_NAME", "RUNNER_GROUP"}},
                   {{f("mb_runner_plate", u), "RUNNER_STRIPPER_PLATE", "0", "0", "0"}});
    std::vector<Placed> parts3 = stack(true);
    parts3.push_back({group, "RUNNER_GROUP", "-mold_w/2", "-mold_l/2", "A_H"});
    write_assembly(three, u, exps(true), {{"KQ_COMPONENT_NAME", "MOLD_BASE"}}, parts3);
    std::filesystem::current_path(before);
}

// The concept mold base's template: one block of the mold base's outer size.
void write_concept_template(const std::string& data, const char* file, int units, double scale) {
    const std::string path = data + "/cavora/templates/" + file;
    tag_t part = new_part(path, units);
    if (part == NULL_TAG) return;
    expression(part, "mold_w=" + num(200 * scale));
    expression(part, "mold_l=" + num(250 * scale));
    expression(part, "mold_h=" + num(300 * scale));
    expression(part, "PLATE_COUNT=8");
    const double corner[3] = {0, 0, 0};
    const char* const lengths[3] = {"mold_w", "mold_l", "mold_h"};
    tag_t block = NULL_TAG;
    ok(QX_MODL_create_block(corner, nullptr, lengths, &block), path);
    QX_ATTR_assign_string(part, "KQ_COMPONENT_NAME", "CONCEPT_MOLD_BASE");
    save_close(part, path);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: moldbasegen DATA_DIR\n");
        return 2;
    }
    const std::string data = std::filesystem::absolute(argv[1]).string();
    write_unit(data, Unit{"metric", "mm", QX_PART_UNITS_MM, 1.0});
    write_unit(data, Unit{"english", "in", QX_PART_UNITS_INCH, 1.0 / 25.4});
    write_concept_template(data, "moldbase_mm.prt", QX_PART_UNITS_MM, 1.0);
    write_concept_template(data, "moldbase_in.prt", QX_PART_UNITS_INCH, 1.0 / 25.4);
    return failures ? 1 : 0;
}
