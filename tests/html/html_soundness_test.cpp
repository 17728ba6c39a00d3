// Tests of the places where a browser reads a page otherwise than a simple reading would: character
// references in a row, the comment states of the tokenizer, SVG and MathML followed by element name,
// the regular expressions of scripts, and the parts of a URL. Each case is a public class of attack
// written as a template; headless Chromium checks the accepted ones (tests/html_browser).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/html/html_outcome.h"

namespace tamro {
namespace {

using test::expect_outcomes;

// Compares the outcome of small pages in which one character or element name decides what a later
// value is. Most rows go through expect_outcomes; the table of slashes builds its own script for
// each piece of code. A wrong state early in a body shows up as a wrong serializer or a missing
// refusal at the value behind it. Reading stops at the first error, so a row with a refusal checks
// only that first place.
const std::string value_error = "line 4: Unsafe place for a value in HTML: ";
const std::string after_slash = "script after a \"/\" that may start a regular expression";
const std::string at_function_end = "line 5: HTML left open at the end of a member function: ";

// A numeric reference may end without a semicolon, and the ampersand that ends it can start the
// next one. Numbers 106 and 97 (6A and 61 in hexadecimal) are j and a, so the first three rows
// spell a javascript scheme. Number 39 is a quote: the two in the handler open and close an empty
// string, which leaves v in code. A value right after a bare ampersand is refused because it could
// complete a reference.
TEST(html_soundness, starts_a_character_reference_at_the_ampersand_that_ends_one) {
  expect_outcomes({
      {"numbers with leading zeros", "<a href=\"&#0000106&#0000097vascript:${v}\">",
       value_error + "the start of a URL"},
      {"hexadecimal numbers", "<a href=\"&#x6A&#x61vascript:${v}\">", value_error + "the start of a URL"},
      {"a number without its semicolon before one with it", "<a href=\"&#106&#97;vascript:${v}\">",
       value_error + "the start of a URL"},
      {"a quote that a handler's string ends at", "<button onclick=\"x = &#39&#39;; f(${v});\">",
       "escape_script_value_in_attribute(v)"},
      {"element content", "<p>&amp&${v}</p>", value_error + "a character reference"},
      {"an attribute value", "<p title=\"&lt&${v}\">", value_error + "a character reference"},
      {"a title", "<title>&amp&${v}</title>", value_error + "a character reference"},
      {"two whole references", "<p>&amp&amp;${v}</p>", "escape(v)"},
      {"a lone ampersand before one", "<p>&&amp;${v}</p>", "escape(v)"},
  });
}

TEST(html_soundness, ends_comments_where_the_tokenizer_does) {
  expect_outcomes({
      {"<!--!> opens a comment", "<!--!> ${v} -->", "escape_html_comment(v)"},
      {"<!--!> hides a script tag from the browser",
       "<!--!> <script>x = \" --> <script> void(${v}); //\"</script>", "escape_script_value(v)"},
      {"<!--> ends where it begins", "<!-->${v}", "escape(v)"},
      {"<!---> ends where it begins", "<!--->${v}", "escape(v)"},
      {"<!----> is a whole comment", "<!---->${v}", "escape(v)"},
      {"--!> ends a comment", "<!-- a --!>${v}", "escape(v)"},
      {"more dashes before the end", "<!-- a ---->${v}", "escape(v)"},
      {"a comment's start inside a comment", "<!-- <!-- -->${v}", "escape(v)"},
      {"-- > is no end", "<!-- a -- >${v}", at_function_end + "a comment"},
      {"-!> is no end", "<!-- a -!>${v}", at_function_end + "a comment"},
      {"--!-> is no end", "<!-- a --!->${v}", at_function_end + "a comment"},
      {"--!--> ends it", "<!-- a --!-->${v}", "escape(v)"},
  });
}

// Plain nesting is followed by name, so the end of the outer svg also closes the g and text
// elements left open in it. Once a tag makes the nesting uncertain, the refusal lasts past the end
// tag of the svg or math element. A p element shows why: the browser leaves the SVG there, the
// script after it is an HTML script, and its text runs over the svg end tag. The last row has no
// value and still fails, at the end of the function.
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

// The text before the value decides the part: a query or fragment and a host take the component
// form, a path the path form, with its own variant right after a slash. A backslash counts as a
// slash, as in browsers. In the row with a and b side by side, b gets the same variant as a,
// because an empty a would leave b right after the slash. After a javascript scheme no slash,
// question mark or hash moves the value out of the refused start.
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

// What a "/" after the code is, told the way the tracker tells it: after a regular expression /'/ the
// value stands in a string; after a division the quote opens a string and the value stands in code.
TEST(html_soundness, tells_a_regular_expression_from_a_division_by_what_came_before_the_slash) {
  // The value refused means that the reader cannot tell, which makes the value after the slash an
  // error.
  enum class slash { regex, division, refused };
  struct row {
    std::string code;
    slash expected;
  };
  // Parentheses after if, while, for or with end a condition, so a regular expression can follow;
  // after a call or a property named if they end an operand, which can be divided. Braces depend
  // on their position: a block or a declaration's body gives a regular expression, an object or a
  // function expression a division. Code with two readings is refused: "a: {}" may be a label or a
  // key, and yield, await and let are names in some code and keywords in other.
  const row rows[] = {
      {"a[0]", slash::division},
      {"x", slash::division},
      {"42", slash::division},
      {"'s'", slash::division},
      {"`t`", slash::division},
      {"/re/", slash::division},
      {"/re/g", slash::division},
      {"x++", slash::division},
      {"if (ok)", slash::regex},
      {"while (a)", slash::regex},
      {"for (;;)", slash::regex},
      {"with (o)", slash::regex},
      {"for await (const x of y)", slash::regex},
      {"f(x)", slash::division},
      {"(a + b)", slash::division},
      {"x.if(a)", slash::division},
      {"x?.for(a)", slash::division},
      {"x.return", slash::division},
      {"x.yield", slash::division},
      {"{}", slash::regex},
      {"if (a) {}", slash::regex},
      {"if (a) {} else {}", slash::regex},
      {"try {} finally {}", slash::regex},
      {"function f() {}", slash::regex},
      {"async function f() {}", slash::regex},
      {"function* g() {}", slash::regex},
      {"class A {}", slash::regex},
      {"class A extends B {}", slash::regex},
      {"x = () => {}", slash::regex},
      {"x = {}", slash::division},
      {"x = {a: {}}", slash::division},
      {"x = function () {}", slash::division},
      {"x = async function () {}", slash::division},
      {"x = class {}", slash::division},
      {"f({})", slash::division},
      {"x\n{}", slash::regex},
      {"a: {}", slash::refused},
      {"switch (a) { case 1: {} }", slash::regex},
      {"x = o.f() {}", slash::refused},
      {"x\n++", slash::refused},
      {"x\n--", slash::refused},
      {"return", slash::regex},
      {"typeof", slash::regex},
      {"case", slash::regex},
      {"do", slash::regex},
      {"else", slash::regex},
      {"x in", slash::regex},
      {"x instanceof", slash::regex},
      {"new", slash::regex},
      {"delete", slash::regex},
      {"void", slash::regex},
      {"throw", slash::regex},
      {"default", slash::regex},
      {"class A extends", slash::regex},
      {"yield", slash::refused},
      {"await", slash::refused},
      {"let", slash::refused},
      {"for (x of", slash::refused},
      {"f(x))", slash::refused},
      {"x]", slash::refused},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.code);
    // Each row gets a script of its own, so a slash that cannot be told in one does not affect the
    // next.
    const std::string outcome = test::html_outcome("<script>" + r.code + " /'/; '${v}'</script>");
    const std::string error = "line " + std::to_string(4 + std::count(r.code.begin(), r.code.end(), '\n')) +
                              ": Unsafe place for a value in HTML: ";
    EXPECT_EQ(outcome, r.expected == slash::regex      ? "escape_script_string(v)"
                       : r.expected == slash::division ? std::string("escape_script_value(v)")
                                                       : error + after_slash);
  }
}

// The doubt lasts to the end of the script or handler, even though the slashes here look like a
// whole regular expression, and it turns into an error only when a value or call follows. A new
// script starts afresh. In the last row, taking the first slash for a division would put v inside
// a string.
TEST(html_soundness, refuses_every_value_after_a_slash_it_cannot_tell) {
  expect_outcomes({
      {"in the same script", "<script>yield /x/; f('${a}'); g(\"${b}\")</script>", value_error + after_slash},
      {"in a handler", "<button onclick=\"let /x/; f('${a}')\">", value_error + after_slash},
      {"not in the next script", "<script>yield /x/</script><script>f('${a}')</script>",
       "escape_script_string(a)"},
      {"a call", "<script>await /x/; '$call{f()}'</script>",
       "line 4: Unsafe place for a call in HTML: " + after_slash},
      {"the issue's condition", "<script>if (ok) /'/.test(s); f(${v}); //'</script>",
       "escape_script_value(v)"},
  });
}

TEST(html_soundness, reads_comments_written_as_html_where_a_classic_script_does) {
  expect_outcomes({
      {"--> where a line starts", "<script>x = 1;\n--> '${v}'\n</script>",
       "line 5: Unsafe place for a value in HTML: a script comment"},
      {"--> where the script starts", "<script>--> '${v}'\n</script>", value_error + "a script comment"},
      {"--> after blanks and a comment", "<script>x\n  /* c */ --> '${v}'\n</script>",
       "line 5: Unsafe place for a value in HTML: a script comment"},
      {"--> after code is a decrement", "<script>x --> '${v}'</script>", "escape_script_string(v)"},
      {"<!-- anywhere", "<script>x = 1 <!-- '${v}'\n</script>", value_error + "a script comment"},
      {"< !-- is no comment", "<script>x = a < !-- '${v}'</script>", "escape_script_string(v)"},
      {"a module has no such comments", "<script type=\"module\">\n--> '${v}'\n</script>",
       "escape_script_string(v)"},
  });
}

} // namespace
} // namespace tamro
