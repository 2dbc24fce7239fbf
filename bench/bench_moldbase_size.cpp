// Changing the size of a mold base that carries 20, 100 and 400 standard parts whose expressions
// are linked to it ("mb"::A_H ...): the library's dimension update of the mold base (batch update,
// formula rows, rounding, pocket switch, model update) against the host's bare edit of the same
// two expressions followed by its model update. Each iteration times both in the same project, one
// after the other (counters "library_us" and "bare_us"): the library's change to one size, the bare
// edit back to the other. Both must grow linearly in the parts, and the library must stay within 2x
// of the bare update; the ratio is read in each of five repetitions and taken at the median (the
// program fails past it).
#include "ortzcomint/moldbase.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/environment.h"
#include "qx/expressions.h"
#include "qx/parts.h"
#include "qx/testing.h"
#include "qx/tooling.h"

#include "bench_ratio.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Project {
    std::filesystem::path folder;
    tag_t moldbase = NULL_TAG;
    tag_t a_h = NULL_TAG, b_h = NULL_TAG;
};

// A project top part with the mold base "mb_bench" and n standard parts, each a part file of its
// own placed under the top, with two expressions reading the mold base.
Project make_project(int n) {
    QX_TEST_reset_host();
    QX_APP_set_application_code(1);
    QX_TOOLING_set_wizard_type(1);
    Project p;
    p.folder = std::filesystem::temp_directory_path() / ("ortz_bench_moldbase_" + std::to_string(n));
    std::filesystem::remove_all(p.folder);
    std::filesystem::create_directories(p.folder);
    auto path = [&](const std::string& file) { return (p.folder / file).string(); };
    tag_t exp = NULL_TAG;
    QX_PART_new(path("mb_bench.prt").c_str(), QX_PART_UNITS_MM, &p.moldbase);
    for (const char* e : {"A_H=40", "B_H=50", "supp_pock=1"})
        QX_EXP_create_in_part(p.moldbase, e, &exp);
    QX_ATTR_assign_string(p.moldbase, "ZB_MOLDBASE", "/moldbase/bench.prt");
    QX_EXP_ask_tag_of_name(p.moldbase, "A_H", &p.a_h);
    QX_EXP_ask_tag_of_name(p.moldbase, "B_H", &p.b_h);
    QX_PART_save(p.moldbase);
    std::vector<std::string> files;
    for (int i = 0; i < n; ++i) {
        std::string file = "sp_" + std::to_string(i) + ".prt";
        tag_t part = NULL_TAG;
        QX_PART_new(path(file).c_str(), QX_PART_UNITS_MM, &part);
        QX_EXP_create_in_part(part, "PIN_LENGTH=\"mb_bench\"::A_H+\"mb_bench\"::B_H-10", &exp);
        QX_EXP_create_in_part(part, "PIN_DIA=\"mb_bench\"::A_H/4", &exp);
        QX_ATTR_assign_integer(part, "ZB_STANDARD_PART", 1);
        QX_PART_save(part);
        files.push_back(file);
    }
    tag_t top = NULL_TAG;
    QX_PART_new(path("bench_top.prt").c_str(), QX_PART_UNITS_MM, &top);
    QX_ATTR_assign_string(top, "ZB_TOP", "1");
    double origin[3] = {0, 0, 0}, axes[6] = {1, 0, 0, 0, 1, 0};
    tag_t instance = NULL_TAG;
    QX_ASSEM_add_part_to_assembly(top, path("mb_bench.prt").c_str(), "", "MOLD BASE", origin, axes, -1,
                                  &instance, nullptr);
    for (const std::string& file : files)
        QX_ASSEM_add_part_to_assembly(top, path(file).c_str(), "", "", origin, axes, -1, &instance, nullptr);
    PART_set_displayed_part(top);
    ASSY_set_work_part(top);
    QX_MODL_update();
    return p;
}

// The size sheet's record, held in memory: two dimensions, no further sections.
struct SizeSheet {
    char* names[2] = {const_cast<char*>("A_H"), const_cast<char*>("B_H")};
    char* value[2] = {const_cast<char*>("40"), const_cast<char*>("50")};
    char* header[1] = {const_cast<char*>("PARAMETERS")};
    char* end[1] = {const_cast<char*>("END")};
    char** rows[4] = {header, names, value, end};
    sheet_table table{};
    SizeSheet() {
        table.rows = rows;
        table.row_count = 4;
        table.col_count = 1;
        table.current_record = 2;
    }
};

void check_followed(const Project& p, double a, double b, benchmark::State& state) {
    tag_t part = NULL_TAG, exp = NULL_TAG;
    double length = 0;
    if (PART_ask_part_of_filename("sp_0", &part) != 0 ||
        QX_EXP_ask_tag_of_name(part, "PIN_LENGTH", &exp) != 0 || QX_EXP_ask_value(exp, &length) != 0 ||
        length != a + b - 10)
        state.SkipWithError("a linked standard part did not follow the mold base");
    (void)p;
}

// Changes the size back and forth for a tenth of a second before the timing starts (an even number
// of times: the size is where it was), so that the case the program times first does not pay alone
// for the heap's first growth and a processor still slow.
template <class Change> void warm_up(Change& change) {
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(100))
        for (int i = 0; i < 2; ++i)
            change();
}

void BM_MoldbaseSizeChange(benchmark::State& state) {
    Project p = make_project(int(state.range(0)));
    SizeSheet sheet;
    sheet.table.col_count = 2;
    const char* sizes[2][2] = {{"60", "70"}, {"40", "50"}};
    tag_t top = CONTEXT_ask_work_part();
    // The library's change to sizes[0], then the bare edit back to sizes[1] (the update of the mold
    // base and of the parts that read it).
    auto library = [&] {
        char* names[3] = {const_cast<char*>("A_H"), const_cast<char*>("B_H"), nullptr};
        char* values[3] = {const_cast<char*>(sizes[0][0]), const_cast<char*>(sizes[0][1]), nullptr};
        return zb_mb_std_change_dimension(0, "mb_bench", &sheet.table, names, values) == 0;
    };
    auto bare = [&] {
        QX_EXP_edit_right_side(p.a_h, sizes[1][0]);
        QX_EXP_edit_right_side(p.b_h, sizes[1][1]);
        return QX_MODL_update() == 0;
    };
    // The bare edit is made in the mold base, as the host's user makes it; the switches of the work
    // part stay outside its time.
    auto in_moldbase = [&](auto edit) {
        ASSY_set_work_part(p.moldbase);
        const bool ok = edit();
        ASSY_set_work_part(top);
        return ok;
    };
    auto both = [&] { return library() && in_moldbase(bare); };
    warm_up(both);
    double library_s = 0, bare_s = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        const bool changed = library();
        auto t1 = std::chrono::steady_clock::now();
        if (changed) check_followed(p, std::atof(sizes[0][0]), std::atof(sizes[0][1]), state);
        ASSY_set_work_part(p.moldbase);
        auto t2 = std::chrono::steady_clock::now();
        const bool edited = bare();
        auto t3 = std::chrono::steady_clock::now();
        ASSY_set_work_part(top);
        if (!changed || !edited) {
            state.SkipWithError(changed ? "the bare update failed" : "the dimension update failed");
            break;
        }
        library_s += std::chrono::duration<double>(t1 - t0).count();
        bare_s += std::chrono::duration<double>(t3 - t2).count();
    }
    check_followed(p, std::atof(sizes[1][0]), std::atof(sizes[1][1]), state);
    state.counters["library_us"] = library_s * 1e6 / double(state.iterations());
    state.counters["bare_us"] = bare_s * 1e6 / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * state.range(0));
    QX_TEST_reset_host();
    std::filesystem::remove_all(p.folder);
}

BENCHMARK(BM_MoldbaseSizeChange)->Arg(20)->Arg(100)->Arg(400)->Repetitions(5)->Unit(benchmark::kMicrosecond);

} // namespace

ORTZ_BENCH_MAIN_WITH_RATIOS(
    {"BM_MoldbaseSizeChange/20/repeats:5#library_us", "BM_MoldbaseSizeChange/20/repeats:5#bare_us", 1, 2.0},
    {"BM_MoldbaseSizeChange/100/repeats:5#library_us", "BM_MoldbaseSizeChange/100/repeats:5#bare_us", 1, 2.0},
    {"BM_MoldbaseSizeChange/400/repeats:5#library_us", "BM_MoldbaseSizeChange/400/repeats:5#bare_us", 1, 2.0})
