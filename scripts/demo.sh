#!/usr/bin/env bash
# Installs what is missing, builds the Release tree and runs the demo session of the headless host.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" || exit 1
"$root/scripts/build.sh" release >/dev/null || { echo "demo: build failed" >&2; exit 1; }
out=${ORTZ_DEMO_OUT:-$root/build/demo}
# The session starts from an empty project folder, as a new project does (a folder given through
# ORTZ_DEMO_OUT is left as it is).
[ -z "${ORTZ_DEMO_OUT:-}" ] && rm -rf "$out"
mkdir -p "$out"
(cd "$out" && "$root/build/release/tools/ortzhost/ortzhost" --project "$out" "$root/demo/session.ortz")
rc=$?
echo "Results written to $out"
exit $rc
