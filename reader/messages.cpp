// Messages as editors and terminals show them.
#include <cstdio>

#include "reader/reader.h"

namespace tamro::messages {

namespace {

// The letter of a control byte's C escape, or 0 for one written in hexadecimal.
char escape_letter(char c) {
  switch (c) {
  case '\a': return 'a';
  case '\b': return 'b';
  case '\t': return 't';
  case '\n': return 'n';
  case '\v': return 'v';
  case '\f': return 'f';
  case '\r': return 'r';
  default: return 0;
  }
}

void append_hex(std::string& out, char c) {
  // Exactly fits the backslash, the x, two digits and the terminating NUL.
  char hex[5];
  // Without the cast, a signed char from 0x80 on would be sign-extended and print more than two
  // digits.
  std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
  out += hex;
}

} // namespace

std::string shown(std::string_view message) {
  std::string out;
  out.reserve(message.size());
  const char* p = message.data();
  const char* const end = p + message.size();
  while (p < end) {
    const char c = *p;
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      const std::size_t length = utf8_sequence_length(p, end);
      if (length == 0) {
        // Only this byte is consumed, so a valid character right after it still shows: C3 41 gives
        // \xc3A.
        append_hex(out, c);
        ++p;
      } else {
        out.append(p, length);
        p += length;
      }
      continue;
    }
    // Doubled so that a backslash followed by n in the message differs from an escaped line end.
    if (c == '\\') {
      out += "\\\\";
    } else if (byte < 0x20 || byte == 0x7f) {
      // A NUL has no letter either, so it becomes \x00.
      if (const char letter = escape_letter(c)) {
        out += '\\';
        out += letter;
      } else {
        append_hex(out, c);
      }
    } else {
      out += c;
    }
    ++p;
  }
  return out;
}

bool after_byte_order_mark(std::uint64_t line_number, std::string_view line) {
  // A line shorter than three bytes yields a shorter view, which compares unequal.
  return line_number == 1 && line.substr(0, 3) == "\xEF\xBB\xBF";
}

} // namespace tamro::messages
