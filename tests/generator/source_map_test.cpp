// Tests of the source map: the header bytes of each template line and where each piece of
// copied C++ landed, on a small template and on every template of the source tree.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "generator/generator.h"
#include "tests/support/header_text.h"
#include "tests/support/memory_run.h"

namespace tamro {
namespace {

namespace fs = std::filesystem;
using test::run_options;

// The lines of a template, without their line ends.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t begin = 0;;) {
    const std::size_t end = text.find('\n', begin);
    lines.push_back(text.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin));
    if (end == std::string_view::npos) {
      return lines;
    }
    begin = end + 1;
  }
}

// Checks everything the map claims of a header: a range per line, in order, that holds the
// line's copied pieces; each piece the template's bytes; each byte located where it came from.
void expect_map_holds(std::string_view text, const std::string& header, const source_map& map) {
  const std::vector<std::string_view> lines = lines_of(text);
  ASSERT_EQ(map.lines.size(), lines.size());
  std::uint64_t previous_end = 0;
  for (std::size_t i = 0; i < map.lines.size(); ++i) {
    const source_map::line_range& range = map.lines[i];
    ASSERT_LE(previous_end, range.begin) << "line " << i + 1;
    ASSERT_LE(range.begin, range.end) << "line " << i + 1;
    ASSERT_LE(range.end, header.size()) << "line " << i + 1;
    EXPECT_LT(range.begin, range.end) << "line " << i + 1 << " produced no byte";
    previous_end = range.end;
  }
  for (const source_map::copied_piece& piece : map.pieces) {
    ASSERT_GE(piece.line, 1u);
    ASSERT_LE(piece.line, lines.size());
    const source_map::line_range& range = map.lines[static_cast<std::size_t>(piece.line) - 1];
    EXPECT_LE(range.begin, piece.header_offset);
    EXPECT_LE(piece.header_offset + piece.size, range.end);
    EXPECT_EQ(
        header.substr(static_cast<std::size_t>(piece.header_offset), static_cast<std::size_t>(piece.size)),
        lines[static_cast<std::size_t>(piece.line) - 1].substr(piece.column,
                                                               static_cast<std::size_t>(piece.size)))
        << "line " << piece.line << " column " << piece.column;
    for (std::uint64_t at = piece.header_offset; at < piece.header_offset + piece.size; ++at) {
      const auto place = map.locate(at);
      ASSERT_TRUE(place && place->exact);
      EXPECT_EQ(place->line, piece.line);
      EXPECT_EQ(place->column, piece.column + (at - piece.header_offset));
    }
  }
  // Every byte of a line's range that is not copied goes back to the line; those before the
  // first line and after the last to none.
  for (std::size_t i = 0; i < map.lines.size(); ++i) {
    for (std::uint64_t at = map.lines[i].begin; at < map.lines[i].end; ++at) {
      const auto place = map.locate(at);
      ASSERT_TRUE(place);
      EXPECT_EQ(place->line, i + 1);
    }
  }
  EXPECT_FALSE(map.locate(0));
  EXPECT_FALSE(map.locate(header.size() - 1));
}

TEST(source_map, gives_each_line_its_bytes_and_each_copied_piece_its_place) {
  const std::string text = "% int a;\n$class c\n$member ns::w m\n% void f() {\n"
                           "a${x}b$raw{y}\n$call{z()}\n% }\n$endclass\n";
  source_map map;
  const std::string header = test::translate(text, run_options().without_line_directives(), &map);
  expect_map_holds(text, header, map);
  const auto bytes_of = [&](std::uint64_t line) {
    const source_map::line_range range = map.lines.at(static_cast<std::size_t>(line) - 1);
    return header.substr(static_cast<std::size_t>(range.begin),
                         static_cast<std::size_t>(range.end - range.begin));
  };
  EXPECT_EQ(bytes_of(1), " int a;\n");
  EXPECT_EQ(bytes_of(3), "using ns_w_t_alias = ns::w_t<c_t, _data_t, _serializer_t>;"
                         "ns_w_t_alias m = ns_w_t_alias{*this, data, _serialize};\n\n");
  // Text runs on into the next line's call, which ends the line's bytes.
  EXPECT_EQ(bytes_of(5),
            "  _serialize.text(\"a\");_serialize.escape(x);_serialize.text(\"b\");_serialize.raw(y);"
            "_serialize.text(\"\\n\");\n");
  EXPECT_EQ(bytes_of(9), "\n");
  std::vector<std::string> pieces;
  for (const source_map::copied_piece& piece : map.pieces) {
    pieces.push_back(
        std::to_string(piece.line) + ":" + std::to_string(piece.column) + " " +
        header.substr(static_cast<std::size_t>(piece.header_offset), static_cast<std::size_t>(piece.size)));
  }
  EXPECT_EQ(pieces, (std::vector<std::string>{"1:1  int a;", "3:8 ns::w", "4:1  void f() {", "5:3 x",
                                              "5:11 y", "6:6 z()", "6:6 z()", "7:1  }"}));
}

TEST(source_map, claims_a_member_class_name_as_copied_only_when_its_bytes_stand_unchanged) {
  // A class name is written with the string-literal escaper: valid UTF-8 stands as it is,
  // a byte outside it or a "?" is written escaped, and then the name is no copied piece.
  const struct {
    const char* name;
    const char* class_name;
    bool copied;
  } cases[] = {
      {"plain", "ns::w", true},
      {"valid UTF-8", "ns\xC3\xA4w", true},
      {"invalid UTF-8", "ns\xC6\xC4w", false},
      {"lone continuation byte", "w\x80", false},
      {"question mark", "w?", false},
      {"backslash", "a\\b", false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const std::string text = std::string("$class c\n$member ") + row.class_name + " m\n$endclass\n";
    source_map map;
    const std::string header = test::translate(text, run_options(), &map);
    expect_map_holds(text, header, map);
    const bool copied = std::any_of(map.pieces.begin(), map.pieces.end(),
                                    [](const source_map::copied_piece& piece) { return piece.line == 2; });
    EXPECT_EQ(copied, row.copied);
  }
}

TEST(source_map, costs_the_header_nothing) {
  const std::string text = "$class c\n% void f() {\nHi ${x}!\n% }\n$endclass\n";
  for (const run_options& options : {run_options(), run_options().with_report_exceptions()}) {
    source_map map;
    EXPECT_EQ(test::translate(text, options, &map), test::translate(text, options));
  }
}

// Every template file of the source tree, with its path.
std::vector<fs::path> templates_of_the_source_tree() {
  std::vector<fs::path> found;
  const fs::path root = TAMRO2CPP_SOURCE_DIR;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = it->path().filename().string();
    if (it->is_directory() && (name == "build" || name == "node_modules" || name[0] == '.')) {
      it.disable_recursion_pending();
    } else if (it->is_regular_file() && (it->path().extension() == ".tpl" ||
                                         it->path().parent_path().filename() == "template_fuzzer")) {
      found.push_back(it->path());
    }
  }
  return found;
}

TEST(source_map, holds_for_every_template_of_the_source_tree_and_every_option) {
  std::size_t mapped = 0;
  for (const fs::path& path : templates_of_the_source_tree()) {
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (int flags = 0; flags < 8; ++flags) {
      const run_options options = run_options()
                                      .with_report_exceptions((flags & 1) != 0)
                                      .with_line_directives((flags & 2) != 0)
                                      .with_strict_checks((flags & 4) != 0);
      SCOPED_TRACE(path.string() + " with options " + std::to_string(flags));
      source_map map;
      std::string header;
      try {
        header = test::translate(text, options, &map);
      } catch (const parse_error&) {
        continue;
      }
      expect_map_holds(text, header, map);
      ++mapped;
    }
  }
  EXPECT_GT(mapped, 100u);
}

} // namespace
} // namespace tamro
