// Adding 10, 100 and 400 copies of the shipped ejector pin through the standard-part dialog: one
// Apply with position POINT and N picked points (the first copy installed and updated from its
// data sheet, the others instances of it). Next to it, in the same run: the dialog alone (open,
// choose the part, close), the host's bare component add of the installed part N times, and one
// sheet-driven update of the installed part.
//
// Per copy: (BM_AddLoop/N - BM_DialogOnly) / N, compared with BM_BareAdd/N / N + BM_SheetUpdate.
#include "core/std_data_layer_internal.h"
#include "core/std_option_cache_internal.h"
#include "ortzcomint/std_change_dimension.h"
#include "ortzcomint/std_data_layer.h"
#include "ortzcomint/std_dialog.h"
#include "ortzcomint/std_dimension_list.h"
#include "ortzcomint/std_engine.h"
#include "ortzcomint/std_entry.h"
#include "ortzcomint/std_option_cache.h"
#include "ortzcomint/std_saved_choices.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/environment.h"
#include "qx/memory.h"
#include "qx/parts.h"
#include "qx/scripted_user.h"
#include "qx/session.h"
#include "qx/styler.h"
#include "qx/testing.h"
#include "qx/tooling.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

fs::path bench_folder() {
    static fs::path root = fs::temp_directory_path() / ("bench_std_add_" + std::to_string(::getpid()));
    return root;
}

// A fresh host with an empty project top part; answers the top part.
tag_t fresh_project() {
    QX_TEST_reset_host();
    qx::scripted_user().clear();
    ortz::reset_option_caches();
    zb_ask_standard_cache("ZB_STD_CACHE_INITIAL", nullptr, nullptr);
    kq_set_std_occ_save(NULL_TAG);
    QX_APP_set_application_code(1);
    QX_TOOLING_set_wizard_type(1);
    fs::remove_all(bench_folder());
    fs::create_directories(bench_folder() / "tmp");
    qx::set_environment_variable("CAVORA_DIR", ORTZ_BINARY_DIR "/data/cavora");
    qx::set_environment_variable("TQII_TMP_DIR", (bench_folder() / "tmp").string());
    QX_STYLER_add_dialog_folder(ORTZ_SOURCE_DIR "/data/cavora/application");
    qx::set_customer_default("TOOLING_StandardPartEntry", "1");
    kq_set_view_opt(-1);
    tag_t top = NULL_TAG;
    QX_PART_new((bench_folder() / "proj_top.prt").string().c_str(), QX_PART_UNITS_MM, &top);
    QX_ATTR_assign_string(top, "ZB_TOP", "1");
    QX_ATTR_assign_string(top, "ZB_PROJECT", "proj");
    return top;
}

void choose_pin(qx::ScriptedUser& user) {
    user.choose_text("CAT", "ORTZ_EJECTOR");
    user.choose_text("CLASS", "Straight Pins");
    user.choose_text("PARTLIST", "Ejector Pin");
    user.choose_text("OPT_0", "6");
}

void BM_AddLoop(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        tag_t top = fresh_project();
        auto& user = qx::scripted_user();
        choose_pin(user);
        user.choose_text("POSITION", "POINT");
        user.press_apply();
        for (int i = 0; i < n; ++i)
            user.answer_point({double(i % 50) * 10, double(i / 50) * 10, 0});
        user.press_cancel();
        state.ResumeTiming();
        kq_anycatalog();
        state.PauseTiming();
        int count = 0;
        tag_t* instances = nullptr;
        QX_ASSEM_ask_instances(top, &count, &instances);
        QX_free(instances);
        if (count != n) state.SkipWithError("not every copy was added");
        state.ResumeTiming();
    }
    state.counters["copies"] = n;
}

void BM_DialogOnly(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        fresh_project();
        auto& user = qx::scripted_user();
        choose_pin(user);
        user.press_cancel();
        state.ResumeTiming();
        kq_anycatalog();
    }
}

// Installs one copy through the dialog (untimed) and answers its part file.
std::string installed_pin(tag_t& top) {
    top = fresh_project();
    auto& user = qx::scripted_user();
    choose_pin(user);
    user.choose_text("POSITION", "WCS");
    user.press_apply();
    user.press_cancel();
    kq_anycatalog();
    int count = 0;
    tag_t* instances = nullptr;
    QX_ASSEM_ask_instances(top, &count, &instances);
    char name[QX_FSPEC_BUFSIZE] = "";
    if (count > 0) QX_ASSEM_ask_part_name_of_child(instances[0], name);
    QX_free(instances);
    return name;
}

void BM_BareAdd(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        tag_t top = NULL_TAG;
        std::string file = installed_pin(top);
        ASSY_set_work_part(top);
        state.ResumeTiming();
        for (int i = 0; i < n; ++i) {
            double origin[3] = {double(i % 50) * 10, double(i / 50) * 10, 0};
            double axes[6] = {1, 0, 0, 0, 1, 0};
            tag_t instance = NULL_TAG;
            QX_ASSEM_add_part_to_assembly(top, file.c_str(), "", "", origin, axes, -1, &instance, nullptr);
        }
    }
    state.counters["copies"] = n;
}

void BM_SheetUpdate(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        tag_t top = NULL_TAG;
        std::string file = installed_pin(top);
        // The update runs inside the reopened dialog on the chosen record, as the add loop does it.
        auto& user = qx::scripted_user();
        choose_pin(user);
        user.check([&](const qx::DialogView& v) {
            std::vector<std::string> names, values;
            zb_ask_dim(v.id(), names, values);
            state.ResumeTiming();
            zb_std_change_dimension(v.id(), file, ortz::current_data_sheet(), names, values);
            state.PauseTiming();
        });
        user.press_cancel();
        kq_anycatalog();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_AddLoop)->Arg(10)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DialogOnly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareAdd)->Arg(10)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SheetUpdate)->Unit(benchmark::kMillisecond)->Iterations(3);
