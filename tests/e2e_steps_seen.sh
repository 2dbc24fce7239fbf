#!/usr/bin/env bash
# e2e_steps_seen.sh HOST LEGACY_LIB WORK SCRIPT...: each script runs once more with one of its main
# steps deleted (a call, OK or Apply of a dialog, a scripted answer, a project command: the step in
# the middle of its list), and must then fail: a script whose checks do not see a step it takes
# checks nothing of that step. Scripts named legacy_* run the older build. Prints each script's
# deleted line and what failed it; exits 1 when a script still passes without its step.
set -u
host=$1 legacy=$2 work=$3
shift 3
steps='^(call |dialog (ok|apply)|bom-dialog|std-update|stock-size|bom-export|unused-parts|answer )'
seen=0 unseen=0
for script in "$@"; do
    stem=$(basename "$script" .ortz)
    mapfile -t lines < <(grep -n -E "$steps" "$script" | cut -d: -f1)
    [ ${#lines[@]} -eq 0 ] && continue
    line=${lines[$((${#lines[@]} / 2))]}
    dir=$work/$stem
    rm -rf "$dir" && mkdir -p "$dir"
    sed "${line}d" "$script" >"$dir/without_step.ortz"
    lib=()
    case "$stem" in legacy_*) lib=(--lib "$legacy") ;; esac
    (cd "$dir" && timeout 300 "$host" --project "$dir" "${lib[@]}" "$dir/without_step.ortz" >"$dir/out.txt" 2>&1)
    rc=$?
    if [ $rc -eq 0 ] && ! grep -q -E "check failed|scripted event not done|scripted answer never used" "$dir/out.txt"; then
        echo "UNSEEN $stem: passes without line $line: $(sed -n "${line}p" "$script")"
        unseen=$((unseen + 1))
    else
        why=$(grep -m1 -E "^ortzhost: " "$dir/out.txt" | cut -c1-160)
        echo "seen $stem: without line $line: ${why:-exit $rc}"
        seen=$((seen + 1))
    fi
    rm -rf "$dir"
done
echo "steps: $seen passed, $unseen failed"
[ $unseen -eq 0 ]
