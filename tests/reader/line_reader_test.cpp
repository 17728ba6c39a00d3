// Tests of the line reader: classification, brace depth, the final empty line, the finishing of text lines,
// the errors with their lines and the rules of the open class, and the bytes that a refusal of
// the next handler names.
#include <algorithm>

#include <gtest/gtest.h>

#include "reader/reader.h"
#include "tests/support/line_description.h"
#include "tests/support/memory_run.h"
#include "tests/support/reader_state.h"

namespace tamro {
namespace {

using test::in_class;
using test::without_class;

// The reader states that lines are classified in.
constexpr reader_state outside_class = without_class(0);
// Depth 1 with no class open: text is accepted here, yet blanks still make a none line.
constexpr reader_state depth_one_without_class = without_class(1);
// The first number is the current brace depth, the second the depth at which the class was opened.
// Equal numbers mean the line stands directly in the class, where text is refused.
constexpr reader_state at_class_level = in_class(1, 1);
// One level deeper than the class, which is what makes a line count as inside a member function
// body.
constexpr reader_state in_body = in_class(2, 1);
// A class opened at depth 0 must not be mistaken for no class at all, so the states with a 0 as
// class depth get cases of their own.
constexpr reader_state class_at_depth_zero = in_class(0, 0);
constexpr reader_state body_of_class_at_depth_zero = in_class(1, 0);

// The line as the reader hands it on when it is read in the state, or "error: MESSAGE" for
// an error on it. The braces that the state leaves open are not reported.
std::string classify(const reader_state& state, const std::string& line) {
  // The state is not set directly: the reader gets there by reading these lines first, so a case
  // also depends on them being read correctly.
  const std::string lines = test::lines_into(state);
  const std::string text = lines + line;
  line_source source(text);
  test::line_description described;
  const auto number = static_cast<std::uint64_t>(std::count(lines.begin(), lines.end(), '\n')) + 1;
  try {
    read_lines(translation_options(), source, described);
  } catch (const parse_error& error) {
    // The input stops right after the tested line, so a state such as in_body ends with braces
    // still open, and that error is expected. It is passed over only if the tested line was handed
    // on before it; otherwise it is returned like other errors.
    if (error.message() != messages::not_enough_closing_braces || described.last_number() != number) {
      // An error on one of the leading lines would mean that the state was not reached, so the
      // line number is checked before the message is taken as the result.
      EXPECT_EQ(error.line_number(), number);
      return std::string("error: ") + error.message();
    }
  }
  // Makes sure that the description returned belongs to the tested line and not to a line before
  // it.
  EXPECT_EQ(described.last_number(), number);
  return described.last_line();
}

// A single line, the state it is read in, and the outcome in the form that classify gives: kind,
// depth after the at sign, then the content.
struct classify_case {
  const char* name;
  reader_state state;
  std::string line;
  std::string expected;
};

// A line's kind depends on its first byte after the blanks and on the state. Keywords are plain
// prefixes, so "$classes" opens a class named "es". Blanks are spaces and tabs, not a carriage
// return, and they become text only inside the body of an open class. Positions count in the whole
// line: in "  $|${x}" the closing brace is byte 7 although the text starts after the trim mark. In
// "$|$|" the first mark opens the text and the second trims its end, leaving one empty segment.
TEST(read_lines, classifies_each_kind_of_line) {
  const std::vector<classify_case> cases = {
      {"an empty line outside a class is a none line", outside_class, "", "none@0"},
      {"blanks outside a class are a none line", outside_class, " \t ", "none@0"},
      {"blanks at the class's own depth are a none line", at_class_level, "  ", "none@1"},
      {"blanks at depth 1 without a class are a none line", depth_one_without_class, "\t", "none@1"},
      {"an empty line in a member function body is text with its line end", in_body, "",
       R"(text@2 [text "\n"])"},
      {"blanks in a member function body are text, blanks kept", in_body, " \t ",
       R"(text@2 [text " \t \n"])"},
      {"a C++ line keeps the blanks before the percent sign", outside_class, "  %  int a;",
       R"(cpp@0 [code "    int a;"])"},
      {"a percent sign alone is an empty C++ line", outside_class, "%", R"(cpp@0 [code ""])"},
      {"a C++ line is accepted in a member function body", in_body, "% }", R"(cpp@1 [code " }"])"},
      {"a C++ line keeps backslashes, quotes and a carriage return", outside_class, "%\"a\\b\"\r",
       R"(cpp@0 [code "\"a\\b\"\r"])"},
      {"a class directive", outside_class, "$class page : layout",
       R"(class_begin@0 class "page" : "layout")"},
      {"a class directive after blanks", outside_class, " \t$class page", R"(class_begin@0 class "page")"},
      {"the class keyword is a plain prefix", outside_class, "$classes", R"(class_begin@0 class "es")"},
      {"an endclass directive", in_body, "$endclass", "class_end@2"},
      {"an endclass directive ignores what follows", in_body, "  $endclass }{ junk", "class_end@2"},
      {"the endclass keyword is a plain prefix", at_class_level, "$endclassy", "class_end@1"},
      {"an endclass directive with no class open", outside_class, "$endclass", "class_end@0"},
      {"a member directive", at_class_level, "$member ns::badge top", R"(member@1 member "ns::badge" "top")"},
      {"the member keyword is a plain prefix", at_class_level, "$members top",
       R"(member@1 member "s" "top")"},
      {"a blank between the dollar and the keyword makes a text line", in_body, "$ class a",
       "error: Unknown command:  class a"},
      {"a text line keeps its leading blanks", in_body, "  Hi ${n}",
       R"(text@2 [text "  Hi "][escape@8 "n"][text "\n"])"},
      {"a leading trim mark drops the blanks before it and keeps those after it", in_body, " \t$|  word",
       R"(text@2 [text "  word\n"])"},
      {"positions after a leading trim mark count in the whole line", in_body, "  $|${x}",
       R"(text@2 [escape@7 "x"][text "\n"])"},
      {"a leading trim mark alone is text with its line end", in_body, "$|", R"(text@2 [text "\n"])"},
      {"a trim mark twice is an empty text trimmed at its end", in_body, "$|$|", R"(text@2 [text ""])"},
      {"a dollar that starts no directive is parsed from the whole line", in_body, "  $$5",
       R"(text@2 [text "  $5\n"])"},
      {"a carriage return alone is not blank", in_body, "\r", R"(text@2 [text "\r\n"])"},
      {"a carriage return alone outside a body is refused", outside_class, "\r",
       "error: Unexpected text outside of member function"},
      {"a leading trim mark outside a body is refused", at_class_level, "$|  word",
       "error: Unexpected text outside of member function"},
      {"a trim mark alone outside a body is refused", outside_class, "$|",
       "error: Unexpected text outside of member function"},
      {"text at the class's own depth is refused", at_class_level, "Hi",
       "error: Unexpected text outside of member function"},
      {"text at depth 1 without a class is accepted", depth_one_without_class, "Hi",
       R"(text@1 [text "Hi\n"])"},
      {"a class directive while a class is open is refused", in_body, "$class other",
       "error: Cannot open new class here, did you forget to call $endclass?"},
      {"a member directive with no class open is refused", depth_one_without_class, "$member w x",
       "error: Cannot add a member here, did you forget to call $class?"},
      {"a class at depth 0 counts as open for a class directive", class_at_depth_zero, "$class other",
       "error: Cannot open new class here, did you forget to call $endclass?"},
      {"a class at depth 0 counts as open for a member directive", class_at_depth_zero, "$member w x",
       R"(member@0 member "w" "x")"},
      {"blanks in the body of a class at depth 0 are text", body_of_class_at_depth_zero, "  ",
       R"(text@1 [text "  \n"])"},
      {"blanks at depth 0 with a class open at depth 0 are a none line", class_at_depth_zero, "  ", "none@0"},
      {"text at depth 0 with a class open at depth 0 is refused", class_at_depth_zero, "Hi",
       "error: Unexpected text outside of member function"},
  };
  for (const classify_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Runs a fresh source and description for each case, so depth and class state cannot leak from
    // one case into the next.
    EXPECT_EQ(classify(c.state, c.line), c.expected);
  }
}

// No state is given here, because these lines are all read in the same member function body.
struct finish_case {
  const char* name;
  std::string line;
  std::string expected;
};

// Finishing adds "\n" to the last text segment, or in a new text segment when the line ends with a
// command. A final trim mark is removed instead and no newline is added: "Hi$|" ends as "Hi". If
// nothing is left, as for "$|$|", one empty text segment keeps the line from having no segments.
// C++ and endclass lines pass through without a newline.
TEST(read_lines, ends_text_lines_with_a_newline_unless_trimmed) {
  const std::vector<finish_case> cases = {
      {"literal text gets a newline", "Hello", R"(text@2 [text "Hello\n"])"},
      {"a line ending with a command gets a new text segment for the newline", "Hi ${n}",
       R"(text@2 [text "Hi "][escape@6 "n"][text "\n"])"},
      {"an empty line becomes a newline", "", R"(text@2 [text "\n"])"},
      {"blanks are kept before the newline", " \t", R"(text@2 [text " \t\n"])"},
      {"a leading trim mark alone becomes a newline", "$|", R"(text@2 [text "\n"])"},
      {"a leading trim mark keeps the blanks after it", "$|  word", R"(text@2 [text "  word\n"])"},
      {"a final trim mark after text is dropped with no newline", "Hi$|", R"(text@2 [text "Hi"])"},
      {"a final trim mark after a command leaves the command last", "Hi ${n}$|",
       R"(text@2 [text "Hi "][escape@6 "n"])"},
      {"a final trim mark alone leaves one empty text segment", "$|$|", R"(text@2 [text ""])"},
      {"a final trim mark after a literal dollar", "$$$|", R"(text@2 [text "$"])"},
      {"two commands then the newline", "${a}${b}", R"(text@2 [escape@3 "a"][escape@7 "b"][text "\n"])"},
      {"a C++ line is stored as parsed", "% int a;", R"(cpp@2 [code " int a;"])"},
      {"a C++ line is stored with its depth after its braces", "% {", R"(cpp@3 [code " {"])"},
      {"an endclass line is stored at the depth it was read", "$endclass", "class_end@2"},
  };
  for (const finish_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Depth 2 is the starting point, so "% {" is reported at 3, while "$endclass" stays at 2
    // because it changes no brace depth.
    EXPECT_EQ(classify(in_body, c.line), c.expected);
  }
}

// A whole input of several lines, read from depth 0 with no class open. The expected string has
// one line for each line handed on, each ending in a newline.
struct read_case {
  const char* name;
  std::string input;
  std::string expected;
};

// An input that ends in an error yields the error report alone, without the lines handed on before
// it. The report has the line number, the raw line in quotes and the message.
void expect_read_outcomes(const std::vector<read_case>& cases) {
  for (const read_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(test::read_outcome(c.input), c.expected);
  }
}

// Line ends separate lines rather than finish them, so n line ends make n + 1 lines: "% int
// a;\n\n" is one C++ line and two none lines. An error found at the end of the input relies on
// this count for its line number.
TEST(read_lines, counts_the_empty_read_after_a_final_newline) {
  expect_read_outcomes({
      {"an empty input is one none line", "", "none@0\n"},
      {"a line without a line end is one line", "% int a;", "cpp@0 [code \" int a;\"]\n"},
      {"a final line end adds an empty none line", "% int a;\n", "cpp@0 [code \" int a;\"]\nnone@0\n"},
      {"an empty last line and the empty read are two none lines", "% int a;\n\n",
       "cpp@0 [code \" int a;\"]\nnone@0\nnone@0\n"},
      {"a lone line end is two none lines", "\n", "none@0\nnone@0\n"},
      {"a carriage return before the line end stays in the line", "% a\r\n",
       "cpp@0 [code \" a\\r\"]\nnone@0\n"},
      {"only blanks is a none line", " \t", "none@0\n"},
  });
}

// Braces are counted byte by byte on C++ lines with no regard for literals or comments, so the '{'
// in a character literal raises the depth to 1 and the "// }" on the next line brings it back to
// 0. Text and directive lines leave the depth alone. A C++ line is shown with the depth after its
// own braces, other lines with the depth they stand at.
TEST(read_lines, tracks_the_brace_depth_of_cpp_lines) {
  expect_read_outcomes({
      {"an opening and a closing brace leave the depth at 0", "%{}", "cpp@0 [code \"{}\"]\n"},
      {"braces in a character literal and a comment count", "% char c = '{';\n% // }",
       "cpp@1 [code \" char c = '{';\"]\ncpp@0 [code \" // }\"]\n"},
      {"braces on text and directive lines do not count",
       "%{\n$class a{\n% void f() {\nx } {\n% }\n$endclass }\n%}",
       R"(cpp@1 [code "{"]
class_begin@1 class "a{"
cpp@2 [code " void f() {"]
text@2 [text "x } {\n"]
cpp@1 [code " }"]
class_end@1
cpp@0 [code "}"]
)"},
      {"an unbalanced brace in text is no error",
       "$class a\n% void f() {\nfunction g() {\np { margin: 0 }}\n% }\n$endclass",
       R"(class_begin@0 class "a"
cpp@1 [code " void f() {"]
text@1 [text "function g() {\n"]
text@1 [text "p { margin: 0 }}\n"]
cpp@0 [code " }"]
class_end@0
)"},
      {"an endclass directive leaves the depth of the namespace it stands in",
       "%{\n%{\n$class a\n%{\n%}\n$endclass\n\n%}\n%}",
       R"(cpp@1 [code "{"]
cpp@2 [code "{"]
class_begin@2 class "a"
cpp@3 [code "{"]
cpp@2 [code "}"]
class_end@2
none@2
cpp@1 [code "}"]
cpp@0 [code "}"]
)"},
      {"blank lines keep the depth of the line before", "%{\n\n%}",
       "cpp@1 [code \"{\"]\nnone@1\ncpp@0 [code \"}\"]\n"},
  });
}

TEST(read_lines, refuses_unbalanced_braces) {
  expect_read_outcomes({
      {"a closing brace at depth 0", "%}", "error at line 1 \"%}\": Too many closing curly braces in C++\n"},
      {"a closing brace before an opening one at depth 0", "%}{",
       "error at line 1 \"%}{\": Too many closing curly braces in C++\n"},
      {"the report names the line with the extra brace, blanks included", "%{\n%{\n  %}}}\n%{",
       "error at line 3 \"  %}}}\": Too many closing curly braces in C++\n"},
      {"an open brace at the end is reported on the empty read after the line end", "%{\n",
       "error at line 2 \"\": not enough closing curly braces\n"},
      {"an open brace at the end is reported on the last line without a line end", "%{",
       "error at line 1 \"%{\": not enough closing curly braces\n"},
      {"blank lines after an open brace do not close it", "%{{\n%}\n\n",
       "error at line 4 \"\": not enough closing curly braces\n"},
  });
}

// Reading stops at the first error, so the "%}}" after a refused member directive is not reached.
// The report quotes the raw line with its leading blanks, and a carriage return appears there as
// \r.
TEST(read_lines, stops_at_the_first_directive_or_text_error) {
  expect_read_outcomes({
      {"text outside a member function", "%{\n$class a\nHi\n%}",
       "error at line 3 \"Hi\": Unexpected text outside of member function\n"},
      {"a text error inside a body names the whole raw line", "%{\n$class a\n%{\n  a $x\n%}\n$endclass\n%}",
       "error at line 4 \"  a $x\": Unknown command: x\n"},
      {"a directive error", "%{\n$class a b\n%}",
       "error at line 2 \"$class a b\": Unexpected character after class name, did you forget a ':'?\n"},
      {"a carriage return alone outside a body", "\r\n",
       "error at line 1 \"\\r\": Unexpected text outside of member function\n"},
      {"the first error wins over a later brace error", "%{\n$member w x\n%}}",
       "error at line 2 \"$member w x\": Cannot add a member here, did you forget to call $class?\n"},
  });
}

// The newline or trim is decided for each line by itself: after "three$|" the next line still
// starts a text line of its own. Positions start again at 0 on each line, so ${x} after "two "
// ends at 7 and ${y} at a line's start ends at 3. The last case has text at depth 1 with no class
// open, which the default checks accept.
TEST(read_lines, hands_on_each_text_line_finished) {
  expect_read_outcomes({
      {"each line with its own line end or trim",
       "%{\n$class c\n% void f() {\none\ntwo ${x}\nthree$|\n${y}$|\nafter\n% }\n$endclass\n%}",
       R"(cpp@1 [code "{"]
class_begin@1 class "c"
cpp@2 [code " void f() {"]
text@2 [text "one\n"]
text@2 [text "two "][escape@7 "x"][text "\n"]
text@2 [text "three"]
text@2 [escape@3 "y"]
text@2 [text "after\n"]
cpp@1 [code " }"]
class_end@1
cpp@0 [code "}"]
)"},
      {"a line of only a trimmed trim mark is one empty text piece",
       "%{\n$class c\n% void f() {\n$|$|\nafter\n% }\n$endclass\n%}",
       R"(cpp@1 [code "{"]
class_begin@1 class "c"
cpp@2 [code " void f() {"]
text@2 [text ""]
text@2 [text "after\n"]
cpp@1 [code " }"]
class_end@1
cpp@0 [code "}"]
)"},
      {"text on the second line", "%{\nhello\n%}",
       "cpp@1 [code \"{\"]\ntext@1 [text \"hello\\n\"]\ncpp@0 [code \"}\"]\n"},
  });
}

// Whether a class is open must be kept apart from the depth at which it was opened, since 0 is a
// valid class depth. The cases go through the whole life of such a class: a member directive is
// accepted, a second class is refused, text needs one more brace, and after $endclass a new class
// may open while a member directive is refused.
TEST(read_lines, treats_a_class_at_depth_0_as_open) {
  expect_read_outcomes({
      {"a member directive is accepted", "$class a\n$member w x\n$endclass",
       "class_begin@0 class \"a\"\nmember@0 member \"w\" \"x\"\nclass_end@0\n"},
      {"a second class directive is refused", "$class a\n$class b",
       "error at line 2 \"$class b\": Cannot open new class here, did you forget to call $endclass?\n"},
      {"a blank line in its member function body is text", "$class a\n%{\n\n%}\n$endclass",
       R"(class_begin@0 class "a"
cpp@1 [code "{"]
text@1 [text "\n"]
cpp@0 [code "}"]
class_end@0
)"},
      {"a blank line at depth 0 is a none line", "$class a\n\n$endclass",
       "class_begin@0 class \"a\"\nnone@0\nclass_end@0\n"},
      {"text at depth 0 is refused", "$class a\nHi",
       "error at line 2 \"Hi\": Unexpected text outside of member function\n"},
      {"after the endclass directive a member directive is refused", "$class a\n$endclass\n$member w x",
       "error at line 3 \"$member w x\": Cannot add a member here, did you forget to call $class?\n"},
      {"after the endclass directive a new class may open", "$class a\n$endclass\n$class b",
       "class_begin@0 class \"a\"\nclass_end@0\nclass_begin@0 class \"b\"\n"},
  });
}

// A blank line is text only while a class is open and the depth is greater than the depth of the
// class. In the last case the depth is still 2 after $endclass, but no class is open any more, so
// the blank line is a none line.
TEST(read_lines, applies_the_blank_line_rule_of_open_classes) {
  expect_read_outcomes({
      {"a blank line at the class's own depth is a none line", "%{\n$class a\n \n$endclass\n%}",
       "cpp@1 [code \"{\"]\nclass_begin@1 class \"a\"\nnone@1\nclass_end@1\ncpp@0 [code \"}\"]\n"},
      {"a blank line in a member function body is text with its blanks",
       "%{\n$class a\n%{\n  \t\n%}\n$endclass\n%}",
       R"(cpp@1 [code "{"]
class_begin@1 class "a"
cpp@2 [code "{"]
text@2 [text "  \t\n"]
cpp@1 [code "}"]
class_end@1
cpp@0 [code "}"]
)"},
      {"a blank line after the endclass directive is a none line", "%{\n$class a\n%{\n$endclass\n\n%}\n%}",
       R"(cpp@1 [code "{"]
class_begin@1 class "a"
cpp@2 [code "{"]
class_end@2
none@2
cpp@1 [code "}"]
cpp@0 [code "}"]
)"},
  });
}

TEST(read_lines, places_the_strict_errors_at_their_lines) {
  const test::run_options strict = test::run_options().with_strict_checks();
  const std::vector<read_case> cases = {
      {"a class never closed is reported at its class directive", "% {\n  $class a\n% }\n",
       "error at line 2 \"  $class a\": Class is never closed, did you forget to call $endclass?\n"},
      {"a class end without a class", "% {\n% }\n$endclass",
       "error at line 3 \"$endclass\": Cannot close a class here, did you forget to call $class?\n"},
      {"a class end at another depth", "$class a\n% {\n$endclass\n% }",
       "error at line 3 \"$endclass\": Cannot close the class here, not all curly braces opened since $class "
       "are "
       "closed\n"},
      {"an invalid name", "$class 2a\n$endclass", "error at line 1 \"$class 2a\": Invalid class name: 2a\n"},
      {"text outside a class", "% {\nHi\n% }",
       "error at line 2 \"Hi\": Unexpected text outside of member function\n"},
  };
  for (const read_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Passes the options explicitly, which is why these cases do not go through
    // expect_read_outcomes: that helper reads with the defaults.
    EXPECT_EQ(test::read_outcome(c.input, strict), c.expected);
  }
}

// One pass through the usual nesting of namespace, class and member function. The command's
// closing brace is byte 17 of its line, the "!" after it shares a segment with the added newline,
// and the final line end gives the none line at depth 0.
TEST(read_lines, reads_the_overview_template) {
  expect_read_outcomes({
      {"the greeting template",
       "% namespace site {\n$class greeting\n% template<typename T> void render() {\nHello ${data.name}!\n"
       "% }\n$endclass\n% }\n",
       R"(cpp@1 [code " namespace site {"]
class_begin@1 class "greeting"
cpp@2 [code " template<typename T> void render() {"]
text@2 [text "Hello "][escape@17 "data.name"][text "!\n"]
cpp@1 [code " }"]
class_end@1
cpp@0 [code " }"]
none@0
)"},
  });
}

// A next handler that refuses one kind of call, as the HTML checks refuse, without naming bytes.
class refusing_handler final : public line_handler {
public:
  // Keeps a view and no copy, so the string passed in must outlive the handler. The cases pass
  // string literals, which last for the whole program.
  explicit refusing_handler(std::string_view refused) : kind(refused) {}

  void text_line_begins(std::uint64_t, std::uint64_t, std::string_view) override {
    refuse("text_line_begins");
  }
  // Sorts pieces into three names. A line's own bytes cannot hold a line end, since the source
  // splits lines there, so a text piece of exactly "\n" is the newline that the reader adds when
  // it finishes the line.
  void take_piece(const piece& found) override {
    refuse(found.kind == segment_kind::text ? (found.text == "\n" ? "line end" : "text") : "command");
  }
  void text_line_ends() override { refuse("text_line_ends"); }
  void cpp_line(std::uint64_t, std::uint64_t, std::string_view, std::string_view) override {
    refuse("cpp_line");
  }
  void class_begin_line(std::uint64_t, std::uint64_t, class_info&&) override { refuse("class_begin_line"); }
  void class_end_line(std::uint64_t, std::uint64_t) override { refuse("class_end_line"); }
  void member_line(std::uint64_t, std::uint64_t, member_directive&&) override { refuse("member_line"); }
  void blank_line(std::uint64_t, std::uint64_t) override { refuse("blank_line"); }

private:
  // Throws with a message and no position, so the columns that the test sees must have been filled
  // in by the reader. Calls of other kinds return normally, and reading goes on until the refused
  // kind comes up.
  void refuse(std::string_view call) const {
    if (call == kind) {
      throw parse_error("refused");
    }
  }

  std::string_view kind;
};

// The reader has to give the error the range of what it was handing on at that moment. End columns
// are exclusive: in "Hi ${x} there" the command fills columns 4 to 7, giving 4-8. A range with
// equal columns marks a place without bytes, such as the added newline just after "Hi ${x}", at
// 8-8.
TEST(read_lines, places_a_refusal_of_the_next_handler_at_what_it_was_handed) {
  struct refusal_case {
    const char* refused;
    std::string input;
    // "LINE:COLUMN-END_COLUMN", columns counted from 1.
    std::string expected;
  };
  const std::string body = "% namespace n {\n$class c\n% void f() {\n";
  // Whole-line ranges leave out blanks at the end: "  Hi ${x}  " has 11 bytes but ends at column
  // 10, just after the brace. A text line includes its leading blanks, while C++ and directive
  // lines start at their % or $. For a class end the range covers the keyword alone, so
  // "\t$endclass junk" gives 2-11. A blank line is the empty range 1-1, however many blanks it
  // has.
  const std::vector<refusal_case> cases = {
      {"command", body + "Hi ${x} there", "4:4-8"},
      {"text", body + "${x} there ", "4:5-12"},
      {"line end", body + "Hi ${x}", "4:8-8"},
      {"text_line_begins", body + "  Hi ${x}  ", "4:1-10"},
      {"text_line_ends", body + "Hi", "4:3-3"},
      {"cpp_line", "  % int a;  ", "1:3-11"},
      {"class_begin_line", " $class c : b ", "1:2-14"},
      {"class_end_line", "\t$endclass junk", "1:2-11"},
      {"member_line", "$class c\n  $member box top ", "2:3-18"},
      {"blank_line", "  ", "1:1-1"},
  };
  for (const refusal_case& c : cases) {
    SCOPED_TRACE(c.refused);
    line_source source(c.input);
    refusing_handler handler(c.refused);
    try {
      read_lines(translation_options(), source, handler);
      // Reached only when the reader returns without an error, which would mean that the refused
      // call was not made or its error was swallowed.
      ADD_FAILURE() << "no refusal";
    } catch (const parse_error& error) {
      // The message must come through as the handler threw it; just the position is added.
      EXPECT_EQ(error.message(), "refused");
      EXPECT_EQ(std::to_string(error.line_number()) + ":" + std::to_string(error.column()) + "-" +
                    std::to_string(error.end_column()),
                c.expected);
    }
  }
}

// This function sees the line alone, without depth or open class, so it tells forms apart but
// refuses nothing. The field first is the index of the first byte that is not blank, or the line's
// length when there is none, as 3 for " \t ".
TEST(classify_line, tells_each_form_and_where_it_begins) {
  const struct {
    const char* name;
    std::string line;
    line_form form;
    std::size_t first;
    // Stays 0 unless the line starts with $| after its blanks; then it is the index just after the
    // mark, 4 for "  $| x". Leading blanks of plain text belong to the text, so "  Hello" has 0
    // here although first is 2.
    std::size_t text_begin;
  } cases[] = {
      {"empty", "", line_form::blank, 0, 0},
      {"blanks", " \t ", line_form::blank, 3, 0},
      {"C++", "  % int x;", line_form::cpp, 2, 0},
      {"a class directive", "$class page", line_form::class_begin, 0, 0},
      {"a prefix test: $classes", "$classes", line_form::class_begin, 0, 0},
      {"the end of a class, whatever follows", "\t$endclass x", line_form::class_end, 1, 0},
      {"a member directive", "$member a b", line_form::member, 0, 0},
      {"a blank after $ is text", "$ class", line_form::text, 0, 0},
      {"a leading $| begins the text after it", "  $| x", line_form::text, 2, 4},
      {"a command at the line's start", "${x}", line_form::text, 0, 0},
      {"plain text", "  Hello", line_form::text, 2, 0},
      {"a carriage return is no blank", "\r", line_form::text, 0, 0},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    const line_shape shape = classify_line(test.line);
    EXPECT_EQ(shape.form, test.form);
    EXPECT_EQ(shape.first, test.first);
    EXPECT_EQ(shape.text_begin, test.text_begin);
  }
}

} // namespace
} // namespace tamro
