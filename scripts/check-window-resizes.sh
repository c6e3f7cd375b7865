#!/usr/bin/env bash
# A developer's check of the window under a window manager (openbox; not a CI entry): resizes the
# running host's window from outside, as a user's drag or xdotool does, through sizes larger than
# the screen and back, and counts the rounds after which the settled window shows a stale picture
# (what it shows changes when it is made to draw itself whole again).
#   scripts/check-window-resizes.sh [swap|copy|software] [ROUNDS]     (default: swap, 8 rounds)
#   VELMORA=... SETTLED=... scripts/check-window-resizes.sh ...       the host and the checker to use
#   SIZES="2000 3000,667 375" STEP=0.4 ...                            the sizes of a round (W H, comma
#                                                                     between) and seconds between them
# Without VELMORA and SETTLED it uses the test build's (build/test: app/velmora and
# tests/board/board_window_settled). Needs Xvfb, openbox and xdotool (apt-get install openbox
# xdotool). Ends with status 1 when any round was stale.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
path=${1:-swap}
rounds=${2:-8}
VELMORA=${VELMORA:-$root/build/test/app/velmora}
SETTLED=${SETTLED:-$root/build/test/tests/board/board_window_settled}
IFS=, read -ra sizes <<< "${SIZES:-200 1300,1390 1390,2000 3000,667 375,1334 750,401 333}"
for tool in Xvfb openbox xdotool "$VELMORA" "$SETTLED"; do
  command -v "$tool" > /dev/null || { echo "check-window-resizes: $tool is missing" >&2; exit 2; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
  wait 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# An X server of its own, on the first free display from :140.
display=140
while [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
export DISPLAY=:$display ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null} LP_NUM_THREADS=${LP_NUM_THREADS:-2}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
Xvfb "$DISPLAY" -screen 0 1280x1024x24 -noreset > /dev/null 2>&1 & pids+=($!)
for _ in $(seq 50); do xdotool getdisplaygeometry > /dev/null 2>&1 && break; sleep 0.1; done
openbox --sm-disable > /dev/null 2>&1 & pids+=($!)
sleep 1
unset VELMORA_GL_WINDOW VELMORA_SOFTWARE_WINDOW
case $path in
  software) export VELMORA_SOFTWARE_WINDOW=1 ;;
  swap | copy) export VELMORA_GL_WINDOW=$path ;;
  *) echo "check-window-resizes: no path $path (swap, copy or software)" >&2; exit 2 ;;
esac
"$VELMORA" --window --device tablet --data "$work/data" --game 3 --seed 3 --seconds 3600 \
  > "$work/host.log" 2>&1 & pids+=($!)
host=$!
window=
for _ in $(seq 300); do
  window=$(xdotool search --onlyvisible --name "Velmora Solitaire" 2> /dev/null | head -1 || true)
  [ -n "$window" ] && break
  sleep 0.2
done
[ -n "$window" ] || { echo "check-window-resizes: the window never showed" >&2; cat "$work/host.log" >&2; exit 2; }
stale=0
for round in $(seq "$rounds"); do
  for size in "${sizes[@]}"; do
    # shellcheck disable=SC2086 # "W H" is two arguments
    xdotool windowsize "$window" $size
    sleep "${STEP:-0.4}"
  done
  status=0
  shown=$("$SETTLED" "$window") || status=$?
  [ $status -eq 2 ] && { echo "check-window-resizes: the window went" >&2; cat "$work/host.log" >&2; exit 2; }
  note=
  [ $status -eq 1 ] && note=" (stale)" && stale=$((stale + 1))
  echo "round $round: $shown$note"
  kill -0 "$host" 2> /dev/null || { echo "check-window-resizes: the host ended" >&2; cat "$work/host.log" >&2; exit 2; }
done
echo "$path path under openbox: stale after $stale of $rounds rounds"
[ $stale -eq 0 ]
