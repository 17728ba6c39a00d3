#!/usr/bin/env bash
# Compile-and-run case: translates the case's templates, compiles its main.cpp against the example
# runtime with warnings as errors, runs the program and compares its standard output with
# expected.txt byte for byte.
#
#   run_case.sh TOOL CXX WORK_DIR RUNTIME_INCLUDE_DIR CASE_DIR REFRESH_COMMAND
#
# The case folder holds the templates (*.tpl), main.cpp, expected.txt, and optionally `args`, the
# tool's options, one a line, and `flags.gcc` or `flags.clang`, further compiler options for one
# compiler, one a line. With TAMRO2CPP_UPDATE_GOLDEN=1 expected.txt is rewritten from the run.
set -u

if [ $# -ne 6 ]; then
  echo "usage: run_case.sh TOOL CXX WORK_DIR RUNTIME_INCLUDE_DIR CASE_DIR REFRESH_COMMAND" >&2
  exit 2
fi
tool=$1
cxx=$2
work_dir=$3
runtime=$4
case_dir=$5
refresh_command=$6

source "$(dirname "$0")/case_setup.sh"
enter_fresh_copy "$case_dir" "$work_dir"
read_case_args
translate_templates "$tool" ${case_args[@]+"${case_args[@]}"}

if "$cxx" --version | grep -q clang; then
  flags_file=flags.clang
else
  flags_file=flags.gcc
fi
flags=()
if [ -f "$flags_file" ]; then
  mapfile -t flags <"$flags_file"
fi
if ! "$cxx" -std=c++17 -Wall -Wextra -Wpedantic -Werror ${flags[@]+"${flags[@]}"} -I"$runtime" -I. main.cpp -o program; then
  echo "FAIL: $cxx could not compile the case; the headers are in $work_dir" >&2
  exit 1
fi
./program >actual.txt
status=$?
if [ $status -ne 0 ]; then
  echo "FAIL: the program exited with status $status" >&2
  exit 1
fi

if [ "${TAMRO2CPP_UPDATE_GOLDEN:-}" = 1 ]; then
  cp actual.txt "$case_dir/expected.txt"
  echo "updated $case_dir/expected.txt"
  exit 0
fi
if ! cmp -s "$case_dir/expected.txt" actual.txt; then
  diff -u "$case_dir/expected.txt" actual.txt | cat -A | head -100
  echo "FAIL: the rendered output differs from $case_dir/expected.txt (work folder $work_dir)" >&2
  echo "To accept the new output: $refresh_command" >&2
  exit 1
fi
