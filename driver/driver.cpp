// The run of the tool, from the command line to the written header.
#include "driver/driver.h"

#include <filesystem>
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <system_error>

#include "driver/block_output_buffer.h"
#include "driver/command_line.h"
#include "driver/output_file.h"
#include "driver/platform.h"
#include "generator/generator.h"
#include "html/html.h"
#include "reader/reader.h"

namespace tamro {

namespace {

// The template as a C stream; the line source reads it in blocks of its own.
struct input_file {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file{nullptr, &std::fclose};
  std::string name;
};

bool is_directory(const std::string& name) {
  std::error_code ignored;
  return std::filesystem::is_directory(path_of(name), ignored);
}

input_file open_input(const std::string& name) {
  input_file input;
  input.name = name;
  input.file.reset(open_file(name, "rb"));
  if (!input.file || is_directory(name)) {
    throw run_failure("Could not open " + name);
  }
  // The line source does the buffering, a block at a time.
  std::setvbuf(input.file.get(), nullptr, _IONBF, 0);
  return input;
}

// The size of a regular file, or 0 for anything else or when it cannot be told.
std::uintmax_t size_of(const std::string& name) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::is_regular_file(path_of(name), error)
                                  ? std::filesystem::file_size(path_of(name), error)
                                  : 0;
  return error ? 0 : size;
}

// The output file, checked first against the source: writing the header must never
// replace or extend the template itself.
output_file open_output(const options& scanned) {
  if (scanned.output_name.empty()) {
    // As in "tamro2cpp t.tpl >> t.tpl".
    if (standard_output_is_file(scanned.translation.source_name)) {
      throw run_failure("Standard output is the same file as the source file: " +
                        scanned.translation.source_name);
    }
    return output_file::standard_output();
  }
  if (is_same_file(scanned.translation.source_name, scanned.output_name)) {
    throw run_failure("Output file is the same as the source file: " + scanned.output_name);
  }
  return output_file::open(scanned.output_name);
}

// The report of a template error. In the gnu format the line names the column too, when the
// error names a byte, and shows the bytes that a terminal would not; a note at the same place says
// what to write instead of a place that --html refuses, and a note follows for a template that
// starts with a byte order mark.
void report_template_failure(const std::string& filename, const parse_error& failure,
                             options::error_format format) {
  if (format == options::error_format::gnu) {
    std::string place = filename + ":" + std::to_string(failure.line_number()) + ":";
    if (failure.column() != 0) {
      place += std::to_string(failure.column()) + ":";
    }
    std::cerr << place << " error: " << messages::shown(failure.message()) << std::endl;
    if (const std::string_view hint = refusal_hint(failure.message()); !hint.empty()) {
      std::cerr << place << " note: " << hint << std::endl;
    }
    if (messages::after_byte_order_mark(failure.line_number(), failure.line())) {
      std::cerr << filename << ":1:1: note: " << messages::byte_order_mark_note << std::endl;
    }
    return;
  }
  std::cerr << "Parse error in file: " << filename << "\n"
            << "Line number: " << failure.line_number() << "\n"
            << "Message: " << failure.message() << "\n"
            << "Line: " << failure.line() << std::endl;
}

// Writes one diagnostic line to standard error; gives the failure status 1.
int report_failure(const std::string& message, options::error_format format) {
  if (format == options::error_format::gnu) {
    std::cerr << "tamro2cpp: error: ";
  }
  std::cerr << message << std::endl;
  return 1;
}

// The header on its way to the output: one large block in front of the output file.
struct header_stream {
  explicit header_stream(const output_file& output) : buffer(output.stream()), stream(&buffer) {}

  block_output_buffer buffer;
  std::ostream stream;
};

// Into a temporary file, which nobody sees before it is complete, the header is written
// while the template is read; anywhere else the whole template is checked first.
void translate(const translation_options& options, const input_file& input, const output_file& output,
               std::ostream& header) {
  const bool one_pass = output.is_temporary();
  try {
    tamro::translate(options, template_input::of_file(input.file.get(), one_pass ? 0 : size_of(input.name)),
                     header_output{header, one_pass});
  } catch (const read_error&) {
    throw run_failure("Could not read " + input.name);
  }
}

// Puts the whole header in its place, or reports that it could not be written.
void finish(output_file& output, std::ostream& header) {
  header.flush();
  output.commit(bool(header));
}

void translate_file(const options& scanned) {
  const input_file input = open_input(scanned.translation.source_name);
  output_file output = open_output(scanned);
  header_stream header(output);
  translate(scanned.translation, input, output, header.stream);
  finish(output, header.stream);
}

} // namespace

int run(int argc, const char* const* argv) {
  std::ios::sync_with_stdio(false);
  options scanned;
  try {
    scanned = scan_arguments(argc, argv);
  } catch (const usage_error& error) {
    return print_usage(error.what());
  }
  switch (scanned.wanted) {
  case options::request::help: print_help(); return 0;
  case options::request::version: print_version(); return 0;
  case options::request::translate: break;
  }
  try {
    translate_file(scanned);
    return 0;
  } catch (const run_failure& failure) {
    return report_failure(failure.what(), scanned.errors);
  } catch (const parse_error& failure) {
    report_template_failure(scanned.translation.source_name, failure, scanned.errors);
    return 1;
  } catch (const std::bad_alloc&) {
    return report_failure("Not enough memory to translate " + scanned.translation.source_name,
                          scanned.errors);
  }
}

} // namespace tamro
