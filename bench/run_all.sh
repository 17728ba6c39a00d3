#!/usr/bin/env bash
# Builds the bench preset and runs every benchmark: translation figures and plot, then rendering
# and compile-time figures. Results go to bench/results/.
#
#   bench/run_all.sh
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset bench >/dev/null
cmake --build --preset bench -j4
bench/run_translation.sh build/bench
bench/run_rendering.sh build/bench
