// Feeds arbitrary bytes as a template through the reader and the generator in
// memory. The first byte picks the options; the rest is the template.
//
// Every run must end with a header or with a template error of a known
// message, the error must name the line it stopped on, a second run of the
// same input must give the same bytes, the tool's two ways of writing (while
// reading, and after checking) must give the same header and error as the kept
// records, the strict checks and the HTML checks must only add errors (the HTML ones
// changing nothing else than the names of escape calls), and the header without line
// directives must be the header with them, less the directives.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz/fuzz_checks.h"
#include "generator/generator.h"
#include "reader/reader.h"

namespace {

using tamro::fuzz::require;
namespace messages = tamro::messages;

// What one run gives: the header, or the error report's parts.
struct outcome {
  bool failed = false;
  std::string header;
  std::string message;
  std::uint64_t line_number = 0;
  std::string line;

  bool operator==(const outcome& other) const {
    return failed == other.failed && header == other.header && message == other.message &&
           line_number == other.line_number && line == other.line;
  }
};

// The line with the 1-based number n of the template, without its "\n".
std::string_view nth_line(std::string_view text, std::uint64_t n) {
  std::size_t begin = 0;
  for (std::uint64_t i = 1; i < n; ++i) {
    const std::size_t end = text.find('\n', begin);
    require(end != std::string_view::npos, "error line number is beyond the template");
    begin = end + 1;
  }
  return text.substr(begin, text.find('\n', begin) - begin);
}

// True for every message that the reader may throw for the line; with the strict checks, for
// the messages that they add too.
bool is_known_message(std::string_view message, std::string_view line, bool strict, bool html) {
  using namespace tamro::messages;
  if (messages::starts_with(message, unknown_command_prefix)) {
    return tamro::fuzz::is_unknown_command_in(message, line);
  }
  return is_plain_message(message) || (strict && is_strict_message(message)) ||
         (html && is_html_message(message));
}

void check_stored_line(const tamro::template_line& line) {
  using tamro::segment_kind;
  if (line.kind == tamro::line_kind::cpp) {
    require(line.segments.size() == 1 && line.segments[0].kind == segment_kind::code,
            "a cpp line holds one code segment");
  }
  if (line.kind != tamro::line_kind::text) {
    return;
  }
  require(!line.segments.empty(), "a stored text line has a segment");
  require(line.segments.back().kind != segment_kind::trim_right,
          "a stored text line never ends with trim_right");
  for (std::size_t i = 0; i < line.segments.size(); ++i) {
    const segment_kind kind = line.segments[i].kind;
    require(kind != segment_kind::code, "a text line holds no code segment");
    require(kind != segment_kind::trim_right, "trim_right is removed from stored lines");
    if (i > 0) {
      require(!(kind == segment_kind::text && line.segments[i - 1].kind == segment_kind::text),
              "two text segments are never adjacent");
    }
  }
}

// The options of a run.
struct run_options {
  bool report_exceptions = false;
  bool line_directives = true;
  bool strict = false;
  bool html = false;
};

tamro::parse_context make_context(std::ostream& output, const run_options& options) {
  tamro::parse_context context(output, "fuzz.tpl");
  context.report_exceptions = options.report_exceptions;
  context.line_directives = options.line_directives;
  context.strict = options.strict;
  context.html = options.html;
  return context;
}

void record_error(outcome& result, const tamro::parse_context& context, const tamro::parse_error& error) {
  result.failed = true;
  result.message = error.message();
  result.line_number = context.line_number;
  result.line = context.line;
}

// Through the records that the tests look at: the lines kept, then their header.
outcome translate(std::string_view source, const run_options& options) {
  tamro::line_source lines_of_source(source);
  std::ostringstream output;
  tamro::parse_context context = make_context(output, options);
  outcome result;
  try {
    const tamro::template_lines lines = tamro::read_lines(context, lines_of_source);
    // One record per read: a final "\n" makes one more, empty, read.
    const auto line_ends = static_cast<std::uint64_t>(std::count(source.begin(), source.end(), '\n'));
    require(lines.size() == line_ends + 1, "one stored line per read");
    require(context.line_number == lines.size(), "the line number counts the reads");
    require(lines.back().curly_level == 0, "a finished template has balanced braces");
    for (const tamro::template_line& line : lines) {
      check_stored_line(line);
    }
    tamro::write_header(context, lines);
    result.header = output.str();
    require(result.header.rfind("// generated by tamro2cpp\n#pragma once\n", 0) == 0,
            "the header has its prologue");
    require(result.header.back() == '\n', "the header ends with a line end");
  } catch (const tamro::parse_error& error) {
    record_error(result, context, error);
    require(output.str().empty(), "nothing is written for a template with an error");
    require(context.line_number >= 1, "an error names a line");
    require(nth_line(source, context.line_number) == context.line, "the error names the line it stopped on");
    require(is_known_message(result.message, result.line, options.strict, options.html),
            "the error message is a template message");
  }
  return result;
}

// As the tool writes into a file that nobody sees before it is complete: the header
// written while the template is read from a file, in small blocks so that lines cross
// their ends. After an error only the error counts.
outcome translate_in_one_pass(std::string_view source, const run_options& options, std::size_t block_size) {
  std::string bytes(source);
  // A memory stream cannot be empty; the null device is.
  std::FILE* file =
      bytes.empty() ? std::fopen("/dev/null", "rb") : fmemopen(bytes.data(), bytes.size(), "rb");
  require(file != nullptr, "the template opens as a file");
  tamro::line_source lines_of_file(file, block_size);
  std::ostringstream output;
  tamro::parse_context context = make_context(output, options);
  outcome result;
  try {
    tamro::write_header(context, lines_of_file);
    result.header = output.str();
  } catch (const tamro::parse_error& error) {
    record_error(result, context, error);
  }
  require(!lines_of_file.failed(), "reading a template in memory never fails");
  std::fclose(file);
  return result;
}

// As the tool writes anywhere else: the whole template checked, then its header written.
outcome translate_in_two_passes(std::string_view source, const run_options& options) {
  std::ostringstream output;
  outcome result;
  {
    tamro::line_source lines_of_source(source);
    tamro::parse_context context = make_context(output, options);
    try {
      tamro::check_lines(context, lines_of_source);
    } catch (const tamro::parse_error& error) {
      record_error(result, context, error);
      require(output.str().empty(), "checking writes nothing");
      return result;
    }
  }
  tamro::line_source lines_of_source(source);
  tamro::parse_context context = make_context(output, options);
  tamro::write_header(context, lines_of_source);
  result.header = output.str();
  return result;
}

// The header as it would be without line directives: the prologue's directive
// line goes, and so does every "#line N" elsewhere.
std::string without_line_directives(std::string header) {
  const std::string prologue_directive = "#line 1 \"fuzz.tpl\"\n";
  const std::size_t at = header.find(prologue_directive);
  require(at != std::string::npos, "the prologue names the template");
  header.erase(at, prologue_directive.size());
  std::string stripped;
  std::size_t i = 0;
  while (i < header.size()) {
    const std::size_t next = header.find("#line ", i);
    if (next == std::string::npos) {
      stripped.append(header, i, std::string::npos);
      break;
    }
    stripped.append(header, i, next - i);
    std::size_t end = next + 6;
    require(end < header.size() && header[end] >= '0' && header[end] <= '9', "a line directive has a number");
    while (end < header.size() && header[end] >= '0' && header[end] <= '9') {
      ++end;
    }
    i = end;
  }
  return stripped;
}

// The header with every escape call named as without --html.
std::string with_plain_escapes(std::string header) {
  for (const std::string_view call : {"_serialize.escape_url(", "_serialize.escape_script_string("}) {
    for (std::size_t at = header.find(call); at != std::string::npos; at = header.find(call, at)) {
      header.replace(at, call.size(), "_serialize.escape(");
    }
  }
  return header;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  run_options options;
  options.report_exceptions = (data[0] & 1) != 0;
  options.line_directives = (data[0] & 2) == 0;
  options.html = (data[0] & 4) != 0;
  const std::string_view source(reinterpret_cast<const char*>(data + 1), size - 1);
  const outcome first = translate(source, options);
  const outcome second = translate(source, options);
  require(first == second, "two runs of the same template give the same result");
  // The tool's two ways of writing give what the records give.
  const std::size_t block_size = 1 + (data[0] >> 4);
  require(translate_in_one_pass(source, options, block_size) == first,
          "the header written while reading is the header of the records");
  require(translate_in_two_passes(source, options) == first,
          "the header written after checking is the header of the records");
  // The strict checks only add errors: what passes them gives the same header, and a
  // template that fails with them for a reason of the plain reader fails the same way
  // without them (text outside a function is both).
  run_options strict_options = options;
  strict_options.strict = true;
  const outcome strict = translate(source, strict_options);
  if (!strict.failed) {
    require(!first.failed && strict.header == first.header, "the strict checks change no header");
  } else if (!messages::is_strict_message(strict.message) &&
             strict.message != messages::text_outside_function) {
    require(strict == first, "the strict checks change no other error");
  }
  // The HTML checks only add errors, and change only which escape calls a header makes.
  if (options.html) {
    run_options plain_options = options;
    plain_options.html = false;
    const outcome plain = translate(source, plain_options);
    if (!first.failed) {
      require(!plain.failed && with_plain_escapes(first.header) == with_plain_escapes(plain.header),
              "the HTML checks change only the escape calls");
    } else if (!messages::is_html_message(first.message)) {
      require(plain == first, "the HTML checks change no other error");
    }
  }
  // Line directives change nothing but themselves. A "#" of the template's own
  // could look like a directive, so those templates are left out.
  if (options.line_directives && source.find('#') == std::string_view::npos) {
    run_options without = options;
    without.line_directives = false;
    const outcome plain = translate(source, without);
    require(plain.failed == first.failed && plain.message == first.message,
            "line directives change no error");
    if (!first.failed) {
      require(without_line_directives(first.header) == plain.header, "line directives change nothing else");
    }
  }
  return 0;
}
