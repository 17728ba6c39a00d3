#!/usr/bin/env bash
# Runs Neovim headless with the README's Neovim snippet as its init.lua and tamro2cpp-lsp on PATH,
# opens a broken template and checks what the snippet promises (neovim_snippet_check.lua): once with
# the snippet alone, and once with the editor files installed as the package installs them (in
# share/nvim/site of a data folder), whose ftdetect file sets the filetype a second time.
#
# Usage: neovim_snippet_test.sh DOCUMENT NVIM SERVER WORK_DIR [MARKER]
# The snippet is the first Lua block after the first line of DOCUMENT that holds MARKER (by default
# the README's).
set -euo pipefail
readme=$1
nvim=$2
server=$3
work=$4
# shellcheck disable=SC2016 # Markdown's backquotes, not the shell's
marker=${5:-'built-in client, in `init.lua`'}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/readme_blocks.sh"

rm -rf "$work"
mkdir -p "$work/home/config/nvim" "$work/bin"
trap 'rm -rf "$work"' EXIT
block_after "$readme" "$marker" '```lua' >"$work/home/config/nvim/init.lua"
[ -s "$work/home/config/nvim/init.lua" ] || {
  echo "FAIL: $readme has no Neovim snippet after \"$marker\""
  exit 1
}
ln -s "$(realpath "$server")" "$work/bin/tamro2cpp-lsp"
# shellcheck disable=SC2016 # the template's own "$", not the shell's
printf '%s\n' '% namespace site {' '$class page' '% void render() {' 'Hello ${name' '% }' '$endclass' '% }' \
  >"$work/broken.tpl"

# The editor files where the package puts them for Neovim.
mkdir -p "$work/installed/share/nvim/site" "$work/none"
cp -R "$here/../../editors/vim/." "$work/installed/share/nvim/site/"

# A home and state folders of its own: the snippet is the whole configuration, and the data folders
# are the case's alone.
failures=0
for case in "snippet alone:$work/none" "editor files installed:$work/installed/share"; do
  name=${case%%:*}
  data_dirs=${case#*:}
  status=0
  rm -f "$work/result"
  (cd "$work" && HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data" \
    XDG_STATE_HOME="$work/home/state" XDG_CACHE_HOME="$work/home/cache" XDG_DATA_DIRS="$data_dirs" \
    PATH="$work/bin:$PATH" RESULT="$work/result" timeout 90 "$nvim" --headless -i NONE -n broken.tpl \
    -c "luafile $here/neovim_snippet_check.lua" </dev/null >"$work/nvim.log" 2>&1) || status=$?
  echo "== $name"
  cat "$work/result" 2>/dev/null || true
  if [ "$status" -ne 0 ]; then
    echo "nvim ended with status $status"
    cat "$work/nvim.log"
    failures=$((failures + 1))
  elif [ "$(tail -n 1 "$work/result" 2>/dev/null)" != passed ]; then
    failures=$((failures + 1))
  fi
done
exit "$failures"
