#!/usr/bin/env bash
# Installs every Debian package Inkwave needs to build, run and test.
# Idempotent: packages already present are not touched, and when all are
# there it does nothing at all.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  clang-14 libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libwxgtk3.2-dev wx3.2-i18n gettext
  libboost-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  libpng-dev zlib1g-dev libdeflate-dev libkissfft-dev libjpeg-dev libtiff-dev libgif-dev
  libglew-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri mesa-utils libx11-dev
  libcurl4-openssl-dev
  ruby ruby-dev
  libglib2.0-dev
  xvfb xauth x11-apps xdotool openbox
  ffmpeg imagemagick
  libopencv-dev libopencv-contrib-dev libmagick++-dev
  g++-mingw-w64-x86-64-posix wine64 fonts-wine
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

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
