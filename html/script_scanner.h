// The script scanner: follows JavaScript far enough to tell whether a place is the text of a string
// literal. It reads strings, template literals and their ${} code, comments (those written as HTML's
// too, in a classic script), and regular expressions, whose "/" it tells from a division by what comes
// before it; where that cannot be told without parsing, it does not guess and says so.
//
//   s = '${x}'; // ${y}          -> x is a string's text, y stands in a comment
//   if (a) /'/.test(b); f('${x}')  -> the regular expression holds the first quote; x is a string's text
//   a = yield /'/; f('${x}')       -> lost: "yield" may be a name or a keyword
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tamro {

class script_scanner {
public:
  // A scanner of a classic script, or of a module, which has no comments written as HTML's.
  explicit script_scanner(bool module = false) : module_script(module) {}

  // Takes the next byte of the script.
  void take(char c);
  // True where a value would be the text of a string literal (not right after a backslash).
  bool in_string() const;
  // True once a "/" came where the scanner cannot tell a division from a regular expression; what it
  // reads after that is a guess.
  bool lost() const { return guessed; }

  // What a value at this point would stand in: the text of a string, code (where an operand may
  // stand, or after one), a comment, a regular expression, a string right after its backslash, or
  // right after a "/" that the scanner cannot tell.
  enum class value_place : std::uint8_t { string, code, comment, regex, after_backslash, unsure_slash };
  value_place place() const;
  // Takes a value written into the code as one expression: an operand, with a blank on each side.
  void take_value();

private:
  enum class mode : std::uint8_t {
    code,
    single_quoted,
    double_quoted,
    template_text,
    line_comment,
    block_comment,
    regex,
    regex_class
  };
  // Where the code stands after its last token, which tells what a "/" there is: a statement or an
  // operand may begin (a regular expression), an operand has ended (a division), or it cannot be told.
  enum class position : std::uint8_t { statement, operand, after_operand, unknown };
  // What an open bracket opened.
  enum class bracket : std::uint8_t {
    control_paren, // the condition of if, while, for or with
    block_paren,   // the head of catch or switch, which a block follows
    function_declaration_paren,
    function_expression_paren,
    unknown_function_paren,
    other_paren, // a call or a grouping
    square,
    block,
    function_declaration_body,
    function_expression_body,
    arrow_body,
    class_declaration_body,
    class_expression_body,
    object_literal,
    unknown_brace,
    template_code, // the ${ of a template literal
  };
  // Where a function keyword leaves the code until its parameters open.
  enum class function_head : std::uint8_t { none, declaration, expression, unknown };

  void take_code_or_separator(char c);
  void take_code(char c);
  void take_regex(char c);
  void take_word_byte(char c, bool joined);
  void end_word();
  void take_punctuator(char c, bool joined, char before, bool line_break_before);
  void open_brace(bool arrow_before, bool colon_before, bool paren_before, bool line_break_before);
  void close_bracket(char c);
  // True where a statement may begin: at the top, or inside a block or a function's body.
  bool at_statement_level() const;
  position position_after_word() const;

  bool module_script;
  mode current = mode::code;
  // A backslash in a string or regular expression escapes the next byte; after a backslash and a
  // carriage return, a line feed belongs to the same line continuation.
  bool after_backslash = false;
  bool after_backslash_return = false;
  // A "$" in a template literal, which a "{" makes the start of code.
  bool after_dollar = false;
  // A "/" in code, which the next byte makes a comment, a regular expression or a division.
  bool slash_waiting = false;
  // Where the code stands; what it stood at before a comment written as HTML's began.
  position at = position::statement;
  position before_html_comment = position::statement;
  bool guessed = false;
  // The last byte of code that is no blank, whether blanks came after it, and whether a line ended
  // since the last token (where a line starts, "-->" begins a comment in a classic script).
  char last = 0;
  bool blank_since_last = false;
  bool line_break_since_last = false;
  bool line_start = true;
  // How many of the same "+" or "-" stand together, and whether a line ended before the first.
  std::uint32_t same_run = 0;
  bool line_break_before_run = false;
  // The identifier, keyword or number being read or just read, and what stood before it; the word
  // before it; whether it follows "." or "?." (a keyword there is a name) or ends a regular expression
  // (its flags).
  std::string word;
  std::string previous_word;
  bool in_word = false;
  bool word_token_last = false;
  bool word_after_dot = false;
  bool word_is_flags = false;
  position before_word = position::statement;
  position before_previous_word = position::statement;
  // The last token was "." or "?.", "=>", ":" or ")"; the bracket that the ")" closed.
  bool after_dot = false;
  bool after_arrow = false;
  bool after_colon = false;
  bool after_close_paren = false;
  bracket closed_paren = bracket::other_paren;
  // A function keyword waiting for its parameters, and a class keyword waiting for its body at the
  // depth of brackets given.
  function_head function_waiting = function_head::none;
  function_head class_waiting = function_head::none;
  std::size_t class_depth = 0;
  // How much of "<!--" or, at the start of a line, of "-->" the code ends with; both begin a comment
  // to the end of the line in a classic script.
  std::uint8_t html_open_progress = 0;
  std::uint8_t html_close_progress = 0;
  // In a block comment: the last byte was "*". In a line comment or code: how much of the UTF-8 of
  // a line or paragraph separator the text ends with.
  bool after_star = false;
  std::uint8_t separator_progress = 0;
  std::vector<bracket> brackets;
};

} // namespace tamro
