// The message framing: bodies found whatever the split of the stream, and faults
// after which the reader finds the next message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lsp/framing.h"

namespace tamro::lsp {
namespace {

// Everything the reader gives for a stream fed in pieces of the given size, faults as "!" and the
// reason, a message over the limit as "#" and its length.
std::vector<std::string> events_of(const std::string& stream, std::size_t piece, std::size_t limit = 1000) {
  message_reader reader(limit);
  std::vector<std::string> events;
  for (std::size_t i = 0; i < stream.size(); i += piece) {
    const std::string part = stream.substr(i, piece);
    reader.feed(part.data(), part.size());
    while (auto event = reader.next()) {
      const char* mark = event->what == frame_event::kind::fault       ? "!"
                         : event->what == frame_event::kind::too_large ? "#"
                                                                       : "";
      events.push_back(mark + event->text);
    }
  }
  return events;
}

TEST(Framing, BodiesComeWholeWhateverTheSplit) {
  const std::string stream =
      frame_message("{\"a\":1}") + frame_message("") + frame_message("\r\n\r\n") +
      "content-length:  3 \r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n[1]";
  for (std::size_t piece : {1u, 2u, 7u, 1000u}) {
    SCOPED_TRACE(piece);
    EXPECT_EQ(events_of(stream, piece), (std::vector<std::string>{"{\"a\":1}", "", "\r\n\r\n", "[1]"}));
  }
}

TEST(Framing, FaultsAreReportedAndTheNextMessageIsFound) {
  struct fault_case {
    std::string stream;
    std::vector<std::string> events;
  };
  const std::vector<fault_case> cases = {
      {"Content-Type: x\r\n\r\n" + frame_message("1"), {"!Message header without Content-Length", "1"}},
      {"Content-Length: 1x\r\n\r\n" + frame_message("2"), {"!Invalid Content-Length", "2"}},
      {"Content-Length: -1\r\n\r\n" + frame_message("3"), {"!Invalid Content-Length", "3"}},
      {"Content-Length: 1.5\r\n\r\n" + frame_message("4"), {"!Invalid Content-Length", "4"}},
      // The remains of a broken body run into the next header line.
      {"xx}Content-Length: 1\r\n\r\n5", {"5"}},
      // Bare line ends are taken too.
      {"Content-Length: 1\n\n6", {"6"}},
      // A body at the limit is read; one over it ends the stream, however large the number.
      {"Content-Length: 1000\r\n\r\n" + std::string(1000, 'x'), {std::string(1000, 'x')}},
      {frame_message("7") + "Content-Length: 1001\r\n\r\n" + std::string(1001, 'x') + frame_message("8"),
       {"7", "#1001"}},
      {"Content-Length: 99999999999999999999999\r\n\r\n" + frame_message("9"), {"#99999999999999999999999"}},
      {"Content-Length: 18446744073709551616\r\n\r\n", {"#18446744073709551616"}},
  };
  for (const fault_case& test : cases) {
    for (std::size_t piece : {1u, 5u, 100000u}) {
      SCOPED_TRACE(test.stream.substr(0, 40) + " in pieces of " + std::to_string(piece));
      EXPECT_EQ(events_of(test.stream, piece), test.events);
    }
  }
}

TEST(Framing, NothingIsReadAfterAMessageOverTheLimit) {
  message_reader reader(10);
  const std::string stream = "Content-Length: 11\r\n\r\n";
  reader.feed(stream.data(), stream.size());
  auto event = reader.next();
  ASSERT_TRUE(event);
  EXPECT_EQ(event->what, frame_event::kind::too_large);
  EXPECT_TRUE(reader.stopped());
  const std::string more = std::string(11, 'x') + frame_message("1");
  reader.feed(more.data(), more.size());
  EXPECT_FALSE(reader.next());
  EXPECT_FALSE(reader.in_message());
}

TEST(Framing, HeaderWithoutEndIsDroppedAndTruncationIsSeen) {
  message_reader reader;
  const std::string endless(message_reader::header_limit + 10, 'h');
  reader.feed(endless.data(), endless.size());
  auto event = reader.next();
  ASSERT_TRUE(event);
  EXPECT_EQ(event->what, frame_event::kind::fault);
  const std::string after = "\r\n\r\n" + frame_message("ok");
  reader.feed(after.data(), after.size());
  std::vector<std::string> bodies;
  while (auto next = reader.next()) {
    if (next->what == frame_event::kind::message) {
      bodies.push_back(next->text);
    }
  }
  EXPECT_EQ(bodies, std::vector<std::string>{"ok"});
  EXPECT_FALSE(reader.in_message());
  const std::string cut = "Content-Length: 10\r\n\r\n{";
  reader.feed(cut.data(), cut.size());
  EXPECT_FALSE(reader.next());
  EXPECT_TRUE(reader.in_message());
}

} // namespace
} // namespace tamro::lsp
