// The kinds of block of x86-64 processors from SSSE3 on, which the escaping takes when the processor
// it runs on has them (byte_escaping.h asks): 16 bytes in a register that shifts by a variable count
// (SSSE3), 32 in an AVX2 register, 64 in an AVX-512 one. Each is built with the instructions it
// needs, whatever the rest of the program is built for, and only called where the processor has them.
// With GCC or Clang on x86-64 only; TAMRO_NO_SSE2 leaves them out too.
#pragma once

#include <array>

#include "tamro/escape_blocks.h"

#if defined(TAMRO_HAS_SSE2) && defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TAMRO_HAS_X86_BLOCKS 1

// The instructions of each kind of block. Its entry points are flattened: everything that they call
// inline is built with their instructions.
#define TAMRO_TARGET_SSSE3 __attribute__((target("ssse3")))
#define TAMRO_TARGET_AVX2 __attribute__((target("avx2,bmi,bmi2")))
#define TAMRO_TARGET_AVX512 __attribute__((target("avx512f,avx512bw,avx2,bmi,bmi2")))
#define TAMRO_FLATTEN __attribute__((flatten))

namespace tamro {

// How the x86 blocks from SSSE3 on find the bytes to escape: by one shuffle of the escaping's match
// table where it has one (escape_table.h), else by its tests. The table is repeated to the width of
// the widest block, for each 16 of whose bytes a shuffle looks it up.
template <typename ESCAPES_T> struct x86_tests {
  static constexpr shuffle_match match = make_shuffle_match<ESCAPES_T>();
  static constexpr std::array<char, 64> repeated_table = [] {
    std::array<char, 64> repeated{};
    for (std::size_t at = 0; at < repeated.size(); ++at) {
      repeated[at] = static_cast<char>(match.table[at % 16]);
    }
    return repeated;
  }();

  TAMRO_TARGET_SSSE3 static __m128i found(__m128i block) {
    if constexpr (match.usable) {
      __m128i table;
      std::memcpy(&table, repeated_table.data(), sizeof table);
      return _mm_cmpeq_epi8(_mm_shuffle_epi8(table, block), block);
    } else {
      return sse2_tests<ESCAPES_T>::found(block);
    }
  }
};

// Blocks of 16 bytes, as sse2_blocks, but held in a register: SSSE3 shuffles its bytes down by a
// variable count in one step.
struct ssse3_blocks {
  static constexpr std::size_t size = 16;
  using block_t = __m128i;
  using held_t = __m128i;
  using mask_t = std::uint32_t;

  TAMRO_TARGET_SSSE3 static block_t load(const char* from) {
    block_t block;
    std::memcpy(&block, from, size);
    return block;
  }

  TAMRO_TARGET_SSSE3 static void store(char* to, block_t block) { std::memcpy(to, &block, size); }

  TAMRO_TARGET_SSSE3 static held_t hold(const char* from) { return load(from); }

  TAMRO_TARGET_SSSE3 static void store_held(char* to, held_t held) { store(to, held); }

  // The count bytes at from (1 to 15) and zero bytes after them, read by loads inside the bytes.
  TAMRO_TARGET_SSSE3 static held_t hold_short(const char* from, std::size_t count) {
    const sse2_blocks::held_t words = sse2_blocks::hold_short(from, count);
    return _mm_set_epi64x(static_cast<long long>(words.high), static_cast<long long>(words.low));
  }

  // The block without its first count bytes (0 to 16), moved to its beginning: a shuffle by the
  // indices count to 15, and past them indices that give zero.
  TAMRO_TARGET_SSSE3 static held_t shifted_down(held_t held, std::size_t count) {
    return _mm_shuffle_epi8(held, load(escaping_steps::advanced(shift_indices, count)));
  }

  template <typename ESCAPES_T> TAMRO_TARGET_SSSE3 static mask_t special_bytes(block_t block) {
    return static_cast<mask_t>(_mm_movemask_epi8(x86_tests<ESCAPES_T>::found(block)));
  }

  template <typename ESCAPES_T> TAMRO_TARGET_SSSE3 static mask_t special_bytes_at(const char* from) {
    return special_bytes<ESCAPES_T>(load(from));
  }

  TAMRO_TARGET_SSSE3 static void copy(char* to, const char* from) { store(to, load(from)); }

  TAMRO_TARGET_SSSE3 static mask_t places(std::size_t first, std::size_t end) {
    return sse2_blocks::places(first, end);
  }

  TAMRO_TARGET_SSSE3 static std::size_t first(mask_t mask) { return lowest_set_bit(mask); }

  TAMRO_TARGET_SSSE3 static mask_t without_first(mask_t mask) { return mask & (mask - 1); }

  template <typename ESCAPES_T>
  TAMRO_TARGET_SSSE3 static bool copy_four_if_plain(char* to, const char* from) {
    const __m128i first_block = load(from);
    const __m128i second = load(escaping_steps::advanced(from, size));
    const __m128i third = load(escaping_steps::advanced(from, 2 * size));
    const __m128i fourth = load(escaping_steps::advanced(from, 3 * size));
    const __m128i found = _mm_or_si128(
        _mm_or_si128(x86_tests<ESCAPES_T>::found(first_block), x86_tests<ESCAPES_T>::found(second)),
        _mm_or_si128(x86_tests<ESCAPES_T>::found(third), x86_tests<ESCAPES_T>::found(fourth)));
    if (_mm_movemask_epi8(found) != 0) {
      return false;
    }
    store(to, first_block);
    store(escaping_steps::advanced(to, size), second);
    store(escaping_steps::advanced(to, 2 * size), third);
    store(escaping_steps::advanced(to, 3 * size), fourth);
    return true;
  }

  template <typename ESCAPES_T>
  TAMRO_TARGET_SSSE3 TAMRO_FLATTEN static char* escape(const char* text, std::size_t size_of_text, char* to) {
    return escaping_steps::escape_in_blocks<ESCAPES_T, ssse3_blocks>(text, size_of_text, to);
  }
  template <typename ESCAPES_T>
  TAMRO_TARGET_SSSE3 TAMRO_NOINLINE TAMRO_FLATTEN static char*
  escape_long_text(const char* text, std::size_t size_of_text, char* to) {
    return escaping_steps::escape_long_text_in_blocks<ESCAPES_T, ssse3_blocks>(text, size_of_text, to);
  }
  template <typename ESCAPES_T>
  TAMRO_TARGET_SSSE3 TAMRO_NOINLINE TAMRO_FLATTEN static char* escape_four(const char* blocks, char* to) {
    return escaping_steps::escape_four_blocks<ESCAPES_T, ssse3_blocks>(blocks, to);
  }
  template <typename ESCAPES_T>
  TAMRO_TARGET_SSSE3 static char* escape_rest(const char* text, const char* at, const char* end, char* to) {
    return escaping_steps::escape_held_rest<ESCAPES_T, ssse3_blocks>(text, at, end, to);
  }

  // 0 to 15, then 16 indices with the high bit set, which shuffle in zero bytes.
  static constexpr char shift_indices[32] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                             -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

// Blocks of 32 bytes in an AVX2 register; the last bytes of a text, less than two such blocks, go in
// blocks of 16 as ssse3_blocks takes them.
struct avx2_blocks {
  static constexpr std::size_t size = 32;
  using block_t = __m256i;
  using mask_t = std::uint32_t;

  TAMRO_TARGET_AVX2 static block_t load(const char* from) {
    block_t block;
    std::memcpy(&block, from, size);
    return block;
  }

  TAMRO_TARGET_AVX2 static void store(char* to, block_t block) { std::memcpy(to, &block, size); }

  // 0xff in the place of each byte to escape, 0 elsewhere.
  template <typename ESCAPES_T> TAMRO_TARGET_AVX2 static block_t found(block_t block) {
    if constexpr (x86_tests<ESCAPES_T>::match.usable) {
      const block_t table = load(x86_tests<ESCAPES_T>::repeated_table.data());
      return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, block), block);
    } else {
      return found_by<ESCAPES_T>(block, std::make_index_sequence<ESCAPES_T::tests.size()>());
    }
  }

  template <typename ESCAPES_T> TAMRO_TARGET_AVX2 static mask_t special_bytes_at(const char* from) {
    return static_cast<mask_t>(_mm256_movemask_epi8(found<ESCAPES_T>(load(from))));
  }

  TAMRO_TARGET_AVX2 static void copy(char* to, const char* from) { store(to, load(from)); }

  TAMRO_TARGET_AVX2 static std::size_t first(mask_t mask) { return lowest_set_bit(mask); }

  TAMRO_TARGET_AVX2 static mask_t without_first(mask_t mask) { return mask & (mask - 1); }

  template <typename ESCAPES_T> TAMRO_TARGET_AVX2 static bool copy_four_if_plain(char* to, const char* from) {
    const __m256i first_block = load(from);
    const __m256i second = load(escaping_steps::advanced(from, size));
    const __m256i third = load(escaping_steps::advanced(from, 2 * size));
    const __m256i fourth = load(escaping_steps::advanced(from, 3 * size));
    const __m256i any =
        _mm256_or_si256(_mm256_or_si256(found<ESCAPES_T>(first_block), found<ESCAPES_T>(second)),
                        _mm256_or_si256(found<ESCAPES_T>(third), found<ESCAPES_T>(fourth)));
    if (_mm256_testz_si256(any, any) == 0) {
      return false;
    }
    store(to, first_block);
    store(escaping_steps::advanced(to, size), second);
    store(escaping_steps::advanced(to, 2 * size), third);
    store(escaping_steps::advanced(to, 3 * size), fourth);
    return true;
  }

  template <typename ESCAPES_T>
  TAMRO_TARGET_AVX2 TAMRO_FLATTEN static char* escape(const char* text, std::size_t size_of_text, char* to) {
    return escaping_steps::escape_in_blocks<ESCAPES_T, avx2_blocks>(text, size_of_text, to);
  }
  template <typename ESCAPES_T>
  TAMRO_TARGET_AVX2 TAMRO_NOINLINE TAMRO_FLATTEN static char*
  escape_long_text(const char* text, std::size_t size_of_text, char* to) {
    return escaping_steps::escape_long_text_in_blocks<ESCAPES_T, avx2_blocks>(text, size_of_text, to);
  }
  template <typename ESCAPES_T>
  TAMRO_TARGET_AVX2 TAMRO_NOINLINE TAMRO_FLATTEN static char* escape_four(const char* blocks, char* to) {
    return escaping_steps::escape_four_blocks<ESCAPES_T, avx2_blocks>(blocks, to);
  }
  template <typename ESCAPES_T>
  TAMRO_TARGET_AVX2 static char* escape_rest(const char* text, const char* at, const char* end, char* to) {
    to = escaping_steps::escape_one_at_a_time<ESCAPES_T, ssse3_blocks>(at, end, to);
    return escaping_steps::escape_held_rest<ESCAPES_T, ssse3_blocks>(text, at, end, to);
  }

private:
  template <typename ESCAPES_T, std::size_t... TEST>
  TAMRO_TARGET_AVX2 static block_t found_by(block_t block, std::index_sequence<TEST...>) {
    block_t any = _mm256_setzero_si256();
    ((any = _mm256_or_si256(any, found_by_test<ESCAPES_T::tests[TEST].set, ESCAPES_T::tests[TEST].keep,
                                               ESCAPES_T::tests[TEST].equal>(block))),
     ...);
    return any;
  }

  template <unsigned char SET, unsigned char KEEP, unsigned char EQUAL>
  TAMRO_TARGET_AVX2 static block_t found_by_test(block_t block) {
    if constexpr (SET != 0) {
      block = _mm256_or_si256(block, _mm256_set1_epi8(static_cast<char>(SET)));
    }
    if constexpr (KEEP != 0xff) {
      block = _mm256_and_si256(block, _mm256_set1_epi8(static_cast<char>(KEEP)));
    }
    return _mm256_cmpeq_epi8(block, _mm256_set1_epi8(static_cast<char>(EQUAL)));
  }
};

// Blocks of 64 bytes in an AVX-512 register; the last bytes of a text, less than two such blocks, go in
// blocks of 16 as ssse3_blocks takes them. (Loads masked to the last bytes, from memory where they
// stand, took longer than the held blocks of 16 on values of some 20 bytes.)
struct avx512_blocks {
  static constexpr std::size_t size = 64;
  using block_t = __m512i;
  using mask_t = std::uint64_t;

  TAMRO_TARGET_AVX512 static block_t load(const char* from) {
    block_t block;
    std::memcpy(&block, from, size);
    return block;
  }

  TAMRO_TARGET_AVX512 static void store(char* to, block_t block) { std::memcpy(to, &block, size); }

  template <typename ESCAPES_T> TAMRO_TARGET_AVX512 static mask_t special_bytes(block_t block) {
    if constexpr (x86_tests<ESCAPES_T>::match.usable) {
      const block_t table = load(x86_tests<ESCAPES_T>::repeated_table.data());
      return _mm512_cmpeq_epi8_mask(_mm512_shuffle_epi8(table, block), block);
    } else {
      return found_by<ESCAPES_T>(block, std::make_index_sequence<ESCAPES_T::tests.size()>());
    }
  }

  template <typename ESCAPES_T> TAMRO_TARGET_AVX512 static mask_t special_bytes_at(const char* from) {
    return special_bytes<ESCAPES_T>(load(from));
  }

  TAMRO_TARGET_AVX512 static void copy(char* to, const char* from) { store(to, load(from)); }

  TAMRO_TARGET_AVX512 static std::size_t first(mask_t mask) { return lowest_set_bit(mask); }

  TAMRO_TARGET_AVX512 static mask_t without_first(mask_t mask) { return mask & (mask - 1); }

  template <typename ESCAPES_T>
  TAMRO_TARGET_AVX512 static bool copy_four_if_plain(char* to, const char* from) {
    const __m512i first_block = load(from);
    const __m512i second = load(escaping_steps::advanced(from, size));
    const __m512i third = load(escaping_steps::advanced(from, 2 * size));
    const __m512i fourth = load(escaping_steps::advanced(from, 3 * size));
    if ((special_bytes<ESCAPES_T>(first_block) | special_bytes<ESCAPES_T>(second) |
         special_bytes<ESCAPES_T>(third) | special_bytes<ESCAPES_T>(fourth)) != 0) {
      return false;
    }
    store(to, first_block);
    store(escaping_steps::advanced(to, size), second);
    store(escaping_steps::advanced(to, 2 * size), third);
    store(escaping_steps::advanced(to, 3 * size), fourth);
    return true;
  }

  template <typename ESCAPES_T>
  TAMRO_TARGET_AVX512 TAMRO_FLATTEN static char* escape(const char* text, std::size_t size_of_text,
                                                        char* to) {
    return escaping_steps::escape_in_blocks<ESCAPES_T, avx512_blocks>(text, size_of_text, to);
  }
  template <typename ESCAPES_T>
  TAMRO_TARGET_AVX512 TAMRO_NOINLINE TAMRO_FLATTEN static char*
  escape_long_text(const char* text, std::size_t size_of_text, char* to) {
    return escaping_steps::escape_long_text_in_blocks<ESCAPES_T, avx512_blocks>(text, size_of_text, to);
  }
  template <typename ESCAPES_T>
  TAMRO_TARGET_AVX512 TAMRO_NOINLINE TAMRO_FLATTEN static char* escape_four(const char* blocks, char* to) {
    return escaping_steps::escape_four_blocks<ESCAPES_T, avx512_blocks>(blocks, to);
  }
  template <typename ESCAPES_T>
  TAMRO_TARGET_AVX512 static char* escape_rest(const char* text, const char* at, const char* end, char* to) {
    to = escaping_steps::escape_one_at_a_time<ESCAPES_T, ssse3_blocks>(at, end, to);
    return escaping_steps::escape_held_rest<ESCAPES_T, ssse3_blocks>(text, at, end, to);
  }

private:
  template <typename ESCAPES_T, std::size_t... TEST>
  TAMRO_TARGET_AVX512 static mask_t found_by(block_t block, std::index_sequence<TEST...>) {
    return (
        found_by_test<ESCAPES_T::tests[TEST].set, ESCAPES_T::tests[TEST].keep, ESCAPES_T::tests[TEST].equal>(
            block) |
        ...);
  }

  template <unsigned char SET, unsigned char KEEP, unsigned char EQUAL>
  TAMRO_TARGET_AVX512 static mask_t found_by_test(block_t block) {
    if constexpr (SET != 0) {
      block = _mm512_or_si512(block, _mm512_set1_epi8(static_cast<char>(SET)));
    }
    if constexpr (KEEP != 0xff) {
      block = _mm512_and_si512(block, _mm512_set1_epi8(static_cast<char>(KEEP)));
    }
    return _mm512_cmpeq_epi8_mask(block, _mm512_set1_epi8(static_cast<char>(EQUAL)));
  }
};

} // namespace tamro
#endif
