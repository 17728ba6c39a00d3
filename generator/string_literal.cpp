// The string-literal escaper: writes text for the inside of a C++ string literal, a word
// at a time where no byte of it needs an escape.
#include "generator/string_literal.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <ostream>

#include "generator/stream_bytes.h"

namespace tamro {

namespace {

// The letter after the backslash for each byte that a string literal cannot hold as
// itself; 0 for every byte that is copied. "?" is marked '?' here and escaped only
// after another "?".
constexpr std::array<char, 256> escape_letters = [] {
  std::array<char, 256> letters{};
  letters['\n'] = 'n';
  letters['\r'] = 'r';
  letters['\\'] = '\\';
  letters['"'] = '"';
  letters['?'] = '?';
  return letters;
}();

constexpr std::uint64_t every_byte(unsigned char c) { return 0x0101010101010101u * c; }

// True when one of the eight bytes of the word may need an escape: a word at a time
// skips the long runs of plain text between them.
inline bool may_need_escape(std::uint64_t word) {
  const auto holds = [word](unsigned char c) {
    const std::uint64_t x = word ^ every_byte(c);
    return (x - every_byte(1)) & ~x & every_byte(0x80);
  };
  return (holds('\n') | holds('\r') | holds('\\') | holds('"') | holds('?')) != 0;
}

} // namespace

namespace {

// Writes the bytes from p to stop, escaped, to out; gives the end of what it wrote.
char* escape_bytes(char* out, std::string_view text, const char* p, const char* const stop) {
  for (; p != stop; ++p) {
    const char letter = escape_letters[static_cast<unsigned char>(*p)];
    if (letter == 0 || (letter == '?' && (p == text.data() || p[-1] != '?'))) {
      *out++ = *p;
      continue;
    }
    *out++ = '\\';
    *out++ = letter;
  }
  return out;
}

// Writes the escaped text to a place with room for twice its size; gives the end of what it wrote.
char* escape_into(char* out, std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if (!may_need_escape(word)) {
      std::memcpy(out, p, sizeof word);
      out += sizeof word;
    } else {
      // A word that holds a byte to escape goes a byte at a time, once.
      out = escape_bytes(out, text, p, p + sizeof word);
    }
    p += sizeof word;
  }
  if (p != end && text.size() >= 8) {
    // The last word of the text, which overlaps bytes already written: when none of it
    // needs an escape, those were written as themselves, and writing it again over them
    // adds the last bytes.
    const auto left = static_cast<std::size_t>(end - p);
    std::uint64_t word;
    std::memcpy(&word, end - sizeof word, sizeof word);
    if (!may_need_escape(word)) {
      std::memcpy(out - (sizeof word - left), end - sizeof word, sizeof word);
      return out + left;
    }
  }
  return escape_bytes(out, text, p, end);
}

} // namespace

void write_escaped(std::ostream& out, std::string_view text) { write_escaped(out, *out.rdbuf(), text); }

void write_escaped(std::ostream& out, std::streambuf& buffer, std::string_view text) {
  // Straight into the stream's buffer when even an escape of every byte would fit.
  char* const next = put_area::next(buffer);
  if (text.size() <= (1u << 29) &&
      2 * text.size() <= static_cast<std::size_t>(put_area::end(buffer) - next)) {
    put_area::advance(buffer, static_cast<int>(escape_into(next, text) - next));
    return;
  }
  // Unescaped runs go out in one write each.
  const char* run = text.data();
  const char* const end = run + text.size();
  const char* p = run;
  while (p != end) {
    if (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, sizeof word);
      if (!may_need_escape(word)) {
        p += 8;
        continue;
      }
    }
    const char letter = escape_letters[static_cast<unsigned char>(*p)];
    // A "?" right after another could start a trigraph ("??/" is a backslash where
    // trigraphs are on), so it is written as "\?", which means "?" everywhere.
    if (letter == 0 || (letter == '?' && (p == text.data() || p[-1] != '?'))) {
      ++p;
      continue;
    }
    const char escape[] = {'\\', letter};
    put_bytes(out, buffer, run, static_cast<std::size_t>(p - run));
    put_bytes(out, buffer, escape, 2);
    run = ++p;
  }
  put_bytes(out, buffer, run, static_cast<std::size_t>(end - run));
}

} // namespace tamro
