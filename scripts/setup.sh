#!/usr/bin/env bash
# Installs every Debian package Classvue needs to build, test and run its demo.
# Safe to run again: when everything is present it only checks and returns.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git clang clang-format python3
  qtbase5-dev qtbase5-dev-tools qtwebengine5-dev libqt5webchannel5-dev libqt5svg5-dev libqt5x11extras5-dev
  qtdeclarative5-dev qml-module-qtwebengine qml-module-qtquick2
  libvlc-dev vlc-plugin-base vlc-plugin-video-output
  nginx-light libnginx-mod-rtmp ffmpeg
  libgoogle-glog-dev libjsoncpp-dev rapidjson-dev libcurl4-openssl-dev libsodium-dev
  libglib2.0-dev libx11-dev libxcb1-dev libssl-dev openssl
  xvfb xauth x11-utils xdotool imagemagick dbus-daemon gdb
  libcpp-httplib-dev
  fonts-wqy-microhei
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
