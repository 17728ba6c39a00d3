// Whole templates read and written in memory, each compared whole with the header it must give.
#include <gtest/gtest.h>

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

} // namespace
} // namespace tamro
