// What an escaping is, for the block escaping of byte_escaping.h: what each byte value is written as,
// and the tests that find the bytes to escape in a block, stated once as data that every kind of block
// (64-bit words, SSE2, SSSE3, AVX2 and AVX-512 registers) applies in its own instructions, or turns into
// tables of its own at compile time.
//
//   struct my_escapes {
//     static constexpr std::size_t longest = 3;   // the longest replacement of one byte
//     static constexpr std::array<tamro::escaped_byte, 256> bytes = tamro::make_escaped_bytes(f);
//     // '"', and "<" with ">": the bytes that equal 0x22, and those that give 0x3e with the bit 0x02 set.
//     static constexpr std::array<tamro::byte_test, 2> tests = {{{0x00, 0xff, 0x22}, {0x02, 0xff, 0x3e}}};
//   };
//   static_assert(tamro::tests_find_the_escaped_bytes<my_escapes>());
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <type_traits>

namespace tamro {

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

// One test that finds bytes to escape: a byte is found when, with the bits of set set and then only
// the bits of keep kept, it equals equal. {0x00, 0xff, 0x22} finds '"'; {0x01, 0xff, 0x27} finds "&"
// (0x26) and "'" (0x27); {0x00, 0xe0, 0x00} finds the controls 0x00 to 0x1f.
struct byte_test {
  unsigned char set;
  unsigned char keep;
  unsigned char equal;
};

// An escaping may have a sequence: bytes that are escaped as one, which begin with a byte that its tests
// find and its table writes as itself (the separator U+2028 of a script string begins with 0xE2, as
// other characters do). Such an escaping has
//
//   static constexpr char sequence_start = '\xe2';
//   // Writes the escape of the sequence at at, of a text with left bytes from at on (at least 1), to to
//   // (up to 8 bytes), or the first byte alone where the bytes make no sequence.
//   static sequence_escape escape_sequence(const char* at, std::size_t left, char* to);
//
// A sequence's escape is no shorter than the sequence, and its bytes after the first are no bytes that
// the tests find.
struct sequence_escape {
  // The bytes of the text taken, and the bytes written.
  std::size_t taken;
  std::size_t written;
};

template <typename ESCAPES_T, typename = void> struct has_sequences : std::false_type {};
template <typename ESCAPES_T>
struct has_sequences<ESCAPES_T, std::void_t<decltype(ESCAPES_T::sequence_start)>> : std::true_type {};

// The first byte of the sequences of an escaping, as tests of their own.
template <typename ESCAPES_T> struct sequence_starts {
  static constexpr std::array<byte_test, 1> tests = {
      {{0x00, 0xff, static_cast<unsigned char>(ESCAPES_T::sequence_start)}}};
};

// True when a test of the escaping finds the byte.
template <typename ESCAPES_T> constexpr bool tests_find(unsigned char byte) {
  for (const byte_test& test : ESCAPES_T::tests) {
    if (((byte | test.set) & test.keep) == test.equal) {
      return true;
    }
  }
  return false;
}

// An escaping may leave its tests out, where few tests cannot state its bytes to escape: the x86 blocks
// from SSSE3 on then find them by shuffles made from its table, and the 64-bit words and SSE2 escape a
// byte at a time by the table.
template <typename ESCAPES_T, typename = void> struct has_tests : std::false_type {};
template <typename ESCAPES_T>
struct has_tests<ESCAPES_T, std::void_t<decltype(ESCAPES_T::tests)>> : std::true_type {};

// True when the table of the escaping writes the byte other than as itself, or the byte begins a
// sequence.
template <typename ESCAPES_T> constexpr bool table_escapes(unsigned char byte) {
  const escaped_byte& escaped = ESCAPES_T::bytes[byte];
  bool as_itself = escaped.size == 1 && escaped.bytes[0] == static_cast<char>(byte);
  if constexpr (has_sequences<ESCAPES_T>::value) {
    as_itself = as_itself && static_cast<char>(byte) != ESCAPES_T::sequence_start;
  }
  return !as_itself;
}

// True when the escaping escapes the byte, as its tests find it or, without tests, as its table says.
template <typename ESCAPES_T> constexpr bool finds(unsigned char byte) {
  if constexpr (has_tests<ESCAPES_T>::value) {
    return tests_find<ESCAPES_T>(byte);
  } else {
    return table_escapes<ESCAPES_T>(byte);
  }
}

// True when the first byte of the escaping's sequences is the only byte from 0x80 on that it escapes: then
// the bytes to escape whose high bit is set are the first bytes of sequences, which a block tells by the high
// bits of its bytes alone.
template <typename ESCAPES_T> constexpr bool sequences_start_the_high_bytes() {
  for (std::size_t byte = 0x80; byte < 256; ++byte) {
    if (finds<ESCAPES_T>(static_cast<unsigned char>(byte)) !=
        (static_cast<char>(byte) == ESCAPES_T::sequence_start)) {
      return false;
    }
  }
  return true;
}

// True when the tests of the escaping find exactly the bytes that its table does not write as
// themselves, and the first byte of its sequence: the promise that every kind of block keeps.
template <typename ESCAPES_T> constexpr bool tests_find_the_escaped_bytes() {
  for (std::size_t byte = 0; byte < 256; ++byte) {
    if (tests_find<ESCAPES_T>(static_cast<unsigned char>(byte)) !=
        table_escapes<ESCAPES_T>(static_cast<unsigned char>(byte))) {
      return false;
    }
  }
  return true;
}

// Where the bytes to escape are all below 0x80 and no two of them share their low four bits, a
// processor that shuffles bytes by a table (SSSE3 and later) finds them all in one shuffle and one
// compare: a byte is one of them when the table's entry at its low four bits is the byte itself. The
// entries of the other low four bits hold a byte whose low four bits differ, which no byte matches,
// and the shuffle gives 0 for a byte from 0x80 on, which is not 0.
struct shuffle_match {
  bool usable;
  std::array<unsigned char, 16> table;
};

template <typename ESCAPES_T> constexpr shuffle_match make_shuffle_match() {
  shuffle_match match{true, {}};
  std::array<bool, 16> taken{};
  for (std::size_t low = 0; low < 16; ++low) {
    match.table[low] = static_cast<unsigned char>((low + 1) & 0x0f);
  }
  for (std::size_t byte = 0; byte < 256; ++byte) {
    if (!finds<ESCAPES_T>(static_cast<unsigned char>(byte))) {
      continue;
    }
    const std::size_t low = byte & 0x0f;
    if (byte >= 0x80 || taken[low]) {
      return shuffle_match{false, {}};
    }
    taken[low] = true;
    match.table[low] = static_cast<unsigned char>(byte);
  }
  return match;
}

// Where the bytes to escape fall into at most seven classes, each a set of high four bits and a set of
// low four bits, a processor that shuffles bytes by a table finds them all in two shuffles: the table
// of the low four bits gives each the bits of its classes, that of the high four bits the bit of its
// class, and a byte is to escape when the two share a bit. The bytes of one high four bits are one
// class: the controls 0x00 to 0x1f are one, and "<" and ">" another.
struct nibble_classes {
  bool usable;
  // A byte from 0x80 on is to escape, so that a byte's low four bits are taken alone before their
  // shuffle, which gives 0 for a byte whose high bit is set.
  bool high_bytes;
  std::array<unsigned char, 16> low;
  std::array<unsigned char, 16> high;
};

template <typename ESCAPES_T> constexpr nibble_classes make_nibble_classes() {
  nibble_classes classes{true, false, {}, {}};
  // The low four bits of the bytes to escape of each high four bits.
  std::array<unsigned, 16> found{};
  for (std::size_t byte = 0; byte < 256; ++byte) {
    if (finds<ESCAPES_T>(static_cast<unsigned char>(byte))) {
      found[byte >> 4] |= 1u << (byte & 0x0f);
      classes.high_bytes = classes.high_bytes || byte >= 0x80;
    }
  }
  std::array<unsigned, 7> distinct{};
  std::size_t count = 0;
  for (std::size_t high = 0; high < 16; ++high) {
    if (found[high] == 0) {
      continue;
    }
    std::size_t class_index = 0;
    while (class_index < count && distinct[class_index] != found[high]) {
      ++class_index;
    }
    if (class_index == count) {
      if (count == distinct.size()) {
        return nibble_classes{false, false, {}, {}};
      }
      distinct[count++] = found[high];
    }
    classes.high[high] = static_cast<unsigned char>(1u << class_index);
  }
  for (std::size_t low = 0; low < 16; ++low) {
    for (std::size_t class_index = 0; class_index < count; ++class_index) {
      if ((distinct[class_index] >> low) & 1u) {
        classes.low[low] = static_cast<unsigned char>(classes.low[low] | (1u << class_index));
      }
    }
  }
  return classes;
}

// The most that escaping writes past the end of the escaped bytes, as scratch: a block of 16. Only the
// last bytes of a text, which go in blocks of 16 or less, are written so; a wider block is escaped only
// while a whole one follows it, whose bytes take at least its place in the output.
inline constexpr std::size_t escape_scratch = 16;

// The room that escaping size bytes needs: the longest replacement for each byte, and the scratch.
template <typename ESCAPES_T> constexpr std::size_t escape_room(std::size_t size) {
  return size * ESCAPES_T::longest + escape_scratch;
}

} // namespace tamro
