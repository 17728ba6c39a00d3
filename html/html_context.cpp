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
#include <cstdint>
#include <cstring>

#include "html/html_bytes.h"
#include "html/html_context.h"
#include "reader/reader.h"

namespace tamro {

namespace {

using namespace html_bytes;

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

// The bytes that end a run of a tag's or an attribute's name.
constexpr std::array<bool, 256> name_ends = [] {
  std::array<bool, 256> ends{};
  for (char c : std::string_view("\t\n\f\r />=")) {
    ends[static_cast<unsigned char>(c)] = true;
  }
  return ends;
}();

// The first byte from p on for which stops is true, or last.
template <typename STOPS_T> const char* skip_to(const char* p, const char* last, STOPS_T stops) {
  while (p != last && !stops(*p)) {
    ++p;
  }
  return p;
}

} // namespace

void html_context::read_text(std::string_view bytes, const char* p) {
  const char* const first = bytes.data();
  const char* const last = first + bytes.size();
  // Runs of bytes that change nothing but what is kept of them are taken at once; a tag is read by
  // tag_run; the other bytes, and every byte of a character reference, are stepped one by one.
  while (p != last) {
    if (!reference.empty()) {
      p = reference_run(p, last);
      if (p == last) {
        return;
      }
      step(*p++);
      continue;
    }
    switch (current) {
    case state::content:
      // Element content changes only at a tag or a character reference.
      p = find_markup(p, last);
      if (p == last) {
        return;
      }
      if (*p == '<') {
        current = state::tag_open;
        p = tag_run(first, p + 1, last);
        continue;
      }
      break;
    case state::tag_open:
    case state::end_tag_open:
    case state::tag_name:
    case state::before_attribute_name:
    case state::attribute_name:
    case state::after_attribute_name:
    case state::before_attribute_value:
    case state::quoted_value:
    case state::unquoted_value:
    case state::self_closing: p = tag_run(first, p, last); continue;
    case state::element_text:
      p = element_text_run(p, last);
      if (p == last) {
        return;
      }
      break;
    case state::comment:
    case state::bogus_comment:
    case state::cdata:
      p = comment_run(p, last);
      if (p == last) {
        return;
      }
      break;
    case state::markup_open: break;
    }
    step(*p++);
  }
}

const char* html_context::tag_run(const char* first, const char* p, const char* last) {
  // The usual course of a tag, its name, then attributes with a name, "=" and a quoted value, goes
  // from state to state here without a return to the loop of text; what is unusual is stepped by
  // step_tag, as is every byte of a character reference. Ends at the end of the text or of the tag.
  while (p != last) {
    if (!reference.empty()) {
      // A reference is read in an attribute value; the "<" of a tag that was text may have begun one
      // in element content.
      if (current != state::quoted_value && current != state::unquoted_value) {
        return p;
      }
      p = reference_run(p, last);
      if (p == last) {
        return p;
      }
      step_tag(*p++);
      continue;
    }
    switch (current) {
    case state::tag_open:
    case state::end_tag_open:
      if (!is_letter(*p)) {
        if (*p == '/' && current == state::tag_open) {
          current = state::end_tag_open;
          ++p;
          continue;
        }
        step_tag(*p++);
        continue;
      }
      // The run of the name takes its first letter.
      end_tag = current == state::end_tag_open;
      self_closing_tag = false;
      tag.clear();
      current = state::tag_name;
      [[fallthrough]];
    case state::tag_name:
      // A name ends at a blank, "/" or ">"; its bytes are kept in lower case. "=" is part of it.
      while (p != last && !name_ends[static_cast<unsigned char>(*p)]) {
        tag.push_back(lower(*p++));
      }
      if (p == last) {
        return p;
      }
      if (*p == '>') {
        ++p;
        finish_tag();
        return p;
      }
      if (!is_html_blank(*p)) {
        step_tag(*p++);
        continue;
      }
      ++p;
      current = state::before_attribute_name;
      [[fallthrough]];
    case state::before_attribute_name:
      p = skip_to(p, last, [](char c) { return !is_html_blank(c); });
      if (p == last) {
        return p;
      }
      if (*p == '>') {
        ++p;
        finish_tag();
        return p;
      }
      if (*p == '/') {
        step_tag(*p++);
        continue;
      }
      begin_attribute(*p++);
      [[fallthrough]];
    case state::attribute_name:
      while (p != last && !name_ends[static_cast<unsigned char>(*p)]) {
        attribute.push_back(lower(*p++));
      }
      if (p == last) {
        return p;
      }
      if (*p != '=') {
        step_tag(*p++);
        continue;
      }
      ++p;
      end_attribute_name();
      current = state::before_attribute_value;
      [[fallthrough]];
    case state::before_attribute_value:
      p = skip_to(p, last, [](char c) { return !is_html_blank(c); });
      if (p == last) {
        return p;
      }
      if (*p != '"' && *p != '\'') {
        step_tag(*p++);
        if (current == state::unquoted_value) {
          unquoted_begin = static_cast<std::size_t>(p - 1 - first);
        }
        continue;
      }
      current = state::quoted_value;
      quote = *p++;
      [[fallthrough]];
    case state::quoted_value: {
      // A value's bytes up to its end or a reference are decoded as they are, as a run.
      const char* const start = p;
      const char closing = quote;
      p = skip_to(p, last, [closing](char c) { return c == closing || c == '&'; });
      if (p != start) {
        decoded(std::string_view(start, static_cast<std::size_t>(p - start)));
      }
      if (p == last) {
        return p;
      }
      if (*p != closing) {
        step_tag(*p++);
        continue;
      }
      end_attribute_value(*p++);
      current = state::before_attribute_name;
      continue;
    }
    case state::unquoted_value: {
      const char* const start = p;
      p = skip_to(p, last, [](char c) { return is_html_blank(c) || c == '>' || c == '&'; });
      if (p != start) {
        decoded(std::string_view(start, static_cast<std::size_t>(p - start)));
      }
      if (p == last) {
        return p;
      }
      step_tag(*p++);
      continue;
    }
    case state::after_attribute_name:
      p = skip_to(p, last, [](char c) { return !is_html_blank(c); });
      if (p == last) {
        return p;
      }
      step_tag(*p++);
      continue;
    case state::self_closing: step_tag(*p++); continue;
    default: return p;
    }
  }
  return p;
}

const char* html_context::element_text_run(const char* p, const char* last) {
  // The text of a title, a textarea, a noscript or raw text changes where it stands only at a
  // reference (in a title or textarea) or at a blank, "/" or ">", which may end its end tag; the bytes
  // before are remembered. A script's and a style's bytes are each read by their scanner.
  if (element == text_kind::script || element == text_kind::style) {
    return p;
  }
  const bool references = element == text_kind::title;
  const char* const start = p;
  while (p != last && !(is_html_blank(*p) || *p == '/' || *p == '>' || (references && *p == '&'))) {
    ++p;
  }
  if (p != start) {
    const std::string_view run(start, static_cast<std::size_t>(p - start));
    remember(run);
    if (element == text_kind::noscript) {
      noscript_reading->text(run);
    }
  }
  return p;
}

const char* html_context::comment_run(const char* p, const char* last) {
  // In a comment's text only "-" moves it towards its end; a bogus comment ends at ">", CDATA at "]]>".
  switch (current) {
  case state::comment:
    if (comment_at == comment_part::text) {
      return skip_to(p, last, [](char c) { return c == '-'; });
    }
    return p;
  case state::bogus_comment: return skip_to(p, last, [](char c) { return c == '>'; });
  case state::cdata: {
    const char* const end = skip_to(p, last, [](char c) { return c == ']' || c == '>'; });
    if (end != p) {
      cdata_brackets = 0;
    }
    return end;
  }
  default: return p;
  }
}

void html_context::remember(std::string_view run) {
  // The last bytes of the run, after those kept before it that still fit.
  if (run.size() > recent.size()) {
    run.remove_prefix(run.size() - recent.size());
  }
  const std::size_t kept = std::min(recent_size, recent.size() - run.size());
  std::memmove(recent.data(), recent.data() + recent_size - kept, kept);
  for (std::size_t i = 0; i < run.size(); ++i) {
    recent[kept + i] = lower(run[i]);
  }
  recent_size = kept + run.size();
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

html_context::attribute_kind html_context::kind_of_attribute(std::string_view tag,
                                                             std::string_view attribute) {
  struct named_kind {
    std::string_view name;
    attribute_kind kind;
  };
  // The attributes whose value is not plain text, by name; an attribute whose name begins with "on"
  // holds a script.
  static constexpr named_kind kinds[] = {
      {"href", attribute_kind::url},       {"src", attribute_kind::url},
      {"action", attribute_kind::url},     {"formaction", attribute_kind::url},
      {"cite", attribute_kind::url},       {"poster", attribute_kind::url},
      {"data", attribute_kind::url},       {"background", attribute_kind::url},
      {"longdesc", attribute_kind::url},   {"manifest", attribute_kind::url},
      {"ping", attribute_kind::url},       {"icon", attribute_kind::url},
      {"usemap", attribute_kind::url},     {"codebase", attribute_kind::url},
      {"archive", attribute_kind::url},    {"classid", attribute_kind::url},
      {"profile", attribute_kind::url},    {"xmlns", attribute_kind::url},
      {"xlink:href", attribute_kind::url}, {"style", attribute_kind::style},
      {"srcset", attribute_kind::srcset},  {"imagesrcset", attribute_kind::srcset},
      {"srcdoc", attribute_kind::srcdoc},
  };
  // The URLs that load code or set the base of the page's URLs, by element.
  constexpr std::string_view loading[][2] = {
      {"script", "src"}, {"base", "href"},  {"link", "href"}, {"object", "data"},
      {"embed", "src"},  {"iframe", "src"}, {"frame", "src"},
  };
  // The first letters of the names of the table, by size: most attributes are told plain by it alone.
  static constexpr auto first_letters = [] {
    std::array<std::uint32_t, 16> letters{};
    for (const named_kind& named : kinds) {
      letters[named.name.size()] |= 1u << (named.name[0] - 'a');
    }
    return letters;
  }();
  if (attribute.size() >= 2 && attribute[0] == 'o' && attribute[1] == 'n') {
    return attribute_kind::script;
  }
  if (attribute.size() >= first_letters.size() || attribute[0] < 'a' || attribute[0] > 'z' ||
      (first_letters[attribute.size()] & (1u << (attribute[0] - 'a'))) == 0) {
    return attribute_kind::plain;
  }
  for (const named_kind& named : kinds) {
    if (named.name.size() != attribute.size() || named.name[0] != attribute[0] || named.name != attribute) {
      continue;
    }
    if (named.kind == attribute_kind::url) {
      for (const auto& pair : loading) {
        if (pair[0] == tag && pair[1] == attribute) {
          return attribute_kind::loading_url;
        }
      }
    }
    return named.kind;
  }
  return attribute_kind::plain;
}

void html_context::end_attribute_name() {
  kind = kind_of_attribute(tag, attribute);
  collecting_type = false;
  collecting_language = false;
  if (kind == attribute_kind::plain && !end_tag && std::string_view(tag) == "script") {
    if (std::string_view(attribute) == "type" && !script_type_given) {
      collecting_type = true;
      script_type_given = true;
    } else if (std::string_view(attribute) == "language" && !script_language_given) {
      collecting_language = true;
      script_language_given = true;
    }
  }
  value_text.clear();
  value_unknown = false;
  url_text.clear();
  // The readings of a style, a srcset and a handler are asked only in a value of their own kind.
  if (kind == attribute_kind::style) {
    attribute_css = css_scanner{true};
  } else if (kind == attribute_kind::srcset) {
    srcset_at = srcset_part::before_url;
    srcset_url.clear();
    srcset_query = false;
  } else if (kind == attribute_kind::script) {
    attribute_script = script_scanner{};
  }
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
  // Most tags are none of those that change how the text after them is read.
  const std::string_view name = tag;
  const char initial = name.empty() ? '\0' : name[0];
  const bool may_be_special = name.size() >= 3 && name.size() <= 9 &&
                              (initial == 'i' || initial == 'm' || initial == 'n' || initial == 'p' ||
                               initial == 's' || initial == 't' || initial == 'x');
  if (end_tag || (!may_be_special && !script_type_given && !script_language_given)) {
    return;
  }
  finish_start_tag();
}

void html_context::finish_start_tag() {
  const std::string_view name = tag;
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
