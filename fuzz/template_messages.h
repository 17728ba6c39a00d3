// The messages a template error may carry, for the fuzz targets' checks.
#pragma once

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace tamro::fuzz {

// Prefix of the one message that carries part of the line.
constexpr std::string_view unknown_command_prefix = "Unknown command: ";

// Every fixed message of the text-line parser.
constexpr std::array<std::string_view, 4> text_line_messages = {
    "Unexpected text outside of member function",
    "Missing command after '$'",
    "Trailing characters after trim-right ($|)",
    "missing closing brace",
};

// Every fixed message of the line reader and the directive parsers.
constexpr std::array<std::string_view, 11> reader_messages = {
    "Too many closing curly braces in C++",
    "not enough closing curly braces",
    "Cannot open new class here, did you forget to call $endclass?",
    "Could not find class name",
    "Unexpected character after class name, did you forget a ':'?",
    "Could not find parent class name",
    "Unexpected trailing characters after parent class name",
    "Cannot add a member here, did you forget to call $class?",
    "Could not find member class name",
    "Could not find member name",
    "unexpected characters after member declaration",
};

// True when the message is one of the list.
template <std::size_t n>
bool is_one_of(std::string_view message, const std::array<std::string_view, n>& list) {
  for (std::string_view known : list) {
    if (message == known) {
      return true;
    }
  }
  return false;
}

// Stops the fuzzer with a finding when the condition does not hold.
inline void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "violated: %s\n", what);
    std::abort();
  }
}

} // namespace tamro::fuzz
