// The parsers of the class and member directives.
//
//   $class page : layout      -> name "page", parent_name "layout"
//   $member ns::badge top     -> class_name "ns::badge", name "top"
#include "reader/reader.h"

namespace tamro {

namespace {

constexpr std::string_view blanks = " \t";

// Index of the first blank at or after `from`, or the text's size.
std::size_t end_of_word(std::string_view text, std::size_t from) {
  const std::size_t end = text.find_first_of(blanks, from);
  return end == std::string_view::npos ? text.size() : end;
}

// True when only blanks, or nothing, stand at or after `from`.
bool only_blanks_from(std::string_view text, std::size_t from) {
  return from >= text.size() || text.find_first_not_of(blanks, from) == std::string_view::npos;
}

} // namespace

class_info parse_class_directive(const parse_context& context, std::string_view directive) {
  if (context.class_open) {
    throw parse_error("Cannot open new class here, did you forget to call $endclass?");
  }
  constexpr std::size_t after_keyword = 5; // "class"
  if (only_blanks_from(directive, after_keyword)) {
    throw parse_error("Could not find class name");
  }
  const std::size_t begin = directive.find_first_not_of(blanks, after_keyword);
  const std::size_t end = end_of_word(directive, begin);
  class_info info;
  info.name = std::string(directive.substr(begin, end - begin));
  if (end < directive.size()) {
    info.parent_name = parse_parent_clause(directive.substr(end));
  }
  return info;
}

std::string parse_parent_clause(std::string_view clause) {
  const std::size_t colon = clause.find_first_not_of(blanks);
  if (colon == std::string_view::npos) {
    return {};
  }
  if (clause[colon] != ':') {
    throw parse_error("Unexpected character after class name, did you forget a ':'?");
  }
  if (only_blanks_from(clause, colon + 1)) {
    throw parse_error("Could not find parent class name");
  }
  const std::size_t begin = clause.find_first_not_of(blanks, colon + 1);
  const std::size_t end = end_of_word(clause, begin);
  if (!only_blanks_from(clause, end)) {
    throw parse_error("Unexpected trailing characters after parent class name");
  }
  return std::string(clause.substr(begin, end - begin));
}

member_info parse_member_directive(const parse_context& context, std::string_view directive) {
  if (!context.class_open) {
    throw parse_error("Cannot add a member here, did you forget to call $class?");
  }
  constexpr std::size_t after_keyword = 6; // "member"
  if (only_blanks_from(directive, after_keyword)) {
    throw parse_error("Could not find member class name");
  }
  const std::size_t class_begin = directive.find_first_not_of(blanks, after_keyword);
  const std::size_t class_end = end_of_word(directive, class_begin);
  if (only_blanks_from(directive, class_end)) {
    throw parse_error("Could not find member name");
  }
  const std::size_t name_begin = directive.find_first_not_of(blanks, class_end);
  const std::size_t name_end = end_of_word(directive, name_begin);
  if (!only_blanks_from(directive, name_end)) {
    throw parse_error("unexpected characters after member declaration");
  }
  member_info info;
  info.class_name = std::string(directive.substr(class_begin, class_end - class_begin));
  info.name = std::string(directive.substr(name_begin, name_end - name_begin));
  return info;
}

} // namespace tamro
