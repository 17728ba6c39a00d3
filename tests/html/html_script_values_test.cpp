// Tests of values in a script's code and in JSON data blocks: where a value is written as a script
// value (one JavaScript expression that is also JSON), where as the text of a string, and where it
// stays refused, with the place that the message names.
#include <gtest/gtest.h>

#include <string>

#include "tests/html/html_outcome.h"

namespace tamro {
namespace {

using test::expect_outcomes;

const std::string value_error = "line 4: Unsafe place for a value in HTML: ";
const std::string call_error = "line 4: Unsafe place for a call in HTML: ";

// After a value a slash is a division. In the row "then a division" the quote after that slash
// therefore opens a string that ends before y, and y stands in code, not in a string. In the
// template literal, the doubled dollar leaves an opening of the literal's own code, and only the
// inner data.n is a value of the template. In a handler, code gets the attribute form of the
// script serializer, while a string gets the same one as in a script element.
TEST(html_script_values, writes_a_value_in_code_as_a_script_value) {
  expect_outcomes({
      {"a variable", "<script>const cart = ${data.cart};</script>", "escape_script_value(data.cart)"},
      {"an argument", "<script>f(${data.id})</script>", "escape_script_value(data.id)"},
      {"between divisions", "<script>x = a/${x}/b</script>", "escape_script_value(x)"},
      {"after a minus", "<script>x = -${x}</script>", "escape_script_value(x)"},
      {"a template literal's code", "<script>s = `a $${ ${data.n} } b`</script>",
       "escape_script_value(data.n)"},
      {"a module", "<script type=\"module\">export const v = ${v};</script>", "escape_script_value(v)"},
      {"then a string", "<script>var a = ${x}; var b = '${y}';</script>",
       "escape_script_value(x) escape_script_string(y)"},
      {"then a division", "<script>var a = ${x} /'/; '${y}'</script>",
       "escape_script_value(x) escape_script_value(y)"},
      {"an event handler", "<button onclick=\"add(${item.id}, 1)\">",
       "escape_script_value_in_attribute(item.id)"},
      {"an event handler's string", "<button onclick=\"add('${item.id}')\">",
       "escape_script_string(item.id)"},
  });
}

TEST(html_script_values, refuses_a_value_in_a_script_where_no_value_can_stand_and_names_the_place) {
  expect_outcomes({
      {"a line comment", "<script>x = 1; // ${v}\n</script>", value_error + "a script comment"},
      {"a block comment", "<script>/* ${v} */</script>", value_error + "a script comment"},
      {"a comment written as HTML's", "<script><!-- ${v}\n</script>", value_error + "a script comment"},
      {"a handler's comment", "<p onclick=\"f() /* ${v} */\">", value_error + "a script comment"},
      {"a regular expression", "<script>r = /a${v}/</script>", value_error + "a regular expression"},
      {"the start of a regular expression", "<script>r = /${v}/</script>",
       value_error + "a regular expression"},
      {"a regular expression's class", "<script>r = /[${v}]/</script>", value_error + "a regular expression"},
      {"after a slash that cannot be told", "<script>let /${v}/</script>",
       value_error + "script after a \"/\" that may start a regular expression"},
      {"a string after its backslash", "<script>var a = '\\${a}';</script>",
       value_error + "script outside a string literal"},
      {"a call in code", "<script>$call{f()}</script>", call_error + "script outside a string literal"},
  });
}

TEST(html_script_values, reads_json_data_blocks_by_the_grammar_of_json) {
  // One place name serves five cases: where a key stands, after a finished value, after a literal,
  // after a backslash in a string, and after broken JSON.
  const std::string json_other = value_error + "a JSON data block outside a value or a string";
  expect_outcomes({
      {"a whole block", "<script type=\"application/json\">${data.cart}</script>",
       "escape_script_value(data.cart)"},
      {"values and a string",
       "<script type=\"application/json\">{\"a\": ${a}, \"b\": [${b}, 2], \"s\": \"x${s}\"}</script>",
       "escape_script_value(a) escape_script_value(b) escape_script_string(s)"},
      {"linked data",
       "<script type=\"application/ld+json\">{\"@type\": \"Product\", \"name\": \"${name}\", \"offers\": "
       "${offers}}</script>",
       "escape_script_string(name) escape_script_value(offers)"},
      {"a key's text", "<script type=\"application/json\">{\"${k}\": 1}</script>", "escape_script_string(k)"},
      {"an empty array and object before a value",
       "<script type=\"application/json\">[[], {}, ${v}]</script>", "escape_script_value(v)"},
      {"a type in capitals", "<script type=\"Application/JSON\">${v}</script>", "escape_script_value(v)"},
      {"where a key stands", "<script type=\"application/json\">{${k}: 1}</script>", json_other},
      {"after a value", "<script type=\"application/json\">[1 ${v}]</script>", json_other},
      {"after a literal", "<script type=\"application/json\">[true${v}]</script>", json_other},
      {"after a backslash in a string", "<script type=\"application/json\">[\"\\${v}\"]</script>",
       json_other},
      {"after broken JSON", "<script type=\"application/json\">[1;, ${v}]</script>", json_other},
      {"a string that a value could end as a tag", "<script type=\"application/json\">[\"</${v}\"]</script>",
       value_error + "a tag"},
      {"a call", "<script type=\"application/json\">[$call{f()}]</script>", call_error + "a JSON data block"},
      {"an import map is no data", "<script type=\"importmap\">{\"imports\": {\"a\": \"${url}\"}}</script>",
       value_error + "raw text"},
      {"speculation rules are no data",
       "<script type=\"speculationrules\">{\"prerender\": ${rules}}</script>", value_error + "raw text"},
      {"another JSON type", "<script type=\"text/json\">${v}</script>", value_error + "raw text"},
      {"the block ends at its end tag", "<script type=\"application/json\">{}</script><p>${v}</p>",
       "escape(v)"},
      {"a C++ line inside", "<script type=\"application/json\">[\n% if (a) {\n% }\n]</script>",
       "line 5: HTML left open at a C++ line: a script"},
  });
}

} // namespace
} // namespace tamro
