#!/usr/bin/env bash
# Times the translator on large and adversarial templates against the floor of
# reading the template and writing a header of the same size, measures its peak
# memory, and plots the scaling figures. The two commands of a comparison run in
# one hyperfine run, taking turns, and their ratio is taken pair by pair, so that
# a machine whose speed drifts still gives fair ratios. Peak memory is the maximum
# resident set size of the whole process as /usr/bin/time reports it.
#
#   bench/run_translation.sh [BUILD_DIR]     (default: build/bench)
#
# Needs python3, hyperfine, GNU time (/usr/bin/time) and gnuplot. RUNS sets the
# number of timed runs per comparison (default 10), SMALL_RUNS those of the 2 KB
# case (default 100). Figures go to bench/results/translation.txt, the plot to
# bench/results/scaling.png; the templates to BUILD_DIR/bench-work.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$(cd "${1:-$root/build/bench}" && pwd)
tool=$build/driver/tamro2cpp
work=$build/bench-work
results=$here/results
runs=${RUNS:-10}
small_runs=${SMALL_RUNS:-100}
peak_runs=3
mib=$((1 << 20))

[[ -x $tool ]] || { echo "no executable at $tool; build the bench preset first" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "hyperfine is needed" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "GNU time (/usr/bin/time) is needed" >&2; exit 1; }
mkdir -p "$work" "$results"
cd "$work"
report=$results/translation.txt
: >"$report"
say() { echo "$*" | tee -a "$report"; }

# Times $1 runs of command A (the rest of the arguments) against command B ($2, one
# string split as a shell splits words) in one hyperfine run: an untimed round of
# both, then $1 rounds of A followed by B. The medians of both and that of the
# ratios of the rounds go to pair.txt; command A is kept for peak_x.
pair() {
  local count=$1 baseline=$2 command
  shift 2
  last=("$@")
  command=$(printf '%q ' "$@")
  local commands=()
  for ((round = 0; round <= count; ++round)); do
    commands+=("$command" "$baseline")
  done
  timeout 1800 hyperfine --shell=none --style none --runs 1 --export-json pair.json "${commands[@]}" \
    >pair.log 2>&1 || { cat pair.log >&2; return 1; }
  python3 - pair.json >pair.txt <<'PY'
import json, statistics, sys
times = [result["times"][0] for result in json.load(open(sys.argv[1]))["results"][2:]]
a, b = times[0::2], times[1::2]
print(f"A wall s {statistics.median(a):.3f}")
print(f"B wall s {statistics.median(b):.3f}")
print(f"A/B wall {statistics.median(x / y for x, y in zip(a, b)):.4f}")
PY
}
# One figure of the last comparison: "A wall s", "B wall s" or "A/B wall".
figure() { awk -v name="$1" 'index($0, name " ") == 1 { print $NF; exit }' pair.txt; }
# The median peak of the last comparison's command A, as a multiple of the size of file $1.
peak_x() {
  local peaks=()
  for ((run = 0; run < peak_runs; ++run)); do
    timeout 1200 /usr/bin/time -f %M -o peak.txt "${last[@]}" >/dev/null
    peaks+=("$(tail -1 peak.txt)")
  done
  python3 -c 'import statistics, sys; print(f"{statistics.median(map(int, sys.argv[2:])) * 1024 / int(sys.argv[1]):.2f}")' \
    "$(stat -c %s "$1")" "${peaks[@]}"
}

say "tamro2cpp translation figures ($(date -u +%Y-%m-%d), $(nproc) CPUs, $runs runs each," \
  "whole-process medians measured side by side)"
say ""
say "Realistic templates: size_MiB tool_s floor_s ratio MB/s header_MiB peak_memory_x"
: >realistic.dat
for size in 4 8 16 32 64; do
  template=realistic-$size.tpl
  header=${template%.tpl}.h
  python3 "$here/make_templates.py" realistic $((size * mib)) "$template"
  "$tool" --output "$header" "$template"
  pair "$runs" "sh -c 'cat $template > /dev/null; cat $header > copy.h'" "$tool" --output "$header" "$template"
  seconds=$(figure "A wall s")
  floor=$(figure "B wall s")
  bytes=$(stat -c %s "$template")
  header_mib=$(python3 -c "print(f'{$(stat -c %s "$header") / $mib:.0f}')")
  throughput=$(python3 -c "print(f'{$bytes / $seconds / 1e6:.0f}')")
  say "  $size $seconds $floor $(figure "A/B wall") $throughput $header_mib $(peak_x "$template")"
  echo "$size $seconds $floor" >>realistic.dat
done
pair "$runs" "$tool --output realistic-32.h realistic-32.tpl" "$tool" --output realistic-64.h realistic-64.tpl
say "  32 -> 64 MiB time ratio: $(figure "A/B wall")"
# Standard output, redirected to a file: the whole template is checked before its header is written.
pair "$runs" "sh -c 'cat realistic-64.tpl > /dev/null; cat realistic-64.h > copy.h'" \
  sh -c "exec '$tool' realistic-64.tpl > stdout.h"
say "  64 MiB to standard output: tool_s $(figure "A wall s") floor_s $(figure "B wall s")" \
  "ratio $(figure "A/B wall") peak_memory_x $(peak_x realistic-64.tpl)"
say ""

# Adversarial inputs at a base scale and at twice that scale; the peak memory is that of the
# doubled input, as a multiple of its size.
say "Adversarial templates: kind scale tool_s doubled_tool_s ratio peak_memory_x stdout_peak_memory_x"
: >adversarial.dat
for case in "long_line $((16 * mib))" "colons 16000000" "tiny_lines 8000000" "deep_nesting 1000000" \
  "escape_lines $((16 * mib))"; do
  read -r kind scale <<<"$case"
  python3 "$here/make_templates.py" "$kind" "$scale" "$kind-1.tpl"
  python3 "$here/make_templates.py" "$kind" $((2 * scale)) "$kind-2.tpl"
  pair "$runs" "$tool --output $kind-1.h $kind-1.tpl" "$tool" --output "$kind-2.h" "$kind-2.tpl"
  doubling=$(figure "A/B wall")
  line="  $kind $scale $(figure "B wall s") $(figure "A wall s") $doubling $(peak_x "$kind-2.tpl")"
  # To standard output the whole template is held in memory and checked first.
  last=(sh -c "exec '$tool' $kind-2.tpl > $kind-2.h")
  say "$line $(peak_x "$kind-2.tpl")"
  echo "$kind $doubling" >>adversarial.dat
done
# The text-heavy shape to standard output against its floor, as the realistic one above.
"$tool" --output escape_lines-2.h escape_lines-2.tpl
pair "$runs" "sh -c 'cat escape_lines-2.tpl > /dev/null; cat escape_lines-2.h > copy.h'" \
  sh -c "exec '$tool' escape_lines-2.tpl > stdout.h"
say "  escape_lines at twice the scale to standard output: tool_s $(figure "A wall s") floor_s $(figure "B wall s")" \
  "ratio $(figure "A/B wall")"
say ""

# A small template: process start-up dominates, so compare with cat copying it.
python3 "$here/make_templates.py" small 2048 small.tpl
pair "$small_runs" "sh -c 'exec cat small.tpl > copy.tpl'" sh -c "exec '$tool' --output small.h small.tpl"
say "Small template (2048 bytes, $small_runs runs): the tool's wall time over that of cat copying it"
say "  ratio $(figure "A/B wall")"
say ""
say "Peak memory: the maximum resident set size of the whole process (/usr/bin/time -f %M), median of $peak_runs runs."

gnuplot <<EOF
set terminal pngcairo size 1100,450 font "sans,10" noenhanced
set output "$results/scaling.png"
set multiplot layout 1,2 title "tamro2cpp translation scaling (medians of $runs runs)"
set xlabel "template size (MiB)"
set ylabel "wall time (s)"
set key top left
set grid
plot "$work/realistic.dat" using 1:2 with linespoints title "tamro2cpp --output out.h big.tpl", \
     "$work/realistic.dat" using 1:3 with linespoints title "floor: cat big.tpl, cat out.h > copy.h", \
     "$work/realistic.dat" using 1:(\$3 * 2.5) with lines dashtype 2 title "2.5 x floor"
set title "Adversarial inputs: time at twice the scale / time at the scale"
set xlabel ""
set ylabel "time ratio"
set yrange [0:2.5]
set style fill solid 0.6
set boxwidth 0.6
unset key
plot "$work/adversarial.dat" using 0:2:xtic(1) with boxes, 2.1 with lines dashtype 2
unset multiplot
EOF
say ""
say "Plot: bench/results/scaling.png"
