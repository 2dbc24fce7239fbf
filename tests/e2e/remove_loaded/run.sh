#!/usr/bin/env bash
# Remove of a part another session has loaded: run.sh ORTZHOST WORK. A pin is placed and saved (the
# setup of remove_save); the first session (holder.ortz) opens the project with the pin; meanwhile
# the second (remover.ortz) removes the pin with its file and saves: the file stays, as the first
# session may still save the pin, and it does. A last run (settled.ortz), after both ended, keeps the
# file written since the Remove and says that nothing uses it.
set -u
host=$1 work=$2 here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
"$host" --project "$work" "$here/../remove_save/setup.ortz" > setup.out 2>&1 || { cat setup.out; echo "run.sh: the setup failed"; exit 1; }
. "$here/../two_sessions/interleave.sh"
interleave "$host" "$work" "$here/holder.ortz" "$here/remover.ortz" "load the pin" || exit 1
cat first.out second.out
[ "$second" -eq 0 ] || { echo "run.sh: the removing session failed"; exit 1; }
[ -f housing_top_ejector_pin.prt ] ||
    { echo "run.sh: the pin's file went while another session had the pin loaded"; exit 1; }
# The holding session's pin is saved into the kept file.
[ "$first_rc" -eq 0 ] && grep -q "^saved: housing_top_ejector_pin$" first.out ||
    { echo "run.sh: the holding session did not save its pin"; exit 1; }
"$host" --project "$work" "$here/settled.ortz" > settled.out 2>&1 || { cat settled.out; echo "run.sh: the settling run failed"; exit 1; }
cat settled.out
# The pin's file, written by the first session since the Remove, stays (told), and the note goes.
[ -f housing_top_ejector_pin.prt ] && [ ! -e .ortz_removed ] ||
    { echo "run.sh: the pin's later file went, or the note stayed"; exit 1; }
"$host" --project "$work" "$here/settled.ortz" > again.out 2>&1
! grep -q "^housing_top_ejector_pin.prt: kept" again.out || { echo "run.sh: the left-over file is told again"; exit 1; }
