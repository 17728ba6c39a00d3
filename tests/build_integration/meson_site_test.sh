#!/usr/bin/env bash
# Builds a copy of the example site's Meson build (examples/site/meson.build), outside the checkout,
# against an installed tamro2cpp found through its pkg-config file, and checks it as the CMake
# function is checked: it renders the page of the CMake build; an edit of one template translates
# that template alone, a new tool translates them all, and a build with nothing changed does
# nothing; a template error fails every build with a FILE:LINE: error: line until it is fixed; a
# type error in a template is reported at the template's line.
#
# Usage: meson_site_test.sh SOURCE_DIR PREFIX WORK_DIR
# PREFIX is the installed package (bin/, include/, share/pkgconfig/), such as the usr folder of an
# unpacked Debian package; the test works on a copy of it. Needs meson, ninja and pkg-config.
set -euo pipefail

source_dir=$(cd "$1" && pwd)
installed=$(cd "$2" && pwd)
work_dir=$3

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

expect_equal() {
  if [ "$2" != "$3" ]; then
    fail "$1: expected [$3], got [$2]"
  fi
}

for program in meson ninja pkg-config; do
  command -v "$program" >/dev/null || {
    echo "$program is not installed" >&2
    exit 1
  }
done

# Meson puts ccache before the compiler when it finds it; these compiles stay out of any cache.
export CCACHE_DISABLE=1

rm -rf "$work_dir"
mkdir -p "$work_dir"
work_dir=$(cd "$work_dir" && pwd)
# A copy of the package, so that giving its tool a new time stamp leaves the original alone, and
# the site's own files alone, away from the checkout and its runtime folder.
cp -R "$installed" "$work_dir/prefix"
tool=$work_dir/prefix/bin/tamro2cpp
site=$work_dir/site
mkdir -p "$site"
(cd "$source_dir/examples/site" && cp meson.build main.cpp shop_data.h home.tpl layout.tpl widgets.tpl "$site/")
export PKG_CONFIG_PATH=$work_dir/prefix/share/pkgconfig
build=$site/build-meson
expected_page=$source_dir/tests/compile/example_site.html

if ! meson setup "$build" "$site" -Dwerror=true >"$work_dir/setup.log" 2>&1; then
  cat "$work_dir/setup.log" >&2
  echo "FAIL: meson setup failed" >&2
  exit 1
fi
found=$(sed -n 's/^Program \(.*\) found: YES.*/\1/p' "$work_dir/setup.log")
expect_equal "the tool that meson found" "$(realpath -m "$found")" "$tool"

# Builds into the log $1; gives the build's status.
build_site() {
  meson compile -C "$build" >"$1" 2>&1
}

# The headers that a build log shows translated, sorted, on one line.
translated_in() {
  { grep 'Generating' "$1" || true; } | grep -o '[a-z_]*\.h' | sort | xargs
}

compiled_in() {
  { grep 'Compiling C++ object' "$1" || true; } | grep -o '[a-z_]*\.cpp\.o' | sort | xargs
}

# Builds and checks the page against the file $2; $1 says which build this is.
build_and_render() {
  local what=$1 expected=$2 log=$work_dir/$1.log
  log=${log// /-}
  if ! build_site "$log"; then
    cat "$log" >&2
    fail "$what: the build failed"
    return 1
  fi
  if ! cmp -s <("$build/example_site") "$expected"; then
    diff -u "$expected" <("$build/example_site") >&2 || true
    fail "$what: the site renders another page"
  fi
  echo "$log"
}

log=$(build_and_render "first build" "$expected_page") || true
if [ -n "$log" ]; then
  expect_equal "first build: translated" "$(translated_in "$log")" "home.h layout.h widgets.h"
  # Meson names each template relative to the build folder, in which the compiler runs.
  for name in home layout widgets; do
    grep -qxF "#line 1 \"../$name.tpl\"" "$build/example_site.p/$name.h" ||
      fail "$name.h does not name its template ../$name.tpl"
  done
fi

log=$(build_and_render "nothing changed" "$expected_page") || true
[ -z "$log" ] || expect_equal "nothing changed: translated and compiled" \
  "$(translated_in "$log") $(compiled_in "$log")" " "

template=$site/home.tpl
original=$work_dir/home.tpl
cp "$template" "$original"
sleep 1
sed -i 's|<td>in stock</td>|<td>available</td>|' "$template"
sed 's|<td>in stock</td>|<td>available</td>|' "$expected_page" >"$work_dir/edited.html"
cmp -s "$expected_page" "$work_dir/edited.html" && fail "the edit of home.tpl changes nothing of the page"
log=$(build_and_render "template edited" "$work_dir/edited.html") || true
[ -z "$log" ] || expect_equal "template edited: translated and compiled" \
  "$(translated_in "$log") $(compiled_in "$log")" "home.h main.cpp.o"

sleep 1
touch "$tool"
log=$(build_and_render "new tool" "$work_dir/edited.html") || true
[ -z "$log" ] || expect_equal "new tool: translated" "$(translated_in "$log")" "home.h layout.h widgets.h"

# The line of home.tpl that the errors go into.
# shellcheck disable=SC2016 # the template's own "${", not the shell's
line=$(grep -n -m 1 -F '${product.name}' "$template" | cut -d: -f1)

sleep 1
sed -i "${line}s/\${product.name}/\${product.name/" "$template"
# The column of the command's "$", which the report names with the line.
column=$(awk -v n="$line" 'NR == n { print index($0, "${product.name") }' "$template")
report="../home.tpl:$line:$column: error: missing closing brace"
for attempt in first second; do
  log=$work_dir/error-$attempt.log
  if build_site "$log"; then
    fail "the $attempt build with a template error succeeded"
  fi
  expect_equal "report of the $attempt build with a template error" \
    "$(grep -m1 -F ': error: ' "$log" || true)" "$report"
done

sleep 1
sed "${line}s/\${product.name}/\${product.no_such_field}/" "$original" >"$template"
log=$work_dir/type-error.log
if build_site "$log"; then
  fail "the build with a type error in home.tpl succeeded"
else
  first_error=$(grep -m 1 ': error: ' "$log" || true)
  case $first_error in
    "../home.tpl:$line:"*no_such_field*) ;;
    *) fail "the first error should name ../home.tpl:$line, it is: $first_error" ;;
  esac
fi

sleep 1
cp "$original" "$template"
build_and_render "template fixed" "$expected_page" >/dev/null || true

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed; the build is in $build, the logs in $work_dir" >&2
  exit 1
fi
echo "The Meson build of the site renders the CMake build's page and translates what it must"
