#!/usr/bin/env bash
# Two sessions on one project at once: run.sh ORTZHOST WORK. The first session (first.ortz) opens
# the project and changes it; the second (second.ortz) opens it meanwhile, changes it and saves;
# then the first saves. A third run (check.ortz) sees what the project holds afterwards.
set -u
host=$1 work=$2 here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
. "$here/interleave.sh"
interleave "$host" "$work" "$here/first.ortz" "$here/second.ortz" "get the project open" || exit 1
cat first.out second.out
[ "$second" -eq 0 ] || { echo "run.sh: the second session failed"; exit 1; }
# The first session's save fails, naming each part it did not write over.
[ "$first_rc" -eq 1 ] || { echo "run.sh: the first session's save-all did not fail"; exit 1; }
grep -q "^saved: housing_top_ejector_pin$" first.out &&
    grep -q "not saved: housing_top: The part file was changed on disk since it was read" first.out &&
    grep -q "not saved: housing_core: The part file was changed on disk since it was read" first.out &&
    grep -q "part save-all: 1 parts saved" first.out ||
    { echo "run.sh: the first session did not name each part it could not save"; exit 1; }
"$host" --project "$work" "$here/check.ortz" || exit 1
