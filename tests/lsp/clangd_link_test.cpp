// The server's talk with clangd, apart from the process: the handshake, clangd's own
// requests, the restarts and the notice that the C++ features are off.
#include <algorithm>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "lsp/clangd_link.h"

namespace tamro::lsp {
namespace {

using nlohmann::json;
using std::chrono::seconds;

// Takes what the link has queued for clangd and parses each body, in the order queued. Taking
// empties the queue, so a second call shows only what was added since. The link is driven from
// outside: a test plays the server, reports what happens with started, receive, ended, not_started
// or stopped, and asks with program_to_start, take_outgoing and take_notice what to do next. That
// is why no clangd process is needed here.
std::vector<json> outgoing(clangd_link& link) {
  std::vector<json> messages;
  for (const std::string& body : link.take_outgoing()) {
    messages.push_back(json::parse(body));
  }
  return messages;
}

// The name "clangd" comes back although no program was set, so it is the default. A start that
// succeeds leaves no notice behind.
TEST(ClangdLink, IsStartedOnlyOnceWantedAndWhileNotRunning) {
  clangd_link link;
  EXPECT_EQ(link.program_to_start(), std::nullopt);
  link.want();
  EXPECT_EQ(link.program_to_start(), "clangd");
  // The first argument becomes the rootUri of the handshake and the second its processId, as the
  // next test shows; null is the case of no root.
  link.started(nullptr, 7);
  EXPECT_EQ(link.program_to_start(), std::nullopt);
  EXPECT_EQ(link.take_notice(), std::nullopt);
}

TEST(ClangdLink, HoldsMessagesUntilTheHandshakeIsAnswered) {
  clangd_link link;
  link.want();
  link.started("file:///work", 42);
  // Sent after the start but before clangd has answered, so it must wait: the queue below holds
  // the initialize request and nothing else.
  link.send({{"method", "textDocument/didOpen"}, {"params", {{"n", 1}}}});
  const auto first = outgoing(link);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0]["method"], "initialize");
  EXPECT_EQ(first[0]["params"]["processId"], 42);
  EXPECT_EQ(first[0]["params"]["rootUri"], "file:///work");
  EXPECT_FALSE(link.ready());

  // An answer to another request, or a notification, is no answer to the handshake.
  link.receive({{"jsonrpc", "2.0"}, {"id", first[0]["id"].get<int>() + 1}, {"result", nullptr}});
  // A message with a method and no id answers nothing, so it must not release the held didOpen
  // either.
  link.receive({{"jsonrpc", "2.0"}, {"method", "window/logMessage"}, {"params", json::object()}});
  EXPECT_TRUE(outgoing(link).empty());

  // Only the id ties an answer to its request, so the id that the link chose for initialize is
  // given back here.
  link.receive({{"jsonrpc", "2.0"}, {"id", first[0]["id"]}, {"result", {{"capabilities", json::object()}}}});
  EXPECT_TRUE(link.ready());
  const auto next = outgoing(link);
  ASSERT_EQ(next.size(), 2u);
  // The protocol wants the initialized notification before other traffic, so it has to overtake
  // the didOpen that was queued earlier.
  EXPECT_EQ(next[0]["method"], "initialized");
  EXPECT_EQ(next[1]["method"], "textDocument/didOpen");
  // The test sent this message without a jsonrpc member; the link adds it.
  EXPECT_EQ(next[1]["jsonrpc"], "2.0");
}

// A request from clangd carries both an id and a method and must get an answer with the same id,
// whether that is a string ("c1") or a number (9).
TEST(ClangdLink, AnswersClangdsOwnRequests) {
  clangd_link link;
  link.want();
  link.started(nullptr, 1);
  // Takes the initialize request out of the queue, so that the two answers below are counted
  // alone.
  outgoing(link);
  link.receive({{"jsonrpc", "2.0"},
                {"id", "c1"},
                {"method", "workspace/configuration"},
                {"params", {{"items", {{{"section", "a"}}, {{"section", "b"}}}}}}});
  link.receive({{"jsonrpc", "2.0"}, {"id", 9}, {"method", "window/workDoneProgress/create"}, {"params", {}}});
  // The handshake is still unanswered at this point: answers to clangd's requests go out at once,
  // while messages given to send are held.
  const auto answers = outgoing(link);
  ASSERT_EQ(answers.size(), 2u);
  // A configuration request wants one result for each item, in order: the two sections "a" and "b"
  // give two nulls, not a single null.
  EXPECT_EQ(answers[0], (json{{"jsonrpc", "2.0"}, {"id", "c1"}, {"result", {nullptr, nullptr}}}));
  EXPECT_EQ(answers[1], (json{{"jsonrpc", "2.0"}, {"id", 9}, {"result", nullptr}}));
}

TEST(ClangdLink, MessagesForAClangdThatIsNotRunningAreDropped) {
  clangd_link link;
  // With no clangd started this is dropped and not kept for a later one.
  link.send({{"method", "textDocument/didOpen"}});
  EXPECT_TRUE(outgoing(link).empty());
  link.want();
  link.started(nullptr, 1);
  link.send({{"method", "textDocument/didOpen"}});
  // The end discards the didOpen held for the first handshake. Were it kept, the second clangd
  // would get it once its own handshake was answered.
  link.ended("exited with status 1", clangd_link::clock::now());
  link.started(nullptr, 1);
  const auto messages = outgoing(link);
  // The first clangd's handshake, then the second's: what was held for the first is gone.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1]["method"], "initialize");
}

// The link counts the ends inside a sliding minute and gives up at the fourth. In the third row
// the end at 91 finds only the one at 59 still within the minute, since 30 is 61 seconds back. In
// the last row the end at 0 has dropped out by 100, but 70, 80, 90 and 100 make four.
TEST(ClangdLink, IsRestartedThreeTimesAMinute) {
  struct row {
    const char* name;
    std::vector<int> ends; // seconds from the start at which clangd ends
    bool off;
  };
  const row rows[] = {
      {"three ends in a minute are restarted", {0, 1, 2}, false},
      {"a fourth end in a minute turns the features off", {0, 1, 2, 3}, true},
      {"ends spread over more than a minute are restarted", {0, 30, 59, 91, 120, 152}, false},
      {"four ends within the last minute", {0, 70, 80, 90, 100}, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    clangd_link link;
    link.want();
    // The times are handed to ended as arguments, so the rows cover minutes without waiting.
    const auto start = clangd_link::clock::now();
    for (int at : r.ends) {
      // Checked before each start, so a row also fails if the features go off earlier than at its
      // last end.
      ASSERT_EQ(link.program_to_start(), "clangd");
      link.started(nullptr, 1);
      link.ended("was killed by signal 9", start + seconds(at));
    }
    EXPECT_EQ(link.program_to_start() == std::nullopt, r.off);
    const auto notice = link.take_notice();
    EXPECT_EQ(notice.has_value(), r.off);
    if (r.off) {
      // The reason given to ended is put into the sentence as it is, followed by the count that
      // crossed the limit.
      EXPECT_EQ(*notice, "C++ features are off: clangd was killed by signal 9, and it ended 4 times within a "
                         "minute; the template features work as before");
    }
  }
}

TEST(ClangdLink, SaysOnceForEachReasonThatTheFeaturesAreOff) {
  clangd_link link;
  link.set_program("");
  EXPECT_EQ(link.take_notice(), std::nullopt) << "nothing is said before a template is opened";
  link.want();
  // An empty program name means that nothing is started, even when clangd is wanted.
  EXPECT_EQ(link.program_to_start(), std::nullopt);
  EXPECT_EQ(link.take_notice(),
            "C++ features are off: tamro.clangd.path is empty; the template features work as before");
  // Taking the notice clears it, and asking again does not bring the same reason back.
  EXPECT_EQ(link.take_notice(), std::nullopt);

  // A new program lifts the earlier refusal, so the link is willing to start again and a new
  // reason may be told.
  link.set_program("/opt/clangd");
  ASSERT_EQ(link.program_to_start(), "/opt/clangd");
  link.not_started("/opt/clangd was not found");
  EXPECT_EQ(link.take_notice(),
            "C++ features are off: /opt/clangd was not found; the template features work as before");
  // A failed start is not retried by itself; otherwise the server would try the same missing
  // program over and over.
  EXPECT_EQ(link.program_to_start(), std::nullopt);
  link.not_started("/opt/clangd was not found");
  EXPECT_EQ(link.take_notice(), std::nullopt);
}

// The version is known only from the answer to initialize, so the first start goes without the
// option. If the answer names version 14 or 18, the link asks to be stopped and started again with
// --use-dirty-headers; with 13 or no version it carries on as it is.
TEST(ClangdLink, IsStartedAgainToReadOpenHeadersWhenItsVersionHasTheOption) {
  const auto has = [](const std::vector<std::string>& words, const std::string& word) {
    return std::find(words.begin(), words.end(), word) != words.end();
  };
  struct row {
    const char* name;
    json server_info;
    bool restarted;
  };
  const row rows[] = {
      {"version 14", {{"name", "clangd"}, {"version", "Debian clangd version 14.0.6 linux"}}, true},
      {"version 18", {{"name", "clangd"}, {"version", "clangd version 18.1.3"}}, true},
      {"version 13", {{"name", "clangd"}, {"version", "clangd version 13.0.1"}}, false},
      {"no version", nullptr, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    clangd_link link;
    link.want();
    link.started(nullptr, 1);
    // Held behind the handshake, so that the empty queue checked below proves that neither
    // initialized nor this message goes to the clangd about to be stopped.
    link.send({{"method", "textDocument/didOpen"}});
    const json id = outgoing(link)[0]["id"];
    json result{{"capabilities", json::object()}};
    // The last row leaves serverInfo out altogether, as the protocol allows.
    if (!r.server_info.is_null()) {
      result["serverInfo"] = r.server_info;
    }
    link.receive({{"jsonrpc", "2.0"}, {"id", id}, {"result", result}});
    EXPECT_EQ(link.restart_wanted(), r.restarted);
    EXPECT_EQ(link.ready(), !r.restarted);
    if (!r.restarted) {
      EXPECT_FALSE(has(link.arguments(), "--use-dirty-headers"));
      continue;
    }
    // Nothing goes to the clangd that is ended; the next is started with the option, at once.
    EXPECT_TRUE(outgoing(link).empty());
    // Reports the stop that the link asked for, as against ended, which reports one that it did
    // not expect.
    link.stopped();
    EXPECT_EQ(link.program_to_start(), "clangd");
    EXPECT_TRUE(has(link.arguments(), "--use-dirty-headers"));
    link.started(nullptr, 1);
    // The same version answers again. Now that the option is in use no further restart may be
    // wanted, or the link would restart without end. Reading the id also empties the queue, so
    // initialized is the first message after it.
    link.receive({{"jsonrpc", "2.0"}, {"id", outgoing(link)[0]["id"]}, {"result", result}});
    EXPECT_FALSE(link.restart_wanted());
    EXPECT_TRUE(link.reads_open_headers());
    EXPECT_EQ(outgoing(link)[0]["method"], "initialized");
  }
}

// Both --log words stay in the list: the link appends the user's words after its own and neither
// merges nor removes any.
TEST(ClangdLink, TheUsersArgumentsComeAfterTheServersOwn) {
  clangd_link link;
  link.set_compile_commands_dir("/p/build");
  link.set_user_arguments({"--query-driver=/opt/arm/bin/*", "--log=verbose"});
  EXPECT_EQ(link.arguments(),
            (std::vector<std::string>{"--log=error", "--background-index=false", "--pch-storage=memory",
                                      "--completion-parse=always", "--compile-commands-dir=/p/build",
                                      "--query-driver=/opt/arm/bin/*", "--log=verbose"}));
}

} // namespace
} // namespace tamro::lsp
