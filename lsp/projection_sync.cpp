#include "lsp/projection_sync.h"

#include <algorithm>

#include "lsp/json_fields.h"

namespace tamro::lsp {

using nlohmann::json;

projection_sync::projection_sync(clangd_link& clangd_, const open_documents& documents_,
                                 workspace_reader& reader_, client_outbox& client_,
                                 const client_positions& positions_,
                                 std::function<void(const open_document&)> publish_)
    : clangd(clangd_), documents(documents_), reader(reader_), client(client_), positions(positions_),
      publish(std::move(publish_)) {}

bool projection_sync::set_settings(projection_settings settings) {
  const bool moved = settings.compile_commands_dir != settings_.compile_commands_dir;
  settings_ = std::move(settings);
  clangd.set_compile_commands_dir(settings_.compile_commands_dir);
  return moved;
}

const projection_sync::projected_template* projection_sync::state_of(const std::string& uri) const {
  const auto found = templates.find(uri);
  return found == templates.end() ? nullptr : &found->second;
}

const json& projection_sync::cpp_diagnostics(const std::string& uri) const {
  static const json none = json::array();
  const projected_template* state = state_of(uri);
  return state ? state->cpp_diagnostics : none;
}

const std::vector<cpp_fix>& projection_sync::cpp_fixes(const std::string& uri) const {
  static const std::vector<cpp_fix> none;
  const projected_template* state = state_of(uri);
  return state ? state->cpp_fixes : none;
}

const cpp_projection* projection_sync::projection_of(const std::string& uri) const {
  const projected_template* state = state_of(uri);
  return state && state->projection ? &*state->projection : nullptr;
}

std::int64_t projection_sync::projection_version(const std::string& uri) const {
  const projected_template* state = state_of(uri);
  return state ? state->version : 0;
}

const open_document* projection_sync::template_of_projection(const json& uri) const {
  for (const auto& [template_uri, state] : templates) {
    // clangd may spell the URI of a projection its own way, as on Windows its drive letter.
    if (state.projection && uri.is_string() &&
        same_file_uri(state.projection->uri, uri.get_ref<const std::string&>())) {
      return documents.find_uri(template_uri);
    }
  }
  return nullptr;
}

position_encoding projection_sync::clangd_encoding() const {
  return clangd.utf8_positions() ? position_encoding::utf8 : position_encoding::utf16;
}

const std::vector<compile_command>& projection_sync::compile_commands(const std::filesystem::path& database) {
  std::error_code error;
  const auto modified = std::filesystem::last_write_time(database, error);
  read_database& known = databases[name_of_path(database)];
  if (known.commands.empty() || known.modified != modified) {
    known.modified = modified;
    known.commands = read_compile_database(database, reader);
  }
  return known.commands;
}

void projection_sync::place(const open_document& doc) {
  projected_template& state = templates[doc.uri];
  state.header_path.clear();
  state.header_command = nullptr;
  if (doc.uri.compare(0, 5, "file:") != 0) {
    return;
  }
  const std::filesystem::path template_path = path_of_name(file_path_of(doc.uri));
  const std::optional<std::filesystem::path> database =
      find_compile_database(template_path.parent_path(), path_of_name(settings_.compile_commands_dir));
  if (!database) {
    return;
  }
  const std::vector<compile_command>& commands = compile_commands(*database);
  std::optional<compile_command> command;
  if (std::optional<built_header> built = find_built_header(template_path, *database, commands, reader)) {
    state.header_path = name_of_path(built->header);
    command = std::move(built->command);
  } else {
    command = nearest_command(template_path, commands);
  }
  if (command) {
    const std::string header =
        state.header_path.empty() ? name_of_path(template_path) + ".h" : state.header_path;
    state.header_command =
        json{{"workingDirectory", command->directory},
             {"compilationCommand", header_command(*command, path_of_name(header), runtime_include_folder)}};
  }
}

void projection_sync::changed(const open_document& doc) {
  projected_template& state = templates[doc.uri];
  // A template with an error has no projection, and so no C++ diagnostics.
  if (doc.analysis->problem()) {
    state.cpp_diagnostics = json::array();
    state.cpp_fixes.clear();
  }
  state.stale = true;
  state.used = ++uses;
}

void projection_sync::wanted(const std::string& uri) {
  const auto found = templates.find(uri);
  if (found != templates.end() && found->second.parked) {
    found->second.stale = true;
    found->second.used = ++uses;
  }
}

void projection_sync::make_room(const std::string& uri) {
  for (;;) {
    std::size_t open = 0;
    const open_document* oldest = nullptr;
    for (const auto& [other_uri, other] : templates) {
      if (!other.projection) {
        continue;
      }
      ++open;
      if (other_uri != uri && (!oldest || other.used < templates[oldest->uri].used)) {
        oldest = documents.find_uri(other_uri);
      }
    }
    if (open < most_open || !oldest) {
      return;
    }
    projected_template& state = templates[oldest->uri];
    clangd.send(json{{"method", "textDocument/didClose"},
                     {"params", {{"textDocument", {{"uri", state.projection->uri}}}}}});
    state.projection.reset();
    state.parked = true;
    // The templates that included its projection read the built header again.
    project_includers(*oldest, state);
  }
}

void projection_sync::project_changed() {
  // What clangd has not taken yet is not joined by more: the changed templates wait, so that
  // their newest text goes when clangd reads again.
  if (clangd.backed_up()) {
    return;
  }
  for (const auto& [uri, doc] : documents) {
    if (templates[uri].stale) {
      project(doc);
    }
  }
}

void projection_sync::clangd_started(const json& root_uri, std::int64_t process_id) {
  // A header that no compile database covers is read as the build reads it.
  json flags{"-xc++-header", "-std=c++17"};
  if (!runtime_include_folder.empty()) {
    flags.push_back("-I" + runtime_include_folder);
  }
  clangd.started(root_uri, process_id, json{{"fallbackFlags", std::move(flags)}});
  // A new clangd has nothing open, and the build may have changed since the last. It gets the
  // templates used most recently; the others wait until they are used again.
  std::vector<std::pair<std::uint64_t, const open_document*>> by_use;
  for (const auto& [uri, doc] : documents) {
    projected_template& state = templates[uri];
    state.projection.reset();
    state.sent_command = nullptr;
    place(doc);
    by_use.emplace_back(state.used, &doc);
  }
  std::sort(by_use.begin(), by_use.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (std::size_t i = 0; i < by_use.size(); ++i) {
    projected_template& state = templates[by_use[i].second->uri];
    state.parked = i >= most_open;
    state.stale = false;
    if (!state.parked) {
      project(*by_use[i].second);
    }
  }
}

void projection_sync::closed(const open_document& doc) {
  const auto found = templates.find(doc.uri);
  if (found == templates.end()) {
    return;
  }
  if (found->second.projection) {
    clangd.send(json{{"method", "textDocument/didClose"},
                     {"params", {{"textDocument", {{"uri", found->second.projection->uri}}}}}});
  }
  projected_template state = std::move(found->second);
  templates.erase(found);
  // The templates that included its projection read the built header again.
  state.projection.reset();
  project_includers(doc, state);
}

void projection_sync::withdraw_cpp_diagnostics() {
  for (const auto& [uri, doc] : documents) {
    projected_template& state = templates[uri];
    state.cpp_fixes.clear();
    if (!state.cpp_diagnostics.empty()) {
      state.cpp_diagnostics = json::array();
      publish(doc);
    }
  }
}

void projection_sync::project(const open_document& doc) {
  const bool had_projection = templates[doc.uri].projection.has_value();
  project_alone(doc);
  const projected_template& state = templates[doc.uri];
  if (had_projection || state.projection) {
    project_includers(doc, state);
  }
}

void projection_sync::project_includers(const open_document& doc, const projected_template& state) {
  if (!clangd.reads_open_headers() || state.header_path.empty()) {
    return;
  }
  // The templates that include this one's header see its projection: they are projected again,
  // and a projection that stays the same is still sent as a change, which has clangd read the
  // included projection again.
  const std::string header_name = name_of_path(path_of_name(state.header_path).filename());
  for (const auto& [uri, other] : documents) {
    if (uri != doc.uri && templates[uri].projection &&
        includes_file_named(other.analysis->lines(), header_name)) {
      project_alone(other);
    }
  }
}

std::set<std::string> projection_sync::classes_bound_elsewhere(const open_document& doc) const {
  std::set<std::string> bound;
  if (!clangd.reads_open_headers()) {
    return bound;
  }
  for (const auto& [uri, other] : templates) {
    // Another projection stands for its header only in the place of the built one.
    if (uri == doc.uri || !other.projection || other.header_path.empty() ||
        !includes_file_named(doc.analysis->lines(),
                             name_of_path(path_of_name(other.header_path).filename()))) {
      continue;
    }
    bound.insert(other.bound_classes.begin(), other.bound_classes.end());
  }
  return bound;
}

void projection_sync::project_alone(const open_document& doc) {
  projected_template& state = templates[doc.uri];
  state.stale = false;
  if (!clangd.running()) {
    state.projection.reset();
    state.bound_classes.clear();
    return;
  }
  // A projection, its source map and clangd's copy cost many times a template of short
  // lines; templates are far smaller than this, and a larger one keeps the server's memory
  // a few times the document's size.
  constexpr std::size_t largest_projected_template = std::size_t{1} << 20;
  const bool too_large = doc.analysis->text().size() > largest_projected_template;
  if (too_large && !state.told_too_large) {
    state.told_too_large = true;
    client.show(message_type::info,
                "C++ features are off for " + doc.uri +
                    ": the template is larger than 1 MiB; the template features work as before");
  }
  std::optional<cpp_projection> next =
      too_large ? std::nullopt
                : project_template(*doc.analysis, doc.uri, settings_, state.header_path,
                                   classes_bound_elsewhere(doc));
  // Only a clangd that reads open headers sees this projection from the templates that include it.
  state.bound_classes = next && clangd.reads_open_headers() ? bound_class_names(*doc.analysis, settings_)
                                                            : std::set<std::string>{};
  if (!next && !state.cpp_diagnostics.empty()) {
    // While the template has an error there is no C++ to speak of.
    state.cpp_diagnostics = json::array();
    state.cpp_fixes.clear();
    publish(doc);
  }
  if (state.projection && (!next || next->uri != state.projection->uri)) {
    clangd.send(json{{"method", "textDocument/didClose"},
                     {"params", {{"textDocument", {{"uri", state.projection->uri}}}}}});
    state.projection.reset();
  }
  if (!next) {
    return;
  }
  if (!state.projection) {
    make_room(doc.uri);
  }
  state.parked = false;
  if (!state.header_command.is_null() && state.header_command != state.sent_command) {
    // The projection is read with the flags of the target that includes the built header.
    state.sent_command = state.header_command;
    clangd.send(
        json{{"method", "workspace/didChangeConfiguration"},
             {"params",
              {{"settings",
                {{"compilationDatabaseChanges", {{file_path_of(next->uri), state.header_command}}}}}}}});
  }
  if (state.projection && clangd.ready()) {
    // One edit between what clangd has and the new text: a keystroke costs clangd a small change.
    const text_replacement edit = replacement_between(state.projection->text, next->text, clangd_encoding());
    clangd.send(json{{"method", "textDocument/didChange"},
                     {"params",
                      {{"textDocument", {{"uri", next->uri}, {"version", ++state.version}}},
                       {"contentChanges",
                        {{{"range",
                           {{"start", {{"line", edit.start_line}, {"character", edit.start_column}}},
                            {"end", {{"line", edit.end_line}, {"character", edit.end_column}}}}},
                          {"text", edit.text}}}}}}});
  } else if (state.projection) {
    // Until clangd has said how it counts columns, a change is the whole text.
    clangd.send(json{{"method", "textDocument/didChange"},
                     {"params",
                      {{"textDocument", {{"uri", next->uri}, {"version", ++state.version}}},
                       {"contentChanges", {{{"text", next->text}}}}}}});
  } else {
    state.version = 1;
    clangd.send(
        json{{"method", "textDocument/didOpen"},
             {"params",
              {{"textDocument",
                {{"uri", next->uri}, {"languageId", "cpp"}, {"version", 1}, {"text", next->text}}}}}});
  }
  state.projection = std::move(next);
}

std::optional<std::string> projection_sync::take_diagnostics(const json& params) {
  const open_document* const doc = template_of_projection(member(params, "uri"));
  if (!doc) {
    return std::nullopt;
  }
  projected_template& state = templates[doc->uri];
  // Diagnostics of an earlier text of the projection have no place in this one.
  const json& version = member(params, "version");
  if (version.is_number_integer() && version.get<std::int64_t>() != state.version) {
    return std::nullopt;
  }
  json mapped = json::array();
  std::vector<cpp_fix> fixes;
  const json& diagnostics = member(params, "diagnostics");
  if (diagnostics.is_array()) {
    for (const json& diagnostic : diagnostics) {
      std::optional<json> range = range_in_template(*doc, member(diagnostic, "range"));
      if (!range) {
        continue;
      }
      json entry{
          {"range", std::move(*range)},
          {"severity",
           member(diagnostic, "severity").is_number_integer() ? member(diagnostic, "severity") : json(1)},
          {"source", "clangd"},
          {"message", member(diagnostic, "message").is_string() ? member(diagnostic, "message") : json("")}};
      if (member(diagnostic, "code").is_string() || member(diagnostic, "code").is_number_integer()) {
        entry["code"] = member(diagnostic, "code");
      }
      if (json related = related_information(member(diagnostic, "relatedInformation")); !related.empty()) {
        entry["relatedInformation"] = std::move(related);
      }
      // The expression of a $call{} is copied twice, into its check and its call: one mistake
      // in it is one diagnostic.
      if (std::find(mapped.begin(), mapped.end(), entry) != mapped.end()) {
        continue;
      }
      // The fixes that clangd gives with the diagnostic.
      if (const json& actions = member(diagnostic, "codeActions"); actions.is_array()) {
        for (const json& action : actions) {
          if (std::optional<json> fix = template_action(*doc, action, entry)) {
            fixes.push_back(cpp_fix{entry, std::move(*fix)});
          }
        }
      }
      mapped.push_back(std::move(entry));
    }
  }
  state.cpp_diagnostics = std::move(mapped);
  state.cpp_fixes = std::move(fixes);
  return doc->uri;
}

std::optional<json> projection_sync::range_in_template(const open_document& doc, const json& range) const {
  const json& start = member(range, "start");
  const json& end = member(range, "end");
  // What clangd sends is read with care: a range without whole positions is left out.
  for (const json* position : {&start, &end}) {
    if (!member(*position, "line").is_number_unsigned() ||
        !member(*position, "character").is_number_unsigned()) {
      return std::nullopt;
    }
  }
  const cpp_projection* projection = projection_of(doc.uri);
  if (!projection) {
    return std::nullopt;
  }
  const position_encoding theirs = clangd_encoding();
  const std::size_t begin =
      projection_offset(*projection, index_member(start, "line"), index_member(start, "character"), theirs);
  const std::size_t finish =
      projection_offset(*projection, index_member(end, "line"), index_member(end, "character"), theirs);
  const template_range where = template_range_of(*projection, begin, std::max(begin, finish));
  const line_index& lines = doc.analysis->lines_of_text();
  return where.whole_line ? positions.line_range(lines, where.line)
                          : positions.range(lines, line_span{where.line, where.begin, where.end});
}

std::optional<json> projection_sync::edit_range_in_template(const open_document& doc,
                                                            const json& range) const {
  const cpp_projection* projection = projection_of(doc.uri);
  if (!projection) {
    return std::nullopt;
  }
  const position_encoding theirs = clangd_encoding();
  const json& start = member(range, "start");
  const json& end = member(range, "end");
  const std::size_t begin =
      projection_offset(*projection, index_member(start, "line"), index_member(start, "character"), theirs);
  const std::size_t finish =
      projection_offset(*projection, index_member(end, "line"), index_member(end, "character"), theirs);
  const std::optional<line_span> span = template_span_of(*projection, begin, finish);
  if (!span) {
    return std::nullopt;
  }
  return positions.range(doc.analysis->lines_of_text(), *span);
}

std::optional<json> projection_sync::template_action(const open_document& doc, const json& action,
                                                     const json& diagnostic) const {
  const cpp_projection* projection = projection_of(doc.uri);
  const json& changes = member(member(action, "edit"), "changes");
  if (!projection || !member(action, "title").is_string() || !changes.is_object() || changes.size() != 1 ||
      !changes.contains(projection->uri) || !changes[projection->uri].is_array()) {
    return std::nullopt;
  }
  json edits = json::array();
  for (const json& edit : changes[projection->uri]) {
    std::optional<json> range;
    try {
      range = edit_range_in_template(doc, member(edit, "range"));
    } catch (const invalid_params&) {
    }
    if (!range || !member(edit, "newText").is_string()) {
      return std::nullopt;
    }
    edits.push_back({{"range", std::move(*range)}, {"newText", edit["newText"]}});
  }
  json mapped{{"title", action["title"]},
              {"kind", "quickfix"},
              {"diagnostics", json::array({diagnostic})},
              {"edit", {{"changes", {{doc.uri, std::move(edits)}}}}}};
  if (member(action, "isPreferred").is_boolean()) {
    mapped["isPreferred"] = action["isPreferred"];
  }
  return mapped;
}

json projection_sync::related_information(const json& entries) const {
  json related = json::array();
  if (!entries.is_array()) {
    return related;
  }
  for (const json& entry : entries) {
    const json& location = member(entry, "location");
    const json& uri = member(location, "uri");
    if (!uri.is_string()) {
      continue;
    }
    // An entry in a projection, this one or another template's, points to its template; one
    // in any other file, a user's header, stays there.
    const open_document* const projected = template_of_projection(uri);
    if (!projected) {
      related.push_back(entry);
      continue;
    }
    if (std::optional<json> range = range_in_template(*projected, member(location, "range"))) {
      related.push_back(
          {{"location", {{"uri", projected->uri}, {"range", std::move(*range)}}},
           {"message", member(entry, "message").is_string() ? member(entry, "message") : json("")}});
    }
  }
  return related;
}

} // namespace tamro::lsp
