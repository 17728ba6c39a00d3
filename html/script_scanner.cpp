// The script scanner: just enough of JavaScript's tokens to know where its string literals are.
//
//   s = '${x}'; // ${y}     -> x is a string's text, y stands in a comment
//   a = /'/.test(b) + '${x}'  -> the regular expression holds the first quote; x is a string's text
#include <algorithm>
#include <array>

#include "html/html_bytes.h"
#include "html/html_context.h"

namespace tamro {

namespace {

using html_bytes::is_digit;

// Keywords after which a "/" starts a regular expression, not a division.
constexpr std::array<std::string_view, 14> regex_keywords = {
    "break", "case",       "continue", "delete", "do",  "else",   "finally",
    "in",    "instanceof", "return",   "throw",  "try", "typeof", "void",
};

// The longest keyword, and so the most of an identifier that the scanner keeps.
constexpr std::size_t longest_keyword = 10;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool is_identifier_byte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         byte >= 0x80;
}

} // namespace

bool script_scanner::in_string() const {
  return (current == mode::single_quoted || current == mode::double_quoted ||
          current == mode::template_text) &&
         !after_backslash;
}

void script_scanner::take(char c) {
  switch (current) {
  case mode::single_quoted:
  case mode::double_quoted:
  case mode::template_text:
    if (after_backslash) {
      after_backslash = false;
      after_backslash_return = c == '\r';
      return;
    }
    if (after_backslash_return) {
      after_backslash_return = false;
      if (c == '\n') {
        return;
      }
    }
    if (c == '\\') {
      after_backslash = true;
      after_dollar = false;
      return;
    }
    if (current == mode::template_text) {
      if (c == '`') {
        current = mode::code;
        regex_may_start = false;
        last = c;
        blank_since_last = false;
      } else if (c == '{' && after_dollar) {
        braces.push_back(true);
        current = mode::code;
        regex_may_start = true;
        last = c;
        blank_since_last = false;
      }
      after_dollar = c == '$';
      return;
    }
    if (c == (current == mode::single_quoted ? '\'' : '"') || c == '\n' || c == '\r') {
      // A line end in a string is a syntax error, which runs no script; code is the safer guess after it.
      current = mode::code;
      regex_may_start = false;
      last = '"';
      blank_since_last = false;
    }
    return;
  case mode::line_comment: {
    // A line ends at a line feed, a carriage return, U+2028 or U+2029 (E2 80 A8 and E2 80 A9).
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n' || c == '\r' || (separator_progress == 2 && (byte == 0xA8 || byte == 0xA9))) {
      current = mode::code;
      separator_progress = 0;
      return;
    }
    separator_progress = byte == 0xE2 ? 1 : (separator_progress == 1 && byte == 0x80 ? 2 : 0);
    return;
  }
  case mode::block_comment:
    if (after_star && c == '/') {
      current = mode::code;
    }
    after_star = c == '*';
    return;
  case mode::regex:
  case mode::regex_class: take_regex(c); return;
  case mode::code: take_code_or_separator(c); return;
  }
}

void script_scanner::take_code_or_separator(char c) {
  // U+2028 and U+2029 (E2 80 A8 and E2 80 A9) end a line of code like a line feed; the bytes of any
  // other character go on as they came.
  const auto byte = static_cast<unsigned char>(c);
  if (separator_progress == 1) {
    separator_progress = 0;
    if (byte == 0x80) {
      separator_progress = 2;
      return;
    }
    take_code('\xE2');
  } else if (separator_progress == 2) {
    separator_progress = 0;
    if (byte == 0xA8 || byte == 0xA9) {
      take_code('\n');
      return;
    }
    take_code('\xE2');
    take_code('\x80');
  }
  if (current != mode::code) {
    take(c);
  } else if (byte == 0xE2) {
    separator_progress = 1;
  } else {
    take_code(c);
  }
}

void script_scanner::take_regex(char c) {
  if (after_backslash) {
    after_backslash = false;
    return;
  }
  if (c == '\\') {
    after_backslash = true;
  } else if (c == '\n' || c == '\r') {
    current = mode::code;
    regex_may_start = false;
  } else if (current == mode::regex_class) {
    if (c == ']') {
      current = mode::regex;
    }
  } else if (c == '[') {
    current = mode::regex_class;
  } else if (c == '/') {
    // Its flags follow as an identifier, which a division follows.
    current = mode::code;
    regex_may_start = false;
    last = c;
    blank_since_last = false;
    word.clear();
  }
}

void script_scanner::take_code(char c) {
  if (slash_waiting) {
    slash_waiting = false;
    if (c == '/') {
      current = mode::line_comment;
      separator_progress = 0;
      return;
    }
    if (c == '*') {
      current = mode::block_comment;
      after_star = false;
      return;
    }
    if (slash_starts_regex) {
      current = mode::regex;
      take_regex(c);
      return;
    }
    // A division, after which an expression starts.
    last = '/';
    blank_since_last = false;
    regex_may_start = true;
  }
  if (is_blank(c)) {
    blank_since_last = true;
    return;
  }
  const bool joined = !blank_since_last;
  const char before = last;
  html_comment_progress = c == '<'                                 ? 1
                          : c == '!' && html_comment_progress == 1 ? 2
                          : c == '-' && html_comment_progress >= 2 ? html_comment_progress + 1
                                                                   : 0;
  if (html_comment_progress == 4) {
    // "<!--" comments out the rest of the line, as in the scripts of a page.
    html_comment_progress = 0;
    current = mode::line_comment;
    separator_progress = 0;
    return;
  }
  last = c;
  blank_since_last = false;
  if (is_identifier_byte(c)) {
    if (!joined || !is_identifier_byte(before)) {
      word.clear();
    }
    if (word.size() <= longest_keyword) {
      word += c;
    }
    regex_may_start = std::find(regex_keywords.begin(), regex_keywords.end(), word) != regex_keywords.end();
    return;
  }
  word.clear();
  switch (c) {
  case '/':
    slash_waiting = true;
    slash_starts_regex = regex_may_start;
    // Kept as it was until the next byte tells what the "/" is.
    last = before;
    blank_since_last = !joined;
    return;
  case '\'': current = mode::single_quoted; return;
  case '"': current = mode::double_quoted; return;
  case '`':
    current = mode::template_text;
    after_dollar = false;
    return;
  case '{':
    braces.push_back(false);
    regex_may_start = true;
    return;
  case '}':
    if (!braces.empty()) {
      const bool template_code = braces.back();
      braces.pop_back();
      if (template_code) {
        current = mode::template_text;
        after_dollar = false;
        return;
      }
    }
    // A block more often ends before a regular expression than an object literal before a division.
    regex_may_start = true;
    return;
  case '+':
  case '-':
    // "++" and "--" end an operand; a lone "+" or "-" is an operator.
    same_run = joined && before == c ? same_run + 1 : 1;
    regex_may_start = same_run % 2 == 1;
    return;
  case '.':
    // "42." is a number.
    regex_may_start = !(joined && is_digit(before));
    return;
  case ')':
  case ']': regex_may_start = false; return;
  default: regex_may_start = true; return;
  }
}

} // namespace tamro
