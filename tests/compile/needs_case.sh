#!/usr/bin/env bash
# Compile-failure case: translates the case's templates with the options in `args`, compiles main.cpp
# against the runtime, and checks that the compiler refuses it with an error that names each word of
# the case's `names` file, one a line: the operations that the serializer lacks.
#
#   needs_case.sh TOOL CXX WORK_DIR RUNTIME_INCLUDE_DIR CASE_DIR
set -u

if [ $# -ne 5 ]; then
  echo "usage: needs_case.sh TOOL CXX WORK_DIR RUNTIME_INCLUDE_DIR CASE_DIR" >&2
  exit 2
fi
tool=$1
cxx=$2
work_dir=$3
runtime=$4
case_dir=$5

source "$(dirname "$0")/case_setup.sh"
enter_fresh_copy "$case_dir" "$work_dir"
read_case_args
translate_templates "$tool" ${case_args[@]+"${case_args[@]}"}

if "$cxx" -std=c++17 -fsyntax-only -I"$runtime" -I. main.cpp 2>errors.txt; then
  echo "FAIL: $cxx compiled the case; it should not have (work folder $work_dir)" >&2
  exit 1
fi
failures=0
while IFS= read -r name; do
  if ! grep -q "error.*$name" errors.txt; then
    echo "FAIL: no error names $name; the errors are in $work_dir/errors.txt" >&2
    failures=$((failures + 1))
  fi
done <names
[ "$failures" -eq 0 ] || exit 1
echo "the compiler's errors name every operation that the serializer lacks"
