// One template read and written in memory, compared whole with the header it must give.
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

} // namespace
} // namespace tamro
