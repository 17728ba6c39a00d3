// Escaping a run of bytes by a table of escapes, a block of bytes at a time, in the widest blocks that
// the processor it runs on has: on x86-64 64 bytes in an AVX-512 register or 32 in an AVX2 one (built
// for those instructions whatever the program is built for, and chosen when the program starts), 16
// in an SSSE3 or SSE2 one, else 8 in a 64-bit word. A set of escapes (for example html_escapes in
// html_escape.h) says what each byte is written as, and by which tests the bytes to escape are found
// (escape_table.h); escape_bytes does the rest:
//
//   char* end = tamro::escape_bytes<my_escapes>(text, size, to);   // to has escape_room<my_escapes>(size)
//   tamro::escape_bytes<my_escapes, tamro::word_blocks>(text, size, to);   // in 64-bit words
//
// No byte outside the text is read: the wide blocks go while a whole block follows them, and the last
// bytes (less than two wide blocks) go in blocks of 16 that are loaded so that they end at the text's
// last byte and overlap bytes already escaped, whose places are masked off; a text shorter than 16
// bytes is put together in registers from loads inside it. The runs between the escaped bytes of those
// last blocks are shifted out of the registers. Nothing is copied into a buffer and read back wider,
// which would stall the load until the small stores retire. With TAMRO_NO_SSE2 defined, the 64-bit
// words are used on any processor.
#pragma once

#include <cstddef>

#include "tamro/escape_blocks.h"
#include "tamro/escape_blocks_x86.h"
#include "tamro/escape_table.h"

namespace tamro {

// The kinds of block that escaping can take, narrowest first.
enum class escape_block_kind { words, sse2, ssse3, avx2, avx512 };

namespace escaping_steps {

// The widest kind of block that this processor has and the build knows.
inline escape_block_kind widest_escape_blocks() {
#if defined(TAMRO_HAS_X86_BLOCKS)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2")) {
    return escape_block_kind::avx512;
  }
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2")) {
    return escape_block_kind::avx2;
  }
  if (__builtin_cpu_supports("ssse3")) {
    return escape_block_kind::ssse3;
  }
  return escape_block_kind::sse2;
#elif defined(TAMRO_HAS_SSE2)
  return escape_block_kind::sse2;
#else
  return escape_block_kind::words;
#endif
}

// The same, found when the program starts: the one object of the runtime initialised at run time, on
// purpose. An object of static storage that is initialised before it and escapes reads words, which
// every processor has.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wglobal-constructors"
#endif
inline const escape_block_kind widest_blocks = widest_escape_blocks();
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

} // namespace escaping_steps

// The widest kind of block that this processor has and the build knows.
inline escape_block_kind processor_escape_blocks() { return escaping_steps::widest_blocks; }

// The blocks that escaping takes unless told otherwise: the widest that the processor has. Every
// escaping calls the function of its kind directly, the widest kinds tested first: a call through a
// pointer that the compiler cannot see through would make the code around every escape reload what
// it holds, which costs more than the test.
struct escape_blocks {
  template <typename ESCAPES_T> static char* escape(const char* text, std::size_t size, char* to) {
    [[maybe_unused]] const escape_block_kind kind = escaping_steps::widest_blocks;
#if defined(TAMRO_HAS_X86_BLOCKS)
    if (kind == escape_block_kind::avx512) {
      return avx512_blocks::escape<ESCAPES_T>(text, size, to);
    }
    if (kind == escape_block_kind::avx2) {
      return avx2_blocks::escape<ESCAPES_T>(text, size, to);
    }
    if (kind == escape_block_kind::ssse3) {
      return ssse3_blocks::escape<ESCAPES_T>(text, size, to);
    }
#endif
#if defined(TAMRO_HAS_SSE2)
    if (kind == escape_block_kind::sse2) {
      return sse2_blocks::escape<ESCAPES_T>(text, size, to);
    }
#endif
    return word_blocks::escape<ESCAPES_T>(text, size, to);
  }
};

// Writes size bytes from text, escaped by ESCAPES_T, to to, which has room for
// escape_room<ESCAPES_T>(size) bytes, and returns the end of the escaped text. The room past the end
// holds unspecified bytes. Reads no byte outside the text.
template <typename ESCAPES_T, typename BLOCKS_T = escape_blocks>
char* escape_bytes(const char* text, std::size_t size, char* to) {
  if constexpr (has_tests<ESCAPES_T>::value) {
    static_assert(tests_find_the_escaped_bytes<ESCAPES_T>(),
                  "the tests must find exactly the bytes to escape");
  }
  return BLOCKS_T::template escape<ESCAPES_T>(text, size, to);
}

} // namespace tamro
