// The template files under the workspace folders that go to definition reads,
// and the reading of one: only regular files, through a link only when its
// target is inside a workspace folder, never waiting on a file, never more than
// a cap of bytes. Whatever cannot be listed or read is left out.
//
//   for (const workspace_file& file : list_template_files({"/src/site"}, 20000)) {
//     std::optional<std::string> text = read_workspace_file(file, 16 << 20);  // nothing: skipped
//   }
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tamro::lsp {

// A template file found under a workspace folder.
struct workspace_file {
  // Where it was found, UTF-8: the name the editor knows it by.
  std::string path;
  // What is read: the path itself, or the target of a link, with no link in it.
  std::filesystem::path target;
  std::filesystem::file_time_type modified;
  std::uintmax_t size = 0;
};

// The ".tpl" files under the folders (UTF-8 paths), hidden folders skipped, at
// most most_entries entries looked at in all.
std::vector<workspace_file> list_template_files(const std::vector<std::string>& folders,
                                                std::size_t most_entries);

// The bytes of a listed file; nothing when it is not a regular file now, is
// larger than largest, or cannot be read at once.
std::optional<std::string> read_workspace_file(const workspace_file& file, std::uintmax_t largest);

} // namespace tamro::lsp
