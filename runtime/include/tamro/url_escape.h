// The escaping of values in the parts of a URL after its start, which code translated with --html asks
// the serializer for: a component (in the query, the fragment or the host), where a value keeps only
// the bytes that mean nothing in a URL, and a path, where a value cannot end the path, start a host or
// leave the attribute. Both are tables of the block escaping of byte_escaping.h.
//
//   char room[tamro::url_component_room(8)];
//   char* end = tamro::escape_url_component("a&b=1#x", 7, room);          // a%26b%3D1%23x
//   char path[tamro::url_path_room(12)];
//   char* after = tamro::escape_url_path("/evil.example", 13, true, path); // %2Fevil.example
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "tamro/html_escape.h"

namespace tamro {

// True for the bytes that a URL component keeps: the letters and digits of ASCII and "-", ".", "_", "~".
constexpr bool is_url_unreserved(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// True for the bytes that a value in a URL's path has percent-encoded: "?" and "#", which would end the
// path, the backslash, which a browser reads as "/", and ASCII whitespace.
constexpr bool is_url_path_special(char c) {
  return c == '?' || c == '#' || c == '\\' || c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// The escapes of a URL component: "%XX" in capitals for every byte that is not unreserved. Without
// tests: the set is every byte but 66, which the x86 blocks find by shuffles and the others by the
// table.
struct url_component_escapes {
  static constexpr std::size_t longest = 3;

  static constexpr std::array<escaped_byte, 256> bytes = [] {
    std::array<escaped_byte, 256> table{};
    constexpr std::string_view hex = "0123456789ABCDEF";
    for (std::size_t byte = 0; byte < table.size(); ++byte) {
      const char c = static_cast<char>(byte);
      table[byte] = is_url_unreserved(c) ? escaped_byte{{c}, 1}
                                         : escaped_byte{{'%', hex[byte >> 4], hex[byte & 0xf]}, 3};
    }
    return table;
  }();
};

// The escapes of a value in a URL's path: the five bytes of HTML escaping as its entities, the bytes of
// is_url_path_special as "%XX".
struct url_path_escapes {
  static constexpr std::size_t longest = html_escapes::longest;

  static constexpr std::array<escaped_byte, 256> bytes = [] {
    std::array<escaped_byte, 256> table = html_escapes::bytes;
    constexpr std::string_view hex = "0123456789ABCDEF";
    for (std::size_t byte = 0; byte < table.size(); ++byte) {
      if (is_url_path_special(static_cast<char>(byte))) {
        table[byte] = {{'%', hex[byte >> 4], hex[byte & 0xf]}, 3};
      }
    }
    return table;
  }();

  // '"' and "#", "&" and "'", "<" and ">" (by one bit each), "?", the backslash, the blank, tab and
  // carriage return (0x09 and 0x0d, by the bit 0x04), the line feed and the form feed.
  static constexpr std::array<byte_test, 9> tests = {{{0x01, 0xff, 0x23},
                                                      {0x01, 0xff, 0x27},
                                                      {0x02, 0xff, 0x3e},
                                                      {0x00, 0xff, 0x3f},
                                                      {0x00, 0xff, 0x5c},
                                                      {0x00, 0xff, 0x20},
                                                      {0x04, 0xff, 0x0d},
                                                      {0x00, 0xff, 0x0a},
                                                      {0x00, 0xff, 0x0c}}};
};

// The room that escaping size bytes as a URL component needs.
constexpr std::size_t url_component_room(std::size_t size) {
  return escape_room<url_component_escapes>(size);
}

// Writes size bytes from text to to, which has room for url_component_room(size) bytes, as a URL
// component: the unreserved bytes as they are, every other byte as "%XX" in capitals, which HTML
// escaping leaves as it is. Gives the end of what it wrote.
template <typename BLOCKS_T = escape_blocks>
char* escape_url_component(const char* text, std::size_t size, char* to) {
  return escape_bytes<url_component_escapes, BLOCKS_T>(text, size, to);
}

// The room that escaping size bytes for a URL's path needs.
constexpr std::size_t url_path_room(std::size_t size) { return escape_room<url_path_escapes>(size); }

// Writes size bytes from text to to, which has room for url_path_room(size) bytes, for a URL's path:
// HTML-escaped, with the bytes of is_url_path_special as "%XX", and with slash_first also a "/" that
// begins the text, which would make the path after a "/" begin with "//", a host. Gives the end of what
// it wrote.
template <typename BLOCKS_T = escape_blocks>
char* escape_url_path(const char* text, std::size_t size, bool slash_first, char* to) {
  if (slash_first && size > 0 && *text == '/') {
    std::memcpy(to, "%2F", 3);
    return escape_bytes<url_path_escapes, BLOCKS_T>(escaping_steps::advanced(text, 1), size - 1,
                                                    escaping_steps::advanced(to, 3));
  }
  return escape_bytes<url_path_escapes, BLOCKS_T>(text, size, to);
}

} // namespace tamro
