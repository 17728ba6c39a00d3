// Escaping a run of bytes by a table of escapes, a block of bytes at a time: 16 in an SSE2 register
// on x86, else 8 in a 64-bit word. A set of escapes (for example html_escapes in html_escape.h) says
// which bytes of a block need an escape and what each byte is written as; escape_bytes does the rest:
//
//   struct my_escapes {
//     static constexpr std::size_t longest = 3;   // the longest replacement of one byte
//     static constexpr std::array<tamro::escaped_byte, 256> bytes = ...;   // what each byte becomes
//     static std::uint64_t special_bytes(std::uint64_t word);   // 0x80 in each byte to escape
//     static __m128i special_bytes(__m128i block);              // 0xff in each byte to escape (SSE2)
//   };
//   char* end = tamro::escape_bytes<my_escapes>(text, size, to);   // to has escape_room<my_escapes>(size)
//
// No byte outside the text is read: blocks that would reach past its end are loaded so that they
// end at its last byte and overlap bytes already escaped, whose places are masked off, and a text
// shorter than a block is put together in general registers from loads inside it; the runs between
// the escaped bytes of such blocks are shifted out of the registers. Nothing is copied into a buffer
// and read back wider, which would stall the load until the small stores retire. With TAMRO_NO_SSE2
// defined, the 64-bit words are used on any processor.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if !defined(TAMRO_NO_SSE2) &&                                                                               \
    (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
#include <emmintrin.h>
#define TAMRO_HAS_SSE2 1
#endif

// The block steps are small and run in tight loops; a call for each would cost as much as the step.
#if defined(__GNUC__)
#define TAMRO_ALWAYS_INLINE inline __attribute__((always_inline))
#define TAMRO_NOINLINE __attribute__((noinline))
#else
#define TAMRO_ALWAYS_INLINE inline
#define TAMRO_NOINLINE
#endif

namespace tamro {

// The only steps of a pointer in the escaping. Every caller stays inside the text and inside the room
// that escape_room gives, as the tests show at the edges of a mapped page and under the sanitizers;
// Clang's buffer analysis is told to pass over these three and no other code.
namespace escaping_steps {
#if defined(__clang__) && defined(__has_warning)
#if __has_warning("-Wunsafe-buffer-usage")
#pragma clang unsafe_buffer_usage begin
#endif
#endif

// The place count bytes after at.
template <typename CHAR_T> TAMRO_ALWAYS_INLINE CHAR_T* advanced(CHAR_T* at, std::size_t count) {
  return at + count;
}

// The place count bytes before at.
TAMRO_ALWAYS_INLINE const char* receded(const char* at, std::size_t count) { return at - count; }

// The byte index bytes after at.
TAMRO_ALWAYS_INLINE char byte_at(const char* at, std::size_t index) { return at[index]; }

#if defined(__clang__) && defined(__has_warning)
#if __has_warning("-Wunsafe-buffer-usage")
#pragma clang unsafe_buffer_usage end
#endif
#endif
} // namespace escaping_steps

// What escaping writes for one byte: the byte itself or its replacement, in the first size bytes. An
// entry is stored whole, as one 8-byte copy, and the output moves on by size.
struct alignas(8) escaped_byte {
  std::array<char, 7> bytes;
  unsigned char size;
};

// The table of what each byte value is written as, from a function that gives a byte's replacement
// (at most 7 bytes), or nothing for a byte written as itself.
template <typename REPLACEMENT_F>
constexpr std::array<escaped_byte, 256> make_escaped_bytes(REPLACEMENT_F replacement) {
  std::array<escaped_byte, 256> table{};
  for (std::size_t byte = 0; byte < table.size(); ++byte) {
    const std::string_view replaced = replacement(static_cast<char>(byte));
    escaped_byte& escaped = table[byte];
    if (replaced.empty()) {
      escaped.bytes[0] = static_cast<char>(byte);
      escaped.size = 1;
    } else {
      for (std::size_t at = 0; at < replaced.size(); ++at) {
        escaped.bytes[at] = replaced[at];
      }
      escaped.size = static_cast<unsigned char>(replaced.size());
    }
  }
  return table;
}

// The room that escaping size bytes needs: the longest replacement for each byte, and one block's
// worth more, which the escaping may write past its end as scratch.
template <typename ESCAPES_T> constexpr std::size_t escape_room(std::size_t size) {
  return size * ESCAPES_T::longest + 16;
}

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

// Blocks of 8 bytes in a 64-bit word, on any processor. The first byte is the word's lowest,
// whatever the processor's byte order, so that the lowest set bit of a mask is the first byte to
// escape; a byte's bit in a mask is the high bit of its place in the word.
struct word_blocks {
  static constexpr std::size_t size = 8;
  // A block read from memory, and a block held in registers apart from memory: the same word.
  using block_t = std::uint64_t;
  using held_t = std::uint64_t;
  using mask_t = std::uint64_t;

  // The byte repeated in every place of a word.
  static constexpr std::uint64_t repeated(unsigned char byte) { return 0x0101010101010101u * byte; }

  // The high bit of every byte of the word that is zero, and no other bit: unlike the usual
  // subtraction, the sum cannot carry from one byte into the next.
  static constexpr std::uint64_t zero_bytes(std::uint64_t word) {
    const std::uint64_t low_bits = repeated(0x7f);
    return ~(((word & low_bits) + low_bits) | word | low_bits);
  }

  // The block that begins at from.
  static block_t load(const char* from) {
    block_t word;
    std::memcpy(&word, from, size);
    return in_text_order(word);
  }

  static void store(char* to, block_t word) {
    const block_t in_memory_order = in_text_order(word);
    std::memcpy(to, &in_memory_order, size);
  }

  static held_t hold(const char* from) { return load(from); }

  static void store_held(char* to, held_t word) { store(to, word); }

  // The count bytes at from (1 to 7) and zero bytes after them, read by loads inside the bytes.
  static held_t hold_short(const char* from, std::size_t count) {
    if (count >= 4) {
      // Two loads of four that overlap in the middle; the bytes they share are the same in both.
      return load_four(from) | (load_four(escaping_steps::advanced(from, count - 4)) << (8 * (count - 4)));
    }
    // The first, middle and last byte, which are all there are of one to three.
    return byte_value(from, 0) | (byte_value(from, count / 2) << (8 * (count / 2))) |
           (byte_value(from, count - 1) << (8 * (count - 1)));
  }

  // The block without its first count bytes (0 to 8), moved to its beginning.
  static held_t shifted_down(held_t word, std::size_t count) {
    // Two shifts, since one of 64 bits is not defined.
    return (word >> (4 * count)) >> (4 * count);
  }

  template <typename ESCAPES_T> static mask_t special_bytes(held_t word) {
    return ESCAPES_T::special_bytes(word);
  }

  // The mask of the places from first up to (not including) end, 0 <= first < end <= 8.
  static mask_t places(std::size_t first, std::size_t end) {
    return (repeated(0x80) << (8 * first)) & (repeated(0x80) >> (8 * (size - end)));
  }

  // The index of the first byte in a mask that is not empty.
  static std::size_t first(mask_t mask) { return lowest_set_bit(mask) / 8; }

  // The mask without its first byte.
  static mask_t without_first(mask_t mask) { return mask & (mask - 1); }

  // Copies the four blocks that begin at from unless one of them holds a byte to escape, and says
  // whether it did.
  template <typename ESCAPES_T> static bool copy_four_if_plain(char* to, const char* from) {
    if ((ESCAPES_T::special_bytes(load(from)) |
         ESCAPES_T::special_bytes(load(escaping_steps::advanced(from, size))) |
         ESCAPES_T::special_bytes(load(escaping_steps::advanced(from, 2 * size))) |
         ESCAPES_T::special_bytes(load(escaping_steps::advanced(from, 3 * size)))) != 0) {
      return false;
    }
    std::memcpy(to, from, 4 * size);
    return true;
  }

private:
  static std::uint64_t byte_value(const char* from, std::size_t at) {
    return static_cast<unsigned char>(escaping_steps::byte_at(from, at));
  }

  static std::uint64_t load_four(const char* from) {
    std::uint32_t four;
    std::memcpy(&four, from, 4);
#if defined(__BYTE_ORDER__) && defined(__ORDER_BIG_ENDIAN__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    four = __builtin_bswap32(four);
#endif
    return four;
  }

  // A word read from memory with its first byte lowest, or back: on a big-endian processor the first
  // byte in memory is the word's highest.
  static std::uint64_t in_text_order(std::uint64_t word) {
#if defined(__BYTE_ORDER__) && defined(__ORDER_BIG_ENDIAN__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return __builtin_bswap64(word);
#else
    return word;
#endif
  }
};

#if defined(TAMRO_HAS_SSE2)
// Blocks of 16 bytes in an SSE2 register, on x86 processors. A byte's bit in a mask is its index.
struct sse2_blocks {
  static constexpr std::size_t size = 16;
  // A block read from memory is a register. A block held apart from memory is two words in general
  // registers, the first byte lowest: a word shifts by a variable count in one step, a register
  // does not.
  using block_t = __m128i;
  struct held_t {
    std::uint64_t low;
    std::uint64_t high;
  };
  using mask_t = unsigned;

  static block_t load(const char* from) {
    block_t block;
    std::memcpy(&block, from, size);
    return block;
  }

  static void store(char* to, block_t block) { std::memcpy(to, &block, size); }

  static held_t hold(const char* from) {
    held_t held;
    std::memcpy(&held.low, from, 8);
    std::memcpy(&held.high, escaping_steps::advanced(from, 8), 8);
    return held;
  }

  static void store_held(char* to, held_t held) {
    std::memcpy(to, &held.low, 8);
    std::memcpy(escaping_steps::advanced(to, 8), &held.high, 8);
  }

  // The count bytes at from (1 to 15) and zero bytes after them, read by loads inside the bytes.
  static held_t hold_short(const char* from, std::size_t count) {
    if (count < 8) {
      return {word_blocks::hold_short(from, count), 0};
    }
    // The first eight, and the last eight moved down by the bytes they share with the first.
    held_t held;
    std::memcpy(&held.low, from, 8);
    std::memcpy(&held.high, escaping_steps::advanced(from, count - 8), 8);
    held.high = word_blocks::shifted_down(held.high, 16 - count);
    return held;
  }

  // The block without its first count bytes (0 to 16), moved to its beginning.
  static held_t shifted_down(held_t held, std::size_t count) {
    const std::size_t bits = (8 * count) & 63;
    // The high word's bits that come down into the low word; two shifts, since one of 64 bits is not
    // defined.
    const std::uint64_t low = (held.low >> bits) | ((held.high << 1) << (63 - bits));
    const std::uint64_t high = held.high >> bits;
    return count >= 8 ? held_t{high, 0} : held_t{low, high};
  }

  template <typename ESCAPES_T> static mask_t special_bytes(held_t held) {
    return special_bytes<ESCAPES_T>(
        _mm_set_epi64x(static_cast<long long>(held.high), static_cast<long long>(held.low)));
  }

  template <typename ESCAPES_T> static mask_t special_bytes(block_t block) {
    return static_cast<mask_t>(_mm_movemask_epi8(ESCAPES_T::special_bytes(block)));
  }

  // The mask of the places from first up to (not including) end, 0 <= first < end <= 16.
  static mask_t places(std::size_t first, std::size_t end) {
    return (0xffffu << first) & (0xffffu >> (size - end));
  }

  static std::size_t first(mask_t mask) { return lowest_set_bit(mask); }

  static mask_t without_first(mask_t mask) { return mask & (mask - 1); }

  template <typename ESCAPES_T> static bool copy_four_if_plain(char* to, const char* from) {
    const __m128i first_block = load(from);
    const __m128i second = load(escaping_steps::advanced(from, size));
    const __m128i third = load(escaping_steps::advanced(from, 2 * size));
    const __m128i fourth = load(escaping_steps::advanced(from, 3 * size));
    const __m128i found =
        _mm_or_si128(_mm_or_si128(ESCAPES_T::special_bytes(first_block), ESCAPES_T::special_bytes(second)),
                     _mm_or_si128(ESCAPES_T::special_bytes(third), ESCAPES_T::special_bytes(fourth)));
    if (_mm_movemask_epi8(found) != 0) {
      return false;
    }
    store(to, first_block);
    store(escaping_steps::advanced(to, size), second);
    store(escaping_steps::advanced(to, 2 * size), third);
    store(escaping_steps::advanced(to, 3 * size), fourth);
    return true;
  }
};

// The blocks that escaping uses unless told otherwise: the widest the processor has.
using escape_blocks = sse2_blocks;
#else
using escape_blocks = word_blocks;
#endif

namespace escaping_steps {

// Writes the replacement of a byte and returns the end of it; writes up to 8 bytes.
template <typename ESCAPES_T> TAMRO_ALWAYS_INLINE char* write_escaped(char byte, char* to) {
  const escaped_byte& escaped = ESCAPES_T::bytes[static_cast<unsigned char>(byte)];
  std::memcpy(to, &escaped, sizeof escaped);
  return advanced(to, escaped.size);
}

// Escapes the block at block, reading it again from memory for each run between escaped bytes, and
// returns the end of what it wrote. Reads one block past its own and writes up to one block past the
// returned end.
template <typename ESCAPES_T, typename BLOCKS_T>
TAMRO_ALWAYS_INLINE char* escape_block(const char* block, char* to) {
  typename BLOCKS_T::mask_t special = BLOCKS_T::template special_bytes<ESCAPES_T>(BLOCKS_T::load(block));
  // The first byte of the block not written yet.
  std::size_t run = 0;
  while (special != 0) {
    const std::size_t at = BLOCKS_T::first(special);
    // A whole block from the run's first byte, of which the run's bytes are kept.
    BLOCKS_T::store(to, BLOCKS_T::load(advanced(block, run)));
    to = advanced(to, at - run);
    to = write_escaped<ESCAPES_T>(byte_at(block, at), to);
    run = at + 1;
    special = BLOCKS_T::without_first(special);
  }
  BLOCKS_T::store(to, BLOCKS_T::load(advanced(block, run)));
  return advanced(to, BLOCKS_T::size - run);
}

// Escapes four blocks as escape_block does one; kept out of the loop over plain blocks, whose
// registers it would otherwise take.
template <typename ESCAPES_T, typename BLOCKS_T>
TAMRO_NOINLINE char* escape_four_blocks(const char* blocks, char* to) {
  for (std::size_t block = 0; block < 4; ++block) {
    to = escape_block<ESCAPES_T, BLOCKS_T>(advanced(blocks, block * BLOCKS_T::size), to);
  }
  return to;
}

// Escapes the bytes from first up to end of a block already held in a register, whose bytes are
// those at block (the bytes before first are escaped already), and returns the end of what it
// wrote. The runs between escaped bytes come from the register, so nothing past end is read; writes
// up to one block past the returned end.
template <typename ESCAPES_T, typename BLOCKS_T>
TAMRO_ALWAYS_INLINE char* escape_held_block(typename BLOCKS_T::held_t held, const char* block,
                                            std::size_t first, std::size_t end, char* to) {
  typename BLOCKS_T::mask_t special =
      BLOCKS_T::template special_bytes<ESCAPES_T>(held) & BLOCKS_T::places(first, end);
  // The bytes from run on, moved to the beginning; for a whole block, the block as it is.
  typename BLOCKS_T::held_t rest = first == 0 ? held : BLOCKS_T::shifted_down(held, first);
  std::size_t run = first;
  while (special != 0) {
    const std::size_t at = BLOCKS_T::first(special);
    BLOCKS_T::store_held(to, rest);
    to = advanced(to, at - run);
    to = write_escaped<ESCAPES_T>(byte_at(block, at), to);
    run = at + 1;
    special = BLOCKS_T::without_first(special);
    rest = BLOCKS_T::shifted_down(held, run);
  }
  BLOCKS_T::store_held(to, rest);
  return advanced(to, end - run);
}

} // namespace escaping_steps

// Writes size bytes from text, escaped by ESCAPES_T, to to, which has room for
// escape_room<ESCAPES_T>(size) bytes, and returns the end of the escaped text. The room past the end
// holds unspecified bytes. Reads no byte outside the text.
template <typename ESCAPES_T, typename BLOCKS_T = escape_blocks>
char* escape_bytes(const char* text, std::size_t size, char* to) {
  using namespace escaping_steps;
  constexpr std::size_t block_size = BLOCKS_T::size;
  if (size < block_size) {
    if (size == 0) {
      return to;
    }
    return escape_held_block<ESCAPES_T, BLOCKS_T>(BLOCKS_T::hold_short(text, size), text, 0, size, to);
  }
  const char* const end = advanced(text, size);
  // Long plain runs go four blocks at a time; where the four hold a byte to escape, they go one block
  // at a time. A block's runs are copied a block at a time, which reads into the next block: from
  // memory while one follows.
  while (static_cast<std::size_t>(end - text) >= 4 * block_size) {
    if (BLOCKS_T::template copy_four_if_plain<ESCAPES_T>(to, text)) {
      text = advanced(text, 4 * block_size);
      to = advanced(to, 4 * block_size);
      continue;
    }
    if (static_cast<std::size_t>(end - text) < 5 * block_size) {
      break;
    }
    to = escape_four_blocks<ESCAPES_T, BLOCKS_T>(text, to);
    text = advanced(text, 4 * block_size);
  }
  while (static_cast<std::size_t>(end - text) >= 2 * block_size) {
    to = escape_block<ESCAPES_T, BLOCKS_T>(text, to);
    text = advanced(text, block_size);
  }
  // Less than two blocks remain: a whole block from its register, then the rest as the block that
  // ends at the text's end, whose bytes that were escaped already are masked off.
  if (static_cast<std::size_t>(end - text) >= block_size) {
    to = escape_held_block<ESCAPES_T, BLOCKS_T>(BLOCKS_T::hold(text), text, 0, block_size, to);
    text = advanced(text, block_size);
  }
  const std::size_t rest = static_cast<std::size_t>(end - text);
  if (rest != 0) {
    const char* const last = receded(end, block_size);
    to =
        escape_held_block<ESCAPES_T, BLOCKS_T>(BLOCKS_T::hold(last), last, block_size - rest, block_size, to);
  }
  return to;
}

} // namespace tamro

#undef TAMRO_ALWAYS_INLINE
#undef TAMRO_NOINLINE
