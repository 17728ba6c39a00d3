// A serializer for generated templates: text and raw values are copied, escaped values get HTML
// entities, and exceptions reported by code translated with --report-exceptions are recorded.
//
//   std::string page;
//   {
//     auto serialize = tamro::make_html_serializer(tamro::in_place_string{page});
//     site::greeting(data, serialize).render();
//   }   // page now holds the rendered text
//
// Into a string there are two ways. Written in place (in_place_string), the string holds the rendered
// text once the serializer is finished (finish()) or destroyed; before that it holds the text so far
// followed by room of unspecified bytes, and it must not be changed. After finish() the string may be
// read and changed, and the pieces written next go after its end. This is the fast way: a piece is a
// copy into the room. Appended to (make_html_serializer(std::string&)), the string holds everything
// written after every call, at the cost of a call into the string for each piece; this suits a caller
// that reads or changes the string between calls. A serializer over a string written in place can be
// moved, not copied.
#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <exception>
#include <iterator>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "tamro/char_output.h"
#include "tamro/raw_type.h"

namespace tamro {

// What one report_exception call received.
struct exception_report {
  int line;
  std::string expression;
  std::exception_ptr error;

  // The exception's what(), or "unknown exception" for one not derived from std::exception.
  std::string message() const {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& caught) {
      return caught.what();
    } catch (...) {
      return "unknown exception";
    }
  }
};

// The HTML entity that escape writes for a byte, or nothing for a byte written as itself.
constexpr std::string_view html_entity(char c) {
  switch (c) {
  case '&': return "&amp;";
  case '<': return "&lt;";
  case '>': return "&gt;";
  case '"': return "&quot;";
  case '\'': return "&#39;";
  default: return {};
  }
}

// What escape writes for one byte: the byte itself, or its entity; the bytes past size are unused.
struct alignas(8) html_escaped_byte {
  char bytes[6];
  unsigned char size;
};

// What escape writes for each byte value.
inline constexpr std::array<html_escaped_byte, 256> html_escaped_bytes = [] {
  std::array<html_escaped_byte, 256> table{};
  for (std::size_t byte = 0; byte < table.size(); ++byte) {
    const std::string_view entity = html_entity(static_cast<char>(byte));
    html_escaped_byte& escaped = table[byte];
    if (entity.empty()) {
      escaped.bytes[0] = static_cast<char>(byte);
      escaped.size = 1;
    } else {
      for (std::size_t at = 0; at < entity.size(); ++at) {
        escaped.bytes[at] = entity[at];
      }
      escaped.size = static_cast<unsigned char>(entity.size());
    }
  }
  return table;
}();

// True for the integer types that an output stream writes as decimal numbers: not bool, and none of
// the character types, which a stream writes as characters.
template <typename VALUE_T>
inline constexpr bool is_decimal_integer =
    std::is_integral_v<VALUE_T> && !std::is_same_v<VALUE_T, bool> && !std::is_same_v<VALUE_T, char> &&
    !std::is_same_v<VALUE_T, signed char> && !std::is_same_v<VALUE_T, unsigned char> &&
    !std::is_same_v<VALUE_T, wchar_t> && !std::is_same_v<VALUE_T, char16_t> &&
    !std::is_same_v<VALUE_T, char32_t>;

// Writes everything to a target: an output iterator of char, a std::string through a
// back_insert_iterator (whole pieces at a time), or an in_place_string (see char_output.h).
template <typename TARGET_T> class html_serializer {
public:
  explicit html_serializer(TARGET_T target) : out(std::move(target)) {}

  // Copies a literal of the template; adjacent literals arrive as one, embedded NUL bytes included.
  template <std::size_t N> void text(const char (&literal)[N]) {
    out.append(std::string_view(literal, N - 1));
  }

  // Writes a value with "&", "<", ">", '"' and "'" as entities; a raw_type is copied unchanged.
  template <typename VALUE_T> void escape(const VALUE_T& value) {
    if constexpr (is_raw_type<VALUE_T>::value) {
      write_value(value.value, false);
    } else {
      write_value(value, true);
    }
  }

  // Copies a value unchanged.
  template <typename VALUE_T> void raw(const VALUE_T& value) { write_value(value, false); }

  // Records an exception that an expression of the template threw; the rendering goes on.
  void report_exception(int line, const char* expression, std::exception_ptr error) {
    reports.push_back({line, expression, std::move(error)});
  }

  // The exceptions reported so far, in order.
  const std::vector<exception_report>& reported() const { return reports; }

  // Completes the target: a string written in place is cut back to the written text, and pieces
  // written later go after its end; other targets are complete after every call.
  void finish() { out.finish(); }

  // The output iterator after everything written so far; not for a string written in place.
  TARGET_T output() const { return out.iterator(); }

private:
  // Strings go out as they are, a char as itself, bool as true or false, anything else as an
  // output stream writes it.
  template <typename VALUE_T> void write_value(const VALUE_T& value, bool escaped) {
    if constexpr (std::is_convertible_v<const VALUE_T&, std::string_view>) {
      write(std::string_view(value), escaped);
    } else if constexpr (std::is_same_v<VALUE_T, char>) {
      write(std::string_view(&value, 1), escaped);
    } else if constexpr (std::is_same_v<VALUE_T, bool>) {
      write(value ? "true" : "false", escaped);
    } else if constexpr (is_decimal_integer<VALUE_T>) {
      // The digits and the sign need no escaping; to_chars writes what a stream would.
      constexpr std::size_t most = std::numeric_limits<VALUE_T>::digits10 + 2;
      if constexpr (decltype(out)::writes_in_place) {
        char* const to = out.make_room(most);
        out.advance_to(std::to_chars(to, to + most, value).ptr);
      } else {
        char digits[most];
        const std::to_chars_result end = std::to_chars(std::begin(digits), std::end(digits), value);
        out.append(std::string_view(digits, static_cast<std::size_t>(end.ptr - digits)));
      }
    } else {
      std::ostringstream stream;
      stream << value;
      write(stream.str(), escaped);
    }
  }

  void write(std::string_view text, bool escaped) {
    if (escaped) {
      write_escaped(text);
    } else {
      out.append(text);
    }
  }

  void write_escaped(std::string_view text) {
    std::size_t first = 0;
    while (first < text.size() && html_escaped_bytes[static_cast<unsigned char>(text[first])].size == 1) {
      ++first;
    }
    if (first == text.size()) {
      // Most values hold none of the five characters and go out in one piece.
      out.append(text);
    } else if constexpr (decltype(out)::writes_in_place) {
      // Room is made once for the most the value can need, every byte stores as many bytes as the
      // longest entity and keeps those it needs: cheaper than an append per run and per entity. The
      // loop writes through a local pointer, stored back once, so that its stores cannot be taken to
      // change the output's own pointers.
      constexpr std::size_t most = sizeof html_escaped_byte::bytes;
      char* to = out.make_room(first + (text.size() - first) * most);
      to = std::copy(text.begin(), text.begin() + first, to);
      for (const char c : text.substr(first)) {
        const html_escaped_byte& escaped = html_escaped_bytes[static_cast<unsigned char>(c)];
        std::memcpy(to, escaped.bytes, most);
        to += escaped.size;
      }
      out.advance_to(to);
    } else {
      std::size_t run = 0;
      for (std::size_t at = first; at < text.size(); ++at) {
        const std::string_view entity = html_entity(text[at]);
        if (!entity.empty()) {
          out.append(text.substr(run, at - run));
          out.append(entity);
          run = at + 1;
        }
      }
      out.append(text.substr(run));
    }
  }

  char_output<TARGET_T> out;
  std::vector<exception_report> reports;
};

// A serializer that writes into a string in place: the string holds the text once the serializer is
// finished or destroyed.
inline html_serializer<in_place_string> make_html_serializer(in_place_string target) {
  return html_serializer<in_place_string>(target);
}

// A serializer that appends each piece to a string, which holds everything written after every call.
inline html_serializer<std::back_insert_iterator<std::string>> make_html_serializer(std::string& target) {
  return html_serializer<std::back_insert_iterator<std::string>>(std::back_inserter(target));
}

// A serializer that writes to an output stream.
inline html_serializer<std::ostreambuf_iterator<char>> make_html_serializer(std::ostream& target) {
  return html_serializer<std::ostreambuf_iterator<char>>(std::ostreambuf_iterator<char>(target));
}

} // namespace tamro
