// The build as clangd sees it: the compile database of a template's folder, the header that
// the build writes for the template (the place of its projection) and the command that
// compiles that header.
//
//   find_compile_database("/p/pages")            -> "/p/build/compile_commands.json"
//   find_built_header("/p/pages/home.tpl", "/p/build/compile_commands.json", commands, reader)
//     -> "/p/build/tamro2cpp/app/pages/home.h" and the command of the target app
//   header_command(command, header, "/usr/include")
//     -> {"/usr/bin/c++", "-I/p/include", ..., "-xc++-header", "/p/build/tamro2cpp/app/pages/home.h"}
//
// tamro2cpp_add_templates() writes the header of SOURCE_FOLDER/SUB/NAME.tpl as
// BUILD_FOLDER/SOURCE_FOLDER/tamro2cpp/TARGET/SUB/NAME.h (the folders relative to the top of
// the source and the build) and adds that folder to the target's include folders, which the
// database records.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/text_positions.h"
#include "lsp/workspace_files.h"

namespace tamro::lsp {

// One entry of a compile database.
struct compile_command {
  std::string directory;
  // Absolute.
  std::string file;
  std::vector<std::string> arguments;
};

// The compile_commands.json that clangd reads for a file of the folder: the one in the named
// folder when one is named; otherwise the first in the folder or a folder above it, in each
// looked for also in its build/ folder.
std::optional<std::filesystem::path> find_compile_database(const std::filesystem::path& folder,
                                                           const std::filesystem::path& named_folder = {});

// The commands of a compile database, read by the reader; none when it cannot be read.
std::vector<compile_command> read_compile_database(const std::filesystem::path& database,
                                                   workspace_reader& reader);

// The words of a database's command line, split as clangd splits them where it runs: as a POSIX
// shell splits them (blanks, quotes, backslashes), or on Windows as a program's runtime splits
// its command line (backslashes stand for themselves but before a quote), so that "C:\x\a.cpp"
// stays whole.
std::vector<std::string> split_command_line(std::string_view line, path_style style = native_path_style);

// The path that a file of the build names (UTF-8), lexically normal, with its drive letter in
// capitals as in the paths of the editor's URIs: tools on Windows write "c:/x", "C:/x" and
// "C:\x" alike.
std::filesystem::path build_path(const std::string& name);

// The folders that a command searches for includes (-I, -isystem, -iquote, -idirafter), absolute.
std::vector<std::filesystem::path> include_folders(const compile_command& command);

// Where the build writes the header of a template, and the command of the target that includes it.
struct built_header {
  std::filesystem::path header;
  std::optional<compile_command> command;
};

// The header that tamro2cpp_add_templates() writes for the template in the build of the
// database (the database's folder, its link followed, is the build folder): a header on disk
// first, else where the layout puts it; nothing when no target of the database translates
// templates there. The build's CMake cache and the headers are read by the reader.
std::optional<built_header> find_built_header(const std::filesystem::path& template_path,
                                              const std::filesystem::path& database,
                                              const std::vector<compile_command>& commands,
                                              workspace_reader& reader);

// The command of the database that most likely compiles code beside the template: the one
// whose source file is nearest to it.
std::optional<compile_command> nearest_command(const std::filesystem::path& template_path,
                                               const std::vector<compile_command>& commands);

// The command that reads the header as the command's target does: its source, output and
// dependency files left out, the header read as a C++ header, the runtime's include folder
// added when none of the command's folders holds the runtime's headers, and C++17 when the
// command names no standard.
std::vector<std::string> header_command(const compile_command& command, const std::filesystem::path& header,
                                        const std::string& runtime_include_folder);

// The template line that a line of a header written by tamro2cpp came from, as its line
// directives tell the compiler: the template that the first directive names, the line counted
// on from the nearest directive above. Also the header's line, to compare with the template's.
struct header_origin {
  // As the directive names it: relative to the folder that the tool ran in, or absolute.
  std::filesystem::path template_path;
  // Counted from 0.
  std::uint64_t line = 0;
  std::string header_line;
};

// The origin of the header's line (from 0); nothing for a file that tamro2cpp did not write,
// one without line directives or a line above the first directive. The header is read by the reader.
std::optional<header_origin> origin_in_template(const std::filesystem::path& header, std::uint64_t line,
                                                workspace_reader& reader);

} // namespace tamro::lsp
