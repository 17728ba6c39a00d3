#!/usr/bin/env bash
# Builds the bench preset and runs every benchmark: translation figures and plot, then rendering
# and compile-time figures, HTML escaping. Results go to bench/results/.
#
#   bench/run_all.sh
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset bench >/dev/null
cmake --build --preset bench -j4
bench/run_translation.sh build/bench
bench/run_rendering.sh build/bench
# HTML escaping against memcpy and the byte loop, in bytes of input per second.
build/bench/bench/escape_benchmark --check
build/bench/bench/escape_benchmark --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_enable_random_interleaving=true 2>/dev/null | grep '_median' | sort | tee bench/results/escape.txt
