// Choosing a part in the standard-part dialog on data sheets of 1,250 to 20,000 records: the
// part's register row, its data sheet read and searched, the option cascade down to one record
// (type -> diameter -> size), scales, dimension list and the comment and catalog label; next to
// the bare read of the sheet and the search of the chosen record, in the same run.
//
// Counter: records (of the data sheet). Compare BM_ChoosePart/N with BM_BareReadAndSearch/N.
#include "core/std_data_layer_internal.h"
#include "ortzcomint/std_cascade.h"
#include "ortzcomint/std_client_data.h"
#include "ortzcomint/std_data_layer.h"
#include "ortzcomint/std_dialog_fill.h"
#include "ortzcomint/std_option_cache.h"
#include "ortzshare/dialog_items.h"
#include "ortzshare/sheet.h"
#include "ortzshare/strlist.h"
#include "qx/environment.h"
#include "qx/parts.h"
#include "qx/session.h"
#include "qx/styler.h"
#include "qx/tooling.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>
#include <xlsxwriter.h>

namespace {

namespace fs = std::filesystem;

const fs::path& tree() {
    static fs::path root = fs::temp_directory_path() / ("bench_std_fill_" + std::to_string(::getpid()));
    return root;
}

// The data sheet of n records: TYPE (20 values), D (100 values, 5 per type), K (unique) and the
// size fields; comment and catalog description in their sections.
std::string data_sheet(int n) {
    fs::path dir = tree() / "cavora/standard/pins";
    fs::create_directories(dir);
    std::string file = "pins_" + std::to_string(n) + ".xls";
    std::string path = (dir / file).string();
    if (fs::exists(path)) return file;
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(path.c_str(), &options);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "PIN");
    lxw_row_t row = 0;
    worksheet_write_string(ws, row, 0, "COMMENT", nullptr);
    worksheet_write_string(ws, row++, 1, "Bench pin", nullptr);
    worksheet_write_string(ws, row++, 0, "PARAMETERS", nullptr);
    const char* names[] = {"TYPE", "D", "K", "L", "H", "MATERIAL"};
    for (int c = 0; c < 6; ++c)
        worksheet_write_string(ws, row, lxw_col_t(c), names[c], nullptr);
    ++row;
    char text[64];
    for (int r = 0; r < n; ++r, ++row) {
        std::snprintf(text, sizeof text, "T%02d", r % 20);
        worksheet_write_string(ws, row, 0, text, nullptr);
        worksheet_write_number(ws, row, 1, r % 100, nullptr);
        worksheet_write_number(ws, row, 2, r, nullptr);
        worksheet_write_string(ws, row, 3, "100,150,200", nullptr);
        worksheet_write_string(ws, row, 4, "5~20+1", nullptr);
        worksheet_write_string(ws, row, 5, "STEEL_A,STEEL_B", nullptr);
    }
    worksheet_write_string(ws, row++, 0, "END", nullptr);
    worksheet_write_string(ws, row++, 0, "ATTRIBUTES", nullptr);
    worksheet_write_string(ws, row, 0, "CATALOG", nullptr);
    worksheet_write_string(ws, row++, 1, "PIN-<D>x<L>-<K>", nullptr);
    workbook_close(wb);
    return file;
}

// A register of one catalog whose only part uses the data sheet of n records.
std::string register_sheet(int n, const std::string& data_file) {
    fs::path dir = tree() / "cavora/standard";
    std::string path = (dir / ("reg_" + std::to_string(n) + ".xls")).string();
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "REG");
    const char* head[] = {"PART", "DATA_PATH", "DATA_FILE", "MODEL_PATH", "MODEL_FILE"};
    for (int c = 0; c < 5; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), head[c], nullptr);
    worksheet_write_string(ws, 1, 0, "----Pins----", nullptr);
    const std::string row[] = {"Pin", "/standard/pins", data_file + "::PIN", "/standard/pins", "pin.prt"};
    for (int c = 0; c < 5; ++c)
        worksheet_write_string(ws, 2, lxw_col_t(c), row[c].c_str(), nullptr);
    workbook_close(wb);
    return "/standard/reg_" + std::to_string(n) + ".xls::REG";
}

void host() {
    static bool ready = [] {
        QX_APP_set_application_code(1);
        QX_TOOLING_set_wizard_type(1);
        qx::set_environment_variable("CAVORA_DIR", (tree() / "cavora").string());
        qx::set_environment_variable("TQII_TMP_DIR", tree().string());
        QX_STYLER_add_dialog_folder(ORTZ_SOURCE_DIR "/data/cavora/application");
        tag_t top = NULL_TAG;
        QX_PART_new((tree() / "top.prt").string().c_str(), 1, &top);
        return true;
    }();
    (void)ready;
}

std::function<void(int)>& body() {
    static std::function<void(int)> fn;
    return fn;
}
int body_cb(int dialog, void*, QX_STYLER_item_value_type_p_t) {
    body()(dialog);
    return 0;
}
void in_dialog(std::function<void(int)> fn) {
    body() = std::move(fn);
    QX_STYLER_callback_info_t table[] = {{QX_STYLER_DIALOG_INDEX, QX_STYLER_CONSTRUCTOR_REASON, 0, body_cb},
                                         {QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr}};
    int response = 0;
    QX_STYLER_create_dialog("zb_standard_ui.dlg", table, 2, nullptr, &response);
    body() = nullptr;
}

// The record chosen: the last one, so that every search runs through the whole sheet.
std::map<std::string, std::string> chosen_record(int n) {
    char text[32];
    std::map<std::string, std::string> r;
    std::snprintf(text, sizeof text, "T%02d", (n - 1) % 20);
    r["TYPE"] = text;
    r["D"] = std::to_string((n - 1) % 100);
    r["K"] = std::to_string(n - 1);
    return r;
}

void BM_BareReadAndSearch(benchmark::State& state) {
    host();
    const int n = static_cast<int>(state.range(0));
    std::string path = (tree() / "cavora/standard/pins" / data_sheet(n)).string() + "::PIN";
    auto r = chosen_record(n);
    std::string condition = "TYPE==" + r["TYPE"] + "&&D==" + r["D"] + "&&K==" + r["K"];
    for (auto _ : state) {
        sheet_table t{};
        ORTZSHARE_read_spreadsheet(1, path.c_str(), &t);
        int count = sheet_search_record(&t, condition.c_str(), nullptr, nullptr);
        benchmark::DoNotOptimize(count);
        sheet_release_memo(&t);
    }
    state.counters["records"] = n;
}

void BM_ChoosePart(benchmark::State& state) {
    host();
    const int n = static_cast<int>(state.range(0));
    std::string reg_spec = register_sheet(n, data_sheet(n));
    kq_std_client_data client{};
    zb_add_str_list(&client.catalog_names, "PINS");
    zb_add_str_list(&client.catalog_specs, reg_spec.c_str());
    client.current_catalog = 0;
    auto r = chosen_record(n);
    sheet_table reg{};
    zb_std_open_cat_data(&client, &reg);
    in_dialog([&](int d) {
        zb_put_class_list(d, &reg);
        zb_class_set_list(d, &reg, 0);
        for (auto _ : state) {
            zb_init_main_para();
            // catalog -> classification -> part: the row, the data sheet and the filled dialog.
            zb_ask_current_std_part(d, &reg, &client);
            zb_put_data(d, &client);
            // a size: the type, the diameter and the size chosen level by level.
            sheet_table* sheet = ortz::current_data_sheet();
            const char* fields[] = {"TYPE", "D", "K"};
            for (int level = 0; level < 3; ++level) {
                std::string item = "OPT_" + std::to_string(level);
                ORTZSHARE_UI_select_item_text(d, item.c_str(), r[fields[level]].c_str(), 0);
                zb_put_main_para(fields[level], r[fields[level]].c_str());
                zb_set_option(d, sheet, level);
            }
            zb_set_comment_and_catalog(d);
        }
    });
    sheet_release_memo(&reg);
    kq_free_std_sheet_data();
    zb_free_str_list(&client.catalog_names);
    zb_free_str_list(&client.catalog_specs);
    zb_free_str_list(&client.bitmaps);
    state.counters["records"] = n;
}

BENCHMARK(BM_BareReadAndSearch)->Arg(1250)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChoosePart)->Arg(1250)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace
