// Tests of the plain-text serializer: escaped values come out unchanged, like raw ones, on every
// target, and values that are not strings and reported exceptions are handled as in the HTML one.
#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <tamro/text_serializer.h>

namespace {

using namespace std::string_literals;

// Renders with the same calls into each target and checks that each gives the expected bytes.
template <typename WRITE_T> void expect_everywhere(const std::string& expected, WRITE_T write) {
  // The target starts with text in it, to show that rendering adds to a string and keeps what it
  // held.
  std::string in_place = "before ";
  {
    // The string is compared only after this serializer is destroyed at the end of the scope.
    auto serializer = tamro::make_text_serializer(tamro::in_place_string{in_place});
    write(serializer);
  }
  EXPECT_EQ("before " + expected, in_place) << "into a string in place";

  std::string appended = "before ";
  auto string_serializer = tamro::make_text_serializer(appended);
  write(string_serializer);
  EXPECT_EQ("before " + expected, appended) << "appended to a string";

  std::ostringstream stream;
  auto stream_serializer = tamro::make_text_serializer(stream);
  write(stream_serializer);
  EXPECT_EQ(expected, stream.str()) << "into a stream";

  std::vector<char> vector;
  // The target type is deduced from the iterator. The vector starts empty, so no "before " is
  // expected.
  tamro::text_serializer vector_serializer(std::back_inserter(vector));
  write(vector_serializer);
  EXPECT_EQ(expected, std::string(vector.begin(), vector.end())) << "through an iterator";
}

TEST(text_serializer, escape_copies_every_byte_unchanged) {
  std::string every_byte;
  for (int value = 0; value < 256; ++value) {
    every_byte += static_cast<char>(value);
  }
  const std::string markup = "<b>\"Tom & Jerry's\"</b>";
  // HTML escaping would make each of these characters longer. Here the output must keep exactly
  // 20000 of them.
  const std::string long_text(20000, '<');
  // The s suffix makes a string of one NUL byte. A plain "\0" would be taken as an empty C string
  // and add nothing.
  expect_everywhere(markup + every_byte + long_text + markup + "\0"s + markup, [&](auto& s) {
    s.escape(markup);
    s.escape(every_byte);
    s.escape(long_text);
    s.raw(markup);
    // The literal's length counts, not its first NUL, so one byte is written.
    s.text("\0");
    s.escape(tamro::raw(markup));
  });
}

TEST(text_serializer, writes_each_kind_of_value_as_a_stream_would) {
  expect_everywhere("-42 18446744073709551615 true < 0.25", [](auto& s) {
    s.escape(-42);
    s.text(" ");
    s.raw(18446744073709551615ull);
    s.text(" ");
    // A bool comes out as the word true, not as 1.
    s.escape(true);
    s.text(" ");
    s.escape('<');
    s.text(" ");
    s.escape(0.25);
  });
}

TEST(text_serializer, records_reported_exceptions_in_order) {
  std::string mail;
  auto serialize = tamro::make_text_serializer(mail);
  serialize.text("Dear ");
  // The exception is wrapped without being thrown, and message() later gives its what() text.
  serialize.report_exception(4, "data.name()", std::make_exception_ptr(std::runtime_error("no name")));
  // An assertion that ends the test here, so the lines below don't index an empty list.
  ASSERT_EQ(1u, serialize.reported().size());
  EXPECT_EQ(4, serialize.reported()[0].line);
  EXPECT_EQ("data.name()", serialize.reported()[0].expression);
  EXPECT_EQ("no name", serialize.reported()[0].message());
  // A report adds nothing to the rendered text.
  EXPECT_EQ("Dear ", mail);
}

} // namespace
