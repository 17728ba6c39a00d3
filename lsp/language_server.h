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

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lsp/document_analysis.h"
#include "lsp/framing.h"
#include "lsp/text_positions.h"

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

  const analysis_options& options() const { return options_; }

private:
  struct document {
    std::string uri;
    std::int64_t version = 0;
    std::unique_ptr<document_analysis> analysis;
  };
  // The classes of a template file of the workspace that is not open.
  struct scanned_file {
    std::filesystem::file_time_type modified;
    std::uintmax_t size = 0;
    std::vector<nlohmann::json> locations;
    std::vector<class_definition> classes;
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

  // Reads the document again with the current options and publishes its diagnostics.
  void analyze(document& doc, std::string text);
  void publish(const document& doc);
  document& find_document(const nlohmann::json& params);
  nlohmann::json range_of(const line_index& lines, const line_span& span) const;
  nlohmann::json line_range(const line_index& lines, std::size_t line) const;
  std::size_t byte_column(const document& doc, const nlohmann::json& position) const;
  // The template files under the workspace folders that are not open, read again when changed.
  void scan_workspace();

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
  analysis_options options_;
  std::map<std::string, document> documents;
  std::vector<std::string> folders;
  std::map<std::string, scanned_file> scanned;
  std::vector<outgoing_message> output;
};

} // namespace tamro::lsp
