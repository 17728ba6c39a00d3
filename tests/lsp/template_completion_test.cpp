// The server's own completion: directives and commands where they may begin, class names
// where a directive names a class, and the functions of the class chain after child. and
// parent. inside $call{}, from this document, another open one and a file of the workspace.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include <nlohmann/json.hpp>

#include "lsp/language_server.h"
#include "lsp/text_positions.h"

namespace tamro::lsp {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const char* const page_template = "% namespace site {\n"                                 // 0
                                  "$class layout : frame\n"                              // 1
                                  "% void render() {\n"                                  // 2
                                  "<head>$call{child.head()}</head>\n"                   // 3
                                  "% }\n"                                                // 4
                                  "% void head() {\n"                                    // 5
                                  "<title>${data.title}</title>$|\n"                     // 6
                                  "% }\n"                                                // 7
                                  "$endclass\n"                                          // 8
                                  "$class home : layout\n"                               // 9
                                  "$member item entry\n"                                 // 10
                                  "% void head() {\n"                                    // 11
                                  "$call{parent.head()} and more\n"                      // 12
                                  "% }\n"                                                // 13
                                  "% template <typename T> void content(const T& x) {\n" // 14
                                  "\n"                                                   // 15
                                  "% }\n"                                                // 16
                                  "$endclass\n"                                          // 17
                                  "% }\n"; // 18, then the empty line 19

// Its namespace begins with the page's, site, but is another: its classes are named qualified there.
const char* const widgets_template = "% namespace site2 {\n$class price_tag\n% void render() {\n% }\n"
                                     "$endclass\n% }\n";
// Written to disk and never opened, so scripts and item can only be found by reading the
// workspace. frame ends the chain that starts at home.
const char* const frame_template = "% namespace site {\n$class frame\n% void scripts() {\n% }\n$endclass\n"
                                   "$class item\n$endclass\n% }\n";

// The template with one line replaced by a probe, in which "@" marks the position.
struct probe {
  // The whole template with the marker already taken out, ready to be opened as a document.
  std::string text;
  // Zero-based, as the protocol counts lines.
  std::size_t line = 0;
  // Counted in bytes of the written line, which equals the UTF-16 column only while the text
  // before the marker is ASCII.
  std::size_t character = 0;
};

probe probe_at(std::size_t line, const std::string& written) {
  std::string text = page_template;
  std::size_t begin = 0;
  // Each step passes one newline, so begin ends at the start of the wanted line. The line has to
  // exist, 0 to 19 here: past the last newline find gives npos, and adding 1 wraps begin round to
  // 0.
  for (std::size_t i = 0; i < line; ++i) {
    begin = text.find('\n', begin) + 1;
  }
  const std::size_t end = std::min(text.find('\n', begin), text.size());
  // The written line must hold an "@", as erase throws on npos. Only the first one is taken out.
  const std::size_t at = written.find('@');
  std::string line_text = written;
  line_text.erase(at, 1);
  // The line's own newline stays, so the lines after the probe keep their numbers.
  text.replace(begin, end - begin, line_text);
  return probe{text, line, at};
}

// Runs the server inside the test process, with a folder and a server of its own for each test. A
// test calls initialize first, then opens a document and asks for completions in it.
class TemplateCompletion : public ::testing::Test {
protected:
  void SetUp() override {
    std::random_device random;
    // The random number keeps tests that run at the same time out of each other's folders.
    root = fs::temp_directory_path() / ("tamro2cpp-completion-" + std::to_string(random()));
    fs::create_directories(root);
    // The file is there before initialize names the folder as the workspace root. Binary mode
    // keeps "\n" as one byte on Windows too.
    std::ofstream(root / "frame.tpl", std::ios::binary) << frame_template;
  }
  void TearDown() override { fs::remove_all(root); }

  // Gives the last message the server put out, or null when there was none. Anything put out
  // before it is dropped, so a request's answer has to come last.
  json send(const json& message) {
    server->handle(message.dump());
    json last;
    for (const outgoing_message& out : server->take_output()) {
      last = json::parse(out.body);
    }
    return last;
  }
  // The capabilities decide what later answers look like: whether items may be snippets, and in
  // which encoding columns are counted.
  void initialize(json capabilities = json::object()) {
    send({{"jsonrpc", "2.0"},
          {"id", 0},
          {"method", "initialize"},
          {"params",
           {{"capabilities", capabilities},
            {"rootUri", file_uri_of(name_of_path(root))},
            {"initializationOptions", {{"clangd", {{"path", ""}}}}}}}});
    // This document exists only as open text, with no file under root, so price_tag can come from
    // nowhere but the open documents.
    open(uri_of("widgets.tpl"), widgets_template);
  }
  std::string uri_of(const std::string& name) const { return file_uri_of(name_of_path(root / name)); }
  // Tests open the same URI again and again without closing it, each time as version 1, and count
  // on the newest text replacing the one before.
  void open(const std::string& uri, const std::string& text) {
    send({{"jsonrpc", "2.0"},
          {"method", "textDocument/didOpen"},
          {"params", {{"textDocument", {{"uri", uri}, {"version", 1}, {"text", text}}}}}});
  }
  // The document must be open: an error answer has no result to read. A test that expects an error
  // uses send directly.
  json complete(const std::string& uri, std::size_t line, std::size_t character) {
    const json answer = send(
        {{"jsonrpc", "2.0"},
         {"id", 1},
         {"method", "textDocument/completion"},
         {"params",
          {{"textDocument", {{"uri", uri}}}, {"position", {{"line", line}, {"character", character}}}}}});
    // A complete list lets the client narrow it down by itself as more is typed. That is why the
    // server offers "$member" even after "$en", and why the expected lists are not filtered by the
    // typed letters.
    EXPECT_FALSE(answer["result"]["isIncomplete"].get<bool>());
    return answer["result"]["items"];
  }
  // The labels offered at the probe's position, in the page template as it is changed.
  std::vector<std::string> labels_at(const probe& at) {
    open(uri_of("page.tpl"), at.text);
    std::vector<std::string> labels;
    for (const json& item : complete(uri_of("page.tpl"), at.line, at.character)) {
      labels.push_back(item["label"]);
    }
    return labels;
  }

  fs::path root;
  // Held by pointer so that a test can put a fresh server in its place and go through the
  // handshake again.
  std::unique_ptr<language_server> server = std::make_unique<language_server>();
};

using labels = std::vector<std::string>;
// The order counts, since the lists are compared element by element.
const labels all_commands = {"${", "$raw{", "$call{", "$$", "$%", "$|"};
// Without "$|", which is offered only where no text follows the position on its line.
const labels inner_commands = {"${", "$raw{", "$call{", "$$", "$%"};

// One server serves all rows. Each row opens the page afresh from page_template, so no row sees
// another's change.
TEST_F(TemplateCompletion, OffersWhatFitsThePosition) {
  initialize();
  const struct {
    const char* name;
    std::size_t line;
    const char* written;
    labels expected;
  } cases[] = {
      {"a class's level takes members and its end", 8, "$@", {"$member", "$endclass"}},
      {"a directive being typed after indentation", 8, "  $en@", {"$member", "$endclass"}},
      {"outside every class a class begins", 19, "$@", {"$class"}},
      {"a blank line of a body", 15, "  @", all_commands},
      {"a line's start in a body", 15, "$@", all_commands},
      {"after $ with text after it", 15, "<p>$@</p>", inner_commands},
      {"after $ at the line's end", 15, "<p>$@", all_commands},
      {"a command being typed", 15, "<p>$ca@", all_commands},
      {"after earlier commands", 15, "$$ ${a} $raw{b{c}} $@ x", inner_commands},
      {"after a line-start trim", 15, "  $|<p>$@", all_commands},
      {"plain text", 15, "Hello.@", {}},
      {"a position with text after it, no $ before", 15, "@Hello", {}},
      {"after an unknown command", 15, "$xyz $@", {}},
      {"inside ${}, which is C++", 15, "${data.@", {}},
      {"after a closed command", 15, "${data}.@", {}},
      {"a C++ line", 15, "% child.@", {}},
      {"child. inside ${} is not a call", 15, "${child.@", {}},
      {"child. in $call{}: the whole chain", 15, "$call{child.@", {"head", "content", "render", "scripts"}},
      {"a function name being typed", 15, "$call{child.con@}", {"head", "content", "render", "scripts"}},
      {"parent. in $call{}: the parents' functions", 15, "<b>$call{parent.@", {"render", "head", "scripts"}},
      {"after another call", 15, "$call{x()} $call{ f({parent.@", {"render", "head", "scripts"}},
      {"a member's child is not this class's", 15, "$call{data.child.@", {}},
      {"functions declared after the line being typed",
       3,
       "<head>$call{child.@",
       {"render", "head", "scripts"}},
      {"a class without a parent class in this chain", 15, "$call{other.@", {}},
      {"a member's class", 10, "$member @", {"layout", "site2::price_tag", "frame", "item"}},
      {"a member's class, qualified from the top",
       10,
       "$member ::@",
       {"::site::layout", "::site2::price_tag", "::site::frame", "::site::item"}},
      {"a member's class, qualified",
       10,
       "$member site::@",
       {"site::layout", "site2::price_tag", "site::frame", "site::item"}},
      {"a member's name is no class", 10, "$member item @", {}},
      {"a parent class", 9, "$class home : la@", {"layout", "site2::price_tag", "frame", "item"}},
      {"a parent class right after the colon",
       9,
       "$class home :@",
       {"layout", "site2::price_tag", "frame", "item"}},
      {"a colon joined to the name belongs to it", 9, "$class home: @", {}},
      {"no colon yet", 9, "$class home @", {}},
      {"the first class of the document has only others",
       1,
       "$class layout : @",
       {"site2::price_tag", "frame", "item"}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(labels_at(probe_at(test.line, test.written)), test.expected);
  }
}

TEST_F(TemplateCompletion, StateBeforeAnEarlierErrorIsNotKnown) {
  initialize();
  // The error on line 8 leaves the state of line 15 unknown: anything that may begin a line.
  probe at = probe_at(15, "$@");
  at.text.replace(at.text.find("$endclass"), 9, "$bad");
  // Directives come first, then the commands, in the order the server lists them.
  labels everything = {"$class", "$member", "$endclass"};
  everything.insert(everything.end(), all_commands.begin(), all_commands.end());
  EXPECT_EQ(labels_at(at), everything);
  // And the class of a call is not known there.
  at = probe_at(15, "$call{child.@");
  // The same position without the error gives four functions, as the table above shows.
  at.text.replace(at.text.find("$endclass"), 9, "$bad");
  EXPECT_EQ(labels_at(at), labels{});
}

TEST_F(TemplateCompletion, ItemsReplaceWhatIsTyped) {
  initialize();
  const probe at = probe_at(15, "<p>$ca@");
  open(uri_of("page.tpl"), at.text);
  const json items = complete(uri_of("page.tpl"), at.line, at.character);
  ASSERT_EQ(items.size(), 6u);
  // 14 is the protocol's kind for a keyword. The edit below starts at the "$" in column 3, not at
  // the letters after it, so accepting the item does not double the "$".
  EXPECT_EQ(items[2]["kind"], 14);
  EXPECT_EQ(items[2]["textEdit"],
            (json{{"range",
                   {{"start", {{"line", 15}, {"character", 3}}}, {"end", {{"line", 15}, {"character", 6}}}}},
                  {"newText", "$call{"}}));
  // The client did not say that it takes snippets, so the text goes out as plain text, the
  // protocol's default.
  EXPECT_FALSE(items[2].contains("insertTextFormat"));
  const probe call = probe_at(15, "$call{parent.he@");
  open(uri_of("page.tpl"), call.text);
  const json methods = complete(uri_of("page.tpl"), call.line, call.character);
  ASSERT_EQ(methods.size(), 3u);
  // 2 is the protocol's kind for a method. The detail names the class that declares the function,
  // here layout, the nearest parent with a head.
  EXPECT_EQ(methods[1]["kind"], 2);
  EXPECT_EQ(methods[1]["detail"], "layout");
  // "$call{" takes 6 columns and "parent." takes 7, so only the name typed after the dot, from
  // column 13, is replaced.
  EXPECT_EQ(methods[1]["textEdit"]["range"]["start"]["character"], 13);
  EXPECT_EQ(methods[1]["textEdit"]["newText"], "head");
  const probe member = probe_at(10, "$member wid@");
  open(uri_of("page.tpl"), member.text);
  const json classes = complete(uri_of("page.tpl"), member.line, member.character);
  ASSERT_EQ(classes.size(), 4u);
  // 7 is the protocol's kind for a class. The detail gives the full name and the file, also where
  // the label is shortened, as for frame inside site.
  EXPECT_EQ(classes[1]["kind"], 7);
  EXPECT_EQ(classes[1]["detail"], "site2::price_tag in widgets.tpl");
  EXPECT_EQ(classes[2]["detail"], "site::frame in frame.tpl");
  EXPECT_EQ(classes[1]["textEdit"]["range"]["start"]["character"], 8);
}

TEST_F(TemplateCompletion, SnippetsOnlyForClientsThatTakeThem) {
  initialize({{"textDocument", {{"completion", {{"completionItem", {{"snippetSupport", true}}}}}}}});
  const probe at = probe_at(15, "$@");
  open(uri_of("page.tpl"), at.text);
  const json items = complete(uri_of("page.tpl"), at.line, at.character);
  ASSERT_EQ(items.size(), 6u);
  // In a snippet "$" and "}" have meanings of their own, so the literal ones carry a backslash.
  // The client inserts "${}" with the cursor between the braces at $1, and the next stop, $0, is
  // after the closing one.
  EXPECT_EQ(items[0]["textEdit"]["newText"], "\\${$1\\}$0");
  EXPECT_EQ(items[0]["insertTextFormat"], 2);
  // A command without a place to fill in is escaped as well, or its "$" signs would be read as
  // snippet syntax.
  EXPECT_EQ(items[3]["textEdit"]["newText"], "\\$\\$");
  const probe directive = probe_at(19, "$cl@");
  open(uri_of("page.tpl"), directive.text);
  EXPECT_EQ(complete(uri_of("page.tpl"), directive.line, directive.character)[0]["textEdit"]["newText"],
            "\\$class ${1:name}");
}

TEST_F(TemplateCompletion, ColumnsInTheClientsEncoding) {
  // Two bytes and one UTF-16 unit, four bytes and two units.
  const std::string written = "<p>\xc3\xa9\xf0\x9f\x98\x80 $ca@";
  const struct {
    const char* name;
    json capabilities;
    // Up to the "$", UTF-16 counts 3 + 1 + 2 + 1 = 7 units and UTF-8 counts 3 + 2 + 4 + 1 = 10
    // bytes. "$ca" adds 3 to either.
    std::size_t dollar;
    std::size_t end;
  } cases[] = {
      {"UTF-16", json::object(), 7, 10},
      {"UTF-8", {{"general", {{"positionEncodings", {"utf-8"}}}}}, 10, 13},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    // The encoding is settled in the handshake, so each case needs a server that has not had one
    // yet.
    server = std::make_unique<language_server>();
    initialize(test.capabilities);
    const probe at = probe_at(15, written);
    open(uri_of("page.tpl"), at.text);
    // The column comes from the case, not from the probe, whose character is a byte count and
    // would be right for UTF-8 only.
    const json items = complete(uri_of("page.tpl"), 15, test.end);
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0]["textEdit"]["range"]["start"]["character"], test.dollar);
    EXPECT_EQ(items[0]["textEdit"]["range"]["end"]["character"], test.end);
  }
}

TEST_F(TemplateCompletion, ADocumentThatIsNotOpenIsRefused) {
  initialize();
  const json answer = send(
      {{"jsonrpc", "2.0"},
       {"id", 1},
       {"method", "textDocument/completion"},
       {"params",
        {{"textDocument", {{"uri", uri_of("none.tpl")}}}, {"position", {{"line", 0}, {"character", 0}}}}}});
  EXPECT_EQ(answer["error"]["code"], error_code::invalid_params);
  open(uri_of("page.tpl"), page_template);
  // A line far past the end of an open document is no error: the answer is an empty list.
  EXPECT_EQ(complete(uri_of("page.tpl"), 400, 0), json::array());
}

} // namespace
} // namespace tamro::lsp
