// The run of the tool, from the command line to the written header.
#include "driver/driver.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <memory_resource>
#include <new>
#include <sys/stat.h>

#include "driver/block_output_buffer.h"
#include "driver/command_line.h"
#include "driver/output_file.h"
#include "generator/generator.h"
#include "reader/reader.h"

namespace tamro {

namespace {

// Stream buffer size for the template: large blocks keep the number of system
// calls low on big templates.
constexpr std::size_t stream_buffer_size = 1 << 16;

// The template, read through a large buffer of its own.
struct input_file {
  // Left uninitialised, as clearing it would cost a small run more than reading it.
  std::unique_ptr<char[]> buffer{new char[stream_buffer_size]};
  std::ifstream stream;
};

// A template error, with the place it was found.
struct template_failure {
  std::string filename;
  std::uint64_t line_number;
  std::string line;
  std::string message;
};

bool is_directory(const std::string& name) {
  std::error_code ignored;
  return std::filesystem::is_directory(name, ignored);
}

// True when the output names an existing file that is the source itself.
bool is_same_file(const std::string& source_name, const std::string& output_name) {
  std::error_code ignored;
  return std::filesystem::equivalent(source_name, output_name, ignored);
}

// True when standard output is a regular file that is the source itself, as in
// "tamro2cpp t.tpl >> t.tpl".
bool standard_output_is_source(const std::string& source_name) {
  struct stat source;
  struct stat output;
  return ::stat(source_name.c_str(), &source) == 0 && ::fstat(1, &output) == 0 &&
         S_ISREG(output.st_mode) && source.st_dev == output.st_dev && source.st_ino == output.st_ino;
}

void open_input(input_file& input, const std::string& name) {
  input.stream.rdbuf()->pubsetbuf(input.buffer.get(), stream_buffer_size);
  input.stream.open(name, std::ios::binary);
  if (!input.stream || is_directory(name)) {
    throw run_failure("Could not open " + name);
  }
  // A failed read or a failed allocation inside the stream then comes out as an exception
  // of its own, instead of only a flag that would hide which of the two it was.
  input.stream.exceptions(std::ios::badbit);
}

// The output file, checked first against the source: writing the header must never
// replace or extend the template itself.
output_file open_output(const options& scanned) {
  if (scanned.output_name.empty()) {
    if (standard_output_is_source(scanned.source_name)) {
      throw run_failure("Standard output is the same file as the source file: " + scanned.source_name);
    }
    return output_file::standard_output();
  }
  if (is_same_file(scanned.source_name, scanned.output_name)) {
    throw run_failure("Output file is the same as the source file: " + scanned.output_name);
  }
  return output_file::open(scanned.output_name);
}

// Reads and checks the whole template, then writes its header to the output.
void translate(const options& scanned, input_file& input, std::ostream& output) {
  parse_context context(input.stream, output, scanned.source_name);
  context.report_exceptions = scanned.report_exceptions;
  context.line_directives = scanned.line_directives;
  context.strict = scanned.strict;
  // The line records' lists and strings, released all at once after the lines.
  std::pmr::monotonic_buffer_resource record_memory;
  context.record_memory = &record_memory;
  const auto fail_to_read = [&] { return run_failure("Could not read " + scanned.source_name); };
  try {
    const template_lines lines = read_lines(context);
    if (input.stream.bad()) {
      throw fail_to_read();
    }
    write_header(context, lines);
  } catch (const std::ios_base::failure&) {
    throw fail_to_read();
  } catch (const parse_error& error) {
    // A template cut short by a read error is not what the user wrote.
    if (input.stream.bad()) {
      throw fail_to_read();
    }
    throw template_failure{context.filename, context.line_number, context.line, error.message()};
  }
}

void report_template_failure(const template_failure& failure, options::error_format format) {
  if (format == options::error_format::gnu) {
    std::cerr << failure.filename << ":" << failure.line_number << ": error: " << failure.message << std::endl;
    return;
  }
  std::cerr << "Parse error in file: " << failure.filename << "\n"
            << "Line number: " << failure.line_number << "\n"
            << "Message: " << failure.message << "\n"
            << "Line: " << failure.line << std::endl;
}

// Writes one diagnostic line to standard error; gives the failure status 1.
int report_failure(const std::string& message, options::error_format format) {
  if (format == options::error_format::gnu) {
    std::cerr << "tamro2cpp: error: ";
  }
  std::cerr << message << std::endl;
  return 1;
}

int translate_file(const options& scanned) {
  input_file input;
  open_input(input, scanned.source_name);
  output_file output = open_output(scanned);
  block_output_buffer output_buffer(output.stream());
  std::ostream header(&output_buffer);
  translate(scanned, input, header);
  header.flush();
  output.commit(bool(header));
  return 0;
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
  case options::request::help:
    print_help();
    return 0;
  case options::request::version:
    print_version();
    return 0;
  case options::request::translate:
    break;
  }
  try {
    return translate_file(scanned);
  } catch (const run_failure& failure) {
    return report_failure(failure.what(), scanned.errors);
  } catch (const template_failure& failure) {
    report_template_failure(failure, scanned.errors);
    return 1;
  } catch (const std::bad_alloc&) {
    return report_failure("Not enough memory to translate " + scanned.source_name, scanned.errors);
  }
}

} // namespace tamro
