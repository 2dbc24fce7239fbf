// A point pattern of N copies of a standard part placed on a 400 x 400 plate of a mold (a copy at
// each point of a square grid), then the cooling checks of a cooling part standing among them:
// the clearance check (the boxes of every visible occurrence first, exact analysis only for the
// overlapping standard parts) and the distance to the trim sheets. Both should grow linearly with
// N; the counters give the time per copy.
#include "ortzcomint/cooling_checks.h"

#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/environment.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/refsets.h"
#include "qx/testing.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>

namespace {

// Every part file of this benchmark lives in the folder ortz_bench_pattern under the system's
// temporary folder; the add-to-assembly calls find a part again by this same path, so a name
// passed here must match the one given to new_part.
std::string spec(const std::string& name) {
    return (std::filesystem::temp_directory_path() / "ortz_bench_pattern" / name).string();
}

tag_t new_part(const std::string& name) {
    tag_t part = 0;
    QX_PART_new(spec(name).c_str(), QX_PART_UNITS_MM, &part);
    return part;
}

// The part is made the work part first so that the block lands in it; the lengths are expression
// strings, and the body of the block feature is returned.
tag_t solid(tag_t part, double x, double y, double z, const char* dx, const char* dy, const char* dz) {
    ASSY_set_work_part(part);
    double corner[3] = {x, y, z};
    const char* lengths[3] = {dx, dy, dz};
    tag_t feature = 0, body = 0;
    QX_MODL_create_block(corner, nullptr, lengths, &feature);
    QX_MODL_ask_feat_body(feature, &body);
    return body;
}

// A square block of side 2 * half centred on the part's origin in x and y, from z = 0 up to
// height: half 3 gives sides from -3 to 3. The body goes into a reference set and the part is
// marked with ZB_STANDARD_PART = 1.
tag_t standard(const std::string& name, double half, const char* height) {
    tag_t part = new_part(name);
    std::string size = std::to_string(2 * half);
    tag_t body = solid(part, -half, -half, 0, size.c_str(), size.c_str(), height);
    tag_t refset = 0;
    QX_ASSEM_create_ref_set("FALSE", nullptr, nullptr, &body, 1, &refset);
    QX_ATTR_assign_integer(part, "ZB_STANDARD_PART", 1);
    return part;
}

// cool_occ stays 0 until the cooling part is placed in the timed section.
struct Mold {
    tag_t top = 0, cool = 0, cool_occ = 0;
};

// The host is reset first, so each iteration starts from an empty session.
Mold build_mold() {
    QX_TEST_reset_host();
    Mold m;
    tag_t trim = new_part("trim.prt");
    tag_t block = solid(trim, 0, 0, 0, "400", "400", "30");
    int n = 0;
    tag_t* faces = nullptr;
    QX_MODL_ask_body_faces(block, &n, &faces);
    for (int i = 0; i < n; ++i) {
        double uv[2] = {0, 0}, p[3], d[3];
        QX_MODL_ask_face_props(faces[i], uv, p, d);
        // Only faces whose normal at uv (0, 0) is within 1e-9 of ±z, that is the top and bottom of
        // the 400 x 400 x 30 block, get a trim sheet; the four side faces are skipped.
        if (std::abs(std::abs(d[2]) - 1) > 1e-9) continue;
        tag_t sheet = 0;
        QX_MODL_create_offset_surface(faces[i], "0", &sheet);
        // The top face (normal +z, at z = 30) becomes the core sheet and the bottom face the
        // cavity sheet.
        QX_OBJ_set_name(sheet, d[2] > 0 ? "CORE_TRIM_SHEET" : "CAVITY_TRIM_SHEET");
    }
    QX_free(faces);
    QX_ATTR_assign_string(trim, "ZB_TRIM_PART", "1");
    // The pin part's tag is not kept: the pattern places it by its file path.
    standard("pin.prt", 2, "10");
    m.cool = standard("cool.prt", 3, "20");
    QX_ATTR_assign_string(m.cool, "ZB_COOLING_HOLE", "1");
    m.top = new_part("top.prt");
    QX_ATTR_assign_string(m.top, "ZB_TOP", "1");
    double origin[3] = {0, 0, 0}, axes[6] = {1, 0, 0, 0, 1, 0};
    tag_t inst = 0;
    QX_ASSEM_add_part_to_assembly(m.top, spec("trim.prt").c_str(), "", "", origin, axes, -1, &inst, nullptr);
    return m;
}

// The copies of the pattern: one at each point of a square grid on the plate.
void place_pattern(const Mold& m, int copies) {
    // side is the rounded square root, so 100, 400 and 1600 copies give grids of 10, 20 and 40. A
    // count that is not a square places side * side copies instead. For 100 copies the pitch is 40
    // mm and the centres fall at 20, 60, …, 380 on the plate's top face at z = 30.
    int side = static_cast<int>(std::lround(std::sqrt(copies)));
    double pitch = 400.0 / side;
    double axes[6] = {1, 0, 0, 0, 1, 0};
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j) {
            double origin[3] = {pitch * (i + 0.5), pitch * (j + 0.5), 30};
            tag_t inst = 0;
            QX_ASSEM_add_part_to_assembly(m.top, spec("pin.prt").c_str(), "", "", origin, axes, -1, &inst,
                                          nullptr);
        }
}

void BM_PatternAndCoolingChecks(benchmark::State& state) {
    int copies = static_cast<int>(state.range(0));
    double place_seconds = 0, check_seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Mold m = build_mold();
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        place_pattern(m, copies);
        // The cooling part stands at 200 + pitch / 2 in x and y. For 100 copies that is 220, the
        // centre of grid point 5. Its block runs from z = 25 to 45, so it overlaps that pin (z 30
        // to 40) and the trim block.
        double origin[3] = {200 + 400.0 / std::sqrt(copies) / 2, 200 + 400.0 / std::sqrt(copies) / 2, 25};
        double axes[6] = {1, 0, 0, 0, 1, 0};
        tag_t inst = 0;
        QX_ASSEM_add_part_to_assembly(m.top, spec("cool.prt").c_str(), "", "", origin, axes, -1, &inst,
                                      nullptr);
        m.cool_occ = QX_ASSEM_ask_first_occ_of_part(m.top, m.cool);
        auto t1 = std::chrono::steady_clock::now();
        // Only the two checks fall between t1 and t2; the placement is timed between t0 and t1.
        kq_std_cl_ask_intersect(m.cool, m.cool_occ, "cool");
        kq_std_judge_dist_with_moldface(m.cool);
        auto t2 = std::chrono::steady_clock::now();
        state.PauseTiming();
        // The overlap count is read with the timer paused, so it adds nothing to the measured
        // time.
        state.counters["overlapping"] = static_cast<double>(kq_std_cl_overlapping_occs(m.cool_occ).size());
        state.ResumeTiming();
        place_seconds += std::chrono::duration<double>(t1 - t0).count();
        check_seconds += std::chrono::duration<double>(t2 - t1).count();
    }
    double runs = static_cast<double>(state.iterations());
    // The time per copy in microseconds is seconds / iterations / copies * 1e6.
    state.counters["place_us_per_copy"] = place_seconds / runs / copies * 1e6;
    state.counters["check_us_per_copy"] = check_seconds / runs / copies * 1e6;
}
// One iteration per size, since each iteration builds the whole mold again.
BENCHMARK(BM_PatternAndCoolingChecks)
    ->Arg(100)
    ->Arg(400)
    ->Arg(1600)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
