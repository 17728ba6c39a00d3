#!/usr/bin/env bash
# Builds the example site through distcc with two distccd servers on 127.0.0.1, with ccache in
# front, once in pump mode (distcc-pump: the preprocessing goes to the servers too, with every
# header the compiles include sent along, the generated headers of the templates among them) and
# once plain (the servers get preprocessed sources); each program must render the site's page.
# Every compile must run on a server (no local fallback), and the two servers' logs must show it.
# The plain build once more, from an empty build folder, takes every compile from ccache.
#
# Usage: distcc_test.sh SOURCE_DIR WORK_DIR
# Needs cmake, ninja, g++, ccache, distcc, distccd and distcc-pump. The servers are stopped, and
# the work folder removed, however the test ends.
set -euo pipefail

source_dir=$(cd "$1" && pwd)
work_dir=$2
for program in cmake ninja ccache distcc distccd distcc-pump; do
  command -v "$program" >/dev/null || {
    echo "$program is not installed" >&2
    exit 1
  }
done

rm -rf "$work_dir"
mkdir -p "$work_dir"
work_dir=$(cd "$work_dir" && pwd)

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# A free port of 127.0.0.1, from the system.
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}

servers=()
stop_servers() {
  local pid
  for pid in "${servers[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${servers[@]}"; do
    while kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
  done
}
trap stop_servers EXIT

# Two servers, each with a log of its own; each is up once it takes a connection.
hosts=
for name in first second; do
  port=$(free_port)
  # The log goes to the server's standard error, opened here: a server started by root runs as the
  # user distccd, which may not reach the build folder (a checkout under /root, for example).
  distccd --no-detach --daemon --listen 127.0.0.1 --port "$port" --allow 127.0.0.1 --jobs 2 \
    --log-level info --log-stderr </dev/null >/dev/null 2>"$work_dir/$name.log" &
  servers+=($!)
  for _ in $(seq 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then break; fi
    sleep 0.1
  done
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || { echo "FAIL: distccd on port $port did not start"; exit 1; }
  hosts="$hosts 127.0.0.1:$port/2"
done

# No setting of the machine or the caller reaches ccache or distcc.
while IFS= read -r variable; do unset "$variable"; done < <(compgen -e | grep -E '^(CCACHE|DISTCC)_' || true)
export CCACHE_CONFIGPATH=$work_dir/ccache.conf CCACHE_DIR=$work_dir/cache CCACHE_PREFIX=distcc
: >"$CCACHE_CONFIGPATH"
# A compile that no server runs fails the build rather than running here.
export DISTCC_FALLBACK=0 DISTCC_SKIP_LOCAL_RETRY=1 DISTCC_DIR=$work_dir/distcc
mkdir -p "$DISTCC_DIR"

# Configures and builds the site in the build folder $1 (log $2), with the rest of the command line
# the wrapper it runs under (distcc-pump, or nothing).
build_site() {
  local build=$1 log=$2
  shift 2
  cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DTAMRO2CPP_BUILD_TESTS=OFF -DTAMRO2CPP_INSTALL=OFF -DTAMRO2CPP_BUILD_FORTUNES=OFF >"$log" 2>&1 &&
    "$@" cmake --build "$build" --target example_site -j4 >>"$log" 2>&1
}

# The jobs that a server's log reports done.
jobs_in() {
  local count
  count=$(grep -c 'COMPILE_OK' "$1") || true
  echo "${count:-0}"
}

pump_mode="pump mode and plain"
for mode in pump plain; do
  if [ "$mode" = pump ]; then
    export DISTCC_HOSTS="${hosts# } "
    DISTCC_HOSTS=$(sed 's|/2 |/2,cpp,lzo |g; s| $||' <<<"$DISTCC_HOSTS")
    wrapper=(distcc-pump)
  else
    export DISTCC_HOSTS=${hosts# }
    wrapper=()
  fi
  rm -rf "$CCACHE_DIR"
  before=$(($(jobs_in "$work_dir/first.log") + $(jobs_in "$work_dir/second.log")))
  build=$work_dir/$mode
  if ! build_site "$build" "$work_dir/$mode.txt" "${wrapper[@]}"; then
    tail -n 40 "$work_dir/$mode.txt"
    fail "$mode: the build through distcc failed"
    continue
  fi
  after=$(($(jobs_in "$work_dir/first.log") + $(jobs_in "$work_dir/second.log")))
  compiles=$(grep -c 'Building CXX object' "$work_dir/$mode.txt" || true)
  [ $((after - before)) -eq "$compiles" ] ||
    fail "$mode: the servers report $((after - before)) compiles of the build's $compiles"
  if [ "$mode" = pump ]; then
    grep -q 'servers in pump mode' "$work_dir/$mode.txt" || fail "pump: the build did not run in pump mode"
  fi
  # A compile that pump mode gives up on is preprocessed here instead, with a warning. The include
  # server of distcc 3.4 (Debian 12's distcc-pump) fails on Python 3.10 and later, for every
  # compile: then pump mode cannot be had here, which is said rather than failed.
  if [ "$mode" = pump ] && grep -q 'PY_SSIZE_T_CLEAN macro must be defined' "$work_dir/$mode.txt"; then
    pump_mode="pump mode with headers preprocessed here, and plain"
    echo "pump: SKIPPED: the include server of this distcc-pump fails on $(/usr/bin/python3 --version)" \
      "(PY_SSIZE_T_CLEAN); its compiles were preprocessed here and compiled on the servers"
  elif grep -E 'distcc\[[0-9]+\].*(Warning|ERROR)' "$work_dir/$mode.txt"; then
    fail "$mode: distcc warned"
  fi
  "$build/examples/site/example_site" >"$work_dir/$mode.html"
  cmp -s "$work_dir/$mode.html" "$source_dir/tests/compile/example_site.html" ||
    fail "$mode: the site renders another page: $(diff "$source_dir/tests/compile/example_site.html" "$work_dir/$mode.html" | head -n 10)"
  echo "$mode: $compiles compiles on the two servers, the page is the site's"
done
[ "$(jobs_in "$work_dir/first.log")" -gt 0 ] && [ "$(jobs_in "$work_dir/second.log")" -gt 0 ] ||
  fail "one of the servers ran no compile: $(jobs_in "$work_dir/first.log") and $(jobs_in "$work_dir/second.log")"

# The plain build once more from an empty folder, through its cache: every compile a hit.
ccache --zero-stats >/dev/null
rm -rf "$work_dir/plain"
build_site "$work_dir/plain" "$work_dir/again.txt" || { tail -n 40 "$work_dir/again.txt"; fail "the build again failed"; }
misses=$(ccache --print-stats | awk -F'\t' '$1 == "cache_miss" { print $2 }')
[ "${misses:-1}" = 0 ] || fail "the build again missed the cache $misses times"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed; the builds and the servers' logs are in $work_dir" >&2
  exit 1
fi
rm -rf "$work_dir"
echo "The site builds through distcc, in $pump_mode, and renders its page"
