#!/usr/bin/env bash
# Installs what is missing, builds the test build (AddressSanitizer + UndefinedBehaviorSanitizer,
# warnings as errors) and runs every test with CTest; extra arguments go to ctest.
# The batch player's long runs (VELMORA_BATCH_DEALS deals of every solitaire game, default 300,
# 0 to leave them out) use an optimised build of that one program without sanitizers.
# Each phase's wall and CPU time goes to <build>/build-stats.txt; scripts/build-stats.sh prints it.
# The benchmarks are left out of the test build: no test runs them, and a sanitised -O0 build of
# them measures nothing (about 1.3 CPU-minutes saved). Any other configuration builds them.
# The test build also runs the unity check (cmake/Velmora.cmake): every library and tool compiles as
# one unity batch (a file-local name two files share fails it), and the files changed since the
# commit in .ci/unity-alone-base compile alone; VELMORA_CHECK_ALONE=all compiles every file alone
# (about 12 CPU-minutes more on a clean build at 2 jobs), =0 none; VELMORA_CHECK_BASE=<commit>
# checks alone the files changed since that commit instead.
# The test build compiles with clang where it is installed (scripts/setup.sh installs it): its
# sanitised compiles cost about a third less CPU than GCC's. VELMORA_TEST_CXX (and VELMORA_TEST_CC,
# else the C compiler that goes with it) chooses another, e.g. VELMORA_TEST_CXX=c++ for GCC. The
# batch player's release build keeps the default compiler, so GCC still compiles the shipped code.
# A test build folder configured earlier with another compiler is configured afresh (cmake
# --fresh: CMake refuses to change the compiler of an existing cache); its objects are then all
# compiled again, since their command lines changed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

build=${VELMORA_TEST_BUILD_DIR:-build/test}
batch_build=${VELMORA_BATCH_BUILD_DIR:-build/batch}
batch_deals=${VELMORA_BATCH_DEALS:-300}
jobs=${VELMORA_JOBS:-$(nproc)}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/velmora-ccache}
# Paths inside the repository are hashed relative to it, so a clone in another folder (or another
# worktree) reuses the cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
# Test programs of several files compile with a precompiled header; ccache caches those files only
# when it may trust the header for macros and times (it cannot look through it).
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}

mkdir -p "$build"
stats=$PWD/$build/build-stats.txt
fresh=no
[ -f "$build/build.ninja" ] || fresh=yes
{
  echo "# scripts/test.sh $(date -u +%Y-%m-%dT%H:%M:%SZ) jobs=$jobs cores=$(nproc) fresh-build-dir=$fresh" \
    "ccache=$([ "${CCACHE_DISABLE:-}" = 1 ] && echo off || echo on)"
  echo "# phase wall-seconds user-seconds system-seconds"
} > "$stats"
# Runs one phase under /usr/bin/time (children's CPU included) and appends its line to the stats.
phase() {
  local name=$1
  shift
  /usr/bin/time -f "$name %e %U %S" -a -o "$stats" "$@"
}

batch_player=
if [ "$batch_deals" != 0 ]; then
  phase batch-configure cmake -S . -B "$batch_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_SANITIZE=OFF \
    -DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF
  phase batch-build cmake --build "$batch_build" --target batch_player -j "$jobs"
  batch_player=$PWD/$batch_build/tools/batch_player/batch_player
fi

test_cxx=${VELMORA_TEST_CXX:-}
test_cc=${VELMORA_TEST_CC:-}
if [ -z "$test_cxx" ]; then
  if command -v clang++ >/dev/null && command -v clang >/dev/null; then
    test_cxx=clang++
  else
    test_cxx=${CXX:-c++}
    test_cc=${test_cc:-${CC:-cc}}
  fi
fi
if [ -z "$test_cc" ]; then
  case "$(basename "$test_cxx")" in
    clang++*) test_cc=clang${test_cxx##*clang++} ;;
    g++*) test_cc=gcc${test_cxx##*g++} ;;
    *) test_cc=cc ;;
  esac
  [ "$(dirname "$test_cxx")" = . ] || test_cc=$(dirname "$test_cxx")/$test_cc
fi
# A compiler's full path as CMake compares it: found on the PATH, links not followed (CMake takes
# g++-12 for another compiler than c++, and deletes the cache then).
resolved() { command -v "$1" || echo "$1"; }
# The compiler a cache holds, so resolved, or nothing.
cached_compiler() {
  local path
  path=$(sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt")
  [ -z "$path" ] || resolved "$path"
}
fresh_cache=()
if [ -f "$build/CMakeCache.txt" ]; then
  if [ "$(cached_compiler CMAKE_CXX_COMPILER)" != "$(resolved "$test_cxx")" ] ||
    [ "$(cached_compiler CMAKE_C_COMPILER)" != "$(resolved "$test_cc")" ]; then
    echo "test.sh: $build was configured with another compiler; configuring it afresh"
    fresh_cache=(--fresh)
  fi
fi

case "${VELMORA_CHECK_ALONE:-changed}" in
  0 | off | OFF) alone=OFF ;;
  all | ALL | 1 | on | ON) alone=ON ;;
  *) alone=CHANGED ;;
esac
phase configure cmake "${fresh_cache[@]}" -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$test_cxx" \
  -DCMAKE_C_COMPILER="$test_cc" -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON -DVELMORA_WERROR=ON \
  -DVELMORA_BENCH=OFF -DVELMORA_UNITY_CHECK=ON -DVELMORA_UNITY_CHECK_ALONE="$alone" -DVELMORA_UNITY_CHECK_BASE="${VELMORA_CHECK_BASE:-}" \
  -DVELMORA_BATCH_PLAYER="$batch_player" -DVELMORA_BATCH_DEALS="$batch_deals"
phase build cmake --build "$build" -j "$jobs"

export ALSOFT_DRIVERS=null
# llvmpipe's rasteriser threads, fixed for every GL test from the start of each program (the GL
# fixture asks for the same; a count from the environment also keeps LeakSanitizer's exit scan
# clear of the driver's thread start-up).
export LP_NUM_THREADS=${LP_NUM_THREADS:-2}
# A 64 MB quarantine instead of 256, free pages kept rather than handed back to the kernel, and a
# large block's shadow cleared in place: the same for the hosts the tests start as the test programs
# take from tests/SanitizerDefaults.cpp (why there); entries that set their own options add them.
# intercept_tls_get_addr=0 likewise: without it LeakSanitizer's exit scan can die in a host
# ("Tracer caught signal 11", seen once in the menus host under clang on a loaded machine).
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:quarantine_size_mb=64:intercept_tls_get_addr=0:allocator_release_to_os_interval_ms=-1:clear_shadow_mmap_threshold=1073741824}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Memory Mesa keeps for the process's life is not ours to report (suppressed by library).
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp}
cd "$build"
phase test ctest --output-on-failure -j "$jobs" "$@"
