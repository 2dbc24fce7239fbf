// Opening big catalogs: a data sheet of 750 to 3,000 columns and one of 15,000 to 60,000 records,
// read into a sheet table with its field names and a record listed as string lists the way the
// standard-part dialog takes them; a catalog index file of 15,000 to 60,000 lines read through
// the library's guarded text reader into the client data; and building a string list entry by
// entry.
//
// Counters: cells (of the sheet) or entries (of the list). Time per cell should stay flat from
// the smallest to the largest size (the complexity fit reports O(N)).
#include "core/std_catalog_internal.h"
#include "ortzcomint/std_catalog.h"
#include "ortzcomint/std_client_data.h"
#include "ortzshare/sheet.h"
#include "ortzshare/strlist.h"

#include "qx/session.h"
#include "qx/testing.h"
#include "qx/tooling.h"
#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <xlsxwriter.h>

namespace {

namespace fs = std::filesystem;

// The folder of this run's workbooks, removed when the program ends.
struct Folder {
    fs::path path = fs::temp_directory_path() / ("bench_catalog_open_" + std::to_string(::getpid()));
    Folder() { fs::create_directories(path); }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};
const fs::path& folder() {
    static Folder f;
    return f.path;
}

// A data sheet of `columns` fields and `records` records (a text key, then numbers).
std::string catalog(int columns, int records) {
    const std::string path =
        (folder() / ("c" + std::to_string(columns) + "_r" + std::to_string(records) + ".xls")).string();
    if (fs::exists(path)) return path;
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(path.c_str(), &options);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "DATA");
    worksheet_write_string(ws, 0, 0, "PARAMETERS", nullptr);
    char text[32];
    for (int c = 0; c < columns; ++c) {
        std::snprintf(text, sizeof text, c == 0 ? "CATALOG" : "F%d", c);
        worksheet_write_string(ws, 1, lxw_col_t(c), text, nullptr);
    }
    for (int r = 0; r < records; ++r) {
        std::snprintf(text, sizeof text, "P-%06d", r);
        worksheet_write_string(ws, lxw_row_t(r + 2), 0, text, nullptr);
        for (int c = 1; c < columns; ++c)
            worksheet_write_number(ws, lxw_row_t(r + 2), lxw_col_t(c), r * 0.5 + c, nullptr);
    }
    workbook_close(wb);
    return path;
}

// Reads the sheet and lists the field names and the last record, as the dialog does.
void open_catalog(benchmark::State& state, int columns, int records) {
    const std::string path = catalog(columns, records);
    for (auto _ : state) {
        sheet_table t{};
        if (ORTZSHARE_read_spreadsheet(1, path.c_str(), &t) != 0) {
            state.SkipWithError("the catalog does not read");
            return;
        }
        char** names = nullptr;
        char** values = nullptr;
        for (int c = 0; c < t.col_count; ++c) {
            zb_add_str_list(&names, t.rows[1][c] != nullptr ? t.rows[1][c] : "");
            zb_add_str_list(&values, t.rows[t.row_count - 1][c] != nullptr ? t.rows[t.row_count - 1][c] : "");
        }
        benchmark::DoNotOptimize(names);
        zb_free_str_list(&names);
        zb_free_str_list(&values);
        sheet_release_memo(&t);
    }
    const double cells = double(columns) * (records + 2);
    state.counters["cells"] = cells;
    state.counters["us_per_1k_cells"] = benchmark::Counter(
        cells / 1000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetComplexityN(static_cast<benchmark::IterationCount>(cells));
}

void BM_OpenWideSheet(benchmark::State& state) {
    open_catalog(state, int(state.range(0)), 3);
}
BENCHMARK(BM_OpenWideSheet)
    ->Arg(750)
    ->Arg(1500)
    ->Arg(3000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_OpenLongSheet(benchmark::State& state) {
    open_catalog(state, 6, int(state.range(0)));
}
BENCHMARK(BM_OpenLongSheet)
    ->Arg(15000)
    ->Arg(30000)
    ->Arg(60000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// A catalog index of `lines` lines ("name = specification", each a new catalog), read by the
// standard-part command's index reader: per line the time should stay flat.
void BM_OpenCatalogIndex(benchmark::State& state) {
    const int lines = int(state.range(0));
    const fs::path sub = folder() / ("index_" + std::to_string(lines));
    fs::create_directories(sub);
    {
        std::ofstream out(sub / "cavora_catalog.txt");
        out << "!\n! Standard part register file\n!\n\n";
        for (int i = 0; i < lines; ++i)
            out << "CATALOG_" << i << " = /standard/metric/catalog_" << i << "/catalog_" << i
                << ".xs4::CATALOG_" << i << "\n";
    }
    QX_TEST_reset_host();
    QX_APP_set_application_code(1);
    QX_TOOLING_set_wizard_type(1);
    int listed = 0;
    for (auto _ : state) {
        kq_std_client_data record{};
        kq_client_data_init(&record);
        zb_read_catalog_index_file(sub.string().c_str(), &record);
        listed = zb_str_list_count(record.catalog_names);
        zb_free_str_list(&record.catalog_names);
        zb_free_str_list(&record.catalog_specs);
    }
    state.counters["lines"] = listed;
    state.counters["us_per_1k_lines"] = benchmark::Counter(
        listed / 1000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetComplexityN(lines);
}
BENCHMARK(BM_OpenCatalogIndex)
    ->Arg(15000)
    ->Arg(30000)
    ->Arg(60000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_StringListAppends(benchmark::State& state) {
    const int n = int(state.range(0));
    for (auto _ : state) {
        char** list = nullptr;
        for (int i = 0; i < n; ++i)
            zb_add_str_list(&list, "D=10");
        benchmark::DoNotOptimize(list);
        zb_free_str_list(&list);
    }
    state.counters["entries"] = n;
    state.SetComplexityN(n);
}
BENCHMARK(BM_StringListAppends)
    ->Arg(3000)
    ->Arg(30000)
    ->Arg(60000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

} // namespace
