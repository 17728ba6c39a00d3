#!/usr/bin/env bash
# Checks a man page against its program: it renders without warnings, has the given sections, names
# the version that the program prints, and holds every option and setting of its help. Given the
# source folder (for the tool), it also holds the usage line and every diagnostic message that the
# sources write.
#
# Usage: man_page_test.sh MAN_PAGE PROGRAM "SECTION..." [SOURCE_DIR]
set -euo pipefail

man_page=$1
program=$2
sections=$3
source_dir=${4:-}

if ! command -v groff >/dev/null; then
  echo "groff is not installed (Debian package groff-base)"
  exit 77
fi

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

warnings=$(groff -man -Tutf8 -ww -z "$man_page" 2>&1)
[ -z "$warnings" ] || fail "groff warns: $warnings"

# Plain text on long lines without hyphenation, so that every message stays whole.
rendered=$(groff -man -Tascii -rLL=300n -rHY=0 -P-cbou "$man_page")

holds() {
  grep -qF -- "$1" <<<"$rendered" || fail "the man page lacks: $1"
}

while IFS= read -r section; do
  grep -qx -- "$section" <<<"$rendered" || fail "the man page has no section $section"
done < <(tr ',' '\n' <<<"$sections")

version=$("$program" --version)
title_version=$(sed -n 's/^\.TH [^ ]* [^ ]* "[^"]*" "\([^"]*\)".*/\1/p' "$man_page")
[ "$title_version" = "$version" ] || fail "the title names [$title_version], the program prints [$version]"

help=$("$program" --help)
words=$(grep -oE -- '--[a-z-]+|tamro\.[A-Za-z]+' <<<"$help" | sort -u)
[ -n "$words" ] || fail "found no options in the help"
for word in $words; do
  holds "$word"
done

if [ -z "$source_dir" ]; then
  [ "$failures" -eq 0 ] || { echo "$failures check(s) of $man_page failed" >&2; exit 1; }
  echo "The man page agrees with the program"
  exit 0
fi
holds "$(head -n 1 <<<"$help")"

# The fixed text of every diagnostic: the messages of template errors, usage errors and file
# errors, and the lines of the error report.
messages=$(grep -ohE '(parse_error|usage_error|run_failure|report_failure|std::string)\("[^"]*"|(\?|cerr <<) "[^"]*"' \
  "$source_dir"/reader/*.cpp "$source_dir"/driver/*.cpp | sed -E 's/^[^"]*"//; s/"$//; s/ +$//'
  grep -ohE '"[^"]*"' "$source_dir"/reader/messages.h | sed -E 's/^"//; s/"$//; s/ +$//')
messages=$(sort -u <<<"$messages")
[ -n "$messages" ] || fail "found no diagnostic messages in the sources"
while IFS= read -r message; do
  holds "$message"
done <<<"$messages"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) of $man_page failed" >&2
  exit 1
fi
echo "The man page agrees with the tool"
