#!/usr/bin/env bash
# Times two builds of the tool side by side on the translation benchmark's inputs: each
# comparison is one farm-bench run of the two commands in turn, and its figures are ratios
# of the new tool's over the base tool's.
#
#   bench/compare_speed.sh BASE_TOOL NEW_TOOL
#
# RUNS sets the number of timed runs per comparison (default 15). Prints the median ratio
# of wall time and the peaks for every input.
set -euo pipefail

base=$(realpath "${1:?usage: compare_speed.sh BASE_TOOL NEW_TOOL}")
new=$(realpath "${2:?usage: compare_speed.sh BASE_TOOL NEW_TOOL}")
here=$(cd "$(dirname "$0")" && pwd)
runs=${RUNS:-15}
mib=$((1 << 20))
command -v farm-bench >/dev/null || { echo "farm-bench is needed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The inputs of the translation benchmark, at the scales it runs them.
python3 "$here/make_templates.py" realistic $((16 * mib)) realistic.tpl
python3 "$here/make_templates.py" long_line $((16 * mib)) long_line.tpl
python3 "$here/make_templates.py" colons 16000000 colons.tpl
python3 "$here/make_templates.py" tiny_lines 8000000 tiny_lines.tpl
python3 "$here/make_templates.py" deep_nesting 1000000 deep_nesting.tpl
python3 "$here/make_templates.py" escape_lines $((16 * mib)) escape_lines.tpl
python3 "$here/make_templates.py" small 2048 small.tpl

# One comparison: its name, then the new tool's arguments; the base tool gets the same.
compare() {
  local name=$1 count=$2
  shift 2
  farm-bench -n "$count" --timeout 1200 --vs "$base $*" -- "$new" "$@" >pair.txt 2>&1
  echo "$name: $(grep -E '^A/B wall ' pair.txt | awk '{ print "median wall ratio " $4 }')," \
    "median peak MiB $(grep -E '^A peak MiB ' pair.txt | awk '{ print $5 }') against" \
    "$(grep -E '^B peak MiB ' pair.txt | awk '{ print $5 }')"
}
for kind in realistic long_line colons tiny_lines deep_nesting escape_lines; do
  compare "$kind to a file" "$runs" --output out.h "$kind.tpl"
done
compare "small to a file" 100 --output out.h small.tpl
# The route that checks the whole template first: standard output, here into a file.
farm-bench -n "$runs" --timeout 1200 --vs "sh -c '$base realistic.tpl > out.h'" -- \
  sh -c "'$new' realistic.tpl > out.h" >pair.txt 2>&1
echo "realistic to standard output: $(grep -E '^A/B wall ' pair.txt | awk '{ print "median wall ratio " $4 }')"
