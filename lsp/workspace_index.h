// The workspace's templates as the server knows them: the workspace folders, the template
// files under them that are not open (read again when they change), and the class
// definitions that a class name means among them and the open documents. A server that
// reads no files (the fuzzer's) sees only the open documents.
//
//   workspace_index workspace(true);
//   workspace.set_folders({"/w"});
//   workspace.scan(documents, options)           -> the templates of /w that are not open, read
//   workspace.definitions(reference, documents, options, positions)   -> the locations of the class
//   workspace.member_family(documents, options, positions, held)      -> every class, for blocks' uses
#pragma once

#include <cstdint>
#include <filesystem>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lsp/client_positions.h"
#include "lsp/completion_context.h"
#include "lsp/member_references.h"
#include "lsp/open_documents.h"
#include "lsp/workspace_files.h"

namespace tamro::lsp {

// The classes of a template file of the workspace that is not open.
struct scanned_file {
  std::filesystem::file_time_type modified;
  std::uintmax_t size = 0;
  std::vector<nlohmann::json> locations;
  std::vector<class_definition> classes;
  // The parent and the member functions of each class, for completion.
  std::vector<class_outline> outlines;
  // The class names of its parent clauses and member directives, and where each and the last
  // part of its name are, in the client's positions.
  std::vector<class_reference> references;
  std::vector<nlohmann::json> reference_locations;
  std::vector<nlohmann::json> reference_name_ranges;
  // The blocks, objects and their uses of each class.
  std::vector<class_members> members;
};

// A place that names a class: its class directive, or a parent clause or member directive that
// means it; the range of the whole name, and of its last part (what a rename replaces).
struct class_occurrence {
  std::string uri;
  nlohmann::json range;
  nlohmann::json name_range;
  bool declaration = false;
};

// The last part of a reference's name: "item" of "widgets::item".
line_span last_part(const class_reference& reference);

class workspace_index {
public:
  explicit workspace_index(bool reads_files) : reads_files_(reads_files) {}

  bool reads_files() const { return reads_files_; }
  // The workspace folders, the first of them the workspace's root.
  const std::vector<std::string>& folders() const { return folders_; }
  // The folders of an initialize request: its workspaceFolders, else its rootUri or rootPath.
  void take_folders(const nlohmann::json& initialize_params);
  // workspace/didChangeWorkspaceFolders.
  void change_folders(const nlohmann::json& params);
  // The folder of the compile database that the settings name, which links may lead into too.
  void set_compile_commands_dir(std::string folder);
  // Every file read from the workspace is read by it.
  workspace_reader& reader() { return reader_; }

  // The template files under the folders that are not open, read again where they changed.
  const std::map<std::string, scanned_file>& scan(const open_documents& documents,
                                                  const translation_options& options,
                                                  const client_positions& positions);
  // The locations of the classes that a class name most likely means, in the open documents and
  // the workspace's files.
  nlohmann::json definitions(const class_reference& reference, const open_documents& documents,
                             const translation_options& options, const client_positions& positions);
  // Every place in the open documents and the workspace's files that names the class whose name
  // is at the byte column of the document's line (in a class directive, a parent clause or a
  // member directive); nothing when no class name is there.
  std::optional<std::vector<class_occurrence>> class_occurrences(const open_document& doc, std::size_t line,
                                                                 std::size_t column,
                                                                 const open_documents& documents,
                                                                 const translation_options& options,
                                                                 const client_positions& positions);
  // The classes of the open documents and of the workspace's files as one family, for the
  // references of blocks and objects; the members of the open documents, read now, are held in
  // `held` for as long as the family is used.
  class_family member_family(const open_documents& documents, const translation_options& options,
                             const client_positions& positions, std::list<std::vector<class_members>>& held);
  // The workspace's file at a path that the build named relative to its folder: the first
  // folder that holds it; nothing when none does.
  std::optional<std::filesystem::path> find_in_folders(const std::filesystem::path& relative) const;

private:
  // The folders that the files read from the workspace may be reached through links into: the
  // workspace folders and the compile database's folder of the settings.
  void update_reach();

  bool reads_files_;
  std::vector<std::string> folders_;
  std::string compile_commands_dir;
  workspace_reader reader_;
  std::map<std::string, scanned_file> scanned;
};

} // namespace tamro::lsp
