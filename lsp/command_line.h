// The server's command line: the options of a run, or a request for the help or the
// version, or a usage error with its message.
//
//   scan_command_line({"--stdio", "--max-message-size=1000"})  -> serve, with a 1000-byte bound
//   scan_command_line({"--max-message-size"})                  -> usage error "Missing value for
//   --max-message-size"
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "lsp/framing.h"

namespace tamro::lsp {

// What a usage error prints after its message.
inline constexpr const char* usage_line = "Usage: tamro2cpp-lsp [--stdio]";

// How the server runs.
struct server_options {
  // The folder of the runtime's headers, which clangd is given for headers that no compile
  // database covers; empty when not known.
  std::string runtime_include_folder;
  // A message larger than this ends the server.
  std::size_t max_message_size = message_reader::default_body_limit;
  // A client that reads nothing for this long while the bound of unsent output is passed ends it.
  std::chrono::seconds client_read_timeout{30};
};

struct command_line {
  enum class action { serve, help, version, usage_error };
  action what = action::serve;
  server_options options;
  // The message of a usage error.
  std::string error;
};

// Scans the arguments after the program's name.
command_line scan_command_line(const std::vector<std::string>& arguments);
// The text that --help prints.
std::string help_text();

} // namespace tamro::lsp
