// Tests of the hints of the HTML refusals: each row of the table of refusals in docs/html-safety.md
// gives the message and, in its last column, the hint that follows the message byte for byte.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "html/html.h"

namespace tamro {
namespace {

struct table_row {
  std::string message;
  std::string hint;
};

// The rows of the table under "Refusals and their safe forms": its first column, a message in
// backticks ("..." standing for a place), and its last.
std::vector<table_row> refusal_table() {
  std::ifstream page(TAMRO2CPP_SOURCE_DIR "/docs/html-safety.md");
  std::string line;
  bool in_section = false;
  std::vector<table_row> rows;
  while (std::getline(page, line)) {
    if (line.rfind("## ", 0) == 0) {
      in_section = line == "## Refusals and their safe forms";
      continue;
    }
    if (!in_section || line.rfind("| `", 0) != 0) {
      continue;
    }
    const std::size_t message_end = line.find("` |");
    const std::size_t hint_begin = line.rfind(" | ");
    std::string message = line.substr(3, message_end - 3);
    if (message.size() > 3 && message.compare(message.size() - 3, 3, "...") == 0) {
      message.replace(message.size() - 3, 3, "a tag");
    }
    rows.push_back({message, line.substr(hint_begin + 3, line.size() - hint_begin - 5)});
  }
  return rows;
}

TEST(refusal_hint, gives_the_text_of_the_docs_table_for_every_refusal) {
  const std::vector<table_row> rows = refusal_table();
  ASSERT_FALSE(rows.empty());
  for (const table_row& row : rows) {
    SCOPED_TRACE(row.message);
    EXPECT_EQ(std::string(refusal_hint(row.message)), row.hint);
  }
}

TEST(refusal_hint, gives_nothing_for_other_messages) {
  EXPECT_EQ(refusal_hint("missing closing brace"), "");
  EXPECT_EQ(refusal_hint("Unsafe place for a value in HTML: somewhere unknown"), "");
}

} // namespace
} // namespace tamro
