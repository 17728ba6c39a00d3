// The escaping of values in CSS (a <style> element and a style attribute), in HTML comments and in
// the image candidates of a srcset, which code translated with --html asks the serializer for.
//
//   escape_css_value("12px")               -> 12px           ("red;x" -> tamro-unsafe-value)
//   escape_css_string("a'b")               -> a\27 b
//   escape_css_url("javascript:x")         -> about\3a invalid\23 tamro
//   escape_html_comment("--!>")            -> &#45;&#45;&#33;&gt;
//   escape_srcset_url("/a b.png, evil 2x") -> /a%20b.png%2C%20evil%202x
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "tamro/html_context_escape.h"
#include "tamro/html_escape.h"

namespace tamro {

// What a CSS value that could be more than a value is written as: an identifier that means nothing to
// any property.
inline constexpr std::string_view unsafe_css_value = "tamro-unsafe-value";

// True for the bytes that a CSS value may hold as they are: ASCII letters and digits, the space and
// ",", ".", "#", "%", "_", "-".
constexpr bool is_css_value_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == ',' ||
         c == '.' || c == '#' || c == '%' || c == '_' || c == '-';
}

// The escaping below steps through its text and its room by pointer: reviewed buffer code, which stays
// inside the text and inside the room that the *_room functions give, as the tests show under the
// sanitizers.
#if defined(__clang__) && defined(__has_warning)
#if __has_warning("-Wunsafe-buffer-usage")
#pragma clang unsafe_buffer_usage begin
#endif
#endif

// The room that escaping size bytes as a CSS value needs.
constexpr std::size_t css_value_room(std::size_t size) {
  return size > unsafe_css_value.size() ? size : unsafe_css_value.size();
}

// Writes the value as it is when every byte is one of is_css_value_byte, else tamro-unsafe-value.
inline char* escape_css_value(const char* text, std::size_t size, char* to) {
  for (std::size_t i = 0; i < size; ++i) {
    if (!is_css_value_byte(text[i])) {
      std::memcpy(to, unsafe_css_value.data(), unsafe_css_value.size());
      return to + unsafe_css_value.size();
    }
  }
  std::memcpy(to, text, size);
  return to + size;
}

// The room that escaping size bytes for a CSS string needs: four bytes for each.
constexpr std::size_t css_string_room(std::size_t size) { return size * 4; }

// Writes bytes for the inside of a CSS string (quoted or in url()): every ASCII byte that is no letter
// or digit as "\", its hexadecimal code and a blank; bytes from 0x80 on as they are, so that UTF-8
// text reads back.
inline char* escape_css_string(const char* text, std::size_t size, char* to) {
  constexpr char hex[] = "0123456789abcdef";
  for (const char* const end = text + size; text != end; ++text) {
    const auto byte = static_cast<unsigned char>(*text);
    if (byte >= 0x80 || (*text >= 'a' && *text <= 'z') || (*text >= 'A' && *text <= 'Z') ||
        (*text >= '0' && *text <= '9')) {
      *to++ = *text;
    } else {
      *to++ = '\\';
      if (byte >= 0x10) {
        *to++ = hex[byte >> 4];
      }
      *to++ = hex[byte & 0xf];
      *to++ = ' ';
    }
  }
  return to;
}

// The room that escaping size bytes as a URL in CSS needs.
constexpr std::size_t css_url_room(std::size_t size) {
  return css_string_room(size > invalid_url.size() ? size : invalid_url.size());
}

// Writes a whole URL in CSS: as escape_css_string does, about:invalid#tamro in place of a URL whose
// scheme may run code.
inline char* escape_css_url(const char* text, std::size_t size, char* to) {
  const std::string_view url(text, size);
  const std::string_view written = is_safe_url(url) ? url : invalid_url;
  return escape_css_string(written.data(), written.size(), to);
}

// The room that escaping size bytes for an HTML comment needs: as HTML escaping.
constexpr std::size_t html_comment_room(std::size_t size) { return html_escape_room(size); }

// Writes bytes HTML-escaped, with "-" as "&#45;" and "!" as "&#33;", so that they cannot end the
// comment they stand in.
inline char* escape_html_comment(const char* text, std::size_t size, char* to) {
  const char* const end = text + size;
  const char* run = text;
  for (; text != end; ++text) {
    if (*text == '-' || *text == '!') {
      to = escape_html(run, static_cast<std::size_t>(text - run), to);
      std::memcpy(to, *text == '-' ? "&#45;" : "&#33;", 5);
      to += 5;
      run = text + 1;
    }
  }
  return escape_html(run, static_cast<std::size_t>(end - run), to);
}

// The room that escaping size bytes as an image candidate's URL needs.
constexpr std::size_t srcset_url_room(std::size_t size) {
  return html_escape_room(size > invalid_url.size() ? size : invalid_url.size());
}

// Writes an image candidate's URL in a srcset: HTML-escaped, with ASCII whitespace and commas as
// "%XX", so that it can add neither a candidate nor a descriptor; about:invalid#tamro in place of a
// URL whose scheme may run code.
inline char* escape_srcset_url(const char* text, std::size_t size, char* to) {
  const std::string_view url(text, size);
  const std::string_view written = is_safe_url(url) ? url : invalid_url;
  const char* from = written.data();
  const char* const end = from + written.size();
  const char* run = from;
  for (; from != end; ++from) {
    const char c = *from;
    if (c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r') {
      constexpr char hex[] = "0123456789ABCDEF";
      to = escape_html(run, static_cast<std::size_t>(from - run), to);
      to[0] = '%';
      to[1] = hex[static_cast<unsigned char>(c) >> 4];
      to[2] = hex[static_cast<unsigned char>(c) & 0xf];
      to += 3;
      run = from + 1;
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
