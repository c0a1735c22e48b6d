#!/usr/bin/env bash
# Builds the Debian package from debian/ with dpkg-buildpackage, in a copy of the checkout's
# files (committed or not) under build-package/, so nothing is written outside the checkout.
# Then checks it: lintian --pedantic (no error and no warning; the source package is linted
# too), the AppStream metainfo and the desktop entry (no issue at all), and that its helper,
# bus, polkit and unit files are the ones the tests used. The package ends up in
# build-package/vemoipclient_<version>_<arch>.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
OUT=build-package
version=$(dpkg-parsechangelog -l debian/changelog -S Version)
tree=$OUT/vemoipclient-$version
JOBS=${VEMO_PACKAGE_JOBS:-$(nproc)}

rm -rf "$tree" "$OUT"/vemoipclient_* "$OUT"/vemoipclient-dbgsym_*
mkdir -p "$tree"
# Tracked and new files as they are in the work tree (a tracked file deleted there stays out).
git ls-files -z -co --exclude-standard | while IFS= read -r -d '' file; do
  [ -e "$file" ] || [ -L "$file" ] && printf '%s\0' "$file"
done | tar -cf - --null --no-recursion -T - | tar -xf - -C "$tree"

# The source package, for lintian's source checks.
(cd "$OUT" && dpkg-source --build "vemoipclient-$version")
# ccache, when present, only speeds up rebuilds (the tree is always in the same place).
[ -d /usr/lib/ccache ] && export PATH=/usr/lib/ccache:$PATH
(cd "$tree" && dpkg-buildpackage -us -uc -b -j"$JOBS")

arch=$(dpkg-architecture -qDEB_HOST_ARCH)
deb=$OUT/vemoipclient_${version}_$arch.deb
changes=$OUT/vemoipclient_${version}_$arch.changes
echo "package: $deb"
dpkg-deb -I "$deb"
dpkg-deb -c "$deb"
# The .changes brings the .deb, its debug symbols and the .buildinfo along.
lintian --display-info --pedantic --show-overrides --fail-on error,warning --tag-display-limit 0 \
  "$OUT/vemoipclient_$version.dsc" "$changes"

# The files the tests ran with are the ones shipped.
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
# Metainfo and desktop entry: every issue fails, pedantic hints included.
metainfo=$unpacked/usr/share/metainfo/org.vemoipclient.client.metainfo.xml
desktop=$unpacked/usr/share/applications/org.vemoipclient.client.desktop
appstream=$(appstreamcli validate-tree --pedantic --strict "$unpacked" 2>&1) \
  || { echo "$appstream"; exit 1; }
appstream+=$'\n'$(appstreamcli validate --pedantic --strict --no-net "$metainfo" 2>&1) \
  || { echo "$appstream"; exit 1; }
echo "$appstream"
if grep -q '^[EWIP]:' <<<"$appstream"; then echo "appstreamcli has issues"; exit 1; fi
entry=$(desktop-file-validate "$desktop" 2>&1) || { echo "$entry"; exit 1; }
[ -z "$entry" ] || { echo "desktop-file-validate: $entry"; exit 1; }
echo "desktop-file-validate: $desktop is clean"
cmp config/dbus/org.vemoipclient.Helper1.conf \
  "$unpacked/usr/share/dbus-1/system.d/org.vemoipclient.Helper1.conf"
cmp config/polkit/org.vemoipclient.policy \
  "$unpacked/usr/share/polkit-1/actions/org.vemoipclient.policy"
grep -qx "ExecStart=/usr/libexec/vemoipclient-helper" \
  "$unpacked/lib/systemd/system/vemoipclient-helper.service"
grep -qx "ExecStart=/usr/libexec/vemoipclient-helper --restore-network" \
  "$unpacked/lib/systemd/system/vemoipclient-restore-network.service"
# The units' sandbox: systemd scores each packaged unit's exposure, and above 3.0 (30 on the
# threshold's scale) the package fails; so does any line of a unit that systemd would ignore.
command -v systemd-analyze >/dev/null || { echo "needs systemd-analyze (package systemd)"; exit 1; }
analyzed=$(mktemp)
trap 'rm -rf "$unpacked" "$analyzed"' EXIT
for unit in vemoipclient-helper.service vemoipclient-restore-network.service; do
  file=$unpacked/lib/systemd/system/$unit
  if ! report=$(systemd-analyze security --offline=true --threshold=30 --no-pager "$file" \
    2>"$analyzed"); then
    echo "$report"; cat "$analyzed"; echo "$unit: exposure above 3.0, or not scored"; exit 1
  fi
  if grep -F "$file" "$analyzed"; then echo "$unit has lines systemd ignores"; exit 1; fi
  grep -F "Overall exposure level" <<<"$report"
done
# Only the bus starts the helper; only the restore unit is enabled at install.
if grep -q '^\[Install\]' "$unpacked/lib/systemd/system/vemoipclient-helper.service"; then
  echo "the helper's unit must not be enabled"; exit 1
fi
control=$(mktemp -d)
trap 'rm -rf "$unpacked" "$analyzed" "$control"' EXIT
dpkg-deb -e "$deb" "$control"
grep -q "deb-systemd-helper enable 'vemoipclient-restore-network.service'" "$control/postinst"
if grep -q "enable 'vemoipclient-helper.service'\|start 'vemoipclient-helper.service'" \
  "$control/postinst"; then
  echo "postinst must neither enable nor start the helper"; exit 1
fi
grep -q "deb-systemd-invoke stop vemoipclient-helper.service" "$control/prerm"
test -x "$unpacked/usr/libexec/vemoipclient-helper"
echo "package checked: $deb"
