// The server between the client and a clangd played by the test: answers that come after a
// change, clangd's columns, a restart, and the bound on the requests that clangd leaves waiting.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "generator/generator.h"
#include "lsp/framing.h"
#include "lsp/language_server.h"
#include "lsp/text_positions.h"

namespace tamro::lsp {
namespace {

using nlohmann::json;

const std::string uri = "file:///w/page.tpl";
const std::string page = "$class page\n% void render(int count) {\n<p>${count.titel}</p>\n% }\n$endclass\n";

// Plays both peers of one server without a process or a pipe. Messages go in through client() and
// from_clangd(), and what the server wants to send is collected from two queues, one for the
// client and one for clangd. Taking a queue empties it, so a message that a test leaves there
// turns up in its next look at that queue; many of the size checks below rely on this. start() has
// to come first, since it fills the projection that at() searches.
class ClangdBridge : public ::testing::Test {
protected:
  // Initializes the server and opens the page; clangd is started and its handshake answered with
  // the result given, so that the projection is open in it.
  void start(const std::string& text = page, json handshake_result = json::object()) {
    client({{"id", 0},
            {"method", "initialize"},
            {"params", {{"capabilities", json::object()}, {"rootUri", "file:///w"}}}});
    client({{"method", "textDocument/didOpen"},
            {"params", {{"textDocument", {{"uri", uri}, {"version", 1}, {"text", text}}}}}});
    // The template is opened before clangd starts, so the server has a projection to send but must
    // hold it back until the handshake is answered. That is why exactly one message, "initialize",
    // is expected next.
    server.clangd_started(1);
    const std::vector<json> handshake = to_clangd();
    ASSERT_EQ(handshake.size(), 1u);
    ASSERT_EQ(handshake[0]["method"], "initialize");
    from_clangd({{"id", handshake[0]["id"]}, {"result", std::move(handshake_result)}});
    // The server chooses the projection's URI and text, so both are learned from the didOpen that
    // the handshake's answer releases.
    for (const json& message : to_clangd()) {
      if (message.value("method", "") == "textDocument/didOpen") {
        projection_uri = message["params"]["textDocument"]["uri"];
        projection = message["params"]["textDocument"]["text"];
      }
    }
    // A fatal failure here ends start() alone and not the test that called it, which then goes on
    // with an empty projection.
    ASSERT_FALSE(projection.empty());
  }

  // Sends the client's message and gives every message that the server answers with.
  std::vector<json> client(json message) {
    // Answers and notifications that were already waiting for the client are returned too, not
    // just those that this message caused.
    message["jsonrpc"] = "2.0";
    server.handle(message.dump());
    return from_server();
  }
  std::vector<json> from_server() {
    std::vector<json> messages;
    for (const outgoing_message& out : server.take_output()) {
      messages.push_back(json::parse(out.body));
    }
    return messages;
  }
  std::vector<json> to_clangd() {
    std::vector<json> messages;
    for (const std::string& body : server.take_clangd_output()) {
      messages.push_back(json::parse(body));
    }
    return messages;
  }
  void from_clangd(json message) {
    message["jsonrpc"] = "2.0";
    // The message is handed over as a frame already read, so the splitting of clangd's byte stream
    // into frames plays no part in these tests.
    server.take_clangd_frame(frame_event{frame_event::kind::message, message.dump()});
  }
  // A request of the client at a template position, which goes on to clangd: clangd's copy of it.
  json asked_of_clangd(int id, const std::string& method, std::size_t line, std::size_t character) {
    // Nothing may reach the client yet: the server owes it an answer until clangd replies or the
    // request is given up.
    EXPECT_TRUE(client({{"id", id},
                        {"method", method},
                        {"params",
                         {{"textDocument", {{"uri", uri}}},
                          {"position", {{"line", line}, {"character", character}}}}}})
                    .empty());
    // After a change, the projection's change goes first.
    const std::vector<json> asked = to_clangd();
    // ASSERT_ macros need a function that returns void, so a missing request is reported by
    // EXPECT_ and null is returned instead of reading the back of an empty vector.
    EXPECT_FALSE(asked.empty());
    EXPECT_EQ(asked.empty() ? json() : asked.back()["method"], method);
    // The id in this copy is the server's own for clangd. A test answers clangd's side with it,
    // and the client then sees the id that it sent itself.
    return asked.empty() ? json() : asked.back();
  }
  void change(std::int64_t version, const std::string& text) {
    // A content change without a range replaces the whole text. What the server has for clangd
    // stays queued until the next to_clangd(), and what it publishes to the client is dropped
    // here.
    client(
        {{"method", "textDocument/didChange"},
         {"params",
          {{"textDocument", {{"uri", uri}, {"version", version}}}, {"contentChanges", {{{"text", text}}}}}}});
  }
  // The position of a piece of the projection, its column counted in bytes.
  json at(const std::string& piece, std::size_t extra = 0) const {
    // The first occurrence counts, and the piece must exist, or the offset lies outside the text.
    // The search is in the projection as start() stored it, which change() does not refresh, so
    // after a change the positions are still those of the earlier text.
    const std::size_t offset = projection.find(piece) + extra;
    // On the first line rfind finds no line break and gives npos, and adding 1 wraps it to 0, the
    // start of the text.
    const std::size_t line_start = projection.rfind('\n', offset) + 1;
    return json{{"line", std::count(projection.begin(),
                                    projection.begin() + static_cast<std::ptrdiff_t>(offset), '\n')},
                {"character", offset - line_start}};
  }

  language_server server;
  std::string projection_uri;
  std::string projection;
};

TEST_F(ClangdBridge, AnAnswerAboutAnEarlierTextIsNotUsed) {
  start();
  // Hover: clangd's text is of the template before the change.
  const json hover = asked_of_clangd(1, "textDocument/hover", 2, 13);
  // The new version has the same text, so it is the change itself and not a difference in content
  // that makes clangd's answer stale.
  change(2, page);
  from_clangd(
      {{"id", hover["id"]}, {"result", {{"contents", {{"kind", "markdown"}, {"value", "old text"}}}}}});
  // The client must still get its one answer, under its own id, but without clangd's words in it.
  std::vector<json> answers = from_server();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0]["id"], 1);
  EXPECT_EQ(answers[0]["result"]["contents"]["value"].get<std::string>().find("old text"), std::string::npos)
      << answers[0].dump();

  // Completion: clangd's edit is at a line of the projection before a line was added above.
  const json completion = asked_of_clangd(2, "textDocument/completion", 2, 13);
  change(3, "% // a new first line\n" + page);
  const json range{{"start", at("titel")}, {"end", at("titel", 5)}};
  from_clangd(
      {{"id", completion["id"]},
       {"result",
        {{"isIncomplete", false},
         {"items", {{{"label", "title"}, {"textEdit", {{"range", range}, {"newText", "title"}}}}}}}}});
  answers = from_server();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0]["id"], 2);
  // The list may hold completions of the server's own, so just the absence of clangd's item is
  // checked.
  for (const json& item : answers[0]["result"]["items"]) {
    EXPECT_NE(item["label"], "title") << item.dump();
  }
}

TEST_F(ClangdBridge, ColumnsOfAClangdThatCountsInUtf8AreRightAfterOtherText) {
  // "é" is two bytes and one UTF-16 unit: the client's column of "titel" is one less than its byte.
  const std::string text =
      "$class page\n% void render(int count) {\n<p>é ${count.titel}</p>\n% }\n$endclass\n";
  // The handshake's result names the encoding that clangd counts in; the server has to convert
  // between it and the client's in both directions.
  start(text, {{"offsetEncoding", "utf-8"}, {"capabilities", json::object()}});
  const std::string line = "<p>é ${count.";
  // clangd counts in bytes, the client (which asked for nothing else) in UTF-16 units.
  const std::size_t character = line.size() - 1;
  // The columns from at() are in bytes, as this clangd counts. The text before "titel" in the
  // template is 14 bytes long but 13 UTF-16 units, so the client must be given columns 13 to 18.
  from_clangd({{"method", "textDocument/publishDiagnostics"},
               {"params",
                {{"uri", projection_uri},
                 {"version", 1},
                 {"diagnostics",
                  {{{"range", {{"start", at("titel")}, {"end", at("titel", 5)}}}, {"message", "m"}}}}}}});
  const std::vector<json> published = from_server();
  ASSERT_EQ(published.size(), 1u);
  ASSERT_EQ(published[0]["params"]["diagnostics"].size(), 1u);
  EXPECT_EQ(published[0]["params"]["diagnostics"][0]["range"],
            (json{{"start", {{"line", 2}, {"character", character}}},
                  {"end", {{"line", 2}, {"character", character + 5}}}}));

  // A request goes to clangd at its byte column.
  const json hover = asked_of_clangd(1, "textDocument/hover", 2, character + 1);
  // Column 14 of the client is the "i" of "titel", one byte into the word in the projection too.
  EXPECT_EQ(hover["params"]["position"], at("titel", 1));
}

TEST_F(ClangdBridge, AFixOfClangdsIsOfferedWhenEveryEditLandsInCopiedCode) {
  start();
  // Builds a quick fix with a single edit of one file, so that each action below differs from the
  // others just in where its edit lands.
  const auto action = [&](const char* title, json range, const std::string& file) {
    return json{{"title", title},
                {"kind", "quickfix"},
                {"edit", {{"changes", {{file, {{{"range", std::move(range)}, {"newText", "title"}}}}}}}}};
  };
  const json titel{{"start", at("titel")}, {"end", at("titel", 5)}};
  // Of the three actions one can be offered. The second starts at "_serialize", which the template
  // does not contain, and the third edits a file other than the projection.
  from_clangd({{"method", "textDocument/publishDiagnostics"},
               {"params",
                {{"uri", projection_uri},
                 {"version", 1},
                 {"diagnostics",
                  {{{"range", titel},
                    {"message", "No member named 'titel'"},
                    {"codeActions",
                     {action("change 'titel' to 'title'", titel, projection_uri),
                      action("touches generated code", {{"start", at("_serialize")}, {"end", at("titel", 5)}},
                             projection_uri),
                      action("in another file", titel, "file:///usr/include/model.h")}}}}}}}});
  ASSERT_FALSE(from_server().empty());
  // An empty range, as a cursor gives it, at the first character of "titel": touching the
  // diagnostic is enough to be offered its fix.
  const json requested{{"start", {{"line", 2}, {"character", 11}}},
                       {"end", {{"line", 2}, {"character", 11}}}};
  // The context names no diagnostics and the answer comes back from the same call, so the server
  // has to find the fix among those it kept from clangd's publication.
  const std::vector<json> answers = client({{"id", 3},
                                            {"method", "textDocument/codeAction"},
                                            {"params",
                                             {{"textDocument", {{"uri", uri}}},
                                              {"range", requested},
                                              {"context", {{"diagnostics", json::array()}}}}}});
  ASSERT_EQ(answers.size(), 1u);
  ASSERT_EQ(answers[0]["result"].size(), 1u) << answers[0].dump();
  const json& fix = answers[0]["result"][0];
  EXPECT_EQ(fix["title"], "change 'titel' to 'title'");
  EXPECT_EQ(fix["edit"]["changes"][uri][0]["range"],
            (json{{"start", {{"line", 2}, {"character", 11}}}, {"end", {{"line", 2}, {"character", 16}}}}));
  EXPECT_EQ(fix["diagnostics"][0]["message"], "No member named 'titel'");
}

TEST_F(ClangdBridge, ReferencesOfClangdsComeBackToTheTemplate) {
  start();
  // "count" in "${count.titel}".
  const auto range_at = [&](const std::string& piece) {
    return json{{"start", at(piece)}, {"end", at(piece, 5)}};
  };
  const json in_expression = range_at("count.titel");
  const json generated = range_at("_serialize");
  // A reference in a file that is no projection has to come through with its URI and range
  // untouched, although the same range in the projection would be translated.
  json header;
  header["uri"] = "file:///usr/include/model.h";
  header["range"] = in_expression;
  // Three references go in and two come out, in the same order: the one in copied code at its
  // place in the template, the one in generated code dropped, the one in the header as it is.
  json references = json::array();
  references.push_back({{"uri", projection_uri}, {"range", in_expression}});
  references.push_back({{"uri", projection_uri}, {"range", generated}});
  references.push_back(header);
  const json asked = asked_of_clangd(1, "textDocument/references", 2, 7);
  from_clangd({{"id", asked["id"]}, {"result", references}});
  std::vector<json> answers = from_server();
  ASSERT_EQ(answers.size(), 1u);
  json expected = json::array();
  expected.push_back(
      {{"uri", uri},
       {"range", {{"start", {{"line", 2}, {"character", 5}}}, {"end", {{"line", 2}, {"character", 10}}}}}});
  expected.push_back(header);
  EXPECT_EQ(answers[0]["result"], expected);
}

// A rename takes two questions to clangd. The server first asks for the declaration, and goes on
// to ask for the rename if that lies in copied code of this projection; otherwise it refuses at
// once. Even then a single edit in generated code makes it refuse the whole rename, since applying
// the rest would leave the name half changed.
TEST_F(ClangdBridge, ARenameOfClangdsIsTakenForALocalOrAParameterWhoseEditsLandInCopiedCode) {
  start();
  const auto range_at = [&](const std::string& piece, std::size_t extra, std::size_t size) {
    return json{{"start", at(piece, extra)}, {"end", at(piece, extra + size)}};
  };
  // "count": the parameter in the head, and its use in "${count.titel}".
  const json parameter = range_at("int count", 4, 5);
  const json use = range_at("count.titel", 0, 5);
  const json generated = range_at("_serialize", 0, 5);
  // Gives clangd's answer to a rename, with the ranges as edits of the projection in the order
  // listed. A range listed twice stays twice, which the first case uses to check that the template
  // gets that edit once.
  const auto edits = [&](std::vector<json> ranges) {
    json listed = json::array();
    for (json& range : ranges) {
      listed.push_back({{"range", std::move(range)}, {"newText", "total"}});
    }
    return json{{"changes", {{projection_uri, std::move(listed)}}}};
  };
  const json template_edits{
      {{"range", {{"start", {{"line", 1}, {"character", 18}}}, {"end", {{"line", 1}, {"character", 23}}}}},
       {"newText", "total"}},
      {{"range", {{"start", {{"line", 2}, {"character", 5}}}, {"end", {{"line", 2}, {"character", 10}}}}},
       {"newText", "total"}}};
  const std::string elsewhere =
      "Only names declared inside a block of this template, its locals and parameters, are "
      "renamed through clangd: other files may use a name declared elsewhere, and clangd, "
      "whose background index is off, sees only the files open in it";
  const std::string in_generated_code =
      "clangd's rename would change code that the tool generates; rename the name in the template by hand";
  // A null rename marks a case that the declaration alone settles, in which the test plays no
  // second answer of clangd. The expected value is the client's answer without its id and version,
  // so it holds either a result or an error.
  const struct {
    const char* name;
    json declaration;
    json rename;
    json expected;
  } cases[] = {
      {"a parameter: the rename's edits, once each in the template",
       {{"uri", projection_uri}, {"range", parameter}},
       edits({parameter, use, use}),
       {{"result", {{"changes", {{uri, template_edits}}}}}}},
      {"declared in another file",
       {{"uri", "file:///w/model.h"}, {"range", parameter}},
       nullptr,
       {{"error", {{"code", -32803}, {"message", elsewhere}}}}},
      {"declared in generated code",
       {{"uri", projection_uri}, {"range", generated}},
       nullptr,
       {{"error", {{"code", -32803}, {"message", elsewhere}}}}},
      {"an edit of generated code",
       {{"uri", projection_uri}, {"range", parameter}},
       edits({parameter, generated}),
       {{"error", {{"code", -32803}, {"message", in_generated_code}}}}},
  };
  int id = 1;
  // The cases share one server, so each has to take all that it caused, or the next would count
  // leftovers. The id is raised before use, which gives the requests ids 2 to 5.
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    ASSERT_TRUE(client({{"id", ++id},
                        {"method", "textDocument/rename"},
                        {"params",
                         {{"textDocument", {{"uri", uri}}},
                          {"position", {{"line", 2}, {"character", 6}}},
                          {"newName", "total"}}}})
                    .empty());
    // Exactly one message may be waiting: asking for the rename before the declaration is known
    // would show up here as a second.
    const std::vector<json> asked = to_clangd();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0]["method"], "textDocument/declaration");
    from_clangd({{"id", asked[0]["id"]}, {"result", json::array({test.declaration})}});
    if (!test.rename.is_null()) {
      const std::vector<json> renamed = to_clangd();
      ASSERT_EQ(renamed.size(), 1u);
      EXPECT_EQ(renamed[0]["method"], "textDocument/rename");
      EXPECT_EQ(renamed[0]["params"]["newName"], "total");
      from_clangd({{"id", renamed[0]["id"]}, {"result", test.rename}});
    }
    const std::vector<json> answers = from_server();
    ASSERT_EQ(answers.size(), 1u);
    json answer = answers[0];
    answer.erase("id");
    answer.erase("jsonrpc");
    EXPECT_EQ(answer, test.expected);
  }
}

TEST_F(ClangdBridge, WhatWasMeantForARestartedClangdIsNotSentToTheNextBeforeItsHandshake) {
  start();
  // A new directory of compile commands needs a new clangd. The server just says that it wants a
  // restart; ending and starting clangd is left to its caller, whose part the test plays with
  // clangd_stopped() and clangd_started().
  client({{"method", "workspace/didChangeConfiguration"},
          {"params", {{"settings", {{"tamro", {{"compileCommandsDir", "/elsewhere"}}}}}}}});
  ASSERT_TRUE(server.clangd_restart_wanted());
  // Before the loop ends it, a change and a request are meant for the clangd that runs.
  std::string changed = page;
  // "other" is as long as "titel", so positions stay the same and the word alone tells which text
  // the next clangd is given.
  changed.replace(changed.find("titel"), 5, "other");
  change(2, changed);
  EXPECT_TRUE(
      client({{"id", 5},
              {"method", "textDocument/hover"},
              {"params", {{"textDocument", {{"uri", uri}}}, {"position", {{"line", 2}, {"character", 13}}}}}})
          .empty());
  // The change and the hover have not been taken from clangd's queue. They were meant for the
  // clangd that ends here, and the next one must not receive them.
  server.clangd_stopped();
  // The request that the ended clangd did not answer gets the own answer.
  const std::vector<json> answered = from_server();
  ASSERT_EQ(answered.size(), 1u);
  EXPECT_EQ(answered[0]["id"], 5);
  EXPECT_TRUE(answered[0].contains("result"));

  server.clangd_started(1);
  const std::vector<json> handshake = to_clangd();
  // A didChange or hover left over from before would make this more than one.
  ASSERT_EQ(handshake.size(), 1u);
  EXPECT_EQ(handshake[0]["method"], "initialize");
  from_clangd({{"id", handshake[0]["id"]}, {"result", json::object()}});
  const std::vector<json> after = to_clangd();
  // The waiting hover must not be asked again, since the client already has its answer.
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0]["method"], "initialized");
  // The new clangd opens the projection of the text as it stands.
  EXPECT_EQ(after[1]["method"], "textDocument/didOpen");
  // Versions count afresh for each clangd: the template is at version 2, but the projection is
  // opened as version 1.
  EXPECT_EQ(after[1]["params"]["textDocument"]["version"], 1);
  EXPECT_NE(after[1]["params"]["textDocument"]["text"].get<std::string>().find("count.other"),
            std::string::npos);
}

TEST_F(ClangdBridge, PastTheBoundOnWaitingRequestsTheServerAnswersItself) {
  start();
  // None of these requests is answered, so each keeps its place among the waiting ones, and
  // asked_of_clangd() checks that every one up to the bound still goes to clangd.
  for (int id = 1; id <= static_cast<int>(clangd_requests::most_pending); ++id) {
    SCOPED_TRACE(id);
    asked_of_clangd(id, "textDocument/hover", 2, 13);
  }
  const std::vector<json> answers = client(
      {{"id", 1000},
       {"method", "textDocument/hover"},
       {"params", {{"textDocument", {{"uri", uri}}}, {"position", {{"line", 2}, {"character", 13}}}}}});
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0]["id"], 1000);
  // The hover that the server makes by itself shows the generated call, which tells it apart from
  // an answer of clangd's.
  EXPECT_NE(answers[0]["result"]["contents"]["value"].get<std::string>().find("_serialize.escape"),
            std::string::npos);
  EXPECT_TRUE(to_clangd().empty());
}

// The window/showMessage texts among the messages.
std::vector<std::string> notices(const std::vector<json>& messages) {
  std::vector<std::string> texts;
  for (const json& message : messages) {
    // Answers have no method, and reading a missing key of a const json with [] is not allowed,
    // hence value() with a default.
    if (message.value("method", "") == "window/showMessage") {
      texts.push_back(message["params"]["message"]);
    }
  }
  return texts;
}

TEST_F(ClangdBridge, AMessageOfClangdsThatCannotBeReadIsDroppedAndTenRestartIt) {
  start();
  // A diagnostic whose range starts at the line and column.
  const auto diagnostic_at = [&](json line, json character) {
    return json{{"method", "textDocument/publishDiagnostics"},
                {"params",
                 {{"uri", projection_uri},
                  {"version", 1},
                  {"diagnostics",
                   {{{"range",
                      {{"start", {{"line", line}, {"character", character}}},
                       {"end", {{"line", 0}, {"character", 1}}}}},
                     {"message", "m"}}}}}}};
  };
  // 2^63: past what a position's count holds.
  const json huge = json::parse("9223372036854775808");
  // The number is tried once as a line and once as a column, as each is read on its own. Such a
  // message must neither throw nor tell the client anything.
  const std::vector<json> bad = {diagnostic_at(huge, 0), diagnostic_at(0, huge)};
  for (const json& message : bad) {
    SCOPED_TRACE(message.dump());
    EXPECT_NO_THROW(from_clangd(message));
    EXPECT_TRUE(from_server().empty());
  }
  EXPECT_FALSE(server.clangd_restart_wanted());
  // The two messages above count as well, so with a limit of 10 the loop sends 8 more, and it is
  // the tenth that asks for the restart.
  for (std::size_t i = bad.size(); i < clangd_link::bad_message_limit; ++i) {
    from_clangd(diagnostic_at(huge, 0));
  }
  EXPECT_TRUE(server.clangd_restart_wanted());
  EXPECT_EQ(notices(from_server()),
            std::vector<std::string>{
                "clangd sent 10 messages within a minute that could not be read; it was restarted"});
}

TEST_F(ClangdBridge, AClangdThatAnswersNoneOfThreeRequestsInARowIsRestarted) {
  start();
  // Passing the deadline itself as the current time lets the request run out without waiting.
  // There is a deadline to read because the request just sent is still unanswered.
  const auto expire_one = [&](int id) {
    asked_of_clangd(id, "textDocument/hover", 2, 13);
    server.expire_clangd_requests(*server.clangd_deadline());
    return from_server();
  };
  expire_one(1);
  expire_one(2);
  // An answer in between: the count starts again.
  const json asked = asked_of_clangd(3, "textDocument/hover", 2, 13);
  // A null result is an answer too: it says that there is nothing to show, but clangd is
  // responding.
  from_clangd({{"id", asked["id"]}, {"result", nullptr}});
  from_server();
  expire_one(4);
  expire_one(5);
  // Four requests have run out by now, but just two since the answer, so a count that did not
  // start again would already have asked for a restart.
  EXPECT_FALSE(server.clangd_restart_wanted());
  EXPECT_EQ(
      notices(expire_one(6)),
      std::vector<std::string>{"clangd answered none of the last three requests in time; it was restarted"});
  EXPECT_TRUE(server.clangd_restart_wanted());
}

TEST_F(ClangdBridge, TheDiagnosticsOfAClangdThatEndsForGoodAreWithdrawn) {
  start();
  from_clangd({{"method", "textDocument/publishDiagnostics"},
               {"params",
                {{"uri", projection_uri},
                 {"version", 1},
                 {"diagnostics",
                  {{{"range", {{"start", at("titel")}, {"end", at("titel", 5)}}}, {"message", "m"}}}}}}});
  ASSERT_EQ(from_server()[0]["params"]["diagnostics"].size(), 1u);
  // The same moment is given for each end, so all of them fall together however slowly the test
  // runs.
  const auto now = std::chrono::steady_clock::now();
  // Started again three times, its diagnostics stay until the next clangd has its say.
  for (std::size_t end = 0; end < clangd_link::restart_limit; ++end) {
    server.clangd_ended("exited with status 1", now);
    EXPECT_TRUE(from_server().empty());
    server.clangd_started(2);
    // The handshake is taken but left unanswered, so no clangd after the first publishes anything
    // that could replace the diagnostics.
    to_clangd();
  }
  // One end more than the limit allows, so no further clangd will come to correct what the client
  // still shows. An empty list is how the protocol clears a file's diagnostics, and one notice
  // goes with it.
  server.clangd_ended("exited with status 1", now);
  const std::vector<json> after = from_server();
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0]["method"], "textDocument/publishDiagnostics");
  EXPECT_EQ(after[0]["params"]["diagnostics"], json::array());
  EXPECT_EQ(notices(after).size(), 1u);
}

TEST_F(ClangdBridge, APlaceInABuiltHeaderLeadsToTheOpenTemplateHoweverTheEditorSpellsItsUri) {
  namespace fs = std::filesystem;
  std::random_device random;
  // The random number keeps runs at the same time apart, and resolving links in the temporary
  // folder's path gives the layout and the header one spelling of it.
  const fs::path root =
      fs::weakly_canonical(fs::temp_directory_path()) / ("tamro2cpp-bridge-" + std::to_string(random()));
  fs::create_directories(root / "build");
  struct removed {
    fs::path folder;
    // Runs on each way out, a failed ASSERT_ included. The error code overload is used so that a
    // folder that cannot be removed does not throw from a destructor.
    ~removed() {
      std::error_code ignored;
      fs::remove_all(folder, ignored);
    }
  } cleanup{root};
  // The header that the build wrote from the layout on disk, whose line directives name it.
  const fs::path layout = root / "layout.tpl";
  const std::string saved = "$class layout\n% void head() {\n% }\n$endclass\n";
  // The unnamed stream is closed at the end of the statement, so the file is complete on disk
  // before anything reads it.
  std::ofstream(layout, std::ios::binary) << saved;
  translation_options options;
  options.source_name = layout.string();
  std::ostringstream header;
  translate(options, template_input::of_text(saved), header_output{header});
  const fs::path built = root / "build" / "layout.h";
  std::ofstream(built, std::ios::binary) << header.str();
  start();
  // The editor spells the layout's URI its own way ("file:///c%3A/..." on Windows, a letter
  // escaped) and holds another text than the file's: the class name has moved.
  std::string spelt = file_uri_of(layout.string());
  // "%6C" is an escaped "l". The last "layout" is the file's name, so folders before it are left
  // alone.
  spelt.replace(spelt.rfind("layout"), 1, "%6C");
  if (native_path_style == path_style::windows) {
    spelt = "file:///" + std::string(1, static_cast<char>(std::tolower(spelt[8]))) + "%3A" + spelt.substr(10);
  }
  client({{"method", "textDocument/didOpen"},
          {"params",
           {{"textDocument",
             {{"uri", spelt},
              {"version", 1},
              {"text", "$class   layout\n% void head() {\n% }\n$endclass\n"}}}}}});
  // Takes what opening the layout queued for clangd, so that it does not mix with the request
  // below.
  to_clangd();
  const std::string written = header.str();
  // The line breaks before the struct give its zero-based line in the header. "struct " is 7
  // characters and "layout_t" 8, hence the columns 7 to 15 of the place below.
  const std::size_t line = static_cast<std::size_t>(std::count(
      written.begin(), written.begin() + static_cast<std::ptrdiff_t>(written.find("struct layout_t")), '\n'));
  const json asked = asked_of_clangd(1, "textDocument/definition", 2, 7);
  json place;
  place["uri"] = file_uri_of(built.string());
  place["range"] = {{"start", {{"line", line}, {"character", 7}}},
                    {"end", {{"line", line}, {"character", 15}}}};
  from_clangd({{"id", asked["id"]}, {"result", json::array({place})}});
  const std::vector<json> answers = from_server();
  ASSERT_EQ(answers.size(), 1u);
  // The place must carry the URI as the editor spelt it, or the editor could take it for another
  // file. Its columns are those of the open text: "layout" stands at 9 to 15 behind three blanks,
  // where the saved file has it at 7 to 13.
  json expected;
  expected["uri"] = spelt;
  expected["range"] = {{"start", {{"line", 0}, {"character", 9}}}, {"end", {{"line", 0}, {"character", 15}}}};
  EXPECT_EQ(answers[0]["result"], json::array({expected}));
}

} // namespace
} // namespace tamro::lsp
