// The inside of a header's string literal for given bytes, as the tests expect it.
//
//   literal_text("a\"b\n\xFF")   gives   a\"b\n\377
#pragma once

#include <string>
#include <string_view>

namespace tamro::test {

// The inside of a header's string literal for the bytes, escaped one byte or character at a time:
// line ends, backslashes, double quotes and a "?" after a "?" by letter, NUL and bytes outside valid
// UTF-8 as three-digit octal escapes.
std::string literal_text(std::string_view bytes);

} // namespace tamro::test
