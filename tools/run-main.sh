#!/usr/bin/env bash
# Sets up a fresh machine, builds, and runs the simulation edition on its
# default model with no instrument attached. Without a display it runs one
# unattended measurement of the automatic setup offscreen instead and says
# where the result table is.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/tools/install-deps.sh"
# Only the two programs (and their default files and help pages): no tests
# or benchmarks are compiled for the main job.
TARGETS="selvik tollak" bash "$here/tools/build.sh"
build=${BUILD_DIR:-$here/build}
tollak="$build/app/tollak"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$tollak" "$@"
fi
# A new name each time: the program would otherwise pick the next free number.
out="$HOME/Korlin/Tollak/run-$(date -u +%Y%m%d-%H%M%S).txt"
echo "No display: running one unattended measurement of the default model offscreen."
status=0
QT_QPA_PLATFORM=offscreen "$tollak" "T=$out" "$@" || status=$?
if [ "$status" -ne 0 ] || [ ! -s "$out" ]; then
  echo "The unattended run failed (exit status $status)." >&2
  [ -f "$out" ] && cat "$out" >&2
  exit 1
fi
echo "Result file: $out"
