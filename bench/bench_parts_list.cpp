// Updating a parts list over an assembly of n occurrences of n / 20 distinct parts (10,000
// occurrences of 500 parts at the top size): members, rows grouped by the key fields and the
// list's note. The update must grow linearly with the assembly.
#include "model/state.h"
#include "qx/attributes.h"
#include "qx/drafting.h"
#include "qx/testing.h"
#include "support/mold_assembly.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string numbered(const char* pattern, int n) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, n);
    return text;
}

// Built through the host's own part and assembly calls.
tag_t build_assembly(int occurrences) {
    using namespace test_support;
    QX_TEST_reset_host();
    tag_t top = new_part("C:\\proj\\top.prt");
    int distinct = std::max(1, occurrences / 20);
    std::vector<tag_t> parts;
    for (int p = 0; p < distinct; ++p) {
        tag_t part = new_part(numbered("C:\\proj\\part_%d.prt", p));
        QX_ATTR_assign_string(part, "MATERIAL", p % 3 == 0 ? "S50C" : "SKD61");
        parts.push_back(part);
    }
    // A tenth of the occurrences sit in sub-assemblies of ten, the rest directly under the top.
    tag_t sub_part = 0;
    for (int i = 0; i < occurrences; ++i) {
        tag_t prototype = parts[static_cast<size_t>(i) % parts.size()];
        if (i % 100 == 0) {
            if (sub_part != 0) add_component(top, sub_part, "SUB", {0, 0, 0});
            sub_part = new_part(numbered("C:\\proj\\sub_%d.prt", i / 100));
        }
        add_component(i % 10 == 0 ? sub_part : top, prototype, numbered("C%d", i), {0, 0, 0});
    }
    if (sub_part != 0) add_component(top, sub_part, "SUB", {0, 0, 0});
    return top;
}

void BM_PartsListUpdate(benchmark::State& state) {
    int occurrences = static_cast<int>(state.range(0));
    tag_t top = build_assembly(occurrences);
    tag_t plist = 0;
    QX_PLIST_create(top, nullptr, &plist);
    QX_PLIST_field_format_t format{};
    format.data_type = 1;
    format.width = 10;
    QX_PLIST_define_field(plist, 4, "MATERIAL", "", "MATERIAL", &format, 2, 0, 0);
    for (auto _ : state) {
        int rc = QX_PLIST_update(plist);
        benchmark::DoNotOptimize(rc);
    }
    int members = 0, rows = 0;
    QX_KQ_ask_member_count_of_plist(plist, &members);
    QX_PLIST_ask_row_count(plist, &rows);
    state.counters["members"] = members;
    state.counters["rows"] = rows;
    state.SetComplexityN(occurrences);
    QX_TEST_reset_host();
}

BENCHMARK(BM_PartsListUpdate)
    ->Arg(1250)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

} // namespace
