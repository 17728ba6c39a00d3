#!/usr/bin/env bash
# Runs one file-fault case of tamro2cpp at the command line (full devices,
# missing folders, folders in place of files, unreadable sources, an output
# that is the source itself) and checks its standard error, its exit status,
# and that it left every file alone that it had no business changing.
#
#   io_case.sh TOOL WORK_DIR CASE_NAME
#
# TAMRO2CPP_TEST_WRAPPER, when set, is put in front of the tool's command line
# (for example a memory checker, or Wine for a Windows build, whose name ends in
# .exe). On Windows the cases that need POSIX (permission bits, /dev/stdout,
# signals) are skipped with status 77, saying why, and those that need Windows
# (NUL, files held open by TAMRO2CPP_TEST_HOLDER, a program that holds a file
# open until its standard input ends) run.
set -u

if [ $# -ne 3 ]; then
  echo "usage: io_case.sh TOOL WORK_DIR CASE_NAME" >&2
  exit 2
fi
tool=$1
work_dir=$2
case_name=$3
read -r -a wrapper <<<"${TAMRO2CPP_TEST_WRAPPER:-}"
tool_command=(${wrapper[@]+"${wrapper[@]}"} "$tool")
windows=false
[[ $tool == *.exe ]] && windows=true

# Skips a case that cannot hold on Windows, or one that only Windows has.
posix_only() {
  if $windows; then
    echo "skipped on Windows: $*"
    exit 77
  fi
}
windows_only() {
  if ! $windows; then
    echo "skipped: $*"
    exit 77
  fi
}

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
  "${tool_command[@]}" x.tpl >"$work_dir/reference.h" || exit 1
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

# Skips a case that needs the program that holds a file open.
needs_holder() {
  [ -n "${TAMRO2CPP_TEST_HOLDER:-}" ] || {
    echo "skipped: TAMRO2CPP_TEST_HOLDER names no program that holds a file open"
    exit 77
  }
}

# The case's settings, filled in below.
args=()
# The options of the program that holds out.h open.
holder_options=()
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
source_read_fails_to_standard_output)
  # The header would go to standard output, which is written only once the whole template has
  # been read: nothing reaches it.
  [ -r /proc/self/mem ] || exit 77
  args=(/proc/self/mem)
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
  "${tool_command[@]}" --output "$work_dir/first.h" first.tpl || exit 1
  "${tool_command[@]}" --output "$work_dir/second.h" second.tpl || exit 1
  run_function=run_concurrently
  expected_status=0
  changed=(out.h)
  extra_check='cmp -s out.h "$work_dir/first.h" || cmp -s out.h "$work_dir/second.h"'
  ;;
output_is_symbolic_link)
  posix_only "Wine shows symbolic links as the files they lead to"
  printf 'old header\n' >real.h
  ln -s real.h link.h
  make_reference
  args=(--output link.h x.tpl)
  expected_status=0
  changed=(real.h)
  extra_check='[ "$(readlink link.h)" = real.h ] && cmp -s real.h "$work_dir/reference.h"'
  ;;
output_is_dangling_link)
  posix_only "Wine shows symbolic links as the files they lead to"
  mkdir headers
  ln -s headers/new.h link.h
  make_reference
  args=(--output link.h x.tpl)
  expected_status=0
  changed=(headers/new.h)
  extra_check='[ "$(readlink link.h)" = headers/new.h ] && cmp -s headers/new.h "$work_dir/reference.h"'
  ;;
relative_link_output_from_another_folder)
  posix_only "Wine shows symbolic links as the files they lead to"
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
  posix_only "/dev/stdout is a POSIX device"
  # /dev/stdout on a pipe is written in place, after the whole template is checked.
  make_reference
  run_function=run_into_pipe
  args=(--output /dev/stdout x.tpl)
  expected_status=0
  extra_check='cmp -s "$work_dir/piped.h" "$work_dir/reference.h"'
  ;;
output_is_fifo)
  posix_only "FIFOs are POSIX files"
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
  posix_only "SIGKILL and FIFOs are POSIX"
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
  posix_only "POSIX permission bits"
  args=(--output out.h x.tpl)
  run_setup='umask 027'
  expected_status=0
  changed=(out.h)
  extra_check='[ "$(stat -c %a out.h)" = 640 ]'
  ;;
replaced_output_keeps_its_mode)
  posix_only "POSIX permission bits"
  printf 'old header\n' >out.h
  chmod 604 out.h
  args=(--output out.h x.tpl)
  expected_status=0
  changed=(out.h)
  extra_check='[ "$(stat -c %a out.h)" = 604 ] && [ "$(head -c 10 out.h)" != "old header" ]'
  ;;
read_only_output_is_refused)
  posix_only "POSIX permission bits and users"
  # The folder is writable, so only the tool's own check keeps a rename from replacing the file.
  printf 'old header\n' >out.h
  chmod 444 out.h
  as_unprivileged_user
  args=(--output out.h x.tpl)
  expected_stderr=$'Could not open output file out.h\n'
  ;;
output_in_unwritable_folder)
  posix_only "POSIX permission bits and users"
  mkdir locked
  printf 'old header\n' >locked/out.h
  chmod 666 locked/out.h
  chmod 555 locked
  as_unprivileged_user
  args=(--output locked/out.h x.tpl)
  expected_stderr=$'Could not open output file locked/out.h\n'
  ;;
output_to_null_device)
  posix_only "the null device is NUL there"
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
  posix_only "Wine needs more address space than the limit of ulimit -v leaves"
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
  posix_only "there is no /dev/stdin"
  stdin_source=x.tpl
  args=(--output x.tpl /dev/stdin)
  expected_stderr=$'Output file is the same as the source file: x.tpl\n'
  ;;
output_through_standard_output_is_the_source)
  posix_only "there is no /dev/stdout"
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
  # (Not named nul.tpl: Windows takes that for its null device.)
  printf '$class c\n%% void f() {\n$un\000known\000\n%% }\n$endclass\n' >zeros.tpl
  printf 'old header\n' >out.h
  args=(--output out.h zeros.tpl)
  expected_stderr=$'Parse error in file: zeros.tpl\nLine number: 3\nMessage: Unknown command: un\x01known\x01\nLine: $un\x01known\x01\n'
  ;;
utf8_names_in_a_utf8_folder)
  # Cyrillic and Japanese names in a folder with a non-ASCII name, as the messages and the line
  # directives give them.
  mkdir 'папка_フォルダ'
  printf '%s' "$good_template" >'папка_フォルダ/шаблон.tpl'
  printf '%s' "$good_template" >'папка_フォルダ/テンプレート.tpl'
  printf '%% }\n' >'папка_フォルダ/ошибка.tpl'
  run_function=run_on_utf8_names
  expected_status=0
  changed=('папка_フォルダ/выход_出力.h')
  expected_stderr=$'Parse error in file: папка_フォルダ/ошибка.tpl\nLine number: 1\nMessage: Too many closing curly braces in C++\nLine: % }\nCould not open папка_フォルダ/нет.tpl\n'
  ;;
replace_existing_output_twice)
  # Each run replaces the header that the run before left.
  printf 'old header\n' >out.h
  "${tool_command[@]}" --no-line-directives x.tpl >"$work_dir/plain.h" || exit 1
  make_reference
  run_function=run_twice
  expected_status=0
  changed=(out.h)
  extra_check='cmp -s out.h "$work_dir/reference.h"'
  ;;
output_to_windows_null_device)
  windows_only "NUL is the null device on Windows alone"
  run_function=run_onto_null_devices
  expected_status=0
  ;;
output_held_open_by_another_program)
  # The old header stays, and so does nothing else.
  windows_only "a file held open can be replaced on POSIX systems"
  needs_holder
  printf 'old header\n' >out.h
  touch -d '2001-02-03 04:05:06' out.h
  args=(--output out.h x.tpl)
  run_function=run_while_held_open
  expected_stderr=$'Could not write output file out.h\n'
  ;;
output_held_exclusively_keeps_old_header)
  # Held by a program that shares nothing, for longer than the run tries: a write error, as when
  # the file is shared for reading, not an open error; the old header stays.
  windows_only "a file held open can be replaced on POSIX systems"
  needs_holder
  printf 'old header\n' >out.h
  touch -d '2001-02-03 04:05:06' out.h
  args=(--output out.h x.tpl)
  holder_options=(--exclusive)
  run_function=run_while_held_open
  expected_stderr=$'Could not write output file out.h\n'
  ;;
output_held_for_a_moment_is_replaced)
  # Held by a program that shares nothing and lets go while the run tries to replace the header:
  # the run waits for it and replaces the header.
  windows_only "a file held open can be replaced on POSIX systems"
  needs_holder
  printf 'old header\n' >out.h
  make_reference
  args=(--output out.h x.tpl)
  holder_options=(--exclusive --while-replacing)
  run_function=run_while_held_open
  expected_status=0
  changed=(out.h)
  extra_check='cmp -s out.h "$work_dir/reference.h"'
  ;;
temporary_file_has_the_temporary_attribute)
  # A run ended without notice (TerminateProcess, a job object) leaves its temporary file behind,
  # which says what it is. Wine keeps no such attribute, so its trace of the creation shows it.
  windows_only "the temporary attribute is Windows' own"
  [[ ${wrapper[*]:-} == *wine* ]] || {
    echo "skipped: only Wine's trace shows the attribute asked for"
    exit 77
  }
  args=(--output out.h x.tpl)
  wrapper=("${wrapper[@]/#WINEDEBUG=*/WINEDEBUG=trace+file}")
  run_setup='export WINEDEBUG=trace+file'
  run_function=run_and_find_temporary_attribute
  expected_status=0
  changed=(out.h)
  ;;
stopping_signals_leave_no_temporary_file)
  # Each signal that stops a build, sent while the temporary file is being written, onto an
  # existing header and onto a new one: the run ends by that signal, and the output is as before.
  posix_only "POSIX signals (Ctrl-C is console_interrupt_leaves_no_temporary_file)"
  if [ ${#wrapper[@]} -ne 0 ]; then
    echo "skipped: the signals would go to the wrapper"
    exit 77
  fi
  write_big_template big.tpl big
  printf 'old header\n' >out.h
  run_function=run_each_stopping_signal
  expected_status=0
  ;;
console_interrupt_leaves_no_temporary_file)
  # Wine turns SIGINT into the console's Ctrl-C event.
  windows_only "the console's Ctrl-C event is Windows' own"
  write_big_template big.tpl big
  printf 'old header\n' >out.h
  run_function=run_console_interrupts
  expected_status=0
  ;;
file_size_limit_leaves_no_temporary_file)
  # A plain ulimit -f: SIGXFSZ ends the run partway through the header, and the old header stays.
  posix_only "POSIX file-size limits"
  write_big_template big.tpl big
  printf 'old header\n' >out.h
  args=(--output out.h big.tpl)
  run_setup='ulimit -f 64; ulimit -c 0'
  expected_status=$((128 + $(kill -l XFSZ)))
  ;;
long_output_name_takes_a_short_temporary_name)
  # 250 bytes are a valid name, and the usual temporary name beside it would not be.
  long_name=$(printf 'h%.0s' {1..248}).h
  make_reference
  args=(--output "$long_name" x.tpl)
  expected_status=0
  changed=("$long_name")
  extra_check='cmp -s "$long_name" "$work_dir/reference.h"'
  ;;
replaced_output_keeps_owner_and_group)
  # Root replaces another user's header: the new one is that user's, without the set-ID bits.
  posix_only "POSIX owners"
  [ "$(id -u)" = 0 ] || {
    echo "skipped: only root may give a file to another user"
    exit 77
  }
  id nobody >/dev/null 2>&1 || exit 77
  printf 'old header\n' >out.h
  chown nobody:"$(id -gn nobody)" out.h
  chmod 6754 out.h
  args=(--output out.h x.tpl)
  expected_status=0
  changed=(out.h)
  extra_check='[ "$(stat -c "%U:%G %a" out.h)" = "nobody:$(id -gn nobody) 754" ] && [ "$(head -c 10 out.h)" != "old header" ]'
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
    command=(${wrapper[@]+"${wrapper[@]}"} ${run_prefix[@]+"${run_prefix[@]}"} "$tool" ${args[@]+"${args[@]}"})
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
    "${tool_command[@]}" --output out.h first.tpl 2>>"$work_dir/stderr" &
    first=$!
    "${tool_command[@]}" --output out.h second.tpl 2>>"$work_dir/stderr" &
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

# Translates the templates with UTF-8 names into a file, to standard output and with errors;
# stops at the first run that does not do what it should.
run_on_utf8_names() {
  local folder='папка_フォルダ'
  : >"$work_dir/stderr"
  "${tool_command[@]}" --output "$folder/выход_出力.h" "$folder/шаблон.tpl" 2>>"$work_dir/stderr" || return 1
  grep -qxF "#line 1 \"$folder/шаблон.tpl\"" "$folder/выход_出力.h" || {
    echo "the line directives do not name $folder/шаблон.tpl"
    return 1
  }
  "${tool_command[@]}" "$folder/テンプレート.tpl" >"$work_dir/japanese.h" 2>>"$work_dir/stderr" || return 1
  grep -qxF "#line 1 \"$folder/テンプレート.tpl\"" "$work_dir/japanese.h" || {
    echo "the line directives do not name $folder/テンプレート.tpl"
    return 1
  }
  ! "${tool_command[@]}" "$folder/ошибка.tpl" >/dev/null 2>>"$work_dir/stderr" || return 1
  ! "${tool_command[@]}" "$folder/нет.tpl" >/dev/null 2>>"$work_dir/stderr" || return 1
}

# Replaces out.h with the header without line directives, then with the usual one.
run_twice() {
  args=(--output out.h --no-line-directives x.tpl)
  run_tool || return
  cmp -s out.h "$work_dir/plain.h" || {
    echo "the first run did not replace out.h"
    return 1
  }
  args=(--output out.h x.tpl)
  run_tool
}

# Writes the header onto NUL by several of its spellings.
run_onto_null_devices() {
  local name
  for name in NUL nul Nul.h; do
    args=(--output "$name" x.tpl)
    run_tool || return
  done
}

# Runs the tool while another program holds out.h open.
run_while_held_open() {
  local line status holder_in holder_out holder_pid
  coproc holder { exec ${wrapper[@]+"${wrapper[@]}"} "$TAMRO2CPP_TEST_HOLDER" ${holder_options[@]+"${holder_options[@]}"} out.h 2>&1; }
  # Kept, since the names go once the holder has ended.
  holder_in=${holder[1]}
  holder_out=${holder[0]}
  holder_pid=$holder_PID
  read -r -t 60 line <&"$holder_out"
  line=${line%$'\r'}
  if [ "$line" != ready ]; then
    echo "the program holding out.h did not start: $line"
    return 2
  fi
  run_tool
  status=$?
  # Its standard input ends, and it lets go of the file.
  eval "exec $holder_in>&-"
  wait "$holder_pid"
  return $status
}

# Runs the tool with Wine's trace of its file calls, and checks that the temporary file is created
# with the temporary attribute (0x100); the trace goes to standard error, which is then emptied.
run_and_find_temporary_attribute() {
  run_tool || return
  local created
  created=$(grep -a 'CreateFileW L".*\.out\.h\.tamro2cpp-' "$work_dir/stderr" | head -n 1)
  : >"$work_dir/stderr"
  if [[ ! $created =~ attributes\ 0x([0-9a-fA-F]+) ]]; then
    echo "no creation of a temporary file in the trace: $created"
    return 1
  fi
  if (((16#${BASH_REMATCH[1]} & 0x100) == 0)); then
    echo "the temporary file is created without the temporary attribute: $created"
    return 1
  fi
}

# Starts the tool on big.tpl fed through a pipe that stays open, so that the run is still going,
# its temporary file made beside OUTPUT and partly written, when the signal comes; gives the run's
# status.
interrupt_mid_run() {
  local signal=$1 output=$2 fifo=$work_dir/in.fifo feed feeder pid status attempt
  rm -f "$fifo"
  mkfifo "$fifo" || return 2
  # Opened for reading and writing, the pipe needs no reader to open, and the tool never sees its end.
  exec {feed}<>"$fifo"
  (
    ulimit -c 0
    exec ${wrapper[@]+"${wrapper[@]}"} "$tool" --output "$output" "$fifo" 2>>"$work_dir/stderr"
  ) &
  pid=$!
  cat big.tpl >&$feed &
  feeder=$!
  for ((attempt = 0; attempt < 600; attempt++)); do
    compgen -G ".$output.tamro2cpp-*" >/dev/null && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  if ! compgen -G ".$output.tamro2cpp-*" >/dev/null; then
    echo "no temporary file appeared for $output"
  fi
  kill -s "$signal" "$pid" 2>/dev/null
  wait "$pid"
  status=$?
  kill "$feeder" 2>/dev/null
  wait "$feeder" 2>/dev/null
  exec {feed}>&-
  rm -f "$fifo"
  return $status
}

# Every stopping signal onto out.h, which exists, and new.h, which does not.
run_each_stopping_signal() {
  local signal output status failed=0
  : >"$work_dir/stderr"
  for signal in INT TERM HUP QUIT PIPE XFSZ; do
    for output in out.h new.h; do
      interrupt_mid_run "$signal" "$output"
      status=$?
      if [ $status != $((128 + $(kill -l "$signal"))) ]; then
        echo "SIG$signal onto $output: exit status $status, not that of the signal"
        failed=1
      fi
      if compgen -G ".$output.tamro2cpp-*" >/dev/null || [ -e new.h ]; then
        echo "SIG$signal onto $output left: $(ls -A | tr '\n' ' ')"
        rm -f .*.tamro2cpp-* new.h
        failed=1
      fi
    done
  done
  return $failed
}

# Ctrl-C onto out.h, which exists, and new.h, which does not.
run_console_interrupts() {
  local output failed=0
  : >"$work_dir/stderr"
  for output in out.h new.h; do
    interrupt_mid_run INT "$output"
    if compgen -G ".$output.tamro2cpp-*" >/dev/null || [ -e new.h ]; then
      echo "Ctrl-C onto $output left: $(ls -A | tr '\n' ' ')"
      rm -f .*.tamro2cpp-* new.h
      failed=1
    fi
  done
  return $failed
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
