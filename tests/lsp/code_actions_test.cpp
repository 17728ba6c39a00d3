// The server's own quick fixes: the $endclass that a class left open misses, and the line
// that names the type of data, each offered where its problem is and nowhere else.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "lsp/language_server.h"

namespace tamro::lsp {
namespace {

using nlohmann::json;

const std::string uri = "file:///w/page.tpl";

// The code actions at the position of the text, as "title @line:column new text" of their one
// edit, in a server without clangd.
std::vector<std::string> actions_at(const std::string& text, std::size_t line, std::size_t character) {
  language_server server;
  const auto send = [&](json message) {
    message["jsonrpc"] = "2.0";
    server.handle(message.dump());
    std::vector<outgoing_message> out = server.take_output();
    return out.empty() ? json() : json::parse(out.back().body);
  };
  send({{"id", 0},
        {"method", "initialize"},
        {"params",
         {{"capabilities", json::object()}, {"initializationOptions", {{"clangd", {{"path", ""}}}}}}}});
  send({{"method", "textDocument/didOpen"},
        {"params", {{"textDocument", {{"uri", uri}, {"version", 1}, {"text", text}}}}}});
  const json at{{"line", line}, {"character", character}};
  const json answer = send({{"id", 1},
                            {"method", "textDocument/codeAction"},
                            {"params",
                             {{"textDocument", {{"uri", uri}}},
                              {"range", {{"start", at}, {"end", at}}},
                              {"context", {{"diagnostics", json::array()}}}}}});
  std::vector<std::string> seen;
  for (const json& action : answer["result"]) {
    const json& edit = action["edit"]["changes"][uri][0];
    seen.push_back(action["title"].get<std::string>() + " @" +
                   std::to_string(edit["range"]["start"]["line"].get<int>()) + ":" +
                   std::to_string(edit["range"]["start"]["character"].get<int>()) + " " +
                   edit["newText"].dump());
  }
  return seen;
}

TEST(CodeActions, TheServerFixesWhatHasOnePlainFix) {
  const std::string typed = "$class page\n% void render() {\n<p>${data.title}</p>\n% }\n$endclass\n";
  const struct {
    const char* name;
    std::string text;
    std::size_t line;
    std::size_t character;
    std::vector<std::string> expected;
  } cases[] = {
      {"a class never closed ends before the brace that closes the namespace",
       "% namespace site {\n$class page\n% void render() {\n% }\n% }\n",
       1,
       0,
       {R"(Add $endclass @4:0 "$endclass\n")"}},
      {"a class never closed at the end of a template that ends with a line end",
       "$class page\n% void render() {\n% }\n",
       0,
       0,
       {R"(Add $endclass @3:0 "$endclass\n")"}},
      {"and at the end of one that does not",
       "$class page\n% void render() {\n% }",
       0,
       0,
       {R"(Add $endclass @2:3 "\n$endclass")"}},
      {"a class opened inside another ends it first",
       "$class page\n% void render() {\n% }\n$class other\n$endclass\n",
       3,
       0,
       {R"(Add $endclass @3:0 "$endclass\n")"}},
      {"not on another line", "$class page\n% void render() {\n% }\n", 1, 0, {}},
      {"data without a type gets a line to name it after its class directive",
       typed,
       2,
       6,
       {R"(Name the data type of page with a line % // tamro: data @1:0 "% // tamro: data \n")"}},
      {"data with a type does not", "% // tamro: data site::post\n" + typed, 3, 6, {}},
      {"nor a place beside data", typed, 2, 1, {}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    const std::vector<std::string> got = actions_at(test.text, test.line, test.character);
    EXPECT_EQ(got, test.expected);
  }
}

} // namespace
} // namespace tamro::lsp
