#!/usr/bin/env bash
# Runs the lines of docs/windows.md that start Wine's server and its services, as a user would on a
# new home folder (no WINEPREFIX, no ~/.wine), and checks that Wine then runs a program. The home
# folder, its prefix and the server's own folder are removed at the end.
#
# Usage: wine_start_test.sh WINDOWS_MD
set -euo pipefail
source "$(dirname "$0")/../package/readme_blocks.sh"
block=$(block_after "$1" "Start Wine's server and its services once" '```sh')
[ -n "$block" ] || { echo "FAIL: $1 has no block that starts Wine"; exit 1; }

home=$(mktemp -d)
server_folder=$(mktemp -d)
stop() {
  HOME=$home TMPDIR=$server_folder timeout 60 wineserver -k 2>/dev/null || true
  HOME=$home TMPDIR=$server_folder timeout 60 wineserver -w 2>/dev/null || true
  rm -rf "$home" "$server_folder"
}
trap stop EXIT

status=0
env -u WINEPREFIX HOME="$home" TMPDIR="$server_folder" timeout 300 bash -euo pipefail -c "$block" || status=$?
[ "$status" -eq 0 ] || { echo "FAIL: the block ended with status $status"; exit 1; }
[ -d "$home/.wine/drive_c" ] || { echo "FAIL: the block made no prefix in ~/.wine"; exit 1; }
printed=$(env -u WINEPREFIX HOME="$home" TMPDIR="$server_folder" timeout 60 wine cmd /c echo started </dev/null \
  2>"$home/wine.log" | tr -d '\r')
[ "$printed" = started ] || { cat "$home/wine.log"; echo "FAIL: Wine printed [$printed] after the block"; exit 1; }
echo "The Wine lines of $1 start Wine on a new home folder"
