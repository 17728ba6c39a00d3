#!/usr/bin/env bash
# Builds the example site from two checkouts of this tree in folders of different names and depths,
# through ccache with one cache and CCACHE_BASEDIR set to each checkout in turn, once in ccache's
# default mode and once in its depend mode. The headers that
# the two builds translate must be the same bytes and name no folder of either checkout; the second
# build must take every compile from the cache, the ones that include a generated header among them;
# and a type error in a template must be reported at the template's relative name and line.
#
# Usage: two_checkouts_test.sh SOURCE_DIR WORK_DIR
# The checkouts are copies of SOURCE_DIR's tracked files and of its new files that git does not
# ignore. Needs git, cmake, ninja, g++ and ccache.
set -euo pipefail
source "$(dirname "$0")/check_out.sh"

source_dir=$(cd "$1" && pwd)
work_dir=$2

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

for program in git cmake ninja ccache; do
  command -v "$program" >/dev/null || {
    echo "$program is not installed" >&2
    exit 1
  }
done

rm -rf "$work_dir"
mkdir -p "$work_dir"
work_dir=$(cd "$work_dir" && pwd)
first=$work_dir/first/tamro2cpp
second=$work_dir/second/elsewhere/shop-tools

# No setting of the machine or the caller reaches ccache.
while IFS= read -r variable; do unset "$variable"; done < <(compgen -e | grep '^CCACHE_' || true)
export CCACHE_CONFIGPATH=$work_dir/ccache.conf
: >"$CCACHE_CONFIGPATH"

# Configures and builds the example site in the checkout $1, build folder $2, log $3, with the
# cache's base folder in the checkout.
build_site() {
  local checkout=$1 build=$2 log=$3
  CCACHE_BASEDIR=$checkout cmake -S "$checkout" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DTAMRO2CPP_BUILD_TESTS=OFF -DTAMRO2CPP_INSTALL=OFF >"$log" 2>&1 &&
    CCACHE_BASEDIR=$checkout cmake --build "$build" --target example_site -j4 >>"$log" 2>&1
}

# The value of one of ccache's counters.
counter() {
  ccache --print-stats | awk -v name="$1" '$1 == name { print $2 }'
}

check_out "$source_dir" "$first"
check_out "$source_dir" "$second"

# Builds the site in both checkouts with a fresh cache in the mode $1, which names the build folder,
# and checks the second build. In the default mode a compile that the direct mode misses is looked up
# by its preprocessed text, in which ccache makes the paths of line markers relative to the base
# folder; the depend mode looks compiles up by the bytes of the files they include, like the caches
# that hash files and know nothing of base folders.
check_mode() {
  local mode=$1 hits
  export CCACHE_DIR=$work_dir/ccache-$mode
  if [ "$mode" = depend ]; then export CCACHE_DEPEND=1; else unset CCACHE_DEPEND; fi
  local log=$work_dir/$mode
  if ! build_site "$first" "$first/build-$mode" "$log-first.log"; then
    cat "$log-first.log" >&2
    fail "$mode: the build in the first checkout failed"
    return
  fi
  ccache --zero-stats >/dev/null
  if ! build_site "$second" "$second/build-$mode" "$log-second.log"; then
    cat "$log-second.log" >&2
    fail "$mode: the build in the second checkout failed"
    return
  fi
  ccache --show-stats --verbose >"$log-second.stats"

  # The same headers, byte for byte, with line directives that name the templates relative to the
  # project's folder and no trace of either checkout.
  local headers header template
  headers=$(cd "$first/build-$mode" && find examples/site/tamro2cpp -name '*.h' | sort)
  [ "$(wc -l <<<"$headers")" -eq 3 ] || fail "$mode: expected three generated headers, found: $headers"
  for header in $headers; do
    cmp -s "$first/build-$mode/$header" "$second/build-$mode/$header" ||
      fail "$mode: $header differs between the checkouts"
    template=examples/site/$(basename "$header" .h).tpl
    grep -qxF "#line 1 \"$template\"" "$second/build-$mode/$header" ||
      fail "$mode: $header has no line directive for $template"
    if grep -qF -e "$work_dir" "$first/build-$mode/$header" "$second/build-$mode/$header"; then
      fail "$mode: $header names a folder of a checkout"
    fi
  done

  # Every compile of the second build came from the cache, the includers of the generated headers too.
  local compiles includers misses
  compiles=$(grep -c 'Building CXX object' "$log-second.log" || true)
  includers=$(cd "$second/build-$mode" && ninja -t deps | awk '
    /^[^ ].*: #deps/ { object = $1; sub(/:$/, "", object) }
    /^    .*\/tamro2cpp\/example_site\/[^\/]*\.h$/ { print object }' | sort -u)
  hits=$(($(counter direct_cache_hit) + $(counter preprocessed_cache_hit)))
  misses=$(counter cache_miss)
  echo "$mode mode, second checkout: $compiles compiles, $hits from the cache" \
    "($(counter direct_cache_hit) direct), $misses missed; including a generated header: $(xargs <<<"$includers")"
  [ "$compiles" -gt 0 ] || fail "$mode: the second build compiled nothing"
  [ -n "$includers" ] || fail "$mode: no object of the second build includes a generated header"
  [ "$hits" -eq "$compiles" ] || fail "$mode: $hits of $compiles compiles came from the cache"
  [ "$misses" -eq 0 ] || fail "$mode: $misses compiles missed the cache"
  if [ "$mode" = depend ]; then
    [ "$(counter direct_cache_hit)" -eq "$compiles" ] || fail "$mode: not every hit was direct"
  fi
  if [ "$failures" -ne 0 ]; then cat "$log-second.stats" >&2; fi

  local checkout
  for checkout in "$first" "$second"; do
    if ! cmp -s <("$checkout/build-$mode/examples/site/example_site") "$source_dir/tests/compile/example_site.html"; then
      fail "$mode: the site of $checkout renders another page than tests/compile/example_site.html"
    fi
  done
}

check_mode default
check_mode depend

# A type error in a template: the compiler names the template by its relative name, at its line.
template=$second/examples/site/home.tpl
# shellcheck disable=SC2016 # the template's own "${", not the shell's
line=$(grep -n -m 1 -F '${product.name}' "$template" | cut -d: -f1)
sed -i "${line}s/\${product.name}/\${product.no_such_field}/" "$template"
if CCACHE_BASEDIR=$second cmake --build "$second/build-default" --target example_site >"$work_dir/error.log" 2>&1; then
  fail "the build with a type error in home.tpl succeeded"
else
  first_error=$(grep -m 1 ': error: ' "$work_dir/error.log" || true)
  case $first_error in
    "examples/site/home.tpl:$line:"*no_such_field*) ;;
    *) fail "the first error should name examples/site/home.tpl:$line, it is: $first_error" ;;
  esac
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed; the checkouts and logs are in $work_dir" >&2
  exit 1
fi
echo "Both checkouts give the same headers, and the second builds from the cache"
