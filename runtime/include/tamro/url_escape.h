// The escaping of values in the parts of a URL after its start, which code translated with --html asks
// the serializer for: a component (in the query, the fragment or the host), where a value keeps only
// the bytes that mean nothing in a URL, and a path, where a value cannot end the path, start a host or
// leave the attribute.
//
//   char room[tamro::url_component_room(8)];
//   char* end = tamro::escape_url_component("a&b=1#x", 7, room);          // a%26b%3D1%23x
//   char path[tamro::url_path_room(12)];
//   char* after = tamro::escape_url_path("/evil.example", 13, true, path); // %2Fevil.example
#pragma once

#include <cstddef>
#include <cstring>

#include "tamro/html_escape.h"

namespace tamro {

// True for the bytes that a URL component keeps: the letters and digits of ASCII and "-", ".", "_", "~".
constexpr bool is_url_unreserved(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// True for the bytes that a value in a URL's path has percent-encoded: "?" and "#", which would end the
// path, the backslash, which a browser reads as "/", and ASCII whitespace.
constexpr bool is_url_path_special(char c) {
  return c == '?' || c == '#' || c == '\\' || c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// The escaping below steps through its text and its room by pointer: reviewed buffer code, which stays
// inside the text and inside the room that url_component_room and url_path_room give, as the tests show
// under the sanitizers.
#if defined(__clang__) && defined(__has_warning)
#if __has_warning("-Wunsafe-buffer-usage")
#pragma clang unsafe_buffer_usage begin
#endif
#endif

// Writes the byte as "%" and its two hexadecimal digits in capitals; gives the end.
inline char* percent_encode(char c, char* to) {
  constexpr char hex[] = "0123456789ABCDEF";
  const auto byte = static_cast<unsigned char>(c);
  to[0] = '%';
  to[1] = hex[byte >> 4];
  to[2] = hex[byte & 0xf];
  return to + 3;
}

// The room that escaping size bytes as a URL component needs: three bytes for each.
constexpr std::size_t url_component_room(std::size_t size) { return size * 3; }

// Writes size bytes from text to to, which has room for url_component_room(size) bytes, as a URL
// component: the unreserved bytes as they are, every other byte as "%XX" in capitals, which HTML
// escaping leaves as it is. Gives the end of what it wrote.
inline char* escape_url_component(const char* text, std::size_t size, char* to) {
  for (const char* const end = text + size; text != end; ++text) {
    if (is_url_unreserved(*text)) {
      *to++ = *text;
    } else {
      to = percent_encode(*text, to);
    }
  }
  return to;
}

// The room that escaping size bytes for a URL's path needs: as much as HTML escaping needs, which is
// more than "%XX" for each.
constexpr std::size_t url_path_room(std::size_t size) { return html_escape_room(size); }

// Writes size bytes from text to to, which has room for url_path_room(size) bytes, for a URL's path:
// HTML-escaped, with the bytes of is_url_path_special as "%XX", and with slash_first also a "/" that
// begins the text, which would make the path after a "/" begin with "//", a host. Gives the end of what
// it wrote.
inline char* escape_url_path(const char* text, std::size_t size, bool slash_first, char* to) {
  const char* const end = text + size;
  const char* run = text;
  if (slash_first && size > 0 && *text == '/') {
    to = percent_encode('/', to);
    run = ++text;
  }
  for (; text != end; ++text) {
    if (is_url_path_special(*text)) {
      to = escape_html(run, static_cast<std::size_t>(text - run), to);
      to = percent_encode(*text, to);
      run = text + 1;
    }
  }
  return escape_html(run, static_cast<std::size_t>(end - run), to);
}

#if defined(__clang__) && defined(__has_warning)
#if __has_warning("-Wunsafe-buffer-usage")
#pragma clang unsafe_buffer_usage end
#endif
#endif

} // namespace tamro
