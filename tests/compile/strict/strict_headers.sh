#!/usr/bin/env bash
# Compiles every generated header of the compile tests and of the examples, and the runtime, with
# every warning an error under each compiler's strict warning set, at C++17, C++20 and C++23; headers
# translated without --report-exceptions, and the runtime once more, also with -fno-exceptions, and
# everything with -fno-rtti.
#
#   strict_headers.sh TOOL WORK_DIR SOURCE_DIR COMPILER...
#
# Each COMPILER is a C++ compiler command (g++-12, clang++-14, clang++-19); the set of warnings is
# chosen by whether it is clang. The work folder keeps each case's translated headers and, after a
# failure, the compiler's diagnostics; it is made afresh on every run.
set -u

if [ $# -lt 4 ]; then
  echo "usage: strict_headers.sh TOOL WORK_DIR SOURCE_DIR COMPILER..." >&2
  exit 2
fi
tool=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work_dir=$2
root=$(cd "$3" && pwd)
shift 3
compilers=("$@")
here=$root/tests/compile/strict
runtime=$root/runtime/include
stubs=$root/tests/compile/stubs

gcc_warnings=(-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast -Wuseless-cast
  -Wzero-as-null-pointer-constant -Wextra-semi -Wnon-virtual-dtor -Wcast-align=strict -Wnull-dereference
  -Wlogical-op -Wduplicated-cond -Wdouble-promotion -Weffc++)
clang_warnings=(-Weverything -Wno-c++98-compat -Wno-c++98-compat-pedantic -Wno-padded -ferror-limit=0)

rm -rf "$work_dir"
mkdir -p "$work_dir/cases"
work_dir=$(cd "$work_dir" && pwd)
jobs_file=$work_dir/jobs

# One job a line: case folder, source file, exceptions (on, or off-too), include folders.
add_job() {
  printf '%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4" >>"$jobs_file"
}

# Copies a folder into a fresh case folder and translates every template in it, under its name
# relative to the folder, with the options given. Prints the case folder.
translate_case() {
  local name=$1 source=$2
  shift 2
  local dir=$work_dir/cases/$name template
  mkdir -p "$dir"
  cp -R "$source"/. "$dir"/
  (
    cd "$dir" || exit 1
    while IFS= read -r template; do
      "$tool" "$@" --output "${template%.tpl}.h" "$template" || exit 1
    done < <(find . -name '*.tpl' | sed 's|^\./||' | LC_ALL=C sort)
  ) || {
    echo "FAIL: $tool $* could not translate the templates of $source" >&2
    exit 1
  }
  echo "$dir"
}

# Exceptions may be off unless the header was translated with --report-exceptions.
exceptions_for() {
  case " $* " in
  *" --report-exceptions "*) echo on ;;
  *) echo off-too ;;
  esac
}

: >"$jobs_file"
for case_dir in "$root"/tests/compile/syntax/*/; do
  case=$(basename "$case_dir")
  for set in default report_exceptions no_line_directives both; do
    case $set in
    default) options=() ;;
    report_exceptions) options=(--report-exceptions) ;;
    no_line_directives) options=(--no-line-directives) ;;
    both) options=(--report-exceptions --no-line-directives) ;;
    esac
    dir=$(translate_case "syntax.$case.$set" "$case_dir" ${options[@]+"${options[@]}"}) || exit 1
    add_job "$dir" check.cpp "$(exceptions_for ${options[@]+"${options[@]}"})" "$stubs"
  done
done
for case_dir in "$root"/tests/compile/run/*/; do
  case=$(basename "$case_dir")
  options=()
  if [ -f "$case_dir/args" ]; then
    mapfile -t options <"$case_dir/args"
  fi
  dir=$(translate_case "run.$case" "$case_dir" ${options[@]+"${options[@]}"}) || exit 1
  add_job "$dir" main.cpp "$(exceptions_for ${options[@]+"${options[@]}"})" "$runtime"
done
dir=$(translate_case example.site "$root/examples/site") || exit 1
add_job "$dir" main.cpp off-too "$runtime"
dir=$(translate_case example.fortunes "$root/examples/fortunes") || exit 1
add_job "$dir" fortunes_page.cpp off-too "$runtime"
dir=$(translate_case example.greeting "$root/examples/greeting") || exit 1
cp "$here/greeting_check.cpp" "$dir"/
add_job "$dir" greeting_check.cpp off-too "$runtime"
mkdir -p "$work_dir/cases/runtime"
cp "$here/runtime_check.cpp" "$work_dir/cases/runtime"/
add_job "$work_dir/cases/runtime" runtime_check.cpp off-too "$runtime"

# Compiles one job under one compiler and standard, once with exceptions and, where they may be off,
# once without; prints one line: PASS or FAIL.
compile_job() {
  local cxx=$1 standard=$2 dir=$3 source=$4 exceptions=$5 includes=$6
  local warnings log variant status=PASS
  if "$cxx" --version | grep -q clang; then
    warnings=("${clang_warnings[@]}")
    # clang 14 knows C++23 as c++2b.
    if [ "$standard" = c++23 ] && ! "$cxx" -std=c++23 -x c++ -fsyntax-only /dev/null 2>/dev/null; then
      standard=c++2b
    fi
  else
    warnings=("${gcc_warnings[@]}")
  fi
  local variants=(-fexceptions)
  [ "$exceptions" = off-too ] && variants+=(-fno-exceptions)
  for variant in "${variants[@]}"; do
    log=$dir/$(basename "$cxx").$standard$variant.log
    if (cd "$dir" && "$cxx" -std="$standard" -O2 -Werror "${warnings[@]}" "$variant" -fno-rtti -I"$includes" -I. \
      -c "$source" -o /dev/null) >"$log" 2>&1; then
      rm -f "$log"
      continue
    fi
    status=FAIL
    echo "FAIL: $cxx -std=$standard $variant $dir/$source:" >&2
    grep -E 'error|warning' "$log" | head -20 >&2
  done
  echo "$status $(basename "$cxx") $standard $(basename "$dir")"
}

export -f compile_job
export gcc_warnings_list="${gcc_warnings[*]}" clang_warnings_list="${clang_warnings[*]}"

results=$work_dir/results
: >"$results"
parallel=$(($(nproc) < 8 ? $(nproc) : 8))
for cxx in "${compilers[@]}"; do
  for standard in c++17 c++20 c++23; do
    while IFS=$'\t' read -r dir source exceptions includes; do
      printf '%s\0%s\0%s\0%s\0%s\0%s\0' "$cxx" "$standard" "$dir" "$source" "$exceptions" "$includes"
    done <"$jobs_file"
  done
done | xargs -0 -n 6 -P "$parallel" bash -c '
  read -r -a gcc_warnings <<<"$gcc_warnings_list"
  read -r -a clang_warnings <<<"$clang_warnings_list"
  compile_job "$@"' compile_job >>"$results"

passed=$(grep -c '^PASS' "$results")
failed=$(grep -c '^FAIL' "$results")
grep '^FAIL' "$results" | sed 's/^/  /'
echo "strict headers: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
