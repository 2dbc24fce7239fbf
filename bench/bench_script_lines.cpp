// Splitting session-script lines into words.
#include "session.h"

#include <benchmark/benchmark.h>

// The Line and error string live outside the loop and are passed back to split_line in each
// iteration, so the split is timed on reused objects.
static void BM_SplitScriptLine(benchmark::State& state) {
    const std::string text = "answer dialog \"zb_standard_ui.dlg\" set OPT_3 \"M12 x 1.75\" then apply";
    ortzhost::Line line;
    std::string error;
    for (auto _ : state) {
        bool ok = ortzhost::split_line(text, line, error);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(line.args.data());
    }
    // Multiplying the line's length by the iterations lets the table show the split as bytes per
    // second.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_SplitScriptLine);
