// Pocketing a 40 mm plate against 10, 100 and 400 standard parts placed through it (pins, and
// screws whose tapped faces get a symbolic thread), one ORTZ_POCKET_target_sub_tool per part,
// against the kernel's bare boolean subtract of the same tool shapes from the same plate, one
// after the other. Both should grow linearly in the tools; each pocket should stay within a small
// factor of the bare subtract (counter "per_pocket_us").
#include "ortzcomint/pockets.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/environment.h"
#include "qx/expressions.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/parts.h"
#include "qx/refsets.h"
#include "qx/scripted_user.h"
#include "qx/session.h"
#include "qx/testing.h"
#include "qx/undo.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <TopTools_ListOfShape.hxx>
#include <gp_Ax2.hxx>

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The folder is created once per process by the static initializer; later calls return the same
// path.
std::string bench_dir() {
    static std::string dir = [] {
        auto p = std::filesystem::temp_directory_path() / "ortz_bench_pockets";
        std::filesystem::create_directories(p);
        return p.string();
    }();
    return dir;
}

// target is the plate body's occurrence in the top assembly, and tools are the tool occurrences,
// in the order they are pocketed.
struct Scene {
    tag_t plate_body = 0, target = 0;
    std::vector<tag_t> tools;
    std::vector<std::array<double, 2>> spots;
};

// ceil(sqrt(n)) tools per row at a 20 mm pitch starting at 20, plus a 20 mm margin: n = 10 gives 4
// per row and a 100 mm side, 100 gives 220, and 400 gives 420.
double side_for(int n) {
    return 20.0 * std::ceil(std::sqrt(double(n))) + 20;
}

// Two coaxial cylinders 60 long from z = -10, so both pass through the 40 mm plate: the body of
// diameter 6 and the tool of diameter clearance, each in a reference set of its own.
tag_t tool_part(const char* name, const char* clearance, bool threaded) {
    tag_t part = 0;
    QX_PART_new((bench_dir() + "/" + name).c_str(), QX_PART_UNITS_MM, &part);
    QX_ATTR_assign_integer(part, "ZB_STANDARD_PART", 1);
    ASSY_set_work_part(part);
    double origin[3] = {0, 0, -10}, up[3] = {0, 0, 1};
    tag_t f1 = 0, f2 = 0, body = 0, tool = 0, set = 0;
    QX_MODL_create_cylinder(origin, up, "60", "6", &f1);
    QX_MODL_create_cylinder(origin, up, "60", clearance, &f2);
    QX_MODL_ask_feat_body(f1, &body);
    QX_MODL_ask_feat_body(f2, &tool);
    QX_ASSEM_create_ref_set("TRUE", nullptr, nullptr, &body, 1, &set);
    QX_ASSEM_create_ref_set("FALSE", nullptr, nullptr, &tool, 1, &set);
    if (threaded) {
        // set is reused here only as the output tag of the expressions.
        QX_EXP_create_in_part(part, "SCREW_DIA=6", &set);
        QX_EXP_create_in_part(part, "THREAD_PITCH=1", &set);
        int n = 0;
        tag_t* faces = nullptr;
        QX_MODL_ask_body_faces(tool, &n, &faces);
        for (int i = 0; i < n; ++i) {
            int type = 0;
            QX_MODL_ask_face_type(faces[i], &type);
            // Only the tool's cylindrical faces get KQ_HOLE_THREAD, which carries the symbolic
            // thread.
            if (type == QX_MODL_CYLINDRICAL_FACE) QX_ATTR_assign_integer(faces[i], "KQ_HOLE_THREAD", 1);
        }
        QX_free(faces);
    }
    return part;
}

Scene build(int n) {
    QX_TEST_reset_host();
    qx::scripted_user().clear();
    QX_APP_set_application_code(1);
    QX_DEFAULTS_set_value("KQ_Pocket_ThreadMethod", "1");
    ZB_POCKET_set_assoc(1);
    Scene s;
    double side = side_for(n);
    tag_t plate = 0;
    QX_PART_new((bench_dir() + "/plate.prt").c_str(), QX_PART_UNITS_MM, &plate);
    double corner[3] = {0, 0, 0};
    std::string w = std::to_string(side);
    const char* sizes[3] = {w.c_str(), w.c_str(), "40"};
    tag_t block = 0;
    QX_MODL_create_block(corner, nullptr, sizes, &block);
    QX_MODL_ask_feat_body(block, &s.plate_body);
    // The tool parts' tags are not kept: they are added below by file path.
    tool_part("pin.prt", "6.4", false);
    tool_part("screw.prt", "6", true);
    tag_t top = 0;
    QX_PART_new((bench_dir() + "/top.prt").c_str(), QX_PART_UNITS_MM, &top);
    double origin[3] = {0, 0, 0}, axes[6] = {1, 0, 0, 0, 1, 0};
    tag_t inst = 0;
    QX_ASSEM_add_part_to_assembly(top, (bench_dir() + "/plate.prt").c_str(), "", "", origin, axes, -1, &inst,
                                  nullptr);
    // First the plate's occurrence under the root, then the body's occurrence within it; the
    // pocket call takes that body occurrence as its target.
    tag_t plate_occ = QX_ASSEM_find_occurrence(QX_ASSEM_ask_root_part_occ(top), inst);
    s.target = QX_ASSEM_find_occurrence(plate_occ, s.plate_body);
    int per_row = int(std::ceil(std::sqrt(double(n))));
    for (int i = 0; i < n; ++i) {
        // Row-major grid: with n = 10 and 4 per row, i = 5 lands at (40, 40). Even indices are
        // pins and odd ones are screws.
        double x = 20 + 20.0 * (i % per_row), y = 20 + 20.0 * (i / per_row);
        double at[3] = {x, y, 0};
        const char* file = i % 2 ? "screw.prt" : "pin.prt";
        QX_ASSEM_add_part_to_assembly(top, (bench_dir() + "/" + file).c_str(), "", "", at, axes, -1, &inst,
                                      nullptr);
        s.tools.push_back(QX_ASSEM_find_occurrence(QX_ASSEM_ask_root_part_occ(top), inst));
        s.spots.push_back({x, y});
    }
    // The top assembly is made the work part again before the pockets are cut.
    ASSY_set_work_part(top);
    return s;
}

void BM_PocketPlate(benchmark::State& state) {
    int n = int(state.range(0));
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Scene s = build(n);
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        for (tag_t tool : s.tools)
            ORTZ_POCKET_target_sub_tool(s.target, tool);
        double v = 0;
        QX_MODL_ask_body_volume(s.plate_body, &v); // the last cut is built
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(v);
        state.PauseTiming();
        double side = side_for(n);
        // Only the 40 mm of each cylinder inside the plate is removed. Even indices (n / 2 + n % 2
        // of them) cut 6.4 mm holes; the screws cut 6 mm holes, area π * 9. For n = 10 that is
        // 400000 - 6434 - 5655 ≈ 387911, and a miss larger than 0.1 % fails the case.
        double expected =
            side * side * 40 - (n / 2 + n % 2) * M_PI * 6.4 * 6.4 / 4 * 40 - (n / 2) * M_PI * 9 * 40;
        if (std::abs(v - expected) > 1e-3 * expected)
            state.SkipWithError("the plate is not pocketed as expected");
        // The reset runs with the timer paused, so tearing down the session is not counted.
        QX_TEST_reset_host();
        state.ResumeTiming();
    }
    state.counters["per_pocket_us"] =
        benchmark::Counter(total * 1e6 / (double(n) * double(state.iterations())));
}

// The same grid and the same hole diameters cut straight in the kernel: the box is built before
// the timer starts, and each cut's result becomes the argument of the next, as the pockets
// accumulate on one plate.
void BM_KernelSubtract(benchmark::State& state) {
    int n = int(state.range(0));
    double side = side_for(n);
    int per_row = int(std::ceil(std::sqrt(double(n))));
    double total = 0;
    for (auto _ : state) {
        TopoDS_Shape plate = BRepPrimAPI_MakeBox(side, side, 40).Shape();
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < n; ++i) {
            double x = 20 + 20.0 * (i % per_row), y = 20 + 20.0 * (i / per_row);
            double d = i % 2 ? 6 : 6.4;
            TopoDS_Shape tool =
                BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(x, y, -10), gp_Dir(0, 0, 1)), d / 2, 60).Shape();
            // Built once: the two-shape constructor would build the cut already, and Build() again.
            TopTools_ListOfShape arguments, tools;
            arguments.Append(plate);
            tools.Append(tool);
            BRepAlgoAPI_Cut cut;
            cut.SetArguments(arguments);
            cut.SetTools(tools);
            // The cut runs on one thread.
            cut.SetRunParallel(false);
            cut.Build();
            plate = cut.Shape();
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(plate);
    }
    state.counters["per_pocket_us"] =
        benchmark::Counter(total * 1e6 / (double(n) * double(state.iterations())));
}

} // namespace

// One iteration per size, because every iteration rebuilds the whole scene.
BENCHMARK(BM_PocketPlate)->Arg(10)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_KernelSubtract)->Arg(10)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond)->Iterations(1);
