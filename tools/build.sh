#!/usr/bin/env bash
# Configures and builds everything into build/ (or $BUILD_DIR). JOBS limits
# the parallel compile jobs (default: every core). Further arguments go to
# the configuration (e.g. -DSELVIK_BENCH=OFF).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} "$@" >/dev/null
cmake --build "$build" --parallel "${JOBS:-$(nproc)}" ${TARGETS:+--target $TARGETS}
