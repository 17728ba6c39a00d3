#include "lsp/clangd_link.h"

#include <utility>

namespace tamro::lsp {

using json = nlohmann::json;

namespace {

// The major version that clangd's answer to the handshake gives, as in
// "Debian clangd version 14.0.6"; 0 when it gives none.
int major_version(const json& result) {
  if (!result.is_object() || !result.contains("serverInfo") || !result["serverInfo"].is_object()) {
    return 0;
  }
  const std::string version = result["serverInfo"].value("version", "");
  const std::size_t at = version.find("version ");
  if (at == std::string::npos) {
    return 0;
  }
  int major = 0;
  for (std::size_t i = at + 8; i < version.size() && version[i] >= '0' && version[i] <= '9' && major < 1000;
       ++i) {
    major = major * 10 + (version[i] - '0');
  }
  return major;
}

} // namespace

void clangd_link::set_program(std::string program) {
  if (program == program_) {
    return;
  }
  program_ = std::move(program);
  // Another program is worth a try, and worth its own notice.
  if (!running_) {
    off_reason.reset();
    restarts.clear();
  }
}

void clangd_link::set_compile_commands_dir(std::string folder) {
  if (folder == compile_commands_dir) {
    return;
  }
  compile_commands_dir = std::move(folder);
  // clangd takes the folder at its start only.
  restart_wanted_ = running_;
}

std::vector<std::string> clangd_link::arguments() const {
  // The index stays in memory: the server's documents never touch the disk, nor does clangd's
  // view of them. Completion waits for clangd's parse of the projection: before it, clangd would
  // guess from the words of the file and its index, offering global names after "p.".
  std::vector<std::string> words{"--log=error", "--background-index=false", "--pch-storage=memory",
                                 "--completion-parse=always"};
  if (open_headers) {
    words.push_back("--use-dirty-headers");
  }
  if (!compile_commands_dir.empty()) {
    words.push_back("--compile-commands-dir=" + compile_commands_dir);
  }
  words.insert(words.end(), user_arguments.begin(), user_arguments.end());
  return words;
}

void clangd_link::restart(const std::string& why, clock::time_point now) {
  if (!running_) {
    return;
  }
  restart_wanted_ = true;
  while (!restarts.empty() && now - restarts.front() >= restart_window) {
    restarts.pop_front();
  }
  if (restarts.size() >= restart_limit) {
    turn_off(why + ", and it was restarted " + std::to_string(restart_limit) + " times within a minute");
    return;
  }
  restarts.push_back(now);
  std::string text = why + "; it was restarted";
  last_notice = text;
  notice = std::move(text);
}

void clangd_link::bad_message(clock::time_point now) {
  while (!bad_messages.empty() && now - bad_messages.front() >= restart_window) {
    bad_messages.pop_front();
  }
  bad_messages.push_back(now);
  if (bad_messages.size() >= bad_message_limit) {
    bad_messages.clear();
    restart("clangd sent " + std::to_string(bad_message_limit) +
                " messages within a minute that could not be read",
            now);
  }
}

void clangd_link::stopped() {
  running_ = ready_ = false;
  restart_wanted_ = false;
  backed_up_ = false;
  bad_messages.clear();
  held.clear();
  // What was meant for the clangd that was ended has no place in the next one's talk.
  outgoing.clear();
}

void clangd_link::want() { wanted = true; }

std::optional<std::string> clangd_link::program_to_start() const {
  if (!wanted || running_) {
    return std::nullopt;
  }
  if (program_.empty()) {
    return std::nullopt;
  }
  if (off_reason) {
    return std::nullopt;
  }
  return program_;
}

void clangd_link::started(const json& root_uri, std::int64_t process_id, const json& options) {
  running_ = true;
  restart_wanted_ = false;
  ready_ = false;
  utf8_positions_ = false;
  initialize_id = next_id++;
  outgoing.push_back(
      json{{"jsonrpc", "2.0"},
           {"id", initialize_id},
           {"method", "initialize"},
           {"params",
            {{"processId", process_id},
             {"rootUri", root_uri},
             {"initializationOptions", options},
             {"capabilities",
              {{"textDocument",
                // codeActionsInline: the fixes of a diagnostic come with it.
                {{"publishDiagnostics", {{"relatedInformation", true}, {"codeActionsInline", true}}},
                 {"hover",
                  {{"contentFormat",
                    markdown_hover ? json{"markdown", "plaintext"} : json::array({"plaintext"})}}}}},
               {"general", {{"positionEncodings", {"utf-8", "utf-16"}}}},
               // clangd's older name for the same choice.
               {"offsetEncoding", {"utf-8", "utf-16"}}}}}}}
          .dump());
}

void clangd_link::not_started(const std::string& reason) {
  running_ = ready_ = false;
  turn_off(reason);
}

void clangd_link::ended(const std::string& description, clock::time_point now) {
  running_ = ready_ = false;
  restart_wanted_ = false;
  backed_up_ = false;
  held.clear();
  while (!restarts.empty() && now - restarts.front() >= restart_window) {
    restarts.pop_front();
  }
  if (restarts.size() >= restart_limit) {
    turn_off(program_ + " " + description + ", and it ended " + std::to_string(restart_limit + 1) +
             " times within a minute");
    return;
  }
  restarts.push_back(now);
}

void clangd_link::receive(const json& message) {
  if (!message.is_object()) {
    return;
  }
  const auto method = message.find("method");
  const auto id = message.find("id");
  if (method == message.end()) {
    if (id != message.end() && *id == initialize_id && !ready_) {
      ready_ = true;
      const json& result = message.contains("result") ? message["result"] : json();
      utf8_positions_ =
          result.is_object() && ((result.contains("offsetEncoding") && result["offsetEncoding"] == "utf-8") ||
                                 (result.contains("capabilities") && result["capabilities"].is_object() &&
                                  result["capabilities"].value("positionEncoding", "") == "utf-8"));
      if (!open_headers && major_version(result) >= 14) {
        // Started again at once with the option, before it is given any document.
        open_headers = true;
        restart_wanted_ = true;
        ready_ = false;
        return;
      }
      outgoing.push_back(
          json{{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", json::object()}}.dump());
      for (std::string& body : held) {
        outgoing.push_back(std::move(body));
      }
      held.clear();
    }
    return;
  }
  if (id == message.end()) {
    return;
  }
  // clangd's own requests get empty answers: the server has no configuration for it, and
  // progress reports go nowhere.
  json result = nullptr;
  if (*method == "workspace/configuration") {
    const auto params = message.find("params");
    const std::size_t items = params != message.end() && params->is_object() && params->contains("items") &&
                                      (*params)["items"].is_array()
                                  ? (*params)["items"].size()
                                  : 0;
    result = json(std::vector<json>(items, nullptr));
  }
  outgoing.push_back(json{{"jsonrpc", "2.0"}, {"id", *id}, {"result", std::move(result)}}.dump());
}

void clangd_link::send(json message) {
  if (!running_) {
    return;
  }
  message["jsonrpc"] = "2.0";
  (ready_ ? outgoing : held).push_back(message.dump());
}

std::int64_t clangd_link::request(const std::string& method, json params) {
  const std::int64_t id = next_id++;
  send(json{{"id", id}, {"method", method}, {"params", std::move(params)}});
  return id;
}

std::vector<std::string> clangd_link::take_outgoing() { return std::exchange(outgoing, {}); }

std::optional<std::string> clangd_link::take_notice() {
  if (wanted && program_.empty() && !off_reason) {
    turn_off("tamro.clangd.path is empty");
  }
  return std::exchange(notice, std::nullopt);
}

void clangd_link::turn_off(const std::string& reason) {
  off_reason = reason;
  std::string text = "C++ features are off: " + reason + "; the template features work as before";
  if (text != last_notice) {
    last_notice = text;
    notice = std::move(text);
  }
}

} // namespace tamro::lsp
