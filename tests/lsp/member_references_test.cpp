// References and rename of blocks and "$member" objects: their declarations and every use that
// C++ lookup in the generated classes leads to them, through "parent.", "child.", "this->" and
// objects, in the open templates and in the workspace's files.
#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "lsp/cpp_names.h"
#include "workspace_session.h"

namespace tamro::lsp {
namespace {

using nlohmann::json;

// Sends references, rename and signature requests at exact positions in a small family of template
// classes, and compares the answers with places written as file:line:character. The fixture puts
// one file on disk and opens this text as family.tpl before each of its tests, so an answer has to
// join open and closed files. The number beside a row is its line counted from zero, as the
// positions and expected places count it; a row or a blank added here shifts them. The last two
// tests need no session and hand short strings of code straight to the scanners for calls,
// parameters and chained names.
const char* const family_template = "% namespace site {\n"                     // 0
                                    "$class badge\n"                           // 1
                                    "% void render(int n) {\n"                 // 2
                                    "<i>${n}</i>\n"                            // 3
                                    "% }\n"                                    // 4
                                    "$endclass\n"                              // 5
                                    "$class layout\n"                          // 6
                                    "% void render() {\n"                      // 7
                                    "<main>$call{child.content()}</main>\n"    // 8
                                    "$call{head()}\n"                          // 9
                                    "% }\n"                                    // 10
                                    "% void head() {\n"                        // 11
                                    "% }\n"                                    // 12
                                    "$endclass\n"                              // 13
                                    "$class page : layout\n"                   // 14
                                    "$member badge mark\n"                     // 15
                                    "% void content() {\n"                     // 16
                                    "%   parent.head(); // head()\n"           // 17
                                    "$call{mark.render(1)}\n"                  // 18
                                    "${\"mark.render\"} $call{this->head()}\n" // 19
                                    "% }\n"                                    // 20
                                    "$endclass\n"                              // 21
                                    "$class home : layout\n"                   // 22
                                    "% void content() {\n"                     // 23
                                    "<p>${data.content}</p>\n"                 // 24
                                    "% }\n"                                    // 25
                                    "$endclass\n"                              // 26
                                    "% }\n";
// A file of the workspace that is not open.
const char* const extra_template = "% namespace site {\n"
                                   "$class extra : layout\n"
                                   "% void content() {\n"
                                   "% parent.head();\n"
                                   "% }\n"
                                   "$endclass\n"
                                   "% }\n";

class MemberReferences : public workspace_session {
protected:
  MemberReferences() : workspace_session("members") {}
  void SetUp() override {
    // GoogleTest calls just this override, so the base's SetUp has to be called by hand, before
    // write, initialize and open make use of the session.
    workspace_session::SetUp();
    // On disk before initialize and never opened, so the places expected in extra.tpl have to come
    // from the workspace's file.
    write("extra.tpl", extra_template);
    initialize();
    open("family.tpl", family_template);
  }
  json at(std::size_t line, std::size_t character) const { return position("family.tpl", line, character); }
  // The places of the locations, sorted.
  static std::vector<std::string> places(const json& locations) {
    // The qualified name matters: this function hides the base's, and a bare call to places would
    // call itself without end.
    std::vector<std::string> seen = workspace_session::places(locations);
    // The order is that of text, not of line numbers: family.tpl:11:7 comes before family.tpl:9:6,
    // and the expected lists have to be written that way.
    std::sort(seen.begin(), seen.end());
    return seen;
  }
};

TEST_F(MemberReferences, AreTheDeclarationsAndTheUsesThatLookupLeadsTo) {
  const struct {
    const char* name;
    std::size_t line;
    std::size_t character;
    std::vector<std::string> expected;
  } cases[] = {
      {"a block, called bare, through parent., this-> and from a file that is not open",
       11,
       8,
       {"extra.tpl:3:9", "family.tpl:11:7", "family.tpl:17:11", "family.tpl:19:29", "family.tpl:9:6"}},
      {"from a use through parent.",
       17,
       12,
       {"extra.tpl:3:9", "family.tpl:11:7", "family.tpl:17:11", "family.tpl:19:29", "family.tpl:9:6"}},
      {"child. reaches the block of every class derived from the layout",
       8,
       20,
       {"extra.tpl:2:7", "family.tpl:16:7", "family.tpl:23:7", "family.tpl:8:18"}},
      {"a block that child. reaches widens to every block it reaches",
       16,
       9,
       {"extra.tpl:2:7", "family.tpl:16:7", "family.tpl:23:7", "family.tpl:8:18"}},
      {"an object and its use", 15, 15, {"family.tpl:15:14", "family.tpl:18:6"}},
      {"a block through an object is its class's, not a block of the same name elsewhere",
       18,
       12,
       {"family.tpl:18:11", "family.tpl:2:7"}},
      {"a block that nothing uses", 7, 8, {"family.tpl:7:7"}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    json params = at(test.line, test.character);
    params["context"] = {{"includeDeclaration", true}};
    EXPECT_EQ(places(send({{"id", 1}, {"method", "textDocument/references"}, {"params", params}})["result"]),
              test.expected);
  }
  // Without the declarations; and names that are no block's: a parameter, a member of data.
  json params = at(17, 12);
  // The one place that goes is the declaration at family.tpl:11:7; the four uses stay, the one in
  // extra.tpl among them.
  params["context"] = {{"includeDeclaration", false}};
  EXPECT_EQ(
      places(send({{"id", 2}, {"method", "textDocument/references"}, {"params", params}})["result"]),
      (std::vector<std::string>{"extra.tpl:3:9", "family.tpl:17:11", "family.tpl:19:29", "family.tpl:9:6"}));
  for (const auto& [line, character] : {std::pair<std::size_t, std::size_t>{3, 5}, {24, 12}, {17, 23}}) {
    EXPECT_EQ(
        send({{"id", 3}, {"method", "textDocument/references"}, {"params", at(line, character)}})["result"],
        json::array());
  }
}

// The first half renames head from its declaration and expects edits at the same five places that
// the references test lists, so the two requests have to agree. The second half expects an error
// message in place of edits.
TEST_F(MemberReferences, ARenameChangesEveryPlaceOrIsRefused) {
  json params = at(11, 8);
  params["newName"] = "top";
  // Kept in a named json because items() in the loop below refers to the object it is called on
  // and does not copy it.
  const json changes =
      send({{"id", 1}, {"method", "textDocument/rename"}, {"params", params}})["result"]["changes"];
  std::vector<std::string> edited;
  for (const auto& [uri, edits] : changes.items()) {
    for (const json& edit : edits) {
      EXPECT_EQ(edit["newText"], "top");
      // The old name, head, has four characters, so each edit has to cover the name alone, without
      // parent. or the parentheses.
      EXPECT_EQ(edit["range"]["end"]["character"].get<int>() - edit["range"]["start"]["character"].get<int>(),
                4);
      // An edit has a range but no uri of its own, so the key it was filed under is joined to it
      // to make a location that places can read.
      edited.push_back(places(json::array({{{"uri", uri}, {"range", edit["range"]}}}))[0]);
    }
  }
  std::sort(edited.begin(), edited.end());
  EXPECT_EQ(edited, (std::vector<std::string>{"extra.tpl:3:9", "family.tpl:11:7", "family.tpl:17:11",
                                              "family.tpl:19:29", "family.tpl:9:6"}));

  const struct {
    const char* name;
    std::size_t line;
    std::size_t character;
    std::string new_name;
    std::string message;
  } refused[] = {
      {"not a C++ name", 11, 8, "two words", "Not a name for a block or a member: two words"},
      {"a name of the generated class", 15, 15, "parent", "Not a name for a block or a member: parent"},
      {"a name that a class of the rename has", 16, 9, "mark",
       "page has a block or a member named mark already"},
  };
  for (const auto& test : refused) {
    SCOPED_TRACE(test.name);
    json request = at(test.line, test.character);
    request["newName"] = test.new_name;
    EXPECT_EQ(send({{"id", 2}, {"method", "textDocument/rename"}, {"params", request}})["error"]["message"],
              test.message);
  }
}

TEST_F(MemberReferences, ACallThatReachesBlocksHasTheirHeadsAsSignatures) {
  const struct {
    const char* name;
    std::size_t line;
    std::size_t character;
    // Compared as a whole, so a field more or less in the answer fails the case; nullptr stands
    // for a JSON null.
    json expected;
  } cases[] = {
      {"through an object",
       18,
       18,
       {{"signatures", {{{"label", "void render(int n)"}, {"parameters", {{{"label", "int n"}}}}}}},
        {"activeSignature", 0},
        {"activeParameter", 0}}},
      {"through child., one head for the blocks of the same head",
       8,
       26,
       {{"signatures", {{{"label", "void content()"}, {"parameters", json::array()}}}},
        {"activeSignature", 0},
        {"activeParameter", 0}}},
      {"outside a call", 18, 6, nullptr},
      {"a call that reaches no block", 24, 10, nullptr},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(send({{"id", 1},
                    {"method", "textDocument/signatureHelp"},
                    {"params", at(test.line, test.character)}})["result"],
              test.expected);
  }
}

TEST(CallsAndParameters, AreFoundAroundTheColumnAndInTheHead) {
  // Each pair is a begin and an end just past the parameter: int a fills columns 7 to 11 and gives
  // 7 and 12. The commas inside the angle brackets and braces of the second parameter do not split
  // it, and its default value belongs to its range.
  EXPECT_EQ(parameters_of("void f(int a, std::map<int, int> b = {1, 2}, std::function<void(int)> c)"),
            (std::vector<std::pair<std::size_t, std::size_t>>{{7, 12}, {14, 43}, {45, 71}}));
  EXPECT_TRUE(parameters_of("void f()").empty());
  // The expected pair is the column of the open parenthesis and the number of commas at its own
  // level. In the first row the commas at 5 and 14 count, while the one at 10 belongs to g, whose
  // call is closed by then. A comma in square brackets does not count either, and the brace of
  // $call{ opens no call.
  const struct {
    const char* code;
    std::size_t column;
    std::optional<std::pair<std::size_t, std::size_t>> expected;
  } cases[] = {
      {"x.f(a, g(b, c), ", 16, std::pair<std::size_t, std::size_t>{3, 2}},
      {"x.f(a[1, 2]", 11, std::pair<std::size_t, std::size_t>{3, 0}},
      {"f(a); g", 7, std::nullopt},
      {"$call{f", 7, std::nullopt},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.code);
    const std::optional<open_call> call = call_around(test.code, test.column);
    // An assertion that ends the test, since the comparison below reads test.expected on the
    // strength of call having a value.
    ASSERT_EQ(call.has_value(), test.expected.has_value());
    if (call) {
      EXPECT_EQ(std::make_pair(call->parenthesis, call->commas), *test.expected);
    }
  }
}

// A name reached through a call, an index or a :: is left out, because the names before it do not
// tell what it belongs to: f().x gives f alone, and site::page.x gives nothing. Text in strings,
// raw strings and comments gives no names, nor does the number 1.5e3.
TEST(ChainedNames, AreTheNamesOfMemberAccessChainsWithTheNamesBeforeThem) {
  const struct {
    const char* code;
    std::string expected;
  } cases[] = {
      {" parent.mark.render(1);", "parent mark<parent> render<parent.mark>"},
      {"this->head() + child . body()", "this head<this> child body<child>"},
      {"f().x; a[1].y; site::page.x; ::g.y", "f a"},
      {R"(x("a.b", 'c', R"d(e.f)d").g)", "x"},
      {"a.b // c.d", "a b<a>"},
      {"a /* b.c */ d 1.5e3 x...", "a d x"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.code);
    std::string seen;
    for (const chained_name& found : chained_names(test.code)) {
      // The offsets count from the start of the code, blanks included, with end just past the
      // name. In the first row parent is cut from 1 to 7.
      seen += (seen.empty() ? "" : " ") + std::string(test.code).substr(found.begin, found.end - found.begin);
      std::string chain;
      for (const std::string& before : found.before) {
        chain += (chain.empty() ? "" : ".") + before;
      }
      // A name that starts a chain is written bare, so parent.mark gives parent mark<parent>. The
      // arrow of this->head leaves no trace in the chain, which holds names alone.
      if (!chain.empty()) {
        seen += "<" + chain + ">";
      }
    }
    EXPECT_EQ(seen, test.expected);
  }
}

} // namespace
} // namespace tamro::lsp
