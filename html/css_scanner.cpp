// The CSS scanner: comments, strings, url(), blocks of rules and of declarations, and the value of a
// declaration, where a value may stand.
//
//   a { margin: ${m} }     -> m stands in a value
//   @media ${q} { }        -> q stands in a rule's prelude: refused
#include "html/css_scanner.h"

#include "html/html_bytes.h"

namespace tamro {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool is_name_byte(char c) {
  return html_bytes::is_alphanumeric(c) || c == '-' || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

} // namespace

css_scanner::value_place css_scanner::place() const {
  switch (current) {
  case mode::comment: return value_place::other;
  case mode::string:
    if (after_backslash || !in_value || blocks.empty() || blocks.back() != block::declarations) {
      return value_place::other;
    }
    return string_in_url ? value_place::url : value_place::string;
  case mode::url: return value_place::url;
  case mode::code: break;
  }
  // A value in a declaration's value, not right after "@", a backslash or a "/" that may begin a
  // comment.
  const bool in_declaration_value = in_value && !blocks.empty() && blocks.back() == block::declarations;
  const bool joined_to_sign = !blank_since_last && (last == '@' || last == '\\');
  return in_declaration_value && !joined_to_sign && !slash_waiting ? value_place::value : value_place::other;
}

void css_scanner::take_value() {
  if (current == mode::url || (current == mode::string && string_in_url)) {
    url_value = true;
  }
  if (current == mode::code) {
    last = 'a';
    blank_since_last = false;
    word = "value";
    value_in_declaration = true;
    value_just_taken = true;
  }
}

void css_scanner::take(char c) {
  switch (current) {
  case mode::comment:
    if (after_star && c == '/') {
      current = mode::code;
    }
    after_star = c == '*';
    return;
  case mode::string:
    if (string_in_url && !after_backslash) {
      url_so_far += c;
    }
    if (after_backslash) {
      after_backslash = false;
    } else if (c == '\\') {
      after_backslash = true;
    } else if (c == quote || c == '\n' || c == '\r' || c == '\f') {
      // A line end ends a string as a bad one; the code goes on after it.
      current = string_in_url ? mode::url : mode::code;
      if (string_in_url) {
        // After the quoted URL, only blanks and ")" belong to the url().
        url_value = true;
      }
    }
    return;
  case mode::url:
    if (after_backslash) {
      after_backslash = false;
    } else if (c == '\\') {
      after_backslash = true;
    } else if (c == ')') {
      current = mode::code;
      last = ')';
      blank_since_last = false;
      word.clear();
      return;
    } else if ((c == '"' || c == '\'') && url_so_far.find_first_not_of(" \t\n\r\f") == std::string::npos &&
               !url_value) {
      current = mode::string;
      quote = c;
      string_in_url = true;
      url_so_far.clear();
      return;
    }
    url_so_far += c;
    return;
  case mode::code: take_code(c); return;
  }
}

void css_scanner::take_code(char c) {
  const bool right_after_value = value_just_taken;
  value_just_taken = false;
  if ((right_after_value && c == '(') || (value_in_declaration && c == '{')) {
    misread = true;
  }
  if (slash_waiting) {
    slash_waiting = false;
    if (c == '*') {
      current = mode::comment;
      after_star = false;
      return;
    }
  }
  if (is_blank(c)) {
    blank_since_last = true;
    word.clear();
    return;
  }
  const bool joined = !blank_since_last;
  const char before = last;
  last = c;
  blank_since_last = false;
  if (is_name_byte(c)) {
    if (!joined || !is_name_byte(before)) {
      word.clear();
    }
    if (word.size() < 8) {
      word += html_bytes::lower(c);
    }
    return;
  }
  const bool url_function = c == '(' && word == "url" && joined;
  word.clear();
  switch (c) {
  case '/': slash_waiting = true; return;
  case '"':
  case '\'':
    current = mode::string;
    quote = c;
    string_in_url = false;
    return;
  case '(':
    if (url_function && in_value) {
      current = mode::url;
      url_so_far.clear();
      url_value = false;
      return;
    }
    ++parentheses;
    return;
  case ')':
    if (parentheses > 0) {
      --parentheses;
    }
    return;
  case '{':
    // A block of declarations follows a style rule's selector, or a rule nested in declarations; an
    // at-rule's block holds rules.
    blocks.push_back(block::declarations);
    in_value = false;
    parentheses = 0;
    return;
  case '}':
    if (!blocks.empty()) {
      blocks.pop_back();
    }
    in_value = false;
    value_in_declaration = false;
    parentheses = 0;
    return;
  case ':':
    if (!blocks.empty() && blocks.back() == block::declarations && parentheses == 0) {
      in_value = true;
    }
    return;
  case ';':
    if (parentheses == 0) {
      in_value = false;
      value_in_declaration = false;
    }
    return;
  default: return;
  }
}

} // namespace tamro
