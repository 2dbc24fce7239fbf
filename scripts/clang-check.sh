#!/usr/bin/env bash
# clang-check.sh [BUILD_DIR]: checks that the sources of the libraries, the stand-ins and the tools
# compile with the clang that scripts/packages.txt installs (the compiler of the fuzz tree), so that
# code only g++ accepts is caught where it is written. It takes the compile commands of a configured
# tree (default build/release; tests and benchmarks left out, as the fuzz tree leaves them out) and
# runs clang on each translation unit for its syntax and semantics only: nothing is generated, nothing
# runs. A unit whose preprocessed text was checked before is passed over (the stamps lie in the
# compiler cache's folder, outside the clone), so a run on unchanged sources costs a preprocessing each.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
tree=${1:-$root/build/release}
[ -f "$tree/compile_commands.json" ] || { echo "clang check: no compile_commands.json in $tree" >&2; exit 1; }
command -v clang++ >/dev/null 2>&1 || { echo "clang check: clang++ is not installed (scripts/setup.sh installs it)" >&2; exit 1; }
stamps=${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ortzcomint-ccache}/clang-check
mkdir -p "$stamps"
jobs=${ORTZ_JOBS:-$(nproc 2>/dev/null || echo 2)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# One line per translation unit: the folder to run in, then clang's arguments, NUL-separated.
python3 - "$tree" "$work" <<'PY' || exit 1
import json, os, shlex, sys
tree, work = sys.argv[1], sys.argv[2]
tree_abs = os.path.realpath(tree)
units = 0
for entry in json.load(open(os.path.join(tree, "compile_commands.json"))):
    args, skip, output = [], False, ""
    for arg in shlex.split(entry["command"])[1:]:
        if skip:
            skip, output = False, arg
        elif arg == "-o":
            skip = True
        elif arg in ("-c", "-Wno-subobject-linkage") or arg.startswith("-O"):
            pass
        else:
            args.append(arg)
    # The object's path names the folder of its target in the tree (tests/..., bench/...).
    rel = os.path.relpath(os.path.join(entry["directory"], output), tree_abs)
    if rel.split(os.sep)[0] in ("tests", "bench"):
        continue
    units += 1
    with open(os.path.join(work, "unit%03d" % units), "w") as out:
        out.write("\0".join([entry["directory"]] + args))
print("clang check: %d translation units" % units)
PY
check_unit() {
    local unit=$1 stamps=$2
    local -a line
    mapfile -d '' -t line <"$unit"
    local dir=${line[0]} args=("${line[@]:1}")
    local hash
    hash=$(cd "$dir" && clang++ -E -P "${args[@]}" 2>/dev/null | sha1sum | cut -d' ' -f1)
    [ -n "$hash" ] && [ -e "$stamps/$hash" ] && return 0
    if (cd "$dir" && clang++ -fsyntax-only -Werror=unknown-warning-option "${args[@]}") >"$unit.log" 2>&1; then
        [ -n "$hash" ] && : >"$stamps/$hash"
        return 0
    fi
    echo "clang check: ${args[-1]} does not compile with clang:"
    sed -n '1,40p' "$unit.log"
    return 1
}
export -f check_unit
ls "$work"/unit* | xargs -P "$jobs" -I{} bash -c 'check_unit "$1" "$2"' _ {} "$stamps"
status=$?
[ $status -eq 0 ] && echo "clang check: every unit compiles"
exit $status
