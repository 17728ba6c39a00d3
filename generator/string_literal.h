// The string-literal escaper: text written for the inside of a C++ string literal.
//
//   write_escaped(out, "say \"hi\"??\n")   writes   say \"hi\"?\?\n
#pragma once

#include <iosfwd>
#include <string_view>

namespace tamro {

// Writes a string for the inside of a C++ string literal: newline, carriage
// return, backslash and double quote are escaped, and so is a "?" that follows
// another "?" (so that no trigraph forms); every other byte is copied.
void write_escaped(std::ostream& out, std::string_view text);
// The same into the stream's own buffer, for a caller that writes many pieces.
void write_escaped(std::ostream& out, std::streambuf& buffer, std::string_view text);

} // namespace tamro
