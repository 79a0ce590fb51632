#!/usr/bin/env bash
# Installs the Debian packages needed to build, run, test and benchmark Orvane.
# Runs as root, or through sudo when it is not.
set -euo pipefail

packages=(
  build-essential cmake pkg-config clang-format clang-14 libclang-rt-14-dev time
  qt6-base-dev qt6-multimedia-dev libqt6multimedia6 qt6-qpa-plugins libqt6svg6 libgl-dev
  libsndfile1-dev libpugixml-dev libavformat-dev libavcodec-dev libavutil-dev libswresample-dev
  fonts-dseg fonts-dejavu-core fonts-liberation2
  librtmidi-dev libjack-jackd2-dev jackd2 liblo-dev
  libgtest-dev libgmock-dev libbenchmark-dev libltc-dev
  pulseaudio pulseaudio-utils ffmpeg python3 nlohmann-json3-dev melt parallel
  xvfb xdotool x11-utils x11-apps imagemagick openbox
  lintian appstream dpkg-dev chromium
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "setup: installing ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
