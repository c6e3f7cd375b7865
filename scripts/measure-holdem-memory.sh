#!/usr/bin/env bash
# Memory of the hold'em table as the headless host plays it: Texas Hold'em (game 71) on the phone,
# the deal, check and call button tapped every 1.3 s of the virtual clock (every hand played to its
# end), and the host's resident memory (VmRSS) and heap (the [heap] mapping's resident part) read
# every half second with the hands played so far (the statistics the settings keep). A measure, not a
# check: it prints a line per sample and the growth a hand from hand 10 on, and ends with status 0
# whatever it finds.
#   scripts/measure-holdem-memory.sh [TAPS] [SEATS]   TAPS (default 6000) ends the script; SEATS 4 to
#                                                     8 (default 8, the table's own)
#   VELMORA=... BUNDLE=...                            the host and its bundle (default: the release
#                                                     build's)
#   GAME=72 ...                                       the harder table
# One run holds what a script may cost (100000 events): about 200 hands at eight seats, 340 at four.
# bench/board/bench_holdem_memory plays 500 hands in one process through the board.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
VELMORA=${VELMORA:-$root/build/release/app/velmora}
BUNDLE=${BUNDLE:-$root/build/release/bundle}
taps=${1:-6000}
seats=${2:-8}
game=${GAME:-71}
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
work=$(mktemp -d /tmp/velmora-holdem-memory-XXXXXX)
trap 'rm -rf "$work"' EXIT
{
  echo "wait 3"
  echo "tap 333 285" # the message of the day's button
  echo "wait 2"
  # The seat button that takes a seat away, on the phone on its side.
  for _ in $(seq $((8 - seats))); do echo "tap 418 362"; echo "wait 1"; done
  for _ in $(seq "$taps"); do echo "tap 562 362"; echo "wait 1.3"; done
} > "$work/play.touches"
"$VELMORA" --bundle "$BUNDLE" --game "$game" --seed 1 --data "$work/data" \
  --script "$work/play.touches" --headless --snapshot "$work/end.png" > "$work/host.log" 2>&1 &
host=$!
hands() { sed -n '/<key>All Games Started<\/key>/{n;s/[^0-9]//gp;}' "$work/data/Preferences.plist" 2> /dev/null || true; }
first=() last=() end=()
while kill -0 "$host" 2> /dev/null; do
  rss=$(awk '/^VmRSS:/{print $2}' "/proc/$host/status" 2> /dev/null || true)
  heap=$(awk '/\[heap\]/{h=1; next} h && /^Rss:/{print $2; exit}' "/proc/$host/smaps" 2> /dev/null || true)
  n=$(hands)
  if [ -n "$rss" ] && [ -n "$heap" ] && [ -n "$n" ] && [ "$n" -gt 0 ]; then
    awk -v n="$n" -v r="$rss" -v h="$heap" 'BEGIN { printf "hands %d: resident %.1f MB, heap %.1f MB\n", n, r / 1024, h / 1024 }'
    # Growth is counted from hand 10, past what the launch and the first deals make once.
    [ ${#first[@]} -gt 0 ] || [ "$n" -lt 10 ] || first=("$n" "$rss" "$heap")
    # The first sample of each count, and growth counted to the one before the last count: the
    # run's end (its snapshot and exit) is not play.
    if [ ${#last[@]} -eq 0 ] || [ "$n" != "${last[0]}" ]; then
      [ ${#last[@]} -eq 0 ] || [ "${last[0]}" -lt 10 ] || end=("${last[@]}")
      last=("$n" "$rss" "$heap")
    fi
  fi
  sleep 0.5
done
wait "$host" || true
grep -v '^hand:' "$work/host.log" | grep 'velmora:' || true
if [ ${#first[@]} -gt 0 ] && [ ${#end[@]} -gt 0 ] && [ "${end[0]}" -gt "${first[0]}" ]; then
  awk -v a="${first[0]}" -v b="${end[0]}" -v r0="${first[1]}" -v r1="${end[1]}" -v h0="${first[2]}" \
    -v h1="${end[2]}" 'BEGIN { printf "from hand %d to %d: resident %.1f KB a hand, heap %.1f KB a hand\n",
      a, b, (r1 - r0) / (b - a), (h1 - h0) / (b - a) }'
fi
