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

# One line per path under the run folder: its kind, and for a file its time stamp,
# mode and checksum, for a link its target.
snapshot() {
  find . -mindepth 1 | LC_ALL=C sort | while IFS= read -r path; do
    if [ -L "$path" ]; then
      echo "link $path -> $(readlink "$path")"
    elif [ -p "$path" ]; then
      echo "fifo $path $(stat -c '%a' "$path")"
    elif [ -d "$path" ]; then
      echo "folder $path"
    else
      echo "file $path $(stat -c '%y %a' "$path") $(cksum <"$path")"
    fi
  done
}

# The header written for x.tpl, written outside the run folder, for cases that check
# the header that a run leaves.
make_reference() {
  "$tool" x.tpl >"$work_dir/reference.h" || exit 1
}

# A template of many lines, so that its header takes many writes.
write_big_template() {
  local name=$1 word=$2 i
  {
    printf '$class %s\n%% void f() {\n' "$word"
    for ((i = 0; i < 20000; i++)); do printf 'line %d of ${text} with $$ and "quotes"\n' "$i"; done
    printf '%% }\n$endclass\n'
  } >"$name"
}

# Runs the tool as an unprivileged user where the test runs as root, since root may
# write any file; the run folder is opened to that user.
as_unprivileged_user() {
  if [ "$(id -u)" = 0 ]; then
    command -v setpriv >/dev/null || exit 77
    id nobody >/dev/null 2>&1 || exit 77
    chmod 777 "$run_dir"
    setpriv --reuid=nobody --regid=nogroup --clear-groups true 2>/dev/null || exit 77
    setpriv --reuid=nobody --regid=nogroup --clear-groups "$tool" --version >/dev/null 2>&1 || exit 77
    run_prefix=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  fi
}

# The case's settings, filled in below.
args=()
# Put in front of the tool's command line, after the wrapper.
run_prefix=()
# Set to a function's name to run the case in its own way instead of one run of the tool.
run_function=
# A shell command run in the subshell of the tool just before it starts, such as a limit.
run_setup=true
stdin_source=/dev/null
stdout_target=$work_dir/stdout
# How standard output is opened: write (truncated), read_write (not truncated) or append.
stdout_mode=write
expected_stderr=
expected_status=1
# Paths that the run may create or change; each case checks them itself.
changed=()
extra_check=true

# One label per case, alone on its line: CMakeLists.txt makes a CTest case of each.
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
  write_big_template big.tpl big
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
  ;;
source_read_fails_creates_no_output)
  [ -r /proc/self/mem ] || exit 77
  args=(--output out.h /proc/self/mem)
  expected_stderr=$'Could not read /proc/self/mem\n'
  ;;
write_failure_keeps_old_header)
  # A file-size limit, with its signal ignored, makes a write fail partway through the header.
  write_big_template big.tpl big
  printf 'old header\n' >out.h
  touch -d '2001-02-03 04:05:06' out.h
  args=(--output out.h big.tpl)
  run_setup="trap '' XFSZ; ulimit -f 64"
  expected_stderr=$'Could not write output file out.h\n'
  ;;
concurrent_runs_give_one_whole_header)
  # Two runs onto one output at once: whichever finishes last, its header is whole.
  write_big_template first.tpl first
  write_big_template second.tpl second
  "$tool" --output "$work_dir/first.h" first.tpl || exit 1
  "$tool" --output "$work_dir/second.h" second.tpl || exit 1
  run_function=run_concurrently
  expected_status=0
  changed=(out.h)
  extra_check='cmp -s out.h "$work_dir/first.h" || cmp -s out.h "$work_dir/second.h"'
  ;;
output_is_symbolic_link)
  printf 'old header\n' >real.h
  ln -s real.h link.h
  make_reference
  args=(--output link.h x.tpl)
  expected_status=0
  changed=(real.h)
  extra_check='[ "$(readlink link.h)" = real.h ] && cmp -s real.h "$work_dir/reference.h"'
  ;;
output_is_dangling_link)
  mkdir headers
  ln -s headers/new.h link.h
  make_reference
  args=(--output link.h x.tpl)
  expected_status=0
  changed=(headers/new.h)
  extra_check='[ "$(readlink link.h)" = headers/new.h ] && cmp -s headers/new.h "$work_dir/reference.h"'
  ;;
relative_link_output_from_another_folder)
  # The link's target is named relative to the link's own folder, not to where the tool runs.
  mkdir inc
  printf 'old header\n' >inc/real.h
  ln -s real.h inc/link.h
  make_reference
  args=(--output inc/link.h x.tpl)
  expected_status=0
  changed=(inc/real.h)
  extra_check='[ "$(readlink inc/link.h)" = real.h ] && cmp -s inc/real.h "$work_dir/reference.h"'
  ;;
output_to_standard_output_pipe)
  # /dev/stdout on a pipe is written in place, after the whole template is checked.
  make_reference
  run_function=run_into_pipe
  args=(--output /dev/stdout x.tpl)
  expected_status=0
  extra_check='cmp -s "$work_dir/piped.h" "$work_dir/reference.h"'
  ;;
output_is_fifo)
  # A FIFO is written in place and stays a FIFO.
  mkfifo out.fifo
  make_reference
  run_function=run_into_fifo
  args=(--output out.fifo x.tpl)
  expected_status=0
  extra_check='[ -p out.fifo ] && cmp -s "$work_dir/from_fifo.h" "$work_dir/reference.h"'
  ;;
failed_rename_keeps_old_header)
  # In a sticky folder a file of another owner may be opened but not replaced: the header's
  # temporary file is written and then cannot be renamed over the old header.
  mkdir sticky
  chmod 1777 sticky
  printf 'old header\n' >sticky/out.h
  chmod 666 sticky/out.h
  as_unprivileged_user
  args=(--output sticky/out.h x.tpl)
  expected_stderr=$'Could not write output file sticky/out.h\n'
  ;;
killed_run_leaves_only_its_hidden_temporary_file)
  # The template comes through a FIFO that is kept open, so the run is stopped mid-way.
  mkfifo in.fifo
  printf 'old header\n' >out.h
  run_function=run_and_kill
  args=(--output out.h in.fifo)
  expected_status=137
  changed=('.out.h.tamro2cpp-*')
  extra_check='[ "$(cat out.h)" = "old header" ] && [ "$(find . -name ".out.h.tamro2cpp-??????" | wc -l)" = 1 ]'
  ;;
new_output_gets_the_usual_mode)
  args=(--output out.h x.tpl)
  run_setup='umask 027'
  expected_status=0
  changed=(out.h)
  extra_check='[ "$(stat -c %a out.h)" = 640 ]'
  ;;
replaced_output_keeps_its_mode)
  printf 'old header\n' >out.h
  chmod 604 out.h
  args=(--output out.h x.tpl)
  expected_status=0
  changed=(out.h)
  extra_check='[ "$(stat -c %a out.h)" = 604 ] && [ "$(head -c 10 out.h)" != "old header" ]'
  ;;
read_only_output_is_refused)
  # The folder is writable, so only the tool's own check keeps a rename from replacing the file.
  printf 'old header\n' >out.h
  chmod 444 out.h
  as_unprivileged_user
  args=(--output out.h x.tpl)
  expected_stderr=$'Could not open output file out.h\n'
  ;;
output_in_unwritable_folder)
  mkdir locked
  printf 'old header\n' >locked/out.h
  chmod 666 locked/out.h
  chmod 555 locked
  as_unprivileged_user
  args=(--output locked/out.h x.tpl)
  expected_stderr=$'Could not open output file locked/out.h\n'
  ;;
output_to_null_device)
  [ -w /dev/null ] || exit 77
  args=(--output /dev/null x.tpl)
  expected_status=0
  ;;
standard_output_appended_to_source)
  stdout_target=x.tpl
  stdout_mode=append
  args=(x.tpl)
  expected_stderr=$'Standard output is the same file as the source file: x.tpl\n'
  ;;
out_of_memory)
  # A line larger than the whole address space the run may take.
  if [ -n "${TAMRO2CPP_TEST_SANITIZED:-}" ] || [ ${#wrapper[@]} -ne 0 ]; then
    echo "skipped: sanitizers and memory checkers need more address space than the limit leaves"
    exit 77
  fi
  head -c $((80 << 20)) /dev/zero | tr '\000' a >big.tpl
  printf 'old header\n' >out.h
  args=(--output out.h big.tpl)
  run_setup='ulimit -v 65536'
  expected_stderr=$'Not enough memory to translate big.tpl\n'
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
  stdout_mode=read_write
  args=(--output /dev/stdout x.tpl)
  expected_stderr=$'Output file is the same as the source file: /dev/stdout\n'
  ;;
template_error_keeps_existing_output)
  printf '%s' $'% int a;\n  % }\n' >bad.tpl
  printf 'old header\n' >out.h
  touch -d '2001-02-03 04:05:06' out.h
  args=(--output out.h bad.tpl)
  expected_stderr=$'Parse error in file: bad.tpl\nLine number: 2\nMessage: Too many closing curly braces in C++\nLine:   % }\n'
  ;;
error_message_keeps_nul_bytes)
  # The report quotes the rest of the line byte for byte, NUL bytes included.
  printf '$class c\n%% void f() {\n$un\000known\000\n%% }\n$endclass\n' >nul.tpl
  printf 'old header\n' >out.h
  args=(--output out.h nul.tpl)
  expected_stderr=$'Parse error in file: nul.tpl\nLine number: 3\nMessage: Unknown command: un\x01known\x01\nLine: $un\x01known\x01\n'
  ;;
*)
  echo "FAIL: no io case named $case_name"
  exit 1
  ;;
esac

# One run of the tool with the case's settings.
run_tool() {
  (
    eval "$run_setup"
    command=(${wrapper[@]+"${wrapper[@]}"} ${run_prefix[@]+"${run_prefix[@]}"} "$tool" "${args[@]}")
    case $stdout_mode in
    read_write) exec "${command[@]}" <"$stdin_source" 1<>"$stdout_target" 2>"$work_dir/stderr" ;;
    append) exec "${command[@]}" <"$stdin_source" >>"$stdout_target" 2>"$work_dir/stderr" ;;
    *) exec "${command[@]}" <"$stdin_source" >"$stdout_target" 2>"$work_dir/stderr" ;;
    esac
  )
}

# Runs the tool with standard output a pipe, which cat empties into piped.h.
run_into_pipe() {
  set -o pipefail
  ${wrapper[@]+"${wrapper[@]}"} "$tool" "${args[@]}" 2>"$work_dir/stderr" | cat >"$work_dir/piped.h"
}

# Runs the tool onto the FIFO out.fifo while cat empties it into from_fifo.h.
run_into_fifo() {
  local reader status
  timeout 60 cat out.fifo >"$work_dir/from_fifo.h" &
  reader=$!
  ${wrapper[@]+"${wrapper[@]}"} "$tool" "${args[@]}" 2>"$work_dir/stderr"
  status=$?
  # A writer that comes and goes lets the reader end even if the tool never opened the FIFO.
  exec 4<>out.fifo
  exec 4>&-
  wait $reader
  return $status
}

# Starts the tool on the FIFO in.fifo, hands it a line and kills it while it waits for more.
run_and_kill() {
  local pid status
  : >"$work_dir/stderr"
  "$tool" "${args[@]}" 2>"$work_dir/stderr" &
  pid=$!
  # Opened for reading and writing, so that opening it waits for nobody.
  exec 3<>in.fifo
  printf '%% int a;\n' >&3
  # The temporary file is made before the template is read; wait for it, a little.
  for ((i = 0; i < 100; i++)); do
    [ -n "$(find . -name '.out.h.tamro2cpp-*')" ] && break
    sleep 0.05
  done
  kill -KILL $pid
  wait $pid 2>/dev/null
  status=$?
  exec 3>&-
  return $status
}

# Starts two runs onto out.h together, again and again; gives the first failing status.
run_concurrently() {
  local round first second first_status second_status
  : >"$work_dir/stderr"
  for ((round = 0; round < 20; round++)); do
    ${wrapper[@]+"${wrapper[@]}"} "$tool" --output out.h first.tpl 2>>"$work_dir/stderr" &
    first=$!
    ${wrapper[@]+"${wrapper[@]}"} "$tool" --output out.h second.tpl 2>>"$work_dir/stderr" &
    second=$!
    wait $first
    first_status=$?
    wait $second
    second_status=$?
    [ $first_status = 0 ] || return $first_status
    [ $second_status = 0 ] || return $second_status
    if ! eval "$extra_check"; then
      echo "round $round left a header that is neither run's"
      return 1
    fi
  done
}

before=$(snapshot)
${run_function:-run_tool}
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
      [[ $path == ./$allowed ]] && keep=0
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
