#!/usr/bin/env bash
# Runs Neovim headless with its built-in LSP client on a broken template (client_test.lua).
#
# Usage: run.sh NVIM SERVER WORK_DIR
set -euo pipefail
nvim=$1
server=$2
work=$3
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$work"
mkdir -p "$work/home"
printf '%s\n' '% namespace site {' '$class page' '% void render() {' 'Hello ${name' '% }' '$endclass' '% }' \
  >"$work/broken.tpl"

# TAMRO2CPP_TEST_WRAPPER, when set, goes in front of the server's command line.
if [ -n "${TAMRO2CPP_TEST_WRAPPER:-}" ]; then
  printf '#!/bin/sh\nexec %s "%s" "$@"\n' "$TAMRO2CPP_TEST_WRAPPER" "$server" >"$work/server"
  chmod +x "$work/server"
  server=$work/server
fi

# A home and state folders of its own, so that no user configuration or shada file is read.
status=0
HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data" \
  XDG_STATE_HOME="$work/home/state" XDG_CACHE_HOME="$work/home/cache" \
  TAMRO_LSP="$server" TEST_DIR="$work" RESULT="$work/result" \
  timeout 90 "$nvim" --headless -u NONE -i NONE -n -c "luafile $here/client_test.lua" </dev/null \
  >"$work/nvim.log" 2>&1 || status=$?

cat "$work/result" 2>/dev/null || true
if [ $status -ne 0 ]; then
  echo "nvim ended with status $status"
  cat "$work/nvim.log"
  exit 1
fi
[ "$(tail -n 1 "$work/result" 2>/dev/null)" = passed ]
