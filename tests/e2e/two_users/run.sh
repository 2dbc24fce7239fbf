#!/usr/bin/env bash
# Two Unix users of one group save each other's parts in turn: run.sh ORTZHOST WORK. Run as root it
# runs ortzhost as two users (numeric ids, no accounts needed) whose group is the team's, with a
# umask of 022, in a team folder the group may write into and without setgid: the first user copies
# the project and places a pin (first.ortz), the second changes that pin and places its own
# (second.ortz), the first changes the second's pin and places another (third.ortz). Every save goes
# through (over files the other user made, the copied ones 0644), every file a save wrote stays
# writable by the group, and a last run (check.ortz) sees all of it.
# Run as another user it cannot change users: it says so and is skipped (exit 77).
set -u
host=$1 work=$2 here=$(cd "$(dirname "$0")" && pwd)
if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null; then
    echo "run.sh: skipped: changing users needs root and setpriv"; exit 77
fi
ann=47101 ben=47102 team=47100
rm -rf "$work" && mkdir -p "$work/team" "$work/ann" "$work/ben" || exit 1
chmod 0755 "$work"
chown "$ann:$team" "$work/ann" && chown "$ben:$team" "$work/ben" && chmod 0700 "$work/ann" "$work/ben" || exit 1
# The team folder: the group may write into it; no setgid, no sticky bit.
chown "root:$team" "$work/team" && chmod 0770 "$work/team" || exit 1
cd "$work/team" || exit 1
as() { # USER SCRIPT: runs ortzhost as USER (umask 022), output to SCRIPT's name .out
    local user=$1 script=$2 home=$work/$1
    local uid; uid=$([ "$user" = ann ] && echo $ann || echo $ben)
    setpriv --reuid="$uid" --regid="$team" --clear-groups --inh-caps=-all \
        env HOME="$home" TMPDIR="$home" sh -c 'umask 022 && exec "$@"' sh \
        "$host" --project "$work/team" "$here/$script" > "$work/${script%.ortz}.out" 2>&1
}
writable() { # every part file a save wrote (the assembly and its pins) may be written by the group
    local f bad=0
    for f in "$work"/team/housing_top*.prt; do
        [ "$(stat -c %A "$f" | cut -c6)" = w ] || { echo "run.sh: $f is $(stat -c '%A %U:%G' "$f"): the group may not write it"; bad=1; }
    done
    return $bad
}
for turn in "ann first.ortz" "ben second.ortz" "ann third.ortz"; do
    set -- $turn
    as "$1" "$2" || { cat "$work/${2%.ortz}.out"; echo "run.sh: $2 as $1 failed"; exit 1; }
    writable || exit 1
done
as ben check.ortz || { cat "$work/check.out"; echo "run.sh: check.ortz failed"; exit 1; }
echo "run.sh: both users saved each other's parts, and every file stays writable by both"
