#!/usr/bin/env bash
# Line-mapping case: page.tpl holds a deliberate error on the one line that holds the word
# "broken". The first error of the compiler must name that line of page.tpl; translated with
# --no-line-directives, it must name the line of page.h that holds the word.
#
#   line_case.sh TOOL CXX WORK_DIR STUBS_DIR CASE_DIR
#
# The case folder holds page.tpl, which declares site::page with a render() function, and
# optionally `args`, the tool's options, one a line. line_check.cpp instantiates the page.
set -u

if [ $# -ne 5 ]; then
  echo "usage: line_case.sh TOOL CXX WORK_DIR STUBS_DIR CASE_DIR" >&2
  exit 2
fi
tool=$1
cxx=$2
work_dir=$3
stubs=$4
case_dir=$5
check_source=$(cd "$(dirname "$0")" && pwd)/line_check.cpp

source "$(dirname "$0")/case_setup.sh"
enter_fresh_copy "$case_dir" "$work_dir"
read_case_args

# Checks that compiling fails and that the first error names FILE:LINE.
expect_first_error_at() {
  local file=$1 line=$2 first_error
  if "$cxx" -std=c++17 -fsyntax-only -Wall -Wextra -I"$stubs" -I. "$check_source" 2>errors.txt; then
    echo "FAIL: the deliberate error compiled without error ($work_dir)" >&2
    exit 1
  fi
  first_error=$(grep -m 1 ': error:' errors.txt)
  if [[ "$first_error" != "$file:$line:"* && "$first_error" != "./$file:$line:"* ]]; then
    echo "FAIL: the first error should name $file:$line, it is:" >&2
    echo "$first_error" >&2
    echo "(all diagnostics in $work_dir/errors.txt)" >&2
    exit 1
  fi
}

# The line number of the first line of a file that holds the word.
first_line_with_broken() {
  grep -n -m 1 broken "$1" | cut -d: -f1
}

if [ "$(grep -c broken page.tpl)" -ne 1 ]; then
  echo "FAIL: page.tpl must hold the word broken on exactly one line" >&2
  exit 1
fi

translate_templates "$tool" ${case_args[@]+"${case_args[@]}"}
expect_first_error_at page.tpl "$(first_line_with_broken page.tpl)"

translate_templates "$tool" ${case_args[@]+"${case_args[@]}"} --no-line-directives
expect_first_error_at page.h "$(first_line_with_broken page.h)"
