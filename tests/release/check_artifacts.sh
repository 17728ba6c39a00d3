#!/usr/bin/env bash
# Checks the artifacts of a release in one folder: each is there once, SHA256SUMS holds each one's
# sum, and every artifact, and every program and man page inside it, names the version of
# CMakeLists.txt's project(): the Debian package's control file and its programs' --version, the
# Windows ZIP's folder and (under Wine, when Wine is there) its programs' --version, the .vsix's
# manifest, the source tarball's folder and its CMakeLists.txt, and the man pages of each.
#
# Usage: check_artifacts.sh ARTIFACT_DIR SOURCE_DIR
set -euo pipefail
artifacts=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
version=$(sed -n 's/^project(tamro2cpp VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
[ -n "$version" ] || { echo "FAIL: no version in $source_dir/CMakeLists.txt"; exit 1; }

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
expect() {
  [ "$2" = "$3" ] || fail "$1: [$2], not [$3]"
}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The one file of the folder that matches the pattern.
one() {
  local found=("$artifacts"/$1)
  [ ${#found[@]} -eq 1 ] && [ -f "${found[0]}" ] || { fail "not one file $1: ${found[*]}"; return 1; }
  echo "${found[0]}"
}
# The version that a man page's title line names for the program.
man_version() {
  sed -n "s/^\\.TH .* \"$2 \\([0-9.]*\\)\" .*/\\1/p" "$1"
}

deb=$(one "tamro2cpp_${version}_*.deb") || true
zip=$(one "tamro2cpp-$version-windows-*.zip") || true
vsix=$(one "tamro-$version.vsix") || true
tarball=$(one "tamro2cpp-$version.tar.gz") || true

(cd "$artifacts" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not hold the artifacts' sums"
listed=$(awk '{ print $2 }' "$artifacts/SHA256SUMS" | sort | xargs)
present=$(cd "$artifacts" && ls | grep -vx SHA256SUMS | sort | xargs)
expect "the files that SHA256SUMS lists" "$listed" "$present"

if [ -n "$deb" ]; then
  expect "the Debian package's version" "$(dpkg-deb -f "$deb" Version)" "$version"
  dpkg-deb -x "$deb" "$scratch/deb"
  for program in tamro2cpp tamro2cpp-lsp; do
    expect "$program --version in the Debian package" "$("$scratch/deb/usr/bin/$program" --version)" "$program $version"
    gzip -dc "$scratch/deb/usr/share/man/man1/$program.1.gz" >"$scratch/$program.1"
    expect "the Debian package's man page of $program" "$(man_version "$scratch/$program.1" "$program")" "$version"
  done
fi

if [ -n "$zip" ]; then
  mkdir "$scratch/zip"
  (cd "$scratch/zip" && cmake -E tar xf "$zip")
  folder=$(basename "$zip" .zip)
  [ -d "$scratch/zip/$folder" ] || fail "the ZIP holds no folder $folder"
  for program in tamro2cpp tamro2cpp-lsp; do
    [ -f "$scratch/zip/$folder/bin/$program.exe" ] || fail "the ZIP has no bin/$program.exe"
    if command -v wine >/dev/null; then
      # Into a file: a Wine server started by this run would hold a pipe open.
      WINEDEBUG=-all timeout 120 wine "$scratch/zip/$folder/bin/$program.exe" --version </dev/null \
        >"$scratch/$program.txt" 2>/dev/null || true
      expect "$program.exe --version in the ZIP" "$(tr -d '\r' <"$scratch/$program.txt")" "$program $version"
    fi
  done
  grep -q "PACKAGE_VERSION \"$version\"" "$scratch/zip/$folder/lib/cmake/tamro2cpp/tamro2cppConfigVersion.cmake" ||
    fail "the ZIP's CMake package is not of version $version"
  command -v wine >/dev/null || echo "(no Wine: the ZIP's programs were not run)"
fi

if [ -n "$vsix" ]; then
  python3 -m zipfile -e "$vsix" "$scratch/vsix"
  manifest_version=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["version"])' \
    "$scratch/vsix/extension/package.json")
  expect "the .vsix's manifest" "$manifest_version" "$version"
fi

if [ -n "$tarball" ]; then
  mkdir "$scratch/source"
  tar -xzf "$tarball" -C "$scratch/source"
  expect "the source tarball's folders" "$(ls "$scratch/source")" "tamro2cpp-$version"
  packed=$(sed -n 's/^project(tamro2cpp VERSION \([0-9.]*\).*/\1/p' "$scratch/source/tamro2cpp-$version/CMakeLists.txt")
  expect "the source tarball's CMakeLists.txt" "$packed" "$version"
  for program in tamro2cpp tamro2cpp-lsp; do
    expect "the source tarball's man page of $program" \
      "$(man_version "$scratch/source/tamro2cpp-$version/man/$program.1" "$program")" "$version"
  done
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) of the artifacts in $artifacts failed" >&2
  exit 1
fi
echo "The artifacts in $artifacts are whole and all of version $version"
