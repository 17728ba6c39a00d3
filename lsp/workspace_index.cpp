// The workspace index: the template files under the workspace folders that are not open,
// read again when they change, and the definitions that a class name means among them and
// the open documents.
#include "lsp/workspace_index.h"

#include <algorithm>
#include <set>

#include "lsp/json_fields.h"
#include "lsp/text_positions.h"
#include "lsp/workspace_files.h"

namespace tamro::lsp {

using nlohmann::json;

namespace {

// How many files one scan of the workspace folders looks at, at most.
constexpr std::size_t most_scanned_entries = 20000;

} // namespace

void workspace_index::take_folders(const json& params) {
  const json& workspace_folders = member(params, "workspaceFolders");
  if (workspace_folders.is_array()) {
    for (const json& folder : workspace_folders) {
      const json& uri = member(folder, "uri");
      if (uri.is_string()) {
        folders_.push_back(file_path_of(uri.get<std::string>()));
      }
    }
  } else if (member(params, "rootUri").is_string()) {
    folders_.push_back(file_path_of(member(params, "rootUri").get<std::string>()));
  } else if (member(params, "rootPath").is_string()) {
    folders_.push_back(member(params, "rootPath").get<std::string>());
  }
  update_reach();
}

void workspace_index::change_folders(const json& params) {
  const json& event = member(params, "event");
  for (const json& folder : member(event, "removed")) {
    const std::string path = file_path_of(string_member(folder, "uri"));
    folders_.erase(std::remove(folders_.begin(), folders_.end(), path), folders_.end());
  }
  for (const json& folder : member(event, "added")) {
    folders_.push_back(file_path_of(string_member(folder, "uri")));
  }
  update_reach();
}

void workspace_index::set_compile_commands_dir(std::string folder) {
  compile_commands_dir = std::move(folder);
  update_reach();
}

void workspace_index::update_reach() {
  std::vector<std::string> reached = folders_;
  reached.push_back(compile_commands_dir);
  reader_.set_folders(reached);
}

const std::map<std::string, scanned_file>& workspace_index::scan(const open_documents& documents,
                                                                 const translation_options& options,
                                                                 const client_positions& positions) {
  if (!reads_files_) {
    return scanned;
  }
  std::map<std::string, scanned_file> kept;
  // Open documents are taken as the editor holds them, not as saved.
  std::set<std::string> open_paths;
  for (const auto& entry : documents) {
    open_paths.insert(file_path_of(entry.first));
  }
  for (const workspace_file& file : list_template_files(folders_, reader_, most_scanned_entries)) {
    if (open_paths.count(file.path) > 0 || kept.count(file.path) > 0) {
      continue;
    }
    const auto known = scanned.find(file.path);
    if (known != scanned.end() && known->second.modified == file.modified &&
        known->second.size == file.size) {
      kept.emplace(file.path, std::move(known->second));
      continue;
    }
    std::optional<std::string> content = reader_.read(path_of_name(file.path), file_kind::template_file);
    if (!content) {
      continue;
    }
    const document_analysis analysis(std::move(*content), file.path, options);
    scanned_file entry{file.modified, file.size, {}, analysis.classes(), class_outlines(analysis)};
    const std::string uri = file_uri_of(file.path);
    for (const class_definition& definition : entry.classes) {
      entry.locations.push_back(
          {{"uri", uri}, {"range", positions.range(analysis.lines_of_text(), definition.name_span)}});
    }
    kept.emplace(file.path, std::move(entry));
  }
  scanned = std::move(kept);
  return scanned;
}

json workspace_index::definitions(const class_reference& reference, const open_documents& documents,
                                  const translation_options& options, const client_positions& positions) {
  std::vector<class_definition> candidates;
  std::vector<json> locations;
  for (const auto& [uri, other] : documents) {
    for (class_definition& definition : other.analysis->classes()) {
      locations.push_back(
          {{"uri", uri}, {"range", positions.range(other.analysis->lines_of_text(), definition.name_span)}});
      candidates.push_back(std::move(definition));
    }
  }
  for (const auto& [file, entry] : scan(documents, options, positions)) {
    candidates.insert(candidates.end(), entry.classes.begin(), entry.classes.end());
    locations.insert(locations.end(), entry.locations.begin(), entry.locations.end());
  }
  json result = json::array();
  for (std::size_t i : best_definitions(reference, candidates)) {
    result.push_back(locations[i]);
  }
  return result;
}

std::optional<std::filesystem::path>
workspace_index::find_in_folders(const std::filesystem::path& relative) const {
  for (const std::string& folder : folders_) {
    std::error_code error;
    if (std::filesystem::is_regular_file(std::filesystem::path(folder) / relative, error)) {
      return std::filesystem::path(folder) / relative;
    }
  }
  return std::nullopt;
}

} // namespace tamro::lsp
