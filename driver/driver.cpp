// The run of the tool, from the command line to the written header.
#include "driver/driver.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <memory_resource>
#include <stdexcept>

#include "driver/block_output_buffer.h"
#include "generator/generator.h"
#include "reader/reader.h"

#ifndef TAMRO2CPP_VERSION
#define TAMRO2CPP_VERSION "unknown"
#endif

namespace tamro {

namespace {

constexpr const char* usage_line = "Usage: tamro2cpp [--output OUTPUT_HEADER_FILENAME] [--report-exceptions] "
                                   "[--no-line-directives] SOURCE_FILENAME";

// Stream buffer size for the template: large blocks keep the number of system
// calls low on big templates.
constexpr std::size_t stream_buffer_size = 1 << 16;

// A usage error found while scanning the arguments.
class usage_error : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// What the command line asks for.
struct options {
  enum class request { translate, help, version };
  request wanted = request::translate;
  std::string source_name;
  std::string output_name;
  bool report_exceptions = false;
  bool line_directives = true;
};

// Reads the arguments into options; throws usage_error.
options scan_arguments(int argc, const char* const* argv) {
  options scanned;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--output") {
      if (i + 1 == argc || !scanned.output_name.empty()) {
        throw usage_error("No output file given, or given twice");
      }
      scanned.output_name = argv[++i];
    } else if (argument == "--report-exceptions") {
      scanned.report_exceptions = true;
    } else if (argument == "--no-line-directives") {
      scanned.line_directives = false;
    } else if (argument == "--help") {
      scanned.wanted = options::request::help;
      return scanned;
    } else if (argument == "--version") {
      scanned.wanted = options::request::version;
      return scanned;
    } else if (scanned.source_name.empty()) {
      scanned.source_name = argument;
    } else {
      throw usage_error("Extra argument: " + argument);
    }
  }
  if (scanned.source_name.empty()) {
    throw usage_error("No input file given");
  }
  return scanned;
}

void print_help() {
  std::cout << usage_line << "\n"
            << "  --output OUTPUT_HEADER_FILENAME  write the header to this file instead of standard output\n"
            << "  --report-exceptions              report exceptions thrown by template expressions to the "
               "serializer\n"
            << "  --no-line-directives             write no #line directives pointing into the template\n"
            << "  --help                           show this help and exit\n"
            << "  --version                        show the version and exit\n"
            << std::flush;
}

// Writes one diagnostic line to standard error; gives the failure status 1.
int report_failure(const std::string& message) {
  std::cerr << message << std::endl;
  return 1;
}

void report_parse_error(const parse_context& context, const parse_error& error) {
  std::cerr << "Parse error in file: " << context.filename << std::endl;
  std::cerr << "Line number: " << context.line_number << std::endl;
  std::cerr << "Message: " << error.message() << std::endl;
  std::cerr << "Line: " << context.line << std::endl;
}

// Closes an output file on every way out of the run.
struct file_closer {
  void operator()(std::FILE* file) const { std::fclose(file); }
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

} // namespace

int print_usage(const std::string& message) {
  if (!message.empty()) {
    std::cerr << "ERROR: " << message << std::endl;
  }
  std::cerr << usage_line << std::endl;
  return 1;
}

int run(int argc, const char* const* argv) {
  std::ios::sync_with_stdio(false);

  options scanned;
  try {
    scanned = scan_arguments(argc, argv);
  } catch (const usage_error& error) {
    return print_usage(error.what());
  }
  if (scanned.wanted == options::request::help) {
    print_help();
    return 0;
  }
  if (scanned.wanted == options::request::version) {
    std::cout << "tamro2cpp " TAMRO2CPP_VERSION "\n" << std::flush;
    return 0;
  }

  // Left uninitialised, as clearing it would cost a small run more than reading it.
  const std::unique_ptr<char[]> input_buffer(new char[stream_buffer_size]);
  std::ifstream input;
  input.rdbuf()->pubsetbuf(input_buffer.get(), stream_buffer_size);
  input.open(scanned.source_name, std::ios::binary);
  if (!input || is_directory(scanned.source_name)) {
    return report_failure("Could not open " + scanned.source_name);
  }

  // Opening the output truncates it, so it must not be the template itself.
  const bool to_file = !scanned.output_name.empty();
  if (to_file && is_same_file(scanned.source_name, scanned.output_name)) {
    return report_failure("Output file is the same as the source file: " + scanned.output_name);
  }
  std::unique_ptr<std::FILE, file_closer> output_file;
  if (to_file) {
    output_file.reset(std::fopen(scanned.output_name.c_str(), "wb"));
    if (!output_file) {
      return report_failure("Could not open output file " + scanned.output_name);
    }
  }
  // The block buffer does all the buffering; the C stream passes each block straight on.
  std::FILE* const destination = to_file ? output_file.get() : stdout;
  std::setvbuf(destination, nullptr, _IONBF, 0);
  block_output_buffer output_buffer(destination);
  std::ostream output(&output_buffer);

  parse_context context{
      input, output, scanned.source_name, scanned.report_exceptions, scanned.line_directives, {}};
  // The line records' lists and strings, released all at once after the lines.
  std::pmr::monotonic_buffer_resource record_memory;
  context.record_memory = &record_memory;

  try {
    const template_lines lines = read_lines(context);
    if (input.bad()) {
      return report_failure("Could not read " + scanned.source_name);
    }
    write_header(context, lines);
  } catch (const parse_error& error) {
    // A template cut short by a read error is not what the user wrote.
    if (input.bad()) {
      return report_failure("Could not read " + scanned.source_name);
    }
    report_parse_error(context, error);
    return 1;
  }

  output.flush();
  const bool closed = !to_file || std::fclose(output_file.release()) == 0;
  if (!output || !closed) {
    return report_failure(to_file ? "Could not write output file " + scanned.output_name
                                  : std::string("Could not write to standard output"));
  }
  return 0;
}

} // namespace tamro
