// Header text for the generator's tests: the header written in memory for a template,
// the prologue that every header begins with, and a header's text without its line directives, so
// that a test writes each expected header once.
//
//   header_prologue(run_options().source_named("page.tpl"))
//   gives the comment, the includes and the directive "#line 1 \"page.tpl\"";
//   without_line_directives("  {}\n#line 6\n};\n") gives "  {}\n\n};\n".
#pragma once

#include <string>
#include <string_view>

#include "generator/generator.h"
#include "tests/support/memory_run.h"

namespace tamro::test {

// Translates a template held in a string as the tool does and gives its header; throws
// parse_error for a template error. The map, when given, is filled.
std::string translate(std::string_view text, const run_options& options = {}, source_map* map = nullptr);

// The beginning of every header written with the options: the comment, the includes and, with line
// directives, the directive of line 1 naming the template. The name is written as it is: for names
// that need no escape.
std::string header_prologue(const run_options& options = {});
// The header as it is written without line directives: a line "#line N \"NAME\"" goes with its line
// end, and a line "#line N", or "  #line N" in a generator's body, keeps its blanks and its line end.
std::string without_line_directives(std::string_view header);

} // namespace tamro::test
