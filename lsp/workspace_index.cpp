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

// The span of the name after the last "::", or the whole span when there is none. For "ui::button"
// beginning at 10, the "::" is at 2, so the part begins at 10 + 4 = 14.
line_span last_part(const class_reference& reference) {
  const std::size_t colon = reference.name.rfind("::");
  const std::size_t last = colon == std::string::npos ? 0 : colon + 2;
  return line_span{reference.span.line, reference.span.begin + last, reference.span.end};
}

// One source is used: the first of workspaceFolders, rootUri and rootPath with the right type. An
// empty array of workspace folders still counts, and the root is then not looked at.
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
    // Already a path, unlike the two above, so it is not decoded.
    folders_.push_back(member(params, "rootPath").get<std::string>());
  }
  update_reach();
}

void workspace_index::change_folders(const json& params) {
  const json& event = member(params, "event");
  for (const json& folder : member(event, "removed")) {
    const std::string path = file_path_of(string_member(folder, "uri"));
    // Compared as decoded paths, so another escaping of the same URI still matches. Every copy of
    // the path goes, even if it was added twice.
    folders_.erase(std::remove(folders_.begin(), folders_.end(), path), folders_.end());
  }
  // Added after the removals, so a folder in both lists stays.
  for (const json& folder : member(event, "added")) {
    folders_.push_back(file_path_of(string_member(folder, "uri")));
  }
  update_reach();
}

void workspace_index::set_compile_commands_dir(std::string folder) {
  compile_commands_dir = std::move(folder);
  update_reach();
}

// Must run after each change of folders_ or compile_commands_dir, or the reader would judge links
// by the old folders. The compile commands folder is given to the reader alone: links may lead
// into it, but scan lists no templates for it. An empty one is passed over by set_folders.
void workspace_index::update_reach() {
  std::vector<std::string> reached = folders_;
  reached.push_back(compile_commands_dir);
  reader_.set_folders(reached);
}

// Builds a new map from the files found now, taking over the entries of unchanged files, and puts
// it in place of the old one. The reference returned, and pointers into its entries, hold only
// until the next scan.
const std::map<std::string, scanned_file>& workspace_index::scan(const open_documents& documents,
                                                                 const translation_options& options,
                                                                 const client_positions& positions) {
  // With reading off, the entries held so far are given back and the disk is not touched.
  if (!reads_files_) {
    return scanned;
  }
  std::map<std::string, scanned_file> kept;
  // Open documents are taken as the editor holds them, not as saved.
  std::set<std::string> open_paths;
  for (const auto& entry : documents) {
    open_paths.insert(file_path_of(entry.first));
  }
  // The limit is shared by all folders and counts folders and other files too, not only templates.
  for (const workspace_file& file : list_template_files(folders_, reader_, most_scanned_entries)) {
    // Folders may overlap and list a file twice. The second one must be skipped before the lookup
    // below, since its old entry may already have been moved from.
    if (open_paths.count(file.path) > 0 || kept.count(file.path) > 0) {
      continue;
    }
    const auto known = scanned.find(file.path);
    // Same time and same size are taken to mean the same content, which saves reading and
    // analysing the file again.
    if (known != scanned.end() && known->second.modified == file.modified &&
        known->second.size == file.size) {
      kept.emplace(file.path, std::move(known->second));
      continue;
    }
    std::optional<std::string> content = reader_.read(path_of_name(file.path), file_kind::template_file);
    // The file is left out altogether; an entry from an earlier scan is not kept for it.
    if (!content) {
      continue;
    }
    // The analysis lives only for this turn of the loop. What needs its text, such as the ranges,
    // is worked out now and stored in the entry.
    const document_analysis analysis(std::move(*content), file.path, options);
    scanned_file entry{file.modified,
                       file.size,
                       {},
                       analysis.classes(),
                       class_outlines(analysis),
                       {},
                       {},
                       {},
                       class_members_of(analysis, positions)};
    const std::string uri = file_uri_of(file.path);
    for (const class_definition& definition : entry.classes) {
      // Added in the order of the classes: locations[i] belongs to classes[i], and the users of
      // the entry rely on it.
      entry.locations.push_back(
          {{"uri", uri}, {"range", positions.range(analysis.lines_of_text(), definition.name_span)}});
    }
    entry.references = analysis.references();
    for (const class_reference& reference : entry.references) {
      // Both lists run in step with references: the whole name, then its last part.
      entry.reference_locations.push_back(positions.range(analysis.lines_of_text(), reference.span));
      entry.reference_name_ranges.push_back(positions.range(analysis.lines_of_text(), last_part(reference)));
    }
    kept.emplace(file.path, std::move(entry));
  }
  // Entries not taken over end here: files that were deleted, opened in the editor or no longer
  // readable. A file that is closed again is therefore analysed afresh.
  scanned = std::move(kept);
  return scanned;
}

// Gathers the classes of open documents and then of scanned files, with a location at the same
// index for each, and lets best_definitions choose among them. No match gives an empty array.
json workspace_index::definitions(const class_reference& reference, const open_documents& documents,
                                  const translation_options& options, const client_positions& positions) {
  std::vector<class_definition> candidates;
  std::vector<json> locations;
  for (const auto& [uri, other] : documents) {
    for (class_definition& definition : other.analysis->classes()) {
      // The location is made first, as the next statement moves the definition away.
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

// Works in three steps: gather all declarations, find which of them the position means, then
// resolve each reference against the same candidates. The result has the declarations first, then
// the references in open documents, then those in scanned files; it is nothing when the position
// means no class.
std::optional<std::vector<class_occurrence>>
workspace_index::class_occurrences(const open_document& doc, std::size_t line, std::size_t column,
                                   const open_documents& documents, const translation_options& options,
                                   const client_positions& positions) {
  // Every class directive, with its file and place.
  std::vector<class_definition> candidates;
  std::vector<class_occurrence> declarations;
  for (const auto& [uri, other] : documents) {
    for (class_definition& definition : other.analysis->classes()) {
      const json range = positions.range(other.analysis->lines_of_text(), definition.name_span);
      // A declaration has one range for both uses; declarations[i] and candidates[i] describe the
      // same class.
      declarations.push_back(class_occurrence{uri, range, range, true});
      candidates.push_back(std::move(definition));
    }
  }
  // The reference is used again for the references further down, so no other scan may come in
  // between.
  const std::map<std::string, scanned_file>& files = scan(documents, options, positions);
  for (const auto& [path, entry] : files) {
    for (std::size_t i = 0; i < entry.classes.size(); ++i) {
      declarations.push_back(class_occurrence{entry.locations[i]["uri"], entry.locations[i]["range"],
                                              entry.locations[i]["range"], true});
      candidates.push_back(entry.classes[i]);
    }
  }
  // The class meant at the position: the one declared there, or those that the name there means.
  std::vector<std::size_t> meant;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const line_span& span = candidates[i].name_span;
    // The end is included, so a cursor right behind the last letter still means the class.
    if (declarations[i].uri == doc.uri && span.line == line && span.begin <= column && column <= span.end) {
      meant.push_back(i);
    }
  }
  // A declaration at the position wins; the name is looked up as a reference only without one.
  if (meant.empty()) {
    if (const std::optional<class_reference> reference = doc.analysis->reference_at(line, column)) {
      meant = best_definitions(*reference, candidates);
    }
  }
  if (meant.empty()) {
    return std::nullopt;
  }
  // A reference belongs to the result if it shares at least one class with those meant. With meant
  // {2}, a reference that resolves to {2, 5} counts and one that resolves to {1, 4} does not, even
  // if the names are alike.
  const auto means_it = [&](const class_reference& reference) {
    for (std::size_t i : best_definitions(reference, candidates)) {
      if (std::find(meant.begin(), meant.end(), i) != meant.end()) {
        return true;
      }
    }
    return false;
  };
  std::vector<class_occurrence> found;
  for (std::size_t i : meant) {
    found.push_back(declarations[i]);
  }
  for (const auto& [uri, other] : documents) {
    for (const class_reference& reference : other.analysis->references()) {
      if (means_it(reference)) {
        const line_index& text = other.analysis->lines_of_text();
        found.push_back(class_occurrence{uri, positions.range(text, reference.span),
                                         positions.range(text, last_part(reference)), false});
      }
    }
  }
  for (const auto& [path, entry] : files) {
    const std::string uri = file_uri_of(path);
    for (std::size_t i = 0; i < entry.references.size(); ++i) {
      if (means_it(entry.references[i])) {
        found.push_back(
            class_occurrence{uri, entry.reference_locations[i], entry.reference_name_ranges[i], false});
      }
    }
  }
  return found;
}

// The classes given to the family point at their members instead of holding them. Those of open
// documents live in held, which the caller must keep as long as the pointers are used; those of
// files live in scanned, until the next scan.
class_family workspace_index::member_family(const open_documents& documents,
                                            const translation_options& options,
                                            const client_positions& positions,
                                            std::list<std::vector<class_members>>& held) {
  std::vector<family_class> classes;
  for (const auto& [uri, doc] : documents) {
    // A list does not move its elements as it grows, so pointers into the vectors added earlier
    // stay good.
    const std::vector<class_members>& members = held.emplace_back(class_members_of(*doc.analysis, positions));
    const std::vector<class_definition> definitions = doc.analysis->classes();
    // Definitions and members are paired by index; the shorter list sets the end.
    for (std::size_t i = 0; i < definitions.size() && i < members.size(); ++i) {
      classes.push_back(family_class{uri, definitions[i], &members[i]});
    }
  }
  for (const auto& [path, entry] : scan(documents, options, positions)) {
    const std::string uri = file_uri_of(path);
    for (std::size_t i = 0; i < entry.classes.size() && i < entry.members.size(); ++i) {
      classes.push_back(family_class{uri, entry.classes[i], &entry.members[i]});
    }
  }
  return class_family(std::move(classes));
}

std::optional<std::filesystem::path>
workspace_index::find_in_folders(const std::filesystem::path& relative) const {
  // The folders are tried in order, and the first that has the file wins.
  for (const std::string& folder : folders_) {
    std::error_code error;
    // With the error code, a missing or unreadable path gives false instead of throwing, and the
    // search goes on.
    if (std::filesystem::is_regular_file(path_of_name(folder) / relative, error)) {
      return path_of_name(folder) / relative;
    }
  }
  return std::nullopt;
}

} // namespace tamro::lsp
