#!/usr/bin/env bash
# Runs a program and compares its standard output with an expected file, byte for byte.
#
#   compare_output.sh PROGRAM EXPECTED_FILE
set -u

if [ $# -ne 2 ]; then
  echo "usage: compare_output.sh PROGRAM EXPECTED_FILE" >&2
  exit 2
fi
actual=$(mktemp)
trap 'rm -f "$actual"' EXIT
if ! "$1" >"$actual"; then
  echo "FAIL: $1 exited with an error" >&2
  exit 1
fi
if ! cmp -s "$2" "$actual"; then
  diff -u "$2" "$actual"
  echo "FAIL: the output of $1 differs from $2" >&2
  exit 1
fi
