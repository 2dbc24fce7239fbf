#!/usr/bin/env bash
# Installs what is missing, builds the Release tree and runs the demo's story (demo/session.ortz, a
# mold designer's work on the housing project) in the headless host, then the chapters of
# demo/chapters.txt, each a session of its own; ends by listing the pictures and files they wrote.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" || exit 1
"$root/scripts/build.sh" release >/dev/null || { echo "demo: build failed" >&2; exit 1; }
release=$root/build/release
host=$release/tools/ortzhost/ortzhost
out=${ORTZ_DEMO_OUT:-$root/build/demo}
# The session starts from an empty project folder, as a new project does (a folder given through
# ORTZ_DEMO_OUT is left as it is).
[ -z "${ORTZ_DEMO_OUT:-}" ] && rm -rf "$out"
mkdir -p "$out"
(cd "$out" && "$host" --project "$out" "$root/demo/session.ortz")
rc=$?
while read -r chapter script how; do
    case "$chapter" in ""|\#*) continue ;; esac
    dir=$out/$chapter
    rm -rf "$dir"
    mkdir -p "$dir"
    args=(--project "$dir")
    case "$how" in
        legacy) args+=(--lib "$release/libortzcomint_legacy.so") ;;
        # The registration writes into the standard-part library: it gets a copy of the data tree.
        fresh-data) cp -r "$release/data" "$dir/data" && args+=(--data "$dir/data") ;;
    esac
    echo
    echo "==== $chapter ($script${how:+, $how})"
    (cd "$dir" && "$host" "${args[@]}" "$root/$script") || rc=1
done < "$root/demo/chapters.txt"
echo
echo "Sheet pictures written to $out (SVG: any browser opens them):"
(cd "$out" && find . -path ./'*'/data -prune -o -type f -name '*.svg' -print | sort | sed 's/^\.\//  /')
echo "Other files written:"
(cd "$out" && find . -path ./'*'/data -prune -o -type f \( -name '*.xls' -o -name '*.txt' \) -print |
    sort | sed 's/^\.\//  /')
exit $rc
