// The backslash that ends the code of a C++ line, which makes the compiler join the header's
// next line to it, and whether it ends a "//" comment, which then takes in that next line.
//
//   #define TWICE(x) \        -> a backslash, in code
//   int n = 2; // note \      -> a backslash, in a line comment
//   auto s = "a // b\";       -> no backslash at the end
#include <optional>

#include "reader/line_parsers.h"

namespace tamro {

namespace {

bool is_word_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// Where the code that a scan has reached stands.
enum class code_place { code, string, character, raw_string, block_comment, line_comment };

// Follows the literals and comments of one line of C++ far enough to tell whether its end is
// in a "//" comment. A line that begins inside a literal or comment of an earlier line is read
// as if it began in code.
class line_scan {
public:
  explicit line_scan(std::string_view code) : text(code) {}

  code_place place_at_end() {
    for (i = 0; i < text.size(); ++i) {
      step();
    }
    return place;
  }

private:
  void step() {
    const char c = text[i];
    switch (place) {
    case code_place::code: step_code(c); break;
    case code_place::string:
    case code_place::character:
      if (c == '\\') {
        ++i;
      } else if (c == (place == code_place::string ? '"' : '\'')) {
        place = code_place::code;
      }
      break;
    case code_place::raw_string:
      if (text.compare(i, raw_end.size(), raw_end) == 0) {
        i += raw_end.size() - 1;
        place = code_place::code;
      }
      break;
    case code_place::block_comment:
      if (c == '*' && i + 1 < text.size() && text[i + 1] == '/') {
        ++i;
        place = code_place::code;
      }
      break;
    case code_place::line_comment: break;
    }
  }

  void step_code(char c) {
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (c == '/' && next == '/') {
      place = code_place::line_comment;
    } else if (c == '/' && next == '*') {
      ++i;
      place = code_place::block_comment;
    } else if (c == '"') {
      place = raw_prefix() ? raw_string_from(i + 1) : code_place::string;
    } else if (c == '\'') {
      // A quote inside a number separates its digits (1'000).
      if (!in_number()) {
        place = code_place::character;
      }
    }
    if (is_word_byte(c)) {
      if (word_start == std::string_view::npos) {
        word_start = i;
      }
    } else if (c != '\'' || !in_number()) {
      word_start = std::string_view::npos;
    }
  }

  bool in_number() const {
    return word_start != std::string_view::npos && text[word_start] >= '0' && text[word_start] <= '9';
  }

  // The word before a '"' is a raw string's prefix: R, u8R, uR, UR or LR.
  bool raw_prefix() const {
    if (word_start == std::string_view::npos) {
      return false;
    }
    const std::string_view word = text.substr(word_start, i - word_start);
    return word == "R" || word == "u8R" || word == "uR" || word == "UR" || word == "LR";
  }

  // A raw string's delimiter runs from `from` to its "("; the string ends at ")" and the delimiter.
  code_place raw_string_from(std::size_t from) {
    const std::size_t open = text.find('(', from);
    if (open == std::string_view::npos) {
      // No raw string after all; read on as a plain string.
      return code_place::string;
    }
    raw_end = ")";
    raw_end.append(text.substr(from, open - from)).append("\"");
    i = open;
    return code_place::raw_string;
  }

  std::string_view text;
  std::size_t i = 0;
  code_place place = code_place::code;
  // Where the identifier or number before the current byte begins, or npos.
  std::size_t word_start = std::string_view::npos;
  std::string raw_end;
};

bool is_trailing_space(char c) { return c == ' ' || c == '\t' || c == '\r'; }

} // namespace

line_continuation find_continuation(std::string_view code) {
  std::size_t end = code.size();
  while (end > 0 && is_trailing_space(code[end - 1])) {
    --end;
  }
  if (end == 0 || code[end - 1] != '\\') {
    return {};
  }
  line_continuation found;
  found.backslash = end - 1;
  found.in_line_comment = line_scan(code.substr(0, end - 1)).place_at_end() == code_place::line_comment;
  return found;
}

} // namespace tamro
