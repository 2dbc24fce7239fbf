// Reading a large data sheet and searching it with a three-term condition, next to the floor:
// only unzipping the sheet's XML and scanning it for cells, in the same run.
//
// Counters: cells (per iteration), sheet_xml_bytes (the unpacked sheet), and for the read,
// peak_over_sheet: the peak resident memory the read adds, over the unpacked sheet's size.
#include "ortzshare/sheet.h"
#include "ortzshare/strlist.h"
#include "workbook/zip_archive.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <string>
#include <unistd.h>
#include <xlsxwriter.h>

namespace {

// Data rows only; the header row comes on top, so the sheet has 20001 rows.
constexpr int kRows = 20000;
// Matches the twelve header names written into row 0.
constexpr int kCols = 12;
// Both the timed search and the peak-memory read use this one condition, so the time and the
// memory belong to the same work.
const char* kCondition = "TYPE==T07&&D>=50&&L<150";

// The workbook, written once per run: a header row, then rows of mixed text and numbers.
const std::string& workbook() {
    // Built on the first call only; every later call returns the same path. The process id in the
    // name keeps concurrent runs apart.
    static std::string path = [] {
        std::string p =
            (std::filesystem::temp_directory_path() / ("bench_sheet_" + std::to_string(::getpid()) + ".xls"))
                .string();
        lxw_workbook_options options{};
        // In this libxlsxwriter mode, rows are flushed as soon as a later row starts, so cells
        // must be written in row order, as the loop below does.
        options.constant_memory = LXW_TRUE;
        lxw_workbook* wb = workbook_new_opt(p.c_str(), &options);
        lxw_worksheet* ws = workbook_add_worksheet(wb, "Main_Sheet");
        const char* names[kCols] = {"TYPE", "D", "L", "P",    "CATALOG", "MATERIAL",
                                    "H",    "K", "R", "NOTE", "BITMAP",  "X"};
        for (int c = 0; c < kCols; ++c)
            worksheet_write_string(ws, 0, lxw_col_t(c), names[c], nullptr);
        char text[64];
        for (int r = 1; r <= kRows; ++r) {
            // Twenty types, T00 to T19. With D = r % 100 and L = (r * 7) % 300, r = 187 gives T07,
            // D = 87 and L = 109, so it matches the condition; r = 67 gives L = 169 and fails.
            std::snprintf(text, sizeof text, "T%02d", r % 20);
            worksheet_write_string(ws, lxw_row_t(r), 0, text, nullptr);
            worksheet_write_number(ws, lxw_row_t(r), 1, r % 100, nullptr);
            worksheet_write_number(ws, lxw_row_t(r), 2, (r * 7) % 300, nullptr);
            worksheet_write_string(ws, lxw_row_t(r), 3, "1~10", nullptr);
            std::snprintf(text, sizeof text, "PIN D=<D> L=<L> #%d", r);
            worksheet_write_string(ws, lxw_row_t(r), 4, text, nullptr);
            worksheet_write_string(ws, lxw_row_t(r), 5, r % 3 ? "P20" : "1.2311", nullptr);
            worksheet_write_number(ws, lxw_row_t(r), 6, r * 0.25, nullptr);
            worksheet_write_number(ws, lxw_row_t(r), 7, r % 7, nullptr);
            worksheet_write_string(ws, lxw_row_t(r), 8, "10,12,16,20", nullptr);
            worksheet_write_string(ws, lxw_row_t(r), 9, "standard pin", nullptr);
            std::snprintf(text, sizeof text, "/standard/metric/pin/bitmap/p%d.bmp", r % 50);
            worksheet_write_string(ws, lxw_row_t(r), 10, text, nullptr);
            worksheet_write_number(ws, lxw_row_t(r), 11, r, nullptr);
        }
        workbook_close(wb);
        return p;
    }();
    return path;
}

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The floor: read the file, unzip the sheet's XML and find every cell in it.
size_t unzip_and_scan(const std::string& path, size_t* xml_size) {
    std::string bytes = file_bytes(path);
    ortzshare::ZipArchive zip(bytes);
    std::string xml;
    zip.read("xl/worksheets/sheet1.xml", xml, size_t(1) << 30);
    size_t cells = 0;
    const char* p = xml.data();
    const char* end = p + xml.size();
    // Counts only "<c " and "<c>", so "<col" and "<cols" are skipped. The bound p + 2 < end keeps
    // p[2] inside the buffer, and ++p below steps past the '<' so that memchr moves on.
    while ((p = static_cast<const char*>(std::memchr(p, '<', size_t(end - p)))) != nullptr) {
        if (p + 2 < end && p[1] == 'c' && (p[2] == ' ' || p[2] == '>')) ++cells;
        ++p;
    }
    if (xml_size) *xml_size = xml.size();
    return cells;
}

int read_and_search(const std::string& path) {
    sheet_table table{};
    // Returning -1 on a failed read keeps it apart from a search that finds no records.
    if (ORTZSHARE_read_spreadsheet(1, path.c_str(), &table) != 0) return -1;
    char** list = nullptr;
    int n = sheet_search_record(&table, kCondition, &list, nullptr);
    zb_free_str_list(&list);
    sheet_release_memo(&table);
    return n;
}

long status_kb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    size_t n = std::strlen(field);
    // The number follows the field and one more character; atol skips any further spaces and stops
    // at " kB". For example, "VmHWM:   12345 kB" gives 12345.
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0) return std::atol(line.c_str() + n + 1);
    return -1;
}

// Peak resident memory a read adds, in bytes; -1 when the system cannot reset the peak.
double read_peak_bytes(const std::string& path) {
    // The freed heap is handed back to the system first, so the baseline VmRSS is not inflated by
    // earlier iterations.
    malloc_trim(0);
    std::ofstream reset("/proc/self/clear_refs");
    // On Linux, writing 5 to clear_refs resets VmHWM to the current resident size. If the write
    // fails, the peak cannot be isolated.
    reset << "5";
    reset.close();
    if (!reset) return -1;
    long base = status_kb("VmRSS:");
    sheet_table table{};
    ORTZSHARE_read_spreadsheet(1, path.c_str(), &table);
    char** list = nullptr;
    sheet_search_record(&table, kCondition, &list, nullptr);
    // The peak is read before the table and list are released, so it includes both.
    long peak = status_kb("VmHWM:");
    zb_free_str_list(&list);
    sheet_release_memo(&table);
    // /proc reports kB, so the difference is scaled to bytes.
    return base < 0 || peak < 0 ? -1 : double(peak - base) * 1024.0;
}

void BM_UnzipAndScanFloor(benchmark::State& state) {
    const std::string& path = workbook();
    size_t xml_size = 0, cells = 0;
    for (auto _ : state) {
        cells = unzip_and_scan(path, &xml_size);
        benchmark::DoNotOptimize(cells);
    }
    // The cell count is the same in every iteration, so the last one stands for all of them.
    state.counters["cells"] = double(cells);
    state.counters["sheet_xml_bytes"] = double(xml_size);
}

void BM_ReadAndSearch(benchmark::State& state) {
    const std::string& path = workbook();
    int matches = 0;
    for (auto _ : state) {
        matches = read_and_search(path);
        benchmark::DoNotOptimize(matches);
    }
    // This code runs after the timed loop, so neither the size probe nor the peak read is counted
    // in the time.
    size_t xml_size = 0;
    unzip_and_scan(path, &xml_size);
    double peak = read_peak_bytes(path);
    state.counters["matches"] = matches;
    state.counters["sheet_xml_bytes"] = double(xml_size);
    // A -1 is passed through when the peak could not be reset.
    state.counters["peak_over_sheet"] = peak < 0 ? -1 : peak / double(xml_size);
}

} // namespace

BENCHMARK(BM_UnzipAndScanFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndSearch)->Unit(benchmark::kMillisecond);
