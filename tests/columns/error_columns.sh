#!/usr/bin/env bash
# The place of every template error, as --error-format gnu writes it: FILE:LINE:COLUMN, the
# column counted in bytes from 1 at the byte that the message names.
#
#   error_columns.sh TOOL WORK_DIR
set -u

if [ $# -ne 2 ]; then
  echo "usage: error_columns.sh TOOL WORK_DIR" >&2
  exit 2
fi
tool=$1
work_dir=$2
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

# The lines that open a member function's body: its text lines are line 4 on.
body='% namespace n {\n$class c\n% void f() {\n'

# Each case, fields split by "@": a name, the options before --error-format gnu, the template
# and what the tool writes to standard error. The template and the expected lines are written
# with printf %b, so \n, \t, \r and \xHH stand for those bytes, and \\ for one backslash.
cases=(
  # The braces of C++ lines.
  'a closing brace at depth 0@@% int a; }\n@t.tpl:1:10: error: Too many closing curly braces in C++'
  'the closing brace that goes below depth 0, not a later opening one@@% {\n% } } {\n@t.tpl:2:5: error: Too many closing curly braces in C++'
  'braces open at the end of the template name no column@@% namespace n {\n@t.tpl:2: error: not enough closing curly braces'

  # Directives: the "$" of the directive, the unexpected character, the first trailing byte.
  'a class inside a class@@$class a\n  $class b\n@t.tpl:2:3: error: Cannot open new class here, did you forget to call $endclass?'
  'a class without a name@@\t$class  \n@t.tpl:1:2: error: Could not find class name'
  'a word after the class name@@$class a  b\n@t.tpl:1:11: error: Unexpected character after class name, did you forget a '"':'"'?'
  'a colon without a parent@@ $class a :\n@t.tpl:1:2: error: Could not find parent class name'
  'words after the parent@@$class a : b  c d\n@t.tpl:1:15: error: Unexpected trailing characters after parent class name'
  'a member without a class@@   $member box top\n@t.tpl:1:4: error: Cannot add a member here, did you forget to call $class?'
  'a member without names@@$class c\n$member\n@t.tpl:2:1: error: Could not find member class name'
  'a member without a member name@@$class c\n $member box\n@t.tpl:2:2: error: Could not find member name'
  'words after the member name@@$class c\n$member box top x\n@t.tpl:2:17: error: unexpected characters after member declaration'

  # Text and its commands: the first byte of misplaced text, the "$" of a command.
  'text outside a member function@@% namespace n {\n$class c\n   Hello\n@t.tpl:3:4: error: Unexpected text outside of member function'
  'a line of a carriage return outside a body@@\r\n@t.tpl:1:1: error: Unexpected text outside of member function'
  'a dollar at the end of a line@@'"$body"'Hi $\n@t.tpl:4:4: error: Missing command after '"'\$'"
  'characters after a trim mark@@'"$body"'Hi $| x\n@t.tpl:4:6: error: Trailing characters after trim-right ($|)'
  'a carriage return after a trim mark@@'"$body"'Hi$|\r\n@t.tpl:4:5: error: Trailing characters after trim-right ($|)'
  'an unknown command@@'"$body"'Hello $nmae}\n@t.tpl:4:7: error: Unknown command: nmae}'
  'an unfinished escape@@'"$body"'a ${x\n@t.tpl:4:3: error: missing closing brace'
  'an unfinished raw command after a complete one@@'"$body"'${a}$raw{a{b}\n@t.tpl:4:5: error: missing closing brace'
  'a command after a leading trim mark@@'"$body"'  $|${\n@t.tpl:4:5: error: missing closing brace'
  'columns count bytes: two for a letter of two UTF-8 bytes, one for a tab@@'"$body"'\xc3\xa9\t$x\n@t.tpl:4:4: error: Unknown command: x'

  # The strict checks.
  'a class never closed names its directive@--strict@% namespace n {\n  $class page\n% }\n@t.tpl:2:3: error: Class is never closed, did you forget to call $endclass?'
  'an endclass without a class@--strict@  $endclass\n@t.tpl:1:3: error: Cannot close a class here, did you forget to call $class?'
  'an endclass inside a member function@--strict@$class a\n% void f() {\n\t$endclass\n% }\n@t.tpl:3:2: error: Cannot close the class here, not all curly braces opened since $class are closed'
  'text with no class open@--strict@% namespace n {\n  Hello\n% }\n@t.tpl:2:3: error: Unexpected text outside of member function'
  'an invalid class name@--strict@$class  1page\n$endclass\n@t.tpl:1:9: error: Invalid class name: 1page'
  'an invalid parent name@--strict@$class a : b::\n$endclass\n@t.tpl:1:12: error: Invalid parent class name: b::'
  'an invalid member class name@--strict@$class a\n$member my-box top\n$endclass\n@t.tpl:2:9: error: Invalid member class name: my-box'
  'an invalid member name@--strict@$class a\n$member box  delete\n$endclass\n@t.tpl:2:14: error: Invalid member name: delete'
  'an empty escape@--strict@'"$body"'Hi ${ }!\n@t.tpl:4:4: error: Empty expression in ${}'
  'an empty raw command@--strict@'"$body"'$raw{}\n@t.tpl:4:1: error: Empty expression in $raw{}'
  'an empty call@--strict@'"$body"'x $call{\t}\n@t.tpl:4:3: error: Empty expression in $call{}'
  'a backslash that ends a comment@--strict@% int n = 2; // note \\\n% int m;\n@t.tpl:1:22: error: A C++ line ends in a backslash, which joins the next line of the header to it'
  'a backslash before a text line@--strict@'"$body"'% int x = 1 + \\\nHi\n@t.tpl:4:15: error: A C++ line ends in a backslash, which joins the next line of the header to it'
  'a backslash before a directive, with a blank and a carriage return after it@--strict@% #define A \\ \r\n$class c\n@t.tpl:1:13: error: A C++ line ends in a backslash, which joins the next line of the header to it'
  'a backslash on the last line@--strict@% #define A \\@t.tpl:1:13: error: A C++ line ends in a backslash, which joins the next line of the header to it'
  'a backslash before a blank line comes before the errors after it@--strict@% #define A \\\n\n$nope\n@t.tpl:1:13: error: A C++ line ends in a backslash, which joins the next line of the header to it'

  # The HTML checks: the "$" of a refused value or call, the "%" of a C++ line.
  'a value in a tag@--html@'"$body"'<p ${x}>\n@t.tpl:4:4: error: Unsafe place for a value in HTML: a tag\nt.tpl:4:4: note: quote the attribute and name it in the template: `<p class="${c}">`'
  'a value in an unquoted attribute value names the value from its first byte@--html@'"$body"'<a class=x${c}y>\n@t.tpl:4:10: error: Unsafe place for a value in HTML: an unquoted attribute value\nt.tpl:4:10: note: quote the attribute value: `class="${c}"`'
  'a value at the start of a URL, after a raw command@--html@'"$body"'$raw{y}<a href="java${x}">\n@t.tpl:4:21: error: Unsafe place for a value in HTML: the start of a URL\nt.tpl:4:21: note: begin the URL in the template (`href="/posts/${id}"`), or pass it whole (`href="${link}"`)'
  'a call in a title@--html@'"$body"'<title>$call{f()}</title>\n@t.tpl:4:8: error: Unsafe place for a call in HTML: a title or textarea\nt.tpl:4:8: note: call in element content only; elsewhere write a value (`${child.title()}`)'
  'a C++ line in a script@--html@'"$body"'<script>\n  % if (a) {\n@t.tpl:5:3: error: HTML left open at a C++ line: a script\nt.tpl:5:3: note: close what is open before the `%` line; pass the data as one script value or a JSON data block'
  'the line that ends a member function with an attribute open@--html@$class c\n% void f() {\n<p class="a\n\t% }\n$endclass\n@t.tpl:4:2: error: HTML left open at the end of a member function: an attribute value\nt.tpl:4:2: note: close in the member function what it opens'

  # What the message quotes, shown as C escapes; the byte order mark's note.
  'a carriage return in a name@--strict@$class card\r\n$endclass\r\n@t.tpl:1:8: error: Invalid class name: card\\r'
  'an escape byte, a byte outside UTF-8 and a backslash@@'"$body"'$\x1b[1m\xe9\\\xc3\xa9\n@t.tpl:4:1: error: Unknown command: \\x1b[1m\\xe9\\\\\xc3\xa9'
  'a byte order mark@@\xef\xbb\xbf% namespace n {\n% }\n@t.tpl:1:1: error: Unexpected text outside of member function\nt.tpl:1:1: note: the file starts with a UTF-8 byte order mark, which templates read as text; save it without one'
  'a byte order mark on a line that is not the first@@$class c\n\xef\xbb\xbf$endclass\n@t.tpl:2:1: error: Unexpected text outside of member function'
)

# Runs the tool on t.tpl with the options and the gnu format; standard error into gnu.err.
run() {
  # shellcheck disable=SC2086 # the options are words
  "${tool_command[@]}" $1 --error-format gnu --output t.h t.tpl 2>gnu.err
}

for entry in "${cases[@]}"; do
  IFS='@' read -r name options template expected <<<"$entry"
  printf '%b' "$template" >t.tpl
  run "$options"
  status=$?
  [ $status = 1 ] || fail "$name: status $status, expected 1"
  if ! cmp -s gnu.err <(printf '%b\n' "$expected"); then
    fail "$name: standard error is:"
    cat -A gnu.err
    echo "expected:"
    printf '%b\n' "$expected" | cat -A
  fi
done

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
