// Ratios between the benchmarks of one program, measured in the same run: each goal names the
// measured case, the case it is held against (its floor, or a smaller size of itself), a divisor
// (the ratio of sizes, for a per-item comparison; 1 otherwise) and the most the ratio may be. A goal
// on growth may name two more cases, whose ratio in the same run divides it: the floor's growth
// over the same sizes, so that a case is held to grow no faster than its floor, however much the
// machine's load makes the floor itself grow.
// A name "case#counter" reads a counter of the case in place of its time. Two counters of one case
// are measured side by side in the same iterations (a library's work and its floor, timed one after
// the other in each iteration): their ratio is taken in each repetition and read at the median, so
// that a shared machine's load, which may change the speed of a whole repetition by half, bears on
// both alike. A growth goal whose measured case and its floor are such pairs reads the pairs.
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
                values_[name].push_back(run.real_accumulated_time / double(run.iterations));
                for (const auto& counter : run.counters)
                    values_[name + "#" + counter.first].push_back(counter.second.value);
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
            if (failed(g.measured) || failed(g.floor) ||
                (against && (failed(g.against_measured) || failed(g.against_floor)))) {
                std::printf("ratio %s / %s%s: a case failed\n", g.measured.c_str(), g.floor.c_str(),
                            against_text.c_str());
                ok = false;
                continue;
            }
            double ratio = 0;
            if (against && paired(g.measured, g.against_measured) && paired(g.floor, g.against_floor)) {
                // (m / f) / (am / af), read as (m / am) / (f / af): each pair in its repetitions.
                const double at_measured = pair_ratio(g.measured, g.against_measured),
                             at_floor = pair_ratio(g.floor, g.against_floor);
                if (at_measured <= 0 || at_floor <= 0) continue;
                ratio = at_measured / at_floor / g.divisor;
            } else if (!against && paired(g.measured, g.floor)) {
                ratio = pair_ratio(g.measured, g.floor) / g.divisor;
                if (ratio <= 0) continue;
            } else {
                const double m = seconds(g.measured), f = seconds(g.floor);
                if (m <= 0 || f <= 0) continue;
                ratio = m / f / g.divisor;
                if (against) {
                    const double am = seconds(g.against_measured), af = seconds(g.against_floor);
                    if (am <= 0 || af <= 0) continue;
                    ratio /= am / af;
                }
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
    static std::string case_of(const std::string& name) { return name.substr(0, name.find('#')); }
    bool failed(const std::string& name) const { return failed_.count(case_of(name)) > 0; }

    // Whether two names are counters of one case, measured in the same repetitions.
    bool paired(const std::string& a, const std::string& b) const {
        if (a.find('#') == std::string::npos || b.find('#') == std::string::npos || case_of(a) != case_of(b))
            return false;
        auto ia = values_.find(a), ib = values_.find(b);
        return ia != values_.end() && ib != values_.end() && ia->second.size() == ib->second.size();
    }

    // The median over the repetitions of a / b in each; 0 when one is not measured.
    double pair_ratio(const std::string& a, const std::string& b) const {
        const std::vector<double>&va = values_.at(a), &vb = values_.at(b);
        std::vector<double> ratios;
        for (std::size_t i = 0; i < va.size(); ++i)
            if (va[i] > 0 && vb[i] > 0) ratios.push_back(va[i] / vb[i]);
        return median(ratios);
    }

    static double median(std::vector<double> runs) {
        if (runs.empty()) return 0;
        std::sort(runs.begin(), runs.end());
        const std::size_t n = runs.size();
        return n % 2 == 1 ? runs[n / 2] : (runs[n / 2 - 1] + runs[n / 2]) / 2;
    }

    // A case's time (or counter): the median of its repetitions (one held up by a shared machine's other
    // programs, or run in a moment they left it alone, does not decide); 0 when it did not run.
    double seconds(const std::string& name) const {
        auto it = values_.find(name);
        return it == values_.end() ? 0 : median(it->second);
    }
    std::map<std::string, std::vector<double>> values_;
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
