#!/usr/bin/env bash
# Sets up a fresh machine, builds, and runs the simulation edition on its
# default model with no instrument attached.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/tools/install-deps.sh"
bash "$here/tools/build.sh"
build=${BUILD_DIR:-$here/build}
tollak="$build/app/tollak"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$tollak" "$@"
fi
echo "No display: tollak cannot show its window here, and its unattended run is not built yet." >&2
exit 1
