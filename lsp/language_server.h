// The language server's protocol logic, apart from any input or output: it takes
// one message body at a time and queues the bodies it answers with.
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
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "lsp/clangd_link.h"
#include "lsp/compile_database.h"
#include "lsp/completion_context.h"
#include "lsp/cpp_projection.h"
#include "lsp/document_analysis.h"
#include "lsp/framing.h"
#include "lsp/text_positions.h"
#include "lsp/workspace_files.h"

namespace tamro::lsp {

// One message to send.
struct outgoing_message {
  std::string body;
  // Set for notifications that a newer one for the same key replaces.
  std::string key;
};

// The error codes of JSON-RPC and of the protocol.
namespace error_code {
inline constexpr int parse_error = -32700;
inline constexpr int invalid_request = -32600;
inline constexpr int method_not_found = -32601;
inline constexpr int invalid_params = -32602;
inline constexpr int internal_error = -32603;
inline constexpr int server_not_initialized = -32002;
inline constexpr int request_failed = -32803;
} // namespace error_code

class language_server {
public:
  // A server that reads no files (for go to definition) sees only the open documents.
  explicit language_server(bool reads_workspace = true) : read_workspace(reads_workspace) {}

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
  // folder; clangd_stopped() says that it was ended.
  bool clangd_restart_wanted() const { return clangd.restart_wanted(); }
  void clangd_stopped() { clangd.stopped(); }
  void clangd_started(std::int64_t process_id);
  // The folder of the runtime's headers, which clangd is given for a header that no compile
  // database covers; empty when not known.
  void set_runtime_include_folder(std::string folder) { runtime_include_folder = std::move(folder); }
  void clangd_not_started(const std::string& reason);
  void clangd_ended(const std::string& description, std::chrono::steady_clock::time_point now);
  void take_clangd_frame(const frame_event& event);
  // The bodies to write to clangd, once the projections of the templates changed since the
  // last call follow their text.
  std::vector<std::string> take_clangd_output();
  // Brings the projections of the templates changed since the last call up to date in clangd.
  // A change publishes the template's own diagnostics at once and leaves the projection to
  // this, which runs before clangd is written to, before a message of clangd's is taken and
  // before a request is answered; the loop writes the diagnostics first, so that they do not
  // wait for it.
  void project_changed();
  // How long a request passed on to clangd waits for its answer before the client gets the
  // server's own answer.
  static constexpr std::chrono::seconds clangd_answer_timeout{15};
  // When the oldest request passed on to clangd is due, if any is pending.
  std::optional<std::chrono::steady_clock::time_point> clangd_deadline() const;
  // Answers the requests that clangd has not answered in time with the own answers, and
  // cancels them in clangd.
  void expire_clangd_requests(std::chrono::steady_clock::time_point now);

private:
  struct document {
    std::string uri;
    std::int64_t version = 0;
    std::unique_ptr<document_analysis> analysis;
    // What clangd has open for the template, while clangd runs and the template is valid.
    std::optional<cpp_projection> projection;
    std::int64_t projection_version = 0;
    // Whether the text has changed since the projection was made.
    bool projection_stale = false;
    // Where the projection goes: the path of the header that the build writes, empty for beside
    // the template; and the command for clangd to read it with, null for clangd's own.
    std::string header_path;
    nlohmann::json header_command;
    // The command that clangd was last given for the projection.
    nlohmann::json sent_command;
    // The classes that the projection binds to their types, for the templates that include it.
    std::set<std::string> bound_classes;
    // clangd's diagnostics of the projection, at their template positions.
    nlohmann::json cpp_diagnostics = nlohmann::json::array();
    // Whether the client was told that the template is too large to be projected.
    bool told_too_large = false;
  };
  // A client's request that clangd answers too, remembered until its answer comes.
  struct pending_request {
    nlohmann::json client_id;
    std::string method;
    // The template's URI and the text of its projection that clangd was asked about.
    std::string uri;
    std::int64_t version = 0;
    std::int64_t projection_version = 0;
    // The server's own answer, which clangd's answer joins; all the client gets when clangd
    // gives none.
    nlohmann::json own;
    std::chrono::steady_clock::time_point sent;
  };
  // The classes of a template file of the workspace that is not open.
  struct scanned_file {
    std::filesystem::file_time_type modified;
    std::uintmax_t size = 0;
    std::vector<nlohmann::json> locations;
    std::vector<class_definition> classes;
    // The parent and the member functions of each class, for completion.
    std::vector<class_outline> outlines;
  };

  void handle_parsed(nlohmann::json& message);
  void dispatch(const nlohmann::json& message);
  void request(const nlohmann::json& id, const std::string& method, const nlohmann::json& params);
  void notification(const std::string& method, const nlohmann::json& params);

  nlohmann::json initialize(const nlohmann::json& params);
  void open(const nlohmann::json& params);
  void change(const nlohmann::json& params);
  void save(const nlohmann::json& params);
  void close(const nlohmann::json& params);
  void configure(const nlohmann::json& settings);
  void change_folders(const nlohmann::json& params);
  nlohmann::json document_symbols(const nlohmann::json& params);
  nlohmann::json folding_ranges(const nlohmann::json& params);
  nlohmann::json definition(const nlohmann::json& params);
  nlohmann::json hover(const nlohmann::json& params);
  // The server's own completion items at the position, which need no clangd: directives and
  // commands, class names and member function names.
  nlohmann::json template_completion(const document& doc, const nlohmann::json& position);

  // The C++ requests (cpp_requests.cpp). A request at a place inside C++ copied from the
  // template goes to clangd, at the place's position in the projection, and is answered when
  // clangd answers; otherwise, and whenever clangd gives no answer, with the own answer.
  void answer_with_clangd(const nlohmann::json& id, const std::string& method, const nlohmann::json& params,
                          nlohmann::json own);
  void take_clangd_answer(const pending_request& request, const nlohmann::json& message);
  // The own answer joined with clangd's result, mapped to the template.
  nlohmann::json joined_answer(const pending_request& request, const document& doc,
                               const nlohmann::json& result);
  nlohmann::json joined_completion(const document& doc, nlohmann::json own, const nlohmann::json& result);
  nlohmann::json joined_hover(const document& doc, nlohmann::json own, const nlohmann::json& result);
  nlohmann::json joined_definition(nlohmann::json own, const nlohmann::json& result);
  // A location in the built header of a template, at its place in the template: copied code
  // exactly, the class of a generated class, else the line.
  std::optional<nlohmann::json> location_in_built_template(const std::string& uri,
                                                           const nlohmann::json& range);
  // A range of clangd's in a projection, as a range of the template when it lies inside one
  // piece of copied code.
  std::optional<nlohmann::json> template_range_of_edit(const document& doc,
                                                       const nlohmann::json& range) const;
  // The own hover, with a word on how to name the data type when the position is on data and
  // the class has none bound.
  nlohmann::json cpp_hover(const nlohmann::json& params);
  // Answers every pending request with its own answer: clangd has ended.
  void answer_pending();
  // The client's $/cancelRequest, passed on to clangd for a pending request.
  void cancel(const nlohmann::json& params);

  // Reads the document again with the current options and publishes its diagnostics.
  void analyze(document& doc, std::string text);
  void publish(const document& doc);
  // Opens, changes or closes the document's projection in clangd to follow its text, and
  // projects again the templates that include it.
  void project(document& doc);
  // The same for the document alone.
  void project_alone(document& doc);
  // Projects again the open templates that include the document's header.
  void project_includers(const document& doc);
  // The classes of other open templates whose projections the document's includes read.
  std::set<std::string> classes_bound_elsewhere(const document& doc) const;
  // Finds the place of the document's projection and its command from the compile database.
  void place_projection(document& doc);
  // The commands of a compile database, read again when it changed.
  const std::vector<compile_command>& compile_commands(const std::filesystem::path& database);
  // clangd's diagnostics of a projection, mapped to the template and published with its own.
  void take_cpp_diagnostics(const nlohmann::json& params);
  // A range of a document's projection as clangd gives it, at its place in the template.
  std::optional<nlohmann::json> template_range_json(const document& doc, const nlohmann::json& range) const;
  // The related information of a clangd diagnostic: entries in a projection mapped to its
  // template, the others as they are.
  nlohmann::json related_information(const nlohmann::json& entries) const;
  document& find_document(const nlohmann::json& params);
  // The open template whose projection clangd knows by the URI, if any.
  const document* document_of_projection(const nlohmann::json& uri) const;
  document* document_of_projection(const nlohmann::json& uri) {
    return const_cast<document*>(std::as_const(*this).document_of_projection(uri));
  }
  nlohmann::json range_of(const line_index& lines, const line_span& span) const;
  nlohmann::json line_range(const line_index& lines, std::size_t line) const;
  std::size_t byte_column(const document& doc, const nlohmann::json& position) const;
  // The template files under the workspace folders that are not open, read again when changed.
  void scan_workspace();
  // The folders that the files read from the workspace may be reached through links into: the
  // workspace folders and the compile database's folder of the settings.
  void update_reach();

  // Tells the client, once, that the C++ features are off and why.
  void report_clangd();
  void send(nlohmann::json message, std::string key = {});
  void reply(const nlohmann::json& id, nlohmann::json result);
  void reply_error(const nlohmann::json& id, int code, const std::string& message);

  bool read_workspace;
  bool initialized_ = false;
  bool shutdown_ = false;
  bool exit_requested_ = false;
  bool client_reading = true;
  position_encoding encoding = position_encoding::utf16;
  bool markdown_hover = true;
  // Whether completion items may insert snippets.
  bool snippet_completion = false;
  translation_options options_ = editor_options();
  std::map<std::string, document> documents;
  std::vector<std::string> folders;
  // Every file read from the workspace is read by it.
  workspace_reader workspace;
  std::map<std::string, scanned_file> scanned;
  std::vector<outgoing_message> output;
  clangd_link clangd;
  std::string runtime_include_folder;
  projection_settings projection_settings_;
  struct read_database {
    std::filesystem::file_time_type modified;
    std::vector<compile_command> commands;
  };
  std::map<std::string, read_database> databases;
  // The requests that clangd has yet to answer, by clangd's id; at most most_pending, past
  // which requests get the own answer at once.
  std::map<std::int64_t, pending_request> pending;
  static constexpr std::size_t most_pending = 64;
};

} // namespace tamro::lsp
