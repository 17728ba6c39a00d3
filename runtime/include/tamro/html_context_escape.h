// The escaping of values for the places of an HTML page other than text and plain attribute values,
// which code translated with --html asks the serializer for: a whole URL, whose scheme must be one that
// runs no code, and the text of a JavaScript string literal, escaped by the block escaping of
// byte_escaping.h.
//
//   tamro::is_safe_url("javascript:alert(1)")   // false: written as about:invalid#tamro
//   tamro::is_safe_url("/posts/1")              // true: written HTML-escaped
//   char room[tamro::script_string_escape_room(5)];
//   char* end = tamro::escape_script_string("a'</b", 5, room);   // a\u0027\u003c\u002fb
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "tamro/byte_escaping.h"

namespace tamro {

// What a URL whose scheme may run code is written as.
inline constexpr std::string_view invalid_url = "about:invalid#tamro";

namespace url_steps {

// The bytes that end a URL's scheme, or show that it has none: ":" ends it, "/", "?" and "#" come
// before any ":" of a URL without one; "/" and "?" are the bytes whose value or 0x10 is 0x3f.
struct scheme_ends {
  static constexpr std::array<byte_test, 3> tests = {
      {{0x10, 0xff, 0x3f}, {0x00, 0xff, 0x3a}, {0x00, 0xff, 0x23}}};
};

// The index of the first byte from first on that ends a scheme, or the URL's size: the first eight
// bytes at once where there are eight, the rest one at a time.
inline std::size_t scheme_end(std::string_view url, std::size_t first) {
  std::size_t at = first;
  if (url.size() - first >= word_blocks::size) {
    const word_blocks::mask_t ends =
        word_blocks::special_bytes<scheme_ends>(word_blocks::load(url.substr(first).data()));
    if (ends != 0) {
      return first + word_blocks::first(ends);
    }
    at += word_blocks::size;
  }
  while (at < url.size() && !tests_find<scheme_ends>(static_cast<unsigned char>(url[at]))) {
    ++at;
  }
  return at;
}

// The bytes at from, count of them (2 or 4), with 0x20 set in each: a letter in either case gives its
// small letter, and no byte that is not a letter gives a small letter.
inline std::uint32_t folded(const char* from, std::size_t count) {
  std::uint32_t bytes = 0;
  std::memcpy(&bytes, from, count);
  return bytes | 0x20202020u;
}

// The same of a known scheme's bytes, which are small letters.
inline std::uint32_t known(const char* scheme, std::size_t count) {
  std::uint32_t bytes = 0;
  std::memcpy(&bytes, scheme, count);
  return bytes | 0x20202020u;
}

// True for http, https, mailto and tel, in any case.
inline bool is_safe_scheme(std::string_view scheme) {
  const char* const at = scheme.data();
  switch (scheme.size()) {
  case 3: return folded(at, 2) == known("te", 2) && (scheme[2] | 0x20) == 'l';
  case 4: return folded(at, 4) == known("http", 4);
  case 5: return folded(at, 4) == known("http", 4) && (scheme[4] | 0x20) == 's';
  case 6: return folded(at, 4) == known("mail", 4) && folded(scheme.substr(4).data(), 2) == known("to", 2);
  default: return false;
  }
}

// A URL's first eight bytes as a word (word_blocks::load: the first byte lowest), against a scheme
// and its ":": the bytes to compare, the bit 0x20 to set in its letters, and the word they must give.
struct scheme_prefix {
  std::uint64_t keep;
  std::uint64_t letters;
  std::uint64_t equal;
};

constexpr scheme_prefix prefix_of(std::string_view scheme_and_colon) {
  scheme_prefix prefix{0, 0, 0};
  for (std::size_t at = 0; at < scheme_and_colon.size(); ++at) {
    prefix.keep |= std::uint64_t{0xff} << (8 * at);
    if (scheme_and_colon[at] != ':') {
      prefix.letters |= std::uint64_t{0x20} << (8 * at);
    }
    prefix.equal |= std::uint64_t{static_cast<unsigned char>(scheme_and_colon[at])} << (8 * at);
  }
  return prefix;
}

inline constexpr std::array<scheme_prefix, 4> safe_prefixes = {
    {prefix_of("https:"), prefix_of("http:"), prefix_of("mailto:"), prefix_of("tel:")}};

// True when the eight bytes begin with a safe scheme and its ":", in any case.
inline bool begins_with_safe_scheme(std::uint64_t first_eight) {
  for (const scheme_prefix& prefix : safe_prefixes) {
    if (((first_eight | prefix.letters) & prefix.keep) == prefix.equal) {
      return true;
    }
  }
  return false;
}

} // namespace url_steps

// True when the URL has no scheme (no ":" before its first "/", "?" or "#") or one of http, https,
// mailto and tel, in any case; leading blanks and control characters do not count, as a browser
// ignores them.
inline bool is_safe_url(std::string_view url) {
  // Most URLs begin with a safe scheme, or with a path.
  if (url.size() >= word_blocks::size) {
    const std::uint64_t first_eight = word_blocks::load(url.data());
    if (url_steps::begins_with_safe_scheme(first_eight) || url[0] == '/' || url[0] == '?' || url[0] == '#') {
      return true;
    }
  }
  std::size_t first = 0;
  while (first < url.size() && static_cast<unsigned char>(url[first]) <= 0x20) {
    ++first;
  }
  const std::size_t end = url_steps::scheme_end(url, first);
  return end == url.size() || url[end] != ':' || url_steps::is_safe_scheme(url.substr(first, end - first));
}

// The escapes of a script string: "\\" for a backslash, "\u00XX" for the controls, delete and ' " ` <
// > & $ { } /; every other byte is written as itself. The line and paragraph separators U+2028 and
// U+2029, which end a line in older JavaScript, are three bytes each, E2 80 A8 and E2 80 A9: the
// escaping's sequences, "\u2028" and "\u2029".
struct script_string_escapes {
  static constexpr std::size_t longest = 6;

  static constexpr std::array<escaped_byte, 256> bytes = [] {
    std::array<escaped_byte, 256> table{};
    constexpr std::string_view hex = "0123456789abcdef";
    for (std::size_t byte = 0; byte < table.size(); ++byte) {
      const char c = static_cast<char>(byte);
      const bool special = byte < 0x20 || byte == 0x7f || c == '\'' || c == '"' || c == '`' || c == '<' ||
                           c == '>' || c == '&' || c == '$' || c == '{' || c == '}' || c == '/';
      if (c == '\\') {
        table[byte] = {{'\\', '\\'}, 2};
      } else if (special) {
        table[byte] = {{'\\', 'u', '0', '0', hex[byte >> 4], hex[byte & 0xf]}, 6};
      } else {
        table[byte] = {{c}, 1};
      }
    }
    return table;
  }();

  // The controls; "{" and delete, "}" and delete (0x7b, 0x7d and 0x7f, with 0x04 or 0x02 set);
  // "&" and "'", "<" and ">", '"' and "&", "$" and "&" (by one bit each); "/", "\" and "`"; and 0xE2,
  // which begins the separators.
  static constexpr std::array<byte_test, 11> tests = {{{0x00, 0xe0, 0x00},
                                                       {0x04, 0xff, 0x7f},
                                                       {0x02, 0xff, 0x7f},
                                                       {0x01, 0xff, 0x27},
                                                       {0x02, 0xff, 0x3e},
                                                       {0x04, 0xff, 0x26},
                                                       {0x02, 0xff, 0x26},
                                                       {0x00, 0xff, 0x2f},
                                                       {0x00, 0xff, 0x5c},
                                                       {0x00, 0xff, 0x60},
                                                       {0x00, 0xff, 0xe2}}};

  static constexpr char sequence_start = '\xe2';

  static sequence_escape escape_sequence(const char* at, std::size_t left, char* to);
};

// The room that escaping size bytes for a script string needs.
constexpr std::size_t script_string_escape_room(std::size_t size) {
  return escape_room<script_string_escapes>(size);
}

// The escaping below steps through its text and its room by pointer: reviewed buffer code, which stays
// inside the text and inside the room that script_string_escape_room gives, as the tests show under the
// sanitizers.
#if defined(__clang__) && defined(__has_warning)
#if __has_warning("-Wunsafe-buffer-usage")
#pragma clang unsafe_buffer_usage begin
#endif
#endif

inline sequence_escape script_string_escapes::escape_sequence(const char* at, std::size_t left, char* to) {
  if (left >= 3 && at[1] == '\x80' && (at[2] == '\xa8' || at[2] == '\xa9')) {
    // Eight bytes, the escape and two of scratch, in one store.
    std::memcpy(to, at[2] == '\xa8' ? "\\u2028\0" : "\\u2029\0", 8);
    return {3, 6};
  }
  // Any other character that begins with 0xE2 is written as itself.
  *to = *at;
  return {1, 1};
}

// Writes size bytes from text to to, which has room for script_string_escape_room(size) bytes, escaped
// for the inside of any JavaScript string literal (quoted or a template literal, also inside an HTML
// attribute), and returns the end of what it wrote.
template <typename BLOCKS_T = escape_blocks>
char* escape_script_string(const char* text, std::size_t size, char* to) {
  return escape_bytes<script_string_escapes, BLOCKS_T>(text, size, to);
}

#if defined(__clang__) && defined(__has_warning)
#if __has_warning("-Wunsafe-buffer-usage")
#pragma clang unsafe_buffer_usage end
#endif
#endif

} // namespace tamro
