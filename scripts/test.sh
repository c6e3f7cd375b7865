#!/usr/bin/env bash
# Installs what is missing, builds the two test builds and runs every test of each with CTest;
# extra arguments go to both ctest runs.
# - The sanitised build (build/test): AddressSanitizer + UndefinedBehaviorSanitizer, warnings as
#   errors, debug line tables, the libraries the tests play through at -O1 and the rest at -O0
#   (cmake/Velmora.cmake says which and why).
# - The optimised build (build/optimised): the libraries as shipped (the release build, with the
#   default compiler, GCC), warnings as errors, and the same test programs against them. Faults
#   that only the optimiser shows (undefined behaviour it exploits, a miscompiled loop) fail here.
#   Its tests' own code compiles at -O0, and with clang where it is installed (cmake/Velmora.cmake
#   says why). It also plays the batch player's long runs, rules_batch_long_*: VELMORA_BATCH_DEALS
#   deals of every solitaire game (default 30; 0 leaves them out). The soak of 300 deals a game
#   runs apart, on demand:
#     VELMORA_SANITISED=0 VELMORA_BATCH_DEALS=300 scripts/test.sh -L batch
#   (about 10 CPU-minutes). VELMORA_SANITISED=0 or VELMORA_OPTIMISED=0 leaves that build and its
#   run out.
# Both builds have the window checks' hooks (-DVELMORA_TEST_HOOKS=ON: VELMORA_HOLD_SDL_CONFIGURES);
# a build without the option, what ships, has none.
# Where both run, the sanitised build leaves out the host's scripted runs, the quick batch deals and
# board_fits_tests' sweeps that would only repeat the optimised run (-DVELMORA_SANITISED_REPEATS=OFF;
# tests/app, the window entries in tests/board and tests/board/tests-menus.cmake say which runs stay
# and why); run alone, it runs them all.
# Each phase's wall and CPU time goes to build/test/build-stats.txt; scripts/build-stats.sh prints it.
# The benchmarks are left out of both builds: no test runs them, and a sanitised -O0 build of
# them measures nothing (about 1.3 CPU-minutes saved). Any other configuration builds them.
# The sanitised build also runs the unity check (cmake/Velmora.cmake): every library and tool
# compiles as one unity batch (a file-local name two files share fails it), and the files changed
# since the commit in .ci/unity-alone-base compile alone; VELMORA_CHECK_ALONE=all compiles every
# file alone (about 12 CPU-minutes more on a clean build at 2 jobs), =0 none;
# VELMORA_CHECK_BASE=<commit> checks alone the files changed since that commit instead.
# The sanitised build compiles with clang where it is installed (scripts/setup.sh installs it):
# its sanitised compiles cost about a third less CPU than GCC's. VELMORA_TEST_CXX (and
# VELMORA_TEST_CC, else the C compiler that goes with it) chooses another, e.g. VELMORA_TEST_CXX=c++
# for GCC. The optimised build keeps the default compiler, so GCC compiles the shipped code.
# A test build folder configured earlier with another compiler is configured afresh (cmake
# --fresh: CMake refuses to change the compiler of an existing cache); its objects are then all
# compiled again, since their command lines changed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

build=${VELMORA_TEST_BUILD_DIR:-build/test}
optimised_build=${VELMORA_OPTIMISED_BUILD_DIR:-build/optimised}
batch_deals=${VELMORA_BATCH_DEALS:-30}
jobs=${VELMORA_JOBS:-$(nproc)}
off() { case "$1" in 0 | off | OFF | no) return 0 ;; *) return 1 ;; esac }
sanitised=yes
optimised=yes
off "${VELMORA_SANITISED:-1}" && sanitised=no
off "${VELMORA_OPTIMISED:-1}" && optimised=no
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/velmora-ccache}
# Paths inside the repository are hashed relative to it, so a clone in another folder (or another
# worktree) reuses the cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
# Test programs of several files compile with a precompiled header; ccache caches those files only
# when it may trust the header for macros and times (it cannot look through it).
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
# glibc's malloc asks for transparent huge pages (where the kernel gives them on request): on a
# machine whose page faults are dear (a guest whose host keeps its page tables) clang compiles
# with a fifth of the faults and about a sixth less CPU; the optimised tests, the linker and Xvfb
# gain the same way. The sanitised programs' allocator is their own and does not read it.
case "${GLIBC_TUNABLES:-}" in
  *glibc.malloc.hugetlb=*) ;;
  *) export GLIBC_TUNABLES=${GLIBC_TUNABLES:+$GLIBC_TUNABLES:}glibc.malloc.hugetlb=1 ;;
esac

mkdir -p "$build"
stats=$PWD/$build/build-stats.txt
fresh=no
[ -f "$build/build.ninja" ] || fresh=yes
optimised_fresh=no
[ -f "$optimised_build/build.ninja" ] || optimised_fresh=yes
{
  echo "# scripts/test.sh $(date -u +%Y-%m-%dT%H:%M:%SZ) jobs=$jobs cores=$(nproc) fresh-build-dir=$fresh" \
    "fresh-optimised-build-dir=$optimised_fresh" \
    "ccache=$([ "${CCACHE_DISABLE:-}" = 1 ] && echo off || echo on) sanitised=$sanitised optimised=$optimised" \
    "optimised-build=$optimised_build"
  echo "# phase wall-seconds user-seconds system-seconds"
} > "$stats"
# Runs one phase under /usr/bin/time (children's CPU included) and appends its line to the stats,
# then a comment line with its minor page faults: what a phase costs a machine whose faults are dear
# (a fault cost 17-40 µs on a guest whose page tables its host keeps, about 1 µs elsewhere), and a
# count that, unlike the CPU, hardly changes with the machine or its load.
phase() {
  local name=$1
  shift
  /usr/bin/time -f "$name %e %U %S\n# $name minor-page-faults %R" -a -o "$stats" "$@"
}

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
# The checks of the checkout (format_check and the scripts' rows) judge files no build changes: they
# run in one build only, the optimised one where both run (tests/CMakeLists.txt).
checkout_checks=ON
[ "$optimised" = yes ] && checkout_checks=OFF
# Where the optimised run follows, the sanitised build leaves out the host's scripted runs and the
# quick batch deals that only repeat it (cmake/Velmora.cmake, VELMORA_SANITISED_REPEATS).
sanitised_repeats=ON
[ "$optimised" = yes ] && sanitised_repeats=OFF
if [ "$sanitised" = yes ]; then
  phase configure cmake "${fresh_cache[@]}" -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$test_cxx" \
    -DCMAKE_C_COMPILER="$test_cc" -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON -DVELMORA_WERROR=ON \
    -DVELMORA_BENCH=OFF -DVELMORA_UNITY_CHECK=ON -DVELMORA_UNITY_CHECK_ALONE="$alone" \
    -DVELMORA_UNITY_CHECK_BASE="${VELMORA_CHECK_BASE:-}" -DVELMORA_CHECKOUT_CHECKS="$checkout_checks" \
    -DVELMORA_SANITISED_REPEATS="$sanitised_repeats" -DVELMORA_TEST_HOOKS=ON
  phase build cmake --build "$build" -j "$jobs"
fi
if [ "$optimised" = yes ]; then
  # GCC's collector takes its memory from mmap, outside malloc, so the tunable above does not reach
  # it: scripts/lib/huge-pages.c, preloaded into this build's configure and compiles, asks huge pages
  # for it (a unity batch compiles with a twentieth of the faults). Not in the sanitised build: its
  # programs run during the build, and AddressSanitizer wants its runtime first.
  huge_pages=()
  mkdir -p "$optimised_build"
  preload=$(cd "$optimised_build" && pwd)/huge-pages.so
  if "${CC:-cc}" -O2 -shared -fPIC -o "$preload" scripts/lib/huge-pages.c -ldl 2> /dev/null; then
    huge_pages=(env "LD_PRELOAD=$preload${LD_PRELOAD:+:$LD_PRELOAD}")
  fi
  phase optimised-configure "${huge_pages[@]}" cmake -S . -B "$optimised_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVELMORA_SANITIZE=OFF -DVELMORA_WERROR=ON -DVELMORA_BENCH=OFF -DVELMORA_TESTS=ON \
    -DVELMORA_BATCH_DEALS="$batch_deals" -DVELMORA_CHECKOUT_CHECKS=ON -DVELMORA_TEST_HOOKS=ON
  phase optimised-build "${huge_pages[@]}" cmake --build "$optimised_build" -j "$jobs"
fi

export ALSOFT_DRIVERS=null
# llvmpipe's rasteriser threads, fixed for every GL test from the start of each program (the GL
# fixture asks for the same; a count from the environment also keeps LeakSanitizer's exit scan
# clear of the driver's thread start-up).
export LP_NUM_THREADS=${LP_NUM_THREADS:-2}
# A 256 MB quarantine (the default, written out), free pages kept rather than handed back to the
# kernel, and a large block's shadow cleared in place: the same for the hosts the tests start as
# the test programs take from tests/SanitizerDefaults.cpp (why there); entries that set their own
# options add them.
# intercept_tls_get_addr=0 likewise: without it LeakSanitizer's exit scan can die in a host
# ("Tracer caught signal 11", seen once in the menus host under clang on a loaded machine).
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:quarantine_size_mb=256:intercept_tls_get_addr=0:allocator_release_to_os_interval_ms=-1:clear_shadow_mmap_threshold=1073741824}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Memory Mesa keeps for the process's life is not ours to report (suppressed by library).
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp}
# Both runs go ahead whatever the first one found; the script fails if either did.
failed=()
if [ "$sanitised" = yes ]; then
  echo "test.sh: the sanitised build's tests ($build)"
  phase test ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@" || failed+=(sanitised)
fi
if [ "$optimised" = yes ]; then
  echo "test.sh: the optimised build's tests ($optimised_build)"
  phase optimised-test ctest --test-dir "$optimised_build" --output-on-failure -j "$jobs" "$@" ||
    failed+=(optimised)
fi
if [ ${#failed[@]} -gt 0 ]; then
  echo "test.sh: tests failed in the ${failed[*]} build" >&2
  exit 1
fi
