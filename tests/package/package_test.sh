#!/usr/bin/env bash
# Installs the tool from a build tree into a fresh prefix, then builds the consumer project against
# it with Ninja and with Make and checks what each build translates and compiles: after an edit of
# one template, after a touch that changes nothing, after a template error and its fix. Last it
# builds the consumer with the tool's source tree added by add_subdirectory and by FetchContent. On
# each of the three routes a second project renders with the runtime, linked as tamro2cpp::runtime.
#
# Usage: package_test.sh BUILD_DIR SOURCE_DIR WORK_DIR CXX_COMPILER
set -euo pipefail

build_dir=$1
source_dir=$2
work_dir=$3
cxx_compiler=$4
here=$(cd "$(dirname "$0")" && pwd)
expected_dir=$here/expected
prefix=$work_dir/prefix

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Compares two strings whole; the first argument says what is compared.
expect_equal() {
  if [ "$2" != "$3" ]; then
    fail "$1: expected [$3], got [$2]"
  fi
}

# The templates that a build log shows translated, sorted, on one line.
translated_in() {
  { grep -o 'Translating template [^ ]*' "$1" || true; } | sed 's/^Translating template //' | sort | xargs
}

# The consumer's object files that a build log shows compiled, as source names, on one line.
compiled_in() {
  { grep -o 'Building CXX object CMakeFiles/consumer.dir/[^ ]*' "$1" || true; } |
    sed 's|.*/consumer.dir/||; s|\.o$||' | sort | xargs
}

linked_in() {
  if grep -q 'Linking CXX executable consumer' "$1"; then echo yes; else echo no; fi
}

# The modification time of a file, to the nanosecond.
time_stamp() {
  stat -c %y "$1"
}

# The time stamps of the consumer's object files and executable in the build folder $1, one per line.
output_times() {
  local file
  for file in "$1"/CMakeFiles/consumer.dir/*.o "$1"/consumer; do
    [ -f "$file" ] && echo "$(basename "$file") $(time_stamp "$file")"
  done
  return 0
}

# Builds the consumer in $1 into the log $2; gives the build's status. Beside the log, $2.rewritten
# names the object files and the executable whose time stamps the build changed.
build_consumer() {
  local before status=0
  before=$(output_times "$1")
  cmake --build "$1" -j4 >"$2" 2>&1 || status=$?
  diff <(echo "$before") <(output_times "$1") | sed -n 's/^> \([^ ]*\) .*/\1/p' | sort | xargs >"$2.rewritten"
  return "$status"
}

# Copies the consumer project (or, with PROJECT=runtime_consumer, that one) into a fresh folder $1
# and configures it there with the generator $2 and any further cache settings.
configure_consumer() {
  local folder=$1 generator=$2
  shift 2
  rm -rf "$folder"
  mkdir -p "$folder"
  cp -R "$here/${PROJECT:-consumer}" "$folder/source"
  if ! cmake -S "$folder/source" -B "$folder/build" -G "$generator" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_COMPILER="$cxx_compiler" "$@" >"$folder/configure.log" 2>&1; then
    cat "$folder/configure.log" >&2
    fail "$generator: configuring the consumer failed"
    return 1
  fi
}

# Builds and runs the consumer in $1 and compares what it prints with the expected file $2.
build_and_run() {
  local folder=$1 expected=$2 what=$3
  if ! build_consumer "$folder/build" "$folder/build.log"; then
    cat "$folder/build.log" >&2
    fail "$what: the build failed"
    return 1
  fi
  if ! "$folder/build/consumer" >"$folder/output.txt"; then
    fail "$what: the consumer failed"
  fi
  if ! diff -u "$expected" "$folder/output.txt" >&2; then
    fail "$what: the consumer printed something else than $(basename "$expected")"
  fi
}

# One build of a scenario: checks the translated templates, the compiled sources and the link.
expect_build() {
  local log=$1 what=$2 translated=$3 compiled=$4 linked=$5
  expect_equal "$what: translated templates" "$(translated_in "$log")" "$translated"
  expect_equal "$what: compiled sources" "$(compiled_in "$log")" "$compiled"
  expect_equal "$what: linked" "$(linked_in "$log")" "$linked"
  # The same told by the time stamps, whatever the build tool prints.
  local rewritten
  rewritten=$({
    for source in $compiled; do echo "$source.o"; done
    if [ "$linked" = yes ]; then echo consumer; fi
  } | sort | xargs)
  expect_equal "$what: rewritten files" "$(cat "$log.rewritten")" "$rewritten"
}

# Time stamps of the build tools can be as coarse as a second.
next_second() {
  sleep 1
}

check_installed_files() {
  local file
  for file in bin/tamro2cpp lib/cmake/tamro2cpp/tamro2cppConfig.cmake \
    lib/cmake/tamro2cpp/tamro2cppConfigVersion.cmake lib/cmake/tamro2cpp/tamro2cppTargets.cmake \
    lib/cmake/tamro2cpp/tamro2cpp_add_templates.cmake share/man/man1/tamro2cpp.1.gz \
    share/pkgconfig/tamro2cpp.pc share/doc/tamro2cpp/copyright share/doc/tamro2cpp/changelog.gz \
    share/vim/vimfiles/syntax/tamro.vim share/vim/vimfiles/ftdetect/tamro.vim \
    share/vim/vimfiles/compiler/tamro2cpp.vim share/nvim/site/syntax/tamro.vim \
    share/nvim/site/ftdetect/tamro.vim share/nvim/site/compiler/tamro2cpp.vim \
    share/tamro2cpp/editors/tamro.tmLanguage.json share/tamro2cpp/editors/tamro-html.tmLanguage.json; do
    [ -f "$prefix/$file" ] || fail "install: $file is missing"
  done
  [ -x "$prefix/bin/tamro2cpp" ] || fail "install: bin/tamro2cpp is not executable"
  if [ -x "$build_dir/lsp/tamro2cpp-lsp" ]; then
    for file in bin/tamro2cpp-lsp share/man/man1/tamro2cpp-lsp.1.gz; do
      [ -f "$prefix/$file" ] || fail "install: $file is missing"
    done
  fi
  cmp -s <(gzip -dc "$prefix/share/man/man1/tamro2cpp.1.gz") "$source_dir/man/tamro2cpp.1" ||
    fail "install: tamro2cpp.1.gz is not the man page"
  # Every runtime header, and nothing else of the tree's, under include/tamro.
  expect_equal "install: runtime headers" "$(cd "$prefix/include/tamro" && ls | xargs)" \
    "$(cd "$source_dir/runtime/include/tamro" && ls | xargs)"
  # pkg-config finds the runtime's headers and the tool in the prefix.
  if command -v pkg-config >/dev/null; then
    local cflags tool
    cflags=$(PKG_CONFIG_PATH=$prefix/share/pkgconfig pkg-config --cflags tamro2cpp | sed 's/ *$//') ||
      fail "pkg-config: no tamro2cpp"
    tool=$(PKG_CONFIG_PATH=$prefix/share/pkgconfig pkg-config --variable=tamro2cpp tamro2cpp) || true
    expect_equal "pkg-config: include folder" "$(realpath -m "${cflags#-I}")" "$(realpath "$prefix/include")"
    expect_equal "pkg-config: the tool" "$(realpath -m "$tool")" "$(realpath "$prefix/bin/tamro2cpp")"
  fi
}

# The whole life of a consumer built against the installed package with one generator.
check_package_consumer() {
  local generator=$1
  local folder=$work_dir/package-${generator// /-}
  local build=$folder/build
  local greeting=$folder/source/templates/greeting.tpl
  local greeting_header=$build/tamro2cpp/consumer/templates/greeting.h
  local farewell_header=$build/generated/templates/mail/farewell.h
  local what="$generator, installed package"

  configure_consumer "$folder" "$generator" -DCMAKE_PREFIX_PATH="$prefix" || return 0
  expect_equal "$what: package folder" \
    "$(sed -n 's/^tamro2cpp_DIR:PATH=//p' "$build/CMakeCache.txt")" "$prefix/lib/cmake/tamro2cpp"

  build_and_run "$folder" "$expected_dir/first_build.txt" "$what, first build" || return 0
  expect_build "$folder/build.log" "$what, first build" \
    "templates/greeting.tpl templates/mail/farewell.tpl" "farewell_page.cpp greeting_page.cpp main.cpp" yes
  grep -q '^#line 1 ' "$greeting_header" || fail "$what: greeting.h has no line directives"
  if grep -q '^#line' "$farewell_header"; then fail "$what: farewell.h has line directives"; fi

  build_consumer "$build" "$folder/again.log" || fail "$what: the second build failed"
  expect_build "$folder/again.log" "$what, build with nothing changed" "" "" no

  # Same bytes, newer time: translated again, but the header keeps its time stamp.
  local greeting_time farewell_time
  greeting_time=$(time_stamp "$greeting_header")
  next_second
  touch "$greeting"
  build_consumer "$build" "$folder/touch.log" || fail "$what: the build after a touch failed"
  expect_build "$folder/touch.log" "$what, template touched" "templates/greeting.tpl" "" no
  expect_equal "$what: time stamp of greeting.h after a touch" "$(time_stamp "$greeting_header")" "$greeting_time"

  # A newer tool translates every template again; the same output recompiles nothing.
  farewell_time=$(time_stamp "$farewell_header")
  next_second
  touch "$prefix/bin/tamro2cpp"
  build_consumer "$build" "$folder/tool.log" || fail "$what: the build after a new tool failed"
  expect_build "$folder/tool.log" "$what, tool touched" "templates/greeting.tpl templates/mail/farewell.tpl" "" no
  expect_equal "$what: time stamp of farewell.h after a new tool" "$(time_stamp "$farewell_header")" "$farewell_time"

  next_second
  sed -i 's/Hello/Welcome/' "$greeting"
  build_and_run "$folder" "$expected_dir/after_edit.txt" "$what, template edited" || return 0
  expect_build "$folder/build.log" "$what, template edited" "templates/greeting.tpl" "greeting_page.cpp" yes

  # A template error fails every build until it is fixed, and reports itself as a compiler would.
  local edited
  edited=$(cat "$greeting")
  next_second
  # shellcheck disable=SC2016 # the template's own "${", not the shell's
  sed -i 's/\${data.name}/${data.name/' "$greeting"
  local report
  report="$greeting:4:12: error: missing closing brace"
  local attempt
  for attempt in first second; do
    if build_consumer "$build" "$folder/error-$attempt.log"; then
      fail "$what: the $attempt build with a template error succeeded"
    fi
    expect_equal "$what: report of the $attempt build with a template error" \
      "$(grep -m1 -F ': error: ' "$folder/error-$attempt.log")" "$report"
    expect_build "$folder/error-$attempt.log" "$what, $attempt build with a template error" "templates/greeting.tpl" "" no
  done

  # The strict checks are on by default: a class never closed fails at its template line instead
  # of as an unknown type in the code that includes the header.
  next_second
  printf '%s\n' "$edited" | sed '/^\$endclass$/d' >"$greeting"
  if build_consumer "$build" "$folder/unclosed.log"; then
    fail "$what: the build with a class never closed succeeded"
  fi
  expect_equal "$what: report of a class never closed" "$(grep -m1 -F ': error: ' "$folder/unclosed.log")" \
    "$greeting:2:1: error: Class is never closed, did you forget to call \$endclass?"

  # Fixed back to the bytes of the last good header: nothing left to compile.
  next_second
  printf '%s\n' "$edited" >"$greeting"
  build_and_run "$folder" "$expected_dir/after_edit.txt" "$what, template fixed" || return 0
  expect_build "$folder/build.log" "$what, template fixed" "templates/greeting.tpl" "" no
}

# A consumer that adds the tool's source tree and builds the tool itself.
check_source_tree_consumer() {
  local generator=$1 uses=$2
  local folder=$work_dir/$uses-${generator// /-}
  local what="$generator, $uses"
  configure_consumer "$folder" "$generator" -DCONSUMER_USES="$uses" -DTAMRO2CPP_SOURCE_DIR="$source_dir" ||
    return 0
  build_and_run "$folder" "$expected_dir/first_build.txt" "$what, first build" || return 0
  expect_equal "$what: translated templates" "$(translated_in "$folder/build.log")" \
    "templates/greeting.tpl templates/mail/farewell.tpl"
  build_consumer "$folder/build" "$folder/again.log" || fail "$what: the second build failed"
  expect_build "$folder/again.log" "$what, build with nothing changed" "" "" no
}

# A project that renders with the runtime, taken through tamro2cpp::runtime on the route $2 (package,
# subdirectory or fetchcontent); the source-tree routes build no example of the tool's.
check_runtime_consumer() {
  local generator=$1 uses=$2
  local folder=$work_dir/runtime-$uses-${generator// /-}
  local what="$generator, runtime through $uses"
  local settings=(-DCONSUMER_USES="$uses" -DTAMRO2CPP_SOURCE_DIR="$source_dir")
  if [ "$uses" = package ]; then
    settings=(-DCMAKE_PREFIX_PATH="$prefix")
  fi
  PROJECT=runtime_consumer configure_consumer "$folder" "$generator" "${settings[@]}" || return 0
  if ! cmake --build "$folder/build" -j4 >"$folder/build.log" 2>&1; then
    cat "$folder/build.log" >&2
    fail "$what: the build failed"
    return 0
  fi
  "$folder/build/receipt" >"$folder/output.txt" || fail "$what: the program failed"
  diff -u "$expected_dir/runtime_consumer.txt" "$folder/output.txt" >&2 ||
    fail "$what: the program printed something else than runtime_consumer.txt"
  if [ -n "$(find "$folder/build" -name example_site -type f)" ]; then
    fail "$what: the tool's example program was built"
  fi
  if [ "$uses" = package ]; then
    # The compile flags, in the build file of either generator, name the installed headers.
    grep -qs -- "$prefix/include" "$folder/build/build.ninja" "$folder/build/CMakeFiles/receipt.dir/flags.make" ||
      fail "$what: the runtime was not taken from the installed package"
  fi
}

rm -rf "$work_dir"
mkdir -p "$work_dir"
if ! cmake --install "$build_dir" --prefix "$prefix" >"$work_dir/install.log" 2>&1; then
  cat "$work_dir/install.log" >&2
  echo "FAIL: cmake --install failed" >&2
  exit 1
fi
check_installed_files
check_package_consumer Ninja
check_package_consumer "Unix Makefiles"
check_source_tree_consumer Ninja subdirectory
check_source_tree_consumer "Unix Makefiles" fetchcontent
check_runtime_consumer Ninja package
check_runtime_consumer "Unix Makefiles" subdirectory
check_runtime_consumer Ninja fetchcontent

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed; the builds are in $work_dir" >&2
  exit 1
fi
echo "All package checks passed"
