// Tests of the example runtime's HTML serializer: what escape, raw and text write for each kind of
// value, the same through a string, a stream and a plain output iterator, and the exception reports.
#include <gtest/gtest.h>

#include <climits>
#include <iterator>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <tamro/html_serializer.h>

namespace {

using namespace std::string_literals;

// Renders with the same calls into a string, into a stream and into a vector through a
// back_insert_iterator, and checks that each gives the expected bytes.
template <typename WRITE_T> void expect_everywhere(const std::string& expected, WRITE_T write) {
  // The string starts with text of its own, so the check below also fails if the serializer
  // overwrites its target instead of appending.
  std::string into_string = "before ";
  auto string_serializer = tamro::make_html_serializer(into_string);
  write(string_serializer);
  EXPECT_EQ("before " + expected, into_string) << "into a string";

  std::ostringstream into_stream;
  auto stream_serializer = tamro::make_html_serializer(into_stream);
  write(stream_serializer);
  EXPECT_EQ(expected, into_stream.str()) << "into a stream";

  std::vector<char> into_vector;
  // No make_html_serializer overload takes a vector, so the iterator type is deduced from the
  // constructor's argument.
  tamro::html_serializer vector_serializer(std::back_inserter(into_vector));
  write(vector_serializer);
  EXPECT_EQ(expected, std::string(into_vector.begin(), into_vector.end())) << "through an iterator";
}

// The value with the five characters replaced by their entities, one byte at a time.
std::string escaped_one_by_one(const std::string& value) {
  // Calls nothing of the serializer, so a wrong entity there shows up as a difference instead of
  // cancelling out.
  std::string escaped;
  for (const char c : value) {
    switch (c) {
    case '&': escaped += "&amp;"; break;
    case '<': escaped += "&lt;"; break;
    case '>': escaped += "&gt;"; break;
    case '"': escaped += "&quot;"; break;
    case '\'': escaped += "&#39;"; break;
    default: escaped += c;
    }
  }
  return escaped;
}

std::string every_byte() {
  std::string bytes;
  // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
  // loop.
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
    // Strings rather than char pointers, because a value with a NUL byte would otherwise end at
    // that byte.
    std::string value;
    std::string expected;
  };
  // The long rows grow a lot: "x<'y" goes from 4 to 11 bytes, so 5000 copies turn 20000 bytes into
  // 55000, and 5000 quotes become 30000 bytes.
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
    // Failures are raised inside expect_everywhere, which all rows share; the trace adds which row
    // was being checked.
    SCOPED_TRACE(each.name);
    // The brackets show that escape neither drops nor adds bytes at its edges; the empty value
    // must give exactly "[]". The parameter is auto because each of the three serializers has a
    // different type.
    expect_everywhere("[" + each.expected + "]", [&](auto& serialize) {
      serialize.text("[");
      serialize.escape(each.value);
      serialize.text("]");
    });
  }
}

TEST(html_serializer, writes_each_kind_of_value_as_a_stream_would) {
  // An unscoped enum converts to an integer when streamed, so green comes out as 1.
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
  // A bool is written as a word, where a stream by default would write 1 or 0. Signed and unsigned
  // char are not the type char, so they take the stream branch, which still writes them as
  // characters and not as 65 and 66.
  expect_everywhere("true false &lt; < A B", [](auto& s) {
    s.escape(true);
    s.text(" ");
    s.raw(false);
    s.text(" ");
    s.escape('<');
    s.text(" ");
    s.raw('<');
    s.text(" ");
    s.escape(static_cast<signed char>('A'));
    s.text(" ");
    s.escape(static_cast<unsigned char>('B'));
  });
  // Floating-point values get the stream's default six significant digits, so 1234567.0 is rounded
  // to 1.23457e+06, and negative zero keeps its sign.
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
  // One copy for each of the four calls below. The markup contains all five characters that escape
  // would replace, so an escaped copy cannot pass.
  const std::string unchanged = markup + markup + markup + markup;
  expect_everywhere(unchanged, [&](auto& s) {
    s.raw(markup);
    s.escape(tamro::raw(markup));
    s.raw(markup.c_str());
    s.escape(tamro::raw(std::string_view(markup)));
  });
}

TEST(html_serializer, text_keeps_embedded_nul_bytes) {
  // The literal's array has five chars; text drops only the terminator and writes four, including
  // the second NUL.
  expect_everywhere("a\0b\0"s, [](auto& s) { s.text("a\0b\0"); });
}

TEST(html_serializer, output_is_the_iterator_after_everything_written) {
  // A char pointer is an iterator without a bounds check, so the buffer must have room for all 8
  // bytes written. The zeros after them end the string that is compared below.
  char buffer[16] = {};
  tamro::html_serializer serialize(static_cast<char*>(buffer));
  serialize.text("<p>");
  serialize.escape("&");
  // Three bytes of "<p>" and five of "&amp;" move the pointer by 8.
  EXPECT_EQ(buffer + 8, serialize.output());
  EXPECT_EQ("<p>&amp;", std::string(buffer));

  std::string page = "<p>";
  auto into_string = tamro::make_html_serializer(page);
  *into_string.output() = '!';
  // The serializer's own iterator was not told of the "!", but a back_insert_iterator appends at
  // the string's current end, so the closing tag lands after it.
  into_string.text("</p>");
  EXPECT_EQ("<p>!</p>", page);
}

TEST(html_serializer, records_reported_exceptions_in_order) {
  std::string page;
  auto serialize = tamro::make_html_serializer(page);
  serialize.report_exception(3, "data.value(-1)", std::make_exception_ptr(std::runtime_error("negative")));
  // An int is not derived from std::exception, so message() falls through to its catch-all
  // handler.
  serialize.report_exception(7, "check()", std::make_exception_ptr(42));
  // An assertion that ends the test here, since the lines below would index past the end of a
  // shorter vector.
  ASSERT_EQ(2u, serialize.reported().size());
  EXPECT_EQ(3, serialize.reported()[0].line);
  EXPECT_EQ("data.value(-1)", serialize.reported()[0].expression);
  EXPECT_EQ("negative", serialize.reported()[0].message());
  EXPECT_EQ(7, serialize.reported()[1].line);
  EXPECT_EQ("check()", serialize.reported()[1].expression);
  EXPECT_EQ("unknown exception", serialize.reported()[1].message());
  // Reporting only stores the exception; nothing reaches the output.
  EXPECT_EQ("", page);
}

} // namespace
