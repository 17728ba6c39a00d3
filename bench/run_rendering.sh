#!/usr/bin/env bash
# Times the rendering benchmark and the compile time of the generated header against the
# hand-written code that makes the same calls.
#
#   bench/run_rendering.sh [BUILD_DIR]     (default: build/bench)
#
# Needs hyperfine, ninja and python3. REPETITIONS sets the benchmark's repetitions (default 10). Figures go to
# bench/results/rendering.txt.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$(cd "${1:-$root/build/bench}" && pwd)
benchmark=$build/bench/render_benchmark
results=$here/results
repetitions=${REPETITIONS:-10}

[[ -x $benchmark ]] || { echo "no benchmark at $benchmark; build the bench preset first" >&2; exit 1; }
mkdir -p "$results"
report=$results/rendering.txt
: >"$report"
say() { echo "$*" | tee -a "$report"; }

"$benchmark" --check
# The renderers take turns, so that a slower spell of the shared machine falls on all of them alike.
"$benchmark" --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true --benchmark_format=json --benchmark_out="$build/rendering.json" \
  --benchmark_out_format=json >/dev/null

say "Rendering one page of 1,000 items ($(date -u +%Y-%m-%d), median of $repetitions repetitions)"
python3 - "$build/rendering.json" <<'PY' | tee -a "$report"
import json, sys
runs = {b["run_name"]: b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]
        if b.get("aggregate_name") == "median"}
order = ["generated_header", "hand_written", "hand_written_local", "generated_header_appending",
         "hand_written_appending", "hand_written_local_appending", "ctemplate_engine"]
for name in sorted(runs, key=lambda name: order.index(name) if name in order else len(order)):
    print(f"  {name:28} {runs[name] / 1000:8.1f} us")
def speed(slower, faster):
    return runs[slower] / runs[faster]
for serializer, suffix in ("written in place", ""), ("appending", "_appending"):
    generated = "generated_header" + suffix
    print(f"  {serializer}: generated speed / hand-written classes {speed('hand_written' + suffix, generated):.2f}, "
          f"/ one hand-written function {speed('hand_written_local' + suffix, generated):.2f}, "
          f"/ ctemplate {speed('ctemplate_engine', generated):.1f}")
PY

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
