// Where a value, a call or a C++ line may stand in the HTML context, and what a value is written as
// there; the reasons are those that the messages name.
//
//   <a href="/p/${id}">      -> escape        <a href="${link}">   -> escape_url
//   <a href="java${rest}">   -> "Unsafe place for a value in HTML: the start of a URL"
#include <algorithm>
#include <array>
#include <iterator>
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
constexpr std::string_view slash = "script after a \"/\" that may start a regular expression";
constexpr std::string_view script_comment = "a script comment";
constexpr std::string_view regex = "a regular expression";
constexpr std::string_view json_block = "a JSON data block";
constexpr std::string_view json_other = "a JSON data block outside a value or a string";
} // namespace why

// A URL as the URL parser reads it: without leading controls and blanks, and without tabs and line
// ends anywhere. The text itself where it holds no tab or line end after its start, else `kept`.
std::string_view url_as_parsed(std::string_view text, std::string& kept) {
  std::size_t first = 0;
  while (first < text.size() && static_cast<unsigned char>(text[first]) <= 0x20) {
    ++first;
  }
  text.remove_prefix(first);
  const auto tab_or_line_end = [](char c) { return c == '\t' || c == '\n' || c == '\r'; };
  if (std::none_of(text.begin(), text.end(), tab_or_line_end)) {
    return text;
  }
  kept.clear();
  std::remove_copy_if(text.begin(), text.end(), std::back_inserter(kept), tab_or_line_end);
  return kept;
}

// What stands for a value and for a raw value in a URL's text.
constexpr char value_mark = '\x01';
constexpr char raw_mark = '\x02';

// The schemes whose URLs have a host after "scheme:" and any "/" and "\\", which count alike.
constexpr std::array<std::string_view, 6> special_schemes = {"http", "https", "ws", "wss", "ftp", "file"};

bool is_slash(char c) { return c == '/' || c == '\\'; }

// The part of a URL that a value after the text (a URL as parsed, after a known start) stands in: a
// component after the first "?" or "#" of the text, in the host, and after a raw value whose part is
// unknown; else the path, after a "/" (or a value, which may be empty) or not.
html_context::place url_part(std::string_view text) {
  using place = html_context::place;
  if (std::any_of(text.begin(), text.end(), [](char c) { return c == '?' || c == '#' || c == raw_mark; })) {
    return place::url_component;
  }
  // Where a host may begin: after "scheme:" and the slashes of a scheme that has one, after "//" of a
  // relative URL or of another scheme.
  std::size_t host = std::string_view::npos;
  const std::size_t colon = text.find(':');
  std::size_t name_end = 0;
  while (name_end < text.size() && (is_alphanumeric(text[name_end]) || text[name_end] == '+' ||
                                    text[name_end] == '-' || text[name_end] == '.')) {
    ++name_end;
  }
  if (colon != std::string_view::npos && colon == name_end && colon > 0 && is_letter(text[0])) {
    std::string scheme;
    for (char c : text.substr(0, colon)) {
      scheme += lower(c);
    }
    host = colon + 1;
    if (is_one_of(std::string_view(scheme), special_schemes)) {
      while (host < text.size() && is_slash(text[host])) {
        ++host;
      }
    } else if (text.substr(host, 2) == "//") {
      host += 2;
    } else {
      host = std::string_view::npos;
    }
  } else if (text.size() >= 2 && is_slash(text[0]) && is_slash(text[1])) {
    host = 2;
  }
  if (host != std::string_view::npos &&
      std::find_if(text.begin() + static_cast<std::ptrdiff_t>(host), text.end(), is_slash) == text.end()) {
    return place::url_component;
  }
  const char last = text.empty() ? '/' : text.back();
  return is_slash(last) || last == value_mark ? place::url_path_after_slash : place::url_path;
}

// True when a value after the known start of a URL (as parsed, and whether unknown text came after it)
// could still be or change its scheme: the start is neither empty and known, nor a safe scheme, nor
// relative.
bool unsafe_start(std::string_view parsed, bool unknown_after) {
  if (parsed.empty() && !unknown_after) {
    return false;
  }
  for (std::string_view scheme : {"http:", "https:", "mailto:", "tel:"}) {
    if (starts_with_lower(parsed, scheme)) {
      return false;
    }
  }
  // A relative URL: a "/", "?" or "#" before any ":" of the known text.
  const auto first = std::find_if(parsed.begin(), parsed.end(),
                                  [](char c) { return c == ':' || c == '/' || c == '?' || c == '#'; });
  return first == parsed.end() || *first == ':';
}

[[noreturn]] void refuse(std::string_view prefix, std::string_view reason) {
  throw parse_error(std::string(prefix).append(reason));
}

// Where a value may stand: one row for each place that the tracker tells apart, in the order of
// html_context::place. A value there is written by the serializer call named, or refused for the
// reason named; a call ($call{}) and a C++ line are refused for the reason named, allowed where
// there is none.
struct place_rule {
  html_context::place where;
  std::string_view value_call;
  std::string_view value_refusal;
  std::string_view call_refusal;
  std::string_view cpp_line_refusal;
};

using place = html_context::place;
namespace calls = serializer_calls;

// The reasons, unqualified, so that the rows stay short.
using namespace why;

constexpr place_rule place_rules[] = {
    // clang-format off
    // place                         value's call                             no value:       no call:         no C++ line:
    {place::content,                 calls::escape,                           {},             {},              {}},
    {place::content_reference,       {},                                      reference,      reference,       {}},
    {place::tag,                     {},                                      tag,            tag,             tag},
    {place::unquoted_value,          {},                                      unquoted,       unquoted,        attribute_value},
    {place::attribute_value,         calls::escape,                           {},             attribute_value, attribute_value},
    {place::attribute_reference,     {},                                      reference,      reference,       attribute_value},
    {place::url_start,               calls::escape_url,                       {},             url,             attribute_value},
    {place::url_path,                calls::escape_url_path,                  {},             url,             attribute_value},
    {place::url_path_after_slash,    calls::escape_url_path_after_slash,      {},             url,             attribute_value},
    {place::url_component,           calls::escape_url_component,             {},             url,             attribute_value},
    {place::unsafe_url_start,        {},                                      url_start,      url_start,       attribute_value},
    {place::handler_string,          calls::escape_script_string,             {},             script_string,   attribute_value},
    {place::handler_after_slash,     {},                                      slash,          slash,           attribute_value},
    {place::handler_code,            calls::escape_script_value_in_attribute, {},             script_code,     attribute_value},
    {place::handler_comment,         {},                                      script_comment, script_comment,  attribute_value},
    {place::handler_regex,           {},                                      regex,          regex,           attribute_value},
    {place::handler_after_backslash, {},                                      script_code,    script_code,     attribute_value},
    {place::style_attribute,         {},                                      css,            css,             attribute_value},
    {place::css_attribute_value,     calls::escape_css_value,                 {},             css,             attribute_value},
    {place::css_attribute_string,    calls::escape_css_string,                {},             css,             attribute_value},
    {place::css_attribute_url_start, calls::escape_css_url,                   {},             css,             attribute_value},
    {place::css_attribute_url_rest,  calls::escape_css_string,                {},             css,             attribute_value},
    {place::srcset_attribute,        {},                                      srcset,         srcset,          attribute_value},
    {place::srcset_url_start,        calls::escape_srcset_url,                {},             srcset,          attribute_value},
    {place::srcset_url_rest,         calls::escape_srcset_url,                {},             srcset,          attribute_value},
    {place::srcset_component,        calls::escape_url_component,             {},             srcset,          attribute_value},
    {place::srcdoc_attribute,        {},                                      srcdoc,         srcdoc,          attribute_value},
    {place::foreign_attribute,       {},                                      foreign,        foreign,         attribute_value},
    {place::script_string,           calls::escape_script_string,             {},             script_string,   script},
    {place::script_markup_start,     {},                                      tag,            tag,             script},
    {place::script_after_slash,      {},                                      slash,          slash,           script},
    {place::script_code,             calls::escape_script_value,              {},             script_code,     script},
    {place::script_comment,          {},                                      script_comment, script_comment,  script},
    {place::script_regex,            {},                                      regex,          regex,           script},
    {place::script_after_backslash,  {},                                      script_code,    script_code,     script},
    {place::json_value,              calls::escape_script_value,              {},             json_block,      script},
    {place::json_string,             calls::escape_script_string,             {},             json_block,      script},
    {place::json_other,              {},                                      json_other,     json_block,      script},
    {place::style_text,              {},                                      css,            css,             style},
    {place::style_value,             calls::escape_css_value,                 {},             css,             style},
    {place::style_string,            calls::escape_css_string,                {},             css,             style},
    {place::style_url_start,         calls::escape_css_url,                   {},             css,             style},
    {place::style_url_rest,          calls::escape_css_string,                {},             css,             style},
    {place::style_markup_start,      {},                                      tag,            tag,             style},
    {place::title_text,              calls::escape,                           {},             title,           title},
    {place::title_markup_start,      {},                                      tag,            tag,             title},
    {place::title_reference,         {},                                      reference,      reference,       title},
    {place::raw_text,                {},                                      raw_text,       raw_text,        raw_text},
    {place::noscript_text,           calls::escape,                           {},             raw_text,        raw_text},
    {place::comment,                 {},                                      comment,        comment,         comment},
    {place::comment_text,            calls::escape_html_comment,              {},             comment,         comment},
    {place::foreign,                 {},                                      foreign,        foreign,         foreign},
    {place::foreign_reference,       {},                                      reference,      reference,       foreign},
    // clang-format on
};

// The table has one row per place, in order.
constexpr bool rules_in_order() {
  std::size_t i = 0;
  for (const place_rule& rule : place_rules) {
    if (static_cast<std::size_t>(rule.where) != i++) {
      return false;
    }
  }
  return i == static_cast<std::size_t>(place::foreign_reference) + 1;
}
static_assert(rules_in_order(), "one rule per place, in the order of the places");

const place_rule& rule_of(place where) { return place_rules[static_cast<std::size_t>(where)]; }

} // namespace

std::string_view html_context::value() {
  const place_rule& rule = rule_of(where());
  if (!rule.value_refusal.empty()) {
    refuse(messages::unsafe_value_prefix, rule.value_refusal);
  }
  // Its text is unknown: a URL is no longer empty or known after it; in code or JSON, it is a value.
  value_unknown = true;
  url_text += value_mark;
  if (rule.where == place::script_code) {
    element_script.take_value();
  } else if (rule.where == place::handler_code) {
    attribute_script.take_value();
  } else if (rule.where == place::json_value) {
    element_json.take_value();
  } else if (rule.where >= place::style_value && rule.where <= place::style_url_rest) {
    element_css.take_value();
  } else if (rule.where >= place::css_attribute_value && rule.where <= place::css_attribute_url_rest) {
    attribute_css.take_value();
  } else if (rule.where == place::srcset_url_start) {
    srcset_at = srcset_part::url;
    srcset_url.assign(1, value_mark);
  } else if (rule.where == place::srcset_url_rest) {
    srcset_url += value_mark;
  }
  return rule.value_call;
}

bool html_context::in_unquoted_value() const { return where() == place::unquoted_value; }

void html_context::raw() {
  // The context stays as it was; only what a URL or a script's type holds becomes unknown.
  value_unknown = true;
  url_text += raw_mark;
}

void html_context::call() {
  const std::string_view refusal = rule_of(where()).call_refusal;
  if (!refusal.empty()) {
    refuse(messages::unsafe_call_prefix, refusal);
  }
}

void html_context::cpp_line(bool ends_function) {
  const std::string_view open = rule_of(where()).cpp_line_refusal;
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

bool html_context::unsafe_url_start() const {
  // A reference that the value would end counts as it stands before the value.
  const bool reference_counts = !reference.empty() && !value_unknown;
  const std::string joined =
      reference_counts ? value_text + decode_reference(reference, '\0', true) : std::string();
  std::string kept;
  const std::string_view parsed = url_as_parsed(reference_counts ? joined : value_text, kept);
  if (kind == attribute_kind::loading_url) {
    // Only a query or a fragment, after a part that fixes where the code comes from.
    const std::size_t query = static_cast<std::size_t>(
        std::find_if(parsed.begin(), parsed.end(), [](char c) { return c == '?' || c == '#'; }) -
        parsed.begin());
    if (query == parsed.size()) {
      return true;
    }
    const std::string_view before = parsed.substr(0, query);
    const std::size_t colon = before.find(':');
    const bool has_scheme =
        colon != std::string_view::npos && before.substr(0, colon).find('/') == std::string_view::npos;
    if (has_scheme && !starts_with_lower(before, "http:") && !starts_with_lower(before, "https:")) {
      return true;
    }
    return false;
  }
  return unsafe_start(parsed, value_unknown);
}

html_context::place html_context::where() const {
  if (foreign_lost) {
    return place::foreign;
  }
  if (in_tag()) {
    return place::tag;
  }
  switch (current) {
  case state::before_attribute_value:
  case state::unquoted_value: return place::unquoted_value;
  case state::quoted_value: return attribute_place();
  case state::element_text: return element_text_place();
  case state::comment: return comment_at == comment_part::text ? place::comment_text : place::comment;
  case state::bogus_comment: return place::comment_text;
  case state::markup_open: return place::comment;
  case state::cdata: return place::foreign;
  default: break;
  }
  if (!reference.empty()) {
    return in_foreign() ? place::foreign_reference : place::content_reference;
  }
  return in_foreign() ? place::foreign : place::content;
}

html_context::place html_context::attribute_place() const {
  const bool holds_url = kind == attribute_kind::url || kind == attribute_kind::loading_url;
  if (holds_url && unsafe_url_start()) {
    return place::unsafe_url_start;
  }
  if (kind == attribute_kind::script && attribute_script.lost()) {
    return place::handler_after_slash;
  }
  if (kind == attribute_kind::script && !attribute_script.in_string()) {
    switch (attribute_script.place()) {
    case script_scanner::value_place::comment: return place::handler_comment;
    case script_scanner::value_place::regex: return place::handler_regex;
    case script_scanner::value_place::unsure_slash: return place::handler_after_slash;
    case script_scanner::value_place::after_backslash: return place::handler_after_backslash;
    default: return place::handler_code;
    }
  }
  switch (kind) {
  case attribute_kind::style:
    return reference.empty() ? css_place(attribute_css, true) : place::style_attribute;
  case attribute_kind::srcset: return reference.empty() ? srcset_place() : place::srcset_attribute;
  case attribute_kind::srcdoc: return place::srcdoc_attribute;
  default: break;
  }
  if (!reference.empty()) {
    return place::attribute_reference;
  }
  if (in_foreign()) {
    return place::foreign_attribute;
  }
  if (holds_url) {
    std::string kept;
    return url_as_parsed(value_text, kept).empty() && kind == attribute_kind::url
               ? place::url_start
               : url_part(url_as_parsed(url_text, kept));
  }
  return kind == attribute_kind::script ? place::handler_string : place::attribute_value;
}

html_context::place html_context::element_text_place() const {
  // An element whose text is not HTML is never entered inside SVG or MathML.
  switch (element) {
  case text_kind::script:
    if (json_block) {
      switch (element_json.place()) {
      case json_scanner::value_place::value: return place::json_value;
      case json_scanner::value_place::string:
        return remembered_markup_start(true) ? place::script_markup_start : place::json_string;
      case json_scanner::value_place::other: return place::json_other;
      }
    }
    if (element_script.lost()) {
      return place::script_after_slash;
    }
    if (!element_script.in_string()) {
      switch (element_script.place()) {
      case script_scanner::value_place::comment: return place::script_comment;
      case script_scanner::value_place::regex: return place::script_regex;
      case script_scanner::value_place::unsure_slash: return place::script_after_slash;
      case script_scanner::value_place::after_backslash: return place::script_after_backslash;
      default: return place::script_code;
      }
    }
    return remembered_markup_start(true) ? place::script_markup_start : place::script_string;
  case text_kind::style: return css_place(element_css, false);
  case text_kind::noscript:
    // Refused wherever a reading with scripting off would find no element content.
    return noscript_reading->where() == place::content ? place::noscript_text : place::raw_text;
  case text_kind::title:
    if (remembered_markup_start(false)) {
      return place::title_markup_start;
    }
    return reference.empty() ? place::title_text : place::title_reference;
  case text_kind::raw:
  case text_kind::plaintext: break;
  }
  return place::raw_text;
}

html_context::place html_context::css_place(const css_scanner& scanner, bool in_attribute) const {
  if (in_foreign()) {
    return in_attribute ? place::foreign_attribute : place::foreign;
  }
  switch (scanner.place()) {
  case css_scanner::value_place::value:
  case css_scanner::value_place::string:
    if (!in_attribute && remembered_markup_start(true)) {
      // The value could complete the end tag of the <style>.
      return place::style_markup_start;
    }
    if (scanner.place() == css_scanner::value_place::value) {
      return in_attribute ? place::css_attribute_value : place::style_value;
    }
    return in_attribute ? place::css_attribute_string : place::style_string;
  case css_scanner::value_place::url: {
    std::string kept;
    const std::string_view parsed = url_as_parsed(scanner.url_text(), kept);
    if (parsed.empty() && !scanner.url_holds_value()) {
      return in_attribute ? place::css_attribute_url_start : place::style_url_start;
    }
    if (unsafe_start(parsed, scanner.url_holds_value())) {
      return in_attribute ? place::style_attribute : place::style_text;
    }
    return in_attribute ? place::css_attribute_url_rest : place::style_url_rest;
  }
  case css_scanner::value_place::other: break;
  }
  return in_attribute ? place::style_attribute : place::style_text;
}

html_context::place html_context::srcset_place() const {
  if (in_foreign()) {
    return place::foreign_attribute;
  }
  switch (srcset_at) {
  case srcset_part::before_url: return place::srcset_url_start;
  case srcset_part::url: {
    if (srcset_query) {
      return place::srcset_component;
    }
    std::string kept;
    return unsafe_start(url_as_parsed(srcset_url, kept), srcset_url.find(value_mark) != std::string::npos)
               ? place::srcset_attribute
               : place::srcset_url_rest;
  }
  case srcset_part::descriptors: break;
  }
  return place::srcset_attribute;
}

bool refuses_unquoted_value(std::string_view message) {
  return message.size() == messages::unsafe_value_prefix.size() + why::unquoted.size() &&
         message.substr(0, messages::unsafe_value_prefix.size()) == messages::unsafe_value_prefix &&
         message.substr(messages::unsafe_value_prefix.size()) == why::unquoted;
}

} // namespace tamro
