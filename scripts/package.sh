#!/usr/bin/env bash
# Builds the Debian package from an optimised build, checks it with lintian (no errors allowed)
# and lists what it holds; its helper, bus, polkit and unit files must be the ones the tests
# used. The package ends up in build-package/.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${VEMO_PACKAGE_BUILD:-build-package}
LAUNCHER=$(command -v ccache || true)
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DVEMO_SYSTEMD_UNIT_DIR=/lib/systemd/system \
  -DVEMO_TESTS=OFF -DVEMO_BENCH=OFF ${LAUNCHER:+-DCMAKE_CXX_COMPILER_LAUNCHER=$LAUNCHER}
cmake --build "$BUILD" -j"$(nproc)" -t vemoipclient vemoipclient-helper
rm -f "$BUILD"/vemoipclient_*.deb
(cd "$BUILD" && cpack -G DEB)
deb=$(ls "$BUILD"/vemoipclient_*.deb)
echo "package: $deb"
dpkg-deb -c "$deb"
lintian --fail-on error --no-tag-display-limit "$deb"
# The files the tests ran with are the ones shipped.
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
cmp config/dbus/org.vemoipclient.Helper1.conf \
  "$unpacked/usr/share/dbus-1/system.d/org.vemoipclient.Helper1.conf"
cmp config/polkit/org.vemoipclient.policy \
  "$unpacked/usr/share/polkit-1/actions/org.vemoipclient.policy"
grep -qx "ExecStart=/usr/libexec/vemoipclient-helper" \
  "$unpacked/lib/systemd/system/vemoipclient-helper.service"
grep -qx "ExecStart=/usr/libexec/vemoipclient-helper --restore-network" \
  "$unpacked/lib/systemd/system/vemoipclient-restore-network.service"
test -x "$unpacked/usr/libexec/vemoipclient-helper"
echo "package checked: $deb"
