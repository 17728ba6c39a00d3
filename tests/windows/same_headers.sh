#!/usr/bin/env bash
# Translates every template of the repository with two builds of tamro2cpp (the Linux build
# and the Windows build under Wine) and checks that they agree byte for byte: the header on
# standard output and in an --output file, standard error and the exit status, under several
# option sets. The runs go in parallel, since each Wine start is slow.
#
#   same_headers.sh 'LINUX_TOOL' 'WINDOWS_TOOL_COMMAND' ROOT WORK_DIR [JOBS]
#
# Each tool is a command line, split at blanks (for example "wine /path/tamro2cpp.exe"). The
# templates are named relative to ROOT, where the tools run, so that names agree.
set -u

if [ $# -lt 4 ]; then
  echo "usage: same_headers.sh 'LINUX_TOOL' 'WINDOWS_TOOL_COMMAND' ROOT WORK_DIR [JOBS]" >&2
  exit 2
fi
export first_tool=$1 second_tool=$2
root=$3
work_dir=$4
jobs=${5:-4}
rm -rf "$work_dir"
mkdir -p "$work_dir"
work_dir=$(cd "$work_dir" && pwd)
export work_dir

# One template under the options: both tools, and the differences when they disagree, into the
# run's own report.
# A disagreement is looked at once more: under load, Wine has been seen to end a run with its
# status but without what it wrote to standard error, about once in a thousand runs. The second
# look is reported, so that such a run stays visible; one that disagrees twice fails.
compare_one() {
  if ! compare_runs "$@" >"$work_dir/$1.report"; then
    mv "$work_dir/$1.report" "$work_dir/$1.first_report"
    if compare_runs "$@" >"$work_dir/$1.report"; then
      echo "note: $2 (${3}) disagreed once and agreed when run again:" >"$work_dir/$1.report"
      head -n 8 "$work_dir/$1.first_report" >>"$work_dir/$1.report"
    else
      return 1
    fi
  fi
}
compare_runs() {
  local index=$1 file=$2 options=$3 tool side failed=0
  local -a command option_words
  read -r -a option_words <<<"$options"
  for side in first second; do
    if [ $side = first ]; then tool=$first_tool; else tool=$second_tool; fi
    read -r -a command <<<"$tool"
    "${command[@]}" ${option_words[@]+"${option_words[@]}"} "$file" >"$work_dir/$index.$side.stdout" \
      2>"$work_dir/$index.$side.stderr"
    echo $? >"$work_dir/$index.$side.status"
    "${command[@]}" ${option_words[@]+"${option_words[@]}"} --output "$work_dir/$index.$side.h" "$file" \
      >/dev/null 2>&1
  done
  for part in stdout stderr status h; do
    if [ -e "$work_dir/$index.first.$part" ] || [ -e "$work_dir/$index.second.$part" ]; then
      if ! cmp -s "$work_dir/$index.first.$part" "$work_dir/$index.second.$part"; then
        echo "FAIL: $file ($options): the $part differs"
        diff -u -a "$work_dir/$index.first.$part" "$work_dir/$index.second.$part" | head -n 20
        failed=1
      fi
    fi
  done
  [ $failed = 0 ] && rm -f "$work_dir/$index".*.*
  return $failed
}
export -f compare_one compare_runs

cd "$root" || exit 1
# Every template of the repository (not those of build folders), under three option sets.
list=$(find examples tests editors -name build -prune -o -name node_modules -prune -o \
  \( -name '*.tpl' -o -name '*.tmpl' \) -type f -print | LC_ALL=C sort)
# Windows file names hold none of these characters.
unsupported='*[\\\"<>|?*:]*'
while IFS= read -r file; do
  # shellcheck disable=SC2053 # a pattern
  [[ $file == $unsupported ]] && echo "skipped: $file, a name that Windows cannot hold"
done <<<"$list"
list=$(while IFS= read -r file; do [[ $file == $unsupported ]] || echo "$file"; done <<<"$list")
count=$(grep -c . <<<"$list")
if [ "$count" = 0 ]; then
  echo "FAIL: found no templates under $root"
  exit 1
fi
index=0
while IFS= read -r file; do
  for options in "" "--no-line-directives --report-exceptions" "--strict --error-format gnu"; do
    index=$((index + 1))
    printf '%s\0%s\0%s\0' "$index" "$file" "$options"
  done
done <<<"$list" | xargs -0 -n 3 -P "$jobs" bash -c 'compare_one "$@"' _
status=$?
find "$work_dir" -name '*.report' -size +0 -print0 | sort -z -V | xargs -0 -r cat
rm -rf "$work_dir"
if [ $status -ne 0 ]; then
  echo "the two builds disagree on some of $count templates"
  exit 1
fi
echo "the two builds agree on all $count templates under three option sets"
