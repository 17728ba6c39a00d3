// Tests of the places where a browser reads a page otherwise than a simple reading would: character
// references in a row, the comment states of the tokenizer, SVG and MathML followed by element name,
// the regular expressions of scripts, and the parts of a URL. Each case is a public class of attack
// written as a template; headless Chromium checks the accepted ones (tests/html_browser).
#include <gtest/gtest.h>

#include <string>

#include "tests/html/html_outcome.h"

namespace tamro {
namespace {

using test::expect_outcomes;

const std::string value_error = "line 4: Unsafe place for a value in HTML: ";
const std::string at_function_end = "line 5: HTML left open at the end of a member function: ";

TEST(html_soundness, starts_a_character_reference_at_the_ampersand_that_ends_one) {
  expect_outcomes({
      {"numbers with leading zeros", "<a href=\"&#0000106&#0000097vascript:${v}\">",
       value_error + "the start of a URL"},
      {"hexadecimal numbers", "<a href=\"&#x6A&#x61vascript:${v}\">", value_error + "the start of a URL"},
      {"a number without its semicolon before one with it", "<a href=\"&#106&#97;vascript:${v}\">",
       value_error + "the start of a URL"},
      {"a quote that a handler's string ends at", "<button onclick=\"x = &#39&#39;; f(${v});\">",
       value_error + "script outside a string literal"},
      {"element content", "<p>&amp&${v}</p>", value_error + "a character reference"},
      {"an attribute value", "<p title=\"&lt&${v}\">", value_error + "a character reference"},
      {"a title", "<title>&amp&${v}</title>", value_error + "a character reference"},
      {"two whole references", "<p>&amp&amp;${v}</p>", "escape(v)"},
      {"a lone ampersand before one", "<p>&&amp;${v}</p>", "escape(v)"},
  });
}

TEST(html_soundness, ends_comments_where_the_tokenizer_does) {
  expect_outcomes({
      {"<!--!> opens a comment", "<!--!> ${v} -->", value_error + "a comment"},
      {"<!--!> hides a script tag from the browser",
       "<!--!> <script>x = \" --> <script> void(${v}); //\"</script>",
       value_error + "script outside a string literal"},
      {"<!--> ends where it begins", "<!-->${v}", "escape(v)"},
      {"<!---> ends where it begins", "<!--->${v}", "escape(v)"},
      {"<!----> is a whole comment", "<!---->${v}", "escape(v)"},
      {"--!> ends a comment", "<!-- a --!>${v}", "escape(v)"},
      {"more dashes before the end", "<!-- a ---->${v}", "escape(v)"},
      {"a comment's start inside a comment", "<!-- <!-- -->${v}", "escape(v)"},
      {"-- > is no end", "<!-- a -- >${v}", value_error + "a comment"},
      {"-!> is no end", "<!-- a -!>${v}", value_error + "a comment"},
      {"--!-> is no end", "<!-- a --!->${v}", value_error + "a comment"},
      {"--!--> ends it", "<!-- a --!-->${v}", "escape(v)"},
  });
}

TEST(html_soundness, follows_svg_and_math_by_element_name) {
  expect_outcomes({
      {"an svg element closed", "<svg><g><circle r=\"1\"/></g></svg>${v}", "escape(v)"},
      {"an end tag closes the elements inside it", "<svg><g><text></svg>${v}", "escape(v)"},
      {"math inside svg", "<svg><math></math></svg>${v}", "escape(v)"},
      {"a self-closing svg inside svg", "<svg><svg/></svg>${v}", "escape(v)"},
      {"</math> does not close svg", "<svg></math>${v}", value_error + "SVG or MathML"},
      {"an end tag of no open element", "<svg></g></svg>${v}", value_error + "SVG or MathML"},
      {"</p> in svg", "<p><svg></p></svg>${v}", value_error + "SVG or MathML"},
      {"</br> in math", "<math></br></math>${v}", value_error + "SVG or MathML"},
      {"a paragraph breaks out of svg", "<svg><p></p><script>//</svg><a title=\"\n${v}\">",
       "line 5: Unsafe place for a value in HTML: SVG or MathML"},
      {"a div breaks out of math", "<math><div></div></math>${v}", value_error + "SVG or MathML"},
      {"font breaks out of svg", "<svg><font></font></svg>${v}", value_error + "SVG or MathML"},
      {"a foreign object holds HTML", "<svg><foreignObject><p>${v}</p></foreignObject></svg>",
       value_error + "SVG or MathML"},
      {"an end tag in a foreign object's HTML", "<svg><foreignObject></svg><script>'${v}'</script>",
       value_error + "SVG or MathML"},
      {"an svg description", "<svg><desc></desc></svg>${v}", value_error + "SVG or MathML"},
      {"an svg title", "<svg><title></title></svg>${v}", value_error + "SVG or MathML"},
      {"an annotation", "<math><annotation-xml></annotation-xml></math>${v}", value_error + "SVG or MathML"},
      {"a math identifier", "<math><mi></mi></math>${v}", value_error + "SVG or MathML"},
      {"a math text", "<math><mtext></mtext></math>${v}", value_error + "SVG or MathML"},
      {"a tag after a breakout", "<svg><p></p><a ${v}>", value_error + "SVG or MathML"},
      {"the end of the member function after a breakout", "<svg><p></p>", at_function_end + "SVG or MathML"},
  });
}

TEST(html_soundness, writes_a_value_for_the_part_of_the_url_it_stands_in) {
  expect_outcomes({
      {"a query after a reference", "<a href=\"/share?type=1&amp;title=${v}\">", "escape_url_component(v)"},
      {"a fragment", "<a href=\"/doc#${v}\">", "escape_url_component(v)"},
      {"a query and a fragment after values", "<a href=\"/p/${a}?q=${b}#${c}\">",
       "escape_url_path_after_slash(a) escape_url_component(b) escape_url_component(c)"},
      {"a path segment", "<a href=\"/u/${v}\">", "escape_url_path_after_slash(v)"},
      {"a path after a slash at the start", "<a href=\"/${v}\">", "escape_url_path_after_slash(v)"},
      {"a path after a backslash", "<a href=\"/x\\${v}\">", "escape_url_path_after_slash(v)"},
      {"the middle of a segment", "<img src=\"/i/x${v}.png\">", "escape_url_path(v)"},
      {"a value right after a value", "<a href=\"/p/${a}${b}\">",
       "escape_url_path_after_slash(a) escape_url_path_after_slash(b)"},
      {"a mail address and its subject", "<a href=\"mailto:${a}?subject=${b}\">",
       "escape_url_path(a) escape_url_component(b)"},
      {"a host", "<a href=\"https://${v}/x\">", "escape_url_component(v)"},
      {"the rest of a host", "<a href=\"https://shop.${v}\">", "escape_url_component(v)"},
      {"a host after backslashes", "<a href=\"https:\\\\${v}\">", "escape_url_component(v)"},
      {"a host of a relative URL", "<a href=\"//${v}\">", "escape_url_component(v)"},
      {"a path after the host", "<a href=\"https://${h}/${p}\">",
       "escape_url_component(h) escape_url_path_after_slash(p)"},
      {"after a raw value", "<a href=\"/p/$raw{part}${v}\">", "escape_url_component(v)"},
      {"a script's query", "<script src=\"/app.js?v=${v}\"></script>", "escape_url_component(v)"},
      {"a code-running scheme before a slash", "<a href=\"javascript:go('/page/${data.id}')\">",
       value_error + "the start of a URL"},
      {"a code-running scheme before a question mark", "<a href=\"javascript:go('?${v}')\">",
       value_error + "the start of a URL"},
      {"a code-running scheme before a hash", "<a href=\"javascript:go('#${v}')\">",
       value_error + "the start of a URL"},
  });
}

} // namespace
} // namespace tamro
