// Tests of the segment-list operations of a line and of the directive line builders.
#include <functional>

#include <gtest/gtest.h>

#include "reader/reader.h"
#include "tests/support/line_description.h"

namespace tamro {
namespace {

// Segment text is a pmr string, and a std::string does not convert to one implicitly because the
// allocators differ. The explicit construction copies the bytes, so the segment does not depend on
// the lifetime of the argument.
segment make_segment(std::uint64_t position, segment_kind kind, std::string text) {
  return segment{position, kind, std::pmr::string(text)};
}

// One run of an operation: a line starts with the segments of before, operation changes it in
// place, and expected is the description of the whole list afterwards, so a stray extra segment
// fails the case too.
struct segment_list_case {
  const char* name;
  std::vector<segment> before;
  std::function<void(parsed_line&)> operation;
  std::string expected;
};

// The cases fix three rules. Neighbouring text runs together into one segment, a command is copied
// whole and keeps its position, and a stored text segment has position 0 whatever position it came
// with. The description prints a text position only when it is not 0, so a plain [text "%"] after
// passing position 7 shows that the 7 was dropped.
TEST(segment_list, operations_build_the_expected_segments) {
  // A command whose last byte is at 3, used as the list's end in the cases where text must not run
  // on into the segment before it.
  const segment escape_x = make_segment(3, segment_kind::escape, "x");
  const std::vector<segment_list_case> cases = {
      {"ensure_not_empty adds an empty text segment to an empty list",
       {},
       [](parsed_line& l) { l.ensure_not_empty(); },
       R"([text ""])"},
      {"ensure_not_empty leaves a list that ends with a command alone",
       {escape_x},
       [](parsed_line& l) { l.ensure_not_empty(); },
       R"([escape@3 "x"])"},
      {"ensure_text_last on an empty list adds one empty text segment",
       {},
       [](parsed_line& l) { l.ensure_text_last(); },
       R"([text ""])"},
      {"ensure_text_last after a command adds an empty text segment",
       {escape_x},
       [](parsed_line& l) { l.ensure_text_last(); },
       R"([escape@3 "x"][text ""])"},
      {"ensure_text_last after an empty text segment changes nothing",
       {make_segment(0, segment_kind::text, "")},
       [](parsed_line& l) { l.ensure_text_last(); },
       R"([text ""])"},
      {"ensure_text_last after a text segment changes nothing",
       {make_segment(0, segment_kind::text, "a")},
       [](parsed_line& l) { l.ensure_text_last(); },
       R"([text "a"])"},
      {"append_char on an empty list starts a text segment at position 0",
       {},
       [](parsed_line& l) { l.append_char('a'); },
       R"([text "a"])"},
      {"append_char extends the running text segment",
       {make_segment(0, segment_kind::text, "a")},
       [](parsed_line& l) { l.append_char('b'); },
       R"([text "ab"])"},
      {"append_char after a command starts a new text segment",
       {escape_x},
       [](parsed_line& l) { l.append_char('\n'); },
       R"([escape@3 "x"][text "\n"])"},
      {"append_segment of an empty text on an empty list adds nothing",
       {},
       [](parsed_line& l) { l.append_segment(make_segment(4, segment_kind::text, "")); },
       ""},
      {"append_segment of an empty text after a command adds nothing",
       {escape_x},
       [](parsed_line& l) { l.append_segment(make_segment(4, segment_kind::text, "")); },
       R"([escape@3 "x"])"},
      {"a merged dollar and a following byte join the running text",
       {make_segment(0, segment_kind::text, "a")},
       [](parsed_line& l) {
         // Joins "a" to give "a$" and loses its position 5. The byte after it then finds a text
         // segment last and extends it to "a$b".
         l.append_segment(make_segment(5, segment_kind::text, "$"));
         l.append_char('b');
       },
       R"([text "a$b"])"},
      {"a text segment merged after a command starts a text segment at position 0",
       {escape_x},
       [](parsed_line& l) { l.append_segment(make_segment(7, segment_kind::text, "%")); },
       R"([escape@3 "x"][text "%"])"},
      {"a text segment merged into an empty list keeps position 0",
       {},
       [](parsed_line& l) { l.append_segment(make_segment(7, segment_kind::text, "$")); },
       R"([text "$"])"},
      {"two commands in a row stay adjacent, a byte after them starts a text segment",
       {},
       [](parsed_line& l) {
         // No empty text segment may appear between the two commands, and their positions 3 and 9
         // must survive. The byte that follows cannot join a command, so it opens a text segment.
         l.append_segment(make_segment(3, segment_kind::escape, "a"));
         l.append_segment(make_segment(9, segment_kind::raw, "b"));
         l.append_char('c');
       },
       R"([escape@3 "a"][raw@9 "b"][text "c"])"},
      {"a command after text is copied whole",
       {make_segment(0, segment_kind::text, "a")},
       [](parsed_line& l) { l.append_segment(make_segment(9, segment_kind::call, "f()")); },
       R"-([text "a"][call@9 "f()"])-"},
      {"a trim mark after a command is copied whole",
       {escape_x},
       [](parsed_line& l) { l.append_segment(make_segment(5, segment_kind::trim_right, "")); },
       R"([escape@3 "x"][trim_right@5])"},
      {"append_text of nothing adds no empty segment",
       {escape_x},
       [](parsed_line& l) { l.append_text(""); },
       R"([escape@3 "x"])"},
      {"append_text extends the running text as append_char does",
       {make_segment(0, segment_kind::text, "a")},
       [](parsed_line& l) { l.append_text("bc"); },
       R"([text "abc"])"},
  };
  for (const segment_list_case& c : cases) {
    SCOPED_TRACE(c.name);
    parsed_line line;
    line.kind = line_kind::text;
    // Copies the elements, since the case table is const and the operation must be free to change
    // the line.
    line.segments.assign(c.before.begin(), c.before.end());
    c.operation(line);
    // Compares the segments alone; the kind set above does not show in the expected string.
    EXPECT_EQ(test::describe_segments(line.segments), c.expected);
  }
}

// The returned position is that of the argument, not of what ends up in the list. A caller can
// therefore still place a piece after its text was merged or skipped.
TEST(segment_list, append_segment_gives_the_position_of_the_segment_passed) {
  parsed_line line;
  const segment merged = make_segment(7, segment_kind::text, "$");
  // Returns 7 although the stored text segment has position 0.
  EXPECT_EQ(line.append_segment(merged), 7u);
  const segment command = make_segment(12, segment_kind::escape, "x");
  EXPECT_EQ(line.append_segment(command), 12u);
  const segment empty = make_segment(15, segment_kind::text, "");
  // An empty text adds nothing, yet its position 15 still comes back; the list below holds just
  // the first two segments.
  EXPECT_EQ(line.append_segment(empty), 15u);
  EXPECT_EQ(test::describe_segments(line.segments), R"([text "$"][escape@12 "x"])");
  // The argument itself is left as it was: it still describes with @7, while its copy in the line
  // has no position.
  EXPECT_EQ(test::describe_segment(merged), R"([text@7 "$"])");
}

// Each builder gets just the directive's own names, so the lines are compared through a
// description that has no depth or line number in it.
TEST(directive_line_builders, make_lines_with_only_their_own_arguments) {
  EXPECT_EQ(test::describe_parsed_line(make_class_begin_line(class_info{"page", "layout"})),
            R"(class_begin class "page" : "layout")");
  // An empty second name stands for a class directive without the colon part, and the description
  // then leaves out the colon as well.
  EXPECT_EQ(test::describe_parsed_line(make_class_begin_line(class_info{"page", ""})),
            R"(class_begin class "page")");
  EXPECT_EQ(test::describe_parsed_line(make_member_line(member_info{"ns::badge", "top"})),
            R"(member member "ns::badge" "top")");
}

} // namespace
} // namespace tamro
