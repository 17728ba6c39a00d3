// Tests of the text-line parser: literal text, every inline command with its position, every message,
// and the depth test that keeps text inside member function bodies.
#include <gtest/gtest.h>

#include "reader/line_parsers.h"
#include "tests/support/line_description.h"
#include "tests/support/reader_state.h"

namespace tamro {
namespace {

// The segments of a text parsed in a reader state, or "error: MESSAGE".
std::string parse_text_in(const reader_state& state, const std::string& text) {
  // Collects the pieces as the parser hands them on. If an error follows, what was collected is
  // dropped and the error is the whole result.
  test::piece_description pieces;
  try {
    // Parsing begins at byte 0, so the positions in the expected strings are indexes into the text
    // of the case.
    parse_text_pieces(state, text, 0, pieces);
    const std::string described = pieces.text();
    // A text that parses to no pieces gives the bare word "text", which keeps success with nothing
    // found distinct from an error or an empty result.
    return described.empty() ? "text" : "text " + described;
  } catch (const parse_error& error) {
    return std::string("error: ") + error.message();
  }
}

// The segments of a text parsed in a member function body.
std::string parse_text(const std::string& text) { return parse_text_in(test::in_class(2, 1), text); }

// These cases have no state of their own: they are parsed at depth 2 in a class opened at depth 1,
// where text is allowed.
struct text_case {
  const char* name;
  std::string text;
  std::string expected;
};

void expect_parses(const std::vector<text_case>& cases) {
  for (const text_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_text(c.text), c.expected);
  }
}

// Literal commands count as ordinary bytes of the surrounding text, so "x$%$$y$$" is expected as
// the single segment "x%$y$". Without a dollar in front, braces, bars and percent signs have no
// meaning here.
TEST(parse_text_pieces, reads_literal_text) {
  expect_parses({
      {"an empty text gives no segments", "", "text"},
      {"plain bytes are one text segment", "Hello, world", R"(text [text "Hello, world"])"},
      {"braces, percent signs and bars without a dollar are literal", "{x}|% }", R"(text [text "{x}|% }"])"},
      {"control bytes and high bytes are literal", "a\tb\r\x01\xFF", R"(text [text "a\tb\r\x01\xFF"])"},
      {"two dollars give a dollar in the surrounding text", "a$$b", R"(text [text "a$b"])"},
      {"dollar percent gives a percent sign in the surrounding text", "a$%b", R"(text [text "a%b"])"},
      {"literal commands and bytes merge into one segment", "x$%$$y$$", R"(text [text "x%$y$"])"},
      {"a literal dollar alone", "$$", R"(text [text "$"])"},
  });
}

// A command's position is the index of its closing brace, and that of a trim mark is its bar. The
// body ends where the braces balance, without regard to quotes: in ${"}"} the brace inside the
// string closes the command at byte 3, and the rest becomes text. The parser hands on the trim
// mark as a piece; removing it and adding the newline is the line reader's work.
TEST(parse_text_pieces, reads_commands_with_the_position_of_their_last_byte) {
  expect_parses({
      {"an escape command", "${name}", R"(text [escape@6 "name"])"},
      {"an escape command with an empty body", "${}", R"(text [escape@2 ""])"},
      {"a raw command", "$raw{html}", R"(text [raw@9 "html"])"},
      {"a call command", "$call{f()}", R"-(text [call@9 "f()"])-"},
      {"text around a command", "Hi ${n}!", R"(text [text "Hi "][escape@6 "n"][text "!"])"},
      {"two commands in a row stay two segments", "${a}$raw{b}", R"(text [escape@3 "a"][raw@10 "b"])"},
      {"three commands in a row", "$call{f()}${a}$raw{b}",
       R"-(text [call@9 "f()"][escape@13 "a"][raw@20 "b"])-"},
      {"a literal dollar after a command starts a text segment", "${a}$$",
       R"(text [escape@3 "a"][text "$"])"},
      {"a command after a literal dollar", "$$${a}", R"(text [text "$"][escape@5 "a"])"},
      {"nested braces stay in the body", "${a{b}c}d", R"(text [escape@7 "a{b}c"][text "d"])"},
      {"an extra closing brace after a command is literal", "${x}}", R"(text [escape@3 "x"][text "}"])"},
      {"a dollar inside a body is an ordinary byte", "${a$b$}", R"(text [escape@6 "a$b$"])"},
      {"braces in a string literal of the body count", "${\"}\"}", R"(text [escape@3 "\""][text "\"}"])"},
      {"a body keeps blanks and backslashes", "$raw{ a \\n }", R"(text [raw@11 " a \\n "])"},
      {"a trim mark at the end", "a$|", R"(text [text "a"][trim_right@2])"},
      {"a trim mark after a command", "${a}$|", R"(text [escape@3 "a"][trim_right@5])"},
      {"a trim mark alone", "$|", "text [trim_right@1]"},
  });
}

// A name counts only when its opening brace follows at once, so "$raw {x}" is unknown, and that
// message quotes the rest of the line from the byte after the dollar. In "$$$" the first two
// dollars are a literal and the third has nothing after it. "$|$|" is refused here but accepted by
// the line reader, which takes off a leading mark before it parses. The lengths 4 and 27 are given
// because a plain C string would stop at the NUL byte.
TEST(parse_text_pieces, refuses_malformed_commands) {
  expect_parses({
      {"a dollar at the end", "a$", "error: Missing command after '$'"},
      {"a dollar alone", "$", "error: Missing command after '$'"},
      {"three dollars at the end", "$$$", "error: Missing command after '$'"},
      {"a blank after the trim mark", "a$| ", "error: Trailing characters after trim-right ($|)"},
      {"text after the trim mark", "$|a", "error: Trailing characters after trim-right ($|)"},
      {"a trim mark that is not the last", "$|$|", "error: Trailing characters after trim-right ($|)"},
      {"an escape command that ends at its brace", "a${", "error: missing closing brace"},
      {"a raw command that ends at its brace", "$raw{", "error: missing closing brace"},
      {"a call command that ends at its brace", "$call{", "error: missing closing brace"},
      {"a body whose braces never balance", "${a{b}", "error: missing closing brace"},
      {"a raw body whose braces never balance", "$raw{{}", "error: missing closing brace"},
      {"a command name at the end", "$raw", "error: Unknown command: raw"},
      {"part of a command name at the end", "$ra", "error: Unknown command: ra"},
      {"part of the call name at the end", "$call", "error: Unknown command: call"},
      {"a blank between the name and the brace", "$raw {x}", "error: Unknown command: raw {x}"},
      {"an upper-case name", "$RAW{x}", "error: Unknown command: RAW{x}"},
      {"a misspelt name", "$cal{x}", "error: Unknown command: cal{x}"},
      {"the message carries the rest of the line, later commands included", "a $foo bar ${x}",
       "error: Unknown command: foo bar ${x}"},
      {"a blank after the dollar", "$ x", "error: Unknown command:  x"},
      {"the first error of the line wins", "$x ${", "error: Unknown command: x ${"},
      {"the message keeps NUL bytes", std::string("$a\0b", 4),
       std::string("error: Unknown command: a\0b", 27)},
  });
}

// With a class open, the depth must be greater than the depth of the class; with none, it must be
// at least 1. Equal depths are refused, as in the state (3, 3). The test runs before the text is
// looked at, so a lone "$" at the class's own depth gives the depth error and not the one about a
// command.
TEST(parse_text_pieces, accepts_text_only_inside_member_function_bodies) {
  using test::in_class;
  using test::without_class;
  // Adds a reader state to each case, since the shared helper parses in one fixed state.
  struct depth_case {
    const char* name;
    reader_state state;
    std::string text;
    std::string expected;
  };
  const std::vector<depth_case> cases = {
      {"an empty text at the class's depth", in_class(1, 1), "",
       "error: Unexpected text outside of member function"},
      {"text at the class's depth", in_class(3, 3), "a", "error: Unexpected text outside of member function"},
      {"the depth test comes before the text is looked at", in_class(1, 1), "$",
       "error: Unexpected text outside of member function"},
      {"an empty text one level deeper", in_class(2, 1), "", "text"},
      {"text without a class at depth 1", without_class(1), "a", R"(text [text "a"])"},
      {"text without a class at depth 0", without_class(0), "a",
       "error: Unexpected text outside of member function"},
      {"text in the body of a class opened at depth 0", in_class(1, 0), "a", R"(text [text "a"])"},
      {"text at depth 0 with a class opened at depth 0", in_class(0, 0), "a",
       "error: Unexpected text outside of member function"},
  };
  for (const depth_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_text_in(c.state, c.text), c.expected);
  }
}

// The index passed is that of the byte after the dollar, and positions count in the whole line: in
// "x$raw{y}z" the closing brace is byte 7. A literal dollar or percent sign comes back as a text
// piece that still has its position, unlike the merged text segments of a finished line.
TEST(find_command, reads_one_command_from_the_byte_after_the_dollar) {
  EXPECT_EQ(test::describe_piece(find_command("a$$", 2)), R"([text@2 "$"])");
  EXPECT_EQ(test::describe_piece(find_command("$%", 1)), R"([text@1 "%"])");
  EXPECT_EQ(test::describe_piece(find_command("x$raw{y}z", 2)), R"([raw@7 "y"])");
  EXPECT_EQ(test::describe_piece(find_command("$call{a}", 1)), R"([call@7 "a"])");
}

// Only the bytes from from up to column are judged, as if the cursor stood there: in "$raw{x}
// more" with column 6 the closing brace at 6 is not yet seen, so the place is the body. Finished
// commands are skipped, and dollar is the index of the one still open. After an unknown command or
// a $| with more behind it the place stays refused, and a later dollar does not start a command.
TEST(scan_text_until, tells_where_a_line_being_typed_stands) {
  using place = text_scan::place;
  const struct {
    const char* name;
    std::string line;
    std::size_t from;
    std::size_t column;
    place where;
    std::size_t dollar;
    segment_kind kind;
    // Index of the first byte after the opening brace, such as 2 for "${data." and 6 for a body of
    // $call{.
    std::size_t body_begin;
  } cases[] = {
      {"literal text", "Hello", 0, 5, place::text, 0, segment_kind::text, 0},
      {"a $ just typed", "<p>$", 0, 4, place::command_name, 3, segment_kind::text, 0},
      {"a command's name being typed", "<p>$ca", 0, 6, place::command_name, 3, segment_kind::text, 0},
      {"a name without its brace yet", "$raw", 0, 4, place::command_name, 0, segment_kind::text, 0},
      {"after finished commands", "$$ ${a} $raw{b{c}} $", 0, 20, place::command_name, 19, segment_kind::text,
       0},
      {"the rest of the line is not looked at", "<p>$ x</p>", 0, 4, place::command_name, 3,
       segment_kind::text, 0},
      {"inside ${}", "${data.", 0, 7, place::body, 0, segment_kind::escape, 2},
      {"inside a nested brace of $call{}", "$call{f({child.", 0, 15, place::body, 0, segment_kind::call, 6},
      {"inside $raw{} before its end", "$raw{x} more", 0, 6, place::body, 0, segment_kind::raw, 5},
      {"after a closed command", "${data}.", 0, 8, place::text, 0, segment_kind::text, 0},
      {"after an unknown command nothing is a command", "$xyz $", 0, 6, place::refused, 0, segment_kind::text,
       0},
      {"after $| with more", "a$|b $", 0, 6, place::refused, 1, segment_kind::text, 0},
      {"from after a line-start $|", "  $|<p>$", 4, 8, place::command_name, 7, segment_kind::text, 0},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    const text_scan scan = scan_text_until(test.line, test.from, test.column);
    EXPECT_EQ(scan.where, test.where);
    // The dollar is compared just where a command is involved. For plain text the 0 in the table
    // is a filler and says nothing about the result.
    if (test.where == place::command_name || test.where == place::body || test.where == place::refused) {
      EXPECT_EQ(scan.dollar, test.dollar);
    }
    // The kind and the start of the body are settled once the opening brace has been read, so they
    // are compared for this place alone.
    if (test.where == place::body) {
      EXPECT_EQ(scan.kind, test.kind);
      EXPECT_EQ(scan.body_begin, test.body_begin);
    }
  }
}

} // namespace
} // namespace tamro
