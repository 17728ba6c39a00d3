// Lines, columns in UTF-16 units or bytes, and file URIs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lsp/text_positions.h"

namespace tamro::lsp {
namespace {

TEST(TextPositions, LinesEndAtNewlineOnly) {
  const line_index index("a\r\n\nb");
  ASSERT_EQ(index.size(), 3u);
  EXPECT_EQ(index.line(0), "a\r");
  EXPECT_EQ(index.line(1), "");
  EXPECT_EQ(index.line(2), "b");
  EXPECT_EQ(index.line(3), "");
  EXPECT_EQ(line_index("").size(), 1u);
  EXPECT_EQ(line_index("x\n").size(), 2u);
}

TEST(TextPositions, EveryLineOfALongTextIsFound) {
  // Lines of every length from 0 on, around and across the kept starts; the last one
  // ends the text with or without a "\n".
  for (const bool final_newline : {false, true}) {
    std::string text;
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < 70; ++i) {
      lines.push_back(std::string(i % 5, static_cast<char>('a' + i % 26)));
      text += lines.back();
      if (i + 1 < 70 || final_newline) {
        text += '\n';
      }
    }
    if (final_newline) {
      lines.emplace_back();
    }
    const line_index index(text);
    ASSERT_EQ(index.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(index.line(i), lines[i]);
    }
  }
}

TEST(TextPositions, ColumnsAndOffsets) {
  struct column_case {
    std::string line;
    std::size_t bytes;
    std::uint32_t utf16;
    std::uint32_t utf8;
  };
  const column_case cases[] = {
      {"abc", 2, 2, 2},
      {"\xc3\xa9x", 2, 1, 2},         // U+00E9: two bytes, one unit
      {"\xe2\x82\xac!", 3, 1, 3},     // U+20AC: three bytes, one unit
      {"\xf0\x9f\x98\x80!", 4, 2, 4}, // U+1F600: four bytes, a surrogate pair
      {"\xff\xc3(", 3, 3, 3},         // bytes that form no character count one each
      {"ab", 10, 2, 2},               // past the end: the line's length
  };
  for (const column_case& test : cases) {
    SCOPED_TRACE(test.line);
    EXPECT_EQ(column_of(test.line, test.bytes, position_encoding::utf16), test.utf16);
    EXPECT_EQ(column_of(test.line, test.bytes, position_encoding::utf8), test.utf8);
    const std::size_t end = std::min(test.bytes, test.line.size());
    EXPECT_EQ(byte_offset_of(test.line, test.utf16, position_encoding::utf16), end);
    EXPECT_EQ(byte_offset_of(test.line, test.utf8, position_encoding::utf8), end);
  }
  // A column inside a surrogate pair or a UTF-8 sequence stays at the character's start.
  EXPECT_EQ(byte_offset_of("\xf0\x9f\x98\x80!", 1, position_encoding::utf16), 0u);
  EXPECT_EQ(byte_offset_of("\xc3\xa9x", 1, position_encoding::utf8), 0u);
}

TEST(TextPositions, FileUris) {
  constexpr auto posix = path_style::posix;
  EXPECT_EQ(file_path_of("file:///a%20b/t%C3%A9.tpl", posix), "/a b/t\xc3\xa9.tpl");
  EXPECT_EQ(file_path_of("file://localhost/x.tpl", posix), "/x.tpl");
  EXPECT_EQ(file_path_of("file:///bad%zz%4", posix), "/bad%zz%4");
  EXPECT_EQ(file_path_of("untitled:Untitled-1", posix), "untitled:Untitled-1");
  const std::string path = "/tmp/a b#c%/t\xc3\xa9.tpl";
  EXPECT_EQ(file_uri_of(path, posix), "file:///tmp/a%20b%23c%25/t%C3%A9.tpl");
  EXPECT_EQ(file_path_of(file_uri_of(path, posix), posix), path);
}

TEST(TextPositions, FileUrisOfWindowsPaths) {
  struct uri_case {
    std::string uri;
    std::string path;
    // The URI that the path gives back.
    std::string uri_of_path;
  };
  const std::vector<uri_case> cases = {
      {"file:///C:/x/y.tpl", "C:\\x\\y.tpl", "file:///C:/x/y.tpl"},
      // Editors write the drive letter in either case, and its colon escaped or not.
      {"file:///c:/x/y.tpl", "C:\\x\\y.tpl", "file:///C:/x/y.tpl"},
      {"file:///c%3A/x/y.tpl", "C:\\x\\y.tpl", "file:///C:/x/y.tpl"},
      {"file:///d%3a/a%20b/t%C3%A9.tpl", "D:\\a b\\t\xc3\xa9.tpl", "file:///D:/a%20b/t%C3%A9.tpl"},
      {"file://localhost/C:/x.tpl", "C:\\x.tpl", "file:///C:/x.tpl"},
      {"file:///C:", "C:\\", "file:///C:/"},
      {"file:///C:/", "C:\\", "file:///C:/"},
      // A share on a server, and a path without a drive.
      {"file://server/share/y.tpl", "\\\\server\\share\\y.tpl", "file://server/share/y.tpl"},
      {"file:///x/y.tpl", "\\x\\y.tpl", "file:///x/y.tpl"},
      // A name that only starts like a drive.
      {"file:///ab:/y.tpl", "\\ab:\\y.tpl", "file:///ab%3A/y.tpl"},
  };
  for (const uri_case& test : cases) {
    SCOPED_TRACE(test.uri);
    EXPECT_EQ(file_path_of(test.uri, path_style::windows), test.path);
    EXPECT_EQ(file_uri_of(test.path, path_style::windows), test.uri_of_path);
  }
  EXPECT_EQ(file_path_of("untitled:Untitled-1", path_style::windows), "untitled:Untitled-1");
  // Either slash in a path.
  EXPECT_EQ(file_uri_of("c:/x\\y.tpl", path_style::windows), "file:///c:/x/y.tpl");
}

TEST(TextPositions, UrisNameOneFileWhateverTheirEscapesAndOnWindowsTheirCase) {
  struct row {
    const char* one;
    const char* other;
    path_style style;
    bool same;
  };
  const row rows[] = {
      {"file:///C:/x/page.tpl.h", "file:///c%3A/x/page.tpl.h", path_style::windows, true},
      {"file:///C:/x/page.tpl.h", "file:///c:/X/Page.tpl.h", path_style::windows, true},
      {"file://server/share/a.h", "file://SERVER/share/a.h", path_style::windows, true},
      {"file:///C:/x/a.h", "file:///D:/x/a.h", path_style::windows, false},
      {"file:///x/a.h", "file:///x/A.h", path_style::posix, false},
      {"file:///x/a%20b.h", "file:///x/a b.h", path_style::posix, true},
      {"untitled:1", "untitled:1", path_style::posix, true},
      {"untitled:1", "file:///untitled:1", path_style::windows, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.one) + " " + r.other);
    EXPECT_EQ(same_file_uri(r.one, r.other, r.style), r.same);
  }
}

TEST(TextReplacement, IsTheRangeBetweenTheCommonPrefixAndSuffix) {
  struct row {
    const char* name;
    std::string before;
    std::string after;
    position_encoding encoding;
    text_replacement expected;
  };
  const row rows[] = {
      {"a letter changed", "ab\ncde\nf", "ab\ncxe\nf", position_encoding::utf16, {1, 1, 1, 2, "x"}},
      {"a line inserted", "a\nb\n", "a\nnew\nb\n", position_encoding::utf16, {1, 0, 1, 0, "new\n"}},
      {"lines removed", "a\nb\nc\nd", "a\nd", position_encoding::utf16, {1, 0, 3, 0, ""}},
      {"the same text", "abc", "abc", position_encoding::utf16, {0, 3, 0, 3, ""}},
      {"from nothing", "", "abc", position_encoding::utf16, {0, 0, 0, 0, "abc"}},
      {"to nothing", "ab\nc", "", position_encoding::utf16, {0, 0, 1, 1, ""}},
      {"a repeated letter taken once", "aaa", "aa", position_encoding::utf16, {0, 2, 0, 3, ""}},
      // U+00E9 and U+00E8 share their first byte: the cut goes before the character, which
      // counts one UTF-16 unit and two bytes.
      {"a character that shares its first byte, in UTF-16",
       "x\xc3\xa9y",
       "x\xc3\xa8y",
       position_encoding::utf16,
       {0, 1, 0, 2, "\xc3\xa8"}},
      {"the same in bytes",
       "\xc3\xa9\xc3\xa9y",
       "\xc3\xa9\xc3\xa8y",
       position_encoding::utf8,
       {0, 2, 0, 4, "\xc3\xa8"}},
      // Four bytes that are two UTF-16 units, then the changed letter.
      {"after a character of two units",
       "\xf0\x9f\x98\x80"
       "a",
       "\xf0\x9f\x98\x80"
       "b",
       position_encoding::utf16,
       {0, 2, 0, 3, "b"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const text_replacement got = replacement_between(r.before, r.after, r.encoding);
    EXPECT_EQ(got.start_line, r.expected.start_line);
    EXPECT_EQ(got.start_column, r.expected.start_column);
    EXPECT_EQ(got.end_line, r.expected.end_line);
    EXPECT_EQ(got.end_column, r.expected.end_column);
    EXPECT_EQ(got.text, r.expected.text);
  }
}

} // namespace
} // namespace tamro::lsp
