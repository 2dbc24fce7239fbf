#!/usr/bin/env bash
# Installs what is missing, builds a Release tree and a sanitizer tree, and runs the whole suite in both.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" || exit 1
jobs=${ORTZ_JOBS:-$(nproc 2>/dev/null || echo 2)}
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
status=0
for kind in release asan; do
    echo "=== $kind: build"
    if ! "$root/scripts/build.sh" "$kind"; then
        echo "=== $kind: build failed"
        exit 1
    fi
    echo "=== $kind: tests"
    if ! ctest --test-dir "$root/build/$kind" --output-on-failure --parallel "$jobs" --timeout 600; then
        status=1
    fi
done
exit $status
