#!/usr/bin/env bash
# Two writers of one library at the same moment: run.sh ORTZHOST DATA WORK [TRIALS]. For each case
# below and in each trial (default 3), a fresh copy of the data tree DATA gets the catalog DEMO
# with its part WASHER_A (setup.ortz); runs A and B, each in a project folder of its own, fill the
# registration wizard and wait; both are let go together into it. Then the registers are read as the
# next run finds them (`workbook-rows`). A run's entry is in its register with its model, data
# sheet and bitmap, or the run said why not by name and none of its files stays; no run loses what
# another one wrote; no working file stays behind; nobody is told of a "Temporary_Format" table.
#   parts:   two new parts of DEMO (part_b.ortz, part_c.ortz): both are registered
#   catalog: two new catalogs NEWCAT (catalog_a.ortz, catalog_b.ortz): one, the other refused
#   delete:  a new part of DEMO (part_c.ortz) against the removal of WASHER_A, its last part
#            (delete_a.ortz), which takes the catalog with it: either one first, never both lost
set -u
host=$1 data=$2 work=$3 trials=${4:-3} here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work" || exit 1
bad=0
metric=data/cavora/standard/metric
# The library every trial starts from: DEMO with WASHER_A.
mkdir -p "$work/base/setup" && cp -r "$data" "$work/base/data" || exit 1
"$host" --project "$work/base/setup" --data "$work/base/data" "$here/setup.ortz" > "$work/base/setup.out" 2>&1 ||
    { cat "$work/base/setup.out"; echo "setup failed"; exit 1; }

# rows D BOOK: the rows of the workbook BOOK (under $metric) as the next run reads them; none when
# it is not there.
rows() {
    [ -f "$1/$metric/$2" ] || return 0
    mkdir -p "$1/check"
    printf 'app mold\nworkbook-rows %s\n' "../$metric/$2" > "$1/check/rows.ortz"
    "$host" --project "$1/check" --data "$1/data" "$1/check/rows.ortz" 2>&1 | grep 'row [0-9]*:'
}
# told OUT: what the run showed the user.
told() { grep -E '^\[(message|warning|information|error)\]' "$1" | head -3; }
# entry D RUN CATALOG PART FILES...: RUN's entry PART is in CATALOG's register with its files, or
# RUN said why not and none of its files stays. Prints "in" or "out"; faults go to $fault.
entry() {
    local d=$1 run=$2 cat=$3 part=$4 f
    shift 4
    if rows "$d" "$cat/$cat.xls" | grep -q "row [0-9]*: $part |"; then
        for f in "$@"; do [ -f "$d/$metric/$cat/$f" ] || fault="$fault; $run's $f is missing"; done
        echo in
    else
        [ -n "$(told "$d/$run.out")" ] || fault="$fault; $run's $part is not registered and $run said nothing"
        for f in "$@"; do [ -e "$d/$metric/$cat/$f" ] && fault="$fault; $run's $f stays without its row"; done
        echo out
    fi
}

for case in parts catalog delete; do
    case $case in
    parts) sa=part_b sb=part_c ;;
    catalog) sa=catalog_a sb=catalog_b ;;
    delete) sa=part_c sb=delete_a ;;
    esac
    for t in $(seq 1 "$trials"); do
        d=$work/$case$t
        mkdir -p "$d/a" "$d/b" && cp -r "$work/base/data" "$d/data" || exit 1
        mkfifo "$d/a/go" "$d/b/go" || exit 1
        "$host" --project "$d/a" --data "$d/data" "$here/$sa.ortz" > "$d/a.out" 2>&1 & pa=$!
        "$host" --project "$d/b" --data "$d/data" "$here/$sb.ortz" > "$d/b.out" 2>&1 & pb=$!
        for _ in $(seq 1200); do
            [ -e "$d/a/ready.txt" ] && [ -e "$d/b/ready.txt" ] && break
            kill -0 "$pa" 2>/dev/null && kill -0 "$pb" 2>/dev/null || break
            sleep 0.05
        done
        # Both let go at once (a run that ended early leaves its pipe unread: the write gives up).
        timeout 10 bash -c 'printf "go\t1\n" > "$1"' _ "$d/a/go" &
        timeout 10 bash -c 'printf "go\t1\n" > "$1"' _ "$d/b/go" &
        wait "$pa"; ra=$?
        wait "$pb"; rb=$?
        wait
        fault=
        case $case in
        parts)
            [ "$(entry "$d" a DEMO WASHER_B model/washer_b.prt data/washer_b.xls bitmap/washer_b.bmp)" = in ] ||
                fault="$fault; A's part was not registered"
            [ "$(entry "$d" b DEMO WASHER_C model/washer_c.prt data/washer_c.xls bitmap/washer_c.bmp)" = in ] ||
                fault="$fault; B's part was not registered"
            rows "$d" DEMO/DEMO.xls | grep -q "row [0-9]*: WASHER_A |" || fault="$fault; WASHER_A is lost"
            ;;
        catalog)
            ia=$(entry "$d" a NEWCAT NEW_A data/new_a.xls bitmap/new_a.bmp)
            ib=$(entry "$d" b NEWCAT NEW_B data/new_b.xls bitmap/new_b.bmp)
            [ "$ia$ib" = inout ] || [ "$ia$ib" = outin ] || fault="$fault; NEWCAT holds A's entry: $ia, B's: $ib"
            grep -q "^NEWCAT " "$d/$metric/NEWCAT/cavora_catalog.txt" 2>/dev/null ||
                fault="$fault; no catalog list names NEWCAT"
            ;;
        delete)
            # The removal first (the catalog goes, A's Finish finds it gone), or the new part
            # first (the removal takes WASHER_A alone, or is refused naming WASHER_C): never the
            # new part gone with the catalog.
            ia=$(entry "$d" a DEMO WASHER_C model/washer_c.prt data/washer_c.xls bitmap/washer_c.bmp)
            if [ -f "$d/$metric/DEMO/DEMO.xls" ]; then
                [ "$ia" = in ] || fault="$fault; DEMO stays but A's part is not in it"
                rows "$d" DEMO/DEMO.xls | grep -q "row [0-9]*: WASHER_A |" && [ -z "$(told "$d/b.out")" ] &&
                    fault="$fault; WASHER_A stays and B said nothing"
            else
                [ "$ia" = out ] || fault="$fault; A's registered part went with the catalog"
            fi
            ;;
        esac
        grep -h "Temporary_Format" "$d/a.out" "$d/b.out" > /dev/null && fault="$fault; a run was told of Temporary_Format"
        left=$(cd "$d/data" && find . -name '.~*' -o -name '*.undo[0-9]*' -o -name '*_of_reg.txt' -o -name 'registration.journal*' | tr '\n' ' ')
        [ -n "$left" ] && fault="$fault; left: $left"
        if [ -n "$fault" ]; then
            echo "$case trial $t: A exit $ra, B exit $rb: ${fault#; }"
            for r in a b; do echo "  $r told:"; told "$d/$r.out" | sed 's/^/    /'; done
            bad=1
            continue
        fi
        echo "$case trial $t: A exit $ra, B exit $rb; A told: $(told "$d/a.out" | head -1 | cut -c1-90); B told: $(told "$d/b.out" | head -1 | cut -c1-90)"
    done
done
exit $bad
