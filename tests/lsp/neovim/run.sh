#!/usr/bin/env bash
# Runs Neovim headless with its built-in LSP client on a broken template, on a class left open (its
# quick fix) and, with clangd, on a template with C++ errors (client_test.lua).
#
# Usage: run.sh NVIM SERVER WORK_DIR
set -euo pipefail
nvim=$1
server=$2
work=$3
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$work"
mkdir -p "$work/home"
trap 'rm -rf "$work"' EXIT
printf '%s\n' '% namespace site {' '$class page' '% void render() {' 'Hello ${name' '% }' '$endclass' '% }' \
  >"$work/broken.tpl"
# A class that is never closed, which the server's quick fix closes.
printf '%s\n' '% namespace site {' '$class page' '% void render() {' '% }' '% }' >"$work/open.tpl"
# A template with a misspelt member of its data type, for clangd, and the compile database of its
# project, which gives clangd the flags of the build and keeps it from searching outside.
printf '%s\n' '#pragma once' '#include <string>' 'struct post {' '  std::string title;' '};' >"$work/model.h"
printf '%s\n' '% #include "model.h"' '% // tamro: data post' '$class page' '% void render() {' \
  '<li>${data.titel}</li>' '% }' '$endclass' >"$work/page.tpl"
printf '#include "model.h"\n' >"$work/main.cpp"
runtime=$(cd "$here/../../../runtime/include" && pwd)
printf '[{"directory": "%s", "file": "%s/main.cpp", "arguments": ["c++", "-std=c++17", "-I%s", "-c", "%s/main.cpp"]}]\n' \
  "$work" "$work" "$runtime" "$work" >"$work/compile_commands.json"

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
  timeout 150 "$nvim" --headless -u NONE -i NONE -n -c "luafile $here/client_test.lua" </dev/null \
  >"$work/nvim.log" 2>&1 || status=$?

cat "$work/result" 2>/dev/null || true
if [ $status -ne 0 ]; then
  echo "nvim ended with status $status"
  cat "$work/nvim.log"
  exit 1
fi
[ "$(tail -n 1 "$work/result" 2>/dev/null)" = passed ]
