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

// Writes size bytes from text to to, which has room for script_string_escape_room(size) bytes, escaped
// for the inside of any JavaScript string literal (quoted or a template literal, also inside an HTML
// attribute), and returns the end of what it wrote. Runs of bytes written as themselves are copied whole.
inline char* escape_script_string(const char* text, std::size_t size, char* to) {
  if (size == 0) {
    return to;
  }
  const char* const end = text + size;
  const char* run = text;
  for (const char* p = text; p != end; ++p) {
    const script_string_escape& escape = script_string_escapes[static_cast<unsigned char>(*p)];
    if (escape.size == 0) {
      continue;
    }
    if (escape.size == 1) {
      // U+2028 and U+2029 are E2 80 A8 and E2 80 A9; any other byte 0xE2 begins a character of its own.
      if (end - p < 3 || static_cast<unsigned char>(p[1]) != 0x80 ||
          (static_cast<unsigned char>(p[2]) != 0xa8 && static_cast<unsigned char>(p[2]) != 0xa9)) {
        continue;
      }
      std::memcpy(to, run, static_cast<std::size_t>(p - run));
      to += p - run;
      std::memcpy(to, static_cast<unsigned char>(p[2]) == 0xa8 ? "\\u2028" : "\\u2029", 6);
      to += 6;
      p += 2;
      run = p + 1;
      continue;
    }
    std::memcpy(to, run, static_cast<std::size_t>(p - run));
    to += p - run;
    std::memcpy(to, escape.bytes, escape.size);
    to += escape.size;
    run = p + 1;
  }
  std::memcpy(to, run, static_cast<std::size_t>(end - run));
  return to + (end - run);
}

} // namespace tamro
