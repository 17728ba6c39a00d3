#!/usr/bin/env bash
# Every option that the tool accepts is documented wherever its options are listed: the help gives
# the usage line of usage errors first and then a line for each option, and the man page's
# synopsis, the README's command line and its table of options name each one.
#
# Usage: options_test.sh TOOL SOURCE_DIR
set -euo pipefail
tool=$1
source_dir=$2

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The options, as the scanner of the command line compares its arguments with them.
options=$(grep -ohE 'argument == "--[a-z-]+"' "$source_dir"/driver/*.cpp | sed -E 's/.*"(.*)"/\1/' | sort -u)
[ -n "$options" ] || fail "found no options in driver/"

help=$("$tool" --help)
usage=$("$tool" 2>&1 >/dev/null | tail -n 1) || true
[ "$(head -n 1 <<<"$help")" = "$usage" ] || fail "the help's first line is not the usage line [$usage]"
below_usage=$(tail -n +2 <<<"$help")

synopsis=$(sed -n '/^\.SH SYNOPSIS/,/^\.SH DESCRIPTION/p' "$source_dir/man/tamro2cpp.1" | sed 's/\\-/-/g')
readme_usage=$(awk '/^## Command line/ { found = 1; next } found && /^```/ { if (inside) exit; inside = 1; next }
  inside { print }' "$source_dir/README.md")
readme_table=$(awk '/^## Command line/ { found = 1; next } found && /^## / { exit } found && /^\| `--/ { print }' \
  "$source_dir/README.md")

for option in $options; do
  grep -qE -- "^ +$option( |,|$)" <<<"$below_usage" || fail "the help has no line for $option"
  grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" <<<"$synopsis" || fail "the man page's synopsis lacks $option"
  grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" <<<"$readme_usage" || fail "the README's command line lacks $option"
  grep -qF -- "\`$option" <<<"$readme_table" || fail "the README's table of options lacks $option"
done

[ "$failures" -eq 0 ] || exit 1
echo "Every option is in the help, the man page's synopsis and the README:" "$(xargs <<<"$options")"
