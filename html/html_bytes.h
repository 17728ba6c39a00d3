// The bytes that HTML's tokenizer tells apart, and comparisons of names without case, shared by the
// parts of the HTML context tracker.
//
//   html_bytes::equals_lower("HREF", "href")   -> true
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tamro::html_bytes {

inline char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_alphanumeric(char c) { return is_letter(c) || is_digit(c); }
inline bool is_hex_digit(char c) { return is_digit(c) || (lower(c) >= 'a' && lower(c) <= 'f'); }
// The blanks of HTML's tokenizer: tab, line feed, form feed, carriage return and space.
inline bool is_html_blank(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// The first "<" or "&" from p on, or last: where element content may change. Eight bytes at a time
// while eight are left.
inline const char* find_markup(const char* p, const char* last) {
  constexpr std::uint64_t ones = 0x0101010101010101u;
  constexpr std::uint64_t highs = 0x8080808080808080u;
  while (last - p >= 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, sizeof word);
    const std::uint64_t lt = word ^ (ones * static_cast<unsigned char>('<'));
    const std::uint64_t amp = word ^ (ones * static_cast<unsigned char>('&'));
    if ((((lt - ones) & ~lt) | ((amp - ones) & ~amp)) & highs) {
      break;
    }
    p += sizeof word;
  }
  while (p != last && *p != '<' && *p != '&') {
    ++p;
  }
  return p;
}

// True when the text, in lower case, is the name, which is in lower case.
inline bool equals_lower(std::string_view text, std::string_view lower_name) {
  if (text.size() != lower_name.size()) {
    return false;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (lower(text[i]) != lower_name[i]) {
      return false;
    }
  }
  return true;
}

// True when the name is one of the names.
template <std::size_t n> bool is_one_of(std::string_view name, const std::array<std::string_view, n>& names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// True when the text, in lower case, begins with the prefix, which is in lower case.
inline bool starts_with_lower(std::string_view text, std::string_view lower_prefix) {
  return text.size() >= lower_prefix.size() &&
         equals_lower(text.substr(0, lower_prefix.size()), lower_prefix);
}

} // namespace tamro::html_bytes
