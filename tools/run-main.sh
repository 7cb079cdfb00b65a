#!/usr/bin/env bash
# Sets up a fresh machine, builds, and runs the simulation edition on its
# default model with no instrument attached.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/tools/install-deps.sh"
bash "$here/tools/build.sh"
build=${BUILD_DIR:-$here/build}
if [ ! -x "$build/app/tollak" ]; then
  echo "Built the libraries, the instrument program selvik ($build/app/selvik), tests and benchmarks."
  echo "The simulation program tollak is not built yet, so there is no measurement to run without an instrument."
  exit 0
fi
exec "$build/app/tollak" "$@"
