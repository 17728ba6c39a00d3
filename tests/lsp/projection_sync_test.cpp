// The projections kept in step with clangd, and the requests passed on to it, each part on
// its own with a clangd_link whose handshake the test answers: what clangd is sent as a
// template opens, changes, breaks and closes, which of clangd's diagnostics count, and how a
// request is answered when clangd answers, does not, or cannot be asked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lsp/clangd_requests.h"
#include "lsp/projection_sync.h"

namespace tamro::lsp {
namespace {

using nlohmann::json;

const std::string uri = "file:///w/page.tpl";
const std::string page = "$class page\n% void render(int count) {\n<p>${count}</p>\n% }\n$endclass\n";

class Parts : public ::testing::Test {
protected:
  // clangd started and its handshake answered.
  void start_clangd() {
    clangd.want();
    sync.clangd_started(nullptr, 1);
    const std::vector<json> handshake = to_clangd();
    ASSERT_EQ(handshake.size(), 1u);
    clangd.receive({{"jsonrpc", "2.0"}, {"id", handshake[0]["id"]}, {"result", json::object()}});
    // initialized, and then the projections of the templates open already.
    const std::vector<json> after = to_clangd();
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after[0]["method"], "initialized");
  }
  const open_document& open(const std::string& text) {
    const open_document& doc = documents.open(
        json{{"textDocument", {{"uri", uri}, {"version", 1}, {"text", text}}}}, editor_options());
    sync.place(doc);
    sync.changed(doc);
    return doc;
  }
  const open_document& change(std::int64_t version, const std::string& text) {
    const open_document& doc = *documents
                                    .change(json{{"textDocument", {{"uri", uri}, {"version", version}}},
                                                 {"contentChanges", {{{"text", text}}}}},
                                            editor_options())
                                    .changed;
    sync.changed(doc);
    return doc;
  }
  // What the sync sent clangd, the projections made first.
  std::vector<json> to_clangd() {
    sync.project_changed();
    std::vector<json> messages;
    for (const std::string& body : clangd.take_outgoing()) {
      messages.push_back(json::parse(body));
    }
    return messages;
  }
  std::vector<json> to_client() {
    std::vector<json> messages;
    for (const outgoing_message& message : client.take()) {
      messages.push_back(json::parse(message.body));
    }
    return messages;
  }
  // As clangd's message gives them, parsed: counts are unsigned.
  json diagnostics(std::int64_t version) const {
    const json params{
        {"uri", uri + ".h"},
        {"version", version},
        {"diagnostics",
         {{{"range", {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 0}, {"character", 1}}}}},
           {"message", "m"}}}}};
    return json::parse(params.dump());
  }

  clangd_link clangd;
  open_documents documents;
  workspace_index workspace{false};
  client_outbox client;
  client_positions positions;
  std::vector<std::string> published;
  projection_sync sync{clangd, documents, workspace.reader(),
                       client, positions, [this](const open_document& doc) { published.push_back(doc.uri); }};
  translation_options options = editor_options();
  clangd_requests requests{clangd, documents, sync, workspace, options, client, positions};
};

TEST_F(Parts, AProjectionIsOpenedChangedByOneEditAndClosedWithItsTemplate) {
  start_clangd();
  open(page);
  std::vector<json> sent = to_clangd();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["method"], "textDocument/didOpen");
  EXPECT_EQ(sent[0]["params"]["textDocument"]["uri"], uri + ".h");
  EXPECT_EQ(sync.projection_version(uri), 1);

  std::string changed = page;
  changed.replace(changed.find("${count}"), 8, "${count + 1}");
  change(2, changed);
  sent = to_clangd();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["method"], "textDocument/didChange");
  EXPECT_EQ(sent[0]["params"]["textDocument"]["version"], 2);
  EXPECT_EQ(sent[0]["params"]["contentChanges"][0]["text"], " + 1");
  // Nothing changed, nothing sent.
  EXPECT_TRUE(to_clangd().empty());

  // A template with an error has no projection, and its C++ diagnostics go.
  ASSERT_EQ(sync.take_diagnostics(diagnostics(2)), uri);
  EXPECT_EQ(sync.cpp_diagnostics(uri).size(), 1u);
  change(3, "$class page\n% void render() {\n${\n% }\n$endclass\n");
  EXPECT_TRUE(sync.cpp_diagnostics(uri).empty());
  sent = to_clangd();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["method"], "textDocument/didClose");
  EXPECT_EQ(sync.projection_of(uri), nullptr);

  // Valid again: opened again; closed with the template.
  change(4, page);
  sent = to_clangd();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["method"], "textDocument/didOpen");
  std::optional<open_document> closed = documents.close(json{{"textDocument", {{"uri", uri}}}});
  sync.closed(*closed);
  sent = to_clangd();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["method"], "textDocument/didClose");
}

TEST_F(Parts, OnlyClangdsDiagnosticsOfTheProjectionAsItStandsCount) {
  start_clangd();
  open(page);
  to_clangd();
  change(2, "\n" + page);
  to_clangd();
  const struct {
    const char* name;
    json params;
    bool taken;
  } cases[] = {
      {"an earlier version", diagnostics(1), false},
      {"another file", json{{"uri", "file:///w/other.h"}, {"version", 2}, {"diagnostics", json::array()}},
       false},
      {"the version as it stands", diagnostics(2), true},
      {"no version", json{{"uri", uri + ".h"}, {"diagnostics", json::array()}}, true},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(sync.take_diagnostics(test.params).has_value(), test.taken);
  }
  EXPECT_TRUE(published.empty());
}

TEST_F(Parts, OnlyTheTemplatesUsedMostRecentlyAreOpenInClangd) {
  start_clangd();
  const auto uri_of = [](std::size_t n) { return "file:///w/t" + std::to_string(n) + ".tpl"; };
  const auto open_template = [&](std::size_t n) {
    sync.changed(documents.open(json{{"textDocument", {{"uri", uri_of(n)}, {"version", 1}, {"text", page}}}},
                                editor_options()));
  };
  // The methods and URIs of what clangd was sent, in order.
  const auto sent = [&] {
    std::vector<std::string> seen;
    for (const json& message : to_clangd()) {
      seen.push_back(message["method"].get<std::string>() + " " +
                     message["params"]["textDocument"]["uri"].get<std::string>());
    }
    return seen;
  };
  for (std::size_t n = 0; n < projection_sync::most_open; ++n) {
    open_template(n);
    EXPECT_EQ(sent(), std::vector<std::string>{"textDocument/didOpen " + uri_of(n) + ".h"});
  }
  // The first has diagnostics of clangd's, which it keeps while closed in clangd.
  json diagnostics = this->diagnostics(1);
  diagnostics["uri"] = uri_of(0) + ".h";
  ASSERT_EQ(sync.take_diagnostics(diagnostics), uri_of(0));
  open_template(projection_sync::most_open);
  EXPECT_EQ(sent(),
            (std::vector<std::string>{"textDocument/didClose " + uri_of(0) + ".h",
                                      "textDocument/didOpen " + uri_of(projection_sync::most_open) + ".h"}));
  EXPECT_EQ(sync.projection_of(uri_of(0)), nullptr);
  EXPECT_EQ(sync.cpp_diagnostics(uri_of(0)).size(), 1u);
  // Asked about, it is opened again in the place of the one used least recently.
  sync.wanted(uri_of(0));
  EXPECT_EQ(sent(), (std::vector<std::string>{"textDocument/didClose " + uri_of(1) + ".h",
                                              "textDocument/didOpen " + uri_of(0) + ".h"}));
  // Asking about one that is open changes nothing.
  sync.wanted(uri_of(2));
  EXPECT_TRUE(sent().empty());
}

TEST_F(Parts, ARequestIsAnsweredByTheServerWhenClangdCannotBeAskedOrDoesNotAnswer) {
  const json hover{{"textDocument", {{"uri", uri}}}, {"position", {{"line", 2}, {"character", 6}}}};
  open(page);
  // No clangd: the own answer at once.
  requests.pass_on(1, "textDocument/hover", hover, "own");
  std::vector<json> answers = to_client();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0]["result"], "own");

  start_clangd();
  // Outside copied code: the own answer at once.
  requests.pass_on(2, "textDocument/hover",
                   json{{"textDocument", {{"uri", uri}}}, {"position", {{"line", 2}, {"character", 1}}}},
                   "own");
  EXPECT_EQ(to_client().size(), 1u);
  requests.pass_on(3, "textDocument/hover", hover, "own");
  requests.pass_on(4, "textDocument/hover", hover, "own");
  const std::vector<json> asked = to_clangd();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_TRUE(to_client().empty());

  // An answer to nothing asked is not the requests'; a cancel goes on to clangd.
  EXPECT_FALSE(requests.take_answer({{"id", 999}, {"result", nullptr}}));
  requests.cancel({{"id", 3}});
  const std::vector<json> cancelled = to_clangd();
  ASSERT_EQ(cancelled.size(), 1u);
  EXPECT_EQ(cancelled[0]["params"]["id"], asked[0]["id"]);

  // clangd's error gets the own answer; the other request gets it when clangd ends.
  EXPECT_TRUE(requests.take_answer({{"id", asked[0]["id"]}, {"error", {{"code", -32800}}}}));
  answers = to_client();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0]["id"], 3);
  EXPECT_EQ(answers[0]["result"], "own");
  ASSERT_TRUE(requests.deadline());
  requests.answer_all();
  answers = to_client();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0]["id"], 4);
  EXPECT_FALSE(requests.deadline());
}

} // namespace
} // namespace tamro::lsp
