// The reader's state between lines, set and read the same way by every reader test.
//
//   enter_state(context, in_class(2, 1), "Hi ${n}")
//   puts the context in the body of a class opened at depth 1, reading "Hi ${n}" as line 1;
//   describe_state(context) then gives "depth 2, class open at 1".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "reader/reader.h"

namespace tamro::test {

// The brace depth and the open class that a line is read in.
struct reader_state {
  std::uint64_t curly_level = 0;
  std::uint64_t class_curly_level = 0;
  bool class_open = false;
};

// The state at a depth with no class open.
constexpr reader_state without_class(std::uint64_t curly_level) { return {curly_level, 0, false}; }
// The state at a depth with a class open that was declared at class_curly_level.
constexpr reader_state in_class(std::uint64_t curly_level, std::uint64_t class_curly_level) {
  return {curly_level, class_curly_level, true};
}

// Puts the state into the context, with line as line 1 and the newline flag cleared; the
// context views the line, which must outlive its use.
void enter_state(parse_context& context, const reader_state& state, std::string_view line = {});
// The context's reader state: "depth D", then "class open at C" or "no class" (with "class depth C"
// when that is not 0), then "newline" when the newline flag is set; the parts joined by ", ".
std::string describe_state(const parse_context& context);

} // namespace tamro::test
