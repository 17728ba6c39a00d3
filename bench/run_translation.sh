#!/usr/bin/env bash
# Times the translator on large and adversarial templates against the floor of
# reading the template and writing a header of the same size, measures its peak
# memory, and plots the scaling figures.
#
#   bench/run_translation.sh [BUILD_DIR]     (default: build/bench)
#
# Needs python3, hyperfine, gnuplot and GNU time (/usr/bin/time). RUNS sets the
# number of timed runs per command (default 10), SMALL_RUNS those of the 2 KB case
# (default 300). Figures go to bench/results/translation.txt, the plot to
# bench/results/scaling.png; the templates to BUILD_DIR/bench-work.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$(cd "${1:-$root/build/bench}" && pwd)
tool=$build/driver/tamro2cpp
work=$build/bench-work
results=$here/results
runs=${RUNS:-10}
small_runs=${SMALL_RUNS:-300}
mib=$((1 << 20))

[[ -x $tool ]] || { echo "no executable at $tool; build the bench preset first" >&2; exit 1; }
mkdir -p "$work" "$results"
cd "$work"
report=$results/translation.txt
: >"$report"
say() { echo "$*" | tee -a "$report"; }

# Median wall time in seconds of command number $2 of a hyperfine JSON export.
median() { python3 -c 'import json,sys; print("%.6f" % json.load(open(sys.argv[1]))["results"][int(sys.argv[2])]["median"])' "$1" "$2"; }
ratio() { python3 -c 'import sys; print(f"{float(sys.argv[1]) / float(sys.argv[2]):.2f}")' "$1" "$2"; }
# Median peak resident set of three runs, in bytes.
peak_memory() {
  for _ in 1 2 3; do /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; done |
    sort -n | sed -n 2p | awk '{ print $1 * 1024 }'
}

# Times the tool on $1 against the floor; prints "seconds floor_seconds".
time_against_floor() {
  local template=$1 header=${1%.tpl}.h
  "$tool" --output "$header" "$template"
  hyperfine --style none --runs "$runs" --warmup 1 --export-json timing.json \
    "$tool --output $header $template" \
    "cat $template > /dev/null; cat $header > copy.h" >/dev/null 2>&1
  echo "$(median timing.json 0) $(median timing.json 1)"
}

say "tamro2cpp translation figures ($(date -u +%Y-%m-%d), $(nproc) CPUs, $runs runs each, medians)"
say ""
say "Realistic templates: size_MiB tool_s floor_s ratio MB/s header_MiB peak_memory_x"
: >realistic.dat
for size in 4 8 16 32 64; do
  template=realistic-$size.tpl
  python3 "$here/make_templates.py" realistic $((size * mib)) "$template"
  read -r seconds floor < <(time_against_floor "$template")
  bytes=$(stat -c %s "$template")
  header_mib=$(python3 -c "print(f'{$(stat -c %s "${template%.tpl}.h") / $mib:.0f}')")
  peak=$(peak_memory "$tool" --output "${template%.tpl}.h" "$template")
  throughput=$(python3 -c "print(f'{$bytes / $seconds / 1e6:.0f}')")
  memory_x=$(ratio "$peak" "$bytes")
  say "  $size $seconds $floor $(ratio "$seconds" "$floor") $throughput $header_mib $memory_x"
  echo "$size $seconds $floor" >>realistic.dat
done
# The doubling ratio from one run of both sizes, so that both see the same machine load.
hyperfine --style none -N --runs "$runs" --warmup 1 --export-json timing.json \
  "$tool --output realistic-32.h realistic-32.tpl" "$tool --output realistic-64.h realistic-64.tpl" >/dev/null 2>&1
say "  32 -> 64 MiB time ratio: $(ratio "$(median timing.json 1)" "$(median timing.json 0)")"
# Standard output, redirected to a file: the whole template is checked before its header is written.
hyperfine --style none --runs "$runs" --warmup 1 --export-json timing.json \
  "$tool realistic-64.tpl > stdout.h" "cat realistic-64.tpl > /dev/null; cat realistic-64.h > copy.h" >/dev/null 2>&1
stdout_peak=$(peak_memory sh -c "exec '$tool' realistic-64.tpl > stdout.h")
say "  64 MiB to standard output: tool_s $(median timing.json 0) floor_s $(median timing.json 1)" \
  "ratio $(ratio "$(median timing.json 0)" "$(median timing.json 1)") peak_memory_x $(ratio "$stdout_peak" "$(stat -c %s realistic-64.tpl)")"
say ""

# Adversarial inputs at a base scale and at twice that scale; the peak memory is that of the
# doubled input, as a multiple of its size.
say "Adversarial templates: kind scale tool_s doubled_tool_s ratio peak_memory_x"
: >adversarial.dat
for case in "long_line $((16 * mib))" "colons 16000000" "tiny_lines 8000000" "deep_nesting 1000000" \
  "escape_lines $((16 * mib))"; do
  read -r kind scale <<<"$case"
  python3 "$here/make_templates.py" "$kind" "$scale" "$kind-1.tpl"
  python3 "$here/make_templates.py" "$kind" $((2 * scale)) "$kind-2.tpl"
  "$tool" --output "$kind-1.h" "$kind-1.tpl"
  "$tool" --output "$kind-2.h" "$kind-2.tpl"
  hyperfine --style none --runs "$runs" --warmup 1 --export-json timing.json \
    "$tool --output $kind-1.h $kind-1.tpl" "$tool --output $kind-2.h $kind-2.tpl" >/dev/null 2>&1
  base=$(median timing.json 0)
  doubled=$(median timing.json 1)
  peak=$(peak_memory "$tool" --output "$kind-2.h" "$kind-2.tpl")
  say "  $kind $scale $base $doubled $(ratio "$doubled" "$base") $(ratio "$peak" "$(stat -c %s "$kind-2.tpl")")"
  echo "$kind $(ratio "$doubled" "$base")" >>adversarial.dat
done
say ""

# A small template: process start-up dominates, so compare with cat copying it.
python3 "$here/make_templates.py" small 2048 small.tpl
hyperfine --style none -N --runs "$small_runs" --warmup 20 --output "$work/small-out.txt" \
  --export-json timing.json "$tool small.tpl" "cat small.tpl" >/dev/null 2>&1
small=$(median timing.json 0)
cat_small=$(median timing.json 1)
say "Small template (2048 bytes, standard output to a file, $small_runs runs):"
say "  tool_ms $(python3 -c "print(f'{$small * 1000:.3f}')") cat_ms $(python3 -c "print(f'{$cat_small * 1000:.3f}')") ratio $(ratio "$small" "$cat_small")"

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
     "$work/realistic.dat" using 1:(\$3 * 3) with lines dashtype 2 title "3 x floor"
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
