#!/usr/bin/env bash
# Sets up a fresh machine, builds, and runs every test.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/tools/install-deps.sh"
bash "$here/tools/build.sh"
cd "${BUILD_DIR:-$here/build}"
export QT_QPA_PLATFORM=offscreen
# Most tests draw offscreen; those labelled x11 use this X server's screen.
xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" \
  ctest --output-on-failure --parallel "$(nproc)" --timeout 300
