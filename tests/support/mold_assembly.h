// A small mold assembly built through the host's own part, modelling and assembly calls, for the
// drafting tests and benchmarks: a top part with a plate, two occurrences of one pin, and an
// ejector sub-assembly holding a screw. Header only: the suites that use it link the host.
//
// In the top part's coordinates the plate spans x 0..100, y 0..80, z 0..20; the pins are
// cylinders of diameter 4 standing on it at (12, 12) and (82, 62) up to z = 60; the screw is a
// cylinder of diameter 4 at (42, 42) from z = -10 to 0. The assembly's extent is x 0..100,
// y 0..80, z -10..60 and its centre (50, 40, 25).
#pragma once

#include "qx/assemblies.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/parts.h"
#include "qx/udobj.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

// A new, empty part in memory. The work and displayed parts stay what they were (the new part
// takes them when there were none).
inline tag_t new_part(const std::string& file_spec, int units = 1) {
    tag_t work = CONTEXT_ask_work_part(), display = QX_PART_ask_display_part();
    tag_t part = 0;
    if (QX_PART_new(file_spec.c_str(), units, &part) != 0) return 0;
    if (work != 0) ASSY_set_work_part(work);
    if (display != 0) PART_set_displayed_part(display);
    return part;
}

// Runs `make` with `part` as the work part, then gives the work part back.
template <typename F> auto in_work_part(tag_t part, F make) {
    tag_t work = CONTEXT_ask_work_part();
    ASSY_set_work_part(part);
    auto made = make();
    if (work != 0) ASSY_set_work_part(work);
    return made;
}

// A block feature's body in the work part.
inline tag_t block_body(const std::array<double, 3>& corner, const char* dx, const char* dy, const char* dz) {
    const char* lengths[3] = {dx, dy, dz};
    tag_t feature = 0, body = 0;
    if (QX_MODL_create_block(corner.data(), nullptr, lengths, &feature) != 0) return 0;
    QX_MODL_ask_feat_body(feature, &body);
    return body;
}

// A cylinder feature's body in the work part, standing on `origin` along +Z.
inline tag_t cylinder_body(const std::array<double, 3>& origin, const char* height, const char* diameter) {
    const double up[3] = {0, 0, 1};
    tag_t feature = 0, body = 0;
    if (QX_MODL_create_cylinder(origin.data(), up, height, diameter, &feature) != 0) return 0;
    QX_MODL_ask_feat_body(feature, &body);
    return body;
}

// A through hole of diameter `d` drilled down from the top face z = `top` of a body.
inline tag_t drill(tag_t body, double x, double y, double top, const char* d) {
    QX_MODL_hole_t h{};
    h.target = body;
    h.kind = QX_MODL_SIMPLE_HOLE;
    h.through = 1;
    h.position[0] = x;
    h.position[1] = y;
    h.position[2] = top;
    h.direction[2] = -1.0;
    h.diameter = d;
    tag_t feature = 0;
    return QX_MODL_create_hole(&h, &feature) == 0 ? feature : 0;
}

// Adds `child` to `parent` as the component `name`, moved by `origin` (axes kept), and returns its
// part occurrence: under the parent's root occurrence, or under `parent_occurrence` when the
// parent is itself seen through one.
inline tag_t add_component(tag_t parent, tag_t child, const std::string& name,
                           const std::array<double, 3>& origin, tag_t parent_occurrence = 0) {
    char file[QX_FSPEC_BUFSIZE] = "";
    QX_PART_ask_part_name(child, file);
    const double axes[6] = {1, 0, 0, 0, 1, 0};
    tag_t instance = 0;
    if (QX_ASSEM_add_part_to_assembly(parent, file, "", name.c_str(), origin.data(), axes, -1, &instance,
                                      nullptr) != 0)
        return 0;
    tag_t from = parent_occurrence != 0 ? parent_occurrence : QX_ASSEM_ask_root_part_occ(parent);
    return QX_ASSEM_find_occurrence(from, instance);
}

struct MoldAssembly {
    tag_t top = 0, plate_part = 0, pin_part = 0, sub_part = 0, screw_part = 0;
    tag_t plate = 0, pin1 = 0, pin2 = 0, sub = 0, screw = 0;            // part occurrences
    tag_t plate_body = 0, pin1_body = 0, pin2_body = 0, screw_body = 0; // body occurrences
};

inline MoldAssembly build_mold_assembly() {
    MoldAssembly a;
    a.top = new_part("C:\\proj\\mold_top.prt");
    a.plate_part = new_part("C:\\proj\\plate.prt");
    a.pin_part = new_part("C:\\proj\\pin.prt");
    a.sub_part = new_part("C:\\proj\\ejector_sub.prt");
    a.screw_part = new_part("C:\\proj\\screw.prt");
    tag_t plate = in_work_part(a.plate_part, [] { return block_body({0, 0, 0}, "100", "80", "20"); });
    tag_t pin = in_work_part(a.pin_part, [] { return cylinder_body({0, 0, 0}, "40", "4"); });
    tag_t screw = in_work_part(a.screw_part, [] { return cylinder_body({0, 0, 0}, "10", "4"); });
    a.plate = add_component(a.top, a.plate_part, "PLATE", {0, 0, 0});
    a.pin1 = add_component(a.top, a.pin_part, "PIN_1", {12, 12, 20});
    a.pin2 = add_component(a.top, a.pin_part, "PIN_2", {82, 62, 20});
    add_component(a.sub_part, a.screw_part, "SCREW", {42, 42, -10});
    a.sub = add_component(a.top, a.sub_part, "EJECTOR", {0, 0, 0});
    // The screw as the top part sees it: the sub-assembly's component through the EJECTOR occurrence.
    tag_t* kids = nullptr;
    int n = QX_ASSEM_ask_part_occ_children(a.sub, &kids);
    if (n > 0 && kids != nullptr) a.screw = kids[0];
    QX_free(kids);
    a.plate_body = QX_ASSEM_find_occurrence(a.plate, plate);
    a.pin1_body = QX_ASSEM_find_occurrence(a.pin1, pin);
    a.pin2_body = QX_ASSEM_find_occurrence(a.pin2, pin);
    a.screw_body = QX_ASSEM_find_occurrence(a.screw, screw);
    return a;
}

// The edge of a body that `pick` chooses (given the edge in the prototype's coordinates), seen
// through the part occurrence of a body occurrence; 0 when none is chosen.
template <typename Pick> tag_t edge_seen(tag_t body_occurrence, Pick pick) {
    tag_t part_occurrence = QX_ASSEM_ask_part_occurrence(body_occurrence);
    tag_t body = QX_ASSEM_ask_prototype_of_occ(body_occurrence);
    int n = 0;
    tag_t* edges = nullptr;
    if (QX_MODL_ask_body_edges(body, &n, &edges) != 0) return 0;
    tag_t chosen = 0;
    for (int i = 0; i < n && chosen == 0; ++i) {
        if (pick(edges[i])) chosen = edges[i];
    }
    QX_free(edges);
    return chosen == 0 ? 0 : QX_ASSEM_find_occurrence(part_occurrence, chosen);
}

// The data of a user-defined object as the host hands it out; false when it cannot be read.
struct UdoData {
    std::vector<std::pair<int, tag_t>> links; // grouped by link type, as the host keeps them
    std::vector<int> ints;
    std::vector<double> doubles;
    std::vector<std::string> strings;
};

inline bool read_udo(tag_t udo, UdoData* out) {
    QX_UDOBJ_all_data_t data{};
    if (UDOBJ_ask_udo_data(udo, &data) != 0) return false;
    *out = UdoData{};
    for (int i = 0; i < data.num_links; ++i)
        out->links.push_back({data.links[i].link_type, data.links[i].assoc_tag});
    out->ints.assign(data.ints, data.ints + data.num_ints);
    out->doubles.assign(data.doubles, data.doubles + data.num_doubles);
    for (int i = 0; i < data.num_strings; ++i)
        out->strings.push_back(data.strings[i]);
    UDOBJ_free_udo_data(&data);
    return true;
}

inline std::vector<tag_t> udos_of_class(tag_t part, const std::string& class_name) {
    std::vector<tag_t> out;
    unsigned int class_id = 0;
    if (UDOBJ_ask_class_id_of_name(class_name.c_str(), &class_id) != 0 || class_id == 0) return out;
    tag_t udo = 0;
    while (UDOBJ_cycle_udos_by_class(part, class_id, &udo) == 0 && udo != 0)
        out.push_back(udo);
    return out;
}

} // namespace test_support
