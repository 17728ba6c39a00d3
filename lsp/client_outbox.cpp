/*
 * Turns replies, errors and notifications into JSON-RPC bodies and keeps them until they are
 * taken. All of them pass through send, which serializes at once, so later changes to a caller's
 * JSON do not reach the queue. Keys are only stored here; nothing is dropped for them.
 */
#include "lsp/client_outbox.h"

#include <utility>

namespace tamro::lsp {

using nlohmann::json;

void client_outbox::send(json message, std::string key) {
  message["jsonrpc"] = "2.0";
  // Text from a document may hold bytes that are not UTF-8; they go out replaced.
  queued.push_back(
      outgoing_message{message.dump(-1, ' ', false, json::error_handler_t::replace), std::move(key)});
}

void client_outbox::reply(const json& id, json result) {
  send(json{{"id", id}, {"result", std::move(result)}});
}

void client_outbox::reply_error(const json& id, int code, const std::string& message) {
  send(json{{"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

void client_outbox::notify(const char* method, json params, std::string key) {
  send(json{{"method", method}, {"params", std::move(params)}}, std::move(key));
}

void client_outbox::show(message_type type, std::string text, std::string key) {
  notify("window/showMessage", json{{"type", static_cast<int>(type)}, {"message", std::move(text)}},
         std::move(key));
}

// Leaves an empty queue behind, so each message is handed out once.
std::vector<outgoing_message> client_outbox::take() { return std::exchange(queued, {}); }

} // namespace tamro::lsp
