// Where a program that a setting names is run from. A bare name is looked up in the
// absolute folders of PATH only: an empty or relative entry stands for the working
// folder, which editors set to the workspace, whose own program would then run. A
// name with a folder in it must be an absolute path. On Windows only .exe files run,
// ".exe" added to a name that does not end with it, and "\" separates folders too.
//
//   find_program("clangd", "/usr/sbin::/usr/bin", path_style::posix, runnable)  -> "/usr/bin/clangd"
//   find_program("clangd", "C:\\llvm\\bin;.", path_style::windows, runnable)  -> "C:\\llvm\\bin\\clangd.exe"
//   find_program("./clangd", ...)  -> refused: "./clangd is neither a bare name nor an absolute path"
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/text_positions.h"

namespace tamro::lsp {

// The file to run for a program, or why there is none.
struct program_file {
  std::optional<std::string> path;
  // "clangd was not found on PATH", "... was not found", or the refusal of a relative path.
  std::string reason;
};

// The file that runs for the program: its path when it names a folder, else the first runnable
// file of that name in an absolute folder of the search path (PATH's value, with ":" or ";"
// between folders as the style has it).
program_file find_program(std::string_view program, std::string_view search_path, path_style style,
                          const std::function<bool(const std::string&)>& runnable);

// The command line from which a Windows program's runtime (and CommandLineToArgvW) splits the
// words given: a word with a blank or a quote, or an empty one, in quotes, with the backslashes
// before a quote doubled and the quote escaped.
std::string windows_command_line(const std::vector<std::string>& words);

} // namespace tamro::lsp
