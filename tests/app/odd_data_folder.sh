#!/usr/bin/env bash
# The host's launch on data folders a user's machine can leave it, each judged by what the next
# launch shows:
# - Documents a link to itself (as a folder on a drive that is not mounted): the launch goes on
#   without the custom pictures, and the game is saved and restored;
# - a FIFO in the place of the analytics log: the launch neither waits for a reader nor fails;
# - in the window, killed (SIGKILL: no quit, no save) once the launch has written its settings
#   and before any move: with the settings deleted over a game in progress the next launch restores
#   that game, and a first launch at a hold'em table comes back to the table.
#   tests/app/odd_data_folder.sh VELMORA WORK [XVFB_RUN]   (the window's half needs xvfb-run)
# A run that does not end within LIMIT seconds (default 300) is a hang, the fault a FIFO makes;
# a correct run takes a few seconds even on a loaded machine.
set -euo pipefail
velmora=$1
work=$2
xvfb_run=${3:-}
limit=${LIMIT:-300}
rm -rf "$work"
mkdir -p "$work"
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# A headless run on folder $1 with the options after it; its output in $out.
headless() {
  local data=$1 status=0
  shift
  out=$(timeout "$limit" "$velmora" --headless --data "$data" "$@" 2>&1) || status=$?
  [ "$status" -ne 124 ] || fail "the launch on $data hung (no end in $limit s):"$'\n'"$out"
  [ "$status" -eq 0 ] || fail "the launch on $data exited with $status:"$'\n'"$out"
}
# The state line --print-state prints under "game N (Name)".
state_of() { grep -A1 -E "^game $1 \(" <<< "$out" | sed -n 2p; }

# Documents a link to itself: ELOOP on every search, for root as for anyone.
data=$work/documents-loop
mkdir -p "$data"
ln -s Documents "$data/Documents"
headless "$data" --game 3 --seed 5 --print-state
grep -q "^game 3 (Freecell)" <<< "$out" || fail "no Freecell with Documents a link to itself:"$'\n'"$out"
grep -q "Documents.*not kept" <<< "$out" || fail "the lost Documents folder was not said:"$'\n'"$out"
saved=$(state_of 3)
headless "$data" --print-state
[ "$(state_of 3)" = "$saved" ] || fail "the game was not restored with Documents a link to itself:"$'\n'"$out"

# A FIFO as the analytics log, which the launch appends to.
data=$work/fifo-log
mkdir -p "$data"
mkfifo "$data/analytics.log"
headless "$data" --game 3 --seed 5 --print-state
grep -q "^game 3 (Freecell)" <<< "$out" || fail "no Freecell with a FIFO as the log:"$'\n'"$out"
[ -p "$data/analytics.log" ] || fail "the FIFO in the log's place was replaced"

[ -n "$xvfb_run" ] || {
  echo "the window's kills skipped: no xvfb-run"
  exit 0
}
# The game number the settings file of folder $1 names, or nothing.
settings_number() {
  [ -f "$1/Preferences.plist" ] || return 0
  tr -d ' \t\n' < "$1/Preferences.plist" |
    sed -n 's|.*<key>currentGameNumber</key><integer>\([0-9]*\)</integer>.*|\1|p'
}
# A window launch on folder $1 (options after it), killed with SIGKILL once its settings file names
# game $2: the settings a launch writes before any move.
launch_and_kill() {
  local data=$1 number=$2
  shift 2
  rm -f "$work/pid"
  "$xvfb_run" -a -s "-screen 0 1200x1200x24 -noreset" \
    sh -c 'echo $$ > "$0"; exec "$@"' "$work/pid" "$velmora" --window --data "$data" --seconds 3600 "$@" \
    > "$work/window.log" 2>&1 &
  local runner=$! pid=
  for _ in $(seq $((limit * 10))); do
    [ -z "$pid" ] && [ -s "$work/pid" ] && pid=$(cat "$work/pid")
    if [ -n "$pid" ] && [ "$(settings_number "$data")" = "$number" ]; then
      kill -KILL "$pid"
      wait "$runner" || true
      return 0
    fi
    kill -0 "$runner" 2> /dev/null || fail "the window ended before its settings were written:"$'\n'"$(cat "$work/window.log")"
    sleep 0.1
  done
  [ -n "$pid" ] && kill -KILL "$pid"
  wait "$runner" || true
  fail "the window's settings never named game $number:"$'\n'"$(cat "$work/window.log")"
}

# Settings deleted over a game in progress: the launch writes new ones, and is killed.
data=$work/settings-deleted
headless "$data" --game 3 --seed 5 --print-state
saved=$(state_of 3)
rm "$data/Preferences.plist"
launch_and_kill "$data" 3
headless "$data" --print-state
grep -q "^game 3 (Freecell)" <<< "$out" || fail "a kill with new settings lost the game in progress:"$'\n'"$out"
[ "$(state_of 3)" = "$saved" ] || fail "a kill with new settings restored another board:"$'\n'"$out"

# A first launch at a hold'em table, killed once its settings name the table.
data=$work/first-at-holdem
launch_and_kill "$data" 71 --game 71
headless "$data" --print-state
grep -q "^game 71 " <<< "$out" || fail "a first launch killed at the hold'em table came back elsewhere:"$'\n'"$out"
echo "odd data folders: every launch went on and came back to its game"
