#!/usr/bin/env bash
# Sets up a fresh machine, builds, and runs the simulation edition on its
# default model with no instrument attached.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/tools/install-deps.sh"
bash "$here/tools/build.sh"
build=${BUILD_DIR:-$here/build}
if [ ! -x "$build/app/tollak" ]; then
  echo "Built the libraries, tests and benchmarks. The programs (selvik, tollak) are not built yet."
  exit 0
fi
exec "$build/app/tollak" "$@"
