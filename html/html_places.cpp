// Where a value, a call or a C++ line may stand in the HTML context, and what a value is written as
// there; the reasons are those that the messages name.
//
//   <a href="/p/${id}">      -> escape        <a href="${link}">   -> escape_url
//   <a href="java${rest}">   -> "Unsafe place for a value in HTML: the start of a URL"
#include <string>
#include <string_view>

#include "html/html_bytes.h"
#include "html/html_context.h"
#include "reader/reader.h"

namespace tamro {

namespace {

using namespace html_bytes;

// Why a place is unsafe, as the messages name it.
namespace why {
constexpr std::string_view tag = "a tag";
constexpr std::string_view unquoted = "an unquoted attribute value";
constexpr std::string_view url_start = "the start of a URL";
constexpr std::string_view script_code = "script outside a string literal";
constexpr std::string_view css = "CSS";
constexpr std::string_view srcset = "srcset";
constexpr std::string_view srcdoc = "srcdoc";
constexpr std::string_view comment = "a comment";
constexpr std::string_view raw_text = "raw text";
constexpr std::string_view reference = "a character reference";
constexpr std::string_view foreign = "SVG or MathML";
constexpr std::string_view attribute_value = "an attribute value";
constexpr std::string_view url = "a URL";
constexpr std::string_view script_string = "a script string";
constexpr std::string_view title = "a title or textarea";
constexpr std::string_view script = "a script";
constexpr std::string_view style = "a style";
} // namespace why

// A URL as the URL parser reads it: without leading controls and blanks, and without tabs and line
// ends anywhere.
std::string url_as_parsed(std::string_view text) {
  std::size_t first = 0;
  while (first < text.size() && static_cast<unsigned char>(text[first]) <= 0x20) {
    ++first;
  }
  std::string url;
  for (char c : text.substr(first)) {
    if (c != '\t' && c != '\n' && c != '\r') {
      url += c;
    }
  }
  return url;
}

[[noreturn]] void refuse(std::string_view prefix, std::string_view reason) {
  throw parse_error(std::string(prefix).append(reason));
}

} // namespace

std::string_view html_context::value() {
  const std::string_view refusal = value_refusal();
  if (!refusal.empty()) {
    refuse(messages::unsafe_value_prefix, refusal);
  }
  // Its text is unknown: a URL is no longer empty or known after it.
  value_unknown = true;
  if (current == state::quoted_value &&
      (kind == attribute_kind::url || kind == attribute_kind::loading_url)) {
    return url_as_parsed(value_text).empty() && kind == attribute_kind::url ? serializer_calls::escape_url
                                                                            : serializer_calls::escape;
  }
  return in_script_string() ? serializer_calls::escape_script_string : serializer_calls::escape;
}

void html_context::raw() {
  // The context stays as it was; only what a URL or a script's type holds becomes unknown.
  value_unknown = true;
}

void html_context::call() {
  const std::string_view refusal = call_refusal();
  if (!refusal.empty()) {
    refuse(messages::unsafe_call_prefix, refusal);
  }
}

void html_context::cpp_line(bool ends_function) {
  const std::string_view open = open_part();
  if (!open.empty()) {
    refuse(ends_function ? messages::open_at_function_end_prefix : messages::open_at_cpp_line_prefix, open);
  }
}

bool html_context::in_tag() const {
  switch (current) {
  case state::tag_open:
  case state::end_tag_open:
  case state::tag_name:
  case state::before_attribute_name:
  case state::attribute_name:
  case state::after_attribute_name:
  case state::self_closing: return true;
  default: return false;
  }
}

bool html_context::in_script_string() const {
  if (current == state::element_text && element == text_kind::script && foreign_depth == 0) {
    return element_script.in_string();
  }
  return current == state::quoted_value && kind == attribute_kind::script && attribute_script.in_string();
}

std::string_view html_context::url_refusal() const {
  // A reference that the value would end counts as it stands before the value.
  const std::string url = url_as_parsed(
      reference.empty() || value_unknown ? value_text : value_text + decode_reference(reference, '\0', true));
  if (kind == attribute_kind::loading_url) {
    // Only a query or a fragment, after a part that fixes where the code comes from.
    const std::size_t query = url.find_first_of("?#");
    if (query == std::string::npos) {
      return why::url_start;
    }
    const std::string_view before = std::string_view(url).substr(0, query);
    const std::size_t colon = before.find(':');
    const bool has_scheme =
        colon != std::string_view::npos && before.substr(0, colon).find('/') == std::string_view::npos;
    if (has_scheme && !starts_with_lower(before, "http:") && !starts_with_lower(before, "https:")) {
      return why::url_start;
    }
    return {};
  }
  if (url.empty() && !value_unknown) {
    return {};
  }
  for (std::string_view scheme : {"http:", "https:", "mailto:", "tel:"}) {
    if (starts_with_lower(url, scheme)) {
      return {};
    }
  }
  // A relative URL: a "/", "?" or "#" before any ":" of the known text.
  const std::size_t first = url.find_first_of(":/?#");
  if (first != std::string::npos && url[first] != ':') {
    return {};
  }
  return why::url_start;
}

std::string_view html_context::value_refusal() const {
  const bool quoted_attribute = current == state::quoted_value;
  const bool element_text_here = current == state::element_text && foreign_depth == 0;
  const bool script_element = element_text_here && element == text_kind::script;
  const bool markup_may_follow =
      (script_element && element_script.in_string()) || (element_text_here && element == text_kind::title);
  if (in_tag() || (markup_may_follow && remembered_markup_start(script_element))) {
    return why::tag;
  }
  if (current == state::before_attribute_value || current == state::unquoted_value) {
    return why::unquoted;
  }
  if (quoted_attribute && (kind == attribute_kind::url || kind == attribute_kind::loading_url)) {
    const std::string_view url = url_refusal();
    if (!url.empty()) {
      return url;
    }
  }
  if ((script_element || (quoted_attribute && kind == attribute_kind::script)) && !in_script_string()) {
    return why::script_code;
  }
  if ((element_text_here && element == text_kind::style) ||
      (quoted_attribute && kind == attribute_kind::style)) {
    return why::css;
  }
  if (quoted_attribute && kind == attribute_kind::srcset) {
    return why::srcset;
  }
  if (quoted_attribute && kind == attribute_kind::srcdoc) {
    return why::srcdoc;
  }
  if (current == state::comment || current == state::bogus_comment || current == state::markup_open) {
    return why::comment;
  }
  if (element_text_here && (element == text_kind::raw || element == text_kind::plaintext)) {
    return why::raw_text;
  }
  if (!reference.empty()) {
    return why::reference;
  }
  if (foreign_depth > 0) {
    return why::foreign;
  }
  return {};
}

std::string_view html_context::call_refusal() const {
  const std::string_view refusal = value_refusal();
  if (!refusal.empty()) {
    return refusal;
  }
  if (current == state::quoted_value) {
    switch (kind) {
    case attribute_kind::url:
    case attribute_kind::loading_url: return why::url;
    case attribute_kind::script: return why::script_string;
    default: return why::attribute_value;
    }
  }
  if (current == state::element_text) {
    return element == text_kind::script ? why::script_string : why::title;
  }
  return {};
}

std::string_view html_context::open_part() const {
  if (in_tag()) {
    return why::tag;
  }
  if (current == state::before_attribute_value || current == state::quoted_value ||
      current == state::unquoted_value) {
    return why::attribute_value;
  }
  if (current == state::element_text && foreign_depth == 0) {
    switch (element) {
    case text_kind::script: return why::script;
    case text_kind::style: return why::style;
    case text_kind::title: return why::title;
    case text_kind::raw:
    case text_kind::plaintext: return why::raw_text;
    }
  }
  if (current == state::comment || current == state::bogus_comment || current == state::markup_open) {
    return why::comment;
  }
  if (foreign_depth > 0) {
    return why::foreign;
  }
  return {};
}

} // namespace tamro
