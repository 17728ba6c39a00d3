#!/usr/bin/env bash
# Runs one file-fault case of tamro2cpp at the command line (full devices,
# missing folders, folders in place of files, unreadable sources, an output
# that is the source itself) and checks its standard error, its exit status,
# and that it left every file alone that it had no business changing.
#
#   io_case.sh TOOL WORK_DIR CASE_NAME
#
# TAMRO2CPP_TEST_WRAPPER, when set, is put in front of the tool's command line
# (for example a memory checker).
set -u

if [ $# -ne 3 ]; then
  echo "usage: io_case.sh TOOL WORK_DIR CASE_NAME" >&2
  exit 2
fi
tool=$1
work_dir=$2
case_name=$3
read -r -a wrapper <<<"${TAMRO2CPP_TEST_WRAPPER:-}"

rm -rf "$work_dir"
run_dir=$work_dir/run
mkdir -p "$run_dir"
cd "$run_dir" || exit 1

# A small valid template; the header written for it is not looked at here.
good_template=$'% namespace n {\n$class c\n% void f() {\nHello ${x}!\n% }\n$endclass\n% }\n'
printf '%s' "$good_template" >x.tpl
printf 'unrelated\n' >unrelated.txt

# One line per path under the run folder: its kind, and a checksum or link target.
snapshot() {
  find . -mindepth 1 | LC_ALL=C sort | while IFS= read -r path; do
    if [ -L "$path" ]; then
      echo "link $path -> $(readlink "$path")"
    elif [ -d "$path" ]; then
      echo "folder $path"
    else
      echo "file $path $(cksum <"$path")"
    fi
  done
}

# The case's settings, filled in below.
args=()
stdin_source=/dev/null
stdout_target=$work_dir/stdout
# Whether standard output is opened for reading and writing, without truncating it.
stdout_read_write=no
expected_stderr=
expected_status=1
# Paths that the run may create or change; each case checks them itself.
changed=()
extra_check=true

case $case_name in
output_to_full_device)
  [ -w /dev/full ] || exit 77
  args=(--output /dev/full x.tpl)
  expected_stderr=$'Could not write output file /dev/full\n'
  ;;
standard_output_to_full_device)
  [ -w /dev/full ] || exit 77
  args=(x.tpl)
  stdout_target=/dev/full
  expected_stderr=$'Could not write to standard output\n'
  ;;
large_output_to_full_device)
  # Many buffers' worth of header, so that writes fail long before the end.
  [ -w /dev/full ] || exit 77
  {
    printf '$class big\n%% void f() {\n'
    for ((i = 0; i < 20000; i++)); do printf 'line %d of ${text} with $$ and "quotes"\n' "$i"; done
    printf '%% }\n$endclass\n'
  } >big.tpl
  args=(--output /dev/full big.tpl)
  expected_stderr=$'Could not write output file /dev/full\n'
  ;;
output_in_missing_folder)
  args=(--output missing/out.h x.tpl)
  expected_stderr=$'Could not open output file missing/out.h\n'
  ;;
output_under_a_file)
  args=(--output unrelated.txt/out.h x.tpl)
  expected_stderr=$'Could not open output file unrelated.txt/out.h\n'
  ;;
output_is_folder)
  mkdir out.h
  args=(--output out.h x.tpl)
  expected_stderr=$'Could not open output file out.h\n'
  ;;
source_is_folder)
  mkdir source.tpl
  args=(--output out.h source.tpl)
  expected_stderr=$'Could not open source.tpl\n'
  ;;
missing_source_leaves_output_alone)
  printf 'old header\n' >out.h
  args=(--output out.h missing.tpl)
  expected_stderr=$'Could not open missing.tpl\n'
  ;;
source_read_fails)
  # Opening one's own memory file succeeds, and reading it from offset 0 fails,
  # also for root.
  [ -r /proc/self/mem ] || exit 77
  printf 'old header\n' >out.h
  args=(--output out.h /proc/self/mem)
  expected_stderr=$'Could not read /proc/self/mem\n'
  changed=(out.h)
  extra_check='[ -f out.h ] && [ ! -s out.h ]'
  ;;
output_same_name_as_source)
  args=(--output x.tpl x.tpl)
  expected_stderr=$'Output file is the same as the source file: x.tpl\n'
  ;;
output_same_file_by_dot_path)
  args=(--output ./x.tpl x.tpl)
  expected_stderr=$'Output file is the same as the source file: ./x.tpl\n'
  ;;
output_same_file_through_parent_folder)
  mkdir a
  args=(--output a/../x.tpl x.tpl)
  expected_stderr=$'Output file is the same as the source file: a/../x.tpl\n'
  ;;
output_same_file_by_absolute_path)
  args=(--output "$run_dir/x.tpl" x.tpl)
  expected_stderr="Output file is the same as the source file: $run_dir/x.tpl"$'\n'
  ;;
output_is_hard_link_to_source)
  ln x.tpl hard.h
  args=(--output hard.h x.tpl)
  expected_stderr=$'Output file is the same as the source file: hard.h\n'
  ;;
output_is_symbolic_link_to_source)
  ln -s x.tpl link.h
  args=(--output link.h x.tpl)
  expected_stderr=$'Output file is the same as the source file: link.h\n'
  ;;
source_is_symbolic_link_to_output)
  ln -s x.tpl link.tpl
  args=(--output x.tpl link.tpl)
  expected_stderr=$'Output file is the same as the source file: x.tpl\n'
  ;;
source_through_standard_input_is_the_output)
  stdin_source=x.tpl
  args=(--output x.tpl /dev/stdin)
  expected_stderr=$'Output file is the same as the source file: x.tpl\n'
  ;;
output_through_standard_output_is_the_source)
  stdout_target=x.tpl
  stdout_read_write=yes
  args=(--output /dev/stdout x.tpl)
  expected_stderr=$'Output file is the same as the source file: /dev/stdout\n'
  ;;
template_error_empties_existing_output)
  printf '%s' $'% int a;\n  % }\n' >bad.tpl
  printf 'old header\n' >out.h
  args=(--output out.h bad.tpl)
  expected_stderr=$'Parse error in file: bad.tpl\nLine number: 2\nMessage: Too many closing curly braces in C++\nLine:   % }\n'
  changed=(out.h)
  extra_check='[ -f out.h ] && [ ! -s out.h ]'
  ;;
error_message_keeps_nul_bytes)
  # The report quotes the rest of the line byte for byte, NUL bytes included.
  printf '$class c\n%% void f() {\n$un\000known\000\n%% }\n$endclass\n' >nul.tpl
  printf 'old header\n' >out.h
  args=(--output out.h nul.tpl)
  expected_stderr=$'Parse error in file: nul.tpl\nLine number: 3\nMessage: Unknown command: un\x01known\x01\nLine: $un\x01known\x01\n'
  changed=(out.h)
  extra_check='[ -f out.h ] && [ ! -s out.h ]'
  ;;
*)
  echo "FAIL: no io case named $case_name"
  exit 1
  ;;
esac

before=$(snapshot)
if [ "$stdout_read_write" = yes ]; then
  ${wrapper[@]+"${wrapper[@]}"} "$tool" "${args[@]}" <"$stdin_source" 1<>"$stdout_target" 2>"$work_dir/stderr"
else
  ${wrapper[@]+"${wrapper[@]}"} "$tool" "${args[@]}" <"$stdin_source" >"$stdout_target" 2>"$work_dir/stderr"
fi
status=$?
after=$(snapshot)

failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

if [ "$status" != "$expected_status" ]; then
  fail "exit status $status, expected $expected_status"
fi
# Bash strings cannot hold NUL bytes, so NULs on standard error are compared as \x01.
if ! cmp -s <(printf '%s' "$expected_stderr") <(tr '\000' '\001' <"$work_dir/stderr"); then
  fail "standard error differs (--- expected, +++ actual):"
  diff -u -a --label expected --label actual <(printf '%s' "$expected_stderr") <(tr '\000' '\001' <"$work_dir/stderr")
fi
if [ "$stdout_target" = "$work_dir/stdout" ] && [ -s "$work_dir/stdout" ]; then
  fail "standard output is not empty:"
  head -c 2000 "$work_dir/stdout"
fi

# Everything but the allowed paths is exactly as before.
without_changed() {
  local line path keep
  while IFS= read -r line; do
    path=${line#* }
    path=${path%% *}
    keep=1
    for allowed in ${changed[@]+"${changed[@]}"}; do
      [ "$path" = "./$allowed" ] && keep=0
    done
    [ $keep = 1 ] && echo "$line"
  done
}
if [ "$(without_changed <<<"$before")" != "$(without_changed <<<"$after")" ]; then
  fail "the run created, removed or changed files (--- before, +++ after):"
  diff -u --label before --label after <(without_changed <<<"$before") <(without_changed <<<"$after")
fi
if ! eval "$extra_check"; then
  fail "check failed: $extra_check"
fi
if [ "$(cat x.tpl)" != "${good_template%$'\n'}" ]; then
  fail "the template x.tpl changed"
fi

if [ $failed -ne 0 ]; then
  echo "command: (cd $run_dir && ${wrapper[*]} $tool$(printf " '%s'" "${args[@]}"))"
  exit 1
fi
exit 0
