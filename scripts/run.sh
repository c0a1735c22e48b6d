#!/usr/bin/env bash
# Builds the client optimised and runs it against the demo service on loopback, with the
# simulated dialer and routes and resolver in memory: nothing on the host is changed. Dials of
# the demo's failing line end with error 691. The client's hives (its stored choices and
# preferences) live in the build folder's demo-state, so they survive a restart of this script;
# VEMO_DEMO_ARGS passes options to the demo service (e.g. "--announce-version 8.2").
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
# ccache, when present, only speeds up rebuilds.
LAUNCHER=$(command -v ccache || true)
BUILD=${VEMO_RUN_BUILD:-build-release}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEMO_TESTS=OFF -DVEMO_BENCH=OFF \
  ${LAUNCHER:+-DCMAKE_CXX_COMPILER_LAUNCHER=$LAUNCHER}
cmake --build "$BUILD" -j"$(nproc)"
CONFIG=config/service.ini
STATE=${VEMO_DEMO_STATE:-$BUILD/demo-state}
mkdir -p -m 0700 "$STATE"
STATE=$(cd "$STATE" && pwd)
DEMO_PID=""
if [ -x "$BUILD/tools/demo-service/vemo-demo-service" ]; then
  "$BUILD/tools/demo-service/vemo-demo-service" --service-config "$CONFIG" ${VEMO_DEMO_ARGS:-} &
  DEMO_PID=$!
  trap '[ -n "$DEMO_PID" ] && kill "$DEMO_PID" 2>/dev/null || true' EXIT
  sleep 0.5
fi
"$BUILD/src/vemoipclient" --service-config "$CONFIG" \
  --user-hive "$STATE/user.reg" --machine-hive "$STATE/machine.reg" --runtime-dir "$STATE" --demo \
  --demo-fail 127.0.0.12=691 "$@"
