// What HTML escaping must write, done the plainest way, one byte at a time: the expectation of the
// runtime's escaping tests.
#pragma once

#include <string>
#include <string_view>

namespace runtime_tests {

// The text with "&", "<", ">", '"' and "'" replaced by their entities.
inline std::string escaped_one_by_one(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
    case '&': escaped += "&amp;"; break;
    case '<': escaped += "&lt;"; break;
    case '>': escaped += "&gt;"; break;
    case '"': escaped += "&quot;"; break;
    case '\'': escaped += "&#39;"; break;
    default: escaped += c;
    }
  }
  return escaped;
}

} // namespace runtime_tests
