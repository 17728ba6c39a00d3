#!/usr/bin/env bash
# Configures small projects that call tamro2cpp_add_templates(): the header names and folders it
# gives for templates in and out of the source folder, the folder the tool runs in and the name it
# is given for each template, and the configure errors of wrong calls.
#
# Usage: add_templates_test.sh MODULE WORK_DIR
set -euo pipefail

module=$1
work_dir=$2

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Writes a project into $1/source whose CMakeLists.txt ends with the CMake code $2, and configures it
# with Ninja into $1/build; gives the status of the configure, whose output is in $1/configure.log.
configure_project() {
  local folder=$1 code=$2
  rm -rf "$folder"
  mkdir -p "$folder/source/sub" "$folder/outside"
  touch "$folder/source/main.cpp" "$folder/source/page.tpl" "$folder/source/page.tmpl" \
    "$folder/source/sub/part.tpl" "$folder/source/name.with.dots.tpl" "$folder/outside/other.tpl" \
    "$folder/source/-dash.tpl"
  cat >"$folder/source/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.25)
project(calls LANGUAGES CXX)
add_executable(tamro2cpp::tamro2cpp IMPORTED)
set_target_properties(tamro2cpp::tamro2cpp PROPERTIES IMPORTED_LOCATION /bin/true)
include("$module")
add_executable(app main.cpp)
add_executable(app::app ALIAS app)
$code
EOF
  cmake -S "$folder/source" -B "$folder/build" -G Ninja >"$folder/configure.log" 2>&1
}

# The header files among the build's outputs, relative to the build folder, sorted, on one line.
headers_of() {
  (cd "$1/build" && ninja -t targets all) | sed -n 's/^\([^/:][^:]*\.h\): .*/\1/p' | sort | xargs
}

# The translations of a build, one a line, sorted: the folder the tool runs in and the template name
# it is given, with the project's folder written as @.
translations_of() {
  (cd "$1/build" && ninja -t commands) |
    sed -E 's/ --error-format [a-z]+//; s/ --(strict|html|report-exceptions|no-line-directives)//g' |
    sed -n 's|^cd \([^ ]*\) && /bin/true --output [^ ]* \([^&]*[^ &]\) *&& .*|\1 \2|p' |
    sed "s|$1|@|g" | sort -u
}

folder=$work_dir/names
if configure_project "$folder" '
tamro2cpp_add_templates(app::app TEMPLATES page.tpl sub/part.tpl name.with.dots.tpl ../outside/other.tpl)
tamro2cpp_add_templates(app OUTPUT_DIRECTORY generated TEMPLATES page.tmpl)'; then
  expected="generated/page.h tamro2cpp/app/name.with.dots.h tamro2cpp/app/other.h tamro2cpp/app/page.h"
  expected="$expected tamro2cpp/app/sub/part.h"
  headers=$(headers_of "$folder")
  [ "$headers" = "$expected" ] || fail "headers: expected [$expected], got [$headers]"
else
  cat "$folder/configure.log" >&2
  fail "configuring a project with good calls failed"
fi

# The options of a call reach the tool's command line; errors are always compiler-style lines, and
# the strict checks are on unless PERMISSIVE turns them off. Each row: the keywords of a call for one
# template, and the options that its translation must get, in order.
folder=$work_dir/options
option_cases=(
  "|--error-format gnu --strict"
  "STRICT|--error-format gnu --strict"
  "PERMISSIVE|--error-format gnu"
  "PERMISSIVE REPORT_EXCEPTIONS NO_LINE_DIRECTIVES|--error-format gnu --report-exceptions --no-line-directives"
  "STRICT REPORT_EXCEPTIONS|--error-format gnu --strict --report-exceptions"
  "HTML|--error-format gnu --strict --html"
  "PERMISSIVE HTML REPORT_EXCEPTIONS|--error-format gnu --html --report-exceptions"
)
calls=
index=0
for row in "${option_cases[@]}"; do
  calls="$calls
tamro2cpp_add_templates(app ${row%%|*} OUTPUT_DIRECTORY call$index TEMPLATES page.tpl)"
  index=$((index + 1))
done
if configure_project "$folder" "$calls"; then
  commands=$(cd "$folder/build" && ninja -t commands all)
  index=0
  for row in "${option_cases[@]}"; do
    expected=${row#*|}
    command=$(grep -F -- "/call$index/page.h " <<<"$commands" | grep -F -- '--output') || true
    command=${command#*&& }
    command=${command%% &&*}
    options=$(sed -E 's|^[^ ]+ --output [^ ]+ (.*) [^ ]+$|\1|' <<<"$command")
    [ "$options" = "$expected" ] || fail "keywords [${row%%|*}]: expected options [$expected], command [$command]"
    index=$((index + 1))
  done
  # The list for editors names each translation's template and options, but the error format.
  list=$folder/build/tamro2cpp_templates.json
  page=$(cd "$folder/source" && pwd)/page.tpl
  [ "$(grep -cF "{\"file\": \"$page\", \"options\": [" "$list")" = "${#option_cases[@]}" ] ||
    fail "the list of templates: expected ${#option_cases[@]} entries of $page in: $(cat "$list")"
  grep -qF '"options": ["--html", "--report-exceptions"]}' "$list" ||
    fail "the list of templates: no entry with the options --html --report-exceptions in: $(cat "$list")"
  grep -qF '"options": []}' "$list" || fail "the list of templates: no entry without options in: $(cat "$list")"
else
  cat "$folder/configure.log" >&2
  fail "configuring a project with options failed"
fi

# TAMRO2CPP_LAUNCHER, a program and its arguments, comes before the tool in the calls made while it
# is set, and in those alone.
folder=$work_dir/launcher
if configure_project "$folder" '
set(TAMRO2CPP_LAUNCHER env "LAUNCHED=a b")
tamro2cpp_add_templates(app OUTPUT_DIRECTORY launched TEMPLATES page.tpl)
unset(TAMRO2CPP_LAUNCHER)
tamro2cpp_add_templates(app OUTPUT_DIRECTORY direct TEMPLATES page.tpl)'; then
  commands=$(cd "$folder/build" && ninja -t commands all)
  for row in "launched|env \"LAUNCHED=a b\" /bin/true --output" "direct|/bin/true --output"; do
    command=$(grep -F -- "/${row%%|*}/page.h " <<<"$commands" | grep -F -- '--output') || true
    command=${command#*&& }
    [[ $command == "${row#*|} "* ]] || fail "launcher, ${row%%|*}: expected [${row#*|} ...], command [$command]"
  done
else
  cat "$folder/configure.log" >&2
  fail "configuring a project with a launcher failed"
fi

# Without LINE_DIRECTIVE_BASE the tool runs in the build folder and gets absolute names; with it,
# it runs in that folder and gets the names relative to it, also of templates outside it.
folder=$work_dir/line-directive-base
# shellcheck disable=SC2016 # CMake's own variable, not the shell's
if configure_project "$folder" '
tamro2cpp_add_templates(app TEMPLATES page.tpl)
tamro2cpp_add_templates(app LINE_DIRECTIVE_BASE ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_DIRECTORY top
                        TEMPLATES page.tpl sub/part.tpl ../outside/other.tpl -dash.tpl)
tamro2cpp_add_templates(app LINE_DIRECTIVE_BASE sub OUTPUT_DIRECTORY below TEMPLATES name.with.dots.tpl)'; then
  expected="@/build @/source/page.tpl
@/source ../outside/other.tpl
@/source ./-dash.tpl
@/source page.tpl
@/source sub/part.tpl
@/source/sub ../name.with.dots.tpl"
  translations=$(translations_of "$folder")
  [ "$translations" = "$expected" ] || fail "translations: expected [$expected], got [$translations]"
else
  cat "$folder/configure.log" >&2
  fail "configuring a project with LINE_DIRECTIVE_BASE failed"
fi

# Wrong calls, each with the message that its configure must stop with.
cases=(
  "unknown argument|tamro2cpp_add_templates(app TEMPLATE page.tpl)|tamro2cpp_add_templates: unknown arguments: TEMPLATE;page.tpl"
  "strict and permissive|tamro2cpp_add_templates(app STRICT PERMISSIVE TEMPLATES page.tpl)|tamro2cpp_add_templates: STRICT and PERMISSIVE exclude each other"
  "no templates|tamro2cpp_add_templates(app REPORT_EXCEPTIONS)|tamro2cpp_add_templates: no TEMPLATES given for app"
  "empty template list|tamro2cpp_add_templates(app TEMPLATES)|tamro2cpp_add_templates: no TEMPLATES given for app"
  "no such target|tamro2cpp_add_templates(nothing TEMPLATES page.tpl)|tamro2cpp_add_templates: nothing is not a target"
  "two templates for one header|tamro2cpp_add_templates(app TEMPLATES page.tpl page.tmpl)|two templates give the header $work_dir/error/build/tamro2cpp/app/page.h"
  "one header from two calls|tamro2cpp_add_templates(app TEMPLATES page.tpl)
tamro2cpp_add_templates(app TEMPLATES page.tmpl)|two templates give the header $work_dir/error/build/tamro2cpp/app/page.h"
  "one output folder for two targets|add_executable(other main.cpp)
tamro2cpp_add_templates(app OUTPUT_DIRECTORY shared TEMPLATES page.tpl)
tamro2cpp_add_templates(other OUTPUT_DIRECTORY shared TEMPLATES page.tpl)|two templates give the header $work_dir/error/build/shared/page.h"
  "line directive base without a folder|tamro2cpp_add_templates(app LINE_DIRECTIVE_BASE TEMPLATES page.tpl)|tamro2cpp_add_templates: LINE_DIRECTIVE_BASE needs a folder"
  "line directive base that does not exist|tamro2cpp_add_templates(app LINE_DIRECTIVE_BASE nowhere TEMPLATES page.tpl)|LINE_DIRECTIVE_BASE $work_dir/error/source/nowhere is not a folder"
  "line directive base that is a file|tamro2cpp_add_templates(app LINE_DIRECTIVE_BASE page.tpl TEMPLATES page.tpl)|LINE_DIRECTIVE_BASE $work_dir/error/source/page.tpl is not a folder"
)
for row in "${cases[@]}"; do
  IFS='|' read -r -d '' name code message <<<"$row" || true
  message=${message%$'\n'}
  folder=$work_dir/error
  if configure_project "$folder" "$code"; then
    fail "$name: the configure succeeded"
    continue
  fi
  # CMake wraps and indents long messages: compare with the blanks squeezed.
  squeezed=$(tr -s ' \n' '  ' <"$folder/configure.log")
  grep -qF -- "$message" <<<"$squeezed" || fail "$name: no [$message] in: $(cat "$folder/configure.log")"
done

folder=$work_dir/no-tool
rm -rf "$folder"
mkdir -p "$folder/source"
touch "$folder/source/main.cpp" "$folder/source/page.tpl"
cat >"$folder/source/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.25)
project(calls LANGUAGES CXX)
include("$module")
add_executable(app main.cpp)
tamro2cpp_add_templates(app TEMPLATES page.tpl)
EOF
if cmake -S "$folder/source" -B "$folder/build" -G Ninja >"$folder/configure.log" 2>&1; then
  fail "no tool: the configure succeeded"
else
  grep -qF "the target tamro2cpp::tamro2cpp does not exist" <(tr -s ' \n' '  ' <"$folder/configure.log") ||
    fail "no tool: wrong message in: $(cat "$folder/configure.log")"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed; the projects are in $work_dir" >&2
  exit 1
fi
echo "All calls behave"
