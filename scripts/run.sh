#!/usr/bin/env bash
# Installs what is missing, builds, and starts the tool against the simulated target.
# Extra arguments go to pelmar (for example --port /dev/ttyACM0 instead of the simulator).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -G Ninja > /dev/null
cmake --build build -j "$(nproc)"
if [ $# -eq 0 ]; then set -- --simulate; fi
exec build/bin/pelmar "$@"
