// The string-literal escaper: writes text for the inside of a C++ string literal, a word
// at a time where no byte of it needs an escape.
#include "generator/string_literal.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <ostream>

#include "generator/stream_bytes.h"
#include "reader/reader.h"

namespace tamro {

namespace {

// How each byte goes into a string literal: 0 for a byte copied as itself, the letter
// after the backslash for a byte escaped by letter, '?' for "?", which is escaped only
// after another "?", and the two marks below.
constexpr char octal = 1;     // always a three-digit octal escape (NUL)
constexpr char multibyte = 2; // copied when it begins a valid UTF-8 sequence, otherwise octal
constexpr std::array<char, 256> escape_letters = [] {
  std::array<char, 256> letters{};
  letters['\n'] = 'n';
  letters['\r'] = 'r';
  letters['\\'] = '\\';
  letters['"'] = '"';
  letters['?'] = '?';
  letters[0] = octal;
  for (std::size_t c = 0x80; c < 0x100; ++c) {
    letters[c] = multibyte;
  }
  return letters;
}();

constexpr std::uint64_t every_byte(unsigned char c) { return 0x0101010101010101u * c; }

// The high bit of each byte of the word that is one of the characters escaped by letter,
// or of a byte after it.
inline std::uint64_t letter_escapes(std::uint64_t word) {
  const auto holds = [word](unsigned char c) {
    const std::uint64_t x = word ^ every_byte(c);
    return (x - every_byte(1)) & ~x & every_byte(0x80);
  };
  return holds('\n') | holds('\r') | holds('\\') | holds('"') | holds('?');
}

// True when one of the eight bytes of the word is below 0x80 and may need an escape.
inline bool may_need_ascii_escape(std::uint64_t word) {
  const std::uint64_t nul = (word - every_byte(1)) & ~word & every_byte(0x80);
  return (letter_escapes(word) | nul) != 0;
}

// True when one of the eight bytes of the word may need an escape: a word at a time
// skips the long runs of plain text between them. A NUL byte turns its high bit on when
// one is taken from it, a byte from 0x80 on has it already (bytes after a NUL may show
// too: the word is looked at byte by byte then).
inline bool may_need_escape(std::uint64_t word) {
  const std::uint64_t nul_or_high = ((word - every_byte(1)) | word) & every_byte(0x80);
  return (letter_escapes(word) | nul_or_high) != 0;
}

// The end of the run of the next eight bytes from p that needs no octal escape: bytes
// below 0x80 and whole valid UTF-8 sequences; past p + 8 when a sequence runs over it,
// before it at a byte that begins no valid sequence.
inline const char* skip_utf8(const char* p, const char* end) {
  const char* const stop = p + 8;
  while (p < stop) {
    if (static_cast<unsigned char>(*p) < 0x80) {
      ++p;
      continue;
    }
    const std::size_t length = utf8_sequence_length(p, end);
    if (length == 0) {
      break;
    }
    p += length;
  }
  return p;
}

} // namespace

bool is_written_as_is(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const auto byte = static_cast<unsigned char>(*p);
    if (byte >= 0x80) {
      const std::size_t length = utf8_sequence_length(p, end);
      if (length == 0) {
        return false;
      }
      p += length;
      continue;
    }
    if (byte == 0 || byte == '\n' || byte == '\r' || byte == '\\' || byte == '"' || byte == '?') {
      return false;
    }
    ++p;
  }
  return true;
}

namespace {

// Writes the byte as a backslash and three octal digits; gives the end of what it wrote.
// Three digits always, so that a digit after it in the text is not taken into the escape.
inline char* write_octal(char* out, char c) {
  const auto value = static_cast<unsigned char>(c);
  *out++ = '\\';
  *out++ = static_cast<char>('0' + (value >> 6));
  *out++ = static_cast<char>('0' + ((value >> 3) & 7));
  *out++ = static_cast<char>('0' + (value & 7));
  return out;
}

// The longest escape of one byte.
constexpr std::size_t longest_escape = 4;

// Writes the bytes of the text from p on, escaped, to out, until p reaches stop; a UTF-8
// sequence that begins before stop is written whole, so p may end past stop. Gives the
// end of what it wrote.
char* escape_bytes(char* out, std::string_view text, const char*& p, const char* const stop) {
  const char* const end = text.data() + text.size();
  while (p < stop) {
    const char letter = escape_letters[static_cast<unsigned char>(*p)];
    if (letter == 0 || (letter == '?' && (p == text.data() || p[-1] != '?'))) {
      *out++ = *p++;
      continue;
    }
    if (letter == multibyte) {
      if (const std::size_t length = utf8_sequence_length(p, end); length != 0) {
        std::memcpy(out, p, length);
        out += length;
        p += length;
        continue;
      }
    }
    if (letter == octal || letter == multibyte) {
      out = write_octal(out, *p++);
      continue;
    }
    *out++ = '\\';
    *out++ = letter;
    ++p;
  }
  return out;
}

// Writes the escaped text to a place with room for longest_escape times its size; gives
// the end of what it wrote.
char* escape_into(char* out, std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if (!may_need_escape(word)) {
      std::memcpy(out, p, sizeof word);
      out += sizeof word;
      p += sizeof word;
    } else if (const char* const after = may_need_ascii_escape(word) ? p : skip_utf8(p, end);
               after - p >= 8) {
      // Bytes from 0x80 on that make whole UTF-8 sequences, and plain bytes below it, are
      // copied as they are, up to the end of the last sequence.
      std::memcpy(out, p, sizeof word);
      for (const char* q = p + sizeof word; q != after;) {
        out[q - p] = *q;
        ++q;
      }
      out += after - p;
      p = after;
    } else {
      // A word that holds a byte to escape, or a byte from 0x80 on outside UTF-8, goes a
      // byte at a time, once.
      out = escape_bytes(out, text, p, p + sizeof word);
    }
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
  if (text.size() <= (1u << 28) &&
      longest_escape * text.size() <= static_cast<std::size_t>(put_area::end(buffer) - next)) {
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
    if (letter == multibyte) {
      if (const std::size_t length = utf8_sequence_length(p, end); length != 0) {
        p += length;
        continue;
      }
    }
    put_bytes(out, buffer, run, static_cast<std::size_t>(p - run));
    char escape[longest_escape];
    const char* const escape_end = escape_bytes(escape, text, p, p + 1);
    put_bytes(out, buffer, escape, static_cast<std::size_t>(escape_end - escape));
    run = p;
  }
  put_bytes(out, buffer, run, static_cast<std::size_t>(end - run));
}

} // namespace tamro
