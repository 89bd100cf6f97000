#!/usr/bin/env bash
# Sets up Tapelounet on a Debian 12 machine and then plays or tests it.
#   bash setup.sh play   install what is missing, build, start the game
#   bash setup.sh test   install what is missing, build, run every test headless
set -euo pipefail

mode=${1:-play}
case "$mode" in play|test) ;; *) echo "usage: bash setup.sh play|test" >&2; exit 2 ;; esac

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${TAPELOUNET_BUILD_DIR:-$here/build}

packages=(
  g++ cmake make pkg-config libx11-dev
  qt6-base-dev qt6-multimedia-dev libqt6multimediawidgets6
  libcurl4-openssl-dev libgtest-dev
  libsdl2-mixer-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-ugly gstreamer1.0-libav
  fonts-liberation2 fonts-ecolier-court
  fonts-dancingscript
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
if ((${#missing[@]})); then
  if [[ $(id -u) -eq 0 ]]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q "${missing[@]}"
  else
    echo "Some packages are missing. Install them with:"
    echo "  sudo apt-get install ${missing[*]}"
    exit 1
  fi
fi

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$jobs"

if [[ "$mode" == play ]]; then
  exec "$build/Tapelounet/bin/tapelounet"
fi

export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j "$jobs"
