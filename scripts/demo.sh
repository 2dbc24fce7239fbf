#!/usr/bin/env bash
# Installs what is missing, builds the Release tree and runs the demo's story (demo/session.ortz, a
# mold designer's work on the housing project) in the headless host, then the chapters of
# demo/chapters.txt, each a session of its own. The story ends in a second run (demo/reopen.ortz) on a
# copy of the saved project folder. The terminal shows each session's steps and how many
# result checks passed; every session's full transcript goes to a file in the output folder. Ends by
# listing the pictures and files the sessions wrote.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" || exit 1
release=$root/build/release
host=$release/tools/ortzhost/ortzhost
out=${ORTZ_DEMO_OUT:-$root/build/demo}
# The session starts from an empty project folder, as a new project does (a folder given through
# ORTZ_DEMO_OUT is left as it is).
[ -z "${ORTZ_DEMO_OUT:-}" ] && rm -rf "$out"
mkdir -p "$out"
echo "demo: building the library, the host stand-in and ortzhost (Release tree in build/release):"
echo "      a few minutes on a fresh clone, seconds when nothing changed; its output goes to $out/build.log"
start=$(date +%s)
if ! "$root/scripts/build.sh" release >"$out/build.log" 2>&1; then
    echo "demo: the build failed; the end of $out/build.log:" >&2
    tail -n 20 "$out/build.log" >&2
    exit 1
fi
echo "demo: built in $(( $(date +%s) - start )) s"

checks=0
sessions=0
failed=0
# Runs one session: its steps and check count on the terminal, its transcript in DIR/transcript.txt.
run_session() {
    local dir=$1 script=$2
    shift 2
    local story
    story=$(mktemp)
    (cd "$dir" && "$host" "$@" --project "$dir" --transcript "$dir/transcript.txt" "$script") | tee "$story"
    local rc=${PIPESTATUS[0]}
    sessions=$((sessions + 1))
    local passed
    passed=$(sed -n 's/^\([0-9][0-9]*\) result checks\{0,1\} passed$/\1/p' "$story" | tail -n 1)
    checks=$((checks + ${passed:-0}))
    rm -f "$story"
    if [ "$rc" -ne 0 ]; then
        failed=$((failed + 1))
        echo "!! this session stopped with exit code $rc: see $dir/transcript.txt"
    fi
}

echo
echo "==== The story: a mold designer's work on the housing project (demo/session.ortz)"
run_session "$out" "$root/demo/session.ortz"
# The next day: a second run opens the saved project from a copy of its folder at another path
# and checks it against what the first run measured (demo/reopen.ortz).
copy=$out/reopened
rm -rf "$copy"
mkdir -p "$copy"
find "$out" -maxdepth 1 -type f ! -name transcript.txt ! -name build.log ! -name '*.svg' -exec cp {} "$copy/" \;
echo
echo "==== The next day: the saved project opened from a copy of its folder (demo/reopen.ortz, in $copy)"
run_session "$copy" "$root/demo/reopen.ortz"
while read -r chapter script how; do
    case "$chapter" in ""|\#*) continue ;; esac
    dir=$out/$chapter
    rm -rf "$dir"
    mkdir -p "$dir"
    args=()
    case "$how" in
        legacy) args+=(--lib "$release/libortzcomint_legacy.so") ;;
        # The registration writes into the standard-part library: it gets a copy of the data tree.
        fresh-data) cp -r "$release/data" "$dir/data" && args+=(--data "$dir/data") ;;
    esac
    echo
    echo "==== Chapter $chapter ($script${how:+, $how})"
    run_session "$dir" "$root/$script" "${args[@]}"
done < "$root/demo/chapters.txt"

echo
if [ "$failed" -eq 0 ]; then
    echo "All $sessions sessions ran to their end: $checks result checks passed."
else
    echo "$failed of $sessions sessions stopped early (see their transcripts); $checks result checks passed."
fi
echo "Transcripts: $out/transcript.txt (the story), $out/reopened/transcript.txt (its second run) and $out/<chapter>/transcript.txt"
echo "Sheet pictures written to $out (SVG: any browser opens them):"
(cd "$out" && find . -path ./'*'/data -prune -o -type f -name '*.svg' -print | sort | sed 's/^\.\//  /')
echo "Other files written:"
(cd "$out" && find . -path ./'*'/data -prune -o -type f \( -name '*.xls' -o -name '*.txt' \) -print |
    grep -v 'transcript\.txt$' | sort | sed 's/^\.\//  /')
[ "$failed" -eq 0 ]
