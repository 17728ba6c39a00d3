#!/usr/bin/env bash
# Checks the language server's man page against the server: it renders without warnings, names the
# version that the server prints, and holds every option and setting of the help.
#
# Usage: man_page_test.sh MAN_PAGE SERVER
set -euo pipefail
man_page=$1
server=$2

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
rendered=$(groff -man -Tascii -rLL=300n -rHY=0 -P-cbou "$man_page")

version=$("$server" --version)
title_version=$(sed -n 's/^\.TH [^ ]* [^ ]* "[^"]*" "\([^"]*\)".*/\1/p' "$man_page")
[ "$title_version" = "$version" ] || fail "the title names [$title_version], the server prints [$version]"

help=$("$server" --help)
for word in $(grep -oE -- '--[a-z-]+|tamro\.[A-Za-z]+' <<<"$help" | sort -u); do
  grep -qF -- "$word" <<<"$rendered" || fail "the man page lacks: $word"
done
for section in NAME SYNOPSIS DESCRIPTION OPTIONS SETTINGS "EXIT STATUS" EDITORS; do
  grep -qx -- "$section" <<<"$rendered" || fail "the man page has no section $section"
done
if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "The man page agrees with the server"
