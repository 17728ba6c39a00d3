// HTML escaping of a run of bytes: "&", "<", ">", '"' and "'" become entities, every other byte is
// copied. The bytes are looked at a block at a time (16 with SSE2, else 8 in a 64-bit word): four
// blocks without any of the five are copied whole, and in a block with some, the runs between them
// are copied a block at a time from where each run begins.
//
//   char room[tamro::html_escape_room(3)];
//   char* end = tamro::escape_html("a<b", 3, room);   // room begins with "a&lt;b", end after it
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define TAMRO_HAS_SSE2 1
#endif

// The block step is small and runs in tight loops; a call for each block would cost as much as it.
#if defined(__GNUC__)
#define TAMRO_ALWAYS_INLINE inline __attribute__((always_inline))
#define TAMRO_NOINLINE __attribute__((noinline))
#else
#define TAMRO_ALWAYS_INLINE inline
#define TAMRO_NOINLINE
#endif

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

// What escaping writes for one byte: the byte itself, or its entity, in the first size bytes. An
// entry is stored whole, as one 8-byte copy, and the output moves on by size.
struct alignas(8) html_escaped_byte {
  char bytes[7];
  unsigned char size;
};

// What escaping writes for each byte value.
inline constexpr std::array<html_escaped_byte, 256> html_escaped_bytes = [] {
  std::array<html_escaped_byte, 256> table{};
  for (std::size_t byte = 0; byte < table.size(); ++byte) {
    const std::string_view entity = html_entity(static_cast<char>(byte));
    html_escaped_byte& escaped = table[byte];
    if (entity.empty()) {
      escaped.bytes[0] = static_cast<char>(byte);
      escaped.size = 1;
    } else {
      for (std::size_t at = 0; at < entity.size(); ++at) {
        escaped.bytes[at] = entity[at];
      }
      escaped.size = static_cast<unsigned char>(entity.size());
    }
  }
  return table;
}();

// The room that escaping size bytes needs: six bytes for each ("&quot;"), and as many again as three
// blocks, which it writes past its end as scratch.
constexpr std::size_t html_escape_room(std::size_t size) { return size * 6 + 64; }

// The index of the lowest set bit of a value that is not zero.
inline unsigned lowest_set_bit(std::uint64_t value) {
#if defined(__GNUC__)
  return static_cast<unsigned>(__builtin_ctzll(value));
#else
  unsigned bit = 0;
  while ((value & 1) == 0) {
    value >>= 1;
    ++bit;
  }
  return bit;
#endif
}

// Blocks of 8 bytes read into a 64-bit word, on any processor. A byte's bit in a mask is the high
// bit of its place in the word.
struct word_blocks {
  static constexpr std::size_t size = 8;
  using mask_t = std::uint64_t;

  // The mask of the five bytes in the block that begins at block.
  static mask_t special_bytes(const char* block) {
    // The first byte is the word's lowest, whatever the processor's byte order, so that the lowest
    // set bit of a mask is the first special byte.
    mask_t word = 0;
    for (std::size_t at = 0; at < size; ++at) {
      word |= static_cast<mask_t>(static_cast<unsigned char>(block[at])) << (8 * at);
    }
    // '"' is 0x22; "&" and "'" are 0x26 and 0x27, the bytes whose value or 1 is 0x27; "<" and ">"
    // are 0x3c and 0x3e, the bytes whose value or 2 is 0x3e.
    return zero_bytes(word ^ repeated(0x22)) | zero_bytes((word | repeated(0x01)) ^ repeated(0x27)) |
           zero_bytes((word | repeated(0x02)) ^ repeated(0x3e));
  }

  // The index of the first byte in a mask that is not empty.
  static std::size_t first(mask_t mask) { return lowest_set_bit(mask) / 8; }

  // The mask without its first byte.
  static mask_t without_first(mask_t mask) { return mask & (mask - 1); }

  // Copies one block's worth of bytes.
  static void copy(char* to, const char* from) { std::memcpy(to, from, size); }

  // Copies the four blocks that begin at from unless one of them holds one of the five, and says
  // whether it did.
  static bool copy_four_if_plain(char* to, const char* from) {
    if ((special_bytes(from) | special_bytes(from + size) | special_bytes(from + 2 * size) |
         special_bytes(from + 3 * size)) != 0) {
      return false;
    }
    std::memcpy(to, from, 4 * size);
    return true;
  }

private:
  static constexpr mask_t repeated(unsigned char byte) { return 0x0101010101010101u * byte; }

  // The high bit of every byte of the word that is zero, and no other bit: unlike the usual
  // subtraction, the sum cannot carry from one byte into the next.
  static mask_t zero_bytes(mask_t word) {
    const mask_t low_bits = repeated(0x7f);
    return ~(((word & low_bits) + low_bits) | word | low_bits);
  }
};

#if defined(TAMRO_HAS_SSE2)
// Blocks of 16 bytes in an SSE2 register, on x86 processors. A byte's bit in a mask is its index.
struct sse2_blocks {
  static constexpr std::size_t size = 16;
  using mask_t = unsigned;

  static mask_t special_bytes(const char* block) {
    return static_cast<mask_t>(
        _mm_movemask_epi8(special(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block)))));
  }

  static std::size_t first(mask_t mask) { return lowest_set_bit(mask); }

  static mask_t without_first(mask_t mask) { return mask & (mask - 1); }

  static void copy(char* to, const char* from) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
  }

  static bool copy_four_if_plain(char* to, const char* from) {
    const __m128i* const in = reinterpret_cast<const __m128i*>(from);
    const __m128i first = _mm_loadu_si128(in);
    const __m128i second = _mm_loadu_si128(in + 1);
    const __m128i third = _mm_loadu_si128(in + 2);
    const __m128i fourth = _mm_loadu_si128(in + 3);
    const __m128i found = _mm_or_si128(_mm_or_si128(special(first), special(second)),
                                       _mm_or_si128(special(third), special(fourth)));
    if (_mm_movemask_epi8(found) != 0) {
      return false;
    }
    __m128i* const out = reinterpret_cast<__m128i*>(to);
    _mm_storeu_si128(out, first);
    _mm_storeu_si128(out + 1, second);
    _mm_storeu_si128(out + 2, third);
    _mm_storeu_si128(out + 3, fourth);
    return true;
  }

private:
  // 0xff in the place of each of the five, 0 elsewhere.
  static __m128i special(__m128i bytes) {
    // The same three comparisons as for a word: '"', "&" or "'" (or 1), "<" or ">" (or 2).
    const __m128i quote = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x22));
    const __m128i ampersand_or_apostrophe =
        _mm_cmpeq_epi8(_mm_or_si128(bytes, _mm_set1_epi8(0x01)), _mm_set1_epi8(0x27));
    const __m128i angle = _mm_cmpeq_epi8(_mm_or_si128(bytes, _mm_set1_epi8(0x02)), _mm_set1_epi8(0x3e));
    return _mm_or_si128(_mm_or_si128(quote, ampersand_or_apostrophe), angle);
  }
};

// The blocks that escaping uses unless told otherwise.
using html_escape_blocks = sse2_blocks;
#else
using html_escape_blocks = word_blocks;
#endif

// Escapes one block into to and returns the end of what it wrote. Reads one block past its own and
// writes up to one block past the returned end.
template <typename BLOCKS_T> TAMRO_ALWAYS_INLINE char* escape_html_block(const char* block, char* to) {
  typename BLOCKS_T::mask_t special = BLOCKS_T::special_bytes(block);
  // The first byte of the block not written yet.
  std::size_t run = 0;
  while (special != 0) {
    const std::size_t at = BLOCKS_T::first(special);
    // A whole block from the run's first byte, of which the run's bytes are kept.
    BLOCKS_T::copy(to, block + run);
    to += at - run;
    const html_escaped_byte& escaped = html_escaped_bytes[static_cast<unsigned char>(block[at])];
    std::memcpy(to, &escaped, sizeof escaped);
    to += escaped.size;
    run = at + 1;
    special = BLOCKS_T::without_first(special);
  }
  BLOCKS_T::copy(to, block + run);
  return to + (BLOCKS_T::size - run);
}

// Escapes four blocks into to, as escape_html_block does one; kept out of the loop over plain blocks,
// whose registers it would otherwise take.
template <typename BLOCKS_T> TAMRO_NOINLINE char* escape_four_html_blocks(const char* blocks, char* to) {
  for (std::size_t block = 0; block < 4; ++block) {
    to = escape_html_block<BLOCKS_T>(blocks + block * BLOCKS_T::size, to);
  }
  return to;
}

// Writes size bytes from text, escaped, to to, which has room for html_escape_room(size) bytes, and
// returns the end of the escaped text. The room past the end holds unspecified bytes.
template <typename BLOCKS_T = html_escape_blocks>
char* escape_html(const char* text, std::size_t size, char* to) {
  constexpr std::size_t block_size = BLOCKS_T::size;
  // Long plain runs go four blocks at a time; where the four hold one of the five, they go one block
  // at a time below. A block's runs are copied a block at a time, which reads into the next block:
  // in place while one follows.
  while (size >= 4 * block_size) {
    if (BLOCKS_T::copy_four_if_plain(to, text)) {
      text += 4 * block_size;
      to += 4 * block_size;
      size -= 4 * block_size;
      continue;
    }
    if (size < 5 * block_size) {
      break;
    }
    to = escape_four_html_blocks<BLOCKS_T>(text, to);
    text += 4 * block_size;
    size -= 4 * block_size;
  }
  while (size >= 2 * block_size) {
    to = escape_html_block<BLOCKS_T>(text, to);
    text += block_size;
    size -= block_size;
  }
  if (size != 0) {
    // The last one or two blocks go through the same steps from a copy padded with NUL bytes, which
    // are written as themselves at the end and then dropped.
    char padded[3 * block_size] = {};
    std::memcpy(padded, text, size);
    const std::size_t blocks = (size + block_size - 1) / block_size;
    for (std::size_t block = 0; block < blocks; ++block) {
      to = escape_html_block<BLOCKS_T>(padded + block * block_size, to);
    }
    to -= blocks * block_size - size;
  }
  return to;
}

} // namespace tamro

#undef TAMRO_ALWAYS_INLINE
#undef TAMRO_NOINLINE
