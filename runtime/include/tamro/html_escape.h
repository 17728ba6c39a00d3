// HTML escaping of a run of bytes: "&", "<", ">", '"' and "'" become entities, every other byte is
// copied. The bytes are looked at a block at a time (see byte_escaping.h): four blocks without any of
// the five are copied whole, and in a block with some, the runs between them are copied a block at a
// time.
//
//   char room[tamro::html_escape_room(3)];
//   char* end = tamro::escape_html("a<b", 3, room);   // room begins with "a&lt;b", end after it
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "tamro/byte_escaping.h"

namespace tamro {

// The HTML entity that escaping writes for a byte, or nothing for a byte written as itself.
constexpr std::string_view html_entity(char c) {
  switch (c) {
  case '&': return "&amp;";
  case '<': return "&lt;";
  case '>': return "&gt;";
  case '"': return "&quot;";
  case '\'': return "&#39;";
  default: return {};
  }
}

// The five bytes and their entities, for escape_bytes.
struct html_escapes {
  // "&quot;".
  static constexpr std::size_t longest = 6;

  static constexpr std::array<escaped_byte, 256> bytes = make_escaped_bytes(html_entity);

  // '"' is 0x22; "&" and "'" are 0x26 and 0x27, the bytes whose value or 1 is 0x27; "<" and ">" are
  // 0x3c and 0x3e, the bytes whose value or 2 is 0x3e.
  static constexpr std::array<byte_test, 3> tests = {
      {{0x00, 0xff, 0x22}, {0x01, 0xff, 0x27}, {0x02, 0xff, 0x3e}}};
};

// The room that escaping size bytes needs (see escape_room).
constexpr std::size_t html_escape_room(std::size_t size) { return escape_room<html_escapes>(size); }

// Writes size bytes from text, escaped, to to, which has room for html_escape_room(size) bytes, and
// returns the end of the escaped text. The room past the end holds unspecified bytes; no byte outside
// the text is read.
template <typename BLOCKS_T = escape_blocks> char* escape_html(const char* text, std::size_t size, char* to) {
  return escape_bytes<html_escapes, BLOCKS_T>(text, size, to);
}

} // namespace tamro
