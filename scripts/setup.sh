#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the hosts need.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config time clang clang-format libclang-rt-14-dev libfuzzer-14-dev lld
  # libraries the application and engine use
  zlib1g-dev libpng-dev libjpeg-dev libtiff-dev libfreetype-dev libminizip-dev libtinyxml2-dev
  rapidjson-dev libflatbuffers-dev flatbuffers-compiler libxxhash-dev libtinyobjloader-dev uthash-dev
  # 2D drawing and text for the platform stand-ins
  libcairo2-dev libpango1.0-dev libfontconfig-dev fonts-liberation2 fonts-dejavu-core
  # GL: EGL and OpenGL ES 2.0 on Mesa (llvmpipe when headless)
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  # audio
  libopenal-dev libsndfile1-dev
  # storage
  libsqlite3-dev
  # desktop window (openbox: the window manager of the window's resize check)
  libsdl2-dev xvfb xauth openbox
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
)

# One dpkg-query for the whole list keeps the "everything present" case well under a second.
declare -A present=()
while read -r name state; do
  [ "$state" = "installed" ] && present[$name]=1
done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${present[$p]:-}" ] || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "setup: installing needs root: run scripts/setup.sh as root (or install sudo)" >&2
    exit 1
  fi
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
