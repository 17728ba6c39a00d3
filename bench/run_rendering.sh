#!/usr/bin/env bash
# Times the rendering benchmark and the compile time of the generated header against the
# hand-written code that makes the same calls.
#
#   bench/run_rendering.sh [BUILD_DIR]     (default: build/bench)
#
# Needs hyperfine, ninja and python3. REPETITIONS sets the benchmark's rounds (default 20); with
# PREVIOUS_BENCHMARK naming an earlier build's render_benchmark, the generated header is also timed
# against that build's, the two taking turns. Figures go to bench/results/rendering.txt.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$(cd "${1:-$root/build/bench}" && pwd)
benchmark=$build/bench/render_benchmark
results=$here/results
repetitions=${REPETITIONS:-20}

[[ -x $benchmark ]] || { echo "no benchmark at $benchmark; build the bench preset first" >&2; exit 1; }
mkdir -p "$results"
report=$results/rendering.txt
: >"$report"
say() { echo "$*" | tee -a "$report"; }

"$benchmark" --check
# The renderers take turns in a random order round by round, so that a slower spell of the shared
# machine falls on all of them alike; each speed is the median of its rounds.
timeout 1800 "$benchmark" --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
  --benchmark_format=json --benchmark_out="$build/rendering.json" --benchmark_out_format=json >/dev/null

say "Rendering one page of 1,000 items ($(date -u +%Y-%m-%d), $repetitions rounds; speeds as medians of the rounds, with the slowest and fastest round)"
python3 "$here/speed_ratios.py" "$build/rendering.json" "" generated_header,hand_written,0.95 \
  generated_header,hand_written_local generated_header,ctemplate_engine,10 \
  generated_header_appending,hand_written_appending generated_header_appending,hand_written_local_appending |
  tee -a "$report"

# The page of links translated with --html against the same page translated without it.
"$build/bench/html_page_benchmark" --check >/dev/null
timeout 1800 "$build/bench/html_page_benchmark" --benchmark_repetitions="$repetitions" \
  --benchmark_enable_random_interleaving=true --benchmark_format=json --benchmark_out="$build/html_page.json" \
  --benchmark_out_format=json >/dev/null
say "A page of 1,000 links, each value in an href, an onclick string and text: translated with --html, and without it"
python3 "$here/speed_ratios.py" "$build/html_page.json" "" html_places,as_text,0.9 | tee -a "$report"

# Against an earlier build's benchmark: the two executables' generated header in turn, in a random
# order each round.
if [[ -n ${PREVIOUS_BENCHMARK:-} ]]; then
  for round in $(seq "$repetitions"); do
    for which in $(shuf -e now before); do
      executable=$benchmark
      [[ $which == before ]] && executable=$PREVIOUS_BENCHMARK
      timeout 120 "$executable" --benchmark_filter='^generated_header$' --benchmark_format=json 2>/dev/null |
        python3 -c "import json, sys; print('$which', json.load(sys.stdin)['benchmarks'][0]['real_time'])"
    done
  done >"$build/previous.txt"
  python3 - "$build/previous.txt" <<'PY' | tee -a "$report"
import statistics, sys
times = {"now": [], "before": []}
for line in open(sys.argv[1]):
    which, value = line.split()
    times[which].append(float(value))
ratios = [before / now for before, now in zip(times["before"], times["now"])]
print(f"  generated_header against the earlier build: {statistics.median(times['now']) / 1000:.1f} us against "
      f"{statistics.median(times['before']) / 1000:.1f} us, speed {statistics.median(ratios):.3f} "
      f"(rounds {min(ratios):.3f} to {max(ratios):.3f}), target 1.5 against ec9b2bc's")
PY
fi

# The compile command of one file as the build runs it, writing nowhere and no dependency file.
compile_command() {
  local command
  command=$(ninja -C "$build" -t commands "bench/CMakeFiles/render_benchmark.dir/$1.o" | tail -1)
  command=$(sed -E 's/ -MD//; s/ -MT [^ ]+//; s/ -MF [^ ]+//; s/ -o [^ ]+/ -o \/dev\/null/' <<<"$command")
  echo "cd $build && $command"
}
hyperfine --style none --runs 10 --warmup 1 --export-json "$build/compile.json" \
  "$(compile_command render_generated.cpp)" "$(compile_command render_by_hand.cpp)" >/dev/null
python3 - "$build/compile.json" <<'PY' | tee -a "$report"
import json, sys
generated, by_hand = (r["median"] for r in json.load(open(sys.argv[1]))["results"])
print("Compile time (median of 10, the same two renderers, one per serializer, in each file)")
print(f"  with the generated header: {generated:.3f} s, hand-written: {by_hand:.3f} s, ratio {generated / by_hand:.2f}")
PY
