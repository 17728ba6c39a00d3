// The command line of the tool: its options, the scan that reads them, and the
// usage and help texts.
//
//   tamro2cpp --output page.h page.tpl   -> translate page.tpl into page.h
//   tamro2cpp page.tpl extra.tpl         -> usage_error "Extra argument: extra.tpl"
#pragma once

#include <stdexcept>
#include <string>

#include "reader/reader.h"

namespace tamro {

// A usage error found while scanning the arguments.
class usage_error : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// What the command line asks for.
struct options {
  enum class request { translate, help, version };
  request wanted = request::translate;
  // The template's name among them.
  translation_options translation;
  // Empty for standard output.
  std::string output_name;
  // How errors are written: the four-line report, or one "FILE:LINE:COLUMN: error: MESSAGE" line.
  enum class error_format { report, gnu };
  error_format errors = error_format::report;
};

// Reads the arguments after the program name; throws usage_error.
options scan_arguments(int argc, const char* const* argv);

// Writes "ERROR: " and the message, then the usage line, to standard error; gives the status 1.
int print_usage(const std::string& message);

// Writes the usage line and a line for each option to standard output.
void print_help();

// Writes the tool's name and version to standard output.
void print_version();

} // namespace tamro
