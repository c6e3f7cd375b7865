#!/usr/bin/env bash
# The window host under ThreadSanitizer: its resize watch (a thread of the window's own on an X
# connection of its own), the resampler's pool of threads and the run loop's wake-ups, driven by a
# resize storm from outside and a quit in the middle of a resize, on each present path. Opt-in: every
# library is compiled a third time (clang, -fsanitize=thread, -O1), which CI's budget has no room
# for.
#   scripts/tsan-host.sh [PATHS]     PATHS: copy, swap, software, or several with commas between
#                                    (default: all three)
#   BUILD=build/tsan                 the build folder (configured at the first run; only the host and
#                                    its bundle are built)
#   JOBS=3                           build jobs
#   SCREEN=3840x2160                 the X server's screen
# Each path: the host on an Xvfb of its own (no window manager: a size is taken at once), resized through a storm of sizes (a drag
# of 40 sizes 5 ms apart, large sizes one after the other, a size asked back to the screen's), then
# SIGTERM while it lays out a large size; then once more, the X server killed while it lays one out.
# Ends with status 1 when ThreadSanitizer reported anything (the reports are printed) or the host did
# not end as asked (status 0 for the quit, 1 for the X server gone), 2 when the tools are missing.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
build=${BUILD:-build/tsan}
jobs=${JOBS:-3}
IFS=, read -ra paths <<< "${1:-copy,swap,software}"
for tool in Xvfb clang clang++ cmake ninja; do
  command -v "$tool" > /dev/null || { echo "tsan-host: $tool is missing" >&2; exit 2; }
done

export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/velmora-ccache}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
if [ ! -f "$build/build.ninja" ]; then
  # No tests and no benchmarks: the host and what it links. The libraries are static, as the host
  # ships; -O1 keeps the reports' stacks whole and the run at a few times the optimised speed.
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
    -DCMAKE_C_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
    -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread \
    -DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF -DVELMORA_SHARED_LIBS=OFF > /dev/null
fi
# The bundle's tools run instrumented too: Pango's font thread, synchronised inside the libraries
# ThreadSanitizer does not see, would stop the build with a report that is none of ours.
TSAN_OPTIONS="report_bugs=0" ninja -C "$build" -j "$jobs" velmora
host_program=$build/app/velmora
# The storm's driver: plain Xlib, not instrumented.
tool=$build/tsan-storm
if [ ! -x "$tool" ] || [ "$tool" -ot tests/board/window_server.cpp ]; then
  c++ -std=c++20 -O2 -I. tests/board/window_server.cpp -o "$tool" -lX11 -lXext
fi

work=$(mktemp -d)
server=
host=
cleanup() {
  for pid in $host $server; do kill "$pid" 2> /dev/null || true; done
  wait 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# ThreadSanitizer's reports go to a file per process; Mesa, SDL and Xlib are not instrumented, so
# only what they do through our code and the intercepted calls is seen. The host keeps running
# after a report (each is a fault all the same).
export TSAN_OPTIONS="halt_on_error=0 second_deadlock_stack=1 history_size=4 log_path=$work/tsan suppressions=$root/scripts/tsan-host.supp ${TSAN_OPTIONS:-}"
export ALSOFT_DRIVERS=null LP_NUM_THREADS=${LP_NUM_THREADS:-2} VELMORA_BUNDLE_DIR=$root/$build/bundle

start_server() {
  local display=190
  while [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
  export DISPLAY=:$display
  Xvfb "$DISPLAY" -screen 0 "${SCREEN:-3840x2160}x24" -noreset -nolisten tcp > /dev/null 2>&1 &
  server=$!
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
}
stop_server() {
  kill $server 2> /dev/null || true
  wait $server 2> /dev/null || true
  server=
  # A server the storm killed (SIGKILL) leaves its lock and socket behind.
  rm -f "/tmp/.X${DISPLAY#:}-lock" "/tmp/.X11-unix/X${DISPLAY#:}"
}

# Waits up to $2 seconds for the process $1 to end; its status in $ended (empty: still running).
wait_for() {
  ended=
  for _ in $(seq $(($2 * 10))); do
    if ! kill -0 "$1" 2> /dev/null; then
      wait "$1" && ended=0 || ended=$?
      return
    fi
    sleep 0.1
  done
}

failed=0
for path in "${paths[@]}"; do
  for end in quit lost; do
    unset VELMORA_GL_WINDOW VELMORA_SOFTWARE_WINDOW
    case $path in
      software) export VELMORA_SOFTWARE_WINDOW=1 ;;
      copy | swap) export VELMORA_GL_WINDOW=$path ;;
      *) echo "tsan-host: no path $path" >&2; exit 2 ;;
    esac
    start_server
    rm -rf "$work/data"
    "$host_program" --window --device tablet --game 3 --seed 3 --data "$work/data" \
      --backend-seed "$work/none.plist" --seconds 600 > "$work/host.log" 2>&1 &
    host=$!
    verdict=passed
    if ! "$tool" storm "$server" "$host" "$end" > "$work/storm.log" 2>&1; then
      verdict="failed: the storm could not run ($(tail -1 "$work/storm.log"))"
    fi
    wait_for "$host" 60
    expected=0
    [ $end = lost ] && expected=1
    if [ -z "$ended" ]; then
      [ "$verdict" = passed ] && verdict="failed: the host did not end within 60 s"
      # Where each of its threads waits.
      if command -v gdb > /dev/null; then
        gdb -p "$host" -batch -ex "thread apply all bt 12" 2> /dev/null | grep -E '^(Thread|#)' > "$work/stacks" || true
        cat "$work/stacks"
      fi
      kill -9 "$host" 2> /dev/null || true
    elif [ "$ended" -ne $expected ] && [ "$verdict" = passed ]; then
      verdict="failed: status $ended"
    fi
    host=
    stop_server
    reports=$(cat "$work"/tsan.* 2> /dev/null | grep -c '^WARNING: ThreadSanitizer' || true)
    if [ "$reports" -gt 0 ]; then
      verdict="failed: $reports ThreadSanitizer reports (and $verdict)"
    fi
    # ThreadSanitizer's own lines (its exit status is 66 when it reported anything).
    [ "$verdict" = passed ] || cat "$work"/tsan.* 2> /dev/null || true
    rm -f "$work"/tsan.*
    echo "the $path path, a resize storm and then $([ $end = quit ] && echo SIGTERM || echo the X server killed) during a resize: $verdict"
    if [ "$verdict" != passed ]; then
      failed=1
      sed 's/^/  | /' "$work/host.log" | tail -40
    fi
  done
done
exit $failed
