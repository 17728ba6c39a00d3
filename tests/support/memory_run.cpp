// In-memory runs of the reader and the generator for the tests.
#include "tests/support/memory_run.h"

#include <utility>

#include "tests/support/line_description.h"

namespace tamro::test {

run_options run_options::source_named(std::string name) const {
  run_options options = *this;
  options.filename = std::move(name);
  return options;
}

run_options run_options::with_report_exceptions(bool on) const {
  run_options options = *this;
  options.report_exceptions = on;
  return options;
}

run_options run_options::with_line_directives(bool on) const {
  run_options options = *this;
  options.line_directives = on;
  return options;
}

run_options run_options::with_strict_checks(bool on) const {
  run_options options = *this;
  options.strict = on;
  return options;
}

run_options run_options::with_html(bool on) const {
  run_options options = *this;
  options.html = on;
  return options;
}

memory_context::memory_context(std::string_view input_text, const run_options& options)
    : input(input_text), source(input), context(output, options.filename) {
  context.report_exceptions = options.report_exceptions;
  context.line_directives = options.line_directives;
  context.strict = options.strict;
  context.html = options.html;
}

template_lines read_template(std::string_view text) {
  memory_context memory(text);
  return read_lines(memory.context, memory.source);
}

std::string read_outcome(std::string_view text) {
  memory_context memory(text);
  try {
    return describe_lines(read_lines(memory.context, memory.source));
  } catch (const parse_error& error) {
    return "error at line " + std::to_string(memory.context.line_number) + " " + quote(memory.context.line) +
           ": " + error.message() + "\n";
  }
}

} // namespace tamro::test
