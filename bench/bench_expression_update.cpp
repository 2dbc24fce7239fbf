// Evaluating and updating a part of many expressions with chains of dependencies: every
// expression refers to the one before it (one chain through the whole part) and to the one at
// half its index. After an edit of the first expression, everything depends on it. The cost per
// expression must stay flat from 1,000 to 20,000 expressions.
#include "model/parts.h"
#include "qx/expressions.h"
#include "qx/testing.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

qx::Tag make_chained_part(int n, std::vector<tag_t>& exps) {
    QX_TEST_reset_host();
    qx::ObjectHeader& header = qx::new_object(qx::kPartType, 0, qx::kNullTag, "chain");
    qx::PartRecord record;
    record.tag = header.tag;
    record.file_spec = "C:\\bench\\chain.prt";
    qx::part_store().parts[header.tag] = record;
    qx::part_store().work_part = header.tag;
    exps.assign(size_t(n), 0);
    char text[128];
    for (int i = 0; i < n; ++i) {
        if (i == 0)
            std::snprintf(text, sizeof text, "e0=1");
        else
            std::snprintf(text, sizeof text, "e%d=e%d*0.999+e%d*0.001+1", i, i - 1, i / 2);
        QX_EXP_create_in_part(header.tag, text, &exps[size_t(i)]);
    }
    return header.tag;
}

void BM_CreateChainedExpressions(benchmark::State& state) {
    std::vector<tag_t> exps;
    for (auto _ : state)
        make_chained_part(int(state.range(0)), exps);
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Edit the root, then ask the value of every expression one by one.
void BM_EvaluateAfterEdit(benchmark::State& state) {
    std::vector<tag_t> exps;
    make_chained_part(int(state.range(0)), exps);
    int flip = 0;
    double sum = 0;
    for (auto _ : state) {
        QX_EXP_edit_right_side(exps[0], (flip ^= 1) ? "2" : "1");
        for (tag_t e : exps) {
            double v = 0;
            QX_EXP_ask_value(e, &v);
            sum += v;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Edit the root, then update the part (every expression re-evaluated in dependency order).
void BM_UpdateAfterEdit(benchmark::State& state) {
    std::vector<tag_t> exps;
    make_chained_part(int(state.range(0)), exps);
    int flip = 0;
    for (auto _ : state) {
        QX_EXP_edit_right_side(exps[0], (flip ^= 1) ? "2" : "1");
        int rc = QX_MODL_update();
        if (rc != 0) state.SkipWithError("update failed");
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_CreateChainedExpressions)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->Arg(80000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_EvaluateAfterEdit)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->Arg(80000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_UpdateAfterEdit)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->Arg(80000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
