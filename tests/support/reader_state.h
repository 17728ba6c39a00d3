// The reader's states that the reader tests parse lines in, and the template lines that
// bring a reading into each of them.
//
//   in_class(2, 1)                  the body of a class opened at depth 1
//   lines_into(in_class(2, 1))      "% {\n$class c\n% {\n"
#pragma once

#include <cstdint>
#include <string>

#include "reader/line_parsers.h"

namespace tamro::test {

// The state at a depth with no class open.
constexpr reader_state without_class(std::uint64_t curly_level) { return {false, curly_level, 0, false}; }
// The state at a depth with a class open that was declared at class_curly_level.
constexpr reader_state in_class(std::uint64_t curly_level, std::uint64_t class_curly_level) {
  return {false, curly_level, class_curly_level, true};
}

// Template lines, each ended by "\n", after which the reader is in the state: braces
// opened up to the class's depth, the class directive, braces opened up to the depth.
std::string lines_into(const reader_state& state);

} // namespace tamro::test
