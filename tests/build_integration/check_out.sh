# shellcheck shell=bash
# Sourced by the build integration tests: copies a source tree as a checkout of it would look.

# Copies the tracked files of the git work tree $1, and its new files that git does not ignore, into
# the folder $2, so that uncommitted work is tested too.
check_out() {
  local source=$1 target=$2
  mkdir -p "$target"
  (cd "$source" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [ -f "$file" ] && printf '%s\0' "$file"; done |
    tar --null -T - -cf -) | tar -xf - -C "$target"
}
