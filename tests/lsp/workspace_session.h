// A fixture of the language server without clangd, over a workspace folder of the test's own that
// goes with the test, spoken to one message at a time.
//
//   class ClassReferences : public workspace_session {
//     void SetUp() override {
//       workspace_session::SetUp();
//       write("frame.tpl", text);             // a file of the workspace that is not open
//       initialize();
//       open("page.tpl", text);
//     }
//   };
//   send({{"id", 1}, {"method", "textDocument/references"}, {"params", position("page.tpl", 1, 8)}})
//                                             -> the last message that the server answers with
//   places(answer["result"])                  -> {"page.tpl:1:7", "frame.tpl:1:7"}
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lsp/language_server.h"
#include "lsp/text_positions.h"

namespace tamro::lsp {

class workspace_session : public ::testing::Test {
protected:
  // The workspace folder's name begins with "tamro2cpp-" and the kind.
  explicit workspace_session(std::string kind) : folder_kind(std::move(kind)) {}

  void SetUp() override {
    std::random_device random;
    root = std::filesystem::temp_directory_path() /
           ("tamro2cpp-" + folder_kind + "-" + std::to_string(random()));
    std::filesystem::create_directories(root);
  }
  void TearDown() override { std::filesystem::remove_all(root); }

  // Writes a file of the workspace.
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(root / name, std::ios::binary) << text;
  }
  // Sends one message and gives the last message that the server answers with, null for none.
  nlohmann::json send(nlohmann::json message) {
    message["jsonrpc"] = "2.0";
    server.handle(message.dump());
    nlohmann::json last;
    for (const outgoing_message& out : server.take_output()) {
      last = nlohmann::json::parse(out.body);
    }
    return last;
  }
  // Initializes the server for the workspace, with the C++ features off.
  void initialize() {
    send({{"id", 0},
          {"method", "initialize"},
          {"params",
           {{"capabilities", nlohmann::json::object()},
            {"rootUri", file_uri_of(name_of_path(root))},
            {"initializationOptions", {{"clangd", {{"path", ""}}}}}}}});
  }
  void open(const std::string& name, const std::string& text) {
    send({{"method", "textDocument/didOpen"},
          {"params", {{"textDocument", {{"uri", uri_of(name)}, {"version", 1}, {"text", text}}}}}});
  }
  std::string uri_of(const std::string& name) const { return file_uri_of(name_of_path(root / name)); }
  // The params of a request at a position of a document of the workspace.
  nlohmann::json position(const std::string& name, std::size_t line, std::size_t character) const {
    return {{"textDocument", {{"uri", uri_of(name)}}},
            {"position", {{"line", line}, {"character", character}}}};
  }
  // "FILE:LINE:COLUMN" of each location, the file without its folder, in the order given.
  static std::vector<std::string> places(const nlohmann::json& locations) {
    std::vector<std::string> seen;
    for (const nlohmann::json& location : locations) {
      const std::string uri = location["uri"];
      seen.push_back(uri.substr(uri.rfind('/') + 1) + ":" +
                     std::to_string(location["range"]["start"]["line"].get<int>()) + ":" +
                     std::to_string(location["range"]["start"]["character"].get<int>()));
    }
    return seen;
  }

  std::filesystem::path root;
  language_server server;

private:
  std::string folder_kind;
};

} // namespace tamro::lsp
