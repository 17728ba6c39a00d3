#!/usr/bin/env bash
# Vim and Neovim find the editor files of an installed tree: a template opened in either gets the
# filetype tamro, the syntax tamro and, on :compiler tamro2cpp, the tool's compiler settings.
# Neovim takes the tree as one of its data folders (XDG_DATA_DIRS, which holds /usr/share and
# /usr/local/share by default); Vim has the tree's vimfiles folder on its runtime path, as Debian's
# Vim has /usr/share/vim/vimfiles.
#
# Usage: editor_files_test.sh PREFIX WORK_DIR
set -euo pipefail
prefix=$(cd "$1" && pwd)
work=$2

rm -rf "$work"
mkdir -p "$work/home"
trap 'rm -rf "$work"' EXIT
work=$(cd "$work" && pwd)
# shellcheck disable=SC2016 # the template's own "$", not the shell's
printf '%s\n' '% namespace site {' '$class page' '% void render() {' 'Hello ${name}' '% }' '$endclass' '% }' \
  >"$work/page.tpl"
# What each editor reports of the template: its filetype, syntax and compiler.
report='&filetype . " " . get(b:, "current_syntax", "-") . " " . get(b:, "current_compiler", "-")'
expected="tamro tamro tamro2cpp"

failures=0
for editor in vim nvim; do
  if ! command -v "$editor" >/dev/null; then
    echo "FAIL: $editor is not installed"
    failures=$((failures + 1))
    continue
  fi
  rm -f "$work/seen"
  if [ "$editor" = vim ]; then
    (cd "$work" && HOME="$work/home" timeout 60 vim -N -u NONE -i NONE -es \
      --cmd "set runtimepath^=$prefix/share/vim/vimfiles" -c 'filetype on' -c 'syntax on' -c 'edit page.tpl' \
      -c 'compiler tamro2cpp' -c "call writefile([$report], 'seen')" -c 'qa!' </dev/null) || true
  else
    (cd "$work" && HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data" \
      XDG_STATE_HOME="$work/home/state" XDG_CACHE_HOME="$work/home/cache" XDG_DATA_DIRS="$prefix/share" \
      timeout 60 nvim --headless -i NONE -n page.tpl -c 'compiler tamro2cpp' \
      -c "call writefile([$report], 'seen')" -c 'qa!' </dev/null >/dev/null 2>&1) || true
  fi
  seen=$(cat "$work/seen" 2>/dev/null || echo "nothing")
  if [ "$seen" = "$expected" ]; then
    echo "ok: $editor: $seen"
  else
    echo "FAIL: $editor: expected filetype, syntax and compiler [$expected], got [$seen]"
    failures=$((failures + 1))
  fi
done
exit "$failures"
