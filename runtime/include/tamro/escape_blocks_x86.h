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

// How the x86 blocks from SSSE3 on find the bytes to escape, in 16, 32 or 64 bytes: by one shuffle of
// the escaping's match table where it has one, else by two shuffles of its classes where it has them
// (escape_table.h), else by its tests. A shuffle looks up each 16 bytes of a block in the same table,
// so the tables are repeated to the width of the widest block.
template <typename ESCAPES_T> struct x86_tests {
  static constexpr shuffle_match match = make_shuffle_match<ESCAPES_T>();
  // The instructions of the tests: one compare each, an or or an and where they set or keep bits, and
  // an or to join each to the others. The classes take eight; a few tests take fewer.
  static constexpr std::size_t test_steps = [] {
    std::size_t steps = 0;
    if constexpr (has_tests<ESCAPES_T>::value) {
      for (const byte_test& test : ESCAPES_T::tests) {
        steps += 2u + (test.set != 0 ? 1u : 0u) + (test.keep != 0xff ? 1u : 0u);
      }
      return steps - 1;
    } else {
      // Without tests, only the shuffles find the bytes.
      return ~steps;
    }
  }();
  static constexpr nibble_classes classes =
      test_steps <= 8 ? nibble_classes{false, false, {}, {}} : make_nibble_classes<ESCAPES_T>();

  // 0xff in the place of each byte to escape, 0 elsewhere.
  TAMRO_TARGET_SSSE3 static __m128i found(__m128i block) {
    if constexpr (match.usable) {
      return _mm_cmpeq_epi8(_mm_shuffle_epi8(table_16(match_table), block), block);
    } else if constexpr (classes.usable) {
      const __m128i low_bits = classes.high_bytes ? _mm_and_si128(block, _mm_set1_epi8(0x0f)) : block;
      const __m128i high_bits = _mm_and_si128(_mm_srli_epi16(block, 4), _mm_set1_epi8(0x0f));
      const __m128i shared = _mm_and_si128(_mm_shuffle_epi8(table_16(low_table), low_bits),
                                           _mm_shuffle_epi8(table_16(high_table), high_bits));
      // The classes are the low seven bits: a shared bit makes the byte positive.
      return _mm_cmpgt_epi8(shared, _mm_setzero_si128());
    } else {
      return sse2_tests<ESCAPES_T>::found(block);
    }
  }

  TAMRO_TARGET_AVX2 static __m256i found(__m256i block) {
    if constexpr (match.usable) {
      return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table_32(match_table), block), block);
    } else if constexpr (classes.usable) {
      const __m256i low_bits = classes.high_bytes ? _mm256_and_si256(block, _mm256_set1_epi8(0x0f)) : block;
      const __m256i high_bits = _mm256_and_si256(_mm256_srli_epi16(block, 4), _mm256_set1_epi8(0x0f));
      const __m256i shared = _mm256_and_si256(_mm256_shuffle_epi8(table_32(low_table), low_bits),
                                              _mm256_shuffle_epi8(table_32(high_table), high_bits));
      return _mm256_cmpgt_epi8(shared, _mm256_setzero_si256());
    } else {
      return found_by_tests(block, std::make_index_sequence<ESCAPES_T::tests.size()>());
    }
  }

  // A bit for each byte to escape, the first byte's lowest.
  TAMRO_TARGET_AVX512 static std::uint64_t found_bits(__m512i block) {
    if constexpr (match.usable) {
      return _mm512_cmpeq_epi8_mask(_mm512_shuffle_epi8(table_64(match_table), block), block);
    } else if constexpr (classes.usable) {
      const __m512i low_bits = classes.high_bytes ? _mm512_and_si512(block, _mm512_set1_epi8(0x0f)) : block;
      const __m512i high_bits = _mm512_and_si512(_mm512_srli_epi16(block, 4), _mm512_set1_epi8(0x0f));
      return _mm512_test_epi8_mask(_mm512_shuffle_epi8(table_64(low_table), low_bits),
                                   _mm512_shuffle_epi8(table_64(high_table), high_bits));
    } else {
      return found_bits_by_tests(block, std::make_index_sequence<ESCAPES_T::tests.size()>());
    }
  }

private:
  using repeated_t = std::array<char, 64>;

  static constexpr repeated_t repeated(const std::array<unsigned char, 16>& sixteen) {
    repeated_t bytes{};
    for (std::size_t at = 0; at < bytes.size(); ++at) {
      bytes[at] = static_cast<char>(sixteen[at % 16]);
    }
    return bytes;
  }

  static constexpr repeated_t match_table = repeated(match.table);
  static constexpr repeated_t low_table = repeated(classes.low);
  static constexpr repeated_t high_table = repeated(classes.high);

  TAMRO_TARGET_SSSE3 static __m128i table_16(const repeated_t& bytes) {
    __m128i loaded;
    std::memcpy(&loaded, bytes.data(), sizeof loaded);
    return loaded;
  }
  TAMRO_TARGET_AVX2 static __m256i table_32(const repeated_t& bytes) {
    __m256i loaded;
    std::memcpy(&loaded, bytes.data(), sizeof loaded);
    return loaded;
  }
  TAMRO_TARGET_AVX512 static __m512i table_64(const repeated_t& bytes) {
    __m512i loaded;
    std::memcpy(&loaded, bytes.data(), sizeof loaded);
    return loaded;
  }

  template <std::size_t... TEST>
  TAMRO_TARGET_AVX2 static __m256i found_by_tests(__m256i block, std::index_sequence<TEST...>) {
    __m256i any = _mm256_setzero_si256();
    ((any = _mm256_or_si256(any, found_by_test<ESCAPES_T::tests[TEST].set, ESCAPES_T::tests[TEST].keep,
                                               ESCAPES_T::tests[TEST].equal>(block))),
     ...);
    return any;
  }

  template <unsigned char SET, unsigned char KEEP, unsigned char EQUAL>
  TAMRO_TARGET_AVX2 static __m256i found_by_test(__m256i block) {
    if constexpr (SET != 0) {
      block = _mm256_or_si256(block, _mm256_set1_epi8(static_cast<char>(SET)));
    }
    if constexpr (KEEP != 0xff) {
      block = _mm256_and_si256(block, _mm256_set1_epi8(static_cast<char>(KEEP)));
    }
    return _mm256_cmpeq_epi8(block, _mm256_set1_epi8(static_cast<char>(EQUAL)));
  }

  template <std::size_t... TEST>
  TAMRO_TARGET_AVX512 static std::uint64_t found_bits_by_tests(__m512i block, std::index_sequence<TEST...>) {
    return (found_bits_by_test<ESCAPES_T::tests[TEST].set, ESCAPES_T::tests[TEST].keep,
                               ESCAPES_T::tests[TEST].equal>(block) |
            ...);
  }

  template <unsigned char SET, unsigned char KEEP, unsigned char EQUAL>
  TAMRO_TARGET_AVX512 static std::uint64_t found_bits_by_test(__m512i block) {
    if constexpr (SET != 0) {
      block = _mm512_or_si512(block, _mm512_set1_epi8(static_cast<char>(SET)));
    }
    if constexpr (KEEP != 0xff) {
      block = _mm512_and_si512(block, _mm512_set1_epi8(static_cast<char>(KEEP)));
    }
    return _mm512_cmpeq_epi8_mask(block, _mm512_set1_epi8(static_cast<char>(EQUAL)));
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
    return _mm_shuffle_epi8(held, load(escaping_steps::advanced(shift_indices.data(), count)));
  }

  template <typename ESCAPES_T> TAMRO_TARGET_SSSE3 static mask_t special_bytes(block_t block) {
    return static_cast<mask_t>(_mm_movemask_epi8(x86_tests<ESCAPES_T>::found(block)));
  }

  template <typename ESCAPES_T> TAMRO_TARGET_SSSE3 static mask_t special_bytes_at(const char* from) {
    return special_bytes<ESCAPES_T>(load(from));
  }

  TAMRO_TARGET_SSSE3 static mask_t high_bytes(held_t held) {
    return static_cast<mask_t>(_mm_movemask_epi8(held));
  }

  TAMRO_TARGET_SSSE3 static mask_t high_bytes_at(const char* from) { return high_bytes(load(from)); }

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
  TAMRO_TARGET_SSSE3 TAMRO_NOINLINE TAMRO_FLATTEN static char* escape_four(const char*& blocks, char* to,
                                                                           const char* text_end) {
    return escaping_steps::escape_four_blocks<ESCAPES_T, ssse3_blocks>(blocks, to, text_end);
  }
  template <typename ESCAPES_T>
  TAMRO_TARGET_SSSE3 static char* escape_rest(const char* text, const char* at, const char* end, char* to) {
    return escaping_steps::escape_held_rest<ESCAPES_T, ssse3_blocks>(text, at, end, to);
  }

  // 0 to 15, then indices with the high bit set, which shuffle in zero bytes: for counts up to 32,
  // which a sequence that runs on past the block may ask for.
  static constexpr std::array<char, 48> shift_indices = [] {
    std::array<char, 48> indices{};
    for (std::size_t at = 0; at < indices.size(); ++at) {
      indices[at] = at < 16 ? static_cast<char>(at) : static_cast<char>(-1);
    }
    return indices;
  }();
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
    return x86_tests<ESCAPES_T>::found(block);
  }

  template <typename ESCAPES_T> TAMRO_TARGET_AVX2 static mask_t special_bytes_at(const char* from) {
    return static_cast<mask_t>(_mm256_movemask_epi8(found<ESCAPES_T>(load(from))));
  }

  TAMRO_TARGET_AVX2 static mask_t high_bytes_at(const char* from) {
    return static_cast<mask_t>(_mm256_movemask_epi8(load(from)));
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
  TAMRO_TARGET_AVX2 TAMRO_NOINLINE TAMRO_FLATTEN static char* escape_four(const char*& blocks, char* to,
                                                                          const char* text_end) {
    return escaping_steps::escape_four_blocks<ESCAPES_T, avx2_blocks>(blocks, to, text_end);
  }
  template <typename ESCAPES_T>
  TAMRO_TARGET_AVX2 static char* escape_rest(const char* text, const char* at, const char* end, char* to) {
    to = escaping_steps::escape_one_at_a_time<ESCAPES_T, ssse3_blocks>(at, end, to);
    return escaping_steps::escape_held_rest<ESCAPES_T, ssse3_blocks>(text, at, end, to);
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
    return x86_tests<ESCAPES_T>::found_bits(block);
  }

  template <typename ESCAPES_T> TAMRO_TARGET_AVX512 static mask_t special_bytes_at(const char* from) {
    return special_bytes<ESCAPES_T>(load(from));
  }

  TAMRO_TARGET_AVX512 static mask_t high_bytes_at(const char* from) {
    return _mm512_movepi8_mask(load(from));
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
  TAMRO_TARGET_AVX512 TAMRO_NOINLINE TAMRO_FLATTEN static char* escape_four(const char*& blocks, char* to,
                                                                            const char* text_end) {
    return escaping_steps::escape_four_blocks<ESCAPES_T, avx512_blocks>(blocks, to, text_end);
  }
  template <typename ESCAPES_T>
  TAMRO_TARGET_AVX512 static char* escape_rest(const char* text, const char* at, const char* end, char* to) {
    to = escaping_steps::escape_one_at_a_time<ESCAPES_T, ssse3_blocks>(at, end, to);
    return escaping_steps::escape_held_rest<ESCAPES_T, ssse3_blocks>(text, at, end, to);
  }
};

} // namespace tamro
#endif
