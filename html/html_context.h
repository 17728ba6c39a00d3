// The tracker of the HTML context of a template's text, followed as a browser reads it, so that
// every ${} is escaped for the place it stands in and the places where no escaping is safe are
// refused.
//
// The tracker is fed the text that a template writes, in the order of its text lines: literal
// text, each command (whose output is unknown text), and every C++ line, which must meet the
// text in element content. For
//
//   <a href="${page.link}" onclick="show('${page.name}')">${page.title}</a>
//
// the three values are written with escape_url, escape_script_string and escape; for
//
//   <a href="java${rest}">
//
// the value is refused with "Unsafe place for a value in HTML: the start of a URL".
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "html/css_scanner.h"
#include "html/html_bytes.h"
#include "html/json_scanner.h"
#include "html/script_scanner.h"

namespace tamro {

// The serializer calls that write a ${} value: HTML-escaped, as a whole URL, as the text of a
// JavaScript string, as a URL component (after the URL's "?" or "#", or in its host), in a URL's path
// (after a "/" of the template, or elsewhere), or as a script value in a script's code or a JSON data
// block (and in an event handler's code).
namespace serializer_calls {
constexpr std::string_view escape = "escape";
constexpr std::string_view escape_url = "escape_url";
constexpr std::string_view escape_script_string = "escape_script_string";
constexpr std::string_view escape_url_component = "escape_url_component";
constexpr std::string_view escape_url_path = "escape_url_path";
constexpr std::string_view escape_url_path_after_slash = "escape_url_path_after_slash";
constexpr std::string_view escape_script_value = "escape_script_value";
constexpr std::string_view escape_script_value_in_attribute = "escape_script_value_in_attribute";
constexpr std::string_view escape_css_value = "escape_css_value";
constexpr std::string_view escape_css_string = "escape_css_string";
constexpr std::string_view escape_css_url = "escape_css_url";
constexpr std::string_view escape_html_comment = "escape_html_comment";
constexpr std::string_view escape_srcset_url = "escape_srcset_url";
} // namespace serializer_calls

// What a character reference stands for, given from its "&" to its end (its ";" included, if any)
// and the byte after it, as a browser decodes it in text or in an attribute value.
std::string decode_reference(std::string_view literal, char next, bool in_attribute);

// The tracker of the HTML context.
class html_context {
public:
  // Takes literal text. Most of it, such as a line's end, is element content without a tag or a
  // character reference, which changes nothing.
  void text(std::string_view bytes) {
    unquoted_begin = std::string_view::npos;
    const char* const last = bytes.data() + bytes.size();
    const char* const found = current == state::content && reference.empty()
                                  ? html_bytes::find_markup(bytes.data(), last)
                                  : bytes.data();
    if (found != last) {
      read_text(bytes, found);
    }
  }
  // Takes a ${}: gives the serializer call that writes it, or throws parse_error where no escaping
  // is safe.
  std::string_view value();
  // Takes a $raw{}: the author's choice, never refused; the context stays as it was.
  void raw();
  // Takes a $call{}: allowed in element content only, else throws parse_error.
  void call();
  // Takes a C++ line, which must come in element content, else throws parse_error;
  // ends_function says that the line closes a member function's body.
  void cpp_line(bool ends_function);

  // Whether a value here stands in an unquoted attribute value, which is refused; whether the value
  // would begin it (right after the "=" and any blanks); and where in the text last taken such a
  // value began, if one did: what a fix that quotes the value needs.
  bool in_unquoted_value() const;
  bool before_value() const { return current == state::before_attribute_value; }
  std::size_t unquoted_value_begin() const { return unquoted_begin; }

  // The places that tell how a value, a call and a C++ line are taken (the table of html_places.cpp).
  enum class place : std::uint8_t {
    content,
    content_reference,
    tag,
    unquoted_value,
    attribute_value,
    attribute_reference,
    url_start,
    url_path,
    url_path_after_slash,
    url_component,
    unsafe_url_start,
    handler_string,
    handler_after_slash,
    handler_code,
    handler_comment,
    handler_regex,
    handler_after_backslash,
    style_attribute,
    css_attribute_value,
    css_attribute_string,
    css_attribute_url_start,
    css_attribute_url_rest,
    srcset_attribute,
    srcset_url_start,
    srcset_url_rest,
    srcset_component,
    srcdoc_attribute,
    foreign_attribute,
    script_string,
    script_markup_start,
    script_after_slash,
    script_code,
    script_comment,
    script_regex,
    script_after_backslash,
    json_value,
    json_string,
    json_other,
    style_text,
    style_value,
    style_string,
    style_url_start,
    style_url_rest,
    style_markup_start,
    title_text,
    title_markup_start,
    title_reference,
    raw_text,
    noscript_text,
    comment,
    comment_text,
    foreign,
    foreign_reference,
  };

private:
  enum class state : std::uint8_t {
    content,
    tag_open,
    end_tag_open,
    markup_open,
    tag_name,
    before_attribute_name,
    attribute_name,
    after_attribute_name,
    before_attribute_value,
    quoted_value,
    unquoted_value,
    self_closing,
    comment,
    bogus_comment,
    cdata,
    element_text,
  };
  // What the text of an element holds when it is not HTML.
  enum class text_kind : std::uint8_t { script, style, title, raw, plaintext, noscript };
  // What an attribute's value is.
  enum class attribute_kind : std::uint8_t { plain, url, loading_url, script, style, srcset, srcdoc };
  // Where a srcset's reading stands: before an image candidate's URL, in it, in its descriptors.
  enum class srcset_part : std::uint8_t { before_url, url, descriptors };

  // Takes the text from p on, where the text before p changed nothing.
  void read_text(std::string_view bytes, const char* p);
  void step(char c);
  // Takes the bytes of a tag from p on, up to its end or last, where the text taken begins at first.
  // Gives the first byte not taken.
  const char* tag_run(const char* first, const char* p, const char* last);
  // The first byte from p on that is no part of the run of element text or comment that p begins, the
  // run taken.
  const char* element_text_run(const char* p, const char* last);
  const char* comment_run(const char* p, const char* last);
  void step_tag(char c);
  void step_element_text(char c);
  void step_comment(char c);
  void step_comment_text(char c);
  void step_srcset(char c);
  // Refuses the CSS just read when it made a value written before it something else.
  void check_css_values(const css_scanner& css) const;
  place css_place(const css_scanner& scanner, bool in_attribute) const;
  place srcset_place() const;
  // The kind of an attribute's value, by the names of its element and of itself (in lower case).
  static attribute_kind kind_of_attribute(std::string_view tag, std::string_view attribute);
  void begin_attribute(char first);
  void end_attribute_name();
  void attribute_byte(char c);
  void end_attribute_value(char terminator);
  void decoded(std::string_view bytes);
  void finish_tag();
  // Finishes a start tag that may change how the text after it is read.
  void finish_start_tag();
  void finish_foreign_tag();
  bool in_foreign() const { return !foreign_open.empty() || foreign_lost; }
  void enter_text(text_kind kind, std::string_view name);
  // Takes a byte where character references count; false when the byte is not part of one.
  bool take_reference_byte(char c, bool in_attribute);
  // Whether the byte goes on the reference being read; the first byte from p on that does not, the
  // bytes before it taken.
  bool continues_reference(char c) const;
  const char* reference_run(const char* p, const char* last);
  // Ends the reference being read before the byte next; gives what it stands for.
  std::string end_reference(char next, bool in_attribute);
  void remember(char c);
  void remember(std::string_view run);
  bool remembered_end_tag(std::string_view name) const;
  bool remembered_markup_start(bool script) const;

  // Where the text stands now, as the table of places tells it apart.
  place where() const;
  place attribute_place() const;
  place element_text_place() const;
  // True when a value in a URL attribute's value would come before or inside its scheme, or where the
  // URL may load code.
  bool unsafe_url_start() const;
  bool in_tag() const;

  state current = state::content;
  // The element whose text is not HTML, and its name for its end tag.
  text_kind element = text_kind::raw;
  std::string element_name;
  // Inside a script: after "<!--", and after "<script" there (where "</script>" does not end it).
  std::uint8_t script_escape = 0;
  // The last bytes of the text of an element that is not HTML, in lower case.
  std::array<char, 16> recent{};
  std::size_t recent_size = 0;
  // The SVG and MathML elements open, by name from the outermost <svg> or <math> on; lost once the
  // tracker no longer follows the browser's tree (an HTML element or an integration point inside them,
  // an end tag that closes none of them), which it stays.
  std::vector<std::string> foreign_open;
  bool foreign_lost = false;

  // The tag being read.
  std::string tag;
  bool end_tag = false;
  bool self_closing_tag = false;
  // A <script> tag's type and language, decoded; absent, or holding unknown text.
  bool script_type_given = false;
  bool script_type_unknown = false;
  std::string script_type;
  bool script_language_given = false;
  std::string script_language;
  // "<!" and what follows it.
  std::string markup;
  // Where a comment's reading stands, as the tokenizer's comment states tell it: after its "<!--",
  // after that and a "-", in its text, after a "-", after "--", after "--!".
  enum class comment_part : std::uint8_t { start, start_dash, text, end_dash, end, end_bang };
  comment_part comment_at = comment_part::start;
  std::uint32_t cdata_brackets = 0;

  // Where in the text last taken an unquoted attribute value began; npos when none did.
  std::size_t unquoted_begin = std::string_view::npos;

  // The attribute being read.
  std::string attribute;
  attribute_kind kind = attribute_kind::plain;
  char quote = 0;
  // The value's decoded text before its first unknown text, for a URL or a script's type.
  std::string value_text;
  bool value_unknown = false;
  // A URL's decoded text with a mark for each value and raw value in it: what tells the part of the
  // URL that a value stands in.
  std::string url_text;
  bool collecting_type = false;
  bool collecting_language = false;
  script_scanner attribute_script;

  // A character reference being read, from its "&".
  std::string reference;

  script_scanner element_script;
  // A <script> whose text is JSON data (application/json or application/ld+json), and its reading.
  bool json_block = false;
  json_scanner element_json;
  // The readings of a <style>'s text and of a style attribute's value.
  css_scanner element_css;
  css_scanner attribute_css{true};
  // A srcset's reading: the part, the current candidate's URL (with a mark for each value) and whether
  // it has had a literal "?" or "#".
  srcset_part srcset_at = srcset_part::before_url;
  std::string srcset_url;
  bool srcset_query = false;
  // A <noscript>'s text as a browser with scripting off reads it: as HTML.
  std::unique_ptr<html_context> noscript_reading;
};

} // namespace tamro
