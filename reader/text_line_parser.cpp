// The text-line parser: splits a line of template text into literal text and
// inline commands.
//
//   Hi ${name}, $raw{html}$$5$|  -> [text "Hi "][escape "name"][text ", "]
//                                   [raw "html"][text "$"][text "5"][trim_right]
#include <cstring>

#include "reader/line_parsers.h"

namespace tamro {

namespace {

// Throws when a command's expression is empty or only blanks.
void check_expression(const piece& command) {
  if (command.text.find_first_not_of(" \t") != std::string_view::npos) {
    return;
  }
  switch (command.kind) {
  case segment_kind::escape: throw parse_error(messages::empty_escape);
  case segment_kind::raw: throw parse_error(messages::empty_raw);
  case segment_kind::call: throw parse_error(messages::empty_call);
  default: break;
  }
}

// Finds a command body from index s up to its matching closing brace.
piece find_braced_body(std::string_view text, segment_kind kind, std::size_t s) {
  if (s >= text.size()) {
    throw parse_error(messages::missing_closing_brace);
  }
  std::uint64_t depth = 1;
  for (std::size_t i = s; i < text.size(); ++i) {
    if (text[i] == '{') {
      ++depth;
    } else if (text[i] == '}' && --depth == 0) {
      return piece{i, kind, text.substr(s, i - s)};
    }
  }
  throw parse_error(messages::missing_closing_brace);
}

} // namespace

void parse_text_pieces(const reader_state& state, std::string_view text, piece_receiver& receive) {
  if (state.curly_level <= state.class_curly_level || (state.strict && !state.class_open)) {
    throw parse_error(messages::text_outside_function);
  }
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '$') {
      const piece command = find_command(text, i + 1);
      // The receiver's checks of the place come before the strict check of the expression.
      receive.take_piece(command);
      if (state.strict) {
        check_expression(command);
      }
      i = static_cast<std::size_t>(command.position) + 1;
      continue;
    }
    // Literal bytes up to the next "$" go on as one piece.
    const void* dollar = std::memchr(text.data() + i, '$', text.size() - i);
    const std::size_t run_end =
        dollar ? static_cast<std::size_t>(static_cast<const char*>(dollar) - text.data()) : text.size();
    receive.take_piece(piece{0, segment_kind::text, text.substr(i, run_end - i)});
    i = run_end;
  }
}

piece find_command(std::string_view text, std::size_t j) {
  if (j == text.size()) {
    throw parse_error(messages::missing_command);
  }
  switch (text[j]) {
  // "$$" and "$%" stand for the byte after the "$", which the piece views.
  case '$':
  case '%': return piece{j, segment_kind::text, text.substr(j, 1)};
  case '|':
    if (j != text.size() - 1) {
      throw parse_error(messages::trailing_after_trim);
    }
    return piece{j, segment_kind::trim_right, {}};
  case '{': return find_braced_body(text, segment_kind::escape, j + 1);
  default: break;
  }
  if (text.substr(j, 4) == "raw{") {
    return find_braced_body(text, segment_kind::raw, j + 4);
  }
  if (text.substr(j, 5) == "call{") {
    return find_braced_body(text, segment_kind::call, j + 5);
  }
  throw parse_error(std::string(messages::unknown_command_prefix).append(text.substr(j)));
}

} // namespace tamro
