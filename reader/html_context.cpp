// The HTML context tracker: a browser's reading of tags, attributes, comments, the elements whose
// text is not HTML and character references, kept to what decides how a value is escaped.
//
//   <p title="${a}">${b}</p>      -> a and b are escaped
//   <img src="${c}">              -> c is a URL
//   <script>var d = "${d}";       -> d is a script string
//   <p ${e}>                      -> "Unsafe place for a value in HTML: a tag"
#include <algorithm>
#include <array>
#include <cstring>

#include "reader/html_context.h"
#include "reader/reader.h"

namespace tamro {

namespace {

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
// The reasons from here on come from call_refusal() and open_part(); value_refusal() returns none
// of them, since a value may stand in such places under conditions that a call or a C++ line does
// not get.
constexpr std::string_view attribute_value = "an attribute value";
constexpr std::string_view url = "a URL";
constexpr std::string_view script_string = "a script string";
constexpr std::string_view title = "a title or textarea";
constexpr std::string_view script = "a script";
constexpr std::string_view style = "a style";
} // namespace why

// Changes ASCII letters only and asks no locale, so the bytes of UTF-8 sequences pass through
// unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alphanumeric(char c) { return is_letter(c) || is_digit(c); }
bool is_hex_digit(char c) { return is_digit(c) || (lower(c) >= 'a' && lower(c) <= 'f'); }
// The blanks of HTML's tokenizer: tab, line feed, form feed, carriage return and space.
bool is_html_blank(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// Lowers only `text`: `lower_name` must already be in lower case, as a capital in it could never
// match.
bool equals_lower(std::string_view text, std::string_view lower_name) {
  if (text.size() != lower_name.size()) {
    return false;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (lower(text[i]) != lower_name[i]) {
      return false;
    }
  }
  return true;
}

// Compares exactly, case included. Callers lower the name first where case does not count; for
// character references it does count, which is why their lists hold both "lt" and "LT".
template <std::size_t n> bool is_one_of(std::string_view name, const std::array<std::string_view, n>& names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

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

// The named character references that stand for ASCII text; every other one stands for a character
// beyond ASCII, which can end no quote, scheme or path.
struct named_reference {
  // Without the "&" and the ";".
  std::string_view name;
  std::string_view text;
};
// Searched by exact name from the front. The last entries, from "nbsp" on, stand for text beyond
// ASCII and give their own UTF-8 bytes, where an unlisted name ended by ";" gives the replacement
// character.
constexpr std::array<named_reference, 51> ascii_references = {{
    {"Tab", "\t"},
    {"NewLine", "\n"},
    {"excl", "!"},
    {"quot", "\""},
    {"QUOT", "\""},
    {"num", "#"},
    {"dollar", "$"},
    {"percnt", "%"},
    {"amp", "&"},
    {"AMP", "&"},
    {"apos", "'"},
    {"lpar", "("},
    {"rpar", ")"},
    {"ast", "*"},
    {"midast", "*"},
    {"plus", "+"},
    {"comma", ","},
    {"period", "."},
    {"sol", "/"},
    {"colon", ":"},
    {"semi", ";"},
    {"lt", "<"},
    {"LT", "<"},
    {"equals", "="},
    {"gt", ">"},
    {"GT", ">"},
    {"quest", "?"},
    {"commat", "@"},
    {"lsqb", "["},
    {"lbrack", "["},
    {"bsol", "\\"},
    {"rsqb", "]"},
    {"rbrack", "]"},
    {"Hat", "^"},
    {"lowbar", "_"},
    {"UnderBar", "_"},
    {"grave", "`"},
    {"DiacriticalGrave", "`"},
    {"lcub", "{"},
    {"lbrace", "{"},
    {"verbar", "|"},
    {"vert", "|"},
    {"VerticalLine", "|"},
    {"rcub", "}"},
    {"rbrace", "}"},
    {"fjlig", "fj"},
    {"nbsp", "\xC2\xA0"},
    {"NoBreak", "\xE2\x81\xA0"},
    {"ZeroWidthSpace", "\xE2\x80\x8B"},
    {"lsquo", "\xE2\x80\x98"},
    {"rsquo", "\xE2\x80\x99"},
}};

// The references that a browser decodes without their ";" and stand for ASCII.
constexpr std::array<std::string_view, 8> legacy_ascii_references = {"amp", "AMP", "lt",   "LT",
                                                                     "gt",  "GT",  "quot", "QUOT"};

// What a reference stands for when it is not one a browser knows ASCII for.
constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

// Names longer than this are no character reference a browser knows.
constexpr std::size_t longest_reference = 40;

// Expects a code point of at most 0x10FFFF that is no surrogate, which decode_number() checks
// before the call. U+00E9 takes the second branch: 0xC0 | 3 and 0x80 | 0x29 give the bytes C3 A9.
void append_utf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Decodes a numeric reference's digits ("106" or "x6A"); out-of-range numbers give U+FFFD.
std::string decode_number(std::string_view digits) {
  // `digits` must not be empty; end_reference() returns "&#" and "&#x" as literal text before it
  // gets here.
  const bool hex = lower(digits[0]) == 'x';
  std::uint32_t code = 0;
  for (char c : digits.substr(hex ? 1 : 0)) {
    const std::uint32_t digit =
        is_digit(c) ? static_cast<std::uint32_t>(c - '0') : static_cast<std::uint32_t>(lower(c) - 'a' + 10);
    // Holding the code at 0x110000 keeps a long run of digits from wrapping round to a valid
    // character: the largest product, 0x110000 * 16 + 15, still fits 32 bits, and once there the
    // code stays there. "x6A" goes 6, then 6 * 16 + 10 = 106, which is "j".
    code = std::min<std::uint32_t>(code * (hex ? 16 : 10) + digit, 0x110000);
  }
  std::string out;
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    out = replacement_character;
  } else {
    append_utf8(out, code);
  }
  return out;
}

// The attribute kinds by name; loading says that the element loads code or sets the base from the URL.
bool loads_code(std::string_view tag, std::string_view attribute) {
  // Expects both names in lower case, as step_tag() and begin_attribute() gather them. A pair
  // listed here gets the stricter branch of url_refusal(), so a new element that loads code from a
  // URL belongs in this list.
  return (tag == "script" && attribute == "src") || (tag == "base" && attribute == "href") ||
         (tag == "link" && attribute == "href") || (tag == "object" && attribute == "data") ||
         (tag == "embed" && attribute == "src") || (tag == "iframe" && attribute == "src") ||
         (tag == "frame" && attribute == "src");
}

// A URL as the URL parser reads it: without leading controls and blanks, and without tabs and line
// ends anywhere.
std::string url_as_parsed(std::string_view text) {
  // The cast matters where char is signed: without it the bytes of UTF-8 sequences would be
  // negative and be dropped as controls. A line feed, a blank and "java", a tab, "script:" come
  // out as "javascript:", so a scheme cannot hide behind blanks.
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

bool starts_with_lower(std::string_view text, std::string_view lower_prefix) {
  return text.size() >= lower_prefix.size() &&
         equals_lower(text.substr(0, lower_prefix.size()), lower_prefix);
}

// The index of the first byte from i on for which stops is true, or the size.
template <typename STOPS_T> std::size_t skip_to(std::string_view bytes, std::size_t i, STOPS_T stops) {
  while (i < bytes.size() && !stops(bytes[i])) {
    ++i;
  }
  return i;
}

[[noreturn]] void refuse(std::string_view prefix, std::string_view reason) {
  throw parse_error(std::string(prefix).append(reason));
}

} // namespace

// --- What the commands and C++ lines may do where they stand ---

value_escape html_context::value() {
  // The check comes before any change, so a refused value leaves the context as it was.
  const std::string_view refusal = value_refusal();
  if (!refusal.empty()) {
    refuse(messages::unsafe_value_prefix, refusal);
  }
  // Its text is unknown: a URL is no longer empty or known after it.
  value_unknown = true;
  // value_text still holds just the known text before the first value. If a plain URL has none,
  // the value supplies the URL's start, scheme included, and gets the URL escape; after a prefix
  // such as "/item/" the HTML escape is enough. A loading URL gets here only with a "?" or "#"
  // before the value.
  if (current == state::quoted_value &&
      (kind == attribute_kind::url || kind == attribute_kind::loading_url)) {
    return url_as_parsed(value_text).empty() && kind == attribute_kind::url ? value_escape::url
                                                                            : value_escape::html;
  }
  // True for a string in a script element and for one in an event handler attribute alike; both
  // get the script escape.
  return in_script_string() ? value_escape::script_string : value_escape::html;
}

void html_context::raw() {
  // The context stays as it was; only what a URL or a script's type holds becomes unknown.
  value_unknown = true;
}

// Changes no state: a call is allowed only where the context is plain element content, and the
// text after it is read on from there.
void html_context::call() {
  const std::string_view refusal = call_refusal();
  if (!refusal.empty()) {
    refuse(messages::unsafe_call_prefix, refusal);
  }
}

// Both uses apply the same test; `ends_function` selects only the wording of the message. Elements
// that are open do not count, only a tag, attribute value, comment, special text or foreign
// content that is still unfinished.
void html_context::cpp_line(bool ends_function) {
  const std::string_view open = open_part();
  if (!open.empty()) {
    refuse(ends_function ? messages::open_at_function_end_prefix : messages::open_at_cpp_line_prefix, open);
  }
}

// The three states of an attribute's value are left out on purpose: value_refusal() and
// open_part() give them reasons of their own, and a quoted value may hold a value.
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

// finish_tag() enters element text only at foreign depth 0, so the depth test here restates that
// rule. An attribute's string is tracked by a scanner of its own, which starts afresh with each
// attribute value.
bool html_context::in_script_string() const {
  if (current == state::element_text && element == text_kind::script && foreign_depth == 0) {
    return element_script.in_string();
  }
  return current == state::quoted_value && kind == attribute_kind::script && attribute_script.in_string();
}

// Judges the known text before the value; an empty result lets the value stand. It is called only
// in a quoted value of one of the two URL kinds.
std::string_view html_context::url_refusal() const {
  const std::string url = url_as_parsed(value_text);
  if (kind == attribute_kind::loading_url) {
    // Only a query or a fragment, after a part that fixes where the code comes from.
    const std::size_t query = url.find_first_of("?#");
    // A "src" of a script passes with "/app.js?v=" before the value, because the path is already
    // fixed, but not with "/app" or nothing, where the value could choose what is loaded.
    if (query == std::string::npos) {
      return why::url_start;
    }
    const std::string_view before = std::string_view(url).substr(0, query);
    // A ":" after a "/" belongs to the path, so "/a:b?x=" has no scheme. "data:text/plain,a?" has
    // one that is neither http nor https, and is refused.
    const std::size_t colon = before.find(':');
    const bool has_scheme =
        colon != std::string_view::npos && before.substr(0, colon).find('/') == std::string_view::npos;
    if (has_scheme && !starts_with_lower(before, "http:") && !starts_with_lower(before, "https:")) {
      return why::url_start;
    }
    return {};
  }
  // With nothing before it the value is the whole start of the URL, which value() answers with the
  // URL escape. After an earlier value the text may be empty too, but then the start is unknown
  // and the checks below refuse it, as for the second of two adjacent values.
  if (url.empty() && !value_unknown) {
    return {};
  }
  // These schemes are complete, colon included, so nothing that follows can turn them into another
  // one.
  for (std::string_view scheme : {"http:", "https:", "mailto:", "tel:"}) {
    if (starts_with_lower(url, scheme)) {
      return {};
    }
  }
  // A relative URL: a "/", "?" or "#" before any ":" of the known text.
  const std::size_t first = url.find_first_of(":/?#");
  // "/a", "?q=" and "#top" can no longer become a scheme. "foo" has none of the four characters,
  // and a value starting with ":" would make it one, so it is refused, as is "javascript:", whose
  // first such character is the colon.
  if (first != std::string::npos && url[first] != ':') {
    return {};
  }
  return why::url_start;
}

// The first matching reason wins, so the order decides which message is given when several apply.
// The special places come first; a half-read character reference and foreign content come last and
// catch what the earlier checks let pass.
std::string_view html_context::value_refusal() const {
  const bool quoted_attribute = current == state::quoted_value;
  const bool element_text_here = current == state::element_text && foreign_depth == 0;
  const bool script_element = element_text_here && element == text_kind::script;
  // Only script strings and titles need the check for half-written markup: the other kinds of
  // element text are refused further down whatever they end with.
  const bool markup_may_follow =
      (script_element && element_script.in_string()) || (element_text_here && element == text_kind::title);
  if (in_tag() || (markup_may_follow && remembered_markup_start(script_element))) {
    return why::tag;
  }
  // A value right after "=" would itself become an unquoted attribute value, so that state is
  // refused together with the unquoted one.
  if (current == state::before_attribute_value || current == state::unquoted_value) {
    return why::unquoted;
  }
  // A URL that passes is not accepted yet: the checks for a pending reference and for foreign
  // content below still apply to it.
  if (quoted_attribute && (kind == attribute_kind::url || kind == attribute_kind::loading_url)) {
    const std::string_view url = url_refusal();
    if (!url.empty()) {
      return url;
    }
  }
  // Covers code in a script element and in an event handler attribute; inside a string literal of
  // either the value is let through to the checks below.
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
  // After "&am" or "&#5" the value's first characters could complete the reference and change what
  // the text before it means.
  if (!reference.empty()) {
    return why::reference;
  }
  // The depth rises only when the start tag is finished, so a plain quoted attribute of the
  // outermost "svg" tag is not refused here, while those of the elements inside it are.
  if (foreign_depth > 0) {
    return why::foreign;
  }
  return {};
}

// Stricter than value_refusal(): a call is also refused in the quoted attributes, script strings
// and titles that take values, which leaves plain element content as the one place for it.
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
    // The other kinds of element text were refused above, so what is not a script here is a title
    // or textarea.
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

// --- Reading the text ---

void html_context::text(std::string_view bytes) {
  // All that is known about the position is kept in members, so the text may arrive in pieces cut
  // anywhere, even inside a tag's name or a reference.
  std::size_t i = 0;
  while (i < bytes.size()) {
    // While a reference is pending each byte may continue or end it, so nothing may be skipped
    // then.
    if (reference.empty()) {
      // Runs of bytes that change nothing are passed over: element content changes only at a tag
      // or a character reference, a plain attribute value at its quote or a reference, a tag's or
      // an attribute's name at its end.
      if (current == state::content) {
        i = skip_to(bytes, i, [](char c) { return c == '<' || c == '&'; });
      } else if (current == state::quoted_value && kind == attribute_kind::plain && !collecting_type &&
                 !collecting_language) {
        // The values of "type" and "language" have the plain kind too, but are excluded above
        // because finish_tag() needs their text.
        const char closing = quote;
        i = skip_to(bytes, i, [closing](char c) { return c == closing || c == '&'; });
      } else if (current == state::tag_name || current == state::attribute_name) {
        std::string& name = current == state::tag_name ? tag : attribute;
        const std::size_t start = i;
        // Capitals stop the run so that step_tag() lowers them one at a time, which keeps the
        // gathered name in lower case. A "=" ends an attribute's name; in a tag's name step_tag()
        // just appends it.
        i = skip_to(bytes, i, [](char c) {
          return is_html_blank(c) || c == '/' || c == '>' || c == '=' || (c >= 'A' && c <= 'Z');
        });
        name.append(bytes.substr(start, i - start));
      }
      // The run reached the end of this piece; without the return, the step below would read past
      // it.
      if (i == bytes.size()) {
        return;
      }
    }
    step(bytes[i++]);
  }
}

// Returns true when `c` was used up by the reference, and false when the caller must still handle
// it: in "&lt<" the second "<" ends the reference and must open a tag as well. The text gathered
// so far stays in `reference`, which is empty when none is pending.
bool html_context::take_reference_byte(char c, bool in_attribute) {
  if (reference.empty()) {
    if (c != '&') {
      return false;
    }
    reference = "&";
    return true;
  }
  const std::string_view so_far = reference;
  bool continues = false;
  bool ends_with_semicolon = false;
  if (so_far == "&") {
    continues = is_alphanumeric(c) || c == '#';
  } else if (so_far == "&#") {
    continues = is_digit(c) || c == 'x' || c == 'X';
  } else if (so_far[1] == '#') {
    // The third character exists, because "&#" alone was handled by the branch before.
    const bool hex = lower(so_far[2]) == 'x';
    continues = hex ? is_hex_digit(c) : is_digit(c);
    // "&#x;" has no digits, so its ";" does not belong to it: the "&#x" stays literal text and the
    // ";" is left to the caller.
    ends_with_semicolon = c == ';' && !(hex && so_far.size() == 3);
  } else {
    // Without the limit a long run of letters after a "&" would be gathered whole. At the limit
    // the reference ends without a ";" and is kept as it was written.
    continues = is_alphanumeric(c) && so_far.size() < longest_reference;
    ends_with_semicolon = c == ';';
  }
  if (continues) {
    reference += c;
    return true;
  }
  if (ends_with_semicolon) {
    reference += ';';
  }
  // The decoded text matters only in attributes, where it can hold a scheme or a quote of a
  // script. In element content and titles the reference just had to be passed over.
  const std::string text = end_reference(c, in_attribute);
  if (in_attribute) {
    decoded(text);
  }
  return ends_with_semicolon;
}

// `next` is the byte after the reference, or the ";" that ended it. The swap empties `reference`,
// which is what marks it as no longer pending, and leaves the text to decode in `literal`.
std::string html_context::end_reference(char next, bool in_attribute) {
  std::string literal;
  literal.swap(reference);
  const bool semicolon = literal.back() == ';';
  const std::string_view body = std::string_view(literal).substr(1, literal.size() - 1 - (semicolon ? 1 : 0));
  if (body.empty() || body == "#" || equals_lower(body, "#x")) {
    return literal;
  }
  // Digits are decoded with or without a ";": both "&#106;" and "&#106" give "j".
  if (body[0] == '#') {
    return decode_number(body.substr(1));
  }
  if (semicolon) {
    for (const named_reference& known : ascii_references) {
      if (known.name == body) {
        return std::string(known.text);
      }
    }
    // An unlisted name such as "&eacute;" becomes one character that can be no quote, colon or
    // slash, so its real value need not be known.
    return std::string(replacement_character);
  }
  // Without its ";", only a few are decoded, and in an attribute not before "=".
  if (is_one_of(body, legacy_ascii_references) && !(in_attribute && next == '=')) {
    // Decodes "&lt" at the end of an attribute's value, while in "?a=1&lt=2" the "=" after it
    // keeps "&lt" as the parameter name it is.
    for (const named_reference& known : ascii_references) {
      if (known.name == body) {
        return std::string(known.text);
      }
    }
  }
  return literal;
}

// Keeps the last bytes of element text in a fixed window, lowered so that tags match in any case.
// The window must hold "</", the longest element name and one byte more, 11 bytes for
// "</textarea>", or that element's end would never be found.
void html_context::remember(char c) {
  if (recent_size == recent.size()) {
    // The ranges overlap, which memmove allows and memcpy does not.
    std::memmove(recent.data(), recent.data() + 1, recent.size() - 1);
    --recent_size;
  }
  recent[recent_size++] = lower(c);
}

// The caller must have remembered the byte after the name and checked that it ends a name; this
// looks only at what stands before it. For "script" the size is 8, so the comparison starts 9
// bytes back, at the "<" of "</script>".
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
  // Walks back over the trailing letters, so that `at` is where they begin. In a title, "a </ti"
  // stops after the "/" and is refused, but "a <b" passes, because only an end tag has a meaning
  // there.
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

// Starts from a clean slate: bytes remembered from an earlier element could otherwise complete an
// end tag here. The name is copied because it is a view of `tag`, which the next tag overwrites.
void html_context::enter_text(text_kind text, std::string_view name) {
  current = state::element_text;
  element = text;
  element_name = std::string(name);
  recent_size = 0;
  // 0 is ordinary script text, 1 is after "<!--", and 2 is after a "<script" within that, where
  // the next "</script" leads back to 1 and does not end the element.
  script_escape = 0;
  element_script = script_scanner{};
}

// Takes one byte in the current state. A handler that finds that the byte belongs to the next
// state changes `current` and passes the same byte on.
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
  // Must come first: the tests below expect `c` to be the last byte of the window.
  remember(c);
  const bool blank_or_end = is_html_blank(c) || c == '/' || c == '>';
  if (element == text_kind::script) {
    // A script's end is found as a browser finds it: "<!--" and "<script" inside it change that.
    const std::string_view last = std::string_view(recent.data(), recent_size);
    const auto ends_with = [last](std::string_view tail) {
      return last.size() >= tail.size() && last.substr(last.size() - tail.size()) == tail;
    };
    if (blank_or_end && remembered_end_tag("script")) {
      // In "<!--<script>a</script>b</script>" the count goes 1, 2, then back to 1 at the first end
      // tag, and only the second one ends the element.
      if (script_escape == 2) {
        script_escape = 1;
      } else {
        // The end tag's name is already read, so reading goes on just after it, and `c` is passed
        // along as the first byte there: a ">" finishes the tag at once, and a blank may be
        // followed by attributes.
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
      // The dashes of "<!--" may serve for the "-->" as well: "<!-->" goes to 1 and straight back
      // to 0.
      script_escape = 0;
    }
    // The scanner gets the bytes of these markers too, as they are part of the script's text; only
    // the byte that ends the end tag's name is kept from it.
    element_script.take(c);
    return;
  }
  // Titles and textareas are the element text in which references are decoded. A byte used up by
  // one is never a blank, "/" or ">", so returning here cannot miss an end tag.
  if (element == text_kind::title && take_reference_byte(c, false)) {
    return;
  }
  // Plaintext has no end tag, so once it is entered the state is never left.
  if (element != text_kind::plaintext && blank_or_end && remembered_end_tag(element_name)) {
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
    // Gathers what follows "<!" until it is clear which construct it starts; step_tag() empties it
    // at the "!".
    markup += c;
    constexpr std::string_view cdata_start = "[CDATA[";
    if (markup == "--") {
      current = state::comment;
      // "<!-->" and "<!--->" end where they begin.
      comment_dashes = 2;
      comment_bang = false;
    } else if (markup == "-") {
      return;
    } else if (foreign_depth > 0 && markup.size() <= cdata_start.size() &&
               cdata_start.substr(0, markup.size()) == markup) {
      if (markup.size() == cdata_start.size()) {
        current = state::cdata;
        cdata_brackets = 0;
      }
    } else {
      // The byte is read again as part of the comment because it may already be its end, as in
      // "<!>". A doctype comes here at its first letter and is skipped up to its ">".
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
    // Counts brackets in a row, so "]]]>" ends the section as well as "]]>"; another byte sets the
    // count back to 0.
    if (c == '>' && cdata_brackets >= 2) {
      current = state::content;
    }
    cdata_brackets = c == ']' ? cdata_brackets + 1 : 0;
    return;
  default:
    // Ends at "-->" and at "--!>". After "--!" a further byte other than ">" clears the mark, so
    // "--!x>" stays inside the comment.
    if (c == '>' && (comment_dashes >= 2 || comment_bang)) {
      current = state::content;
      return;
    }
    if (c == '!' && comment_dashes >= 2) {
      comment_bang = true;
      comment_dashes = 0;
      return;
    }
    comment_dashes = c == '-' ? comment_dashes + 1 : 0;
    comment_bang = false;
    return;
  }
}

void html_context::begin_attribute(char first) {
  current = state::attribute_name;
  // The first byte is taken whatever it is, so a stray "=" or quote where a name should begin
  // becomes part of a name, as in HTML's tokenizer.
  attribute.assign(1, lower(first));
}

// Runs only when a "=" follows the name, so an attribute without a value never sets a kind. It
// must run before the first byte of the value, since it clears what the previous value left
// behind.
void html_context::end_attribute_name() {
  kind = attribute_kind::plain;
  collecting_type = false;
  collecting_language = false;
  // The bounds are the lengths of the shortest and longest names in the list, "src" and
  // "formaction", and spare the search for other names. A longer or shorter entry needs them
  // changed, or it is never found.
  if (attribute.size() >= 3 && attribute.size() <= 10 &&
      is_one_of(std::string_view(attribute), url_attributes)) {
    kind = loads_code(tag, attribute) ? attribute_kind::loading_url : attribute_kind::url;
  } else if (attribute.size() >= 2 && attribute[0] == 'o' && attribute[1] == 'n') {
    kind = attribute_kind::script;
  } else if (attribute == "style") {
    kind = attribute_kind::style;
  } else if (attribute == "srcset") {
    kind = attribute_kind::srcset;
  } else if (attribute == "srcdoc") {
    kind = attribute_kind::srcdoc;
  } else if (tag == "script" && !end_tag && attribute == "type" && !script_type_given) {
    // Only the first "type" with a value is collected; a duplicate is read as a plain attribute,
    // just as browsers keep the first of two.
    collecting_type = true;
    script_type_given = true;
  } else if (tag == "script" && !end_tag && attribute == "language" && !script_language_given) {
    collecting_language = true;
    script_language_given = true;
  }
  value_text.clear();
  value_unknown = false;
  attribute_script = script_scanner{};
}

void html_context::decoded(std::string_view bytes) {
  if (kind == attribute_kind::script) {
    // The scanner gets the decoded text, as the script engine does: in an event handler "&#39;"
    // opens a string just like a written apostrophe.
    for (char c : bytes) {
      attribute_script.take(c);
    }
  } else if (!value_unknown && (kind == attribute_kind::url || kind == attribute_kind::loading_url ||
                                collecting_type || collecting_language)) {
    // Nothing is added once a value has been written, so value_text remains the known text before
    // the first one, which url_refusal() and value() rely on.
    value_text.append(bytes);
  }
}

void html_context::attribute_byte(char c) {
  // A reference that `c` ends without belonging to it has been passed to decoded() by then, so its
  // text goes in before `c`.
  if (!take_reference_byte(c, true)) {
    decoded(std::string_view(&c, 1));
  }
}

void html_context::end_attribute_value(char terminator) {
  // A reference may be cut off by the value's end, as "&amp" before the closing quote. The
  // terminator is never "=", so the references that need no ";" are decoded here.
  if (!reference.empty()) {
    decoded(end_reference(terminator, true));
  }
  if (collecting_type) {
    // Kept until finish_tag(), because whether the element holds a script is known only when all
    // of its attributes are read.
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
  const std::string_view name = tag;
  // Most tags are none of those that change how the text after them is read.
  constexpr std::string_view special_first_letters = "mnpstx";
  // The bounds and first letters cover the names compared below, from "svg" to "plaintext". A name
  // added there must fit them too, or the function returns before reaching it.
  const bool may_be_special =
      name.size() >= 3 && name.size() <= 9 &&
      (special_first_letters.find(name[0]) != std::string_view::npos || name[0] == 'i');
  if (!may_be_special && !script_type_given && !script_language_given) {
    return;
  }
  if (end_tag) {
    // One depth counts "svg" and "math" together, and it never goes below 0, so a stray end tag
    // has no effect.
    if (foreign_depth > 0 && (name == "svg" || name == "math")) {
      --foreign_depth;
    }
    return;
  }
  bool is_script = false;
  if (name == "script") {
    // Without a type, a language names it; a type whose text is unknown may be anything.
    std::string type = script_type;
    if (!script_type_given && script_language_given && !script_language.empty()) {
      // "JavaScript" gives "text/JavaScript", which is lowered below and found in the list. With
      // neither attribute the type is the empty text, which is listed as well.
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
    // A type that is unknown or not listed, such as "application/json", makes the element raw
    // text, where values are refused.
    is_script = !script_type_unknown && is_one_of(std::string_view(lowered), script_types);
  }
  // Reset before the returns below, so that the next script tag does not inherit this one's type.
  script_type_given = script_type_unknown = script_language_given = false;
  script_type.clear();
  script_language.clear();
  // Inside SVG or MathML a "style" or "title" does not switch the reading to element text: its
  // content is read as markup, and only the nesting is counted.
  if (foreign_depth > 0) {
    if ((name == "svg" || name == "math") && !self_closing_tag) {
      ++foreign_depth;
    }
    return;
  }
  // A "/" before the ">" does not close these elements in HTML, so self_closing_tag is asked only
  // for "svg" and "math".
  if (name == "script") {
    enter_text(is_script ? text_kind::script : text_kind::raw, name);
  } else if (name == "style") {
    enter_text(text_kind::style, name);
  } else if (name == "title" || name == "textarea") {
    enter_text(text_kind::title, name);
  } else if (name == "xmp" || name == "iframe" || name == "noembed" || name == "noframes" ||
             name == "noscript") {
    enter_text(text_kind::raw, name);
  } else if (name == "plaintext") {
    enter_text(text_kind::plaintext, name);
  } else if ((name == "svg" || name == "math") && !self_closing_tag) {
    foreign_depth = 1;
  }
}

void html_context::step_tag(char c) {
  switch (current) {
  case state::tag_open:
    if (is_letter(c)) {
      current = state::tag_name;
      tag.assign(1, lower(c));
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
      // The byte is read again as content, because it may be a "&" or another "<": in "<<b>" the
      // second "<" opens the tag.
      step(c);
    }
    return;
  case state::end_tag_open:
    if (is_letter(c)) {
      current = state::tag_name;
      tag.assign(1, lower(c));
      end_tag = true;
      self_closing_tag = false;
    } else if (c == '>') {
      current = state::content;
    } else {
      // "</" before anything but a letter or ">" starts a comment that runs to the next ">". The
      // byte itself is no ">", so it need not be read again.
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
      // Passed on as if a name had just ended, so that "/" and ">" are handled in one place.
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
      // An attribute with "=" but no value, as in "title=>": its empty value is ended properly
      // before the tag is.
      end_attribute_value(c);
      finish_tag();
    } else {
      current = state::unquoted_value;
      attribute_byte(c);
    }
    return;
  case state::quoted_value:
    // Compares the byte as written, so a "&quot;" inside the value goes to decoded() and does not
    // end it.
    if (c == quote) {
      end_attribute_value(c);
      // No blank is required after the closing quote: in a="1"b="2" the "b" begins the next
      // attribute.
      current = state::before_attribute_name;
    } else {
      attribute_byte(c);
    }
    return;
  case state::unquoted_value:
    // A "/" does not end an unquoted value, so the one in "href=/a/" stays part of the URL.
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
      // A "/" that is not followed by ">" has no effect; the byte after it is read as though a
      // blank stood there.
      current = state::before_attribute_name;
      step_tag(c);
    }
    return;
  default: return;
  }
}

} // namespace tamro
