// Project tools at project size.
// Clean-up scan: a project folder of 20,000 part files scanned for unused files (with an
// exclusion attribute set, so every candidate's attributes are read), against the floor of
// reading every part file's list of referenced parts once.
// Export: a bill of materials of 1,000 and of 10,000 rows written into a workbook from the
// template with its text mirror, against libxlsxwriter writing the same cells alone, written after
// it in each iteration (the ratio read in each of three repetitions, taken at the median). At 10,000 rows the
// export stays within 1.5x of that floor, and its time per row within 1.2x of that at 1,000 rows (it grows
// linearly). At 1,000 rows the export's fixed work weighs more: the template's copy and the workbook and its
// mirror put in place together, whole or not at all (five flushes to the disk, a few milliseconds on a busy
// disk, where the floor leaves its file to the system's cache); there it stays within 2.5x. The program fails
// past a goal.
#include "ortzcomint/bom_export.h"
#include "ortzcomint/clear_part.h"
#include "ortzshare/strlist.h"
#include "project_tools/clear_part_internal.h"
#include "qx/attributes.h"
#include "qx/environment.h"
#include "qx/memory.h"
#include "qx/parts.h"
#include "qx/plist.h"
#include "qx/scripted_user.h"
#include "qx/session.h"
#include "qx/testing.h"
#include "qx/transcript.h"
#include "support/mold_assembly.h"

#include <benchmark/benchmark.h>

#include "bench_ratio.h"
#include <xlsxwriter.h>

#include <chrono>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kPartFiles = 20000;

// A fresh folder below the system's temporary folder, removed at the end.
class Folder {
public:
    explicit Folder(const char* tag) {
        std::string pattern = (fs::temp_directory_path() / (std::string(tag) + "-XXXXXX")).string();
        path_ = mkdtemp(pattern.data());
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    fs::path operator/(const std::string& name) const { return path_ / name; }
    const fs::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

private:
    fs::path path_;
};

void write_template(const fs::path& file) {
    fs::create_directories(file.parent_path());
    lxw_workbook* wb = workbook_new(file.string().c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Cover");
    worksheet_write_string(ws, 0, 0, "Bill of Material", nullptr);
    workbook_close(wb);
}

// ---- clean-up scan ----------------------------------------------------------------------------

struct Project {
    Folder dir{"bench_cleanup"};
    tag_t top = 0;
    std::vector<std::string> used;

    Project() {
        QX_TEST_reset_host();
        QX_APP_set_application_code(1);
        // One real part file written by the host, copied to make the folder.
        tag_t part = 0;
        const std::string seed = (dir / "seed.prt").string();
        QX_PART_new(seed.c_str(), QX_PART_UNITS_MM, &part);
        QX_ATTR_assign_string(part, "MATERIAL", "S50C");
        QX_PART_save(part);
        QX_PART_close(part, 0);
        for (int i = 0; i < kPartFiles; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "part_%05d.prt", i);
            fs::copy_file(seed, dir / name);
        }
        fs::remove(seed);
        const std::string top_file = (dir / "part_00000.prt").string();
        QX_PART_open(top_file.c_str(), &top, nullptr);
        QX_ATTR_assign_string(top, "ZB_TOP", "1");
        used = svx_clearpart_used_set(top);
        qx::set_customer_default("KQ_File_Delete_Exclude_Attr", "KEEP_ME");
    }
    ~Project() { QX_TEST_reset_host(); }
};

Project& project() {
    static Project p;
    return p;
}

void BM_CleanupScanFloor(benchmark::State& state) {
    Project& p = project();
    for (auto _ : state) {
        int children = 0;
        for (const auto& e : fs::directory_iterator(p.dir.path())) {
            int n = 0;
            char** names = nullptr;
            QX_PART_ask_file_child_names(e.path().string().c_str(), &n, &names);
            QX_free_string_array(n, names);
            children += n;
        }
        benchmark::DoNotOptimize(children);
    }
    state.counters["files"] = kPartFiles;
}

void BM_CleanupScan(benchmark::State& state) {
    Project& p = project();
    size_t unused = 0;
    for (auto _ : state) {
        unused = svx_clearpart_unused(p.dir.str(), p.used, false).size();
        benchmark::DoNotOptimize(unused);
    }
    state.counters["unused"] = static_cast<double>(unused);
}

void BM_CleanupEntry(benchmark::State& state) {
    project();
    for (auto _ : state) {
        char** list = nullptr;
        SVX_clear_unused_parts_entry(&list);
        benchmark::DoNotOptimize(list);
        zb_free_str_list(&list);
    }
}

// ---- export -----------------------------------------------------------------------------------

struct Bom {
    Folder dir{"bench_export"};
    std::unique_ptr<OKV::Tooling::BomData> data;
    int rows;

    explicit Bom(int rows) : rows(rows) {
        QX_TEST_reset_host();
        QX_APP_set_application_code(1);
        qx::set_environment_variable("CAVORA_DIR", (dir / "cavora").string());
        write_template(dir / "cavora/templates/BOM_template.xls");
        tag_t top = test_support::new_part("C:\\proj\\top.prt");
        QX_ATTR_assign_string(top, "ZB_TOP", "1");
        PART_set_displayed_part(top);
        for (int i = 0; i < rows; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "C:\\proj\\part_%05d.prt", i);
            tag_t part = test_support::new_part(name);
            QX_ATTR_assign_string(part, "MATERIAL", i % 3 == 0 ? "S50C" : "SKD61");
            test_support::add_component(top, part, "C", {0, 0, 0});
        }
        tag_t plist = 0;
        QX_PLIST_create(top, nullptr, &plist);
        QX_PLIST_define_field(plist, 4, "MATERIAL", "", "MATERIAL", nullptr, 0, 0, 0);
        QX_PLIST_update(plist);
        data = OKV::Tooling::BomData::FromPartsList(plist);
    }
};

// The session of a size, made again when a case of another size comes (the cases run by size).
Bom& bom(int rows) {
    static std::unique_ptr<Bom> b;
    if (!b || b->rows != rows) {
        b.reset();
        b = std::make_unique<Bom>(rows);
    }
    return *b;
}

// The floor: libxlsxwriter writing the same cells alone.
void write_floor(Bom& b, const std::string& file) {
    lxw_workbook* wb = workbook_new(file.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "BOM_of_top");
    for (int f = 0; f < b.data->fieldCount; ++f) {
        worksheet_write_string(ws, 0, lxw_col_t(f), "COLUMN", nullptr);
        worksheet_write_string(ws, 1, lxw_col_t(f), "ATTRIBUTE", nullptr);
        for (int r = 0; r < b.data->recordCount; ++r) {
            const char* cell = b.data->cells[f][r];
            if (cell != nullptr && *cell != '\0')
                worksheet_write_string(ws, lxw_row_t(r + 2), lxw_col_t(f), cell, nullptr);
        }
    }
    workbook_close(wb);
}

// The export onto the workbook of the run before (the user answers Overwrite): the template's
// copy, the rows, the workbook and its mirror written beside the old ones and renamed over them.
// Its floor is written in the same iteration, after it (counters "export_ms" and "floor_ms").
void BM_BomExport(benchmark::State& state) {
    Bom& b = bom(static_cast<int>(state.range(0)));
    const std::string file = (b.dir / "bom.xls").string(), floor_file = (b.dir / "floor.xlsx").string();
    int status = 0;
    double exported = 0, floor = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        qx::scripted_user().choose_file(file);
        if (fs::exists(file)) qx::scripted_user().answer_question(1);
        status = zb_bom_export_to_excel(b.data.get());
        qx::clear_transcript();
        auto t1 = std::chrono::steady_clock::now();
        write_floor(b, floor_file);
        auto t2 = std::chrono::steady_clock::now();
        exported += std::chrono::duration<double>(t1 - t0).count();
        floor += std::chrono::duration<double>(t2 - t1).count();
        if (status != 0) {
            state.SkipWithError("the export failed");
            break;
        }
    }
    state.counters["rows"] = b.data->recordCount;
    state.counters["status"] = status;
    state.counters["export_ms"] = exported * 1e3 / double(state.iterations());
    state.counters["floor_ms"] = floor * 1e3 / double(state.iterations());
}

BENCHMARK(BM_CleanupScanFloor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CleanupScan)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CleanupEntry)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BomExport)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(50)->Repetitions(3);
BENCHMARK(BM_BomExport)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3);

} // namespace

ORTZ_BENCH_MAIN_WITH_RATIOS({"BM_BomExport/1000/iterations:50/repeats:3#export_ms",
                             "BM_BomExport/1000/iterations:50/repeats:3#floor_ms", 1, 2.5},
                            {"BM_BomExport/10000/iterations:10/repeats:3#export_ms",
                             "BM_BomExport/10000/iterations:10/repeats:3#floor_ms", 1, 1.5},
                            {"BM_BomExport/10000/iterations:10/repeats:3#export_ms",
                             "BM_BomExport/1000/iterations:50/repeats:3#export_ms", 10, 1.2})
