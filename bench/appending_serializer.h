// A serializer for the rendering benchmark that appends whole runs to a string: literals in one
// append, escaped values run by run between the characters that become entities, integers through
// std::to_chars. It writes the same bytes as the example runtime's HTML serializer for the values
// the benchmark page holds (strings and int), and shows what the generated code costs when the
// serializer itself is cheap.
#pragma once

#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>

namespace bench_page {

// Appends everything to one string.
class appending_serializer {
public:
  explicit appending_serializer(std::string& out) : out(out) {}

  // Appends a literal of the template.
  template <std::size_t N> void text(const char (&literal)[N]) { out.append(literal, N - 1); }

  // Appends a string with "&", "<", ">", '"' and "'" as entities.
  void escape(std::string_view value) {
    std::size_t run = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
      const char* entity = entity_of(value[i]);
      if (entity != nullptr) {
        out.append(value.data() + run, i - run).append(entity);
        run = i + 1;
      }
    }
    out.append(value.data() + run, value.size() - run);
  }

  // Appends an integer in decimal; no digit needs escaping.
  void escape(int value) { raw(value); }

  // Appends a string unchanged.
  void raw(std::string_view value) { out.append(value); }

  // Appends an integer in decimal.
  void raw(int value) {
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
  }

private:
  static const char* entity_of(char c) {
    switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '\'': return "&#39;";
    default: return nullptr;
    }
  }

  std::string& out;
};

} // namespace bench_page
