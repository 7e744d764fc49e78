#!/usr/bin/env bash
# Installs every Debian package the build, the app and the tests need.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache git lld
  qt6-base-dev libfontconfig-dev qt6-pdf-dev qt6-svg-dev libqt6opengl6-dev libgl-dev
  qtkeychain-qt6-dev qcoro-qt6-dev
  libcpp-httplib-dev libssl-dev libsqlite3-dev
  libzint-dev libzip-dev zlib1g-dev
  libgtest-dev libbenchmark-dev
  fonts-noto-core
  poppler-utils zbar-tools xvfb xauth dbus-daemon matchbox-window-manager
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
