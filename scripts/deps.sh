#!/usr/bin/env bash
# Installs the Debian 12 packages the client, its tests, fuzz targets (clang and libFuzzer) and
# benchmarks need.
set -euo pipefail
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
PACKAGES=(
  build-essential cmake ninja-build pkg-config clang-format
  qt6-base-dev qt6-qpa-plugins qt6-translations-l10n libgl-dev
  libcurl4-openssl-dev libssl-dev libnl-3-dev libnl-route-3-dev libnftables-dev nftables
  libopencc-dev opencc libcpp-httplib-dev libsecret-1-dev
  libxcb1-dev libxcb-keysyms1-dev libpng-dev libfontconfig-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  iproute2 iputils-ping procps
  ppp pptp-linux xl2tpd
  dbus-daemon gnome-keyring polkitd
  lintian debhelper dpkg-dev fakeroot appstream desktop-file-utils
  xvfb trayer fonts-wqy-microhei
  clang libclang-rt-14-dev
  xauth
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
