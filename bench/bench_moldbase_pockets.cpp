// A size change of a mold base that carries linked standard parts and pocketed plates: 100, 200
// and 400 parts whose expressions read the mold base, and a quarter as many pockets (tool blocks
// cut loose into four plates). The B plate height changes and the plates are restacked under the
// parting face, so every pocket's tool stands elsewhere relative to its plate.
//   BM_MoldbaseSizeChangeWithPockets: what the Apply does: the pockets' placements taken and the
//     pockets held out of the model, the library's dimension update, the restack, and the pockets
//     let back in and cut again where their tools stand (counter apply_ms). After it, in the same
//     iteration and outside its time, its floor: the kernel's one cut of each plate with all its
//     tools where they now stand (counter floor_ms).
//   BM_PocketCutFloor: the floor with the host's bare work around it: the host's bare edit and
//     model update of the same parts and plates (no pockets), the same restack, and the kernel's
//     one cut of each plate (counter cut_ms).
//   BM_BareUpdateAndRecutSubtracts: the host's bare edit and model update, the same restack, and
//     the stand-in's work of the re-cut alone (each copy moved and cut loose again, each plate
//     rebuilt with its subtracts).
// Beside its time, the Apply prints the time of its follow-up per pocket (per_pocket_ms) and its
// floor's (floor_per_pocket_ms), so that their growth can be read side by side.
// Each plate's volume is checked after the run: the plate less its pockets, each tool 20 deep into
// it (tools from 20 below the parting face to 10 above, plate tops at the parting face); and in
// every run the follow-up builds each plate once, for all its pockets. The Apply must stay within
// 2x of its floor and grow no faster than the floor: its growth from 100 to 400 parts within 1.15x
// of the floor's growth over the same sizes. Both are read in each repetition, the Apply against
// the floor timed beside it, and taken at the median of five: the speed of a shared machine changes
// by half from one stretch of seconds to the next, which bears on the Apply and its floor alike.
// The program fails past either goal.
#include "ortzcomint/moldbase.h"
#include "ortzcomint/pockets.h"
#include "placement/pocket_follow.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/environment.h"
#include "qx/expressions.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/parts.h"
#include "qx/refsets.h"
#include "qx/testing.h"
#include "qx/tooling.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <GProp_GProps.hxx>
#include <TopTools_ListOfShape.hxx>
#include <gp_Pnt.hxx>

#include <benchmark/benchmark.h>

#include "bench_ratio.h"

#include <chrono>
#include <cmath>
#include <cstdlib>

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kPlates = 4;

struct Pocket {
    tag_t copy, tool_occ, plate_occ;
};

struct PocketProject {
    std::filesystem::path folder;
    tag_t moldbase = NULL_TAG, b_h = NULL_TAG;
    std::vector<tag_t> plate_instances;
    std::vector<Pocket> pockets;
};

void place(tag_t instance, double x, double y, double z) {
    double origin[3] = {x, y, z}, axes[6] = {1, 0, 0, 0, 1, 0};
    QX_ASSEM_reposition_instance(instance, origin, axes);
}

// Where the j-th tool stands (its part's origin): tools go round the plates, on a grid in each.
void tool_place(int j, double at[3]) {
    const int k = j % kPlates, slot = j / kPlates;
    at[0] = k * 500.0 + 20 + (slot % 15) * 25.0;
    at[1] = 20 + (slot / 15) * 25.0;
    at[2] = 0;
}

// The tool block in its part: 10 x 10 x 30 from 20 below its origin.
constexpr double kToolSide = 10, kToolBelow = 20, kToolHeight = 30, kPlateSide = 400;

// The restack: each plate's top stays at the parting face (z 0), so its origin moves with B_H.
void restack(const PocketProject& p, double b) {
    for (int k = 0; k < kPlates; ++k)
        place(p.plate_instances[std::size_t(k)], k * 500.0, 0, -b);
}

PocketProject make_pocket_project(int n_parts, int n_pockets) {
    QX_TEST_reset_host();
    QX_APP_set_application_code(1);
    QX_TOOLING_set_wizard_type(1);
    PocketProject p;
    p.folder = std::filesystem::temp_directory_path() / ("ortz_bench_mbpockets_" + std::to_string(n_parts));
    std::filesystem::remove_all(p.folder);
    std::filesystem::create_directories(p.folder);
    auto path = [&](const std::string& file) { return (p.folder / file).string(); };
    tag_t exp = NULL_TAG;
    QX_PART_new(path("mbp_bench.prt").c_str(), QX_PART_UNITS_MM, &p.moldbase);
    for (const char* e : {"A_H=40", "B_H=50", "supp_pock=1"})
        QX_EXP_create_in_part(p.moldbase, e, &exp);
    QX_ATTR_assign_string(p.moldbase, "ZB_MOLDBASE", "/moldbase/bench.prt");
    QX_EXP_ask_tag_of_name(p.moldbase, "B_H", &p.b_h);
    QX_PART_save(p.moldbase);
    std::vector<std::string> linked, plates, tools;
    for (int i = 0; i < n_parts; ++i) {
        std::string file = "lp_" + std::to_string(i) + ".prt";
        tag_t part = NULL_TAG;
        QX_PART_new(path(file).c_str(), QX_PART_UNITS_MM, &part);
        QX_EXP_create_in_part(part, "PIN_LENGTH=\"mbp_bench\"::A_H+\"mbp_bench\"::B_H-10", &exp);
        QX_ATTR_assign_integer(part, "ZB_STANDARD_PART", 1);
        QX_PART_save(part);
        linked.push_back(file);
    }
    for (int k = 0; k < kPlates; ++k) {
        std::string file = "plate_" + std::to_string(k) + ".prt";
        tag_t part = NULL_TAG, block = NULL_TAG;
        QX_PART_new(path(file).c_str(), QX_PART_UNITS_MM, &part);
        QX_EXP_create_in_part(part, "PLATE_H=\"mbp_bench\"::B_H", &exp);
        ASSY_set_work_part(part);
        double corner[3] = {0, 0, 0};
        const char* sizes[3] = {"400", "400", "PLATE_H"};
        QX_MODL_create_block(corner, nullptr, sizes, &block);
        QX_PART_save(part);
        plates.push_back(file);
    }
    for (int j = 0; j < n_pockets; ++j) {
        std::string file = "tool_" + std::to_string(j) + ".prt";
        tag_t part = NULL_TAG, block = NULL_TAG, body = NULL_TAG, set = NULL_TAG;
        QX_PART_new(path(file).c_str(), QX_PART_UNITS_MM, &part);
        ASSY_set_work_part(part);
        double corner[3] = {0, 0, -kToolBelow};
        const char* sizes[3] = {"10", "10", "30"};
        QX_MODL_create_block(corner, nullptr, sizes, &block);
        QX_MODL_ask_feat_body(block, &body);
        QX_ASSEM_create_ref_set("FALSE", nullptr, nullptr, &body, 1, &set);
        QX_ATTR_assign_integer(part, "ZB_STANDARD_PART", 1);
        QX_PART_save(part);
        tools.push_back(file);
    }
    tag_t top = NULL_TAG;
    QX_PART_new(path("bench_top.prt").c_str(), QX_PART_UNITS_MM, &top);
    QX_ATTR_assign_string(top, "ZB_TOP", "1");
    double origin[3] = {0, 0, 0}, axes[6] = {1, 0, 0, 0, 1, 0};
    tag_t instance = NULL_TAG;
    QX_ASSEM_add_part_to_assembly(top, path("mbp_bench.prt").c_str(), "", "MOLD BASE", origin, axes, -1,
                                  &instance, nullptr);
    for (const std::string& file : linked)
        QX_ASSEM_add_part_to_assembly(top, path(file).c_str(), "", "", origin, axes, -1, &instance, nullptr);
    std::vector<tag_t> plate_occs;
    for (int k = 0; k < kPlates; ++k) {
        double at[3] = {k * 500.0, 0, -50};
        QX_ASSEM_add_part_to_assembly(top, path(plates[std::size_t(k)]).c_str(), "", "", at, axes, -1,
                                      &instance, nullptr);
        p.plate_instances.push_back(instance);
        plate_occs.push_back(QX_ASSEM_find_occurrence(QX_ASSEM_ask_root_part_occ(top), instance));
    }
    std::vector<tag_t> tool_occs;
    for (int j = 0; j < n_pockets; ++j) {
        double at[3];
        tool_place(j, at);
        QX_ASSEM_add_part_to_assembly(top, path(tools[std::size_t(j)]).c_str(), "", "", at, axes, -1,
                                      &instance, nullptr);
        tool_occs.push_back(QX_ASSEM_find_occurrence(QX_ASSEM_ask_root_part_occ(top), instance));
    }
    PART_set_displayed_part(top);
    ASSY_set_work_part(top);
    QX_MODL_update();
    ZB_POCKET_set_assoc(1);
    // As in a mold project: the pockets are tied to the mold base's pocket suppression, so that
    // the dimension update switches them off while the sizes change.
    QX_DEFAULTS_set_value("KQ_Pocket_ExpressionSuppControl", "1");
    for (int j = 0; j < n_pockets; ++j) {
        tag_t plate_occ = plate_occs[std::size_t(j % kPlates)];
        tag_t plate = QX_ASSEM_ask_prototype_of_occ(plate_occ);
        int nb = 0;
        tag_t* bodies = nullptr;
        QX_MODL_ask_bodies_of_part(plate, &nb, &bodies);
        tag_t target = nb > 0 ? QX_ASSEM_find_occurrence(plate_occ, bodies[0]) : NULL_TAG;
        QX_free(bodies);
        ORTZ_POCKET_target_sub_tool(target, tool_occs[std::size_t(j)]);
    }
    // Every part updated once from the mold base, as in a project worked on: the runs measure the
    // change, not a first update of parts never updated.
    ASSY_set_work_part(p.moldbase);
    QX_MODL_update();
    ASSY_set_work_part(top);
    for (const ortz::PocketPlacement& pp : ortz::pocket_placements())
        p.pockets.push_back({pp.copy, pp.tool_occurrence, pp.target_occurrence});
    return p;
}

void transform16(tag_t occ, double out[16]) {
    double m[4][4];
    QX_ASSEM_ask_transform_of_occ(occ, m);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[r * 4 + c] = m[r][c];
}

// The tool's place relative to the plate, for translations only (the bench turns nothing).
void relative16(tag_t plate, tag_t tool, double out[16]) {
    double a[16], b[16];
    transform16(plate, a);
    transform16(tool, b);
    for (int i = 0; i < 16; ++i)
        out[i] = b[i];
    for (int r = 0; r < 3; ++r)
        out[r * 4 + 3] = b[r * 4 + 3] - a[r * 4 + 3];
}

struct Sheet {
    char* names[1] = {const_cast<char*>("B_H")};
    char* value[1] = {const_cast<char*>("50")};
    char* header[1] = {const_cast<char*>("PARAMETERS")};
    char* end[1] = {const_cast<char*>("END")};
    char** rows[4] = {header, names, value, end};
    sheet_table table{};
    Sheet() {
        table.rows = rows;
        table.row_count = 4;
        table.col_count = 1;
        table.current_record = 2;
    }
};

int pockets_in_plate(int k, int n_pockets) {
    return n_pockets / kPlates + (k < n_pockets % kPlates ? 1 : 0);
}

// Each plate is the block of B_H less its pockets, each tool 20 deep into it.
double expected_plate_volume(int k, int n_pockets, double b) {
    return kPlateSide * kPlateSide * b - pockets_in_plate(k, n_pockets) * kToolSide * kToolSide * kToolBelow;
}

void check_plates(benchmark::State& state, const PocketProject& p, double b) {
    for (int k = 0; k < kPlates; ++k) {
        tag_t plate = QX_ASSEM_ask_child_of_instance(p.plate_instances[std::size_t(k)]);
        int nb = 0;
        tag_t* bodies = nullptr;
        double v = 0;
        if (QX_MODL_ask_bodies_of_part(plate, &nb, &bodies) == 0 && nb > 0)
            QX_MODL_ask_body_volume(bodies[0], &v);
        QX_free(bodies);
        const double want = expected_plate_volume(k, int(p.pockets.size()), b);
        if (std::abs(v - want) > 1e-6 * want) {
            state.SkipWithError("a plate's volume is not the block less its pockets");
            return;
        }
    }
}

// How often the plates were built so far, all together.
int plate_builds(const PocketProject& p) {
    int n = 0;
    for (tag_t instance : p.plate_instances)
        n += QX_TEST_ask_part_builds(QX_ASSEM_ask_child_of_instance(instance));
    return n;
}

void finish(benchmark::State& state, PocketProject& p) {
    state.counters["pockets"] = double(p.pockets.size());
    QX_TEST_reset_host();
    std::filesystem::remove_all(p.folder);
}

// The kernel's cut of a plate of height b with all its tools, placed as the restack places them:
// the plate's top at the parting face, each tool where its part stands.
TopoDS_Shape cut_plate(int k, int n_pockets, double b) {
    TopoDS_Shape plate = BRepPrimAPI_MakeBox(gp_Pnt(k * 500.0, 0, -b), kPlateSide, kPlateSide, b).Shape();
    TopTools_ListOfShape arguments, tools;
    arguments.Append(plate);
    for (int j = k; j < n_pockets; j += kPlates) {
        double at[3];
        tool_place(j, at);
        tools.Append(
            BRepPrimAPI_MakeBox(gp_Pnt(at[0], at[1], at[2] - kToolBelow), kToolSide, kToolSide, kToolHeight)
                .Shape());
    }
    BRepAlgoAPI_Cut cut;
    cut.SetArguments(arguments);
    cut.SetTools(tools);
    cut.SetRunParallel(false);
    cut.Build();
    return cut.IsDone() ? cut.Shape() : TopoDS_Shape();
}

void BM_MoldbaseSizeChangeWithPockets(benchmark::State& state) {
    PocketProject p = make_pocket_project(int(state.range(0)), int(state.range(0) / 4));
    Sheet sheet;
    const char* sizes[2] = {"50", "60"}; // made with 50: every run changes it
    int flip = 0;
    std::size_t recut = 0;
    bool ran = true;
    // Seconds in the dimension update, in the pocket follow-up, in the whole Apply and in its floor.
    double dimension = 0, follow = 0, apply = 0, floor = 0;
    std::vector<TopoDS_Shape> floor_plates(kPlates);
    for (auto _ : state) {
        flip ^= 1;
        auto t_apply = std::chrono::steady_clock::now();
        std::vector<ortz::PocketPlacement> before = ortz::pocket_placements();
        // As the Apply does: the pockets held out of the model while the plates change, so that
        // the plates are cut once, in the follow-up.
        std::vector<tag_t> held = ortz::hold_pockets(before);
        char* names[2] = {const_cast<char*>("B_H"), nullptr};
        char* values[2] = {const_cast<char*>(sizes[flip]), nullptr};
        auto t0 = std::chrono::steady_clock::now();
        const int rc = zb_mb_std_change_dimension(0, "mbp_bench", &sheet.table, names, values);
        auto t1 = std::chrono::steady_clock::now();
        dimension += std::chrono::duration<double>(t1 - t0).count();
        if (rc != 0) {
            state.SkipWithError("the dimension update failed");
            ran = false;
            break;
        }
        restack(p, std::atof(sizes[flip]));
        const int built = plate_builds(p);
        auto t2 = std::chrono::steady_clock::now();
        ortz::release_pockets(held);
        ortz::PocketFollowResult r = ortz::pocket_follow(before);
        follow += std::chrono::duration<double>(std::chrono::steady_clock::now() - t2).count();
        if (!r.failed.empty()) {
            state.SkipWithError("a pocket was not cut again");
            ran = false;
            break;
        }
        if (plate_builds(p) - built != kPlates) {
            state.SkipWithError("the follow-up did not build each plate once");
            ran = false;
            break;
        }
        recut = r.recut.size();
        apply += std::chrono::duration<double>(std::chrono::steady_clock::now() - t_apply).count();
        // Its floor beside it, in the same iteration: the kernel's one cut of each plate with all its
        // tools where they now stand.
        state.PauseTiming();
        const double b = std::atof(sizes[flip]);
        auto t3 = std::chrono::steady_clock::now();
        for (int k = 0; k < kPlates; ++k)
            floor_plates[std::size_t(k)] = cut_plate(k, int(p.pockets.size()), b);
        floor += std::chrono::duration<double>(std::chrono::steady_clock::now() - t3).count();
        state.ResumeTiming();
    }
    if (ran && recut != p.pockets.size())
        state.SkipWithError("not every pocket was cut again");
    else if (ran)
        check_plates(state, p, std::atof(sizes[flip]));
    state.counters["dimension_ms"] = dimension * 1e3 / double(state.iterations());
    state.counters["follow_ms"] = follow * 1e3 / double(state.iterations());
    state.counters["per_pocket_ms"] = follow * 1e3 / double(state.iterations()) / double(p.pockets.size());
    state.counters["apply_ms"] = apply * 1e3 / double(state.iterations());
    state.counters["floor_ms"] = floor * 1e3 / double(state.iterations());
    state.counters["floor_per_pocket_ms"] =
        floor * 1e3 / double(state.iterations()) / double(p.pockets.size());
    finish(state, p);
}

void BM_BareUpdateAndRecutSubtracts(benchmark::State& state) {
    PocketProject p = make_pocket_project(int(state.range(0)), int(state.range(0) / 4));
    ASSY_set_work_part(p.moldbase);
    const char* sizes[2] = {"50", "60"}; // made with 50: every run changes it
    int flip = 0;
    for (auto _ : state) {
        flip ^= 1;
        QX_EXP_edit_right_side(p.b_h, sizes[flip]);
        QX_MODL_update();
        restack(p, std::atof(sizes[flip]));
        for (const Pocket& k : p.pockets) {
            double relative[16];
            relative16(k.plate_occ, k.tool_occ, relative);
            QX_MODL_repoint_link(k.copy, NULL_TAG, k.tool_occ, relative, 0);
        }
        for (const Pocket& k : p.pockets)
            QX_MODL_break_link(k.copy);
    }
    check_plates(state, p, std::atof(sizes[flip]));
    finish(state, p);
}

void BM_PocketCutFloor(benchmark::State& state) {
    const int n_pockets = int(state.range(0) / 4);
    PocketProject p = make_pocket_project(int(state.range(0)), 0);
    ASSY_set_work_part(p.moldbase);
    const char* sizes[2] = {"50", "60"}; // made with 50: every run changes it
    int flip = 0;
    std::vector<TopoDS_Shape> plates(kPlates);
    double cut = 0; // seconds in the cuts
    for (auto _ : state) {
        flip ^= 1;
        QX_EXP_edit_right_side(p.b_h, sizes[flip]);
        QX_MODL_update();
        restack(p, std::atof(sizes[flip]));
        auto t0 = std::chrono::steady_clock::now();
        for (int k = 0; k < kPlates; ++k)
            plates[std::size_t(k)] = cut_plate(k, n_pockets, std::atof(sizes[flip]));
        cut += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    for (int k = 0; k < kPlates; ++k) {
        GProp_GProps props;
        if (!plates[std::size_t(k)].IsNull()) BRepGProp::VolumeProperties(plates[std::size_t(k)], props);
        const double want = expected_plate_volume(k, n_pockets, std::atof(sizes[flip]));
        if (plates[std::size_t(k)].IsNull() || std::abs(props.Mass() - want) > 1e-6 * want) {
            state.SkipWithError("a plate's volume is not the block less its pockets");
            break;
        }
    }
    state.counters["pockets"] = double(n_pockets);
    state.counters["cut_ms"] = cut * 1e3 / double(state.iterations());
    state.counters["per_pocket_ms"] = cut * 1e3 / double(state.iterations()) / double(n_pockets);
    QX_TEST_reset_host();
    std::filesystem::remove_all(p.folder);
}

// The Apply five times, its floor beside it in each: the ratios are read in each repetition and
// taken at the median. The floor with the bare update, and the re-cut alone, are printed once.
BENCHMARK(BM_MoldbaseSizeChangeWithPockets)
    ->Arg(100)
    ->Arg(200)
    ->Arg(400)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PocketCutFloor)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareUpdateAndRecutSubtracts)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

} // namespace

// The repetitions of all cases run in a random order, interleaved.
int main(int argc, char** argv) {
    const std::string apply = "BM_MoldbaseSizeChangeWithPockets/";
    auto at = [&](int parts, const char* counter) {
        return apply + std::to_string(parts) + "/repeats:5#" + counter;
    };
    return ortz_bench::run_with_ratios(
        argc, argv,
        {{at(100, "apply_ms"), at(100, "floor_ms"), 1, 2.0},
         {at(200, "apply_ms"), at(200, "floor_ms"), 1, 2.0},
         {at(400, "apply_ms"), at(400, "floor_ms"), 1, 2.0},
         {at(400, "apply_ms"), at(100, "apply_ms"), 1, 1.15, at(400, "floor_ms"), at(100, "floor_ms")}},
        {"--benchmark_enable_random_interleaving=true"});
}
