// Whole templates read and written in memory, each compared whole with the header it must give.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "generator/generator.h"
#include "tests/support/header_text.h"
#include "tests/support/memory_run.h"

namespace tamro {
namespace {

TEST(translate, writes_the_greeting_template) {
  const std::string template_text = "% namespace site {\n"
                                    "$class greeting\n"
                                    "% template<typename T> void render() {\n"
                                    "Hello ${data.name}!\n"
                                    "% }\n"
                                    "$endclass\n"
                                    "% }\n";
  // The same options go to the translation and to header_prologue, so that both sides are made for
  // the same source name.
  const test::run_options options = test::run_options().source_named("greeting.tpl");
  EXPECT_EQ(test::translate(template_text, options), test::header_prologue(options) + R"( namespace site {
template<typename DERIVED_T, typename DATA_T, typename SERIALIZER_T>
#line 2
struct greeting_t
{
  DERIVED_T& child;
  using _data_t = DATA_T;
  const _data_t& data;
  using _serializer_t = SERIALIZER_T;
  _serializer_t& _serialize;

  greeting_t(DERIVED_T& derived, const DATA_T& data_, SERIALIZER_T& serialize):
    child(derived),
    data(data_),
    _serialize(serialize)
  {}
#line 3
 template<typename T> void render() {
    _serialize.text("Hello ");_serialize.escape(data.name);_serialize.text("!\n");
 }
#line 6
};

struct greeting_generator
{
  #line 6
  template<typename DATA_T, typename SERIALIZER_T>
  auto operator()(const DATA_T& data, SERIALIZER_T& serialize) const
    -> greeting_t<tamro::terminal_t, DATA_T, SERIALIZER_T>
  {
    return {tamro::terminal, data, serialize};
  }
};
constexpr auto greeting = greeting_generator{};

#line 7
 }


)");
}

// Depth comes from the braces of the "%" lines alone. Were those in the text counted, the extra
// one after "margin: 0" would shift the indentation of the lines that follow.
TEST(translate, keeps_the_depth_and_indentation_of_code_through_braces_in_text) {
  // Style sheets, scripts and C in the text: their braces count for nothing, balanced or not.
  const std::string template_text = "% namespace site {\n"
                                    "$class page\n"
                                    "% void render() {\n"
                                    "<style>\n"
                                    "body { color: red; }\n"
                                    "p { margin: 0 }}\n"
                                    "</style>\n"
                                    "<script>\n"
                                    "function greet(x) {\n"
                                    "  if (x) { alert(\"}\"); }\n"
                                    "</script>\n"
                                    "int main(void) {\n"
                                    "% if (data.c) {\n"
                                    "${data.c} {\n"
                                    "% }\n"
                                    "} after\n"
                                    "% }\n"
                                    "$endclass\n"
                                    "% }\n";
  EXPECT_EQ(test::translate(template_text), test::header_prologue() + R"~( namespace site {
template<typename DERIVED_T, typename DATA_T, typename SERIALIZER_T>
#line 2
struct page_t
{
  DERIVED_T& child;
  using _data_t = DATA_T;
  const _data_t& data;
  using _serializer_t = SERIALIZER_T;
  _serializer_t& _serialize;

  page_t(DERIVED_T& derived, const DATA_T& data_, SERIALIZER_T& serialize):
    child(derived),
    data(data_),
    _serialize(serialize)
  {}
#line 3
 void render() {
    _serialize.text("<style>\n"
                    "body { color: red; }\n"
                    "p { margin: 0 }}\n"
                    "</style>\n"
                    "<script>\n"
                    "function greet(x) {\n"
                    "  if (x) { alert(\"}\"); }\n"
                    "</script>\n"
                    "int main(void) {\n");
 if (data.c) {
      _serialize.escape(data.c);_serialize.text(" {\n");
 }
    _serialize.text("} after\n");
 }
#line 18
};

struct page_generator
{
  #line 18
  template<typename DATA_T, typename SERIALIZER_T>
  auto operator()(const DATA_T& data, SERIALIZER_T& serialize) const
    -> page_t<tamro::terminal_t, DATA_T, SERIALIZER_T>
  {
    return {tamro::terminal, data, serialize};
  }
};
constexpr auto page = page_generator{};

#line 19
 }


)~");
}

// The class adds no depth of its own: the body text is indented by six spaces for two namespaces
// and one function.
TEST(translate, gives_the_namespace_depth_back_after_endclass) {
  // After the class, a blank line is no text and the text lines are indented by the namespaces' depth.
  const std::string template_text = "% namespace site {\n"
                                    "% namespace parts {\n"
                                    "$class page\n"
                                    "% void render() {\n"
                                    "in the body\n"
                                    "% }\n"
                                    "$endclass\n"
                                    "\n"
                                    "back at depth 2\n"
                                    "% }\n"
                                    "at depth 1\n"
                                    "% }\n";
  EXPECT_EQ(test::translate(template_text), test::header_prologue() + R"( namespace site {
 namespace parts {
template<typename DERIVED_T, typename DATA_T, typename SERIALIZER_T>
#line 3
struct page_t
{
  DERIVED_T& child;
  using _data_t = DATA_T;
  const _data_t& data;
  using _serializer_t = SERIALIZER_T;
  _serializer_t& _serialize;

  page_t(DERIVED_T& derived, const DATA_T& data_, SERIALIZER_T& serialize):
    child(derived),
    data(data_),
    _serialize(serialize)
  {}
#line 4
 void render() {
      _serialize.text("in the body\n");
 }
#line 7
};

struct page_generator
{
  #line 7
  template<typename DATA_T, typename SERIALIZER_T>
  auto operator()(const DATA_T& data, SERIALIZER_T& serialize) const
    -> page_t<tamro::terminal_t, DATA_T, SERIALIZER_T>
  {
    return {tamro::terminal, data, serialize};
  }
};
constexpr auto page = page_generator{};

#line 8

    _serialize.text("back at depth 2\n");
 }
  _serialize.text("at depth 1\n");
 }


)");
}

// What one translation gives: the header, or the error's place and message.
std::string outcome_of(const translation_options& options, const template_input& input, bool one_pass) {
  // The stream is declared outside the try block so that the handler can still look at what was
  // written before the error.
  std::ostringstream header;
  try {
    translate(options, input, header_output{header, one_pass});
    return header.str();
  } catch (const parse_error& error) {
    // Checking first writes nothing; a header written while reading may be cut short.
    EXPECT_TRUE(one_pass || header.str().empty());
    // Turning the error into a string lets one equality check cover headers and errors alike. Two
    // routes agree on an error only if its line number, line text and message are all the same.
    return "error at line " + std::to_string(error.line_number()) + " \"" + error.line() +
           "\": " + error.message();
  }
}

TEST(translate, gives_the_same_on_both_routes_from_memory_and_from_a_file_in_blocks) {
  // The second template has a class name of 100 bytes, longer than the three small block sizes
  // below, and no line end after its last line. The last one stops with a brace and a class still
  // open.
  const std::vector<std::string> templates = {
      "$class a\n% void f() {\none\ntwo ${x}\n$|  three$|\n${y}$|\n% }\n$endclass\n",
      "$class a\n$member " + std::string(100, 'w') + " m\n% void f() {\n" + std::string(50, 'q') +
          "\n% }\n$endclass",
      "% {\n$class a\n% void f() {\nHi $oops\n% }\n$endclass\n% }\n",
      "% {\n$class a\n",
  };
  for (const std::string& text : templates) {
    SCOPED_TRACE(text);
    const test::run_options options = test::run_options().with_strict_checks();
    // The outcome of one pass from memory is the measure for the other routes, so what is checked
    // here is agreement; the exact header text is checked by the tests above.
    const std::string expected = outcome_of(options, template_input::of_text(text), true);
    EXPECT_EQ(outcome_of(options, template_input::of_text(text), false), expected);
    for (const bool one_pass : {true, false}) {
      // Blocks of 1, 5 and 16 bytes cut lines, names and commands at many different places, while
      // a block of 1048576 bytes holds any of these templates whole.
      for (const std::size_t block_size : {1u, 5u, 16u, 1u << 20}) {
        SCOPED_TRACE(std::string(one_pass ? "one pass" : "two passes") + ", blocks of " +
                     std::to_string(block_size));
        // Each run gets a fresh temporary file, which goes away when the pointer closes it.
        const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), &std::fclose);
        ASSERT_TRUE(file);
        std::fwrite(text.data(), 1, text.size(), file.get());
        // The position is at the end after writing, and C requires a repositioning call or a flush
        // between writing and reading the same stream.
        std::rewind(file.get());
        template_input input = template_input::of_file(file.get(), one_pass ? 0 : text.size());
        input.block_size = block_size;
        EXPECT_EQ(outcome_of(options, input, one_pass), expected);
      }
    }
  }
}

#if defined(__GLIBC__)
// A C stream that gives the first bytes of a text and then fails, as a disk with a bad block
// or a network file whose server went away does part way through a file.
class failing_stream {
public:
  // fails_at must not be greater than the size of the text, because read copies bytes up to that
  // offset without checking the size again.
  failing_stream(std::string whole, std::size_t fails_at) : text(std::move(whole)), failing_at(fails_at) {}

  // The stream, open for reading; closed by the caller.
  std::FILE* open() {
    // Just the read function is given. Without a seek function the stream cannot be repositioned,
    // and without a close function fclose leaves this object as it is.
    const cookie_io_functions_t calls{&failing_stream::read, nullptr, nullptr, nullptr};
    // The stream keeps a pointer to this object, which must therefore stay in place and outlive
    // the stream.
    return fopencookie(this, "rb", calls);
  }

private:
  static ssize_t read(void* cookie, char* buffer, std::size_t size) {
    auto& stream = *static_cast<failing_stream*>(cookie);
    // given does not move here, so every further read fails too. The function does not return 0,
    // so the failure cannot be taken for the end of the file.
    if (stream.given == stream.failing_at) {
      errno = EIO;
      return -1;
    }
    // Gives no more than what is left before the failure: with failing_at 5 and a request for 7
    // bytes, the first call returns 5 and the next one fails.
    const std::size_t count = std::min(size, stream.failing_at - stream.given);
    std::memcpy(buffer, stream.text.data() + stream.given, count);
    stream.given += count;
    return static_cast<ssize_t>(count);
  }

  std::string text;
  std::size_t failing_at;
  // Bytes handed out so far, from 0 up to failing_at.
  std::size_t given = 0;
};
#endif

TEST(translate, reports_a_read_that_fails_part_way_as_a_read_error_on_both_routes) {
#if !defined(__GLIBC__)
  // The stream class above is compiled under the same condition, so without glibc there is nothing
  // to run the cases with.
  GTEST_SKIP() << "a C stream that fails on demand needs glibc's fopencookie";
#else
  const std::string text = "% namespace n {\n$class a\n% void f() {\nHello ${x}!\n% }\n$endclass\n% }\n";
  // Cut where the part read is a template with unclosed braces, one with a bad command, and one
  // that is whole and valid: each would be read as what it is, were the failure missed.
  const struct {
    const char* name;
    // Number of bytes given before the failure. The second row stops right after "${", so the part
    // read ends in an open command; the third lacks just the final line end.
    std::size_t failing_at;
  } cases[] = {
      {"inside the class", text.find("Hello")},
      {"inside a command", text.find("${x") + 2},
      {"after the last line but its end", text.size() - 1},
      {"at the first byte", 0},
  };
  for (const auto& row : cases) {
    for (const bool one_pass : {true, false}) {
      for (const std::size_t block_size : {1u, 7u, 1u << 20}) {
        SCOPED_TRACE(std::string(row.name) + (one_pass ? ", one pass" : ", two passes") + ", blocks of " +
                     std::to_string(block_size));
        // Made anew for each run because the count of given bytes is not reset. It is declared
        // before the file, so it is destroyed after the file is closed.
        failing_stream source(text, row.failing_at);
        const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(source.open(), &std::fclose);
        ASSERT_TRUE(file);
        // Without a buffer, stdio does not read ahead of what it is asked for, so the block size
        // decides how the reads fall around the failure. The call has to come before the first
        // read.
        std::setvbuf(file.get(), nullptr, _IONBF, 0);
        template_input input = template_input::of_file(file.get(), one_pass ? 0 : text.size());
        input.block_size = block_size;
        std::ostringstream header;
        const test::run_options options = test::run_options().with_strict_checks();
        // The type matters: a parse_error for the part that was read would mean that the cut text
        // was taken for a whole template.
        EXPECT_THROW(translate(options, input, header_output{header, one_pass}), read_error);
        // Two passes must find the failure before writing. One pass may already have written part
        // of the header, so its output is not checked.
        if (!one_pass) {
          EXPECT_EQ(header.str(), "");
        }
      }
    }
  }
#endif
}

TEST(translate, names_the_class_of_a_member_line_longer_than_a_block_whole) {
  // A line this long gives its own storage to the class name when it comes from blocks.
  const std::string name = "n" + std::string((1 << 20) + 5, 'q');
  // The name has 1048582 bytes, and two spaces stand before the directive, so the name does not
  // begin at the start of its line.
  const std::string text = "$class a\n  $member " + name + " m\n$endclass\n";
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), &std::fclose);
  ASSERT_TRUE(file);
  std::fwrite(text.data(), 1, text.size(), file.get());
  std::rewind(file.get());
  template_input input = template_input::of_file(file.get());
  // With blocks of 65536 bytes the name spreads over more than sixteen of them.
  input.block_size = 1 << 16;
  const test::run_options options = test::run_options().without_line_directives();
  std::ostringstream header;
  translate(options, input, header_output{header});
  const std::string alias = name + "_t_alias";
  // The name is needed four times, in the alias, its type, the object's type and the initializer.
  // Spelling out the whole line shows a cut or damaged name even if both routes were to give the
  // same one.
  EXPECT_NE(header.str().find("\nusing " + alias + " = " + name + "_t<a_t, _data_t, _serializer_t>;" + alias +
                              " m = " + alias + "{*this, data, _serialize};\n"),
            std::string::npos);
  // The rest of the header must also match what the same text gives from memory.
  EXPECT_EQ(header.str(), test::translate(text, options));
}

} // namespace
} // namespace tamro
