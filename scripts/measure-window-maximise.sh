#!/usr/bin/env bash
# How long a maximise through the window manager takes to show the window's right picture, and what
# it costs the X server, beside a plain window that keeps one shared image of the screen's size (the
# image window) measured in the same run: tests/board/window_maximise.cpp maximises and restores
# each window MAXIMISES times on an Xvfb of its own (3840x2160) under openbox, the launch's first
# maximise first, and prints a line a request (the right picture's time, the longest the server
# answered nobody, the server's and the window's CPU, the server's resident memory), with the load
# average before each window.
#   scripts/measure-window-maximise.sh [PATHS] [MAXIMISES]   PATHS: image, image-grown, swap, copy,
#                                                            software, or several with commas
#                                                            between (default: all five; 2 maximises)
# image-grown is the image window that makes its image when a size first needs it, at that moment
# (the reference for the first maximise); image keeps one of the screen's size from its start.
#   LOAD=12 ...                   busy loops beside it (default 0)
#   SETTLE=3 ...                  seconds from the window showing to its first maximise
#   VELMORA=... MAXIMISE_TOOL=... the host and the tool (default: the optimised build's)
# A measure, not a check: it ends with status 0 whatever it finds (2: no X server or no window).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
VELMORA=${VELMORA:-$root/build/optimised/app/velmora}
MAXIMISE_TOOL=${MAXIMISE_TOOL:-$root/build/optimised/tests/board/board_window_maximise}
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null} LP_NUM_THREADS=${LP_NUM_THREADS:-2}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
IFS=, read -ra paths <<< "${1:-image-grown,image,copy,swap,software}"
maximises=${2:-2}
SCREEN=3840x2160
source "$root/scripts/lib/window-desktop.sh"
window_desktop measure-window-maximise "${DISPLAY_BASE:-170}" "$VELMORA" "$MAXIMISE_TOOL"
for _ in $(seq "${LOAD:-0}"); do
  sh -c 'while :; do :; done' & pids+=($!)
done
for path in "${paths[@]}"; do
  if [ "$path" = image ] || [ "$path" = image-grown ]; then
    "$MAXIMISE_TOOL" "${path/image/image-window}" 768 1024 & pids+=($!)
    title="image window"
  else
    window_path "$path"
    rm -rf "$work/data"
    "$VELMORA" --window --device tablet --game 3 --seed 3 --data "$work/data" --backend-seed "$work/none.plist" \
      --seconds 3600 > "$work/host.log" 2>&1 & pids+=($!)
    title="Velmora Solitaire"
  fi
  window=$!
  echo "== $path (load average $(cut -d' ' -f1-3 /proc/loadavg))"
  "$MAXIMISE_TOOL" measure "$title" "$window" "$server" --maximises "$maximises" --settle "${SETTLE:-3}" ||
    { cat "$work/host.log" >&2 2> /dev/null; exit 2; }
  kill "$window"
  wait "$window" 2> /dev/null || true
done
