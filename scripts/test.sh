#!/usr/bin/env bash
# Installs what is missing, builds a Release tree and a sanitizer tree, and runs the whole suite in both.
set -u
start=$SECONDS
# Each step is shown with the minutes and seconds since the start.
at() { printf "(%d:%02d)" $(((SECONDS - start) / 60)) $(((SECONDS - start) % 60)); }
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" || exit 1
jobs=${ORTZ_JOBS:-$(nproc 2>/dev/null || echo 2)}
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")/.." && pwd)/tests/lsan.supp:print_suppressions=0"
in_git() { git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; }
before=""
in_git && before=$(git -C "$root" status --porcelain)
status=0
# The sources as the project's .clang-format makes them; a change that is not fails the run (the
# builds and tests still run, so that the run shows everything at once).
echo "=== format $(at)"
"$root/scripts/format-check.sh" || status=1
for kind in release asan; do
    echo "=== $kind: build $(at)"
    if ! "$root/scripts/build.sh" "$kind"; then
        echo "=== $kind: build failed"
        exit 1
    fi
    if [ "$kind" = release ]; then
        # The fuzz tree's compiler: every unit of the libraries, stand-ins and tools compiles with it.
        echo "=== clang: compile check $(at)"
        "$root/scripts/clang-check.sh" "$root/build/release" || status=1
    fi
    echo "=== $kind: tests $(at)"
    # The long roads run in the release tree only (tests/CMakeLists.txt says why).
    skip=()
    [ "$kind" = asan ] && skip=(--label-exclude long_road)
    if ! ctest --test-dir "$root/build/$kind" --output-on-failure --parallel "$jobs" --timeout 600 "${skip[@]}"; then
        status=1
    fi
done
# A run writes only under build/ or a temporary folder: the checkout is as it was before the run
# (on a clean checkout, as CI has, `git status --porcelain` stays empty).
if in_git; then
    after=$(git -C "$root" status --porcelain)
    if [ "$after" != "$before" ]; then
        echo "=== the run changed the source tree:"
        diff <(echo "$before") <(echo "$after") | grep '^[<>]'
        status=1
    fi
fi
echo "=== done $(at)"
exit $status
