// The protocol's dispatch: the lifecycle of the session, the requests and notifications
// routed to their answers, the open documents kept in step with the editor, and the
// settings. The answers about one document are in document_features.cpp, those that
// look across the workspace in workspace_index.cpp.
#include "lsp/language_server.h"

#include <algorithm>
#include <new>

#include "lsp/json_fields.h"

#ifndef TAMRO2CPP_VERSION
#define TAMRO2CPP_VERSION "unknown"
#endif

namespace tamro::lsp {

using nlohmann::json;

std::vector<outgoing_message> language_server::take_output() {
  // A file of the workspace skipped for its size leaves a feature without it: the user is told.
  for (std::string& notice : workspace.take_notices()) {
    send(json{{"method", "window/showMessage"}, {"params", {{"type", 2}, {"message", std::move(notice)}}}});
  }
  std::vector<outgoing_message> taken;
  taken.swap(output);
  return taken;
}

void language_server::send(json message, std::string key) {
  message["jsonrpc"] = "2.0";
  // Text from a document may hold bytes that are not UTF-8; they go out replaced.
  output.push_back(
      outgoing_message{message.dump(-1, ' ', false, json::error_handler_t::replace), std::move(key)});
}

void language_server::reply(const json& id, json result) {
  send(json{{"id", id}, {"result", std::move(result)}});
}

void language_server::reply_error(const json& id, int code, const std::string& message) {
  send(json{{"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

void language_server::framing_fault(std::string_view reason) {
  reply_error(nullptr, error_code::parse_error, std::string(reason));
}

void language_server::take_frame(frame_event event) {
  if (event.what == frame_event::kind::message) {
    json message = json::parse(event.text.begin(), event.text.end(), nullptr, false);
    std::string().swap(event.text);
    handle_parsed(message);
  } else if (event.what == frame_event::kind::fault) {
    framing_fault(event.text);
  }
  // A message over the limit ends the stream; the loop reports it.
}

void language_server::handle(std::string_view body) {
  json message = json::parse(body.begin(), body.end(), nullptr, false);
  handle_parsed(message);
}

void language_server::handle_parsed(json& message) {
  if (message.is_discarded()) {
    reply_error(nullptr, error_code::parse_error, "Invalid JSON");
    return;
  }
  try {
    dispatch(message);
  } catch (const std::bad_alloc&) {
    const json& id = member(message, "id");
    if (id.is_number_integer() || id.is_string()) {
      reply_error(id, error_code::internal_error, "Not enough memory");
    }
  }
}

void language_server::dispatch(const json& message) {
  if (!message.is_object()) {
    reply_error(nullptr, error_code::invalid_request, "A message must be a JSON object");
    return;
  }
  const json& id = member(message, "id");
  const json& method = member(message, "method");
  const bool has_id = message.contains("id");
  if (has_id && !id.is_number_integer() && !id.is_string()) {
    reply_error(nullptr, error_code::invalid_request, "Invalid request id");
    return;
  }
  if (!method.is_string()) {
    // A response to a request of the server's, which sends none: nothing to do.
    if (has_id && (message.contains("result") || message.contains("error"))) {
      return;
    }
    reply_error(has_id ? id : json(nullptr), error_code::invalid_request, "Missing method");
    return;
  }
  const std::string& name = method.get_ref<const std::string&>();
  const json& params = member(message, "params");
  if (!params.is_null() && !params.is_object() && !params.is_array()) {
    if (has_id) {
      reply_error(id, error_code::invalid_request, "Parameters must be an object or an array");
    }
    return;
  }
  if (has_id) {
    request(id, name, params);
  } else {
    notification(name, params);
  }
}

void language_server::request(const json& id, const std::string& method, const json& params) {
  if (!initialized_ && method != "initialize") {
    reply_error(id, error_code::server_not_initialized, "The server has not been initialized");
    return;
  }
  if (shutdown_) {
    reply_error(id, error_code::invalid_request, "The server has been shut down");
    return;
  }
  if (!client_reading && method != "shutdown") {
    reply_error(id, error_code::request_failed, "client not reading");
    return;
  }
  // A request about a template's C++ sees the projection of its text as it stands.
  project_changed();
  try {
    if (method == "initialize") {
      if (initialized_) {
        reply_error(id, error_code::invalid_request, "The server has been initialized already");
        return;
      }
      reply(id, initialize(params));
    } else if (method == "shutdown") {
      shutdown_ = true;
      reply(id, nullptr);
    } else if (method == "textDocument/documentSymbol") {
      reply(id, document_symbols(params));
    } else if (method == "textDocument/foldingRange") {
      reply(id, folding_ranges(params));
    } else if (method == "textDocument/definition") {
      // A class name of a parent clause or a member directive is the server's to answer: it
      // knows the templates of the workspace, clangd only the headers it was given, and clangd
      // answers a name it cannot resolve with a textual guess.
      json own = definition(params);
      if (own.is_null()) {
        answer_with_clangd(id, method, params, std::move(own));
      } else {
        reply(id, std::move(own));
      }
    } else if (method == "textDocument/hover") {
      answer_with_clangd(id, method, params, cpp_hover(params));
    } else if (method == "textDocument/completion") {
      answer_with_clangd(
          id, method, params,
          json{{"isIncomplete", false},
               {"items", template_completion(find_document(params), member(params, "position"))}});
    } else if (method == "textDocument/signatureHelp") {
      find_document(params);
      answer_with_clangd(id, method, params, nullptr);
    } else {
      reply_error(id, error_code::method_not_found, "Unknown method: " + method);
    }
  } catch (const invalid_params& error) {
    reply_error(id, error_code::invalid_params, error.what());
  } catch (const json::exception& error) {
    reply_error(id, error_code::invalid_params, error.what());
  }
}

void language_server::notification(const std::string& method, const json& params) {
  if (method == "exit") {
    exit_requested_ = true;
    return;
  }
  if (!initialized_ || shutdown_) {
    return;
  }
  try {
    if (method == "textDocument/didOpen") {
      open(params);
    } else if (method == "textDocument/didChange") {
      change(params);
    } else if (method == "textDocument/didSave") {
      save(params);
    } else if (method == "textDocument/didClose") {
      close(params);
    } else if (method == "workspace/didChangeConfiguration") {
      configure(member(params, "settings"));
    } else if (method == "workspace/didChangeWorkspaceFolders") {
      change_folders(params);
    } else if (method == "$/cancelRequest") {
      cancel(params);
    }
    // Every other notification, "initialized" among them, needs nothing.
  } catch (const invalid_params&) {
  } catch (const json::exception&) {
  }
}

json language_server::initialize(const json& params) {
  const json& capabilities = member(params, "capabilities");
  const json& encodings = member(member(capabilities, "general"), "positionEncodings");
  if (encodings.is_array() && std::find(encodings.begin(), encodings.end(), "utf-8") != encodings.end()) {
    encoding = position_encoding::utf8;
  }
  const json& formats = member(member(member(capabilities, "textDocument"), "hover"), "contentFormat");
  if (formats.is_array() && !formats.empty()) {
    markdown_hover = std::find(formats.begin(), formats.end(), "markdown") != formats.end();
  }
  clangd.set_markdown_hover(markdown_hover);
  snippet_completion =
      member(member(member(member(capabilities, "textDocument"), "completion"), "completionItem"),
             "snippetSupport") == true;
  const json& workspace_folders = member(params, "workspaceFolders");
  if (workspace_folders.is_array()) {
    for (const json& folder : workspace_folders) {
      const json& uri = member(folder, "uri");
      if (uri.is_string()) {
        folders.push_back(file_path_of(uri.get<std::string>()));
      }
    }
  } else if (member(params, "rootUri").is_string()) {
    folders.push_back(file_path_of(member(params, "rootUri").get<std::string>()));
  } else if (member(params, "rootPath").is_string()) {
    folders.push_back(member(params, "rootPath").get<std::string>());
  }
  // No document is open yet, so the settings change nothing but the options.
  configure(member(params, "initializationOptions"));
  update_reach();
  // The program to run and its arguments come from the client's own settings only, never from the settings
  // that a workspace's files can change later.
  if (auto program = string_setting(member(params, "initializationOptions"), "clangd.path")) {
    clangd.set_program(std::move(*program));
  }
  if (auto words = string_list_setting(member(params, "initializationOptions"), "clangd.arguments")) {
    clangd.set_user_arguments(std::move(*words));
  }
  initialized_ = true;
  return json{{"capabilities",
               {{"positionEncoding", encoding == position_encoding::utf8 ? "utf-8" : "utf-16"},
                {"textDocumentSync", {{"openClose", true}, {"change", 1}, {"save", {{"includeText", true}}}}},
                {"documentSymbolProvider", true},
                {"foldingRangeProvider", true},
                {"definitionProvider", true},
                {"hoverProvider", true},
                {"completionProvider", {{"triggerCharacters", {"$", "."}}}},
                {"signatureHelpProvider", {{"triggerCharacters", {"(", ","}}}},
                {"workspace", {{"workspaceFolders", {{"supported", true}, {"changeNotifications", true}}}}}}},
              {"serverInfo", {{"name", "tamro2cpp-lsp"}, {"version", TAMRO2CPP_VERSION}}}};
}

void language_server::analyze(document& doc, std::string text) {
  doc.analysis.reset();
  doc.analysis = std::make_unique<document_analysis>(std::move(text), file_path_of(doc.uri), options_);
  // A template with an error has no projection, and so no C++ diagnostics.
  if (doc.analysis->problem()) {
    doc.cpp_diagnostics = json::array();
  }
  publish(doc);
  doc.projection_stale = true;
}

void language_server::project_changed() {
  for (auto& [uri, doc] : documents) {
    if (doc.projection_stale) {
      project(doc);
    }
  }
}

std::vector<std::string> language_server::take_clangd_output() {
  project_changed();
  return clangd.take_outgoing();
}

void language_server::publish(const document& doc) {
  json diagnostics = json::array();
  if (const auto& problem = doc.analysis->problem()) {
    const auto line = static_cast<std::size_t>(problem->line_number > 0 ? problem->line_number - 1 : 0);
    diagnostics.push_back({{"range", line_range(doc.analysis->lines_of_text(), line)},
                           {"severity", 1},
                           {"source", "tamro2cpp"},
                           {"message", problem->message}});
  }
  for (const json& diagnostic : doc.cpp_diagnostics) {
    diagnostics.push_back(diagnostic);
  }
  send(
      json{{"method", "textDocument/publishDiagnostics"},
           {"params", {{"uri", doc.uri}, {"version", doc.version}, {"diagnostics", std::move(diagnostics)}}}},
      doc.uri);
}

void language_server::open(const json& params) {
  const json& item = member(params, "textDocument");
  const std::string& uri = string_member(item, "uri");
  std::string text = take_string(item, "text");
  document& doc = documents[uri];
  doc.uri = uri;
  doc.version = member(item, "version").is_number_integer() ? member(item, "version").get<std::int64_t>() : 0;
  place_projection(doc);
  analyze(doc, std::move(text));
  clangd.want();
  report_clangd();
}

const language_server::document* language_server::document_of_projection(const json& uri) const {
  if (!uri.is_string()) {
    return nullptr;
  }
  const std::string& name = uri.get_ref<const std::string&>();
  const auto found = std::find_if(documents.begin(), documents.end(), [&](const auto& entry) {
    return entry.second.projection && entry.second.projection->uri == name;
  });
  return found == documents.end() ? nullptr : &found->second;
}

language_server::document& language_server::find_document(const json& params) {
  const std::string& uri = string_member(member(params, "textDocument"), "uri");
  const auto found = documents.find(uri);
  if (found == documents.end()) {
    throw invalid_params("Document is not open: " + uri);
  }
  return found->second;
}

void language_server::change(const json& params) {
  document& doc = find_document(params);
  const json& changes = member(params, "contentChanges");
  if (!changes.is_array()) {
    throw invalid_params("Missing contentChanges");
  }
  // The server asks for whole documents: a change of a range, which would cost a
  // pass over the document for each edit, is refused and changes nothing.
  for (const json& change : changes) {
    string_member(change, "text");
    if (member(change, "range").is_object()) {
      send(json{{"method", "window/showMessage"},
                {"params",
                 {{"type", 1},
                  {"message", "tamro2cpp-lsp takes whole documents: a change of a range was refused, and " +
                                  doc.uri + " is kept as it was"}}}},
           // One unsent refusal for a document says all that a second would.
           "refused " + doc.uri);
      return;
    }
  }
  // The last whole text is the document; earlier ones are not copied.
  std::string text = changes.empty() ? doc.analysis->text() : take_string(changes.back(), "text");
  const json& version = member(member(params, "textDocument"), "version");
  if (version.is_number_integer()) {
    doc.version = version.get<std::int64_t>();
  }
  analyze(doc, std::move(text));
}

void language_server::save(const json& params) {
  document& doc = find_document(params);
  const json& text = member(params, "text");
  // A save is when a build may have run: the built header may be there now.
  place_projection(doc);
  analyze(doc, text.is_string() ? text.get<std::string>() : doc.analysis->text());
}

void language_server::close(const json& params) {
  const std::string& uri = string_member(member(params, "textDocument"), "uri");
  const auto found = documents.find(uri);
  if (found != documents.end() && found->second.projection) {
    clangd.send(json{{"method", "textDocument/didClose"},
                     {"params", {{"textDocument", {{"uri", found->second.projection->uri}}}}}});
  }
  std::optional<document> closed;
  if (found != documents.end()) {
    closed = std::move(found->second);
    documents.erase(found);
    // The templates that included its projection read the built header again.
    closed->projection.reset();
    project_includers(*closed);
  }
  if (closed) {
    send(json{{"method", "textDocument/publishDiagnostics"},
              {"params", {{"uri", uri}, {"diagnostics", json::array()}}}},
         uri);
  }
}

void language_server::configure(const json& settings) {
  const translation_options before = options_;
  if (auto strict = flag_setting(settings, "strict")) {
    options_.strict = *strict;
  }
  if (auto report = flag_setting(settings, "reportExceptions")) {
    options_.report_exceptions = *report;
  }
  if (auto directives = flag_setting(settings, "lineDirectives")) {
    options_.line_directives = *directives;
  }
  if (auto html = flag_setting(settings, "html")) {
    options_.html = *html;
  }
  const projection_settings projected_before = projection_settings_;
  if (auto folder = string_setting(settings, "compileCommandsDir")) {
    // A relative folder is the workspace's.
    std::filesystem::path path = *folder;
    if (!path.empty() && path.is_relative() && !folders.empty()) {
      path = std::filesystem::path(folders.front()) / path;
    }
    projection_settings_.compile_commands_dir = path.lexically_normal().string();
    clangd.set_compile_commands_dir(projection_settings_.compile_commands_dir);
    update_reach();
  }
  if (auto types = string_map_setting(settings, "dataTypes")) {
    projection_settings_.data_types = std::move(*types);
  }
  if (auto serializer = string_setting(settings, "serializer")) {
    projection_settings_.serializer_type = serializer->empty() ? default_serializer_type : *serializer;
  }
  const bool moved = projection_settings_.compile_commands_dir != projected_before.compile_commands_dir;
  if (options_.strict == before.strict && options_.report_exceptions == before.report_exceptions &&
      options_.line_directives == before.line_directives && options_.html == before.html &&
      projection_settings_ == projected_before) {
    return;
  }
  for (auto& [uri, doc] : documents) {
    if (moved) {
      place_projection(doc);
    }
    analyze(doc, doc.analysis->text());
  }
}

const std::vector<compile_command>& language_server::compile_commands(const std::filesystem::path& database) {
  std::error_code error;
  const auto modified = std::filesystem::last_write_time(database, error);
  read_database& known = databases[database.string()];
  if (known.commands.empty() || known.modified != modified) {
    known.modified = modified;
    known.commands = read_compile_database(database, workspace);
  }
  return known.commands;
}

void language_server::place_projection(document& doc) {
  doc.header_path.clear();
  doc.header_command = nullptr;
  if (doc.uri.compare(0, 5, "file:") != 0) {
    return;
  }
  const std::filesystem::path template_path = file_path_of(doc.uri);
  const std::optional<std::filesystem::path> database =
      find_compile_database(template_path.parent_path(), projection_settings_.compile_commands_dir);
  if (!database) {
    return;
  }
  const std::vector<compile_command>& commands = compile_commands(*database);
  std::optional<compile_command> command;
  if (std::optional<built_header> built = find_built_header(template_path, *database, commands, workspace)) {
    doc.header_path = built->header.string();
    command = std::move(built->command);
  } else {
    command = nearest_command(template_path, commands);
  }
  if (command) {
    const std::string header = doc.header_path.empty() ? template_path.string() + ".h" : doc.header_path;
    doc.header_command =
        json{{"workingDirectory", command->directory},
             {"compilationCommand", header_command(*command, header, runtime_include_folder)}};
  }
}

void language_server::clangd_started(std::int64_t process_id) {
  // A header that no compile database covers is read as the build reads it.
  json flags{"-xc++-header", "-std=c++17"};
  if (!runtime_include_folder.empty()) {
    flags.push_back("-I" + runtime_include_folder);
  }
  clangd.started(folders.empty() ? json(nullptr) : json(file_uri_of(folders.front())), process_id,
                 json{{"fallbackFlags", std::move(flags)}});
  // A new clangd has nothing open, and the build may have changed since the last.
  for (auto& [uri, doc] : documents) {
    doc.projection.reset();
    doc.sent_command = nullptr;
    place_projection(doc);
  }
  for (auto& [uri, doc] : documents) {
    project(doc);
  }
}

void language_server::project(document& doc) {
  const bool had_projection = doc.projection.has_value();
  project_alone(doc);
  if (had_projection || doc.projection) {
    project_includers(doc);
  }
}

void language_server::project_includers(const document& doc) {
  if (!clangd.reads_open_headers() || doc.header_path.empty()) {
    return;
  }
  // The templates that include this one's header see its projection: they are projected again,
  // and a projection that stays the same is still sent as a change, which has clangd read the
  // included projection again.
  const std::string header_name = std::filesystem::path(doc.header_path).filename().string();
  for (auto& [uri, other] : documents) {
    if (&other != &doc && other.projection && includes_file_named(other.analysis->lines(), header_name)) {
      project_alone(other);
    }
  }
}

std::set<std::string> language_server::classes_bound_elsewhere(const document& doc) const {
  std::set<std::string> bound;
  if (!clangd.reads_open_headers()) {
    return bound;
  }
  for (const auto& [uri, other] : documents) {
    // Another projection stands for its header only in the place of the built one.
    if (&other == &doc || !other.projection || other.header_path.empty() ||
        !includes_file_named(doc.analysis->lines(),
                             std::filesystem::path(other.header_path).filename().string())) {
      continue;
    }
    bound.insert(other.bound_classes.begin(), other.bound_classes.end());
  }
  return bound;
}

void language_server::project_alone(document& doc) {
  doc.projection_stale = false;
  if (!clangd.running()) {
    doc.projection.reset();
    doc.bound_classes.clear();
    return;
  }
  // A projection, its source map and clangd's copy cost many times a template of short
  // lines; templates are far smaller than this, and a larger one keeps the server's memory
  // a few times the document's size.
  constexpr std::size_t largest_projected_template = std::size_t{1} << 20;
  const bool too_large = doc.analysis->text().size() > largest_projected_template;
  if (too_large && !doc.told_too_large) {
    doc.told_too_large = true;
    send(json{
        {"method", "window/showMessage"},
        {"params",
         {{"type", 3},
          {"message", "C++ features are off for " + doc.uri +
                          ": the template is larger than 1 MiB; the template features work as before"}}}});
  }
  std::optional<cpp_projection> next = too_large
                                           ? std::nullopt
                                           : project_template(*doc.analysis, doc.uri, projection_settings_,
                                                              doc.header_path, classes_bound_elsewhere(doc));
  // Only a clangd that reads open headers sees this projection from the templates that include it.
  doc.bound_classes = next && clangd.reads_open_headers()
                          ? bound_class_names(*doc.analysis, projection_settings_)
                          : std::set<std::string>{};
  if (!next && !doc.cpp_diagnostics.empty()) {
    // While the template has an error there is no C++ to speak of.
    doc.cpp_diagnostics = json::array();
    publish(doc);
  }
  if (doc.projection && (!next || next->uri != doc.projection->uri)) {
    clangd.send(json{{"method", "textDocument/didClose"},
                     {"params", {{"textDocument", {{"uri", doc.projection->uri}}}}}});
    doc.projection.reset();
  }
  if (!next) {
    return;
  }
  if (!doc.header_command.is_null() && doc.header_command != doc.sent_command) {
    // The projection is read with the flags of the target that includes the built header.
    doc.sent_command = doc.header_command;
    clangd.send(json{
        {"method", "workspace/didChangeConfiguration"},
        {"params",
         {{"settings", {{"compilationDatabaseChanges", {{file_path_of(next->uri), doc.header_command}}}}}}}});
  }
  if (doc.projection && clangd.ready()) {
    // One edit between what clangd has and the new text: a keystroke costs clangd a small change.
    const text_replacement edit =
        replacement_between(doc.projection->text, next->text,
                            clangd.utf8_positions() ? position_encoding::utf8 : position_encoding::utf16);
    clangd.send(json{{"method", "textDocument/didChange"},
                     {"params",
                      {{"textDocument", {{"uri", next->uri}, {"version", ++doc.projection_version}}},
                       {"contentChanges",
                        {{{"range",
                           {{"start", {{"line", edit.start_line}, {"character", edit.start_column}}},
                            {"end", {{"line", edit.end_line}, {"character", edit.end_column}}}}},
                          {"text", edit.text}}}}}}});
  } else if (doc.projection) {
    // Until clangd has said how it counts columns, a change is the whole text.
    clangd.send(json{{"method", "textDocument/didChange"},
                     {"params",
                      {{"textDocument", {{"uri", next->uri}, {"version", ++doc.projection_version}}},
                       {"contentChanges", {{{"text", next->text}}}}}}});
  } else {
    doc.projection_version = 1;
    clangd.send(
        json{{"method", "textDocument/didOpen"},
             {"params",
              {{"textDocument",
                {{"uri", next->uri}, {"languageId", "cpp"}, {"version", 1}, {"text", next->text}}}}}});
  }
  doc.projection = std::move(next);
}

void language_server::clangd_not_started(const std::string& reason) {
  clangd.not_started(reason);
  report_clangd();
}

void language_server::clangd_ended(const std::string& description,
                                   std::chrono::steady_clock::time_point now) {
  clangd.ended(description, now);
  answer_pending();
  report_clangd();
}

void language_server::take_clangd_frame(const frame_event& event) {
  if (event.what != frame_event::kind::message) {
    return;
  }
  const json message = json::parse(event.text, nullptr, false);
  if (message.is_discarded()) {
    return;
  }
  // What clangd says is mapped through the projections of the templates as they stand: those
  // of an earlier text are made again first, and what is about them no longer matches.
  project_changed();
  if (member(message, "method") == "textDocument/publishDiagnostics") {
    take_cpp_diagnostics(member(message, "params"));
    return;
  }
  // An answer to a request passed on for the client.
  const json& id = member(message, "id");
  if (!message.contains("method") && id.is_number_integer()) {
    const auto found = pending.find(id.get<std::int64_t>());
    if (found != pending.end()) {
      const pending_request request = std::move(found->second);
      pending.erase(found);
      take_clangd_answer(request, message);
      return;
    }
  }
  clangd.receive(message);
}

void language_server::take_cpp_diagnostics(const json& params) {
  document* const found = document_of_projection(member(params, "uri"));
  if (!found) {
    return;
  }
  document& doc = *found;
  // Diagnostics of an earlier text of the projection have no place in this one.
  const json& version = member(params, "version");
  if (version.is_number_integer() && version.get<std::int64_t>() != doc.projection_version) {
    return;
  }
  json mapped = json::array();
  const json& diagnostics = member(params, "diagnostics");
  if (diagnostics.is_array()) {
    for (const json& diagnostic : diagnostics) {
      std::optional<json> range = template_range_json(doc, member(diagnostic, "range"));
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
      if (std::find(mapped.begin(), mapped.end(), entry) == mapped.end()) {
        mapped.push_back(std::move(entry));
      }
    }
  }
  doc.cpp_diagnostics = std::move(mapped);
  publish(doc);
}

std::optional<json> language_server::template_range_json(const document& doc, const json& range) const {
  const json& start = member(range, "start");
  const json& end = member(range, "end");
  // What clangd sends is read with care: a range without whole positions is left out.
  for (const json* position : {&start, &end}) {
    if (!member(*position, "line").is_number_unsigned() ||
        !member(*position, "character").is_number_unsigned()) {
      return std::nullopt;
    }
  }
  const cpp_projection& projection = *doc.projection;
  const position_encoding theirs =
      clangd.utf8_positions() ? position_encoding::utf8 : position_encoding::utf16;
  const std::size_t begin =
      projection_offset(projection, index_member(start, "line"), index_member(start, "character"), theirs);
  const std::size_t finish =
      projection_offset(projection, index_member(end, "line"), index_member(end, "character"), theirs);
  const template_range place = template_range_of(projection, begin, std::max(begin, finish));
  const line_index& lines = doc.analysis->lines_of_text();
  return place.whole_line ? line_range(lines, place.line)
                          : range_of(lines, line_span{place.line, place.begin, place.end});
}

json language_server::related_information(const json& entries) const {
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
    const document* const projected = document_of_projection(uri);
    if (!projected) {
      related.push_back(entry);
      continue;
    }
    if (std::optional<json> range = template_range_json(*projected, member(location, "range"))) {
      related.push_back(
          {{"location", {{"uri", projected->uri}, {"range", std::move(*range)}}},
           {"message", member(entry, "message").is_string() ? member(entry, "message") : json("")}});
    }
  }
  return related;
}

void language_server::report_clangd() {
  if (auto notice = clangd.take_notice()) {
    send(json{{"method", "window/showMessage"}, {"params", {{"type", 3}, {"message", std::move(*notice)}}}});
  }
}

} // namespace tamro::lsp
