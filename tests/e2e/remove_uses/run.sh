#!/usr/bin/env bash
# Remove judged by what saved parts use: run.sh ORTZHOST WORK. A pin pocketed into the core and a
# cap screw with its washer are placed and saved (setup.ortz) in three fresh folders:
# - assembly_only.ortz: the pin's file stays through a save of the assembly alone (the core's
#   saved pocket links to it) and goes at the save of everything; the screw's washer and the
#   washer's drawing part go with the screw;
# - refused.ortz with the core read-only: the save is refused for the core, the pin's file stays,
#   and the next run (reopened.ortz) finds the core's pocket linked to it;
# - orphan.ortz after the pin's file was deleted by hand: the pocket command removes the pocket;
# - settled.ortz after a run stopped between the save that dropped the pin's last use and the
#   deletion of its file (removed_kept.ortz and the note that run leaves): the pin's file goes.
set -u
host=$1 work=$2 here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work" || exit 1
fresh() { # NAME: a fresh folder with the setup saved in it
    mkdir -p "$work/$1" && cd "$work/$1" || exit 1
    "$host" --project "$work/$1" "$here/setup.ortz" > setup.out 2>&1 || { cat setup.out; echo "run.sh: the setup failed"; exit 1; }
}
run() { # SCRIPT [EXPECTED EXIT]
    "$host" --project "$PWD" "$here/$1" > "${1%.ortz}.out" 2>&1; local rc=$?
    [ "$rc" -eq "${2:-0}" ] || { cat "${1%.ortz}.out"; echo "run.sh: $1 ended with $rc"; exit 1; }
}
fresh saved
run assembly_only.ortz
[ "$(grep -c "housing_top_ejector_pin.prt: kept: the saved part links to it: housing_core.prt" assembly_only.out)" -eq 2 ] ||
    { echo "run.sh: the pin's file was not kept at the Remove and at the assembly's save"; exit 1; }
for f in housing_top_ejector_pin.prt housing_top_shcs_washer.prt washer.prt housing_top_washer_dwg.prt; do
    [ ! -e "$f" ] || { echo "run.sh: $f was left"; exit 1; }
done
fresh refused
chmod 0444 housing_core.prt
run refused.ortz 1
[ -f housing_top_ejector_pin.prt ] || { echo "run.sh: the pin's file is gone while the core links to it"; exit 1; }
chmod 0644 housing_core.prt
run reopened.ortz
fresh orphan
rm housing_top_ejector_pin.prt
run orphan.ortz
fresh stopped
run removed_kept.ortz
[ -f housing_top_ejector_pin.prt ] || { echo "run.sh: the pin's file is gone"; exit 1; }
note() { printf '%s\t%s\t%s\t%s\n' "$1" $(stat -c '%d %i %s' "$1"); }
{ note housing_top_ejector_pin.prt; printf 'housing_core.prt\t1\t2\t3\n'; } > .ortz_removed
run settled.ortz
[ ! -e housing_top_ejector_pin.prt ] && [ -f housing_core.prt ] && [ ! -e .ortz_removed ] ||
    { echo "run.sh: the noted removal was not settled"; exit 1; }
echo "run.sh: every road kept what a saved part uses and took what none does"
