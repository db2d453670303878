#!/usr/bin/env bash
# Installs the Debian packages the build, the application and the tests need.
# Safe to re-run; quiet when everything is already installed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-svg-dev qt6-httpserver-dev qt6-webengine-dev qt6-multimedia-dev qt6-image-formats-plugins
  qtkeychain-qt6-dev qcoro-qt6-dev libx11-dev libxcb1-dev zlib1g-dev
  gnome-keyring dbus dbus-x11 libglib2.0-bin at-spi2-core util-linux mount xvfb xauth xdotool openssl locales
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav glib-networking
  fonts-noto-cjk qt6-translations-l10n
)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
