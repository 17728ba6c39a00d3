#!/usr/bin/env bash
# Compares two builds of the tool byte for byte: for every template in the repository
# (the fuzz corpus included), the benchmark inputs and a few made here, with every
# combination of options, on both routes (a header file, written while the template is
# read, and a pipe, written after the whole template is checked), the standard output,
# standard error, exit status and header file of the two must be the same.
#
#   bench/compare_executables.sh BASE_TOOL NEW_TOOL
#
# To compare with an earlier commit, build its tool first, for example:
#
#   git worktree add /tmp/base ec9b2bc && cmake -S /tmp/base -B /tmp/base/build -G Ninja \
#     -DTAMRO2CPP_BUILD_TESTS=OFF -DTAMRO2CPP_BUILD_EXAMPLES=OFF && ninja -C /tmp/base/build tamro2cpp
#   bench/compare_executables.sh /tmp/base/build/driver/tamro2cpp build/release/driver/tamro2cpp
#
# SCALE sets the size in bytes of the benchmark inputs (default 4 MiB). Prints one line
# per difference and a count; exits 1 when there is any.
set -euo pipefail

base=$(realpath "${1:?usage: compare_executables.sh BASE_TOOL NEW_TOOL}")
new=$(realpath "${2:?usage: compare_executables.sh BASE_TOOL NEW_TOOL}")
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
scale=${SCALE:-$((4 << 20))}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The inputs: every template the repository holds, the benchmark's kinds, and templates
# that end in the middle of a line or hold an error of each kind at their end.
mkdir -p "$work/inputs"
n=0
add_input() {
  n=$((n + 1))
  cp "$1" "$work/inputs/$(printf '%04d' "$n")-$(basename "$1")"
}
while IFS= read -r -d '' file; do
  add_input "$root/$file"
done < <(git -C "$root" ls-files -z -- '*.tpl' 'fuzz/corpus/template_fuzzer/*' 'tests/cli/cases/*/t.tpl')
for kind in realistic small long_line colons tiny_lines deep_nesting escape_lines; do
  size=$scale
  [[ $kind == small ]] && size=2048
  python3 "$here/make_templates.py" "$kind" "$size" "$work/$kind.tpl"
  add_input "$work/$kind.tpl"
done
printf '$class a\n%% void f() {\n${x} and $raw{y} $call{z()}\n%% }\n$endclass' >"$work/no_final_newline.tpl"
printf '$class a\n%% void f() {\nline\n%% }\n' >"$work/class_never_closed.tpl"
printf '%% {\n' >"$work/braces_never_closed.tpl"
printf '$class a\n$member %s x\n$endclass\n' "$(head -c $((2 << 20)) /dev/zero | tr '\0' 'm')" \
  >"$work/long_member_line.tpl"
for file in "$work"/*.tpl; do
  add_input "$file"
done

# Runs one tool on one input with options, on the route the output names, into folder $1.
run_tool() {
  local folder=$1 tool=$2 input=$3 route=$4
  shift 4
  mkdir -p "$folder"
  local status=0
  if [[ $route == file ]]; then
    (cd "$folder" && "$tool" "$@" --output header.h "$input" >stdout 2>stderr) || status=$?
  else
    (cd "$folder" && "$tool" "$@" "$input" 2>stderr | cat >stdout) || status=$?
  fi
  echo "$status" >"$folder/status"
}

differences=0
runs=0
option_sets=("" "--report-exceptions" "--no-line-directives" "--strict" "--error-format gnu"
  "--report-exceptions --no-line-directives" "--strict --report-exceptions" "--strict --no-line-directives"
  "--strict --error-format gnu" "--report-exceptions --no-line-directives --strict --error-format gnu")
for input in "$work"/inputs/*; do
  for options in "${option_sets[@]}"; do
    for route in file pipe; do
      rm -rf "$work/base" "$work/new"
      # shellcheck disable=SC2086 # the options are words
      run_tool "$work/base" "$base" "$input" "$route" $options
      # shellcheck disable=SC2086
      run_tool "$work/new" "$new" "$input" "$route" $options
      runs=$((runs + 1))
      if ! diff -r -q "$work/base" "$work/new" >/dev/null; then
        echo "DIFFERENT: $(basename "$input") [$options] to a $route"
        differences=$((differences + 1))
      fi
    done
  done
done
echo "$runs runs of each tool compared, $differences with differences"
[[ $differences -eq 0 ]]
