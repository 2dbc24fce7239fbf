#!/usr/bin/env bash
# A pocket cut in the assembly's context while another session saves the assembly: run.sh ORTZHOST
# WORK. The first session (../two_sessions/first.ortz) places two pins and pockets the core insert
# with them; the second (second.ortz) places a pin of its own and saves the assembly meanwhile; then
# the first saves. A third run (check.ortz) sees what the project holds afterwards.
set -u
host=$1 work=$2 here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
. "$here/../two_sessions/interleave.sh"
interleave "$host" "$work" "$here/../two_sessions/first.ortz" "$here/second.ortz" "get the project open" || exit 1
cat first.out second.out
[ "$second" -eq 0 ] || { echo "run.sh: the second session failed"; exit 1; }
[ "$first_rc" -eq 1 ] || { echo "run.sh: the first session's save-all did not fail"; exit 1; }
# The assembly is refused (changed on disk); the core insert, pocketed in its context, is held back
# with it and both are named, before the save's count of the parts it saved.
grep -q "not saved: housing_top: The part file was changed on disk since it was read" first.out &&
    grep -q "not saved: housing_core: The part rests on a part that could not be saved" first.out ||
    { echo "run.sh: the first session did not hold the core insert back with the assembly"; exit 1; }
told=$(grep -n "housing_core.prt is not saved: it rests on housing_top.prt, which could not be saved" first.out | head -1 | cut -d: -f1)
counted=$(grep -n "^part save-all: " first.out | head -1 | cut -d: -f1)
[ -n "$told" ] && [ -n "$counted" ] && [ "$told" -lt "$counted" ] ||
    { echo "run.sh: the held-back core insert is not told before the save's count"; exit 1; }
"$host" --project "$work" "$here/check.ortz" || exit 1
