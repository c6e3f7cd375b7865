#!/usr/bin/env bash
# The window host on an Xvfb of its own (no window manager), against its X server:
#   window_server.sh cost [ARGS]   what the host's resizes ask of the X server (segments it
#                                  attaches, pages it touches anew) against a window that keeps one
#                                  shared-memory image at the screen's size and puts its whole
#                                  picture through it at every size (window_server cost ARGS), on
#                                  each path of PATHS in turn on one server
#   window_server.sh signal        SIGTERM to the host before its window opens (pending as it
#                                  starts) and while its window is idle (after a resize): each a
#                                  quit, as closing the window is (status 0, the report, the game
#                                  saved), the first before any frame is drawn
#   window_server.sh lost          the X server killed under the host, idle and while it lays out
#                                  a large size on each path: the host must end with status 1,
#                                  one line that says the game and statistics were saved (and
#                                  nothing of Xlib's), the game in its saved data, and no crash
# Environment: VELMORA (the host), TOOL (window_server), SCREEN (3840x2160), PATHS (the cost's
# paths, "copy swap software"), TOUCHED_<path> (that path's --touched, in place of ARGS'), RUNS
# (the lost runs, PATH:idle|resizing with spaces between).
set -uo pipefail
job=$1
shift
: "${VELMORA:?}" "${TOOL:?}"
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null} LP_NUM_THREADS=${LP_NUM_THREADS:-2}
work=$(mktemp -d)
server=
host=
cleanup() {
  [ -n "$host" ] && kill "$host" 2> /dev/null
  [ -n "$server" ] && kill "$server" 2> /dev/null
  wait 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# An X server of its own, on the first free display from :170; its pid in $server.
start_server() {
  local display=170
  while [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
  export DISPLAY=:$display
  Xvfb "$DISPLAY" -screen 0 "${SCREEN:-3840x2160}x24" -noreset -nolisten tcp > /dev/null 2>&1 &
  server=$!
  disown "$server"
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && return 0; sleep 0.1; done
  echo "window_server: no X server" >&2
  exit 2
}

# The host on the path ($1), its pid in $host, its output in $work/host.log.
start_host() {
  unset VELMORA_GL_WINDOW VELMORA_SOFTWARE_WINDOW
  if [ "$1" = software ]; then export VELMORA_SOFTWARE_WINDOW=1; else export VELMORA_GL_WINDOW=$1; fi
  rm -rf "$work/data"
  "$VELMORA" --window --device tablet --orientation landscape-left --game 3 --seed 3 --data "$work/data" \
    --backend-seed "$work/none.plist" --seconds 600 > "$work/host.log" 2>&1 &
  host=$!
}

# Waits up to $2 seconds for the process $1 to end; its status in $ended (empty: still running).
wait_for() {
  ended=
  for _ in $(seq $(($2 * 10))); do
    if ! kill -0 "$1" 2> /dev/null; then
      wait "$1"
      ended=$?
      return
    fi
    sleep 0.1
  done
}

case $job in
  cost)
    start_server
    failed=0
    for path in ${PATHS:-copy swap software}; do
      start_host "$path"
      touched=TOUCHED_$path
      "$TOOL" cost "$server" "$host" "$@" ${!touched:+--touched "${!touched}"} --name "the $path path"
      status=$?
      [ $status -eq 2 ] && cat "$work/host.log" >&2
      [ $status -gt $failed ] && failed=$status
      kill "$host" 2> /dev/null
      wait_for "$host" 20
      [ -z "$ended" ] && kill -9 "$host" 2> /dev/null
      host=
    done
    exit $failed
    ;;
  signal)
    start_server
    failed=0
    rm -rf "$work/data"
    "$TOOL" signalled "$VELMORA" --window --device tablet --game 3 --seed 3 --data "$work/data" \
      --backend-seed "$work/none.plist" --seconds 30 --frame-stats > "$work/host.log" 2>&1
    status=$?
    verdict=passed
    if [ $status -ne 0 ]; then
      verdict="failed: status $status"
    elif ! grep -q '^frames in all: drawn 0,' "$work/host.log"; then
      verdict="failed: the window drew before it quit"
    elif ! grep -q '^game 3 ' "$work/host.log" || ! [ -s "$work/data/currentGame.archive" ]; then
      verdict="failed: no report or no saved game"
    fi
    echo "SIGTERM before the window opens: $verdict"
    [ "$verdict" = passed ] || { failed=1; sed 's/^/  | /' "$work/host.log"; }
    start_host copy
    "$TOOL" term "$host" || { cat "$work/host.log" >&2; exit 2; }
    wait_for "$host" 20
    verdict=passed
    if [ -z "$ended" ]; then
      verdict="failed: the host did not end within 20 s"
      kill -9 "$host"
    elif [ "$ended" -ne 0 ] || ! grep -q '^game 3 ' "$work/host.log"; then
      verdict="failed: status $ended"
    fi
    host=
    echo "SIGTERM to the idle window, resized before: $verdict"
    [ "$verdict" = passed ] || { failed=1; sed 's/^/  | /' "$work/host.log"; }
    exit $failed
    ;;
  lost)
    # Idle on the copy path; laying out a size on every path (each has its own calls to the
    # server, GL's among them).
    failed=0
    for run in ${RUNS:-copy:idle copy:resizing swap:resizing software:resizing}; do
      path=${run%:*} when=${run#*:}
      {
        start_server
        start_host "$path"
        rm -f "$work/killed"
        "$TOOL" kill "$server" "$host" "$when" "$work/killed" || { cat "$work/host.log" >&2; exit 2; }
        while kill -0 "$server" 2> /dev/null; do sleep 0.05; done
        server=
        # Killed so, the server leaves its lock and socket behind, and the next would take another
        # display (and so would every later run on this machine).
        rm -f "/tmp/.X${DISPLAY#:}-lock" "/tmp/.X11-unix/X${DISPLAY#:}"
        wait_for "$host" 30
        log=$(cat "$work/host.log")
        lines=$(grep -c 'went away' <<< "$log")
        verdict=passed
        if [ -z "$ended" ]; then
          verdict="failed: the host did not end within 30 s"
          kill -9 "$host" 2> /dev/null
        elif [ "$ended" -ne 1 ]; then
          verdict="failed: status $ended"
        elif [ "$lines" -ne 1 ] || ! grep -q 'went away.*saved' <<< "$log"; then
          verdict="failed: not one line that says what was saved"
        elif grep -q 'XIO\|Sanitizer\|Segmentation\|Aborted' <<< "$log"; then
          verdict="failed: Xlib's line or a crash"
        elif ! [ "$work/data/currentGame.archive" -nt "$work/killed" ]; then
          verdict="failed: the game was not saved after the X server went"
        fi
        host=
        echo "the X server killed under the $when host on the $path path: $verdict"
        if [ "$verdict" != passed ]; then
          failed=1
          sed 's/^/  | /' "$work/host.log"
        fi
      }
    done
    exit $failed
    ;;
  *)
    echo "usage: window_server.sh cost|signal|lost" >&2
    exit 2
    ;;
esac
