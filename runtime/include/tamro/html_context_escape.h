// The escaping of values for the places of an HTML page other than text and plain attribute values,
// which code translated with --html asks the serializer for: a whole URL, whose scheme must be one that
// runs no code, and the text of a JavaScript string literal.
//
//   tamro::is_safe_url("javascript:alert(1)")   // false: written as about:invalid#tamro
//   tamro::is_safe_url("/posts/1")              // true: written HTML-escaped
//   char room[tamro::script_string_escape_room(5)];
//   char* end = tamro::escape_script_string("a'</b", 5, room);   // a\u0027\u003c\u002fb
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

#if !defined(TAMRO_NO_SSE2) &&                                                                               \
    (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
#include <emmintrin.h>
#endif

namespace tamro {

// What a URL whose scheme may run code is written as.
inline constexpr std::string_view invalid_url = "about:invalid#tamro";

// True when the URL has no scheme (no ":" before its first "/", "?" or "#") or one of http, https,
// mailto and tel, in any case; leading blanks and control characters do not count, as a browser
// ignores them.
constexpr bool is_safe_url(std::string_view url) {
  std::size_t first = 0;
  while (first < url.size() && static_cast<unsigned char>(url[first]) <= 0x20) {
    ++first;
  }
  std::size_t end = first;
  while (end < url.size() && url[end] != ':' && url[end] != '/' && url[end] != '?' && url[end] != '#') {
    ++end;
  }
  if (end == url.size() || url[end] != ':') {
    return true;
  }
  const std::string_view scheme = url.substr(first, end - first);
  constexpr std::string_view safe[] = {"http", "https", "mailto", "tel"};
  for (const std::string_view known : safe) {
    if (known.size() != scheme.size()) {
      continue;
    }
    bool same = true;
    for (std::size_t i = 0; i < known.size(); ++i) {
      const char c = scheme[i];
      same = same && (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == known[i];
    }
    if (same) {
      return true;
    }
  }
  return false;
}

// The escaping below steps through its text and its room by pointer: reviewed buffer code, which stays
// inside the text and inside the room that script_string_escape_room gives, as the tests show under the
// sanitizers.
#if defined(__clang__) && defined(__has_warning)
#if __has_warning("-Wunsafe-buffer-usage")
#pragma clang unsafe_buffer_usage begin
#endif
#endif

// What escaping for a script string writes for each byte: nothing for a byte written as itself; for the
// others a JavaScript escape, "\\" for a backslash and "\u00XX" for the rest. 0xE2 is marked too: it
// begins U+2028 and U+2029, which end a line in older JavaScript.
struct script_string_escape {
  char bytes[7];
  unsigned char size;
};

inline constexpr std::array<script_string_escape, 256> script_string_escapes = [] {
  std::array<script_string_escape, 256> table{};
  constexpr char hex[] = "0123456789abcdef";
  for (std::size_t byte = 0; byte < table.size(); ++byte) {
    const char c = static_cast<char>(byte);
    const bool special = byte < 0x20 || byte == 0x7f || c == '\\' || c == '\'' || c == '"' || c == '`' ||
                         c == '<' || c == '>' || c == '&' || c == '$' || c == '{' || c == '}' || c == '/';
    script_string_escape& escape = table[byte];
    if (c == '\\') {
      escape = {{'\\', '\\'}, 2};
    } else if (special) {
      escape = {{'\\', 'u', '0', '0', hex[byte >> 4], hex[byte & 0xf]}, 6};
    } else if (byte == 0xe2) {
      // Checked with the two bytes after it.
      escape = {{}, 1};
    }
  }
  return table;
}();

// The room that escaping size bytes for a script string needs: six bytes for each.
constexpr std::size_t script_string_escape_room(std::size_t size) { return size * 6; }

#if !defined(TAMRO_NO_SSE2) &&                                                                               \
    (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
// The bytes of the 16 from block that escaping for a script string looks at, one bit each (bit i for
// byte i): the controls, the thirteen others of the table and 0xE2.
inline unsigned script_string_specials(const char* block) {
  __m128i bytes;
  std::memcpy(&bytes, block, sizeof bytes);
  const auto is = [bytes](char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
  // The controls are the bytes up to 0x1f; "&" and "'" are the bytes whose value or 1 is 0x27, "<"
  // and ">" those whose value or 2 is 0x3e.
  const __m128i controls = _mm_cmpeq_epi8(_mm_max_epu8(bytes, _mm_set1_epi8(0x1f)), _mm_set1_epi8(0x1f));
  const __m128i pairs =
      _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(bytes, _mm_set1_epi8(0x01)), _mm_set1_epi8(0x27)),
                   _mm_cmpeq_epi8(_mm_or_si128(bytes, _mm_set1_epi8(0x02)), _mm_set1_epi8(0x3e)));
  const __m128i singles =
      _mm_or_si128(_mm_or_si128(_mm_or_si128(is('\\'), is('"')), _mm_or_si128(is('`'), is('$'))),
                   _mm_or_si128(_mm_or_si128(is('/'), is('\xe2')),
                                _mm_or_si128(_mm_or_si128(is('{'), is('}')), is('\x7f'))));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(controls, pairs), singles)));
}

// The index of the lowest set bit of a mask that is not zero.
inline unsigned script_string_first_bit(unsigned mask) {
#if defined(__GNUC__)
  return static_cast<unsigned>(__builtin_ctz(mask));
#else
  unsigned bit = 0;
  while ((mask & 1) == 0) {
    mask >>= 1;
    ++bit;
  }
  return bit;
#endif
}
#define TAMRO_SCRIPT_STRING_BLOCKS 1
#endif

// Escapes the byte at p, one that the table marks, into to after the run of plain bytes from run;
// moves p past what it took and run to the bytes after it. A 0xE2 that begins no separator is plain.
inline void escape_script_string_byte(const char*& p, const char* end, const char*& run, char*& to) {
  const script_string_escape& escape = script_string_escapes[static_cast<unsigned char>(*p)];
  if (escape.size == 0) {
    ++p;
    return;
  }
  if (escape.size == 1) {
    // U+2028 and U+2029 are E2 80 A8 and E2 80 A9; any other byte 0xE2 begins a character of its own.
    if (end - p < 3 || static_cast<unsigned char>(p[1]) != 0x80 ||
        (static_cast<unsigned char>(p[2]) != 0xa8 && static_cast<unsigned char>(p[2]) != 0xa9)) {
      ++p;
      return;
    }
    std::memcpy(to, run, static_cast<std::size_t>(p - run));
    to += p - run;
    std::memcpy(to, static_cast<unsigned char>(p[2]) == 0xa8 ? "\\u2028" : "\\u2029", 6);
    to += 6;
    p += 3;
    run = p;
    return;
  }
  std::memcpy(to, run, static_cast<std::size_t>(p - run));
  to += p - run;
  std::memcpy(to, escape.bytes, escape.size);
  to += escape.size;
  run = ++p;
}

// Escapes the bytes from p to end a byte at a time, after the plain run from run, into to; gives the end
// of what it wrote. The portable way, and the end of the fast one.
inline char* escape_script_string_bytes(const char* p, const char* end, const char* run, char* to) {
  while (p != end) {
    if (script_string_escapes[static_cast<unsigned char>(*p)].size == 0) {
      ++p;
    } else {
      escape_script_string_byte(p, end, run, to);
    }
  }
  std::memcpy(to, run, static_cast<std::size_t>(end - run));
  return to + (end - run);
}

// Writes size bytes from text to to, which has room for script_string_escape_room(size) bytes, escaped
// for the inside of any JavaScript string literal (quoted or a template literal, also inside an HTML
// attribute), and returns the end of what it wrote. Runs of bytes written as themselves are copied whole;
// with SSE2 the bytes to escape are found 16 at a time, else (or with TAMRO_NO_SSE2 defined) a byte at a
// time.
inline char* escape_script_string(const char* text, std::size_t size, char* to) {
  if (size == 0) {
    return to;
  }
  const char* const end = text + size;
  const char* run = text;
  const char* p = text;
#if defined(TAMRO_SCRIPT_STRING_BLOCKS)
  while (end - p >= 16) {
    const char* const block = p;
    for (unsigned specials = script_string_specials(block); specials != 0; specials &= specials - 1) {
      const char* const at = block + script_string_first_bit(specials);
      // A separator's bytes after its 0xE2 have been taken with it.
      if (at >= p) {
        p = at;
        escape_script_string_byte(p, end, run, to);
      }
    }
    if (p < block + 16) {
      p = block + 16;
    }
  }
#endif
  return escape_script_string_bytes(p, end, run, to);
}

#if defined(__clang__) && defined(__has_warning)
#if __has_warning("-Wunsafe-buffer-usage")
#pragma clang unsafe_buffer_usage end
#endif
#endif

#undef TAMRO_SCRIPT_STRING_BLOCKS

} // namespace tamro
