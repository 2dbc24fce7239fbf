// housinggen: writes the housing sample projects of the shipped mold data tree through the host's
// part calls: a molded housing with its core and cavity inserts in millimetres, and a small cup
// with its inserts in inches.
//
//   housinggen DATA_DIR
//
// DATA_DIR is the source data folder (holding cavora/). Each project is a top part ("ZB_TOP")
// holding the layout ("ZB_LAYOUT": the inserts' extent in its expressions), the product and its
// two inserts, which are parted from the product: blocks around it, the product's volume taken
// out, split at the parting plane (z = 0 of the layout). The layout stands at the project's origin,
// where a mold base from the shipped library has the centre of its parting face. Run it again after changing
// the sizes below and commit the written ".prt" files.
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/expressions.h"
#include "qx/files.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/refsets.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

int failures = 0;

bool ok(int rc, const std::string& what) {
    if (rc != 0) {
        std::fprintf(stderr, "housinggen: %s: host code %d\n", what.c_str(), rc);
        ++failures;
    }
    return rc == 0;
}

std::string num(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

// A block body of the work part from its corner and its lengths.
tag_t block(double x, double y, double z, double dx, double dy, double dz) {
    const double corner[3] = {x, y, z};
    const std::string a = num(dx), b = num(dy), c = num(dz);
    const char* const lengths[3] = {a.c_str(), b.c_str(), c.c_str()};
    tag_t feature = NULL_TAG, body = NULL_TAG;
    if (ok(QX_MODL_create_block(corner, nullptr, lengths, &feature), "block"))
        QX_MODL_ask_feat_body(feature, &body);
    return body;
}

// A cylinder body standing on (x, y, z), up.
tag_t cylinder(double x, double y, double z, double height, double diameter) {
    const double origin[3] = {x, y, z}, up[3] = {0, 0, 1};
    const std::string h = num(height), d = num(diameter);
    tag_t feature = NULL_TAG, body = NULL_TAG;
    if (ok(QX_MODL_create_cylinder(origin, up, h.c_str(), d.c_str(), &feature), "cylinder"))
        QX_MODL_ask_feat_body(feature, &body);
    return body;
}

void unite(tag_t target, const std::vector<tag_t>& tools) {
    tag_t feature = NULL_TAG;
    ok(QX_MODL_create_unite(target, static_cast<int>(tools.size()), tools.data(), &feature), "unite");
}

void subtract(tag_t target, const std::vector<tag_t>& tools) {
    tag_t feature = NULL_TAG;
    ok(QX_MODL_create_subtract(target, static_cast<int>(tools.size()), tools.data(), &feature), "subtract");
}

void set_attributes(tag_t part, const Attributes& attributes) {
    for (const auto& [title, value] : attributes)
        ok(QX_ATTR_assign_string(part, title.c_str(), value.c_str()), title);
}

// A molded product open at the bottom: a shell of the outer box with walls `wall` thick, its rim
// on z = 0, with screw bosses (each with its core hole from the rim up) and ribs hanging from the
// inside of the top wall. Lengths in the part's units; the box is centred on the origin.
struct Product {
    double length, width, height, wall;
    std::vector<std::pair<double, double>> bosses; // centres
    double boss_d, boss_hole_d, boss_foot;         // the boss ends boss_foot above the rim
    std::vector<double> ribs;                      // x of ribs running along y
    double rib_thickness, rib_height;
};

// Where the core hole of a boss ends, from the rim.
double boss_hole_top(const Product& p) {
    return p.boss_foot - p.wall / 4 + (p.height - p.wall - p.boss_foot) * 0.8;
}

// The product's solid body in the work part.
tag_t product_body(const Product& p) {
    const double x0 = -p.length / 2, y0 = -p.width / 2, w = p.wall;
    tag_t shell = block(x0, y0, 0, p.length, p.width, p.height);
    subtract(shell, {block(x0 + w, y0 + w, -w, p.length - 2 * w, p.width - 2 * w, p.height)});
    // Bosses and ribs reach a quarter wall into the walls they grow from, so that they unite.
    const double inside = p.height - w, overlap = w / 4;
    std::vector<tag_t> grown;
    for (const auto& [x, y] : p.bosses)
        grown.push_back(cylinder(x, y, p.boss_foot, inside - p.boss_foot + overlap, p.boss_d));
    for (double x : p.ribs)
        grown.push_back(block(x - p.rib_thickness / 2, y0 + w - overlap, inside - p.rib_height,
                              p.rib_thickness, p.width - 2 * w + 2 * overlap, p.rib_height + overlap));
    if (!grown.empty()) unite(shell, grown);
    std::vector<tag_t> holes;
    for (const auto& [x, y] : p.bosses)
        holes.push_back(
            cylinder(x, y, p.boss_foot - overlap, boss_hole_top(p) - (p.boss_foot - overlap), p.boss_hole_d));
    if (!holes.empty()) subtract(shell, holes);
    return shell;
}

// Names the edge of the body's parting face that starts at its corner (x0, y0) and runs along x,
// where a hole report's ordinate origin goes.
void name_origin_edge(tag_t body, double x0, double y0, double length) {
    int n = 0;
    tag_t* edges = nullptr;
    if (!ok(QX_MODL_ask_body_edges(body, &n, &edges), "edges")) return;
    auto at = [](const double* p, double x, double y) {
        return std::abs(p[0] - x) < 1e-9 && std::abs(p[1] - y) < 1e-9 && std::abs(p[2]) < 1e-9;
    };
    for (int i = 0; i < n; ++i) {
        double p1[3], p2[3];
        int vertices = 0;
        if (QX_MODL_ask_edge_verts(edges[i], p1, p2, &vertices) != 0 || vertices != 2) continue;
        if ((at(p1, x0, y0) && at(p2, x0 + length, y0)) || (at(p2, x0, y0) && at(p1, x0 + length, y0)))
            ok(QX_OBJ_set_name(edges[i], "INSERT_ORIGIN_EDGE"), "edge name");
    }
    QX_free(edges);
}

void save_and_close(tag_t part, const std::string& path) {
    ok(QX_PART_save(part), path);
    QX_PART_close(part, 1);
}

tag_t new_part(const std::string& path, int units) {
    std::filesystem::remove(path);
    tag_t part = NULL_TAG;
    ok(QX_PART_new(path.c_str(), units, &part), path);
    return part;
}

// The inserts' block around the product: `margin` beyond it in x and y, `below` under the parting
// plane and `above` over it.
struct Inserts {
    double margin, below, above;
};

struct Component {
    std::string file;
    std::string name;
    double origin[3];
    std::string refset = ""; // the reference set shown ("" the whole part)
};

void write_assembly(const std::string& file, int units, const Attributes& attributes,
                    const std::vector<std::string>& expressions, const std::vector<Component>& components) {
    tag_t part = new_part(file, units);
    if (part == NULL_TAG) return;
    set_attributes(part, attributes);
    for (const std::string& e : expressions) {
        tag_t exp = NULL_TAG;
        ok(QX_EXP_create_in_part(part, e.c_str(), &exp), e);
    }
    for (const Component& c : components) {
        const double axes[6] = {1, 0, 0, 0, 1, 0};
        tag_t instance = NULL_TAG;
        ok(QX_ASSEM_add_part_to_assembly(part, c.file.c_str(), c.refset.c_str(), c.name.c_str(), c.origin,
                                         axes, -1, &instance, nullptr),
           c.name);
    }
    save_and_close(part, file);
}

// The core pins that form the bosses' holes: a pin of the hole's diameter fitted in a hole through
// the core, its head seated in a counterbore of the core's back face (held down by the plate the
// core stands on), its tip where the boss's hole ends.
struct CorePin {
    double head_d, head_thickness;
    double seat_clearance; // on the counterbore's diameter
};

// The core pin's body in the work part: its head on z = 0, the shank up to `length`.
tag_t core_pin_body(const Product& p, const CorePin& pin, double length) {
    tag_t body = cylinder(0, 0, 0, pin.head_thickness, pin.head_d);
    unite(body, {cylinder(0, 0, pin.head_thickness / 2, length - pin.head_thickness / 2, p.boss_hole_d)});
    return body;
}

struct Project {
    std::string folder; // below cavora/
    std::string name;   // the project name, the stem of every file
    int units;
    Product product;
    Inserts inserts;
    CorePin core_pin;
    const char* material;
    double layout_origin[3]; // where the top part places the layout
};

// The project's parts, in its folder (components are named by file name alone, so that the project
// opens wherever it is copied).
void write_project(const std::string& data, const Project& pj) {
    const std::string folder = data + "/cavora/" + pj.folder;
    std::filesystem::create_directories(folder);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    const Product& p = pj.product;
    const Inserts& in = pj.inserts;
    const double ix = p.length + 2 * in.margin, iy = p.width + 2 * in.margin;
    const std::string product = pj.name + "_product.prt", core = pj.name + "_core.prt",
                      cavity = pj.name + "_cavity.prt", core_pin = pj.name + "_core_pin.prt";
    const double pin_length = in.below + boss_hole_top(p);
    const std::string size = num(ix) + "x" + num(iy) + "x";

    tag_t part = new_part(product, pj.units);
    if (part != NULL_TAG) {
        product_body(p);
        set_attributes(part, {{"KQ_COMPONENT_NAME", "PRODUCT"}, {"KQ_SIDE", "A"}, {"MATERIAL", "PC/ABS"}});
        // The product node's mark: no pocket search takes the product (or a component of it) as a
        // plate to cut.
        ok(QX_ATTR_assign_integer(part, "ZB_PROD", 1), "ZB_PROD");
        save_and_close(part, product);
    }
    // The core: the block under the parting plane with the product's outer box on it, less the
    // product (so the inside of the shell, its boss holes and rib slots, stays core steel).
    part = new_part(core, pj.units);
    if (part != NULL_TAG) {
        tag_t body = block(-ix / 2, -iy / 2, -in.below, ix, iy, in.below);
        unite(body, {block(-p.length / 2, -p.width / 2, -p.wall, p.length, p.width, p.height + p.wall)});
        subtract(body, {product_body(p)});
        // The bosses' core pins' holes through the core (the steel the bosses' holes left standing
        // goes with them), their heads' counterbores in the back face.
        const CorePin& cp = pj.core_pin;
        std::vector<tag_t> pin_holes;
        for (const auto& [x, y] : p.bosses) {
            pin_holes.push_back(cylinder(x, y, -in.below - 1, pin_length + 2, p.boss_hole_d));
            pin_holes.push_back(
                cylinder(x, y, -in.below - 1, cp.head_thickness + 1, cp.head_d + cp.seat_clearance));
        }
        if (!pin_holes.empty()) subtract(body, pin_holes);
        name_origin_edge(body, -ix / 2, -iy / 2, ix);
        set_attributes(part, {{"KQ_COMPONENT_NAME", "CORE"},
                              {"KQ_SIDE", "B"},
                              {"MATERIAL", pj.material},
                              {"CATALOG", size + num(in.below)}});
        ok(QX_PART_save(part), core);
        QX_PART_close(part, 1);
        // An earlier version of the core that no assembly uses any more: a part of its own.
        ok(QX_PART_copy_file_as_new_part(core.c_str(), (pj.name + "_core_v1.prt").c_str(),
                                         QX_FILE_COPY_REPLACE),
           core);
    }
    if (!p.bosses.empty()) {
        part = new_part(core_pin, pj.units);
        if (part != NULL_TAG) {
            core_pin_body(p, pj.core_pin, pin_length);
            set_attributes(part, {{"KQ_COMPONENT_NAME", "CORE_PIN"},
                                  {"KQ_SIDE", "B"},
                                  {"MATERIAL", "1.2210"},
                                  {"CATALOG", "CORE-PIN-" + num(p.boss_hole_d) + "x" + num(pin_length)}});
            save_and_close(part, core_pin);
        }
    }
    // The cavity: the block over the parting plane less the product's outer box.
    part = new_part(cavity, pj.units);
    if (part != NULL_TAG) {
        tag_t body = block(-ix / 2, -iy / 2, 0, ix, iy, in.above);
        subtract(body, {block(-p.length / 2, -p.width / 2, -p.wall, p.length, p.width, p.height + p.wall)});
        set_attributes(part, {{"KQ_COMPONENT_NAME", "CAVITY"},
                              {"KQ_SIDE", "A"},
                              {"MATERIAL", pj.material},
                              {"CATALOG", size + num(in.above)}});
        save_and_close(part, cavity);
    }
    // The trim part: the parting surfaces that cooling baffles are cut to, the core's under the
    // product's top wall (also the core's seed sheet) and the cavity's on its top face, as sheets
    // offset from the faces of two blanked blocks.
    const std::string trim = pj.name + "_trim.prt";
    part = new_part(trim, pj.units);
    if (part != NULL_TAG) {
        const double w = p.wall;
        const tag_t inner =
            block(-p.length / 2 + w, -p.width / 2 + w, 0, p.length - 2 * w, p.width - 2 * w, p.height - w);
        const tag_t outer = block(-p.length / 2, -p.width / 2, 0, p.length, p.width, p.height);
        for (const auto& [body, name] :
             {std::pair{inner, "CORE_TRIM_SHEET"}, std::pair{inner, "CORE_SEED_SHEET"},
              std::pair{outer, "CAVITY_TRIM_SHEET"}}) {
            int n = 0;
            tag_t* faces = nullptr;
            if (!ok(QX_MODL_ask_body_faces(body, &n, &faces), name)) continue;
            for (int i = 0; i < n; ++i) {
                double range[4], uv[2], point[3], normal[3];
                QX_MODL_ask_face_uv_minmax(faces[i], range);
                uv[0] = (range[0] + range[1]) / 2;
                uv[1] = (range[2] + range[3]) / 2;
                QX_MODL_ask_face_props(faces[i], uv, point, normal);
                if (normal[2] < 0.5) continue;
                tag_t sheet = NULL_TAG;
                if (ok(QX_MODL_create_offset_surface(faces[i], "0", &sheet), name))
                    QX_OBJ_set_name(sheet, name);
                // The seed sheet is looked up as a body of its name.
                tag_t sheet_body = NULL_TAG;
                if (std::string(name) == "CORE_SEED_SHEET" &&
                    ok(QX_MODL_ask_feat_body(sheet, &sheet_body), name))
                    QX_OBJ_set_name(sheet_body, name);
            }
            QX_free(faces);
            int colour = 0, layer = 0, blanked = 0;
            QX_MODL_ask_body_display(body, &colour, &layer, &blanked);
            QX_MODL_set_body_display(body, colour, layer, 1);
        }
        // It is the parting part too: the product's shrinkage, and the core's seed sheet that the
        // ejector pins are to reach.
        set_attributes(part, {{"ZB_TRIM_PART", "1"},
                              {"KQ_COMPONENT_NAME", "TRIM"},
                              {"KQ_SIDE", "hide"},
                              {"ZB_SHRINKAGE", "1"}});
        save_and_close(part, trim);
    }
    // The inserts' pocket: their box as the tool body ("FALSE") that the pocket command cuts into
    // the mold base's plates; the part shows nothing ("TRUE" is empty).
    const std::string pocket = pj.name + "_pocket.prt";
    part = new_part(pocket, pj.units);
    if (part != NULL_TAG) {
        tag_t body = block(-ix / 2, -iy / 2, -in.below, ix, iy, in.below + in.above);
        tag_t set = NULL_TAG;
        ok(QX_ASSEM_create_ref_set("FALSE", nullptr, nullptr, &body, 1, &set), "FALSE");
        ok(QX_ASSEM_create_ref_set("TRUE", nullptr, nullptr, nullptr, 0, &set), "TRUE");
        set_attributes(part, {{"KQ_COMPONENT_NAME", "INSERT_POCKET"}, {"KQ_SIDE", "hide"}});
        save_and_close(part, pocket);
    }
    // The layout: the inserts' extent, which the mold-base dialog shows.
    const std::string layout = pj.name + "_layout.prt", top = pj.name + "_top.prt";
    write_assembly(layout, pj.units, {{"ZB_LAYOUT", "1"}, {"KQ_COMPONENT_NAME", "LAYOUT"}},
                   {"zb_layout_x1=" + num(ix / 2), "zb_layout_x0=" + num(-ix / 2),
                    "zb_layout_y1=" + num(iy / 2), "zb_layout_y0=" + num(-iy / 2),
                    "zb_layout_z1=" + num(in.above), "zb_layout_z0=" + num(-in.below)},
                   {});
    // The product and the inserts stand beside the layout, each with its own side, so that a
    // drawing view of one tool half shows its insert alone.
    const double* at = pj.layout_origin;
    std::vector<Component> components = {
        {layout, "LAYOUT", {at[0], at[1], at[2]}}, {product, "PRODUCT", {at[0], at[1], at[2]}},
        {core, "CORE", {at[0], at[1], at[2]}},     {cavity, "CAVITY", {at[0], at[1], at[2]}},
        {trim, "TRIM", {at[0], at[1], at[2]}},     {pocket, "INSERT_POCKET", {at[0], at[1], at[2]}, "TRUE"}};
    // The core pins stand on the core's back face, their heads in its counterbores.
    for (std::size_t i = 0; i < p.bosses.size(); ++i)
        components.push_back({core_pin,
                              "CORE_PIN_" + std::to_string(i + 1),
                              {at[0] + p.bosses[i].first, at[1] + p.bosses[i].second, at[2] - in.below}});
    write_assembly(top, pj.units,
                   {{"ZB_TOP", pj.name}, {"ZB_PROJECT_NAME", pj.name}, {"ZB_PROJECT", pj.name}}, {},
                   components);
    std::filesystem::current_path(before);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: housinggen DATA_DIR\n");
        return 2;
    }
    const std::string data = argv[1];
    // A 120 x 80 x 30 housing with 2 mm walls, four screw bosses and two ribs, in inserts of
    // 160 x 120 (25 under the parting plane, 40 over it), at the origin of the project: where the
    // shipped mold bases have the centre of their parting face.
    write_project(
        data,
        Project{
            "housing_project",
            "housing",
            QX_PART_UNITS_MM,
            Product{
                120, 80, 30, 2, {{-48, -28}, {48, -28}, {-48, 28}, {48, 28}}, 8, 3.2, 4, {-20, 20}, 1.5, 15},
            Inserts{20, 25, 40},
            CorePin{6, 3, 0.5},
            "1.2738",
            {0, 0, 0}});
    // A 3 x 2 x 1 inch cup with 0.08 inch walls and one rib, in inserts of 4 x 3 inches (1 under
    // the parting plane, 1.25 over it: thinner than the smallest inch A plate, 1.5, so that the
    // cavity insert's pocket has a floor), at the origin of the project.
    write_project(data, Project{"housing_inch",
                                "cup",
                                QX_PART_UNITS_INCH,
                                Product{3, 2, 1, 0.08, {}, 0, 0, 0, {0}, 0.06, 0.5},
                                Inserts{0.5, 1, 1.25},
                                CorePin{},
                                "P20",
                                {0, 0, 0}});
    return failures ? 1 : 0;
}
