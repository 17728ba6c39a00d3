// Scanning the arguments, and the usage, help and version texts.
#include "driver/command_line.h"

#include <iostream>

#ifndef TAMRO2CPP_VERSION
// Stands in when the build defines no version. Any definition must be a string literal, because
// print_version joins it to its neighbours by literal concatenation.
#define TAMRO2CPP_VERSION "unknown"
#endif

namespace tamro {

namespace {

constexpr const char* usage_line = "Usage: tamro2cpp [--output OUTPUT_HEADER_FILENAME] [--report-exceptions] "
                                   "[--no-line-directives] SOURCE_FILENAME";

} // namespace

// Reads the arguments once, from left to right, so the first one that settles the outcome wins:
// "--help a b" gives help, while "a b --help" throws at b before the help request is seen.
options scan_arguments(int argc, const char* const* argv) {
  options scanned;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--output") {
      // The next argument is taken as the name whatever it looks like, so "--output --html" names
      // a file "--html". A name stored earlier marks the option as repeated.
      if (i + 1 == argc || !scanned.output_name.empty()) {
        throw usage_error("No output file given, or given twice");
      }
      scanned.output_name = argv[++i];
    } else if (argument == "--report-exceptions") {
      scanned.translation.report_exceptions = true;
    } else if (argument == "--no-line-directives") {
      scanned.translation.line_directives = false;
    } else if (argument == "--strict") {
      scanned.translation.strict = true;
    } else if (argument == "--html") {
      scanned.translation.html = true;
    } else if (argument == "--error-format") {
      // Advancing i consumes the value, which would otherwise be scanned as a source name. Unlike
      // --output, this option may be repeated, and the last format holds.
      const std::string format = i + 1 < argc ? argv[++i] : "";
      if (format == "report") {
        scanned.errors = options::error_format::report;
      } else if (format == "gnu") {
        scanned.errors = options::error_format::gnu;
      } else {
        throw usage_error("Unknown error format: " + format);
      }
    } else if (argument == "--help") {
      // Returns before the check for a source name, so help needs no template.
      scanned.wanted = options::request::help;
      return scanned;
    } else if (argument == "--version") {
      scanned.wanted = options::request::version;
      return scanned;
    } else if (scanned.translation.source_name.empty()) {
      // Reached by whatever matches no option, dashes or not: in "page.tpl --htm" the second
      // argument is refused as extra.
      scanned.translation.source_name = argument;
    } else {
      throw usage_error("Extra argument: " + argument);
    }
  }
  if (scanned.translation.source_name.empty()) {
    throw usage_error("No input file given");
  }
  return scanned;
}

// The status is returned so that run can pass it straight on as the exit status. An empty message
// leaves out the ERROR line.
int print_usage(const std::string& message) {
  if (!message.empty()) {
    std::cerr << "ERROR: " << message << std::endl;
  }
  std::cerr << usage_line << std::endl;
  return 1;
}

// Goes to standard output, unlike print_usage, since here the text is the requested result.
void print_help() {
  std::cout
      << usage_line << "\n"
      << "  --output OUTPUT_HEADER_FILENAME  write the header to this file instead of standard output\n"
      << "  --report-exceptions              report exceptions thrown by template expressions to the "
         "serializer\n"
      << "  --no-line-directives             write no #line directives pointing into the template\n"
      << "  --strict                         also refuse unclosed or stray classes, invalid names, empty "
         "commands\n"
      << "                                   and C++ lines that a final backslash joins to generated code\n"
      << "  --html                           read the text as HTML: escape each value for its place (URL,\n"
      << "                                   script string) and refuse the places where no escaping is safe\n"
      << "  --error-format FORMAT            write errors as a four-line report (report, the default) or "
         "as\n"
      << "                                   FILE:LINE:COLUMN: error: MESSAGE lines (gnu)\n"
      << "  --help                           show this help and exit\n"
      << "  --version                        show the version and exit\n"
      << std::flush;
}

void print_version() { std::cout << "tamro2cpp " TAMRO2CPP_VERSION "\n" << std::flush; }

} // namespace tamro
