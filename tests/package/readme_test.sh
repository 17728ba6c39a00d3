#!/usr/bin/env bash
# Checks the README's sample: its template block is examples/greeting/greeting.tpl byte for
# byte, and its header block is what the tool prints for the command the README gives
# ("tamro2cpp greeting.tpl", run in that folder).
#
#   readme_test.sh README TOOL SOURCE_DIR
set -euo pipefail
readme=$1
tool=$2
source_dir=$3

source "$(dirname "$0")/readme_blocks.sh"

failures=0
template=$(block_after "$readme" 'This template, `examples/greeting/greeting.tpl`' '```')
if [ "$template" != "$(cat "$source_dir/examples/greeting/greeting.tpl")" ]; then
  echo "FAIL: the README's template differs from examples/greeting/greeting.tpl:"
  diff <(printf '%s\n' "$template") "$source_dir/examples/greeting/greeting.tpl" || true
  failures=1
fi
header=$(block_after "$readme" 'gives this header (`tamro2cpp examples/greeting/greeting.tpl`, run in that folder)' '```cpp')
# Command substitution drops the final line ends of both; the header's last line is empty.
actual=$(cd "$source_dir/examples/greeting" && "$tool" greeting.tpl)
if [ -z "$header" ] || [ "$header" != "$actual" ]; then
  echo "FAIL: the README's header is not what the tool prints:"
  diff <(printf '%s\n' "$header") <(printf '%s\n' "$actual") || true
  failures=1
fi
[ $failures = 0 ] && echo "the README's sample is the tool's"
exit $failures
