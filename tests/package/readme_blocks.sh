# shellcheck shell=bash
# Sourced by the tests of the README's blocks.

# Prints the lines of the first fenced block that opens with the line $3 (such as ```sh) after the
# first line of the file $1 that holds the text $2.
block_after() {
  local file=$1 marker=$2 fence=$3
  awk -v marker="$marker" -v fence="$fence" '
    !found && index($0, marker) { found = 1; next }
    found && !inside && $0 == fence { inside = 1; next }
    inside && $0 == "```" { exit }
    inside { print }
  ' "$file"
}
