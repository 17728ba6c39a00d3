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
# HTML escaping against memcpy and the byte loop, in rounds that take turns in a random order.
build/bench/bench/escape_benchmark --check
timeout 1800 build/bench/bench/escape_benchmark --benchmark_repetitions="${REPETITIONS:-20}" \
  --benchmark_enable_random_interleaving=true --benchmark_format=json --benchmark_out=build/bench/escape.json \
  --benchmark_out_format=json >/dev/null
{
  echo "HTML escaping of 1 MiB ($(date -u +%Y-%m-%d)); speeds as medians of the rounds, with the slowest and fastest round"
  echo "kinds of block beyond SSE2 that this processor has: $(grep -o '"BM_escape/\(ssse3\|avx2\|avx512\)' build/bench/escape.json |
    sort -u | tr -d '"' | sed 's,BM_escape/,,' | tr '\n' ' ')"
  python3 bench/speed_ratios.py build/bench/escape.json BM_escape/ \
    "widest/percent_special:0,memcpy/percent_special:0,0.8" "widest/percent_special:2,sse2/percent_special:2" \
    "widest/percent_special:30,sse2/percent_special:30" \
    "sse2/percent_special:0,memcpy/percent_special:0" "words/percent_special:0,memcpy/percent_special:0" \
    "sse2/percent_special:2,byte_loop/percent_special:2" "sse2/percent_special:30,byte_loop/percent_special:30" \
    "words/percent_special:2,byte_loop/percent_special:2" "words/percent_special:30,byte_loop/percent_special:30"
} | tee bench/results/escape.txt
