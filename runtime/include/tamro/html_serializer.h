// A serializer for generated templates that writes HTML: text and raw values are copied, escaped
// values get "&", "<", ">", '"' and "'" as entities, and exceptions reported by code translated with
// --report-exceptions are recorded.
//
//   std::string page;
//   {
//     auto serialize = tamro::make_html_serializer(tamro::in_place_string{page});
//     site::greeting(data, serialize).render();
//   }   // page now holds the rendered text
//
// Into a string there are two ways. Written in place (in_place_string), the string holds the rendered
// text once the serializer is finished (finish()) or destroyed; before that it holds the text so far
// followed by room of unspecified bytes, and it must not be changed. After finish() the string may be
// read and changed, and the pieces written next go after its end. This is the fast way: a piece is a
// copy into the room. Appended to (make_html_serializer(std::string&)), the string holds everything
// written after every call, at the cost of a call into the string for each piece; this suits a caller
// that reads or changes the string between calls. A serializer over a string written in place can be
// moved, not copied.
#pragma once

#include <cstddef>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "tamro/basic_serializer.h"
#include "tamro/char_output.h"
#include "tamro/css_escape.h"
#include "tamro/html_context_escape.h"
#include "tamro/html_escape.h"
#include "tamro/script_value.h"
#include "tamro/url_escape.h"

namespace tamro {

// The escaping of the HTML serializer.
struct html_escaping {
  template <typename TARGET_T> static void write(char_output<TARGET_T>& out, std::string_view text) {
    if constexpr (char_output<TARGET_T>::writes_in_place) {
      // Room for the most the value can need, written in one go.
      char* const to = out.make_room(html_escape_room(text.size()));
      out.advance_to(escape_html(text.data(), text.size(), to));
    } else {
      // A piece at a time through a buffer of known size.
      constexpr std::size_t piece = 512;
      char escaped[html_escape_room(piece)];
      for (std::size_t at = 0; at < text.size(); at += piece) {
        const std::string_view part = text.substr(at, piece);
        const char* const end = escape_html(part.data(), part.size(), escaped);
        out.append(std::string_view(escaped, static_cast<std::size_t>(end - escaped)));
      }
    }
  }
};

// --- The escapings of the other places of a page, which --html asks for ---

// A whole URL: HTML-escaped when its scheme runs no code, else replaced (see html_context_escape.h).
struct html_url_escaping {
  template <typename TARGET_T> static void write(char_output<TARGET_T>& out, std::string_view text) {
    html_escaping::write(out, is_safe_url(text) ? text : invalid_url);
  }
};

// The text of a JavaScript string literal.
struct script_string_escaping {
  template <typename TARGET_T> static void write(char_output<TARGET_T>& out, std::string_view text) {
    if constexpr (char_output<TARGET_T>::writes_in_place) {
      char* const to = out.make_room(script_string_escape_room(text.size()));
      out.advance_to(escape_script_string(text.data(), text.size(), to));
    } else {
      // A piece at a time through a buffer of known size; a piece never ends inside U+2028 or U+2029.
      constexpr std::size_t piece = 512;
      char escaped[script_string_escape_room(piece + 2)];
      for (std::size_t at = 0; at < text.size();) {
        std::size_t size = std::min(piece, text.size() - at);
        while (at + size < text.size() && size < piece + 2 &&
               static_cast<unsigned char>(text[at + size]) >= 0x80 &&
               static_cast<unsigned char>(text[at + size]) < 0xc0) {
          ++size;
        }
        const char* const end = escape_script_string(text.data() + at, size, escaped);
        out.append(std::string_view(escaped, static_cast<std::size_t>(end - escaped)));
        at += size;
      }
    }
  }
};

// Writes text through an escaping of the URL's parts (url_escape.h): ROOM_F gives the room for a
// number of bytes, ESCAPE_F escapes bytes into it and says whether they begin the value.
template <std::size_t (*ROOM_F)(std::size_t), typename ESCAPE_F, typename TARGET_T>
void write_url_part(char_output<TARGET_T>& out, std::string_view text, ESCAPE_F escape) {
  if constexpr (char_output<TARGET_T>::writes_in_place) {
    char* const to = out.make_room(ROOM_F(text.size()));
    out.advance_to(escape(text.data(), text.size(), true, to));
  } else {
    constexpr std::size_t piece = 512;
    char escaped[ROOM_F(piece)];
    for (std::size_t at = 0; at < text.size(); at += piece) {
      const std::string_view part = text.substr(at, piece);
      const char* const end = escape(part.data(), part.size(), at == 0, escaped);
      out.append(std::string_view(escaped, static_cast<std::size_t>(end - escaped)));
    }
  }
}

// A URL component: a value after the URL's first "?" or "#", or in its host.
struct url_component_escaping {
  template <typename TARGET_T> static void write(char_output<TARGET_T>& out, std::string_view text) {
    write_url_part<url_component_room>(out, text, [](const char* from, std::size_t size, bool, char* to) {
      return escape_url_component(from, size, to);
    });
  }
};

// A value in a URL's path; with SLASH_FIRST, after a "/" of the template.
template <bool SLASH_FIRST> struct url_path_escaping {
  template <typename TARGET_T> static void write(char_output<TARGET_T>& out, std::string_view text) {
    write_url_part<url_path_room>(out, text, [](const char* from, std::size_t size, bool first, char* to) {
      return escape_url_path(from, size, SLASH_FIRST && first, to);
    });
  }
};

// A value in a script's code: one JavaScript expression that is also JSON (script_value.h), with a
// blank on each side so that it cannot join the code around it; in an event handler, HTML-escaped too.
template <bool IN_ATTRIBUTE> struct script_value_escaping {
  template <typename TARGET_T, typename VALUE_T>
  static void write(char_output<TARGET_T>& out, const VALUE_T& value) {
    std::string json = " ";
    script_value_writer(json).write(value);
    json += ' ';
    if constexpr (IN_ATTRIBUTE) {
      html_escaping::write(out, json);
    } else {
      out.append(json);
    }
  }
};

// Writes text through an escaping that looks at the whole value (css_escape.h): ESCAPE_F escapes
// size bytes into the room that ROOM_F gives for them.
template <std::size_t (*ROOM_F)(std::size_t), char* (*ESCAPE_F)(const char*, std::size_t, char*),
          typename TARGET_T>
void write_whole(char_output<TARGET_T>& out, std::string_view text) {
  if constexpr (char_output<TARGET_T>::writes_in_place) {
    char* const to = out.make_room(ROOM_F(text.size()));
    out.advance_to(ESCAPE_F(text.data(), text.size(), to));
  } else {
    std::string escaped(ROOM_F(text.size()), '\0');
    const char* const end = ESCAPE_F(text.data(), text.size(), &escaped[0]);
    out.append(std::string_view(escaped.data(), static_cast<std::size_t>(end - escaped.data())));
  }
}

// The escapings of CSS, comments and srcset, each of the whole value.
template <std::size_t (*ROOM_F)(std::size_t), char* (*ESCAPE_F)(const char*, std::size_t, char*)>
struct whole_value_escaping {
  template <typename TARGET_T> static void write(char_output<TARGET_T>& out, std::string_view text) {
    write_whole<ROOM_F, ESCAPE_F>(out, text);
  }
};
using css_value_escaping = whole_value_escaping<css_value_room, escape_css_value>;
using css_string_escaping = whole_value_escaping<css_string_room, escape_css_string>;
using css_url_escaping = whole_value_escaping<css_url_room, escape_css_url>;
using html_comment_escaping = whole_value_escaping<html_comment_room, escape_html_comment>;
using srcset_url_escaping = whole_value_escaping<srcset_url_room, escape_srcset_url>;

// The HTML serializer over a target (see basic_serializer.h).
template <typename TARGET_T> class html_serializer : public basic_serializer<TARGET_T, html_escaping> {
public:
  explicit html_serializer(TARGET_T target) : basic_serializer<TARGET_T, html_escaping>(std::move(target)) {}

  // Writes a value that is a whole URL: as escape does when it has no scheme or one of http, https,
  // mailto and tel, else about:invalid#tamro. A raw_type is copied unchanged.
  template <typename VALUE_T> void escape_url(const VALUE_T& value) {
    this->template escape_with<html_url_escaping>(value);
  }

  // Writes a value that stands after a URL's first "?" or "#", or in its host, as a URL component: A-Z,
  // a-z, 0-9, "-", ".", "_" and "~" as they are, every other byte as "%XX" in capitals (which needs no
  // HTML escaping). A raw_type is copied unchanged.
  template <typename VALUE_T> void escape_url_component(const VALUE_T& value) {
    this->template escape_with<url_component_escaping>(value);
  }

  // Writes a value in a URL's path: as escape does, and "?", "#", "\", space, tab, line feed, form
  // feed and carriage return as "%XX". A raw_type is copied unchanged.
  template <typename VALUE_T> void escape_url_path(const VALUE_T& value) {
    this->template escape_with<url_path_escaping<false>>(value);
  }

  // Writes a value in a URL's path right after a "/" of the template: as escape_url_path does, and a
  // "/" that begins the value as "%2F", so that the path cannot begin with "//", which names a host.
  // A raw_type is copied unchanged.
  template <typename VALUE_T> void escape_url_path_after_slash(const VALUE_T& value) {
    this->template escape_with<url_path_escaping<true>>(value);
  }

  // Writes a value that stands in a script's code as one JavaScript expression that is also JSON,
  // with a blank on each side: numbers, true and false, null, strings, arrays and objects, by the value's
  // type (see script_value.h). A raw_type is copied unchanged.
  template <typename VALUE_T> void escape_script_value(const VALUE_T& value) {
    this->template write_typed_with<script_value_escaping<false>>(value);
  }

  // Writes a value that stands in the code of an event handler: as escape_script_value does, then
  // HTML-escaped, so that a string's quotes cannot end the attribute. A raw_type is copied unchanged.
  template <typename VALUE_T> void escape_script_value_in_attribute(const VALUE_T& value) {
    this->template write_typed_with<script_value_escaping<true>>(value);
  }

  // Writes a value that stands in a CSS property's value: as it is when every byte is an ASCII letter,
  // digit, space or one of ", . # % _ -", else tamro-unsafe-value. A raw_type is copied unchanged.
  template <typename VALUE_T> void escape_css_value(const VALUE_T& value) {
    this->template escape_with<css_value_escaping>(value);
  }

  // Writes a value inside a CSS string: every ASCII byte that is no letter or digit as "\", its
  // hexadecimal code and a blank, bytes from 0x80 on as they are. A raw_type is copied unchanged.
  template <typename VALUE_T> void escape_css_string(const VALUE_T& value) {
    this->template escape_with<css_string_escaping>(value);
  }

  // Writes a value that is a whole URL in CSS's url(): as escape_css_string does, about:invalid#tamro
  // in place of a URL whose scheme may run code. A raw_type is copied unchanged.
  template <typename VALUE_T> void escape_css_url(const VALUE_T& value) {
    this->template escape_with<css_url_escaping>(value);
  }

  // Writes a value in an HTML comment: as escape does, and "-" as "&#45;" and "!" as "&#33;". A
  // raw_type is copied unchanged.
  template <typename VALUE_T> void escape_html_comment(const VALUE_T& value) {
    this->template escape_with<html_comment_escaping>(value);
  }

  // Writes a value that is an image candidate's URL in a srcset: as escape_url does, with ASCII
  // whitespace and commas as "%XX". A raw_type is copied unchanged.
  template <typename VALUE_T> void escape_srcset_url(const VALUE_T& value) {
    this->template escape_with<srcset_url_escaping>(value);
  }

  // Writes a value as the text of a JavaScript string literal: "\", "'", '"', "`", "<", ">", "&", "$",
  // "{", "}", "/", control characters, U+2028 and U+2029 as escapes. A raw_type is copied unchanged.
  template <typename VALUE_T> void escape_script_string(const VALUE_T& value) {
    this->template escape_with<script_string_escaping>(value);
  }
};

// "tamro::html_serializer serialize(std::back_inserter(bytes));" takes the target's type.
template <typename TARGET_T> html_serializer(TARGET_T) -> html_serializer<TARGET_T>;

// A serializer that writes into a string in place: the string holds the text once the serializer is
// finished or destroyed.
inline html_serializer<in_place_string> make_html_serializer(in_place_string target) {
  return html_serializer<in_place_string>(target);
}

// A serializer that appends each piece to a string, which holds everything written after every call.
inline html_serializer<std::back_insert_iterator<std::string>> make_html_serializer(std::string& target) {
  return html_serializer<std::back_insert_iterator<std::string>>(std::back_inserter(target));
}

// A serializer that writes to an output stream.
inline html_serializer<std::ostreambuf_iterator<char>> make_html_serializer(std::ostream& target) {
  return html_serializer<std::ostreambuf_iterator<char>>(std::ostreambuf_iterator<char>(target));
}

} // namespace tamro
