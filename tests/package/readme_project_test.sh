#!/usr/bin/env bash
# Runs the README's "Use it in your project" blocks as a user would, with a home folder of its own:
# the install block in the source folder, then the project block in an empty folder, and checks
# what the project prints and that it found the package in the home folder's ~/.local.
# Given an unpacked package root (such as the folder that `dpkg -x` filled), it runs the project
# block alone against that root's usr folder, which the home folder's ~/.local then names.
#
# Usage: readme_project_test.sh README SOURCE_DIR WORK_DIR [PACKAGE_ROOT]
set -euo pipefail
readme=$(realpath "$1")
source_dir=$2
work_dir=$3
package_root=${4:-}
source "$(dirname "$0")/readme_blocks.sh"

install_block=$(block_after "$readme" 'Install the tool, its CMake package and the runtime headers into a prefix' '```sh')
project_block=$(block_after "$readme" 'made and built by this block' '```sh')
[ -n "$install_block" ] && [ -n "$project_block" ] || {
  echo "FAIL: the README has no install block or no project block"
  exit 1
}

rm -rf "$work_dir"
mkdir -p "$work_dir/home" "$work_dir/folder"
work_dir=$(cd "$work_dir" && pwd)
export HOME=$work_dir/home

if [ -n "$package_root" ]; then
  ln -s "$(cd "$package_root" && pwd)/usr" "$HOME/.local"
else
  if ! (cd "$source_dir" && bash -euo pipefail -c "$install_block") >"$work_dir/install.log" 2>&1; then
    cat "$work_dir/install.log"
    echo "FAIL: the install block failed"
    exit 1
  fi
fi

status=0
(cd "$work_dir/folder" && bash -euo pipefail -c "$project_block") >"$work_dir/project.log" 2>&1 || status=$?
failures=0
if [ "$status" -ne 0 ]; then
  cat "$work_dir/project.log"
  echo "FAIL: the project block failed with status $status"
  failures=1
fi
expected='<p>Hello Ada &amp; Bob!</p>'
printed=$(tail -n 1 "$work_dir/project.log")
if [ "$printed" != "$expected" ]; then
  echo "FAIL: the project printed [$printed], the README says [$expected]"
  failures=1
fi
grep -q '^It prints `<p>Hello Ada &amp; Bob!</p>`' "$readme" || {
  echo "FAIL: the README does not say what the project prints"
  failures=1
}
package_dir=$(sed -n 's/^tamro2cpp_DIR:PATH=//p' "$work_dir/folder/hello/build/CMakeCache.txt" 2>/dev/null || true)
if [ "$package_dir" != "$HOME/.local/lib/cmake/tamro2cpp" ]; then
  echo "FAIL: the project took the package from [$package_dir], not from ~/.local"
  failures=1
fi
[ "$failures" -eq 0 ] && echo "The README's project builds against ${package_root:-the installed tree} and prints its page"
exit "$failures"
