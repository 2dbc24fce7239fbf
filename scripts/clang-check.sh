#!/usr/bin/env bash
# clang-check.sh [BUILD_DIR]: checks that the sources of the libraries, the stand-ins and the tools
# compile with the clang that scripts/packages.txt installs (the compiler of the fuzz tree), so that
# code only g++ accepts is caught where it is written. It takes the compile commands of a configured
# tree (default build/release; tests and benchmarks left out, as the fuzz tree leaves them out) and
# runs clang on each translation unit for its syntax and semantics only: nothing is generated, nothing
# runs. A unit that passed before with the same clang, the same arguments and the same contents of
# every file it reads is passed over (the stamps lie in the compiler cache's folder, outside the
# clone). The files a unit reads are those the tree's build recorded for its object (ninja's
# dependency log); a unit without a record is preprocessed by clang and its text stamped instead.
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
# One line per translation unit: the folder to run in, its stamp, then clang's arguments, NUL-separated.
python3 - "$tree" "$work" "$root" <<'PY' || exit 1
import hashlib, json, os, shlex, subprocess, sys
tree, work, root = sys.argv[1], sys.argv[2], os.path.realpath(sys.argv[3])
tree_abs = os.path.realpath(tree)
units = 0
clang = subprocess.run(["clang++", "--version"], capture_output=True, text=True).stdout
# The files each object's build read, as ninja recorded them (paths relative to the tree).
deps, current = {}, None
log = subprocess.run(["ninja", "-C", tree, "-t", "deps"], capture_output=True, text=True)
for line in log.stdout.splitlines():
    if line and not line[0].isspace():
        name, _, rest = line.partition(": #deps")
        current = name if "(VALID)" in rest else None
        if current is not None:
            deps[current] = []
    elif line.strip() and current is not None:
        deps[current].append(line.strip())
# The checkout's and the tree's folders are left out of a stamp, so that another clone of the same
# sources finds it.
def same_in_every_clone(text):
    return text.replace(tree_abs, "@TREE@").replace(root, "@ROOT@")
contents = {}
def content_hash(path):
    if path not in contents:
        try:
            with open(os.path.join(tree_abs, path), "rb") as f:
                contents[path] = hashlib.sha1(f.read()).hexdigest()
        except OSError:
            contents[path] = None
    return contents[path]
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
    # The stamp: clang, the arguments, and every file the unit reads with its contents ("" when the
    # build recorded none: the unit is then preprocessed and its text stamped).
    stamp = ""
    read = deps.get(rel)
    if read:
        h = hashlib.sha1(same_in_every_clone(clang + "\0".join(args)).encode())
        for path in read:
            digest = content_hash(path)
            if digest is None:
                h = None
                break
            h.update(("\0%s\0%s" % (same_in_every_clone(path), digest)).encode())
        stamp = h.hexdigest() if h is not None else ""
    with open(os.path.join(work, "unit%03d" % units), "w") as out:
        out.write("\0".join([entry["directory"], stamp] + args))
print("clang check: %d translation units" % units)
PY
check_unit() {
    local unit=$1 stamps=$2
    local -a line
    mapfile -d '' -t line <"$unit"
    local dir=${line[0]} hash=${line[1]} args=("${line[@]:2}")
    [ -n "$hash" ] || hash=$(cd "$dir" && clang++ -E -P "${args[@]}" 2>/dev/null | sha1sum | cut -d' ' -f1)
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
