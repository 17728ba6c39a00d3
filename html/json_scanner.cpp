// The JSON scanner: values, strings, arrays and objects, and where a value may stand among them.
//
//   [1, ${a}]        -> a stands where a value may
//   {"k": "x${b}"}   -> b stands in a string's text
#include "html/json_scanner.h"

namespace tamro {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The bytes of numbers and of true, false and null.
bool is_literal_byte(char c) {
  // Only the kind of byte is checked, not the spelling, so "true" and "1.5e-3" each run on as one
  // literal.
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '+' ||
         c == '.';
}

} // namespace

json_scanner::value_place json_scanner::place() const {
  switch (current) {
  case mode::value: return value_place::value;
  // Right after a backslash, the value's first byte would be read as part of the escape, so no
  // value may stand there.
  case mode::string: return after_backslash ? value_place::other : value_place::string;
  default: return value_place::other;
  }
}

void json_scanner::take(char c) {
  switch (current) {
  case mode::string:
    if (after_backslash) {
      after_backslash = false;
    } else if (c == '\\') {
      after_backslash = true;
    } else if (c == '"') {
      // A key needs a ":" next, while a string that is a value can only be followed by a "," or a
      // closing bracket.
      current = string_is_key ? mode::after_key : mode::after_value;
    }
    return;
  case mode::value:
    if (is_blank(c)) {
      return;
    }
    if (c == '"') {
      current = mode::string;
      string_is_key = false;
    } else if (c == '[' || c == '{') {
      containers.push_back(c);
      current = c == '[' ? mode::value : mode::key;
    } else if (c == ']' && !containers.empty() && containers.back() == '[') {
      // An empty array.
      containers.pop_back();
      current = mode::after_value;
    } else if (is_literal_byte(c)) {
      current = mode::literal;
    } else {
      // Nothing leaves this mode, so place() answers "other" for the rest of the text.
      current = mode::broken;
    }
    return;
  case mode::key:
    if (is_blank(c)) {
      return;
    }
    if (c == '"') {
      current = mode::string;
      string_is_key = true;
    } else if (c == '}' && !containers.empty() && containers.back() == '{') {
      containers.pop_back();
      current = mode::after_value;
    } else {
      current = mode::broken;
    }
    return;
  case mode::after_key:
    if (!is_blank(c)) {
      current = c == ':' ? mode::value : mode::broken;
    }
    return;
  case mode::literal:
    if (is_literal_byte(c)) {
      return;
    }
    // The byte that ends a literal is not part of it and must be read again: in "[1,2]" the ","
    // ends the 1 and then leads to the next value. The mode is set first because take_after_value
    // leaves it alone on a blank or a closing bracket.
    current = mode::after_value;
    take_after_value(c);
    return;
  case mode::after_value: take_after_value(c); return;
  case mode::broken: return;
  }
}

void json_scanner::take_after_value(char c) {
  if (is_blank(c)) {
    return;
  }
  if (c == ',' && !containers.empty()) {
    current = containers.back() == '[' ? mode::value : mode::key;
  } else if ((c == ']' || c == '}') && !containers.empty() && containers.back() == (c == ']' ? '[' : '{')) {
    // The mode stays after_value, since the closed container is itself a finished value: in
    // "[[1]]" the second "]" closes the outer array.
    containers.pop_back();
  } else {
    current = mode::broken;
  }
}

} // namespace tamro
