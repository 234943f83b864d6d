#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the game need.
# Idempotent and quiet: packages already present are skipped, and apt-get
# update runs at most once, only when something is missing.
set -euo pipefail

PACKAGES=(
  # build and tests
  build-essential cmake ninja-build pkg-config ccache libgtest-dev libgmock-dev libbenchmark-dev
  # the format check the tests run
  clang-format
  # the shader assembler the tests run
  python3-minimal
  clang libclang-rt-14-dev
  # window, GL context, input, clipboard, message box
  libsdl2-dev libx11-dev
  # OpenGL and headless runs
  libglew-dev libgl-dev libgl1-mesa-dri xvfb xauth
  # pointer and key input for the headless program tests
  xdotool
  # a window manager for the full-screen program tests
  openbox
  # archives
  zlib1g-dev libminizip-dev zip unzip
  # XML
  libpugixml-dev
  # images
  libpng-dev libjpeg62-turbo-dev libwebp-dev
  # TrueType
  libstb-dev
  # polygons
  libpolyclipping-dev
  # OBJ meshes
  libtinyobjloader-dev
  # scripts
  liblua5.2-dev
  # video
  libogg-dev libvorbis-dev libtheora-dev
  # sound
  libopenal-dev libsndfile1-dev libopenmpt-dev
  # default font for the content
  fonts-dejavu-core
  # benchmark references
  rapidjson-dev openssl libssl-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "setup: installing ${#missing[@]} package(s): ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq >/dev/null
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
