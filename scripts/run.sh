#!/usr/bin/env bash
# Installs what is missing, builds the release build and starts the application host.
# Options are passed to the host; see scripts/run.sh --help.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/setup.sh >&2

build=${VELMORA_RELEASE_BUILD_DIR:-build/release}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/velmora-ccache}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF >&2
cmake --build "$build" --target velmora >&2
exec "$build/app/velmora" --bundle "$build/bundle" "$@"
