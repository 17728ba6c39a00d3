// The JSON scanner: follows the text of a JSON data block (<script type="application/json"> and
// application/ld+json) by JSON's grammar, far enough to tell where a value may stand and where the
// text of a string is.
//
//   {"id": ${id}, "name": "${name}"}   -> id stands where a value may, name in a string's text
//   {${key}: 1}                         -> neither: a key must be a string
#pragma once

#include <cstdint>
#include <vector>

namespace tamro {

class json_scanner {
public:
  // Takes the next byte of the text.
  void take(char c);

  // What a value at this point would stand in: where a JSON value may, the text of a string (not
  // right after a backslash), or neither.
  enum class value_place : std::uint8_t { value, string, other };
  value_place place() const;
  // Takes a value written as a JSON value.
  void take_value() { current = mode::after_value; }

private:
  // Where the text stands: before a value, before an object's key or its end, after a key, after a
  // value, in a string (a key's or a value's), in a number or a literal, or past an error.
  enum class mode : std::uint8_t { value, key, after_key, after_value, string, literal, broken };
  void take_after_value(char c);

  mode current = mode::value;
  bool string_is_key = false;
  bool after_backslash = false;
  // One entry for each open array ('[') or object ('{').
  std::vector<char> containers;
};

} // namespace tamro
