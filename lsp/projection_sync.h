// The projections of the open templates kept in step with clangd: each valid template's
// projection is opened in clangd, changed by one edit after each change of its text, closed
// with it, and read with the flags of the build's compile database in the place of the header
// that the build writes; clangd's diagnostics of a projection come back at their places in the
// template.
//
//   projection_sync sync(clangd, documents, client, positions);
//   sync.place(doc);              // its compile database and the built header's place
//   sync.changed(doc);            // after each reading of its text
//   sync.project_changed();       // before clangd is written to: didOpen, didChange or didClose
//   sync.take_diagnostics(params) -> the template's URI, whose clangd diagnostics are now these
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lsp/clangd_link.h"
#include "lsp/client_outbox.h"
#include "lsp/client_positions.h"
#include "lsp/compile_database.h"
#include "lsp/cpp_projection.h"
#include "lsp/open_documents.h"
#include "lsp/workspace_files.h"

namespace tamro::lsp {

// A fix of clangd's, mapped to the template: the diagnostic it fixes and the code action.
struct cpp_fix {
  nlohmann::json diagnostic;
  nlohmann::json action;
};

class projection_sync {
public:
  // The projections open in clangd at once: those of the templates used most recently. The
  // others are closed in clangd (it keeps a parsed header of each open one) and keep their last
  // C++ diagnostics until they are edited or asked about again.
  static constexpr std::size_t most_open = 8;

  // The parts it works with, which outlive it; publish is called for a template whose clangd
  // diagnostics were dropped while it was projected.
  projection_sync(clangd_link& clangd, const open_documents& documents, workspace_reader& reader,
                  client_outbox& client, const client_positions& positions,
                  std::function<void(const open_document&)> publish);

  const projection_settings& settings() const { return settings_; }
  // New settings; gives whether the compile database folder moved (every template is then placed again).
  bool set_settings(projection_settings settings);
  // The folder of the runtime's headers, which clangd is given for a header that no compile
  // database covers; empty when not known.
  void set_runtime_include_folder(std::string folder) { runtime_include_folder = std::move(folder); }

  // Finds the place of the template's projection and its command from the compile database.
  void place(const open_document& doc);
  // The template's text was read again: its projection is made again before clangd hears from
  // the server next; a template with an error has no C++ diagnostics.
  void changed(const open_document& doc);
  // Brings the projections of the templates changed since the last call up to date in clangd.
  void project_changed();
  // A request is about the template: one whose projection was closed to make room is opened again.
  void wanted(const std::string& uri);
  // A clangd has started, for the workspace root (a URI or null): it has nothing open, and the
  // build may have changed since the last one.
  void clangd_started(const nlohmann::json& root_uri, std::int64_t process_id);
  // The template was closed: clangd closes its projection, and the templates that included it
  // read the built header again.
  void closed(const open_document& doc);
  // clangd is off for good: its diagnostics of every template are withdrawn.
  void withdraw_cpp_diagnostics();

  // clangd's diagnostics of a projection, mapped to their template; gives the template's URI when
  // they are its diagnostics now.
  std::optional<std::string> take_diagnostics(const nlohmann::json& params);
  // clangd's diagnostics of the template's projection, at their template positions.
  const nlohmann::json& cpp_diagnostics(const std::string& uri) const;
  // clangd's fixes of those diagnostics whose every edit lands in code copied from the template.
  const std::vector<cpp_fix>& cpp_fixes(const std::string& uri) const;

  // The template's projection as clangd has it, and the version clangd knows it by.
  const cpp_projection* projection_of(const std::string& uri) const;
  std::int64_t projection_version(const std::string& uri) const;
  // The open template whose projection clangd knows by the URI, if any.
  const open_document* template_of_projection(const nlohmann::json& uri) const;
  // How clangd counts the columns of its positions.
  position_encoding clangd_encoding() const;
  // A range of a template's projection as clangd gives it, at its place in the template: exact
  // inside copied code, else the line; nothing for a range without whole positions.
  std::optional<nlohmann::json> range_in_template(const open_document& doc,
                                                  const nlohmann::json& range) const;
  // A range of clangd's, as a range of the template when it lies inside one piece of copied code.
  std::optional<nlohmann::json> edit_range_in_template(const open_document& doc,
                                                       const nlohmann::json& range) const;

private:
  // What clangd has open for a template, and where its projection goes.
  struct projected_template {
    // While clangd runs and the template is valid.
    std::optional<cpp_projection> projection;
    std::int64_t version = 0;
    // Whether the text has changed since the projection was made.
    bool stale = false;
    // The path of the header that the build writes, empty for beside the template; and the
    // command for clangd to read it with, null for clangd's own.
    std::string header_path;
    nlohmann::json header_command;
    // The command that clangd was last given for the projection.
    nlohmann::json sent_command;
    // The classes that the projection binds to their types, for the templates that include it.
    std::set<std::string> bound_classes;
    nlohmann::json cpp_diagnostics = nlohmann::json::array();
    std::vector<cpp_fix> cpp_fixes;
    // Whether the client was told that the template is too large to be projected.
    bool told_too_large = false;
    // When it was last changed or asked about, on the sync's own count; and whether its
    // projection was closed in clangd to make room for another.
    std::uint64_t used = 0;
    bool parked = false;
  };

  // Opens, changes or closes the template's projection in clangd to follow its text, and
  // projects again the templates that include it.
  void project(const open_document& doc);
  // The same for the template alone.
  void project_alone(const open_document& doc);
  // Projects again the open templates that include the template's header.
  void project_includers(const open_document& doc, const projected_template& state);
  // Closes the projections of the least recently used templates but the one given, until there is
  // room for one more in clangd.
  void make_room(const std::string& uri);
  // The classes of other open templates whose projections the template's includes read.
  std::set<std::string> classes_bound_elsewhere(const open_document& doc) const;
  // The commands of a compile database, read again when it changed.
  const std::vector<compile_command>& compile_commands(const std::filesystem::path& database);
  // The related information of a clangd diagnostic: entries in a projection mapped to its
  // template, the others as they are.
  nlohmann::json related_information(const nlohmann::json& entries) const;
  // A code action of clangd's for the template's projection, its edits mapped to the template;
  // nothing when an edit does not land in copied code or touches another file.
  std::optional<nlohmann::json> template_action(const open_document& doc, const nlohmann::json& action,
                                                const nlohmann::json& diagnostic) const;
  const projected_template* state_of(const std::string& uri) const;

  clangd_link& clangd;
  const open_documents& documents;
  workspace_reader& reader;
  client_outbox& client;
  const client_positions& positions;
  std::function<void(const open_document&)> publish;
  projection_settings settings_;
  std::string runtime_include_folder;
  std::map<std::string, projected_template> templates;
  std::uint64_t uses = 0;
  struct read_database {
    std::filesystem::file_time_type modified;
    std::vector<compile_command> commands;
  };
  std::map<std::string, read_database> databases;
};

} // namespace tamro::lsp
