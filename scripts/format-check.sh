#!/usr/bin/env bash
# format-check.sh [--fix]: the C and C++ sources of the checkout as clang-format 14 makes them with the
# project's .clang-format. Without --fix it lists every file that differs and fails; with --fix it
# formats them in place. Another major version of clang-format formats differently: the check then
# says so and passes, as it cannot judge.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root" || exit 1
if ! command -v clang-format >/dev/null 2>&1; then
    echo "format check: clang-format is not installed (scripts/setup.sh installs it)"
    exit 1
fi
major=$(clang-format --version | sed -n 's/.*version \([0-9]*\).*/\1/p')
if [ "$major" != "14" ]; then
    echo "format check: clang-format $major, not 14: not judged"
    exit 0
fi
list_sources() {
    if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files -z -- '*.c' '*.cpp' '*.h' '*.hxx'
    else
        find . -path ./build -prune -o -path './build*' -prune -o -type f \
            \( -name '*.c' -o -name '*.cpp' -o -name '*.h' -o -name '*.hxx' \) -print0
    fi
}
if [ "${1:-}" = "--fix" ]; then
    list_sources | xargs -0 -r clang-format -i
    exit 0
fi
unformatted=$(list_sources | xargs -0 -r clang-format --dry-run 2>&1 | sed -n 's/^\(.*\):[0-9]*:[0-9]*: .*clang-format-violations.*/\1/p' | sort -u)
if [ -n "$unformatted" ]; then
    echo "format check: these files are not as clang-format makes them (scripts/format-check.sh --fix):"
    printf '  %s\n' $unformatted
    exit 1
fi
echo "format check: every C and C++ source is formatted"
exit 0
