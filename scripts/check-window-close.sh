#!/usr/bin/env bash
# The window closed while it is resized from outside (openbox on an Xvfb of its own): a quit signal
# (SIGINT) and the window manager's close (as its title bar's button), each while a drag of sizes
# goes on, and after the close request the window must show its last frame (whole or scaled) until
# it leaves the screen, never black or the window manager's white, and leave it soon; the host must
# end with status 0, its report printed and the game saved. tests/board/window_close.cpp says how
# each look is judged; one line per close says how long the window stayed and what it showed.
#   scripts/check-window-close.sh [PATHS] [CLOSES]   PATHS: swap, copy, software, or several with
#                                                    commas between (default: all three; 4 closes
#                                                    each, half by SIGINT, half by the window manager)
#   LOAD=12 ...                   busy loops beside it (default 0)
#   PIN=7 ...                     the host and the busy loops on that one processor (taskset): a
#                                 host starved as on a machine under a load of 40, its shutdown
#                                 taking seconds (give it SETTLE=8 to start)
#   SIZES="W H,..." EVERY=0.04 BEFORE=0.4   the sizes asked for in turn, seconds between two, and
#                                 seconds of resizing before the close
#   LIMIT=30 ...                  seconds the window may stay on the screen after the close
#   SCREEN=3840x2160 ...          the X server's screen
#   VELMORA=... CLOSE_TOOL=...    the host and the checker (default: the optimised build's,
#                                 build/optimised: app/velmora and tests/board/board_window_close)
# Ends with status 1 when any close showed a flat look, stayed past the limit, or the host did not
# end cleanly with its game saved. Needs Xvfb and openbox (scripts/setup.sh installs them).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
VELMORA=${VELMORA:-$root/build/optimised/app/velmora}
CLOSE_TOOL=${CLOSE_TOOL:-$root/build/optimised/tests/board/board_window_close}
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null} LP_NUM_THREADS=${LP_NUM_THREADS:-2}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
IFS=, read -ra paths <<< "${1:-copy,swap,software}"
closes=${2:-4}
# An X server of its own, on the first free display from :150, under openbox.
source "$root/scripts/lib/window-desktop.sh"
window_desktop check-window-close "${DISPLAY_BASE:-150}" "$VELMORA" "$CLOSE_TOOL"
pin=()
[ -n "${PIN:-}" ] && pin=(taskset -c "$PIN")
for _ in $(seq "${LOAD:-0}"); do
  "${pin[@]}" sh -c 'while :; do :; done' & pids+=($!)
done

failed=0
offs=()
for path in "${paths[@]}"; do
  window_path "$path"
  for i in $(seq "$closes"); do
    how=sigint
    [ $((i % 2)) -eq 0 ] && how=close
    rm -rf "$work/data"
    "${pin[@]}" "$VELMORA" --window --device tablet --game 3 --seed 3 --data "$work/data" --backend-seed "$work/none.plist" \
      --seconds 3600 > "$work/host.log" 2>&1 &
    host=$!
    # Settled first: the launch's work after its first frame (the engine's start) done.
    sleep "${SETTLE:-2}"
    status=0
    line=$("$CLOSE_TOOL" "$host" "$how" --limit "${LIMIT:-30}" --sizes "${SIZES:-1000 750,2880 2160,1300 975,3840 2160,900 1200}" --every "${EVERY:-0.04}" --before "${BEFORE:-0.4}") || status=$?
    ended=
    for _ in $(seq 300); do
      if ! kill -0 "$host" 2> /dev/null; then
        wait "$host" && ended=0 || ended=$?
        break
      fi
      sleep 0.1
    done
    verdict=passed
    if [ $status -eq 2 ]; then
      verdict="failed: no window"
    elif [ -z "$ended" ]; then
      verdict="failed: the host did not end"
      kill -9 "$host" 2> /dev/null || true
    elif [ "$ended" -ne 0 ] || ! grep -q '^game 3 ' "$work/host.log"; then
      verdict="failed: status $ended or no report"
    elif ! [ -s "$work/data/currentGame.archive" ]; then
      verdict="failed: no saved game"
    elif [ $status -ne 0 ]; then
      verdict=failed
    fi
    echo "$path $i: $line: $verdict"
    off=$(sed -n 's/.*off the screen \([0-9.]*\) s .*/\1/p' <<< "$line")
    [ -n "$off" ] && offs+=("$off")
    if [ "$verdict" != passed ]; then
      failed=1
      sed 's/^/  | /' "$work/host.log" | tail -20
    fi
  done
done
if [ ${#offs[@]} -gt 0 ]; then
  printf '%s\n' "${offs[@]}" | sort -n | awk '{ v[NR] = $1 } END {
    printf "off the screen after the close request: median %.0f ms, largest %.0f ms, in %d closes\n",
      v[int((NR + 1) / 2)] * 1000, v[NR] * 1000, NR }'
fi
exit $failed
