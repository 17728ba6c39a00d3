// The workspace index: the template files under the workspace folders that are not open,
// read again when they change, and the definitions that a class name means among them and
// the open documents.
#include <algorithm>
#include <map>
#include <set>

#include "lsp/json_fields.h"
#include "lsp/language_server.h"
#include "lsp/text_positions.h"
#include "lsp/workspace_files.h"

namespace tamro::lsp {

using nlohmann::json;

namespace {

// How many files one scan of the workspace folders looks at, at most.
constexpr std::size_t most_scanned_entries = 20000;

} // namespace

void language_server::change_folders(const json& params) {
  const json& event = member(params, "event");
  for (const json& folder : member(event, "removed")) {
    const std::string path = file_path_of(string_member(folder, "uri"));
    folders.erase(std::remove(folders.begin(), folders.end(), path), folders.end());
  }
  for (const json& folder : member(event, "added")) {
    folders.push_back(file_path_of(string_member(folder, "uri")));
  }
  update_reach();
}

void language_server::update_reach() {
  std::vector<std::string> reached = folders;
  reached.push_back(projection_settings_.compile_commands_dir);
  workspace.set_folders(reached);
}

void language_server::scan_workspace() {
  if (!read_workspace) {
    return;
  }
  std::map<std::string, scanned_file> kept;
  // Open documents are taken as the editor holds them, not as saved.
  std::set<std::string> open_paths;
  for (const auto& entry : documents) {
    open_paths.insert(file_path_of(entry.first));
  }
  for (const workspace_file& file : list_template_files(folders, workspace, most_scanned_entries)) {
    if (open_paths.count(file.path) > 0 || kept.count(file.path) > 0) {
      continue;
    }
    const auto known = scanned.find(file.path);
    if (known != scanned.end() && known->second.modified == file.modified &&
        known->second.size == file.size) {
      kept.emplace(file.path, std::move(known->second));
      continue;
    }
    std::optional<std::string> content = workspace.read(path_of_name(file.path), file_kind::template_file);
    if (!content) {
      continue;
    }
    const document_analysis analysis(std::move(*content), file.path, options_);
    scanned_file entry{file.modified, file.size, {}, analysis.classes(), class_outlines(analysis)};
    const std::string uri = file_uri_of(file.path);
    for (const class_definition& definition : entry.classes) {
      entry.locations.push_back(
          {{"uri", uri}, {"range", range_of(analysis.lines_of_text(), definition.name_span)}});
    }
    kept.emplace(file.path, std::move(entry));
  }
  scanned = std::move(kept);
}

json language_server::definition(const json& params) {
  const document& doc = find_document(params);
  const std::size_t line = index_member(member(params, "position"), "line");
  const auto reference = doc.analysis->reference_at(line, byte_column(doc, member(params, "position")));
  if (!reference) {
    return nullptr;
  }
  std::vector<class_definition> candidates;
  std::vector<json> locations;
  for (const auto& [uri, other] : documents) {
    for (class_definition& definition : other.analysis->classes()) {
      locations.push_back(
          {{"uri", uri}, {"range", range_of(other.analysis->lines_of_text(), definition.name_span)}});
      candidates.push_back(std::move(definition));
    }
  }
  scan_workspace();
  for (const auto& [file, entry] : scanned) {
    candidates.insert(candidates.end(), entry.classes.begin(), entry.classes.end());
    locations.insert(locations.end(), entry.locations.begin(), entry.locations.end());
  }
  json result = json::array();
  for (std::size_t i : best_definitions(*reference, candidates)) {
    result.push_back(locations[i]);
  }
  return result;
}

} // namespace tamro::lsp
