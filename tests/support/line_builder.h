// Segments and stored lines built by hand, to feed the generator records that the reader would make.
//
//   text_line(2, {text_segment("Hi "), escape_segment("name"), text_segment("\n")})
//   is the stored record of the text line "Hi ${name}" at depth 2, with no links set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reader/reader.h"

namespace tamro::test {

// A literal text segment.
segment text_segment(std::string text);
// An escaped-output command segment, written with the escaping given (with --html, by its place).
segment escape_segment(std::string expression, value_escape escaping = value_escape::html);
// A raw-output command segment.
segment raw_segment(std::string expression);
// A call command segment.
segment call_segment(std::string expression);

// A stored text line with its segments, unlinked.
template_line text_line(std::uint64_t curly_level, std::vector<segment> segments);
// A stored C++ line; code is the line without its percent sign.
template_line cpp_line(std::string code, std::uint64_t curly_level = 0);
// A stored blank line.
template_line none_line(std::uint64_t curly_level = 0);
// A stored class directive line.
template_line class_begin_line(std::string name, std::string parent_name = {});
// A stored member directive line.
template_line member_line(std::string class_name, std::string name);
// A stored endclass directive line.
template_line class_end_line();

} // namespace tamro::test
