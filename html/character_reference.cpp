// Character references as a browser decodes them in attribute values: numeric ones of any length,
// named ones with their ";", and the few that count without it.
//
//   &#106;  -> "j"     &#x2F -> "/"     &quot; -> "\""     &lt -> "<"     &eacute; -> U+FFFD here
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "html/html_bytes.h"
#include "html/html_context.h"
#include "reader/reader.h"

namespace tamro {

namespace {

using namespace html_bytes;

// The named character references that stand for ASCII text; every other one stands for a character
// beyond ASCII, which can end no quote, scheme or path.
struct named_reference {
  std::string_view name;
  std::string_view text;
};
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
  const bool hex = lower(digits[0]) == 'x';
  std::uint32_t code = 0;
  for (char c : digits.substr(hex ? 1 : 0)) {
    const std::uint32_t digit =
        is_digit(c) ? static_cast<std::uint32_t>(c - '0') : static_cast<std::uint32_t>(lower(c) - 'a' + 10);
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

} // namespace

bool html_context::continues_reference(char c) const {
  const std::string_view so_far = reference;
  if (so_far == "&") {
    return is_alphanumeric(c) || c == '#';
  }
  if (so_far == "&#") {
    return is_digit(c) || c == 'x' || c == 'X';
  }
  if (so_far[1] == '#') {
    return lower(so_far[2]) == 'x' ? is_hex_digit(c) : is_digit(c);
  }
  return is_alphanumeric(c) && so_far.size() < longest_reference;
}

const char* html_context::reference_run(const char* p, const char* last) {
  const char* const start = p;
  while (p != last && continues_reference(*p)) {
    reference += *p++;
  }
  if (current == state::element_text && p != start) {
    remember(std::string_view(start, static_cast<std::size_t>(p - start)));
  }
  return p;
}

bool html_context::take_reference_byte(char c, bool in_attribute) {
  if (reference.empty()) {
    if (c != '&') {
      return false;
    }
    reference = "&";
    return true;
  }
  if (continues_reference(c)) {
    reference += c;
    return true;
  }
  // A ";" ends the reference as part of it, except after "&", "&#" or "&#x".
  const std::string_view so_far = reference;
  const bool ends_with_semicolon = c == ';' && so_far != "&" && so_far != "&#" &&
                                   !(so_far[1] == '#' && so_far.size() == 3 && lower(so_far[2]) == 'x');
  if (ends_with_semicolon) {
    reference += ';';
  }
  if (in_attribute) {
    decoded(end_reference(c, in_attribute));
  } else {
    // What a reference in text stands for changes nothing of where the text stands.
    reference.clear();
  }
  if (!ends_with_semicolon && c == '&') {
    // The "&" that ends a reference starts the next one.
    reference = "&";
    return true;
  }
  return ends_with_semicolon;
}

std::string html_context::end_reference(char next, bool in_attribute) {
  std::string literal;
  literal.swap(reference);
  return decode_reference(literal, next, in_attribute);
}

std::string decode_reference(std::string_view literal, char next, bool in_attribute) {
  const bool semicolon = literal.back() == ';';
  const std::string_view body = literal.substr(1, literal.size() - 1 - (semicolon ? 1 : 0));
  if (body.empty() || body == "#" || equals_lower(body, "#x")) {
    return std::string(literal);
  }
  if (body[0] == '#') {
    return decode_number(body.substr(1));
  }
  if (semicolon) {
    for (const named_reference& known : ascii_references) {
      if (known.name == body) {
        return std::string(known.text);
      }
    }
    return std::string(replacement_character);
  }
  // Without its ";", only a few are decoded, and in an attribute not before "=".
  if (is_one_of(body, legacy_ascii_references) && !(in_attribute && next == '=')) {
    for (const named_reference& known : ascii_references) {
      if (known.name == body) {
        return std::string(known.text);
      }
    }
  }
  return std::string(literal);
}

} // namespace tamro
