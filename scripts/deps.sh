#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev
  libbenchmark-dev libgtest-dev libgmock-dev
  clang libclang-rt-14-dev
  xvfb xauth xdotool
  dbus at-spi2-core python3-pyatspi libatk-adaptor
  e2fsprogs
  openbox wmctrl x11-utils libx11-dev libxcb1-dev
  xfwm4 dbus-daemon metacity icewm fluxbox weston qt6-wayland
  qt6-translations-l10n fonts-liberation2
  fonts-dejavu-core fonts-dejavu-extra
  desktop-file-utils appstream lintian file groff-base
  g++-mingw-w64-x86-64 googletest wine64 locales zip unzip x11-xkb-utils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
