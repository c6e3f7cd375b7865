#!/usr/bin/env bash
# How long the window shows an unfilled area as it grows under a window manager (openbox on an
# Xvfb of its own paints the area its frame gains in its own colour before the window has the size;
# the window's side of the X server then paints the last frame scaled to it): tests/board/
# window_grow.cpp grows the window from 1000x750 to 1440x1080, 2880x2160 and maximised, ROUNDS
# times, and prints how long each grow showed an unfilled strip, with the median and the largest.
#   scripts/measure-window-grow.sh [PATHS] [ROUNDS]   PATHS: swap, copy, software, or several with
#                                                     commas between (default: all three; 4 rounds)
#   LOAD=12 ...                   busy loops beside it (default 0)
#   TO="W H,...|maximise" ...     the sizes grown to (default "1440 1080,2880 2160,maximise")
#   VELMORA=... GROW_TOOL=...     the host and the tool (default: the optimised build's)
# A measure, not a check: it ends with status 0 whatever it finds (2: no X server or no window).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
VELMORA=${VELMORA:-$root/build/optimised/app/velmora}
GROW_TOOL=${GROW_TOOL:-$root/build/optimised/tests/board/board_window_grow}
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null} LP_NUM_THREADS=${LP_NUM_THREADS:-2}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
IFS=, read -ra paths <<< "${1:-copy,swap,software}"
rounds=${2:-4}
# An X server of its own (3840x2160), on the first free display from :160, under openbox.
SCREEN=3840x2160
source "$root/scripts/lib/window-desktop.sh"
window_desktop measure-window-grow "${DISPLAY_BASE:-160}" "$VELMORA" "$GROW_TOOL"
for _ in $(seq "${LOAD:-0}"); do
  sh -c 'while :; do :; done' & pids+=($!)
done
for path in "${paths[@]}"; do
  window_path "$path"
  rm -rf "$work/data"
  "$VELMORA" --window --device tablet --game 3 --seed 3 --data "$work/data" --backend-seed "$work/none.plist" \
    --seconds 3600 > "$work/host.log" 2>&1 &
  host=$!
  echo "== the $path path"
  "$GROW_TOOL" "$host" --rounds "$rounds" ${TO:+--to "$TO"} || { cat "$work/host.log" >&2; exit 2; }
  kill "$host"
  wait "$host" 2> /dev/null || true
done
