// Tests of script values: what each type becomes as JSON that is also one JavaScript expression, a
// type of one's own through to_script_value, nlohmann::json through its adapter (when it is there),
// and the serializer's calls with their blanks, in a script and in an event handler.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include <tamro/html_serializer.h>

#if __has_include(<nlohmann/json.hpp>)
#include <tamro/nlohmann_script_value.h>
// Set only when the library's header is found, so the nlohmann test below drops out of the build
// elsewhere.
#define TAMRO_TEST_NLOHMANN 1
#endif

namespace shop {

struct item {
  std::string name;
  int count;
};

// A type of one's own, written as an object.
std::map<std::string, std::string> to_script_value(const item& i) {
  // The count passes through std::to_string and so ends up as a JSON string. The map sorts its
  // keys, which puts "count" before "name" in the expected text.
  return {{"name", i.name}, {"count", std::to_string(i.count)}};
}

// A type that an output stream writes.
struct code {
  int number;
};
std::ostream& operator<<(std::ostream& out, const code& c) { return out << "C-" << c.number; }

} // namespace shop

namespace {

template <typename VALUE_T> std::string json_of(const VALUE_T& value) {
  std::string json;
  // The writer appends to the local string and is gone at the end of this statement, before the
  // string is returned.
  tamro::script_value_writer(json).write(value);
  return json;
}

TEST(script_value_writer, writes_each_type_as_its_json) {
  EXPECT_EQ(json_of(true), "true");
  EXPECT_EQ(json_of(false), "false");
  EXPECT_EQ(json_of(0), "0");
  EXPECT_EQ(json_of(-42L), "-42");
  // This has 20 digits, more than a double holds exactly, so a detour through floating point would
  // change it.
  EXPECT_EQ(json_of(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
  EXPECT_EQ(json_of(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
  // The 8-bit integers are character types in C++, which a stream would write as characters. Here
  // they must come out as digits.
  EXPECT_EQ(json_of(static_cast<std::int8_t>(-5)), "-5");
  EXPECT_EQ(json_of(static_cast<std::uint8_t>(200)), "200");
  EXPECT_EQ(json_of(0.1), "0.1");
  EXPECT_EQ(json_of(1e300), "1e+300");
  EXPECT_EQ(json_of(-0.0), "-0");
  EXPECT_EQ(json_of(2.5f), "2.5");
  // JSON has no spelling for NaN or infinity, so both become null.
  EXPECT_EQ(json_of(std::nan("")), "null");
  EXPECT_EQ(json_of(std::numeric_limits<double>::infinity()), "null");
  EXPECT_EQ(json_of('x'), "\"x\"");
  EXPECT_EQ(json_of(std::string("a\"b</script>")), "\"a\\u0022b\\u003c\\u002fscript\\u003e\"");
  // The three bytes are U+2028 in UTF-8, which older JavaScript takes as a line end inside a
  // string literal.
  EXPECT_EQ(json_of("line\nend \xE2\x80\xA8"), "\"line\\u000aend \\u2028\"");
  EXPECT_EQ(json_of(nullptr), "null");
  EXPECT_EQ(json_of(std::optional<int>()), "null");
  EXPECT_EQ(json_of(std::optional<int>(7)), "7");
  EXPECT_EQ(json_of(std::vector<int>{}), "[]");
  EXPECT_EQ(json_of(std::vector<std::string>{"a", "b"}), "[\"a\",\"b\"]");
  EXPECT_EQ(json_of(std::array<double, 2>{1.5, 2}), "[1.5,2]");
  EXPECT_EQ(json_of(std::map<std::string, std::vector<int>>{{"a", {1, 2}}, {"b'", {}}}),
            "{\"a\":[1,2],\"b\\u0027\":[]}");
  // One entry only, because an unordered map promises no order to compare with.
  EXPECT_EQ(json_of(std::unordered_map<std::string, bool>{{"on", true}}), "{\"on\":true}");
  EXPECT_EQ(json_of(std::vector<std::optional<std::map<std::string, int>>>{std::nullopt, {{{"n", 1}}}}),
            "[null,{\"n\":1}]");
  EXPECT_EQ(json_of(shop::item{"pen", 2}), "{\"count\":\"2\",\"name\":\"pen\"}");
  EXPECT_EQ(json_of(std::vector<shop::item>{{"a", 1}}), "[{\"count\":\"1\",\"name\":\"a\"}]");
  EXPECT_EQ(json_of(shop::code{7}), "\"C-7\"");
}

#if defined(TAMRO_TEST_NLOHMANN)
TEST(script_value_writer, walks_nlohmann_json_without_dumping_it) {
  // nlohmann::json sorts object keys by default, so "big" comes first in the expected text though
  // it is third here.
  const nlohmann::json cart = {
      {"items", {{{"name", "</script><script>x()</script>"}, {"price", 2.5}, {"count", 3}}}},
      {"total", -1},
      {"big", 18446744073709551615u},
      {"none", nullptr},
      {"ok", true},
  };
  EXPECT_EQ(json_of(cart),
            "{\"big\":18446744073709551615,\"items\":[{\"count\":3,\"name\":"
            "\"\\u003c\\u002fscript\\u003e\\u003cscript\\u003ex()\\u003c\\u002fscript\\u003e\","
            "\"price\":2.5}],\"none\":null,\"ok\":true,\"total\":-1}");
  EXPECT_EQ(json_of(nlohmann::json::binary({1, 2, 255})), "[1,2,255]");
  EXPECT_EQ(json_of(nlohmann::json(std::nan(""))), "null");
}
#endif

TEST(escape_script_value, writes_a_blank_on_each_side_and_html_escapes_in_an_attribute) {
  std::string page;
  {
    // The inner scope ends the serializer's life before the page string is compared.
    auto serialize = tamro::make_html_serializer(tamro::in_place_string{page});
    serialize.escape_script_value(std::string("a\"b"));
    serialize.text("|");
    // The blank before -1 matters after a minus sign in a script: without it the two would join
    // into a decrement operator.
    serialize.escape_script_value(-1);
    serialize.text("|");
    serialize.escape_script_value_in_attribute(std::vector<std::string>{"x", "y&"});
    serialize.text("|");
    // A raw value gets neither blanks nor quotes, hence |f() in the expected page.
    serialize.escape_script_value(tamro::raw("f()"));
  }
  EXPECT_EQ(page, " \"a\\u0022b\" | -1 | [&quot;x&quot;,&quot;y\\u0026&quot;] |f()");
  std::ostringstream stream;
  auto serialize = tamro::make_html_serializer(stream);
  serialize.escape_script_value_in_attribute(std::map<std::string, int>{{"n", 1}});
  EXPECT_EQ(stream.str(), " {&quot;n&quot;:1} ");
}

} // namespace
