// The stages inside the reader: the parsers of directive lines and of text lines, and
// the state of the reading that they depend on. The line reader calls them; the tests
// call them on single lines.
//
//   parse_class_directive(state, "$class page : layout")   -> {"page", "layout"}
//   parse_text_pieces(in_body, "Hi ${name}$|", 0, receiver) -> [text "Hi "][escape "name"][trim_right]
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "reader/reader.h"

namespace tamro {

// --- directive_parser.cpp ---

// The two words of a class directive, viewing its text; the parent's name is empty when
// there is none.
struct class_words {
  std::string_view name;
  std::string_view parent_name;
};

// Parses "$class NAME [: PARENT]" (the directive from its "$").
class_words parse_class_directive(const reader_state& state, std::string_view directive);
// Parses what follows a class name: blanks, or a colon and the parent's name.
std::string_view parse_parent_clause(std::string_view clause);

// The two words of a member directive, viewing its text.
struct member_words {
  std::string_view class_name;
  std::string_view name;
};

// Finds the words of "$member CLASS_NAME NAME" (the directive from its "$") where they stand.
member_words find_member_words(const reader_state& state, std::string_view directive);
// The text up to its last byte that is no blank: a directive or a line as a whole, as an error
// about it names it.
std::string_view without_trailing_blanks(std::string_view text);

// --- line_continuation.cpp ---

// The backslash that ends the code of a C++ line (blanks and a carriage return may follow it),
// if any, and whether it ends a "//" comment.
struct line_continuation {
  std::optional<std::size_t> backslash;
  bool in_line_comment = false;
};

// Finds the backslash at the end of the code of a C++ line (the line after its "%").
line_continuation find_continuation(std::string_view code);

// --- text_line_parser.cpp ---

// Parses the literal text and inline commands of a text line from index `from` on (after a
// leading "$|"), handing each piece on as it is found; throws at the first error, after the
// pieces before it. Indices of the pieces count in the whole line.
void parse_text_pieces(const reader_state& state, std::string_view line, std::size_t from,
                       piece_receiver& receive);
// Finds the command whose first byte, the one after a "$", is at index j.
piece find_command(std::string_view line, std::size_t j);

} // namespace tamro
