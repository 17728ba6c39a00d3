// Tests of values in CSS, in srcset, in comments and in <noscript>: the serializer call of each place
// that has a safe form, and the places that stay refused.
#include <gtest/gtest.h>

#include <string>

#include "tests/html/html_outcome.h"

namespace tamro {
namespace {

using test::expect_outcomes;

const std::string value_error = "line 4: Unsafe place for a value in HTML: ";

// What stands before a value picks its escaper. A value that is the whole URL, quoted or not, also
// decides the scheme and gets escape_css_url; behind "/img/" the scheme can no longer change, and
// escape_css_string does. The last row checks that the end of url() brings escape_css_value back.
TEST(html_styles, writes_values_in_css_property_values_strings_and_urls) {
  expect_outcomes({
      {"a style attribute's value", "<p style=\"color: ${c}\">", "escape_css_value(c)"},
      {"a style element's value", "<style>p { margin: ${m} 0; color: red }</style>", "escape_css_value(m)"},
      {"a function's argument", "<style>p { color: rgb(${r}, 0, 0) }</style>", "escape_css_value(r)"},
      {"a nested rule's value", "<style>@media print { p { color: ${c} } }</style>", "escape_css_value(c)"},
      {"a string", "<style>p { font-family: \"${f}\", '${g}' }</style>",
       "escape_css_string(f) escape_css_string(g)"},
      {"a whole URL", "<p style=\"background: url(${u})\">", "escape_css_url(u)"},
      {"a whole quoted URL", "<style>p { background: url( '${u}' ) }</style>", "escape_css_url(u)"},
      {"a URL's path", "<style>p { background: url(\"/img/${n}.png\") }</style>", "escape_css_string(n)"},
      {"an unquoted URL's path", "<p style=\"background: URL(/img/${n})\">", "escape_css_string(n)"},
      {"after a url()", "<p style=\"background: url(/a) ${p}\">", "escape_css_value(p)"},
  });
}

// Some verdicts hang on what follows the value: in "color: ${f}(1)" the parenthesis makes it a
// function's name, and in "b:${v} {" the brace makes it part of a selector. The row with "</${v}"
// is refused as a tag because HTML ends a style element at its end tag even inside a CSS string.
TEST(html_styles, refuses_values_that_could_be_more_than_a_value) {
  const std::string css = value_error + "CSS";
  expect_outcomes({
      {"a selector", "<style>${sel} { color: red }</style>", css},
      {"a selector's string", "<style>a[title=\"${t}\"] { color: red }</style>", css},
      {"a property's name", "<style>p { ${prop}: red }</style>", css},
      {"a property's name in an attribute", "<p style=\"${prop}: red\">", css},
      {"a comment", "<style>p { color: red /* ${v} */ }</style>", css},
      {"an at-rule", "<style>@${rule} x {}</style>", css},
      {"an at-rule's prelude", "<style>@media ${q} {}</style>", css},
      {"after a backslash", "<style>p { color: \\${v} }</style>", css},
      {"a function's name", "<style>p { color: ${f}(1) }</style>", css},
      {"a nested rule's selector", "<style>a { b:${v} { color: red } }</style>", css},
      {"a URL's scheme", "<style>p { background: url(java${x}) }</style>", css},
      {"a URL after a value", "<p style=\"background: url(${a}${b})\">", css},
      {"a string that a value could end as a tag", "<style>p { content: \"</${v}\" }</style>",
       value_error + "a tag"},
      {"a call", "<style>p { color: $call{f()} }</style>", "line 4: Unsafe place for a call in HTML: CSS"},
      {"a C++ line", "<style>\n% if (a) {\n% }\n</style>", "line 5: HTML left open at a C++ line: a style"},
  });
}

// A blank ends a candidate's URL, so a value after it is a descriptor, and a comma after the
// descriptor starts the next URL. Behind "?v=" the value is a query component; behind "java" it
// could complete "javascript:" and is refused.
TEST(html_styles, writes_each_image_candidates_url_and_refuses_its_descriptors) {
  const std::string srcset = value_error + "srcset";
  expect_outcomes({
      {"the candidates' URLs", "<img srcset=\"${a} 1x, ${b} 2x\">",
       "escape_srcset_url(a) escape_srcset_url(b)"},
      {"a candidate after a comma", "<img srcset=\"a.png 1x,${b} 2x\">", "escape_srcset_url(b)"},
      {"a URL's path", "<img srcset=\"/img/${n}.png 2x\">", "escape_srcset_url(n)"},
      {"a URL's query", "<img srcset=\"/a.png?v=${v} 2x\">", "escape_url_component(v)"},
      {"a source", "<picture><source srcset=\"${a}\"></picture>", "escape_srcset_url(a)"},
      {"a link's image set", "<link rel=preload as=image imagesrcset=\"${a} 1x\">", "escape_srcset_url(a)"},
      {"a descriptor", "<img srcset=\"${a} ${d}\">", value_error + "srcset"},
      {"a URL's scheme", "<img srcset=\"java${x} 1x\">", srcset},
  });
}

// A comment ends at "-->", and "<!-->" is already a whole one, so a value right after the start or
// after a dash is refused. In the first row "->" follows the value, so escape_html_comment has to
// keep a value that ends in a dash from completing the end.
TEST(html_styles, writes_values_in_comments_and_noscript_where_they_cannot_end_them) {
  const std::string comment = value_error + "a comment";
  // With scripting on, a browser reads a noscript's content as raw text up to its end tag; with
  // scripting off, as elements. Places inside a tag, a style or a script there are refused.
  const std::string raw = value_error + "raw text";
  expect_outcomes({
      {"a comment's text", "<!-- ${v}-> -->", "escape_html_comment(v)"},
      {"after a comment's dash", "<!-- a -${v}", comment},
      {"after a comment's dashes", "<!-- a --${v}>", comment},
      {"right after a comment's start", "<!--${v}-->", comment},
      {"a noscript's text", "<noscript>${v}</noscript>", "escape(v)"},
      {"a noscript's element", "<noscript><p>${v}</p></noscript>", "escape(v)"},
      {"a tag in a noscript", "<noscript><a title=\"${v}\"></a></noscript>", raw},
      {"a style in a noscript", "<noscript><style>${v}</style></noscript>", raw},
      {"a script in a noscript", "<noscript><script>'${v}'</script></noscript>", raw},
      {"a tag's start in a noscript", "<noscript><${v}</noscript>", raw},
      {"the noscript's end tag", "<noscript></${v}", raw},
      {"after a noscript", "<noscript><b></noscript>${v}", "escape(v)"},
  });
}

} // namespace
} // namespace tamro
