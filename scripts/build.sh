#!/usr/bin/env bash
# build.sh release|asan [BUILD_DIR]: configures and builds one tree with Ninja.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-release}
case "$kind" in
    release) dir=${2:-$root/build/release}; flags=(-DCMAKE_BUILD_TYPE=Release) ;;
    asan)    dir=${2:-$root/build/asan};    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DORTZ_SANITIZE=ON) ;;
    *) echo "build.sh: unknown kind '$kind' (release, asan)" >&2; exit 2 ;;
esac
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S "$root" -B "$dir" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$dir" --parallel "$jobs"
