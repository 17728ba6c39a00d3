// Compact one-string descriptions of line records, so that each expectation of a test is one string.
//
//   segments:  [text "Hello "][escape@8 "name"][text "!\n"]
//   a line:    text@2 [text "Hi\n"] prev next
//   a list:    one line description per record, each ended by "\n"
//
// Strings are quoted with \n, \r, \t, \\, \" and \xHH for other control bytes and bytes from 0x7F on.
// A position is shown as "@N" only when it is not 0; class and member arguments only when not empty.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "reader/reader.h"

namespace tamro::test {

// The name of a line kind, as written in descriptions ("none", "cpp", "text", ...).
std::string describe_kind(line_kind kind);
// A string in double quotes with its control bytes escaped.
std::string quote(std::string_view text);
// One segment, such as [escape@8 "name"].
std::string describe_segment(const segment& s);
// Segments one after another, with nothing between them.
std::string describe_segments(const segment_list& segments);
// A parsed line: its kind, its segments and any class or member arguments.
std::string describe_parsed_line(const parsed_line& line);
// A stored line: kind@depth, segments, arguments, then "prev" and "next" for the links that are set.
std::string describe_line(const template_line& line);
// Every stored line, each description ended by "\n".
std::string describe_lines(const template_lines& lines);

} // namespace tamro::test
