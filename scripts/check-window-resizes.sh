#!/usr/bin/env bash
# The window resized from outside under a window manager (openbox on an Xvfb of its own), as a
# user's drag of its edge does, through sizes larger than the screen and back: after each size the
# window must show the headless host's picture of the table laid out for it (placed as the window
# places it), soon, and from the moment it has the size nothing but that or its last picture
# scaled to the size; an asked size must be taken at once; what another window uncovers must be
# repainted at once. tests/board/window_resizes.cpp says how each look is judged. Ends with status 1
# when any size showed a wrong picture, was taken later than its limit or showed its right picture
# later than the limit, on any path. A CTest entry (board_window_resizes) runs a short form.
#   scripts/check-window-resizes.sh [PATHS] [ROUNDS]    PATHS: swap, copy, software, or several with
#                                                       commas between (default: swap; 3 rounds); a
#                                                       path written PATH:unheld runs without HOLD
#   SIZES="2000 3000,667 375" ...  the sizes of a round (W H, comma between)
#   DRAG="600 800,1200 900" ...    a round's drag: 20 sizes from the first to the second, 20 ms apart
#                                  (DRAG="": none)
#   MAXIMISE=1 ...                 a round ends maximised by the window manager and restored (0: not)
#   FIRST=maximise ...             the launch's first size change is a maximise by the window
#                                  manager, timed, and a restore (none: not), FIRST_AFTER seconds
#                                  after the window shows (default 0)
#   HOLD=1 ...                     the host's SDL never reads the configures of the window's first
#                                  size change (VELMORA_HOLD_SDL_CONFIGURES, a hook of the test
#                                  builds only: -DVELMORA_TEST_HOOKS=ON), as it once missed a first
#                                  maximise under load: only the window following the X server's
#                                  size itself draws that size (0: not, the default); a path
#                                  written PATH:unheld is run as a user's host runs, unheld
#   LIMIT=2 TAKE=1 ...             seconds from a request to the right picture, and to the window
#                                  having the size
#   FIRST_LIMIT=6 ...              the first maximise's and restore's LIMIT where longer (the
#                                  launch's put-off work may hold them up by an item)
#   IDLE=0.5 ...                   seconds the host may leave a size's right picture owed while it
#                                  does nothing and waits for nothing that works: no thread of it,
#                                  of the X server or of the window manager runs or waits for a
#                                  processor, and the checker holds no grab (a host that works
#                                  late is late by LIMIT)
#   SCALED=0.1 ...                 seconds from the window having a size to its first scaled (or
#                                  right) picture; before it, only what the X server shows by itself
#                                  The limits are seconds of the wall clock less what the host, the
#                                  X server, the window manager and the checker waited for a
#                                  processor meanwhile: a host that sleeps is late, and the verdict
#                                  is the same on a loaded machine as on a quiet one.
#   SCREEN=3840x2160 ...           the X server's screen
#   VELMORA=... RESIZES=...        the host and the checker to use (default: the test build's,
#                                  build/test: app/velmora and tests/board/board_window_resizes)
# Needs Xvfb and openbox (scripts/setup.sh installs them).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
VELMORA=${VELMORA:-$root/build/test/app/velmora}
RESIZES=${RESIZES:-$root/build/test/tests/board/board_window_resizes}
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null} LP_NUM_THREADS=${LP_NUM_THREADS:-2}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
# The window's game and deal, and the headless references'.
game=(--device tablet --game 3 --seed 3)

# The checker's reference command: the headless host's snapshot of the table laid out at TW x TH
# points (landscape when wider), K pixels a point, for the same game and deal as the window's.
if [ "${1:-}" = --reference ]; then
  read -r tw th k out <<< "${*:2}"
  if [ "$tw" -gt "$th" ]; then orientation=landscape-left; screen=${th}x$tw; else orientation=portrait; screen=${tw}x$th; fi
  data=$(mktemp -d)
  trap 'rm -rf "$data"' EXIT
  "$VELMORA" --headless "${game[@]}" --screen "$screen" --orientation "$orientation" --scale "$k" \
    --data "$data" --backend-seed "$data/none.plist" --snapshot "$out" > /dev/null 2>&1
  exit
fi

IFS=, read -ra paths <<< "${1:-swap}"
rounds=${2:-3}
for path in "${paths[@]}"; do
  case ${path%:unheld} in
    swap | copy | software) ;;
    *) echo "check-window-resizes: no path $path (swap, copy or software)" >&2; exit 2 ;;
  esac
done
# An X server of its own, on the first free display from :140, under openbox.
source "$root/scripts/lib/window-desktop.sh"
window_desktop check-window-resizes 140 "$VELMORA" "$RESIZES"
mkdir -p "$work/references"
failed=0
for path in "${paths[@]}"; do
  hold=${HOLD:-0}
  [ "$path" = "${path%:unheld}" ] || { hold=0; path=${path%:unheld}; }
  window_path "$path"
  rm -rf "$work/data"
  VELMORA_HOLD_SDL_CONFIGURES=$([ "$hold" = 1 ] && echo 1 || echo 0) \
    "$VELMORA" --window "${game[@]}" --data "$work/data" --backend-seed "$work/none.plist" --seconds 3600 \
    > "$work/host.log" 2>&1 & pids+=($!)
  host=$!
  status=0
  echo "== the $path path$([ "$hold" = 1 ] && echo ", SDL's configures held")"
  "$RESIZES" --device 768x1024 \
    --sizes "${SIZES:-1440 1080,2880 2160,200 1300,3840 2160,1390 1390,2000 3000,667 375,1334 750,401 333}" \
    --rounds "$rounds" --limit "${LIMIT:-2}" --take "${TAKE:-1}" --scaled "${SCALED:-0.1}" --idle "${IDLE:-0.5}" --drag "${DRAG-600 800,1200 900}" --maximise "${MAXIMISE:-1}" \
    --first "${FIRST:-maximise}" --first-after "${FIRST_AFTER:-0}" --first-limit "${FIRST_LIMIT:-0}" --reference "$0 --reference" --references "$work/references" \
    --host "$host" --waits "$server $manager" || status=$?
  if ! kill -0 "$host" 2> /dev/null; then
    echo "check-window-resizes: the host ended" >&2
    cat "$work/host.log" >&2
    exit 2
  fi
  kill "$host"
  wait "$host" 2> /dev/null || true
  [ $status -eq 2 ] && { cat "$work/host.log" >&2; exit 2; }
  if [ "$hold" = 1 ] && ! grep -q 'configures of another size .* held' "$work/host.log"; then
    echo "check-window-resizes: HOLD=1, but the host held nothing (a build without -DVELMORA_TEST_HOOKS=ON?)" >&2
    exit 2
  fi
  echo "the $path path under openbox: $([ $status -eq 0 ] && echo passed || echo failed)"
  [ $status -eq 0 ] || grep '^\[window\]' "$work/host.log" | sed 's/^/  host: /' || true
  [ $status -eq 0 ] || failed=1
done
exit $failed
