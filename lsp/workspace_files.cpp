// Reading the files of a workspace, and listing its templates. A file that a link makes
// appear there may be anything on the machine (a device, a FIFO, a file of another
// project): links are followed only into the reader's folders, and the reading opens
// without blocking and checks what it opened.
#include "lsp/workspace_files.h"

#include <algorithm>
#include <fstream>
#include <system_error>
#include <utility>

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

// The cap of each kind of file, and how a notice names it. A compile database of a large
// project holds many thousands of commands; the others are a few of a template's size.
struct kind_limits {
  file_kind kind;
  const char* name;
  const char* cap_text;
  std::uintmax_t largest;
};
constexpr kind_limits limits_of_kinds[] = {
    {file_kind::template_file, "a template", "16 MiB", std::uintmax_t{16} << 20},
    {file_kind::compile_database, "a compile database", "256 MiB", std::uintmax_t{256} << 20},
    {file_kind::build_cache, "a CMake cache", "16 MiB", std::uintmax_t{16} << 20},
    {file_kind::header, "a header", "64 MiB", std::uintmax_t{64} << 20},
};

const kind_limits& limits_of(file_kind kind) {
  return *std::find_if(std::begin(limits_of_kinds), std::end(limits_of_kinds),
                       [&](const kind_limits& limits) { return limits.kind == kind; });
}

// Whether a path lies inside a folder or is the folder, both lexically normal.
bool is_inside(const fs::path& path, const fs::path& folder) {
  return std::mismatch(folder.begin(), folder.end(), path.begin(), path.end()).first == folder.end();
}

// A folder lexically normal, without a separator at its end.
fs::path normal_folder(const fs::path& folder) {
  fs::path normal = folder.lexically_normal();
  if (normal.filename().empty() && normal.has_relative_path()) {
    normal = normal.parent_path();
  }
  return normal;
}

// What reading a regular file gave: its bytes, or nothing, and then whether for its size.
struct regular_read {
  std::optional<std::string> bytes;
  bool too_large = false;
};

#ifdef _WIN32

regular_read read_regular(const fs::path& target, std::uintmax_t largest, std::size_t first_bytes) {
  std::error_code error;
  if (!fs::is_regular_file(fs::symlink_status(target, error)) || error) {
    return {};
  }
  const bool whole = first_bytes == SIZE_MAX;
  if (whole && (fs::file_size(target, error) > largest || error)) {
    return {std::nullopt, !error};
  }
  std::ifstream input(target, std::ios::binary);
  std::string content;
  char buffer[1 << 16];
  while (content.size() < first_bytes && (input.read(buffer, sizeof buffer) || input.gcount() > 0)) {
    content.append(buffer, static_cast<std::size_t>(input.gcount()));
    if (whole && content.size() > largest) {
      return {std::nullopt, true};
    }
  }
  if (input.bad()) {
    return {};
  }
  if (content.size() > first_bytes) {
    content.resize(first_bytes);
  }
  return {std::move(content)};
}

#else

regular_read read_regular(const fs::path& target, std::uintmax_t largest, std::size_t first_bytes) {
  // Not blocking: a FIFO or a device that a file was swapped for since it was looked at must
  // not hold up the server. Not following a link: the target has none.
  const int descriptor = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) {
    return {};
  }
  const bool whole = first_bytes == SIZE_MAX;
  regular_read result;
  struct stat info {};
  if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(descriptor);
    return result;
  }
  if (whole && static_cast<std::uintmax_t>(info.st_size) > largest) {
    ::close(descriptor);
    result.too_large = true;
    return result;
  }
  std::string content;
  char buffer[1 << 16];
  while (content.size() < first_bytes) {
    const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    // A file that cannot be read at once is skipped; one that grows past the cap as it is
    // read counts as too large.
    if (count < 0) {
      ::close(descriptor);
      return result;
    }
    if (count == 0) {
      break;
    }
    content.append(buffer, static_cast<std::size_t>(count));
    if (whole && content.size() > largest) {
      ::close(descriptor);
      result.too_large = true;
      return result;
    }
  }
  ::close(descriptor);
  if (content.size() > first_bytes) {
    content.resize(first_bytes);
  }
  result.bytes = std::move(content);
  return result;
}

#endif

} // namespace

void workspace_reader::set_folders(const std::vector<std::string>& folders) {
  given.clear();
  real.clear();
  for (const std::string& folder : folders) {
    if (folder.empty()) {
      continue;
    }
    given.push_back(normal_folder(path_of_name(folder)));
    std::error_code error;
    fs::path canonical = fs::canonical(given.back(), error);
    if (!error) {
      real.push_back(std::move(canonical));
    }
  }
}

std::optional<fs::path> workspace_reader::resolved(const fs::path& path) const {
  std::error_code error;
  const fs::path normal = fs::absolute(path, error).lexically_normal();
  if (error) {
    return std::nullopt;
  }
  // The path as given up to the part looked at, and the same with its links resolved; from the
  // root, since a drive's name alone ("C:") names its current folder.
  fs::path walked = normal.root_path();
  fs::path at = walked;
  for (const fs::path& part : normal.relative_path()) {
    walked /= part;
    at /= part;
    const fs::file_status status = fs::symlink_status(at, error);
    if (error || !fs::exists(status)) {
      return std::nullopt;
    }
    if (!fs::is_symlink(status)) {
      continue;
    }
    fs::path target = fs::canonical(at, error);
    if (error) {
      return std::nullopt;
    }
    // A link on the way to a folder is the user's own (a home folder elsewhere, /tmp on some
    // systems); one that leads into a folder stays in what the user opened.
    const bool on_the_way = std::any_of(given.begin(), given.end(),
                                        [&](const fs::path& folder) { return is_inside(folder, walked); });
    const bool leads_in = std::any_of(real.begin(), real.end(),
                                      [&](const fs::path& folder) { return is_inside(target, folder); });
    if (!on_the_way && !leads_in) {
      return std::nullopt;
    }
    at = std::move(target);
  }
  return at;
}

std::optional<std::string> workspace_reader::read(const fs::path& path, file_kind kind,
                                                  std::size_t first_bytes) {
  const std::optional<fs::path> target = resolved(path);
  if (!target) {
    return std::nullopt;
  }
  const kind_limits& limits = limits_of(kind);
  regular_read result = read_regular(*target, limits.largest, first_bytes);
  fs::path named = path.lexically_normal();
  named.make_preferred();
  if (result.too_large && noticed.insert(named).second) {
    notices.push_back(name_of_path(named) + " was not read: " + limits.name + " larger than " +
                      limits.cap_text);
  }
  return std::move(result.bytes);
}

std::vector<std::string> workspace_reader::take_notices() { return std::exchange(notices, {}); }

std::vector<workspace_file> list_template_files(const std::vector<std::string>& folders,
                                                const workspace_reader& reader, std::size_t most_entries) {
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
      if (path.extension() != ".tpl" || (!fs::is_symlink(status) && !fs::is_regular_file(status))) {
        continue;
      }
      const std::optional<fs::path> target = reader.resolved(path);
      if (!target || !fs::is_regular_file(*target, error)) {
        error.clear();
        continue;
      }
      workspace_file file{name_of_path(path), {}, 0};
      file.size = fs::file_size(*target, error);
      file.modified = fs::last_write_time(*target, error);
      if (error) {
        error.clear();
        continue;
      }
      files.push_back(std::move(file));
    }
  }
  return files;
}

} // namespace tamro::lsp
