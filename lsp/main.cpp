// tamro2cpp-lsp: the language server for templates, over standard input and output.
#include <iostream>
#include <string>
#include <vector>

#include "lsp/command_line.h"
#include "lsp/runtime_folder.h"
#include "lsp/server_loop.h"

#ifndef TAMRO2CPP_VERSION
// A string literal in every case, as it is joined to the literals beside it when the version is
// printed.
#define TAMRO2CPP_VERSION "unknown"
#endif

int main(int argc, char** argv) {
  using namespace tamro::lsp;
  // The program's own name is left out of the scan; it serves below to find the folder of the
  // runtime's headers.
  command_line scanned = scan_command_line(std::vector<std::string>(argv + 1, argv + argc));
  switch (scanned.what) {
  case command_line::action::help: std::cout << help_text() << std::flush; return 0;
  case command_line::action::version:
    std::cout << "tamro2cpp-lsp " TAMRO2CPP_VERSION "\n" << std::flush;
    return 0;
  case command_line::action::usage_error:
    // A usage error goes to standard error and ends with status 1, while help and version go to
    // standard output and end with 0.
    std::cerr << "ERROR: " << scanned.error << "\n" << usage_line << std::endl;
    return 1;
  case command_line::action::serve: break;
  }
  scanned.options.runtime_include_folder = runtime_include_folder(own_program_path(argv[0]));
  return serve(scanned.options);
}
