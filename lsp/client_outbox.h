// The messages for the client, queued in order as the server's parts make them: answers,
// errors, notifications and notices. A message may carry a key, so that a writer that cannot
// keep up drops an older, unsent one with the same key (a document's diagnostics).
//
//   client_outbox client;
//   client.reply(1, nullptr);
//   client.notify("textDocument/publishDiagnostics", params, uri);
//   client.take()   -> the two bodies, the second keyed by the URI
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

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

// The types of window/showMessage.
enum class message_type { error = 1, warning = 2, info = 3 };

class client_outbox {
public:
  // Queues a message, which gets its "jsonrpc" member here.
  void send(nlohmann::json message, std::string key = {});
  void reply(const nlohmann::json& id, nlohmann::json result);
  void reply_error(const nlohmann::json& id, int code, const std::string& message);
  void notify(const char* method, nlohmann::json params, std::string key = {});
  // A window/showMessage.
  void show(message_type type, std::string text, std::string key = {});

  // The messages queued since the last call, in order.
  std::vector<outgoing_message> take();

private:
  std::vector<outgoing_message> queued;
};

} // namespace tamro::lsp
