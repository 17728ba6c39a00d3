// The checks that the fuzz targets share.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "reader/reader.h"

namespace tamro::fuzz {

// Stops the fuzzer with a finding when the condition does not hold.
inline void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "violated: %s\n", what);
    std::abort();
  }
}

// True when the message is "Unknown command: " followed by the rest of the text after one of its "$".
inline bool is_unknown_command_in(std::string_view message, std::string_view text) {
  if (!messages::starts_with(message, messages::unknown_command_prefix)) {
    return false;
  }
  const std::string_view rest = message.substr(messages::unknown_command_prefix.size());
  return !rest.empty() && rest.size() < text.size() && text.substr(text.size() - rest.size()) == rest &&
         text[text.size() - rest.size() - 1] == '$';
}

} // namespace tamro::fuzz
