#!/usr/bin/env bash
# Checks the layer rule of the translator's sources: the reader includes only its
# own headers, the HTML stage those of the reader and its own, the generator those
# of the reader, the HTML stage's chief header and its own, the driver those of the
# reader and the generator, the HTML stage's chief header and its own; no include
# climbs out of its folder; and every system header is one of the C++17 standard
# library's, since the translator uses nothing else. The language server includes its own headers and, of the
# translator, only the chief header of each layer it uses.
#
#   check_includes.sh SOURCE_DIR
set -euo pipefail
root=${1:?usage: check_includes.sh SOURCE_DIR}

# The headers of the C++17 standard library, the C ones included in their <cNAME> form.
standard_headers=" algorithm any array atomic bitset cassert cctype cerrno cfenv cfloat charconv chrono cinttypes
  climits clocale cmath codecvt complex condition_variable csetjmp csignal cstdarg cstddef cstdint cstdio
  cstdlib cstring ctime cuchar cwchar cwctype deque exception execution filesystem forward_list fstream
  functional future initializer_list iomanip ios iosfwd iostream istream iterator limits list locale map
  memory memory_resource mutex new numeric optional ostream queue random ratio regex scoped_allocator set
  shared_mutex sstream stack stdexcept streambuf string string_view system_error thread tuple type_traits
  typeindex typeinfo unordered_map unordered_set utility valarray variant vector "
standard_headers=" $(echo $standard_headers) "

# The system headers that the driver's wrappers of a system's calls may include, by file.
declare -A system_headers=(
  [driver/platform_posix.cpp]=" fcntl.h sys/stat.h unistd.h "
  [driver/platform_windows.cpp]=" aclapi.h fcntl.h io.h share.h windows.h "
)

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

check_layer() {
  local layer=$1 allowed=$2 chiefs=${3:-} file line name
  while IFS= read -r file; do
    while IFS= read -r line; do
      if [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
        name=${BASH_REMATCH[1]}
        [[ $name == *..* ]] && fail "$file: $line climbs out of its folder"
        [[ (" $allowed " == *" ${name%%/*} "* && $name == */*) || " $chiefs " == *" $name "* ]] ||
          fail "$file: $line is not of ${allowed// /, }${chiefs:+ nor $chiefs}"
      elif [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
        name=${BASH_REMATCH[1]}
        [[ $standard_headers == *" $name "* || ${system_headers[${file#"$root/"}]:-} == *" $name "* ]] ||
          fail "$file: $line is not a C++17 standard header"
      fi
    done <"$file"
  done < <(find "$root/$layer" -name '*.h' -o -name '*.cpp' | LC_ALL=C sort)
}

check_layer reader "reader"
check_layer html "reader html"
check_layer generator "reader generator" "html/html.h"
check_layer driver "reader generator driver" "html/html.h"

# The language server's own includes: its folder, and the chief headers named.
check_user() {
  local layer=$1 chiefs=$2 file line name
  while IFS= read -r file; do
    while IFS= read -r line; do
      if [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
        name=${BASH_REMATCH[1]}
        [[ $name == *..* ]] && fail "$file: $line climbs out of its folder"
        [[ $name == "$layer"/* || " $chiefs " == *" $name "* ]] ||
          fail "$file: $line is neither of $layer nor one of ${chiefs// /, }"
      fi
    done <"$file"
  done < <(find "$root/$layer" -name '*.h' -o -name '*.cpp' | LC_ALL=C sort)
}
check_user lsp "reader/reader.h html/html.h generator/generator.h"

if [ $failures -ne 0 ]; then
  echo "$failures include(s) break the layer rule"
  exit 1
fi
echo "every include keeps to its layer"
