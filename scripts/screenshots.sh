#!/usr/bin/env bash
# Makes the README's pictures with the headless host: the phone table, the main menu, the tablet
# table on its side, the hold'em table and the win screen, each scaled to a small PNG.
#   scripts/screenshots.sh [OUTDIR]            builds the release host and writes OUTDIR (default
#                                              docs/pictures)
#   VELMORA=... THUMBNAIL=... BUNDLE=... scripts/screenshots.sh OUTDIR
#                                              uses the given host, scaler and bundle (no build)
# A missing picture or a host that fails ends the script with a non-zero status.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out=${1:-$root/docs/pictures}
mkdir -p "$out"
out="$(cd "$out" && pwd)"

if [ -z "${VELMORA:-}" ]; then
  cd "$root"
  bash scripts/setup.sh >&2
  build=${VELMORA_RELEASE_BUILD_DIR:-build/release}
  export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/velmora-ccache}
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF >&2
  cmake --build "$build" --target velmora thumbnail >&2
  VELMORA=$root/$build/app/velmora
  THUMBNAIL=$root/$build/tools/thumbnail/thumbnail
  BUNDLE=$root/$build/bundle
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}

# shot NAME WIDTH SCRIPT-TEXT HOST-OPTIONS...: one headless run on a fresh data folder, its snapshot
# scaled to WIDTH pixels.
shot() {
  local name=$1 width=$2 script=$3
  shift 3
  printf '%s' "$script" > "$work/$name.touches"
  "$VELMORA" --headless --bundle "$BUNDLE" --data "$work/$name" --script "$work/$name.touches" \
    --snapshot "$work/$name.png" "$@" > "$work/$name.log" 2>&1 ||
    { cat "$work/$name.log" >&2; echo "screenshots: the $name run failed" >&2; exit 1; }
  "$THUMBNAIL" "$work/$name.png" "$out/$name.png" "$width"
  echo "screenshots: $out/$name.png"
}

# thumb NAME WIDTH RUN: the picture the script of shot RUN took as "snapshot NAME", scaled to WIDTH.
thumb() {
  "$THUMBNAIL" "$work/$3-$1.png" "$out/$1.png" "$2"
  echo "screenshots: $out/$1.png"
}

nomotd=(--backend-seed "$work/no-seed.plist")
# The three phone pictures come from one run, as a first start goes: the message of the day comes
# up over the table and a tap in its middle closes it (the phone table), the main menu opens from
# the menu bar (the main menu), and the highlighted game's winnable deal started from it is won by
# its stored moves (the win screen).
shot win-screen 300 $'wait 1\ntap 187 431\nwait 2\nsnapshot phone-table\ntap 187 640\nwait 2.5\nsnapshot main-menu\n'$'tap 271 547\nwait 1\n' \
  --device phone --game 0 --seed 3 --play-win "$root/resources/backend/winnable" --seconds 4
thumb phone-table 300 win-screen
thumb main-menu 300 win-screen
shot tablet-landscape 480 $'wait 1\n' "${nomotd[@]}" --device tablet --orientation landscape-left --game 3 --seed 5
shot holdem 480 $'wait 2\n' "${nomotd[@]}" --device phone --game 71 --seed 7 --seconds 2
