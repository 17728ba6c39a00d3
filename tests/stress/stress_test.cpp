// Stress cases for the whole tool: a million lines, lines of 32 MB, brace
// nesting a million deep, huge names and bodies, random bytes. Each template
// is generated here, run through the built executable, and its header or
// error report is checked against an expectation built independently of the
// tool's code.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <vector>

#include "tests/support/literal_text.h"

namespace {

namespace fs = std::filesystem;

// What one run of the tool left behind.
struct run_result {
  int status = -1;
  std::string header;
  bool header_written = false;
  std::string error_output;
};

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Writes the template into a fresh folder named after the case, runs the tool
// on it with --no-line-directives and gives the header, standard error and status.
run_result run_tool(const std::string& case_name, std::string_view source) {
  const fs::path dir = fs::path(STRESS_WORK_DIR) / case_name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  write_file(dir / "big.tpl", source);
  const std::string command = "cd '" + dir.string() +
                              "' && '" TAMRO2CPP_TOOL
                              "' --no-line-directives --output big.h big.tpl 2>stderr.txt";
  const int raw_status = std::system(command.c_str());
  run_result result;
  result.status = WIFEXITED(raw_status) ? WEXITSTATUS(raw_status) : -1;
  result.header_written = fs::exists(dir / "big.h");
  result.header = read_file(dir / "big.h");
  result.error_output = read_file(dir / "stderr.txt");
  // The inputs are large; keep the build folder small.
  fs::remove_all(dir);
  return result;
}

std::string repeat(std::string_view piece, std::size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) {
    text.append(piece);
  }
  return text;
}

std::string report(std::uint64_t line_number, std::string_view message, std::string_view line) {
  return "Parse error in file: big.tpl\nLine number: " + std::to_string(line_number) +
         "\nMessage: " + std::string(message) + "\nLine: " + std::string(line) + "\n";
}

// The header holds the text as a whole number of lines.
void expect_header_lines(const run_result& result, const std::string& lines) {
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.error_output, "");
  const bool found = result.header.find("\n" + lines) != std::string::npos;
  EXPECT_TRUE(found) << "expected lines of " << lines.size() << " bytes, beginning " << lines.substr(0, 200)
                     << "\nnot in the header of " << result.header.size() << " bytes";
}

void expect_error(const run_result& result, const std::string& expected_report) {
  EXPECT_EQ(result.status, 1);
  EXPECT_FALSE(result.header_written) << "a failed run creates no output file";
  // Compare sizes first: a mismatch of multi-megabyte reports would print them whole.
  ASSERT_EQ(result.error_output.size(), expected_report.size()) << result.error_output.substr(0, 300);
  EXPECT_TRUE(result.error_output == expected_report) << result.error_output.substr(0, 300);
}

// A class at file scope with one member function around the given body lines.
std::string in_member_function(std::string_view body) {
  return "$class big\n% void render() {\n" + std::string(body) + "% }\n$endclass\n";
}

TEST(stress, a_million_text_lines_each_give_their_header_line) {
  std::string body;
  std::string expected;
  for (int i = 0; i < 1000000; ++i) {
    body += "${v} " + std::to_string(i) + "\n";
    expected += "  _serialize.escape(v);_serialize.text(\" " + std::to_string(i) + "\\n\");\n";
  }
  expect_header_lines(run_tool("million_lines", in_member_function(body)), expected + " }\n");
}

TEST(stress, sixteen_megabytes_of_escape_commands_give_one_call_each) {
  // Lines made only of commands, ten to a line: every line ends with its line end's text call.
  const std::string line = repeat("${x}", 10) + "\n";
  const std::size_t lines = (16u << 20) / line.size();
  const std::string expected =
      repeat("  " + repeat("_serialize.escape(x);", 10) + "_serialize.text(\"\\n\");\n", lines);
  expect_header_lines(run_tool("escape_lines", in_member_function(repeat(line, lines))), expected + " }\n");
}

TEST(stress, a_text_line_of_32_megabytes_is_one_escaped_literal) {
  // Quotes, backslashes and "$$" all through the line.
  const std::size_t times = (32u << 20) / 7;
  const std::string line = repeat("a\"b\\c$$", times);
  const std::string expected = "  _serialize.text(\"" + repeat("a\\\"b\\\\c$", times) + "\\n\");\n";
  expect_header_lines(run_tool("long_text_line", in_member_function(line + "\n")), expected);
}

TEST(stress, a_cpp_line_of_32_megabytes_is_copied_whole) {
  const std::string code = repeat(" x{}", 8u << 20);
  expect_header_lines(run_tool("long_cpp_line", "% namespace n {\n%" + code + "\n% }\n"), code + "\n }\n");
}

TEST(stress, a_closing_brace_at_the_end_of_a_32_megabyte_cpp_line_is_reported_with_the_whole_line) {
  const std::string line = "%" + repeat(" x{}", 8u << 20) + "}";
  expect_error(run_tool("long_cpp_line_error", "% int a;\n" + line + "\n"),
               report(2, "Too many closing curly braces in C++", line));
}

TEST(stress, brace_nesting_a_million_deep_indents_its_text_line) {
  const std::size_t depth = 1000000;
  const std::string source =
      "$class big\n" + repeat("% {\n", depth) + "deep ${x}\n" + repeat("% }\n", depth) + "$endclass\n";
  const std::string expected =
      std::string(2 * depth, ' ') +
      "_serialize.text(\"deep \");_serialize.escape(x);_serialize.text(\"\\n\");\n }\n";
  expect_header_lines(run_tool("deep_nesting", source), expected);
}

TEST(stress, brace_nesting_a_million_deep_with_one_brace_left_open_is_reported_at_the_end) {
  const std::size_t depth = 1000000;
  const std::string source = repeat("% {\n", depth) + repeat("% }\n", depth - 1);
  // The final line end makes one more, empty, read after the last line.
  expect_error(run_tool("deep_nesting_error", source),
               report(2 * depth, "not enough closing curly braces", ""));
}

TEST(stress, member_class_names_of_a_million_colons_give_their_alias_names) {
  struct row {
    const char* name;
    std::string class_name;
    std::string alias;
  };
  const std::size_t colons = 1000000;
  // Leading pairs of colons are deleted; every later pair becomes one "_".
  const std::vector<row> rows = {
      {"only_colons", std::string(colons, ':'), "_t_alias"},
      {"odd_count_between_letters", "x" + std::string(colons + 1, ':') + "y",
       "x" + std::string(colons / 2, '_') + ":y_t_alias"},
      {"leading_odd_count", std::string(colons + 1, ':') + "z", ":z_t_alias"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const run_result result = run_tool(r.name, "$class c\n$member " + r.class_name + " m\n$endclass\n");
    expect_header_lines(result, "using " + r.alias + " = " + r.class_name +
                                    "_t<c_t, _data_t, _serializer_t>;" + r.alias + " m = ");
  }
}

TEST(stress, member_lines_of_4_megabytes_name_their_class_whole) {
  // Lines this long are read from several blocks; their class name is kept without a copy.
  const std::string name = "a" + std::string(4 << 20, 'b');
  const std::string alias = name + "_t_alias";
  const run_result declared_twice =
      run_tool("long_member_twice", "$class c\n$member " + name + " m\n$member " + name + " n\n$endclass\n");
  expect_header_lines(declared_twice, "using " + alias + " = " + name + "_t<c_t, _data_t, _serializer_t>;" +
                                          alias + " m = " + alias + "{*this, data, _serialize};\n\n" + alias +
                                          " n = " + alias + "{*this, data, _serialize};\n");
  // The last line, without a line end, is still quoted whole by a report at the template's end.
  const std::string member_line = "$member " + name + " m";
  expect_error(run_tool("long_member_last", "% {\n$class c\n" + member_line),
               report(3, "not enough closing curly braces", member_line));
}

TEST(stress, an_expression_body_of_a_million_nested_braces_is_kept_whole) {
  const std::string body = std::string(1000000, '{') + "x" + std::string(1000000, '}');
  const std::string expected = "  _serialize.escape(" + body + ");_serialize.text(\"\\n\");\n";
  expect_header_lines(run_tool("deep_body", in_member_function("${" + body + "}\n")), expected);
}

TEST(stress, an_expression_body_of_a_million_nested_braces_missing_one_is_reported) {
  const std::string line = "${" + std::string(1000000, '{') + "x" + std::string(1000000, '}');
  expect_error(run_tool("deep_body_error", in_member_function(line + "\n")),
               report(3, "missing closing brace", line));
}

// Bytes of a fixed pseudo-random sequence; the generator's output is the same everywhere.
std::string random_bytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    c = static_cast<char>(generator() & 0xFF);
  }
  return bytes;
}

TEST(stress, random_bytes_are_refused_at_their_first_line) {
  const std::string bytes = random_bytes(4u << 20, 20261231);
  const std::string first_line = bytes.substr(0, bytes.find('\n'));
  // The expectation holds for this seed: the first line is text outside any class.
  const std::size_t first = first_line.find_first_not_of(" \t");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(first_line[first], '%');
  ASSERT_NE(first_line[first], '$');
  expect_error(run_tool("random_bytes", bytes),
               report(1, "Unexpected text outside of member function", first_line));
}

TEST(stress, random_bytes_without_commands_or_braces_are_one_text_call) {
  std::string bytes = random_bytes(8u << 20, 7);
  for (char& c : bytes) {
    if (c == '$' || c == '%' || c == '{' || c == '}') {
      c = 'x';
    }
  }
  bytes += "\n";
  // Every line, blank ones included, is text that continues the one open text call.
  std::string expected;
  std::size_t begin = 0;
  while (begin < bytes.size()) {
    const std::size_t end = bytes.find('\n', begin) + 1;
    expected += begin == 0 ? "  _serialize.text(\"" : "                  \"";
    expected += tamro::test::literal_text(bytes.substr(begin, end - begin)) + "\"";
    begin = end;
    expected += begin == bytes.size() ? ");\n" : "\n";
  }
  expect_header_lines(run_tool("random_text", in_member_function(bytes)), expected + " }\n");
}

} // namespace
