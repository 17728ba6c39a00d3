// The language server's protocol logic, apart from any input or output: it takes
// one message body at a time and queues the bodies it answers with. It routes each message
// to its parts: the open documents, the workspace's templates, the projections kept in step
// with clangd and the requests passed on to clangd; the template features' own answers are its
// own (document_features.cpp, template_completion.cpp).
//
//   language_server server;
//   server.handle(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})");
//   server.take_output()   -> the initialize result
//   server.handle(R"({"jsonrpc":"2.0","method":"textDocument/didOpen",...})");
//   server.take_output()   -> a textDocument/publishDiagnostics notification
//
// A diagnostics notification carries its document's URI as key, so that a writer
// that cannot keep up may drop an older, unsent one for the same document.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lsp/clangd_link.h"
#include "lsp/clangd_requests.h"
#include "lsp/client_outbox.h"
#include "lsp/client_positions.h"
#include "lsp/framing.h"
#include "lsp/open_documents.h"
#include "lsp/projection_sync.h"
#include "lsp/workspace_index.h"

namespace tamro::lsp {

class language_server {
public:
  // A server that reads no files (for go to definition) sees only the open documents.
  explicit language_server(bool reads_workspace = true);
  language_server(const language_server&) = delete;
  language_server& operator=(const language_server&) = delete;

  // Handles one message body, whatever bytes it holds.
  void handle(std::string_view body);
  // Answers a fault in the framing of the stream with a parse error.
  void framing_fault(std::string_view reason);
  // Takes one event of the message stream: a message is handled, a framing fault answered.
  // The body is let go of once parsed, so that a large document is not held twice.
  void take_frame(frame_event event);
  // While the client is not reading what it was sent, requests other than
  // shutdown are answered at once with RequestFailed, whose small answer is all
  // that is added to what waits; notifications are still handled.
  void set_client_reading(bool reading) { client_reading = reading; }

  // The messages queued since the last call, in order.
  std::vector<outgoing_message> take_output();

  // Whether the client has sent exit; the process then ends with exit_status().
  bool exit_requested() const { return exit_requested_; }
  // 0 after shutdown, 1 otherwise, as the protocol asks.
  int exit_status() const { return shutdown_ ? 0 : 1; }
  bool shut_down() const { return shutdown_; }

  const translation_options& options() const { return options_; }

  // clangd, run by the loop beside the server: the program to start now, if any, what
  // became of it, its messages and the bodies to write to it.
  std::optional<std::string> clangd_to_start() const { return clangd.program_to_start(); }
  std::vector<std::string> clangd_arguments() const { return clangd.arguments(); }
  // Whether the running clangd is to be ended and started again, for a new compile database
  // folder; clangd_stopped() says that it was ended, and the requests it left get the own answers.
  bool clangd_restart_wanted() const { return clangd.restart_wanted(); }
  void clangd_stopped();
  void clangd_started(std::int64_t process_id);
  // The folder of the runtime's headers, which clangd is given for a header that no compile
  // database covers; empty when not known.
  void set_runtime_include_folder(std::string folder) { sync.set_runtime_include_folder(std::move(folder)); }
  void clangd_not_started(const std::string& reason);
  void clangd_ended(const std::string& description, std::chrono::steady_clock::time_point now);
  void take_clangd_frame(const frame_event& event);
  // Whether clangd has left so much unread that nothing more is to be made for it now.
  void set_clangd_backed_up(bool backed_up) { clangd.set_backed_up(backed_up); }
  // clangd has left more unread than the loop holds for it: it is restarted.
  void clangd_reads_nothing(std::chrono::steady_clock::time_point now);
  // The bodies to write to clangd, once the projections of the templates changed since the
  // last call follow their text.
  std::vector<std::string> take_clangd_output();
  // Brings the projections of the templates changed since the last call up to date in clangd.
  // A change publishes the template's own diagnostics at once and leaves the projection to
  // this, which runs before clangd is written to, before a message of clangd's is taken and
  // before a request is answered; the loop writes the diagnostics first, so that they do not
  // wait for it.
  void project_changed() { sync.project_changed(); }
  // When the oldest request passed on to clangd is due, if any is pending.
  std::optional<std::chrono::steady_clock::time_point> clangd_deadline() const { return requests.deadline(); }
  // Answers the requests that clangd has not answered in time with the own answers, and
  // cancels them in clangd.
  void expire_clangd_requests(std::chrono::steady_clock::time_point now);

private:
  void handle_parsed(nlohmann::json& message);
  void dispatch(const nlohmann::json& message);
  void request(const nlohmann::json& id, const std::string& method, const nlohmann::json& params);
  void notification(const std::string& method, const nlohmann::json& params);

  nlohmann::json initialize(const nlohmann::json& params);
  // The options of a document: those that the build translates the template with, when the build
  // lists it (tamro2cpp_templates.json beside its compile database), else the settings'.
  translation_options options_for(const std::string& uri);
  void open(const nlohmann::json& params);
  void change(const nlohmann::json& params);
  void save(const nlohmann::json& params);
  void close(const nlohmann::json& params);
  void configure(const nlohmann::json& settings);
  // The template was read: its own diagnostics go out, its projection follows later.
  void read(const open_document& doc);
  void publish(const open_document& doc);

  // The own answers (document_features.cpp, template_completion.cpp).
  nlohmann::json document_symbols(const nlohmann::json& params);
  nlohmann::json folding_ranges(const nlohmann::json& params);
  nlohmann::json definition(const nlohmann::json& params);
  nlohmann::json hover(const nlohmann::json& params);
  // The places that name the class under the position, across the open documents and the
  // workspace's templates; and the rename of that class in all of them.
  nlohmann::json references(const nlohmann::json& params);
  void rename(const nlohmann::json& id, const nlohmann::json& params);
  // The heads of the blocks that a call at the position, through "parent.", "child.", an object
  // or by a bare name, reaches; nothing when the call reaches none.
  nlohmann::json block_signatures(const nlohmann::json& params);
  // The own hover, with a word on how to name the data type when the position is on data and
  // the class has none bound.
  nlohmann::json cpp_hover(const nlohmann::json& params);
  // The server's own completion items at the position, which need no clangd: directives and
  // commands, class names and member function names.
  nlohmann::json template_completion(const open_document& doc, const nlohmann::json& position);

  // Tells the client, once, that the C++ features are off and why, or that clangd was restarted.
  void report_clangd();
  // After clangd ended or was stopped: what it leaves is withdrawn when it is off for good.
  void after_clangd();
  // One message of clangd's; throws for one that cannot be read.
  void take_clangd_message(const nlohmann::json& message);

  bool initialized_ = false;
  bool shutdown_ = false;
  bool exit_requested_ = false;
  bool client_reading = true;
  bool markdown_hover = true;
  // Whether completion items may insert snippets.
  bool snippet_completion = false;
  translation_options options_;
  client_outbox client;
  client_positions positions;
  open_documents documents;
  workspace_index workspace;
  clangd_link clangd;
  projection_sync sync;
  clangd_requests requests;
};

} // namespace tamro::lsp
