// The CSS scanner: follows the text of a <style> element or a style attribute far enough to tell
// where a value may stand: in a property's value, in a string, in a url(); and where it may not: a
// selector, a property's name, a comment, right after "@" or a backslash.
//
//   p { color: ${c}; content: "${s}"; background: url(${u}) }  -> a value, a string, a URL
//   ${sel} { color: red }                                     -> a selector: refused
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tamro {

class css_scanner {
public:
  // A scanner of a style sheet, or of a style attribute, which holds declarations only.
  explicit css_scanner(bool declarations_only = false) {
    if (declarations_only) {
      blocks.push_back(block::declarations);
    }
  }

  // Takes the next byte of the text.
  void take(char c);

  // What a value at this point would stand in: a property's value, a string's text, a url(), or
  // none of them.
  enum class value_place : std::uint8_t { value, string, url, other };
  value_place place() const;
  // The text of the url() so far, from its "(" or its quote on, and whether a value stands in it.
  const std::string& url_text() const { return url_so_far; }
  bool url_holds_value() const { return url_value; }
  // Takes a value written at the place it had.
  void take_value();
  // True once the code after a value in a declaration made it something else: the name of a function
  // (a "(" right after it) or part of a nested rule's selector (a "{" before the declaration ends).
  bool value_misread() const { return misread; }

private:
  enum class mode : std::uint8_t { code, comment, string, url };
  enum class block : std::uint8_t { rules, declarations };
  void take_code(char c);

  mode current = mode::code;
  // Inside a block of declarations: after a property's ":" (its value) rather than before it.
  bool in_value = false;
  // The code's last byte that is no blank, and the word that the code ends with, in lower case.
  char last = 0;
  bool blank_since_last = true;
  std::string word;
  // In a comment: the last byte was "*"; after a "/" in code, which "*" makes a comment.
  bool after_star = false;
  bool slash_waiting = false;
  // In a string: its quote, and a backslash before the next byte; a string inside url().
  char quote = 0;
  bool after_backslash = false;
  bool string_in_url = false;
  // A url()'s text so far and whether a value stands in it.
  std::string url_so_far;
  bool url_value = false;
  // The open blocks, and how many parentheses are open in the value.
  std::vector<block> blocks;
  std::uint32_t parentheses = 0;
  // A value stands in the declaration being read; right before the byte that comes next.
  bool value_in_declaration = false;
  bool value_just_taken = false;
  bool misread = false;
};

} // namespace tamro
