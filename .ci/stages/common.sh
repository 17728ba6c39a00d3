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
