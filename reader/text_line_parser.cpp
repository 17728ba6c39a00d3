// The text-line parser: splits a line of template text into literal text and
// inline commands.
//
//   Hi ${name}, $raw{html}$$5$|  -> [text "Hi "][escape "name"][text ", "]
//                                   [raw "html"][text "$"][text "5"][trim_right]
#include <algorithm>
#include <cstring>
#include <optional>

#include "reader/line_parsers.h"

namespace tamro {

namespace {

// A piece whose first byte is at index column of the line and whose last byte, for a
// command, at index position.
piece found_at(std::size_t column, std::size_t position, segment_kind kind, std::string_view text) {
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

// The index of the brace that closes a command body from index s on, or the line's size when the
// line ends first.
std::size_t closing_brace(std::string_view line, std::size_t s) {
  std::uint64_t depth = 1;
  for (std::size_t i = s; i < line.size(); ++i) {
    if (line[i] == '{') {
      ++depth;
    } else if (line[i] == '}' && --depth == 0) {
      return i;
    }
  }
  return line.size();
}

// What follows a "$" whose next byte is at index j: the command table of text lines, read one
// way for the parser, which refuses what is no command, and for the scan of a line being typed. The
// command found is written into a piece of the caller's, field by field: a piece made apart and
// copied was stored a field at a time and read back wide, which waits for the stores.
struct command_match {
  enum class outcome { found, missing, trailing_after_trim, unknown, unclosed };
  outcome what = outcome::found;
  // For an unclosed body: its command's kind and first byte.
  segment_kind kind = segment_kind::text;
  std::size_t body_begin = 0;
};

command_match failed(command_match::outcome what) {
  command_match match;
  match.what = what;
  return match;
}

// A command of kind whose "$" is at index dollar and last byte at index last, with the text.
command_match found(piece& command, std::size_t dollar, std::size_t last, segment_kind kind,
                    std::string_view text) {
  command.position = last;
  command.kind = kind;
  command.text = text;
  command.column = dollar;
  return command_match{};
}

// The match of a command body from index s on, whose "$" is before index j.
inline command_match body_match(std::string_view line, segment_kind kind, std::size_t j, std::size_t s,
                                piece& command) {
  const std::size_t close = closing_brace(line, s);
  if (close == line.size()) {
    command_match match;
    match.what = command_match::outcome::unclosed;
    match.kind = kind;
    match.body_begin = s;
    return match;
  }
  return found(command, j - 1, close, kind, line.substr(s, close - s));
}

inline command_match match_command(std::string_view line, std::size_t j, piece& command) {
  using outcome = command_match::outcome;
  if (j == line.size()) {
    return failed(outcome::missing);
  }
  switch (line[j]) {
  // "$$" and "$%" stand for the byte after the "$", which the piece views.
  case '$':
  case '%': return found(command, j - 1, j, segment_kind::text, line.substr(j, 1));
  case '|':
    if (j != line.size() - 1) {
      return failed(outcome::trailing_after_trim);
    }
    return found(command, j - 1, j, segment_kind::trim_right, {});
  case '{': return body_match(line, segment_kind::escape, j, j + 1, command);
  default: break;
  }
  if (line.substr(j, 4) == "raw{") {
    return body_match(line, segment_kind::raw, j, j + 4, command);
  }
  if (line.substr(j, 5) == "call{") {
    return body_match(line, segment_kind::call, j, j + 5, command);
  }
  return failed(outcome::unknown);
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
  if (!state.text_allowed()) {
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

namespace {

// Throws the error of what follows a "$" whose next byte is at index j, when it is no command: apart
// from find_command, whose way for a command then needs fewer registers.
[[noreturn]] void refuse_command(std::string_view line, std::size_t j, command_match::outcome what) {
  switch (what) {
  case command_match::outcome::missing: throw parse_error(messages::missing_command, line.substr(j - 1, 1));
  case command_match::outcome::trailing_after_trim:
    throw parse_error(messages::trailing_after_trim, line.substr(j + 1));
  // An unfinished command names everything from its "$" on.
  case command_match::outcome::unclosed:
    throw parse_error(messages::missing_closing_brace, line.substr(j - 1));
  case command_match::outcome::unknown:
  case command_match::outcome::found: break;
  }
  throw parse_error(std::string(messages::unknown_command_prefix).append(line.substr(j)),
                    unknown_command(line, j));
}

} // namespace

piece find_command(std::string_view line, std::size_t j) {
  piece command;
  const command_match match = match_command(line, j, command);
  if (match.what != command_match::outcome::found) {
    refuse_command(line, j, match.what);
  }
  return command;
}

text_scan scan_text_until(std::string_view line, std::size_t from, std::size_t column) {
  const std::string_view typed = line.substr(0, std::min(column, line.size()));
  std::size_t i = from;
  while (i < typed.size()) {
    if (typed[i] != '$') {
      ++i;
      continue;
    }
    piece command;
    const command_match match = match_command(typed, i + 1, command);
    switch (match.what) {
    case command_match::outcome::found: i = command.position + 1; continue;
    case command_match::outcome::missing: return text_scan{text_scan::place::command_name, i};
    case command_match::outcome::unclosed:
      return text_scan{text_scan::place::body, i, match.kind, match.body_begin};
    case command_match::outcome::unknown: {
      // Name bytes only: a command whose name is being typed ("$ca", "$raw").
      const std::string_view name = typed.substr(i + 1);
      const bool typing = std::all_of(name.begin(), name.end(), is_name_byte);
      return text_scan{typing ? text_scan::place::command_name : text_scan::place::refused, i};
    }
    case command_match::outcome::trailing_after_trim: return text_scan{text_scan::place::refused, i};
    }
  }
  return text_scan{};
}

} // namespace tamro
