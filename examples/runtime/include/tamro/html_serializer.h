// A serializer for generated templates: text and raw values are copied, escaped values get HTML
// entities, and exceptions reported by code translated with --report-exceptions are recorded.
//
//   std::string page;
//   auto serialize = tamro::make_html_serializer(page);
//   site::greeting(data, serialize).render();   // page now holds the rendered text
#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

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

// Writes everything to an output iterator of char.
template <typename OUTPUT_ITERATOR_T> class html_serializer {
public:
  explicit html_serializer(OUTPUT_ITERATOR_T target) : out(std::move(target)) {}

  // Copies a literal of the template; adjacent literals arrive as one, embedded NUL bytes included.
  template <std::size_t N> void text(const char (&literal)[N]) { copy(std::string_view(literal, N - 1)); }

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

  // The output iterator after everything written so far.
  OUTPUT_ITERATOR_T output() const { return out; }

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
      copy(text);
    }
  }

  void write_escaped(std::string_view text) {
    for (const char c : text) {
      switch (c) {
      case '&': copy("&amp;"); break;
      case '<': copy("&lt;"); break;
      case '>': copy("&gt;"); break;
      case '"': copy("&quot;"); break;
      case '\'': copy("&#39;"); break;
      default: *out++ = c;
      }
    }
  }

  void copy(std::string_view text) { out = std::copy(text.begin(), text.end(), out); }

  OUTPUT_ITERATOR_T out;
  std::vector<exception_report> reports;
};

// A serializer that appends to a string.
inline html_serializer<std::back_insert_iterator<std::string>> make_html_serializer(std::string& target) {
  return html_serializer<std::back_insert_iterator<std::string>>(std::back_inserter(target));
}

// A serializer that writes to an output stream.
inline html_serializer<std::ostreambuf_iterator<char>> make_html_serializer(std::ostream& target) {
  return html_serializer<std::ostreambuf_iterator<char>>(std::ostreambuf_iterator<char>(target));
}

} // namespace tamro
