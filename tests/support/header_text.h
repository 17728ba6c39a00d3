// Header text for the generator's tests: the header written in memory for records or a template,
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

// The header that write_header gives for the lines.
std::string write_header_text(const template_lines& lines, const run_options& options = {});
// Reads a template held in a string and gives its header; throws parse_error for a template error.
std::string translate(std::string_view text, const run_options& options = {});

// The beginning of every header written with the options: the comment, the includes and, with line
// directives, the directive of line 1 naming the template. The name is written as it is: for names
// that need no escape.
std::string header_prologue(const run_options& options = {});
// The header as it is written without line directives: a line "#line N \"NAME\"" goes with its line
// end, and a line "#line N", or "  #line N" in a generator's body, keeps its blanks and its line end.
std::string without_line_directives(std::string_view header);

} // namespace tamro::test
