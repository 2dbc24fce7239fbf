#!/usr/bin/env bash
# Remove against another session's save: run.sh ORTZHOST WORK. A pin is placed and saved
# (setup.ortz); the first session (first.ortz) removes it with its file and, before it saves, the
# second (second.ortz) saves the assembly with the pin; then the first saves. A last run
# (check.ortz) sees what the project holds afterwards: the pin's file was deleted by neither.
set -u
host=$1 work=$2 here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
"$host" --project "$work" "$here/setup.ortz" > setup.out 2>&1 || { cat setup.out; echo "run.sh: the setup failed"; exit 1; }
. "$here/../two_sessions/interleave.sh"
interleave "$host" "$work" "$here/first.ortz" "$here/second.ortz" "remove the pin" || exit 1
cat first.out second.out
[ "$second" -eq 0 ] || { echo "run.sh: the second session failed"; exit 1; }
# The first session's save of the assembly is refused, and the pin's file is kept, told twice (at
# the Remove and at the save), never deleted.
[ "$first_rc" -eq 1 ] || { echo "run.sh: the first session's save-all did not fail"; exit 1; }
grep -q "not saved: housing_top: The part file was changed on disk since it was read" first.out &&
    [ "$(grep -c "housing_top_ejector_pin.prt: kept: the saved part places it: housing_top.prt" first.out)" -eq 2 ] &&
    ! grep -q "housing_top_ejector_pin.prt: deleted" first.out ||
    { echo "run.sh: the first session did not keep the pin's file and say so"; exit 1; }
[ -f housing_top_ejector_pin.prt ] || { echo "run.sh: the pin's file is gone"; exit 1; }
"$host" --project "$work" "$here/check.ortz" || exit 1
# A lock file no session made (planted as a folder) in a fresh project: the Remove keeps the pin's
# file and names the lock file once, never as another session at work.
planted=$work/planted
mkdir -p "$planted" && cd "$planted" || exit 1
"$host" --project "$planted" "$here/setup.ortz" > setup.out 2>&1 || { cat setup.out; echo "run.sh: the setup failed"; exit 1; }
mkdir .~lock~ || exit 1
"$host" --project "$planted" "$here/planted.ortz" > planted.out 2>&1 || { cat planted.out; echo "run.sh: the planted run failed"; exit 1; }
[ "$(grep -c '\.~lock~' planted.out)" -eq 1 ] || { cat planted.out; echo "run.sh: the lock file is not named once"; exit 1; }
[ -f housing_top_ejector_pin.prt ] || { echo "run.sh: the pin's file is gone"; exit 1; }
# In the same folder a pin's install is refused over that lock file, told once, and nothing of it is written.
"$host" --project "$planted" "$here/planted_install.ortz" > planted_install.out 2>&1 ||
    { cat planted_install.out; echo "run.sh: the planted install run failed"; exit 1; }
[ "$(grep -c '\.~lock~' planted_install.out)" -eq 1 ] || { cat planted_install.out; echo "run.sh: the lock file is not named once at the install"; exit 1; }
[ ! -e housing_top_ejector_pin_1.prt ] || { echo "run.sh: the refused install wrote the pin's file"; exit 1; }
