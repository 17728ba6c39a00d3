#!/usr/bin/env bash
# Runs Neovim headless with the README's Neovim snippet as its init.lua and tamro2cpp-lsp on PATH,
# opens a broken template and checks what the snippet promises (neovim_snippet_check.lua).
#
# Usage: neovim_snippet_test.sh README NVIM SERVER WORK_DIR
set -euo pipefail
readme=$1
nvim=$2
server=$3
work=$4
here=$(cd "$(dirname "$0")" && pwd)
source "$here/readme_blocks.sh"

rm -rf "$work"
mkdir -p "$work/home/config/nvim" "$work/bin"
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC2016 # Markdown's backquotes, not the shell's
block_after "$readme" 'built-in client, in `init.lua`' '```lua' >"$work/home/config/nvim/init.lua"
[ -s "$work/home/config/nvim/init.lua" ] || {
  echo "FAIL: the README has no Neovim snippet"
  exit 1
}
ln -s "$(realpath "$server")" "$work/bin/tamro2cpp-lsp"
# shellcheck disable=SC2016 # the template's own "$", not the shell's
printf '%s\n' '% namespace site {' '$class page' '% void render() {' 'Hello ${name' '% }' '$endclass' '% }' \
  >"$work/broken.tpl"

# A home and state folders of its own: the snippet is the whole configuration.
status=0
(cd "$work" && HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data" \
  XDG_STATE_HOME="$work/home/state" XDG_CACHE_HOME="$work/home/cache" PATH="$work/bin:$PATH" \
  RESULT="$work/result" timeout 90 "$nvim" --headless -i NONE -n broken.tpl \
  -c "luafile $here/neovim_snippet_check.lua" </dev/null >"$work/nvim.log" 2>&1) || status=$?

cat "$work/result" 2>/dev/null || true
if [ "$status" -ne 0 ]; then
  echo "nvim ended with status $status"
  cat "$work/nvim.log"
  exit 1
fi
[ "$(tail -n 1 "$work/result" 2>/dev/null)" = passed ]
