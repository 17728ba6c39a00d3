// The script scanner: just enough of JavaScript's tokens to know where its string literals are.
//
//   s = '${x}'; // ${y}            -> x is a string's text, y stands in a comment
//   a = /'/.test(b) + '${x}'        -> the regular expression holds the first quote; x is a string's text
//   if (ok) /'/.test(s); f('${x}')  -> after the condition of an if, a "/" starts a regular expression
//   x = {} /'/; f('${x}')           -> after an object literal, a division: x stands in code
#include "html/script_scanner.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "html/html_bytes.h"

namespace tamro {

namespace {

using html_bytes::is_digit;
using html_bytes::is_one_of;

// Keywords after which an operand begins, so that a "/" starts a regular expression.
constexpr std::array<std::string_view, 23> operand_keywords = {
    "return",   "typeof",  "case",    "in",  "instanceof", "new",    "delete", "void",
    "throw",    "default", "extends", "var", "const",      "import", "export", "class",
    "function", "if",      "while",   "for", "with",       "switch", "catch",
};

// Keywords after which a statement begins.
constexpr std::array<std::string_view, 7> statement_keywords = {
    "do", "else", "try", "finally", "break", "continue", "debugger",
};

// Words that are names in some scripts and keywords in others: what follows them cannot be told.
constexpr std::array<std::string_view, 4> unsure_keywords = {"yield", "await", "let", "of"};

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

script_scanner::value_place script_scanner::place() const {
  switch (current) {
  case mode::single_quoted:
  case mode::double_quoted:
  case mode::template_text: return after_backslash ? value_place::after_backslash : value_place::string;
  case mode::line_comment:
  case mode::block_comment: return value_place::comment;
  case mode::regex:
  case mode::regex_class: return value_place::regex;
  case mode::code: break;
  }
  if (!slash_waiting || at == position::after_operand) {
    // After a division, or anywhere else in code, the value is an operand of its own.
    return value_place::code;
  }
  return at == position::unknown ? value_place::unsure_slash : value_place::regex;
}

void script_scanner::take_value() {
  // A character whose first bytes came before the value was no line separator.
  if (separator_progress > 0) {
    const std::uint8_t progress = separator_progress;
    separator_progress = 0;
    take_code('\xE2');
    if (progress == 2) {
      take_code('\x80');
    }
  }
  slash_waiting = false;
  end_word();
  html_open_progress = html_close_progress = 0;
  same_run = 0;
  at = position::after_operand;
  last = ' ';
  blank_since_last = true;
  line_break_since_last = false;
  line_start = false;
  word_token_last = false;
  word_is_flags = false;
  after_dot = after_arrow = after_colon = after_close_paren = false;
  function_waiting = function_head::none;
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
        at = position::after_operand;
        last = c;
        blank_since_last = false;
      } else if (c == '{' && after_dollar) {
        brackets.push_back(bracket::template_code);
        current = mode::code;
        at = position::operand;
        last = c;
        blank_since_last = false;
      }
      after_dollar = c == '$';
      return;
    }
    if (c == (current == mode::single_quoted ? '\'' : '"') || c == '\n' || c == '\r') {
      // A line end in a string is a syntax error, which runs no script; code is the safer guess after it.
      current = mode::code;
      at = position::after_operand;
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
      line_break_since_last = true;
      line_start = true;
      return;
    }
    separator_progress = byte == 0xE2 ? 1 : (separator_progress == 1 && byte == 0x80 ? 2 : 0);
    return;
  }
  case mode::block_comment:
    if (after_star && c == '/') {
      current = mode::code;
    } else if (c == '\n' || c == '\r') {
      // A comment with a line end in it counts as a line end.
      line_break_since_last = true;
      line_start = true;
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
    at = position::after_operand;
  } else if (current == mode::regex_class) {
    if (c == ']') {
      current = mode::regex;
    }
  } else if (c == '[') {
    current = mode::regex_class;
  } else if (c == '/') {
    // Its flags follow as an identifier, which a division follows.
    current = mode::code;
    at = position::after_operand;
    last = c;
    blank_since_last = false;
    word_is_flags = true;
  }
}

bool script_scanner::at_statement_level() const {
  if (brackets.empty()) {
    return true;
  }
  switch (brackets.back()) {
  case bracket::block:
  case bracket::function_declaration_body:
  case bracket::function_expression_body:
  case bracket::arrow_body: return true;
  default: return false;
  }
}

script_scanner::position script_scanner::position_after_word() const {
  if (word_is_flags || word_after_dot || is_digit(word[0])) {
    return position::after_operand;
  }
  const std::string_view name = word;
  if (is_one_of(name, operand_keywords)) {
    return position::operand;
  }
  if (is_one_of(name, statement_keywords)) {
    return position::statement;
  }
  if (is_one_of(name, unsure_keywords)) {
    return position::unknown;
  }
  return position::after_operand;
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
    // The "/" was a token: a regular expression or a division, told by where it came.
    const position slash_at = at;
    line_start = false;
    line_break_since_last = false;
    word_token_last = false;
    after_dot = after_arrow = after_colon = after_close_paren = false;
    function_waiting = function_head::none;
    word_is_flags = false;
    if (slash_at != position::after_operand) {
      // Where it cannot be told, the scanner reads on as if it began one, and says it guessed.
      guessed = guessed || slash_at == position::unknown;
      current = mode::regex;
      take_regex(c);
      return;
    }
    at = position::operand;
    last = '/';
    blank_since_last = false;
  }
  if (is_blank(c)) {
    blank_since_last = true;
    if (c == '\n' || c == '\r') {
      line_break_since_last = true;
      line_start = true;
    }
    end_word();
    html_open_progress = 0;
    html_close_progress = 0;
    return;
  }
  const bool joined = !blank_since_last;
  const char before = last;
  if (!module_script) {
    // "<!--" anywhere, and "-->" where a line starts, begin a comment to the end of the line.
    if (c == '<') {
      html_open_progress = 1;
      before_html_comment = at;
    } else {
      html_open_progress = (c == '!' && html_open_progress == 1) ||
                                   (c == '-' && (html_open_progress == 2 || html_open_progress == 3))
                               ? static_cast<std::uint8_t>(html_open_progress + 1)
                               : 0;
    }
    if (c == '-' && line_start) {
      html_close_progress = 1;
      before_html_comment = at;
    } else {
      html_close_progress = (c == '-' && html_close_progress == 1) || (c == '>' && html_close_progress == 2)
                                ? static_cast<std::uint8_t>(html_close_progress + 1)
                                : 0;
    }
    if (html_open_progress == 4 || html_close_progress == 3) {
      html_open_progress = html_close_progress = 0;
      end_word();
      current = mode::line_comment;
      separator_progress = 0;
      at = before_html_comment;
      return;
    }
  }
  const bool line_break_before = line_break_since_last;
  const bool line_start_before = line_start;
  line_break_since_last = false;
  line_start = false;
  last = c;
  blank_since_last = false;
  if (is_identifier_byte(c)) {
    if (!in_word) {
      // A new word; a word right after another one is remembered for "for await" and "async function".
      previous_word = word_token_last ? word : std::string();
      before_previous_word = before_word;
      before_word = at;
      word.clear();
      word_after_dot = after_dot;
      word_is_flags = word_is_flags && joined;
      in_word = true;
      word_token_last = true;
      after_dot = after_arrow = after_colon = after_close_paren = false;
    }
    word += c;
    at = position_after_word();
    return;
  }
  end_word();
  if (c == '/') {
    // Kept as it was until the next byte tells what the "/" is.
    slash_waiting = true;
    last = before;
    blank_since_last = !joined;
    line_break_since_last = line_break_before;
    line_start = line_start_before;
    return;
  }
  word_is_flags = false;
  if (c == '\'' || c == '"' || c == '`') {
    word_token_last = false;
    after_dot = after_arrow = after_colon = after_close_paren = false;
    function_waiting = function_head::none;
    current = c == '\'' ? mode::single_quoted : c == '"' ? mode::double_quoted : mode::template_text;
    after_dollar = false;
    return;
  }
  take_punctuator(c, joined, before, line_break_before);
}

void script_scanner::end_word() {
  if (!in_word) {
    return;
  }
  in_word = false;
  if (word_after_dot || word_is_flags) {
    return;
  }
  // A function or class keyword is a declaration where a statement may begin (or where a line end
  // ends the statement before it), an expression where an operand may; after "async", as "async" is.
  const bool after_async = previous_word == "async";
  const position place = after_async ? before_previous_word : before_word;
  function_head head = place == position::operand   ? function_head::expression
                       : place == position::unknown ? function_head::unknown
                                                    : function_head::declaration;
  if (previous_word == "default") {
    head = function_head::unknown;
  }
  if (word == "function") {
    function_waiting = head;
  } else if (word == "class") {
    class_waiting = head;
    class_depth = brackets.size();
  }
}

void script_scanner::take_punctuator(char c, bool joined, char before, bool line_break_before) {
  const bool word_before = word_token_last;
  const bool dot_before = after_dot;
  const bool arrow_before = after_arrow;
  const bool colon_before = after_colon;
  const bool paren_before = after_close_paren;
  word_token_last = false;
  after_dot = after_arrow = after_colon = after_close_paren = false;
  const function_head function_before = function_waiting;
  function_waiting = function_head::none;
  switch (c) {
  case '(': {
    bracket opened = bracket::other_paren;
    if (function_before != function_head::none) {
      opened = function_before == function_head::declaration  ? bracket::function_declaration_paren
               : function_before == function_head::expression ? bracket::function_expression_paren
                                                              : bracket::unknown_function_paren;
    } else if (word_before && !word_after_dot) {
      if (word == "if" || word == "while" || word == "for" || word == "with" ||
          (word == "await" && previous_word == "for")) {
        opened = bracket::control_paren;
      } else if (word == "catch" || word == "switch") {
        opened = bracket::block_paren;
      }
    }
    brackets.push_back(opened);
    at = position::operand;
    return;
  }
  case '[':
    brackets.push_back(bracket::square);
    at = position::operand;
    return;
  case '{': open_brace(arrow_before, colon_before, paren_before, line_break_before); return;
  case ')':
  case ']':
  case '}': close_bracket(c); return;
  case ';': at = at_statement_level() ? position::statement : position::operand; return;
  case ':':
    at = position::operand;
    after_colon = true;
    return;
  case '.':
    if (joined && word_before && is_digit(word[0])) {
      // "42." is a number.
      at = position::after_operand;
    } else if (joined && before == '.' && dot_before) {
      // "..." spreads an operand.
      at = position::operand;
    } else {
      // "." and "?.": a keyword after them is a name.
      after_dot = true;
      at = position::operand;
    }
    return;
  case '+':
  case '-':
    // "++" and "--" end an operand; a lone "+" or "-" is an operator. After a line end, "++" may begin
    // the next statement, which cannot be told without parsing.
    same_run = joined && before == c ? same_run + 1 : 1;
    if (same_run == 1) {
      line_break_before_run = line_break_before;
    }
    at = same_run % 2 == 1       ? position::operand
         : line_break_before_run ? position::unknown
                                 : position::after_operand;
    return;
  case '>':
    after_arrow = joined && before == '=';
    at = position::operand;
    return;
  case '*':
    // The star of a generator function keeps the function keyword waiting.
    function_waiting = function_before;
    at = position::operand;
    return;
  default: at = position::operand; return;
  }
}

void script_scanner::open_brace(bool arrow_before, bool colon_before, bool paren_before,
                                bool line_break_before) {
  // What the brace opens, told by what comes before it; what the scanner cannot tell is unknown.
  bracket opened = bracket::unknown_brace;
  const bool statement_here = at_statement_level();
  if (arrow_before) {
    opened = bracket::arrow_body;
  } else if (paren_before && closed_paren == bracket::function_declaration_paren) {
    opened = bracket::function_declaration_body;
  } else if (paren_before && closed_paren == bracket::function_expression_paren) {
    opened = bracket::function_expression_body;
  } else if (class_waiting != function_head::none && brackets.size() == class_depth && !paren_before) {
    opened = class_waiting == function_head::declaration  ? bracket::class_declaration_body
             : class_waiting == function_head::expression ? bracket::class_expression_body
                                                          : bracket::unknown_brace;
    class_waiting = function_head::none;
  } else if (paren_before) {
    opened = closed_paren == bracket::control_paren || closed_paren == bracket::block_paren
                 ? bracket::block
                 : bracket::unknown_brace;
  } else if (colon_before) {
    // A property's value in an object literal; elsewhere a label, a case or the end of a condition.
    opened = !brackets.empty() && brackets.back() == bracket::object_literal ? bracket::object_literal
                                                                             : bracket::unknown_brace;
  } else if (at == position::statement && statement_here) {
    opened = bracket::block;
  } else if (at == position::operand) {
    opened = bracket::object_literal;
  } else if (at == position::after_operand && line_break_before && statement_here) {
    // A line end has ended the statement before it.
    opened = bracket::block;
  }
  brackets.push_back(opened);
  switch (opened) {
  case bracket::block:
  case bracket::function_declaration_body:
  case bracket::function_expression_body:
  case bracket::arrow_body: at = position::statement; return;
  default: at = position::operand; return;
  }
}

void script_scanner::close_bracket(char c) {
  if (brackets.empty()) {
    at = position::unknown;
    return;
  }
  const bracket closed = brackets.back();
  brackets.pop_back();
  if (brackets.size() < class_depth) {
    class_waiting = function_head::none;
  }
  if (c == ')') {
    switch (closed) {
    case bracket::control_paren:
    case bracket::block_paren:
    case bracket::function_declaration_paren:
    case bracket::function_expression_paren:
    case bracket::unknown_function_paren:
    case bracket::other_paren:
      after_close_paren = true;
      closed_paren = closed;
      // After the condition of an if, a while, a for or a with, a statement; after any other, an
      // operand has ended.
      at = closed == bracket::control_paren ? position::statement : position::after_operand;
      return;
    default: at = position::unknown; return;
    }
  }
  if (c == ']') {
    at = closed == bracket::square ? position::after_operand : position::unknown;
    return;
  }
  switch (closed) {
  case bracket::template_code:
    current = mode::template_text;
    after_dollar = false;
    return;
  case bracket::block:
  case bracket::function_declaration_body:
  case bracket::arrow_body:
  case bracket::class_declaration_body: at = position::statement; return;
  case bracket::object_literal:
  case bracket::function_expression_body:
  case bracket::class_expression_body: at = position::after_operand; return;
  default: at = position::unknown; return;
  }
}

} // namespace tamro
