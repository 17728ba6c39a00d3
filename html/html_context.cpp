// The HTML context tracker's reading of the text: a browser's reading of tags, attributes, comments
// and the elements whose text is not HTML, kept to what decides how a value is escaped (the
// decisions are in html_places.cpp, the character references in character_reference.cpp).
//
//   <p title="${a}">${b}</p>      -> a and b are escaped
//   <img src="${c}">              -> c is a URL
//   <script>var d = "${d}";       -> d is a script string
//   <p ${e}>                      -> "Unsafe place for a value in HTML: a tag"
#include <algorithm>
#include <array>
#include <cstring>

#include "html/html_bytes.h"
#include "html/html_context.h"
#include "reader/reader.h"

namespace tamro {

namespace {

using namespace html_bytes;

// Attributes whose value is a URL.
constexpr std::array<std::string_view, 19> url_attributes = {
    "href",       "src",      "action",   "formaction", "cite",       "poster", "data",
    "background", "longdesc", "manifest", "ping",       "icon",       "usemap", "codebase",
    "archive",    "classid",  "profile",  "xmlns",      "xlink:href",
};

// The types of a <script> whose text is JavaScript, in lower case.
constexpr std::array<std::string_view, 18> script_types = {
    "",
    "module",
    "application/ecmascript",
    "application/javascript",
    "application/x-ecmascript",
    "application/x-javascript",
    "text/ecmascript",
    "text/javascript",
    "text/javascript1.0",
    "text/javascript1.1",
    "text/javascript1.2",
    "text/javascript1.3",
    "text/javascript1.4",
    "text/javascript1.5",
    "text/jscript",
    "text/livescript",
    "text/x-ecmascript",
    "text/x-javascript",
};

// The HTML elements whose start tag ends SVG and MathML, where the browser goes on in HTML.
constexpr std::array<std::string_view, 45> foreign_breakouts = {
    "b",      "big",  "blockquote", "body",  "br",   "center", "code",    "dd",   "div",
    "dl",     "dt",   "em",         "embed", "h1",   "h2",     "h3",      "h4",   "h5",
    "h6",     "head", "hr",         "i",     "img",  "li",     "listing", "menu", "meta",
    "nobr",   "ol",   "p",          "pre",   "ruby", "s",      "small",   "span", "strong",
    "strike", "sub",  "sup",        "table", "tt",   "u",      "ul",      "var",  "font",
};

// The SVG and MathML elements whose text the browser reads as HTML again (their names in lower case).
constexpr std::array<std::string_view, 9> integration_points = {
    "foreignobject", "desc", "title", "annotation-xml", "mi", "mo", "mn", "ms", "mtext",
};

// The attribute kinds by name; loading says that the element loads code or sets the base from the URL.
bool loads_code(std::string_view tag, std::string_view attribute) {
  return (tag == "script" && attribute == "src") || (tag == "base" && attribute == "href") ||
         (tag == "link" && attribute == "href") || (tag == "object" && attribute == "data") ||
         (tag == "embed" && attribute == "src") || (tag == "iframe" && attribute == "src") ||
         (tag == "frame" && attribute == "src");
}

// The index of the first byte from i on for which stops is true, or the size.
template <typename STOPS_T> std::size_t skip_to(std::string_view bytes, std::size_t i, STOPS_T stops) {
  while (i < bytes.size() && !stops(bytes[i])) {
    ++i;
  }
  return i;
}

} // namespace

void html_context::text(std::string_view bytes) {
  unquoted_begin = std::string_view::npos;
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (reference.empty()) {
      // Runs of bytes that change nothing are passed over: element content changes only at a tag
      // or a character reference, a plain attribute value at its quote or a reference, a tag's or
      // an attribute's name at its end.
      if (current == state::content) {
        i = skip_to(bytes, i, [](char c) { return c == '<' || c == '&'; });
      } else if (current == state::quoted_value || current == state::unquoted_value) {
        // A value's bytes up to its end or a reference are decoded as they are, as a run.
        const std::size_t start = i;
        if (current == state::quoted_value) {
          const char closing = quote;
          i = skip_to(bytes, i, [closing](char c) { return c == closing || c == '&'; });
        } else {
          i = skip_to(bytes, i, [](char c) { return is_html_blank(c) || c == '>' || c == '&'; });
        }
        if (i != start) {
          decoded(bytes.substr(start, i - start));
        }
      } else if (current == state::before_attribute_name || current == state::after_attribute_name ||
                 current == state::before_attribute_value) {
        i = skip_to(bytes, i, [](char c) { return !is_html_blank(c); });
      } else if (current == state::tag_name || current == state::attribute_name) {
        std::string& name = current == state::tag_name ? tag : attribute;
        const std::size_t start = i;
        i = skip_to(bytes, i, [](char c) {
          return is_html_blank(c) || c == '/' || c == '>' || c == '=' || (c >= 'A' && c <= 'Z');
        });
        name.append(bytes.substr(start, i - start));
      }
      if (i == bytes.size()) {
        return;
      }
    }
    const bool value_may_begin = current == state::before_attribute_value;
    step(bytes[i++]);
    if (value_may_begin && current == state::unquoted_value) {
      unquoted_begin = i - 1;
    }
  }
}

void html_context::remember(char c) {
  if (recent_size == recent.size()) {
    std::memmove(recent.data(), recent.data() + 1, recent.size() - 1);
    --recent_size;
  }
  recent[recent_size++] = lower(c);
}

bool html_context::remembered_end_tag(std::string_view name) const {
  // "</" and the name, before the byte just remembered.
  const std::size_t size = name.size() + 2;
  if (recent_size < size + 1) {
    return false;
  }
  const char* const start = recent.data() + recent_size - 1 - size;
  return start[0] == '<' && start[1] == '/' && std::string_view(start + 2, name.size()) == name;
}

bool html_context::remembered_markup_start(bool script) const {
  // The text ends with "<", or "</" and letters, which a value could complete into the element's end
  // tag; in a script also "<" and letters, "<!" or "<!-", which change how its end is found.
  const std::string_view last(recent.data(), recent_size);
  std::size_t at = last.size();
  while (at > 0 && is_letter(last[at - 1])) {
    --at;
  }
  const bool letters = at != last.size();
  if (at >= 1 && last[at - 1] == '<' && (script || !letters)) {
    return true;
  }
  if (at >= 2 && last.substr(at - 2, 2) == "</") {
    return true;
  }
  return script && !letters &&
         ((at >= 2 && last.substr(at - 2) == "<!") || (at >= 3 && last.substr(at - 3) == "<!-"));
}

void html_context::enter_text(text_kind text, std::string_view name) {
  current = state::element_text;
  element = text;
  element_name = std::string(name);
  recent_size = 0;
  script_escape = 0;
  element_script = script_scanner{};
  json_block = false;
  element_json = json_scanner{};
  element_css = css_scanner{};
  noscript_reading.reset();
  if (text == text_kind::noscript) {
    noscript_reading = std::make_unique<html_context>();
  }
}

void html_context::step(char c) {
  switch (current) {
  case state::content:
    if (take_reference_byte(c, false)) {
      return;
    }
    if (c == '<') {
      current = state::tag_open;
    }
    return;
  case state::element_text: step_element_text(c); return;
  case state::comment:
  case state::bogus_comment:
  case state::cdata:
  case state::markup_open: step_comment(c); return;
  default: step_tag(c); return;
  }
}

void html_context::step_element_text(char c) {
  remember(c);
  const bool blank_or_end = is_html_blank(c) || c == '/' || c == '>';
  if (element == text_kind::script) {
    // A script's end is found as a browser finds it: "<!--" and "<script" inside it change that.
    const std::string_view last = std::string_view(recent.data(), recent_size);
    const auto ends_with = [last](std::string_view tail) {
      return last.size() >= tail.size() && last.substr(last.size() - tail.size()) == tail;
    };
    if (blank_or_end && remembered_end_tag("script")) {
      if (script_escape == 2) {
        script_escape = 1;
      } else {
        current = state::before_attribute_name;
        tag = "script";
        end_tag = true;
        self_closing_tag = false;
        step_tag(c);
        return;
      }
    } else if (blank_or_end && script_escape == 1 && last.size() >= 8 &&
               last.substr(last.size() - 8, 7) == "<script") {
      script_escape = 2;
    } else if (script_escape == 0 && ends_with("<!--")) {
      script_escape = 1;
    } else if (script_escape != 0 && ends_with("-->")) {
      script_escape = 0;
    }
    if (json_block) {
      element_json.take(c);
    } else {
      element_script.take(c);
    }
    return;
  }
  if (element == text_kind::title && take_reference_byte(c, false)) {
    return;
  }
  const bool ends = element != text_kind::plaintext && blank_or_end && remembered_end_tag(element_name);
  if (element == text_kind::style && !ends) {
    element_css.take(c);
    check_css_values(element_css);
  } else if (element == text_kind::noscript && !ends) {
    noscript_reading->step(c);
  }
  if (ends) {
    reference.clear();
    current = state::before_attribute_name;
    tag = element_name;
    end_tag = true;
    self_closing_tag = false;
    step_tag(c);
  }
}

void html_context::step_comment(char c) {
  switch (current) {
  case state::markup_open: {
    markup += c;
    constexpr std::string_view cdata_start = "[CDATA[";
    if (markup == "--") {
      current = state::comment;
      comment_at = comment_part::start;
    } else if (markup == "-") {
      return;
    } else if (!foreign_open.empty() && markup.size() <= cdata_start.size() &&
               cdata_start.substr(0, markup.size()) == markup) {
      if (markup.size() == cdata_start.size()) {
        current = state::cdata;
        cdata_brackets = 0;
      }
    } else {
      current = state::bogus_comment;
      step_comment(c);
    }
    return;
  }
  case state::bogus_comment:
    if (c == '>') {
      current = state::content;
    }
    return;
  case state::cdata:
    if (c == '>' && cdata_brackets >= 2) {
      current = state::content;
    }
    cdata_brackets = c == ']' ? cdata_brackets + 1 : 0;
    return;
  default: step_comment_text(c); return;
  }
}

void html_context::step_comment_text(char c) {
  // Only "-", "!" and ">" move a comment towards its end; "<!--" inside one changes nothing of where
  // it ends. "<!-->" and "<!--->" end where they begin, "--!>" ends a comment as "-->" does.
  switch (comment_at) {
  case comment_part::start:
  case comment_part::start_dash:
    if (c == '>') {
      current = state::content;
    } else if (c == '-') {
      comment_at = comment_at == comment_part::start ? comment_part::start_dash : comment_part::end;
    } else {
      comment_at = comment_part::text;
    }
    return;
  case comment_part::text:
    if (c == '-') {
      comment_at = comment_part::end_dash;
    }
    return;
  case comment_part::end_dash: comment_at = c == '-' ? comment_part::end : comment_part::text; return;
  case comment_part::end:
    if (c == '>') {
      current = state::content;
    } else if (c == '!') {
      comment_at = comment_part::end_bang;
    } else if (c != '-') {
      comment_at = comment_part::text;
    }
    return;
  case comment_part::end_bang:
    if (c == '>') {
      current = state::content;
    } else {
      comment_at = c == '-' ? comment_part::end_dash : comment_part::text;
    }
    return;
  }
}

void html_context::step_srcset(char c) {
  // Image candidates: a URL, which ends at a blank, then descriptors up to a comma; a URL that ends
  // with commas ends its candidate.
  const bool blank = is_html_blank(c);
  switch (srcset_at) {
  case srcset_part::before_url:
    if (!blank && c != ',') {
      srcset_at = srcset_part::url;
      srcset_url.assign(1, c);
      srcset_query = c == '?' || c == '#';
    }
    return;
  case srcset_part::url:
    if (blank) {
      srcset_at = !srcset_url.empty() && srcset_url.back() == ',' ? srcset_part::before_url
                                                                  : srcset_part::descriptors;
      return;
    }
    srcset_url += c;
    srcset_query = srcset_query || c == '?' || c == '#';
    return;
  case srcset_part::descriptors:
    if (c == ',') {
      srcset_at = srcset_part::before_url;
    }
    return;
  }
}

void html_context::check_css_values(const css_scanner& css) const {
  if (css.value_misread()) {
    throw parse_error(std::string(messages::unsafe_value_prefix).append("CSS"));
  }
}

void html_context::begin_attribute(char first) {
  current = state::attribute_name;
  attribute.clear();
  attribute.push_back(lower(first));
}

void html_context::end_attribute_name() {
  kind = attribute_kind::plain;
  collecting_type = false;
  collecting_language = false;
  if (attribute.size() >= 3 && attribute.size() <= 10 &&
      is_one_of(std::string_view(attribute), url_attributes)) {
    kind = loads_code(tag, attribute) ? attribute_kind::loading_url : attribute_kind::url;
  } else if (attribute.size() >= 2 && attribute[0] == 'o' && attribute[1] == 'n') {
    kind = attribute_kind::script;
  } else if (attribute == "style") {
    kind = attribute_kind::style;
  } else if (attribute == "srcset" || attribute == "imagesrcset") {
    kind = attribute_kind::srcset;
  } else if (attribute == "srcdoc") {
    kind = attribute_kind::srcdoc;
  } else if (tag == "script" && !end_tag && attribute == "type" && !script_type_given) {
    collecting_type = true;
    script_type_given = true;
  } else if (tag == "script" && !end_tag && attribute == "language" && !script_language_given) {
    collecting_language = true;
    script_language_given = true;
  }
  value_text.clear();
  value_unknown = false;
  url_text.clear();
  attribute_css = css_scanner{true};
  srcset_at = srcset_part::before_url;
  srcset_url.clear();
  srcset_query = false;
  attribute_script = script_scanner{};
}

void html_context::decoded(std::string_view bytes) {
  if (kind == attribute_kind::script) {
    for (char c : bytes) {
      attribute_script.take(c);
    }
  } else if (kind == attribute_kind::style) {
    for (char c : bytes) {
      attribute_css.take(c);
      check_css_values(attribute_css);
    }
  } else if (kind == attribute_kind::srcset) {
    for (char c : bytes) {
      step_srcset(c);
    }
  } else if (kind == attribute_kind::url || kind == attribute_kind::loading_url) {
    url_text.append(bytes);
    if (!value_unknown) {
      value_text.append(bytes);
    }
  } else if (!value_unknown && (collecting_type || collecting_language)) {
    value_text.append(bytes);
  }
}

void html_context::attribute_byte(char c) {
  if (!take_reference_byte(c, true)) {
    decoded(std::string_view(&c, 1));
  }
}

void html_context::end_attribute_value(char terminator) {
  if (!reference.empty()) {
    decoded(end_reference(terminator, true));
  }
  if (collecting_type) {
    script_type = value_text;
    script_type_unknown = value_unknown;
  } else if (collecting_language) {
    script_language = value_text;
  }
  collecting_type = false;
  collecting_language = false;
  kind = attribute_kind::plain;
}

void html_context::finish_tag() {
  current = state::content;
  if (in_foreign()) {
    finish_foreign_tag();
    return;
  }
  const std::string_view name = tag;
  // Most tags are none of those that change how the text after them is read.
  constexpr std::string_view special_first_letters = "mnpstx";
  const bool may_be_special =
      name.size() >= 3 && name.size() <= 9 &&
      (special_first_letters.find(name[0]) != std::string_view::npos || name[0] == 'i');
  if (!may_be_special && !script_type_given && !script_language_given) {
    return;
  }
  if (end_tag) {
    return;
  }
  bool is_script = false;
  bool is_module = false;
  bool is_json = false;
  if (name == "script") {
    // Without a type, a language names it; a type whose text is unknown may be anything.
    std::string type = script_type;
    if (!script_type_given && script_language_given && !script_language.empty()) {
      type = "text/" + script_language;
    }
    std::size_t first = 0;
    while (first < type.size() && is_html_blank(type[first])) {
      ++first;
    }
    std::size_t end = type.size();
    while (end > first && is_html_blank(type[end - 1])) {
      --end;
    }
    std::string lowered;
    for (char c : type.substr(first, end - first)) {
      lowered += lower(c);
    }
    is_script = !script_type_unknown && is_one_of(std::string_view(lowered), script_types);
    is_module = lowered == "module";
    is_json = !script_type_unknown && (lowered == "application/json" || lowered == "application/ld+json");
  }
  script_type_given = script_type_unknown = script_language_given = false;
  script_type.clear();
  script_language.clear();
  if (name == "script") {
    enter_text(is_script || is_json ? text_kind::script : text_kind::raw, name);
    element_script = script_scanner(is_module);
    json_block = is_json;
  } else if (name == "style") {
    enter_text(text_kind::style, name);
  } else if (name == "title" || name == "textarea") {
    enter_text(text_kind::title, name);
  } else if (name == "xmp" || name == "iframe" || name == "noembed" || name == "noframes") {
    enter_text(text_kind::raw, name);
  } else if (name == "noscript") {
    enter_text(text_kind::noscript, name);
  } else if (name == "plaintext") {
    enter_text(text_kind::plaintext, name);
  } else if ((name == "svg" || name == "math") && !self_closing_tag) {
    foreign_open.assign(1, std::string(name));
  }
}

void html_context::finish_foreign_tag() {
  // Inside SVG and MathML no element's text is other than markup; elements nest by name.
  script_type_given = script_type_unknown = script_language_given = false;
  script_type.clear();
  script_language.clear();
  if (foreign_lost) {
    return;
  }
  if (end_tag) {
    // An end tag closes the nearest open element of its name and those inside it; one that closes none
    // of them, and </p> and </br>, the browser takes by HTML's rules.
    const auto open = std::find(foreign_open.rbegin(), foreign_open.rend(), tag);
    if (open == foreign_open.rend() || tag == "p" || tag == "br") {
      foreign_lost = true;
    } else {
      foreign_open.erase(std::prev(open.base()), foreign_open.end());
    }
    return;
  }
  if (is_one_of(std::string_view(tag), foreign_breakouts) ||
      is_one_of(std::string_view(tag), integration_points)) {
    foreign_lost = true;
  } else if (!self_closing_tag) {
    foreign_open.push_back(tag);
  }
}

void html_context::step_tag(char c) {
  switch (current) {
  case state::tag_open:
    if (is_letter(c)) {
      current = state::tag_name;
      tag.clear();
      tag.push_back(lower(c));
      end_tag = false;
      self_closing_tag = false;
    } else if (c == '!') {
      current = state::markup_open;
      markup.clear();
    } else if (c == '/') {
      current = state::end_tag_open;
    } else if (c == '?') {
      current = state::bogus_comment;
    } else {
      // The "<" was text.
      current = state::content;
      step(c);
    }
    return;
  case state::end_tag_open:
    if (is_letter(c)) {
      current = state::tag_name;
      tag.clear();
      tag.push_back(lower(c));
      end_tag = true;
      self_closing_tag = false;
    } else if (c == '>') {
      current = state::content;
    } else {
      current = state::bogus_comment;
    }
    return;
  case state::tag_name:
    if (is_html_blank(c)) {
      current = state::before_attribute_name;
    } else if (c == '/') {
      current = state::self_closing;
    } else if (c == '>') {
      finish_tag();
    } else {
      tag += lower(c);
    }
    return;
  case state::before_attribute_name:
    if (is_html_blank(c)) {
      return;
    }
    if (c == '/' || c == '>') {
      current = state::after_attribute_name;
      step_tag(c);
      return;
    }
    begin_attribute(c);
    return;
  case state::attribute_name:
    if (is_html_blank(c) || c == '/' || c == '>') {
      current = state::after_attribute_name;
      step_tag(c);
    } else if (c == '=') {
      end_attribute_name();
      current = state::before_attribute_value;
    } else {
      attribute += lower(c);
    }
    return;
  case state::after_attribute_name:
    if (is_html_blank(c)) {
      return;
    }
    if (c == '/') {
      current = state::self_closing;
    } else if (c == '=') {
      // The name was ended by blanks; its kind was taken then.
      end_attribute_name();
      current = state::before_attribute_value;
    } else if (c == '>') {
      finish_tag();
    } else {
      begin_attribute(c);
    }
    return;
  case state::before_attribute_value:
    if (is_html_blank(c)) {
      return;
    }
    if (c == '"' || c == '\'') {
      current = state::quoted_value;
      quote = c;
    } else if (c == '>') {
      end_attribute_value(c);
      finish_tag();
    } else {
      current = state::unquoted_value;
      attribute_byte(c);
    }
    return;
  case state::quoted_value:
    if (c == quote) {
      end_attribute_value(c);
      current = state::before_attribute_name;
    } else {
      attribute_byte(c);
    }
    return;
  case state::unquoted_value:
    if (is_html_blank(c)) {
      end_attribute_value(c);
      current = state::before_attribute_name;
    } else if (c == '>') {
      end_attribute_value(c);
      finish_tag();
    } else {
      attribute_byte(c);
    }
    return;
  case state::self_closing:
    if (c == '>') {
      self_closing_tag = true;
      finish_tag();
    } else {
      current = state::before_attribute_name;
      step_tag(c);
    }
    return;
  default: return;
  }
}

} // namespace tamro
