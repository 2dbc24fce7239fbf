// Ratios between the benchmarks of one program, measured in the same run: each goal names the
// measured case, the case it is held against (its floor, or a smaller size of itself), a divisor
// (the ratio of sizes, for a per-item comparison; 1 otherwise) and the most the ratio may be. A goal
// on growth may name two more cases, whose ratio in the same run divides it: the floor's growth
// over the same sizes, so that a case is held to grow no faster than its floor, however much the
// machine's load makes the floor itself grow.
// The program prints every ratio after the table and exits with 1 when one is past its goal or a
// case it needs failed; a pair the filter left out is skipped.
//
// A benchmark program with goals defines its main with ORTZ_BENCH_MAIN_WITH_RATIOS(goal, ...), no
// semicolon after it, or calls run_with_ratios itself with flags of its own.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace ortz_bench {

struct RatioGoal {
    std::string measured, floor;
    double divisor; // the measured case's size over the floor's (per-item ratios); 1 for a floor
    double most;
    std::string against_measured = {}, against_floor = {}; // none, or the floor's growth it is read against
};

// The console table as usual, and each case's mean wall time per iteration kept by name (the median
// of its repetitions).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal: a file or pipe gets plain lines.
    RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            const std::string name = run.benchmark_name();
            if (run.error_occurred) {
                failed_[name] = true;
            } else if (run.iterations > 0) {
                seconds_[name].push_back(run.real_accumulated_time / double(run.iterations));
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Prints the ratios; false when one is past its goal or cannot be told for a failed case.
    bool check(const std::vector<RatioGoal>& goals) const {
        bool ok = true;
        for (const RatioGoal& g : goals) {
            const bool against = !g.against_measured.empty();
            const std::string against_text =
                against ? " against " + g.against_measured + " / " + g.against_floor : std::string();
            if (failed_.count(g.measured) > 0 || failed_.count(g.floor) > 0 ||
                (against && (failed_.count(g.against_measured) > 0 || failed_.count(g.against_floor) > 0))) {
                std::printf("ratio %s / %s%s: a case failed\n", g.measured.c_str(), g.floor.c_str(),
                            against_text.c_str());
                ok = false;
                continue;
            }
            const double m = seconds(g.measured), f = seconds(g.floor);
            if (m <= 0 || f <= 0) continue;
            double ratio = m / f / g.divisor;
            if (against) {
                const double am = seconds(g.against_measured), af = seconds(g.against_floor);
                if (am <= 0 || af <= 0) continue;
                ratio /= am / af;
            }
            const bool within = ratio <= g.most;
            std::printf("ratio %s / %s%s%s = %.2f (goal <= %.2f) %s\n", g.measured.c_str(), g.floor.c_str(),
                        g.divisor != 1 ? (" per item (/" + std::to_string(int(g.divisor)) + ")").c_str() : "",
                        against_text.c_str(), ratio, g.most, within ? "ok" : "PAST THE GOAL");
            ok = ok && within;
        }
        std::fflush(stdout);
        return ok;
    }

private:
    // A case's time: the median of its repetitions (one held up by a shared machine's other
    // programs, or run in a moment they left it alone, does not decide); 0 when it did not run.
    double seconds(const std::string& name) const {
        auto it = seconds_.find(name);
        if (it == seconds_.end() || it->second.empty()) return 0;
        std::vector<double> runs = it->second;
        std::sort(runs.begin(), runs.end());
        const std::size_t n = runs.size();
        return n % 2 == 1 ? runs[n / 2] : (runs[n / 2 - 1] + runs[n / 2]) / 2;
    }
    std::map<std::string, std::vector<double>> seconds_;
    std::map<std::string, bool> failed_;
};

// `flags` go before the command line's own, which may override them.
inline int run_with_ratios(int argc, char** argv, const std::vector<RatioGoal>& goals,
                           std::vector<std::string> flags = {}) {
    std::vector<char*> args(argv, argv + argc);
    for (std::size_t i = 0; i < flags.size(); ++i)
        args.insert(args.begin() + std::ptrdiff_t(1 + i), flags[i].data());
    argc = int(args.size());
    args.push_back(nullptr);
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.check(goals) ? 0 : 1;
}

} // namespace ortz_bench

#define ORTZ_BENCH_MAIN_WITH_RATIOS(...)                                                                     \
    int main(int argc, char** argv) {                                                                        \
        return ortz_bench::run_with_ratios(argc, argv, {__VA_ARGS__});                                       \
    }
