#!/usr/bin/env bash
# Runs one golden command-line case of tamro2cpp and compares what it did with
# the expected files kept in the case folder.
#
#   run_case.sh TOOL CASE_DIR WORK_DIR REFRESH_COMMAND
#
# The case folder holds `args` (one argument per line; an empty line is an empty
# argument), the template files, optionally `fixtures` (the shared templates of
# the fixtures folder beside this script that the case uses, one a line: the
# fixture's name, then, after a blank, the path it takes in the run when that
# differs), and the expected files: expected.stdout, expected.stderr,
# expected.status and, for every file that the run creates or changes,
# expected.output/NAME. The run happens in a fresh copy of the fixtures and then
# the case's own templates under WORK_DIR, so that file names in messages and
# #line directives are the relative names of the case, and so that output files
# never land in the source tree. With TAMRO2CPP_UPDATE_GOLDEN=1 the expected
# files are rewritten from the run instead of compared.
set -u

if [ $# -ne 4 ]; then
  echo "usage: run_case.sh TOOL CASE_DIR WORK_DIR REFRESH_COMMAND" >&2
  exit 2
fi
tool=$1
case_dir=$2
work_dir=$3
refresh_command=$4
fixtures_dir=$(cd "$(dirname "$0")" && pwd)/fixtures

if [ ! -f "$case_dir/args" ]; then
  echo "FAIL: $case_dir has no args file" >&2
  exit 1
fi

# Lists the files under a folder, one relative path a line, sorted.
list_files() {
  (cd "$1" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
}

if [[ $tool == *.exe ]] && [ -f "$case_dir/not_on_windows" ]; then
  echo "skipped on Windows: $(cat "$case_dir/not_on_windows")"
  exit 77
fi

# Everything but the case description (args, fixtures, not_on_windows) and the expected files (expected.*, the
# expected.output folder included) is input.
is_input() {
  case "$1" in
  args | fixtures | not_on_windows | expected.*) return 1 ;;
  *) return 0 ;;
  esac
}

# Copies a file to a path under a folder, making the folders on the way.
copy_to() {
  mkdir -p -- "$2/$(dirname -- "$3")"
  cp -p -- "$1" "$2/$3"
}

rm -rf "$work_dir"
# The run's input files, as they were before the run: the fixtures, then the case's own files.
inputs_dir=$work_dir/inputs
run_dir=$work_dir/run
actual_dir=$work_dir/actual
mkdir -p "$inputs_dir" "$actual_dir/output"
if [ -f "$case_dir/fixtures" ]; then
  while read -r fixture target || [ -n "$fixture" ]; do
    if [ -z "$fixture" ]; then
      continue
    fi
    if [ ! -f "$fixtures_dir/$fixture" ]; then
      echo "FAIL: $case_dir/fixtures names $fixture, which is not in $fixtures_dir" >&2
      exit 1
    fi
    copy_to "$fixtures_dir/$fixture" "$inputs_dir" "${target:-$fixture}"
  done <"$case_dir/fixtures"
fi
while IFS= read -r file; do
  if is_input "$file"; then
    copy_to "$case_dir/$file" "$inputs_dir" "$file"
  fi
done < <(list_files "$case_dir")
cp -R -p "$inputs_dir" "$run_dir"

mapfile -t args <"$case_dir/args"
# TAMRO2CPP_TEST_WRAPPER, when set, goes in front of the tool's command line
# (for example a memory checker).
read -r -a wrapper <<<"${TAMRO2CPP_TEST_WRAPPER:-}"
(cd "$run_dir" && exec ${wrapper[@]+"${wrapper[@]}"} "$tool" ${args[@]+"${args[@]}"}) >"$actual_dir/stdout" 2>"$actual_dir/stderr"
echo $? >"$actual_dir/status"

# The run's output files: every file that is new, or differs from its input.
while IFS= read -r file; do
  if [ ! -f "$inputs_dir/$file" ] || ! cmp -s "$inputs_dir/$file" "$run_dir/$file"; then
    mkdir -p -- "$actual_dir/output/$(dirname -- "$file")"
    cp -p -- "$run_dir/$file" "$actual_dir/output/$file"
  fi
done < <(list_files "$run_dir")

if [ "${TAMRO2CPP_UPDATE_GOLDEN:-}" = 1 ]; then
  for stream in stdout stderr status; do
    cp "$actual_dir/$stream" "$case_dir/expected.$stream"
  done
  rm -rf "$case_dir/expected.output"
  if [ -n "$(list_files "$actual_dir/output")" ]; then
    cp -R "$actual_dir/output" "$case_dir/expected.output"
  fi
  echo "updated the expected files of $case_dir"
  exit 0
fi

failed=0

# Reports a difference between an expected and an actual file.
report_difference() {
  echo "FAIL: $1 differs from $2 (--- expected, +++ actual):"
  diff -u -a --label expected --label actual "$2" "$3"
  failed=1
}

for stream in stdout stderr status; do
  expected=$case_dir/expected.$stream
  if [ ! -f "$expected" ]; then
    echo "FAIL: the case has no expected.$stream"
    failed=1
  elif ! cmp -s "$expected" "$actual_dir/$stream"; then
    report_difference "$stream" "$expected" "$actual_dir/$stream"
  fi
done

expected_outputs=$(if [ -d "$case_dir/expected.output" ]; then list_files "$case_dir/expected.output"; fi)
actual_outputs=$(list_files "$actual_dir/output")
if [ "$expected_outputs" != "$actual_outputs" ]; then
  echo "FAIL: the run created or changed other files than expected (--- expected, +++ actual):"
  diff -u --label expected --label actual <(printf '%s' "${expected_outputs:+$expected_outputs$'\n'}") \
    <(printf '%s' "${actual_outputs:+$actual_outputs$'\n'}")
  failed=1
fi
while IFS= read -r file; do
  if [ -n "$file" ] && [ -f "$actual_dir/output/$file" ] &&
    ! cmp -s "$case_dir/expected.output/$file" "$actual_dir/output/$file"; then
    report_difference "output file $file" "$case_dir/expected.output/$file" "$actual_dir/output/$file"
  fi
done <<<"$expected_outputs"

if [ $failed -ne 0 ]; then
  command_line=$tool
  for argument in ${args[@]+"${args[@]}"}; do
    command_line+=" '$argument'"
  done
  echo "command: (cd $run_dir && $command_line)"
  echo "If the new behaviour is right, refresh the expected files with:"
  echo "  $refresh_command"
  exit 1
fi
exit 0
