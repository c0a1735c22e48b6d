#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer, UBSan and -Werror, runs the whole suite;
# then builds and checks the Debian package (scripts/package.sh); then builds the fuzz targets
# with clang in a second build directory (only what they need) and
# runs their smoke runs (ctest -L fuzz). Arguments go to the first ctest; with arguments the fuzz
# part runs only when they name the label fuzz (`bash scripts/test.sh -L fuzz`); VEMO_TEST_FUZZ=0
# skips it always.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
# ccache, when present, only speeds up rebuilds.
LAUNCHER=$(command -v ccache || true)
BUILD=${VEMO_TEST_BUILD:-build-test}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVEMO_SANITIZE=ON -DVEMO_WERROR=ON \
  ${LAUNCHER:+-DCMAKE_CXX_COMPILER_LAUNCHER=$LAUNCHER}
cmake --build "$BUILD" -t format-check
cmake --build "$BUILD" -j"$(nproc)"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
(cd "$BUILD" && ctest --output-on-failure -j"$(nproc)" "$@")

# The whole suite also builds the Debian package and checks it (lintian, its files);
# VEMO_TEST_PACKAGE=0 skips that.
if [ $# -eq 0 ] && [ "${VEMO_TEST_PACKAGE:-1}" != 0 ]; then bash scripts/package.sh; fi

[ "${VEMO_TEST_FUZZ:-1}" = 0 ] && exit 0
if [ $# -gt 0 ] && [[ " $* " != *fuzz* ]]; then exit 0; fi
FUZZ_BUILD=${VEMO_FUZZ_BUILD:-build-fuzz}
cmake -S . -B "$FUZZ_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
  -DVEMO_FUZZ=ON -DVEMO_TESTS=OFF -DVEMO_BENCH=OFF \
  ${LAUNCHER:+-DCMAKE_CXX_COMPILER_LAUNCHER=$LAUNCHER}
cmake --build "$FUZZ_BUILD" --target vemo_fuzzers -j"$(nproc)"
# The fuzz tests set their own sanitizer options (leaks are looked for there).
unset ASAN_OPTIONS UBSAN_OPTIONS
cd "$FUZZ_BUILD"
ctest --output-on-failure -j"$(nproc)" -L fuzz
