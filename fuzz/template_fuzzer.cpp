// Feeds arbitrary bytes as a template through translate() in memory. The first byte
// picks the options and the size of the blocks a file is read in; the rest is the template.
//
// Every run must end with a header or with a template error of a known message, the
// error must name the line it stopped on, a second run of the same input must give the
// same bytes, the tool's two ways of writing (while reading, and after checking) must
// give the same header and error from a file and from memory, every piece of C++ that
// the source map says was copied must stand in the header (and in the editor's
// projection) as in the template, the strict checks and the HTML checks must only add
// errors (the HTML ones changing nothing else than the names of escape calls), and the
// header without line directives must be the header with them, less the directives.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "generator/generator.h"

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

// The options of a run.
tamro::translation_options options_of(std::uint8_t first_byte) {
  tamro::translation_options options;
  options.source_name = "fuzz.tpl";
  options.report_exceptions = (first_byte & 1) != 0;
  options.line_directives = (first_byte & 2) == 0;
  options.html = (first_byte & 4) != 0;
  return options;
}

// Checks that every copied piece of the map stands in the header as in the template,
// and that the lines' ranges follow each other.
void check_map(const tamro::source_map& map, std::string_view source, const std::string& header) {
  std::vector<std::string_view> lines;
  for (std::size_t begin = 0;;) {
    const std::size_t end = source.find('\n', begin);
    lines.push_back(
        source.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin));
    if (end == std::string_view::npos) {
      break;
    }
    begin = end + 1;
  }
  require(map.lines.size() == lines.size(), "the map has a range for every line");
  std::uint64_t previous_end = 0;
  for (const tamro::source_map::line_range& range : map.lines) {
    require(previous_end <= range.begin && range.begin <= range.end && range.end <= header.size(),
            "line ranges follow each other inside the header");
    previous_end = range.end;
  }
  for (const tamro::source_map::copied_piece& piece : map.pieces) {
    require(piece.line >= 1 && piece.line <= lines.size(), "a copied piece names a line");
    const tamro::source_map::line_range& range = map.lines[piece.line - 1];
    require(range.begin <= piece.header_offset && piece.header_offset + piece.size <= range.end,
            "a copied piece lies in its line's range");
    require(header.compare(piece.header_offset, piece.size,
                           lines[piece.line - 1].substr(piece.column, piece.size)) == 0,
            "a copied piece stands in the header as in the template");
  }
}

// One run of translate(): from memory or from a file read in blocks of the given size
// (none for memory), written while reading or after checking. After an error only the
// error counts, and checking first writes nothing.
outcome translate(std::string_view source, const tamro::translation_options& options, bool one_pass,
                  std::size_t block_size = 0) {
  std::string bytes(source);
  std::FILE* file = nullptr;
  tamro::template_input input = tamro::template_input::of_text(source);
  if (block_size != 0) {
    // A memory stream cannot be empty; the null device is.
    file = bytes.empty() ? std::fopen("/dev/null", "rb") : fmemopen(bytes.data(), bytes.size(), "rb");
    require(file != nullptr, "the template opens as a file");
    input = tamro::template_input::of_file(file, one_pass ? 0 : bytes.size());
    input.block_size = block_size;
  }
  std::ostringstream output;
  tamro::source_map map;
  outcome result;
  try {
    tamro::translate(options, input, tamro::header_output{output, one_pass, &map});
    result.header = output.str();
    require(result.header.rfind("// generated by tamro2cpp\n#pragma once\n", 0) == 0,
            "the header has its prologue");
    require(result.header.back() == '\n', "the header ends with a line end");
    check_map(map, source, result.header);
  } catch (const tamro::parse_error& error) {
    result.failed = true;
    result.message = error.message();
    result.line_number = error.line_number();
    result.line = error.line();
    require(one_pass || output.str().empty(), "checking first writes nothing for a template with an error");
    require(result.line_number >= 1, "an error names a line");
    require(nth_line(source, result.line_number) == result.line, "the error names the line it stopped on");
    require(is_known_message(result.message, result.line, options.strict, options.html),
            "the error message is a template message");
    // Only the end of the template names no byte; every other error names bytes of its line.
    if (result.message == tamro::messages::not_enough_closing_braces) {
      require(error.column() == 0, "an error about the end of the template names no column");
    } else {
      require(error.column() >= 1 && error.column() <= error.end_column() &&
                  error.end_column() <= result.line.size() + 1,
              "an error names bytes of its line");
    }
  } catch (const tamro::read_error&) {
    require(false, "reading a template in memory never fails");
  }
  if (file) {
    std::fclose(file);
  }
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
  for (const std::string_view call :
       {"_serialize.escape_url(", "_serialize.escape_url_component(", "_serialize.escape_url_path(",
        "_serialize.escape_url_path_after_slash(", "_serialize.escape_script_string(",
        "_serialize.escape_script_value(", "_serialize.escape_script_value_in_attribute(",
        "_serialize.escape_css_value(", "_serialize.escape_css_string(", "_serialize.escape_css_url(",
        "_serialize.escape_html_comment(", "_serialize.escape_srcset_url("}) {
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
  const tamro::translation_options options = options_of(data[0]);
  const std::string_view source(reinterpret_cast<const char*>(data + 1), size - 1);
  const outcome first = translate(source, options, true);
  require(translate(source, options, true) == first, "two runs of the same template give the same result");
  // The tool's two ways of writing give the same, from a file as from memory.
  const std::size_t block_size = 1 + (data[0] >> 4);
  require(translate(source, options, true, block_size) == first,
          "the header written while reading a file is the header written from memory");
  require(translate(source, options, false) == first,
          "the header written after checking is the header written while reading");
  require(translate(source, options, false, block_size) == first,
          "the header written after checking a file is the header written while reading");
  // The strict checks only add errors: what passes them gives the same header, and a
  // template that fails with them for a reason of the plain reader fails the same way
  // without them (text outside a function is both).
  tamro::translation_options strict_options = options;
  strict_options.strict = true;
  const outcome strict = translate(source, strict_options, true);
  if (!strict.failed) {
    require(!first.failed && strict.header == first.header, "the strict checks change no header");
  } else if (!messages::is_strict_message(strict.message) &&
             strict.message != messages::text_outside_function) {
    require(strict == first, "the strict checks change no other error");
  }
  // The HTML checks only add errors, and change only which escape calls a header makes.
  if (options.html) {
    tamro::translation_options plain_options = options;
    plain_options.html = false;
    const outcome plain = translate(source, plain_options, true);
    if (!first.failed) {
      require(!plain.failed && with_plain_escapes(first.header) == with_plain_escapes(plain.header),
              "the HTML checks change only the escape calls");
    } else if (!messages::is_html_message(first.message)) {
      require(plain == first, "the HTML checks change no other error");
    }
  }
  // The editor's projection is mapped as exactly as the header.
  if (!first.failed) {
    tamro::editor_projection projection;
    projection.data_type = "model";
    projection.serializer_type = "out";
    std::ostringstream projected;
    tamro::source_map map;
    tamro::translate(options, tamro::template_input::of_text(source),
                     tamro::header_output{projected, true, &map, &projection});
    check_map(map, source, projected.str());
  }
  // Line directives change nothing but themselves. A "#" of the template's own
  // could look like a directive, so those templates are left out.
  if (options.line_directives && source.find('#') == std::string_view::npos) {
    tamro::translation_options without = options;
    without.line_directives = false;
    const outcome plain = translate(source, without, true);
    require(plain.failed == first.failed && plain.message == first.message,
            "line directives change no error");
    if (!first.failed) {
      require(without_line_directives(first.header) == plain.header, "line directives change nothing else");
    }
  }
  return 0;
}
