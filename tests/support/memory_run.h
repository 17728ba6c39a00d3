// Runs the reader and the translation on strings in memory, without files.
//
//   read_outcome("% int a;\n")  gives  "cpp@0 [code \" int a;\"]\nnone@0\n"
//   read_outcome("% }")         gives  "error at line 1 \"% }\": Too many closing curly braces in C++\n"
#pragma once

#include <string>
#include <string_view>

#include "reader/reader.h"

namespace tamro::test {

// The options of a run, as the command line would set them, each set by name:
//
//   run_options().source_named("page.tpl").with_report_exceptions().without_line_directives()
struct run_options : translation_options {
  // Not an aggregate: no list of values in which two flags could change places unnoticed.
  run_options() { source_name = "t.tpl"; }

  // The same options for a template of another name.
  run_options source_named(std::string name) const;
  // The same options with exception reports on or off.
  run_options with_report_exceptions(bool on = true) const;
  // The same options with line directives on or off.
  run_options with_line_directives(bool on = true) const;
  // The same options without line directives.
  run_options without_line_directives() const { return with_line_directives(false); }
  // The same options with the strict checks on or off.
  run_options with_strict_checks(bool on = true) const;
  // The same options with the text read as HTML or not.
  run_options with_html(bool on = true) const;
};

// The lines of a template as line_description gives them, or for a template error
// "error at line N \"LINE\": MESSAGE\n" with the line number and raw line of the error.
std::string read_outcome(std::string_view text, const run_options& options = {});

} // namespace tamro::test
