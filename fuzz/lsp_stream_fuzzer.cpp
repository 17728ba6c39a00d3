// Feeds arbitrary bytes to the language server as the stream from its client,
// after an initialize request. The first byte picks the size of the pieces the
// stream is cut into.
//
// Every run must end without a crash, every message the server sends must be
// one JSON object of JSON-RPC 2.0, and cutting the stream differently must not
// change what the server answers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz/fuzz_checks.h"
#include "lsp/framing.h"
#include "lsp/language_server.h"

namespace {

using tamro::fuzz::require;
using namespace tamro::lsp;

// The bodies the server sends for the stream, fed in pieces of the given size.
std::vector<std::string> answers_of(std::string_view stream, std::size_t piece) {
  // Bodies are kept small so that a long run does not spend its time on one copy.
  message_reader reader(1 << 20);
  language_server server(false);
  const std::string start = frame_message(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{}})");
  std::vector<std::string> answers;
  const auto take = [&] {
    for (outgoing_message& message : server.take_output()) {
      answers.push_back(std::move(message.body));
    }
  };
  const auto run = [&](std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size() && !server.exit_requested(); i += piece) {
      const std::string_view part = bytes.substr(i, piece);
      reader.feed(part.data(), part.size());
      while (!server.exit_requested()) {
        auto event = reader.next();
        if (!event) {
          break;
        }
        server.take_frame(*event);
        take();
      }
    }
  };
  run(start);
  run(stream);
  return answers;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::size_t piece = 1 + data[0] % 64;
  const std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::vector<std::string> answers = answers_of(stream, piece);
  for (const std::string& body : answers) {
    const nlohmann::json message = nlohmann::json::parse(body, nullptr, false);
    require(message.is_object(), "every answer is a JSON object");
    require(message.value("jsonrpc", "") == "2.0", "every answer is JSON-RPC 2.0");
  }
  require(answers_of(stream, stream.size() + 1) == answers,
          "the answers do not depend on how the stream is cut");
  return 0;
}
