// The protocol's dispatch: the lifecycle of the session, the requests and notifications
// routed to the parts that answer them, and the settings.
#include "lsp/language_server.h"

#include <algorithm>
#include <new>

#include "html/html.h"
#include "lsp/code_actions.h"
#include "lsp/compile_database.h"
#include "lsp/json_fields.h"
#include "lsp/template_options.h"
#include "lsp/text_positions.h"

#ifndef TAMRO2CPP_VERSION
#define TAMRO2CPP_VERSION "unknown"
#endif

namespace tamro::lsp {

using nlohmann::json;

language_server::language_server(bool reads_workspace)
    : options_(editor_options()), workspace(reads_workspace),
      sync(clangd, documents, workspace.reader(), client, positions,
           [this](const open_document& doc) { publish(doc); }),
      requests(clangd, documents, sync, workspace, options_, client, positions) {}

std::vector<outgoing_message> language_server::take_output() {
  // A file of the workspace skipped for its size leaves a feature without it: the user is told.
  for (std::string& notice : workspace.reader().take_notices()) {
    client.show(message_type::warning, std::move(notice));
  }
  return client.take();
}

void language_server::framing_fault(std::string_view reason) {
  client.reply_error(nullptr, error_code::parse_error, std::string(reason));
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
    client.reply_error(nullptr, error_code::parse_error, "Invalid JSON");
    return;
  }
  try {
    dispatch(message);
  } catch (const std::bad_alloc&) {
    const json& id = member(message, "id");
    if (id.is_number_integer() || id.is_string()) {
      client.reply_error(id, error_code::internal_error, "Not enough memory");
    }
  }
}

void language_server::dispatch(const json& message) {
  if (!message.is_object()) {
    client.reply_error(nullptr, error_code::invalid_request, "A message must be a JSON object");
    return;
  }
  const json& id = member(message, "id");
  const json& method = member(message, "method");
  const bool has_id = message.contains("id");
  if (has_id && !id.is_number_integer() && !id.is_string()) {
    client.reply_error(nullptr, error_code::invalid_request, "Invalid request id");
    return;
  }
  if (!method.is_string()) {
    // A response to a request of the server's, which sends none: nothing to do.
    if (has_id && (message.contains("result") || message.contains("error"))) {
      return;
    }
    client.reply_error(has_id ? id : json(nullptr), error_code::invalid_request, "Missing method");
    return;
  }
  const std::string& name = method.get_ref<const std::string&>();
  const json& params = member(message, "params");
  if (!params.is_null() && !params.is_object() && !params.is_array()) {
    if (has_id) {
      client.reply_error(id, error_code::invalid_request, "Parameters must be an object or an array");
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
    client.reply_error(id, error_code::server_not_initialized, "The server has not been initialized");
    return;
  }
  if (shutdown_) {
    client.reply_error(id, error_code::invalid_request, "The server has been shut down");
    return;
  }
  if (!client_reading && method != "shutdown") {
    client.reply_error(id, error_code::request_failed, "client not reading");
    return;
  }
  // A request about a template's C++ sees the projection of its text as it stands, opened again
  // in clangd if it was closed to make room.
  if (const json& document = member(member(params, "textDocument"), "uri"); document.is_string()) {
    sync.wanted(document.get<std::string>());
  }
  project_changed();
  try {
    if (method == "initialize") {
      if (initialized_) {
        client.reply_error(id, error_code::invalid_request, "The server has been initialized already");
        return;
      }
      client.reply(id, initialize(params));
    } else if (method == "shutdown") {
      shutdown_ = true;
      client.reply(id, nullptr);
    } else if (method == "textDocument/documentSymbol") {
      client.reply(id, document_symbols(params));
    } else if (method == "textDocument/foldingRange") {
      client.reply(id, folding_ranges(params));
    } else if (method == "textDocument/definition") {
      // A class name of a parent clause or a member directive is the server's to answer: it
      // knows the templates of the workspace, clangd only the headers it was given, and clangd
      // answers a name it cannot resolve with a textual guess.
      json own = definition(params);
      if (own.is_null()) {
        requests.pass_on(id, method, params, std::move(own));
      } else {
        client.reply(id, std::move(own));
      }
    } else if (method == "textDocument/hover") {
      requests.pass_on(id, method, params, cpp_hover(params));
    } else if (method == "textDocument/completion") {
      requests.pass_on(
          id, method, params,
          json{{"isIncomplete", false},
               {"items", template_completion(documents.find(params), member(params, "position"))}});
    } else if (method == "textDocument/references") {
      // A template class is the server's; any other name in C++ copied from the template clangd's.
      json own = references(params);
      if (own.is_null()) {
        requests.pass_on(id, method, params, json::array());
      } else {
        client.reply(id, std::move(own));
      }
    } else if (method == "textDocument/rename") {
      rename(id, params);
    } else if (method == "textDocument/codeAction") {
      const open_document& doc = documents.find(params);
      client.reply(id, code_actions(doc, params, positions, sync.settings(), sync.cpp_fixes(doc.uri)));
    } else if (method == "textDocument/signatureHelp") {
      requests.pass_on(id, method, params, block_signatures(params));
    } else {
      client.reply_error(id, error_code::method_not_found, "Unknown method: " + method);
    }
  } catch (const invalid_params& error) {
    client.reply_error(id, error_code::invalid_params, error.what());
  } catch (const json::exception& error) {
    client.reply_error(id, error_code::invalid_params, error.what());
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
      workspace.change_folders(params);
    } else if (method == "$/cancelRequest") {
      requests.cancel(params);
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
    positions.encoding = position_encoding::utf8;
  }
  const json& formats = member(member(member(capabilities, "textDocument"), "hover"), "contentFormat");
  if (formats.is_array() && !formats.empty()) {
    markdown_hover = std::find(formats.begin(), formats.end(), "markdown") != formats.end();
  }
  clangd.set_markdown_hover(markdown_hover);
  requests.set_markdown_hover(markdown_hover);
  snippet_completion =
      member(member(member(member(capabilities, "textDocument"), "completion"), "completionItem"),
             "snippetSupport") == true;
  workspace.take_folders(params);
  // No document is open yet, so the settings change nothing but the options.
  configure(member(params, "initializationOptions"));
  // The program to run and its arguments come from the client's own settings only, never from the
  // settings that a workspace's files can change later.
  if (auto program = string_setting(member(params, "initializationOptions"), "clangd.path")) {
    clangd.set_program(std::move(*program));
  }
  if (auto words = string_list_setting(member(params, "initializationOptions"), "clangd.arguments")) {
    clangd.set_user_arguments(std::move(*words));
  }
  initialized_ = true;
  return json{{"capabilities",
               {{"positionEncoding", positions.encoding == position_encoding::utf8 ? "utf-8" : "utf-16"},
                {"textDocumentSync", {{"openClose", true}, {"change", 1}, {"save", {{"includeText", true}}}}},
                {"documentSymbolProvider", true},
                {"foldingRangeProvider", true},
                {"definitionProvider", true},
                {"hoverProvider", true},
                {"completionProvider", {{"triggerCharacters", {"$", "."}}}},
                {"signatureHelpProvider", {{"triggerCharacters", {"(", ","}}}},
                {"codeActionProvider", {{"codeActionKinds", {"quickfix"}}}},
                {"referencesProvider", true},
                {"renameProvider", true},
                {"workspace", {{"workspaceFolders", {{"supported", true}, {"changeNotifications", true}}}}}}},
              {"serverInfo", {{"name", "tamro2cpp-lsp"}, {"version", TAMRO2CPP_VERSION}}}};
}

void language_server::read(const open_document& doc) {
  sync.changed(doc);
  publish(doc);
}

void language_server::publish(const open_document& doc) {
  json diagnostics = json::array();
  if (const auto& problem = doc.analysis->problem()) {
    const line_index& lines = doc.analysis->lines_of_text();
    const auto line = static_cast<std::size_t>(problem->line_number > 0 ? problem->line_number - 1 : 0);
    // From the byte that the message names to the end of what it names; the whole line for an
    // error about the end of the template.
    const json range =
        problem->column == 0
            ? positions.line_range(lines, line)
            : positions.range(lines, line_span{line, problem->column - 1, problem->end_column - 1});
    std::string message = messages::shown(problem->message);
    if (const std::string_view hint = refusal_hint(problem->message); !hint.empty()) {
      message.append("\n").append(hint);
    }
    if (messages::after_byte_order_mark(problem->line_number, lines.line(line))) {
      message.append("\n").append(messages::byte_order_mark_note);
    }
    diagnostics.push_back(
        {{"range", range}, {"severity", 1}, {"source", "tamro2cpp"}, {"message", std::move(message)}});
  }
  for (const json& diagnostic : sync.cpp_diagnostics(doc.uri)) {
    diagnostics.push_back(diagnostic);
  }
  client.notify("textDocument/publishDiagnostics",
                {{"uri", doc.uri}, {"version", doc.version}, {"diagnostics", std::move(diagnostics)}},
                doc.uri);
}

translation_options language_server::options_for(const std::string& uri) {
  if (uri.compare(0, 5, "file:") == 0) {
    const std::filesystem::path path = path_of_name(file_path_of(uri));
    if (const auto database =
            find_compile_database(path.parent_path(), path_of_name(sync.settings().compile_commands_dir))) {
      if (auto built = build_options(path, *database, options_, workspace.reader())) {
        return *built;
      }
    }
  }
  return options_;
}

void language_server::open(const json& params) {
  const open_document& doc =
      documents.open(params, options_for(string_member(member(params, "textDocument"), "uri")));
  sync.place(doc);
  read(doc);
  clangd.want();
  report_clangd();
}

void language_server::change(const json& params) {
  const open_documents::change_outcome outcome =
      documents.change(params, options_for(string_member(member(params, "textDocument"), "uri")));
  if (!outcome.changed) {
    // One unsent refusal for a document says all that a second would.
    client.show(message_type::error, outcome.refusal,
                "refused " + string_member(member(params, "textDocument"), "uri"));
    return;
  }
  read(*outcome.changed);
}

void language_server::save(const json& params) {
  const open_document& doc =
      documents.save(params, options_for(string_member(member(params, "textDocument"), "uri")));
  // A save is when a build may have run: the built header may be there now.
  sync.place(doc);
  read(doc);
}

void language_server::close(const json& params) {
  const std::optional<open_document> closed = documents.close(params);
  if (!closed) {
    return;
  }
  sync.closed(*closed);
  client.notify("textDocument/publishDiagnostics", {{"uri", closed->uri}, {"diagnostics", json::array()}},
                closed->uri);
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
  projection_settings projected = sync.settings();
  if (auto folder = string_setting(settings, "compileCommandsDir")) {
    // A relative folder is the workspace's.
    std::filesystem::path path = path_of_name(*folder);
    if (!path.empty() && path.is_relative() && !workspace.folders().empty()) {
      path = path_of_name(workspace.folders().front()) / path;
    }
    projected.compile_commands_dir = name_of_path(path.lexically_normal());
    workspace.set_compile_commands_dir(projected.compile_commands_dir);
  }
  if (auto types = string_map_setting(settings, "dataTypes")) {
    projected.data_types = std::move(*types);
  }
  if (auto serializer = string_setting(settings, "serializer")) {
    projected.serializer_type = serializer->empty() ? default_serializer_type : *serializer;
  }
  if (options_.strict == before.strict && options_.report_exceptions == before.report_exceptions &&
      options_.line_directives == before.line_directives && options_.html == before.html &&
      projected == sync.settings()) {
    return;
  }
  const bool moved = sync.set_settings(std::move(projected));
  documents.read_again([this](const std::string& uri) { return options_for(uri); });
  for (const auto& [uri, doc] : documents) {
    if (moved) {
      sync.place(doc);
    }
    read(doc);
  }
}

void language_server::clangd_started(std::int64_t process_id) {
  const std::vector<std::string>& folders = workspace.folders();
  sync.clangd_started(folders.empty() ? json(nullptr) : json(file_uri_of(folders.front())), process_id);
}

void language_server::clangd_stopped() {
  clangd.stopped();
  requests.answer_all();
  after_clangd();
}

void language_server::after_clangd() {
  // A clangd that is not started again leaves no diagnostics behind.
  if (clangd.turned_off()) {
    sync.withdraw_cpp_diagnostics();
  }
  report_clangd();
}

void language_server::expire_clangd_requests(std::chrono::steady_clock::time_point now) {
  requests.expire(now);
  report_clangd();
}

void language_server::clangd_reads_nothing(std::chrono::steady_clock::time_point now) {
  clangd.restart("clangd read nothing of the last 64 MiB that it was sent", now);
  report_clangd();
}

void language_server::clangd_not_started(const std::string& reason) {
  clangd.not_started(reason);
  report_clangd();
}

void language_server::clangd_ended(const std::string& description,
                                   std::chrono::steady_clock::time_point now) {
  clangd.ended(description, now);
  requests.answer_all();
  after_clangd();
}

std::vector<std::string> language_server::take_clangd_output() {
  sync.project_changed();
  return clangd.take_outgoing();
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
  sync.project_changed();
  // Nothing that clangd sends ends the server: a message that cannot be read is dropped.
  try {
    take_clangd_message(message);
  } catch (const invalid_params&) {
    clangd.bad_message(std::chrono::steady_clock::now());
    report_clangd();
  } catch (const json::exception&) {
    clangd.bad_message(std::chrono::steady_clock::now());
    report_clangd();
  }
}

void language_server::take_clangd_message(const json& message) {
  if (member(message, "method") == "textDocument/publishDiagnostics") {
    if (const std::optional<std::string> uri = sync.take_diagnostics(member(message, "params"))) {
      publish(*documents.find_uri(*uri));
    }
    return;
  }
  // An answer to a request passed on for the client, or a message for the link.
  if (!requests.take_answer(message)) {
    clangd.receive(message);
  }
}

void language_server::report_clangd() {
  if (auto notice = clangd.take_notice()) {
    client.show(message_type::info, std::move(*notice));
  }
}

} // namespace tamro::lsp
