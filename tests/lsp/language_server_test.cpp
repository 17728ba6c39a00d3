// The protocol logic in process: the lifecycle, the settings, document changes,
// and the output queue that a slow client leaves full.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "lsp/framing.h"
#include "lsp/language_server.h"
#include "lsp/output_queue.h"

namespace tamro::lsp {
namespace {

using nlohmann::json;

// Drives a language_server in the test's own process, with message bodies handed over directly
// instead of framed bytes. gtest builds a new fixture for each test, so documents, settings and
// ids don't carry over. request and notify both go through send. The tests play clangd themselves:
// they report its start, feed it frames and take what the server writes to it.
class LanguageServer : public ::testing::Test {
protected:
  // Sends one message and gives every message that the server answers with.
  std::vector<json> send(const json& message) {
    // take_output empties the queue, so a call gives what has been queued since the last one,
    // including messages that an earlier direct handle left there.
    server.handle(message.dump());
    std::vector<json> answers;
    for (const outgoing_message& out : server.take_output()) {
      answers.push_back(json::parse(out.body));
    }
    return answers;
  }
  json request(const std::string& method, json params = json::object()) {
    const auto answers =
        send({{"jsonrpc", "2.0"}, {"id", ++last_id}, {"method", method}, {"params", params}});
    // A request must get exactly one message back. With none, the failure is recorded and null
    // json is returned, so answers[0] is not read past the end.
    EXPECT_EQ(answers.size(), 1u);
    return answers.empty() ? json() : answers[0];
  }
  std::vector<json> notify(const std::string& method, json params = json::object()) {
    // Without an id there is no response to wait for. What comes back are messages the server
    // sends on its own account, and there may be none, so the count is left to the caller.
    return send({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
  }
  void initialize(json options = nullptr) {
    json params{{"capabilities", json::object()}};
    // The default nullptr becomes null json, and then the key is left out altogether instead of
    // being sent as null.
    if (!options.is_null()) {
      params["initializationOptions"] = options;
    }
    // ASSERT_TRUE needs a function that returns void, and it leaves just this helper: after a
    // failure here the calling test still goes on.
    ASSERT_TRUE(request("initialize", params).contains("result"));
  }
  // The diagnostics published for a didOpen of the text.
  json open(const std::string& text, const std::string& uri = "file:///t.tpl") {
    const auto answers =
        notify("textDocument/didOpen", {{"textDocument", {{"uri", uri}, {"version", 1}, {"text", text}}}});
    // A text without errors is published too, with an empty list. This count is what tells that
    // from no answer at all, because the null json returned then is also empty().
    EXPECT_EQ(answers.size(), 1u);
    return answers.empty() ? json() : answers[0]["params"]["diagnostics"];
  }

  language_server server;
  int last_id = 0;
};

// The status is 1 until a shutdown has been accepted and 0 afterwards. The shutdown sent before
// initialize is refused and doesn't count, as the status of 1 after initialize shows.
TEST_F(LanguageServer, ExitStatusFollowsShutdown) {
  EXPECT_EQ(request("shutdown")["error"]["code"], error_code::server_not_initialized);
  initialize();
  EXPECT_FALSE(server.exit_requested());
  EXPECT_EQ(server.exit_status(), 1);
  EXPECT_TRUE(request("shutdown")["result"].is_null());
  // After shutdown a didOpen is dropped: it publishes nothing, where otherwise it would give one
  // message.
  EXPECT_TRUE(
      notify("textDocument/didOpen", {{"textDocument", {{"uri", "file:///a"}, {"text", "a\n"}}}}).empty());
  EXPECT_TRUE(notify("exit").empty());
  EXPECT_TRUE(server.exit_requested());
  EXPECT_EQ(server.exit_status(), 0);
}

// A lone $endclass is the probe: one diagnostic when strict is on, none when it is off. The
// document stays open throughout, so each change of the setting publishes it anew.
TEST_F(LanguageServer, StrictByDefaultAndBySettingNames) {
  initialize();
  EXPECT_EQ(open("$endclass\n").size(), 1u);
  // The same setting in two shapes: as nested objects and as one key with a dot in it.
  const json settings[] = {
      {{"tamro", {{"strict", false}}}},
      {{"tamro.strict", false}},
  };
  for (const json& off : settings) {
    SCOPED_TRACE(off.dump());
    const auto cleared = notify("workspace/didChangeConfiguration", {{"settings", off}});
    ASSERT_EQ(cleared.size(), 1u);
    EXPECT_TRUE(cleared[0]["params"]["diagnostics"].empty());
    // The same settings again change nothing and publish nothing.
    EXPECT_TRUE(notify("workspace/didChangeConfiguration", {{"settings", off}}).empty());
    // Strict is turned on again so that the next round starts from the same state. Otherwise the
    // second shape would change nothing and nothing would be published.
    EXPECT_EQ(
        notify("workspace/didChangeConfiguration", {{"settings", {{"tamro", {{"strict", true}}}}}}).size(),
        1u);
  }
}

TEST_F(LanguageServer, InitializationOptionsTurnStrictOff) {
  // Here the options hold the setting directly, without the "tamro" object around it; the next
  // test passes them with it. Both forms are taken.
  initialize({{"strict", false}});
  EXPECT_TRUE(open("$endclass\n").empty());
}

TEST_F(LanguageServer, ATemplateErrorSpansWhatItsMessageNames) {
  // The row about a value in an HTML tag needs html turned on.
  initialize(json{{"tamro", {{"html", true}}}});
  const std::string body = "% namespace n {\n$class c\n% void f() {\n";
  // The end is exclusive. In "% int a; }" the brace is at column 9, so the range is 9 to 10. In
  // "$class card\r" the name starts at 7 and takes in the carriage return at 11, so it ends at 12.
  struct span_case {
    const char* name;
    std::string text;
    // The line (from 0) and the range of UTF-16 units on it.
    int line;
    int start;
    int end;
    std::string message;
  };
  // Columns differ from byte offsets in the row with \xc3\xa9: those two bytes are one UTF-16
  // unit, then comes a space, so the command starts at 2 and not at 3. Blanks at the end are left
  // out of a range: in "$class a : b c d " it runs from the c at 13 to just after the d, 16.
  const std::vector<span_case> cases = {
      {"a closing brace", "% int a; }\n", 0, 9, 10, "Too many closing curly braces in C++"},
      {"a directive as a whole", "$class a\n  $class b  \n", 1, 2, 10,
       "Cannot open new class here, did you forget to call $endclass?"},
      {"the word where a colon should be", "$class a bc\n", 0, 9, 11,
       "Unexpected character after class name, did you forget a ':'?"},
      {"the trailing words", "$class a : b c d \n", 0, 13, 16,
       "Unexpected trailing characters after parent class name"},
      {"a name, its carriage return shown", "$class card\r\n$endclass\r\n", 0, 7, 12,
       "Invalid class name: card\\r"},
      {"an unknown command with its braces", body + "Hi $rwa{x} there\n", 3, 3, 10,
       "Unknown command: rwa{x} there"},
      {"an empty command", body + "Hi ${ }!\n", 3, 3, 7, "Empty expression in ${}"},
      {"an unfinished command after text of two bytes a letter", body + "\xc3\xa9 ${x\n", 3, 2, 5,
       "missing closing brace"},
      {"a refused value, with what to write instead", body + "<p ${x}>\n", 3, 3, 7,
       "Unsafe place for a value in HTML: a tag\nquote the attribute and name it in the template: "
       "`<p class=\"${c}\">`"},
      {"misplaced text", "  Hello there \n", 0, 2, 13, "Unexpected text outside of member function"},
      {"a backslash", "% #define A \\\n$class c\n", 0, 12, 13,
       "A C++ line ends in a backslash, which joins the next line of the header to it"},
      {"the end of the template: its last line", "% {\n% int a;", 1, 0, 8, "not enough closing curly braces"},
  };
  for (const span_case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same URI is opened again for each row without a close between, and the new text takes
    // the place of the old one.
    const json diagnostics = open(c.text, "file:///span.tpl");
    // This has to stop the test: diagnostics is const, and reading element 0 of an empty const
    // array is undefined.
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(diagnostics[0]["message"], c.message);
    // The parentheses keep the commas inside the braces from being taken as separators of the
    // macro's arguments.
    EXPECT_EQ(diagnostics[0]["range"], (json{{"start", {{"line", c.line}, {"character", c.start}}},
                                             {"end", {{"line", c.line}, {"character", c.end}}}}));
  }
}

TEST_F(LanguageServer, WholeChangesAreTakenAndRangesRefused) {
  initialize();
  EXPECT_TRUE(open("% int a;\n").empty());
  // Every change carries version 2, so the calls below also rely on a repeated version being
  // accepted.
  const auto change = [&](json changes) {
    return notify("textDocument/didChange", {{"textDocument", {{"uri", "file:///t.tpl"}, {"version", 2}}},
                                             {"contentChanges", changes}});
  };
  // A change of a range, alone or after a whole text: refused, and the document stays.
  const json range{{"start", {{"line", 0}, {"character", 8}}}, {"end", {{"line", 0}, {"character", 8}}}};
  // Either edit would show if it were kept: " {" at character 8 gives "% int a; {" with an open
  // brace, and "}" alone is text outside of a function. In the second case the whole text comes
  // first and is valid by itself, so a refusal must discard the complete list and not just the
  // range.
  for (const json& changes : {json{{{"range", range}, {"text", " {"}}},
                              json{{{"text", "}"}}, {{"range", range}, {"text", " {"}}}}) {
    SCOPED_TRACE(changes.dump());
    const auto refused = change(changes);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0]["method"], "window/showMessage");
    // 1 is the protocol's message type for an error. A notification has no id, so the refusal
    // can't go back as an error response and is shown to the user instead.
    EXPECT_EQ(refused[0]["params"]["type"], 1);
    // Read again as it is kept: still without an error.
    const auto saved = notify("textDocument/didSave", {{"textDocument", {{"uri", "file:///t.tpl"}}}});
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_TRUE(saved[0]["params"]["diagnostics"].empty());
  }
  // Whole texts: the last one counts.
  auto published = change({{{"text", "% {\n"}}, {{"text", "% int a {\n"}}});
  ASSERT_EQ(published.size(), 1u);
  EXPECT_EQ(published[0]["params"]["version"], 2);
  ASSERT_EQ(published[0]["params"]["diagnostics"].size(), 1u);
  EXPECT_EQ(published[0]["params"]["diagnostics"][0]["message"], "not enough closing curly braces");
  EXPECT_EQ(published[0]["params"]["diagnostics"][0]["range"]["start"]["line"], 1);
  published = change({{{"text", "}"}}});
  // This brace stands on a line without %, so it is template text and not C++: the message is
  // about misplaced text, not about too many braces.
  EXPECT_EQ(published[0]["params"]["diagnostics"][0]["message"],
            "Unexpected text outside of member function");
  // A change of a document that is not open is dropped.
  EXPECT_TRUE(notify("textDocument/didChange",
                     {{"textDocument", {{"uri", "file:///other"}}}, {"contentChanges", json::array()}})
                  .empty());
}

TEST_F(LanguageServer, HoverFormatFollowsTheClient) {
  // Sent by hand because the fixture's initialize gives empty capabilities, and the hover format
  // is chosen from them.
  ASSERT_TRUE(request("initialize",
                      {{"capabilities", {{"textDocument", {{"hover", {{"contentFormat", {"plaintext"}}}}}}}}})
                  .contains("result"));
  open("$class a\n$endclass\n");
  const json hover = request("textDocument/hover", {{"textDocument", {{"uri", "file:///t.tpl"}}},
                                                    {"position", {{"line", 1}, {"character", 0}}}});
  EXPECT_EQ(hover["result"]["contents"]["kind"], "plaintext");
  EXPECT_EQ(hover["result"]["contents"]["value"].get<std::string>().substr(0, 13), "#line 2\n};\n\ns");
}

TEST_F(LanguageServer, NamesCutInsideACharacterStillGoOutAsJson) {
  initialize();
  // A head without a name stands for itself, cut to 80 bytes: here inside a two-byte character.
  std::string head = "x";
  // One byte for the x and 50 times two make 101 bytes. A cut at 80 keeps the x and 39 whole
  // characters, 79 bytes, and then the first byte of the next character.
  for (int i = 0; i < 50; ++i) {
    head += "\xc3\xa9";
  }
  open("$class a\n% " + head + " {\n% }\n$endclass\n");
  server.handle(json{{"jsonrpc", "2.0"},
                     {"id", 1},
                     {"method", "textDocument/documentSymbol"},
                     {"params", {{"textDocument", {{"uri", "file:///t.tpl"}}}}}}
                    .dump());
  const auto out = server.take_output();
  ASSERT_EQ(out.size(), 1u);
  // The parser throws on invalid UTF-8, so half a character left in the name would already fail
  // the test here.
  const json symbols = json::parse(out[0].body)["result"];
  ASSERT_EQ(symbols[0]["children"].size(), 1u);
  const std::string name = symbols[0]["children"][0]["name"];
  EXPECT_EQ(name.substr(0, 3), "x\xc3\xa9");
  EXPECT_EQ(name.substr(name.size() - 3), "\xef\xbf\xbd"); // the cut character, replaced
}

// A message is its bytes and a key; an empty key is not replaced. "second" can't replace "first",
// which is partly written, so it is queued behind "reply". "third" then removes "second" and goes
// to the end, behind "other", not into the place that became free.
TEST(OutputQueue, NewerDiagnosticsReplaceUnsentOnes) {
  output_queue queue;
  queue.push({"first", "a"});
  queue.consume(2); // "first" has begun to go out and stays
  queue.push({"reply", ""});
  queue.push({"second", "a"});
  queue.push({"other", "b"});
  queue.push({"third", "a"});
  std::string written;
  while (!queue.empty()) {
    const std::string_view bytes = queue.front_bytes();
    // Copied before consume, because the view doesn't own its bytes and consume may drop the
    // message they belong to. Pieces of 3 split a message, "reply" into "rep" and "ly", and the
    // queue must resume where it stopped.
    written.append(bytes.substr(0, 3));
    // The last piece of a message can be shorter than 3, and no more is consumed than the front
    // message still has.
    queue.consume(std::min<std::size_t>(3, bytes.size()));
  }
  EXPECT_EQ(written, "rstreplyotherthird");
  EXPECT_EQ(queue.unsent_bytes(), 0u);
}

TEST(OutputQueue, CountsUnsentBytesAndKeepsOneMessagePerKey) {
  output_queue queue;
  // Many documents, each changed many times while nothing is written: one message of each stays.
  for (int round = 0; round < 1000; ++round) {
    for (int document = 0; document < 100; ++document) {
      // The size changes from round to round, between 10 and 16 bytes, so a replacement that
      // failed to subtract the old size would show in the total.
      queue.push({std::string(static_cast<std::size_t>(10 + round % 7), 'x'),
                  "file:///" + std::to_string(document)});
    }
  }
  queue.push({"last", ""});
  // The last round is 999, and 999 % 7 is 5: 100 messages of 15 bytes and the 4 of "last" make
  // 1504.
  EXPECT_EQ(queue.unsent_bytes(), 100u * (10 + 999 % 7) + 4);
  std::size_t messages = 0;
  while (!queue.empty()) {
    const std::size_t size = queue.front_bytes().size();
    // With a size of 0 consume would make no progress and the loop would not end.
    ASSERT_GT(size, 0u);
    queue.consume(size);
    ++messages;
  }
  EXPECT_EQ(messages, 101u);
  EXPECT_EQ(queue.unsent_bytes(), 0u);
}

TEST_F(LanguageServer, RequestsAreRefusedWhileTheClientIsNotReading) {
  initialize();
  open("$class a\n$endclass\n");
  server.set_client_reading(false);
  const json hover = request("textDocument/hover", {{"textDocument", {{"uri", "file:///t.tpl"}}},
                                                    {"position", {{"line", 1}, {"character", 0}}}});
  // The request is still answered, with an error at once, so the client isn't left waiting on its
  // id.
  EXPECT_EQ(hover["error"], (json{{"code", error_code::request_failed}, {"message", "client not reading"}}));
  // Documents still follow the client's changes, and shutdown is answered.
  const auto changed =
      notify("textDocument/didChange", {{"textDocument", {{"uri", "file:///t.tpl"}, {"version", 2}}},
                                        {"contentChanges", {{{"text", "$endclass\n"}}}}});
  ASSERT_EQ(changed.size(), 1u);
  // A lone $endclass is an error and the text before it had none, so this diagnostic shows that
  // the new text was read.
  EXPECT_EQ(changed[0]["params"]["diagnostics"].size(), 1u);
  EXPECT_TRUE(request("shutdown")["result"].is_null());
}

TEST_F(LanguageServer, TheProjectionSettingsShapeWhatClangdIsGiven) {
  request("initialize", {{"capabilities", json::object()},
                         {"rootUri", "file:///w"},
                         {"initializationOptions",
                          {{"tamro", {{"serializer", "out::html"}, {"compileCommandsDir", "db"}}}}}});
  // Asked anew each time, since the arguments follow the settings. The checks read the last
  // argument, so they depend on the database folder staying at the end.
  const auto arguments = [&] { return server.clangd_arguments(); };
  // A relative folder is the workspace's.
  EXPECT_EQ(arguments().back(),
            "--compile-commands-dir=" + (std::filesystem::path(file_path_of("file:///w")) / "db").string());
  // Opened before clangd runs: the projection has to wait until clangd has answered the handshake.
  open("% namespace site {\n$class page\n$endclass\n% }\n", "file:///w/page.tpl");
  server.clangd_started(1);
  server.take_clangd_frame({frame_event::kind::message, R"({"jsonrpc":"2.0","id":1,"result":{}})"});
  const auto sent = [&] {
    std::vector<json> messages;
    for (const std::string& body : server.take_clangd_output()) {
      messages.push_back(json::parse(body));
    }
    return messages;
  };
  const std::vector<json> opening = sent();
  // Nothing was taken since the start, so all three come together: the initialize request, the
  // initialized notification and the didOpen.
  ASSERT_EQ(opening.size(), 3u);
  EXPECT_EQ(opening[2]["method"], "textDocument/didOpen");
  const std::string text = opening[2]["params"]["textDocument"]["text"];
  EXPECT_NE(text.find("using _serializer_t = SERIALIZER_T;"), std::string::npos) << text;
  // No class is bound yet, and a serializer of the settings comes with no include.
  EXPECT_EQ(text.find("#include <tamro/html_serializer.h>"), std::string::npos);

  // A data type for the class re-projects it, as a change of a range.
  notify("workspace/didChangeConfiguration",
         {{"settings", {{"tamro", {{"dataTypes", {{"page", "site::post"}, {"other", 3}}}}}}}});
  const std::vector<json> changed = sent();
  // The entry for "other" is a number and no type name; it must not keep the one for "page" from
  // being applied.
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0]["method"], "textDocument/didChange");
  const json& change = changed[0]["params"]["contentChanges"][0];
  EXPECT_TRUE(change.contains("range"));
  EXPECT_NE(change["text"].get<std::string>().find("site::post"), std::string::npos);
  // Settings that change nothing send nothing; a new database folder restarts clangd.
  notify("workspace/didChangeConfiguration", {{"settings", {{"tamro", {{"serializer", "out::html"}}}}}});
  // These settings leave out dataTypes and compileCommandsDir, and both keep their values: a reset
  // would project the class again or ask for a restart.
  EXPECT_TRUE(sent().empty());
  EXPECT_FALSE(server.clangd_restart_wanted());
  // lexically_normal brings the separators into the platform's own form, so the comparison of the
  // argument as text holds on each platform.
  const std::string elsewhere = std::filesystem::path("/elsewhere").lexically_normal().string();
  notify("workspace/didChangeConfiguration", {{"settings", {{"tamro.compileCommandsDir", elsewhere}}}});
  EXPECT_TRUE(server.clangd_restart_wanted());
  EXPECT_EQ(arguments().back(), "--compile-commands-dir=" + elsewhere);
  // The server object just asks for a restart. Its owner stops the process and reports it here,
  // which clears the request, and then starts what clangd_to_start names.
  server.clangd_stopped();
  EXPECT_FALSE(server.clangd_restart_wanted());
  EXPECT_EQ(server.clangd_to_start(), "clangd");
}

TEST_F(LanguageServer, RelatedInformationOfClangdPointsIntoTheTemplateOrStaysInTheHeader) {
  initialize();
  const std::string text = "$class page\n% void render(int count) {\n${count.titel}\n% }\n$endclass\n";
  open(text, "file:///w/page.tpl");
  server.clangd_started(1);
  server.take_clangd_frame({frame_event::kind::message, R"({"jsonrpc":"2.0","id":1,"result":{}})"});
  std::string projection_uri;
  std::string projection;
  // The URI and text of the projection are taken from the didOpen, so the positions below follow
  // the generated header however it is laid out.
  for (const std::string& body : server.take_clangd_output()) {
    const json message = json::parse(body);
    if (message.value("method", "") == "textDocument/didOpen") {
      projection_uri = message["params"]["textDocument"]["uri"];
      projection = message["params"]["textDocument"]["text"];
    }
  }
  ASSERT_FALSE(projection.empty());
  // The position of a piece of the projection, as clangd gives it.
  const auto at = [&](const std::string& piece, std::size_t extra = 0) {
    const std::size_t offset = projection.find(piece) + extra;
    // Without a line feed before the offset rfind gives npos, and adding 1 wraps to 0, the start
    // of the text. The column below counts bytes, which equals UTF-16 units as long as the line is
    // ASCII.
    const std::size_t line_start = projection.rfind('\n', offset) + 1;
    return json{{"line", std::count(projection.begin(),
                                    projection.begin() + static_cast<std::ptrdiff_t>(offset), '\n')},
                {"character", offset - line_start}};
  };
  const json header_location{
      {"uri", "file:///usr/include/x.h"},
      {"range", {{"start", {{"line", 4}, {"character", 2}}}, {"end", {{"line", 4}, {"character", 3}}}}}};
  // The three related entries take three ways: one in the projection is mapped to the template,
  // one in another header stays as it is, and one whose start has no character is dropped. "count)
  // {" picks out the parameter in the function's head, and 5 is the length of the name.
  const json diagnostic{
      {"range", {{"start", at("titel")}, {"end", at("titel", 5)}}},
      {"severity", 1},
      {"message", "Member reference base type 'int' is not a structure or union"},
      {"relatedInformation",
       {{{"location",
          {{"uri", projection_uri}, {"range", {{"start", at("count) {")}, {"end", at("count) {", 5)}}}}},
         {"message", "declared here"}},
        {{"location", header_location}, {"message", "in the header"}},
        {{"location", {{"uri", projection_uri}, {"range", {{"start", {{"line", 1}}}, {"end", at("count")}}}}},
         {"message", "a range without a column"}}}}};
  // Twice, as a $call{} copies its expression twice: published once.
  const json published{
      {"jsonrpc", "2.0"},
      {"method", "textDocument/publishDiagnostics"},
      {"params", {{"uri", projection_uri}, {"version", 1}, {"diagnostics", {diagnostic, diagnostic}}}}};
  server.take_clangd_frame({frame_event::kind::message, published.dump()});
  const auto answers = server.take_output();
  ASSERT_FALSE(answers.empty());
  const json message = json::parse(answers.back().body);
  ASSERT_EQ(message["params"]["diagnostics"].size(), 1u);
  const json& mapped = message["params"]["diagnostics"][0];
  EXPECT_EQ(mapped["range"],
            (json{{"start", {{"line", 2}, {"character", 8}}}, {"end", {{"line", 2}, {"character", 13}}}}));
  EXPECT_EQ(
      mapped["relatedInformation"],
      (json{{{"location",
              {{"uri", "file:///w/page.tpl"},
               {"range",
                {{"start", {{"line", 1}, {"character", 18}}}, {"end", {{"line", 1}, {"character", 23}}}}}}},
             {"message", "declared here"}},
            {{"location", header_location}, {"message", "in the header"}}}));
}

// The bodies that the server has written to clangd since the last call.
std::vector<json> to_clangd(language_server& server) {
  std::vector<json> messages;
  for (const std::string& body : server.take_clangd_output()) {
    messages.push_back(json::parse(body));
  }
  return messages;
}

void from_clangd(language_server& server, json message) {
  // The message is taken by value so that the version field can be added without touching the
  // caller's json.
  message["jsonrpc"] = "2.0";
  server.take_clangd_frame(frame_event{frame_event::kind::message, message.dump()});
}

// One diagnostic on the first character of the projection, whose URI is the template's with ".h"
// added. The version decides whether the server still accepts it.
json clangd_diagnostics(std::int64_t version) {
  return {
      {"method", "textDocument/publishDiagnostics"},
      {"params",
       {{"uri", "file:///t.tpl.h"},
        {"version", version},
        {"diagnostics",
         {{{"range", {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 0}, {"character", 1}}}}},
           {"message", "m"}}}}}}};
}

TEST_F(LanguageServer, AChangeIsPublishedBeforeItsProjectionIsMadeForClangd) {
  initialize();
  const std::string page = "$class page\n% void render() {\nHello ${name}!\n% }\n$endclass\n";
  open(page);
  ASSERT_EQ(server.clangd_to_start(), "clangd");
  server.clangd_started(1);
  const std::vector<json> handshake = to_clangd(server);
  // Until clangd has answered initialize nothing else may go to it, so the open document isn't in
  // this batch.
  ASSERT_EQ(handshake.size(), 1u);
  from_clangd(server, {{"id", handshake[0]["id"]}, {"result", {{"capabilities", json::object()}}}});
  std::vector<json> opened = to_clangd(server);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1]["method"], "textDocument/didOpen");

  // The template's own diagnostics go out at once; the projection waits for clangd's turn.
  const auto changed =
      notify("textDocument/didChange", {{"textDocument", {{"uri", "file:///t.tpl"}, {"version", 2}}},
                                        {"contentChanges", {{{"text", "\n" + page}}}}});
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0]["params"]["version"], 2);
  // clangd's diagnostics of the projection of the text before the change have no place in it.
  from_clangd(server, clangd_diagnostics(1));
  EXPECT_TRUE(server.take_output().empty());

  const std::vector<json> projected = to_clangd(server);
  // The changed projection comes out with this call, under the version of the document. That is
  // how clangd's diagnostics can be matched to the text they were made for.
  ASSERT_EQ(projected.size(), 1u);
  EXPECT_EQ(projected[0]["method"], "textDocument/didChange");
  EXPECT_EQ(projected[0]["params"]["textDocument"]["version"], 2);
  from_clangd(server, clangd_diagnostics(2));
  const std::vector<outgoing_message> published = server.take_output();
  ASSERT_EQ(published.size(), 1u);
  const json diagnostics = json::parse(published[0].body)["params"]["diagnostics"];
  ASSERT_EQ(diagnostics.size(), 1u);
  EXPECT_EQ(diagnostics[0]["source"], "clangd");
  EXPECT_EQ(diagnostics[0]["range"]["start"]["line"], 0);

  // A request right after a change is asked of the projection of the changed text.
  notify("textDocument/didChange", {{"textDocument", {{"uri", "file:///t.tpl"}, {"version", 3}}},
                                    {"contentChanges", {{{"text", page}}}}});
  // send is used because request would fail here: the hover goes on to clangd, and the client gets
  // nothing yet.
  EXPECT_TRUE(
      send({{"jsonrpc", "2.0"},
            {"id", 9},
            {"method", "textDocument/hover"},
            {"params",
             {{"textDocument", {{"uri", "file:///t.tpl"}}}, {"position", {{"line", 2}, {"character", 9}}}}}})
          .empty());
  const std::vector<json> asked = to_clangd(server);
  // The order matters: if the hover came before the change, clangd would look up the position in
  // the old text.
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0]["method"], "textDocument/didChange");
  EXPECT_EQ(asked[0]["params"]["textDocument"]["version"], 3);
  EXPECT_EQ(asked[1]["method"], "textDocument/hover");
}

TEST_F(LanguageServer, ARequestThatClangdLeavesUnansweredGetsTheOwnAnswerInTime) {
  initialize();
  open("$class page\n% void render() {\nHello ${name}!\n% }\n$endclass\n");
  server.clangd_started(1);
  const std::vector<json> handshake = to_clangd(server);
  ASSERT_EQ(handshake.size(), 1u);
  server.take_clangd_frame(
      frame_event{frame_event::kind::message,
                  json{{"jsonrpc", "2.0"}, {"id", handshake[0]["id"]}, {"result", json::object()}}.dump()});
  ASSERT_EQ(to_clangd(server).size(), 2u); // initialized and the projection's didOpen
  // Once the handshake is answered no request is waiting, so there is no time to wake up for.
  EXPECT_FALSE(server.clangd_deadline());

  // Read before the request is sent, so the deadline can't be earlier than this time plus the
  // timeout.
  const auto before = std::chrono::steady_clock::now();
  const json hover{
      {"jsonrpc", "2.0"},
      {"id", 7},
      {"method", "textDocument/hover"},
      {"params",
       {{"textDocument", {{"uri", "file:///t.tpl"}}}, {"position", {{"line", 2}, {"character", 9}}}}}};
  EXPECT_TRUE(send(hover).empty());
  const std::vector<json> asked = to_clangd(server);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0]["method"], "textDocument/hover");
  ASSERT_TRUE(server.clangd_deadline());
  EXPECT_GE(*server.clangd_deadline(), before + clangd_requests::answer_timeout);

  server.expire_clangd_requests(before);
  EXPECT_TRUE(server.take_output().empty());
  // The time is passed in, so the test doesn't have to wait. The moment of the deadline itself
  // already counts as expired, while the earlier time above changes nothing.
  server.expire_clangd_requests(*server.clangd_deadline());
  const std::vector<outgoing_message> answered = server.take_output();
  ASSERT_EQ(answered.size(), 1u);
  const json answer = json::parse(answered[0].body);
  EXPECT_EQ(answer["id"], 7);
  // The fallback is the server's own hover, which shows the C++ generated for ${name}.
  EXPECT_NE(answer["result"]["contents"]["value"].get<std::string>().find("_serialize.escape(name)"),
            std::string::npos);
  const std::vector<json> cancelled = to_clangd(server);
  ASSERT_EQ(cancelled.size(), 1u);
  EXPECT_EQ(cancelled[0]["method"], "$/cancelRequest");
  // The cancellation must carry the id under which clangd was asked, which need not be the
  // client's 7.
  EXPECT_EQ(cancelled[0]["params"]["id"], asked[0]["id"]);
  EXPECT_FALSE(server.clangd_deadline());
  // clangd's late answer has nobody to go to.
  server.take_clangd_frame(
      frame_event{frame_event::kind::message,
                  json{{"jsonrpc", "2.0"}, {"id", asked[0]["id"]}, {"result", nullptr}}.dump()});
  // Passing it on would give the client a second response to id 7.
  EXPECT_TRUE(server.take_output().empty());
}

} // namespace
} // namespace tamro::lsp
