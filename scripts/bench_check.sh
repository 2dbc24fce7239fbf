#!/usr/bin/env bash
# bench_check.sh [BUILD_DIR]: runs the benchmarks that hold a hot path against its floor and reads
# their ratios. Each program measures the library and its floor side by side in one run, prints
# every ratio ("ratio A / B = x (goal <= g) ok|PAST THE GOAL") and exits non-zero past a goal.
# Where a program times a path and its floor one after the other in each iteration (counters
# "case#counter"), the ratio is read in each repetition and taken at the median: a shared machine's
# load, which can slow a whole repetition by half, bears on both alike.
# The release tree must be built (scripts/build.sh release). Exits 1 when any ratio is past its
# goal or a program fails; the ratios are listed at the end. Not part of the test command: the
# programs take minutes, and ratios measured on a loaded machine are to be read, not gated on.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build/release}
# Program and the cases it runs (the clean-up scan of bench_project_tools has no goal).
checks=(
    "bench_moldbase_size:"
    "bench_moldbase_pockets:BM_MoldbaseSizeChangeWithPockets|BM_PocketCutFloor"
    "bench_project_tools:BomExport"
    "bench_project_open:"
)
status=0
report=""
for check in "${checks[@]}"; do
    program=${check%%:*}
    filter=${check#*:}
    exe=$dir/bench/$program
    if [ ! -x "$exe" ]; then
        echo "bench_check: $exe is not built" >&2
        status=1
        continue
    fi
    args=()
    [ -n "$filter" ] && args+=("--benchmark_filter=$filter")
    echo "== $program"
    out=$("$exe" "${args[@]}" 2>&1 | sed 's/\x1b\[[0-9;]*m//g'; exit "${PIPESTATUS[0]}")
    rc=$?
    echo "$out"
    report+=$(printf '%s\n' "$out" | grep '^ratio ')$'\n'
    if [ $rc -ne 0 ]; then
        status=1
        report+="$program: exit $rc"$'\n'
    fi
done
echo "== ratios"
printf '%s' "$report"
exit $status
