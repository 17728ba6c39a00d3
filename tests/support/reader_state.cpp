// Setting and describing the reader's state for the reader tests.
#include "tests/support/reader_state.h"

namespace tamro::test {

void enter_state(parse_context& context, const reader_state& state, std::string_view line) {
  context.curly_level = state.curly_level;
  context.class_curly_level = state.class_curly_level;
  context.class_open = state.class_open;
  context.append_newline = false;
  context.line = line;
  context.line_number = 1;
}

std::string describe_state(const parse_context& context) {
  std::string description = "depth " + std::to_string(context.curly_level);
  if (context.class_open) {
    description += ", class open at " + std::to_string(context.class_curly_level);
  } else {
    description += ", no class";
    if (context.class_curly_level != 0) {
      description += ", class depth " + std::to_string(context.class_curly_level);
    }
  }
  if (context.append_newline) {
    description += ", newline";
  }
  return description;
}

} // namespace tamro::test
