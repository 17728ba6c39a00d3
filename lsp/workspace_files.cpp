// Listing and reading the template files of the workspace folders. A file that a
// link makes appear there may be anything on the machine (a device, a FIFO, a
// file of another project): the listing follows links only into the folders,
// and the reading opens without blocking and checks what it opened.
#include "lsp/workspace_files.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "lsp/text_positions.h"

#ifndef _WIN32
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tamro::lsp {

namespace fs = std::filesystem;

namespace {

// Whether a path without links or dot parts lies inside a folder of the same kind.
bool is_inside(const fs::path& path, const fs::path& folder) {
  return std::mismatch(folder.begin(), folder.end(), path.begin(), path.end()).first == folder.end();
}

// The target of a link when it is inside one of the folders; nothing otherwise.
std::optional<fs::path> target_inside(const fs::path& link, const std::vector<fs::path>& folders) {
  std::error_code error;
  const fs::path target = fs::canonical(link, error);
  if (error) {
    return std::nullopt;
  }
  for (const fs::path& folder : folders) {
    if (is_inside(target, folder)) {
      return target;
    }
  }
  return std::nullopt;
}

} // namespace

std::vector<workspace_file> list_template_files(const std::vector<std::string>& folders,
                                                std::size_t most_entries) {
  std::vector<fs::path> real_folders;
  for (const std::string& folder : folders) {
    std::error_code error;
    fs::path real = fs::canonical(path_of_name(folder), error);
    if (!error) {
      real_folders.push_back(std::move(real));
    }
  }
  std::vector<workspace_file> files;
  std::size_t entries = 0;
  for (const std::string& folder : folders) {
    std::error_code error;
    fs::recursive_directory_iterator it(path_of_name(folder), fs::directory_options::skip_permission_denied,
                                        error);
    for (; !error && it != fs::recursive_directory_iterator() && entries < most_entries;
         it.increment(error)) {
      ++entries;
      const fs::path& path = it->path();
      const fs::file_status status = it->symlink_status(error);
      if (error) {
        error.clear();
        continue;
      }
      if (fs::is_directory(status)) {
        // Hidden folders hold tools' state (.git, .cache), not templates.
        const std::string name = name_of_path(path.filename());
        if (!name.empty() && name[0] == '.') {
          it.disable_recursion_pending();
        }
        continue;
      }
      if (path.extension() != ".tpl") {
        continue;
      }
      workspace_file file{name_of_path(path), path, {}, 0};
      if (fs::is_symlink(status)) {
        std::optional<fs::path> target = target_inside(path, real_folders);
        if (!target) {
          continue;
        }
        file.target = std::move(*target);
      } else if (!fs::is_regular_file(status)) {
        continue;
      }
      if (!fs::is_regular_file(file.target, error)) {
        error.clear();
        continue;
      }
      file.size = fs::file_size(file.target, error);
      file.modified = fs::last_write_time(file.target, error);
      if (error) {
        error.clear();
        continue;
      }
      files.push_back(std::move(file));
    }
  }
  return files;
}

#ifdef _WIN32

std::optional<std::string> read_workspace_file(const workspace_file& file, std::uintmax_t largest) {
  std::error_code error;
  if (!fs::is_regular_file(fs::symlink_status(file.target, error)) || error ||
      fs::file_size(file.target, error) > largest || error) {
    return std::nullopt;
  }
  std::ifstream input(file.target, std::ios::binary);
  std::string content;
  char buffer[1 << 16];
  while (input.read(buffer, sizeof buffer) || input.gcount() > 0) {
    content.append(buffer, static_cast<std::size_t>(input.gcount()));
    if (content.size() > largest) {
      return std::nullopt;
    }
  }
  if (input.bad()) {
    return std::nullopt;
  }
  return content;
}

#else

std::optional<std::string> read_workspace_file(const workspace_file& file, std::uintmax_t largest) {
  // Not blocking: a FIFO or a device that a file was swapped for since the listing
  // must not hold up the server. Not following a link: the target has none.
  const int descriptor =
      ::open(file.target.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) {
    return std::nullopt;
  }
  std::optional<std::string> content;
  struct stat info {};
  if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<std::uintmax_t>(info.st_size) <= largest) {
    content.emplace();
    char buffer[1 << 16];
    for (;;) {
      const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
      if (count < 0 && errno == EINTR) {
        continue;
      }
      // A file that cannot be read at once, or grows past the cap while read, is skipped.
      if (count < 0 || content->size() + static_cast<std::size_t>(count) > largest) {
        content.reset();
        break;
      }
      if (count == 0) {
        break;
      }
      content->append(buffer, static_cast<std::size_t>(count));
    }
  }
  ::close(descriptor);
  return content;
}

#endif

} // namespace tamro::lsp
