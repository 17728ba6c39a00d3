# What .ci/run and every stage start with; sourced, not a stage itself (it is not executable).
# Each stage can run alone on a fresh machine: it installs every Debian package it uses, after an
# `apt-get update` of its own, and configures any build folder it uses.
#
#   . "$(dirname "$0")/common.sh"      (from a stage; .ci/run sources .ci/stages/common.sh)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."

ci_name=$(basename "$0")
export DEBIAN_FRONTEND=noninteractive

# What configuring, building and testing the release and asan presets takes: the compilers, the
# build tools, the test libraries and the programs that the test groups run.
release_build_packages=(g++ clang cmake ninja-build make libgtest-dev libgmock-dev nlohmann-json3-dev
  python3 groff-base neovim clangd pkg-config libboost-dev libsqlite3-dev sqlite3 curl)

# Installs Debian packages, the package lists brought up to date first. Without root, packages that
# are all installed already pass, and a missing one stops the stage with one line that names it.
install_packages() {
  if [ "$(id -u)" -ne 0 ]; then
    local missing=() package
    for package in "$@"; do
      dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "$ci_name: needs the Debian packages ${missing[*]}, which only root can install"
    exit 1
  fi
  timeout 600 apt-get update -qq
  timeout 1800 apt-get install -y -qq --no-install-recommends "$@" >/dev/null
}

# Stops the stage with one line when a program it needs cannot be found.
#   need_program PROGRAM 'WHERE IT COMES FROM'
need_program() {
  command -v "$1" >/dev/null || {
    echo "$ci_name: $1 not found ($2)"
    exit 1
  }
}

# Builds the named targets of build/release (everything without a name), configuring the folder
# first when no earlier step has.
build_release() {
  [ -f build/release/CMakeCache.txt ] || timeout 300 cmake --preset release >/dev/null
  timeout 1800 cmake --build --preset release ${1:+--target "$@"}
}

# Wine for a stage's Windows programs, as docs/windows.md starts it: a prefix of the stage's own in
# the folder given (by default in the temporary folder below), and one server kept running for all
# the runs, so that each start of a Windows program is quick. The server's folder (its socket and
# lock) and what the steps keep in TMPDIR go into a temporary folder of the stage's own, kept short
# for the socket's path. The services that the prefix starts stay with the server: they must not
# hold the output of a build step or a test, so the server starts first and they start with nothing
# to hold. stop_wine stops the server and removes the temporary folder; the stage's exit trap calls
# it too.
#   trap stop_wine EXIT
#   start_wine [PREFIX]
start_wine() {
  wine_temporary=$(mktemp -d)
  export TMPDIR=$wine_temporary WINEPREFIX=${1:-$wine_temporary/wine} WINEDEBUG=-all \
    WINEDLLOVERRIDES='mscoree,mshtml='
  mkdir -p "$WINEPREFIX"
  timeout 60 wineserver -p </dev/null >/dev/null 2>&1
  timeout 300 wineboot -i </dev/null >/dev/null 2>&1
}
stop_wine() {
  # Nothing of a Wine that start_wine did not start.
  [ -n "${wine_temporary:-}" ] || return 0
  if [ -d "$WINEPREFIX" ]; then
    timeout 60 wineserver -k 2>/dev/null || true
    timeout 60 wineserver -w 2>/dev/null || true
  fi
  rm -rf "$wine_temporary"
}
