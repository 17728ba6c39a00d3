// What every serializer of the runtime does, whatever its escaping: text and raw values are copied,
// escaped values go through the escaping, values that are not strings are written as an output stream
// writes them, and exceptions reported by code translated with --report-exceptions are recorded. The
// HTML and plain-text serializers are this class with their own escaping.
//
//   struct as_is {
//     template <typename T> static void write(tamro::char_output<T>& out, std::string_view text) {
//       out.append(text);
//     }
//   };
//   tamro::basic_serializer<tamro::in_place_string, as_is> serialize(tamro::in_place_string{page});
#pragma once

#include <charconv>
#include <cstddef>
#include <exception>
#include <iterator>
#include <limits>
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

  // The exception's what(), or "unknown exception" for one not derived from std::exception. Built
  // without exceptions, where no expression can throw and nothing can be caught, always the latter.
  std::string message() const {
#if defined(__cpp_exceptions) || defined(_CPPUNWIND)
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& caught) {
      return caught.what();
    } catch (...) {
    }
#endif
    return "unknown exception";
  }
};

// True for the integer types that an output stream writes as decimal numbers: not bool, and none of
// the character types, which a stream writes as characters.
template <typename VALUE_T>
inline constexpr bool is_decimal_integer =
    std::is_integral_v<VALUE_T> && !std::is_same_v<VALUE_T, bool> && !std::is_same_v<VALUE_T, char> &&
    !std::is_same_v<VALUE_T, signed char> && !std::is_same_v<VALUE_T, unsigned char> &&
    !std::is_same_v<VALUE_T, wchar_t> && !std::is_same_v<VALUE_T, char16_t> &&
    !std::is_same_v<VALUE_T, char32_t>;

// Writes everything to a target: an output iterator of char, a std::string through a
// back_insert_iterator (whole pieces at a time), or an in_place_string (see char_output.h). ESCAPING_T
// has a static write(char_output<TARGET_T>&, std::string_view) that writes a value escaped.
template <typename TARGET_T, typename ESCAPING_T> class basic_serializer {
public:
  explicit basic_serializer(TARGET_T target) : out(std::move(target)), reports() {}

  // Copies a literal of the template; adjacent literals arrive as one, embedded NUL bytes included.
  template <std::size_t N> void text(const char (&literal)[N]) {
    out.append(std::string_view(literal, N - 1));
  }

  // Writes a value through the escaping; a raw_type is copied unchanged.
  template <typename VALUE_T> void escape(const VALUE_T& value) { escape_with<ESCAPING_T>(value); }

  // Copies a value unchanged.
  template <typename VALUE_T> void raw(const VALUE_T& value) { write_value<copying>(value); }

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

protected:
  // Writes a value as escape does, through another escaping (a type like ESCAPING_T): a serializer's
  // escapings for other places than text share escape's conversions.
  template <typename OTHER_ESCAPING_T, typename VALUE_T> void escape_with(const VALUE_T& value) {
    if constexpr (is_raw_type<VALUE_T>::value) {
      write_value<copying>(value.value);
    } else {
      write_value<OTHER_ESCAPING_T>(value);
    }
  }

  // Writes a value through a writer of typed values (a type with a static
  // write(char_output<TARGET_T>&, const VALUE_T&), which converts the value itself); a raw_type is
  // copied unchanged.
  template <typename WRITER_T, typename VALUE_T> void write_typed_with(const VALUE_T& value) {
    if constexpr (is_raw_type<VALUE_T>::value) {
      write_value<copying>(value.value);
    } else {
      WRITER_T::write(out, value);
    }
  }

private:
  // The bytes as they are.
  struct copying {
    static void write(char_output<TARGET_T>& out, std::string_view text) { out.append(text); }
  };

  // Strings go out as they are, a char as itself, bool as true or false, anything else as an
  // output stream writes it; then through the escaping WITH_T.
  template <typename WITH_T, typename VALUE_T> void write_value(const VALUE_T& value) {
    if constexpr (std::is_convertible_v<const VALUE_T&, std::string_view>) {
      WITH_T::write(out, std::string_view(value));
    } else if constexpr (std::is_same_v<VALUE_T, char>) {
      WITH_T::write(out, std::string_view(&value, 1));
    } else if constexpr (std::is_same_v<VALUE_T, bool>) {
      WITH_T::write(out, value ? "true" : "false");
    } else if constexpr (is_decimal_integer<VALUE_T>) {
      // The digits and the sign need no escaping in any place; to_chars writes what a stream would.
      constexpr std::size_t most = std::numeric_limits<VALUE_T>::digits10 + 2;
      if constexpr (char_output<TARGET_T>::writes_in_place) {
        char* const to = out.make_room(most);
        // Reviewed buffer code: make_room gives room for at least `most` bytes at `to`.
#if defined(__has_warning)
#if __has_warning("-Wunsafe-buffer-usage")
#pragma clang unsafe_buffer_usage begin
#endif
#endif
        out.advance_to(std::to_chars(to, to + most, value).ptr);
#if defined(__has_warning)
#if __has_warning("-Wunsafe-buffer-usage")
#pragma clang unsafe_buffer_usage end
#endif
#endif
      } else {
        char digits[most];
        const std::to_chars_result end = std::to_chars(std::begin(digits), std::end(digits), value);
        out.append(std::string_view(digits, static_cast<std::size_t>(end.ptr - digits)));
      }
    } else {
      std::ostringstream stream;
      stream << value;
      WITH_T::write(out, stream.str());
    }
  }

  char_output<TARGET_T> out;
  std::vector<exception_report> reports;
};

} // namespace tamro
