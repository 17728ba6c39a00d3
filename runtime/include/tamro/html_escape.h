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
#include <cstdint>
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

  // 0x80 in the place of each of the five in a word of 8 bytes. '"' is 0x22; "&" and "'" are 0x26 and
  // 0x27, the bytes whose value or 1 is 0x27; "<" and ">" are 0x3c and 0x3e, the bytes whose value or
  // 2 is 0x3e.
  static std::uint64_t special_bytes(std::uint64_t word) {
    return word_blocks::zero_bytes(word ^ word_blocks::repeated(0x22)) |
           word_blocks::zero_bytes((word | word_blocks::repeated(0x01)) ^ word_blocks::repeated(0x27)) |
           word_blocks::zero_bytes((word | word_blocks::repeated(0x02)) ^ word_blocks::repeated(0x3e));
  }

#if defined(TAMRO_HAS_SSE2)
  // 0xff in the place of each of the five in a block of 16 bytes, 0 elsewhere, by the same three
  // comparisons.
  static __m128i special_bytes(__m128i block) {
    const __m128i quote = _mm_cmpeq_epi8(block, _mm_set1_epi8(0x22));
    const __m128i ampersand_or_apostrophe =
        _mm_cmpeq_epi8(_mm_or_si128(block, _mm_set1_epi8(0x01)), _mm_set1_epi8(0x27));
    const __m128i angle = _mm_cmpeq_epi8(_mm_or_si128(block, _mm_set1_epi8(0x02)), _mm_set1_epi8(0x3e));
    return _mm_or_si128(_mm_or_si128(quote, ampersand_or_apostrophe), angle);
  }
#endif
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
