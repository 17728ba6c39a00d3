// Finding the file of a program on PATH, by the rules of POSIX systems or of Windows.
#include "lsp/program_search.h"

#include <algorithm>
#include <cctype>

namespace tamro::lsp {

namespace {

bool is_separator(char c, path_style style) {
  return c == '/' || (style == path_style::windows && c == '\\');
}

bool names_a_folder(std::string_view program, path_style style) {
  return std::any_of(program.begin(), program.end(), [&](char c) {
    // "C:clangd" is relative to the current folder of drive C:.
    return is_separator(c, style) || (style == path_style::windows && c == ':');
  });
}

// "/x" on POSIX systems; "C:\x" or "\\server\share" on Windows, where "\x" and "C:x" are
// relative to the current drive or folder.
bool is_absolute(std::string_view path, path_style style) {
  if (style == path_style::posix) {
    return !path.empty() && path[0] == '/';
  }
  const bool drive = path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) &&
                     path[1] == ':' && is_separator(path[2], style);
  const bool share = path.size() >= 2 && is_separator(path[0], style) && is_separator(path[1], style);
  return drive || share;
}

bool ends_with_exe(std::string_view name) {
  constexpr std::string_view suffix = ".exe";
  return name.size() >= suffix.size() &&
         std::equal(suffix.begin(), suffix.end(), name.end() - suffix.size(),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

} // namespace

program_file find_program(std::string_view program, std::string_view search_path, path_style style,
                          const std::function<bool(const std::string&)>& runnable) {
  const std::string given(program);
  // A batch file would run through the command interpreter, which reads the arguments anew.
  const std::string name = style == path_style::windows && !ends_with_exe(given) ? given + ".exe" : given;
  if (names_a_folder(program, style)) {
    if (!is_absolute(program, style)) {
      return {std::nullopt, given + " is neither a bare name nor an absolute path"};
    }
    return runnable(name) ? program_file{name, {}} : program_file{std::nullopt, given + " was not found"};
  }
  const char between = style == path_style::windows ? ';' : ':';
  for (std::size_t start = 0; start <= search_path.size();) {
    std::size_t end = search_path.find(between, start);
    if (end == std::string_view::npos) {
      end = search_path.size();
    }
    std::string_view folder = search_path.substr(start, end - start);
    start = end + 1;
    // Windows allows a folder in quotes, for the ";" that its name may hold.
    if (style == path_style::windows && folder.size() >= 2 && folder.front() == '"' && folder.back() == '"') {
      folder = folder.substr(1, folder.size() - 2);
    }
    if (!is_absolute(folder, style)) {
      continue;
    }
    std::string candidate(folder);
    if (!is_separator(candidate.back(), style)) {
      candidate += style == path_style::windows ? '\\' : '/';
    }
    candidate += name;
    if (runnable(candidate)) {
      return {candidate, {}};
    }
  }
  return {std::nullopt, given + " was not found on PATH"};
}

std::string windows_command_line(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) {
    if (!line.empty()) {
      line += ' ';
    }
    if (!word.empty() && word.find_first_of(" \t\n\v\"") == std::string::npos) {
      line += word;
      continue;
    }
    line += '"';
    std::size_t backslashes = 0;
    for (const char c : word) {
      if (c == '\\') {
        ++backslashes;
        continue;
      }
      // Backslashes stand for themselves except before a quote, where each pair gives one.
      line.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
      backslashes = 0;
      line += c;
    }
    line.append(2 * backslashes, '\\');
    line += '"';
  }
  return line;
}

} // namespace tamro::lsp
