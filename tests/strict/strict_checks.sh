#!/usr/bin/env bash
# The strict checks at the command line.
#
#   strict_checks.sh TOOL WORK_DIR messages      every check's message and line (their columns, in the
#                                                gnu format, are among the columns tests)
#   strict_checks.sh TOOL WORK_DIR agree ROOT    every valid template under ROOT gives the same header
#                                                with --strict as without it
set -u

if [ $# -lt 3 ]; then
  echo "usage: strict_checks.sh TOOL WORK_DIR messages | agree ROOT" >&2
  exit 2
fi
tool=$1
work_dir=$2
mode=$3
# TAMRO2CPP_TEST_WRAPPER, when set, goes in front of every run of the tool (a memory checker, or
# Wine for a Windows build).
read -r -a wrapper <<<"${TAMRO2CPP_TEST_WRAPPER:-}"
tool_command=(${wrapper[@]+"${wrapper[@]}"} "$tool")
rm -rf "$work_dir"
mkdir -p "$work_dir"
cd "$work_dir" || exit 1

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Each case, fields split by "@": a name, the template, the line number and the message
# of its error, and whether the template passes without --strict. The template and the
# message are written with printf %b, so \n, \t and \r stand for line ends, tabs and
# carriage returns. The line text of the report is taken from the template.
cases=(
  'class never closed@% namespace n {\n$class page\n% void f() {\nHi\n% }\n% }\n@2@Class is never closed, did you forget to call $endclass?@passes'
  'class never closed, braces open too@$class page\n% void f() {\nHi\n@1@Class is never closed, did you forget to call $endclass?@fails'
  'endclass with no class@% int a;\n$endclass\n@2@Cannot close a class here, did you forget to call $class?@passes'
  'second endclass@$class a\n$endclass\n$endclass\n@3@Cannot close a class here, did you forget to call $class?@passes'
  'endclass inside a member function@$class a\n% void f() {\n$endclass\n% }\n@3@Cannot close the class here, not all curly braces opened since $class are closed@passes'
  'endclass outside the class namespace@% namespace n {\n$class a\n% }\n$endclass\n@4@Cannot close the class here, not all curly braces opened since $class are closed@passes'
  'text in a namespace with no class@% namespace n {\nHello\n% }\n@2@Unexpected text outside of member function@passes'
  'text in a function after the class closed@$class a\n$endclass\n% void f() {\nHello\n% }\n@4@Unexpected text outside of member function@passes'
  'class name that starts with a digit@$class 1page\n$endclass\n@1@Invalid class name: 1page@passes'
  'class name that is a keyword@$class struct\n$endclass\n@1@Invalid class name: struct@passes'
  'qualified class name@$class a::b\n$endclass\n@1@Invalid class name: a::b@passes'
  'class name with a template argument@$class page<int>\n$endclass\n@1@Invalid class name: page<int>@passes'
  'class name with a carriage return@$class page\r\n$endclass\n@1@Invalid class name: page\r@passes'
  'parent name with a trailing separator@$class a : b::\n$endclass\n@1@Invalid parent class name: b::@passes'
  'parent name that is a keyword@$class a : ::int\n$endclass\n@1@Invalid parent class name: ::int@passes'
  'parent name with an empty part@$class a : b::::c\n$endclass\n@1@Invalid parent class name: b::::c@passes'
  'member class name with a hyphen@$class a\n$member my-box top\n$endclass\n@2@Invalid member class name: my-box@passes'
  'member class name of colons only@$class a\n$member :: top\n$endclass\n@2@Invalid member class name: ::@passes'
  'member name that is a keyword@$class a\n$member ::ns::box delete\n$endclass\n@2@Invalid member name: delete@passes'
  'qualified member name@$class a\n$member box n::top\n$endclass\n@2@Invalid member name: n::top@passes'
  'empty escape@$class a\n% void f() {\nHi ${}!\n% }\n$endclass\n@3@Empty expression in ${}@passes'
  'blank escape@$class a\n% void f() {\nHi ${ \t }!\n% }\n$endclass\n@3@Empty expression in ${}@passes'
  'empty raw command@$class a\n% void f() {\n$raw{}\n% }\n$endclass\n@3@Empty expression in $raw{}@passes'
  'blank call command@$class a\n% void f() {\n$call{  }\n% }\n$endclass\n@3@Empty expression in $call{}@passes'
  'trim after an empty command@$class a\n% void f() {\nHi ${}$|\n% }\n$endclass\n@3@Empty expression in ${}@passes'
  'empty command before an unknown one@$class a\n% void f() {\n${} $nope\n% }\n$endclass\n@3@Empty expression in ${}@fails'
  'the first error wins@$class 1a\n$endclass\n$endclass\n@1@Invalid class name: 1a@passes'
  'a backslash at the end of a comment@% int n = 2; // note \\\n% int m;\n@1@A C++ line ends in a backslash, which joins the next line of the header to it@passes'
  'a backslash before a text line@$class a\n% void f() {\n% int n = 1 + \\\nHi\n% }\n$endclass\n@3@A C++ line ends in a backslash, which joins the next line of the header to it@passes'
  'a backslash before a directive@% #define A 1 \\\t\r\n$class a\n$endclass\n@1@A C++ line ends in a backslash, which joins the next line of the header to it@passes'
  'a backslash on the last line@% #define A 1 \\@1@A C++ line ends in a backslash, which joins the next line of the header to it@passes'
  'plain errors keep their place@$class a : b c\n$endclass\n@1@Unexpected trailing characters after parent class name@fails'
)

# Templates that the strict checks accept: each also translates to the same header without them.
valid_cases=(
  'class closed at depth 0 after a namespace closed@% namespace n {\n% }\n$class a\n% void f() {\nHi\n% }\n$endclass\n'
  'qualified member class with a leading separator@$class a : ::base::page\n$member ::ns::box top\n$endclass\n'
  'names with bytes from 0x80@$class caf\xc3\xa9\n$member _\xff9 \xe2\x82\xac\n$endclass\n'
  'names that only begin like keywords@$class classes\n$member intx new_\n$endclass\n'
  'commands with expressions@$class a\n% void f() {\n${ x } $raw{y}$call{z()}$|\n% }\n$endclass\n'
  'a macro continued on the next C++ line@% #define ROW(x) \\\n%   (x + 1)\n$class a\n$endclass\n'
  'backslashes that end no line, or end a string or a block comment continued on a C++ line@% int a = 1; // a \\ b\n% const char* s = "a // b\\\n% c";\n% /* x // \\\n% */\n% auto r = R"(//)" \\\n% ;\n% int d = 1\x27000; /* \\ */\n'
)

# Runs the tool on t.tpl with the options; standard error into the named file.
run() {
  local errors=$1
  shift
  "${tool_command[@]}" "$@" t.tpl 2>"$errors"
}

check_messages() {
  local entry name template line_number message lax line_text status
  for entry in "${cases[@]}"; do
    IFS='@' read -r name template line_number message lax <<<"$entry"
    printf '%b' "$template" >t.tpl
    line_text=$(sed -n "${line_number}p" t.tpl)
    run plain.err --strict >/dev/null
    status=$?
    [ $status = 1 ] || fail "$name: status $status, expected 1"
    if ! cmp -s plain.err <(printf 'Parse error in file: t.tpl\nLine number: %s\nMessage: %b\nLine: %s\n' \
      "$line_number" "$message" "$line_text"); then
      fail "$name: the report is: $(cat plain.err)"
    fi
    if [ "$lax" = passes ]; then
      run lax.err >/dev/null || fail "$name: fails without --strict: $(cat lax.err)"
    else
      run lax.err >/dev/null && fail "$name: passes without --strict"
    fi
  done
  for entry in "${valid_cases[@]}"; do
    IFS='@' read -r name template <<<"$entry"
    printf '%b' "$template" >t.tpl
    run lax.err >lax.h || fail "$name: fails without --strict: $(cat lax.err)"
    run strict.err --strict >strict.h || fail "$name: fails with --strict: $(cat strict.err)"
    cmp -s lax.h strict.h || fail "$name: --strict changes the header"
  done
}

# Every template under the root that translates gives the same bytes with --strict, except
# the cases that show what the strict checks refuse.
check_agreement() {
  local root=$1 file count=0
  local -A refused=(
    [tests/cli/cases/crlf_template_keeps_carriage_returns/page.tpl]=1
    [tests/cli/cases/endclass_without_class_writes_unnamed_generator/page.tpl]=1
    [tests/cli/cases/text_at_depth_one_without_class/page.tpl]=1
  )
  while IFS= read -r file; do
    if ! "${tool_command[@]}" "$root/$file" >lax.h 2>/dev/null; then
      continue
    fi
    if [ -n "${refused[$file]:-}" ]; then
      "${tool_command[@]}" --strict "$root/$file" >/dev/null 2>&1 && fail "$file: passes --strict, but was expected to fail"
      continue
    fi
    count=$((count + 1))
    if ! "${tool_command[@]}" --strict "$root/$file" >strict.h 2>strict.err; then
      fail "$file: fails with --strict: $(cat strict.err)"
    elif ! cmp -s lax.h strict.h; then
      fail "$file: --strict changes the header"
    fi
  done < <(cd "$root" && find examples tests -name build -prune -o \( -name '*.tpl' -o -name '*.tmpl' \) -type f -print |
    LC_ALL=C sort)
  [ $count -gt 0 ] || fail "found no valid templates under $root"
}

case $mode in
messages) check_messages ;;
agree) check_agreement "$4" ;;
*)
  echo "unknown mode $mode" >&2
  exit 2
  ;;
esac
if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
