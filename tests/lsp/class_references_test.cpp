// References and rename of template classes: the class directive and every parent clause and
// member directive that means it, in the open templates and in the workspace's files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include <nlohmann/json.hpp>

#include "lsp/language_server.h"

namespace tamro::lsp {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const char* const page_template = "% namespace site {\n"          // 0
                                  "$class layout : frame\n"       // 1
                                  "$endclass\n"                   // 2
                                  "$class home : layout\n"        // 3
                                  "$member widgets::badge mark\n" // 4
                                  "$member item entry\n"          // 5
                                  "$endclass\n"                   // 6
                                  "% }\n"                         // 7
                                  "% namespace other {\n"         // 8
                                  "$class layout\n"               // 9
                                  "$endclass\n"                   // 10
                                  "$class away : layout\n"        // 11
                                  "$endclass\n"                   // 12
                                  "% }\n";
const char* const widgets_template = "% namespace widgets {\n$class badge\n$endclass\n% }\n";
// A file of the workspace that is not open.
const char* const frame_template =
    "% namespace site {\n$class frame\n$endclass\n$class item\n$endclass\n% }\n";

class ClassReferences : public ::testing::Test {
protected:
  void SetUp() override {
    std::random_device random;
    root = fs::temp_directory_path() / ("tamro2cpp-references-" + std::to_string(random()));
    fs::create_directories(root);
    std::ofstream(root / "frame.tpl", std::ios::binary) << frame_template;
    send({{"id", 0},
          {"method", "initialize"},
          {"params",
           {{"capabilities", json::object()},
            {"rootUri", file_uri_of(root.u8string())},
            {"initializationOptions", {{"clangd", {{"path", ""}}}}}}}});
    for (const auto& [name, text] :
         {std::pair{"page.tpl", page_template}, {"widgets.tpl", widgets_template}}) {
      send({{"method", "textDocument/didOpen"},
            {"params", {{"textDocument", {{"uri", uri_of(name)}, {"version", 1}, {"text", text}}}}}});
    }
  }
  void TearDown() override { fs::remove_all(root); }

  json send(json message) {
    message["jsonrpc"] = "2.0";
    server.handle(message.dump());
    json last;
    for (const outgoing_message& out : server.take_output()) {
      last = json::parse(out.body);
    }
    return last;
  }
  std::string uri_of(const std::string& name) const { return file_uri_of((root / name).u8string()); }
  json at(std::size_t line, std::size_t character) const {
    return {{"textDocument", {{"uri", uri_of("page.tpl")}}},
            {"position", {{"line", line}, {"character", character}}}};
  }
  // "FILE:LINE:COLUMN" of each location, the file without its folder.
  std::vector<std::string> places(const json& locations) const {
    std::vector<std::string> seen;
    for (const json& location : locations) {
      const std::string uri = location["uri"];
      seen.push_back(uri.substr(uri.rfind('/') + 1) + ":" +
                     std::to_string(location["range"]["start"]["line"].get<int>()) + ":" +
                     std::to_string(location["range"]["start"]["character"].get<int>()));
    }
    return seen;
  }

  fs::path root;
  language_server server;
};

TEST_F(ClassReferences, AreTheDirectiveAndEveryNameThatMeansTheClass) {
  const struct {
    const char* name;
    std::size_t line;
    std::size_t character;
    bool declaration;
    std::vector<std::string> expected;
  } cases[] = {
      {"on a class directive's name", 1, 8, true, {"page.tpl:1:7", "page.tpl:3:14"}},
      {"on a parent clause, without the declaration", 3, 15, false, {"page.tpl:3:14"}},
      {"a class of another namespace is another class", 9, 7, true, {"page.tpl:9:7", "page.tpl:11:14"}},
      {"a class of a file that is not open", 1, 17, true, {"frame.tpl:1:7", "page.tpl:1:16"}},
      {"a qualified member class", 4, 18, true, {"widgets.tpl:1:7", "page.tpl:4:8"}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    json params = at(test.line, test.character);
    params["context"] = {{"includeDeclaration", test.declaration}};
    EXPECT_EQ(places(send({{"id", 1}, {"method", "textDocument/references"}, {"params", params}})["result"]),
              test.expected);
  }
  // Nowhere near a class name, and no clangd to ask: none.
  EXPECT_EQ(send({{"id", 2}, {"method", "textDocument/references"}, {"params", at(0, 3)}})["result"],
            json::array());
}

TEST_F(ClassReferences, ARenameChangesTheLastPartOfEveryNameThatMeansTheClass) {
  json params = at(4, 18);
  params["newName"] = "medal";
  const json changes =
      send({{"id", 1}, {"method", "textDocument/rename"}, {"params", params}})["result"]["changes"];
  ASSERT_EQ(changes.size(), 2u);
  // "widgets::badge" keeps its qualification.
  EXPECT_EQ(changes[uri_of("page.tpl")],
            (json{{{"range",
                    {{"start", {{"line", 4}, {"character", 17}}}, {"end", {{"line", 4}, {"character", 22}}}}},
                   {"newText", "medal"}}}));
  EXPECT_EQ(changes[uri_of("widgets.tpl")][0]["range"]["start"], (json{{"line", 1}, {"character", 7}}));

  const struct {
    const char* name;
    json params;
    std::string message;
  } refused[] = {
      {"not a C++ name", json{{"newName", "two words"}}, "Not a class name: two words"},
      {"a keyword", json{{"newName", "class"}}, "Not a class name: class"},
      {"no class name there", json{{"newName", "x"}, {"position", {{"line", 0}, {"character", 3}}}},
       "Only template classes, blocks and members, and with clangd the locals and parameters of blocks, can "
       "be "
       "renamed here; rename other C++ names in the C++ files, where clangd or the compiler sees every use"},
  };
  for (const auto& test : refused) {
    SCOPED_TRACE(test.name);
    json request = at(4, 18);
    request.update(test.params);
    const json answer = send({{"id", 2}, {"method", "textDocument/rename"}, {"params", request}});
    EXPECT_EQ(answer["error"]["message"], test.message);
  }
}

} // namespace
} // namespace tamro::lsp
