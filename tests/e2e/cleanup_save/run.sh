#!/usr/bin/env bash
# The clean-up of unused part files against a save of the project: run.sh ORTZHOST WORK [TRIALS]. In
# each trial (default 2) of each case a fresh housing project (setup.ortz) is opened by run A
# (cleanup.ortz), which waits before `unused-parts delete`; run B (install.ortz) places an ejector
# pin into housing_top and saves every part.
#   after:    A goes on once B has ended (A's session still holds the assembly as it read it)
#   together: A and B are let go at the same moment
#   unsaved:  A goes on once B has installed its pin and before B saves (B's pin file is on disk,
#             no saved assembly uses it yet): A leaves it, as B still works
# The next run (check.ortz) opens housing_top: when B saved, its pin is there with its file; A
# never lists nor deletes a working file of B's save, and B is never refused a write.
set -u
host=$1 work=$2 trials=${3:-2} here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work" || exit 1
bad=0
for case in after together unsaved; do
    for t in $(seq 1 "$trials"); do
        d=$work/$case$t
        mkdir -p "$d" && cd "$d" || exit 1
        "$host" --project "$d" "$here/setup.ortz" > setup.out 2>&1 || { cat setup.out; echo "setup failed"; exit 1; }
        mkfifo go_a go_b saved_go_b || exit 1
        "$host" --project "$d" "$here/cleanup.ortz" > a.out 2>&1 & pa=$!
        "$host" --project "$d" "$here/install.ortz" > b.out 2>&1 & pb=$!
        for _ in $(seq 1200); do
            [ -e ready_a.txt ] && [ -e ready_b.txt ] && break
            kill -0 "$pa" 2>/dev/null && kill -0 "$pb" 2>/dev/null || break
            sleep 0.05
        done
        [ $case = unsaved ] || timeout 60 bash -c 'printf "go\t1\n" > saved_go_b' &
        if [ $case = unsaved ]; then
            timeout 10 bash -c 'printf "go\t1\n" > go_b' &
            for _ in $(seq 1200); do
                [ -e installed_b.txt ] && break
                kill -0 "$pb" 2>/dev/null || break
                sleep 0.05
            done
            timeout 10 bash -c 'printf "go\t1\n" > go_a' &
            wait "$pa"; ra=$?
            timeout 10 bash -c 'printf "go\t1\n" > saved_go_b' &
            wait "$pb"; rb=$?
        elif [ $case = after ]; then
            timeout 10 bash -c 'printf "go\t1\n" > go_b' &
            wait "$pb"; rb=$?
            timeout 10 bash -c 'printf "go\t1\n" > go_a' &
            wait "$pa"; ra=$?
        else
            timeout 10 bash -c 'printf "go\t1\n" > go_a' &
            timeout 10 bash -c 'printf "go\t1\n" > go_b' &
            wait "$pa"; ra=$?
            wait "$pb"; rb=$?
        fi
        wait
        "$host" --project "$d" "$here/check.ortz" > check.out 2>&1; rc=$?
        fault=
        [ "$rb" = 0 ] || fault="$fault; B failed: $(grep -m1 '^ortzhost:' b.out)"
        [ "$rc" = 0 ] || fault="$fault; the next run failed: $(grep -m1 '^ortzhost:' check.out)"
        if [ "$rb" = 0 ]; then
            grep -q "component housing_top_ejector_pin part housing_top_ejector_pin at -40 0 -122" check.out ||
                fault="$fault; B's pin is not in housing_top"
            [ -f housing_top_ejector_pin.prt ] || fault="$fault; B's pin file is gone"
        fi
        grep -E "(unused|deleted|kept): \.~" a.out && fault="$fault; A listed a working file"
        grep -q "Cannot write" b.out && fault="$fault; B was refused a write"
        if [ -n "$fault" ]; then
            echo "$case trial $t: A exit $ra, B exit $rb: ${fault#; }"
            grep -hE "Delete Files|^\[(message|warning|information)\]|^ortzhost" a.out b.out | head -12
            bad=1
            continue
        fi
        echo "$case trial $t: A exit $ra, B exit $rb; A: $(grep -oE '(deleted|kept): [^ ]*( \([^)]*\))?' a.out | tr '\n' ' ')"
    done
done
# A lock file no session made (planted as a folder): A's clean-up names it with what to remove, once,
# never as another session at work, and deletes nothing.
d=$work/planted
mkdir -p "$d" && cd "$d" || exit 1
"$host" --project "$d" "$here/setup.ortz" > setup.out 2>&1 || { cat setup.out; echo "setup failed"; exit 1; }
mkdir .~lock~ && printf "go\t1\n" > go_a || exit 1
before=$(ls ./*.prt)
"$host" --project "$d" "$here/cleanup.ortz" > a.out 2>&1; ra=$?
fault=
[ "$(grep -c '\.~lock~' a.out)" = 1 ] || fault="$fault; the lock file is not named once"
grep -q "lock file $d/.~lock~ is not one a session made; remove it" a.out || fault="$fault; what to remove is not told"
grep -q "nother session" a.out && fault="$fault; told as another session at work"
[ "$(ls ./*.prt)" = "$before" ] || fault="$fault; a part file was deleted"
if [ -n "$fault" ]; then
    echo "planted lock file: A exit $ra: ${fault#; }"
    grep -hE "Delete Files|^\[(message|warning|information|error)\]|^ortzhost" a.out | head -12
    bad=1
else
    echo "planted lock file: A exit $ra; told once"
fi
exit $bad
