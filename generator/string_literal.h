// The string-literal escaper: text written for the inside of a C++ string literal.
//
//   write_escaped(out, "say \"hi\"??\n")   writes   say \"hi\"?\?\n
//   write_escaped(out, "\xFF")               writes   \377
#pragma once

#include <iosfwd>
#include <string_view>

namespace tamro {

// Writes a string for the inside of a C++ string literal: newline, carriage
// return, backslash and double quote are escaped, and so is a "?" that follows
// another "?" (so that no trigraph forms); NUL and every byte that is not part of
// a valid UTF-8 sequence become three-digit octal escapes ("\000", "\377"), which
// compilers take without a warning; every other byte is copied.
void write_escaped(std::ostream& out, std::string_view text);
// The same into the stream's own buffer, for a caller that writes many pieces.
void write_escaped(std::ostream& out, std::streambuf& buffer, std::string_view text);

} // namespace tamro
