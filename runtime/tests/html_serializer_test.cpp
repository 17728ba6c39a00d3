// Tests of the runtime's HTML serializer: what escape, raw and text write for each kind of
// value, the same into a string in place, appended to a string, through a stream and through a plain
// output iterator; how a string written in place grows, is cut back and is handed over; and the
// exception reports.
#include <gtest/gtest.h>

#include <climits>
#include <iterator>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <tamro/html_serializer.h>

#include "escaped_one_by_one.h"

namespace {

using runtime_tests::escaped_one_by_one;

using namespace std::string_literals;

// Renders with the same calls into a string in place, appending to a string, into a stream and into a
// vector through a back_insert_iterator, and checks that each gives the expected bytes.
template <typename WRITE_T> void expect_everywhere(const std::string& expected, WRITE_T write) {
  // The string starts non-empty in the two cases that write to a string, so a serializer that
  // overwrote or dropped what the caller already held would fail the comparison.
  std::string in_place = "before ";
  {
    // The inner scope matters: while this serializer lives the string may carry spare room behind
    // the text, and only its destruction cuts that off. Comparing before the closing brace would
    // see the extra bytes. The three kinds below are compared while their serializers still live.
    auto in_place_serializer = tamro::make_html_serializer(tamro::in_place_string{in_place});
    write(in_place_serializer);
  }
  EXPECT_EQ("before " + expected, in_place) << "into a string in place";

  std::string into_string = "before ";
  auto string_serializer = tamro::make_html_serializer(into_string);
  write(string_serializer);
  EXPECT_EQ("before " + expected, into_string) << "appended to a string";

  std::ostringstream into_stream;
  auto stream_serializer = tamro::make_html_serializer(into_stream);
  write(stream_serializer);
  EXPECT_EQ(expected, into_stream.str()) << "into a stream";

  // No make_html_serializer here: the serializer's type is deduced from the iterator, which covers
  // an output that can do nothing but take one char after another.
  std::vector<char> into_vector;
  tamro::html_serializer vector_serializer(std::back_inserter(into_vector));
  write(vector_serializer);
  EXPECT_EQ(expected, std::string(into_vector.begin(), into_vector.end())) << "through an iterator";
}

// Gives the 256 byte values in ascending order. The first is NUL, so the result must be passed
// with its length and never as a C string.
std::string every_byte() {
  std::string bytes;
  for (int byte = 0; byte < 256; ++byte) {
    bytes += static_cast<char>(byte);
  }
  return bytes;
}

std::string repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) {
    text += piece;
  }
  return text;
}

TEST(html_serializer, escape_replaces_the_five_characters_and_keeps_every_other_byte) {
  struct row {
    const char* name;
    std::string value;
    std::string expected;
  };
  // Expected texts are written out by hand except for the row of every byte value. The long rows
  // grow a lot: "x<'y" goes from 4 bytes to 1 + 4 + 5 + 1 = 11, so 5000 of them turn 20000 bytes
  // into 55000.
  const row rows[] = {
      {"nothing to replace", "plain text", "plain text"},
      {"empty", "", ""},
      {"the five", "&<>\"'", "&amp;&lt;&gt;&quot;&#39;"},
      {"at both ends", "<b>", "&lt;b&gt;"},
      {"after a long plain run", "a long run of plain text before <", "a long run of plain text before &lt;"},
      {"NUL and high bytes", "a\0<\xff"s, "a\0&lt;\xff"s},
      {"every byte value", every_byte(), escaped_one_by_one(every_byte())},
      {"long, many entities", repeated("x<'y", 5000), repeated("x&lt;&#39;y", 5000)},
      {"long, entities only", repeated("\"", 5000), repeated("&quot;", 5000)},
  };
  for (const row& each : rows) {
    SCOPED_TRACE(each.name);
    // The brackets show that the value starts right after earlier output and that later output
    // follows it directly; for the empty value the whole result is "[]".
    expect_everywhere("[" + each.expected + "]", [&](auto& serialize) {
      serialize.text("[");
      serialize.escape(each.value);
      serialize.text("]");
    });
  }
}

TEST(html_serializer, writes_each_kind_of_value_as_a_stream_would) {
  // The enum is unscoped and green is its second enumerator, so it converts to an integer and is
  // expected as 1, the last number in the text.
  enum colour { red, green };
  expect_everywhere("-2147483648 2147483647 -9223372036854775808 18446744073709551615 -5 65535 1",
                    [](auto& s) {
                      s.escape(INT_MIN);
                      s.text(" ");
                      s.raw(INT_MAX);
                      s.text(" ");
                      s.escape(LLONG_MIN);
                      s.text(" ");
                      s.escape(ULLONG_MAX);
                      s.text(" ");
                      s.escape(static_cast<short>(-5));
                      s.text(" ");
                      s.escape(static_cast<unsigned short>(65535));
                      s.text(" ");
                      s.escape(green);
                    });
  expect_everywhere("true false &lt; < A B", [](auto& s) {
    s.escape(true);
    s.text(" ");
    s.raw(false);
    s.text(" ");
    s.escape('<');
    s.text(" ");
    s.raw('<');
    s.text(" ");
    // Signed and unsigned char are expected as characters, as a stream writes them, and not as the
    // numbers 65 and 66.
    s.escape(static_cast<signed char>('A'));
    s.text(" ");
    s.escape(static_cast<unsigned char>('B'));
  });
  // These follow a stream's default format of six significant digits: 1234567.0 becomes
  // 1.23457e+06. Negative zero keeps its sign.
  expect_everywhere("0.5 1.23457e+06 -0", [](auto& s) {
    s.escape(0.5);
    s.text(" ");
    s.escape(1234567.0);
    s.text(" ");
    s.raw(-0.0f);
  });
}

TEST(html_serializer, raw_and_raw_type_copy_strings_unchanged) {
  const std::string markup = "<b>\"bold\" & 'loud'</b>";
  // One copy of the markup for each of the four calls below; a call added there needs another copy
  // here.
  const std::string unchanged = markup + markup + markup + markup;
  expect_everywhere(unchanged, [&](auto& s) {
    s.raw(markup);
    // Wrapping the value in tamro::raw makes escape copy it unchanged, so an expression can opt
    // out of escaping without a different call on the serializer.
    s.escape(tamro::raw(markup));
    s.raw(markup.c_str());
    s.escape(tamro::raw(std::string_view(markup)));
  });
}

TEST(html_serializer, text_keeps_embedded_nul_bytes) {
  // The expected string has four bytes, the last a NUL. The literal passed to text is an array of
  // five chars, so its length has to come from the array less the terminator; a search for the
  // first NUL would stop after "a".
  expect_everywhere("a\0b\0"s, [](auto& s) { s.text("a\0b\0"); });
}

TEST(html_serializer, output_is_the_iterator_after_everything_written) {
  // Zero-filled, so the bytes behind the output end the string compared below. The calls write 3
  // bytes for "<p>" and 5 for "&amp;", which puts the iterator at buffer + 8.
  char buffer[16] = {};
  tamro::html_serializer serialize(static_cast<char*>(buffer));
  serialize.text("<p>");
  serialize.escape("&");
  EXPECT_EQ(buffer + 8, serialize.output());
  EXPECT_EQ("<p>&amp;", std::string(buffer));

  std::string page = "<p>";
  auto into_string = tamro::make_html_serializer(page);
  *into_string.output() = '!';
  // Text written after a direct write through output() must land behind it, so the serializer may
  // not keep a position of its own that misses the '!'.
  into_string.text("</p>");
  EXPECT_EQ("<p>!</p>", page);
}

// One call of a rendering: raw copies the piece, escape writes it with entities.
struct call {
  bool escaped;
  std::string piece;
};

// Makes the calls on a serializer that writes into the string in place, and destroys it.
void render_in_place(std::string& page, const std::vector<call>& calls) {
  // Callers may compare the page as soon as this returns, because the serializer is destroyed on
  // the way out and leaves the string at its final length.
  auto serialize = tamro::make_html_serializer(tamro::in_place_string{page});
  for (const call& each : calls) {
    if (each.escaped) {
      serialize.escape(each.piece);
    } else {
      serialize.raw(each.piece);
    }
  }
}

// What the calls write, escaped one byte at a time.
std::string written_by(const std::vector<call>& calls) {
  std::string written;
  for (const call& each : calls) {
    written += each.escaped ? escaped_one_by_one(each.piece) : each.piece;
  }
  return written;
}

TEST(html_serializer, string_written_in_place_grows_to_hold_every_piece) {
  struct row {
    const char* name;
    std::string held;
    std::vector<call> calls;
  };
  // The sizes lie around 1024, which one row names as the first room: 1000 + 100 bytes pass it
  // within the second piece, and exactly 1024 leaves nothing for the next byte. Escaping adds to
  // the need: each "<a&" grows from 3 bytes to 10, so 3000 of them take 30000.
  const row rows[] = {
      {"pieces that cross the end of the room",
       "",
       {{false, repeated("a", 1000)}, {false, repeated("b", 100)}, {false, repeated("c", 2000)}}},
      {"a first piece bigger than any room", "", {{false, repeated("a", 5000)}, {false, "b"}}},
      {"a first piece as big as the first room, then one byte",
       "",
       {{false, repeated("a", 1024)}, {false, "b"}}},
      {"a piece bigger than all written before",
       "",
       {{false, "a"}, {false, repeated("b", 100000)}, {false, "c"}}},
      {"an escaped value bigger than any room", "", {{true, repeated("<a&", 3000)}, {false, "b"}}},
      {"after short text the string holds", "held <text> ", {{false, "<p>"}, {true, "<&>"}}},
      {"after long text the string holds", repeated("h", 5000), {{false, repeated("a", 1500)}, {true, "'"}}},
      {"empty pieces first and last", "", {{false, ""}, {true, ""}, {false, "a"}, {true, ""}, {false, ""}}},
      {"no pieces at all", "held", {}},
      {"many small pieces", "", std::vector<call>(3000, {true, "a<"})},
  };
  for (const row& each : rows) {
    SCOPED_TRACE(each.name);
    std::string page = each.held;
    render_in_place(page, each.calls);
    EXPECT_EQ(each.held + written_by(each.calls), page);
  }
}

TEST(html_serializer, string_written_in_place_keeps_entities_that_fall_on_the_end_of_the_room) {
  // Wherever the room ends, before, inside or after the value's entities, each is written whole.
  for (std::size_t before = 0; before <= 4200; ++before) {
    // The middle value becomes 26 bytes. Moving it one byte per round puts a fixed edge at each
    // place inside it: an edge at 1024 falls within the value when before is 999 to 1023.
    const std::vector<call> calls = {{false, std::string(before, 'a')}, {true, "x<&>\"'y"}, {false, "z"}};
    std::string page;
    render_in_place(page, calls);
    // A plain comparison with a break reports the first bad length alone, where EXPECT_EQ could
    // print thousands of long pages.
    if (page != written_by(calls)) {
      ADD_FAILURE() << "after " << before << " bytes: ..." << page.substr(before < 20 ? 0 : before - 20);
      break;
    }
  }
}

TEST(html_serializer, string_written_in_place_holds_the_text_once_finished_or_destroyed) {
  std::string page = "held ";
  {
    auto serialize = tamro::make_html_serializer(tamro::in_place_string{page});
    serialize.text("<p>");
    // Before finish the string begins with the text so far; room follows.
    EXPECT_EQ("held <p>", page.substr(0, 8));
    serialize.finish();
    EXPECT_EQ("held <p>", page);
    // Finishing again with nothing written in between must change nothing.
    serialize.finish();
    EXPECT_EQ("held <p>", page);
    // After finish the caller may change the string, even move its bytes; the next piece follows it.
    page += " added ";
    // Asking for four times the capacity makes the string move its bytes, so a pointer kept from
    // before finish would dangle. The next write has to find the string's end anew, after " added
    // ".
    page.reserve(page.capacity() * 4);
    serialize.escape("&");
  }
  EXPECT_EQ("held <p> added &amp;", page);

  std::string unwound;
  try {
    // Declared inside the try block so that unwinding destroys it before the handler runs; the
    // string then holds the text written before the throw, with no call to finish.
    auto serialize = tamro::make_html_serializer(tamro::in_place_string{unwound});
    serialize.text("<p>");
    throw std::runtime_error("rendering failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ("<p>", unwound);
}

TEST(html_serializer, string_written_in_place_is_handed_over_by_moving) {
  using in_place_serializer = tamro::html_serializer<tamro::in_place_string>;
  // Two copies would both write into the same string and both set its length when destroyed, so
  // ownership can only move.
  static_assert(!std::is_copy_constructible_v<in_place_serializer>);
  static_assert(!std::is_copy_assignable_v<in_place_serializer>);
  static_assert(std::is_move_constructible_v<in_place_serializer>);
  static_assert(std::is_move_assignable_v<in_place_serializer>);

  std::string first_page = "1:";
  std::string second_page = "2:";
  {
    auto first = tamro::make_html_serializer(tamro::in_place_string{first_page});
    first.text("one ");
    auto moved = std::move(first);
    moved.text("two ");
    auto second = tamro::make_html_serializer(tamro::in_place_string{second_page});
    second.text("three");
    // Assigning finishes the string the serializer wrote, then takes over the other one.
    second = std::move(moved);
    // Checked while the serializer still lives, which shows that the assignment itself finished
    // this string and not a later destructor.
    EXPECT_EQ("2:three", second_page);
    // From here on this serializer writes to first_page, behind "1:one two ".
    second.escape("<four>");
  }
  // The serializers moved from leave the strings alone when destroyed.
  EXPECT_EQ("1:one two &lt;four&gt;", first_page);
  EXPECT_EQ("2:three", second_page);
}

TEST(html_serializer, records_reported_exceptions_in_order) {
  std::string page;
  auto serialize = tamro::make_html_serializer(page);
  serialize.report_exception(3, "data.value(-1)", std::make_exception_ptr(std::runtime_error("negative")));
  // An int is not derived from std::exception and has no what(), so its message is the fixed text
  // "unknown exception".
  serialize.report_exception(7, "check()", std::make_exception_ptr(42));
  // ASSERT and not EXPECT, since the lines below index both entries.
  ASSERT_EQ(2u, serialize.reported().size());
  EXPECT_EQ(3, serialize.reported()[0].line);
  EXPECT_EQ("data.value(-1)", serialize.reported()[0].expression);
  EXPECT_EQ("negative", serialize.reported()[0].message());
  EXPECT_EQ(7, serialize.reported()[1].line);
  EXPECT_EQ("check()", serialize.reported()[1].expression);
  EXPECT_EQ("unknown exception", serialize.reported()[1].message());
  // Reporting only records the exception; it adds nothing to the page.
  EXPECT_EQ("", page);
}

} // namespace
