// What to write instead of each place that --html refuses: one hint per refusal, the texts of the
// table of refusals in docs/html-safety.md.
//
//   refusal_hint("Unsafe place for a value in HTML: an unquoted attribute value")
//     -> "quote the attribute value: `class=\"${c}\"`"
#include <array>
#include <string_view>

#include "html/html.h"
#include "reader/messages.h"

namespace tamro {

namespace {

struct hint {
  // The place that a value's refusal names.
  std::string_view place;
  std::string_view text;
};

// The hints of the places where a value is refused.
constexpr std::array<hint, 15> value_hints = {{
    {"a tag", "quote the attribute and name it in the template: `<p class=\"${c}\">`"},
    {"an unquoted attribute value", "quote the attribute value: `class=\"${c}\"`"},
    {"the start of a URL", "begin the URL in the template (`href=\"/posts/${id}\"`), or pass it whole "
                           "(`href=\"${link}\"`)"},
    {"script outside a string literal", "put the value in the string, not right after its backslash"},
    {"a script comment", "take the value out of the comment"},
    {"a regular expression", "pass the pattern as a string: `new RegExp(${pattern})`"},
    {"script after a \"/\" that may start a regular expression",
     "write the `/` so that it cannot be read two ways: `(yield) / x`, or a regular expression after `(` or "
     "`=`"},
    {"a JSON data block outside a value or a string",
     "put the value where a JSON value stands, or in a string: `{\"${k}\": 1}`"},
    {"CSS", "use a CSS property value (`color: ${c}`) or a class (`class=\"${c}\"`)"},
    {"srcset", "put the value in an image candidate's URL: `srcset=\"${url} 2x\"`"},
    {"srcdoc", "use `src` with a URL of the document"},
    {"a comment", "put the value in the comment's text, not at its start or after its dashes"},
    {"raw text", "write the value in element content, or as a JSON data block"},
    {"a character reference", "end the reference with its `;` before the value"},
    {"SVG or MathML", "write the value in HTML outside the `<svg>` or `<math>` element"},
}};

constexpr std::string_view call_hint =
    "call in element content only; elsewhere write a value (`${child.title()}`)";
constexpr std::string_view cpp_line_hint =
    "close what is open before the `%` line; pass the data as one script value or a JSON data block";
constexpr std::string_view function_end_hint = "close in the member function what it opens";

} // namespace

std::string_view refusal_hint(std::string_view message) {
  using namespace messages;
  if (starts_with(message, unsafe_value_prefix)) {
    const std::string_view place = message.substr(unsafe_value_prefix.size());
    for (const hint& known : value_hints) {
      if (known.place == place) {
        return known.text;
      }
    }
    return {};
  }
  if (starts_with(message, unsafe_call_prefix)) {
    return call_hint;
  }
  if (starts_with(message, open_at_cpp_line_prefix)) {
    return cpp_line_hint;
  }
  if (starts_with(message, open_at_function_end_prefix)) {
    return function_end_hint;
  }
  return {};
}

} // namespace tamro
