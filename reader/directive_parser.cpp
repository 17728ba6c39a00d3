// The parsers of the class and member directives. The words they find, and the bytes that
// their errors name, are views into the directive's text.
//
//   $class page : layout      -> name "page", parent_name "layout"
//   $member ns::badge top     -> class_name "ns::badge", name "top"
#include <algorithm>
#include <array>

#include "reader/line_parsers.h"

namespace tamro {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Index of the first blank at or after `from`, or the text's size. Loops rather than
// find_first_of and find_first_not_of, which search the set of blanks once per byte: a
// member's class name may be millions of bytes long.
std::size_t end_of_word(std::string_view text, std::size_t from) {
  while (from < text.size() && !is_blank(text[from])) {
    ++from;
  }
  return std::min(from, text.size());
}

// Index of the first byte that is no blank at or after `from`, or npos.
std::size_t next_non_blank(std::string_view text, std::size_t from) {
  while (from < text.size() && is_blank(text[from])) {
    ++from;
  }
  return from < text.size() ? from : std::string_view::npos;
}

// True when only blanks, or nothing, stand at or after `from`.
bool only_blanks_from(std::string_view text, std::size_t from) {
  return next_non_blank(text, from) == std::string_view::npos;
}

// The keywords of C++ up to C++20, alternative tokens included, in sorted order.
constexpr std::array<std::string_view, 92> keywords = {
    "alignas",     "alignof",  "and",        "and_eq",    "asm",       "auto",         "bitand",
    "bitor",       "bool",     "break",      "case",      "catch",     "char",         "char16_t",
    "char32_t",    "char8_t",  "class",      "co_await",  "co_return", "co_yield",     "compl",
    "concept",     "const",    "const_cast", "consteval", "constexpr", "constinit",    "continue",
    "decltype",    "default",  "delete",     "do",        "double",    "dynamic_cast", "else",
    "enum",        "explicit", "export",     "extern",    "false",     "float",        "for",
    "friend",      "goto",     "if",         "inline",    "int",       "long",         "mutable",
    "namespace",   "new",      "noexcept",   "not",       "not_eq",    "nullptr",      "operator",
    "or",          "or_eq",    "private",    "protected", "public",    "register",     "reinterpret_cast",
    "requires",    "return",   "short",      "signed",    "sizeof",    "static",       "static_assert",
    "static_cast", "struct",   "switch",     "template",  "this",      "thread_local", "throw",
    "true",        "try",      "typedef",    "typeid",    "typename",  "union",        "unsigned",
    "using",       "virtual",  "void",       "volatile",  "wchar_t",   "while",        "xor",
    "xor_eq",
};

bool begins_name(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// True for one unqualified name that is no keyword.
bool is_identifier(std::string_view name) {
  if (name.empty() || !begins_name(name[0])) {
    return false;
  }
  for (char c : name) {
    if (!begins_name(c) && !(c >= '0' && c <= '9')) {
      return false;
    }
  }
  return !std::binary_search(keywords.begin(), keywords.end(), name);
}

// Under the strict checks, throws the message followed by the name unless it is a C++ name.
void check_name(const reader_state& state, std::string_view name, bool qualified, std::string_view message) {
  if (state.strict && !is_cpp_name(name, qualified)) {
    throw parse_error(std::string(message).append(name), name);
  }
}

// The characters that stand where none may, from `from` on: up to the last byte that is no blank.
std::string_view trailing(std::string_view text, std::size_t from) {
  return without_trailing_blanks(text.substr(from));
}

} // namespace

std::string_view without_trailing_blanks(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && is_blank(text[end - 1])) {
    --end;
  }
  return text.substr(0, end);
}

bool is_cpp_name(std::string_view name, bool qualified) {
  if (!qualified) {
    return is_identifier(name);
  }
  if (name.substr(0, 2) == "::") {
    name.remove_prefix(2);
  }
  while (true) {
    const std::size_t separator = name.find("::");
    if (!is_identifier(name.substr(0, separator))) {
      return false;
    }
    if (separator == std::string_view::npos) {
      return true;
    }
    name.remove_prefix(separator + 2);
  }
}

class_words parse_class_directive(const reader_state& state, std::string_view directive) {
  if (state.class_open) {
    throw parse_error(messages::class_inside_class, without_trailing_blanks(directive));
  }
  constexpr std::size_t after_keyword = 6; // "$class"
  if (only_blanks_from(directive, after_keyword)) {
    throw parse_error(messages::no_class_name, without_trailing_blanks(directive));
  }
  const std::size_t begin = next_non_blank(directive, after_keyword);
  const std::size_t end = end_of_word(directive, begin);
  class_words words;
  words.name = directive.substr(begin, end - begin);
  if (end < directive.size()) {
    try {
      words.parent_name = parse_parent_clause(directive.substr(end));
    } catch (const parse_error& error) {
      // A clause without a parent's name is about the directive as a whole.
      if (!error.names_bytes()) {
        throw parse_error(error.message(), without_trailing_blanks(directive));
      }
      throw;
    }
  }
  check_name(state, words.name, false, messages::invalid_class_name_prefix);
  if (!words.parent_name.empty()) {
    check_name(state, words.parent_name, true, messages::invalid_parent_name_prefix);
  }
  return words;
}

std::string_view parse_parent_clause(std::string_view clause) {
  const std::size_t colon = next_non_blank(clause, 0);
  if (colon == std::string_view::npos) {
    return {};
  }
  if (clause[colon] != ':') {
    throw parse_error(messages::no_colon_after_class_name,
                      clause.substr(colon, end_of_word(clause, colon) - colon));
  }
  if (only_blanks_from(clause, colon + 1)) {
    throw parse_error(messages::no_parent_class_name);
  }
  const std::size_t begin = next_non_blank(clause, colon + 1);
  const std::size_t end = end_of_word(clause, begin);
  if (!only_blanks_from(clause, end)) {
    throw parse_error(messages::trailing_after_parent_name, trailing(clause, next_non_blank(clause, end)));
  }
  return clause.substr(begin, end - begin);
}

std::optional<std::size_t> parent_name_begin(std::string_view directive) {
  constexpr std::size_t after_keyword = 6; // "$class"
  const std::size_t name = next_non_blank(directive, after_keyword);
  if (name == std::string_view::npos) {
    return std::nullopt;
  }
  const std::size_t name_end = end_of_word(directive, name);
  const std::size_t colon = next_non_blank(directive, name_end);
  if (colon == std::string_view::npos || directive[colon] != ':') {
    return std::nullopt;
  }
  const std::size_t parent = next_non_blank(directive, colon + 1);
  if (parent == std::string_view::npos) {
    return directive.size();
  }
  // A blank after the parent's name: the cut is past it.
  return end_of_word(directive, parent) == directive.size() ? std::optional<std::size_t>(parent)
                                                            : std::nullopt;
}

std::optional<std::size_t> member_class_begin(std::string_view directive) {
  constexpr std::size_t after_keyword = 7; // "$member"
  if (directive.size() <= after_keyword || !is_blank(directive[after_keyword])) {
    return std::nullopt;
  }
  const std::size_t name = next_non_blank(directive, after_keyword);
  if (name == std::string_view::npos) {
    return directive.size();
  }
  return end_of_word(directive, name) == directive.size() ? std::optional<std::size_t>(name) : std::nullopt;
}

member_words find_member_words(const reader_state& state, std::string_view directive) {
  if (!state.class_open) {
    throw parse_error(messages::member_outside_class, without_trailing_blanks(directive));
  }
  constexpr std::size_t after_keyword = 7; // "$member"
  if (only_blanks_from(directive, after_keyword)) {
    throw parse_error(messages::no_member_class_name, without_trailing_blanks(directive));
  }
  const std::size_t class_begin = next_non_blank(directive, after_keyword);
  const std::size_t class_end = end_of_word(directive, class_begin);
  if (only_blanks_from(directive, class_end)) {
    throw parse_error(messages::no_member_name, without_trailing_blanks(directive));
  }
  const std::size_t name_begin = next_non_blank(directive, class_end);
  const std::size_t name_end = end_of_word(directive, name_begin);
  if (!only_blanks_from(directive, name_end)) {
    throw parse_error(messages::trailing_after_member,
                      trailing(directive, next_non_blank(directive, name_end)));
  }
  const member_words words{directive.substr(class_begin, class_end - class_begin),
                           directive.substr(name_begin, name_end - name_begin)};
  check_name(state, words.class_name, true, messages::invalid_member_class_name_prefix);
  check_name(state, words.name, false, messages::invalid_member_name_prefix);
  return words;
}

} // namespace tamro
