// The block escaping's algorithm, the same for every kind of block (escape_blocks.h and
// escape_blocks_x86.h say what a kind of block is): long plain runs four blocks at a time, a block
// with bytes to escape a run at a time between them, and the last bytes of a text from blocks that
// read nothing past its end.
//
//   const char* at = text;
//   to = escaping_steps::escape_long<html_escapes, sse2_blocks>(at, end, to);   // leaves < 2 blocks
//   to = escaping_steps::escape_held_rest<html_escapes, sse2_blocks>(text, at, end, to);
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tamro/escape_table.h"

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
template <typename CHAR_T> TAMRO_ALWAYS_INLINE CHAR_T* receded(CHAR_T* at, std::size_t count) {
  return at - count;
}

// The byte index bytes after at.
TAMRO_ALWAYS_INLINE char byte_at(const char* at, std::size_t index) { return at[index]; }

#if defined(__clang__) && defined(__has_warning)
#if __has_warning("-Wunsafe-buffer-usage")
#pragma clang unsafe_buffer_usage end
#endif
#endif
} // namespace escaping_steps

// The index of the lowest set bit of a value that is not zero.
TAMRO_ALWAYS_INLINE unsigned lowest_set_bit(std::uint32_t value) {
#if defined(__GNUC__)
  return static_cast<unsigned>(__builtin_ctz(value));
#else
  unsigned bit = 0;
  while ((value & 1) == 0) {
    value >>= 1;
    ++bit;
  }
  return bit;
#endif
}
TAMRO_ALWAYS_INLINE unsigned lowest_set_bit(std::uint64_t value) {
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

namespace escaping_steps {

// A condition that is seldom true, for the compiler to lay out the other way as the straight one.
TAMRO_ALWAYS_INLINE bool rarely(bool condition) {
#if defined(__GNUC__)
  return __builtin_expect(condition, false);
#else
  return condition;
#endif
}

// Writes the replacement of the byte at index at of a block to where the byte would stand, had the
// bytes before it been written as themselves, origin + at; returns origin moved on by the bytes that
// the replacement adds, and sets run to the index of the block's next byte to write. Writes up to 8
// bytes. The loops over the bytes to escape in a block keep this origin instead of the end of what they
// wrote, which saves them two steps a byte. The first byte of a sequence of the escaping (escape_table.h)
// is the escaping's to write, with as many of the bytes after it as make the sequence; the text ends at
// text_end; SEQUENCES says whether the block holds one.
template <typename ESCAPES_T, bool SEQUENCES>
TAMRO_ALWAYS_INLINE char* write_escaped_at(const char* block, std::size_t at, char* origin, std::size_t& run,
                                           const char* text_end) {
  const char byte = byte_at(block, at);
  if constexpr (SEQUENCES) {
    if (byte == ESCAPES_T::sequence_start) {
      const char* const from = advanced(block, at);
      const sequence_escape escaped =
          ESCAPES_T::escape_sequence(from, static_cast<std::size_t>(text_end - from), advanced(origin, at));
      run = at + escaped.taken;
      return advanced(origin, escaped.written - escaped.taken);
    }
  }
  const auto& escaped = ESCAPES_T::bytes[static_cast<unsigned char>(byte)];
  std::memcpy(advanced(origin, at), &escaped, sizeof escaped);
  run = at + 1;
  // A replacement is never empty.
  return advanced(origin, std::size_t{escaped.size} - 1);
}

// The bytes to escape, special, of the block at block that begin sequences: those whose high bit is
// set, where the escaping escapes no other byte from 0x80 on, else those that equal the first byte.
template <typename ESCAPES_T, typename BLOCKS_T>
TAMRO_ALWAYS_INLINE typename BLOCKS_T::mask_t sequence_starts_at(const char* block,
                                                                 typename BLOCKS_T::mask_t special) {
  if constexpr (sequences_start_the_high_bytes<ESCAPES_T>()) {
    return special & BLOCKS_T::high_bytes_at(block);
  } else {
    return special & BLOCKS_T::template special_bytes_at<sequence_starts<ESCAPES_T>>(block);
  }
}

// The same of a block held in registers.
template <typename ESCAPES_T, typename BLOCKS_T>
TAMRO_ALWAYS_INLINE typename BLOCKS_T::mask_t sequence_starts_held(typename BLOCKS_T::held_t held,
                                                                   typename BLOCKS_T::mask_t special) {
  if constexpr (sequences_start_the_high_bytes<ESCAPES_T>()) {
    return special & BLOCKS_T::high_bytes(held);
  } else {
    return special & BLOCKS_T::template special_bytes<sequence_starts<ESCAPES_T>>(held);
  }
}

// Escapes the block at block, whose bytes to escape are special, as escape_block does; SEQUENCES says
// whether it holds the first byte of a sequence.
template <typename ESCAPES_T, typename BLOCKS_T, bool SEQUENCES>
TAMRO_ALWAYS_INLINE char* escape_block_runs(const char*& block, typename BLOCKS_T::mask_t special, char* to,
                                            const char* text_end) {
  // The first byte of the block not written yet, which goes to origin + run.
  std::size_t run = 0;
  char* origin = to;
  while (special != 0) {
    const std::size_t at = BLOCKS_T::first(special);
    // A whole block from the run's first byte, of which the run's bytes are kept.
    BLOCKS_T::copy(advanced(origin, run), advanced(block, run));
    origin = write_escaped_at<ESCAPES_T, SEQUENCES>(block, at, origin, run, text_end);
    special = BLOCKS_T::without_first(special);
  }
  if constexpr (SEQUENCES) {
    if (run > BLOCKS_T::size) {
      block = advanced(block, run);
      return advanced(origin, run);
    }
  }
  BLOCKS_T::copy(advanced(origin, run), advanced(block, run));
  block = advanced(block, BLOCKS_T::size);
  return advanced(origin, BLOCKS_T::size);
}

// Escapes the block at block, reading it again from memory for each run between escaped bytes; moves
// block past the bytes it took, a block's worth or, where a sequence runs on into the next block, up
// to its end, and returns the end of what it wrote. Reads one block past its own and writes up to one
// block past the returned end. A block is looked at for the first bytes of sequences once, not at each
// byte to escape.
template <typename ESCAPES_T, typename BLOCKS_T>
TAMRO_ALWAYS_INLINE char* escape_block(const char*& block, char* to, const char* text_end) {
  const typename BLOCKS_T::mask_t special = BLOCKS_T::template special_bytes_at<ESCAPES_T>(block);
  if constexpr (has_sequences<ESCAPES_T>::value) {
    if (rarely(sequence_starts_at<ESCAPES_T, BLOCKS_T>(block, special) != 0)) {
      return escape_block_runs<ESCAPES_T, BLOCKS_T, true>(block, special, to, text_end);
    }
  }
  return escape_block_runs<ESCAPES_T, BLOCKS_T, false>(block, special, to, text_end);
}

// Escapes four blocks as escape_block does one. The blocks' escape_four calls it, out of the loop over
// plain blocks, whose registers it would otherwise take. An escaping with sequences takes its blocks
// one at a time, for the last of four may begin past their place.
template <typename ESCAPES_T, typename BLOCKS_T>
TAMRO_ALWAYS_INLINE char* escape_four_blocks(const char*& blocks, char* to, const char* text_end) {
  static_assert(!has_sequences<ESCAPES_T>::value);
  for (std::size_t block = 0; block < 4; ++block) {
    to = escape_block<ESCAPES_T, BLOCKS_T>(blocks, to, text_end);
  }
  return to;
}

// Escapes the bytes of a held block as escape_held_block does; SEQUENCES says whether it holds the
// first byte of a sequence.
template <typename ESCAPES_T, typename BLOCKS_T, bool SEQUENCES>
TAMRO_ALWAYS_INLINE char*
escape_held_runs(typename BLOCKS_T::held_t held, const char* block, std::size_t first, std::size_t end,
                 typename BLOCKS_T::mask_t special, char* to, const char* text_end, std::size_t& next) {
  // The bytes from run on, moved to the beginning; for a whole block, the block as it is.
  typename BLOCKS_T::held_t rest = first == 0 ? held : BLOCKS_T::shifted_down(held, first);
  std::size_t run = first;
  // Where byte run goes, less run; the output has taken at least first bytes already.
  char* origin = receded(to, first);
  while (special != 0) {
    const std::size_t at = BLOCKS_T::first(special);
    BLOCKS_T::store_held(advanced(origin, run), rest);
    origin = write_escaped_at<ESCAPES_T, SEQUENCES>(block, at, origin, run, text_end);
    special = BLOCKS_T::without_first(special);
    rest = BLOCKS_T::shifted_down(held, run);
  }
  BLOCKS_T::store_held(advanced(origin, run), rest);
  next = end;
  if constexpr (SEQUENCES) {
    next = run > end ? run : end;
  }
  return advanced(origin, next);
}

// Escapes the bytes from first up to end of a block already held in registers, whose bytes are those
// at block (the bytes before first are escaped already) and whose bytes to escape from first on are
// special, sets next to the index of the first byte not taken (end, or past it where a sequence runs
// on), and returns the end of what it wrote. The runs between escaped bytes come from the registers, so
// nothing past end is read but a sequence's own bytes; writes up to one block past the returned end.
template <typename ESCAPES_T, typename BLOCKS_T>
TAMRO_ALWAYS_INLINE char*
escape_held_block(typename BLOCKS_T::held_t held, const char* block, std::size_t first, std::size_t end,
                  typename BLOCKS_T::mask_t special, char* to, const char* text_end, std::size_t& next) {
  if constexpr (has_sequences<ESCAPES_T>::value) {
    if (rarely(sequence_starts_held<ESCAPES_T, BLOCKS_T>(held, special) != 0)) {
      return escape_held_runs<ESCAPES_T, BLOCKS_T, true>(held, block, first, end, special, to, text_end,
                                                         next);
    }
  }
  return escape_held_runs<ESCAPES_T, BLOCKS_T, false>(held, block, first, end, special, to, text_end, next);
}

// Escapes the bytes from at on a block at a time until less than two blocks are left; moves at past
// what it escaped and returns the end of what it wrote. A block's runs are copied a block at a time,
// which reads into the next block: from memory while one follows.
template <typename ESCAPES_T, typename BLOCKS_T>
TAMRO_ALWAYS_INLINE char* escape_one_at_a_time(const char*& at, const char* end, char* to) {
  while (static_cast<std::size_t>(end - at) >= 2 * BLOCKS_T::size) {
    to = escape_block<ESCAPES_T, BLOCKS_T>(at, to, end);
  }
  return to;
}

// Escapes as escape_one_at_a_time does, four blocks at a time where they are plain.
template <typename ESCAPES_T, typename BLOCKS_T>
TAMRO_ALWAYS_INLINE char* escape_long(const char*& at, const char* end, char* to) {
  constexpr std::size_t block_size = BLOCKS_T::size;
  // Where the four hold a byte to escape, they go one block at a time.
  while (static_cast<std::size_t>(end - at) >= 4 * block_size) {
    if (BLOCKS_T::template copy_four_if_plain<ESCAPES_T>(to, at)) {
      at = advanced(at, 4 * block_size);
      to = advanced(to, 4 * block_size);
      continue;
    }
    if constexpr (has_sequences<ESCAPES_T>::value) {
      to = escape_block<ESCAPES_T, BLOCKS_T>(at, to, end);
    } else {
      if (static_cast<std::size_t>(end - at) < 5 * block_size) {
        break;
      }
      to = BLOCKS_T::template escape_four<ESCAPES_T>(at, to, end);
    }
  }
  return escape_one_at_a_time<ESCAPES_T, BLOCKS_T>(at, end, to);
}

// Escapes the bytes from at up to end, more than one block and less than two, from the two blocks held in
// registers that begin at at and end at end, whose bytes to escape are first_special and last_special;
// SEQUENCES says whether either holds the first byte of a sequence. Without one, the first block ends
// where it ends, and the second block's bytes to escape are known before the first is written.
template <typename ESCAPES_T, typename BLOCKS_T, bool SEQUENCES>
TAMRO_ALWAYS_INLINE char* escape_two_held(typename BLOCKS_T::held_t first_held, const char* at,
                                          typename BLOCKS_T::mask_t first_special,
                                          typename BLOCKS_T::held_t last_held,
                                          typename BLOCKS_T::mask_t last_special, char* to, const char* end) {
  constexpr std::size_t block_size = BLOCKS_T::size;
  const std::size_t rest = static_cast<std::size_t>(end - at);
  std::size_t next = 0;
  to = escape_held_runs<ESCAPES_T, BLOCKS_T, SEQUENCES>(first_held, at, 0, block_size, first_special, to, end,
                                                        next);
  // The bytes of the last block that the first took, a sequence's included.
  const std::size_t first = 2 * block_size - rest + (next - block_size);
  if (first >= block_size) {
    return to;
  }
  return escape_held_runs<ESCAPES_T, BLOCKS_T, SEQUENCES>(
      last_held, receded(end, block_size), first, block_size,
      last_special & BLOCKS_T::places(first, block_size), to, end, next);
}

// Escapes the bytes from at up to end, less than two blocks, of a text that begins at text, from
// blocks held in registers: a whole block, then the block that ends at the text's end, whose bytes
// that were escaped already are masked off; a text shorter than a block is put together from loads
// inside it. Returns the end of what it wrote. Both blocks are looked at before either is written, so
// that they share the constants of the tests.
template <typename ESCAPES_T, typename BLOCKS_T>
TAMRO_ALWAYS_INLINE char* escape_held_rest(const char* text, const char* at, const char* end, char* to) {
  constexpr std::size_t block_size = BLOCKS_T::size;
  const std::size_t rest = static_cast<std::size_t>(end - at);
  std::size_t next = 0;
  if (rest == 0) {
    return to;
  }
  if (static_cast<std::size_t>(end - text) < block_size) {
    const typename BLOCKS_T::held_t held = BLOCKS_T::hold_short(at, rest);
    return escape_held_block<ESCAPES_T, BLOCKS_T>(
        held, at, 0, rest, BLOCKS_T::template special_bytes<ESCAPES_T>(held) & BLOCKS_T::places(0, rest), to,
        end, next);
  }
  const char* const last = receded(end, block_size);
  const typename BLOCKS_T::held_t last_held = BLOCKS_T::hold(last);
  if (rest <= block_size) {
    const std::size_t first = block_size - rest;
    return escape_held_block<ESCAPES_T, BLOCKS_T>(last_held, last, first, block_size,
                                                  BLOCKS_T::template special_bytes<ESCAPES_T>(last_held) &
                                                      BLOCKS_T::places(first, block_size),
                                                  to, end, next);
  }
  const typename BLOCKS_T::held_t first_held = BLOCKS_T::hold(at);
  const typename BLOCKS_T::mask_t first_special = BLOCKS_T::template special_bytes<ESCAPES_T>(first_held);
  const typename BLOCKS_T::mask_t last_special = BLOCKS_T::template special_bytes<ESCAPES_T>(last_held);
  if constexpr (has_sequences<ESCAPES_T>::value) {
    if (rarely((sequence_starts_held<ESCAPES_T, BLOCKS_T>(first_held, first_special) |
                sequence_starts_held<ESCAPES_T, BLOCKS_T>(last_held, last_special)) != 0)) {
      return escape_two_held<ESCAPES_T, BLOCKS_T, true>(first_held, at, first_special, last_held,
                                                        last_special, to, end);
    }
  }
  return escape_two_held<ESCAPES_T, BLOCKS_T, false>(first_held, at, first_special, last_held, last_special,
                                                     to, end);
}

// Writes size bytes from text, escaped by ESCAPES_T, to to a byte at a time, each by its entry of the
// table, and returns the end of the escaped text. For escapings without tests on the blocks that would
// look each byte up anyway; writes up to 7 bytes past the end.
template <typename ESCAPES_T>
TAMRO_ALWAYS_INLINE char* escape_one_byte_at_a_time(const char* text, std::size_t size, char* to) {
  for (std::size_t at = 0; at < size;) {
    if constexpr (has_sequences<ESCAPES_T>::value) {
      if (byte_at(text, at) == ESCAPES_T::sequence_start) {
        const sequence_escape escaped = ESCAPES_T::escape_sequence(advanced(text, at), size - at, to);
        at += escaped.taken;
        to = advanced(to, escaped.written);
        continue;
      }
    }
    const auto& escaped = ESCAPES_T::bytes[static_cast<unsigned char>(byte_at(text, at))];
    std::memcpy(to, &escaped, sizeof escaped);
    to = advanced(to, escaped.size);
    ++at;
  }
  return to;
}

// Writes size bytes from text, escaped by ESCAPES_T in blocks of BLOCKS_T, to to, and returns the end
// of the escaped text; the blocks' own escape calls it, with the instructions they need. A text of
// less than two blocks takes a function of its own, which saves no registers for the long loops.
template <typename ESCAPES_T, typename BLOCKS_T>
TAMRO_ALWAYS_INLINE char* escape_in_blocks(const char* text, std::size_t size, char* to) {
  if (size >= 2 * BLOCKS_T::size) {
    return BLOCKS_T::template escape_long_text<ESCAPES_T>(text, size, to);
  }
  return BLOCKS_T::template escape_rest<ESCAPES_T>(text, text, advanced(text, size), to);
}

// The same for a text of two blocks or more.
template <typename ESCAPES_T, typename BLOCKS_T>
TAMRO_ALWAYS_INLINE char* escape_long_text_in_blocks(const char* text, std::size_t size, char* to) {
  const char* const end = advanced(text, size);
  const char* at = text;
  to = escape_long<ESCAPES_T, BLOCKS_T>(at, end, to);
  return BLOCKS_T::template escape_rest<ESCAPES_T>(text, at, end, to);
}

} // namespace escaping_steps

} // namespace tamro
