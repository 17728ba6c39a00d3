// Tests of the text line emitter: the serializer calls of one text line, the joining of literal text
// across lines, and the exception reports of the commands.
#include <gtest/gtest.h>

#include <sstream>

#include "generator/header_writer.h"
#include "tests/support/header_text.h"
#include "tests/support/memory_run.h"

namespace tamro {
namespace {

// The pieces of a text line as the reader hands them on.
piece text_segment(std::string_view text) { return piece{0, segment_kind::text, text}; }
// An escape command, written by the serializer call given (with --html, that of its place).
piece escape_segment(std::string_view expression, std::string_view call = "escape") {
  // The fourth field of the piece names the serializer member that writes the value. The other
  // helpers leave it out, so it keeps its default there.
  return piece{0, segment_kind::escape, expression, call};
}
piece raw_segment(std::string_view expression) { return piece{0, segment_kind::raw, expression}; }
piece call_segment(std::string_view expression) { return piece{0, segment_kind::call, expression}; }

// Which neighbours of a text line begin or end with literal text.
enum class links { none, previous, next, both };

// One row of the tables below. The neighbours that linked asks for are written at the same depth
// as the row's own line, but their bytes are not part of expected.
struct text_line_case {
  const char* name;
  // Depth in curly braces. The rows expect two blanks for each level: none at 0, six at 3 and 200
  // at 100.
  std::uint64_t curly_level;
  std::vector<piece> segments;
  links linked;
  bool report_exceptions;
  // Holds all the bytes of the line, from its indentation to its newline. A call that the next
  // line continues therefore appears here without its closing parenthesis.
  std::string expected;
};

// Hands a text line to the header writer with the pieces of the case, after a text line that
// ends with text and before one that begins with text as the links say; gives the bytes that
// the source map says the case's line produced.
std::string emit_text_line(const text_line_case& c) {
  // The writer fills both the stream and the map, so they are declared before it and outlive it.
  std::ostringstream output;
  source_map map;
  header_writer writer(test::run_options().with_report_exceptions(c.report_exceptions), output, &map);
  // Sends one line through the writer in the order it needs: begin, the pieces from left to right,
  // end.
  const auto write_line = [&](std::uint64_t n, const std::vector<piece>& pieces) {
    writer.text_line_begins(n, c.curly_level, {});
    for (const piece& found : pieces) {
      writer.take_piece(found);
    }
    writer.text_line_ends();
  };
  std::uint64_t n = 1;
  if (c.linked == links::previous || c.linked == links::both) {
    write_line(n++, {text_segment("before")});
  }
  // Keeps the number of the case's line for the lookup in the map. It is 2 after a previous line
  // and 1 otherwise, and n moves on for a possible next line.
  const std::uint64_t line = n++;
  write_line(line, c.segments);
  if (c.linked == links::next || c.linked == links::both) {
    write_line(n, {text_segment("after\n")});
  }
  // How a text line ends depends on what follows it: a call stays open when the next line begins
  // with text. The epilogue tells the writer that nothing more follows, so the last line is
  // complete before its range is read.
  writer.write_epilogue();
  const source_map::line_range range = map.lines.at(static_cast<std::size_t>(line) - 1);
  return output.str().substr(static_cast<std::size_t>(range.begin),
                             static_cast<std::size_t>(range.end - range.begin));
}

void expect_text_lines(const std::vector<text_line_case>& cases) {
  for (const text_line_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(emit_text_line(c), c.expected);
  }
}

// As wide as "_serialize.text(", which has 10 + 1 + 4 + 1 = 16 characters, so a continued literal
// stands below the first one of its call. These blanks come on top of the indentation for the
// depth.
const std::string continuation(16, ' ');

// The first two rows are the halves of one call: the first line leaves it open after its literal
// and the second closes it. In the third row, depth 1 gives two blanks and the report adds one
// before "try", which makes three.
TEST(text_line_events, writes_the_worked_examples) {
  expect_text_lines({
      {"a line that runs on into the next",
       2,
       {text_segment("Hello "), escape_segment("name"), text_segment("!\n")},
       links::next,
       false,
       "    _serialize.text(\"Hello \");_serialize.escape(name);_serialize.text(\"!\\n\"\n"},
      {"the line that continues it",
       2,
       {text_segment("Bye\n")},
       links::previous,
       false,
       "    " + continuation + "\"Bye\\n\");\n"},
      {"an escape command with exception reports",
       1,
       {escape_segment("x"), text_segment("\n")},
       links::none,
       true,
       "   try { _serialize.escape(x); } catch(...) { _serialize.report_exception(__LINE__, \"x\", "
       "std::current_exception()); } _serialize.text(\"\\n\");\n"},
  });
}

// Literal text becomes a C++ string literal, so quotes, backslashes, carriage returns and newlines
// are escaped, while the expression of a command is copied as it stands. An empty text still
// writes "" and so keeps the call or the run of literals valid. A call command first asserts at
// compile time that its expression is void, then runs it in parentheses.
TEST(text_line_events, writes_each_segment_kind) {
  expect_text_lines({
      {"an empty line's newline", 0, {text_segment("\n")}, links::none, false, "_serialize.text(\"\\n\");\n"},
      {"an empty text segment", 0, {text_segment("")}, links::none, false, "_serialize.text(\"\");\n"},
      {"an empty text segment inside a continued call",
       0,
       {text_segment("")},
       links::both,
       false,
       continuation + "\"\"\n"},
      {"literal text is escaped",
       1,
       {text_segment("a\"b\\c\r\n")},
       links::none,
       false,
       "  _serialize.text(\"a\\\"b\\\\c\\r\\n\");\n"},
      {"a raw command",
       0,
       {raw_segment("html"), text_segment("\n")},
       links::none,
       false,
       "_serialize.raw(html);_serialize.text(\"\\n\");\n"},
      {"a call command",
       0,
       {call_segment("f()"), text_segment("\n")},
       links::none,
       false,
       "static_assert(std::is_same<decltype(f()), void>::value, \"$call{} requires void expression\"); "
       "(f());_serialize.text(\"\\n\");\n"},
      {"an escape command with an empty body",
       0,
       {escape_segment("")},
       links::none,
       false,
       "_serialize.escape();\n"},
      {"commands in a row follow one another directly",
       0,
       {escape_segment("a"), raw_segment("b"), call_segment("c")},
       links::none,
       false,
       "_serialize.escape(a);_serialize.raw(b);static_assert(std::is_same<decltype(c), void>::value, "
       "\"$call{} requires void expression\"); (c);\n"},
      {"expressions are written unchanged",
       0,
       {escape_segment("f(\"\\n\")"), raw_segment("'\"'"), call_segment("g(\"}\")")},
       links::none,
       false,
       "_serialize.escape(f(\"\\n\"));_serialize.raw('\"');static_assert(std::is_same<decltype(g(\"}\")), "
       "void>::value, \"$call{} requires void expression\"); (g(\"}\"));\n"},
      {"each level of depth indents by two blanks",
       3,
       {text_segment("a")},
       links::none,
       false,
       "      _serialize.text(\"a\");\n"},
      {"deep nesting indents fully",
       100,
       {text_segment("a")},
       links::none,
       false,
       std::string(200, ' ') + "_serialize.text(\"a\");\n"},
  });
}

// A call stays open over a line end only when literal text stands on both sides of it. If either
// side is a command, the line with the text closes the call itself, so the line after it starts
// with plain indentation. A line can do both: "a " finishes the call of the line before, and its
// "\n" opens one that the next line continues.
TEST(text_line_events, joins_literal_text_with_the_neighbouring_lines) {
  expect_text_lines({
      {"a line ending with a command closes its call before the command",
       1,
       {text_segment("a"), raw_segment("r")},
       links::next,
       false,
       "  _serialize.text(\"a\");_serialize.raw(r);\n"},
      {"a line beginning with a command after text writes no continuation blanks",
       1,
       {escape_segment("e"), text_segment("\n")},
       links::previous,
       false,
       "  _serialize.escape(e);_serialize.text(\"\\n\");\n"},
      {"a continued line with a command closes the continued call first",
       1,
       {text_segment("a "), escape_segment("e"), text_segment("\n")},
       links::both,
       false,
       "  " + continuation + "\"a \");_serialize.escape(e);_serialize.text(\"\\n\"\n"},
      {"a line in the middle of a run writes only its literal",
       1,
       {text_segment("mid\n")},
       links::both,
       false,
       "  " + continuation + "\"mid\\n\"\n"},
      {"the first line of a run opens the call and leaves it open",
       1,
       {text_segment("first\n")},
       links::next,
       false,
       "  _serialize.text(\"first\\n\"\n"},
  });
}

// Each command gets its own try block, with a blank before "try" and one after the handler. A line
// that ends with a command therefore has a blank before its newline. The expression appears twice:
// unchanged as code, and as an escaped string literal for the report, where s("a\b") needs its
// quotes and backslash escaped.
TEST(text_line_events, wraps_only_commands_in_exception_reports) {
  expect_text_lines({
      {"a raw command",
       0,
       {raw_segment("h")},
       links::none,
       true,
       " try { _serialize.raw(h); } catch(...) { _serialize.report_exception(__LINE__, \"h\", "
       "std::current_exception()); } \n"},
      {"a call command",
       0,
       {call_segment("f()")},
       links::none,
       true,
       " try { static_assert(std::is_same<decltype(f()), void>::value, \"$call{} requires void "
       "expression\"); "
       "(f()); } catch(...) { _serialize.report_exception(__LINE__, \"f()\", std::current_exception()); } "
       "\n"},
      {"the handler's copy of the expression is escaped",
       0,
       {escape_segment("s(\"a\\b\")")},
       links::none,
       true,
       " try { _serialize.escape(s(\"a\\b\")); } catch(...) { _serialize.report_exception(__LINE__, "
       "\"s(\\\"a\\\\b\\\")\", std::current_exception()); } \n"},
      {"literal text is never wrapped",
       0,
       {text_segment("a\n")},
       links::none,
       true,
       "_serialize.text(\"a\\n\");\n"},
      {"a command between literals",
       0,
       {text_segment("a"), escape_segment("x"), text_segment("b")},
       links::none,
       true,
       "_serialize.text(\"a\"); try { _serialize.escape(x); } catch(...) { "
       "_serialize.report_exception(__LINE__, \"x\", std::current_exception()); } _serialize.text(\"b\");\n"},
  });
}

// Only the member name changes with the piece; the argument and the handler's text stay the same.
// A piece without a given call uses escape.
TEST(text_line_events, names_the_escape_call_that_the_piece_carries) {
  expect_text_lines({
      {"a URL and a script string",
       1,
       {escape_segment("link", "escape_url"), escape_segment("name", "escape_script_string"),
        escape_segment("text")},
       links::none,
       false,
       "  _serialize.escape_url(link);_serialize.escape_script_string(name);_serialize.escape(text);\n"},
      {"in an exception report",
       1,
       {escape_segment("link", "escape_url")},
       links::none,
       true,
       "   try { _serialize.escape_url(link); } catch(...) { _serialize.report_exception(__LINE__, \"link\", "
       "std::current_exception()); } \n"},
  });
}

// Runs a whole template, so the pieces come from the reader and not from the helpers above. "$|"
// drops the newline of its line, which is why "five" has none. The call still closes after it,
// because the next line begins with a value. C++ joins adjacent string literals, so each run of
// them is one argument.
TEST(translate, joins_the_text_of_consecutive_template_lines) {
  const std::string header =
      test::translate("% void f() {\none\ntwo ${x}\nthree\nfive$|\n${y}\na${z}$|\nb\n% }",
                      test::run_options().without_line_directives());
  EXPECT_EQ(header, test::header_prologue(test::run_options().without_line_directives()) + R"~( void f() {
  _serialize.text("one\n"
                  "two ");_serialize.escape(x);_serialize.text("\n"
                  "three\n"
                  "five");
  _serialize.escape(y);_serialize.text("\n"
                  "a");_serialize.escape(z);
  _serialize.text("b\n");
 }

)~");
}

} // namespace
} // namespace tamro
