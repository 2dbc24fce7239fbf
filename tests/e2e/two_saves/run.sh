#!/usr/bin/env bash
# Two runs that save one project at the same moment: run.sh ORTZHOST WORK [TRIALS]. In each trial
# (default 20) a fresh project is set up (setup.ortz); runs A (a.ortz) and B (b.ortz) each place a
# pin into housing_top and wait; both are let go together into `part save-all`. At most one saves
# housing_top (the folder's writers take turns, and the later sees the earlier's file); a run that
# did not save it fails naming it, and the next run (check.ortz) finds the pin of the one that
# saved, and only that one: no trial loses a run's work without a word.
set -u
host=$1 work=$2 trials=${3:-20} here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work" || exit 1
bad=0
for t in $(seq 1 "$trials"); do
    d=$work/t$t
    mkdir -p "$d" && cd "$d" || exit 1
    "$host" --project "$d" "$here/setup.ortz" > setup.out 2>&1 || { cat setup.out; echo "trial $t: setup failed"; exit 1; }
    mkfifo go_a go_b || exit 1
    "$host" --project "$d" "$here/a.ortz" > a.out 2>&1 & pa=$!
    "$host" --project "$d" "$here/b.ortz" > b.out 2>&1 & pb=$!
    for _ in $(seq 1200); do
        [ -e a_ready.txt ] && [ -e b_ready.txt ] && break
        kill -0 "$pa" 2>/dev/null && kill -0 "$pb" 2>/dev/null || break
        sleep 0.05
    done
    # Both let go at once (a run that ended early leaves its pipe unread: the write gives up).
    timeout 10 bash -c 'printf "go\t1\n" > go_a' &
    timeout 10 bash -c 'printf "go\t1\n" > go_b' &
    wait "$pa"; ra=$?
    wait "$pb"; rb=$?
    wait
    "$host" --project "$d" "$here/check.ortz" > check.out 2>&1 || { cat check.out; echo "trial $t: check failed"; exit 1; }
    # Each run's pin part has its file from its placement on: the later one is named _1.
    pin_a="part housing_top_ejector_pin(_1)? at -40 0 -122$"
    pin_b="part housing_top_ejector_pin(_1)? at 0 30 -122$"
    sa=0 sb=0
    grep -q "^saved: housing_top$" a.out && sa=1
    grep -q "^saved: housing_top$" b.out && sb=1
    fault=
    [ "$sa$sb" = 11 ] && fault="both saved housing_top"
    # A run that saved everything says so; one that did not names what it did not save.
    for r in a b; do
        rc=$ra; [ $r = b ] && rc=$rb
        if [ "$rc" = 0 ]; then
            grep -q "^saved: housing_top$" $r.out || fault="$fault; $r ended well without saving housing_top"
        elif ! grep -q "^ortzhost: .*: part save-all: not saved: .*housing_top" $r.out; then
            fault="$fault; $r failed without naming housing_top"
        fi
    done
    # The project holds the pin of the run that saved housing_top, and only that one.
    [ $sa = 1 ] && ! grep -qE "$pin_a" check.out && fault="$fault; A's pin is lost"
    [ $sb = 1 ] && ! grep -qE "$pin_b" check.out && fault="$fault; B's pin is lost"
    [ $sa = 0 ] && grep -qE "$pin_a" check.out && fault="$fault; A's pin is there though A did not save it"
    [ $sb = 0 ] && grep -qE "$pin_b" check.out && fault="$fault; B's pin is there though B did not save it"
    if [ -n "$fault" ]; then
        echo "trial $t: A exit $ra, B exit $rb: ${fault#; }"; cat a.out b.out check.out; bad=1; continue
    fi
    winner=none; [ $sa = 1 ] && winner=A; [ $sb = 1 ] && winner=B
    echo "trial $t: A exit $ra, B exit $rb; housing_top saved by: $winner"
done
exit $bad
