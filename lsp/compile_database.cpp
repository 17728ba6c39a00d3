// Finding the compile database, reading it, and the place and command of a template's header.
#include "lsp/compile_database.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

namespace tamro::lsp {

namespace fs = std::filesystem;
using nlohmann::json;

fs::path build_path(const std::string& name) {
  fs::path path = path_of_name(name).lexically_normal();
  const std::string drive = path.root_name().string();
  // Only Windows paths have a drive's name as their root's name.
  if (drive.size() == 2 && drive[1] == ':' && drive[0] >= 'a' && drive[0] <= 'z') {
    std::string capital = name_of_path(path);
    capital[0] = static_cast<char>(capital[0] - 'a' + 'A');
    path = path_of_name(capital);
  }
  return path;
}

namespace {

bool is_file(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// Whether the path is the folder or lies below it, both lexically normal.
bool lies_in(const fs::path& path, const fs::path& folder) {
  const auto [folder_end, path_end] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  (void)path_end;
  return folder_end == folder.end() || (std::next(folder_end) == folder.end() && folder_end->empty());
}

std::size_t depth(const fs::path& path) {
  return static_cast<std::size_t>(std::distance(path.begin(), path.end()));
}

// The top of the source tree that a CMake build folder was configured from.
std::optional<fs::path> source_top(const fs::path& build_folder, workspace_reader& reader) {
  const std::optional<std::string> cache =
      reader.read(build_folder / "CMakeCache.txt", file_kind::build_cache);
  if (!cache) {
    return std::nullopt;
  }
  const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
  for (std::size_t start = 0; start < cache->size();) {
    std::size_t end = cache->find('\n', start);
    if (end == std::string::npos) {
      end = cache->size();
    }
    if (cache->compare(start, key.size(), key) == 0) {
      std::string folder = cache->substr(start + key.size(), end - start - key.size());
      if (!folder.empty() && folder.back() == '\r') {
        folder.pop_back();
      }
      return build_path(folder);
    }
    start = end + 1;
  }
  return std::nullopt;
}

// The file name in the quotes of a line directive, from just after its opening quote: a
// backslash escapes the next byte, as the tool writes names; nothing without the closing quote.
std::optional<std::string> directive_name(std::string_view text, std::size_t start) {
  std::string name;
  for (std::size_t at = start; at < text.size(); ++at) {
    if (text[at] == '"') {
      return name;
    }
    if (text[at] == '\\' && at + 1 < text.size()) {
      ++at;
    }
    name.push_back(text[at]);
  }
  return std::nullopt;
}

// Whether the header's first line directive names the template: by its absolute path, or by a
// relative name that its path ends with. A header without line directives may be anyone's.
bool written_for(const fs::path& header, const fs::path& template_path, workspace_reader& reader) {
  const std::optional<std::string> read = reader.read(header, file_kind::header, 4096);
  if (!read) {
    return false;
  }
  const std::string& head = *read;
  const std::string directive = "\n#line 1 \"";
  const std::size_t start = head.find(directive);
  if (start == std::string::npos) {
    return true;
  }
  const std::optional<std::string> name = directive_name(head, start + directive.size());
  if (!name) {
    return false;
  }
  const fs::path named = build_path(*name);
  if (named.is_absolute()) {
    return named == template_path;
  }
  const fs::path relative = named.relative_path();
  auto path_part = template_path.end();
  for (auto part = relative.end(); part != relative.begin();) {
    --part;
    if (path_part == template_path.begin() || *--path_part != *part) {
      return false;
    }
  }
  return true;
}

} // namespace

std::optional<fs::path> find_compile_database(const fs::path& folder, const fs::path& named_folder) {
  const fs::path name = "compile_commands.json";
  if (!named_folder.empty()) {
    return is_file(named_folder / name) ? std::optional<fs::path>(named_folder / name) : std::nullopt;
  }
  for (fs::path at = folder.lexically_normal();; at = at.parent_path()) {
    for (const fs::path& candidate : {at / name, at / "build" / name}) {
      if (is_file(candidate)) {
        return candidate;
      }
    }
    if (at == at.parent_path() || at.empty()) {
      return std::nullopt;
    }
  }
}

namespace {

// A blank between words of a command line.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The runtime's rule on Windows, which clangd follows there: blanks end a word outside quotes,
// a quote opens or closes them, and two quotes in quotes give one; N backslashes before a quote
// give N/2, and an odd one makes the quote a character of the word; others stand for themselves.
std::vector<std::string> split_windows_command_line(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (is_blank(c) && !quoted) {
      if (in_word) {
        words.push_back(std::move(word));
        word.clear();
        in_word = false;
      }
      continue;
    }
    in_word = true;
    if (c == '\\') {
      const std::size_t end = std::min(line.find_first_not_of('\\', i), line.size());
      const std::size_t count = end - i;
      const bool before_quote = end < line.size() && line[end] == '"';
      word.append(before_quote ? count / 2 : count, '\\');
      if (before_quote && count % 2 == 1) {
        word.push_back('"');
        i = end;
      } else {
        i = end - 1;
      }
    } else if (c == '"') {
      if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
        word.push_back('"');
        ++i;
      } else {
        quoted = !quoted;
      }
    } else {
      word.push_back(c);
    }
  }
  if (in_word) {
    words.push_back(std::move(word));
  }
  return words;
}

} // namespace

std::vector<std::string> split_command_line(std::string_view line, path_style style) {
  if (style == path_style::windows) {
    return split_windows_command_line(line);
  }
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (is_blank(c)) {
      if (in_word) {
        words.push_back(std::move(word));
        word.clear();
        in_word = false;
      }
      continue;
    }
    in_word = true;
    if (c == '\\' && i + 1 < line.size()) {
      word.push_back(line[++i]);
    } else if (c == '\'') {
      const std::size_t end = line.find('\'', i + 1);
      word.append(line.substr(i + 1, end == std::string_view::npos ? std::string_view::npos : end - i - 1));
      i = end == std::string_view::npos ? line.size() : end;
    } else if (c == '"') {
      for (++i; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size() &&
            std::string_view("\"\\$`").find(line[i + 1]) != std::string_view::npos) {
          ++i;
        }
        word.push_back(line[i]);
      }
    } else {
      word.push_back(c);
    }
  }
  if (in_word) {
    words.push_back(std::move(word));
  }
  return words;
}

namespace {

// A file or folder that a command names, relative to its folder.
fs::path in_directory(const compile_command& command, const std::string& name) {
  return build_path(name_of_path(build_path(command.directory) / path_of_name(name)));
}

// The command of one entry of a compile database, if it has one.
std::optional<compile_command> command_of(const json& entry) {
  if (!entry.is_object() || !entry.contains("directory") || !entry["directory"].is_string() ||
      !entry.contains("file") || !entry["file"].is_string()) {
    return std::nullopt;
  }
  compile_command command;
  command.directory = entry["directory"].get<std::string>();
  command.file = name_of_path(in_directory(command, entry["file"].get<std::string>()));
  if (entry.contains("arguments") && entry["arguments"].is_array()) {
    for (const json& word : entry["arguments"]) {
      if (word.is_string()) {
        command.arguments.push_back(word.get<std::string>());
      }
    }
  } else if (entry.contains("command") && entry["command"].is_string()) {
    command.arguments = split_command_line(entry["command"].get<std::string>());
  }
  if (command.arguments.empty()) {
    return std::nullopt;
  }
  return command;
}

} // namespace

std::vector<compile_command> read_compile_database(const fs::path& database, workspace_reader& reader) {
  std::vector<compile_command> commands;
  const std::optional<std::string> text = reader.read(database, file_kind::compile_database);
  if (!text) {
    return commands;
  }
  // Each entry is taken as soon as it is parsed and then dropped, so that a large database is
  // never held whole as JSON values.
  bool is_array = false;
  const json::parser_callback_t take_entry = [&](int depth, json::parse_event_t event, json& parsed) {
    if (depth == 0 && event == json::parse_event_t::array_start) {
      is_array = true;
    }
    if (depth == 1 && is_array && event == json::parse_event_t::object_end) {
      if (std::optional<compile_command> command = command_of(parsed)) {
        commands.push_back(std::move(*command));
      }
      return false;
    }
    return true;
  };
  const json rest = json::parse(*text, take_entry, false);
  if (rest.is_discarded()) {
    commands.clear();
  }
  return commands;
}

std::vector<fs::path> include_folders(const compile_command& command) {
  static const std::string flags[] = {"-I", "-isystem", "-iquote", "-idirafter"};
  std::vector<fs::path> folders;
  const std::vector<std::string>& words = command.arguments;
  for (std::size_t i = 1; i < words.size(); ++i) {
    for (const std::string& flag : flags) {
      if (words[i].compare(0, flag.size(), flag) != 0) {
        continue;
      }
      std::string folder = words[i].substr(flag.size());
      if (folder.empty() && i + 1 < words.size()) {
        folder = words[++i];
      }
      if (!folder.empty()) {
        folders.push_back(in_directory(command, folder));
      }
      break;
    }
  }
  return folders;
}

std::optional<built_header> find_built_header(const fs::path& template_path, const fs::path& database,
                                              const std::vector<compile_command>& commands,
                                              workspace_reader& reader) {
  std::error_code error;
  fs::path build_folder = fs::canonical(database, error).parent_path();
  if (error) {
    build_folder = database.parent_path();
  }
  build_folder = build_path(name_of_path(build_folder));
  const fs::path source = template_path.lexically_normal();
  const std::optional<fs::path> top = source_top(build_folder, reader);
  fs::path stem_header = source.stem();
  stem_header += ".h";

  // The candidates, best first: on disk before not yet built, then the deepest source folder.
  struct candidate {
    fs::path header;
    const compile_command* command;
    bool on_disk;
    std::size_t source_depth;
  };
  // Each include folder once, with the first command that names it: the commands of a target
  // share their folders.
  std::vector<std::pair<fs::path, const compile_command*>> folders;
  std::set<fs::path> seen;
  for (const compile_command& command : commands) {
    for (fs::path& folder : include_folders(command)) {
      if (lies_in(folder, build_folder) && folder != build_folder && seen.insert(folder).second) {
        folders.emplace_back(std::move(folder), &command);
      }
    }
  }
  std::vector<candidate> candidates;
  for (const auto& [folder, command] : folders) {
    const fs::path owner = folder.parent_path();
    if (owner.filename() == "tamro2cpp" && top) {
      // The default output folder: BUILD/SUB/tamro2cpp/TARGET for the templates of SOURCE/SUB.
      const fs::path source_folder =
          (*top / owner.parent_path().lexically_relative(build_folder)).lexically_normal();
      if (lies_in(source, source_folder)) {
        const fs::path relative = source.lexically_relative(source_folder);
        const fs::path header = folder / relative.parent_path() / stem_header;
        candidates.push_back({header, command, is_file(header), depth(source_folder)});
        continue;
      }
    }
    // Any other folder holds the header when one of its name is there and was written for
    // the template (a template outside its target's source folder keeps only its name).
    fs::path relative = stem_header;
    for (auto part = source.parent_path(); depth(relative) <= 4; part = part.parent_path()) {
      const fs::path header = folder / relative;
      if (is_file(header) && written_for(header, source, reader)) {
        candidates.push_back({header, command, true, 0});
        break;
      }
      if (part == part.parent_path() || part.filename().empty()) {
        break;
      }
      relative = part.filename() / relative;
    }
  }
  if (candidates.empty()) {
    return std::nullopt;
  }
  const auto best =
      std::min_element(candidates.begin(), candidates.end(), [](const candidate& a, const candidate& b) {
        return a.on_disk != b.on_disk ? a.on_disk : a.source_depth > b.source_depth;
      });
  return built_header{best->header, *best->command};
}

std::optional<compile_command> nearest_command(const fs::path& template_path,
                                               const std::vector<compile_command>& commands) {
  const fs::path folder = template_path.lexically_normal().parent_path();
  const compile_command* nearest = nullptr;
  std::size_t shared_parts = 0;
  for (const compile_command& command : commands) {
    const fs::path file = path_of_name(command.file).parent_path();
    const auto shared = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
    const auto count = static_cast<std::size_t>(std::distance(folder.begin(), shared.first));
    if (!nearest || count > shared_parts) {
      nearest = &command;
      shared_parts = count;
    }
  }
  return nearest ? std::optional<compile_command>(*nearest) : std::nullopt;
}

std::vector<std::string> header_command(const compile_command& command, const fs::path& header,
                                        const std::string& runtime_include_folder) {
  std::vector<std::string> words;
  const std::vector<std::string>& given = command.arguments;
  for (std::size_t i = 0; i < given.size(); ++i) {
    const std::string& word = given[i];
    if (word == "-o" || word == "-MF" || word == "-MT" || word == "-MQ") {
      ++i;
      continue;
    }
    if (i > 0 && (word == "-c" || word == "-MD" || word == "-MMD" || word == "--" ||
                  (word[0] != '-' && in_directory(command, word) == path_of_name(command.file)))) {
      continue;
    }
    words.push_back(word);
  }
  const std::vector<fs::path> folders = include_folders(command);
  const bool has_runtime = std::any_of(folders.begin(), folders.end(), [](const fs::path& folder) {
    return is_file(folder / "tamro" / "terminal.h");
  });
  if (!has_runtime && !runtime_include_folder.empty()) {
    words.push_back("-I" + runtime_include_folder);
  }
  // The headers need C++17, the default of the compilers that build them but not of every clang.
  if (std::none_of(words.begin(), words.end(), [](const std::string& word) {
        return word.compare(0, 5, "-std=") == 0 || word.compare(0, 5, "/std:") == 0;
      })) {
    words.push_back("-std=gnu++17");
  }
  words.push_back("-xc++-header");
  words.push_back(name_of_path(header));
  return words;
}

std::optional<header_origin> origin_in_template(const fs::path& header, std::uint64_t line,
                                                workspace_reader& reader) {
  const std::optional<std::string> bytes = reader.read(header, file_kind::header);
  if (!bytes) {
    return std::nullopt;
  }
  std::istringstream in(*bytes);
  std::string text;
  if (!std::getline(in, text) || text.rfind("// generated by tamro2cpp", 0) != 0) {
    return std::nullopt;
  }
  const std::string directive = "#line ";
  std::optional<header_origin> origin;
  // The template line of the header's next line, once a directive has named the template.
  std::uint64_t template_line = 0;
  for (std::uint64_t number = 1; number <= line && std::getline(in, text); ++number) {
    if (!text.empty() && text.back() == '\r') {
      text.pop_back();
    }
    if (text.rfind(directive, 0) != 0) {
      if (number == line) {
        if (!origin) {
          return std::nullopt;
        }
        origin->line = template_line;
        origin->header_line = std::move(text);
        return origin;
      }
      ++template_line;
      continue;
    }
    // "#line N", or first "#line 1 "NAME"": the next line is line N of the template.
    std::uint64_t next = 0;
    std::size_t at = directive.size();
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
      next = next * 10 + static_cast<std::uint64_t>(text[at] - '0');
    }
    if (at + 1 < text.size() && text[at] == ' ' && text[at + 1] == '"') {
      if (std::optional<std::string> name = directive_name(text, at + 2)) {
        origin = header_origin{build_path(*name), 0, {}};
      }
    }
    if (next == 0) {
      return std::nullopt;
    }
    template_line = next - 1;
  }
  return std::nullopt;
}

} // namespace tamro::lsp
