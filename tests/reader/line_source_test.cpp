// Tests of the line source: the lines of bytes in memory and of a file read in blocks of any
// size, lines that cross a block's end joined, and a line taken out of the source.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "reader/reader.h"

namespace tamro {
namespace {

// A temporary file holding the text, removed when closed.
std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_holding(const std::string& text) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), &std::fclose);
  EXPECT_TRUE(file);
  std::fwrite(text.data(), 1, text.size(), file.get());
  std::rewind(file.get());
  return file;
}

std::vector<std::string> lines_of(line_source& source) {
  std::vector<std::string> lines;
  for (std::string_view line; source.next_line(line);) {
    lines.emplace_back(line);
  }
  EXPECT_TRUE(source.at_end());
  EXPECT_FALSE(source.failed());
  return lines;
}

TEST(line_source, gives_the_same_lines_from_memory_and_from_blocks_of_any_size) {
  struct source_case {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
  };
  const std::string long_line(3000, 'x');
  const std::vector<source_case> cases = {
      {"nothing is one empty line", "", {""}},
      {"a final line end adds an empty line", "a\nb\n", {"a", "b", ""}},
      {"a last line without a line end", "a\nbc", {"a", "bc"}},
      {"empty lines", "\n\n", {"", "", ""}},
      {"carriage returns and NUL bytes stay in the line",
       std::string("a\r\n\0b", 5),
       {"a\r", std::string("\0b", 2)}},
      {"a line longer than many blocks", "% " + long_line + "\nz", {"% " + long_line, "z"}},
  };
  for (const source_case& c : cases) {
    SCOPED_TRACE(c.name);
    line_source in_memory(c.text);
    EXPECT_EQ(lines_of(in_memory), c.lines);
    for (const std::size_t block_size : {1u, 2u, 3u, 7u, 64u, 1u << 20}) {
      SCOPED_TRACE("blocks of " + std::to_string(block_size));
      const auto file = file_holding(c.text);
      line_source from_file(file.get(), block_size);
      EXPECT_EQ(lines_of(from_file), c.lines);
    }
  }
}

TEST(line_source, takes_out_a_line_joined_from_blocks_whole) {
  const std::string text = "first\n" + std::string(100, 'm') + "\nlast";
  const auto file = file_holding(text);
  line_source source(file.get(), 8);
  std::string_view line;
  ASSERT_TRUE(source.next_line(line));
  EXPECT_EQ(source.take_line(line), "first");
  ASSERT_TRUE(source.next_line(line));
  EXPECT_EQ(source.take_line(line), std::string(100, 'm'));
  ASSERT_TRUE(source.next_line(line));
  EXPECT_EQ(line, "last");
  EXPECT_FALSE(source.next_line(line));
}

} // namespace
} // namespace tamro
