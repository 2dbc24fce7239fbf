// Opening a saved project in a new session, from the folder it was moved to: a top assembly with
// 20, 100 and 400 standard parts (each a part file of its own) standing in plates of ten, each plate
// pocketed by its ten parts through the library's pocket call. The time is the open of the top part
// with every component, the build of each plate with its pockets found to their tools again (its
// volume asked), and the library's own reading of the opened project: every pocket with its tool,
// target and place (counters "library_N_us"). It must grow linearly in the parts: the time per part
// of 400 parts stays within 1.3x of that of 100 (counters "per_part_N_us"; the program fails past it).
// Per part, the three sizes cost the same instructions (callgrind: 22.4M, 22.3M and 22.4M at 20,
// 100 and 400 parts); the wall time of one open varies by a third from run to run, so each iteration
// opens the three sizes one after the other, and the ratio is read in each of three repetitions and
// taken at the median.
#include "ortzcomint/pockets.h"
#include "placement/pocket_follow.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/environment.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/parts.h"
#include "qx/refsets.h"
#include "qx/scripted_user.h"
#include "qx/session.h"
#include "qx/testing.h"

#include <benchmark/benchmark.h>

#include "bench_ratio.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kPerPlate = 10;
constexpr double kPlateSide = 100, kPlateHeight = 40, kPinDiameter = 6, kClearance = 6.4;

std::filesystem::path bench_root() {
    static std::filesystem::path root = [] {
        auto p = std::filesystem::temp_directory_path() / "ortz_bench_project_open";
        std::filesystem::remove_all(p);
        std::filesystem::create_directories(p);
        return p;
    }();
    return root;
}

tag_t standard_part(const std::filesystem::path& file) {
    tag_t part = 0;
    QX_PART_new(file.string().c_str(), QX_PART_UNITS_MM, &part);
    QX_ATTR_assign_integer(part, "ZB_STANDARD_PART", 1);
    ASSY_set_work_part(part);
    double origin[3] = {0, 0, -10}, up[3] = {0, 0, 1};
    tag_t f1 = 0, f2 = 0, body = 0, tool = 0, set = 0;
    const std::string pin = std::to_string(kPinDiameter), hole = std::to_string(kClearance);
    QX_MODL_create_cylinder(origin, up, "60", pin.c_str(), &f1);
    QX_MODL_create_cylinder(origin, up, "60", hole.c_str(), &f2);
    QX_MODL_ask_feat_body(f1, &body);
    QX_MODL_ask_feat_body(f2, &tool);
    QX_ASSEM_create_ref_set("TRUE", nullptr, nullptr, &body, 1, &set);
    QX_ASSEM_create_ref_set("FALSE", nullptr, nullptr, &tool, 1, &set);
    return part;
}

// The project of n standard parts saved in `folder`; the top part's file.
std::filesystem::path make_project(int n, const std::filesystem::path& folder) {
    QX_TEST_reset_host();
    qx::scripted_user().clear();
    QX_APP_set_application_code(1);
    ZB_POCKET_set_assoc(1);
    std::filesystem::create_directories(folder);
    const int plates = (n + kPerPlate - 1) / kPerPlate;
    std::vector<tag_t> plate_bodies;
    for (int p = 0; p < plates; ++p) {
        tag_t plate = 0;
        QX_PART_new((folder / ("plate_" + std::to_string(p) + ".prt")).string().c_str(), QX_PART_UNITS_MM,
                    &plate);
        ASSY_set_work_part(plate);
        double corner[3] = {p * (kPlateSide + 10), 0, 0};
        const std::string side = std::to_string(kPlateSide), height = std::to_string(kPlateHeight);
        const char* sizes[3] = {side.c_str(), side.c_str(), height.c_str()};
        tag_t block = 0, body = 0;
        QX_MODL_create_block(corner, nullptr, sizes, &block);
        QX_MODL_ask_feat_body(block, &body);
        plate_bodies.push_back(body);
    }
    for (int i = 0; i < n; ++i)
        standard_part(folder / ("std_" + std::to_string(i) + ".prt"));
    tag_t top = 0;
    const std::filesystem::path top_file = folder / "top.prt";
    QX_PART_new(top_file.string().c_str(), QX_PART_UNITS_MM, &top);
    double zero[3] = {0, 0, 0}, axes[6] = {1, 0, 0, 0, 1, 0};
    std::vector<tag_t> targets;
    for (int p = 0; p < plates; ++p) {
        tag_t inst = 0;
        QX_ASSEM_add_part_to_assembly(top,
                                      (folder / ("plate_" + std::to_string(p) + ".prt")).string().c_str(), "",
                                      "", zero, axes, -1, &inst, nullptr);
        tag_t occ = QX_ASSEM_find_occurrence(QX_ASSEM_ask_root_part_occ(top), inst);
        targets.push_back(QX_ASSEM_find_occurrence(occ, plate_bodies[size_t(p)]));
    }
    std::vector<tag_t> tools;
    for (int i = 0; i < n; ++i) {
        const int p = i / kPerPlate, k = i % kPerPlate;
        double at[3] = {p * (kPlateSide + 10) + 10 + 20.0 * (k % 5), 25 + 50.0 * (k / 5), 0};
        tag_t inst = 0;
        QX_ASSEM_add_part_to_assembly(top, (folder / ("std_" + std::to_string(i) + ".prt")).string().c_str(),
                                      "", "", at, axes, -1, &inst, nullptr);
        tools.push_back(QX_ASSEM_find_occurrence(QX_ASSEM_ask_root_part_occ(top), inst));
    }
    ASSY_set_work_part(top);
    for (int i = 0; i < n; ++i)
        ORTZ_POCKET_target_sub_tool(targets[size_t(i / kPerPlate)], tools[size_t(i)]);
    for (int i = 0, count = QX_PART_ask_num_parts(); i < count; ++i)
        QX_PART_save(QX_PART_ask_nth_part(i));
    QX_PART_close_all();
    return top_file;
}

// A project saved and moved to a folder of its own, and what its open must find.
struct MovedProject {
    int n = 0;
    std::filesystem::path folder;
    double expected = 0; // the plates' volume, all together
};

MovedProject saved_and_moved(int n) {
    MovedProject m;
    m.n = n;
    const std::filesystem::path saved = bench_root() / ("saved_" + std::to_string(n));
    m.folder = bench_root() / ("moved_" + std::to_string(n));
    std::filesystem::remove_all(saved);
    std::filesystem::remove_all(m.folder);
    make_project(n, saved);
    std::filesystem::rename(saved, m.folder);
    const int plates = (n + kPerPlate - 1) / kPerPlate;
    m.expected = plates * kPlateSide * kPlateSide * kPlateHeight -
                 n * M_PI * kClearance * kClearance / 4 * kPlateHeight;
    return m;
}

// One open in a new session: the seconds of the whole open and of the library's reading; an error
// when the plates or the pockets are not as saved.
const char* open_once(const MovedProject& m, double& total, double& library) {
    QX_TEST_reset_host(); // a new session
    const int plates = (m.n + kPerPlate - 1) / kPerPlate;
    auto start = std::chrono::steady_clock::now();
    tag_t top = 0;
    QX_PART_open((m.folder / "top.prt").string().c_str(), &top, nullptr);
    double volume = 0;
    for (int p = 0; p < plates; ++p) {
        tag_t plate = 0;
        PART_ask_part_of_filename((m.folder / ("plate_" + std::to_string(p) + ".prt")).string().c_str(),
                                  &plate);
        int count = 0;
        tag_t* bodies = nullptr;
        QX_MODL_ask_bodies_of_part(plate, &count, &bodies);
        double v = 0;
        if (count > 0) QX_MODL_ask_body_volume(bodies[0], &v); // the plate, made first
        QX_free(bodies);
        volume += v;
    }
    auto library_start = std::chrono::steady_clock::now();
    std::vector<ortz::PocketPlacement> pockets = ortz::pocket_placements();
    auto end = std::chrono::steady_clock::now();
    total = std::chrono::duration<double>(end - start).count();
    library = std::chrono::duration<double>(end - library_start).count();
    const char* error = nullptr;
    if (std::abs(volume - m.expected) > 1e-3 * m.expected) error = "the plates are not pocketed as saved";
    std::size_t found = 0;
    for (const ortz::PocketPlacement& p : pockets)
        found += p.tool_occurrence != NULL_TAG && p.target_body != NULL_TAG ? 1 : 0;
    if (found != std::size_t(m.n)) error = "the library does not find every pocket with its tool";
    QX_PART_close_all();
    return error;
}

// The projects of 20, 100 and 400 parts opened one after the other in each iteration, in a turning
// order, so that the sizes are measured over the same stretch of a shared machine's load.
void BM_OpenMovedProjects(benchmark::State& state) {
    // Made once for all repetitions: the files are only read.
    static const std::vector<MovedProject> projects = [] {
        std::vector<MovedProject> made;
        for (int n : {20, 100, 400})
            made.push_back(saved_and_moved(n));
        return made;
    }();
    // One open of each before the measured ones: what the program's first open pays once (memory
    // the allocator gives back after the projects were made, the first calls into the library) is
    // no cost of the project's size.
    double total = 0, library = 0;
    for (const MovedProject& m : projects)
        open_once(m, total, library);
    std::vector<double> totals(projects.size()), libraries(projects.size());
    std::size_t turn = 0;
    for (auto _ : state) {
        const char* error = nullptr;
        for (std::size_t i = 0; i < projects.size() && error == nullptr; ++i) {
            const std::size_t k = (turn + i) % projects.size();
            error = open_once(projects[k], total, library);
            totals[k] += total;
            libraries[k] += library;
        }
        ++turn;
        if (error != nullptr) {
            state.SkipWithError(error);
            break;
        }
    }
    const double iterations = double(state.iterations());
    for (std::size_t k = 0; k < projects.size(); ++k) {
        const std::string n = std::to_string(projects[k].n);
        state.counters["open_" + n + "_ms"] = totals[k] * 1e3 / iterations;
        state.counters["per_part_" + n + "_us"] = totals[k] * 1e6 / (projects[k].n * iterations);
        state.counters["library_" + n + "_us"] = libraries[k] * 1e6 / iterations;
    }
}

} // namespace

BENCHMARK(BM_OpenMovedProjects)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

// The projects' folders are removed when the program ends.
int main(int argc, char** argv) {
    const int rc =
        ortz_bench::run_with_ratios(argc, argv,
                                    {{"BM_OpenMovedProjects/iterations:5/repeats:3#open_400_ms",
                                      "BM_OpenMovedProjects/iterations:5/repeats:3#open_100_ms", 4, 1.3}});
    std::error_code ignored;
    std::filesystem::remove_all(bench_root(), ignored);
    return rc;
}
