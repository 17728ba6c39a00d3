// Tests of the HTML context that --html follows: for each place a value can stand in, the serializer
// call that writes it or the error and its line; the same for calls and C++ lines. Two tables take
// the cases of Go's html/template tests (escape_test.go: TestEscapeText; js_test.go: TestNextJsCtx),
// each Go context written as the text before a value of this template language; those rows are
// Copyright 2011 The Go Authors, under the licence in tests/html/GO_LICENSE.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "html/html.h"
#include "tests/html/html_outcome.h"
#include "tests/support/memory_run.h"

namespace tamro {
namespace {

using test::call_collector;
using test::expect_outcomes;
using test::html_outcome;
using test::in_member_function;
using test::value_after;

const std::string value_error = "line 4: Unsafe place for a value in HTML: ";
const std::string call_error = "line 4: Unsafe place for a call in HTML: ";

// Each row gives a name, the HTML and its outcome: the escaping calls in template order, "none"
// when there are no values, or an error. Attribute names are compared as a whole or from their
// start, so data-onclick is no event handler and data-href is no link. A "<" before a blank opens
// no tag, and "<!-->" is a complete comment, so the values after them stand in element content.
TEST(html_context, escapes_values_in_element_content_and_plain_attribute_values) {
  expect_outcomes({
      {"element content", "<p>${a}</p>", "escape(a)"},
      {"a double-quoted attribute value", "<p title=\"${a}\">", "escape(a)"},
      {"a single-quoted attribute value", "<p title='x ${a}'>", "escape(a)"},
      {"a name that merely contains on", "<div data-onclick=\"${a}\" icon-on=\"${b}\">",
       "escape(a) escape(b)"},
      {"a name that merely contains href", "<a data-href=\"${a}\" hrefs=\"${b}\">", "escape(a) escape(b)"},
      {"a title", "<title>${a} &amp; ${b}</title>", "escape(a) escape(b)"},
      {"a textarea", "<TEXTAREA>${a}</textarea >${b}", "escape(a) escape(b)"},
      {"a tag start inside a title is text", "<title><b${a}</title>", "escape(a)"},
      {"a finished character reference", "<p>&amp;${a} &#39;${b} & ${c}", "escape(a) escape(b) escape(c)"},
      {"after a comment", "<!-- it's <b> --> ${a}", "escape(a)"},
      {"after a comment closed where it opens", "<!--> ${a}", "escape(a)"},
      {"after a doctype", "<!DOCTYPE html>${a}", "escape(a)"},
      {"after a lone less-than sign", "a < ${a}", "escape(a)"},
      {"after a self-closing svg", "<svg/>${a}", "escape(a)"},
      {"after an svg element", "<svg><circle r=\"1\"/></svg>${a}", "escape(a)"},
      {"no values", "<p>$$5 and $%</p>", "none"},
  });
}

// The fixed text before the value decides the call. With nothing before it, the value supplies the
// scheme itself and escape_url takes it. After a slash it is part of a path, after "?" or "#" a
// component, and after "mailto:" or "tel:" it goes to escape_url_path. Character references are
// decoded first, so "&#47;" counts as a slash and "&#106;avascript:" as a script scheme.
TEST(html_context, writes_values_in_urls_by_what_comes_before_them) {
  // A value is refused while the scheme is still open or is one that runs or holds content. "java"
  // is refused because a value of "script:..." would complete it. A value at the start leaves the
  // rest of the URL unknown, so "${a}/${b}" is refused at b, while "/p/${a}/${b}" passes because
  // its first slash already rules out a scheme.
  expect_outcomes({
      {"a whole URL", "<a href=\"${a}\">", "escape_url(a)"},
      {"a whole URL after blanks", "<a href=\" \t${a}\">", "escape_url(a)"},
      {"an upper-case name", "<a HREF='${a}'>", "escape_url(a)"},
      {"a namespaced link", "<use xlink:href=\"${a}\">", "escape_url(a)"},
      {"a form action", "<form action=\"${a}\">", "escape_url(a)"},
      {"a path", "<a href=\"/posts/${a}\">", "escape_url_path_after_slash(a)"},
      {"a relative path", "<a href=\"./${a}\">", "escape_url_path_after_slash(a)"},
      {"a query", "<a href=\"?q=${a}&amp;p=${b}\">", "escape_url_component(a) escape_url_component(b)"},
      {"a fragment", "<a href=\"#${a}\">", "escape_url_component(a)"},
      {"after a fixed scheme", "<a href=\"HTTPS://example.com/${a}\">", "escape_url_path_after_slash(a)"},
      {"a mail address", "<a href=\"mailto:${a}\">", "escape_url_path(a)"},
      {"a telephone number", "<a href=\"tel:${a}\">", "escape_url_path(a)"},
      {"a path written as a reference", "<a href=\"&#47;${a}\">", "escape_url_path_after_slash(a)"},
      {"after a path and a value", "<a href=\"/p/${a}/${b}\">",
       "escape_url_path_after_slash(a) escape_url_path_after_slash(b)"},
      {"a scheme that could be completed", "<a href=\"java${a}\">", value_error + "the start of a URL"},
      {"a script URL", "<a href=\"javascript:${a}\">", value_error + "the start of a URL"},
      {"a data URL", "<a href=\"data:${a}\">", value_error + "the start of a URL"},
      {"a script URL written as references", "<a href=\"&#106;avascript:${a}\">",
       value_error + "the start of a URL"},
      {"a script URL with a tab in its scheme", "<a href=\"jav&#9;ascript:${a}\">",
       value_error + "the start of a URL"},
      {"a value after a value", "<a href=\"${a}${b}\">", value_error + "the start of a URL"},
      {"a value before a path", "<a href=\"${a}/${b}\">", value_error + "the start of a URL"},
      {"a raw value before a path", "<a href=\"$raw{a}/${b}\">", value_error + "the start of a URL"},
  });
}

// For scripts, style sheets, bases, frames and objects, the path decides what gets loaded, so a
// value may stand only after a fixed "?" or "#". A value in the path is refused with the same
// message as one at the start. The "?" does not help after "javascript:", since the text behind it
// is still code. The element matters as well as the attribute: href on a link to a page keeps the
// ordinary URL rules.
TEST(html_context, allows_values_in_urls_that_load_code_only_in_their_query_or_fragment) {
  expect_outcomes({
      {"a script's source", "<script src=\"${a}\"></script>", value_error + "the start of a URL"},
      {"a script's path", "<script src=\"/js/${a}.js\"></script>", value_error + "the start of a URL"},
      {"a script's query", "<script src=\"/app.js?v=${a}&amp;w=${b}\"></script>",
       "escape_url_component(a) escape_url_component(b)"},
      {"a script's query on another host", "<script src=\"https://cdn.example/a.js?${a}\"></script>",
       "escape_url_component(a)"},
      {"a query of a script URL", "<script src=\"javascript:a?${a}\"></script>",
       value_error + "the start of a URL"},
      {"a style sheet's fragment", "<link rel=stylesheet href=\"/site.css#${a}\">",
       "escape_url_component(a)"},
      {"a base", "<base href=\"${a}\">", value_error + "the start of a URL"},
      {"a frame", "<iframe src=\"/embed/${a}\"></iframe>", value_error + "the start of a URL"},
      {"an object", "<object data=\"${a}\">", value_error + "the start of a URL"},
      {"a link to a page is no code", "<a href=\"/x?${a}\" src=\"/y/${b}\">",
       "escape_url_component(a) escape_url_path_after_slash(b)"},
  });
}

// The tracker reads the script as JavaScript to know where a value stands. Inside a string or the
// text of a template literal it gets escape_script_string, and in code escape_script_value;
// comments and regular expressions are refused. "$$" writes a single "$", so "$${" opens the code
// part of a JavaScript template literal and is no value. A quote in a comment or a regular
// expression opens no string; misreading one would swap string and code for everything after it.
TEST(html_context, writes_values_in_script_strings_and_refuses_the_rest_of_scripts) {
  // The HTML rules apply on top of the JavaScript ones. "</script" ends the element even inside a
  // string, so a value directly after "<", "</" or "<!-" is refused because it could complete such
  // a sequence. After "<!--" and a nested "<script>", the next end tag closes only the nested one.
  // A value after a single backslash is refused, since the backslash would act on its first
  // character; after two, the backslash is itself escaped. A type that is no JavaScript makes the
  // content raw text, except JSON, whose strings take values.
  expect_outcomes({
      {"a single-quoted string", "<script>var a = '${a}';</script>", "escape_script_string(a)"},
      {"a double-quoted string", "<script>var a = \"x${a}\";</script>", "escape_script_string(a)"},
      {"a template literal", "<script>var a = `x ${a}`;</script>", "escape_script_string(a)"},
      {"a string in a template literal's code", "<script>var a = `x $${f('${a}')}`;</script>",
       "escape_script_string(a)"},
      {"a template literal's code", "<script>var a = `x $${ ${a} }`;</script>", "escape_script_value(a)"},
      {"after a template literal's code", "<script>var a = `$${b}${a}`;</script>", "escape_script_string(a)"},
      {"a module", "<script type=\"module\">f('${a}')</script>", "escape_script_string(a)"},
      {"a JavaScript type in capitals", "<script type=\" TEXT/JavaScript \">f('${a}')</script>",
       "escape_script_string(a)"},
      {"code", "<script>var a = ${a};</script>", "escape_script_value(a)"},
      {"after a string", "<script>f('x', ${a})</script>", "escape_script_value(a)"},
      {"a quote in a line comment", "<script>// it's here\nvar a = '${a}';</script>",
       "escape_script_string(a)"},
      {"a quote in a block comment", "<script>/* it's */ var a = '${a}';</script>",
       "escape_script_string(a)"},
      {"a comment", "<script>// ${a}\n</script>", value_error + "a script comment"},
      {"a regular expression holding a quote", "<script>var r = /'/; var a = '${a}';</script>",
       "escape_script_string(a)"},
      {"a regular expression after a keyword", "<script>return /'/.test(s) + '${a}';</script>",
       "escape_script_string(a)"},
      {"a regular expression class holding a slash", "<script>x(/[/']/, '${a}');</script>",
       "escape_script_string(a)"},
      {"a division is no regular expression", "<script>var a = b / 2 + '${a}';</script>",
       "escape_script_string(a)"},
      {"a division after a bracket", "<script>var a = (b) / c / '${a}';</script>", "escape_script_string(a)"},
      {"a regular expression", "<script>var r = /x${a}/;</script>", value_error + "a regular expression"},
      {"after a backslash", "<script>var a = '\\${a}';</script>",
       value_error + "script outside a string literal"},
      {"after an escaped backslash", "<script>var a = '\\\\${a}';</script>", "escape_script_string(a)"},
      {"after an escaped quote", "<script>var a = 'it\\'s ${a}';</script>", "escape_script_string(a)"},
      {"a value that could complete an end tag", "<script>var a = '</${a}';</script>", value_error + "a tag"},
      {"a value that could complete a tag", "<script>var a = '<${a}';</script>", value_error + "a tag"},
      {"a value that could open an escape", "<script>var a = '<!-${a}';</script>", value_error + "a tag"},
      {"after an end tag in a string", "<script>var a = \"</SCRIPT >\"; ${a}</script>", "escape(a)"},
      {"after the end tag", "<script>f()</script\t>${a}", "escape(a)"},
      {"not after an end tag of another name", "<script>f('</scripts>${a}')</script>",
       "escape_script_string(a)"},
      {"in an escaped script, an end tag after a script tag does not end it",
       "<script><!--\ng('<script>x</script>'); f('${a}')\n--></script>${b}",
       "escape_script_string(a) escape(b)"},
      {"an escape comments out the rest of its line", "<script><!-- f('${a}')\n--></script>",
       value_error + "a script comment"},
      {"a value across two lines of a string's line", "<script>var a = '${a}\\\n${b}';</script>",
       "escape_script_string(a) escape_script_string(b)"},
      {"a script type that is no JavaScript", "<script type=\"text/template\"><p>${a}</p></script>",
       value_error + "raw text"},
      {"a data block", "<script type=\"application/json\">{\"a\": \"${a}\"}</script>",
       "escape_script_string(a)"},
      {"a script type of unknown text", "<script type=\"${t}\">f('${a}')</script>",
       "line 4: Unsafe place for a value in HTML: raw text"},
  });
}

// The browser decodes character references before it runs a handler, so the tracker decodes them
// too: "&quot;" opens a string and "&#39;" closes one opened by a plain quote. A value after an
// unfinished reference is refused: after "&#3", a value of "9;" would make "&#39;", a quote that
// ends the string. Code in a handler has a call of its own, because its result must also hold
// inside the attribute.
TEST(html_context, writes_values_in_event_handler_strings_after_decoding_them) {
  expect_outcomes({
      {"a string", "<button onclick=\"go('${a}')\">", "escape_script_string(a)"},
      {"an upper-case name", "<body ONLOAD='go(\"${a}\")'>", "escape_script_string(a)"},
      {"a string opened by a reference", "<button onclick=\"go(&quot;${a}&quot;)\">",
       "escape_script_string(a)"},
      {"a string closed by a reference", "<button onclick=\"go('x&#39;, ${a})\">",
       "escape_script_value_in_attribute(a)"},
      {"code", "<button onclick=\"go(${a})\">", "escape_script_value_in_attribute(a)"},
      {"a reference that a value could complete", "<button onclick=\"go('&#3${a}')\">",
       value_error + "a character reference"},
      {"an unquoted handler", "<button onclick=go(${a})>", value_error + "an unquoted attribute value"},
  });
}

// Most rows are refusals, but some places have a call made for them: CSS values, source sets,
// comments, and noscript, whose text is escaped like element content. After an unfinished
// character reference a value could supply the rest, so "&", "&#", "&#9" and "&am" are refused,
// while a reference closed by ";" is not. An unquoted attribute value is refused wherever the
// value stands in it, even at its start after blanks.
TEST(html_context, refuses_places_where_no_escaping_is_safe) {
  // Elements of svg are counted, so the inner "</svg>" of a nested pair does not lead back to
  // HTML, and an end tag inside CDATA is only text. Inside svg, a value in a tag is reported as in
  // a tag, not as in SVG. Nothing ends plaintext, not even its own end tag.
  expect_outcomes({
      {"a tag", "<p ${a}>", value_error + "a tag"},
      {"a tag name", "<${a}>", value_error + "a tag"},
      {"an end tag name", "</${a}>", value_error + "a tag"},
      {"after an attribute", "<p class=\"x\" ${a}>", value_error + "a tag"},
      {"an attribute name", "<p on${a}=\"x\">", value_error + "a tag"},
      {"an unquoted value", "<p class=${a}>", value_error + "an unquoted attribute value"},
      {"a value's start after blanks", "<p class= ${a}>", value_error + "an unquoted attribute value"},
      {"an unquoted value's middle", "<p class=x${a}>", value_error + "an unquoted attribute value"},
      {"a style element", "<style>p { color: ${a} }</style>", "escape_css_value(a)"},
      {"a style attribute", "<p style=\"color: ${a}\">", "escape_css_value(a)"},
      {"a source set", "<img srcset=\"${a} 2x\">", "escape_srcset_url(a)"},
      {"a document in an attribute", "<iframe srcdoc=\"${a}\"></iframe>", value_error + "srcdoc"},
      {"a comment", "<!-- ${a} -->", "escape_html_comment(a)"},
      {"a comment with a lone dash", "<!-- - > ${a} -->", "escape_html_comment(a)"},
      {"a bogus comment", "<?x ${a}>", "escape_html_comment(a)"},
      {"raw text", "<xmp>${a}</xmp>", value_error + "raw text"},
      {"raw text of a frame", "<iframe>${a}</iframe>", value_error + "raw text"},
      {"text of noscript", "<noscript>${a}</noscript>", "escape(a)"},
      {"plain text, which nothing ends", "<plaintext></plaintext>${a}", value_error + "raw text"},
      {"after an ampersand", "<p>&${a}", value_error + "a character reference"},
      {"after an ampersand and a hash", "<p>&#${a}", value_error + "a character reference"},
      {"after a number", "<p>&#9${a}", value_error + "a character reference"},
      {"after a name", "<p>&am${a}", value_error + "a character reference"},
      {"after an ampersand in an attribute", "<p title=\"&${a}\">", value_error + "a character reference"},
      {"after an ampersand at a URL's start", "<a href=\"&${a}\">", value_error + "the start of a URL"},
      {"after a reference to a slash at a URL's start", "<a href=\"&#47${a}\">",
       value_error + "a character reference"},
      {"svg", "<svg><text>${a}</text></svg>", value_error + "SVG or MathML"},
      {"nested svg", "<svg><svg></svg>${a}</svg>", value_error + "SVG or MathML"},
      {"svg in upper case", "<SVG>${a}", value_error + "SVG or MathML"},
      {"an svg end tag in CDATA", "<svg><![CDATA[</svg>]]>${a}</svg>", value_error + "SVG or MathML"},
      {"math", "<math><mi>${a}</mi></math>", value_error + "SVG or MathML"},
      {"a tag in svg", "<svg><g ${a}>", value_error + "a tag"},
      {"the later line of a tag", "<a class=\"nav\"\n   ${a}>",
       "line 5: Unsafe place for a value in HTML: a tag"},
  });
}

// The state carries over line ends, including those removed by "$|". In "/x" followed by a new
// line, the value is in the path but not right after a slash, so it takes escape_url_path and not
// the variant for after a slash. A line end after "href=" counts as a blank, so the value there is
// unquoted and is reported on its own line, 5.
TEST(html_context, follows_a_tag_across_lines) {
  expect_outcomes({
      {"a value across two lines of one tag", "<a class=\"nav\"\n   href=\"${a}\">${b}</a>",
       "escape_url(a) escape(b)"},
      {"an attribute value across lines", "<a href=\"/x\n${a}\">", "escape_url_path(a)"},
      {"a trimmed line end", "<a href=\"/x$|\n${a}\">", "escape_url_path(a)"},
      {"an unquoted value after a line end", "<a href=\n${a}>",
       "line 5: Unsafe place for a value in HTML: "
       "an unquoted attribute value"},
  });
}

// Raw values are accepted even in places that refuse an escaped one, and the outcome does not list
// them. The tracker goes on as if the place had not changed: after "<p $raw{attributes}" it is
// still in the tag until ">". In a URL the raw text counts as unknown, so a value right after it
// is refused like one at the start.
TEST(html_context, takes_raw_values_as_the_author_writes_them) {
  expect_outcomes({
      {"in a tag", "<p $raw{attributes}>${a}", "escape(a)"},
      {"in a script", "<script>$raw{code}</script>${a}", "escape(a)"},
      {"in a comment", "<!-- $raw{note} -->${a}", "escape(a)"},
      {"in a URL, as unknown text", "<a href=\"$raw{base}${a}\">", value_error + "the start of a URL"},
  });
}

// A call writes markup of its own that the tracker does not see, so it may stand only where
// complete elements may. Places that accept an escaped value, such as titles, attribute values,
// URLs and script strings, refuse a call and have names of their own in the error. Accepted calls
// are not listed in the outcome, which shows just the value after them.
TEST(html_context, allows_calls_in_element_content_only) {
  expect_outcomes({
      {"element content", "<div>$call{child.body()}</div>${a}", "escape(a)"},
      {"a title", "<title>$call{child.title()}</title>", call_error + "a title or textarea"},
      {"a textarea", "<textarea>$call{f()}</textarea>", call_error + "a title or textarea"},
      {"an attribute value", "<p title=\"$call{f()}\">", call_error + "an attribute value"},
      {"a URL", "<a href=\"/$call{f()}\">", call_error + "a URL"},
      {"the start of a URL", "<a href=\"java$call{f()}\">", call_error + "the start of a URL"},
      {"a script string", "<script>'$call{f()}'</script>", call_error + "a script string"},
      {"an event handler's string", "<p onclick=\"'$call{f()}'\">", call_error + "a script string"},
      {"a script", "<script>$call{f()}</script>", call_error + "script outside a string literal"},
      {"a tag", "<p $call{f()}>", call_error + "a tag"},
      {"raw text", "<xmp>$call{f()}</xmp>", call_error + "raw text"},
      {"svg", "<svg>$call{f()}</svg>", call_error + "SVG or MathML"},
  });
}

// C++ lines can repeat or skip the text between them, while the tracker reads the template once
// from top to bottom. Its state holds for every run only if each C++ line finds it in element
// content. A loop within a script is therefore refused although its value stands in a string. The
// end of a member function is held to the same rule.
TEST(html_context, requires_element_content_at_every_cpp_line) {
  // The first C++ line is the second line of the HTML in these rows, so the error comes there,
  // before any value further down is looked at.
  const std::string at_cpp_line = "line 5: HTML left open at a C++ line: ";
  expect_outcomes({
      {"a loop in element content", "<ul>\n% for (auto& item : items) {\n<li>${item}</li>\n% }\n</ul>",
       "escape(item)"},
      {"a loop inside a script", "<script>\n% for (auto& item : items) {\nf('${item}');\n% }\n</script>",
       at_cpp_line + "a script"},
      {"a tag", "<p\n% if (a) {\n% }\n>", at_cpp_line + "a tag"},
      {"an attribute value", "<p class=\"\n% if (a) {\nx\n% }\n\">", at_cpp_line + "an attribute value"},
      {"an event handler", "<p onclick=\"\n% if (a) {\n% }\n\">", at_cpp_line + "an attribute value"},
      {"a style", "<style>\n% if (a) {\n% }\n</style>", at_cpp_line + "a style"},
      {"a comment", "<!--\n% if (a) {\n% }\n-->", at_cpp_line + "a comment"},
      {"raw text", "<xmp>\n% if (a) {\n% }\n</xmp>", at_cpp_line + "raw text"},
      {"a title", "<title>\n% if (a) {\n% }\n</title>", at_cpp_line + "a title or textarea"},
      {"svg", "<svg>\n% if (a) {\n% }\n</svg>", at_cpp_line + "SVG or MathML"},
      {"a tag inside svg", "<svg><g\n% if (a) {\n% }\n></svg>", at_cpp_line + "a tag"},
      {"the end of a member function", "<p class=\"x\"",
       "line 5: HTML left open at the end of a member function: a tag"},
      {"the end of a member function in a script", "<script>",
       "line 5: HTML left open at the end of a member function: a script"},
  });
}

// Go's TestEscapeText: the text before a value, and what the value there becomes.
TEST(html_context, takes_the_contexts_of_go_escape_text) {
  struct go_case {
    // Placed directly before the value ${x}, so the row tests the state at the end of this text.
    // Tags and quotes may be left open.
    std::string before;
    std::string expected;
  };
  const std::string tag = value_error + "a tag";
  const std::string unquoted = value_error + "an unquoted attribute value";
  const std::string url_start = value_error + "the start of a URL";
  // The same kind of place, script code, has two calls: this one for script elements and the next
  // for event handler attributes.
  const std::string script_value = "escape_script_value(x)";
  const std::string handler_value = "escape_script_value_in_attribute(x)";
  const go_case cases[] = {
      {"I <3 Ponies!", "escape(x)"},
      {"<a", tag},
      {"<a ", tag},
      {"<a>", "escape(x)"},
      {"<a href", tag},
      {"<a on", tag},
      {"<a href ", tag},
      {"<a style  =  ", unquoted},
      {"<a href=", unquoted},
      {"<a href=x", unquoted},
      {"<a href=x ", tag},
      {"<a href=>", "escape(x)"},
      {"<a href=x>", "escape(x)"},
      {"<a href ='", "escape_url(x)"},
      {"<a href=''", tag},
      {"<a href= \"", "escape_url(x)"},
      {"<a title=\"", "escape(x)"},
      {"<a HREF='http:", "escape_url_component(x)"},
      {"<a Href='/", "escape_url_path_after_slash(x)"},
      {"<a href='\"", url_start},
      {"<a href=\"'", url_start},
      {"<a href='&apos;", url_start},
      {"<a href=\"&quot;", url_start},
      {"<a href=\"&#34;", url_start},
      {"<img alt=\"1\">", "escape(x)"},
      {"<img alt=\"1>\"", tag},
      {"<input checked type=\"checkbox\"", tag},
      {"<a onclick=\"", handler_value},
      {"<a onclick=\"//foo", value_error + "a script comment"},
      {"<a onclick=\"/*", value_error + "a script comment"},
      {"<a onclick=\"/*/", value_error + "a script comment"},
      {"<a onkeypress=\"&quot;", "escape_script_string(x)"},
      {"<a onclick='&quot;foo&quot;", handler_value},
      {"<a onclick=&#39;foo", unquoted},
      {"<a onclick=\"&quot;foo'", "escape_script_string(x)"},
      {"<a onclick=\"'foo&quot;", "escape_script_string(x)"},
      {"<a onclick=\"`foo", "escape_script_string(x)"},
      {"<A ONCLICK=\"'", "escape_script_string(x)"},
      {"<a onclick=\"/", value_error + "a regular expression"},
      {"<a onclick=\"'foo'", handler_value},
      {"<a onclick=\"'foo\\'", "escape_script_string(x)"},
      {"<a onclick=\"/foo/", handler_value},
      {"<a onclick=\"1 /foo", handler_value},
      {"<a onclick=\"1 /*c*/ /foo", handler_value},
      {"<a onclick=\"/foo[/]", value_error + "a regular expression"},
      {"<a style=\"", value_error + "CSS"},
      {"<!-- foo", "escape_html_comment(x)"},
      {"<!-->", "escape(x)"},
      {"<!--->", "escape(x)"},
      {"<!-- foo -->", "escape(x)"},
      {"<script", tag},
      {"<script src=\"foo.js\" ", tag},
      {"<script type=text/javascript ", tag},
      {"<script>", script_value},
      {"<script>foo</script>", "escape(x)"},
      {"<script>foo</script><!--", value_error + "a comment"},
      {"<script>document.write(\"<p>foo</p>\");", script_value},
      {"<script>document.write(\"<script>alert(1)</script>\");", "escape(x)"},
      {"<script type=\"text/template\">", value_error + "raw text"},
      {"<script type=\"TEXT/JAVASCRIPT\">", script_value},
      {"<script TYPE=\"text/template\">", value_error + "raw text"},
      {"<script type=\"notjs\">", value_error + "raw text"},
      {"<Script>", script_value},
      {"<SCRIPT>foo", script_value},
      {"<textarea>value", "escape(x)"},
      {"<textarea>value</TEXTAREA>", "escape(x)"},
      {"<textarea name=html><b", "escape(x)"},
      {"<title>value", "escape(x)"},
      {"<style>value", value_error + "CSS"},
      {"<a xlink:href=\"", "escape_url(x)"},
      {"<a xmlns=\"", "escape_url(x)"},
      {"<a xmlnsxyz=\"", "escape(x)"},
      {"<a data-url=\"", "escape(x)"},
      {"<a g:url=\"", "escape(x)"},
      {"<svg:a svg:onclick=\"", "escape(x)"},
  };
  for (const go_case& c : cases) {
    SCOPED_TRACE(c.before);
    EXPECT_EQ(value_after(c.before), c.expected);
  }
}

// Go's TestNextJsCtx: whether a "/" after the code starts a regular expression. After one, /'/ is a
// regular expression and the value after it stands in a string; after a division, the quote opens a
// string and the value stands in code, where it is a script value. Where Go's fragment closes a bracket that
// it did not open, the tracker cannot tell what the bracket opened and refuses every value after the "/".
TEST(html_context, tells_regular_expressions_from_divisions_as_go_next_js_ctx) {
  // The three readings of the "/": start of a regular expression, division, or undecided, in which
  // case the value after it is an error.
  enum class slash { regex, division, refused };
  struct go_case {
    std::string code;
    slash expected;
  };
  // The last token of the code decides. "--" and "++" are taken as the end of an operand, so a
  // division follows, while "x---" reads as "x--" and a minus, after which an operand must come.
  // Words are compared whole: "return" and "typeof" expect an operand, but "preturn" is a name.
  // Blanks after the token change nothing, and the bytes E2 80 A8, which are U+2028 in UTF-8,
  // count as a blank too.
  const go_case cases[] = {
      {";", slash::regex},          {"}", slash::refused},
      {")", slash::refused},        {"]", slash::refused},
      {"(", slash::regex},          {"[", slash::regex},
      {"{", slash::regex},          {"=", slash::regex},
      {"+=", slash::regex},         {"*=", slash::regex},
      {"*", slash::regex},          {"!", slash::regex},
      {"+", slash::regex},          {"-", slash::regex},
      {"--", slash::division},      {"++", slash::division},
      {"x--", slash::division},     {"x---", slash::regex},
      {"return", slash::regex},     {"return ", slash::regex},
      {"return\t", slash::regex},   {"return\xE2\x80\xA8", slash::regex},
      {"x", slash::division},       {"x ", slash::division},
      {"x\t", slash::division},     {"x\xE2\x80\xA8", slash::division},
      {"preturn", slash::division}, {"0", slash::division},
      {"0.", slash::division},      {"typeof", slash::regex},
  };
  for (const go_case& c : cases) {
    SCOPED_TRACE(c.code);
    // For "x" the script is x/'/; '${x}': the quotes enclose "/; " and the value follows in code.
    // For ";" it is ;/'/; '${x}', where the first quote belongs to the regular expression and the
    // second opens the string around the value.
    const std::string outcome = html_outcome("<script>" + c.code + "/'/; '${x}'</script>");
    EXPECT_EQ(outcome, c.expected == slash::regex ? "escape_script_string(x)"
                       : c.expected == slash::division
                           ? "escape_script_value(x)"
                           : value_error + "script after a \"/\" that may start a regular "
                                           "expression");
  }
}

// Both checks would object to the first template: the value is empty and stands in a tag. The HTML
// error must win. The second template has the same empty value in an accepted place, so there the
// strict check reports it.
TEST(html_context, raises_its_errors_before_the_strict_check_of_the_same_command) {
  EXPECT_EQ(html_outcome("<p ${}>", test::run_options().with_html().with_strict_checks()),
            value_error + "a tag");
  EXPECT_EQ(html_outcome("<p>${}</p>", test::run_options().with_html().with_strict_checks()),
            "line 4: Empty expression in ${}");
}

// Reads the template without a header writer and looks at the pieces themselves. The names
// collected are those that the writer puts after "_serialize.", so a wrong name here would change
// the generated call. The three values cover the start of a URL, a string in a handler and element
// content.
TEST(html_context, keeps_the_escaping_on_the_pieces_handed_on) {
  const std::string text = in_member_function("<a href=\"${a}\" onclick=\"f('${b}')\">${c}</a>");
  line_source source(text);
  call_collector collect;
  read_template(test::run_options().with_html(), source, collect);
  EXPECT_EQ(collect.escapings, (std::vector<std::string>{"escape_url", "escape_script_string", "escape"}));
}

// With HTML tracking on, the first value would be refused after "java" and the second would get a
// script call. Without it, every place is treated alike and both get the plain escape.
TEST(html_context, changes_nothing_without_html) {
  EXPECT_EQ(html_outcome("<a href=\"java${a}\" onclick=\"${b}\">", test::run_options()),
            "escape(a) escape(b)");
}

} // namespace
} // namespace tamro
