// The kinds of block that every processor of its kind has: 8 bytes in a 64-bit word on any
// processor, 16 in an SSE2 register on x86. A kind of block says how a block is loaded, stored and
// held in registers, how the tests of an escaping (escape_table.h) find its bytes to escape, and which
// instructions its escape, escape_four and escape_rest are built for; escape_core.h does the rest.
// With TAMRO_NO_SSE2 defined, the SSE2 registers are not used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "tamro/escape_core.h"
#include "tamro/escape_table.h"

#if !defined(TAMRO_NO_SSE2) &&                                                                               \
    (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
#include <emmintrin.h>
#define TAMRO_HAS_SSE2 1
#endif

namespace tamro {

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

  // 0x80 in the place of each byte that a test of the escaping finds.
  template <typename ESCAPES_T> static mask_t special_bytes(block_t word) {
    return found_by<ESCAPES_T>(word, std::make_index_sequence<ESCAPES_T::tests.size()>());
  }

  // The same of the block at from.
  template <typename ESCAPES_T> static mask_t special_bytes_at(const char* from) {
    return special_bytes<ESCAPES_T>(load(from));
  }

  // 0x80 in the place of each byte from 0x80 on, which tells the first bytes of sequences of an
  // escaping whose only bytes to escape from 0x80 on begin them.
  static mask_t high_bytes(held_t word) { return word & repeated(0x80); }

  static mask_t high_bytes_at(const char* from) { return high_bytes(load(from)); }

  // Copies the block at from.
  static void copy(char* to, const char* from) { std::memcpy(to, from, size); }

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
    if ((special_bytes<ESCAPES_T>(load(from)) |
         special_bytes<ESCAPES_T>(load(escaping_steps::advanced(from, size))) |
         special_bytes<ESCAPES_T>(load(escaping_steps::advanced(from, 2 * size))) |
         special_bytes<ESCAPES_T>(load(escaping_steps::advanced(from, 3 * size)))) != 0) {
      return false;
    }
    std::memcpy(to, from, 4 * size);
    return true;
  }

  // The escaping in these blocks, the escaping of four blocks out of its loop, and of the last bytes.
  template <typename ESCAPES_T> static char* escape(const char* text, std::size_t size_of_text, char* to) {
    if constexpr (has_tests<ESCAPES_T>::value) {
      return escaping_steps::escape_in_blocks<ESCAPES_T, word_blocks>(text, size_of_text, to);
    } else {
      // Without tests, a byte at a time by the table.
      return escaping_steps::escape_one_byte_at_a_time<ESCAPES_T>(text, size_of_text, to);
    }
  }
  template <typename ESCAPES_T>
  TAMRO_NOINLINE static char* escape_long_text(const char* text, std::size_t size_of_text, char* to) {
    return escaping_steps::escape_long_text_in_blocks<ESCAPES_T, word_blocks>(text, size_of_text, to);
  }
  template <typename ESCAPES_T>
  TAMRO_NOINLINE static char* escape_four(const char*& blocks, char* to, const char* text_end) {
    return escaping_steps::escape_four_blocks<ESCAPES_T, word_blocks>(blocks, to, text_end);
  }
  template <typename ESCAPES_T>
  TAMRO_ALWAYS_INLINE static char* escape_rest(const char* text, const char* at, const char* end, char* to) {
    return escaping_steps::escape_held_rest<ESCAPES_T, word_blocks>(text, at, end, to);
  }

private:
  template <typename ESCAPES_T, std::size_t... TEST>
  static mask_t found_by(block_t word, std::index_sequence<TEST...>) {
    return (
        found_by_test<ESCAPES_T::tests[TEST].set, ESCAPES_T::tests[TEST].keep, ESCAPES_T::tests[TEST].equal>(
            word) |
        ...);
  }

  template <unsigned char SET, unsigned char KEEP, unsigned char EQUAL>
  static mask_t found_by_test(block_t word) {
    if constexpr (SET != 0) {
      word |= repeated(SET);
    }
    if constexpr (KEEP != 0xff) {
      word &= repeated(KEEP);
    }
    return zero_bytes(word ^ repeated(EQUAL));
  }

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
// The 16 bytes of an x86 register that a test of an escaping finds: 0xff in the place of each, 0
// elsewhere. Every kind of x86 block from 16 bytes wide tests its halves or quarters as one.
template <typename ESCAPES_T> struct sse2_tests {
  TAMRO_ALWAYS_INLINE static __m128i found(__m128i block) {
    return found_by(block, std::make_index_sequence<ESCAPES_T::tests.size()>());
  }

private:
  template <std::size_t... TEST>
  TAMRO_ALWAYS_INLINE static __m128i found_by(__m128i block, std::index_sequence<TEST...>) {
    __m128i found = _mm_setzero_si128();
    ((found = _mm_or_si128(found, found_by_test<ESCAPES_T::tests[TEST].set, ESCAPES_T::tests[TEST].keep,
                                                ESCAPES_T::tests[TEST].equal>(block))),
     ...);
    return found;
  }

  template <unsigned char SET, unsigned char KEEP, unsigned char EQUAL>
  TAMRO_ALWAYS_INLINE static __m128i found_by_test(__m128i block) {
    if constexpr (SET != 0) {
      block = _mm_or_si128(block, _mm_set1_epi8(static_cast<char>(SET)));
    }
    if constexpr (KEEP != 0xff) {
      block = _mm_and_si128(block, _mm_set1_epi8(static_cast<char>(KEEP)));
    }
    return _mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(EQUAL)));
  }
};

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
  using mask_t = std::uint32_t;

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
    return static_cast<mask_t>(_mm_movemask_epi8(sse2_tests<ESCAPES_T>::found(block)));
  }

  template <typename ESCAPES_T> static mask_t special_bytes_at(const char* from) {
    return special_bytes<ESCAPES_T>(load(from));
  }

  static mask_t high_bytes(held_t held) {
    return static_cast<mask_t>(_mm_movemask_epi8(
        _mm_set_epi64x(static_cast<long long>(held.high), static_cast<long long>(held.low))));
  }

  static mask_t high_bytes_at(const char* from) { return static_cast<mask_t>(_mm_movemask_epi8(load(from))); }

  static void copy(char* to, const char* from) { store(to, load(from)); }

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
    const __m128i found = _mm_or_si128(
        _mm_or_si128(sse2_tests<ESCAPES_T>::found(first_block), sse2_tests<ESCAPES_T>::found(second)),
        _mm_or_si128(sse2_tests<ESCAPES_T>::found(third), sse2_tests<ESCAPES_T>::found(fourth)));
    if (_mm_movemask_epi8(found) != 0) {
      return false;
    }
    store(to, first_block);
    store(escaping_steps::advanced(to, size), second);
    store(escaping_steps::advanced(to, 2 * size), third);
    store(escaping_steps::advanced(to, 3 * size), fourth);
    return true;
  }

  template <typename ESCAPES_T> static char* escape(const char* text, std::size_t size_of_text, char* to) {
    if constexpr (has_tests<ESCAPES_T>::value) {
      return escaping_steps::escape_in_blocks<ESCAPES_T, sse2_blocks>(text, size_of_text, to);
    } else {
      // Without tests, a byte at a time by the table.
      return escaping_steps::escape_one_byte_at_a_time<ESCAPES_T>(text, size_of_text, to);
    }
  }
  template <typename ESCAPES_T>
  TAMRO_NOINLINE static char* escape_long_text(const char* text, std::size_t size_of_text, char* to) {
    return escaping_steps::escape_long_text_in_blocks<ESCAPES_T, sse2_blocks>(text, size_of_text, to);
  }
  template <typename ESCAPES_T>
  TAMRO_NOINLINE static char* escape_four(const char*& blocks, char* to, const char* text_end) {
    return escaping_steps::escape_four_blocks<ESCAPES_T, sse2_blocks>(blocks, to, text_end);
  }
  template <typename ESCAPES_T>
  TAMRO_ALWAYS_INLINE static char* escape_rest(const char* text, const char* at, const char* end, char* to) {
    return escaping_steps::escape_held_rest<ESCAPES_T, sse2_blocks>(text, at, end, to);
  }
};
#endif

} // namespace tamro
