#!/usr/bin/env bash
# build.sh release|asan [BUILD_DIR]: configures and builds one tree with Ninja.
# Uses ccache when it is installed, with its cache in the user's cache folder (outside the clone), so
# a second build of the same sources, in this clone or another, recompiles little.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-release}
case "$kind" in
    # The release tree at -O2: -O3 takes a tenth longer to compile. Its suites run one process a
    # shard, as the sanitizer tree's do (a case's own process costs more than most cases take), their
    # cases in a shuffled order, the sanitizer tree's in the written one.
    release) dir=${2:-$root/build/release}
             flags=(-DCMAKE_BUILD_TYPE=Release -DORTZ_TEST_EACH_CASE=OFF -DORTZ_TEST_SHUFFLE_SEED=1216
                    "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG") ;;
    # The sanitizer tree: configured as the release tree (the host and sibling stand-ins compile
    # with the release tree's commands, so the compiler cache serves them from it); what it instruments
    # builds at -O0 with line tables only (-g1), about half the time of -O1, still reporting file and
    # line (CMakeLists.txt). The benchmarks are built in the release tree only. Its suites run one
    # process each (the release tree runs every case on its own), so that the cases also run after
    # one another in one process and the sanitizer's start and leak check are paid once a suite.
    asan)    dir=${2:-$root/build/asan}
             flags=(-DCMAKE_BUILD_TYPE=Release -DORTZ_SANITIZE=ON -DORTZ_BENCH=OFF -DORTZ_TEST_EACH_CASE=OFF
                    "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG") ;;
    *) echo "build.sh: unknown kind '$kind' (release, asan)" >&2; exit 2 ;;
esac
if command -v ccache >/dev/null 2>&1; then
    export CCACHE_DIR=${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ortzcomint-ccache}
    export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
    export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
    export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-8G}
    flags+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
jobs=${ORTZ_JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake -S "$root" -B "$dir" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$dir" --parallel "$jobs"
