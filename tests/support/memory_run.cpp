// In-memory runs of the reader for the tests.
#include "tests/support/memory_run.h"

#include <utility>

#include "tests/support/line_description.h"

namespace tamro::test {

run_options run_options::source_named(std::string name) const {
  run_options options = *this;
  options.source_name = std::move(name);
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

std::string read_outcome(std::string_view text, const run_options& options) {
  line_source source(text);
  line_description lines;
  try {
    read_lines(options, source, lines);
    return lines.text();
  } catch (const parse_error& error) {
    return "error at line " + std::to_string(error.line_number()) + " " + quote(error.line()) + ": " +
           error.message() + "\n";
  }
}

} // namespace tamro::test
