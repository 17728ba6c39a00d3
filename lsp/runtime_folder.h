// Where the runtime's headers are for the server that runs.
#pragma once

#include <string>

namespace tamro::lsp {

// The folder that holds the runtime's headers (tamro/terminal.h): ../include beside an installed
// server, otherwise the source tree's that the server was built from; empty when neither has them.
// The program is the server's argv[0], for systems that do not tell the running executable.
std::string runtime_include_folder(const char* program);

} // namespace tamro::lsp
