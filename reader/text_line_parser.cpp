// The text-line parser: splits a line of template text into literal text and
// inline commands.
//
//   Hi ${name}, $raw{html}$$5$|  -> [text "Hi "][escape "name"][text ", "]
//                                   [raw "html"][text "$"][text "5"][trim_right]
#include <cstring>

#include "reader/line_parsers.h"

namespace tamro {

namespace {

// A piece whose first byte is at index column of the line and whose last byte, for a
// command, at index position.
piece found_at(std::size_t column, std::uint64_t position, segment_kind kind, std::string_view text) {
  piece found{position, kind, text};
  found.column = column;
  return found;
}

// The whole command of a piece, from its "$" to its last byte.
std::string_view command_of(std::string_view line, const piece& command) {
  return line.substr(command.column, command.position + 1 - command.column);
}

// Throws when a command's expression is empty or only blanks.
void check_expression(std::string_view line, const piece& command) {
  if (command.text.find_first_not_of(" \t") != std::string_view::npos) {
    return;
  }
  switch (command.kind) {
  case segment_kind::escape: throw parse_error(messages::empty_escape, command_of(line, command));
  case segment_kind::raw: throw parse_error(messages::empty_raw, command_of(line, command));
  case segment_kind::call: throw parse_error(messages::empty_call, command_of(line, command));
  default: break;
  }
}

// The text where text may not stand: from its first byte that is no blank to its last.
std::string_view misplaced_text(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t");
  const std::size_t last = line.find_last_not_of(" \t");
  return first == std::string_view::npos ? line.substr(line.size()) : line.substr(first, last + 1 - first);
}

// Finds a command body from index s up to its matching closing brace; the command's "$" is at
// index dollar. An unfinished command names everything from its "$" on.
piece find_braced_body(std::string_view line, segment_kind kind, std::size_t dollar, std::size_t s) {
  if (s >= line.size()) {
    throw parse_error(messages::missing_closing_brace, line.substr(dollar));
  }
  std::uint64_t depth = 1;
  for (std::size_t i = s; i < line.size(); ++i) {
    if (line[i] == '{') {
      ++depth;
    } else if (line[i] == '}' && --depth == 0) {
      return found_at(dollar, i, kind, line.substr(s, i - s));
    }
  }
  throw parse_error(messages::missing_closing_brace, line.substr(dollar));
}

bool is_name_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// What an unknown command names: its "$", the name after it and, when a brace follows the name,
// the braces up to the one that closes it (or the line's end).
std::string_view unknown_command(std::string_view line, std::size_t j) {
  std::size_t end = j;
  while (end < line.size() && is_name_byte(line[end])) {
    ++end;
  }
  if (end < line.size() && line[end] == '{') {
    std::uint64_t depth = 0;
    while (end < line.size()) {
      const char c = line[end++];
      if (c == '{') {
        ++depth;
      } else if (c == '}' && --depth == 0) {
        break;
      }
    }
  }
  return line.substr(j - 1, end - (j - 1));
}

} // namespace

void parse_text_pieces(const reader_state& state, std::string_view line, std::size_t from,
                       piece_receiver& receive) {
  if (state.curly_level <= state.class_curly_level || (state.strict && !state.class_open)) {
    throw parse_error(messages::text_outside_function, misplaced_text(line));
  }
  std::size_t i = from;
  while (i < line.size()) {
    if (line[i] == '$') {
      const piece command = find_command(line, i + 1);
      // The receiver's checks of the place come before the strict check of the expression.
      receive.take_piece(command);
      if (state.strict) {
        check_expression(line, command);
      }
      i = command.position + 1;
      continue;
    }
    // Literal bytes up to the next "$" go on as one piece.
    const void* dollar = std::memchr(line.data() + i, '$', line.size() - i);
    const std::size_t run_end =
        dollar ? static_cast<std::size_t>(static_cast<const char*>(dollar) - line.data()) : line.size();
    receive.take_piece(found_at(i, 0, segment_kind::text, line.substr(i, run_end - i)));
    i = run_end;
  }
}

piece find_command(std::string_view line, std::size_t j) {
  if (j == line.size()) {
    throw parse_error(messages::missing_command, line.substr(j - 1, 1));
  }
  switch (line[j]) {
  // "$$" and "$%" stand for the byte after the "$", which the piece views.
  case '$':
  case '%': return found_at(j - 1, j, segment_kind::text, line.substr(j, 1));
  case '|':
    if (j != line.size() - 1) {
      throw parse_error(messages::trailing_after_trim, line.substr(j + 1));
    }
    return found_at(j - 1, j, segment_kind::trim_right, {});
  case '{': return find_braced_body(line, segment_kind::escape, j - 1, j + 1);
  default: break;
  }
  if (line.substr(j, 4) == "raw{") {
    return find_braced_body(line, segment_kind::raw, j - 1, j + 4);
  }
  if (line.substr(j, 5) == "call{") {
    return find_braced_body(line, segment_kind::call, j - 1, j + 5);
  }
  throw parse_error(std::string(messages::unknown_command_prefix).append(line.substr(j)),
                    unknown_command(line, j));
}

} // namespace tamro
