#!/usr/bin/env bash
# Unpacks the Windows package (the CPack ZIP) and builds a project against it as a Windows user's
# project would find it: the runtime consumer of the package tests, cross-compiled with MinGW-w64,
# its template translated at build time by the package's tamro2cpp.exe under Wine (through
# TAMRO2CPP_LAUNCHER), and run under Wine; its page must be the one that the Linux build renders.
#
# Usage: zip_consumer_test.sh ZIP SOURCE_DIR WORK_DIR
# Wine's prefix and server are the caller's (WINEPREFIX, a server already running).
set -euo pipefail
zip=$(realpath "$1")
source_dir=$(cd "$2" && pwd)
work_dir=$3

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

rm -rf "$work_dir"
mkdir -p "$work_dir/unpacked"
work_dir=$(cd "$work_dir" && pwd)
(cd "$work_dir/unpacked" && cmake -E tar xf "$zip")
name=$(basename "$zip" .zip)
prefix=$work_dir/unpacked/$name
[ -d "$prefix" ] || { echo "FAIL: $zip holds no folder $name"; ls "$work_dir/unpacked"; exit 1; }
for file in bin/tamro2cpp.exe bin/tamro2cpp-lsp.exe include/tamro/terminal.h include/tamro/html_serializer.h \
  lib/cmake/tamro2cpp/tamro2cppConfig.cmake lib/cmake/tamro2cpp/tamro2cpp_add_templates.cmake \
  share/doc/tamro2cpp/LICENSE; do
  [ -f "$prefix/$file" ] || fail "the package has no $file"
done
version=$(sed -n 's/^project(tamro2cpp VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
for program in tamro2cpp tamro2cpp-lsp; do
  printed=$(wine "$prefix/bin/$program.exe" --version </dev/null | tr -d '\r')
  [ "$printed" = "$program $version" ] || fail "$program.exe --version printed [$printed], not [$program $version]"
done

# A cross build looks for packages under the toolchain's root alone, so the package's folder is
# named directly; on Windows, CMAKE_PREFIX_PATH set to the unpacked folder does it.
build=$work_dir/build
if ! cmake -S "$source_dir/tests/package/runtime_consumer" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -Dtamro2cpp_DIR:PATH="$prefix/lib/cmake/tamro2cpp" -DTAMRO2CPP_LAUNCHER=wine >"$work_dir/configure.log" 2>&1; then
  cat "$work_dir/configure.log"
  echo "FAIL: the project does not configure against the package"
  exit 1
fi
tool=$(sed -n 's/^tamro2cpp_DIR:PATH=//p' "$build/CMakeCache.txt")
[ "$tool" = "$prefix/lib/cmake/tamro2cpp" ] || fail "the project took the package from [$tool]"
# The translation runs the package's tool, found beside its CMake files, through the launcher.
(cd "$build" && ninja -t commands receipt) | grep -qF "wine $prefix/bin/tamro2cpp.exe --output" ||
  fail "the template is not translated by wine $prefix/bin/tamro2cpp.exe: $(cd "$build" && ninja -t commands receipt)"
if ! cmake --build "$build" >"$work_dir/build.log" 2>&1; then
  cat "$work_dir/build.log"
  echo "FAIL: the project does not build against the package"
  exit 1
fi
grep -q 'Translating template templates/receipt.tpl' "$work_dir/build.log" || fail "no template was translated"

# The program prints in text mode, in which Windows ends lines with CR LF.
wine "$build/receipt.exe" </dev/null | tr -d '\r' >"$work_dir/page.txt" || fail "receipt.exe failed under Wine"
if ! cmp -s "$work_dir/page.txt" "$source_dir/tests/package/expected/runtime_consumer.txt"; then
  diff -u "$source_dir/tests/package/expected/runtime_consumer.txt" "$work_dir/page.txt" | head -n 20
  fail "the program renders another page than the Linux build"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed; the project is in $work_dir" >&2
  exit 1
fi
echo "A project builds against $name and renders its page under Wine"
