// The server's own quick fixes: the $endclass that a class left open misses, the quotes of an
// unquoted attribute value under the HTML checks, and the line that names the type of data, each
// offered where its problem is and nowhere else.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "lsp/language_server.h"

namespace tamro::lsp {
namespace {

using nlohmann::json;

// The one document that each case opens, and the key under which its edits are looked up in the
// answer. A case goes through a new server as text: it is initialized, the template is opened,
// code actions are asked for at one position, and the answer is flattened to strings that the
// table can compare.
const std::string uri = "file:///w/page.tpl";

// The code actions at the position of the text, as "title @line:column new text" of each of their
// edits, in a server without clangd.
std::vector<std::string> actions_at(const std::string& text, std::size_t line, std::size_t character) {
  // A new server for each call, so no open document or setting passes from one case to the next.
  language_server server;
  // Handles one message and returns the last one that the server put out, or null if there was
  // none. For a request that is its answer, with anything put out before it passed over. The
  // message is taken by value because jsonrpc is added to it.
  const auto send = [&](json message) {
    message["jsonrpc"] = "2.0";
    server.handle(message.dump());
    std::vector<outgoing_message> out = server.take_output();
    return out.empty() ? json() : json::parse(out.back().body);
  };
  // The empty clangd path keeps clangd from being started, so the actions in the answer are the
  // server's own.
  send({{"id", 0},
        {"method", "initialize"},
        {"params",
         {{"capabilities", json::object()}, {"initializationOptions", {{"clangd", {{"path", ""}}}}}}}});
  send({{"method", "textDocument/didOpen"},
        {"params", {{"textDocument", {{"uri", uri}, {"version", 1}, {"text", text}}}}}});
  // Start and end are the same, as with a cursor and no selection.
  const json at{{"line", line}, {"character", character}};
  // The list of diagnostics is empty on purpose: the server has to find the problem from the
  // template and the position, without being told by the editor.
  const json answer = send({{"id", 1},
                            {"method", "textDocument/codeAction"},
                            {"params",
                             {{"textDocument", {{"uri", uri}}},
                              {"range", {{"start", at}, {"end", at}}},
                              {"context", {{"diagnostics", json::array()}}}}}});
  std::vector<std::string> seen;
  for (const json& action : answer["result"]) {
    std::string shown = action["title"].get<std::string>();
    for (const json& edit : action["edit"]["changes"][uri]) {
      // The new text is shown with dump, which puts it in quotes and escapes it, so line ends and
      // quotes inside an edit can be seen in the expected strings.
      shown += " @" + std::to_string(edit["range"]["start"]["line"].get<int>()) + ":" +
               std::to_string(edit["range"]["start"]["character"].get<int>()) + " " + edit["newText"].dump();
    }
    seen.push_back(std::move(shown));
  }
  return seen;
}

TEST(CodeActions, TheServerFixesWhatHasOnePlainFix) {
  // In "<p>${data.title}</p>" the word data takes up characters 5 to 8, so 6 is on it and 1 is
  // not. The edit leaves the type blank for the user to write.
  const std::string typed = "$class page\n% void render() {\n<p>${data.title}</p>\n% }\n$endclass\n";
  const std::string html = "% // tamro: html\n$class page\n% void render() {\n";
  // Each edit is an insertion at line:character. In "% }" without a line end the insertion is at
  // 2:3, the end of the text, and has to bring its own line break first. In "<a class=x${c}y
  // href=/>" the value runs from 9 to the blank at 15. In the tag with $raw the ">" at 19 and the
  // blank at 20 belong to the command, so the value goes on to the ">" at 23; the double quotes
  // inside are why single ones are put around it.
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
      {"an unquoted attribute value is quoted whole, up to the blank that ends it",
       html + "<a class=x${c}y href=/>\n% }\n$endclass\n",
       3,
       0,
       {R"(Quote the attribute value @3:9 "\"" @3:15 "\"")"}},
      {"up to the end of the tag, the bytes of a command in it skipped",
       html + "<a class=${c}$raw{\"> \"}>\n% }\n$endclass\n",
       3,
       2,
       {R"(Quote the attribute value @3:9 "'" @3:23 "'")"}},
      {"from the raw value that begins it, in single quotes when it holds a double quote",
       html + "<a title=$raw{a}b\"${c}\tid=1>\n% }\n$endclass\n",
       3,
       0,
       {R"(Quote the attribute value @3:9 "'" @3:22 "'")"}},
      {"not when a $| joins the line to the next", html + "<a class=x${c}$|\n>\n% }\n$endclass\n", 3, 0, {}},
      {"nor when the value began on the line before",
       html + "<a class=x$|\n${c}>\n% }\n$endclass\n",
       4,
       0,
       {}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    const std::vector<std::string> got = actions_at(test.text, test.line, test.character);
    // The whole list is compared, so an additional action fails a case as much as a missing one,
    // and an empty list means that nothing may be offered.
    EXPECT_EQ(got, test.expected);
  }
}

} // namespace
} // namespace tamro::lsp
