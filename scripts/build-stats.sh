#!/usr/bin/env bash
# Prints the wall and CPU minutes and the minor page faults of each phase of the last scripts/test.sh
# run (from the stats file it writes), then for each test build (sanitised, optimised) its slowest
# test entries and where its build's time went by kind of step (from Ninja's log). Run it after a
# clean build (fresh build folders, CCACHE_DISABLE=1) for figures that compare.
#   scripts/build-stats.sh [build folder, default build/test]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-${VELMORA_TEST_BUILD_DIR:-build/test}}
stats=$build/build-stats.txt
if [ ! -f "$stats" ]; then
  echo "build-stats: no $stats; run scripts/test.sh first" >&2
  exit 1
fi

head -n 1 "$stats"
# Each phase's minor page faults stand beside its CPU: the count hardly follows the machine or its
# load, while the CPU they cost does (a fault costs about 1 us on one machine and 40 on another).
awk '
  $1 == "#" && $3 == "minor-page-faults" { faults[$2] = $4; next }
  /^#/ || NF != 4 || $2 !~ /^[0-9.]+$/ { next }
  { order[++n] = $1; wall[$1] = $2; cpu[$1] = $3 + $4 }
  END {
    for (i = 1; i <= n; ++i) {
      p = order[i]
      printf "%-20s %6.1f wall-min %6.1f cpu-min %6.2f M faults\n", p, wall[p] / 60, cpu[p] / 60, faults[p] / 1e6
      w += wall[p]; c += cpu[p]; f += faults[p]
    }
    printf "%-20s %6.1f wall-min %6.1f cpu-min %6.2f M faults\n", "total", w / 60, c / 60, f / 1e6
  }
' "$stats"
grep -q "exited with non-zero" "$stats" && echo "(a phase failed: its figures cover the run up to the failure)"

# The optimised test build's folder, as the stats' first line names it (none in older files).
optimised=$(sed -n '1s/.* optimised-build=\([^ ]*\).*/\1/p' "$stats")

# CTest keeps a running average of each entry's duration: the entries that hold up a test phase
# (entries no longer registered may linger there).
slowest() {
  local costs=$1/Testing/Temporary/CTestCostData.txt
  [ -f "$costs" ] || return 0
  echo
  echo "slowest test entries of $1 (CTest's average wall seconds):"
  awk '/^---/ { exit } NF == 3 && $3 ~ /^[0-9.]+$/ { printf "  %7.1f  %s\n", $3, $1 }' "$costs" | sort -rn | head -8
}
slowest "$build"
[ -z "$optimised" ] || slowest "$optimised"

# Ninja's log holds each step's start and end (ms): where the time went, by kind of step. On an
# otherwise idle machine a compiler run's duration is close to its CPU time; on a loaded one the
# durations grow, so the phase figures above are the CPU measure. Later builds' reruns replace entries.
steps_of() {
  local folder=$1 log=$1/.ninja_log
  [ -f "$log" ] || return 0
  # A step with several outputs (a custom command's, or one output named both relative and
  # absolute) has a line for each; it is counted once, under its first output.
  steps=$(awk -F '\t' '
    NR > 1 {
      step = $1 " " $2 " " $5
      if (step in first) next
      first[step] = $4
      sub("^" build "/", "", first[step])
      last[first[step]] = $2 - $1
    }
    END { for (out in last) print last[out] / 60000, out }' build="$(cd "$folder" && pwd)" "$log")
  echo
  echo "build steps of $folder by kind (sum of step wall durations, minutes):"
  echo "$steps" | awk '
    {
      kind = "other"
      if ($2 ~ /^unity-check\/.*\.alone$/) kind = "unity check: files alone"
      else if ($2 ~ /^unity-check\/.*\.batch$/) kind = "unity check: whole targets"
      else if ($2 ~ /\.gch$/) kind = "precompiled headers"
      else if ($2 ~ /^(tests|bench)\/.*\.o$/) kind = "test and bench objects"
      else if ($2 ~ /\.o$/) kind = "library and tool objects"
      else if ($2 ~ /\.a$/) kind = "static libraries"
      else if ($2 ~ /\.so$/) kind = "shared library links"
      else if ($2 ~ /stamp|bundle|\.png$/) kind = "bundle generation"
      else if ($2 !~ /\./) kind = "links"
      sum[kind] += $1
    }
    END { for (k in sum) printf "  %7.1f  %s\n", sum[k], k }
  ' | sort -rn
  echo "slowest steps:"
  echo "$steps" | sort -rn | head -8 | awk '{ printf "  %7.2f  %s\n", $1, $2 }'
}
steps_of "$build"
[ -z "$optimised" ] || steps_of "$optimised"
