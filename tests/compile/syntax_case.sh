#!/usr/bin/env bash
# Syntax case: translates the case's templates under one option set and checks check.cpp, which
# includes the headers and instantiates their classes, with -fsyntax-only against the runtime stubs,
# warnings as errors.
#
#   syntax_case.sh TOOL CXX WORK_DIR STUBS_DIR CASE_DIR OPTION_SET
#
# OPTION_SET is default, report_exceptions, no_line_directives or both.
set -u

if [ $# -ne 6 ]; then
  echo "usage: syntax_case.sh TOOL CXX WORK_DIR STUBS_DIR CASE_DIR OPTION_SET" >&2
  exit 2
fi
tool=$1
cxx=$2
work_dir=$3
stubs=$4
case_dir=$5
option_set=$6

case "$option_set" in
default) options=() ;;
report_exceptions) options=(--report-exceptions) ;;
no_line_directives) options=(--no-line-directives) ;;
both) options=(--report-exceptions --no-line-directives) ;;
*)
  echo "unknown option set $option_set" >&2
  exit 2
  ;;
esac

source "$(dirname "$0")/case_setup.sh"
enter_fresh_copy "$case_dir" "$work_dir"
translate_templates "$tool" ${options[@]+"${options[@]}"}

if ! "$cxx" -std=c++17 -fsyntax-only -Wall -Wextra -Wpedantic -Werror -I"$stubs" -I. check.cpp; then
  echo "FAIL: the headers translated with (${options[*]}) do not compile; they are in $work_dir" >&2
  exit 1
fi
