#!/usr/bin/env bash
# fuzz.sh [SECONDS] [TARGET...]: builds the fuzz tree (clang, libFuzzer, ASan+UBSan) in build/fuzz and
# runs each target (default: every fuzz/*.cpp) for SECONDS (default 600), FUZZ_PARALLEL at a time
# (default half the cores). Each target starts from its seeds in fuzz/corpus/<target> and grows a
# corpus of its own in build/fuzz/corpus/<target>; what a target finds (crash-, leak-, timeout-,
# oom- files) lands in build/fuzz/findings/<target>, its log in build/fuzz/logs/<target>.log.
# Prints one line per target (inputs run, findings) and exits 1 when any target found something.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
shift || true
"$root/scripts/setup.sh" || exit 1
out=$root/build/fuzz
jobs=${ORTZ_JOBS:-$(nproc 2>/dev/null || echo 2)}
if command -v ccache >/dev/null 2>&1; then
    export CCACHE_DIR=${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ortzcomint-ccache}
    export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
    export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
else
    launcher=()
fi
CC=clang CXX=clang++ cmake -S "$root" -B "$out" -G Ninja -DORTZ_FUZZ=ON -DORTZ_TESTS=OFF -DORTZ_BENCH=OFF \
    "${launcher[@]}" >/dev/null || exit 1
cmake --build "$out" --parallel "$jobs" >"$out/build.log" 2>&1 || { tail -n 30 "$out/build.log"; exit 1; }

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for src in "$root"/fuzz/*.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi
parallel=${FUZZ_PARALLEL:-$(( jobs / 2 > 0 ? jobs / 2 : 1 ))}
mkdir -p "$out/logs"

run_one() {
    local t=$1 corpus=$out/corpus/$1 findings=$out/findings/$1
    mkdir -p "$corpus" "$findings"
    local seeds=()
    [ -d "$root/fuzz/corpus/$t" ] && seeds=("$root/fuzz/corpus/$t")
    # The targets write their inputs to files of their own in the temporary folder; the run works in
    # the findings folder so that nothing lands in the checkout.
    (cd "$findings" && ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1" \
        "$out/fuzz/$t" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
        -artifact_prefix="$findings/" "$corpus" "${seeds[@]}" >"$out/logs/$t.log" 2>&1)
}

running=0
for t in "${targets[@]}"; do
    [ -x "$out/fuzz/$t" ] || { echo "fuzz.sh: no target $t" >&2; exit 2; }
    run_one "$t" &
    running=$((running + 1))
    if [ "$running" -ge "$parallel" ]; then
        wait -n
        running=$((running - 1))
    fi
done
wait

status=0
for t in "${targets[@]}"; do
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$out/logs/$t.log" | tail -n 1 | grep -o '[0-9]*$')
    found=$(find "$out/findings/$t" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
    echo "$t: ${runs:-?} inputs in ${seconds}s, $found finding(s)"
    [ "$found" -eq 0 ] || status=1
done
exit $status
