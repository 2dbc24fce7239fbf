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
// its own expressions PLATE_W, PLATE_L and PLATE_H; the type's data sheet links them to the mold
// base's expressions when the mold base is applied. Run it again after changing the lists below and
// commit the written ".prt" files.
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/expressions.h"
#include "qx/modeling.h"
#include "qx/parts.h"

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

// Default sizes of the templates (the first record of each size sheet), in millimetres.
struct Sizes {
    double w = 200, l = 250, a = 40, b = 40, cp = 25, sp = 30, sb = 70, sbw = 38, ep = 15, er = 12, gp = 16,
           r = 20, s = 25;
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

void save_close(tag_t part, const std::string& path) {
    ok(QX_PART_save(part), path);
    QX_PART_close(part, 1);
}

// A plate: a block of its own expressions.
void write_plate(const std::string& path, const Unit& u, const char* name, double w, double l, double h) {
    tag_t part = new_part(path, u.units);
    if (part == NULL_TAG) return;
    expression(part, "PLATE_W=" + num(w * u.scale));
    expression(part, "PLATE_L=" + num(l * u.scale));
    expression(part, "PLATE_H=" + num(h * u.scale));
    const double corner[3] = {0, 0, 0};
    const char* const lengths[3] = {"PLATE_W", "PLATE_L", "PLATE_H"};
    tag_t block = NULL_TAG;
    ok(QX_MODL_create_block(corner, nullptr, lengths, &block), path);
    QX_ATTR_assign_string(part, "KQ_COMPONENT_NAME", name);
    QX_ATTR_assign_string(part, "KQ_COMPONENT_TYPE", "3");
    QX_ATTR_assign_string(part, "CATALOG", name);
    QX_ATTR_assign_string(part, "MATERIAL", "1.1730");
    save_close(part, path);
}

// A round standard part of the mold base: a cylinder of its own expressions.
void write_round(const std::string& path, const Unit& u, const char* name, const char* dia, const char* len,
                 double d, double l) {
    tag_t part = new_part(path, u.units);
    if (part == NULL_TAG) return;
    expression(part, std::string(dia) + "=" + num(d * u.scale));
    expression(part, std::string(len) + "=" + num(l * u.scale));
    expression(part, "supp_pock=0");
    const double origin[3] = {0, 0, 0}, direction[3] = {0, 0, 1};
    tag_t cylinder = NULL_TAG;
    ok(QX_MODL_create_cylinder(origin, direction, len, dia, &cylinder), path);
    QX_ATTR_assign_string(part, "KQ_COMPONENT_NAME", name);
    QX_ATTR_assign_string(part, "KQ_COMPONENT_TYPE", "3");
    QX_ATTR_assign_string(part, "CATALOG", name);
    save_close(part, path);
}

struct Placed {
    std::string file;
    std::string name;
    double x, y, z; // millimetres
};

void write_assembly(const std::string& path, const Unit& u,
                    const std::vector<std::pair<std::string, std::string>>& exps,
                    const std::vector<std::pair<std::string, std::string>>& attributes,
                    const std::vector<Placed>& parts) {
    tag_t part = new_part(path, u.units);
    if (part == NULL_TAG) return;
    for (const auto& [name, rhs] : exps)
        expression(part, name + "=" + rhs);
    for (const auto& [title, value] : attributes)
        QX_ATTR_assign_string(part, title.c_str(), value.c_str());
    std::vector<tag_t> loaded;
    for (const Placed& p : parts) {
        double origin[3] = {p.x * u.scale, p.y * u.scale, p.z * u.scale}, axes[6] = {1, 0, 0, 0, 1, 0};
        tag_t instance = NULL_TAG;
        ok(QX_ASSEM_add_part_to_assembly(part, p.file.c_str(), "", p.name.c_str(), origin, axes, -1,
                                         &instance, nullptr),
           p.name);
    }
    save_close(part, path);
}

std::string f(const char* stem, const Unit& u) {
    return std::string(stem) + "_" + u.suffix + ".prt";
}

void write_unit(const std::string& data, const Unit& u) {
    const std::string folder = data + "/cavora/moldbase/" + u.folder + "/ortz";
    std::filesystem::create_directories(folder);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    Sizes s;
    if (u.units == QX_PART_UNITS_INCH) {
        // The inch catalogs' first size (7.875 x 9.875 in) and plates in whole fractions.
        s = Sizes{200.025, 250.825, 38.1, 38.1, 25.4, 31.75, 69.85, 38.1, 15.875, 12.7, 15.875, 19.05, 25.4};
    }
    // Plates and standard parts of both types.
    struct Plate {
        const char* stem;
        const char* name;
        double w, l, h;
    };
    const std::vector<Plate> plates = {
        {"mb_top_clamp", "TOP_CLAMP_PLATE", s.w, s.l + 50, s.cp},
        {"mb_a_plate", "A_PLATE", s.w, s.l, s.a},
        {"mb_b_plate", "B_PLATE", s.w, s.l, s.b},
        {"mb_support", "SUPPORT_PLATE", s.w, s.l, s.sp},
        {"mb_spacer", "SPACER_BLOCK", s.sbw, s.l, s.sb},
        {"mb_ej_retainer", "EJECTOR_RETAINER_PLATE", s.w - 2 * s.sbw - 10, s.l, s.er},
        {"mb_ej_plate", "EJECTOR_PLATE", s.w - 2 * s.sbw - 10, s.l, s.ep},
        {"mb_bot_clamp", "BOTTOM_CLAMP_PLATE", s.w, s.l + 50, s.cp},
        {"mb_runner_plate", "RUNNER_STRIPPER_PLATE", s.w, s.l, s.r},
        {"mb_stripper", "STRIPPER_PLATE", s.w, s.l, s.s},
    };
    for (const Plate& p : plates)
        write_plate(f(p.stem, u), u, p.name, p.w, p.l, p.h);
    write_round(f("mb_guide_pin", u), u, "GUIDE_PIN", "PIN_DIA", "PIN_LENGTH", s.gp, s.a + s.b - 10);
    write_round(f("mb_guide_bush", u), u, "GUIDE_BUSHING", "BUSH_DIA", "BUSH_LENGTH", s.gp + 8, s.b);
    write_round(f("mb_return_pin", u), u, "RETURN_PIN", "PIN_DIA", "PIN_LENGTH", 12,
                s.sb - s.ep - s.er + s.sp + s.b);
    write_round(f("mb_clamp_screw", u), u, "CLAMP_SCREW", "SCREW_DIA", "SCREW_LENGTH", 12, s.cp + 20);

    // The stack from the bottom clamping plate up (millimetres).
    double z_sb = s.cp, z_sp = s.cp + s.sb, z_b = z_sp + s.sp, z_a = z_b + s.b;
    double x_in = s.sbw + 5;
    auto corners = [&](const std::string& file, const char* name, double inset, double z) {
        std::vector<Placed> out;
        const double xs[2] = {inset, s.w - inset}, ys[2] = {inset, s.l - inset};
        int n = 1;
        for (double x : xs)
            for (double y : ys)
                out.push_back({file, std::string(name) + "_" + std::to_string(n++), x, y, z});
        return out;
    };
    auto plate_stack = [&](double z_top) {
        std::vector<Placed> parts = {
            {f("mb_bot_clamp", u), "BOTTOM_CLAMP_PLATE", 0, -25, 0},
            {f("mb_spacer", u), "SPACER_BLOCK_1", 0, 0, z_sb},
            {f("mb_spacer", u), "SPACER_BLOCK_2", s.w - s.sbw, 0, z_sb},
            {f("mb_ej_plate", u), "EJECTOR_PLATE", x_in, 0, z_sb},
            {f("mb_ej_retainer", u), "EJECTOR_RETAINER_PLATE", x_in, 0, z_sb + s.ep},
            {f("mb_support", u), "SUPPORT_PLATE", 0, 0, z_sp},
            {f("mb_b_plate", u), "B_PLATE", 0, 0, z_b},
            {f("mb_a_plate", u), "A_PLATE", 0, 0, z_a},
            {f("mb_top_clamp", u), "TOP_CLAMP_PLATE", 0, -25, z_top},
        };
        for (auto& p : corners(f("mb_guide_pin", u), "GUIDE_PIN", 20, z_b))
            parts.push_back(p);
        for (auto& p : corners(f("mb_guide_bush", u), "GUIDE_BUSHING", 20, z_a))
            parts.push_back(p);
        for (auto& p : corners(f("mb_return_pin", u), "RETURN_PIN", s.sbw + 15, z_sb + s.ep))
            parts.push_back(p);
        for (auto& p : corners(f("mb_clamp_screw", u), "CLAMP_SCREW", 10, 0))
            parts.push_back(p);
        return parts;
    };
    auto exps = [&](bool three) {
        std::vector<std::pair<std::string, std::string>> e = {{"mold_w", num(s.w * u.scale)},
                                                              {"mold_l", num(s.l * u.scale)},
                                                              {"A_H", num(s.a * u.scale)},
                                                              {"B_H", num(s.b * u.scale)},
                                                              {"CP_H", num(s.cp * u.scale)},
                                                              {"SP_H", num(s.sp * u.scale)},
                                                              {"SB_H", num(s.sb * u.scale)},
                                                              {"SB_W", num(s.sbw * u.scale)},
                                                              {"EP_H", num(s.ep * u.scale)},
                                                              {"ER_H", num(s.er * u.scale)},
                                                              {"GP_D", num(s.gp * u.scale)},
                                                              {"PIN_CLR", num(0.5 * u.scale)},
                                                              // What an ejector pin needs beyond the
                                                              // height from its origin to the core.
                                                              {"EJB_off", "0"},
                                                              {"supp_pock", "1"}};
        if (three) {
            e.push_back({"R_H", num(s.r * u.scale)});
            e.push_back({"S_H", num(s.s * u.scale)});
        }
        return e;
    };
    const std::string two = f("moldbase_2p", u), three = f("moldbase_3p", u), group = f("mb_runner_group", u);
    write_assembly(two, u, exps(false), {{"KQ_COMPONENT_NAME", "MOLD_BASE"}}, plate_stack(z_a + s.a));
    // The runner group of the three-plate mold base: a sub-assembly a type can leave out.
    write_assembly(group, u, {}, {{"MB_RUNNER_GROUP", "1"}, {"KQ_COMPONENT_NAME", "RUNNER_GROUP"}},
                   {{f("mb_stripper", u), "STRIPPER_PLATE", 0, 0, z_a + s.a},
                    {f("mb_runner_plate", u), "RUNNER_STRIPPER_PLATE", 0, 0, z_a + s.a + s.s}});
    std::vector<Placed> parts3 = plate_stack(z_a + s.a + s.s + s.r);
    parts3.push_back({group, "RUNNER_GROUP", 0, 0, 0});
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
    const std::string data = argv[1];
    write_unit(data, Unit{"metric", "mm", QX_PART_UNITS_MM, 1.0});
    write_unit(data, Unit{"english", "in", QX_PART_UNITS_INCH, 1.0 / 25.4});
    write_concept_template(data, "moldbase_mm.prt", QX_PART_UNITS_MM, 1.0);
    write_concept_template(data, "moldbase_in.prt", QX_PART_UNITS_INCH, 1.0 / 25.4);
    return failures ? 1 : 0;
}
