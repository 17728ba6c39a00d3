// The server's arguments: the options they set, and the usage errors with their messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lsp/command_line.h"

namespace tamro::lsp {
namespace {

// Each row gives the words after the program's name and what scanning them yields: serve with its
// options, help, version, or a usage error with its message. The words are read in order and the
// first that decides ends the scan: "--help" before "--bad" gives help, and "--bad" before
// "--help" gives the error.
TEST(ServerArguments, SetTheOptionsOrAreRefusedWithAMessage) {
  using action = command_line::action;
  // The size and timeout count only in rows that serve; in the others they are 0 and not compared.
  // The two options treat large numbers differently: a timeout of 999999999999 is cut to 2^30,
  // while a size of nineteen digits is refused, though 10^18 would fit in 64 bits.
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    action what;
    std::size_t max_message_size;
    long long timeout;
    const char* error;
  } cases[] = {
      {"nothing", {}, action::serve, message_reader::default_body_limit, 30, ""},
      {"the ways editors start it",
       {"--stdio", "--clientProcessId=42"},
       action::serve,
       message_reader::default_body_limit,
       30,
       ""},
      {"a value after the option", {"--max-message-size", "1000"}, action::serve, 1000, 30, ""},
      {"a value after =",
       {"--client-read-timeout=5"},
       action::serve,
       message_reader::default_body_limit,
       5,
       ""},
      {"a timeout too large to count is cut",
       {"--client-read-timeout", "999999999999"},
       action::serve,
       message_reader::default_body_limit,
       1 << 30,
       ""},
      {"help", {"--stdio", "--help", "--bad"}, action::help, 0, 0, ""},
      {"version", {"--version"}, action::version, 0, 0, ""},
      {"an error before help", {"--bad", "--help"}, action::usage_error, 0, 0, "Unknown argument: --bad"},
      {"a missing value",
       {"--max-message-size"},
       action::usage_error,
       0,
       0,
       "Missing value for --max-message-size"},
      {"zero",
       {"--max-message-size", "0"},
       action::usage_error,
       0,
       0,
       "Invalid value for --max-message-size: 0"},
      {"a unit",
       {"--max-message-size=1k"},
       action::usage_error,
       0,
       0,
       "Invalid value for --max-message-size: 1k"},
      {"an empty value",
       {"--client-read-timeout="},
       action::usage_error,
       0,
       0,
       "Invalid value for --client-read-timeout: "},
      {"nineteen digits",
       {"--max-message-size", "1000000000000000000"},
       action::usage_error,
       0,
       0,
       "Invalid value for --max-message-size: 1000000000000000000"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    const command_line scanned = scan_command_line(test.arguments);
    EXPECT_EQ(scanned.what, test.what);
    EXPECT_EQ(scanned.error, test.error);
    // After help, version or an error nothing is served, so the options have no expected values.
    if (test.what == action::serve) {
      EXPECT_EQ(scanned.options.max_message_size, test.max_message_size);
      EXPECT_EQ(scanned.options.client_read_timeout.count(), test.timeout);
    }
  }
}

// A limit that wrapped round to 1 would refuse nearly every message, so a size that does not fit
// must be an error. The timeout, by contrast, may be cut, since a shorter wait of that length
// makes no practical difference.
TEST(ServerArguments, SizePastTheMachinesSizesIsRefusedNotCut) {
  // 2^32 + 1, which 32 bits would cut to 1.
  const command_line scanned = scan_command_line({"--max-message-size", "4294967297"});
  // Where sizes have 32 bits the largest is 4294967295, and the message names it, which the other
  // invalid values do not need.
  if (sizeof(std::size_t) < 8) {
    EXPECT_EQ(scanned.what, command_line::action::usage_error);
    EXPECT_EQ(scanned.error, "Invalid value for --max-message-size: 4294967297 (at most 4294967295 here)");
  } else {
    EXPECT_EQ(scanned.what, command_line::action::serve);
    EXPECT_EQ(scanned.options.max_message_size, 4294967297u);
  }
}

} // namespace
} // namespace tamro::lsp
