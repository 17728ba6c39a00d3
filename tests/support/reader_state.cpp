// The template lines that bring a reading into a state.
#include "tests/support/reader_state.h"

namespace tamro::test {

std::string lines_into(const reader_state& state) {
  std::string lines;
  const std::uint64_t before_class = state.class_open ? state.class_curly_level : state.curly_level;
  for (std::uint64_t depth = 0; depth < before_class; ++depth) {
    lines += "% {\n";
  }
  if (state.class_open) {
    lines += "$class c\n";
    for (std::uint64_t depth = before_class; depth < state.curly_level; ++depth) {
      lines += "% {\n";
    }
  }
  return lines;
}

} // namespace tamro::test
