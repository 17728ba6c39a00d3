// Every file that the server reads from a workspace (templates, compile databases,
// CMake caches, built headers) is read one way: only a regular file, never waiting
// on it, through a link only where the link leads into a workspace folder or the
// compile commands folder (or lies on the way to one), and never more than the cap
// of its kind. A file past its cap is skipped with one notice for the user; whatever
// else cannot be read is skipped quietly.
//
//   workspace_reader reader;
//   reader.set_folders({"/src/site", "/src/site/build"});
//   reader.read("/src/site/build/compile_commands.json", file_kind::compile_database)  -> the bytes
//   reader.read("/src/site/evil.tpl", file_kind::template_file)  -> nothing: a link to /dev/zero
//   reader.take_notices()  -> {"/src/site/huge.tpl was not read: a template larger than 16 MiB"}
//   for (const workspace_file& file : list_template_files({"/src/site"}, reader, 20000)) {
//     reader.read(path_of_name(file.path), file_kind::template_file);
//   }
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tamro::lsp {

// What a file read from a workspace is, which sets its cap.
enum class file_kind { template_file, compile_database, build_cache, header };

class workspace_reader {
public:
  // The folders that links may lead into (UTF-8 paths): the workspace folders and the folder of
  // the compile database that the settings name.
  void set_folders(const std::vector<std::string>& folders);
  // The bytes of the file, or of its first first_bytes only; nothing when it is not a regular
  // file, a link on its way leads elsewhere, it is larger than its kind's cap, or it cannot be
  // read at once.
  std::optional<std::string> read(const std::filesystem::path& path, file_kind kind,
                                  std::size_t first_bytes = SIZE_MAX);
  // The path with its links resolved, when every link on it may be followed; nothing otherwise
  // or when it is not there.
  std::optional<std::filesystem::path> resolved(const std::filesystem::path& path) const;
  // The folders as given.
  const std::vector<std::filesystem::path>& folders() const { return given; }
  // The notices of the files skipped for their size since the last call, once for each file.
  std::vector<std::string> take_notices();

private:
  std::vector<std::filesystem::path> given;
  std::vector<std::filesystem::path> real;
  std::set<std::filesystem::path> noticed;
  std::vector<std::string> notices;
};

// A template file found under a workspace folder.
struct workspace_file {
  // Where it was found, UTF-8: the name the editor knows it by.
  std::string path;
  std::filesystem::file_time_type modified;
  std::uintmax_t size = 0;
};

// The ".tpl" files under the folders (UTF-8 paths), hidden folders skipped, links followed as
// the reader follows them, at most most_entries entries looked at in all.
std::vector<workspace_file> list_template_files(const std::vector<std::string>& folders,
                                                const workspace_reader& reader, std::size_t most_entries);

} // namespace tamro::lsp
