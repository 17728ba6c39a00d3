// Scanning the server's arguments.
#include "lsp/command_line.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace tamro::lsp {

namespace {

// A positive count: digits only, at most 18 of them.
std::optional<std::uint64_t> positive_count(const std::string& text) {
  // These checks come before std::stoull, which would skip leading blanks, accept a sign and throw
  // on overflow. Eighteen digits stay below 2^64, so the conversion cannot fail.
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const std::uint64_t value = std::stoull(text);
  // Zero, also written "000", is refused just like malformed text.
  return value > 0 ? std::optional<std::uint64_t>(value) : std::nullopt;
}

command_line usage_error(std::string message) {
  command_line scanned;
  scanned.what = command_line::action::usage_error;
  scanned.error = std::move(message);
  return scanned;
}

} // namespace

// Reads from left to right and stops at the first help or version request or error: "--help
// --bogus" gives help, "--bogus --help" a usage error. When an option is repeated, the last value
// wins.
command_line scan_command_line(const std::vector<std::string>& arguments) {
  command_line scanned;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--help" || argument == "--version") {
      scanned.what = argument == "--help" ? command_line::action::help : command_line::action::version;
      return scanned;
    }
    // Clients started through some editor libraries name their process this way.
    if (argument == "--stdio" || argument.rfind("--clientProcessId", 0) == 0) {
      // Matching by prefix lets "--clientProcessId=42" through whatever its value.
      continue;
    }
    const std::size_t equals = argument.find('=');
    // Without "=", equals is npos and substr returns the whole argument, so both spellings of an
    // option give the same name.
    const std::string name = argument.substr(0, equals);
    if (name == "--max-message-size" || name == "--client-read-timeout") {
      // Keeps the ++i below within bounds. "--max-message-size=" passes here with an empty value,
      // which positive_count then refuses.
      if (equals == std::string::npos && i + 1 >= arguments.size()) {
        return usage_error("Missing value for " + name);
      }
      // The separate form consumes the next argument whatever it looks like: "--max-message-size
      // --stdio" reports "--stdio" as an invalid value.
      const std::string value = equals == std::string::npos ? arguments[++i] : argument.substr(equals + 1);
      const std::optional<std::uint64_t> count = positive_count(value);
      if (!count) {
        return usage_error("Invalid value for " + name + ": " + value);
      }
      if (name == "--max-message-size") {
        // A size beyond what the machine can address is refused rather than cut to a small one.
        constexpr std::uint64_t most = std::numeric_limits<std::size_t>::max();
        // Matters where size_t has 32 bits: there 4294967297 would be cut to 1.
        if (*count > most) {
          return usage_error("Invalid value for " + name + ": " + value + " (at most " +
                             std::to_string(most) + " here)");
        }
        scanned.options.max_message_size = static_cast<std::size_t>(*count);
      } else {
        // Longer waits are shortened to 2^30 seconds, about 34 years, rather than refused. That
        // still fits a 64-bit count of nanoseconds, which 18 digits of seconds would overflow.
        scanned.options.client_read_timeout = std::chrono::seconds(std::min<std::uint64_t>(*count, 1u << 30));
      }
      continue;
    }
    // Options that take no value must match exactly, so "--stdio=1" ends here too.
    return usage_error("Unknown argument: " + argument);
  }
  // With no arguments this is the default: serve, with the initial options.
  return scanned;
}

std::string help_text() {
  // The defaults below are plain text, so a changed initializer in server_options, such as the 30
  // seconds, must be repeated here by hand.
  return std::string(usage_line) + "\n" +
         "Language server for tamro2cpp templates: the protocol over standard input and output.\n"
         "  --stdio    talk over standard input and output (the default and only way)\n"
         "  --max-message-size BYTES\n"
         "             end with status 1 at a message larger than this (default 67108864, 64 MiB)\n"
         "  --client-read-timeout SECONDS\n"
         "             end with status 1 when the client reads nothing for this long while\n"
         "             16 MiB wait unsent (default 30)\n"
         "  --help     show this help and exit\n"
         "  --version  show the version and exit\n"
         "Settings (initialization options or workspace configuration, section tamro):\n"
         "  tamro.strict            read with the strict checks (default true)\n"
         "  tamro.reportExceptions  hover shows the code of --report-exceptions (default false)\n"
         "  tamro.lineDirectives    hover shows the line directives (default true)\n"
         "  tamro.html              read the text as HTML, as tamro2cpp --html (default false)\n"
         "  tamro.clangd.path       the clangd to run for the C++ in templates, initialization\n"
         "                          options only: a name looked up on the absolute folders of PATH, or\n"
         "                          an absolute path; empty turns the C++ features off (default clangd)\n"
         "  tamro.clangd.arguments  further arguments for clangd, initialization options only\n"
         "  tamro.compileCommandsDir  the folder of compile_commands.json for clangd (default: searched\n"
         "                          from each template's folder upwards, also in build/ folders)\n"
         "  tamro.dataTypes         an object of class names and their data types, for the classes\n"
         "                          whose template names none\n"
         "  tamro.serializer        the serializer type of templates that name none (default\n"
         "                          tamro::html_serializer<tamro::in_place_string>)\n";
}

} // namespace tamro::lsp
